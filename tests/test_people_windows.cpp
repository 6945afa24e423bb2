// The customer and staff windows as a person uses them, on SQLite.
#include "data/data_module.h"
#include "masterdata/customer_window.h"
#include "masterdata/customers.h"
#include "masterdata/staff.h"
#include "masterdata/staff_window.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class PeopleWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newCustomerTypedAndSaved();
    void newCustomerRefusals_data();
    void newCustomerRefusals();
    void editCustomer_data();
    void editCustomer();
    void giveUpWritesNothing();

    void newStaffTypedAndSaved();
    void newStaffRefusals_data();
    void newStaffRefusals();
    void editStaffKeepsNumberAndMayShareAName();

private:
    template <typename W>
    static QLineEdit* line(W& w, const char* name) { return w.template findChild<QLineEdit*>(QString::fromLatin1(name)); }
    static void type(QWidget* field, const QString& text);
    void addCustomer(const QString& name);
    void addStaff(const QString& name);

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    std::unique_ptr<RecordingMessages> messages_;
};

void PeopleWindowsTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    messages_ = std::make_unique<RecordingMessages>();
}

void PeopleWindowsTest::cleanup()
{
    messages_.reset();
    dm_.reset();
    db_.reset();
}

// Chinese text arrives from the input method as committed strings.
void PeopleWindowsTest::type(QWidget* field, const QString& text)
{
    field->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(field, &event);
}

void PeopleWindowsTest::addCustomer(const QString& name)
{
    customers::Customer c;
    c.name = name;
    QVERIFY(customers::create(*dm_, c));
}

void PeopleWindowsTest::addStaff(const QString& name)
{
    staff::Member m;
    m.name = name;
    QVERIFY(staff::create(*dm_, m));
}

void PeopleWindowsTest::newCustomerTypedAndSaved()
{
    CustomerWindow w(*dm_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("new_kh_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("新增"));
    // The walk-in customer came first and took KH000001.
    QCOMPARE(line(w, "bh")->text(), QStringLiteral("KH000002"));
    QVERIFY(line(w, "bh")->isReadOnly());
    QCOMPARE(customers::find(*db_, QStringLiteral("KH000001"))->name, QStringLiteral("普通客户"));

    QLineEdit* name = line(w, "khmc");
    type(name, QStringLiteral("文具城"));
    QCOMPARE(line(w, "py")->text(), QStringLiteral("wjc"));
    QTest::keyClick(name, Qt::Key_Return); // Enter moves on
    QCOMPARE(QApplication::focusWidget(), line(w, "py"));
    QTest::keyClick(line(w, "py"), Qt::Key_End);
    QTest::keyClicks(line(w, "py"), QStringLiteral("x")); // the initials may be changed by hand
    type(line(w, "qtlxfs"), QStringLiteral(" 王经理 "));
    type(w.findChild<QPlainTextEdit*>(QStringLiteral("bz")), QStringLiteral("老客户"));

    QSignalSpy saved(&w, &CustomerWindow::saved);
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), QStringLiteral("新增成功！"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("KH000002"));
    const auto c = customers::find(*db_, QStringLiteral("KH000002"));
    QVERIFY(c);
    QCOMPARE(c->name, QStringLiteral("文具城"));
    QCOMPARE(c->initials, QStringLiteral("wjcx"));
    QCOMPARE(c->otherContact, QStringLiteral("王经理"));
    QCOMPARE(c->memo, QStringLiteral("老客户"));
}

void PeopleWindowsTest::newCustomerRefusals_data()
{
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("   ") << customers::NameRequired;
    QTest::newRow("duplicate") << QStringLiteral("张三") << QStringLiteral("张三") << customers::DuplicateName;
    QTest::newRow("letter case") << QStringLiteral("abc") << QStringLiteral("ABC") << customers::DuplicateName;
    QTest::newRow("walk-in name") << QString() << QStringLiteral("普通客户") << customers::DuplicateName;
}

void PeopleWindowsTest::newCustomerRefusals()
{
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    if (!existing.isEmpty())
        addCustomer(existing);
    CustomerWindow w(*dm_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int before = testdb::count(*db_, QStringLiteral("khinfo"));
    type(line(w, "khmc"), typed);
    type(line(w, "lxdh"), QStringLiteral("123"));
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), before);
    QVERIFY(w.isVisible()); // stays open for a correction
    QCOMPARE(QApplication::focusWidget(), line(w, "khmc"));
}

void PeopleWindowsTest::editCustomer_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("another customer's name") << QStringLiteral("李四") << QStringLiteral("修改成功！") << QStringLiteral("李四");
    QTest::newRow("walk-in name") << QStringLiteral("普通客户") << customers::DuplicateName << QStringLiteral("张三");
    QTest::newRow("empty") << QString() << customers::NameRequired << QStringLiteral("张三");
}

