/*
 * A modal dialog edits one sales or repair Draft until it is settled or cancelled. The sales page
 * shows the head fields and a grid that reloadLines() rebuilds from the draft. A repair also shows
 * a second page for the labour fee, item and remark, which readFields() copies into the draft.
 * Lines come in through the product list and takeProduct(), which opens a LineDialog. confirm()
 * runs the draft checks, hands the draft to SettlementDialog and, once it is settled, closes and
 * offers printing. The window closes only through settlement or cancel().
 */
#include "sales/sales_document_window.h"

#include "workbench/app_context.h"
#include "data/data_module.h"
#include "kit/messages.h"
#include "sales/customer_chooser_window.h"
#include "sales/line_dialog_window.h"
#include "sales/settlement_window.h"

#include <QAccessible>
#include <algorithm>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sales {

namespace {

const QString PickStatus = QStringLiteral("双击鼠标左键或者单击鼠标右键点[选定]进行选择");
const QStringList Columns = {QStringLiteral("编号"),     QStringLiteral("条形码"), QStringLiteral("商品名称"),
                             QStringLiteral("型号"),     QStringLiteral("规格"),   QStringLiteral("描述"),
                             QStringLiteral("计量单位"), QStringLiteral("单价"),   QStringLiteral("数量"),
                             QStringLiteral("小计金额")};
// Col must follow the order of Columns; reloadLines fills each cell by that index.
enum Col { Number, Barcode, Name, Model, Guige, Description, Unit, Price, Quantity, Amount };

// Function-local static, empty until setDocumentViewer() stores one. offerPrinting() skips
// printing while it is empty.
DocumentViewer& viewer()
{
    static DocumentViewer v;
    return v;
}

// The repair item list is read again on every drop-down.
class RepairItemBox : public QComboBox {
public:
    RepairItemBox(Database& db, QWidget* parent)
        : QComboBox(parent)
        , db_(db)
    {
        // Editable, so a new repair item can be typed, not only picked.
        setEditable(true);
    }
    void showPopup() override
    {
        // clear() also wipes the edit text, so the typed text is saved first and put back after
        // the list is refilled. After a database error the popup still opens, with an empty list.
        const QString typed = currentText();
        clear();
        try {
            addItems(repairItems(db_));
        } catch (const DbError& e) {
            msg::error(this, e.message());
        }
        setEditText(typed);
        QComboBox::showPopup();
    }

private:
    Database& db_;
};

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    // Not auto-default, so Enter in a field does not press 确定 or 查找.
    b->setAutoDefault(false);
    b->setMinimumWidth(88);
    return b;
}

QString quantityText(double q)
{
    // Up to 15 significant digits without trailing zeros: 2.5 shows as 2.5, 3 as 3.
    return QString::number(q, 'g', 15);
}

} // namespace

// Replaces the viewer used by every later offerPrinting().
void setDocumentViewer(DocumentViewer v) { viewer() = std::move(v); }

// The flags leave out a close button hint, and closeEvent also refuses closing unless closing_ is
// set.
SalesDocumentWindow::SalesDocumentWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint)
    , ctx_(ctx)
{
    // registration_ lives from here until done() resets it.
    registration_.emplace(this);
    setObjectName(QStringLiteral("sf_frm"));
    // newDraft reads the login and the numbering, so the constructor can throw DbError;
    // openSalesDocument catches it.
    draft_ = newDraft(ctx.dm, mode);
    const bool repair = mode == Mode::Repair;
    const QString caption = repair ? QStringLiteral("维修记录") : QStringLiteral("销售单据");
    setWindowTitle(caption);

    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(caption, this);
    title_->setObjectName(QStringLiteral("titlePanel"));
    title_->setAlignment(Qt::AlignCenter);
    QFont f = title_->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    title_->setFont(f);
    title_->setMinimumHeight(48);
    title_->setStyleSheet(QStringLiteral("QLabel#titlePanel { background: #dfe9f5; border: 1px solid #9fb4cc; }"));
    layout->addWidget(title_);

    pages_ = new QTabWidget(this);
    auto* salesPage = new QWidget(pages_);
    buildSalesPage(salesPage);
    pages_->addTab(salesPage, QStringLiteral("维修配件销售"));
    auto* repairPage = new QWidget(pages_);
    buildRepairPage(repairPage);
    pages_->addTab(repairPage, QStringLiteral("维修项目及工时费"));
    // A sale shows only its first page, without tabs.
    pages_->tabBar()->setVisible(repair);
    // The repair tab is also hidden in a sale, so that page cannot be reached there; readFields
    // reads it only for a repair.
    pages_->setTabVisible(1, repair);
    layout->addWidget(pages_, 1);

    auto* hint = new QLabel(QStringLiteral("提示：在表格上点击鼠标右键可以“添加商品或服务项目”或者“删除商品或服务项目”已经选定的商品。"),
                            this);
    hint->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint, 1);
    auto* ok = button(QStringLiteral("确定"), this);
    auto* cancelButton = button(QStringLiteral("取消"), this);
    bottom->addWidget(ok);
    bottom->addWidget(cancelButton);
    layout->addLayout(bottom);
    auto* status = new QLabel(QStringLiteral("提示：在表格上点击鼠标右键，选择‘商品或服务项目’。"), this);
    status->setObjectName(QStringLiteral("statusBar"));
    status->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(status);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });

    // Fills the totals line even for an empty draft.
    reloadLines();
    resize(1080, 640); // every column of an empty document in view at 1366×768
}

