// The log beside the data: what reaches it, what never does, and its bounds.
#include "app/admin_tool.h"
#include "shop/first_start.h"
#include "shop/users.h"
#include "data/app_log.h"
#include "data/data_module.h"
#include "kit/messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QtTest>

namespace {

// Every file of a data folder's log, newest last.
QString logText(const QString& dataDir)
{
    // Concatenates every *.log file in descending name order; a file that fails to open is skipped
    // silently, and a folder with no logs gives an empty string.
    QString text;
    // The folder of the current log file is scanned, so rotated files beside it are read too.
    const QDir dir(QFileInfo(applog::logFile(dataDir)).absolutePath());
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name | QDir::Reversed)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

// A message sink that reports each box as shown without opening a window, so msg::warning in a
// test returns at once instead of waiting on a dialog.
struct SilentBoxes : msg::Sink {
    bool show(msg::Kind, QWidget*, const QString&, const QString&) override { return true; }
};

// Runs the administration tool on in-memory streams: `input` is what it reads, for example a new
// password, and its output is discarded, so only the exit code is returned.
int admin(const QStringList& args, const QString& input = {})
{
    QString in = input, out, err;
    QTextStream i(&in), o(&out), e(&err);
    return runAdminTool(args, i, o, e);
}

// Writes chengyan.ini in the data folder with PostgreSQL connection settings and the password in
// plain text, so the administration tool must read a password from the file; QSettings writes the
// file at the latest when `ini` goes out of scope.
void writeServerIni(const QString& dataDir, const ConnectionSettings& server, const QString& password)
{
    QSettings ini(QDir(dataDir).filePath(QStringLiteral("chengyan.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("database/engine"), QStringLiteral("postgresql"));
    ini.setValue(QStringLiteral("database/host"), server.host);
    ini.setValue(QStringLiteral("database/port"), server.port);
    ini.setValue(QStringLiteral("database/name"), server.databaseName);
    ini.setValue(QStringLiteral("database/user"), server.user);
    ini.setValue(QStringLiteral("database/password"), password);
}

} // namespace

// One temporary folder serves every test of the object; init gives each test a fresh database and
// a freshly opened log inside it.
class AppLogTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void passwordsNeverReachTheLog();
    void documentLinesHoldOnlyWhenCommitted();
    void qtWarningsAreLogged();
    void rotationKeepsFewBoundedFilesAndTailReadsAcrossThem();
    void adminToolPrintsTheEnd();

private:
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
};

void AppLogTest::init()
{
    // The log folder outlives a single test because dir_ does, so old lines are removed here to
    // keep each test reading only its own.
    QDir(dir_.filePath(QStringLiteral("log"))).removeRecursively();
    db_ = testdb::fresh(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    QVERIFY(firststart::prepareDatabase(*dm_).ok());
    firststart::ensureRecords(*dm_);
    // The log is opened after the database is prepared, so lines from setting it up stay out of
    // it.
    QVERIFY(applog::open(dir_.path(), QStringLiteral("test")));
}

void AppLogTest::cleanup()
{
    // The log is closed before the connections are released; dm_ goes before db_ because it was
    // built on *db_, and the ini file is removed so a later test does not find server settings.
    applog::close();
    msg::install(nullptr);
    dm_.reset();
    db_.reset();
    QFile::remove(dir_.filePath(QStringLiteral("chengyan.ini")));
}

void AppLogTest::passwordsNeverReachTheLog()
{
    // Seven distinct passwords, each used once on a different path: saved, refused, wrong, bound
    // as a value, typed into the tool, stored in the ini and sent to an unreachable server.
    const QStringList secrets{QStringLiteral("Saved-Pw-5821"), QStringLiteral("Refused-Pw-7734"),
                              QStringLiteral("Wrong-Pw-1209"), QStringLiteral("Bound-Pw-6650"),
                              QStringLiteral("Admin-Pw-3381"), QStringLiteral("Server-Pw-4417"),
                              QStringLiteral("Closed-Pw-9902")};
    SilentBoxes boxes;
    msg::install(&boxes);
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES ('ZY000001', '张三')"));

    // Saved, refused (a second login for the same person), failed, accepted.
    QVERIFY(users::assignPassword(*db_, QStringLiteral("ZY000001"), users::Categories.last(), secrets[0]).ok());
    // A second password for the same person is refused; its text then goes through msg::warning so
    // the warning path is checked as well.
    const Outcome refused = users::assignPassword(*db_, QStringLiteral("ZY000001"), users::Categories.last(), secrets[1]);
    QVERIFY(!refused.ok());
    msg::warning(nullptr, refused.message());
    QVERIFY(!users::logIn(*dm_, QStringLiteral("张三"), secrets[2]).ok());
    QVERIFY(users::logIn(*dm_, QStringLiteral("张三"), secrets[0]).ok());
    // A statement the engine refuses, with the password among its values.
    QVERIFY_THROWS_EXCEPTION(DbError, db_->exec(QStringLiteral("UPDATE no_such_table SET pw = :pw"), {{"pw", secrets[3]}}));

    // The administration tool on this data folder, reaching a server by a
    // password of chengyan.ini when the tests run on PostgreSQL.
    if (db_->engine() == Database::Engine::Postgres)
        writeServerIni(dir_.path(), db_->settings(), secrets[5]);
    // The connection is released before the tool works on the same data folder; dm_ first, since
    // it refers to db_.
    dm_.reset();
    db_.reset();
    QCOMPARE(admin({QStringLiteral("passwd"), QStringLiteral("--data-dir"), dir_.path(), QStringLiteral("--user"),
                    LoginContext::AdministratorName},
                   secrets[4]),
             0);
    // A server that cannot be reached, with a password.
    QTemporaryDir other;
    // Port 1 on the loopback address is expected to refuse the connection, so init fails with exit
    // code 1.
    ConnectionSettings closed;
    closed.host = QStringLiteral("127.0.0.1");
    closed.port = 1;
    closed.databaseName = QStringLiteral("shop");
    closed.user = QStringLiteral("till");
    writeServerIni(other.path(), closed, secrets[6]);
    QCOMPARE(admin({QStringLiteral("init"), QStringLiteral("--data-dir"), other.path()}), 1);

    const QString here = logText(dir_.path());
    const QString there = logText(other.path());
    // What happened is there...
    QVERIFY2(here.contains(QStringLiteral("登录失败：张三")), qPrintable(here));
    QVERIFY(here.contains(QStringLiteral("登录：张三")));
    QVERIFY(here.contains(refused.message()));
    QVERIFY(here.contains(QStringLiteral("数据库错误")) && here.contains(QStringLiteral("no_such_table")));
    QVERIFY(here.contains(QStringLiteral("chengyan-admin")) && here.contains(QStringLiteral("passwd --user 系统管理员")));
    // The connection is described by user, host, port and name only; the password stays out of the
    // line.
    QVERIFY2(there.contains(QStringLiteral("无法打开数据库 postgresql://till@127.0.0.1:1/shop")), qPrintable(there));
    // ...and no password, in any file.
    for (const QString& secret : secrets) {
        QVERIFY2(!here.contains(secret), qPrintable(secret));
        QVERIFY2(!there.contains(secret), qPrintable(secret));
    }
}

// onCommit holds a line until the outermost transaction commits; a Transaction destroyed without
// commit drops it, and an inner commit alone writes nothing.
void AppLogTest::documentLinesHoldOnlyWhenCommitted()
{
    {
        Transaction tx(*db_);
        applog::onCommit(*db_, QStringLiteral("kept-A"));
        tx.commit();
    }
    {
        Transaction tx(*db_);
        applog::onCommit(*db_, QStringLiteral("dropped-B"));
    }
    {
        // The inner part committed, but the whole was rolled back.
        Transaction outer(*db_);
        {
            Transaction inner(*db_);
            applog::onCommit(*db_, QStringLiteral("dropped-C"));
            inner.commit();
        }
    }
    {
        // Written at the outer commit, not before.
        Transaction outer(*db_);
        {
            Transaction inner(*db_);
            applog::onCommit(*db_, QStringLiteral("kept-D"));
            inner.commit();
        }
        // Checked before the outer commit, so a line written at the inner commit would fail here.
        QVERIFY(!logText(dir_.path()).contains(QStringLiteral("kept-D")));
        outer.commit();
    }
    applog::onCommit(*db_, QStringLiteral("kept-E")); // outside a transaction: at once
    const QString text = logText(dir_.path());
    for (const char* kept : {"kept-A", "kept-D", "kept-E"})
        QVERIFY2(text.contains(QLatin1String(kept)), kept);
    for (const char* dropped : {"dropped-B", "dropped-C"})
        QVERIFY2(!text.contains(QLatin1String(dropped)), dropped);
}

void AppLogTest::qtWarningsAreLogged()
{
    // While the log is open, Qt's warnings are appended with a "Qt: " prefix; after close they are
    // not.
    qWarning("a warning of Qt's own %d", 4711);
    QVERIFY(logText(dir_.path()).contains(QStringLiteral("Qt: a warning of Qt's own 4711")));
    applog::close();
    qWarning("after close %d", 815);
    QVERIFY(!logText(dir_.path()).contains(QStringLiteral("after close 815")));
}

void AppLogTest::rotationKeepsFewBoundedFilesAndTailReadsAcrossThem()
{
    const QString filler(200, QLatin1Char('x'));
    // Enough filler alone to fill KeptFiles + 3 files, so old files must be dropped; for example,
    // KeptFiles 4 and MaxFileBytes 10000 give 7 * 10000 / 200 = 350 lines.
    const int lines = (applog::KeptFiles + 3) * applog::MaxFileBytes / 200;
    for (int i = 0; i < lines; ++i)
        applog::info(QStringLiteral("line %1 ").arg(i) + filler);
    const QDir dir(QFileInfo(applog::logFile(dir_.path())).absolutePath());
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.log")}, QDir::Files);
    // The current file plus KeptFiles rotated ones, and none larger than the bound.
    QCOMPARE(files.size(), applog::KeptFiles + 1);
    for (const QFileInfo& f : files)
        QVERIFY2(f.size() <= applog::MaxFileBytes, qPrintable(f.fileName()));

    // The newest file alone may hold fewer lines than asked for.
    const int wanted = applog::MaxFileBytes / 200 + 10;
    const QStringList tail = applog::tail(dir_.path(), wanted);
    QCOMPARE(tail.size(), wanted);
    for (int i = 0; i < wanted; ++i)
        QVERIFY2(tail[i].contains(QStringLiteral("line %1 ").arg(lines - wanted + i)), qPrintable(tail[i].left(80)));
}

void AppLogTest::adminToolPrintsTheEnd()
{
    for (int i = 1; i <= 5; ++i)
        applog::info(QStringLiteral("entry %1").arg(i));
    // Closed so that the tool reads the log as another reader would, with every entry already
    // written.
    applog::close();
    QString in, out, err;
    QTextStream i(&in), o(&out), e(&err);
    QCOMPARE(runAdminTool({QStringLiteral("log"), QStringLiteral("--data-dir"), dir_.path(), QStringLiteral("--lines"),
                           QStringLiteral("2")},
                          i, o, e),
             0);
    const QStringList shown = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].endsWith(QStringLiteral("entry 4")));
    QVERIFY(shown[1].endsWith(QStringLiteral("entry 5")));

    // Zero, a negative number and a non-number are each rejected with exit code 2 and a message on
    // the error stream.
    for (const char* bad : {"0", "-3", "many"}) {
        out.clear();
        err.clear();
        QCOMPARE(runAdminTool({QStringLiteral("log"), QStringLiteral("--data-dir"), dir_.path(), QStringLiteral("--lines"),
                               QLatin1String(bad)},
                              i, o, e),
                 2);
        QVERIFY2(err.startsWith(QStringLiteral("行数应为正整数")), qPrintable(err));
    }
    // A folder with no log files gives exit code 1; err is not cleared first, so only containment
    // is checked.
    QTemporaryDir empty;
    QCOMPARE(runAdminTool({QStringLiteral("log"), QStringLiteral("--data-dir"), empty.path()}, i, o, e), 1);
    QVERIFY(err.contains(QStringLiteral("没有日志文件")));
}

CHENGYAN_DB_GUI_TEST_MAIN(AppLogTest)
#include "test_app_log.moc"
