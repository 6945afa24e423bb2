// What a start does to a database, and the headless tool that does the same
// for a till without a screen; on both engines.
#include "app/admin_tool.h"
#include "shop/company.h"
#include "shop/first_start.h"
#include "data/data_module.h"
#include "support/test_db.h"

#include <QtTest>

// Each slot builds its database or data folder inside dir_, through the testdb helpers or the
// admin tool.
class FirstStartTest : public QObject {
    Q_OBJECT
private slots:
    void newDatabaseGetsItsRecords();
    void secondStartAddsNothing();
    void existingRecordsAreKept();
    void companySavedOnceThenUpdated();
    void adminInitPreparesADataFolder();
    void adminRefusesBadInput_data();
    void adminRefusesBadInput();
    void adminLeavesAnUnreadableDatabaseAlone();
    void adminUpgradesBacksUpAndRestores();

private:
    // The defaulted operator== compares all five counts, so a whole snapshot can be compared in
    // one step.
    struct Counts {
        int customers, users, items, promise, accounts;
        bool operator==(const Counts&) const = default;
    };
    Counts counts(Database& db);
    int admin(const QStringList& args, QString* out = nullptr, QString* err = nullptr);
    // A data folder whose settings point at the test engine.
    QString dataFolder();

    // dir_ lives as long as the test object, so folders and backups stay until the end; helpers
    // that reuse a name remove it first.
    QTemporaryDir dir_;
};

void FirstStartTest::adminUpgradesBacksUpAndRestores()
{
    const QString folder = dataFolder();
    QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data-dir"), folder}), 0);
    QString out, err;
    // An upgrade right after init must still exit 0 and report success on standard output.
    QCOMPARE(admin({QStringLiteral("upgrade"), QStringLiteral("--data-dir"), folder}, &out, &err), 0);
    QVERIFY2(out.endsWith(QStringLiteral("数据库升级成功!\n")), qPrintable(out + err));

    const QString file = dir_.filePath(QStringLiteral("till.backup"));
    // Removing the file first means a nonzero size below proves that this backup wrote it.
    QFile::remove(file);
    QCOMPARE(admin({QStringLiteral("backup"), QStringLiteral("--data-dir"), folder, file}, &out, &err), 0);
    QVERIFY(QFileInfo(file).size() > 0);
    const ConnectionSettings s = ConnectionSettings::forDataDir(folder);
    {
        Database db(s);
        QVERIFY(db.open().ok());
        // A customer added after the backup: together with the one from init, khinfo holds 2 rows
        // until a restore brings it back to 1.
        db.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000099', '备份后')"));
    }
    // A file that is not a backup is refused and nothing changes.
    const QString bogus = dir_.filePath(QStringLiteral("bogus.backup"));
    QFile b(bogus);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write("SQLite format 3 but not really");
    b.close();
    // A file that is not a backup makes restore exit 1, and khinfo still holds 2 rows.
    QCOMPARE(admin({QStringLiteral("restore"), QStringLiteral("--data-dir"), folder, bogus}, &out, &err), 1);
    {
        Database db(s);
        QVERIFY(db.open().ok());
        QCOMPARE(testdb::count(db, QStringLiteral("khinfo")), 2);
    }
    // A till still open: refused with the reason, nothing changes.
    {
        // While this connection is open, restore exits 1 and gives the reason on standard error;
        // the count is read through that same connection.
        Database till(s);
        QVERIFY(till.open().ok());
        err.clear();
        QCOMPARE(admin({QStringLiteral("restore"), QStringLiteral("--data-dir"), folder, file}, &out, &err), 1);
        QVERIFY2(err.contains(QStringLiteral("另有程序或收银台正在使用数据库")), qPrintable(err));
        QCOMPARE(testdb::count(till, QStringLiteral("khinfo")), 2);
    }
    // The till connection closed at the end of its block, so the restore now succeeds, and khinfo
    // is back to the single row from init.
    QCOMPARE(admin({QStringLiteral("restore"), QStringLiteral("--data-dir"), folder, file}, &out, &err), 0);
    Database db(s);
    QVERIFY(db.open().ok());
    QCOMPARE(testdb::count(db, QStringLiteral("khinfo")), 1);
}

