// Inputs that the fuzz targets found mishandled, kept as plain cases: each
// would go wrong again without its mend.
#include "data/connection_settings.h"
#include "data/database.h"
#include "pos/pos_settings.h"
#include "pos/receipt.h"
#include "pos_fixture.h"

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
};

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

void HostileInputTest::portThatIsNone_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::newRow("letters") << QByteArray("abc");
    QTest::newRow("zero") << QByteArray("0");
    QTest::newRow("beyond the range") << QByteArray("70000");
    QTest::newRow("negative") << QByteArray("-1");
}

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

QTEST_GUILESS_MAIN(HostileInputTest)
#include "test_hostile_input.moc"
