/*
 * Builds the product dialog for creating or editing a product, with a form of product fields, a
 * pictures tab and a recorded-prices tab. For a new product both tabs keep everything in memory.
 * For an existing product the pictures tab writes each added or removed row at once, while the
 * prices tab only edits its row set. Saving collects the form and hands createProduct or
 * updateProduct the price rows and, for a new product, the pending picture names. On failure,
 * focus moves to the field named in the result. Each tab reads its data only when it is selected.
 */
#include "masterdata/product_window.h"

#include "kit/messages.h"
#include "kit/number_field.h"
#include "data/database.h"
#include "data/money.h"
#include "kit/pinyin.h"
#include "kit/row_set.h"
#include "masterdata/picture_viewer.h"
#include "masterdata/product_prices.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace masterdata {

namespace {

// One chooser is shared by every window, as a function-local static built on first use.
PictureChooser& pictureChooser()
{
    static PictureChooser chooser;
    return chooser;
}

QString choosePicture(QWidget* parent)
{
    // An installed chooser replaces the file dialog. An empty result still means nothing was
    // chosen.
    if (pictureChooser())
        return pictureChooser()(parent);
    return QFileDialog::getOpenFileName(parent);
}

// The recorded prices' cells take digits and the point only.
QValidator* numberValidator(QObject* parent)
{
    // Empty text is accepted here. PriceDelegate drops an empty price instead of storing it.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), parent);
}

// The column numbers follow the field order of newPriceRows: ID, GoodsID, price, Notes.
constexpr int PriceColumn = 2;
constexpr int NotesColumn = 3;

// Titles of the recorded prices; the row set names its fields in pinyin.
class PriceTitles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Other sections, orientations and roles come from the row set, so the hidden ID and
        // GoodsID columns keep its names.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
            if (section == PriceColumn)
                return QStringLiteral("价格");
            if (section == NotesColumn)
                return QStringLiteral("说明");
        }
        return QIdentityProxyModel::headerData(section, orientation, role);
    }
};

// Prices are typed as text (no spin-box limits); notes fit their column.
class PriceDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        // The rows follow the typing, so that saving never misses an open editor.
        auto* self = const_cast<PriceDelegate*>(this);
        connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
        // Price cells get the digit-and-point validator. Every other edited cell gets the
        // 50-character limit of notes.
        if (index.column() == PriceColumn)
            edit->setValidator(numberValidator(edit));
        else
            edit->setMaxLength(PriceNotesWidth);
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // ValueRole gives the raw stored value, so a Money is edited through toPlainString and
        // anything else through its string.
        const QVariant v = index.data(kit::RowSet::ValueRole);
        QString text;
        if (v.metaType() == QMetaType::fromType<Money>())
            text = v.value<Money>().toPlainString();
        else
            text = v.toString();
        static_cast<QLineEdit*>(editor)->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // The text is stored as typed. checkPrices turns it into Money later.
        const QString text = static_cast<QLineEdit*>(editor)->text();
        if (index.column() == PriceColumn && text.trimmed().isEmpty())
            return; // a price is never emptied
        model->setData(index, text, Qt::EditRole);
    }
};

} // namespace

void installPictureChooser(PictureChooser chooser)
{
    // Takes effect for every later choosePicture call, in any window.
    pictureChooser() = std::move(chooser);
}

// --- pictures ---------------------------------------------------------------

