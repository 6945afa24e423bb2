// The engine layer and the layout of a new database, on SQLite and on
// PostgreSQL.
#include "data/database.h"
#include "data/money.h"
#include "data/schema.h"
#include "support/test_db.h"

#include <QProcess>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

// Each private slot is one test case, run in declaration order, with init before and cleanup after
// every one of them, so each case gets its own freshly laid-out database through db_.
class DatabaseTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newDatabaseGetsEveryTableOnce();
    void upgradeColumnsArePresent();
    void catalogIsUpperCased();
    void aggregatesFollowTheEngineContract();
    void stepCounterNumbersTenTwelveFourteen();
    void countersNeverComeBack();
    void defaultsOfRepairAndPosColumns();
    void moneyAndDatesRoundTrip();
    void boundTextIsNeverSql();
    void declaredWidthIsEnforced();
    void transactionRollsBackUnlessCommitted();
    void innerFailureDoomsTheOuterTransaction();
    void lastStatementGoesWithTheCommit();
    void unreadableFileIsRefusedAndLeftAlone();
    void unreachableServerIsRefused();
    void readersOfOneStatementNeverShareIt();
    void reusedStatementForgetsValuesNotGivenAgain();
    void reusedSelectFollowsLayoutChanges();
    void namedColumnsSurviveAnotherTillsChange();
    void lostServerConnectionIsReopenedBetweenTransactions();
    void tillWorksAtOnceAfterTheServerRestarted();

private:
    // One temporary directory for the whole test object; every case's database, and any second
    // connection opened through testdb::settings, is placed under it.
    QTemporaryDir dir_;
    // Replaced in each init and released in each cleanup, so no case sees rows, kept statements or
    // open transactions left by an earlier one.
    std::unique_ptr<Database> db_;
};

void DatabaseTest::init()
{
    db_ = testdb::fresh(dir_);
    // Every case starts from the full layout, so the cases test data behaviour on top of it rather
    // than building tables themselves.
    schema::ensure(*db_);
}

void DatabaseTest::cleanup()
{
    // Closing the connection here lets the next init open a new one without two connections to the
    // same store overlapping.
    db_.reset();
}

void DatabaseTest::newDatabaseGetsEveryTableOnce()
{
    // Catalog names come back upper-cased, which is why each schema name is upper-cased before
    // counting; a count of exactly one also catches a table created twice under different cases.
    const QStringList tables = db_->userTableNames();
    for (const schema::Table& t : schema::tables())
        QVERIFY2(tables.count(t.name.toUpper()) == 1, qPrintable(t.name));
    // The permission tables come with their tree, not with the layout.
    QVERIFY(!tables.contains(QStringLiteral("PROMISE")));

    // A row is put in before ensure runs again, so the second run is checked against real data and
    // not only against empty tables.
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', 'x')"));
    // On a layout that is already complete, ensure must report that it changed nothing, and the
    // row counted just below must survive it.
    QVERIFY(!schema::ensure(*db_));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 1);
}

void DatabaseTest::upgradeColumnsArePresent()
{
    // Columns that older databases gain through upgrades; a new database must carry every one of
    // them too, including names written in mixed case and in Chinese.
    const struct {
        const char* table;
        const char* column;
    } expected[] = {
        {"gongshizijin", "zhanghaobianhao"}, {"xf", "weixiufei"},      {"xf", "weixiuxiangmu"},
        {"xf", "weixiubeizhu"},              {"xf", "AvgPrice"},       {"xf", "posGroupID"},
        {"xf", "posDiscount"},               {"spInfo", "Discount"},   {"spInfo", "PosDiscount"},
        {"InOut", "OverDueDate"},            {"UserUnit", "Address"},  {"UserUnit", "Phone"},
        {"UserUnit", "Contact"},             {"spinfo", "bottom2"},    {"spinfo", "top2"},
        {"spinfo", "AvgPrice"},              {"khinfo", "客户名称拼音间码"}, {"zyinfo", "身份证号码"},
    };
    for (const auto& e : expected)
        QVERIFY2(db_->hasColumn(QString::fromUtf8(e.table), QString::fromUtf8(e.column)),
                 qPrintable(QStringLiteral("%1.%2").arg(QString::fromUtf8(e.table), QString::fromUtf8(e.column))));
    // A negative case, so that hasColumn answering true for any name would fail here.
    QVERIFY(!db_->hasColumn(QStringLiteral("xf"), QStringLiteral("nosuchcolumn")));
}

