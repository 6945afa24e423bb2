// Upgrade of an older layout, and backup and restore, on both engines.
#include "data/numbering.h"
#include "data/schema.h"
#include "maintenance/backup.h"
#include "maintenance/upgrade.h"
#include "support/test_db.h"

#include <QProcess>
#include <algorithm>
#include <atomic>
#include <sys/file.h>
#include <QSqlRecord>
#include <QtTest>

namespace {

// The layout as an older release created it: no repair or counter-sale
// columns in xf, no stock levels or cost in spinfo, a fixed-point discount,
// whole movement quantities, several tables missing and no indexes.
void createOlderLayout(Database& db)
{
    // Columns each table lacked in the older release. spinfo's Discount is dropped here and added
    // back at the end with a fixed-point type, so the older layout has it, but in its older form.
    const QMap<QString, QStringList> dropped{
        {QStringLiteral("spinfo"), {"bottom2", "top2", "AvgPrice", "Discount", "PosDiscount"}},
        {QStringLiteral("xf"), {"weixiufei", "weixiuxiangmu", "weixiubeizhu", "AvgPrice", "posGroupID", "posDiscount"}},
        {QStringLiteral("inout"), {"OverDueDate"}},
        {QStringLiteral("gongshizijin"), {"zhanghaobianhao"}},
        {QStringLiteral("userunit"), {"Address", "Phone", "Contact"}},
    };
    // Tables the older release never had. They are skipped, so the upgrade has to create each of
    // them.
    const QStringList missing{"chanpinpic", "zhanghao", "SpJianGe", "temp_Kh_ShouZhi", "PosSetting", "PosCustomer",
                              "PosDiscountSetting"};
    // The loop takes each Table by value. Removing columns and clearing indexes changes only this
    // copy, not the layout that schema::tables() hands out.
    for (schema::Table t : schema::tables()) {
        if (missing.contains(t.name))
            continue;
        const QStringList gone = dropped.value(t.name);
        // A table not in the map gets an empty list from value(), so it keeps every column.
        std::erase_if(t.columns, [&](const schema::Column& c) { return gone.contains(c.name); });
        for (schema::Column& c : t.columns)
            if (t.name == QLatin1String("inout") && c.name == QLatin1String("shuliang"))
                c.type = Dialect::ColumnType::Integer; // whole movement quantities only
        // No index is created. The upgrade test then checks that every index of the layout exists
        // exactly once.
        t.indexes.clear();
        for (const QString& sql : schema::createStatements(t, db.dialect()))
            db.exec(sql);
    }
    // Discount goes back on as NUMERIC(12,4), after the table was made without it.
    db.exec(QStringLiteral("ALTER TABLE spinfo ADD COLUMN Discount NUMERIC(12,4)"));
}

// Gives one "table:col1,col2" entry per table, sorted by table name so the engine's table order
// does not matter. Column order stays as the engine reports it, so a moved column shows up as a
// change.
QStringList layoutOf(Database& db)
{
    QStringList out;
    for (const QString& t : db.userTableNames())
        out << t + QLatin1Char(':') + db.columnNames(t).join(QLatin1Char(','));
    out.sort();
    return out;
}

// Each row becomes its cells joined by '|'. A NULL cell becomes an empty string, which is why
// queries that must tell NULL apart wrap the column in COALESCE.
QStringList rowsOf(Database& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q = db.query(sql);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Makes every UPDATE on spinfo fail with the text 'refused'. PostgreSQL needs a trigger function
// for this; SQLite raises the abort inside the trigger body.
void createFailingTrigger(Database& db)
{
    if (db.engine() == Database::Engine::Postgres) {
        db.exec(QStringLiteral("CREATE FUNCTION refuse_update() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        db.exec(QStringLiteral("CREATE TRIGGER refuse_spinfo BEFORE UPDATE ON spinfo FOR EACH ROW EXECUTE FUNCTION refuse_update()"));
    } else {
        db.exec(QStringLiteral("CREATE TRIGGER refuse_spinfo BEFORE UPDATE ON spinfo BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
}

// The DROP TRIGGER form differs per engine: PostgreSQL must name the table the trigger is on.
void dropFailingTrigger(Database& db)
{
    db.exec(db.engine() == Database::Engine::Postgres ? QStringLiteral("DROP TRIGGER refuse_spinfo ON spinfo")
                                                      : QStringLiteral("DROP TRIGGER refuse_spinfo"));
}

} // namespace

// Qt runs init before and cleanup after each test function, so each test starts from the database
// testdb::fresh gives it. Several tests replace it with testdb::prepared.
class MaintenanceTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Upgrade tests: run against the older layout that fillOlder builds.
    void upgradeBringsAnOlderLayoutUpToDate();
    void secondUpgradeChangesNothing();
    void failedFillIsDoneByTheNextRun();
    void upgradeMergesDuplicateAccounts();

    // Backup and daily-copy tests.
    void backupWhileAnotherTillWritesRestoresTheSnapshot();
    void damagedBackupIsRefusedAndNothingIsReplaced();
    void dailyBackupOncePerDayKeepingTheNewest();
    void steppedBackupHoldsOneSnapshotWhileATillWrites();
    void failedDailyBackupLeavesNoFile_data();
    void failedDailyBackupLeavesNoFile();

    // Restore tests, including a database replaced under a running program and number series that
    // carry on after a restore.
    void restoreIsRefusedWhileAnotherProgramHasTheDatabaseOpen();
    void programStopsSavingOnceItsDatabaseIsReplaced_data();
    void programStopsSavingOnceItsDatabaseIsReplaced();
    void numbersContinueAboveTheReplacedDatabaseAfterRestore();
    void checkpointHeldByAReaderStopsTheRestore();

private:
    void fillOlder();

    // The folder lives as long as the test object, so every test function shares it and the files
    // left in it.
    QTemporaryDir dir_;
    // Tests reset this before restoring, because a restore is refused while another connection has
    // the database open.
    std::unique_ptr<Database> db_;
};

void MaintenanceTest::init()
{
    db_ = testdb::fresh(dir_);
}

void MaintenanceTest::cleanup()
{
    db_.reset();
}

// After the older layout is built, this adds three products, one purchase line for the product
// without a price, and a two-line sale in xf. The sale has no repair-fee column yet, so the
// upgrade must add and fill it.
void MaintenanceTest::fillOlder()
{
    createOlderLayout(*db_);
    // P1 has a purchase price only, P2 none but a purchase line, P3 nothing.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, jinjia, kucun, Discount) VALUES "
                             "('CP000001', '铅笔', 50000, 3, 0.5), ('CP000002', '橡皮', NULL, 1, NULL), ('CP000003', '尺子', 0, 0, NULL)"));
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) VALUES "
                             "('GSJH060101000001', 'CP000002', '2006-01-01', 2, 70000, '进货')"));
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, chanpinbianhao, xiaoshoudanjia, xiaoshoushuliang, xiaojijine) VALUES "
                             "('SF060102000001', '2006-01-02', 'KH000001', 'CP000001', 80000, 1, 80000), "
                             "('SF060102000001', '2006-01-02', 'KH000001', 'CP000002', 90000, 2, 180000)"));
}

