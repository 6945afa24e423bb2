// The counter-sale windows driven by keys: the number dialog, scanner
// bursts against slow typing, a whole sale with an offline printer and a
// reprint, and the administrator kept out.
#include "workbench/app_context.h"
#include "shop/branding.h"
#include "app/commands.h"
#include "data/data_module.h"
#include "pos/checkout_dialog.h"
#include "pos/number_dialog.h"
#include "pos/pos_settings_window.h"
#include "pos/pos_window.h"
#include "pos/sales_query_window.h"
#include "pos/receipt_sink.h"
#include "pos_capture.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using namespace pos;

namespace {
// A fixed day for the data module's clock, so the sale number and any dates the windows write are
// the same on every run.
const QDate Today(2026, 12, 13);
}

// Drives the point-of-sale windows only through keys, clicks and the dialogs they open, then
// checks both the draft sale and the rows written to the temporary database.
class PosWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void numberDialog_data();
    void numberDialog();
    void scannerBurstsAndSlowTyping();
    void wholeSaleByKeys();
    void administratorIsRefused();

private:
    void addProduct(const QString& no, const QString& barcode, const QString& price);
    void scan(QWidget* box, const QString& code);
    void typeSlowly(QWidget* box, Qt::Key key);

    // Members are declared so that each later one refers to an earlier one; cleanup() destroys
    // them in the reverse order.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
};

// Each test gets a fresh database holding two products, with stock 10 each, and a clerk who has
// the sale right. The second product's barcode starts with the letters C and D, which are also
// window commands when typed slowly.
void PosWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->setClock([] { return Today; });
    LoginContext& l = dm_->login();
    l.UserCategory = LoginContext::ClerkCategory;
    l.UserName = QStringLiteral("张三");
    l.UserNo = QStringLiteral("ZY000001");
    l.CompanyName = QStringLiteral("澄砚文具");
    l.DefaultCustomerNo = QStringLiteral("KH000001");
    dm_->rights().add(QStringLiteral("pos销售"), true);
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    addProduct("CP1", "6901", "9.99");
    addProduct("CP2", "CD6909", "5");
}

// Resets in reverse order of dependence: the context refers to the data module, the data module to
// the database, and the database's files live in the temporary directory.
void PosWindowsTest::cleanup()
{
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

void PosWindowsTest::addProduct(const QString& no, const QString& barcode, const QString& price)
{
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma, cankaoshoujia, kucun) "
                             "VALUES (:no, :name, :code, :price, 10)"),
              {{"no", no}, {"name", QStringLiteral("货品") + no}, {"code", barcode},
               {"price", Money::parse(price)->toVariant()}});
}

// A scanner: every key at once, then Enter.
void PosWindowsTest::scan(QWidget* box, const QString& code)
{
    QTest::keyClicks(box, code);
    QTest::keyClick(box, Qt::Key_Return);
}

// A person: the key, then a pause longer than any scanner leaves.
void PosWindowsTest::typeSlowly(QWidget* box, Qt::Key key)
{
    // Waits three scan gaps on each side of the key, so the window cannot join this key to a burst
    // before or after it.
    QTest::qWait(PosWindow::ScanGapMs * 3);
    QTest::keyClick(box, key);
    QTest::qWait(PosWindow::ScanGapMs * 3);
}

// The mode column packs two facts: the dialog mode times two, plus one when 确定 is clicked instead
// of pressing Enter. For example, {1, "99"} clicked gives 3, which the test splits into mode 3 / 2
// = 1 and button 3 % 2 = 1. The cases are: mode 0 takes any non-zero integer; mode 1 takes only 2
// to 99; mode 2 takes negatives and decimals but not zero.
void PosWindowsTest::numberDialog_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const struct {
        int mode;
        const char* text;
        bool accepted;
    } cases[] = {{0, "3", true},   {0, "-3", true},   {0, "0", false},  {0, "abc", false}, {1, "1", false},
                 {1, "2", true},   {1, "99", true},   {1, "100", false}, {1, "150", false}, {1, "-20", false},
                 {2, "0.00", false}, {2, "-5", true}, {2, "12.5", true}};
    for (const auto& c : cases)
        for (const bool byButton : {false, true})
            QTest::addRow("mode %d \"%s\" %s", c.mode, c.text, byButton ? "确定" : "Enter")
                << (c.mode * 2 + (byButton ? 1 : 0)) << QString::fromUtf8(c.text) << c.accepted;
}

