// Logins, passwords and the rights editor's storage, on both engines.
#include "app/admin_tool.h"
#include "shop/first_start.h"
#include "shop/passwords.h"
#include "shop/user_rights.h"
#include "shop/users.h"
#include "data/data_module.h"
#include "support/test_db.h"

#include <QtTest>

// Each slot runs on a database that init() builds fresh, so no test sees rows or logins left by
// another; the tests drive the users and userrights functions through the Database and the
// DataModule built over it.
class UsersTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void administratorWithEmptyPassword();
    void staffLoginLoadsRights();
    void wrongLogins_data();
    void wrongLogins();
    void plainPasswordIsHashedAtLogin();
    void passwordsAreNeverStoredInTheClear();
    void passwordRefusals();
    void rightsTreeFollowsTheRows();
    void savingRightsStoresMinusOneAndZero();
    void adminToolSetsAForgottenPassword();

private:
    int addStaff(const QString& no, const QString& name);
    QString storedPassword(const QString& no);

    // Outlives each test's database; adminToolSetsAForgottenPassword also makes a till subfolder
    // inside it for the command-line tool.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
};

void UsersTest::init()
{
    // After prepareDatabase and ensureRecords the administrator can log in with an empty password,
    // which several tests below rely on.
    db_ = testdb::fresh(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    QVERIFY(firststart::prepareDatabase(*dm_).ok());
    firststart::ensureRecords(*dm_);
}

void UsersTest::cleanup()
{
    // dm_ is released before db_, the reverse of the order init() built them in, since dm_ was
    // constructed from *db_.
    dm_.reset();
    db_.reset();
}

// Returns the ID the database assigned, read back by staff number; each number used in these tests
// is added once per test.
int UsersTest::addStaff(const QString& no, const QString& name)
{
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"), {{"no", no}, {"name", name}});
    return db_->scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = :no"), {{"no", no}}).toInt();
}

// Reads the raw pw column, hashed or not, so tests can check what actually reaches the table.
QString UsersTest::storedPassword(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT pw FROM users WHERE bianhao = :no"), {{"no", no}}).toString();
}

void UsersTest::administratorWithEmptyPassword()
{
    // Preset so the test can show that an administrator login leaves UserNo untouched.
    dm_->login().UserNo = QStringLiteral("ZY000009"); // an earlier staff login
    // The surrounding spaces in the name are ignored: UserName comes back without them.
    QVERIFY(users::logIn(*dm_, QStringLiteral(" 系统管理员 "), QString()).ok());
    QCOMPARE(dm_->login().UserName, QStringLiteral("系统管理员"));
    QCOMPARE(dm_->login().UserCategory, QStringLiteral("系统管理员"));
    QCOMPARE(dm_->login().UserNo, QStringLiteral("ZY000009")); // left as it was
    // The administrator passes this right check with no UserPromis rows saved for it, while the
    // staff login below fails the same check.
    QVERIFY(dm_->CheckRight(QStringLiteral("库存管理")));
}

void UsersTest::staffLoginLoadsRights()
{
    const int id = addStaff(QStringLiteral("ZY000001"), QStringLiteral("张三"));
    // The password is given with spaces around it, yet logging in with "123" succeeds, so the
    // spaces do not count.
    QVERIFY(users::assignPassword(*db_, QStringLiteral("ZY000001"), QStringLiteral("普通职员"), QStringLiteral(" 123 ")).ok());
    userrights::save(*db_, id, {{56, true}, {48, false}});
    // Only staff with a login are listed; the administrator is not among them.
    QCOMPARE(users::loginNames(*db_), QStringList{QStringLiteral("张三")});

    QVERIFY(users::logIn(*dm_, QStringLiteral("张三"), QStringLiteral("123")).ok());
    QCOMPARE(dm_->login().UserNo, QStringLiteral("ZY000001"));
    QCOMPARE(dm_->login().UserName, QStringLiteral("张三"));
    QCOMPARE(dm_->login().UserCategory, QStringLiteral("普通职员"));
    // Only PromiseID 56 was enabled, so 客户销售单据 passes while 库存管理, which the administrator holds,
    // does not.
    QVERIFY(dm_->CheckRight(QStringLiteral("客户销售单据")));
    QVERIFY(!dm_->CheckRight(QStringLiteral("库存管理")));
}

// Every row must fail with the same message, so the reply never tells whether the name or the
// password was wrong.
void UsersTest::wrongLogins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("wrong password") << "张三" << "124";
    QTest::newRow("empty password") << "张三" << "";
    QTest::newRow("unknown name") << "李四" << "123";
    QTest::newRow("administrator with staff password") << "系统管理员" << "123";
    // 王五 keeps a users row, but the staff record behind it is deleted before logging in, so the
    // login is refused.
    QTest::newRow("staff whose record was removed") << "王五" << "555";
    // A name carrying SQL quotes is treated as an unknown name and logs nobody in.
    QTest::newRow("quote in the name") << "张三' OR '1'='1" << "123";
}