void PeopleWindowsTest::editCustomer()
{
    QFETCH(QString, newName);
    QFETCH(QString, message);
    QFETCH(QString, storedName);
    addCustomer(QStringLiteral("张三"));
    addCustomer(QStringLiteral("李四"));
    customers::Customer row = *customers::find(*db_, QStringLiteral("KH000002"));
    row.phone = QStringLiteral("5551234");
    db_->exec(QStringLiteral("UPDATE khinfo SET 联系电话 = :p WHERE 编号 = :n"), {{"p", row.phone}, {"n", row.number}});

    CustomerWindow w(*dm_, row);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("edit_kh_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("修改"));
    QCOMPARE(line(w, "bh")->text(), QStringLiteral("KH000002"));
    QVERIFY(line(w, "bh")->isReadOnly());
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("bhHint"))->text(), QStringLiteral("（编号不能修改）"));
    QCOMPARE(line(w, "lxdh")->text(), QStringLiteral("5551234"));

    line(w, "khmc")->clear();
    type(line(w, "khmc"), newName);
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), message);
    QCOMPARE(customers::find(*db_, QStringLiteral("KH000002"))->name, storedName);
    QCOMPARE(customers::find(*db_, QStringLiteral("KH000002"))->phone, QStringLiteral("5551234"));
    QCOMPARE(w.result() == QDialog::Accepted, message == QStringLiteral("修改成功！"));
}

void PeopleWindowsTest::giveUpWritesNothing()
{
    addCustomer(QStringLiteral("张三"));
    const customers::Customer row = *customers::find(*db_, QStringLiteral("KH000002"));
    {
        CustomerWindow w(*dm_, row);
        w.show();
        type(line(w, "khmc"), QStringLiteral("改名"));
        QVERIFY(clickButton(&w, QStringLiteral("放弃")));
        QVERIFY(!w.isVisible());
    }
    {
        StaffWindow w(*dm_);
        w.show();
        type(line(w, "xm"), QStringLiteral("新人"));
        QVERIFY(clickButton(&w, QStringLiteral("放弃")));
    }
    QCOMPARE(customers::find(*db_, QStringLiteral("KH000002"))->name, QStringLiteral("张三"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("zyinfo")), 0);
    QVERIFY(messages_->shown.isEmpty());
}

void PeopleWindowsTest::newStaffTypedAndSaved()
{
    addStaff(QStringLiteral("甲"));
    StaffWindow w(*dm_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("new_zy_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("新增职员资料"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("titlePanel"))->text(), QStringLiteral("职员资料"));
    QCOMPARE(line(w, "bh")->text(), QStringLiteral("ZY000002"));
    auto* sex = w.findChild<QComboBox*>(QStringLiteral("xb"));
    QCOMPARE(sex->count(), 2);
    QCOMPARE(sex->itemText(0), QStringLiteral("男"));
    QCOMPARE(sex->itemText(1), QStringLiteral("女"));
    QCOMPARE(sex->currentText(), QString()); // may stay empty

    type(line(w, "xm"), QStringLiteral("张三丰"));
    QCOMPARE(line(w, "py")->text(), QStringLiteral("zsf"));
    line(w, "py")->setFocus();
    QTest::keyClick(line(w, "py"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), sex);
    sex->setCurrentIndex(1);
    type(line(w, "sfzhm"), QStringLiteral(" 330102198001010011 "));
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), QStringLiteral("新增成功！"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    const auto m = staff::find(*db_, QStringLiteral("ZY000002"));
    QVERIFY(m);
    QCOMPARE(m->name, QStringLiteral("张三丰"));
    QCOMPARE(m->initials, QStringLiteral("zsf"));
    QCOMPARE(m->sex, QStringLiteral("女"));
    QCOMPARE(m->idCard, QStringLiteral("330102198001010011"));
}

void PeopleWindowsTest::newStaffRefusals_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << staff::NameRequired;
    QTest::newRow("duplicate") << QStringLiteral(" 张三 ") << staff::DuplicateName;
    QTest::newRow("letter case") << QStringLiteral("TOM") << staff::DuplicateName;
}

void PeopleWindowsTest::newStaffRefusals()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    addStaff(QStringLiteral("张三"));
    addStaff(QStringLiteral("Tom"));
    StaffWindow w(*dm_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    type(line(w, "xm"), typed);
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zyinfo")), 2);
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), line(w, "xm"));
}

void PeopleWindowsTest::editStaffKeepsNumberAndMayShareAName()
{
    addStaff(QStringLiteral("张三"));
    addStaff(QStringLiteral("李四"));
    staff::Member row = *staff::find(*db_, QStringLiteral("ZY000001"));
    row.sex = QStringLiteral("男");
    StaffWindow w(*dm_, row);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.objectName(), QStringLiteral("edit_zy_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("修改"));
    QVERIFY(line(w, "bh")->isReadOnly());
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("bhHint"))->text(), QStringLiteral("（编号不能修改）"));
    QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("xb"))->currentText(), QStringLiteral("男"));
    line(w, "xm")->clear();
    type(line(w, "xm"), QStringLiteral("李四"));
    QCOMPARE(line(w, "py")->text(), QStringLiteral("ls"));
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), QStringLiteral("修改成功！"));
    const auto m = staff::find(*db_, QStringLiteral("ZY000001"));
    QCOMPARE(m->name, QStringLiteral("李四"));
    QCOMPARE(m->sex, QStringLiteral("男"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("zyinfo")), 2);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PeopleWindowsTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_people_windows.moc"