ProductPicturesTab::ProductPicturesTab(Database& db, const QString& dataDir, bool newProduct, const QString& number,
                                       QWidget* parent)
    : QWidget(parent)
    , db_(db)
    , dataDir_(dataDir)
    , new_(newProduct)
    , number_(number)
{
    setObjectName(QStringLiteral("picturesTab"));
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("Image1"));
    picture_->setFrameShape(QFrame::Box);
    picture_->setScaledContents(true);
    picture_->setMinimumSize(240, 180);
    picture_->setAlignment(Qt::AlignCenter);
    // Mouse releases on the picture reach eventFilter, which opens the full-size viewer.
    picture_->installEventFilter(this);
    auto* hint = new QLabel(QStringLiteral("（请选择BMP或JPG格式）点击图片可查看原图"), this);
    auto* choose = new QPushButton(QStringLiteral("添加图片....."), this);
    auto* save = new QPushButton(QStringLiteral("保存图片"), this);
    connect(choose, &QPushButton::clicked, this, &ProductPicturesTab::chooseFile);
    connect(save, &QPushButton::clicked, this, &ProductPicturesTab::savePicture);

    grid_ = new QTableWidget(0, 2, this);
    grid_->setObjectName(QStringLiteral("picGrid"));
    grid_->setAccessibleName(QStringLiteral("产品图片"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("图片文件名")});
    // The grid is read-only. Rows change only through saving a picture and through the context
    // menu.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->verticalHeader()->hide();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* menu = new QMenu(this);
    // The menu is built once and reused for each right-click, popping up at the clicked point.
    menu->addAction(QStringLiteral("删除图片文件"), this, &ProductPicturesTab::deletePicture);
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(grid_->viewport()->mapToGlobal(at)); });
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) {
        // For a new product, clicking a row shows nothing and the chosen file stays on screen.
        if (!new_)
            showRow(row);
    });
    // A double click opens the viewer with whatever picture is currently shown.
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int, int) { openViewer(); });
    auto* footer = new QLabel(QStringLiteral("合计："), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(choose);
    buttons->addWidget(save);
    buttons->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(picture_, 1);
    left->addWidget(hint);
    left->addLayout(buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(grid_, 1);
    right->addWidget(footer);
    auto* layout = new QHBoxLayout(this);
    // The picture side takes three parts of the width and the grid two.
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
}

QList<PendingPicture> ProductPicturesTab::pending() const
{
    QList<PendingPicture> out;
    // Only a new product holds pictures in memory. An existing product's rows are already stored,
    // so the list is empty.
    if (new_)
        for (const PictureRow& r : rows_)
            out << PendingPicture{r.pic};
    return out;
}

void ProductPicturesTab::chooseFile()
{
    const QString path = choosePicture(this);
    // Cancelling the chooser keeps the earlier choice and picture in place.
    if (path.isEmpty())
        return;
    chosenPath_ = path;
    showFile(path);
}

void ProductPicturesTab::savePicture()
{
    // An existing product with no chosen file still reaches copyIntoPictureFolder, which refuses
    // the empty path with the copy message.
    if (new_ && chosenPath_.isEmpty()) {
        msg::information(this, NoPictureChosen, PictureErrorTitle);
        return;
    }
    const auto copied = copyIntoPictureFolder(dataDir_, chosenPath_);
    if (!copied) {
        msg::information(this, copied.message(), PictureErrorTitle);
        return;
    }
    if (new_) {
        // Stored with the product, under the number it draws then.
        rows_ << PictureRow{0, number_, *copied};
        fillGrid();
    } else {
        try {
            if (const Outcome o = addPicture(db_, number_, *copied); !o) {
                msg::information(this, o.message());
                return;
            }
            // Reading back gives the new row its 编号 and keeps the grid in step with the table.
            readRows();
        } catch (const DbError& e) {
            msg::error(this, e.message());
            return;
        }
    }
    msg::information(this, PictureSaved);
}

void ProductPicturesTab::deletePicture()
{
    const int selected = grid_->currentRow();
    // For a new product only the in-memory list changes, since nothing has been stored yet.
    if (new_) {
        if (selected < 0 || selected >= rows_.size())
            return;
        rows_.removeAt(selected);
        fillGrid();
        showFirst();
        return;
    }
    try {
        // The row the user pointed at, if it is still there; else the first.
        const int id = selected >= 0 && selected < rows_.size() ? rows_[selected].id : 0;
        // Rows are read again before deleting, so an id that has vanished is replaced by the first
        // row. Example: the selected id 17 is gone and the table now holds 3 and 9, so 3 is
        // deleted.
        readRows();
        if (rows_.isEmpty()) {
            msg::information(this, NoPictureToDelete);
            return;
        }
        int target = rows_.first().id;
        for (const PictureRow& r : std::as_const(rows_))
            if (r.id == id)
                target = id;
        removePicture(db_, target);
        readRows();
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    showFirst();
}

void ProductPicturesTab::entered()
{
    // A new product has no stored rows, and its in-memory list is kept as it is.
    if (new_)
        return;
    try {
        readRows();
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    showFirst();
}

void ProductPicturesTab::showRow(int row)
{
    // Out-of-range rows are ignored. A stored name that pictureFile refuses clears the picture
    // area.
    if (row < 0 || row >= rows_.size())
        return;
    showFile(pictureFile(dataDir_, rows_[row].pic));
}

void ProductPicturesTab::openViewer()
{
    // shown_ is empty when no file could be loaded, so the viewer never opens on an empty pixmap.
    // For a new product it never opens at all.
    if (new_ || shown_.isEmpty())
        return;
    if (rows_.isEmpty()) {
        msg::information(this, NoPictureToShow);
        return;
    }
    PictureViewer viewer(pixmap_, this);
    viewer.exec();
}

bool ProductPicturesTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && event->type() == QEvent::MouseButtonRelease) {
        openViewer();
        // Consuming the release stops the label from handling it any further.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ProductPicturesTab::readRows()
{
    // Replaces the whole list from the table and refills the grid, so grid row numbers again match
    // rows_.
    rows_ = productPictures(db_, number_);
    fillGrid();
}

void ProductPicturesTab::fillGrid()
{
    // setRowCount drops surplus rows, and every remaining cell gets a fresh item.
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(rows_[r].product));
        grid_->setItem(r, 1, new QTableWidgetItem(rows_[r].pic));
    }
}

// A missing or unreadable file leaves the area empty, without a message.
void ProductPicturesTab::showFile(const QString& path)
{
    QPixmap pix;
    if (!path.isEmpty())
        pix.load(path);
    // shown_ and pixmap_ are cleared together, so openViewer sees no picture.
    if (pix.isNull()) {
        shown_.clear();
        pixmap_ = QPixmap();
        picture_->clear();
        return;
    }
    shown_ = path;
    pixmap_ = pix;
    picture_->setPixmap(pix);
}

void ProductPicturesTab::showFirst()
{
    // An empty list leaves whatever was shown before.
    if (!rows_.isEmpty())
        showFile(pictureFile(dataDir_, rows_.first().pic));
}

// --- recorded prices ----------------------------------------------------------

ProductPricesTab::ProductPricesTab(Database& db, const QString& number, bool newProduct, QWidget* parent)
    : QWidget(parent)
    , db_(db)
    , number_(number)
    , opened_(newProduct)
    , rows_(newPriceRows())
{
    setObjectName(QStringLiteral("pricesTab"));
    auto* titles = new PriceTitles(this);
    // The view sees the row set through PriceTitles, which only renames the price and notes
    // headers.
    titles->setSourceModel(rows_.get());
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("priceGrid"));
    grid_->setAccessibleName(QStringLiteral("产品价格"));
    grid_->setModel(titles);
    grid_->setItemDelegate(new PriceDelegate(grid_));
    // ID and GoodsID stay in the model but are hidden from the user.
    grid_->setColumnHidden(0, true);
    grid_->setColumnHidden(1, true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    // AnyKeyPressed lets typing on a selected cell start editing it at once.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);

    auto* add = new QPushButton(QStringLiteral("新增"), this);
    auto* remove = new QPushButton(QStringLiteral("删除"), this);
    auto* post = new QPushButton(QStringLiteral("保存"), this);
    connect(add, &QPushButton::clicked, this, &ProductPricesTab::addRow);
    connect(remove, &QPushButton::clicked, this, &ProductPricesTab::removeRow);
    // The tab's save button only validates. The rows are written when the dialog saves the
    // product.
    connect(post, &QPushButton::clicked, this, &ProductPricesTab::post);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(post);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
}

// Members such as rows_ are destroyed before the QWidget base deletes its children, so grid_ is
// deleted here while its model still exists.
ProductPricesTab::~ProductPricesTab()
{
    // The view goes before the rows it shows.
    delete grid_;
}

void ProductPricesTab::entered()
{
    // Loaded only once. A new product starts as opened, with no stored rows to read.
    if (opened_)
        return;
    try {
        loadPrices(db_, *rows_, number_);
        // Set only after a successful load, so a failed read is tried again the next time the tab
        // is entered.
        opened_ = true;
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

kit::RowSet* ProductPricesTab::rowsToSave()
{
    // For an existing product whose tab was never entered this is null, rather than a set that was
    // never filled.
    return opened_ ? rows_.get() : nullptr;
}

void ProductPricesTab::addRow()
{
    // A new row is added only while every existing row passes checkPrices, so a row left without a
    // price blocks the next one.
    if (!post())
        return;
    const int row = rows_->append({{"GoodsID", number_}});
    // The identity proxy keeps row and column numbers, so the row returned by append maps directly
    // onto the view.
    const QModelIndex at = grid_->model()->index(row, PriceColumn);
    grid_->setCurrentIndex(at);
    grid_->edit(at);
}

void ProductPricesTab::removeRow()
{
    const int row = grid_->currentIndex().row();
    if (row >= 0)
        rows_->remove(row);
}

bool ProductPricesTab::post()
{
    // Only checks the rows. They are written with the product when the dialog saves.
    const Outcome o = checkPrices(*rows_);
    if (!o) {
        msg::information(this, o.message());
        return false;
    }
    return true;
}

// --- the window ---------------------------------------------------------------

ProductWindow::ProductWindow(Database& db, const QString& dataDir, Mode mode, const QString& key, QWidget* parent)
    : QDialog(parent)
    , db_(db)
    , mode_(mode)
{
    const bool isNew = mode == Mode::New;
    setObjectName(isNew ? QStringLiteral("new_cp_frm") : QStringLiteral("edit_cp_frm"));
    setWindowTitle(isNew ? QStringLiteral("新增产品资料") : QStringLiteral("修改产品资料"));

    ProductInput p;
    // For a new product the key is the category and a number is proposed. When editing, the key
    // names the product to read.
    if (isNew) {
        category_ = key;
        p.category = key;
        try {
            p.number = proposeProductNumber(db_);
        } catch (const DbError& e) {
            // A failed proposal leaves the number empty, but the window still opens.
            msg::error(this, e.message());
        }
    } else {
        try {
            const auto read = readProduct(db_, key);
            if (read) {
                p = *read;
            } else {
                // With loaded_ false, save does nothing, so a product that could not be read is
                // never written from an empty form.
                loaded_ = false;
                msg::information(this, read.message());
            }
        } catch (const DbError& e) {
            loaded_ = false;
            msg::error(this, e.message());
        }
    }

    auto* basics = new QWidget(this);
    basics->setObjectName(QStringLiteral("basicsTab"));
    form_ = new QFormLayout(basics);
    number_ = addLine(form_, QStringLiteral("bianhao"), QStringLiteral("编号："));
    // The number is never typed. It comes from proposeProductNumber, from the stored product, or
    // from what the save returns.
    number_->setReadOnly(true);
    name_ = addLine(form_, QStringLiteral("mingcheng"), QStringLiteral("产品名称："));
    pinyin_ = addLine(form_, QStringLiteral("pinyin"), QStringLiteral("名称拼音间码："));
    barcode_ = addLine(form_, QStringLiteral("tiaoxingma"), QStringLiteral("条形码(自定义编码)："));
    kind_ = new QComboBox(basics);
    kind_->setObjectName(QStringLiteral("cptype"));
    // Editable so that a stored kind outside the two listed ones still shows. Its line edit gets
    // the same Enter handling as the other fields.
    kind_->setEditable(true);
    kind_->addItems({StockKind, NonStockKind});
    kind_->lineEdit()->installEventFilter(this);
    form_->addRow(QStringLiteral("产品类型："), kind_);
    top_ = addLine(form_, QStringLiteral("top2"), QStringLiteral("上限预警库存数量："));
    bottom_ = addLine(form_, QStringLiteral("bottom2"), QStringLiteral("下限预警库存数量："));
    model_ = addLine(form_, QStringLiteral("xinghao"), QStringLiteral("型号："));
    spec_ = addLine(form_, QStringLiteral("guige"), QStringLiteral("规格："));
    description_ = addLine(form_, QStringLiteral("miaoshu"), QStringLiteral("描述："));
    unit_ = addLine(form_, QStringLiteral("jiliangdanwei"), QStringLiteral("计量单位："));
    purchasePrice_ = addLine(form_, QStringLiteral("jinjia"), QStringLiteral("进价："));
    referencePrice_ = addLine(form_, QStringLiteral("cankaoshoujia"), QStringLiteral("参考销售价格："), QStringLiteral("（元）"));
    discount_ = addLine(form_, QStringLiteral("Discount"), QStringLiteral("POS销售打折比例:"));
    commission_ = addLine(form_, QStringLiteral("PosDiscount"),
                          isNew ? QStringLiteral("商品提成：") : QStringLiteral("产品提成:"));
    memo_ = addLine(form_, QStringLiteral("beizhu"), QStringLiteral("备注："), QStringLiteral("（100字以内）"));
    // These six fields take number input through kit::numberField.
    for (QLineEdit* e : {top_, bottom_, purchasePrice_, referencePrice_, discount_, commission_})
        kit::numberField(e);
    // The purchase price and the commission are kept but not shown.
    form_->setRowVisible(purchasePrice_, false);
    form_->setRowVisible(commission_, false);

    // Only user typing rewrites the pinyin code. load() uses setText, which does not emit
    // textEdited, so a stored code survives opening the window.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { pinyin_->setText(pinyin::head(text)); });
    connect(kind_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // Choosing the non-stock kind makes both warning levels read-only. Choosing another kind
        // afterwards does not unlock them.
        if (text.trimmed() == NonStockKind)
            lockLevels();
    });

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    tabs_->setTabPosition(QTabWidget::South);
    // Both tabs get the proposed or stored number as it is at this moment.
    pictures_ = new ProductPicturesTab(db_, dataDir, isNew, p.number, tabs_);
    prices_ = new ProductPricesTab(db_, p.number, isNew, tabs_);
    tabs_->addTab(basics, QStringLiteral("产品基本资料"));
    tabs_->addTab(pictures_, QStringLiteral("产品图片"));
    tabs_->addTab(prices_, QStringLiteral("价格信息"));
    // The pictures tab rereads its rows each time it is selected. The prices tab loads only on its
    // first successful entry.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (tabs_->widget(index) == pictures_)
            pictures_->entered();
        else if (tabs_->widget(index) == prices_)
            prices_->entered();
    });

    auto* save = new QPushButton(QStringLiteral("保存"), this);
    auto* discard = new QPushButton(QStringLiteral("放弃"), this);
    save->setObjectName(QStringLiteral("saveButton"));
    discard->setObjectName(QStringLiteral("discardButton"));
    // Neither button is the dialog's default, so Enter in a field moves on through eventFilter
    // instead of pressing a button.
    save->setAutoDefault(false);
    discard->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ProductWindow::save);
    connect(discard, &QPushButton::clicked, this, &ProductWindow::discard);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(discard);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(
        QStringLiteral("提示：如果上限不填，就认为上限是1000000。如果下限不填，就认为下限是0。"), status));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    layout->addWidget(status);

    // load runs after the currentTextChanged connection, so setting a non-stock kind here can
    // already lock the levels.
    load(p);
    if (!isNew) {
        // An existing product's kind cannot be changed.
        kind_->setEnabled(false);
        if (p.kind == NonStockKind)
            lockLevels();
    }
    name_->setFocus();
    resize(560, 600);
}

