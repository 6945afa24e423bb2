/*
 * Runs the purchase document dialog: header fields for barcode, date and a proposed number, an
 * editable grid over PurchaseLinesModel, a painted totals footer, and buttons that add, remove or
 * save lines. Products arrive either by Enter in the barcode field (eventFilter, then scanBarcode,
 * then addProduct) or from the product list acting as picker (takeProduct, then addProduct). Each
 * quantity edit is numbered in edits_ and checked once the event loop turns; save and removeLine
 * raise handledEdits_ to edits_, which drops checks still queued. Every path that reads or
 * reshapes the lines first calls commitEditing, so text still in an editor reaches the model.
 */
#include "purchasing/purchase_document_window.h"

#include "workbench/app_context.h"
#include "kit/document_cancel.h"
#include "kit/keyboard_menu.h"
#include "kit/messages.h"
#include "kit/number_field.h"
#include "data/data_module.h"
#include "purchasing/purchasing_windows.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace purchasing {

using Col = PurchaseLinesModel::Column;

// The lines grid; commitEditing() posts a cell still being edited.
class PurchaseLinesGrid : public QTableView {
public:
    using QTableView::QTableView;

    // Outside EditingState this does nothing; otherwise the editor is pushed through the
    // delegate's setModelData and closed without moving to another cell.
    void commitEditing()
    {
        if (state() != EditingState)
            return;
        // Only an editor sitting on the current cell is committed.
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

// One footer row under the grid, each text under its column.
class PurchaseLinesFooter : public QWidget {
public:
    // The height of one text line plus 8 matches the grid's row height, and repainting on column
    // resize and horizontal scroll keeps each text under its column.
    PurchaseLinesFooter(QTableView* view, QWidget* parent)
        : QWidget(parent)
        , view_(view)
    {
        setObjectName(QStringLiteral("footer"));
        setFixedHeight(fontMetrics().height() + 8);
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

    // QMap keeps the columns in ascending order, so the accessible description reads "header
    // value" pairs left to right, joined by two spaces.
    void setText(int column, const QString& text)
    {
        texts_[column] = text;
        // Painted only; screen readers read the totals from here.
        QStringList parts;
        for (auto it = texts_.constBegin(); it != texts_.constEnd(); ++it)
            parts << view_->model()->headerData(it.key(), Qt::Horizontal).toString() + QLatin1Char(' ') + it.value();
        setAccessibleName(QStringLiteral("合计"));
        setAccessibleDescription(parts.join(QStringLiteral("  ")));
        update();
    }
    QString text(int column) const { return texts_.value(column); }

protected:
    // Section positions are relative to the grid's viewport; adding the viewport's left edge
    // inside the view lines the footer up with the cells, since grid and footer share the same
    // left edge in their layout.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::WindowText));
        const QHeaderView* header = view_->horizontalHeader();
        const int left = view_->viewport()->geometry().left();
        for (auto it = texts_.constBegin(); it != texts_.constEnd(); ++it) {
            // For example, with a row header 30 px wide and a section at viewport position 100,
            // the text cell starts at x = 130 and is as wide as the section.
            const QRect cell(left + header->sectionViewportPosition(it.key()), 0, header->sectionSize(it.key()), height());
            p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignRight, it.value());
        }
    }

private:
    QTableView* view_;
    QMap<int, QString> texts_;
};

namespace {

// Cell editors take the text as typed; a cell that cannot hold it keeps its
// value and the grid says why.
class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every column gets the same frameless line edit run through kit::numberField; only the expiry
    // column adds a date placeholder.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        kit::numberField(e);
        if (index.column() == Col::Expiry)
            e->setPlaceholderText(QStringLiteral("yyyy-mm-dd"));
        return e;
    }

