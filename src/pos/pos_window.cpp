/*
 * Runs the counter sale screen. draft_ holds the lines, and each change to it is followed by
 * refresh(), which rebuilds the grid and totals. eventFilter sends keys from the barcode field,
 * the fuzzy field and the grid to their handlers. In the barcode field a lone ASCII letter is held
 * for ScanGapMs and run as a command only if no key follows; faster letters count as scanned text.
 * The fuzzy field fills a product list shown beneath it. Checkout goes through CheckoutDialog,
 * whose confirm callback records the sale, prints it and empties the draft.
 */
#include "pos/pos_window.h"

#include "pos/checkout_dialog.h"
#include "pos/number_dialog.h"
#include "pos/pos_settings_window.h"
#include "pos/sales_query_window.h"
#include "workbench/app_context.h"
#include "data/data_module.h"
#include "kit/report_printer.h"
#include "pos/pos_invoice.h"
#include "pos/receipt_sink.h"
#include "pos/window_parts.h"
#include "pos/window_texts.h"
#include "kit/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QPrinter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pos {

PosWindow::PosWindow(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("pos_frm"));
    const LoginContext& login = ctx_.dm.login();
    const QString title = login.CompanyName + QStringLiteral("ＰＯＳ销售终端");
    setWindowTitle(title);
    auto* lay = new QVBoxLayout(this);
    auto* titleLabel = heading(title, this, 18);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    titleLabel->setStyleSheet(QStringLiteral("background:#2f5d8a; color:white; padding:6px;"));
    lay->addWidget(titleLabel);

    auto* row = new QHBoxLayout;
    QFont big = font();
    big.setPointSize(14);
    barcode_ = new QLineEdit(this);
    barcode_->setObjectName(QStringLiteral("barcodeEdit"));
    barcode_->setFont(big);
    // The input method is off, so every keystroke reaches barcodeKey as a plain key press.
    barcode_->setAttribute(Qt::WA_InputMethodEnabled, false);
    fuzzy_ = new QLineEdit(this);
    fuzzy_->setObjectName(QStringLiteral("fuzzyEdit"));
    fuzzy_->setFont(big);
    fuzzy_->setToolTip(QStringLiteral("相关快捷键   改数量 F11 结帐 F12"));
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("numberEdit"));
    // Shows the proposed serial number; it is read-only and never takes focus.
    number_->setReadOnly(true);
    number_->setFont(big);
    number_->setFocusPolicy(Qt::NoFocus);
    auto labelFor = [&](const QString& t, QWidget* w) {
        auto* l = new QLabel(t, this);
        l->setFont(big);
        l->setBuddy(w);
        row->addWidget(l);
        row->addWidget(w, 1);
    };
    labelFor(QStringLiteral("条码F6"), barcode_);
    labelFor(QStringLiteral("模糊查找F4"), fuzzy_);
    labelFor(QStringLiteral("流水号："), number_);
    lay->addLayout(row);

    grid_ = new QTableWidget(0, 8, this);
    grid_->setObjectName(QStringLiteral("lineGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("条形码"), QStringLiteral("商品名称"), QStringLiteral("单位"),
                                      QStringLiteral("单价"), QStringLiteral("折扣"), QStringLiteral("折后单价"),
                                      QStringLiteral("数量"), QStringLiteral("小计")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid_->setColumnWidth(0, 150);
    grid_->verticalHeader()->setVisible(false);
    QFont gridFont = font();
    gridFont.setPointSize(12);
    grid_->setFont(gridFont);
    lay->addWidget(grid_, 1);
    // The label is a child of the grid's viewport so it sits over the empty table; refresh shows
    // it only when there are no lines.
    empty_ = new QLabel(QStringLiteral("没有数据"), grid_->viewport());
    empty_->setObjectName(QStringLiteral("emptyLabel"));
    empty_->setStyleSheet(QStringLiteral("color:gray;"));
    empty_->move(12, 12);
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("totalsLabel"));
    totals_->setFont(big);
    totals_->setAlignment(Qt::AlignRight);
    lay->addWidget(totals_);

    auto* legend = new QLabel(QStringLiteral(
        "数量 [N]   单价 [P]   结帐 [A]   优惠 [W]   删一行 [D]   清空 [C]   确认 [Enter]   整单折扣 [E]\n"
        "退货模式 [S]   学习模式 [T]   正常销售 [Z]   退出 [Esc]   光标 [F6]   销售查询 [F7]   重打小票 [F8]   "
        "小票设计 [F10]   小票设置 [F9]"), this);
    legend->setObjectName(QStringLiteral("legendLabel"));
    legend->setStyleSheet(QStringLiteral("color:#2f5d8a;"));
    lay->addWidget(legend);

    auto* status = new QHBoxLayout;
    auto* op = new QLabel(this);
    // The operator label, like staffNo_ below, stays empty for the administrator name.
    if (login.UserName != LoginContext::AdministratorName)
        op->setText(QStringLiteral("操作员：") + login.UserName);
    mode_ = new QLabel(this);
    mode_->setObjectName(QStringLiteral("modeLabel"));
    clock_ = new QLabel(this);
    auto* brand = new QLabel(ctx_.brand.info.company(), this);
    status->setSpacing(24);
    status->addWidget(op);
    status->addWidget(mode_);
    status->addWidget(clock_);
    status->addStretch();
    status->addWidget(brand);
    lay->addLayout(status);

    // The search list is a child widget that never takes focus, so typing stays in fuzzy_ while
    // Up, Down and Enter drive it from fuzzyKey; placeSearch positions it.
    search_ = new QTableWidget(0, 5, this);
    search_->setObjectName(QStringLiteral("searchList"));
    search_->setWindowTitle(QStringLiteral("货品搜索"));
    search_->setAccessibleName(QStringLiteral("货品搜索"));
    search_->setHorizontalHeaderLabels({QStringLiteral("条码"), QStringLiteral("品名"), QStringLiteral("拼音简码"),
                                        QStringLiteral("型号"), QStringLiteral("规格")});
    search_->setSelectionBehavior(QAbstractItemView::SelectRows);
    search_->setSelectionMode(QAbstractItemView::SingleSelection);
    search_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    search_->setFocusPolicy(Qt::NoFocus);
    search_->verticalHeader()->setVisible(false);
    search_->horizontalHeader()->setStretchLastSection(true);
    search_->resize(620, 260);
    search_->hide();

    // Key presses on these three widgets go to barcodeKey, fuzzyKey and commonKey through
    // eventFilter.
    barcode_->installEventFilter(this);
    fuzzy_->installEventFilter(this);
    grid_->installEventFilter(this);
    connect(fuzzy_, &QLineEdit::textChanged, this, &PosWindow::updateSearch);

    // When the timer fires, no key followed the held letter within ScanGapMs, so the letter runs
    // as a command. pending_ is emptied before the commands run, so nothing they trigger can flush
    // the same letter into the barcode field.
    pendingTimer_.setSingleShot(true);
    pendingTimer_.setInterval(ScanGapMs);
    connect(&pendingTimer_, &QTimer::timeout, this, [this] {
        const QString p = pending_;
        pending_.clear();
        for (QChar c : p)
            letterCommand(c);
    });
    connect(&clockTimer_, &QTimer::timeout, this,
            [this] { clock_->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))); });
    clockTimer_.start(1000);
    // Set at once so the clock is not blank for the first second.
    clock_->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    // Registers a shortcut that works anywhere in the window: Ctrl+B switches to return mode and
    // Ctrl+L to practice mode, each keeping the other flag.
    auto anywhere = [this](const QKeySequence& k, auto fn) {
        auto* a = new QAction(this);
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, fn);
        addAction(a);
    };
    anywhere(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { setModes(true, draft_.practiceMode()); });
    anywhere(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { setModes(draft_.returnMode(), true); });

    // group_ goes into every checkout request and is replaced by the group each successful
    // checkout returns.
    group_ = openTill(ctx_.dm.db(), ctx_.dm.today());
    if (login.UserName != LoginContext::AdministratorName)
        staffNo_ = login.UserNo;
    // Sets the mode label and draws the empty grid and totals.
    setModes(false, false);
    showNumber();
    // Sized to the screen's work area, frame included.
    if (const QScreen* s = screen())
        resize(s->availableGeometry().size() * 0.9);
    setWindowState(windowState() | Qt::WindowMaximized);
    fuzzy_->setFocus();
}

