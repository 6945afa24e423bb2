/*
 * Windows for stock-taking over the shop's open database. StartDialog collects a scope and remark
 * and hands them to start; the new number is read back from it. CountWindow shows the document's
 * difference sheet and turns barcode scans, F11 quantities and typed 本人盘点 cells into count or
 * setCount calls, then re-reads the sheet and the totals. lastProduct_, lastName_ and lastOwn_
 * carry the product of the last successful entry, so F11 and Enter in the quantity field act on
 * that product. StocktakeListWindow lists the stock-takes and opens the dialog and count windows
 * modally, re-reading its list after each.
 */
#include "stocktake/stocktake_windows.h"

#include "data/data_module.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "kit/messages.h"
#include "kit/number_field.h"
#include "stocktake/stocktake.h"
#include "workbench/app_context.h"
#include "workbench/list_printing.h"

#include <QAction>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>

namespace stocktake {

namespace {

using Kind = kit::ColumnSpec::Kind;

// Above this many lines the sheet is read again only on 刷新, not after
// every scan.
constexpr int LiveReloadLimit = 2000;

// Twelve significant digits with no trailing zeros, so 3.0 shows as "3" and 0.25 as "0.25".
QString quantityText(double q) { return QString::number(q, 'g', 12); }

// The product's row among those read so far, -1 when not read.
int rowOfProduct(kit::ListModel& m, const QString& productNo)
{
    // Walks only the rows the model has read so far, one by one, so a product further down an
    // unread part of the sheet gives -1.
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, QStringLiteral("编号")).toString() == productNo)
            return r;
    return -1;
}

} // namespace

// ---- 新建盘点 ----

StartDialog::StartDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , ctx_(ctx)
    , all_(new QRadioButton(QStringLiteral("全部库存产品"), this))
    , category_(new QRadioButton(QStringLiteral("一个类别（含下级类别）"), this))
    , scanned_(new QRadioButton(QStringLiteral("只盘扫描到的产品"), this))
    , tree_(new kit::CategoryTreeView(this))
    , remark_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("pandian_new_frm"));
    setWindowTitle(QStringLiteral("新建盘点"));
    auto* lay = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("开始盘点时记下每个产品的账面库存；盘点期间可以照常销售。"), this);
    hint->setWordWrap(true);
    lay->addWidget(hint);
    lay->addWidget(all_);
    lay->addWidget(category_);
    // The tree starts disabled; the toggled connection below enables it only while the category
    // button is checked.
    tree_->setRootNode(false);
    tree_->setExpandAll(true);
    tree_->setEnabled(false);
    tree_->setMinimumHeight(200);
    lay->addWidget(tree_);
    lay->addWidget(scanned_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("备注："), remark_);
    lay->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("开始盘点"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    lay->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &StartDialog::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(category_, &QRadioButton::toggled, tree_, &QWidget::setEnabled);
    // Checked after the connections, and the buttons share a parent, so choosing all leaves the
    // tree disabled.
    all_->setChecked(true);
    // A failed load is reported, but the dialog still opens with an empty tree.
    if (const Outcome o = tree_->load(ctx_.dm.db()); !o)
        msg::error(this, o.message());
    resize(420, 460);
}

void StartDialog::confirm()
{
    StartRequest req;
    // Category takes precedence, then scanned; anything else is the whole stock.
    req.scope = category_->isChecked() ? Scope::Category : scanned_->isChecked() ? Scope::Scanned : Scope::All;
    if (req.scope == Scope::Category)
        req.category = tree_->currentKey();
    req.remark = remark_->text().trimmed();
    const Result<QString> r = start(ctx_.dm, req);
    if (!r) {
        msg::warning(this, r.message());
        return;
    }
    // Kept so the caller can read the number through number() after exec returns Accepted.
    number_ = r.value();
    accept();
}

// ---- 盘点单 ----