// Expects a product's cost to come from its purchase price, or, when that is NULL, from its
// purchase line. Example: CP000002 has jinjia NULL and one purchase at 70000, so its AvgPrice is
// 70000. CP000003's jinjia of 0 stays 0, and every product gets bottom2 0 and top2 1000000.
void MaintenanceTest::upgradeBringsAnOlderLayoutUpToDate()
{
    fillOlder();
    QStringList log;
    // The callback collects each line the upgrade reports. The test asks for more than twenty
    // lines and for the exact repair-fee fill statement among them.
    const Outcome o = maintenance::upgradeDatabase(*db_, [&](const QString& s) { log << s; });
    QVERIFY2(o.ok(), qPrintable(o.message()));

    // Every column of the current layout must exist, including those in the tables
    // createOlderLayout left out.
    for (const schema::Table& t : schema::tables()) {
        QVERIFY2(db_->hasTable(t.name), qPrintable(t.name));
        for (const schema::Column& c : t.columns)
            QVERIFY2(db_->hasColumn(t.name, c.name), qPrintable(t.name + QLatin1Char('.') + c.name));
    }
    // COALESCE turns a NULL Discount into -1, so 0.5 surviving and the NULLs staying NULL can both
    // be checked.
    QCOMPARE(rowsOf(*db_, QStringLiteral("SELECT bianhao, AvgPrice, bottom2, top2, COALESCE(Discount, -1) FROM spinfo ORDER BY bianhao")),
             QStringList({"CP000001|50000|0|1000000|0.5", "CP000002|70000|0|1000000|-1", "CP000003|0|0|1000000|-1"}));
    // Both older sale lines must have the new repair fee filled with 0.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("weixiufei = 0")), 2);
    // Movement quantities take parts of a piece now; the old rows are kept.
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) VALUES "
                             "('PD060103000001', 'CP000001', '2006-01-03', 0.5, 50000, '盘亏')"));
    // 'GSJH…' sorts before 'PD…', so the old whole quantity 2 comes first and the new 0.5 comes
    // back unrounded.
    QCOMPARE(rowsOf(*db_, QStringLiteral("SELECT cpbh, shuliang FROM inout ORDER BY liushuihao")),
             QStringList({"CP000002|2", "CP000001|0.5"}));
    // New rows take the defaults of the current layout.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao) VALUES ('SF060103000001')"));
    // A row inserted with only its number must get 0 for both new columns.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT posDiscount FROM xf WHERE luishuihao = 'SF060103000001'")).toDouble(), 0.0);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT weixiufei FROM xf WHERE luishuihao = 'SF060103000001'")).toInt(), 0);
    // Every index of the layout, the purchase summaries' covering one included.
    const QString indexQuery = db_->engine() == Database::Engine::Postgres
                                   ? QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() AND indexname = :n")
                                   : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = :n");
    for (const schema::Table& t : schema::tables())
        for (const schema::Index& i : t.indexes)
            QVERIFY2(db_->scalar(indexQuery, {{"n", db_->engine() == Database::Engine::Postgres ? i.name.toLower() : i.name}}).toInt() == 1,
                     qPrintable(i.name));
    QVERIFY(log.size() > 20);
    QVERIFY(log.contains(QStringLiteral("UPDATE xf SET weixiufei = 0 WHERE weixiufei IS NULL")));
}

