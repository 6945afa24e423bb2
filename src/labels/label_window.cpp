/*
 * A modal window prints labels for requested products. It loads the products by number, shows them
 * with editable copy counts, offers the stored layouts, and keeps a live preview and a problem
 * line up to date. job() rebuilds a LabelJob from the chosen layout and the table each time it is
 * needed. refresh re-checks that job and repaints the preview whenever the layout or a copy count
 * changes. Printing or saving a PDF records the printed labels afterwards. LayoutDialog edits and
 * saves one layout. StaleTagsWindow lists products whose tags need renewing and opens this window
 * for them.
 */
#include "labels/label_window.h"

#include "data/data_module.h"
#include "data/permissions.h"
#include "kit/messages.h"
#include "masterdata/product_list_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace labels {

namespace {

// Column indexes, in the order of the headers passed to makeTable in the constructor.
enum Column { NumberCol, NameCol, BarcodeCol, PriceCol, CopiesCol };

// Clears only the editable flag; the copies column is the one editable cell.
QTableWidgetItem* readOnly(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Whole-row selection and a stretching last column, shared by both tables here.
QTableWidget* makeTable(const QStringList& headers, QWidget* parent)
{
    auto* t = new QTableWidget(0, int(headers.size()), parent);
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The name recorded with printed labels; an empty user name falls back to the user category.
QString userName(const DataModule& dm)
{
    return dm.login().UserName.isEmpty() ? dm.login().UserCategory : dm.login().UserName;
}

} // namespace

// Only clerk logins need RightName; every other login may print labels.
Outcome mayPrintLabels(DataModule& dm)
{
    if (dm.login().isClerk() && !dm.CheckRight(RightName))
        return Outcome::failure(permissions::refusalText(RightName));
    return Outcome::success();
}

LabelWindow::LabelWindow(DataModule& dm, const QList<Request>& requests, QWidget* parent)
    : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("biaoqian_frm"));
    setWindowTitle(WindowTitle);
    resize(1240, 680);

    layouts_ = new QComboBox(this);
    layouts_->setMinimumContentsLength(18);
    auto* layoutLabel = new QLabel(QStringLiteral("版式："), this);
    layoutLabel->setBuddy(layouts_);
    auto* change = new QPushButton(QStringLiteral("修改版式..."), this);
    auto* add = new QPushButton(QStringLiteral("新建版式..."), this);
    auto* codes = new QPushButton(QStringLiteral("生成店内码"), this);
    auto* top = new QHBoxLayout;
    top->addWidget(layoutLabel);
    top->addWidget(layouts_, 1);
    top->addWidget(change);
    top->addWidget(add);

