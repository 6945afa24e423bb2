// The customer and staff windows as a person uses them, on SQLite.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "workbench/open_documents.h"
#include "shop/users.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "masterdata/customer_list_window.h"
#include "masterdata/staff_list_window.h"
#include "masterdata/customer_window.h"
#include "masterdata/customers.h"
#include "masterdata/staff.h"
#include "masterdata/staff_window.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// A document window as far as the pickers see it.
class TestDocument : public documents::OpenDocument {
public:
    explicit TestDocument(documents::Kind kind, QString refusal = {})
        : kind_(kind), refusal_(std::move(refusal)), registration_(this) {}
    documents::Kind documentKind() const override { return kind_; }
    // A non-empty refusal fails every hand-over with that text and records nothing. Otherwise the
    // choice is appended to taken.
    Outcome takeStaff(const documents::StaffChoice& staff) override
    {
        if (!refusal_.isEmpty())
            return Outcome::failure(refusal_);
        taken << staff;
        return Outcome::success();
    }
    QList<documents::StaffChoice> taken;

private:
    documents::Kind kind_;
    QString refusal_;
    documents::Registration registration_;
};

// Matches the action text exactly, including padding spaces such as those in "  新增  ". QFAIL
// returns from this helper only, so the calling test carries on after the failure is recorded.
void triggerTool(kit::ListWindow& list, const QString& text)
{
    for (QAction* a : list.toolBar().actions())
        if (a->text() == text) {
            a->trigger();
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no tool ") + text));
}

QStringList toolTexts(kit::ListWindow& list)
{
    QStringList texts;
    for (QAction* a : list.toolBar().actions())
        texts << a->text();
    return texts;
}

// Separators become "-", so the expected lists show where the menu is divided.
QStringList menuTexts(kit::Grid& grid)
{
    QStringList texts;
    for (QAction* a : grid.contextMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// A person's double-click: press and release, then the second press.
void doubleClickRow(kit::Grid& grid, int row)
{
    const QPoint at = grid.visualRect(grid.model()->index(row, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
}

// A picker that failed to close must not leave the test waiting.
void closeIfOpen(QWidget* list)
{
    // reject closes the picker with a rejected result, so the modal call that opened it returns.
    if (list->isVisible())
        qobject_cast<QDialog*>(list)->reject();
}

// Linear search of the model's 编号 column. It returns -1 when no row matches.
int rowOf(kit::ListWindow& list, const QString& number)
{
    for (int r = 0; r < list.model().rowCount(); ++r)
        if (list.model().value(r, QStringLiteral("编号")).toString() == number)
            return r;
    return -1;
}

} // namespace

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

    void customerListLeavesOutTheWalkInCustomer();
    void staffListLayout();
    void emptyListAnswers_data();
    void emptyListAnswers();
    void customerAddedAndEditedFromTheList();
    void customerDeletedFromTheList();
    void staffDeletedFromTheList();
    void printing_data();
    void printing();
    void commandsOpenTheLists();
    void staffPickerHandsTheRowToTheDocument();
    void staffPickerFollowsTheCheckOrder();
    void staffPickerRefusalKeepsTheListOpen();
    void staffListWithoutDocumentEdits();

private:
    std::unique_ptr<kit::ListWindow> openList(const QString& which);
    template <typename W>
    static QLineEdit* line(W& w, const char* name) { return w.template findChild<QLineEdit*>(QString::fromLatin1(name)); }
    static void type(QWidget* field, const QString& text);
    void addCustomer(const QString& name);
    void addStaff(const QString& name);

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    std::unique_ptr<RecordingMessages> messages_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
};

// The clock is fixed so that the printed date text in printing() is predictable. The user name and
// category are both the administrator's, so rights checks pass unless a test changes the category.
void PeopleWindowsTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // messages_ records every box the windows show and answers questions from its answers queue,
    // and the tests read both.
    messages_ = std::make_unique<RecordingMessages>();
    dm_->setClock([] { return QDate(2006, 4, 5); });
    dm_->login().CompanyName = QStringLiteral("澄砚文具店");
    dm_->login().UserName = LoginContext::AdministratorName;
    dm_->login().UserCategory = LoginContext::AdministratorName;
    ctx_ = std::make_unique<AppContext>(AppContext{*dm_, dir_.path(), brand_, {}, openCommandByName});
}

// Reverse of creation: ctx_ is constructed from *dm_ and brand_, so it goes first.
void PeopleWindowsTest::cleanup()
{
    ctx_.reset();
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
    // Opening a new-customer window proposes a number, which creates the walk-in customer on this
    // empty database.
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
    // The initials are derived from the typed name as it arrives.
    QCOMPARE(line(w, "py")->text(), QStringLiteral("wjc"));
    QTest::keyClick(name, Qt::Key_Return); // Enter moves on
    QCOMPARE(QApplication::focusWidget(), line(w, "py"));
    QTest::keyClick(line(w, "py"), Qt::Key_End);
    // The cursor goes to the end and "x" is appended, so the stored initials are wjcx. Saving must
    // therefore take the field as edited rather than derive it again.
    QTest::keyClicks(line(w, "py"), QStringLiteral("x")); // the initials may be changed by hand
    // The surrounding spaces must be gone in the stored row.
    type(line(w, "qtlxfs"), QStringLiteral(" 王经理 "));
    type(w.findChild<QPlainTextEdit*>(QStringLiteral("bz")), QStringLiteral("老客户"));

    QSignalSpy saved(&w, &CustomerWindow::saved);
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), QStringLiteral("新增成功！"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(saved.count(), 1);
    // The saved signal carries the new customer's number as its first argument.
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
    // Counted after the window opened, because opening it may add the walk-in customer.
    const int before = testdb::count(*db_, QStringLiteral("khinfo"));
    type(line(w, "khmc"), typed);
    type(line(w, "lxdh"), QStringLiteral("123"));
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    // Exactly one message: the refusal, with no success box after it.
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), before);
    QVERIFY(w.isVisible()); // stays open for a correction
    // Focus returns to the name field so it can be corrected.
    QCOMPARE(QApplication::focusWidget(), line(w, "khmc"));
}

