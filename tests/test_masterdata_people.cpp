// Customer and staff registers on both engines: numbers, name refusals,
// the walk-in customer, and what may be deleted.
#include "shop/user_rights.h"
#include "shop/users.h"
#include "data/customer_accounts.h"
#include "data/data_module.h"
#include "masterdata/customers.h"
#include "masterdata/staff.h"
#include "support/test_db.h"

#include <QtTest>

// Checks the customer and staff register rules by calling the customers:: and staff:: functions
// directly against a freshly prepared test database for each test. init builds a Database and a
// DataModule over it, and cleanup tears them down in reverse. The helpers either create people
// through the register API, aborting the run on failure, or insert raw history rows into xf and
// khjiaofei_m so that deletion has something that blocks it or does not. Data-driven tests compare
// the returned message constants with the expected ones. They then recount rows to prove that a
// refusal wrote nothing and used up no number. Other tests check that the walk-in customer holds
// KH000001, and that the numbers and IDs of deleted people are not handed out again.
class MasterdataPeopleTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void walkInCustomerTakesTheFirstNumber();
    void newCustomerIsStoredTrimmed();
    void customerNameRefusals_data();
    void customerNameRefusals();
    void customerEdits_data();
    void customerEdits();
    void customerDeletion_data();
    void customerDeletion();
    void deletedCustomerNumberIsNotReused();

    void staffNameRefusals_data();
    void staffNameRefusals();
    void staffEditMayShareAName();
    void staffDeletion_data();
    void staffDeletion();
    void deletingStaffTakesLoginAndRights();
    void newStaffNeverInheritsIdOrRights();

private:
    QString addCustomer(const QString& name);
    QString addStaff(const QString& name);
    int staffId(const QString& number);
    void addSalesLine(const QString& customerNo, const QString& staffNo);
    void addPayment(const QString& customerNo, const QString& staffNo);

    // Shared by every test function of this object, and handed to testdb::prepared again on each
    // init.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
};

// DataModule is constructed over *db_, so the database has to exist first.
void MasterdataPeopleTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
}

// dm_ goes before db_, the reverse of creation, so the module is gone before the database it was
// constructed over.
void MasterdataPeopleTest::cleanup()
{
    dm_.reset();
    db_.reset();
}

// Creates a customer with only a name and returns the number that was assigned. On a fresh
// database the first call returns KH000002, because the walk-in customer takes KH000001. qFatal
// ends the whole run, so callers never see an empty number.
QString MasterdataPeopleTest::addCustomer(const QString& name)
{
    customers::Customer c;
    c.name = name;
    const Result<QString> r = customers::create(*dm_, c);
    if (!r)
        qFatal("customer not created: %s", qPrintable(r.message()));
    return r.value();
}

// Same contract as addCustomer, for staff numbers. No walk-in member exists, so on a fresh
// database the first member gets ZY000001.
QString MasterdataPeopleTest::addStaff(const QString& name)
{
    staff::Member m;
    m.name = name;
    const Result<QString> r = staff::create(*dm_, m);
    if (!r)
        qFatal("staff not created: %s", qPrintable(r.message()));
    return r.value();
}

// Returns the internal ID column, not the ZY number. A number with no row gives an invalid
// QVariant, so toInt yields 0. Callers capture IDs before any remove for this reason.
int MasterdataPeopleTest::staffId(const QString& number)
{
    return db_->scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = :no"), {{"no", number}}).toInt();
}

// Inserts one fixed sales row in xf for the given customer and staff member. An empty QString
// binds for whichever side the caller leaves as {}. A sales row is what blocks deleting both
// customers and staff.
void MasterdataPeopleTest::addSalesLine(const QString& customerNo, const QString& staffNo)
{
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, "
                             "xiaoshoudanjia, xiaoshoushuliang, xiaojijine) "
                             "VALUES ('SF060405000001', :d, :kh, :zy, 'CP000001', 10000, 1, 10000)"),
              {{"d", Dialect::date(QDate(2006, 4, 5))}, {"kh", customerNo}, {"zy", staffNo}});
}

// Inserts one payment row into khjiaofei_m. Payments block neither kind of deletion, and the
// deletion tests check that the row survives.
void MasterdataPeopleTest::addPayment(const QString& customerNo, const QString& staffNo)
{
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, "
                             "pingzhenghao) VALUES (:kh, :d, 500000, '预付款', :zy, 'PZ060405000001')"),
              {{"d", Dialect::date(QDate(2006, 4, 5))}, {"kh", customerNo}, {"zy", staffNo}});
}