void UsersTest::wrongLogins()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    addStaff(QStringLiteral("ZY000001"), QStringLiteral("张三"));
    QVERIFY(users::assignPassword(*db_, QStringLiteral("ZY000001"), QStringLiteral("管理人员"), QStringLiteral("123")).ok());
    addStaff(QStringLiteral("ZY000002"), QStringLiteral("王五"));
    QVERIFY(users::assignPassword(*db_, QStringLiteral("ZY000002"), QStringLiteral("管理人员"), QStringLiteral("555")).ok());
    // Deleted only after assignPassword, which refuses staff numbers that have no record (see
    // passwordRefusals).
    db_->exec(QStringLiteral("DELETE FROM zyinfo WHERE 编号 = 'ZY000002'"));
    const Outcome o = users::logIn(*dm_, name, password);
    QVERIFY(!o.ok());
    QCOMPARE(o.message(), QStringLiteral("对不起，密码输入错误！"));
    // A failed login leaves no user name behind in the DataModule.
    QCOMPARE(dm_->login().UserName, QString());
}

void UsersTest::plainPasswordIsHashedAtLogin()
{
    // An older database keeps passwords as typed.
    addStaff(QStringLiteral("ZY000001"), QStringLiteral("张三"));
    // mingc is left empty, yet 张三 logs in below, so the login name is matched through the staff
    // record rather than this column.
    db_->exec(QStringLiteral("INSERT INTO users (bianhao, mingc, pw, leibie) VALUES ('ZY000001', '', 'abc', '管理人员')"));
    db_->exec(QStringLiteral("UPDATE users SET pw = 'root' WHERE mingc = '系统管理员'"));
    QVERIFY(!users::logIn(*dm_, QStringLiteral("张三"), QStringLiteral("abd")).ok());
    // A wrong password leaves the plain value as it was; only a successful login rewrites it.
    QCOMPARE(storedPassword(QStringLiteral("ZY000001")), QStringLiteral("abc"));
    QVERIFY(users::logIn(*dm_, QStringLiteral("张三"), QStringLiteral("abc")).ok());
    QVERIFY(passwords::isHashed(storedPassword(QStringLiteral("ZY000001"))));
    // The second login checks the same password against the hash written by the first.
    QVERIFY(users::logIn(*dm_, QStringLiteral("张三"), QStringLiteral("abc")).ok());
    QVERIFY(users::logIn(*dm_, QStringLiteral("系统管理员"), QStringLiteral("root")).ok());
    // The administrator's users row carries the number 000001.
    QVERIFY(passwords::isHashed(storedPassword(QStringLiteral("000001"))));
    // Once the administrator has a password, an empty one no longer works.
    QVERIFY(!users::logIn(*dm_, QStringLiteral("系统管理员"), QString()).ok());
}

