// Inputs that the fuzz targets found mishandled, kept as plain cases: each
// would go wrong again without its mend.
#include "data/connection_settings.h"
#include "data/database.h"
#include "kit/list_model.h"
#include "kit/memory_table.h"
#include "kit/table_export.h"
#include "pos/pos_sale.h"
#include "pos/pos_settings.h"
#include "pos/receipt.h"
#include "pos_fixture.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class HostileInputTest : public QObject {
    Q_OBJECT
private slots:
    void iniLineWithoutKey();
    void receiptCarriesNoControlBytes_data();
    void receiptCarriesNoControlBytes();
    void portThatIsNone_data();
    void portThatIsNone();
    void nulInSearches();
    void nulInExportName();
};

// A line whose key is blank is dropped while parsing, so the file saves without "=x". Parsing the
// saved text and saving it again gives the same bytes, and the key after the blank line still
// reads in its section.
void HostileInputTest::iniLineWithoutKey()
{
    // Saved as "=x" it would be lost on the next reading: skipped at once.
    const pos::IniFile ini = pos::IniFile::parse("[zj1_b]\r\n  =x\r\nzj1=谢谢\r\n");
    const QByteArray saved = ini.serialize();
    QVERIFY(!saved.contains("=x"));
    QCOMPARE(pos::IniFile::parse(saved).serialize(), saved);
    QCOMPARE(ini.value("zj1_b", "zj1"), QStringLiteral("谢谢"));
}

void HostileInputTest::receiptCarriesNoControlBytes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("footer");
    // ESC p opens the cash drawer, GS V cuts, ESC @ resets the printer.
    QTest::newRow("drawer in a name") << QStringLiteral("笔\x1bp\x00\x19\xfa") << QStringLiteral("谢谢");
    QTest::newRow("cut in the footer") << QStringLiteral("中性笔") << QStringLiteral("谢谢\x1dV\x42");
    QTest::newRow("tab and DEL") << QStringLiteral("a\tb\x7f") << QStringLiteral("\x1b@");
}

// The receipt is built from the fixture with the tainted name or footer. Every output byte must be
// 0x20 or above, or CR or LF, so tab and escape bytes must not remain.
void HostileInputTest::receiptCarriesNoControlBytes()
{
    QFETCH(QString, name);
    QFETCH(QString, footer);
    pos::ReceiptInput in;
    in.number = QStringLiteral("20261213-0001");
    in.at = posfixture::moment();
    in.footer1 = footer;
    in.lines = {posfixture::product(QStringLiteral("CP1"), QStringLiteral("690"), name, QStringLiteral("2.50"))};
    in.columns = posfixture::layout();
    const Result<QByteArray> r = pos::buildReceipt(in);
    QVERIFY(r.ok());
    for (char c : *r) {
        const auto b = static_cast<unsigned char>(c);
        QVERIFY2(b >= 0x20 || b == '\r' || b == '\n', qPrintable(QStringLiteral("byte %1").arg(b, 2, 16)));
    }
    // A blank stands for each control character: the columns keep their width.
    QCOMPARE(pos::padGbk(name, 12, true).size(), std::max<qsizetype>(12, pos::toGbk(name).size()));
    QStringEncoder gbk("GBK");
    const QByteArray asIs = gbk.encode(name);
    QCOMPARE(pos::toGbk(name).size(), asIs.size());
}

// Letters, 0, a value above 65535 and a negative number are all cases where the file does not name
// a usable port.
void HostileInputTest::portThatIsNone_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("beyond the range") << QByteArray("70000");
    QTest::newRow("negative") << QByteArray("-1");
}

// Writes a settings file with the given port into a fresh directory. Opening the database must
// fail with a message that mentions 端口.
void HostileInputTest::portThatIsNone()
{
    QFETCH(QByteArray, port);
    QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath(ConnectionSettings::settingsFileName()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[database]\nengine=postgresql\nhost=127.0.0.1\nport=" + port + "\nuser=till\n");
    f.close();
    Database db(ConnectionSettings::forDataDir(dir.path()));
    const Outcome o = db.open();
    QVERIFY(!o.ok());
    QVERIFY2(o.message().contains(QStringLiteral("端口")), qPrintable(o.message()));
}

void HostileInputTest::nulInSearches()
{
    // SQLite ended the pattern at the NUL, leaving "%": every row matched.
    QTemporaryDir dir;
    std::unique_ptr<Database> db = testdb::prepared(dir);
    db->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma) VALUES ('CP1', '中性笔', '690'), "
                            "('CP2', '橡皮', '691')"));
    const QString nul(1, QChar(0));
    // A lone NUL matches no product. A NUL after 橡 matches only 橡皮, not both rows.
    QCOMPARE(pos::searchProducts(*db, nul).size(), 0);
    QCOMPARE(pos::searchProducts(*db, QStringLiteral("橡") + nul).size(), 1);

    kit::ListModel m(*db, {{QStringLiteral("bianhao"), QStringLiteral("编号")},
                           {QStringLiteral("mingcheng"), QStringLiteral("名称")}});
    QVERIFY(m.setQuery(QStringLiteral("SELECT bianhao, mingcheng FROM spinfo")).ok());
    // A column filter with trailing NULs keeps only the 中性笔 row, and a quick filter with a leading
    // NUL keeps only 橡皮.
    QVERIFY(m.setColumnFilter(1, QStringLiteral("笔") + nul + nul).ok());
    QCOMPARE(m.totalRows(), 1);
    m.clearColumnFilters();
    QCOMPARE(m.quickFilter(nul + QStringLiteral("皮")), kit::QuickFilterResult::Filtered);
    QCOMPARE(m.totalRows(), 1);
}

void HostileInputTest::nulInExportName()
{
    // The file was written under the name cut at the NUL, and reported done.
    QTemporaryDir dir;
    kit::MemoryTable t({{QStringLiteral("bianhao"), QStringLiteral("编号")}});
    t.addRow({QStringLiteral("CP1")});
    const QString path = dir.path() + QStringLiteral("/a") + QChar(0) + QStringLiteral("b.csv");
    // The export must fail with a message, and the directory must stay empty, so no file under a
    // shortened name is left behind.
    const Outcome o = kit::exportTable(t, kit::ExportFormat::Csv, path);
    QVERIFY(!o.ok());
    QVERIFY(!o.message().isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty());
}

CHENGYAN_DB_TEST_MAIN(HostileInputTest)
#include "test_hostile_input.moc"
