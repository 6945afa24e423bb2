// The demonstration database of learning mode: what it holds must agree
// with itself the way a real shop's data does, the same options must give
// the same rows, and switching to it and back must never leave the program
// without the shop's own database.
#include "app/admin_tool.h"
#include "shop/users.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "data/database.h"
#include "funds/funds.h"
#include "maintenance/demo_data.h"
#include "maintenance/demo_switch.h"
#include "sales/sales_document.h"
#include "support/test_db.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextStream>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDate Today(2026, 3, 18);

// Renders a whole database as text so two builds can be compared by hash. Table names are sorted
// and each table's rows are sorted as strings, so neither catalog order nor the order a query
// returns rows in changes the result. Columns that differ between otherwise equal builds are
// masked as "(random)".
QString dumpTables(Database& db)
{
    // Every table, every row, in a fixed order: two builds compare as text.
    QString out;
    QStringList tables = db.userTableNames();
    tables.sort();
    for (const QString& t : tables) {
        out += QStringLiteral("## %1\n").arg(t);
        QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1").arg(t));  // t from the catalog, not from input
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                // Password hashes are salted anew each time, and every
                // database draws an id of its own.
                cells << ((t == QLatin1String("USERS") && q.record().fieldName(i).compare(QLatin1String("pw"), Qt::CaseInsensitive) == 0)
                                  || t.compare(Database::IdentityTable, Qt::CaseInsensitive) == 0
                              ? QStringLiteral("(random)")
                              : q.value(i).toString());
            // Cells are joined with '|', so a row "A1", "3" becomes "A1|3". Sorting these strings
            // afterwards makes the dump independent of row order.
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        out += rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

// Counts what any SELECT returns by wrapping it as a derived table, so "SELECT 1 FROM spinfo"
// becomes "SELECT count(*) FROM (SELECT 1 FROM spinfo) x". DISTINCT inside the query therefore
// counts documents rather than lines. Params pass placeholders such as :d through unchanged.
int rows(Database& db, const QString& sql, const Params& params = {})
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM (%1) x").arg(sql), params).toInt();
}

} // namespace

// Builds one demonstration database in initTestCase and shares it through demo_ with every content
// test. The switch tests each prepare their own shop database, so the marker customer they insert
// never reaches demo_.
class DemoDataTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void stockEqualsItsMovements();
    void customerAccountsEqualTheirLedgerRows();
    void moneyAccountsEqualTheirBookings();
    void everyKindOfRowIsThere();
    void tradeEndsTodayAndNotBefore();
    void staffLogInWithAnEmptyPassword();
    void sameOptionsGiveTheSameDatabase();
    void todayIsTheLocalDate();
    void aFailedBuildLeavesNoFile();
    void adminToolRebuildsTheDemonstrationFileOnly();

    void switchThereAndBack();
    void refusedDemonstrationFilesKeepTheShopDatabase_data();
    void refusedDemonstrationFilesKeepTheShopDatabase();
    void unreachableShopDatabaseIsFatal();

private:
    // Lives as long as the test object, so demoFile_ and the extra files built by later tests stay
    // in place until the whole case ends.
    QTemporaryDir dir_;
    QString demoFile_;
    std::unique_ptr<Database> demo_;
};

void DemoDataTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    // The demo file sits in a subfolder that must exist before the build runs, hence the mkpath
    // that follows.
    demoFile_ = dir_.filePath(QStringLiteral("demo/SampleData.db"));
    QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("demo"))));
    // Progress reports must rise strictly and never pass the total. The last one must equal the
    // default day count, which ties the "all" argument to the number of days built.
    int lastDone = 0, calls = 0;
    // Only the day is given in the braces, so days keeps its default, which is the value read back
    // from a default DemoOptions when the last report is checked.
    const Outcome built = maintenance::buildDemoDatabase(demoFile_, {Today}, [&](int done, int all) {
        QVERIFY(done > lastDone && done <= all);
        lastDone = done;
        ++calls;
    });
    QVERIFY2(built.ok(), qPrintable(built.message()));
    QCOMPARE(lastDone, maintenance::DemoOptions{}.days);
    // A successful build leaves no ".part" file beside the target. A folder under that name is
    // what makes the build fail in aFailedBuildLeavesNoFile.
    QVERIFY(!QFile::exists(demoFile_ + QStringLiteral(".part")));
    demo_ = std::make_unique<Database>(ConnectionSettings::sqlite(demoFile_));
    QVERIFY(demo_->open().ok());
}