int PosWindow::currentRow() const
{
    return grid_->currentRow();
}

void PosWindow::refresh(int select)
{
    // The row to select is select, or the current row when select is negative.
    const int keep = select >= 0 ? select : grid_->currentRow();
    const QList<PosLine>& lines = draft_.lines();
    grid_->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const PosLine& l = lines[r];
        grid_->setItem(r, 0, cell(l.barcode));
        grid_->setItem(r, 1, cell(l.name));
        grid_->setItem(r, 2, cell(l.unit));
        grid_->setItem(r, 3, cell(l.price.format(), true));
        grid_->setItem(r, 4, cell(discountText(l.discount), true));
        grid_->setItem(r, 5, cell(l.discountedPrice.toFixed2(), true));
        grid_->setItem(r, 6, cell(QString::number(l.quantity), true));
        grid_->setItem(r, 7, cell(l.amount.format(), true));
    }
    if (!lines.isEmpty())
        grid_->setCurrentCell(std::clamp(keep, 0, int(lines.size()) - 1), 0);
    empty_->setVisible(lines.isEmpty());
    const QString text = QStringLiteral("数量合计：%1      小计合计：%2").arg(draft_.totalQuantity()).arg(draft_.total().format());
    totals_->setText(text);
    // The totals text is also the grid's accessible description.
    grid_->setAccessibleDescription(text);
}