// A second run must log only the repair-fee fill statement and leave the layout and every product
// and sale row exactly as the first run left them.
void MaintenanceTest::secondUpgradeChangesNothing()
{
    fillOlder();
    QVERIFY(maintenance::upgradeDatabase(*db_).ok());
    const QStringList layout = layoutOf(*db_);
    const QStringList products = rowsOf(*db_, QStringLiteral("SELECT * FROM spinfo ORDER BY bianhao"));
    const QStringList sales = rowsOf(*db_, QStringLiteral("SELECT * FROM xf ORDER BY luishuihao, chanpinbianhao"));

    QStringList log;
    QVERIFY(maintenance::upgradeDatabase(*db_, [&](const QString& s) { log << s; }).ok());
    // The log holds exactly one entry, so the fill is the only statement that runs again on an
    // up-to-date database.
    QCOMPARE(log, QStringList{QStringLiteral("UPDATE xf SET weixiufei = 0 WHERE weixiufei IS NULL")});
    QCOMPARE(layoutOf(*db_), layout);
    QCOMPARE(rowsOf(*db_, QStringLiteral("SELECT * FROM spinfo ORDER BY bianhao")), products);
    QCOMPARE(rowsOf(*db_, QStringLiteral("SELECT * FROM xf ORDER BY luishuihao, chanpinbianhao")), sales);
}

// The trigger makes the cost fill's UPDATE fail. The test expects the error text to carry the
// trigger's message, the cost column to be gone again, and the earlier stock-limit columns to
// remain.
void MaintenanceTest::failedFillIsDoneByTheNextRun()
{
    fillOlder();
    createFailingTrigger(*db_);
    const Outcome failed = maintenance::upgradeDatabase(*db_);
    QVERIFY(!failed.ok());
    QVERIFY(failed.message().contains(QLatin1String("refused")));
    // The cost column went with its fill; the steps before it stayed.
    QVERIFY(!db_->hasColumn(QStringLiteral("spinfo"), QStringLiteral("AvgPrice")));
    QVERIFY(db_->hasColumn(QStringLiteral("spinfo"), QStringLiteral("top2")));

    // With the trigger dropped, the next run must add the column and fill it with the same values
    // as a clean upgrade.
    dropFailingTrigger(*db_);
    const Outcome done = maintenance::upgradeDatabase(*db_);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QCOMPARE(rowsOf(*db_, QStringLiteral("SELECT bianhao, AvgPrice FROM spinfo ORDER BY bianhao")),
             QStringList({"CP000001|50000", "CP000002|70000", "CP000003|0"}));
}

// Two tills that both found no account row once wrote two; the upgrade sums
// each customer's rows into one before the unique index goes on.
void MaintenanceTest::upgradeMergesDuplicateAccounts()
{
    fillOlder();
    // Expected netting: KH000001 has 1000000 owed and 300000 paid, leaving 700000. KH000002's
    // 200000 on each side nets to zero and leaves no row. KH000004 sums to 30000. KH000005's blank
    // category comes out as the customer one.
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES "
                             "('KH000001', 1000000, 0, '客户'), ('KH000001', 0, 300000, '客户'), "  // 100 − 30
                             "('KH000002', 0, 200000, NULL), ('KH000002', 200000, 0, '客户'), "     // evens out
                             "('KH000003', 50000, 0, '客户'), "                                       // alone
                             "('KH000004', 10000, 0, '供应商'), ('KH000004', 20000, 0, '供应商'), "
                             "('KH000005', 0, 70000, '')"));
    const Outcome o = maintenance::upgradeDatabase(*db_);
    QVERIFY2(o.ok(), qPrintable(o.message()));
    QCOMPARE(rowsOf(*db_, QStringLiteral("SELECT unitbianhao, jieyujine, quankuanjine, leibie FROM zhuangwu ORDER BY unitbianhao")),
             QStringList({"KH000001|700000|0|客户", "KH000003|50000|0|客户", "KH000004|30000|0|供应商",
                          "KH000005|0|70000|客户"}));
    // The index now refuses a second row.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) "
                                                               "VALUES ('KH000003', 1, 0, '客户')")));
    // Running again over merged rows must keep the count at four.
    QVERIFY(maintenance::upgradeDatabase(*db_).ok());
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 4);
}