    table_ = makeTable({QStringLiteral("编号"), QStringLiteral("产品名称"), QStringLiteral("条形码"),
                        QStringLiteral("参考售价"), QStringLiteral("张数")},
                       this);
    table_->setAccessibleName(QStringLiteral("要打印标签的产品"));
    problem_ = new QLabel(this);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* printButton = new QPushButton(QStringLiteral("打印..."), this);
    auto* pdfButton = new QPushButton(QStringLiteral("存为PDF..."), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(codes);
    buttons->addStretch(1);
    buttons->addWidget(printButton);
    buttons->addWidget(pdfButton);
    buttons->addWidget(close);

    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addWidget(table_, 1);
    left->addWidget(problem_);
    left->addLayout(buttons);

    // Owned by this window and deleted in the destructor. Full-page mode places coordinates at the
    // paper edge, as on the real printer.
    previewPrinter_ = new QPrinter(QPrinter::HighResolution);
    previewPrinter_->setFullPage(true);
    preview_ = new QPrintPreviewWidget(previewPrinter_, this);
    preview_->setAccessibleName(QStringLiteral("标签预览"));
    preview_->setMinimumWidth(420);
    auto* main = new QHBoxLayout(this);
    main->addLayout(left, 3);
    main->addWidget(preview_, 2);

    // The preview calls paint each time updatePreview is requested.
    connect(preview_, &QPrintPreviewWidget::paintRequested, this, &LabelWindow::paint);
    // A new layout may have another page size, so the preview is refitted before it repaints.
    connect(layouts_, &QComboBox::currentIndexChanged, this, [this] {
        preview_->fitInView();
        refresh();
    });
    connect(change, &QPushButton::clicked, this, [this] { editLayout(false); });
    connect(add, &QPushButton::clicked, this, [this] { editLayout(true); });
    connect(codes, &QPushButton::clicked, this, &LabelWindow::generateShopCodes);
    connect(printButton, &QPushButton::clicked, this, &LabelWindow::print);
    connect(pdfButton, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("存为PDF"), QStringLiteral("标签.pdf"),
                                                          QStringLiteral("PDF 文件 (*.pdf)"));
        if (file.isEmpty())
            return;
        if (const Outcome saved = saveAsPdf(file); !saved)
            msg::warning(this, saved.message());
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Only the copies column is checked. Non-numbers or values outside 0..999 reset to 1, with
    // signals blocked so the reset does not re-enter this handler. Example: "abc" becomes 1. "0"
    // is kept, and that line prints nothing.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() != CopiesCol)
            return;
        bool ok = false;
        const int n = item->text().trimmed().toInt(&ok);
        if (!ok || n < 0 || n > 999) {
            QSignalBlocker block(table_);
            item->setText(QStringLiteral("1"));
            msg::warning(this, QStringLiteral("张数应为 0 到 999 之间的整数"));
        }
        refresh();
    });

    // The defaults are written before loading, so a new database has layouts to offer. fillTable
    // comes last and ends with the first refresh.
    ensureLayouts(dm_.db());
    loadLayouts(0);
    fillTable(requests);
}

LabelWindow::~LabelWindow() { delete previewPrinter_; }

// selectId 0 picks the default layout; any other id picks that layout. When neither matches, the
// first entry is chosen. Signals are blocked, so no refresh runs here; callers refresh themselves.
void LabelWindow::loadLayouts(int selectId)
{
    QSignalBlocker block(layouts_);
    layoutList_ = labels::loadLayouts(dm_.db());
    layouts_->clear();
    int select = 0;
    for (int i = 0; i < layoutList_.size(); ++i) {
        const LabelLayout& l = layoutList_[i];
        layouts_->addItem(l.isDefault ? l.name + QStringLiteral("（默认）") : l.name, l.id);
        if (selectId ? l.id == selectId : l.isDefault)
            select = i;
    }
    layouts_->setCurrentIndex(select);
}

// Copies come from requests by row index, so the found products must follow the requests one for
// one. When the lookup fails, a warning is shown and the table is left empty. Blocking signals
// keeps each setItem from triggering itemChanged and a refresh.
void LabelWindow::fillTable(const QList<Request>& requests)
{
    QStringList numbers;
    for (const Request& r : requests)
        numbers << r.number;
    const auto found = productsByNumbers(dm_.db(), numbers);
    if (!found)
        msg::warning(this, found.message());
    products_ = found ? found.value() : QList<LabelProduct>();
    QSignalBlocker block(table_);
    table_->setRowCount(int(products_.size()));
    for (int row = 0; row < products_.size(); ++row) {
        const LabelProduct& p = products_[row];
        table_->setItem(row, NumberCol, readOnly(p.number));
        table_->setItem(row, NameCol, readOnly(p.name));
        table_->setItem(row, BarcodeCol, readOnly(p.barcode));
        table_->setItem(row, PriceCol, readOnly(p.price.format()));
        table_->setItem(row, CopiesCol, new QTableWidgetItem(QString::number(found ? requests[row].copies : 1)));
    }
    // The last column keeps stretching: sizing it to its contents would stop that.
    for (int column = NumberCol; column < CopiesCol; ++column)
        table_->resizeColumnToContents(column);
    refresh();
}

// Built afresh on every call. With no valid combo index the layout keeps LabelLayout's defaults. A
// copy text that does not parse gives 0.
LabelJob LabelWindow::job() const
{
    LabelJob j;
    const int index = layouts_->currentIndex();
    if (index >= 0 && index < layoutList_.size())
        j.layout = layoutList_[index];
    for (int row = 0; row < products_.size(); ++row)
        j.lines.append({products_[row], table_->item(row, CopiesCol)->text().trimmed().toInt()});
    j.shopName = dm_.login().CompanyName;
    j.date = dm_.today();
    return j;
}