// A DbError leaves the serial number field empty instead of showing an error.
void PosWindow::showNumber()
{
    try {
        number_->setText(ctx_.dm.ProposeDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF")));
    } catch (const DbError&) {
        number_->clear();
    }
}

// F6 from the fuzzy field selects the barcode text; the other callers clear it.
void PosWindow::toBarcode(bool selectText)
{
    if (selectText)
        barcode_->selectAll();
    else
        barcode_->clear();
    barcode_->setFocus();
}

void PosWindow::setModes(bool returnMode, bool practiceMode)
{
    draft_.setModes(returnMode, practiceMode);
    mode_->setText(QStringLiteral("模式：") + draft_.modeText());
    refresh();
}

// The cached columns are reloaded only when reloadColumns_ is set, which openDesigner does after
// the designer is accepted.
QList<ReceiptColumn> PosWindow::columns()
{
    if (reloadColumns_) {
        const QList<ReceiptColumn> cols = loadReceiptColumns(ctx_.dm.db());
        // An empty layout leaves the one in use as it was.
        if (!cols.isEmpty() || columns_.isEmpty())
            columns_ = cols;
        reloadColumns_ = false;
    }
    return columns_;
}

// A product already on the sale is copied from its line (the last one with that barcode), with no
// database lookup; draft_.add then finds the line by its barcode.
void PosWindow::addBarcode(const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return;
    std::optional<PosLine> p;
    for (const PosLine& l : draft_.lines())
        if (l.barcode == c)
            p = l;
    if (!p)
        p = productByBarcode(ctx_.dm.db(), c);
    // Not found: the barcode text is left selected so the next scan replaces it.
    if (!p) {
        barcode_->setFocus();
        barcode_->selectAll();
        msg::information(this, NotFoundMessage);
        return;
    }
    refresh(draft_.add(*p));
    barcode_->clear();
    fuzzy_->clear();
}

// These F keys act the same from all three filtered widgets; true means the key was handled and
// goes no further.
bool PosWindow::commonKey(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_F4: fuzzy_->setFocus(); fuzzy_->selectAll(); return true;
    case Qt::Key_F6: toBarcode(); return true;
    case Qt::Key_F7: openQuery(); return true;
    case Qt::Key_F8: reprint(); return true;
    case Qt::Key_F9: openSettings(); return true;
    case Qt::Key_F10: openDesigner(); return true;
    default: return false;
    }
}

// Puts the held letter into the barcode field as ordinary text.
void PosWindow::flushPending()
{
    pendingTimer_.stop();
    if (!pending_.isEmpty())
        barcode_->insert(pending_);
    pending_.clear();
}