void MasterdataPeopleTest::walkInCustomerTakesTheFirstNumber()
{
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 0);
    // proposeNumber creates the walk-in customer as a side effect, then proposes the number after
    // it.
    QCOMPARE(customers::proposeNumber(*dm_), QStringLiteral("KH000002"));
    const auto walkIn = customers::find(*db_, QStringLiteral("KH000001"));
    QVERIFY(walkIn);
    QCOMPARE(walkIn->name, QStringLiteral("普通客户"));
    QCOMPARE(walkIn->initials, QStringLiteral("ptkh"));
    // Proposing again adds no second walk-in customer and draws nothing.
    QCOMPARE(customers::proposeNumber(*dm_), QStringLiteral("KH000002"));
    // Two proposals still leave one row, so the walk-in customer is created only once and
    // proposing reserves nothing.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 1);
    // Because the proposals drew nothing, the first real create receives the number that was last
    // proposed.
    QCOMPARE(addCustomer(QStringLiteral("张三")), QStringLiteral("KH000002"));
}

void MasterdataPeopleTest::newCustomerIsStoredTrimmed()
{
    // Without the walk-in customer, creating one still gives it the lower number.
    const Result<QString> r = customers::create(
        *dm_, {QStringLiteral("ignored"), QStringLiteral("  文具城 "), QStringLiteral(" wjc "), QStringLiteral(" 0571-1 "),
               QStringLiteral(" 139 "), QStringLiteral(" 王经理 "), QStringLiteral(" 老客户 ")});
    QVERIFY(r);
    // The leading aggregate value does not decide the number. create adds the walk-in customer
    // itself (proposeNumber was never called), so this customer gets KH000002.
    QCOMPARE(r.value(), QStringLiteral("KH000002"));
    const auto c = customers::find(*db_, r.value());
    QVERIFY(c);
    // Each stored text field is compared without its surrounding spaces, so create trims every
    // field, not only the name.
    QCOMPARE(c->name, QStringLiteral("文具城"));
    QCOMPARE(c->initials, QStringLiteral("wjc"));
    QCOMPARE(c->phone, QStringLiteral("0571-1"));
    QCOMPARE(c->mobile, QStringLiteral("139"));
    QCOMPARE(c->otherContact, QStringLiteral("王经理"));
    QCOMPARE(c->memo, QStringLiteral("老客户"));
    QCOMPARE(customers::find(*db_, QStringLiteral("KH000001"))->name, QStringLiteral("普通客户"));
}

void MasterdataPeopleTest::customerNameRefusals_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // Columns: a customer to add first (empty means none), the name to try, and the message
    // constant that create must return.
    QTest::newRow("empty") << QString() << QString() << customers::NameRequired;
    // Mixes an ASCII space with a full-width one, and both must count as blank to give
    // NameRequired.
    QTest::newRow("only spaces") << QString() << QStringLiteral(" 　 ") << customers::NameRequired;
    QTest::newRow("same name") << QStringLiteral("张三") << QStringLiteral("张三") << customers::DuplicateName;
    QTest::newRow("same name with spaces") << QStringLiteral("张三") << QStringLiteral(" 张三  ") << customers::DuplicateName;
    // The duplicate check ignores letter case, in both this row and the next.
    QTest::newRow("other letter case") << QStringLiteral("abc") << QStringLiteral("ABC") << customers::DuplicateName;
    QTest::newRow("mixed case") << QStringLiteral("Office Depot") << QStringLiteral("office DEPOT") << customers::DuplicateName;
    // No customer is added, yet the walk-in customer created by proposeNumber already holds this
    // name.
    QTest::newRow("walk-in name") << QString() << QStringLiteral("普通客户") << customers::DuplicateName;
}

void MasterdataPeopleTest::customerNameRefusals()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    if (!existing.isEmpty())
        addCustomer(existing);
    // Called before the row count, so that adding the walk-in customer does not look like a write
    // by the refused create.
    const QString next = customers::proposeNumber(*dm_); // adds the walk-in customer
    const int before = testdb::count(*db_, QStringLiteral("khinfo"));

    customers::Customer c;
    c.name = typed;
    const Result<QString> r = customers::create(*dm_, c);
    QVERIFY(!r);
    QCOMPARE(r.message(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), before);
    // The same proposal before and after shows that a refused create consumed no number.
    QCOMPARE(customers::proposeNumber(*dm_), next); // no number used up
}