void DatabaseTest::catalogIsUpperCased()
{
    // Lookups take the table name in any case: "SpInfo" and "poscustomer" both match the stored
    // names.
    QVERIFY(db_->hasTable(QStringLiteral("SpInfo")));
    QVERIFY(db_->hasTable(QStringLiteral("poscustomer")));
    QVERIFY(db_->userTableNames().contains(QStringLiteral("SPINFO")));
    QVERIFY(db_->columnNames(QStringLiteral("XF")).contains(QStringLiteral("LUISHUIHAO")));
    // The engine's own bookkeeping table must not show up as a user table.
    QVERIFY(!db_->hasTable(QStringLiteral("sqlite_sequence")));
}

void DatabaseTest::aggregatesFollowTheEngineContract()
{
    // Over no rows both give null.
    QVERIFY(db_->scalar(QStringLiteral("SELECT SUM(xiaojijine) FROM xf")).isNull());
    // Callers must treat a null result as "no rows" for both SUM and MAX, never as zero or an
    // empty string.
    QVERIFY(db_->scalar(QStringLiteral("SELECT MAX(luishuihao) FROM xf")).isNull());
    // Max over text compares text, so fixed-width numbers sort by value.
    for (const char* no : {"KH000009", "KH000010", "KH000002"})
        db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, 'x')"), {{"no", QString::fromLatin1(no)}});
    // With numbers padded to a fixed width, text order equals numeric order: "KH000010" beats
    // "KH000009" and "KH000002".
    QCOMPARE(db_->scalar(QStringLiteral("SELECT MAX(编号) FROM khinfo")).toString(), QStringLiteral("KH000010"));
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH9', 'x')"));
    // Without padding the order breaks: "KH9" beats "KH000010" because '9' is greater than '0' at
    // the third character, so code that hands out the next number relies on fixed-width numbers.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT MAX(编号) FROM khinfo")).toString(), QStringLiteral("KH9"));
}

void DatabaseTest::stepCounterNumbersTenTwelveFourteen()
{
    // Three rows with ColIndex 0, 1 and 2, so ORDER BY ColIndex returns them in insertion order.
    for (int i = 0; i < 3; ++i)
        db_->exec(QStringLiteral("INSERT INTO PosSetting (CataType, ColIndex, Title) VALUES ('PosInvoice', :i, 't')"),
                  {{"i", i}});
    QList<int> ids;
    QSqlQuery q = db_->query(QStringLiteral("SELECT ID FROM PosSetting ORDER BY ColIndex"));
    while (q.next())
        ids << q.value(0).toInt();
    // The counter on PosSetting starts at 10 and steps by 2, so three inserts give 10, 12 and 14.
    QCOMPARE(ids, (QList<int>{10, 12, 14}));
    db_->exec(QStringLiteral("DELETE FROM PosSetting WHERE ID = 14"));
    db_->exec(QStringLiteral("INSERT INTO PosSetting (CataType, ColIndex, Title) VALUES ('PosInvoice', 9, 't')"));
    // After 14 is deleted the next insert gets 16, not 14 again: the step counter never hands a
    // freed number back.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT ID FROM PosSetting WHERE ColIndex = 9")).toInt(), 16);
}

void DatabaseTest::countersNeverComeBack()
{
    // Staff rights are keyed on zyinfo.ID: a new member must not get the
    // number of a deleted one.
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES ('ZY000001', '甲')"));
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES ('ZY000002', '乙')"));
    // The ID is read back rather than assumed, so the test does not depend on where this counter
    // starts or how it steps.
    const int second = db_->scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = 'ZY000002'")).toInt();
    db_->exec(QStringLiteral("DELETE FROM zyinfo WHERE ID = :id"), {{"id", second}});
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES ('ZY000003', '丙')"));
    const int third = db_->scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = 'ZY000003'")).toInt();
    // With ZY000002 deleted, ZY000003 must still get a higher ID than it had, so rights left under
    // the old ID can never attach to the new member.
    QVERIFY2(third > second, qPrintable(QStringLiteral("%1 after %2").arg(third).arg(second)));
}

void DatabaseTest::defaultsOfRepairAndPosColumns()
{
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, chanpinbianhao) VALUES ('SF061213000001', 'CP000001')"));
    QSqlQuery q = db_->query(QStringLiteral("SELECT weixiufei, posDiscount FROM xf"));
    QVERIFY(q.next());
    // A row inserted without the repair and POS columns must read zero, not null, so sums and
    // comparisons over them need no null handling.
    QVERIFY(!q.value(0).isNull());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(!q.value(1).isNull());
    QCOMPARE(q.value(1).toDouble(), 0.0);

    // The day is read on both sides of the insert: a run across midnight
    // may store either day, nothing else.
    const QDate before = QDate::currentDate();
    db_->exec(QStringLiteral("INSERT INTO PosCustomer (ID, Name) VALUES (1, '第1组')"));
    const QDate after = QDate::currentDate();
    QSqlQuery g = db_->query(QStringLiteral("SELECT IsUsed, InsDate FROM PosCustomer"));
    QVERIFY(g.next());
    // IsUsed defaults to 0 and InsDate defaults to the current day when the insert names neither.
    QCOMPARE(g.value(0).toInt(), 0);
    // Dialect::toDate reads the stored value whatever form the engine returns a date in.
    const QDate stored = Dialect::toDate(g.value(1));
    QVERIFY2(stored == before || stored == after,
             qPrintable(QStringLiteral("%1, not %2").arg(stored.toString(Qt::ISODate), before.toString(Qt::ISODate))));
}