// The fields are filled in declaration order: khinfo, users, item, Promise, zhuangwu.
FirstStartTest::Counts FirstStartTest::counts(Database& db)
{
    return {testdb::count(db, QStringLiteral("khinfo")), testdb::count(db, QStringLiteral("users")),
            testdb::count(db, QStringLiteral("item")), testdb::count(db, QStringLiteral("Promise")),
            testdb::count(db, QStringLiteral("zhuangwu"))};
}

void FirstStartTest::newDatabaseGetsItsRecords()
{
    auto db = testdb::fresh(dir_);
    DataModule dm(*db);
    // prepareDatabase must succeed before ensureRecords runs on the same DataModule.
    QVERIFY(firststart::prepareDatabase(dm).ok());
    const firststart::Report report = firststart::ensureRecords(dm);
    // With no userunit row yet the company is reported missing, and three records are added.
    QVERIFY(report.companyMissing);
    QCOMPARE(report.added.size(), 3);

    QSqlQuery c = db->query(QStringLiteral("SELECT 编号, 客户名称, 客户名称拼音间码 FROM khinfo"));
    QVERIFY(c.next());
    QCOMPARE(c.value(0).toString(), QStringLiteral("KH000001"));
    QCOMPARE(c.value(1).toString(), QStringLiteral("普通客户"));
    QCOMPARE(c.value(2).toString(), QStringLiteral("ptkh"));
    QSqlQuery u = db->query(QStringLiteral("SELECT bianhao, mingc, pw, leibie FROM users"));
    QVERIFY(u.next());
    QCOMPARE(u.value(0).toString(), QStringLiteral("000001"));
    QCOMPARE(u.value(1).toString(), QStringLiteral("系统管理员"));
    // The administrator starts with an empty password and an empty category.
    QCOMPARE(u.value(2).toString(), QString());
    QCOMPARE(u.value(3).toString(), QString());
    QSqlQuery i = db->query(QStringLiteral("SELECT bianhao, itemname, leibie FROM item"));
    QVERIFY(i.next());
    QCOMPARE(i.value(0).toString(), QStringLiteral("SZ000001"));
    QCOMPARE(i.value(1).toString(), QStringLiteral("公司帐号之间划转"));
    QVERIFY(i.value(2).isNull());
    // Promise is filled with 66 rows.
    QCOMPARE(testdb::count(*db, QStringLiteral("Promise")), 66);
    // login() picks up the walk-in customer, while CompanyName stays empty without a userunit row.
    QCOMPARE(dm.login().DefaultCustomerNo, QStringLiteral("KH000001"));
    QCOMPARE(dm.login().DefaultCustomerName, QStringLiteral("普通客户"));
    QCOMPARE(dm.login().CompanyName, QString());
}

void FirstStartTest::secondStartAddsNothing()
{
    auto db = testdb::fresh(dir_);
    {
        DataModule dm(*db);
        QVERIFY(firststart::prepareDatabase(dm).ok());
        firststart::ensureRecords(dm);
    }
    // A snapshot after the first start; a second DataModule on the same database must add nothing,
    // leave every count unchanged and still find KH000001.
    const Counts before = counts(*db);
    DataModule again(*db);
    QVERIFY(firststart::prepareDatabase(again).ok());
    const firststart::Report report = firststart::ensureRecords(again);
    QVERIFY(report.added.isEmpty());
    QVERIFY(counts(*db) == before);
    QCOMPARE(again.login().DefaultCustomerNo, QStringLiteral("KH000001"));
}