void DemoDataTest::stockEqualsItsMovements()
{
    // Purchases add, purchase returns take away, sales lines take away their
    // quantity (a customer return's is negative): nothing else moves stock.
    QSqlQuery q = demo_->query(QStringLiteral(
        "SELECT s.bianhao, s.kucun, "
        "  COALESCE((SELECT sum(shuliang) FROM inout i WHERE i.cpbh = s.bianhao AND i.leibei = '进货'), 0), "
        "  COALESCE((SELECT sum(shuliang) FROM inout i WHERE i.cpbh = s.bianhao AND i.leibei = '退货'), 0), "
        "  COALESCE((SELECT sum(xiaoshoushuliang) FROM xf x WHERE x.chanpinbianhao = s.bianhao), 0), s.cptype "
        "FROM spinfo s ORDER BY s.bianhao"));
    // belowZero only counts products of the stock-kept type. Products kept out of stock may go
    // negative without failing the test.
    int products = 0, belowZero = 0;
    while (q.next()) {
        ++products;
        // Worked example: 50 bought, 5 returned to the supplier, 30 sold and 2 taken back by a
        // customer (-2 in the sales sum) gives 50 - 5 - 28 = 17, which must equal kucun.
        const double expected = q.value(2).toDouble() - q.value(3).toDouble() - q.value(4).toDouble();
        // qFuzzyCompare is unusable near zero, so both sides get 1.0 added. A product with no
        // movements and zero stock then compares 1.0 with 1.0.
        QVERIFY2(qFuzzyCompare(1.0 + q.value(1).toDouble(), 1.0 + expected),
                 qPrintable(QStringLiteral("%1: %2 in stock, movements give %3")
                                .arg(q.value(0).toString(), q.value(1).toString())
                                .arg(expected)));
        if (q.value(5).toString() == QStringLiteral("计库存产品") && q.value(1).toDouble() < 0)
            ++belowZero;
    }
    // The query covers every spinfo row, so an empty or half-built database cannot pass by leaving
    // the loop with nothing checked.
    QVERIFY(products >= 200);
    QCOMPARE(belowZero, 0);  // a believable shop never sold what it did not have
}

void DemoDataTest::customerAccountsEqualTheirLedgerRows()
{
    // The expected account per customer code is rebuilt from ledger rows through ledger::classify
    // and ledger::accountEffect, independently of what zhuangwu stores.
    QHash<QString, Money> expected;
    // Credit-settlement summaries carry the SF document number that their effect depends on.
    // Capture group 1 is that number, which is then looked up with sales::storedAmountDue.
    static const QRegularExpression documentNo(QStringLiteral("单据号(SF\\d+)第一次交费"));
    QSqlQuery q = demo_->query(QStringLiteral("SELECT kehubianhao, zhaiyao, shijijine FROM khjiaofei_m"));
    while (q.next()) {
        const ledger::Kind kind = ledger::classify(q.value(1).toString());
        // due is only looked up for credit settlements. Every other kind passes it
        // default-constructed.
        Money due;
        if (kind == ledger::Kind::CreditSettlement) {
            const QRegularExpressionMatch m = documentNo.match(q.value(1).toString());
            QVERIFY2(m.hasMatch(), qPrintable(q.value(1).toString()));
            due = sales::storedAmountDue(*demo_, m.captured(1));
        }
        // Several rows for one customer accumulate into a single Money under that customer's code.
        expected[q.value(0).toString()] += ledger::accountEffect(kind, Money::fromVariant(q.value(2)), due);
    }
    QSqlQuery a = demo_->query(QStringLiteral("SELECT unitbianhao, jieyujine, quankuanjine FROM zhuangwu"));
    QSet<QString> withRow;
    while (a.next()) {
        const Money balance = Money::fromVariant(a.value(1)), debt = Money::fromVariant(a.value(2));
        QVERIFY2(balance.isZero() || debt.isZero(), qPrintable(a.value(0).toString()));  // netted
        // Since only one side may be non-zero, balance - debt is the signed account. For example,
        // balance 0 and debt 120 gives -120, which must equal the ledger sum.
        QCOMPARE(balance - debt, expected.value(a.value(0).toString()));
        withRow << a.value(0).toString();
    }
    // A customer with ledger rows but no zhuangwu row passes only if those rows net to zero.
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        if (!withRow.contains(it.key()))
            QVERIFY2(it.value().isZero(), qPrintable(it.key()));
    // Refund rows of tuixianjin mirror their ledger rows.
    QCOMPARE(rows(*demo_, QStringLiteral("SELECT t.pingzhenghao FROM tuixianjin t JOIN khjiaofei_m k ON "
                                         "k.pingzhenghao = t.pingzhenghao AND k.shijijine = -t.shijijine")),
             rows(*demo_, QStringLiteral("SELECT pingzhenghao FROM tuixianjin")));
}