void DatabaseTest::moneyAndDatesRoundTrip()
{
    // Twelve integer digits and four decimals: the amount must come back exactly equal, which a
    // lossy numeric path would break.
    const Money big = *Money::parse(QStringLiteral("123456789012.3456"));
    const Money cent = *Money::parse(QStringLiteral("0.01"));
    // Three rows of 0.01 each on consecutive days, plus one larger amount on a later day outside
    // the range queried below.
    for (const QDate& d : {QDate(2006, 4, 5), QDate(2006, 4, 6), QDate(2006, 4, 7)})
        db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, xiaojijine) VALUES ('SF1', :d, :m)"),
                  {{"d", Dialect::date(d)}, {"m", cent.toVariant()}});
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, xiaojijine) VALUES ('SF2', :d, :m)"),
              {{"d", Dialect::date(QDate(2006, 5, 1))}, {"m", big.toVariant()}});
    QCOMPARE(Money::fromVariant(db_->scalar(QStringLiteral("SELECT xiaojijine FROM xf WHERE luishuihao = 'SF2'"))), big);
    // Both ends of a range are included.
    const QVariant sum = db_->scalar(QStringLiteral("SELECT SUM(xiaojijine) FROM xf WHERE riqi BETWEEN :a AND :b"),
                                     {{"a", Dialect::date(QDate(2006, 4, 5))}, {"b", Dialect::date(QDate(2006, 4, 7))}});
    // 5 April and 7 April are the range ends and both rows count: 0.01 × 3 = 0.03, while the 1 May
    // row is left out.
    QCOMPARE(Money::fromVariant(sum), *Money::parse(QStringLiteral("0.03")));
    // MAX over dates must compare them as dates, so 1 May beats every April day.
    QCOMPARE(Dialect::toDate(db_->scalar(QStringLiteral("SELECT MAX(riqi) FROM xf"))), QDate(2006, 5, 1));
    // monthOf gives an engine-specific expression for the month of a date column, pasted into the
    // text; for 1 May it yields 5.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT %1 FROM xf WHERE luishuihao = 'SF2'")
                             .arg(db_->dialect().monthOf(QStringLiteral("riqi"))))
                 .toInt(),
             5);
}

void DatabaseTest::boundTextIsNeverSql()
{
    // Text with a quote, a statement separator, a comment marker and a double quote; bound as a
    // value, it must be stored as is and no row deleted.
    const QString hostile = QStringLiteral("x'); DELETE FROM khinfo; --\"");
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', :n)"), {{"n", hostile}});
    QCOMPARE(db_->scalar(QStringLiteral("SELECT 客户名称 FROM khinfo")).toString(), hostile);
    // The same text also matches as a bound value in a WHERE clause, and exactly one row exists,
    // so the DELETE inside it never ran.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo"), QStringLiteral("客户名称 = :n"), {{"n", hostile}}), 1);
}

void DatabaseTest::declaredWidthIsEnforced()
{
    // The test takes Title's width as twenty: twenty non-Latin characters pass, so the width is
    // counted in characters, not bytes.
    db_->exec(QStringLiteral("INSERT INTO PosSetting (Title) VALUES (:t)"), {{"t", QString(20, QChar(0x4E2D))}});
    // One character over the width must throw DbError rather than be silently cut, and the count
    // below shows the failed insert left no row.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->exec(QStringLiteral("INSERT INTO PosSetting (Title) VALUES (:t)"),
                                                {{"t", QString(21, QLatin1Char('x'))}}));
    QCOMPARE(testdb::count(*db_, QStringLiteral("PosSetting")), 1);
}

void DatabaseTest::transactionRollsBackUnlessCommitted()
{
    try {
        // A Transaction left without commit, here because an exception leaves the scope, rolls
        // back when it is destroyed.
        Transaction tx(*db_);
        db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES ('SZ000001', 'a')"));
        // The unknown table makes exec throw, so commit is never reached and the first insert must
        // be undone.
        db_->exec(QStringLiteral("INSERT INTO nosuchtable VALUES (1)"));
        tx.commit();
        QFAIL("the second statement must fail");
    } catch (const DbError& e) {
        QVERIFY(!e.message().isEmpty());
    }
    // After the rollback the connection is out of its transaction, so later statements are not
    // caught in a dead one.
    QVERIFY(!db_->inTransaction());
    QCOMPARE(testdb::count(*db_, QStringLiteral("item")), 0);

    {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES ('SZ000002', 'b')"));
        tx.commit();
    }
    // The committed insert stays, showing the same connection still works after the failed
    // transaction.
    QCOMPARE(testdb::count(*db_, QStringLiteral("item")), 1);
}