void MasterdataPeopleTest::customerEdits_data()
{
    QTest::addColumn<bool>("editWalkIn");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("message"); // empty: accepted
    // On edit, taking another customer's name is accepted even though create refuses it.
    QTest::newRow("another customer's name") << false << QStringLiteral("李四") << QString();
    // Renaming "zhang" to "ZHANG" must not clash with the row's own stored name, although the
    // comparison ignores case.
    QTest::newRow("own name, other case") << false << QStringLiteral("ZHANG") << QString();
    QTest::newRow("empty") << false << QStringLiteral("  ") << customers::NameRequired;
    QTest::newRow("into the walk-in customer") << false << QStringLiteral("普通客户") << customers::DuplicateName;
    QTest::newRow("walk-in renamed") << true << QStringLiteral("散客") << customers::WalkInNotRenamed;
    // The walk-in customer may be saved when its trimmed name is unchanged, so only a real rename
    // is refused.
    QTest::newRow("walk-in keeps its name") << true << QStringLiteral(" 普通客户 ") << QString();
}

void MasterdataPeopleTest::customerEdits()
{
    QFETCH(bool, editWalkIn);
    QFETCH(QString, newName);
    QFETCH(QString, message);
    // The first addCustomer also creates the walk-in customer at KH000001, so the walk-in rows
    // have a target.
    const QString zhang = addCustomer(QStringLiteral("zhang"));
    addCustomer(QStringLiteral("李四"));
    const QString target = editWalkIn ? QStringLiteral("KH000001") : zhang;
    const customers::Customer before = *customers::find(*db_, target);

    customers::Customer edited = before;
    edited.name = newName;
    // The phone changes in every row. On success it must come back trimmed, and on refusal
    // unchanged, which proves a refused update writes no field at all.
    edited.phone = QStringLiteral(" 88886666 ");
    const Outcome o = customers::update(*db_, edited);
    const customers::Customer after = *customers::find(*db_, target);
    if (message.isEmpty()) {
        QVERIFY2(o.ok(), qPrintable(o.message()));
        QCOMPARE(after.name, newName.trimmed());
        QCOMPARE(after.phone, QStringLiteral("88886666"));
    } else {
        QCOMPARE(o.message(), message);
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.phone, before.phone);
    }
    // Whatever the row, exactly one customer carries the walk-in name afterwards.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo"), QStringLiteral("客户名称 = :n"), {{"n", QStringLiteral("普通客户")}}), 1);
}

void MasterdataPeopleTest::customerDeletion_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("message"); // empty: deleted
    QTest::newRow("nothing recorded") << QString() << QString();
    QTest::newRow("only payments") << QStringLiteral("payment") << QString();
    QTest::newRow("sales line") << QStringLiteral("sale") << customers::HasSales;
    QTest::newRow("walk-in customer") << QStringLiteral("walk-in") << customers::WalkInNotDeleted;
    // A number that was never assigned, as opposed to one that exists but is blocked.
    QTest::newRow("already gone") << QStringLiteral("gone") << customers::NotFound;
}

void MasterdataPeopleTest::customerDeletion()
{
    QFETCH(QString, history);
    QFETCH(QString, message);
    QString number = addCustomer(QStringLiteral("王五"));
    const QString other = addCustomer(QStringLiteral("赵六"));
    // Another customer's sale sits in xf in every row, so the sales check must match on this
    // customer's number.
    addSalesLine(other, {}); // another customer's sales never block this one
    if (history == QLatin1String("payment"))
        addPayment(number, {});
    else if (history == QLatin1String("sale"))
        addSalesLine(number, {});
    else if (history == QLatin1String("walk-in"))
        number = QStringLiteral("KH000001");
    else if (history == QLatin1String("gone"))
        number = QStringLiteral("KH000099");

    // mayRemove runs first and must match remove's message. If it deleted anything, remove would
    // then report NotFound and the allowed rows would fail.
    const Outcome asked = customers::mayRemove(*db_, number);
    const Outcome done = customers::remove(*db_, number);
    QCOMPARE(asked.ok(), message.isEmpty());
    QCOMPARE(done.ok(), message.isEmpty());
    QCOMPARE(done.message(), message);
    QCOMPARE(asked.message(), message);
    const bool stillThere = customers::find(*db_, number).has_value();
    // The row remains only when deletion was refused and the number existed in the first place.
    QCOMPARE(stillThere, !message.isEmpty() && history != QLatin1String("gone"));
    QVERIFY(customers::find(*db_, other));
    // Payments are left as they were.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), history == QLatin1String("payment") ? 1 : 0);
}