namespace {

const QString OwnField = QStringLiteral("本人盘点");

// The 本人盘点 cell: a plain text field, as every number field (a spin box
// would drop a wrong key and store another number). What is typed goes to
// the window, which stores it at once or refuses it.
class CountDelegate : public QStyledItemDelegate {
public:
    // Parented to the window, so it is deleted with it; the pointer is used to reach the model and
    // typeCount.
    CountDelegate(CountWindow* window) : QStyledItemDelegate(window), window_(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("countEditor"));
        e->setAccessibleName(QStringLiteral("本人盘点数"));
        kit::numberField(e);
        return e;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The editor opens with this counter's own part, not the total; a null part shows an empty
        // field.
        const QVariant own = window_->model().value(index.row(), OwnField);
        static_cast<QLineEdit*>(editor)->setText(own.isNull() ? QString() : quantityText(own.toDouble()));
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const QString text = static_cast<QLineEdit*>(editor)->text().trimmed();
        const QVariant own = window_->model().value(index.row(), OwnField);
        // Left as it was: nothing entered.
        if (text == (own.isNull() ? QString() : quantityText(own.toDouble())))
            return;
        // The model is never written here; typeCount stores the count in the database and re-reads
        // the sheet, which is why the model argument is unused.
        window_->typeCount(window_->model().value(index.row(), QStringLiteral("编号")).toString(), text);
    }

private:
    CountWindow* window_;
};

} // namespace