void DatabaseTest::lastStatementGoesWithTheCommit()
{
    // commitAfter runs this statement as the last one of the transaction, commits, and returns the
    // values of every row the RETURNING clause produces.
    const QString insert = QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, kucun, cankaoshoujia, tiaoxingma) "
                                          "VALUES (:no, :name, :stock, :price, :code) RETURNING bianhao");
    // Values a server takes as text, quotes and placeholders inside them and
    // in the statement's own text; the second round reuses the first's text.
    const struct {
        // Each round reuses the same statement text: the second round checks that a statement kept
        // from the first takes new values, including a negative stock and price.
        const char* no;
        QString name;
        double stock;
        qlonglong price;
    } rounds[] = {{"CP000001", QStringLiteral("铅笔 'HB' :no"), 2.5, 123456789012LL},
                  {"CP000002", QStringLiteral("x'); DELETE FROM spinfo; --"), -0.125, -7}};
    for (const auto& r : rounds) {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES (:no, 'a:b')"),
                  {{"no", QString::fromLatin1(r.no).replace(QLatin1String("CP"), QLatin1String("SZ"))}});
        const QVariantList returned =
            tx.commitAfter(insert, {{"no", QString::fromLatin1(r.no)}, {"name", r.name}, {"stock", r.stock}, {"price", r.price}, {"code", QVariant()}});
        QCOMPARE(returned.size(), 1);
        QCOMPARE(returned.first().toString(), QString::fromLatin1(r.no));
        // commitAfter ends the transaction itself, so none is open after it, even though tx is
        // still in scope.
        QVERIFY(!db_->inTransaction());
        QSqlQuery q = db_->query(QStringLiteral("SELECT mingcheng, kucun, cankaoshoujia, tiaoxingma FROM spinfo WHERE bianhao = :no"),
                                 {{"no", QString::fromLatin1(r.no)}});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), r.name);
        QCOMPARE(q.value(1).toDouble(), r.stock);
        QCOMPARE(q.value(2).toLongLong(), r.price);
        QVERIFY(q.value(3).isNull());
    }
    // The literal 'a:b' holds a colon that must not be taken for a placeholder; both rounds stored
    // it unchanged.
    QCOMPARE(testdb::count(*db_, QStringLiteral("item"), QStringLiteral("itemname = 'a:b'")), 2);

    // Every row it returns, however many.
    {
        Transaction tx(*db_);
        // The recursive query yields i from 1 to 300, so the item numbers run from SZ1001 to
        // SZ1300 and all 300 must come back.
        const QVariantList returned = tx.commitAfter(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < :rows) "
                           "INSERT INTO item (bianhao, itemname) SELECT 'SZ' || CAST(1000 + i AS TEXT), 'many' FROM n "
                           "RETURNING bianhao"),
            {{"rows", 300}});
        QCOMPARE(returned.size(), 300);
        QCOMPARE(returned.last().toString(), QStringLiteral("SZ1300"));
    }
    QCOMPARE(testdb::count(*db_, QStringLiteral("item"), QStringLiteral("itemname = 'many'")), 300);

    // A refused last statement keeps nothing of its transaction, and the
    // connection goes on.
    {
        Transaction tx(*db_);
        db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES ('SZ000009', 'c')"));
        // Twenty-one characters exceed Title's width, so the last statement fails; commitAfter
        // must throw and still close the transaction.
        QVERIFY_THROWS_EXCEPTION(DbError, tx.commitAfter(QStringLiteral("INSERT INTO PosSetting (Title) VALUES (:t) RETURNING Title"),
                                                         {{"t", QString(21, QLatin1Char('x'))}}));
        QVERIFY(!db_->inTransaction());
    }
    // The insert made before the refused statement was rolled back with it.
    QCOMPARE(testdb::count(*db_, QStringLiteral("item"), QStringLiteral("bianhao = 'SZ000009'")), 0);
    {
        Transaction tx(*db_);
        // The next transaction on the same connection commits normally, and the RETURNING value
        // comes back as the bound text.
        QCOMPARE(tx.commitAfter(QStringLiteral("INSERT INTO PosSetting (Title) VALUES (:t) RETURNING Title"), {{"t", QStringLiteral("门店")}}),
                 QVariantList{QStringLiteral("门店")});
    }
    QCOMPARE(testdb::count(*db_, QStringLiteral("PosSetting")), 1);
}