void MasterdataPeopleTest::deletedCustomerNumberIsNotReused()
{
    // The walk-in customer takes KH000001, so these two become KH000002 and KH000003.
    addCustomer(QStringLiteral("甲"));
    const QString last = addCustomer(QStringLiteral("乙"));
    // The payment row and the zhuangwu row both keep KH000003 after deletion. A reused number
    // would make them appear to belong to the next customer.
    addPayment(last, {});
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) "
                             "VALUES (:no, 500000, 0, '客户')"),
              {{"no", last}});
    // Neither a payment nor a zhuangwu row blocks the removal.
    QVERIFY(customers::remove(*db_, last));

    const QString next = addCustomer(QStringLiteral("丙"));
    QVERIFY(next != last);
    // The next customer gets KH000004 rather than the freed KH000003.
    QCOMPARE(next, QStringLiteral("KH000004"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m"), QStringLiteral("kehubianhao = :no"), {{"no", next}}), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu"), QStringLiteral("unitbianhao = :no"), {{"no", next}}), 0);
}

void MasterdataPeopleTest::staffNameRefusals_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QString() << staff::NameRequired;
    QTest::newRow("only spaces") << QString() << QStringLiteral("   ") << staff::NameRequired;
    QTest::newRow("same name") << QStringLiteral("张三") << QStringLiteral("张三") << staff::DuplicateName;
    QTest::newRow("same name with spaces") << QStringLiteral("张三") << QStringLiteral("  张三 ") << staff::DuplicateName;
    QTest::newRow("other letter case") << QStringLiteral("abc") << QStringLiteral("ABC") << staff::DuplicateName;
    // The administrator's name is refused after trimming, with its own constant rather than
    // DuplicateName.
    QTest::newRow("the administrator's name") << QString() << QStringLiteral(" 系统管理员 ") << staff::ReservedName;
}

void MasterdataPeopleTest::staffNameRefusals()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    if (!existing.isEmpty())
        addStaff(existing);
    // Counted before proposeNumber, so the final comparison also shows that proposing a staff
    // number adds no row.
    const int before = testdb::count(*db_, QStringLiteral("zyinfo"));
    const QString next = staff::proposeNumber(*dm_);

    staff::Member m;
    m.name = typed;
    const Result<QString> r = staff::create(*dm_, m);
    QVERIFY(!r);
    QCOMPARE(r.message(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zyinfo")), before);
    QCOMPARE(staff::proposeNumber(*dm_), next);
}

void MasterdataPeopleTest::staffEditMayShareAName()
{
    const QString a = addStaff(QStringLiteral("张三"));
    addStaff(QStringLiteral("李四"));
    staff::Member m = *staff::find(*db_, a);
    // An edit may take another member's existing name, and the stored value is trimmed.
    m.name = QStringLiteral(" 李四 ");
    m.sex = QStringLiteral("女");
    QVERIFY(staff::update(*db_, m));
    QCOMPARE(staff::find(*db_, a)->name, QStringLiteral("李四"));
    QCOMPARE(staff::find(*db_, a)->sex, QStringLiteral("女"));

    m.name = QStringLiteral("  ");
    // A blank name is refused on edit, and the previously saved name stays.
    QCOMPARE(staff::update(*db_, m).message(), staff::NameRequired);
    QCOMPARE(staff::find(*db_, a)->name, QStringLiteral("李四"));

    // update finds the row by number, so an unassigned number reports NotFound instead of
    // inserting a row.
    m.number = QStringLiteral("ZY000099");
    m.name = QStringLiteral("王五");
    QCOMPARE(staff::update(*db_, m).message(), staff::NotFound);
}

void MasterdataPeopleTest::staffDeletion_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing handled") << QString() << QString();
    QTest::newRow("only payments") << QStringLiteral("payment") << QString();
    QTest::newRow("handled a sale") << QStringLiteral("sale") << staff::HandledSales;
    QTest::newRow("already gone") << QStringLiteral("gone") << staff::NotFound;
}