void MaintenanceTest::backupWhileAnotherTillWritesRestoresTheSnapshot()
{
    // Two customers are committed before the copy; atBackup records them as the expected restored
    // content.
    db_ = testdb::prepared(dir_);
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', '甲'), ('KH000002', '乙')"));
    const QStringList atBackup = rowsOf(*db_, QStringLiteral("SELECT 编号, 客户名称 FROM khinfo ORDER BY 编号"));

    // Another till is in the middle of a write while the copy is taken.
    Database other(db_->settings());
    QVERIFY(other.open().ok());
    // The transaction sits in a unique_ptr so it can be committed and destroyed before `other`
    // closes. Its insert is still uncommitted while the backup runs.
    auto tx = std::make_unique<Transaction>(other);
    other.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000003', '丙')"));
    const QString file = dir_.filePath(QStringLiteral("copy.bak"));
    const Outcome taken = maintenance::backupDatabase(*db_, file);
    QVERIFY2(taken.ok(), qPrintable(taken.message()));
    tx->commit();
    tx.reset();
    other.close();
    // The other till's commit reached the live database, yet the restore below must bring back
    // only the two rows from before it.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 3);

    const ConnectionSettings settings = db_->settings();
    db_.reset();
    QString kept;
    // kept receives the path where the replaced database was set aside; that file must exist.
    const Outcome restored = maintenance::restoreDatabase(settings, file, &kept);
    QVERIFY2(restored.ok(), qPrintable(restored.message()));
    QVERIFY(QFileInfo::exists(kept));

    db_ = std::make_unique<Database>(settings);
    QVERIFY(db_->open().ok());
    QCOMPARE(rowsOf(*db_, QStringLiteral("SELECT 编号, 客户名称 FROM khinfo ORDER BY 编号")), atBackup);
}

// A backup cut in half, a text file and a missing path must each be refused with a message. The
// live database, which got KH000002 after the backup, must still hold both rows.
void MaintenanceTest::damagedBackupIsRefusedAndNothingIsReplaced()
{
    db_ = testdb::prepared(dir_);
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', '甲')"));
    const QString file = dir_.filePath(QStringLiteral("good.bak"));
    QVERIFY(maintenance::backupDatabase(*db_, file).ok());

    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const QByteArray whole = f.readAll();
    const QString damaged = dir_.filePath(QStringLiteral("damaged.bak"));
    QFile d(damaged);
    QVERIFY(d.open(QIODevice::WriteOnly));
    // Only the first half of the good backup's bytes go into the damaged copy.
    d.write(whole.left(whole.size() / 2));
    d.close();
    const QString garbage = dir_.filePath(QStringLiteral("garbage.bak"));
    QFile g(garbage);
    QVERIFY(g.open(QIODevice::WriteOnly));
    g.write("not a backup at all");
    g.close();

    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000002', '乙')"));
    const ConnectionSettings settings = db_->settings();
    db_.reset();
    for (const QString& bad : {damaged, garbage, dir_.filePath(QStringLiteral("missing.bak"))}) {
        const Outcome o = maintenance::restoreDatabase(settings, bad);
        QVERIFY2(!o.ok(), qPrintable(bad));
        QVERIFY(!o.message().isEmpty());
    }
    db_ = std::make_unique<Database>(settings);
    QVERIFY(db_->open().ok());
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 2);
}

// Runs the daily backup over four days with three copies kept. The oldest day must go, and so must
// a crash leftover, but only when this call holds the folder lock.
void MaintenanceTest::dailyBackupOncePerDayKeepingTheNewest()
{
    db_ = testdb::prepared(dir_);
    const QString dataDir = dir_.filePath(QStringLiteral("daily"));
    QDate day(2026, 1, 1);
    // What a crash left of a copy under way is not a backup and goes.
    QVERIFY(QDir().mkpath(maintenance::backupFolder(dataDir)));
    // The leftover is named after the day's backup file plus a .part suffix.
    const QString crashed = maintenance::dailyBackupFile(db_->settings(), dataDir, day) + QStringLiteral(".part-1a2b3c4d");
    QFile leftover(crashed);
    QVERIFY(leftover.open(QIODevice::WriteOnly));
    leftover.write("half a copy");
    leftover.close();
    {
        // Another program on the same folder is taking it: this one leaves it.
        QFile lock(QDir(maintenance::backupFolder(dataDir)).absoluteFilePath(QStringLiteral(".auto-backup.lock")));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        // flock locks belong to one open file description, so the backup's own open of this file
        // conflicts even in the same process. The lock ends when `lock` goes out of scope.
        QCOMPARE(::flock(lock.handle(), LOCK_EX | LOCK_NB), 0);
        // When the folder is busy, the call reports success with an empty path and leaves the
        // leftover file alone.
        const Result<QString> busy = maintenance::dailyBackup(db_->settings(), dataDir, day, {}, 3);
        QVERIFY(busy.ok());
        QVERIFY(busy.value().isEmpty());
        QVERIFY(QFileInfo::exists(crashed));
    }
    // Runs for January 1 to 4. After the loop `day` is January 5, so addDays(-1) below is the last
    // day already copied.
    for (int i = 0; i < 4; ++i, day = day.addDays(1)) {
        const Result<QString> r = maintenance::dailyBackup(db_->settings(), dataDir, day, {}, 3);
        QVERIFY2(r.ok(), qPrintable(r.message()));
        QVERIFY(!r.value().isEmpty());
    }
    // Again on the same day: nothing new.
    const Result<QString> again = maintenance::dailyBackup(db_->settings(), dataDir, day.addDays(-1), {}, 3);
    QVERIFY(again.ok());
    QVERIFY(again.value().isEmpty());
    // Names carry yyyyMMdd, so name order is date order. QDir::Files without QDir::Hidden skips
    // the dot-named lock file, leaving only the three newest copies.
    const QStringList files = QDir(maintenance::backupFolder(dataDir)).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    QVERIFY(files.first().contains(QLatin1String("20260102")));
    QVERIFY(files.last().contains(QLatin1String("20260104")));
    QVERIFY(!QFileInfo::exists(crashed));
}