void DatabaseTest::innerFailureDoomsTheOuterTransaction()
{
    {
        Transaction outer(*db_);
        db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES ('SZ000001', 'a')"));
        {
            // An inner Transaction on the same connection joins the outer one; it does not open a
            // transaction of its own.
            Transaction inner(*db_);
            db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES ('SZ000002', 'b')"));
            // left without commit, as when a service gives up half way
        }
        // An inner scope left without commit dooms the outer transaction, so the outer commit must
        // throw instead of keeping half the work.
        QVERIFY_THROWS_EXCEPTION(DbError, outer.commit());
    }
    // Both inserts are gone: the outer insert as well as the inner one.
    QCOMPARE(testdb::count(*db_, QStringLiteral("item")), 0);

    {
        Transaction outer(*db_);
        {
            Transaction inner(*db_);
            db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES ('SZ000003', 'c')"));
            // Committing the inner scope only leaves the outer one free to commit; the row is
            // visible inside it but nothing is stored yet.
            inner.commit();
        }
        QCOMPARE(testdb::count(*db_, QStringLiteral("item")), 1);
    }
    // The inner commit alone keeps nothing once the outer one rolls back.
    QCOMPARE(testdb::count(*db_, QStringLiteral("item")), 0);
}

void DatabaseTest::unreadableFileIsRefusedAndLeftAlone()
{
    // The case is about a file on disk, so it runs only against SQLite.
    if (testdb::wantsPostgres())
        QSKIP("a file matter");
    const QString path = dir_.filePath(QStringLiteral("garbage/data.db"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A 44-byte block that is not a valid database header, repeated 200 times, so the file has a
    // size but no readable layout.
    const QByteArray garbage = QByteArray("Standard Jet DB\0\0 not a SQLite file at all ", 44).repeated(200);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    Database db(ConnectionSettings::sqlite(path));
    // open reports failure through Outcome rather than throwing, and its message names the file so
    // the user can find it.
    const Outcome o = db.open();
    QVERIFY(!o.ok());
    QVERIFY2(o.message().contains(path), qPrintable(o.message()));
    QVERIFY(!db.isOpen());
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The refused file must be byte for byte what was written: opening must neither repair,
    // truncate nor reformat it.
    QCOMPARE(f.readAll(), garbage);
    // No write-ahead log file may appear beside it, so opening left nothing else behind either.
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
}

void DatabaseTest::unreachableServerIsRefused()
{
    ConnectionSettings s;
    s.engine = ConnectionSettings::Engine::Postgres;
    s.host = QStringLiteral("127.0.0.1");
    // Port 1 is used so the connection attempt is refused quickly rather than waiting on a real
    // server.
    s.port = 1; // nothing listens there
    s.user = QStringLiteral("nobody");
    s.password = QStringLiteral("s3cret-value");
    Database db(s);
    const Outcome o = db.open();
    QVERIFY(!o.ok());
    // The message opens with the application's own fixed text, not the driver's wording.
    QVERIFY(o.message().startsWith(QStringLiteral("无法打开数据库")));
    // Connection details go into some messages, but the password must never be among them.
    QVERIFY(!o.message().contains(s.password));
}

// Statements are kept prepared between calls; whoever still reads a result
// keeps it to themselves, however many readers of the same text there are.
void DatabaseTest::readersOfOneStatementNeverShareIt()
{
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', '甲'), ('KH000002', '乙'), "
                             "('KH000003', '丙')"));
    const QString sql = QStringLiteral("SELECT 客户名称 FROM khinfo WHERE 编号 >= :from ORDER BY 编号");
    // Takes the query by value and reads it to its end, so each call drains its own copy.
    auto names = [](QSqlQuery q) {
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };

    QSqlQuery outer = db_->query(sql, {{"from", QStringLiteral("KH000001")}});
    QVERIFY(outer.next());
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QSqlQuery kept = outer; // a copy taken away, as a caller may
    QT_WARNING_POP
    QCOMPARE(names(db_->query(sql, {{"from", QStringLiteral("KH000003")}})), QStringList{QStringLiteral("丙")});
    QCOMPARE(db_->scalar(sql, {{"from", QStringLiteral("KH000002")}}).toString(), QStringLiteral("乙"));
    QVERIFY(db_->exists(sql, {{"from", QStringLiteral("KH000003")}}));
    QCOMPARE(kept.value(0).toString(), QStringLiteral("甲"));
    QCOMPARE(outer.value(0).toString(), QStringLiteral("甲"));
    if (!testdb::wantsPostgres()) {
        // The server's driver drops the rest of an unread result when another
        // statement runs on the connection; on SQLite the outer reader goes on.
        QVERIFY(outer.next());
        // On SQLite outer moves on to the second row, and kept, sharing its result, sees 乙 as
        // well.
        QCOMPARE(kept.value(0).toString(), QStringLiteral("乙"));
    }

    // Nested readers of the same text, each to its end.
    QStringList pairs;
    QSqlQuery a = db_->query(sql, {{"from", QStringLiteral("KH000002")}});
    if (testdb::wantsPostgres()) {
        // On the server, reading a from its start to its end before the inner queries run avoids
        // losing its rest when they run.
        QStringList firsts; // read to the end, still held while the others run
        while (a.next())
            firsts << a.value(0).toString();
        for (const QString& first : firsts)
            pairs << first + names(db_->query(sql, {{"from", QStringLiteral("KH000003")}})).join(QString());
    } else {
        while (a.next())
            pairs << a.value(0).toString() + names(db_->query(sql, {{"from", QStringLiteral("KH000003")}})).join(QString());
    }
    // a starts at KH000002 and yields 乙 then 丙; every inner query starts at KH000003 and yields 丙,
    // giving "乙丙" and "丙丙".
    QCOMPARE(pairs, (QStringList{QStringLiteral("乙丙"), QStringLiteral("丙丙")}));

    // Finished and let go, the statement reads from the start again.
    outer.finish();
    // After finish, the result is closed for outer and for the copy that shares it.
    QVERIFY(!outer.next());
    QVERIFY(!kept.isActive());
    // Dropping the last holders releases the kept statement, so the next two reads start from the
    // first row again with new values.
    outer = QSqlQuery();
    QCOMPARE(names(db_->query(sql, {{"from", QStringLiteral("KH000001")}})),
             (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    QCOMPARE(names(db_->query(sql, {{"from", QStringLiteral("KH000002")}})),
             (QStringList{QStringLiteral("乙"), QStringLiteral("丙")}));
}

void DatabaseTest::reusedStatementForgetsValuesNotGivenAgain()
{
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000001', '甲'), ('KH000002', '乙')"));
    const QString sql = QStringLiteral("SELECT count(*) FROM khinfo WHERE 编号 = :no OR 客户名称 = :name");
    // Both values are bound: KH000001 matches the first row, 乙 the second, so the count is 2.
    QCOMPARE(db_->scalar(sql, {{"no", QStringLiteral("KH000001")}, {"name", QStringLiteral("乙")}}).toInt(), 2);
    // name is not given this time; it must be unbound rather than keep 乙 from the call before, so
    // only KH000001 matches and the count is 1.
    QCOMPARE(db_->scalar(sql, {{"no", QStringLiteral("KH000001")}}).toInt(), 1);
    QSqlQuery q = db_->query(sql, {{"name", QStringLiteral("乙")}});
    QVERIFY(q.next());
    // With only name given, the stale KH000001 must be forgotten too, leaving just the 乙 row.
    QCOMPARE(q.value(0).toInt(), 1);
}

// A kept statement must describe the table as it is now, whether this
// connection or another till changed the layout.
void DatabaseTest::reusedSelectFollowsLayoutChanges()
{
    db_->exec(QStringLiteral("CREATE TABLE probe (id INTEGER, a VARCHAR(10))"));
    db_->exec(QStringLiteral("INSERT INTO probe (id, a) VALUES (1, 'x')"));
    const QString sql = QStringLiteral("SELECT * FROM probe WHERE id = :id");
    // Names are lower-cased so the comparison does not depend on the case an engine reports them
    // in.
    auto columns = [&] {
        QSqlQuery q = db_->query(sql, {{"id", 1}});
        if (!q.next())
            return QStringList{QStringLiteral("no row")};
        QStringList names;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i).toLower() + QLatin1Char('=') + q.value(i).toString();
        return names;
    };
    QCOMPARE(columns(), (QStringList{QStringLiteral("id=1"), QStringLiteral("a=x")}));
    // scalar takes the first column of the first row, id here, whatever columns follow it.
    QCOMPARE(db_->scalar(sql, {{"id", 1}}).toInt(), 1);

    db_->exec(QStringLiteral("ALTER TABLE probe ADD COLUMN b VARCHAR(10)"));
    db_->exec(QStringLiteral("UPDATE probe SET b = 'y'"));
    // After ALTER TABLE on this same connection, a kept SELECT * must show the new column b rather
    // than the old list.
    QCOMPARE(columns(), (QStringList{QStringLiteral("id=1"), QStringLiteral("a=x"), QStringLiteral("b=y")}));

    {
        // A second Database on the same settings stands for another till; the change it makes is
        // unknown to db_'s kept statements.
        Database other(testdb::settings(dir_));
        QVERIFY(other.open());
        other.exec(QStringLiteral("ALTER TABLE probe ADD COLUMN c VARCHAR(10)"));
        other.exec(QStringLiteral("UPDATE probe SET c = 'z'"));
    }
    // Column c, added by the other connection, must appear as well.
    QCOMPARE(columns(), (QStringList{QStringLiteral("id=1"), QStringLiteral("a=x"), QStringLiteral("b=y"),
                                     QStringLiteral("c=z")}));
    QCOMPARE(db_->scalar(sql, {{"id", 1}}).toInt(), 1);
}

// The same with the columns named, which are kept prepared: another till
// adding a column, or changing the type of one read, leaves them working.
void DatabaseTest::namedColumnsSurviveAnotherTillsChange()
{
    db_->exec(QStringLiteral("CREATE TABLE probe (id INTEGER, a VARCHAR(10), n INTEGER)"));
    db_->exec(QStringLiteral("INSERT INTO probe (id, a, n) VALUES (1, 'x', 7)"));
    const QString sql = QStringLiteral("SELECT a, n FROM probe WHERE id = :id");
    auto row = [&] {
        QSqlQuery q = db_->query(sql, {{"id", 1}});
        // Reads both named columns as text, so the check holds whether n comes back as an integer
        // or, after the type change, as text.
        return q.next() ? q.value(0).toString() + QLatin1Char('/') + q.value(1).toString() : QStringLiteral("no row");
    };
    QCOMPARE(row(), QStringLiteral("x/7"));
    QCOMPARE(db_->scalar(sql, {{"id", 1}}).toString(), QStringLiteral("x"));
    {
        Database other(testdb::settings(dir_));
        QVERIFY(other.open());
        other.exec(QStringLiteral("ALTER TABLE probe ADD COLUMN b VARCHAR(10)"));
        if (testdb::wantsPostgres())
            other.exec(QStringLiteral("ALTER TABLE probe ALTER COLUMN n TYPE VARCHAR(10)"));
        other.exec(QStringLiteral("UPDATE probe SET a = 'y'"));
    }
    // The new value of a shows that the read ran against the changed table; n reads "7" whichever
    // type it now has.
    QCOMPARE(row(), QStringLiteral("y/7"));
    QCOMPARE(db_->scalar(sql, {{"id", 1}}).toString(), QStringLiteral("y"));
}

namespace {

// Waits until the server process of a session has exited (its socket is
// closed then), so that what follows does not race its shutdown.
void waitForBackendExit(Database& admin, const QVariant& pid)
{
    // Polls up to 1000 times at 10 ms, about ten seconds, before giving up.
    for (int i = 0; i < 1000; ++i) {
        // The session is gone from the server's view only when pg_stat_activity no longer lists
        // its pid.
        const bool listed = admin.exists(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = :p"), {{QStringLiteral("p"), pid}});
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid.toLongLong()));
        // The process counts as running while its /proc stat can be read and does not show the
        // zombie state " Z " of an exited, unreaped process.
        const bool running = stat.open(QIODevice::ReadOnly) && !stat.readAll().contains(") Z ");
        // Both conditions must hold, since the server may drop the session from its list before
        // the process has closed its socket.
        if (!listed && !running)
            return;
        QThread::msleep(10);
    }
    QFAIL("the server session did not end");
}

} // namespace