void FirstStartTest::existingRecordsAreKept()
{
    // A database that already has customers and an empty account row: the
    // walk-in customer takes the next number and the empty account goes.
    auto db = testdb::prepared(dir_);
    db->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000007', '张三')"));
    db->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine) VALUES ('KH000007', 0, 0)"));
    db->exec(QStringLiteral("INSERT INTO users (bianhao, mingc, pw, leibie) VALUES ('000003', '系统管理员', 'x', '')"));
    DataModule dm(*db);
    firststart::ensureRecords(dm);
    // The highest existing number is KH000007, so the walk-in customer gets KH000008.
    QCOMPARE(dm.login().DefaultCustomerNo, QStringLiteral("KH000008"));
    QCOMPARE(testdb::count(*db, QStringLiteral("zhuangwu")), 0);
    // The existing administrator row is kept with its password, and no second one is added.
    QCOMPARE(testdb::count(*db, QStringLiteral("users")), 1);
    QCOMPARE(db->scalar(QStringLiteral("SELECT pw FROM users")).toString(), QStringLiteral("x"));
}

void FirstStartTest::companySavedOnceThenUpdated()
{
    auto db = testdb::prepared(dir_);
    // A name of only spaces is refused with a message, and no row is written.
    QCOMPARE(company::save(*db, {QStringLiteral("  "), {}, {}, {}}).message(), QStringLiteral("请输入公司名称!"));
    QCOMPARE(testdb::count(*db, QStringLiteral("userunit")), 0);
    QVERIFY(company::save(*db, {QStringLiteral(" 文具店 "), QStringLiteral("中山路1号"), {}, {}}).ok());
    // The second save updates the one row instead of adding a row, and read returns the second
    // name and phone.
    QVERIFY(company::save(*db, {QStringLiteral("新文具店"), {}, QStringLiteral("123"), QStringLiteral("李")}).ok());
    QCOMPARE(testdb::count(*db, QStringLiteral("userunit")), 1);
    const auto info = company::read(*db);
    QVERIFY(info.has_value());
    QCOMPARE(info->name, QStringLiteral("新文具店"));
    QCOMPARE(info->phone, QStringLiteral("123"));
    DataModule dm(*db);
    // Once a company is saved, ensureRecords no longer reports it missing, and login() carries its
    // name.
    QVERIFY(!firststart::ensureRecords(dm).companyMissing);
    QCOMPARE(dm.login().CompanyName, QStringLiteral("新文具店"));
}

// Runs the tool in the same process, with an empty input stream and string-backed outputs. Both
// streams are flushed before the strings are copied, because QTextStream buffers. A null out or
// err discards that output.
int FirstStartTest::admin(const QStringList& args, QString* out, QString* err)
{
    QString o, e;
    QString none;
    QTextStream is(&none), os(&o), es(&e);
    const int rc = runAdminTool(args, is, os, es);
    os.flush();
    es.flush();
    if (out)
        *out = o;
    if (err)
        *err = e;
    return rc;
}