void DemoDataTest::moneyAccountsEqualTheirBookings()
{
    // Signs follow the kind, both rows of a transfer cancel out, and the
    // balances the window shows are what the rows add up to.
    QCOMPARE(rows(*demo_, QStringLiteral("SELECT 1 FROM gongshizijin WHERE (leibie = '收入' AND jine <= 0) OR "
                                         "(leibie = '支出' AND jine >= 0)")),
             0);
    // Bookings of the inter-account transfer item are grouped by bianhao. Each group must hold
    // exactly two rows whose amounts sum to zero.
    QSqlQuery t = demo_->query(QStringLiteral(
        "SELECT g.bianhao, count(*), sum(g.jine) FROM gongshizijin g JOIN item i ON i.bianhao = g.itemnamebianhao "
        "WHERE i.itemname = '公司帐号之间划转' GROUP BY g.bianhao"));
    int transfers = 0;
    while (t.next()) {
        ++transfers;
        QCOMPARE(t.value(1).toInt(), 2);
        QVERIFY(Money::fromVariant(t.value(2)).isZero());
    }
    // Without at least one transfer, the loop above would check nothing.
    QVERIFY(transfers > 0);
    Money total;
    for (const funds::Total& b : funds::balances(*demo_)) {
        QVERIFY2(!b.amount.isNegative(), qPrintable(b.name));  // no account paid out more than it had
        total += b.amount;
    }
    // The per-account totals from funds::balances must add up to the sum of all bookings, so the
    // split into accounts neither loses nor adds money overall.
    QCOMPARE(total, Money::fromVariant(demo_->scalar(QStringLiteral("SELECT sum(jine) FROM gongshizijin"))));
}