void PeopleWindowsTest::editCustomer_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("another customer's name") << QStringLiteral("李四") << QStringLiteral("修改成功！") << QStringLiteral("李四");
    QTest::newRow("walk-in name") << QStringLiteral("普通客户") << customers::DuplicateName << QStringLiteral("张三");
    // An empty QString commits nothing, so the cleared field stays empty.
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
    // The phone is written to both the database and the row handed to the window, so the window
    // shows it and any save must carry it back unchanged.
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

    // Cleared first, because a committed string is inserted at the cursor rather than replacing
    // the text.
    line(w, "khmc")->clear();
    type(line(w, "khmc"), newName);
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), message);
    QCOMPARE(customers::find(*db_, QStringLiteral("KH000002"))->name, storedName);
    // The phone survives in every row, on success and on refusal.
    QCOMPARE(customers::find(*db_, QStringLiteral("KH000002"))->phone, QStringLiteral("5551234"));
    // The dialog is accepted only on success, and on refusal it stays open.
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
    // Opening and giving up on a new-staff window leaves zyinfo empty, so proposing a staff number
    // wrote nothing.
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
    // One member already holds ZY000001 and there is no walk-in member, so the proposal is
    // ZY000002.
    QCOMPARE(line(w, "bh")->text(), QStringLiteral("ZY000002"));
    auto* sex = w.findChild<QComboBox*>(QStringLiteral("xb"));
    QCOMPARE(sex->count(), 2);
    QCOMPARE(sex->itemText(0), QStringLiteral("男"));
    QCOMPARE(sex->itemText(1), QStringLiteral("女"));
    // The sex combo starts with no selection, and a member may be saved that way.
    QCOMPARE(sex->currentText(), QString()); // may stay empty

    type(line(w, "xm"), QStringLiteral("张三丰"));
    QCOMPARE(line(w, "py")->text(), QStringLiteral("zsf"));
    line(w, "py")->setFocus();
    // Return in the initials field moves focus on to the sex combo.
    QTest::keyClick(line(w, "py"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), sex);
    sex->setCurrentIndex(1);
    // The ID card number is stored trimmed.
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
    // Existing "Tom" against typed "TOM": the duplicate check ignores case in the window too.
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
    // The count of 2 shows that the refused save added nothing.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zyinfo")), 2);
    QVERIFY(w.isVisible());
    QCOMPARE(QApplication::focusWidget(), line(w, "xm"));
}