// The server ends this till's session while it sits idle (a restart, an
// administrator): the next statement, read or write, reconnects and runs. A
// transaction the loss cuts short is never repeated, and the till's message
// is ours, the server's words going to the log.
void DatabaseTest::lostServerConnectionIsReopenedBetweenTransactions()
{
    // Ending a session from outside is something only the server does, so the case runs only on
    // PostgreSQL.
    if (!testdb::wantsPostgres())
        QSKIP("a server matter");
    // The admin connection must stay apart from db_: it kills db_'s session and reads the results
    // from outside.
    Database admin(testdb::settings(dir_));
    QVERIFY(admin.open().ok());
    db_->exec(QStringLiteral("CREATE TABLE till_probe (n INTEGER)"));
    db_->exec(QStringLiteral("INSERT INTO till_probe (n) VALUES (1)"));
    auto endSession = [&] {
        // The pid is fetched anew each time, because each reconnect gives db_ a different server
        // process.
        const QVariant pid = db_->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        QVERIFY(admin.scalar(QStringLiteral("SELECT pg_terminate_backend(:p)"), {{QStringLiteral("p"), pid}}).toBool());
        waitForBackendExit(admin, pid);
    };

    // Idle, then a save, a kept read and a first read.
    endSession();
    {
        Transaction t(*db_);
        db_->exec(QStringLiteral("UPDATE till_probe SET n = n + 1 WHERE n > :min"), {{QStringLiteral("min"), 0}});
        t.commit();
    }
    // The first update runs after reconnecting: 1 becomes 2, read through admin so db_'s own state
    // proves nothing.
    QCOMPARE(admin.scalar(QStringLiteral("SELECT n FROM till_probe")).toInt(), 2);
    endSession();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT n FROM till_probe WHERE n > :min"), {{QStringLiteral("min"), 0}}).toInt(), 2);
    endSession();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT n + 0 FROM till_probe")).toInt(), 2);
    endSession();
    {
        Transaction t(*db_);
        db_->exec(QStringLiteral("UPDATE till_probe SET n = n + 10"));
        t.commit();
    }
    // 2 + 10 gives 12, so the transaction after a loss went through exactly once.
    QCOMPARE(admin.scalar(QStringLiteral("SELECT n FROM till_probe")).toInt(), 12);

    // Inside a transaction: the whole transaction is gone, the next one works.
    try {
        Transaction t(*db_);
        db_->exec(QStringLiteral("UPDATE till_probe SET n = n + 100"));
        // The session ends between two statements of one transaction; the first update is lost
        // with it.
        endSession();
        // This statement hits the closed session; db_ must not reconnect and finish the
        // transaction, as that would apply only half of it.
        db_->exec(QStringLiteral("UPDATE till_probe SET n = n + 100"));
        t.commit();
        QFAIL("the update went through a closed session");
    } catch (const DbError& e) {
        // The till shows Database::ConnectionLostMessage, a fixed message, instead of the server's
        // text.
        QCOMPARE(e.message(), Database::ConnectionLostMessage);
    }
    // Still 12: neither +100 was kept, and nothing was replayed.
    QCOMPARE(admin.scalar(QStringLiteral("SELECT n FROM till_probe")).toInt(), 12);
    {
        Transaction t(*db_);
        db_->exec(QStringLiteral("UPDATE till_probe SET n = n + 1000"));
        t.commit();
    }
    // 12 + 1000 gives 1012: the next transaction after the lost one works normally.
    QCOMPARE(admin.scalar(QStringLiteral("SELECT n FROM till_probe")).toInt(), 1012);
    // A lone write outside a transaction: the ended session is seen before
    // it is sent, so the write goes through once, on a new one.
    endSession();
    // exec returns the number of rows changed; exactly one row changing, and the total reaching
    // 1017 and not 1022, shows the lone write ran once.
    QCOMPARE(db_->exec(QStringLiteral("UPDATE till_probe SET n = n + 5")), 1);
    QCOMPARE(admin.scalar(QStringLiteral("SELECT n FROM till_probe")).toInt(), 1017);

    // An ordinary refusal does not cost the connection, and carries no
    // empty code.
    const QVariant pid = db_->scalar(QStringLiteral("SELECT pg_backend_pid()"));
    try {
        db_->exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)"));
        QFAIL("an unknown table was written");
    } catch (const DbError& e) {
        QVERIFY(e.message() != Database::ConnectionLostMessage);
        // A "()" in the message would show an empty error code shown between brackets.
        QVERIFY2(!e.message().contains(QLatin1String("()")), qPrintable(e.message()));
    }
    // The same pid shows the failed insert did not cost the session.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT pg_backend_pid()")), pid);
}