void DemoDataTest::everyKindOfRowIsThere()
{
    // Each case gives a label for the failure message, a query counted by rows(), and the smallest
    // count that passes.
    struct Case {
        const char* what;
        const char* sql;
        int atLeast;
    };
    // The expiry case hard-codes its window from the fixed Today to the end of the following
    // month, so it only holds for builds made on that day.
    const Case cases[] = {
        {"first-level categories", "SELECT 1 FROM sptype WHERE ParentID IS NULL", 5},
        {"leaf categories with products", "SELECT DISTINCT pbianhao FROM spinfo", 30},
        {"products with initials and a barcode", "SELECT 1 FROM spinfo WHERE pinyin <> '' AND length(tiaoxingma) = 13", 200},
        {"products kept out of stock", "SELECT 1 FROM spinfo WHERE cptype = '不计库存产品'", 3},
        {"customers besides the walk-in one", "SELECT 1 FROM khinfo WHERE 客户名称 <> '普通客户'", 20},
        {"staff", "SELECT 1 FROM zyinfo", 4},
        {"purchase documents", "SELECT DISTINCT liushuihao FROM inout WHERE leibei = '进货'", 10},
        {"purchase returns", "SELECT 1 FROM inout WHERE leibei = '退货'", 3},
        {"lots that expire within a month", "SELECT 1 FROM inout WHERE OverDueDate BETWEEN '2026-03-18' AND '2026-04-30'", 1},
        {"sales documents", "SELECT DISTINCT luishuihao FROM xf WHERE beizhu NOT LIKE '维修%' AND posGroupID IS NULL "
                            "AND luishuihao LIKE 'SF%'", 100},
        {"repair documents", "SELECT DISTINCT luishuihao FROM xf WHERE weixiufei > 0", 5},
        {"counter sales", "SELECT DISTINCT luishuihao FROM xf WHERE posGroupID IS NOT NULL", 500},
        {"counter returns", "SELECT DISTINCT luishuihao FROM xf WHERE posGroupID IS NOT NULL AND xiaoshoushuliang < 0", 1},
        {"customer returns", "SELECT 1 FROM xf WHERE luishuihao LIKE 'KHTH%' AND xiaoshoushuliang < 0", 5},
        {"full settlements", "SELECT 1 FROM khjiaofei_m WHERE zhaiyao LIKE '%全款结算方式%'", 10},
        {"discount settlements", "SELECT 1 FROM khjiaofei_m WHERE zhaiyao LIKE '%优惠结算方式%'", 5},
        {"credit settlements", "SELECT 1 FROM khjiaofei_m WHERE zhaiyao LIKE '%欠款结算方式%'", 5},
        {"settlements out of the balance", "SELECT 1 FROM khjiaofei_m WHERE zhaiyao LIKE '%冲减结余金额%'", 2},
        {"payments", "SELECT 1 FROM khjiaofei_m WHERE zhaiyao LIKE '销售外打款%'", 10},
        {"cash refunds", "SELECT 1 FROM tuixianjin", 2},
        {"customers in credit", "SELECT 1 FROM zhuangwu WHERE jieyujine > 0", 1},
        {"customers in debt", "SELECT 1 FROM zhuangwu WHERE quankuanjine > 0", 1},
        {"income bookings", "SELECT 1 FROM gongshizijin WHERE leibie = '收入'", 5},
        {"expense bookings", "SELECT 1 FROM gongshizijin WHERE leibie = '支出'", 5},
        {"money accounts", "SELECT 1 FROM zhanghao", 2},
        {"company name", "SELECT 1 FROM userunit WHERE UserunitName <> ''", 1},
        {"administrator", "SELECT 1 FROM users WHERE mingc = '系统管理员'", 1},
        {"staff logins", "SELECT 1 FROM users u JOIN zyinfo z ON z.编号 = u.bianhao", 2},
        {"staff rights", "SELECT 1 FROM UserPromis WHERE Enabled <> 0", 10},
    };
    for (const Case& c : cases) {
        const int n = rows(*demo_, QString::fromUtf8(c.sql));
        QVERIFY2(n >= c.atLeast, qPrintable(QStringLiteral("%1: %2").arg(QString::fromUtf8(c.what)).arg(n)));
    }
}

void DemoDataTest::tradeEndsTodayAndNotBefore()
{
    // Dates count back from the day given; the lists opened on "today" show
    // that day's trade, and nothing lies in the future.
    const QString today = Today.toString(Qt::ISODate);
    // The earliest allowed day: with days = 3 it is two days before Today, because the window
    // counts Today itself.
    const QString first = Today.addDays(-(maintenance::DemoOptions{}.days - 1)).toString(Qt::ISODate);
    // Refunds are rare; everything else happens every month.
    for (const char* table : {"xf", "inout", "khjiaofei_m", "tuixianjin", "gongshizijin"}) {
        const QString t = QString::fromLatin1(table);
        const QDate last = demo_->scalar(QStringLiteral("SELECT max(riqi) FROM %1").arg(t)).toDate();
        const QDate earliest = demo_->scalar(QStringLiteral("SELECT min(riqi) FROM %1").arg(t)).toDate();
        QVERIFY2(last <= Today, qPrintable(t));
        if (t != QLatin1String("tuixianjin"))
            QVERIFY2(last >= Today.addDays(-31), qPrintable(t));
        QVERIFY2(earliest >= QDate::fromString(first, Qt::ISODate), qPrintable(t));
    }
    // Sales must reach exactly Today, not merely lie within the last month as the other tables
    // may.
    QCOMPARE(demo_->scalar(QStringLiteral("SELECT max(riqi) FROM xf")).toDate(), Today);
    QVERIFY(rows(*demo_, QStringLiteral("SELECT 1 FROM xf WHERE riqi = :d"), {{"d", today}}) > 0);
    // Sales document numbers embed the day as yyMMdd after "SF", so at least one number must carry
    // Today's digits, with anything after them.
    QVERIFY(demo_->exists(QStringLiteral("SELECT 1 FROM xf WHERE luishuihao LIKE :p"),
                          {{"p", QStringLiteral("SF%1%").arg(Today.toString(QStringLiteral("yyMMdd")))}}));
}