void PeopleWindowsTest::editStaffKeepsNumberAndMayShareAName()
{
    addStaff(QStringLiteral("张三"));
    addStaff(QStringLiteral("李四"));
    staff::Member row = *staff::find(*db_, QStringLiteral("ZY000001"));
    // Changed only in the row handed to the window, not in the database. The combo must show it,
    // and the save must store it.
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
    // The initials follow the new name on edit as well.
    QCOMPARE(line(w, "py")->text(), QStringLiteral("ls"));
    QVERIFY(clickButton(&w, QStringLiteral("保存")));
    QCOMPARE(messages_->lastText(), QStringLiteral("修改成功！"));
    const auto m = staff::find(*db_, QStringLiteral("ZY000001"));
    QCOMPARE(m->name, QStringLiteral("李四"));
    QCOMPARE(m->sex, QStringLiteral("男"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("zyinfo")), 2);
}

// A window that is not exposed only logs a warning, so the test still runs its checks against it.
std::unique_ptr<kit::ListWindow> PeopleWindowsTest::openList(const QString& which)
{
    std::unique_ptr<kit::ListWindow> w;
    if (which == QLatin1String("customers"))
        w = std::make_unique<CustomerListWindow>(*ctx_);
    else
        w = std::make_unique<StaffListWindow>(*ctx_);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        qWarning("list not exposed");
    return w;
}

void PeopleWindowsTest::customerListLeavesOutTheWalkInCustomer()
{
    addCustomer(QStringLiteral("张三"));
    addCustomer(QStringLiteral("李四"));
    addCustomer(QStringLiteral("王五"));
    CustomerListWindow w(*ctx_);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("kehu_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("客户"));
    QCOMPARE(w.title(), QStringLiteral("客户资料管理"));
    QCOMPARE(toolTexts(w), (QStringList{"  新增  ", "  修改  ", "  删除  ", "打印", "导出…", "退出"}));
    QCOMPARE(w.editTool()->toolTip(), QStringLiteral("点击鼠标右键操作其他"));
    QCOMPARE(w.statusText(), QStringLiteral("提示：按回车键执行全文检索。"));
    QCOMPARE(menuTexts(w.grid()), (QStringList{"打开过虑栏", "关闭过虑栏", "-", "导出…", "-", "-", "查看销售明细", "客户收支情况"}));
    // Three rows, even though the walk-in customer also exists in khinfo.
    QCOMPARE(w.model().totalRows(), qint64(3));
    QCOMPARE(w.model().value(0, QStringLiteral("编号")).toString(), QStringLiteral("KH000002"));
    // Column 1 of the footer carries the total label, and column 0 carries the count.
    QCOMPARE(w.model().footerText(1), QStringLiteral("合计："));
    QVERIFY(w.model().footerText(0).contains(QLatin1Char('3')));
    // Column 6 is hidden and column 5 is not.
    QVERIFY(w.grid().isColumnHidden(6)); // 备注
    QVERIFY(!w.grid().isColumnHidden(5));

    // The search finds customers only; the walk-in customer never shows.
    w.searchBox()->setText(QStringLiteral("李"));
    QTest::keyClick(w.searchBox(), Qt::Key_Return);
    QCOMPARE(w.model().totalRows(), qint64(1));
    QCOMPARE(w.model().value(0, QStringLiteral("客户名称")).toString(), QStringLiteral("李四"));
    // Searching for the walk-in customer's initials must not bring it up; the list afterwards
    // holds the same three customers.
    w.searchBox()->setText(QStringLiteral("ptkh"));
    QTest::keyClick(w.searchBox(), Qt::Key_Return);
    QCOMPARE(w.model().totalRows(), qint64(3));
}

void PeopleWindowsTest::staffListLayout()
{
    addStaff(QStringLiteral("张三"));
    addStaff(QStringLiteral("李四"));
    StaffListWindow w(*ctx_);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("zhiyuan_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("职员"));
    QCOMPARE(w.title(), QStringLiteral("职员资料管理"));
    QCOMPARE(toolTexts(w), (QStringList{"  新增  ", "  修改  ", "  删除  ", "打印", "导出…", "退出"}));
    QVERIFY(w.toolBar().isVisible());
    // No document open: nothing to choose for.
    QCOMPARE(menuTexts(w.grid()), (QStringList{"打开过虑栏", "关闭过虑栏", "-", "导出…", "-"}));
    QCOMPARE(w.model().totalRows(), qint64(2));
    // The staff footer puts its label in column 2 and its count in column 1, one column to the
    // right of the customer list.
    QCOMPARE(w.model().footerText(2), QStringLiteral("合计："));
    QVERIFY(w.model().footerText(1).contains(QLatin1Char('2')));
    // Column 8 of the staff grid starts hidden.
    QVERIFY(w.grid().isColumnHidden(8));
}

void PeopleWindowsTest::emptyListAnswers_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    for (const char* list : {"customers", "staff"}) {
        // Each list gets three rows: edit, delete and double-click, with edit and double-click
        // sharing the same answer.
        QTest::addRow("%s edit", list) << list << QStringLiteral("  修改  ") << QStringLiteral("没有数据");
        QTest::addRow("%s delete", list) << list << QStringLiteral("  删除  ") << QStringLiteral("没有记录可供删除！");
        QTest::addRow("%s double-click", list) << list << QStringLiteral("double-click") << QStringLiteral("没有数据");
    }
}

void PeopleWindowsTest::emptyListAnswers()
{
    QFETCH(QString, list);
    QFETCH(QString, action);
    QFETCH(QString, message);
    // Ensures the walk-in customer exists, so the empty-list answer cannot depend on khinfo being
    // empty.
    customers::proposeNumber(*dm_); // the walk-in customer exists but is not listed
    auto w = openList(list);
    QCOMPARE(w->model().rowCount(), 0);
    // Closes any window that opens, and seen must stay empty.
    DialogScript script({[](QWidget* d) { d->close(); }}); // no window may open
    if (action == QLatin1String("double-click"))
        QTest::mouseDClick(w->grid().viewport(), Qt::LeftButton);
    else
        triggerTool(*w, action);
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), message);
    QVERIFY(script.seen.isEmpty());
}