void PosWindowsTest::numberDialog()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    // The dialog opens on "7", and that text must be fully selected, so typing replaces it.
    NumberDialog d(NumberMode(mode / 2), QStringLiteral("7"), QString());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.edit()->selectedText(), QStringLiteral("7"));
    d.edit()->setText(text);
    if (mode % 2)
        QVERIFY(clickButton(&d, QStringLiteral("确定(&Y)")));
    else
        QTest::keyClick(d.edit(), Qt::Key_Return);
    // An accepted value closes the dialog. A refused one leaves it open for another try, whichever
    // way it was confirmed.
    QCOMPARE(d.result() == QDialog::Accepted, accepted);
    QCOMPARE(d.isVisible(), !accepted);
}

void PosWindowsTest::scannerBurstsAndSlowTyping()
{
    PosWindow w(*ctx_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* box = w.findChild<QLineEdit*>(QStringLiteral("barcodeEdit"));
    QVERIFY(box);
    // Input methods must be off on the barcode box, so each key reaches the window as a plain key
    // event.
    QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled));
    box->setFocus();

    // Letters in a burst are a barcode, not the commands C and D.
    scan(box, QStringLiteral("CD6909"));
    QCOMPARE(w.draft().size(), 1);
    QCOMPARE(w.draft().lines()[0].barcode, QStringLiteral("CD6909"));
    // Scanning a code that is already on the sale raises that line's quantity instead of adding a
    // line, so two scans of 6901 give one line with quantity 2.
    scan(box, QStringLiteral("6901"));
    scan(box, QStringLiteral("6901"));
    QCOMPARE(w.draft().size(), 2);
    QCOMPARE(w.draft().lines()[1].quantity, 2);

    // An unknown code adds nothing, not even the first product of a list.
    scan(box, QStringLiteral("ZZ999"));
    QCOMPARE(messages_->lastText(), NotFoundMessage);
    QCOMPARE(w.draft().size(), 2);

    // The same letters typed slowly are commands: D deletes the current
    // line, C clears the sale.
    box->clear();
    // The box is cleared first, so the only thing left to check is that the command letter itself
    // is not left behind in it.
    typeSlowly(box, Qt::Key_D);
    QCOMPARE(w.draft().size(), 1);
    QVERIFY(box->text().isEmpty());
    typeSlowly(box, Qt::Key_C);
    QVERIFY(w.draft().isEmpty());

    // S switches return mode: a scan then takes one back.
    typeSlowly(box, Qt::Key_S);
    QVERIFY(w.draft().returnMode());
    scan(box, QStringLiteral("6901"));
    QCOMPARE(w.draft().lines()[0].quantity, -1);
    // Z leaves return mode, and the draft is empty again afterwards.
    typeSlowly(box, Qt::Key_Z);
    QVERIFY(!w.draft().returnMode());
    QVERIFY(w.draft().isEmpty());
}