void DemoDataTest::staffLogInWithAnEmptyPassword()
{
    // Logging in through users::logIn fills dm.login() and the rights that CheckRight consults.
    DataModule dm(*demo_);
    // Demo staff have empty passwords so a learner can log in. Two accounts of different
    // categories are tried in turn on the same DataModule.
    QVERIFY(users::logIn(dm, QStringLiteral("林晓梅"), QString()).ok());
    QCOMPARE(dm.login().UserCategory, QStringLiteral("管理人员"));
    QVERIFY(dm.CheckRight(QStringLiteral("客户销售单据")));
    QVERIFY(users::logIn(dm, QStringLiteral("郑国强"), QString()).ok());
    QCOMPARE(dm.login().UserCategory, QStringLiteral("普通职员"));
    // A wrong non-empty password must still be refused, so the empty password is an account
    // setting rather than a skipped check.
    QVERIFY(!users::logIn(dm, QStringLiteral("郑国强"), QStringLiteral("猜的")).ok());
}

void DemoDataTest::sameOptionsGiveTheSameDatabase()
{
    const QString again = dir_.filePath(QStringLiteral("again.db"));
    QVERIFY(maintenance::buildDemoDatabase(again, {Today}).ok());
    Database second(ConnectionSettings::sqlite(again));
    QVERIFY(second.open().ok());
    const QString a = dumpTables(*demo_), b = dumpTables(second);
    // The size floor keeps two empty or nearly empty dumps from matching trivially. Comparing
    // hashes keeps a failure message short instead of printing the whole dump.
    QVERIFY(a.size() > 100000);
    QCOMPARE(QCryptographicHash::hash(b.toUtf8(), QCryptographicHash::Sha256).toHex(),
             QCryptographicHash::hash(a.toUtf8(), QCryptographicHash::Sha256).toHex());

    // Another day moves every date with it but keeps the trade the same.
    const QString later = dir_.filePath(QStringLiteral("later.db"));
    QVERIFY(maintenance::buildDemoDatabase(later, {Today.addDays(30)}).ok());
    Database third(ConnectionSettings::sqlite(later));
    QVERIFY(third.open().ok());
    // A build thirty days later must end its sales on that later day.
    QCOMPARE(third.scalar(QStringLiteral("SELECT max(riqi) FROM xf")).toDate(), Today.addDays(30));
}

void DemoDataTest::todayIsTheLocalDate()
{
    const QString file = dir_.filePath(QStringLiteral("local.db"));
    // Leaving the day unset makes the build use the local current date. days = 2 keeps this build
    // small.
    maintenance::DemoOptions o;
    o.days = 2;
    QVERIFY(maintenance::buildDemoDatabase(file, o).ok());
    Database db(ConnectionSettings::sqlite(file));
    QVERIFY(db.open().ok());
    QCOMPARE(db.scalar(QStringLiteral("SELECT max(riqi) FROM xf")).toDate(), QDate::currentDate());
}

void DemoDataTest::aFailedBuildLeavesNoFile()
{
    // A folder where the file should go: the build cannot finish, and what
    // was there stays.
    const QString blocked = dir_.filePath(QStringLiteral("blocked.db"));
    // A directory at the ".part" path stops the build from creating its working file there.
    QVERIFY(QDir().mkpath(blocked + QStringLiteral(".part")));
    const Outcome built = maintenance::buildDemoDatabase(blocked, {Today, 3});
    QVERIFY(!built.ok());
    QVERIFY(!built.message().isEmpty());
    // isFile rather than exists: the target must not appear as a file at all.
    QVERIFY(!QFileInfo(blocked).isFile());

    // Zero days is refused too, and that refusal also leaves no file behind.
    QVERIFY(!maintenance::buildDemoDatabase(dir_.filePath(QStringLiteral("none.db")), {Today, 0}).ok());
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("none.db"))));
}