void PeopleWindowsTest::customerAddedAndEditedFromTheList()
{
    // With the walk-in customer at KH000001, these become KH000002 and KH000003, and the added
    // customer becomes KH000004.
    addCustomer(QStringLiteral("张三"));
    addCustomer(QStringLiteral("李四"));
    CustomerListWindow w(*ctx_);
    w.show();

    DialogScript add({[&](QWidget* d) {
        type(d->findChild<QLineEdit*>(QStringLiteral("khmc")), QStringLiteral("王五"));
        clickButton(d, QStringLiteral("保存"));
    }});
    triggerTool(w, QStringLiteral("  新增  "));
    QCOMPARE(add.seen, QStringList{QStringLiteral("new_kh_frm")});
    QCOMPARE(messages_->lastText(), QStringLiteral("新增成功！"));
    // Three rows after the add shows that the list is read again after saving.
    QCOMPARE(w.model().totalRows(), qint64(3)); // read again

    w.grid().selectRow(rowOf(w, QStringLiteral("KH000003")));
    DialogScript edit({[&](QWidget* d) {
        auto* name = d->findChild<QLineEdit*>(QStringLiteral("khmc"));
        QCOMPARE(name->text(), QStringLiteral("李四"));
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("bh"))->text(), QStringLiteral("KH000003"));
        name->clear();
        // Another customer's name is accepted here because this is an edit.
        type(name, QStringLiteral("张三")); // another customer's name is accepted here
        clickButton(d, QStringLiteral("保存"));
    }});
    triggerTool(w, QStringLiteral("  修改  "));
    QCOMPARE(edit.seen, QStringList{QStringLiteral("edit_kh_frm")});
    QCOMPARE(messages_->lastText(), QStringLiteral("修改成功！"));
    QCOMPARE(w.model().value(rowOf(w, QStringLiteral("KH000003")), QStringLiteral("客户名称")).toString(),
             QStringLiteral("张三"));

    // A double-click on a row edits it as well.
    DialogScript again({[](QWidget* d) { clickButton(d, QStringLiteral("放弃")); }});
    // KH000004 is the customer added earlier through the list.
    doubleClickRow(w.grid(), rowOf(w, QStringLiteral("KH000004")));
    QCOMPARE(again.seen, QStringList{QStringLiteral("edit_kh_frm")});
}