void UsersTest::passwordsAreNeverStoredInTheClear()
{
    addStaff(QStringLiteral("ZY000001"), QStringLiteral("张三"));
    QVERIFY(users::assignPassword(*db_, QStringLiteral("ZY000001"), QStringLiteral("普通职员"), QStringLiteral("s3cret")).ok());
    QVERIFY(!storedPassword(QStringLiteral("ZY000001")).contains(QStringLiteral("s3cret")));
    // Sets both the category and an empty password; the empty password is still stored hashed.
    QVERIFY(users::changeStaffPassword(*db_, QStringLiteral("ZY000001"), QStringLiteral("管理人员"), QString()).ok());
    QVERIFY(passwords::isHashed(storedPassword(QStringLiteral("ZY000001"))));
    // An empty new password stays a valid password.
    QVERIFY(users::logIn(*dm_, QStringLiteral("张三"), QString()).ok());
    QCOMPARE(dm_->login().UserCategory, QStringLiteral("管理人员"));

    // Changes the password and category of whoever is logged in, here 张三 from the login just
    // above.
    QVERIFY(users::changeOwnPassword(*dm_, QStringLiteral("普通职员"), QStringLiteral("new")).ok());
    QVERIFY(users::logIn(*dm_, QStringLiteral("张三"), QStringLiteral("new")).ok());
    QCOMPARE(dm_->login().UserCategory, QStringLiteral("普通职员"));

    QVERIFY(users::logIn(*dm_, QStringLiteral("系统管理员"), QString()).ok());
    // The category passed here is not written to the administrator's row, as the check below
    // shows.
    QVERIFY(users::changeOwnPassword(*dm_, QStringLiteral("系统管理员"), QStringLiteral("boss")).ok());
    QVERIFY(users::logIn(*dm_, QStringLiteral("系统管理员"), QStringLiteral("boss")).ok());
    // The administrator's row keeps its empty category.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT leibie FROM users WHERE mingc = '系统管理员'")).toString(), QString());
}

void UsersTest::passwordRefusals()
{
    addStaff(QStringLiteral("ZY000001"), QStringLiteral("张三"));
    // An empty staff number is refused with this message before anything is written.
    QCOMPARE(users::assignPassword(*db_, QString(), QStringLiteral("普通职员"), QStringLiteral("1")).message(),
             QStringLiteral("请先选择职员"));
    // No staff member may be given the administrator category.
    QVERIFY(!users::assignPassword(*db_, QStringLiteral("ZY000001"), QStringLiteral("系统管理员"), QStringLiteral("1")).ok());
    QVERIFY(!users::assignPassword(*db_, QStringLiteral("ZY000404"), QStringLiteral("普通职员"), QStringLiteral("1")).ok());
    QVERIFY(users::assignPassword(*db_, QStringLiteral("ZY000001"), QStringLiteral("普通职员"), QStringLiteral("1")).ok());
    // A second assignment for staff who already have a login is refused and leaves exactly one
    // row; changeStaffPassword is the way to change an existing login.
    QVERIFY(!users::assignPassword(*db_, QStringLiteral("ZY000001"), QStringLiteral("普通职员"), QStringLiteral("2")).ok());
    QCOMPARE(testdb::count(*db_, QStringLiteral("users"), QStringLiteral("bianhao = 'ZY000001'")), 1);
    QVERIFY(!users::changeStaffPassword(*db_, QStringLiteral("ZY000404"), QStringLiteral("普通职员"), QStringLiteral("1")).ok());
    // After the one successful assignment 张三 moves from the without-login list to the with-login
    // list.
    QCOMPARE(users::staffWithLogin(*db_).size(), 1);
    QCOMPARE(users::staffWithoutLogin(*db_).size(), 0);
}

void UsersTest::rightsTreeFollowsTheRows()
{
    const int id = addStaff(QStringLiteral("ZY000001"), QStringLiteral("张三"));
    // Adds only the rows that are missing, so the second call finds all 66 present and adds none.
    userrights::addMissingRows(*db_, id);
    userrights::addMissingRows(*db_, id); // a second opening adds nothing
    QCOMPARE(testdb::count(*db_, QStringLiteral("UserPromis"), QStringLiteral("UserID = :u"), {{"u", id}}), 66);
    const QList<userrights::Node> tree = userrights::loadTree(*db_, id);
    QStringList groups;
    for (const auto& g : tree)
        groups << g.name;
    // Groups come back in this fixed order whatever order the rows were added in.
    QCOMPARE(groups, (QStringList{"基本数据", "日常收支", "经理查看", "统计查询", "采购进货", "销售管理", "系统设置"}));
    QCOMPARE(tree[0].children.size(), 6); // 基本数据 with 打印标签
    QCOMPARE(tree[0].children.last().name, QStringLiteral("打印标签"));
    QCOMPARE(tree[5].children.size(), 11); // 销售管理 with pos销售 and 开票
    QCOMPARE(tree[5].children.last().name, QStringLiteral("开票"));
    // Rows added by addMissingRows start disabled, so no group is enabled.
    for (const auto& g : tree)
        QVERIFY(!g.enabled);
}