bool PosWindow::barcodeKey(QKeyEvent* e)
{
    // burst means the previous key in this field came less than ScanGapMs ago.
    const bool burst = lastKey_.isValid() && lastKey_.elapsed() < ScanGapMs;
    lastKey_.restart();
    const int key = e->key();
    if (isEnter(key)) {
        // A letter held back and followed at once by Enter was scanned.
        if (!pending_.isEmpty() && burst)
            flushPending();
        // Otherwise a held letter is dropped here, neither typed nor run.
        pendingTimer_.stop();
        pending_.clear();
        const QString text = barcode_->text().trimmed();
        if (!text.isEmpty())
            addBarcode(text);
        else if (!draft_.isEmpty())
            checkoutNow();
        return true;
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (!draft_.isEmpty()) {
            const int r = std::clamp(grid_->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, draft_.size() - 1);
            grid_->setCurrentCell(r, 0);
        }
        return true;
    }
    if (commonKey(e))
        return true;
    // Escape, keys with modifiers and non-printable keys go on to the dialog or the field.
    if (key == Qt::Key_Escape)
        return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    if (t.size() != 1 || !t[0].isPrint())
        return false;
    // A key that follows a held-back letter at scanner speed: both are text.
    if (!pending_.isEmpty()) {
        flushPending();
        if (t[0].isLetter()) {
            barcode_->insert(t);
            return true;
        }
        return false;
    }
    // Digits, punctuation and non-ASCII letters are typed as usual; only ASCII letters can be
    // commands.
    if (!t[0].isLetter() || t[0].unicode() > 127)
        return false;
    // A letter arriving at scanner speed is typed directly, such as the second letter of a scanned
    // code.
    if (burst) {
        barcode_->insert(t);
        return true;
    }
    // The first letter after a pause is held; if no key follows within ScanGapMs, the timer runs
    // it as a command.
    pending_ = t;
    pendingTimer_.start();
    return true;
}

void PosWindow::letterCommand(QChar c)
{
    // Letters match in either case. Any letter not listed does nothing, so a held letter like that
    // is neither run nor typed.
    switch (c.toUpper().unicode()) {
    case 'A':
        if (draft_.isEmpty())
            QApplication::beep();
        else
            checkoutNow();
        break;
    case 'C': draft_.clear(); refresh(); toBarcode(); break;
    case 'D': draft_.removeLine(grid_->currentRow()); refresh(); toBarcode(); break;
    case 'E': discountAll(); break;
    case 'G': toBarcode(); break;
    case 'N': changeQuantity(); break;
    case 'P': changePrice(); break;
    // Mode changes also empty the sale.
    case 'S': setModes(true, draft_.practiceMode()); toBarcode(); break;
    case 'T': setModes(draft_.returnMode(), true); toBarcode(); break;
    case 'W': discountLine(); break;
    case 'Z': setModes(false, false); toBarcode(); break;
    default: break;
    }
}

bool PosWindow::fuzzyKey(QKeyEvent* e)
{
    const int key = e->key();
    switch (key) {
    case Qt::Key_F6: toBarcode(true); return true;
    case Qt::Key_F11: changeQuantity(); fuzzy_->setFocus(); return true;
    case Qt::Key_F12:
        if (!draft_.isEmpty())
            checkoutNow();
        fuzzy_->setFocus();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // Up and Down move through the search list while it is visible, and through the sale's
        // lines otherwise.
        QTableWidget* t = search_->isVisible() ? search_ : grid_;
        if (t->rowCount() > 0) {
            const int r = std::clamp(t->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, t->rowCount() - 1);
            t->setCurrentCell(r, 0);
        }
        return true;
    }
    default: break;
    }
    if (isEnter(key)) {
        // Enter adds the highlighted hit and hides the list. With nothing to pick, it reports not
        // found if the list is showing or text was typed; an empty field with no list does
        // nothing.
        if (search_->isVisible() && search_->rowCount() > 0 && search_->currentRow() >= 0) {
            addBarcode(search_->item(search_->currentRow(), 0)->text());
            search_->hide();
        } else if (search_->isVisible() || !fuzzy_->text().trimmed().isEmpty()) {
            msg::information(this, NotFoundMessage);
        }
        return true;
    }
    return commonKey(e);
}

bool PosWindow::eventFilter(QObject* o, QEvent* e)
{
    // Leaving the fuzzy field hides the list, and returning to it searches again for any text left
    // there.
    if (e->type() == QEvent::FocusOut && o == fuzzy_)
        search_->hide();
    if (e->type() == QEvent::FocusIn && o == fuzzy_)
        updateSearch();
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // A key a handler did not take goes to QDialog's filter and is then delivered normally.
    if (o == barcode_)
        return barcodeKey(k) || QDialog::eventFilter(o, e);
    if (o == fuzzy_)
        return fuzzyKey(k) || QDialog::eventFilter(o, e);
    if (o == grid_)
        return commonKey(k) || QDialog::eventFilter(o, e);
    return QDialog::eventFilter(o, e);
}