void PeopleWindowsTest::customerDeletedFromTheList()
{
    // Numbers follow the walk-in customer at KH000001.
    addCustomer(QStringLiteral("有消费"));  // KH000002
    addCustomer(QStringLiteral("只付款"));  // KH000003
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, kehubianhao, chanpinbianhao) VALUES ('SF1', 'KH000002', 'CP1')"));
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, shijijine) VALUES ('KH000003', 10000)"));
    CustomerListWindow w(*ctx_);
    w.show();

    w.grid().selectRow(rowOf(w, QStringLiteral("KH000002")));
    triggerTool(w, QStringLiteral("  删除  "));
    // A blocked customer is refused outright, without a question box first.
    QCOMPARE(messages_->shown.size(), 1); // refused before any question
    QCOMPARE(messages_->lastText(), QStringLiteral("此客户已经发生消费，不能删除！"));

    w.grid().selectRow(rowOf(w, QStringLiteral("KH000003")));
    // A declined question leaves the customer in place.
    messages_->answers.enqueue(false);
    triggerTool(w, QStringLiteral("  删除  "));
    QCOMPARE(messages_->shown.last().kind, msg::Kind::Question);
    QCOMPARE(messages_->shown.last().title, QStringLiteral("询问：要删除此客户吗？"));
    QCOMPARE(messages_->shown.last().text, QStringLiteral("KH000003\n只付款"));
    QVERIFY(customers::find(*db_, QStringLiteral("KH000003")));

    // Selected again before the second attempt.
    w.grid().selectRow(rowOf(w, QStringLiteral("KH000003")));
    messages_->answers.enqueue(true);
    triggerTool(w, QStringLiteral("  删除  "));
    QCOMPARE(messages_->lastText(), QStringLiteral("删除成功！"));
    QVERIFY(!customers::find(*db_, QStringLiteral("KH000003")));
    // Only KH000002 is left in the list.
    QCOMPARE(w.model().totalRows(), qint64(1));
    // The payment row of the deleted customer stays.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 1);
}

void PeopleWindowsTest::staffDeletedFromTheList()
{
    // Numbers are assigned in creation order, as the trailing comments note.
    addStaff(QStringLiteral("经办人")); // ZY000001
    addStaff(QStringLiteral("收款员")); // ZY000002
    QVERIFY(users::assignPassword(*db_, QStringLiteral("ZY000002"), QStringLiteral("普通职员"), QStringLiteral("pw")));
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, zhiyuanbianhao, chanpinbianhao) VALUES ('SF1', 'ZY000001', 'CP1')"));
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, jingbanrenbianhao, shijijine) VALUES ('KH1', 'ZY000002', 1)"));
    StaffListWindow w(*ctx_);
    w.show();

    w.grid().selectRow(rowOf(w, QStringLiteral("ZY000001")));
    triggerTool(w, QStringLiteral("  删除  "));
    // The member who handled a sale is refused, and only that one message is shown.
    QCOMPARE(messages_->lastText(), QStringLiteral("此职员已经经办过客户的消费业务，不能删除！"));
    QCOMPARE(messages_->shown.size(), 1);

    w.grid().selectRow(rowOf(w, QStringLiteral("ZY000002")));
    triggerTool(w, QStringLiteral("  删除  "));
    // No answer was queued, yet the deletion goes ahead after the question.
    QCOMPARE(messages_->shown.at(1).title, QStringLiteral("询问：要删除此职员吗？"));
    QCOMPARE(messages_->shown.at(1).text, QStringLiteral("ZY000002\n收款员"));
    QCOMPARE(messages_->lastText(), QStringLiteral("删除成功！"));
    QCOMPARE(w.model().totalRows(), qint64(1));
    // The deleted member's login row is removed along with the member.
    QCOMPARE(testdb::count(*db_, QStringLiteral("users"), QStringLiteral("bianhao = 'ZY000002'")), 0);
}

