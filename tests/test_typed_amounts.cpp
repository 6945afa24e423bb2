// Money and quantity fields of the windows, typed into by keys: each keeps
// the text as typed, and its window's confirm step either takes that text
// as it stands or refuses it with the field's own message, writing nothing.
// (A field that dropped the keys it disliked once made "12.5" a labour fee
// of 125 and "-2" a line of 2.)
#include "workbench/app_context.h"
#include "shop/branding.h"
#include "data/data_module.h"
#include "funds/booking_dialogs.h"
#include "funds/funds.h"
#include "purchasing/purchase_return_window.h"
#include "purchasing/purchasing.h"
#include "sales/customer_return_window.h"
#include "sales/line_dialog_window.h"
#include "sales/sales_document_window.h"
#include "sales/settlement_window.h"
#include "sales/texts.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

namespace {
// Types texts key by key into money and quantity fields of six windows: the repair labour fee, a
// sale line, settlement, customer return, purchase return and booking. Then it runs each window's
// confirm step. One data-driven test picks the window from the prefix of its field column. For
// each window a helper opens it on the database that init seeds fresh for every row, types the
// text, and returns an Entered with the last message and the value kept or saved. The test
// requires the expected message or none, and compares values as numbers, so accepted rows show how
// each amount is stored, such as 12.5 in settlement saved as 125000.
const QDate Today(2024, 3, 5);
const QString Staff = QStringLiteral("ZY000001");
const QString Customer = QStringLiteral("KH000002");
const QString Product = QStringLiteral("CP000001");

// What one entry came to: the last message shown (empty when none) and the
// value the window kept or saved (empty when nothing).
struct Entered {
    QString message;
    QString value;
};
} // namespace

// Each helper builds its window on the stack, and init and cleanup run around every data row, so
// one row's entry never shows up in another's database.
class TypedAmountsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fieldsKeepTheTextAndConfirmTakesOrRefusesIt_data();
    void fieldsKeepTheTextAndConfirmTakesOrRefusesIt();

private:
    // Clears the field, types text by keys and checks it stands as typed.
    static void type(QLineEdit* field, const QString& text);
    // Reads the first column of the first row of sql; NULL or no row give an empty text, which the
    // test reads as nothing saved.
    QString saved(const QString& sql);
    Entered labourFee(const QString& text);
    Entered lineDialog(const QString& field, const QString& text);
    Entered settlement(const QString& text);
    Entered customerReturn(const QString& field, const QString& text);
    Entered purchaseReturn(const QString& field, const QString& text);
    Entered booking(const QString& text);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
    // Numbers of the cash account and the rent income item created in init, used by booking.
    QString cash_, rent_;
};

void TypedAmountsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->setClock([] { return Today; });
    LoginContext& l = dm_->login();
    l.UserNo = Staff;
    l.UserName = QStringLiteral("张三");
    // A manager login, so no window refuses for lack of rights before the field is checked.
    l.UserCategory = LoginContext::ManagerCategory;
    l.DefaultCustomerNo = Customer;
    l.DefaultCustomerName = QStringLiteral("王五");
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, {}});
    messages_ = std::make_unique<RecordingMessages>();
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, '王五')"), {{"no", Customer}});
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, '张三')"), {{"no", Staff}});
    // The product with barcode 6901, which customerReturn scans and the other helpers use by
    // number.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma, kucun, AvgPrice, cankaoshoujia, cptype) "
                             "VALUES (:no, '铅笔', '6901', 10, 10000, 500000, '计库存产品')"),
              {{"no", Product}});
    // addItem and addAccount return results that are dereferenced for the new numbers.
    rent_ = *funds::addItem(*dm_, {{}, QStringLiteral("房租收入"), QStringLiteral("fzsr"), funds::IncomeKind});
    cash_ = *funds::addAccount(*dm_, QStringLiteral("现金"));
}