void DemoDataTest::adminToolRebuildsTheDemonstrationFileOnly()
{
    QTemporaryDir dataDir;
    // demoDatabaseFile gives the demo path under a data folder, the same path the tool writes to.
    const QString file = maintenance::demoDatabaseFile(dataDir.path());
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    {
        QFile damaged(file);  // an old file that no longer opens is replaced
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The file is closed when damaged leaves the block, before the tool tries to replace it.
        damaged.write("broken");
    }
    QString input, output, errors;
    QTextStream in(&input), out(&output), err(&errors);
    // The tool runs with in-memory streams. Exit code 0 and the built file's path on out are its
    // success signal.
    QCOMPARE(runAdminTool({QStringLiteral("demo"), QStringLiteral("--data-dir"), dataDir.path()}, in, out, err), 0);
    QVERIFY2(output.contains(file), qPrintable(output + errors));
    Database db(ConnectionSettings::sqlite(file));
    QVERIFY(db.open().ok());
    QVERIFY(testdb::count(db, QStringLiteral("spinfo")) >= 200);
    // The shop's own database is neither made nor touched.
    QVERIFY(!QFile::exists(ConnectionSettings::sqliteFileIn(dataDir.path())));

    // A data folder that does not exist yet is made, as init makes it.
    const QString fresh = dataDir.filePath(QStringLiteral("new/shop"));
    QCOMPARE(runAdminTool({QStringLiteral("demo"), QStringLiteral("--data-dir"), fresh}, in, out, err), 0);
    QVERIFY(QFile::exists(maintenance::demoDatabaseFile(fresh)));
    // One that cannot be made (a file stands in its way) is refused with a message.
    errors.clear();
    // file is a regular file, so a folder beneath it cannot be created. Exit code 1 and the
    // message on err are expected.
    QCOMPARE(runAdminTool({QStringLiteral("demo"), QStringLiteral("--data-dir"), file + QStringLiteral("/under")}, in, out, err),
             1);
    QVERIFY(errors.contains(QStringLiteral("无法创建文件夹")));
}

void DemoDataTest::switchThereAndBack()
{
    // The shop's own database on the engine under test; the demonstration
    // file is always local.
    QTemporaryDir shopDir;
    // testdb::prepared gives an empty shop database. Its settings are saved before switching so
    // useUserDatabase can reopen exactly them.
    auto shop = testdb::prepared(shopDir);
    const ConnectionSettings user = shop->settings();
    // A marker customer tells the shop's rows apart from the demonstration's.
    shop->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH900001', '本店老客户')"));

    // The switch reopens the same Database object on the demo file, so engine and settings change
    // in place.
    const maintenance::SwitchOutcome there = maintenance::useSampleDatabase(*shop, demoFile_);
    QVERIFY2(there.switched, qPrintable(there.messages.join(QLatin1Char('\n'))));
    QVERIFY(there.messages.isEmpty());
    QCOMPARE(shop->engine(), ConnectionSettings::Engine::Sqlite);
    QCOMPARE(shop->settings().sqliteFile, QFileInfo(demoFile_).absoluteFilePath());
    QVERIFY(!shop->exists(QStringLiteral("SELECT 1 FROM khinfo WHERE 客户名称 = '本店老客户'")));
    QVERIFY(testdb::count(*shop, QStringLiteral("spinfo")) >= 200);

    const maintenance::SwitchOutcome back = maintenance::useUserDatabase(*shop, user);
    QVERIFY(back.switched);
    // Settings are compared through describe(), their text form.
    QCOMPARE(shop->settings().describe(), user.describe());
    QCOMPARE(shop->engine(), user.engine);
    QVERIFY(shop->exists(QStringLiteral("SELECT 1 FROM khinfo WHERE 客户名称 = '本店老客户'")));
    // The shop database has no products, so a zero count proves the demonstration rows are out of
    // view.
    QCOMPARE(testdb::count(*shop, QStringLiteral("spinfo")), 0);
}