void PeopleWindowsTest::printing_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("previewed");
    QTest::newRow("customers, clerk") << "customers" << "普通职员" << false;
    QTest::newRow("customers, manager") << "customers" << "管理人员" << true;
    QTest::newRow("staff, clerk") << "staff" << "普通职员" << false;
    QTest::newRow("staff, administrator") << "staff" << "系统管理员" << true;
}

void PeopleWindowsTest::printing()
{
    QFETCH(QString, list);
    QFETCH(QString, category);
    QFETCH(bool, previewed);
    addCustomer(QStringLiteral("张三"));
    addStaff(QStringLiteral("李四"));
    // The category decides whether printing opens a preview or refuses.
    dm_->login().UserCategory = category;
    auto w = openList(list);
    // Both list windows are used as masterdata::RegisterList here to reach report().
    auto* reg = static_cast<masterdata::RegisterList*>(w.get());
    const kit::Report r = reg->report();
    const bool customers = list == QLatin1String("customers");
    QCOMPARE(r.name, customers ? QStringLiteral("kh_list") : QStringLiteral("zy_list"));
    QCOMPARE(r.title, customers ? QStringLiteral("客户资料") : QStringLiteral("职员资料"));
    // Two texts are expected: the company name from init, and a print-date line built from the
    // clock fixed in init.
    QCOMPARE(r.texts.size(), 2);
    QCOMPARE(r.texts[0].object, customers ? QStringLiteral("Memo4") : QStringLiteral("Memo16"));
    QCOMPARE(r.texts[0].text, QStringLiteral("澄砚文具店"));
    QCOMPARE(r.texts[1].object, customers ? QStringLiteral("Memo9") : QStringLiteral("Memo17"));
    QCOMPARE(r.texts[1].text, QStringLiteral("打印日期：2006年4月5日"));
    // The report reads from the same model object that the list shows.
    QCOMPARE(r.source, static_cast<const kit::TableSource*>(&w->model()));

    // The preview is rejected straight away, so seen counts whether one opened.
    DialogScript preview({[](QWidget* d) { qobject_cast<QDialog*>(d)->reject(); }});
    triggerTool(*w, QStringLiteral("打印"));
    QCOMPARE(preview.seen.size(), previewed ? 1 : 0);
    if (previewed)
        QVERIFY(messages_->shown.isEmpty());
    else
        QCOMPARE(messages_->lastText(), QStringLiteral("您的权限不够，不能操作此项！"));
}

void PeopleWindowsTest::commandsOpenTheLists()
{
    for (const QString& caption : {QStringLiteral("客户资料"), QStringLiteral("职员资料")}) {
        bool maximized = false;
        // Records whether the list opened maximized, then closes it so runCaption returns.
        DialogScript script({[&](QWidget* w) {
            maximized = w->windowState().testFlag(Qt::WindowMaximized);
            w->close();
        }});
        QVERIFY(runCaption(*ctx_, caption, nullptr));
        QCOMPARE(script.seen, QStringList{caption == QStringLiteral("客户资料") ? QStringLiteral("kehu_frm")
                                                                           : QStringLiteral("zhiyuan_frm")});
        QVERIFY(maximized);
    }
    QVERIFY(messages_->shown.isEmpty());
}