void UsersTest::savingRightsStoresMinusOneAndZero()
{
    const int id = addStaff(QStringLiteral("ZY000001"), QStringLiteral("张三"));
    // true is stored as -1 and false as 0 in Enabled, one row per pair given.
    userrights::save(*db_, id, {{1, true}, {5, true}, {6, true}, {49, false}, {56, true}});
    QSqlQuery q = db_->query(QStringLiteral("SELECT PromiseID, Enabled FROM UserPromis WHERE UserID = :u ORDER BY PromiseID"), {{"u", id}});
    QList<QPair<int, int>> rows;
    while (q.next())
        rows << qMakePair(q.value(0).toInt(), q.value(1).toInt());
    QCOMPARE(rows, (QList<QPair<int, int>>{{1, -1}, {5, -1}, {6, -1}, {49, 0}, {56, -1}}));
    // Saving again replaces, not adds.
    userrights::save(*db_, id, {{56, false}});
    QCOMPARE(testdb::count(*db_, QStringLiteral("UserPromis"), QStringLiteral("UserID = :u"), {{"u", id}}), 1);
}

void UsersTest::adminToolSetsAForgottenPassword()
{
    // A folder laid out the way runAdminTool expects behind --data-dir; it is emptied first so a
    // rerun starts clean.
    const QString folder = dir_.filePath(QStringLiteral("till"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    if (testdb::wantsPostgres()) {
        // On PostgreSQL the tool only needs a settings file that points at the test's own server
        // database.
        const ConnectionSettings s = testdb::settings(dir_);
        QFile ini(QDir(folder).filePath(ConnectionSettings::settingsFileName()));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[database]\nengine=postgresql\nhost=%1\nport=%2\nname=%3\nuser=%4\n")
                      .arg(s.host)
                      .arg(s.port)
                      .arg(s.databaseName, s.user)
                      .toUtf8());
    } else {
        // On SQLite the test closes its database, copies the file into the folder and reopens from
        // the copy, so the test and the tool read and write the same file.
        cleanup();
        QDir().mkpath(folder + QStringLiteral("/data"));
        QFile::copy(dir_.filePath(QStringLiteral("data/data.db")), ConnectionSettings::sqliteFileIn(folder));
        db_ = std::make_unique<Database>(ConnectionSettings::forDataDir(folder));
        QVERIFY(db_->open().ok());
        dm_ = std::make_unique<DataModule>(*db_);
    }
    QVERIFY(users::logIn(*dm_, QStringLiteral("系统管理员"), QString()).ok());
    // The administrator gets a known password that the tool must then replace.
    QVERIFY(users::changeOwnPassword(*dm_, QString(), QStringLiteral("forgotten")).ok());

    // Feeds input as the tool's standard input, collects its error stream into *err and returns
    // the tool's exit code.
    auto run = [&](const QStringList& args, const QString& input, QString* err) {
        QString in = input, out, e;
        QTextStream is(&in), os(&out), es(&e);
        const int rc = runAdminTool(args, is, os, es);
        // Flushed so everything written to es has reached e before it is copied out.
        es.flush();
        *err = e;
        return rc;
    };
    QString err;
    // Exit code 0: the new password is read from the input, and afterwards only it works.
    QCOMPARE(run({"passwd", "--data-dir", folder, "--user", "系统管理员"}, QStringLiteral("fresh\n"), &err), 0);
    QVERIFY(users::logIn(*dm_, QStringLiteral("系统管理员"), QStringLiteral("fresh")).ok());
    QVERIFY(!users::logIn(*dm_, QStringLiteral("系统管理员"), QStringLiteral("forgotten")).ok());
    // Exit code 1 with a message naming the user when no login of that name exists.
    QCOMPARE(run({"passwd", "--data-dir", folder, "--user", "无此人"}, QStringLiteral("x\n"), &err), 1);
    QVERIFY(err.contains(QStringLiteral("没有名为“无此人”的登录用户")));
    // Exit code 2 when --user is missing.
    QCOMPARE(run({"passwd", "--data-dir", folder}, QStringLiteral("x\n"), &err), 2);
}

CHENGYAN_DB_TEST_MAIN(UsersTest)
#include "test_users.moc"