// Each column pairs a field of the difference sheet with its heading; the 本人盘点 column holds the
// part entered by counter_, the login on this computer.
CountWindow::CountWindow(AppContext& ctx, const QString& documentNo, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("编号"), QStringLiteral("编号")},
                       {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
                       {QStringLiteral("条形码"), QStringLiteral("条形码")},
                       {QStringLiteral("规格"), QStringLiteral("规格")},
                       {QStringLiteral("开始库存"), QStringLiteral("开始时库存"), Kind::Number},
                       {QStringLiteral("账面数量"), QStringLiteral("账面数量"), Kind::Number},
                       {OwnField, QStringLiteral("本人盘点"), Kind::Number},
                       {QStringLiteral("实盘数量"), QStringLiteral("实盘数量"), Kind::Number},
                       {QStringLiteral("差异数量"), QStringLiteral("差异数量"), Kind::Number},
                       {QStringLiteral("差异金额"), QStringLiteral("差异金额"), Kind::Money},
                       {QStringLiteral("型号"), QStringLiteral("型号"), Kind::Text, 2, false}},
                      parent)
    , ctx_(ctx)
    , documentNo_(documentNo)
    , counter_(counterName(ctx.dm.login().UserName))
    , scan_(new QLineEdit(this))
    , quantity_(new QLineEdit(this))
    , last_(new QLabel(this))
    , totals_(new QLabel(this))
{
    openMaximised();
    setObjectName(QStringLiteral("pandian_frm"));
    setTitle(QStringLiteral("盘点单 ") + documentNo);

    // zero_ and post_ are kept so setOpen can disable them; print, refresh and close stay usable
    // on a posted document.
    zero_ = addTool(QStringLiteral("未盘记为0"), [this] { countRestAsZero(); });
    post_ = addTool(QStringLiteral("  过账  "), [this] { post(); });
    addTool(QStringLiteral("打印"), [this] { print(); });
    addTool(QStringLiteral("刷新"), [this] { reload(); });
    addCloseTool(QStringLiteral("  退出  "));

    // The scanner bar above the grid.
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    auto* scanLabel = new QLabel(QStringLiteral("条形码(&B)："), bar);
    scanLabel->setBuddy(scan_);
    auto* quantityLabel = new QLabel(QStringLiteral("数量 F11(&Q)："), bar);
    quantityLabel->setBuddy(quantity_);
    scan_->setParent(bar);
    quantity_->setParent(bar);
    scan_->setObjectName(QStringLiteral("scan"));
    quantity_->setObjectName(QStringLiteral("quantity"));
    kit::numberField(quantity_);
    scan_->setPlaceholderText(QStringLiteral("扫描条形码或输入编号，回车数量加 1"));
    quantity_->setPlaceholderText(QStringLiteral("本人盘点数"));
    quantity_->setMaximumWidth(140);
    row->addWidget(scanLabel);
    row->addWidget(scan_, 2);
    row->addWidget(quantityLabel);
    row->addWidget(quantity_);
    last_->setObjectName(QStringLiteral("last"));
    row->addWidget(last_, 3);
    // The window's own layout is used as a box layout: the scanner bar goes just above the grid,
    // and the index is read again so the totals land just below it after the bar has moved the
    // grid down by one.
    auto* box = qobject_cast<QBoxLayout*>(layout());
    box->insertWidget(box->indexOf(&grid()), bar);
    totals_->setObjectName(QStringLiteral("totals"));
    box->insertWidget(box->indexOf(&grid()) + 1, totals_);
    connect(scan_, &QLineEdit::returnPressed, this, &CountWindow::scan);
    connect(quantity_, &QLineEdit::returnPressed, this, &CountWindow::setQuantity);
    // Both fields are filtered so F11 reaches eventFilter from either of them.
    scan_->installEventFilter(this);
    quantity_->installEventFilter(this);
    setStatusText(QStringLiteral("提示：扫描一次数量加 1；按 F11 或在“本人盘点”格中输入本人对该产品的盘点数。几个窗口或收银台可以同时盘点，"
                                 "实盘数量是各人数量之和。差异 = 实盘 − 盘点时的账面数量。"));

    model().setKeyField(QStringLiteral("编号"));
    model().setFooter(QStringLiteral("产品名称"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("差异数量"), kit::FooterKind::Sum);
    model().setFooter(QStringLiteral("差异金额"), kit::FooterKind::Sum);
    // Only the 本人盘点 column gets the text-field delegate; the other cells keep the default.
    grid().setItemDelegateForColumn(model().columnOf(OwnField), new CountDelegate(this));
    // Built with counter_, so each counter's sheet shows their own part next to the shared total.
    const ListQuery q = differenceSheet(documentNo_, counter_);
    model().setQuery(q.sql, q.params);
    const Result<Document> d = document(ctx_.dm.db(), documentNo_);
    if (d)
        setTitle(QStringLiteral("盘点单 %1（%2）").arg(documentNo, scopeDescription(ctx_.dm.db(), *d)));
    // A document that cannot be read is treated like a posted one: no entry is possible, and the
    // title lacks the scope.
    setOpen(d && !d->posted());
    showTotals();
    scan_->setFocus();
}

// Turns every way of entering a count on or off together: scanner, quantity field, both tools and
// the editable cell.
void CountWindow::setOpen(bool open)
{
    scan_->setEnabled(open);
    quantity_->setEnabled(open);
    zero_->setEnabled(open);
    post_->setEnabled(open);
    model().setEditableField(OwnField, open);
    // AnyKeyPressed lets typing a digit on a 本人盘点 cell open its editor directly.
    grid().setEditTriggers(open ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      | QAbstractItemView::AnyKeyPressed
                                : QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers));
    // Only closing writes a text; opening leaves whatever last_ showed.
    if (!open)
        last_->setText(QStringLiteral("该盘点单已过账。"));
}

void CountWindow::showEvent(QShowEvent* event)
{
    kit::ListWindow::showEvent(event);
    // The scanner types into the barcode field from the start.
    if (scan_->isEnabled())
        scan_->setFocus();
}

bool CountWindow::eventFilter(QObject* watched, QEvent* event)
{
    // F11 fills the quantity field with this counter's own part for the last product, so pressing
    // Enter without changes stores the same value; it is empty before any product. Returning true
    // keeps F11 from reaching the field.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F11) {
        quantity_->setText(lastProduct_.isEmpty() ? QString() : quantityText(lastOwn_));
        quantity_->setFocus();
        quantity_->selectAll();
        return true;
    }
    return kit::ListWindow::eventFilter(watched, event);
}