    // When the model refuses the text the cell keeps its old value; Quantity and Price get their
    // own messages, and any other column gets the expiry message.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole))
            return;
        const QString message = index.column() == Col::Quantity ? LineQuantityMessage
                                : index.column() == Col::Price  ? LinePriceMessage
                                                                : LineExpiryMessage;
        // After the editor has closed: a box shown from inside the commit
        // would take the focus and commit the same text again.
        QWidget* view = qobject_cast<QWidget*>(parent());
        QMetaObject::invokeMethod(
            view, [view, message] { msg::information(view, message); }, Qt::QueuedConnection);
    }
};

// With autoDefault off the button never becomes the dialog's default while focused, so Enter does
// not press it.
QPushButton* plainButton(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// Builds the layout and wires actions and signals. cancel_ must exist before any queued quantity
// check runs, because that check asks it discarding().
PurchaseDocumentWindow::PurchaseDocumentWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , lines_(new PurchaseLinesModel(this))
    , barcode_(new QLineEdit(this))
    , date_(new QDateEdit(ctx.dm.today(), this))
    , number_(new QLineEdit(this))
    , grid_(new PurchaseLinesGrid(this))
    , registration_(this)
{
    setObjectName(QStringLiteral("jinhuo_frm"));
    setWindowTitle(QStringLiteral("产品进货："));

    auto* title = new QLabel(QStringLiteral("进货单"), this);
    title->setObjectName(QStringLiteral("titlePanel"));
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    title->setMargin(6);

    barcode_->setObjectName(QStringLiteral("barcode"));
    barcode_->installEventFilter(this);
    date_->setObjectName(QStringLiteral("date"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    number_->setObjectName(QStringLiteral("number"));
    number_->setReadOnly(true);
    // If proposing a number fails, the error is shown and the read-only field stays empty; the
    // window is still built.
    try {
        number_->setText(proposePurchaseNumber(ctx_.dm));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }

    auto* head = new QHBoxLayout;
    auto addField = [&](const QString& caption, QWidget* field, int stretch) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        head->addWidget(label);
        head->addWidget(field, stretch);
    };
    addField(QStringLiteral("条码:"), barcode_, 2);
    addField(QStringLiteral("日期："), date_, 1);
    addField(QStringLiteral("流水号："), number_, 2);

    grid_->setObjectName(QStringLiteral("lines"));
    grid_->setAccessibleName(QStringLiteral("进货单"));
    grid_->setModel(lines_);
    grid_->setItemDelegate(new LineDelegate(grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid_->horizontalHeader()->setSectionResizeMode(Col::Name, QHeaderView::Stretch);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    footer_ = new PurchaseLinesFooter(grid_, this);

    addLine_ = new QAction(QStringLiteral("新增一笔(&A)"), this);
    // Insert and Ctrl+Insert both add a line; with the WindowShortcut context set below, they and
    // Ctrl+Delete work from any widget in the window.
    addLine_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Insert), QKeySequence(Qt::Key_Insert)});
    removeLine_ = new QAction(QStringLiteral("删除一笔(&D)"), this);
    removeLine_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    for (QAction* a : {addLine_, removeLine_}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    connect(addLine_, &QAction::triggered, this, &PurchaseDocumentWindow::addLine);
    connect(removeLine_, &QAction::triggered, this, &PurchaseDocumentWindow::removeLine);
    auto* menu = new QMenu(this);
    menu->addAction(addLine_);
    menu->addSeparator();
    menu->addAction(removeLine_);
    // The request position is in viewport coordinates, so it is mapped to global coordinates from
    // the viewport, not from the grid.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(grid_->viewport()->mapToGlobal(at)); });
    kit::openMenuFromKeyboard(grid_);

    // The buttons carry the mnemonics; the window-wide actions the shortcuts.
    addButton_ = plainButton(QStringLiteral("新增一笔(&A)"), this);
    removeButton_ = plainButton(QStringLiteral("删除一笔(&D)"), this);
    connect(addButton_, &QPushButton::clicked, addLine_, &QAction::trigger);
    connect(removeButton_, &QPushButton::clicked, removeLine_, &QAction::trigger);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    // Goods just received are what needs new tags.
    auto* okAndLabels = plainButton(QStringLiteral("确定并打印标签"), this);
    okAndLabels->setObjectName(QStringLiteral("saveAndLabelsButton"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(okAndLabels, &QPushButton::clicked, this, [this] { saveAndPrintLabels(); });
    cancel_ = new kit::DocumentCancel(this, grid_, cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(okAndLabels);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(head);
    auto* gridBox = new QVBoxLayout;
    gridBox->setSpacing(0);
    gridBox->addWidget(grid_, 1);
    gridBox->addWidget(footer_);
    layout->addLayout(gridBox, 1);
    layout->addLayout(buttons);

    // The read-only number field is left out of the chain: barcode, date, grid, then the buttons
    // from left to right.
    setTabOrder(barcode_, date_);
    setTabOrder(date_, grid_);
    setTabOrder(grid_, addButton_);
    setTabOrder(addButton_, removeButton_);
    setTabOrder(removeButton_, ok);
    setTabOrder(ok, okAndLabels);
    setTabOrder(okAndLabels, cancel);

    connect(lines_, &PurchaseLinesModel::totalsChanged, this, &PurchaseDocumentWindow::updateTotals);
    // Example: the third edit gets edit = 3. If a save then sets handledEdits_ to 3 before the
    // timer fires, 3 > 3 fails and the check is skipped. A check is also skipped while the cancel
    // is discarding the document.
    connect(lines_, &PurchaseLinesModel::quantityEdited, this, [this](int row) {
        // After the editor has closed, so that the message does not cut into it.
        const int edit = ++edits_;
        QTimer::singleShot(0, this, [this, row, edit] {
            if (edit > handledEdits_ && !cancel_->discarding())
                checkQuantity(row);
        });
    });
    // Called once here so an empty document starts with zero totals and removal disabled.
    updateTotals();
    resize(760, 480);
}

PurchaseDocumentWindow::~PurchaseDocumentWindow() = default;

QTableView& PurchaseDocumentWindow::grid()
{
    return *grid_;
}

QString PurchaseDocumentWindow::footerText(int column) const
{
    return footer_->text(column);
}

QString PurchaseDocumentWindow::number() const
{
    return number_->text();
}

Outcome PurchaseDocumentWindow::takeProduct(const documents::ProductChoice& product, QWidget*)
{
    return addProduct(product.number);
}

// A product already on the document is not added twice; its row is simply made current. An unknown
// product returns the lookup's own outcome, and a DbError becomes a failure outcome with its
// message.
Outcome PurchaseDocumentWindow::addProduct(const QString& productNo, bool focusGrid)
{
    int row = lines_->find(productNo);
    if (row < 0) {
        try {
            const auto product = productByNumber(ctx_.dm.db(), productNo);
            if (!product)
                return product.outcome();
            // Posted before append, so text still being typed lands in its own row before the row
            // set changes.
            grid_->commitEditing();
            row = lines_->append({product->number, product->name, product->guige, product->model, 1, Money(), {}});
        } catch (const DbError& e) {
            return Outcome::failure(e.message());
        }
    }
    grid_->setCurrentIndex(lines_->index(row, Col::Quantity));
    if (focusGrid)
        grid_->setFocus();
    return Outcome::success();
}

// Chosen products come back through takeProduct, not through this call, which only opens the list
// and returns focus to the grid.
void PurchaseDocumentWindow::addLine()
{
    grid_->commitEditing();
    documents::PickerLook look;
    look.hideToolbar = false;
    look.hideCategoryHeading = true;
    documents::openProductList(ctx_, this, look);
    grid_->setFocus();
}

// Removes the current row, or the last line when no cell is current, and keeps the column,
// defaulting to quantity. Example: with 3 lines, removing row 2 leaves 2 lines and makes row 1
// current.
void PurchaseDocumentWindow::removeLine()
{
    if (lines_->count() == 0)
        return;
    grid_->commitEditing();
    // Queued checks carry row numbers from before the removal, so they are all marked handled.
    handledEdits_ = edits_; // row numbers change below
    const int row = grid_->currentIndex().isValid() ? grid_->currentIndex().row() : lines_->count() - 1;
    const int column = grid_->currentIndex().isValid() ? grid_->currentIndex().column() : int(Col::Quantity);
    lines_->remove(row);
    if (lines_->count() > 0)
        grid_->setCurrentIndex(lines_->index(qMin(row, lines_->count() - 1), column));
}

// Returns quietly when the cancel is discarding, when the row no longer exists, or when the line
// is postable. Otherwise it shows the message and reopens the quantity cell, opening an editor
// only when the grid is visible.
void PurchaseDocumentWindow::checkQuantity(int row)
{
    if (cancel_->discarding() || row >= lines_->count() || PurchaseLinesModel::postable(lines_->lines()[row]))
        return;
    msg::information(this, ZeroQuantityMessage);
    // The line stays in editing.
    const QModelIndex cell = lines_->index(row, Col::Quantity);
    grid_->setCurrentIndex(cell);
    grid_->setFocus();
    if (grid_->isVisible())
        grid_->edit(cell);
}

// Order matters: commit the open editor, mark queued checks as covered, and refuse on the first
// unpostable line before anything is written.
bool PurchaseDocumentWindow::save()
{
    grid_->commitEditing();
    handledEdits_ = edits_; // the check below covers them
    const int bad = lines_->firstUnpostable();
    if (bad >= 0) {
        checkQuantity(bad);
        return false;
    }
    const Result<QString> saved = savePurchase(ctx_.dm, date_->date(), lines_->purchaseLines());
    if (!saved) {
        // Nothing was written; the lines stay for the user to mend.
        msg::error(this, saved.message());
        return false;
    }
    saved_ = *saved;
    // An empty result, which the header describes as a document with no lines, leaves the proposed
    // number shown.
    if (!saved_.isEmpty())
        number_->setText(saved_);
    accept();
    return true;
}

// A failed save leaves the window open and prints nothing.
bool PurchaseDocumentWindow::saveAndPrintLabels()
{
    if (!save())
        return false;
    // The window has closed: the question and the label window belong to
    // the one that opened it.
    if (!saved_.isEmpty())
        printDocumentLabels(ctx_, parentWidget(), saved_);
    return true;
}

// Connected to totalsChanged; the remove action and button are enabled only while there is at
// least one line.
void PurchaseDocumentWindow::updateTotals()
{
    footer_->setText(Col::Quantity, QString::number(lines_->totalQuantity()));
    footer_->setText(Col::LineTotal, PurchaseLinesModel::amountText(lines_->total()));
    const bool any = lines_->count() > 0;
    removeLine_->setEnabled(any);
    removeButton_->setEnabled(any);
}

// Enter or Return in the barcode field is consumed so the dialog never handles it as a press of
// its default button.
bool PurchaseDocumentWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == barcode_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            scanBarcode();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The grid takes the focus only after the base class has shown the window.
void PurchaseDocumentWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    grid_->setFocus();
}

// An unknown or blank code only beeps and leaves the field as it is. A found product is added
// without moving the focus, so the next scan goes to the barcode field again.
void PurchaseDocumentWindow::scanBarcode()
{
    const QString code = barcode_->text().trimmed();
    QString productNo;
    // A blank field would match every product without a barcode.
    if (!code.isEmpty()) {
        try {
            productNo = ctx_.dm.ProductByBarcode(code);
        } catch (const DbError& e) {
            msg::error(this, e.message());
            return;
        }
    }
    if (productNo.isEmpty()) {
        QApplication::beep();
        return;
    }
    const Outcome added = addProduct(productNo, false);
    if (!added)
        msg::information(this, added.message());
}

} // namespace purchasing