// Starts from an empty till folder on every call. For PostgreSQL it writes a settings file with
// the test server's host, port, name and user; for the other engine the folder is left empty.
QString FirstStartTest::dataFolder()
{
    const QString folder = dir_.filePath(QStringLiteral("till"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (testdb::wantsPostgres()) {
        testdb::fresh(dir_); // empties the server database
        const ConnectionSettings s = testdb::settings(dir_);
        QFile ini(QDir(folder).filePath(ConnectionSettings::settingsFileName()));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write the settings");
        // .arg(s.port) fills %2 from the int, then the two-string .arg fills %3 and %4 in one
        // call.
        ini.write(QStringLiteral("[database]\nengine=postgresql\nhost=%1\nport=%2\nname=%3\nuser=%4\n")
                      .arg(s.host)
                      .arg(s.port)
                      .arg(s.databaseName, s.user)
                      .toUtf8());
    }
    return folder;
}

void FirstStartTest::adminInitPreparesADataFolder()
{
    const QString folder = dataFolder();
    QString out, err;
    // The first init must write nothing to standard error and must report the connection, the
    // walk-in customer and the company name.
    QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data-dir"), folder, QStringLiteral("--company"),
                    QStringLiteral("澄砚文具店")},
                   &out, &err),
             0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    const ConnectionSettings s = ConnectionSettings::forDataDir(folder);
    QVERIFY2(out.contains(s.describe()), qPrintable(out));
    QVERIFY(out.contains(QStringLiteral("KH000001")));
    QVERIFY(out.contains(QStringLiteral("澄砚文具店")));

    // A second init with a different company name finds nothing to add and keeps the first name,
    // which the userunit check below confirms.
    QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data-dir"), folder, QStringLiteral("--company"),
                    QStringLiteral("别的名字")},
                   &out),
             0);
    QVERIFY(out.contains(QStringLiteral("没有需要添加的记录")));

    Database db(s);
    QVERIFY(db.open().ok());
    QCOMPARE(testdb::count(db, QStringLiteral("khinfo")), 1);
    QCOMPARE(testdb::count(db, QStringLiteral("users")), 1);
    QCOMPARE(testdb::count(db, QStringLiteral("item")), 1);
    QCOMPARE(testdb::count(db, QStringLiteral("Promise")), 66);
    QCOMPARE(db.scalar(QStringLiteral("SELECT UserunitName FROM userunit")).toString(), QStringLiteral("澄砚文具店"));
}

void FirstStartTest::adminRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // Usage mistakes exit with code 2; "@" in a row stands for a folder path that the test puts in
    // its place.
    QTest::newRow("no command") << QStringList{} << 2 << "用法";
    QTest::newRow("unknown command") << QStringList{"drop"} << 2 << "未知命令";
    QTest::newRow("unknown option") << QStringList{"init", "--force"} << 2 << "未知选项";
    QTest::newRow("missing value") << QStringList{"init", "--data-dir"} << 2 << "缺少值";
    QTest::newRow("empty company") << QStringList{"init", "--data-dir", "@", "--company", " "} << 2 << "请输入公司名称!";
    QTest::newRow("backup without file") << QStringList{"backup", "--data-dir", "@"} << 2 << "请指定备份文件";
    QTest::newRow("two files") << QStringList{"restore", "--data-dir", "@", "a", "b"} << 2 << "多余的参数";
}

void FirstStartTest::adminRefusesBadInput()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    const QString folder = dir_.filePath(QStringLiteral("refused"));
    QDir(folder).removeRecursively();
    args.replaceInStrings(QStringLiteral("@"), folder);
    QString out, err;
    QCOMPARE(admin(args, &out, &err), exitCode);
    QVERIFY2(err.contains(says), qPrintable(err));
    // A refused command must not create the data folder, so the arguments are checked before
    // anything touches the disk.
    QVERIFY(!QFileInfo::exists(folder));

    // --help exits 0 and prints a usage line containing "init --data-dir".
    QCOMPARE(admin({QStringLiteral("--help")}, &out), 0);
    QVERIFY(out.contains(QStringLiteral("init --data-dir")));
}

void FirstStartTest::adminLeavesAnUnreadableDatabaseAlone()
{
    // Runs only on SQLite, because the test writes the database file itself.
    if (testdb::wantsPostgres())
        QSKIP("a file matter");
    const QString folder = dir_.filePath(QStringLiteral("broken"));
    QDir().mkpath(folder + QStringLiteral("/data"));
    // 4096 bytes of one repeated value, which is not a database.
    const QByteArray garbage = QByteArray(4096, '\x5a');
    const QString file = ConnectionSettings::sqliteFileIn(folder);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    QString err;
    // init must exit 1 with 无法打开数据库 on standard error and leave the file's bytes exactly as
    // written.
    QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data-dir"), folder}, nullptr, &err), 1);
    QVERIFY2(err.contains(QStringLiteral("无法打开数据库")), qPrintable(err));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), garbage);
}

CHENGYAN_DB_TEST_MAIN(FirstStartTest)
#include "test_first_start.moc"