// Returns false when the user declines adding an out-of-scope product or the count is refused;
// lastProduct_ changes only on success.
bool CountWindow::send(const QString& productNo, const QString& name, double delta, bool inScope)
{
    bool add = false;
    if (!inScope) {
        // The product's name in quotes, then the shared question text.
        if (!msg::question(this, QStringLiteral("“%1”").arg(name) + OutOfScopeMessage, QStringLiteral("盘点")))
            return false;
        add = true;
    }
    Result<Counted> r = stocktake::count(ctx_.dm.db(), documentNo_, productNo, delta, add, counter_);
    if (!r) {
        msg::warning(this, r.message());
        return false;
    }
    lastProduct_ = productNo;
    lastName_ = name;
    showLast(name, *r);
    // Above LiveReloadLimit rows the sheet is not re-read after a scan, except for a product just
    // added, whose row must appear; the totals line waits too, since reload also refreshes it.
    if (model().totalRows() <= LiveReloadLimit || !inScope)
        reload();
    return true;
}

void CountWindow::scan()
{
    const QString code = scan_->text().trimmed();
    // Cleared before the lookup, so the next scan starts in an empty field even when this one
    // fails.
    scan_->clear();
    if (code.isEmpty())
        return;
    const Result<Product> p = stocktake::find(ctx_.dm.db(), documentNo_, code);
    if (!p) {
        msg::warning(this, p.message());
        scan_->setFocus();
        return;
    }
    // A scan always adds one piece; other quantities go through F11 or the cell.
    send(p->number, p->name, 1, p->inScope);
    scan_->setFocus();
}

void CountWindow::setQuantity()
{
    // F11 entries need a product, from a scan or a typed cell, to apply to.
    if (lastProduct_.isEmpty()) {
        msg::information(this, QStringLiteral("请先扫描要盘点的产品！"));
        scan_->setFocus();
        return;
    }
    const std::optional<double> q = parseQuantity(quantity_->text());
    if (!q) {
        msg::warning(this, QuantityMessage);
        quantity_->selectAll();
        return;
    }
    // This counter's own count is set; other counters' counts stay added.
    const Result<Counted> r = setCount(ctx_.dm.db(), documentNo_, lastProduct_, counter_, *q);
    if (!r) {
        msg::warning(this, r.message());
        quantity_->selectAll();
        return;
    }
    showLast(lastName_, *r);
    // There is no out-of-scope case here, because setCount only accepts products already on the
    // stock-take.
    if (model().totalRows() <= LiveReloadLimit)
        reload();
    // Cleared only on success; on failure the text stays selected for retyping.
    quantity_->clear();
    scan_->setFocus();
}

bool CountWindow::typeCount(const QString& productNo, const QString& text)
{
    // A text that does not parse becomes a failure carrying QuantityMessage, so both kinds of
    // refusal take the same path below.
    const std::optional<double> q = parseQuantity(text);
    const Result<Counted> r = q ? setCount(ctx_.dm.db(), documentNo_, productNo, counter_, *q)
                                : Result<Counted>::failure(QuantityMessage);
    if (r) {
        lastProduct_ = productNo;
        const int row = rowOfProduct(model(), productNo);
        // The name comes from the row already read; for a row not yet read the product number
        // stands in.
        lastName_ = row < 0 ? productNo : model().value(row, QStringLiteral("产品名称")).toString();
        showLast(lastName_, *r);
    }
    // Stored already; the message and the new rows once the grid's editor
    // has closed (a message box meanwhile would take its focus and commit
    // the same text again).
    QTimer::singleShot(0, this, [this, productNo, failure = r ? QString() : r.message()] {
        const int column = model().columnOf(OwnField);
        if (!failure.isEmpty()) {
            msg::warning(this, failure);
            // On a refusal the same cell is selected again so the count can be retyped.
            selectProduct(productNo, column);
            return;
        }
        reload();
        selectProduct(productNo, column);
    });
    return r.ok();
}