void TypedAmountsTest::cleanup()
{
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

void TypedAmountsTest::type(QLineEdit* field, const QString& text)
{
    QVERIFY(field);
    field->setFocus();
    // Select all and Backspace clear the field by keys, as a user would, rather than through
    // setText.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    // A field that dropped or changed a key fails here, before confirm ever sees the text.
    QCOMPARE(field->text(), text);
}

QString TypedAmountsTest::saved(const QString& sql)
{
    const QVariant v = db_->scalar(sql);
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

Entered TypedAmountsTest::labourFee(const QString& text)
{
    sales::SalesDocumentWindow w(*ctx_, sales::Mode::Repair);
    w.show();
    type(w.findChild<QLineEdit*>(QStringLiteral("labourFee")), text);
    // Taken: settlement opens; leaving it keeps the document open.
    DialogScript script({[](QWidget* d) { d->close(); }});
    w.confirm();
    // A message means refused; the draft's fee is read only when no message was shown.
    Entered e{messages_->lastText(), {}};
    if (e.message.isEmpty())
        e.value = QString::number(w.draft().labourFee);
    return e;
}

Entered TypedAmountsTest::lineDialog(const QString& field, const QString& text)
{
    // A fresh sale draft each time; the dialog adds to draft.lines only when it takes the entry.
    sales::Draft draft = sales::newDraft(*dm_, sales::Mode::Sale);
    const auto product = sales::lineProduct(*db_, draft, Product);
    sales::LineDialog d(*ctx_, draft, *product);
    d.show();
    type(field == QLatin1String("price") ? d.priceField() : d.quantityField(), text);
    clickButton(&d, QStringLiteral("确定"));
    Entered e{messages_->lastText(), {}};
    if (!draft.lines.isEmpty())
        e.value = field == QLatin1String("price") ? draft.lines[0].price.toPlainString()
                                                  : QString::number(draft.lines[0].quantity);
    return e;
}

Entered TypedAmountsTest::settlement(const QString& text)
{
    sales::Draft draft = sales::newDraft(*dm_, sales::Mode::Sale);
    draft.customerNo = Customer;
    draft.customerName = QStringLiteral("王五");
    draft.staffNo = Staff;
    draft.staffName = QStringLiteral("张三");
    // One line at price 50 and quantity 1, so there is something to settle; if the line itself is
    // refused, its message is returned instead.
    if (const Outcome o = sales::addLine(*db_, draft, Product, QStringLiteral("50"), QStringLiteral("1")); !o)
        return {o.message(), {}};
    sales::SettlementDialog d(*dm_, draft);
    d.show();
    // The credit choice is checked before typing, since the amount field belongs to that choice.
    d.choice(sales::Settlement::Credit)->setChecked(true);
    type(d.amountField(sales::Settlement::Credit), text);
    clickButton(&d, QStringLiteral("确定"));
    // Worked: 12.5 typed is saved as 125000 in khjiaofei_m.
    return {messages_->lastText(), saved(QStringLiteral("SELECT shijijine FROM khjiaofei_m"))};
}

Entered TypedAmountsTest::customerReturn(const QString& field, const QString& text)
{
    sales::CustomerReturnWindow w(*ctx_);
    w.show();
    auto* barcode = w.findChild<QLineEdit*>(QStringLiteral("barcode"));
    // Scanning the barcode picks the product before the price and quantity fields are filled.
    QTest::keyClicks(barcode, QStringLiteral("6901"));
    QTest::keyClick(barcode, Qt::Key_Return);
    auto* price = w.findChild<QLineEdit*>(QStringLiteral("price"));
    auto* quantity = w.findChild<QLineEdit*>(QStringLiteral("quantity"));
    // Valid price 5 and quantity 1 are typed first, so only the field under test can be refused.
    type(price, QStringLiteral("5"));
    type(quantity, QStringLiteral("1"));
    type(field == QLatin1String("price") ? price : quantity, text);
    w.confirm();
    const QString message = messages_->lastText();
    // The done message counts as no message. The quantity is stored negative in xf and negated
    // back, so 2.5 returned reads 2.5, and a price of 7.25 reads 72500.
    return {message == sales::ReturnDoneMessage ? QString() : message,
            saved(field == QLatin1String("price") ? QStringLiteral("SELECT xiaoshoudanjia FROM xf")
                                                  : QStringLiteral("SELECT -xiaoshoushuliang FROM xf"))};
}

Entered TypedAmountsTest::purchaseReturn(const QString& field, const QString& text)
{
    // Opened on the product number directly, with no scan.
    purchasing::PurchaseReturnWindow w(*ctx_, Product);
    w.show();
    auto* price = w.findChild<QLineEdit*>(QStringLiteral("price"));
    auto* quantity = w.findChild<QLineEdit*>(QStringLiteral("quantity"));
    type(price, QStringLiteral("1"));
    type(quantity, QStringLiteral("1"));
    type(field == QLatin1String("price") ? price : quantity, text);
    w.confirm();
    const QString message = messages_->lastText();
    // The done message counts as no message; quantities must be whole here, so 2.5 is refused
    // while 3 is saved as 3.
    return {message == purchasing::ReturnDoneMessage ? QString() : message,
            saved(field == QLatin1String("price") ? QStringLiteral("SELECT jtjg FROM inout")
                                                  : QStringLiteral("SELECT shuliang FROM inout"))};
}

Entered TypedAmountsTest::booking(const QString& text)
{
    funds::BookingDialog d(*ctx_, funds::Direction::Income);
    d.show();
    d.setAccount(cash_, QStringLiteral("现金"));
    d.setItem(rent_, QStringLiteral("房租收入"));
    type(d.findChild<QLineEdit*>(QStringLiteral("amount")), text);
    // confirm reports success itself, so the message is read only on failure. Worked: 12.345 is
    // saved as 123450.
    const bool done = d.confirm();
    return {done ? QString() : messages_->lastText(), saved(QStringLiteral("SELECT jine FROM gongshizijin"))};
}

void TypedAmountsTest::fieldsKeepTheTextAndConfirmTakesOrRefusesIt_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: taken
    QTest::addColumn<QString>("value");   // what was kept or saved; empty: nothing
    // Each case gives the field's label, the typed text, the expected message, and the expected
    // value as text.
    const struct {
        const char* field;
        const char* text;
        QString message;
        const char* value;
    } cases[] = {
        // Whole yuan: a point is refused, not dropped.
        {"repair 维修工时费", "12.5", sales::LabourFeeMessage, ""},
        {"repair 维修工时费", "-2", sales::LabourFeeMessage, ""},
        {"repair 维修工时费", "30", {}, "30"},
        {"line 数量", "-2", sales::QuantityMessage, ""},
        {"line 数量", "2.5", {}, "2.5"},
        {"line 数量", "1,5", sales::QuantityMessage, ""},
        {"line 单价", "-3", sales::PriceMessage, ""},
        {"line 单价", "0.00005", sales::PriceMessage, ""},
        {"line 单价", "12.5", {}, "12.5"},
        {"settlement 本次付款", "-5", sales::AmountRangeMessage, ""},
        {"settlement 本次付款", "12.5a", sales::AmountMessage, ""},
        {"settlement 本次付款", "12.5", {}, "125000"},
        {"customer return 数量", "-2", sales::ReturnQuantityMessage, ""},
        {"customer return 数量", "2.5", {}, "2.5"},
        {"customer return 单价", "-5", sales::ReturnPriceMessage, ""},
        {"customer return 单价", "7.25", {}, "72500"},
        {"purchase return 数量", "2.5", purchasing::ReturnQuantityMessage, ""},
        {"purchase return 数量", "-2", purchasing::ReturnQuantityMessage, ""},
        {"purchase return 数量", "3", {}, "3"},
        {"purchase return 单价", "-1", purchasing::ReturnPriceMessage, ""},
        {"booking 金额", "-5", funds::AmountNotPositive, ""},
        {"booking 金额", "12.345", {}, "123450"},
        {"booking 金额", "1.2.3", funds::BadAmount, ""},
    };
    // Row names join field and text, such as repair 维修工时费 '12.5'.
    for (const auto& c : cases)
        QTest::addRow("%s '%s'", c.field, c.text) << QString::fromUtf8(c.field) << QString::fromUtf8(c.text) << c.message
                                                  << QString::fromUtf8(c.value);
}

void TypedAmountsTest::fieldsKeepTheTextAndConfirmTakesOrRefusesIt()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, value);
    Entered e;
    // Dispatch on the field column's prefix, where the line prefix carries a trailing space; a
    // field ending in 单价 means the price field, otherwise the quantity field, and anything
    // unmatched is booking.
    if (field.startsWith(QLatin1String("repair")))
        e = labourFee(text);
    else if (field.startsWith(QLatin1String("line ")))
        e = lineDialog(field.endsWith(QStringLiteral("单价")) ? QStringLiteral("price") : QStringLiteral("quantity"), text);
    else if (field.startsWith(QLatin1String("settlement")))
        e = settlement(text);
    else if (field.startsWith(QLatin1String("customer return")))
        e = customerReturn(field.endsWith(QStringLiteral("单价")) ? QStringLiteral("price") : QStringLiteral("quantity"), text);
    else if (field.startsWith(QLatin1String("purchase return")))
        e = purchaseReturn(field.endsWith(QStringLiteral("单价")) ? QStringLiteral("price") : QStringLiteral("quantity"), text);
    else
        e = booking(text);
    // A failed QVERIFY or QCOMPARE inside a helper only returns from that helper, so the failure
    // is caught here before the comparisons below.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(e.message, message);
    // With no expected value nothing may be kept or saved; otherwise values compare as numbers, so
    // texts such as 2.5 and 2.50 match.
    if (value.isEmpty())
        QVERIFY2(e.value.isEmpty(), qPrintable(e.value));
    else
        QCOMPARE(e.value.toDouble(), value.toDouble());
}

CHENGYAN_DB_GUI_TEST_MAIN(TypedAmountsTest)
#include "test_typed_amounts.moc"