void PeopleWindowsTest::staffPickerHandsTheRowToTheDocument()
{
    addStaff(QStringLiteral("张三"));
    addStaff(QStringLiteral("李四"));
    TestDocument payment(documents::Kind::CustomerPayment);
    // The opener is process-wide, so it is cleared again at the end of the test, and later tests
    // do not find it.
    documents::setStaffListOpener(openStaffPicker);
    DialogScript script({[&](QWidget* w) {
        auto* list = qobject_cast<StaffListWindow*>(w);
        QVERIFY(list);
        QCOMPARE(list->title(), QStringLiteral("选择职员"));
        QCOMPARE(list->findChild<QLabel*>(QStringLiteral("titlePanel"))->alignment() & Qt::AlignHCenter,
                 Qt::AlignHCenter);
        QCOMPARE(list->statusText(), QStringLiteral("双击鼠标左键或者单击鼠标右键点[选定]进行选择"));
        QVERIFY(!list->toolBar().isVisible());
        QVERIFY(!list->windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(menuTexts(list->grid()), (QStringList{"打开过虑栏", "关闭过虑栏", "-", "导出…", "-", "-", "选定"}));
        list->grid().selectRow(rowOf(*list, QStringLiteral("ZY000002")));
        list->chooseAction()->trigger();
        // Closes the picker if choosing did not, so the open call below returns either way.
        closeIfOpen(list);
    }});
    documents::openStaffList(*ctx_, nullptr, documents::PickerLook{});
    QCOMPARE(script.seen, QStringList{QStringLiteral("zhiyuan_frm")});
    QCOMPARE(payment.taken.size(), 1);
    QCOMPARE(payment.taken[0].number, QStringLiteral("ZY000002"));
    QCOMPARE(payment.taken[0].name, QStringLiteral("李四"));
    QVERIFY(messages_->shown.isEmpty());

    // A double-click chooses as well.
    DialogScript twice({[&](QWidget* w) {
        auto* list = static_cast<StaffListWindow*>(w);
        doubleClickRow(list->grid(), rowOf(*list, QStringLiteral("ZY000001")));
        closeIfOpen(list);
    }});
    documents::openStaffList(*ctx_, nullptr, documents::PickerLook{});
    // pending() of 0 means the scripted handler ran.
    QCOMPARE(twice.pending(), 0);
    QCOMPARE(payment.taken.size(), 2);
    QCOMPARE(payment.taken[1].number, QStringLiteral("ZY000001"));
    documents::setStaffListOpener({});
}

void PeopleWindowsTest::staffPickerFollowsTheCheckOrder()
{
    addStaff(QStringLiteral("张三"));
    // Opened in the reverse of the order in which they are asked.
    TestDocument returned(documents::Kind::CustomerReturn);
    TestDocument refund(documents::Kind::CashRefund);
    TestDocument sale(documents::Kind::SalesDocument);
    TestDocument purchase(documents::Kind::PurchaseDocument); // takes no staff from the list
    StaffListWindow w(*ctx_);
    w.show();
    // choose is called directly, with no modal loop. Only the sales document takes the member, and
    // the window ends accepted.
    w.choose();
    QCOMPARE(sale.taken.size(), 1);
    QVERIFY(refund.taken.isEmpty() && returned.taken.isEmpty() && purchase.taken.isEmpty());
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void PeopleWindowsTest::staffPickerRefusalKeepsTheListOpen()
{
    addStaff(QStringLiteral("张三"));
    TestDocument transfer(documents::Kind::AccountTransfer, QStringLiteral("单据已经保存，不能更改经办人"));
    StaffListWindow w(*ctx_);
    // With a picker look set and a document open, the double-click hands the row over instead of
    // opening the editor.
    w.setPickerLook({});
    w.show();
    doubleClickRow(w.grid(), 0);
    QCOMPARE(messages_->lastText(), QStringLiteral("单据已经保存，不能更改经办人"));
    // A refusal is shown as a message and the picker stays open for another choice.
    QVERIFY(w.isVisible());
    QVERIFY(transfer.taken.isEmpty());
}

void PeopleWindowsTest::staffListWithoutDocumentEdits()
{
    addStaff(QStringLiteral("张三"));
    StaffListWindow w(*ctx_);
    w.show();
    DialogScript script({[](QWidget* d) {
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("xm"))->text(), QStringLiteral("张三"));
        clickButton(d, QStringLiteral("放弃"));
    }});
    // With no document open, a double-click opens the member's edit window, and the list stays
    // open after the edit is given up.
    doubleClickRow(w.grid(), 0);
    QCOMPARE(script.seen, QStringList{QStringLiteral("edit_zy_frm")});
    QVERIFY(w.isVisible());
}

int main(int argc, char** argv)
{
    // Set before QApplication is constructed, so that the windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PeopleWindowsTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_people_windows.moc"