// Does nothing for a product whose row has not been read.
void CountWindow::selectProduct(const QString& productNo, int column)
{
    const int row = rowOfProduct(model(), productNo);
    if (row < 0)
        return;
    // The index is taken from the grid's own model so it matches the rows the grid shows.
    grid().setCurrentIndex(grid().model()->index(row, column));
    grid().setFocus();
}

void CountWindow::showLast(const QString& name, const Counted& c)
{
    // Kept so the next F11 prefills with this counter's part.
    lastOwn_ = c.own;
    // The difference is counted − expected: counted 8 and expected 10 show 差异 -2.
    last_->setText(QStringLiteral("%1  实盘 %2  账面 %3  差异 %4  (本人 %5)")
                       .arg(name, quantityText(c.counted), quantityText(c.expected), quantityText(c.counted - c.expected),
                            quantityText(c.own)));
}

void CountWindow::showTotals()
{
    // The totals come from the stored lines, not from the grid, so they cover rows the grid has
    // not read.
    const Totals t = totals(lines(ctx_.dm.db(), documentNo_));
    // With 50 products and 30 counted the line shows 共 50 项，已盘 30 项，未盘 20 项.
    const QString text = QStringLiteral("共 %1 项，已盘 %2 项，未盘 %3 项    盘盈 %4 件 %5    盘亏 %6 件 %7")
                             .arg(t.products)
                             .arg(t.counted)
                             .arg(t.products - t.counted)
                             .arg(quantityText(t.gain), t.gainValue.format(), quantityText(t.loss), t.lossValue.format());
    totals_->setText(text);
    grid().setAccessibleDescription(text);
}

void CountWindow::countRestAsZero()
{
    // The right is checked before asking, so a user without it never sees the question.
    if (!checkRightWarn(ctx_, CountRight, this))
        return;
    if (!msg::question(this, QStringLiteral("把所有未盘点的产品的实盘数量记为 0 吗？"), QStringLiteral("盘点")))
        return;
    const Result<int> r = stocktake::countRestAsZero(ctx_.dm.db(), documentNo_);
    // A refusal is shown, but the sheet is re-read anyway.
    if (!r)
        msg::warning(this, r.message());
    reload();
}

void CountWindow::post()
{
    if (!checkRightWarn(ctx_, PostRight, this))
        return;
    // Read again just before asking, so the figures match the stored lines at that moment; counts
    // entered elsewhere before the user answers still go into the posting.
    const Totals t = totals(lines(ctx_.dm.db(), documentNo_));
    const QString question = QStringLiteral("过账后各产品的库存按差异调整（盘盈 %1 件 %2，盘亏 %3 件 %4），盘点单不能再修改。"
                                            "未盘点的 %5 项产品不调整。确定过账吗？")
                                 .arg(quantityText(t.gain), t.gainValue.format(), quantityText(t.loss), t.lossValue.format())
                                 .arg(t.products - t.counted);
    if (!msg::question(this, question, QStringLiteral("过账")))
        return;
    const Result<int> r = stocktake::post(ctx_.dm, documentNo_);
    if (!r) {
        msg::warning(this, r.message());
        return;
    }
    msg::information(this, QStringLiteral("过账成功，调整了 %1 个产品的库存。").arg(r.value()));
    // The window stays open but read-only once the document is posted.
    setOpen(false);
    reload();
}

void CountWindow::reload()
{
    // Refreshes only a model whose query is open; the totals are recomputed in either case.
    if (model().isOpen())
        model().refresh();
    showTotals();
}