void SalesDocumentWindow::buildSalesPage(QWidget* page)
{
    auto* v = new QVBoxLayout(page);
    auto* head = new QGridLayout;
    const auto caption = [page](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, page);
        l->setBuddy(buddy);
        return l;
    };
    // Customer and staff are read-only here; they change only through the pickers and
    // setCustomer/takeStaff, which set number and name together.
    customer_ = new QLineEdit(draft_.customerName, page);
    customer_->setObjectName(QStringLiteral("customer"));
    customer_->setReadOnly(true);
    auto* findCustomer = button(QStringLiteral("查找"), page);
    findCustomer->setObjectName(QStringLiteral("findCustomer"));
    findCustomer->setAccessibleName(QStringLiteral("查找客户"));
    date_ = new QDateEdit(draft_.date, page);
    date_->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    date_->setCalendarPopup(true);
    number_ = new QLineEdit(draft_.proposedNo, page);
    number_->setObjectName(QStringLiteral("number"));
    number_->setReadOnly(true);
    number_->setToolTip(QStringLiteral("保存时确定的流水号可能不同"));
    staff_ = new QLineEdit(draft_.staffName, page);
    staff_->setObjectName(QStringLiteral("staff"));
    staff_->setReadOnly(true);
    auto* findStaff = button(QStringLiteral("查找"), page);
    findStaff->setObjectName(QStringLiteral("findStaff"));
    findStaff->setAccessibleName(QStringLiteral("查找经办职员"));
    remark_ = new QLineEdit(page);
    remark_->setObjectName(QStringLiteral("remark"));

    head->addWidget(caption(QStringLiteral("客户名称："), customer_), 0, 0);
    head->addWidget(customer_, 0, 1);
    head->addWidget(findCustomer, 0, 2);
    head->addWidget(caption(QStringLiteral("日期："), date_), 0, 3);
    head->addWidget(date_, 0, 4);
    head->addWidget(caption(QStringLiteral("流水号："), number_), 0, 5);
    head->addWidget(number_, 0, 6);
    head->addWidget(caption(QStringLiteral("经办职员："), staff_), 1, 0);
    head->addWidget(staff_, 1, 1);
    head->addWidget(findStaff, 1, 2);
    head->addWidget(caption(QStringLiteral("备注："), remark_), 1, 3);
    head->addWidget(remark_, 1, 4, 1, 3);
    head->setColumnStretch(1, 2);
    head->setColumnStretch(4, 1);
    head->setColumnStretch(6, 1);
    v->addLayout(head);

    // Cells are never edited in place; the grid is rebuilt from the draft, which stays the only
    // source of lines.
    grid_ = new QTableWidget(0, int(Columns.size()), page);
    grid_->setObjectName(QStringLiteral("lines"));
    grid_->setHorizontalHeaderLabels(Columns);
    // The hidden Number column carries the product number that removeLine() reads back.
    grid_->setColumnHidden(Col::Number, true);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->verticalHeader()->setVisible(false);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 10);
    // An empty row of each width until lines come in.
    for (int c = Col::Barcode; c <= Col::Amount; ++c)
        grid_->setColumnWidth(c, c == Col::Name ? 200 : 100);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(grid_);
    menu->addAction(QStringLiteral("添加消费名目"), this, [this] { addLines(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("删除消费名目"), this, [this] { removeLine(); });
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& p) { menu->popup(grid_->viewport()->mapToGlobal(p)); });
    v->addWidget(grid_, 1);
    totals_ = new QLabel(page);
    totals_->setObjectName(QStringLiteral("totals"));
    totals_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totals_->setFrameShape(QFrame::StyledPanel);
    v->addWidget(totals_);

    // A cancelled chooser returns nothing and leaves the customer as it was.
    connect(findCustomer, &QPushButton::clicked, this, [this] {
        if (const auto c = chooseCustomer(ctx_.dm, this))
            setCustomer(c->number, c->name);
    });
    connect(findStaff, &QPushButton::clicked, this, [this] {
        documents::PickerLook look;
        look.hideToolbar = true;
        documents::openStaffList(ctx_, this, look);
    });
}