// Hidden when the job is acceptable; otherwise the first refusal is shown in red.
void LabelWindow::refresh()
{
    const Outcome ok = checkJob(job());
    problem_->setText(ok ? QString() : ok.message());
    problem_->setVisible(!ok);
    preview_->updatePreview();
}

// Preview painting. The page size is set on each repaint. A job that fails its check leaves the
// preview pages blank.
void LabelWindow::paint(QPrinter* printer)
{
    const LabelJob j = job();
    applyPageLayout(*printer, j.layout);
    if (checkJob(j))
        paintLabels(*printer, j);
}

// Database errors are shown and not passed on, since the labels are already out.
void LabelWindow::recordPrinted(const LabelJob& job)
{
    try {
        labels::recordPrinted(dm_.db(), job.lines, userName(dm_), QDateTime::currentDateTime());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

// Records only after the file has been committed.
Outcome LabelWindow::saveAsPdf(const QString& file)
{
    const LabelJob j = job();
    if (const Outcome written = writeLabelsPdf(j, file); !written)
        return written;
    recordPrinted(j);
    return Outcome::success();
}

// The job is checked before the dialog opens. The page size is set beforehand, so the dialog
// starts on the label paper.
void LabelWindow::print()
{
    const LabelJob j = job();
    if (const Outcome ok = checkJob(j); !ok) {
        msg::warning(this, ok.message());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    applyPageLayout(printer, j.layout);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(WindowTitle);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (const Outcome printed = printOn(printer); !printed)
        msg::warning(this, printed.message());
}

Outcome LabelWindow::printOn(QPrinter& printer)
{
    const LabelJob j = job();
    // The dialog may have chosen another paper; the labels keep theirs.
    applyPageLayout(printer, j.layout);
    if (const Outcome printed = paintLabels(printer, j); !printed)
        return printed;
    recordPrinted(j);
    return Outcome::success();
}

// A new layout starts as a copy of the current one: id 0 makes saveLayout insert it, the name gets
// a suffix, and it is not the default. After a save, the list is reloaded on the saved id.
void LabelWindow::editLayout(bool asNew)
{
    LabelLayout l = job().layout;
    if (asNew) {
        l.id = 0;
        l.name += QStringLiteral(" 副本");
        l.isDefault = false;
    }
    LayoutDialog dialog(dm_.db(), l, this);
    if (dialog.exec() == QDialog::Accepted) {
        loadLayouts(dialog.savedId());
        refresh();
    }
}

// Codes are asked for only for products without a barcode. On success the table is refilled from
// the database with each row's current copies, so the new barcodes show.
void LabelWindow::generateShopCodes()
{
    QStringList numbers;
    for (const LabelProduct& p : products_)
        if (p.barcode.isEmpty())
            numbers << p.number;
    if (!masterdata::giveShopCodes(dm_.db(), numbers, this))
        return;
    QList<Request> requests;
    for (int row = 0; row < products_.size(); ++row)
        requests.append({products_[row].number, table_->item(row, CopiesCol)->text().toInt()});
    fillTable(requests);
}

// A refusal is shown as information and no window opens; otherwise the window runs modally.
void openLabelWindow(DataModule& dm, QWidget* parent, const QList<Request>& requests)
{
    if (const Outcome may = mayPrintLabels(dm); !may) {
        msg::information(parent, may.message(), permissions::RefusalTitle);
        return;
    }
    LabelWindow w(dm, requests, parent);
    w.exec();
}

// --- layout dialog -------------------------------------------------------

class LayoutDialog::Fields {
public:
    // Editors owned by the dialog through their Qt parent; the struct only holds pointers to them.
    QLineEdit* name;
    QDoubleSpinBox *pageWidth, *pageHeight, *labelWidth, *labelHeight, *marginLeft, *marginTop, *gapX, *gapY;
    QSpinBox *columns, *rows;
    QComboBox* dpi;
    QCheckBox* isDefault;
    QMap<Field, QCheckBox*> shown;
    QMap<Field, QDoubleSpinBox*> sizes;
};

LayoutDialog::~LayoutDialog() = default;

LayoutDialog::LayoutDialog(Database& db, const LabelLayout& layout, QWidget* parent)
    : QDialog(parent), db_(db), original_(layout), f_(std::make_unique<Fields>())
{
    setObjectName(QStringLiteral("biaoqianbanshi_frm"));
    setWindowTitle(QStringLiteral("标签版式"));
    // Millimetre editor with one decimal and the given upper bound.
    auto mm = [this](double value, double max) {
        auto* box = new QDoubleSpinBox(this);
        box->setRange(0, max);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setValue(value);
        return box;
    };
    auto count = [this](int value) {
        auto* box = new QSpinBox(this);
        box->setRange(1, 40);
        box->setValue(value);
        return box;
    };
    f_->name = new QLineEdit(layout.name, this);
    f_->pageWidth = mm(layout.pageWidth, 1000);
    f_->pageHeight = mm(layout.pageHeight, 1000);
    f_->labelWidth = mm(layout.labelWidth, 1000);
    f_->labelHeight = mm(layout.labelHeight, 1000);
    f_->marginLeft = mm(layout.marginLeft, 500);
    f_->marginTop = mm(layout.marginTop, 500);
    f_->gapX = mm(layout.gapX, 100);
    f_->gapY = mm(layout.gapY, 100);
    f_->columns = count(layout.columns);
    f_->rows = count(layout.rows);
    f_->dpi = new QComboBox(this);
    // A dpi not in this list selects the first entry, because findData returns −1 and max raises
    // it to 0.
    for (int d : {203, 300, 600})
        f_->dpi->addItem(QStringLiteral("%1 dpi").arg(d), d);
    f_->dpi->setCurrentIndex(std::max(0, f_->dpi->findData(layout.dpi)));
    f_->isDefault = new QCheckBox(QStringLiteral("默认版式"), this);
    f_->isDefault->setChecked(layout.isDefault);

    auto* size = new QFormLayout;
    size->addRow(QStringLiteral("名称："), f_->name);
    size->addRow(QStringLiteral("纸宽："), f_->pageWidth);
    size->addRow(QStringLiteral("纸高："), f_->pageHeight);
    size->addRow(QStringLiteral("标签宽："), f_->labelWidth);
    size->addRow(QStringLiteral("标签高："), f_->labelHeight);
    size->addRow(QStringLiteral("列数："), f_->columns);
    size->addRow(QStringLiteral("行数："), f_->rows);
    size->addRow(QStringLiteral("左边距："), f_->marginLeft);
    size->addRow(QStringLiteral("上边距："), f_->marginTop);
    size->addRow(QStringLiteral("横向间距："), f_->gapX);
    size->addRow(QStringLiteral("纵向间距："), f_->gapY);
    size->addRow(QStringLiteral("打印机分辨率："), f_->dpi);
    size->addRow(QString(), f_->isDefault);

    auto* fieldsBox = new QGroupBox(QStringLiteral("打印的项目和字号（磅）"), this);
    auto* grid = new QGridLayout(fieldsBox);
    int row = 0;
    // Each field gets a checkbox and a size even when it is not shown, so its size survives being
    // hidden.
    for (Field f : allFields()) {
        auto* check = new QCheckBox(fieldCaption(f), fieldsBox);
        check->setChecked(layout.shows(f));
        auto* points = new QDoubleSpinBox(fieldsBox);
        points->setRange(4, 72);
        points->setDecimals(1);
        points->setValue(layout.fontSize(f));
        points->setAccessibleName(fieldCaption(f) + QStringLiteral("字号"));
        grid->addWidget(check, row, 0);
        grid->addWidget(points, row, 1);
        f_->shown[f] = check;
        f_->sizes[f] = points;
        ++row;
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(msg::ButtonOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(msg::ButtonCancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &LayoutDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* columns = new QHBoxLayout;
    columns->addLayout(size);
    columns->addWidget(fieldsBox);
    auto* main = new QVBoxLayout(this);
    main->addLayout(columns);
    main->addWidget(buttons);
}

// Starts from original_, so the id (0 for a new layout) is kept. Fields are rebuilt in allFields
// order, not the original order. A font size is stored for every field, shown or not.
LabelLayout LayoutDialog::layout() const
{
    LabelLayout l = original_;
    l.name = f_->name->text().trimmed();
    l.pageWidth = f_->pageWidth->value();
    l.pageHeight = f_->pageHeight->value();
    l.labelWidth = f_->labelWidth->value();
    l.labelHeight = f_->labelHeight->value();
    l.marginLeft = f_->marginLeft->value();
    l.marginTop = f_->marginTop->value();
    l.gapX = f_->gapX->value();
    l.gapY = f_->gapY->value();
    l.columns = f_->columns->value();
    l.rows = f_->rows->value();
    l.dpi = f_->dpi->currentData().toInt();
    l.isDefault = f_->isDefault->isChecked();
    l.fields.clear();
    l.fontSizes.clear();
    for (Field f : allFields()) {
        if (f_->shown[f]->isChecked())
            l.fields << f;
        l.fontSizes[f] = f_->sizes[f]->value();
    }
    return l;
}

// The dialog closes only after a successful save. A refusal or a database error keeps it open, and
// savedId_ is set only on success.
void LayoutDialog::accept()
{
    try {
        const auto saved = saveLayout(db_, layout());
        if (!saved) {
            msg::warning(this, saved.message());
            return;
        }
        savedId_ = saved.value();
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    QDialog::accept();
}

// --- stale tags ---------------------------------------------------------

StaleTagsWindow::StaleTagsWindow(DataModule& dm, QWidget* parent) : QDialog(parent), dm_(dm)
{
    setObjectName(QStringLiteral("jiaqian_frm"));
    setWindowTitle(QStringLiteral("价签待更新"));
    resize(820, 520);
    // Toggling reloads the list with or without products never tagged.
    never_ = new QCheckBox(QStringLiteral("包括从未打印过价签的产品"), this);
    table_ = makeTable({QStringLiteral("编号"), QStringLiteral("产品名称"), QStringLiteral("参考售价"),
                        QStringLiteral("价签上的价格"), QStringLiteral("上次打印")},
                       this);
    // The table is for viewing and selection only.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* print = new QPushButton(WindowTitle, this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(never_);
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(close);
    auto* main = new QVBoxLayout(this);
    main->addWidget(table_, 1);
    main->addLayout(buttons);
    connect(never_, &QCheckBox::toggled, this, &StaleTagsWindow::reload);
    connect(print, &QPushButton::clicked, this, &StaleTagsWindow::printTags);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    reload();
}

// Rows never tagged show a placeholder for the tag price and no date.
void StaleTagsWindow::reload()
{
    rows_ = staleProducts(dm_.db(), never_->isChecked());
    table_->setRowCount(int(rows_.size()));
    for (int row = 0; row < rows_.size(); ++row) {
        const StaleProduct& s = rows_[row];
        table_->setItem(row, 0, readOnly(s.product.number));
        table_->setItem(row, 1, readOnly(s.product.name));
        table_->setItem(row, 2, readOnly(s.product.price.format()));
        table_->setItem(row, 3, readOnly(s.everTagged ? s.tagPrice.format() : QStringLiteral("（从未打印）")));
        table_->setItem(row, 4, readOnly(s.everTagged ? s.lastPrinted.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QString()));
    }
    table_->resizeColumnsToContents();
}

// Each request asks for one copy. reload runs after the modal label window closes, so it reflects
// what was printed there.
void StaleTagsWindow::printTags()
{
    // The selected rows, or all of them.
    QSet<int> picked;
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
        picked << i.row();
    QList<Request> requests;
    for (int row = 0; row < rows_.size(); ++row)
        if (picked.isEmpty() || picked.contains(row))
            requests.append({rows_[row].product.number, 1});
    if (requests.isEmpty()) {
        msg::information(this, QStringLiteral("没有价签需要更新"));
        return;
    }
    openLabelWindow(dm_, this, requests);
    reload();
}

} // namespace labels