namespace {

// The difference sheet as printed: the document's facts and the totals
// above a narrow table of what was counted.
const QByteArray SheetLayout = R"({
  "orientation": "portrait",
  "texts": [
    {"object": "Memo16", "align": "left", "line": 1},
    {"object": "Memo18", "align": "center", "line": 1},
    {"object": "Memo17", "align": "right", "line": 1},
    {"object": "MemoScope", "align": "left", "line": 2},
    {"object": "MemoDate", "align": "center", "line": 2},
    {"object": "MemoStatus", "align": "right", "line": 2},
    {"object": "MemoGain", "align": "left", "line": 3},
    {"object": "MemoLoss", "align": "center", "line": 3},
    {"object": "MemoCounted", "align": "right", "line": 3}
  ],
  "columns": [
    {"field": "编号", "width": 11},
    {"field": "产品名称", "width": 30},
    {"field": "规格", "width": 12},
    {"field": "账面数量", "width": 9},
    {"field": "实盘数量", "width": 9},
    {"field": "差异数量", "width": 9},
    {"field": "差异金额", "width": 12}
  ]
})";

} // namespace

kit::Report CountWindow::report()
{
    Database& db = ctx_.dm.db();
    // The heading texts below pair with the object names in SheetLayout.
    const Result<Document> d = document(db, documentNo_);
    const Totals t = totals(lines(db, documentNo_));
    QList<kit::ReportText> texts{{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                                 {QStringLiteral("Memo18"), documentNo_, QStringLiteral("盘点单号：")},
                                 {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}};
    // Scope, date and status are printed only when the document can still be read.
    if (d) {
        texts << kit::ReportText{QStringLiteral("MemoScope"), scopeDescription(db, *d), QStringLiteral("盘点范围：")}
              << kit::ReportText{QStringLiteral("MemoDate"), d->date.toString(QStringLiteral("yyyy-MM-dd")),
                                 QStringLiteral("盘点日期：")}
              << kit::ReportText{QStringLiteral("MemoStatus"),
                                 d->posted() ? QStringLiteral("%1 %2").arg(d->status, d->postedOn.toString(QStringLiteral("yyyy-MM-dd")))
                                             : d->status,
                                 QStringLiteral("状态：")};
    }
    texts << kit::ReportText{QStringLiteral("MemoGain"),
                             QStringLiteral("%1 件  %2").arg(quantityText(t.gain), t.gainValue.format()),
                             QStringLiteral("盘盈合计：")}
          << kit::ReportText{QStringLiteral("MemoLoss"),
                             QStringLiteral("%1 件  %2").arg(quantityText(t.loss), t.lossValue.format()),
                             QStringLiteral("盘亏合计：")}
          << kit::ReportText{QStringLiteral("MemoCounted"),
                             QStringLiteral("%1 / %2 项").arg(t.counted).arg(t.products), QStringLiteral("已盘：")};
    // The printed table is the grid's model, so it holds the same rows, in the columns SheetLayout
    // picks.
    return kit::Report{QStringLiteral("pandian"), QStringLiteral("盘点差异表"), texts, &model(), SheetLayout};
}

void CountWindow::print()
{
    printList(ctx_, this, report());
}

// ---- 库存盘点 ----

StocktakeListWindow::StocktakeListWindow(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("盘点单号"), QStringLiteral("盘点单号")},
                       {QStringLiteral("盘点日期"), QStringLiteral("盘点日期"), Kind::Date},
                       {QStringLiteral("状态"), QStringLiteral("状态")},
                       {QStringLiteral("范围"), QStringLiteral("盘点范围")},
                       {QStringLiteral("产品数"), QStringLiteral("产品数"), Kind::Integer},
                       {QStringLiteral("已盘数"), QStringLiteral("已盘数"), Kind::Integer},
                       {QStringLiteral("盘盈数量"), QStringLiteral("盘盈数量"), Kind::Number},
                       {QStringLiteral("盘亏数量"), QStringLiteral("盘亏数量"), Kind::Number},
                       {QStringLiteral("差异金额"), QStringLiteral("差异金额"), Kind::Money},
                       {QStringLiteral("过账日期"), QStringLiteral("过账日期"), Kind::Date},
                       {QStringLiteral("操作员"), QStringLiteral("操作员")},
                       {QStringLiteral("备注"), QStringLiteral("备注")}},
                      parent)
    , ctx_(ctx)
{
    openMaximised();
    setObjectName(QStringLiteral("pandian_list_frm"));
    setTitle(QStringLiteral("库存盘点"));
    addTool(QStringLiteral("新建盘点"), [this] { startNew(); });
    addTool(QStringLiteral("打开盘点单"), [this] { openCurrent(); });
    addTool(QStringLiteral("删除"), [this] { removeCurrent(); });
    addTool(QStringLiteral("打印"), [this] { print(); });
    addTool(QStringLiteral("刷新"), [this] { reload(); });
    addCloseTool(QStringLiteral("  退出  "));
    addSearchBox();
    setStatusText(QStringLiteral("提示：双击一张盘点单打开它继续盘点或查看差异。删除已过账的盘点单会撤销它对库存的调整。"));
    model().setKeyField(QStringLiteral("盘点单号"));
    model().setFooter(QStringLiteral("盘点单号"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("差异金额"), kit::FooterKind::Sum);
    const ListQuery q = documentList();
    model().setQuery(q.sql, q.params);
    connect(&grid(), &kit::Grid::rowActivated, this, [this](int) { openCurrent(); });
}

// Empty when no row is current; callers treat that as nothing selected.
QString StocktakeListWindow::currentNumber()
{
    const int row = grid().currentRow();
    return row < 0 ? QString() : model().value(row, QStringLiteral("盘点单号")).toString();
}

// Needs the counting right to create a stock-take.
void StocktakeListWindow::startNew()
{
    if (!checkRightWarn(ctx_, CountRight, this))
        return;
    QString number;
    {
        StartDialog d(ctx_, this);
        if (d.exec() != QDialog::Accepted)
            return;
        number = d.number();
    }
    // Re-read first so the new document shows in the list behind the count window, and again
    // afterwards to show what was counted.
    reload();
    CountWindow w(ctx_, number, this);
    w.exec();
    reload();
}

void StocktakeListWindow::openCurrent()
{
    const QString number = currentNumber();
    if (number.isEmpty()) {
        msg::information(this, QStringLiteral("请先选择一张盘点单！"));
        return;
    }
    {
        CountWindow w(ctx_, number, this);
        w.exec();
    }
    // Re-read after the count window closes, since its entries and any posting change the list's
    // figures.
    reload();
}

void StocktakeListWindow::removeCurrent()
{
    const QString number = currentNumber();
    if (number.isEmpty()) {
        msg::information(this, QStringLiteral("请先选择一张盘点单！"));
        return;
    }
    // Read from the database again rather than from the grid, so the posted state used below is
    // current; a document already gone is reported and the list refreshed.
    const Result<Document> d = document(ctx_.dm.db(), number);
    if (!d) {
        msg::warning(this, d.message());
        reload();
        return;
    }
    // Deleting a posted document reverses its stock changes, so it needs the posting right; an
    // open one needs only the counting right.
    if (!checkRightWarn(ctx_, d->posted() ? PostRight : CountRight, this))
        return;
    const QString text = d->posted() ? QStringLiteral("删除已过账的盘点单 %1 会撤销它对库存的调整。确定删除吗？").arg(number)
                                     : QStringLiteral("确定删除盘点单 %1 吗？").arg(number);
    if (!msg::question(this, text, QStringLiteral("删除")))
        return;
    // A failed delete is shown, and the list is re-read in either case.
    if (const Outcome o = stocktake::remove(ctx_.dm.db(), number); !o)
        msg::warning(this, o.message());
    reload();
}

void StocktakeListWindow::print()
{
    // The list prints with only the company and date above the table, and no layout of its own.
    printList(ctx_, this,
              kit::Report{QStringLiteral("pandian_list"), QStringLiteral("库存盘点"),
                          {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                           {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
                          &model()});
}

void StocktakeListWindow::reload()
{
    if (model().isOpen())
        model().refresh();
}

void openStocktakeList(AppContext& ctx, QWidget* parent)
{
    // Modal: returns only when the list window is closed.
    StocktakeListWindow w(ctx, parent);
    w.exec();
}

} // namespace stocktake