void DemoDataTest::refusedDemonstrationFilesKeepTheShopDatabase_data()
{
    // Each row gives file content and text the first message must contain. An empty message
    // accepts any text. "other" is a marker: the test builds a real SQLite file instead of writing
    // those bytes.
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::addColumn<QString>("firstMessage");
    QTest::newRow("missing") << QByteArray() << maintenance::DemoMissingMessage;
    QTest::newRow("damaged") << QByteArray("this is not a database file at all, only text").repeated(200) << QString();
    // A valid SQLite magic header followed only by filler bytes.
    QTest::newRow("truncated header") << QByteArray("SQLite format 3\0", 16) + QByteArray(1000, '\x07') << QString();
    QTest::newRow("another program's database") << QByteArray("other") << QStringLiteral("不是本系统的数据库");
}

void DemoDataTest::refusedDemonstrationFilesKeepTheShopDatabase()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, firstMessage);
    QTemporaryDir shopDir;
    auto shop = testdb::prepared(shopDir);
    const ConnectionSettings user = shop->settings();
    shop->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH900001', '本店老客户')"));

    const QString file = shopDir.filePath(QStringLiteral("SampleData.db"));
    if (content == "other") {
        // A sound SQLite file, but not of this shop's layout.
        Database other(ConnectionSettings::sqlite(file));
        QVERIFY(other.open().ok());
        other.exec(QStringLiteral("CREATE TABLE notes (t TEXT)"));
    } else if (!content.isEmpty()) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // No refusal may be fatal. The shop connection must stay open with unchanged settings and
    // data.
    const maintenance::SwitchOutcome r = maintenance::useSampleDatabase(*shop, file);
    QVERIFY(!r.switched);
    QVERIFY(!r.fatal);
    QVERIFY(!r.messages.isEmpty());
    if (!firstMessage.isEmpty())
        QVERIFY2(r.messages.first().contains(firstMessage), qPrintable(r.messages.first()));
    // A missing file's message names its absolute path. Every other refusal must end with
    // StillCurrentMessage.
    if (content.isEmpty())
        QVERIFY(r.messages.first().contains(QFileInfo(file).absoluteFilePath()));
    else
        QCOMPARE(r.messages.last(), maintenance::StillCurrentMessage);
    // Still the shop's database, and usable.
    QVERIFY(shop->isOpen());
    QCOMPARE(shop->settings().describe(), user.describe());
    QVERIFY(shop->exists(QStringLiteral("SELECT 1 FROM khinfo WHERE 客户名称 = '本店老客户'")));
}

void DemoDataTest::unreachableShopDatabaseIsFatal()
{
    QTemporaryDir shopDir;
    // This connection, opened on the demo file, plays the role of the program's current database
    // when the switch back is attempted.
    Database db(ConnectionSettings::sqlite(demoFile_));
    QVERIFY(db.open().ok());
    ConnectionSettings gone = ConnectionSettings::sqlite(shopDir.filePath(QStringLiteral("data.db")));
    // A folder where the file should be: SQLite cannot open it.
    QVERIFY(QDir().mkpath(gone.sqliteFile));
    // Switching back to an unreachable shop database is the fatal case. Exactly one message with
    // the fixed prefix and suffix is expected, and the connection is closed.
    const maintenance::SwitchOutcome r = maintenance::useUserDatabase(db, gone);
    QVERIFY(!r.switched);
    QVERIFY(r.fatal);
    QCOMPARE(r.messages.size(), 1);
    QVERIFY(r.messages.first().startsWith(QStringLiteral("发生错误: \"")));
    QVERIFY(r.messages.first().endsWith(QStringLiteral(" 程序将关闭,请重新启动程序!")));
    // Never left running on the demonstration data as if it were the shop's.
    QVERIFY(!db.isOpen());
}

CHENGYAN_DB_TEST_MAIN(DemoDataTest)
#include "test_demo_data.moc"