void PosWindow::keyPressEvent(QKeyEvent* e)
{
    // Escape still reaches QDialog, which calls reject() and so asks the exit question.
    if (isEnter(e->key()))
        return; // never the dialog's default button
    QDialog::keyPressEvent(e);
}

void PosWindow::reject()
{
    if (msg::yesNo(this, ExitQuestion, ExitQuestionTitle))
        QDialog::reject();
}

void PosWindow::updateSearch()
{
    const QString t = fuzzy_->text().trimmed();
    // Hiding when the field lacks focus covers addBarcode clearing fuzzy_ after a scan, which
    // fires textChanged while focus is elsewhere.
    if (t.isEmpty() || !fuzzy_->hasFocus()) {
        search_->hide();
        return;
    }
    const QList<ProductHit> hits = searchProducts(ctx_.dm.db(), t);
    search_->setRowCount(int(hits.size()));
    for (int r = 0; r < hits.size(); ++r) {
        const ProductHit& h = hits[r];
        search_->setItem(r, 0, cell(h.barcode));
        search_->setItem(r, 1, cell(h.name));
        search_->setItem(r, 2, cell(h.pinyin));
        search_->setItem(r, 3, cell(h.model));
        search_->setItem(r, 4, cell(h.guige));
    }
    // The first hit is selected, so Enter picks it without any arrow key.
    if (!hits.isEmpty())
        search_->setCurrentCell(0, 0);
    placeSearch();
    search_->show();
    search_->raise();
}

void PosWindow::placeSearch()
{
    // Just under the fuzzy field with a 2 pixel gap. x is clamped so the list stays inside the
    // window: with a window 800 wide, a list 620 wide and below.x 300, x becomes 180.
    const QPoint below = fuzzy_->mapTo(this, QPoint(0, fuzzy_->height() + 2));
    const int x = std::max(0, std::min(below.x(), width() - search_->width()));
    search_->move(x, below.y());
}

void PosWindow::changeQuantity()
{
    const int r = grid_->currentRow();
    if (draft_.isEmpty() || r < 0)
        return;
    // The prompt is prefilled with the line's current quantity; text that is not an integer
    // converts to 0.
    const std::optional<QString> v = askNumber(this, NumberMode::Quantity, QString::number(draft_.lines()[r].quantity),
                                               QStringLiteral("输入数量: "));
    if (v) {
        const Outcome o = draft_.setQuantity(r, v->toInt());
        // A refused quantity is reported, and the row stays selected either way.
        if (!o)
            msg::information(this, o.message());
        refresh(r);
    }
    toBarcode();
}

void PosWindow::changePrice()
{
    const int r = grid_->currentRow();
    if (draft_.isEmpty() || r < 0)
        return;
    const std::optional<QString> v =
        askNumber(this, NumberMode::Price, draft_.lines()[r].price.toPlainString(), QStringLiteral("输入新价格:"));
    if (v) {
        // A price that does not parse leaves the line unchanged with no message.
        if (const std::optional<Money> m = Money::parse(*v)) {
            draft_.setPrice(r, *m);
            refresh(r);
        }
    }
    toBarcode();
}

void PosWindow::discountLine()
{
    const int r = grid_->currentRow();
    if (draft_.isEmpty() || r < 0)
        return;
    // Turns the stored discount into percent paid for the prompt: 2000 gives (10000 - 2000) / 100
    // = 80, and 1550 gives 8450 / 100 = 84, since integer division truncates.
    const int paid = (DiscountScale - draft_.lines()[r].discount) / 100;
    const std::optional<QString> v = askNumber(this, NumberMode::Percentage, QString::number(paid),
                                               QStringLiteral("输入打折幅度(例如:8折输入\"80\"即可):"));
    if (v) {
        draft_.discountLine(r, v->toInt());
        refresh(r);
    }
    toBarcode();
}

void PosWindow::discountAll()
{
    const std::optional<QString> v = askNumber(this, NumberMode::Percentage, QStringLiteral("0"),
                                               QStringLiteral("输入整单折扣(例如:8折输入\"80\"即可):"));
    if (v) {
        draft_.discountAll(v->toInt());
        refresh();
    }
    toBarcode();
}