void MasterdataPeopleTest::staffDeletion()
{
    QFETCH(QString, history);
    QFETCH(QString, message);
    QString number = addStaff(QStringLiteral("张三"));
    const QString other = addStaff(QStringLiteral("李四"));
    const QString customer = addCustomer(QStringLiteral("客户甲"));
    // The other member's sale must not block deleting this member.
    addSalesLine(customer, other);
    if (history == QLatin1String("payment"))
        addPayment(customer, number);
    else if (history == QLatin1String("sale"))
        addSalesLine(customer, number);
    else if (history == QLatin1String("gone"))
        number = QStringLiteral("ZY000099");

    // mayRemove returns an empty message when removal is allowed.
    QCOMPARE(staff::mayRemove(*db_, number).message(), message);
    const Outcome done = staff::remove(*db_, number);
    QCOMPARE(done.ok(), message.isEmpty());
    QCOMPARE(done.message(), message);
    QCOMPARE(staff::find(*db_, number).has_value(), !message.isEmpty() && history != QLatin1String("gone"));
    QVERIFY(staff::find(*db_, other));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), history == QLatin1String("payment") ? 1 : 0);
}

void MasterdataPeopleTest::deletingStaffTakesLoginAndRights()
{
    const QString a = addStaff(QStringLiteral("张三"));
    const QString b = addStaff(QStringLiteral("李四"));
    for (const QString& no : {a, b}) {
        QVERIFY(users::assignPassword(*db_, no, QStringLiteral("普通职员"), QStringLiteral("pw")));
        // Each member gets a login and two rights rows keyed by the member's ID, so removal has
        // both to clear.
        userrights::save(*db_, staffId(no), {{56, true}, {48, true}});
    }
    // IDs are read before removal, because staffId returns 0 once the zyinfo row is gone.
    const int idA = staffId(a);
    const int idB = staffId(b);
    // Administrator logins are counted first, so that removing a member can be shown not to touch
    // them.
    const int adminLogins = testdb::count(*db_, QStringLiteral("users"), QStringLiteral("mingc = '系统管理员'"));

    QVERIFY(staff::remove(*db_, a));
    QCOMPARE(testdb::count(*db_, QStringLiteral("users"), QStringLiteral("bianhao = :no"), {{"no", a}}), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("UserPromis"), QStringLiteral("UserID = :id"), {{"id", idA}}), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("users"), QStringLiteral("bianhao = :no"), {{"no", b}}), 1);
    // Member B keeps its login and both of its rights rows, so the clean-up is limited to the
    // removed member.
    QCOMPARE(testdb::count(*db_, QStringLiteral("UserPromis"), QStringLiteral("UserID = :id"), {{"id", idB}}), 2);
    QCOMPARE(testdb::count(*db_, QStringLiteral("users"), QStringLiteral("mingc = '系统管理员'")), adminLogins);
    // The login list holds only the remaining member's name.
    QCOMPARE(users::loginNames(*db_), QStringList{QStringLiteral("李四")});
}

void MasterdataPeopleTest::newStaffNeverInheritsIdOrRights()
{
    addStaff(QStringLiteral("张三"));
    const QString last = addStaff(QStringLiteral("李四"));
    const int lastId = staffId(last);
    QVERIFY(users::assignPassword(*db_, last, QStringLiteral("管理人员"), QStringLiteral("pw")));
    userrights::save(*db_, lastId, {{56, true}});
    QVERIFY(staff::remove(*db_, last));

    const QString next = addStaff(QStringLiteral("王五"));
    // With ZY000001 and ZY000002 used and ZY000002 deleted, the newcomer gets ZY000003 and not the
    // freed number.
    QCOMPARE(next, QStringLiteral("ZY000003"));
    // A strictly larger ID means that no rights row keyed by the old ID could attach to the
    // newcomer.
    QVERIFY(staffId(next) > lastId);
    QCOMPARE(testdb::count(*db_, QStringLiteral("UserPromis"), QStringLiteral("UserID = :id"), {{"id", staffId(next)}}), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("users"), QStringLiteral("bianhao = :no"), {{"no", next}}), 0);

    // Logged in, the newcomer holds none of the deleted member's rights.
    QVERIFY(users::assignPassword(*db_, next, QStringLiteral("管理人员"), QStringLiteral("pw")));
    // Logging in by name through the DataModule makes CheckRight judge the newcomer's own rights.
    QVERIFY(users::logIn(*dm_, QStringLiteral("王五"), QStringLiteral("pw")));
    QVERIFY(!dm_->CheckRight(QStringLiteral("客户销售单据")));
}

CHENGYAN_DB_TEST_MAIN(MasterdataPeopleTest)
#include "test_masterdata_people.moc"