namespace {

// Every row of every table, except the two a restore renews (the id and
// the numbers drawn so far).
QStringList contentOf(Database& db)
{
    QStringList out;
    for (const QString& t : db.userTableNames()) {
        if (t.compare(Database::IdentityTable, Qt::CaseInsensitive) == 0 ||
            t.compare(schema::numberingTable().name, Qt::CaseInsensitive) == 0)
            continue;
        for (const QString& row : rowsOf(db, QStringLiteral("SELECT * FROM %1").arg(t)))
            out << t + QLatin1Char(':') + row;
    }
    out.sort();
    return out;
}

// Lists only files named auto-*, the daily copies, in the backup folder.
QStringList autoFilesIn(const QString& dataDir)
{
    return QDir(maintenance::backupFolder(dataDir)).entryList({QStringLiteral("auto-*")}, QDir::Files);
}

} // namespace

// The daily copy is taken in small steps while another till saves between
// them. The copy holds what was there when it started, whole, and the copy
// ends however busy the till is.
void MaintenanceTest::steppedBackupHoldsOneSnapshotWhileATillWrites()
{
    // Thirty customers with long notes give the copy enough to do that, at two pages per step, it
    // takes many steps.
    db_ = testdb::prepared(dir_);
    for (int i = 1; i <= 30; ++i)
        db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 备注) VALUES (:n, :m, :a)"),
                  {{"n", QStringLiteral("KH%1").arg(i, 6, 10, QLatin1Char('0'))},
                   {"m", QStringLiteral("客户%1").arg(i)},
                   {"a", QString(200, QChar(u'街'))}});
    const QStringList atStart = contentOf(*db_);
    const ConnectionSettings settings = db_->settings();

    Database till(settings);
    QVERIFY(till.open().ok());
    std::atomic<bool> stop{false};
    QList<int> copied;
    int checks = 0;
    int written = 0;
    maintenance::BackupSteps steps;
    steps.pages = 2;
    steps.stop = &stop;
    // Between every two steps the till adds a customer and renames KH000001, so each step finds
    // the database changed.
    steps.progress = [&](int percent, bool checking) {
        if (checking)
            ++checks;
        else
            copied << percent;
        // A copy that starts over at every change would never end.
        if (copied.size() > 5000)
            stop = true;
        ++written;
        till.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 备注) VALUES (:n, '新客户', :a)"),
                  {{"n", QStringLiteral("KX%1").arg(written, 6, 10, QLatin1Char('0'))}, {"a", QString(300, QChar(u'店'))}});
        till.exec(QStringLiteral("UPDATE khinfo SET 客户名称 = :m WHERE 编号 = 'KH000001'"), {{"m", QStringLiteral("改名%1").arg(written)}});
    };
    const QString dataDir = dir_.filePath(QStringLiteral("stepped"));
    // No keep count is passed, so the default applies.
    const Result<QString> r = maintenance::dailyBackup(settings, dataDir, QDate(2026, 3, 1), steps);
    QVERIFY2(r.ok(), qPrintable(r.message()));
    QCOMPARE(r.value(), maintenance::dailyBackupFile(settings, dataDir, QDate(2026, 3, 1)));
    // The checking phase is reported exactly once.
    QCOMPARE(checks, 1);
    // Percentages never fall, so the copy did not start over after a till write.
    QVERIFY(std::is_sorted(copied.begin(), copied.end()));
    if (!testdb::wantsPostgres()) {
        // Many steps, so the till's writes fell between them.
        QVERIFY2(copied.size() > 10, qPrintable(QString::number(copied.size())));
        QCOMPARE(copied.last(), 100);
    }
    // Every write the till made during the copy reached the live database; none was blocked or
    // lost.
    QCOMPARE(testdb::count(till, QStringLiteral("khinfo"), QStringLiteral("编号 LIKE 'KX%'")), written);
    QVERIFY(maintenance::verifyBackup(settings, r.value()).ok());
    // Only the finished copy is left, with no part file beside it.
    QCOMPARE(autoFilesIn(dataDir), QStringList{QFileInfo(r.value()).fileName()});

    till.close();
    db_.reset();
    const Outcome restored = maintenance::restoreDatabase(settings, r.value());
    QVERIFY2(restored.ok(), qPrintable(restored.message()));
    db_ = std::make_unique<Database>(settings);
    QVERIFY(db_->open().ok());
    // The restored database holds what was there when the copy began, without any of the till's
    // later rows or the rename.
    QCOMPARE(contentOf(*db_), atStart);
}