void PosWindowsTest::wholeSaleByKeys()
{
    // The receipt printer points at a local port with nothing listening, so printing after
    // checkout fails to connect.
    PrintSettings s;
    s.printer = QStringLiteral("tcp://127.0.0.1:%1").arg(LoopbackPrinter::closedPort());
    s.title1 = QStringLiteral("澄砚文具");
    QVERIFY(savePrintSettings(dir_->path(), s).ok());

    PosWindow w(*ctx_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* box = w.findChild<QLineEdit*>(QStringLiteral("barcodeEdit"));
    box->setFocus();
    scan(box, QStringLiteral("6901"));
    scan(box, QStringLiteral("6901"));

    QString changeShown;
    DialogScript script;
    // The line's amount becomes 80 percent of 2 × 9.99 = 19.98, which is 15.984. The line keeps
    // three decimals, while the amount due is shown with two.
    script.then([](QWidget* d) { // W: 80 percent paid on the line
        auto* e = d->findChild<QLineEdit*>(QStringLiteral("numberEdit"));
        e->setText(QStringLiteral("80"));
        QTest::keyClick(e, Qt::Key_Return);
    });
    typeSlowly(box, Qt::Key_W);
    // QTRY_COMPARE keeps polling until the script has handled its dialog, because the dialog may
    // open after the key event returns.
    QTRY_COMPARE(script.pending(), 0);
    QCOMPARE(w.draft().lines()[0].amount.toPlainString(), QStringLiteral("15.984"));

    // The first Enter in the tendered box works out the change: 100 − 15.98 = 84.02. The change is
    // read before the second Enter, on whichever widget has focus, finishes the checkout.
    script.then([&](QWidget* d) { // checkout: 100 tendered, Enter, Enter
        QCOMPARE(d->objectName(), QStringLiteral("pos_hj_frm"));
        auto* due = d->findChild<QLineEdit*>(QStringLiteral("dueEdit"));
        QCOMPARE(due->text(), QStringLiteral("15.98"));
        auto* tendered = d->findChild<QLineEdit*>(QStringLiteral("tenderedEdit"));
        QCOMPARE(d->focusWidget(), tendered);
        tendered->setText(QStringLiteral("100"));
        QTest::keyClick(tendered, Qt::Key_Return);
        changeShown = d->findChild<QLineEdit*>(QStringLiteral("changeEdit"))->text();
        QTest::keyClick(d->focusWidget(), Qt::Key_Return);
    });
    QTest::keyClick(box, Qt::Key_Return); // Enter on an empty box checks out
    QTRY_COMPARE(script.pending(), 0);
    QCOMPARE(changeShown, QStringLiteral("84.02"));

    // Saved though the printer is off, and said so.
    QCOMPARE(testdb::count(*db_, "xf"), 1);
    // Two units of CP1 were sold, so its stock of 10 falls to 8.
    QCOMPARE(db_->scalar("SELECT kucun FROM spinfo WHERE bianhao = 'CP1'").toDouble(), 8.0);
    QCOMPARE(Money::fromVariant(db_->scalar("SELECT bdss FROM xf")).toPlainString(), QStringLiteral("15.98"));
    // The failed print must come after the save, not instead of it. The message is printed on
    // failure so the actual text can be seen.
    QVERIFY2(messages_->lastText().startsWith(PrintErrorPrefix + cannotConnectMessage(s.printer)),
             qPrintable(messages_->lastText()));
    QVERIFY(w.draft().isEmpty());
    const QString number = db_->scalar("SELECT luishuihao FROM xf").toString();
    // The sale number comes from the fixed clock plus a sequence that starts at 1, so the first
    // sale of the run has a known number.
    QCOMPARE(number, QStringLiteral("SF261213000001"));

    // F8 prints the same receipt once the printer is back.
    LoopbackPrinter printer;
    s.printer = QStringLiteral("tcp://127.0.0.1:%1").arg(printer.port());
    QVERIFY(savePrintSettings(dir_->path(), s).ok());
    // F8 must show no new message. The reprint succeeds silently against the listening printer.
    const int shown = int(messages_->shown.size());
    QTest::keyClick(box, Qt::Key_F8);
    QCOMPARE(int(messages_->shown.size()), shown);
    const QByteArray bytes = printer.take();
    // The bytes the printer receives are exactly the window's last printed receipt, and that
    // receipt carries the saved sale number.
    QCOMPARE(bytes, w.printer().last());
    QVERIFY(bytes.contains(number.toLatin1()));
    QVERIFY(bytes.contains(QByteArray("\r\n\n")));

    // The next sale starts at once.
    scan(box, QStringLiteral("CD6909"));
    QCOMPARE(w.draft().size(), 1);

    // Esc asks before leaving.
    messages_->answers.enqueue(false);
    QTest::keyClick(box, Qt::Key_Escape);
    QCOMPARE(messages_->lastText(), ExitQuestion);
    QVERIFY(w.isVisible());
    messages_->answers.enqueue(true);
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

// Both ways into the sale, the direct start and the "pos" caption, must refuse the administrator
// with the same message. Clearing the shown list between them proves that the second refusal is
// produced by runCaption itself.
void PosWindowsTest::administratorIsRefused()
{
    LoginContext& l = dm_->login();
    l.UserCategory = LoginContext::AdministratorName;
    l.UserName = LoginContext::AdministratorName;
    startPosSale(*ctx_, nullptr);
    QCOMPARE(messages_->lastText(), PosAdminMessage);
    messages_->shown.clear();
    // runCaption still returns true: the caption is recognised even though the sale is refused.
    QVERIFY(runCaption(*ctx_, QStringLiteral("pos"), nullptr));
    QCOMPARE(messages_->lastText(), PosAdminMessage);
    // Neither refusal may leave a modal window active.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
            !QApplication::activeModalWidget());
}

CHENGYAN_DB_GUI_TEST_MAIN(PosWindowsTest)
#include "test_pos_windows.moc"