QLineEdit* ProductWindow::addLine(QFormLayout* form, const QString& name, const QString& label, const QString& suffix)
{
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(name);
    edit->installEventFilter(this);
    auto* caption = new QLabel(label, form->parentWidget());
    caption->setBuddy(edit);
    if (suffix.isEmpty()) {
        form->addRow(caption, edit);
        return edit;
    }
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(new QLabel(suffix, form->parentWidget()));
    form->addRow(caption, row);
    return edit;
}

void ProductWindow::load(const ProductInput& p)
{
    number_->setText(p.number);
    name_->setText(p.name);
    pinyin_->setText(p.pinyin);
    barcode_->setText(p.barcode);
    kind_->setEditText(p.kind);
    // setEditText keeps an unlisted kind visible, and a listed one also becomes the current item.
    if (const int i = kind_->findText(p.kind); i >= 0)
        kind_->setCurrentIndex(i);
    top_->setText(p.top);
    bottom_->setText(p.bottom);
    model_->setText(p.model);
    spec_->setText(p.guige);
    description_->setText(p.description);
    unit_->setText(p.unit);
    purchasePrice_->setText(p.purchasePrice);
    referencePrice_->setText(p.referencePrice);
    discount_->setText(p.discount);
    commission_->setText(p.commission);
    memo_->setText(p.memo);
}