void SalesDocumentWindow::buildRepairPage(QWidget* page)
{
    auto* form = new QFormLayout(page);
    labourFee_ = new QLineEdit(QStringLiteral("0"), page);
    labourFee_->setObjectName(QStringLiteral("labourFee"));
    labourFee_->setMaximumWidth(240);
    // Whole yuan: the field takes digits only (also when pasted into).
    labourFee_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), labourFee_));
    repairItem_ = new RepairItemBox(ctx_.dm.db(), page);
    repairItem_->setObjectName(QStringLiteral("repairItem"));
    repairRemark_ = new QLineEdit(page);
    repairRemark_->setObjectName(QStringLiteral("repairRemark"));
    repairRemark_->setMaxLength(50);
    repairItem_->lineEdit()->setMaxLength(50);
    form->addRow(QStringLiteral("维修工时费："), labourFee_);
    form->addRow(QStringLiteral("维修项目："), repairItem_);
    form->addRow(QStringLiteral("维修备注："), repairRemark_);
}

// Rebuilds every row from the draft, with one query per line for the product's display columns. A
// product deleted meanwhile shows empty texts but keeps its price, quantity and amount.
void SalesDocumentWindow::reloadLines()
{
    grid_->setRowCount(0);
    double quantity = 0;
    try {
        for (const DraftLine& l : draft_.lines) {
            const int row = grid_->rowCount();
            grid_->insertRow(row);
            QSqlQuery q = ctx_.dm.db().query(QStringLiteral("SELECT tiaoxingma, mingcheng, xinghao, guige, miaoshu, "
                                                            "jiliangdanwei FROM spinfo WHERE bianhao = :no"),
                                             {{"no", l.productNo}});
            const bool found = q.next();
            const QStringList texts = {l.productNo,
                                       found ? q.value(0).toString() : QString(),
                                       found ? q.value(1).toString() : QString(),
                                       found ? q.value(2).toString() : QString(),
                                       found ? q.value(3).toString() : QString(),
                                       found ? q.value(4).toString() : QString(),
                                       found ? q.value(5).toString() : QString(),
                                       l.price.format(),
                                       quantityText(l.quantity),
                                       l.amount().format()};
            for (int c = 0; c < texts.size(); ++c) {
                auto* item = new QTableWidgetItem(texts[c]);
                if (c >= Col::Price)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid_->setItem(row, c, item);
            }
            quantity += l.quantity;
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    // Columns widen to their contents but never below the minimum widths, and the name column
    // stays the widest.
    if (grid_->rowCount() > 0) {
        grid_->resizeColumnsToContents();
        for (int c = Col::Barcode; c <= Col::Amount; ++c)
            grid_->setColumnWidth(c, std::max(grid_->columnWidth(c), c == Col::Name ? 200 : 90));
    }
    // The money total comes from goodsTotal, so it excludes a repair's labour fee.
    const QString totals = QStringLiteral("数量合计：%1    小计金额合计：%2")
                               .arg(quantityText(quantity), goodsTotal(draft_).format());
    totals_->setText(totals);
    // The same text becomes the grid's accessible description, so assistive tools get the totals
    // too.
    grid_->setAccessibleDescription(totals);
    // Selecting the last row points removeLine() at the newest line by default.
    if (grid_->rowCount() > 0)
        grid_->selectRow(grid_->rowCount() - 1);
}

void SalesDocumentWindow::setCustomer(const QString& number, const QString& name)
{
    draft_.customerNo = number;
    draft_.customerName = name;
    customer_->setText(name);
}

Outcome SalesDocumentWindow::takeProduct(const documents::ProductChoice& product, QWidget* list)
{
    // Starts as an empty refusal only to have a value. Every path below either overwrites it or
    // returns first.
    Result<LineProduct> p = Result<LineProduct>::failure(QString());
    try {
        if (draft_.holds(product.number))
            return Outcome::failure(DuplicateLineMessage);
        p = lineProduct(ctx_.dm.db(), draft_, product.number);
    } catch (const DbError& e) {
        return Outcome::failure(e.message());
    }
    if (!p)
        return p.outcome();
    LineDialog dialog(ctx_, draft_, *p, list ? list : this);
    // Whatever the dialog's choice, the grid is rebuilt afterwards.
    dialog.exec();
    reloadLines();
    // "确定" closes the product list; "确定并新增" and "放弃" keep it open
    // (a refusal without a message).
    return dialog.choice() == LineDialog::Choice::Added ? Outcome::success() : Outcome::failure(QString());
}

Outcome SalesDocumentWindow::takeStaff(const documents::StaffChoice& staff)
{
    draft_.staffNo = staff.number;
    draft_.staffName = staff.name;
    staff_->setText(staff.name);
    return Outcome::success();
}

void SalesDocumentWindow::addLines()
{
    // Copies the typed head and repair fields into the draft before the product list opens. A bad
    // labour fee shows its message but does not stop the list.
    readFields();
    documents::PickerLook look;
    look.hideToolbar = true;
    documents::openProductList(ctx_, this, look);
    reloadLines();
}

void SalesDocumentWindow::removeLine()
{
    // The product number comes from the current row, so with no row selected it stays empty and
    // the refusal shows.
    const int row = grid_->currentRow();
    const QString productNo = row >= 0 && grid_->item(row, Col::Number) ? grid_->item(row, Col::Number)->text() : QString();
    if (productNo.isEmpty() || !draft_.holds(productNo)) {
        msg::information(this, NoLineToRemoveMessage);
        return;
    }
    if (!msg::question(this, QStringLiteral("商品编号:") + productNo, QStringLiteral("询问：要删除此条销售明细吗？")))
        return;
    sales::removeLine(draft_, productNo);
    msg::information(this, QStringLiteral("删除成功！"));
    reloadLines();
}

// Returns false only for an unreadable labour fee, after switching to the repair page and focusing
// the field. A sale reads only the date and the remark.
bool SalesDocumentWindow::readFields()
{
    draft_.date = date_->date();
    draft_.remark = remark_->text().trimmed();
    if (draft_.mode == Mode::Repair) {
        draft_.repairItem = repairItem_->currentText().trimmed();
        draft_.repairRemark = repairRemark_->text().trimmed();
        const Result<int> fee = parseLabourFee(labourFee_->text());
        if (!fee) {
            pages_->setCurrentIndex(1);
            labourFee_->setFocus();
            msg::information(this, fee.message());
            return false;
        }
        draft_.labourFee = *fee;
    }
    return true;
}

void SalesDocumentWindow::confirm()
{
    // readFields must run first, because checkReady looks at the labour fee it sets. A rejected or
    // failed settlement leaves the draft open for changes.
    if (!readFields())
        return;
    if (const Outcome ready = checkReady(draft_); !ready) {
        msg::information(this, ready.message());
        return;
    }
    SettlementDialog dialog(ctx_.dm, draft_, this);
    if (dialog.exec() != QDialog::Accepted || !dialog.settled())
        return;
    settled_ = dialog.settled();
    // Shows the number actually drawn, which may differ from the proposed one.
    number_->setText(settled_->documentNo);
    closing_ = true;
    accept();
    // Offered after accept(), over the parent window, since this dialog is already closing.
    offerPrinting();
}

void SalesDocumentWindow::offerPrinting()
{
    // Skipped when no viewer is set, and for a labour-only repair, which has no lines.
    if (!viewer() || draft_.lines.isEmpty())
        return;
    QWidget* over = parentWidget();
    if (msg::question(over, QStringLiteral("打印单据"), QStringLiteral("询问：现在就打印吗？")))
        viewer()(ctx_, over, settled_->documentNo);
}

void SalesDocumentWindow::cancel()
{
    // Asks only when lines exist; an empty draft closes at once. Clearing writes nothing, since no
    // part of a draft is in the database before settlement.
    if (!draft_.lines.isEmpty()) {
        if (!msg::question(this, QStringLiteral("真的要取消这条张消费单据吗？"), QStringLiteral("询问：要删除吗？")))
            return;
        draft_.lines.clear();
        msg::information(this, QStringLiteral("删除成功！"));
    }
    closing_ = true;
    QDialog::reject();
}

// Esc and other reject paths go through cancel(), so they ask too and can be refused.
void SalesDocumentWindow::reject()
{
    cancel();
}

// Accept and reject both pass through done(), so the registration ends here.
void SalesDocumentWindow::done(int result)
{
    registration_.reset();
    QDialog::done(result);
}

void SalesDocumentWindow::closeEvent(QCloseEvent* event)
{
    // Only settlement or "取消" close the document.
    if (!closing_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void SalesDocumentWindow::keyPressEvent(QKeyEvent* event)
{
    // Alt+F4 is swallowed, so the keyboard cannot close the document either.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier))
        return;
    QDialog::keyPressEvent(event);
}

void openSalesDocument(AppContext& ctx, QWidget* parent, Mode mode)
{
    // The window is owned here and destroyed when exec() returns. A DbError while building it
    // shows an error and opens nothing.
    std::unique_ptr<SalesDocumentWindow> w;
    try {
        w = std::make_unique<SalesDocumentWindow>(ctx, mode, parent);
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return;
    }
    w->exec();
}

} // namespace sales