void MaintenanceTest::failedDailyBackupLeavesNoFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    // Each row gives a fault and the start of the message the failed backup must return.
    QTest::newRow("folder cannot be made") << "folder" << "无法创建备份文件夹";
    QTest::newRow("database gone") << "database" << (testdb::wantsPostgres() ? "pg_dump 失败" : "无法打开数据库");
    QTest::newRow("stopped while copying") << "stop" << maintenance::BackupStoppedMessage;
}

// A copy that fails leaves nothing named as a backup, and says why.
void MaintenanceTest::failedDailyBackupLeavesNoFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    db_ = testdb::prepared(dir_);
    ConnectionSettings settings = db_->settings();
    const QString dataDir = dir_.filePath(QStringLiteral("daily-") + fault);
    const QDate day(2026, 3, 1);
    std::atomic<bool> stop{false};
    maintenance::BackupSteps steps;
    steps.stop = &stop;
    if (fault == QLatin1String("folder")) {
        // A file where the folder should be: nothing can be written there.
        QVERIFY(QDir().mkpath(dataDir));
        QFile blocker(maintenance::backupFolder(dataDir));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
    } else if (fault == QLatin1String("database")) {
        // Points the settings at a database that does not exist: a renamed database on PostgreSQL,
        // a file that is not there on SQLite.
        if (settings.engine == ConnectionSettings::Engine::Postgres)
            settings.databaseName += QStringLiteral("_missing");
        else
            settings.sqliteFile = dir_.filePath(QStringLiteral("data/missing.db"));
    } else {
        // Sets the stop flag at the first progress call, so the copy stops after one step.
        steps.progress = [&](int, bool) { stop = true; };
    }
    const Result<QString> r = maintenance::dailyBackup(settings, dataDir, day, steps);
    QVERIFY(!r.ok());
    QVERIFY2(r.message().startsWith(message), qPrintable(r.message()));
    // In the folder case the path is a file, not a folder, so the listing is checked only when it
    // is a folder. There it must be empty, with no part file left either.
    if (QFileInfo(maintenance::backupFolder(dataDir)).isDir())
        QCOMPARE(QDir(maintenance::backupFolder(dataDir)).entryList(QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(maintenance::dailyBackupFile(settings, dataDir, day)));
    // The failed attempt must not create the missing SQLite file.
    if (fault == QLatin1String("database") && settings.engine == ConnectionSettings::Engine::Sqlite)
        QVERIFY(!QFileInfo::exists(settings.sqliteFile));
    if (fault == QLatin1String("stop")) {
        // The next start takes it.
        const Result<QString> again = maintenance::dailyBackup(settings, dataDir, day);
        QVERIFY2(again.ok(), qPrintable(again.message()));
        QVERIFY(maintenance::verifyBackup(settings, again.value()).ok());
    }
}