QString ProductWindow::shownNumber() const { return number_->text(); }

ProductInput ProductWindow::collect() const
{
    ProductInput p;
    p.number = number_->text();
    // category_ is set only for a new product. When editing it stays empty.
    p.category = category_;
    p.name = name_->text();
    p.pinyin = pinyin_->text();
    p.barcode = barcode_->text();
    p.kind = kind_->currentText();
    p.top = top_->text();
    p.bottom = bottom_->text();
    p.model = model_->text();
    p.guige = spec_->text();
    p.description = description_->text();
    p.unit = unit_->text();
    p.purchasePrice = purchasePrice_->text();
    p.referencePrice = referencePrice_->text();
    p.discount = discount_->text();
    p.commission = commission_->text();
    p.memo = memo_->text();
    return p;
}

void ProductWindow::save()
{
    // A product that failed to load is never saved.
    if (!loaded_)
        return;
    ProductInput input = collect();
    // Default levels are filled only when a name is given. The filled values are written back so
    // that the form shows what is saved.
    if (!input.name.trimmed().isEmpty()) {
        fillDefaultLevels(input);
        top_->setText(input.top);
        bottom_->setText(input.bottom);
    }
    ProductSaved s;
    try {
        if (mode_ == Mode::New)
            s = createProduct(db_, input, prices_->rowsToSave(), pictures_->pending());
        else
            s = updateProduct(db_, input, prices_->rowsToSave());
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    if (!s) {
        msg::information(this, s.outcome.message());
        // Focus moves to the field the failure names.
        goTo(s.field);
        return;
    }
    saved_ = s.number;
    // The saved number can differ from the one proposed, so the form and productSaved use the
    // number the save returned.
    number_->setText(s.number);
    emit productSaved(s.number);
    msg::information(this, mode_ == Mode::New ? CreatedMessage : UpdatedMessage);
    accept();
}

// Nothing of a new product was written yet, its pictures included; their
// files stay in the picture folder.
void ProductWindow::discard()
{
    reject();
}

void ProductWindow::goTo(ProductField field)
{
    QWidget* target = nullptr;
    switch (field) {
    case ProductField::Name: target = name_; break;
    case ProductField::Barcode: target = barcode_; break;
    case ProductField::Top: target = top_; break;
    case ProductField::Bottom: target = bottom_; break;
    case ProductField::PurchasePrice: target = purchasePrice_; break;
    case ProductField::ReferencePrice: target = referencePrice_; break;
    case ProductField::Discount: target = discount_; break;
    case ProductField::Commission: target = commission_; break;
    case ProductField::Prices:
        tabs_->setCurrentWidget(prices_);
        prices_->grid()->setFocus();
        return;
    case ProductField::None: return;
    }
    tabs_->setCurrentIndex(0);
    // Hidden rows such as purchase price and commission are not focused, although the basics tab
    // still becomes current.
    if (target->isVisibleTo(this))
        target->setFocus();
}

void ProductWindow::lockLevels()
{
    // The fields are only made read-only. Their values still go through collect and are saved.
    top_->setReadOnly(true);
    bottom_->setReadOnly(true);
}

bool ProductWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter goes on to the next field.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only an unmodified Return or Enter moves on, through the dialog's focus order. With a
        // modifier, the key reaches the field as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace masterdata