// The server itself restarts between two statements of an idle till. The
// command is given by whoever runs the test against a server of their own
// (CHENGYAN_TEST_PG_RESTART, e.g. "pg_ctl -D DIR restart -w -m fast"); it
// would cut every other test's sessions of a shared server short.
void DatabaseTest::tillWorksAtOnceAfterTheServerRestarted()
{
    // The command comes from the environment and is run through sh -c; without it the case is
    // skipped, since restarting a shared server cuts other tests' sessions.
    const QString restart = qEnvironmentVariable("CHENGYAN_TEST_PG_RESTART");
    if (!testdb::wantsPostgres() || restart.isEmpty())
        QSKIP("needs a server of its own to restart (CHENGYAN_TEST_PG_RESTART)");
    db_->exec(QStringLiteral("CREATE TABLE till_probe (n INTEGER)"));
    db_->exec(QStringLiteral("INSERT INTO till_probe (n) VALUES (1)"));
    const QString scan = QStringLiteral("SELECT n FROM till_probe WHERE n = :n");
    // Running the query once before the restart keeps its statement prepared, so the read after
    // the restart goes through that kept statement.
    QCOMPARE(db_->scalar(scan, {{QStringLiteral("n"), 1}}).toInt(), 1);
    QCOMPARE(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), restart}), 0);
    // Right after the restart the same kept read must succeed at once, with no error shown first.
    QCOMPARE(db_->scalar(scan, {{QStringLiteral("n"), 1}}).toInt(), 1);
    QCOMPARE(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), restart}), 0);
    // A second restart and then a lone write: writes also reconnect and apply once, 1 becoming 2.
    db_->exec(QStringLiteral("UPDATE till_probe SET n = n + 1"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT n FROM till_probe")).toInt(), 2);
}

CHENGYAN_DB_TEST_MAIN(DatabaseTest)
#include "test_database.moc"