namespace {

// Where a restore sets the replaced database aside: in backupDir as replaced-* for PostgreSQL, and
// beside the live file as <name>.replaced-* for SQLite.
QStringList keptFiles(const ConnectionSettings& s, const QString& backupDir)
{
    if (s.engine == ConnectionSettings::Engine::Postgres)
        return QDir(backupDir).entryList({QStringLiteral("replaced-*")}, QDir::Files);
    const QFileInfo live(s.sqliteFile);
    return live.dir().entryList({live.fileName() + QStringLiteral(".replaced-*")}, QDir::Files);
}

// Gives an empty array for a file that cannot be opened.
QByteArray contentsOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sales are numbered per day for xf.luishuihao; the first draw on this day is SF260301000001.
// Customers draw from one running series, KH000001 first.
const numbering::Series Sales = numbering::daily(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF"), QDate(2026, 3, 1));
const numbering::Series Customers = numbering::master(QStringLiteral("编号"), QStringLiteral("khinfo"), QStringLiteral("KH"));

} // namespace

// The owner restores while a second till still has the database open: the
// restore says why it cannot run, and the till's data stays as it was.
void MaintenanceTest::restoreIsRefusedWhileAnotherProgramHasTheDatabaseOpen()
{
    db_ = testdb::prepared(dir_);
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', '甲')"));
    const QString file = dir_.filePath(QStringLiteral("shop.bak"));
    QVERIFY(maintenance::backupDatabase(*db_, file).ok());
    const ConnectionSettings settings = db_->settings();
    db_.reset();

    // The till keeps the database open and adds KH000002 after the backup was taken.
    Database till(settings);
    QVERIFY(till.open().ok());
    till.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000002', '乙')"));
    const QStringList keptBefore = keptFiles(settings, dir_.path());
    const Outcome o = maintenance::restoreDatabase(settings, file);
    QVERIFY(!o.ok());
    QVERIFY2(o.message().contains(QStringLiteral("另有程序或收银台正在使用数据库")), qPrintable(o.message()));
    // A refused restore sets no copy aside.
    QCOMPARE(keptFiles(settings, dir_.path()), keptBefore);
    // The till goes on saving into the shop's database, which still holds
    // everything.
    till.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000003', '丙')"));
    QCOMPARE(testdb::count(till, QStringLiteral("khinfo")), 3);
    till.close();

    // Closed, the restore goes through.
    QString kept;
    const Outcome done = maintenance::restoreDatabase(settings, file, &kept);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    db_ = std::make_unique<Database>(settings);
    QVERIFY(db_->open().ok());
    // With the till closed, the restore brings back the backup's single customer.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 1);
}

void MaintenanceTest::programStopsSavingOnceItsDatabaseIsReplaced_data()
{
    QTest::addColumn<QString>("how");
    // PostgreSQL is replaced by pg_restore; a SQLite file is replaced either by a rename or by
    // being overwritten in place.
    if (testdb::wantsPostgres()) {
        QTest::newRow("restored by hand with pg_restore") << QStringLiteral("pg_restore");
    } else {
        QTest::newRow("another file renamed into its place") << QStringLiteral("rename");
        QTest::newRow("a backup copied over the file") << QStringLiteral("copy");
    }
}

// A program that is open while its database is replaced behind its back
// finds out at its next save, refuses it and every later one, and writes
// nothing into either database.
void MaintenanceTest::programStopsSavingOnceItsDatabaseIsReplaced()
{
    QFETCH(QString, how);
    db_ = testdb::prepared(dir_);
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', '甲')"));
    const QString file = dir_.filePath(QStringLiteral("shop.bak"));
    QVERIFY(maintenance::backupDatabase(*db_, file).ok());
    // KH000002 is added after the backup, so the replaced database and the one put in its place
    // differ.
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000002', '乙')"));
    const ConnectionSettings s = db_->settings();

    // Replaced while the program sat idle with its log folded into the file
    // (with rows still in its log, a file moved away leaves them behind).
    if (s.engine == ConnectionSettings::Engine::Sqlite)
        db_->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    QString movedAway;
    if (how == QLatin1String("pg_restore")) {
        // pg_restore puts the backup file back into the same database, with --clean and
        // --if-exists, in one transaction; the test waits up to a minute.
        QProcess p;
        p.start(QStringLiteral("pg_restore"), {QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port), QStringLiteral("-U"),
                                               s.user, QStringLiteral("--clean"), QStringLiteral("--if-exists"),
                                               QStringLiteral("--single-transaction"), QStringLiteral("--no-owner"),
                                               QStringLiteral("--dbname"), s.databaseName, file});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    } else if (how == QLatin1String("rename")) {
        // The backup is copied beside the live file. The live file is moved to .moved with both
        // rows, and the copy takes the live file's name.
        movedAway = s.sqliteFile + QStringLiteral(".moved");
        QVERIFY(QFile::copy(file, s.sqliteFile + QStringLiteral(".in")));
        QVERIFY(QFile::rename(s.sqliteFile, movedAway));
        QVERIFY(QFile::rename(s.sqliteFile + QStringLiteral(".in"), s.sqliteFile));
    } else {
        // The live file is truncated and the backup's bytes are written into it.
        QFile live(s.sqliteFile);
        QVERIFY(live.open(QIODevice::WriteOnly | QIODevice::Truncate));
        live.write(contentsOf(file));
    }
    // Records the bytes now on disk, so the test can later show the program wrote nothing into
    // them. The array stays empty on PostgreSQL, which skips that check.
    const QByteArray replacedBytes = s.engine == ConnectionSettings::Engine::Sqlite ? contentsOf(s.sqliteFile) : QByteArray();