void PosWindow::checkoutNow()
{
    if (draft_.isEmpty()) {
        QApplication::beep();
        return;
    }
    CheckoutDialog dlg(draft_.lines(), draft_.returnMode(), this);
    // Returning false keeps CheckoutDialog open after an error; returning true closes it.
    dlg.confirm = [this, &dlg](const QString& received, const QString& due) {
        CheckoutRequest req;
        req.lines = draft_.lines();
        req.returnMode = draft_.returnMode();
        req.practiceMode = draft_.practiceMode();
        req.receivedText = received;
        req.staffNo = staffNo_;
        req.customerNo = ctx_.dm.login().DefaultCustomerNo;
        req.group = group_;
        req.at = QDateTime::currentDateTime();
        // When the program's business date differs from the clock's date, the sale is stamped with
        // the business date and the clock's time of day.
        if (ctx_.dm.today() != req.at.date())
            req.at = QDateTime(ctx_.dm.today(), req.at.time());
        const Result<CheckoutResult> sale = checkout(ctx_.dm.db(), req);
        if (!sale) {
            msg::error(&dlg, sale.message());
            return false;
        }
        group_ = sale->group;
        if (!sale->number.isEmpty())
            number_->setText(sale->number);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Settings are read from the file on each sale, so changes made in the settings window
        // apply without reopening this window.
        const PrintSettings settings = loadPrintSettings(ctx_.dataDir);
        Outcome printed = Outcome::success();
        if (settings.printPos && settings.printAsInvoice) {
            kit::MemoryTable table;
            // A practice sale prints PracticeNumber instead of the sale's number.
            const kit::Report form = invoiceReport(ctx_.dm.db(), *sale, req.practiceMode ? PracticeNumber : sale->number,
                                                   ctx_.dm.login().UserName, table);
            QPrinter paper; // the default printer, no dialog
            printed = kit::printReport(form, QDir(ctx_.dataDir).filePath(QStringLiteral("rm")), paper);
        } else {
            printed = printer_.print(settings, receiptOf(*sale, req, due, columns()), !req.practiceMode);
        }
        QApplication::restoreOverrideCursor();
        // The sale is already recorded, so a print failure only warns; the draft is still cleared
        // and the dialog still closes.
        if (!printed)
            msg::warning(&dlg, PrintErrorPrefix + printed.message());
        draft_.clear();
        refresh();
        showNumber();
        return true;
    };
    dlg.exec();
    toBarcode();
}

void PosWindow::reprint()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Outcome o = printer_.reprint(loadPrintSettings(ctx_.dataDir));
    QApplication::restoreOverrideCursor();
    if (!o)
        msg::warning(this, PrintErrorPrefix + o.message());
}

void PosWindow::openQuery()
{
    SalesQueryWindow w(ctx_.dm.db(), ctx_.dataDir, ctx_.dm.today(), this);
    w.exec();
}

void PosWindow::openSettings()
{
    PosSettingsWindow w(ctx_.dataDir, this);
    w.exec();
}

void PosWindow::openDesigner()
{
    // In invoice mode the designer key previews the invoice form filled with the lines on screen,
    // so it needs a non-empty sale.
    if (loadPrintSettings(ctx_.dataDir).printAsInvoice) {
        if (draft_.isEmpty()) {
            msg::information(this, NoDesignDataMessage);
            return;
        }
        // The invoice form's layout is shown with the sale on screen.
        CheckoutResult shown;
        shown.lines = draft_.lines();
        kit::MemoryTable table;
        const kit::Report form = invoiceReport(ctx_.dm.db(), shown, number_->text(), ctx_.dm.login().UserName, table);
        const Outcome o = kit::previewReport(this, form, QDir(ctx_.dataDir).filePath(QStringLiteral("rm")));
        if (!o)
            msg::error(this, o.message());
        return;
    }
    ReceiptDesigner w(ctx_.dm.db(), ReceiptLayoutName, this);
    // The new layout is loaded by columns() at the next receipt.
    if (w.exec() == QDialog::Accepted)
        reloadColumns_ = true;
}

void openPosWindow(AppContext& ctx, QWidget* parent)
{
    // Both the administrator name and the administrator flag are refused.
    if (ctx.dm.login().UserName == LoginContext::AdministratorName || ctx.dm.login().isAdministrator()) {
        msg::information(parent, PosAdminMessage);
        return;
    }
    PosWindow w(ctx, parent);
    w.exec();
}


} // namespace pos
