/*
 * Builds the point-of-sale dialogs: a frameless number prompt, checkout, print settings, a receipt
 * column designer, a daily sales query and the main counter window. PosWindow drives the others.
 * Its key handlers edit its PosDraft, then refresh() redraws the line grid and totals from that
 * draft. checkoutNow opens CheckoutDialog, whose confirm callback records the sale, prints and
 * resets the draft. Print settings are reread from the data directory on each use, while receipt
 * columns stay cached until the designer saves.
 */
#include "pos/pos_windows.h"

#include "app/app_context.h"
#include "app/commands.h"
#include "data/data_module.h"
#include "kit/messages.h"
#include "kit/report_printer.h"
#include "pos/pos_invoice.h"
#include "pos/receipt_sink.h"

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

namespace {

// Makes a bold label at the given point size. The parent widget owns it, so callers never delete
// it.
QLabel* heading(const QString& text, QWidget* parent, int points = 16)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Only the selectable and enabled flags are set, so the item has no editable flag and
// double-clicks never open an editor. Right alignment is used for numeric columns.
QTableWidgetItem* cell(const QString& text, bool right = false)
{
    auto* it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right)
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

// With autoDefault off, a focused button does not become the dialog's default button, so Enter is
// left to each dialog's own key handling.
QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

// Treats the main Return key and the keypad Enter key alike.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// ---------------------------------------------------------------- number

NumberDialog::NumberDialog(NumberMode mode, const QString& value, const QString& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), mode_(mode)
{
    setObjectName(QStringLiteral("frmChangeNum"));
    setWindowTitle(QStringLiteral("更改数量"));
    // The frameless window gets its border from this stylesheet, which targets the object name set
    // just above.
    setStyleSheet(QStringLiteral("#frmChangeNum { border: 2px solid #4a6fa5; background: #f4f7fb; }"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading(QStringLiteral("更改数量"), this, 12));
    // An empty prompt falls back to the default quantity label.
    auto* label = new QLabel(prompt.isEmpty() ? QStringLiteral("输入数量：") : prompt, this);
    edit_ = new QLineEdit(value, this);
    edit_->setObjectName(QStringLiteral("numberEdit"));
    label->setBuddy(edit_);
    lay->addWidget(label);
    lay->addWidget(edit_);
    auto* row = new QHBoxLayout;
    auto* ok = button(QStringLiteral("确定(&Y)"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = button(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &NumberDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return in the edit goes through the same validation as the OK button.
    connect(edit_, &QLineEdit::returnPressed, this, &NumberDialog::tryAccept);
    // The starting value is selected, so the first keystroke replaces it.
    edit_->selectAll();
    edit_->setFocus();
    setMinimumWidth(360);
}

QString NumberDialog::text() const
{
    // Callers read this trimmed value after exec() returns Accepted.
    return edit_->text().trimmed();
}

// Accepts only when numberAccepted approves the text for this mode. Otherwise it beeps and
// reselects the text so the user can retype it at once.
void NumberDialog::tryAccept()
{
    if (numberAccepted(mode_, edit_->text())) {
        accept();
        return;
    }
    QApplication::beep();
    edit_->selectAll();
    edit_->setFocus();
}

// Runs the dialog modally on the stack. nullopt means it was cancelled or closed; otherwise the
// result is the trimmed text that passed validation.
std::optional<QString> askNumber(QWidget* parent, NumberMode mode, const QString& value, const QString& prompt)
{
    NumberDialog d(mode, value, prompt, parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.text();
}

// ---------------------------------------------------------------- checkout

CheckoutDialog::CheckoutDialog(const QList<PosLine>& lines, bool returnMode, QWidget* parent)
    : QDialog(parent), returnMode_(returnMode)
{
    setObjectName(QStringLiteral("pos_hj_frm"));
    setWindowTitle(QStringLiteral("结帐"));
    auto* lay = new QVBoxLayout(this);
    auto* title = heading(QStringLiteral("结 帐"), this, 22);
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    auto* form = new QFormLayout;
    QFont big = font();
    big.setPointSize(18);
    // Each field, editable or not, uses this dialog as its event filter, so eventFilter handles
    // F5–F7, Esc and Enter the same way in all of them.
    auto field = [&](const QString& name, bool editable) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(big);
        e->setReadOnly(!editable);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        return e;
    };
    auto withUnit = [&](QLineEdit* e) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e);
        auto* unit = new QLabel(QStringLiteral("元"), w);
        unit->setFont(big);
        h->addWidget(unit);
        return w;
    };
    // The due and change fields are read-only; received and tendered can be edited.
    due_ = field(QStringLiteral("dueEdit"), false);
    received_ = field(QStringLiteral("receivedEdit"), true);
    tendered_ = field(QStringLiteral("tenderedEdit"), true);
    change_ = field(QStringLiteral("changeEdit"), false);
    // Received and tendered both start at the amount due, and change starts at zero. Enter in
    // tendered then Enter on OK therefore confirms an exact payment with no typing.
    const QString dueText = amountDueText(lines);
    due_->setText(dueText);
    received_->setText(dueText);
    tendered_->setText(dueText);
    change_->setText(QStringLiteral("0"));
    auto addRow = [&](const QString& label, QLineEdit* e) {
        auto* l = new QLabel(label, this);
        l->setFont(big);
        l->setBuddy(e);
        form->addRow(l, withUnit(e));
    };
    // Return mode relabels only the first two rows; the fields and the code that reads them stay
    // the same.
    addRow(returnMode ? QStringLiteral("应退：") : QStringLiteral("应付："), due_);
    addRow(returnMode ? QStringLiteral("实退：") : QStringLiteral("实付："), received_);
    addRow(QStringLiteral("付款："), tendered_);
    addRow(QStringLiteral("找零："), change_);
    lay->addLayout(form);
    auto* keys = new QHBoxLayout;
    auto* round = button(QStringLiteral("抹  零 [F5]"), this);
    auto* toReceived = button(QStringLiteral("改实付 [F6]"), this);
    auto* toTendered = button(QStringLiteral("改付款 [F7]"), this);
    keys->addWidget(round);
    keys->addWidget(toReceived);
    keys->addWidget(toTendered);
    lay->addLayout(keys);
    auto* bottom = new QHBoxLayout;
    ok_ = button(QStringLiteral("确定 [Enter]"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    // OK is filtered too, so Enter on it confirms through confirmNow and not through a
    // default-button click.
    ok_->installEventFilter(this);
    auto* cancel = button(QStringLiteral("放弃[Esc]"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addWidget(cancel);
    lay->addLayout(bottom);
    connect(round, &QPushButton::clicked, this, &CheckoutDialog::roundOffNow);
    connect(toReceived, &QPushButton::clicked, this, [this] { received_->setFocus(); received_->selectAll(); });
    connect(toTendered, &QPushButton::clicked, this, [this] { tendered_->setFocus(); tendered_->selectAll(); });
    connect(ok_, &QPushButton::clicked, this, &CheckoutDialog::confirmNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // F5, F6, F7 and Esc work wherever the focus is.
    for (QPushButton* b : {round, toReceived, toTendered, cancel})
        b->installEventFilter(this);
    // Focus starts on the tendered amount, the field most often typed.
    tendered_->setFocus();
    tendered_->selectAll();
    setMinimumWidth(460);
}

QString CheckoutDialog::dueText() const
{
    return due_->text();
}

// Only key presses are handled. F5–F7 and Esc act whichever filtered widget has focus. Enter moves
// focus from due or received to tendered, then to OK, and confirms only from OK. Every Enter on a
// filtered widget is consumed, so the dialog never accepts by default.
bool CheckoutDialog::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    case Qt::Key_F5: roundOffNow(); return true;
    case Qt::Key_F6: received_->setFocus(); received_->selectAll(); return true;
    case Qt::Key_F7: tendered_->setFocus(); tendered_->selectAll(); return true;
    case Qt::Key_Escape: reject(); return true;
    default: break;
    }
    if (!isEnter(k->key()))
        return QDialog::eventFilter(o, e);
    // In return mode Enter on tendered only moves focus, and change keeps the value it last had.
    if (o == tendered_) {
        if (!returnMode_)
            computeChange();
        ok_->setFocus();
    } else if (o == received_ || o == due_) {
        tendered_->setFocus();
        tendered_->selectAll();
    } else if (o == change_) {
        ok_->setFocus();
    } else if (o == ok_) {
        confirmNow();
    }
    return true;
}

// Rounds the received amount with roundOff. If that yields nothing, focus goes back to received
// and nothing changes. Change is recomputed only when something other than blank or "0" was
// tendered, and it is left as it was if change() gives no value.
void CheckoutDialog::roundOffNow()
{
    const std::optional<QString> r = roundOff(received_->text());
    if (!r) {
        received_->setFocus();
        return;
    }
    received_->setText(*r);
    const QString t = tendered_->text().trimmed();
    if (!t.isEmpty() && t != QLatin1String("0"))
        if (const std::optional<QString> c = change(t, *r))
            change_->setText(*c);
}

// When change() returns no value, the change field keeps its previous text.
void CheckoutDialog::computeChange()
{
    if (const std::optional<QString> c = change(tendered_->text(), received_->text()))
        change_->setText(*c);
}

// The sale itself happens in the owner's confirm callback. If the callback is set and returns
// false, the dialog stays open with received selected for correction. With no callback the dialog
// simply accepts.
void CheckoutDialog::confirmNow()
{
    if (confirm && !confirm(received_->text(), due_->text())) {
        received_->setFocus();
        received_->selectAll();
        return;
    }
    accept();
}

// ---------------------------------------------------------------- settings

PosSettingsWindow::PosSettingsWindow(const QString& dataDir, QWidget* parent)
    : QDialog(parent), dataDir_(dataDir), settings_(loadPrintSettings(dataDir))
{
    setObjectName(QStringLiteral("pos_set_frm"));
    setWindowTitle(QStringLiteral("POS打印设置"));
    auto* lay = new QVBoxLayout(this);
    printPos_ = new QCheckBox(QStringLiteral("打印小票"), this);
    lay->addWidget(printPos_);

    auto* printerBox = new QGroupBox(QStringLiteral("选择小票打印机："), this);
    auto* pl = new QVBoxLayout(printerBox);
    printer_ = new QComboBox(printerBox);
    printer_->setObjectName(QStringLiteral("printerCombo"));
    // Editable, so a network address or device path can be typed as well as picked from the
    // installed printers.
    printer_->setEditable(true);
    printer_->setToolTip(QStringLiteral("打印机名称，或 tcp://地址:端口（网络小票机），或 /dev/设备"));
    printer_->addItems(installedPrinters());
    // A saved printer that is not installed (or a network address) stays.
    if (!settings_.printer.isEmpty() && printer_->findText(settings_.printer) < 0)
        printer_->insertItem(0, settings_.printer);
    // Shows the saved name even when it matches no list entry, since the combo is editable.
    printer_->setCurrentText(settings_.printer);
    pl->addWidget(printer_);
    lay->addWidget(printerBox);

    // Builds a titled two-row form group and stores the new edits through the caller's pointer
    // references.
    auto pair = [&](const QString& title, const QString& a, const QString& b, QLineEdit*& ea, QLineEdit*& eb) {
        auto* g = new QGroupBox(title, this);
        auto* f = new QFormLayout(g);
        ea = new QLineEdit(g);
        eb = new QLineEdit(g);
        f->addRow(a, ea);
        f->addRow(b, eb);
        lay->addWidget(g);
    };
    pair(QStringLiteral("小票标题："), QStringLiteral("标题1："), QStringLiteral("标题2："), t1_, t2_);
    pair(QStringLiteral("小票底部："), QStringLiteral("注脚1："), QStringLiteral("注脚2："), zj1_, zj2_);
    t1_->setText(settings_.title1);
    t2_->setText(settings_.title2);
    zj1_->setText(settings_.footer1);
    zj2_->setText(settings_.footer2);

    auto* codes = new QGroupBox(QStringLiteral("小票机控制码："), this);
    auto* cl = new QVBoxLayout(codes);
    init_ = new QCheckBox(QStringLiteral("打印前初始化打印机 (ESC @)"), codes);
    cut_ = new QCheckBox(QStringLiteral("打印后切纸 (GS V)"), codes);
    drawer_ = new QCheckBox(QStringLiteral("销售时打开钱箱 (ESC p)"), codes);
    cl->addWidget(init_);
    cl->addWidget(cut_);
    cl->addWidget(drawer_);
    init_->setChecked(settings_.initialize);
    cut_->setChecked(settings_.cutPaper);
    drawer_->setChecked(settings_.openDrawer);
    lay->addWidget(codes);

    asInvoice_ = new QCheckBox(QStringLiteral("打印成单据样式"), this);
    lay->addWidget(asInvoice_);
    printPos_->setChecked(settings_.printPos);
    asInvoice_->setChecked(settings_.printAsInvoice);

    auto* row = new QHBoxLayout;
    auto* ok = button(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = button(QStringLiteral("取消"), this);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &PosSettingsWindow::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(440);
}

// Copies the controls back into settings_, so any setting without a control here keeps the value
// loaded in the constructor, then writes them all. If the write fails, the error is shown and the
// dialog stays open; only a successful write accepts.
void PosSettingsWindow::save()
{
    settings_.printer = printer_->currentText().trimmed();
    settings_.dyChecked = printPos_->isChecked();
    settings_.printPos = printPos_->isChecked();
    settings_.title1 = t1_->text();
    settings_.title2 = t2_->text();
    settings_.footer1 = zj1_->text();
    settings_.footer2 = zj2_->text();
    settings_.printAsInvoice = asInvoice_->isChecked();
    settings_.initialize = init_->isChecked();
    settings_.cutPaper = cut_->isChecked();
    settings_.openDrawer = drawer_->isChecked();
    const Outcome o = savePrintSettings(dataDir_, settings_);
    if (!o) {
        msg::error(this, o.message());
        return;
    }
    msg::information(this, SettingsSavedMessage);
    accept();
}

// ---------------------------------------------------------------- designer

ReceiptDesigner::ReceiptDesigner(Database& db, const QString& layout, QWidget* parent)
    : QDialog(parent), db_(db), layout_(layout)
{
    setObjectName(QStringLiteral("frmPosPrinterDesign"));
    setWindowTitle(QStringLiteral("小票设计器"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading(QStringLiteral("小票设计"), this));
    // Only the title column is a plain item. Position, field, width and alignment are cell widgets
    // that save() reads back.
    grid_ = new QTableWidget(0, 5, this);
    grid_->setObjectName(QStringLiteral("designGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("列位置"), QStringLiteral("标题"), QStringLiteral("字段"),
                                      QStringLiteral("宽度"), QStringLiteral("对齐方式")});
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(1, 140);
    grid_->setColumnWidth(2, 140);
    lay->addWidget(grid_);
    for (const ReceiptColumn& c : loadReceiptColumns(db_, layout_))
        addRow(c);
    auto* row = new QHBoxLayout;
    auto* add = button(QStringLiteral("添加列"), this);
    auto* del = button(QStringLiteral("删除列"), this);
    auto* save = button(QStringLiteral("保存(&Y)"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    auto* cancel = button(QStringLiteral("取消(&C)"), this);
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch();
    row->addWidget(save);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(add, &QPushButton::clicked, this, &ReceiptDesigner::addColumn);
    connect(del, &QPushButton::clicked, this, &ReceiptDesigner::removeColumn);
    connect(save, &QPushButton::clicked, this, &ReceiptDesigner::save);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 400);
}

// Appends one editable row for a column. A field that is not in saleFieldNames is added as an
// extra entry so saving keeps it. An empty field leaves the combo on its first entry.
void ReceiptDesigner::addRow(const ReceiptColumn& c)
{
    const int r = grid_->rowCount();
    grid_->insertRow(r);
    auto* index = new QSpinBox(grid_);
    index->setRange(0, 999);
    index->setValue(c.colIndex);
    grid_->setCellWidget(r, 0, index);
    grid_->setItem(r, 1, new QTableWidgetItem(c.title));
    auto* field = new QComboBox(grid_);
    for (const QString& f : saleFieldNames())
        field->addItem(saleFieldLabel(f), f);
    // MatchFixedString compares without case, so a stored field that differs only in case still
    // selects the known entry.
    const int at = field->findData(c.field, Qt::UserRole, Qt::MatchFixedString);
    if (at >= 0)
        field->setCurrentIndex(at);
    else if (!c.field.isEmpty()) {
        field->addItem(c.field, c.field);
        field->setCurrentIndex(field->count() - 1);
    }
    grid_->setCellWidget(r, 2, field);
    auto* width = new QSpinBox(grid_);
    // The spin box clamps to MinColumnWidth..MaxColumnWidth, so a stored width outside that range
    // is saved back clamped.
    width->setRange(MinColumnWidth, MaxColumnWidth);
    width->setValue(c.width);
    grid_->setCellWidget(r, 3, width);
    auto* align = new QComboBox(grid_);
    align->addItem(QStringLiteral("左对齐"), 0);
    align->addItem(QStringLiteral("右对齐"), 1);
    // Any alignment value other than 1 shows as left, and saving then writes 0 for it.
    align->setCurrentIndex(c.align == 1 ? 1 : 0);
    grid_->setCellWidget(r, 4, align);
}

// A new column takes its position from the row count (three rows give position 3), with width 8
// and left alignment. The title cell is then made current for typing.
void ReceiptDesigner::addColumn()
{
    ReceiptColumn c;
    c.colIndex = grid_->rowCount();
    c.width = 8;
    c.align = 0;
    addRow(c);
    grid_->setCurrentCell(grid_->rowCount() - 1, 1);
}

void ReceiptDesigner::removeColumn()
{
    // Does nothing when no row is current.
    const int r = grid_->currentRow();
    if (r >= 0)
        grid_->removeRow(r);
}

// Reads every row back from its cell widgets. The static casts depend on addRow having put exactly
// these widget types in these columns.
void ReceiptDesigner::save()
{
    QList<ReceiptColumn> cols;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        ReceiptColumn c;
        c.colIndex = static_cast<QSpinBox*>(grid_->cellWidget(r, 0))->value();
        c.title = grid_->item(r, 1) ? grid_->item(r, 1)->text() : QString();
        c.field = static_cast<QComboBox*>(grid_->cellWidget(r, 2))->currentData().toString();
        c.width = static_cast<QSpinBox*>(grid_->cellWidget(r, 3))->value();
        c.align = static_cast<QComboBox*>(grid_->cellWidget(r, 4))->currentData().toInt();
        cols.append(c);
    }
    // A stable sort by position keeps the on-screen order among equal positions. For example, rows
    // A, B and C at positions 2, 1 and 1 are saved as B, C, A.
    std::stable_sort(cols.begin(), cols.end(),
                     [](const ReceiptColumn& a, const ReceiptColumn& b) { return a.colIndex < b.colIndex; });
    // On a database error the message is shown and the dialog stays open without accepting.
    try {
        saveReceiptColumns(db_, layout_, cols);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    accept();
}

// ---------------------------------------------------------------- sales query

SalesQueryWindow::SalesQueryWindow(Database& db, const QString& dataDir, const QDate& today, QWidget* parent)
    : QDialog(parent), db_(db), dataDir_(dataDir)
{
    setObjectName(QStringLiteral("frmRptPosSale"));
    setWindowTitle(QStringLiteral("销售查询"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading(QStringLiteral("历史销售额查询＞＞＞"), this));
    auto* top = new QHBoxLayout;
    auto* dl = new QLabel(QStringLiteral("选择日期："), this);
    date_ = new QDateEdit(today, this);
    date_->setObjectName(QStringLiteral("dateEdit"));
    date_->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    date_->setCalendarPopup(true);
    dl->setBuddy(date_);
    auto* byProduct = button(QStringLiteral("按产品 [F5]"), this);
    auto* byGroup = button(QStringLiteral("按客户组 [F6]"), this);
    top->addWidget(dl);
    top->addWidget(date_);
    top->addWidget(byProduct);
    top->addWidget(byGroup);
    top->addStretch();
    lay->addLayout(top);
    lay->addWidget(new QLabel(QStringLiteral("查询结果："), this));
    grid_ = new QTableWidget(0, 4, this);
    grid_->setObjectName(QStringLiteral("resultGrid"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 220);
    lay->addWidget(grid_);
    footer_ = new QLabel(this);
    footer_->setObjectName(QStringLiteral("footerLabel"));
    lay->addWidget(footer_);
    auto* bottom = new QHBoxLayout;
    auto* close = button(QStringLiteral("关闭 [Esc]"), this);
    auto* printButton = button(QStringLiteral("打印 [F7]"), this);
    bottom->addStretch();
    bottom->addWidget(close);
    bottom->addWidget(printButton);
    lay->addLayout(bottom);
    connect(byProduct, &QPushButton::clicked, this, [this] { run(SalesBy::Product); });
    connect(byGroup, &QPushButton::clicked, this, [this] { run(SalesBy::Group); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this, &SalesQueryWindow::print);
    // A date change reruns whichever grouping is stored in by_.
    connect(date_, &QDateEdit::dateChanged, this, [this] { run(by_); });
    // Window-wide shortcuts, so F5–F7 work whichever child has focus.
    auto key = [this](Qt::Key k, auto fn) {
        auto* a = new QAction(this);
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, fn);
        addAction(a);
    };
    key(Qt::Key_F5, [this] { run(SalesBy::Product); });
    key(Qt::Key_F6, [this] { run(SalesBy::Group); });
    key(Qt::Key_F7, [this] { print(); });
    resize(640, 480);
    // Opens showing totals by customer group for the given date.
    run(SalesBy::Group);
}

// Stores the grouping and the rows so that print() uses the same data. It then rebuilds the
// headers and cells and adds quantity, amount and commission into the footer. The currency sign is
// removed from money text in both grid and footer.
void SalesQueryWindow::run(SalesBy by)
{
    by_ = by;
    rows_ = salesTotals(db_, by, date_->date());
    grid_->setHorizontalHeaderLabels({by == SalesBy::Product ? QStringLiteral("产品名称") : QStringLiteral("客户组"),
                                      QStringLiteral("销售数量"), QStringLiteral("销售金额"),
                                      QStringLiteral("商品提成")});
    // setRowCount drops surplus rows from an earlier run, and the loop replaces every remaining
    // cell.
    grid_->setRowCount(int(rows_.size()));
    double q = 0;
    Money a, c;
    for (int r = 0; r < rows_.size(); ++r) {
        const SalesTotal& t = rows_[r];
        grid_->setItem(r, 0, cell(t.name));
        grid_->setItem(r, 1, cell(QString::number(t.quantity), true));
        grid_->setItem(r, 2, cell(t.amount.format().remove(QStringLiteral("￥")), true));
        grid_->setItem(r, 3, cell(t.commission.format().remove(QStringLiteral("￥")), true));
        q += t.quantity;
        a += t.amount;
        c += t.commission;
    }
    const QString text = QStringLiteral("共 %1 项    销售数量：%2    销售金额：%3    商品提成：%4")
                             .arg(rows_.size())
                             .arg(QString::number(q), a.format().remove(QStringLiteral("￥")),
                                  c.format().remove(QStringLiteral("￥")));
    footer_->setText(text);
    // The same summary is also exposed as the grid's accessible description.
    grid_->setAccessibleDescription(text);
}

// Does nothing when there are no rows. A blank printer name shows a message instead of printing.
// Otherwise the summary is built in historyFormat, stamped with the current time and sent to the
// printer under a wait cursor; errors from building or sending are shown.
void SalesQueryWindow::print()
{
    if (rows_.isEmpty())
        return;
    const PrintSettings s = loadPrintSettings(dataDir_);
    if (s.printer.trimmed().isEmpty()) {
        msg::information(this, noHistoryPrinterMessage(s.printer));
        return;
    }
    const Result<QByteArray> bytes =
        salesSummaryReceipt(s.historyFormat, date_->date(), rows_, QDateTime::currentDateTime());
    if (!bytes) {
        msg::error(this, bytes.message());
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Outcome o = sendToPrinter(s.printer, *bytes);
    QApplication::restoreOverrideCursor();
    if (!o)
        msg::error(this, o.message());
}

// ---------------------------------------------------------------- POS window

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
    // With input methods off, each keystroke reaches barcodeKey as a plain key event and is not
    // composed first.
    barcode_->setAttribute(Qt::WA_InputMethodEnabled, false);
    fuzzy_ = new QLineEdit(this);
    fuzzy_->setObjectName(QStringLiteral("fuzzyEdit"));
    fuzzy_->setFont(big);
    fuzzy_->setToolTip(QStringLiteral("相关快捷键   改数量 F11 结帐 F12"));
    number_ = new QLineEdit(this);
    number_->setObjectName(QStringLiteral("numberEdit"));
    // The bill number box is display-only and never takes focus.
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
    // This label sits on the grid's viewport, and refresh() shows it only while the draft has no
    // lines.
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
    // The administrator account gets no operator name in the status bar.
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

    // search_ is a child table floated below the fuzzy box and kept out of the layout. It never
    // takes focus, so typing stays in fuzzy_ while arrows and Enter act on the list.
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

    // Keys from these three widgets are the only ones eventFilter sends to handlers.
    barcode_->installEventFilter(this);
    fuzzy_->installEventFilter(this);
    grid_->installEventFilter(this);
    connect(fuzzy_, &QLineEdit::textChanged, this, &PosWindow::updateSearch);

    // Single-shot: once ScanGapMs passes with no further key, the held letters run as commands in
    // order. The buffer is copied and cleared first, so key handling during a command's modal
    // dialog starts with it empty.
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
    // Set right away so the clock is not blank for the first second.
    clock_->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    auto anywhere = [this](const QKeySequence& k, auto fn) {
        auto* a = new QAction(this);
        a->setShortcut(k);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, fn);
        addAction(a);
    };
    // Ctrl+B and Ctrl+L turn on return mode and practice mode from any widget, keeping the other
    // mode's setting.
    anywhere(QKeySequence(Qt::CTRL | Qt::Key_B), [this] { setModes(true, draft_.practiceMode()); });
    anywhere(QKeySequence(Qt::CTRL | Qt::Key_L), [this] { setModes(draft_.returnMode(), true); });

    // Opens the till for ctx_.dm.today(). Each checkout then replaces group_ with the group it
    // returns.
    group_ = openTill(ctx_.dm.db(), ctx_.dm.today());
    // staffNo_ stays empty for the administrator account.
    if (login.UserName != LoginContext::AdministratorName)
        staffNo_ = login.UserNo;
    // Starts in normal mode. setModes also draws the empty grid and the totals.
    setModes(false, false);
    showNumber();
    // Sized to the screen's work area, frame included.
    if (const QScreen* s = screen())
        resize(s->availableGeometry().size() * 0.9);
    // The window is also maximized; the resize above gives the size used when it is restored.
    setWindowState(windowState() | Qt::WindowMaximized);
    // Focus starts in the fuzzy search box.
    fuzzy_->setFocus();
}

int PosWindow::currentRow() const
{
    return grid_->currentRow();
}

// Rebuilds every row from the draft, then selects select if given, otherwise the row that was
// current, clamped to the last line. For example, after the last of four lines is deleted, row 3
// becomes row 2. A current row of -1 becomes row 0, and an empty draft selects nothing.
void PosWindow::refresh(int select)
{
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
    // The totals text is also exposed as the grid's accessible description.
    const QString text = QStringLiteral("数量合计：%1      小计合计：%2").arg(draft_.totalQuantity()).arg(draft_.total().format());
    totals_->setText(text);
    grid_->setAccessibleDescription(text);
}

// Shows the next proposed bill number. A database error leaves the box empty instead of passing
// the error on.
void PosWindow::showNumber()
{
    try {
        number_->setText(ctx_.dm.ProposeDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF")));
    } catch (const DbError&) {
        number_->clear();
    }
}

// Moves focus to the barcode box. It either selects the old text so the next scan replaces it, or
// clears it.
void PosWindow::toBarcode(bool selectText)
{
    if (selectText)
        barcode_->selectAll();
    else
        barcode_->clear();
    barcode_->setFocus();
}

// Applies both modes to the draft, updates the mode label and redraws the grid and totals from the
// draft.
void PosWindow::setModes(bool returnMode, bool practiceMode)
{
    draft_.setModes(returnMode, practiceMode);
    mode_->setText(QStringLiteral("模式：") + draft_.modeText());
    refresh();
}

// Returns the cached receipt columns, reading them from the database only on first use and after
// the designer has saved.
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

// Ignores codes that are empty once trimmed. A draft line with the same barcode is reused (the
// last one if several match); otherwise the product is looked up. draft_.add returns the row to
// select. With no match, the code stays selected for rescanning and a not-found message is shown.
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
    if (!p) {
        barcode_->setFocus();
        barcode_->selectAll();
        msg::information(this, NotFoundMessage);
        return;
    }
    refresh(draft_.add(*p));
    barcode_->clear();
    // Both entry boxes are cleared after a successful add, so the next scan or search starts
    // fresh.
    fuzzy_->clear();
}

// Function keys shared by the barcode box, the fuzzy box and the grid. It returns false for any
// other key so the caller can pass it on.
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

// Puts held-back letters into the barcode box as text instead of running them as commands, and
// cancels their timer.
void PosWindow::flushPending()
{
    pendingTimer_.stop();
    if (!pending_.isEmpty())
        barcode_->insert(pending_);
    pending_.clear();
}

// burst is true when the previous key in this box came less than ScanGapMs ago. lastKey_ restarts
// on every key, including keys that are then passed on.
bool PosWindow::barcodeKey(QKeyEvent* e)
{
    const bool burst = lastKey_.isValid() && lastKey_.elapsed() < ScanGapMs;
    lastKey_.restart();
    const int key = e->key();
    if (isEnter(key)) {
        // A letter held back and followed at once by Enter was scanned.
        if (!pending_.isEmpty() && burst)
            flushPending();
        // Any letter still pending here is dropped and not run, because Enter came right after it.
        pendingTimer_.stop();
        pending_.clear();
        // Enter with text adds the barcode. Enter on an empty box checks out a draft that has
        // lines.
        const QString text = barcode_->text().trimmed();
        if (!text.isEmpty())
            addBarcode(text);
        else if (!draft_.isEmpty())
            checkoutNow();
        return true;
    }
    // Up and Down move the grid selection, clamped to the first and last lines.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        if (!draft_.isEmpty()) {
            const int r = std::clamp(grid_->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, draft_.size() - 1);
            grid_->setCurrentCell(r, 0);
        }
        return true;
    }
    if (commonKey(e))
        return true;
    // Esc and modified keys fall through, so the dialog's reject and window shortcuts such as
    // Ctrl+B still work.
    if (key == Qt::Key_Escape)
        return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    // Only a single printable character is considered; anything else goes to the line edit as
    // usual.
    if (t.size() != 1 || !t[0].isPrint())
        return false;
    // A key that follows a held-back letter at scanner speed: both are text.
    if (!pending_.isEmpty()) {
        flushPending();
        // A letter that follows is inserted here. Any other character returns false, so the line
        // edit inserts it after the letters flushed just before.
        if (t[0].isLetter()) {
            barcode_->insert(t);
            return true;
        }
        return false;
    }
    // Digits, punctuation and non-ASCII letters are typed into the box normally. Only ASCII
    // letters can become commands.
    if (!t[0].isLetter() || t[0].unicode() > 127)
        return false;
    // A letter arriving at scanner speed is inserted directly.
    if (burst) {
        barcode_->insert(t);
        return true;
    }
    // A slow letter is held back and the timer started. For example, "N" typed on its own runs
    // changeQuantity after ScanGapMs unless another key comes first.
    pending_ = t;
    pendingTimer_.start();
    return true;
}

void PosWindow::letterCommand(QChar c)
{
    // Commands ignore case, and letters with no command do nothing.
    switch (c.toUpper().unicode()) {
    case 'A':
        if (draft_.isEmpty())
            QApplication::beep();
        else
            checkoutNow();
        break;
    case 'C': draft_.clear(); refresh(); toBarcode(); break;
    // removeLine is given the grid's current row, which is -1 when no row is selected.
    case 'D': draft_.removeLine(grid_->currentRow()); refresh(); toBarcode(); break;
    case 'E': discountAll(); break;
    case 'G': toBarcode(); break;
    case 'N': changeQuantity(); break;
    case 'P': changePrice(); break;
    // S and T keep the other mode as it is; Z clears both.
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
    // In the fuzzy box, F6 selects the barcode text instead of clearing it. F11 and F12 send focus
    // back to the fuzzy box afterwards.
    case Qt::Key_F6: toBarcode(true); return true;
    case Qt::Key_F11: changeQuantity(); fuzzy_->setFocus(); return true;
    case Qt::Key_F12:
        if (!draft_.isEmpty())
            checkoutNow();
        fuzzy_->setFocus();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // While the search list is shown, the arrows move within it; otherwise they move within
        // the line grid.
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
        // Enter adds the highlighted hit by its barcode and hides the list. An open list with no
        // current row, or text with no list, reports not found. Blank text with no list does
        // nothing.
        if (search_->isVisible() && search_->rowCount() > 0 && search_->currentRow() >= 0) {
            addBarcode(search_->item(search_->currentRow(), 0)->text());
            search_->hide();
        } else if (search_->isVisible() || !fuzzy_->text().trimmed().isEmpty()) {
            msg::information(this, NotFoundMessage);
        }
        return true;
    }
    // Any other key goes to the shared function keys.
    return commonKey(e);
}

// Focus changes on fuzzy_ hide or rebuild the search list. Key presses then go to the handler for
// their widget, and the base filter runs when the handler declines the key.
bool PosWindow::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::FocusOut && o == fuzzy_)
        search_->hide();
    if (e->type() == QEvent::FocusIn && o == fuzzy_)
        updateSearch();
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (o == barcode_)
        return barcodeKey(k) || QDialog::eventFilter(o, e);
    if (o == fuzzy_)
        return fuzzyKey(k) || QDialog::eventFilter(o, e);
    if (o == grid_)
        return commonKey(k) || QDialog::eventFilter(o, e);
    return QDialog::eventFilter(o, e);
}

// Ignoring Enter here stops QDialog from accepting and closing the terminal when Enter reaches the
// dialog itself.
void PosWindow::keyPressEvent(QKeyEvent* e)
{
    if (isEnter(e->key()))
        return; // never the dialog's default button
    QDialog::keyPressEvent(e);
}

// Esc or closing the window asks for confirmation, and the terminal stays open unless the answer
// is yes.
void PosWindow::reject()
{
    if (msg::yesNo(this, ExitQuestion, ExitQuestionTitle))
        QDialog::reject();
}

// Reruns the product search on each text change and whenever fuzzy_ gains focus. The list hides
// when the text is blank or fuzzy_ lacks focus. The first hit is preselected so that Enter adds
// it.
void PosWindow::updateSearch()
{
    const QString t = fuzzy_->text().trimmed();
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
    if (!hits.isEmpty())
        search_->setCurrentCell(0, 0);
    placeSearch();
    search_->show();
    search_->raise();
}

// Places the list 2 px below the fuzzy box in dialog coordinates, shifted left so its right edge
// stays inside the dialog but never past the left edge. For example, a dialog 800 wide, a list 620
// wide and the box at x 300 give x 180.
void PosWindow::placeSearch()
{
    const QPoint below = fuzzy_->mapTo(this, QPoint(0, fuzzy_->height() + 2));
    const int x = std::max(0, std::min(below.x(), width() - search_->width()));
    search_->move(x, below.y());
}

// Edits the current line's quantity, converting the text with toInt. A failure message from
// setQuantity is shown, and the grid is redrawn either way with the same row selected.
void PosWindow::changeQuantity()
{
    const int r = grid_->currentRow();
    if (draft_.isEmpty() || r < 0)
        return;
    const std::optional<QString> v = askNumber(this, NumberMode::Quantity, QString::number(draft_.lines()[r].quantity),
                                               QStringLiteral("输入数量: "));
    if (v) {
        const Outcome o = draft_.setQuantity(r, v->toInt());
        if (!o)
            msg::information(this, o.message());
        refresh(r);
    }
    // Focus returns to the barcode box even when the prompt is cancelled.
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
        // Text that Money::parse rejects is dropped without a message, and the price stays as it
        // was.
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
    // Turns the stored discount into the percentage prompt as (DiscountScale - discount) / 100.
    // This is integer division, so any remainder is dropped.
    const int paid = (DiscountScale - draft_.lines()[r].discount) / 100;
    const std::optional<QString> v = askNumber(this, NumberMode::Percentage, QString::number(paid),
                                               QStringLiteral("输入打折幅度(例如:8折输入\"80\"即可):"));
    if (v) {
        draft_.discountLine(r, v->toInt());
        refresh(r);
    }
    toBarcode();
}

// The prompt starts at 0, and an accepted value goes to draft_.discountAll for the whole draft.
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

// Runs CheckoutDialog modally, and every side effect happens in confirm when OK is pressed.
// Returning false keeps the dialog open for correction; returning true lets it accept.
void PosWindow::checkoutNow()
{
    if (draft_.isEmpty()) {
        QApplication::beep();
        return;
    }
    CheckoutDialog dlg(draft_.lines(), draft_.returnMode(), this);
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
        // When ctx_.dm.today() differs from the clock's date, the sale is stamped with that date
        // and the current time of day.
        if (ctx_.dm.today() != req.at.date())
            req.at = QDateTime(ctx_.dm.today(), req.at.time());
        const Result<CheckoutResult> sale = checkout(ctx_.dm.db(), req);
        if (!sale) {
            msg::error(&dlg, sale.message());
            return false;
        }
        // The returned group is kept in group_ and goes into the next sale's request.
        group_ = sale->group;
        if (!sale->number.isEmpty())
            number_->setText(sale->number);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const PrintSettings settings = loadPrintSettings(ctx_.dataDir);
        Outcome printed = Outcome::success();
        // The invoice form prints only when printPos and printAsInvoice are both set. Every other
        // case goes through printer_.print, whose last argument is false in practice mode.
        if (settings.printPos && settings.printAsInvoice) {
            kit::MemoryTable table;
            // Practice sales print PracticeNumber instead of the recorded bill number.
            const kit::Report form = invoiceReport(ctx_.dm.db(), *sale, req.practiceMode ? PracticeNumber : sale->number,
                                                   ctx_.dm.login().UserName, table);
            QPrinter paper; // the default printer, no dialog
            printed = kit::printReport(form, QDir(ctx_.dataDir).filePath(QStringLiteral("rm")), paper);
        } else {
            printed = printer_.print(settings, receiptOf(*sale, req, due, columns()), !req.practiceMode);
        }
        QApplication::restoreOverrideCursor();
        // A print failure only warns. The sale is already recorded, so the draft is still cleared
        // and the callback returns true.
        if (!printed)
            msg::warning(&dlg, PrintErrorPrefix + printed.message());
        draft_.clear();
        refresh();
        showNumber();
        return true;
    };
    dlg.exec();
    // Whether the dialog was accepted or cancelled, focus returns to the barcode box.
    toBarcode();
}

// Asks printer_ to reprint with settings loaded fresh from the data directory, and only warns on
// failure.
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
    // Built on the stack for each use, so it queries the data again every time it opens.
    SalesQueryWindow w(ctx_.dm.db(), ctx_.dataDir, ctx_.dm.today(), this);
    w.exec();
}

void PosWindow::openSettings()
{
    // Saved settings apply from the next print, because every print reloads them.
    PosSettingsWindow w(ctx_.dataDir, this);
    w.exec();
}

// In invoice mode, the invoice form is previewed with the current draft and the bill number on
// screen, and at least one line is needed. Otherwise the column designer opens, and if it is
// saved, columns() rereads the layout on the next print.
void PosWindow::openDesigner()
{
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
    if (w.exec() == QDialog::Accepted)
        reloadColumns_ = true;
}

// Refuses the administrator, matched by name or by flag, with a message. Any other user gets the
// terminal as a modal dialog.
void openPosWindow(AppContext& ctx, QWidget* parent)
{
    if (ctx.dm.login().UserName == LoginContext::AdministratorName || ctx.dm.login().isAdministrator()) {
        msg::information(parent, PosAdminMessage);
        return;
    }
    PosWindow w(ctx, parent);
    w.exec();
}

} // namespace pos