    // True only when the save throws DbError carrying ReplacedMessage. A save that succeeds, or
    // fails with another message, counts as not refused.
    auto refused = [&](const std::function<void()>& save) {
        try {
            save();
        } catch (const DbError& e) {
            return e.message() == Database::ReplacedMessage;
        }
        return false;
    };
    // The first save, a number draw, is refused and sets replaced(). A save inside a transaction
    // and a plain insert are refused after it.
    QVERIFY(refused([&] { numbering::draw(*db_, Customers); }));
    QVERIFY(db_->replaced());
    QVERIFY(refused([&] {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000003', '丙')"));
        tx.commit();
    }));
    QVERIFY(refused([&] { db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000004', '丁')")); }));

    db_.reset();
    // After a rename, the moved-away file must still hold exactly its two rows.
    if (!movedAway.isEmpty()) {
        Database old(ConnectionSettings::sqlite(movedAway));
        const Outcome opened = old.open();
        QVERIFY2(opened.ok(), qPrintable(opened.message()));
        QCOMPARE(testdb::count(old, QStringLiteral("khinfo")), 2);
    }
    if (!replacedBytes.isEmpty())
        QVERIFY(contentsOf(s.sqliteFile) == replacedBytes);
    // Opened anew, the program works on the database now in place.
    db_ = std::make_unique<Database>(s);
    QVERIFY(db_->open().ok());
    // A fresh connection sees the backup's one row and can write to it.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 1);
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000005', '戊')"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 2);
}

// Numbers drawn after the backup was taken (printed on receipts) are never
// handed out again by the restored database.
void MaintenanceTest::numbersContinueAboveTheReplacedDatabaseAfterRestore()
{
    db_ = testdb::prepared(dir_);
    QCOMPARE(numbering::draw(*db_, Sales), QStringLiteral("SF260301000001"));
    QCOMPARE(numbering::draw(*db_, Customers), QStringLiteral("KH000001"));
    const QString file = dir_.filePath(QStringLiteral("shop.bak"));
    QVERIFY(maintenance::backupDatabase(*db_, file).ok());
    // These draw numbers 2 to 4 after the backup. The restored database only recorded 1, yet its
    // next draw must be 5.
    for (int i = 0; i < 3; ++i)
        numbering::draw(*db_, Sales);
    // A number saved but never recorded (written by an older release).
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000007', '甲')"));
    const ConnectionSettings settings = db_->settings();
    db_.reset();

    const Outcome done = maintenance::restoreDatabase(settings, file);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    db_ = std::make_unique<Database>(settings);
    QVERIFY(db_->open().ok());
    QCOMPARE(numbering::draw(*db_, Sales), QStringLiteral("SF260301000005"));
    QCOMPARE(numbering::draw(*db_, Customers), QStringLiteral("KH000008"));
    // A series the restored database never had is untouched.
    QCOMPARE(numbering::draw(*db_, numbering::daily(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF"), QDate(2026, 3, 2))),
             QStringLiteral("SF260302000001"));

    // Restoring the same backup again keeps counting from the latest.
    db_.reset();
    const Outcome again = maintenance::restoreDatabase(settings, file);
    QVERIFY2(again.ok(), qPrintable(again.message()));
    db_ = std::make_unique<Database>(settings);
    QVERIFY(db_->open().ok());
    // The restored database had drawn up to 5, so restoring the same backup again continues at 6.
    QCOMPARE(numbering::draw(*db_, Sales), QStringLiteral("SF260301000006"));
}

// A reader that holds an old snapshot keeps the log from being folded into
// the file; the restore stops rather than lose the log's rows from the kept
// copy, and once the reader is gone the kept copy holds every row.
void MaintenanceTest::checkpointHeldByAReaderStopsTheRestore()
{
    if (testdb::wantsPostgres())
        QSKIP("a file matter");
    db_ = testdb::prepared(dir_);
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', '甲')"));
    const QString file = dir_.filePath(QStringLiteral("shop.bak"));
    QVERIFY(maintenance::backupDatabase(*db_, file).ok());
    const ConnectionSettings settings = db_->settings();

    // BEGIN followed by a read opens a snapshot that the reader holds until ROLLBACK.
    Database reader(settings);
    QVERIFY(reader.open().ok());
    reader.exec(QStringLiteral("BEGIN"));
    QCOMPARE(testdb::count(reader, QStringLiteral("khinfo")), 1);
    // The writer's row lands in the log. With the reader's snapshot held, the log cannot be folded
    // past it, so after the writer closes the log is still non-empty.
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000002', '乙')"));
    db_.reset();
    const QString wal = settings.sqliteFile + QStringLiteral("-wal");
    QVERIFY(QFileInfo(wal).size() > 0);

    const QStringList keptBefore = keptFiles(settings, dir_.path());
    // The restore is refused with its log message. The log keeps its rows and no copy is set
    // aside.
    const Outcome o = maintenance::restoreDatabase(settings, file);
    QVERIFY(!o.ok());
    QVERIFY2(o.message().contains(QStringLiteral("写入日志")), qPrintable(o.message()));
    QVERIFY(QFileInfo(wal).size() > 0);
    QCOMPARE(keptFiles(settings, dir_.path()), keptBefore);
    reader.exec(QStringLiteral("ROLLBACK"));
    // After ROLLBACK the reader sees the second row, so it was only waiting in the log.
    QCOMPARE(testdb::count(reader, QStringLiteral("khinfo")), 2);
    reader.close();

    QString kept;
    // With the reader gone, the restore goes through. The copy it sets aside holds both rows,
    // including the one that sat in the log.
    const Outcome done = maintenance::restoreDatabase(settings, file, &kept);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    Database old(ConnectionSettings::sqlite(kept));
    QVERIFY(old.open().ok());
    QCOMPARE(testdb::count(old, QStringLiteral("khinfo")), 2);
}

CHENGYAN_DB_TEST_MAIN(MaintenanceTest)
#include "test_maintenance.moc"
