/*
 * A table view for a ListModel with extra parts: a two-level title header, an optional filter row
 * of one line edit per column, a painted footer of sums, colours from model roles, and a ledger
 * drawing of money cells. setListModel wraps the list in StyleProxy, sizes the columns and
 * connects the list's signals. updateGeometries then takes room for the header, filter row and
 * footer out of the viewport margins. The header's resize, move and scroll signals keep the footer
 * and filter editors aligned with the columns. Filtering, sorting and footer texts are all asked
 * of the ListModel held in list_.
 */
#include "kit/grid.h"

#include "kit/export_dialog.h"
#include "kit/keyboard_menu.h"
#include "kit/messages.h"
#include "kit/list_model.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace kit {

namespace {

// Colour of the alternate row bands, set as AlternateBase in the constructor.
const QColor bandColour(245, 245, 255);
// Background of rows the list marks with ReturnRowRole.
const QColor skyBlue(166, 202, 240);

bool isNumericKind(ColumnSpec::Kind k)
{
    return k == ColumnSpec::Kind::Integer || k == ColumnSpec::Kind::Number || k == ColumnSpec::Kind::Money;
}

} // namespace

QString ledgerDigits(Money amount)
{
    // The amount as its two-decimal digits without the point: 1234.5 gives "123450".
    return amount.toFixed2().remove(QLatin1Char('.'));
}

QList<LedgerSlot> ledgerSlots(const QString& digits, int cellLeft, int cellWidth, int slotWidth)
{
    QList<LedgerSlot> cells;
    if (slotWidth <= 0)
        return cells;
    // Only whole slots are made. A 100-pixel cell with 12-pixel slots gives n = 8, and digits
    // beyond the eighth from the right get no slot.
    const int n = cellWidth / slotWidth;
    const int right = cellLeft + cellWidth;
    for (int i = n; i >= 1; --i) {
        LedgerSlot s;
        // Slots are produced left to right while i counts places from the right edge, inset 2
        // pixels. s.x is the slot's left edge, where its line is drawn.
        s.x = right - i * slotWidth - 2;
        // Place i takes the i-th digit from the right. With "123450", place 1 holds 0
        // (hundredths), place 2 holds 5 (tenths) and place 3 holds 4 (units); places past the
        // digits stay empty.
        s.digit = i <= digits.size() ? digits.at(digits.size() - i) : QChar();
        // The line before place 2 separates units from tenths, so it marks the point. Places 5, 8
        // and 11 start the hundreds of each group, so their lines separate the thousands.
        s.line = i == 2                      ? LedgerSlot::Line::Point
            : (i >= 3 && (i - 2) % 3 == 0) ? LedgerSlot::Line::Thousands
                                             : LedgerSlot::Line::Plain;
        cells << s;
    }
    return cells;
}

// ---- colours --------------------------------------------------------------------

class Grid::StyleProxy : public QIdentityProxyModel {
public:
    StyleProxy(Grid* grid) : QIdentityProxyModel(grid), grid_(grid) {}

    QVariant data(const QModelIndex& index, int role) const override
    {
        // A search match outranks a return row, and both replace any background the list gives.
        // Other roles pass through unchanged.
        if (role == Qt::BackgroundRole) {
            if (QIdentityProxyModel::data(index, ListModel::MatchRole).toBool())
                return grid_->palette().brush(QPalette::Highlight);
            if (QIdentityProxyModel::data(index, ListModel::ReturnRowRole).toBool())
                return QBrush(skyBlue);
            return {};
        }
        if (role == Qt::ForegroundRole) {
            if (QIdentityProxyModel::data(index, ListModel::MatchRole).toBool())
                return grid_->palette().brush(QPalette::HighlightedText);
            // Red applies only to rows that are not a match; a match uses the highlighted text
            // colour.
            if (QIdentityProxyModel::data(index, ListModel::RedRole).toBool())
                return QBrush(QColor(Qt::red));
            return {};
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    Grid* grid_;
};

// ---- titles -----------------------------------------------------------------------

class Grid::Header : public QHeaderView {
public:
    explicit Header(Grid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid)
    {
        setSectionsClickable(true);
        setHighlightSections(false);
        setDefaultAlignment(Qt::AlignCenter);
        setSortIndicatorShown(false); // drawn from the list's own order
    }

    // Two rows are needed as soon as one column has a group title.
    bool twoLevel() const
    {
        if (!model())
            return false;
        for (int i = 0; i < count(); ++i)
            if (!model()->headerData(i, Qt::Horizontal, ListModel::GroupTitleRole).toString().isEmpty())
                return true;
        return false;
    }

    int contentWidth(int logical) const { return sectionSizeFromContents(logical).width(); }

    QSize sizeHint() const override
    {
        QSize s = QHeaderView::sizeHint();
        // The doubled height gives the upper half to group titles and the lower half to column
        // titles.
        if (twoLevel())
            s.setHeight(s.height() * 2);
        return s;
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override
    {
        const QString group = model()->headerData(logical, Qt::Horizontal, ListModel::GroupTitleRole).toString();
        const QString title = model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        QRect lower = rect;
        // A section with a group title is split in half, with the group above and the column's own
        // title below. A section without one fills its whole height with the title.
        if (!group.isEmpty()) {
            const int half = rect.height() / 2;
            lower.setTop(rect.top() + half);
            // The upper title spans the neighbours that share it.
            auto same = [&](int visual) {
                const int l = logicalIndex(visual);
                return model()->headerData(l, Qt::Horizontal, ListModel::GroupTitleRole).toString() == group;
            };
            int first = visualIndex(logical);
            int last = first;
            // The run of neighbours is taken in visual order, so after a column move only sections
            // now side by side share an upper cell.
            while (first > 0 && same(first - 1))
                --first;
            while (last < count() - 1 && same(last + 1))
                ++last;
            // x0 and x1 are the run's edges moved into this section's coordinates, so every
            // section of the run draws the same whole upper cell at the same place.
            const int x0 = rect.left() + sectionViewportPosition(logicalIndex(first)) - sectionViewportPosition(logical);
            const int x1 = rect.left() + sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last))
                - sectionViewportPosition(logical);
            // The upper cell has no sort mark and no hover or pressed look.
            drawCell(painter, QRect(x0, rect.top(), x1 - x0, half), logical, group, false, true);
        }
        drawCell(painter, lower, logical, title, true, false);
    }

private:
    void drawCell(QPainter* painter, const QRect& r, int logical, const QString& text, bool sortMark, bool plain) const
    {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = logical;
        opt.text = text;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        opt.sortIndicator = QStyleOptionHeader::None;
        if (plain)
            opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken);
        const ListModel* list = grid_->listModel();
        // The sort mark follows the ListModel's sort column and order, not the header's own
        // indicator, which is turned off.
        if (sortMark && list && list->sortColumn() == logical)
            opt.sortIndicator = list->sortOrder() == Qt::AscendingOrder ? QStyleOptionHeader::SortUp
                                                                        : QStyleOptionHeader::SortDown;
        if (!isEnabled())
            opt.state &= ~QStyle::State_Enabled;
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    }

    Grid* grid_;
};

// ---- footer -----------------------------------------------------------------------

class Grid::Footer : public QWidget {
public:
    explicit Footer(Grid* grid) : QWidget(grid), grid_(grid)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QStringLiteral("footer"));
    }

    // One text line plus 8 pixels.
    QSize sizeHint() const override { return {0, fontMetrics().height() + 8}; }

    // The footer starts at the viewport's left, as the header does, so a footer x is also a header
    // x.
    int sectionAt(int x) const { return grid_->horizontalHeader()->logicalIndexAt(x); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::ToolTipBase));
        const QColor lines = palette().color(QPalette::Mid);
        p.setPen(lines);
        p.drawLine(0, 0, width(), 0);
        const ListModel* list = grid_->listModel();
        if (!list)
            return;
        const QHeaderView* h = grid_->horizontalHeader();
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c))
                continue;
            // Each cell follows its column's section position, so it scrolls and resizes with the
            // header.
            const QRect r(h->sectionViewportPosition(c), 1, h->sectionSize(c), height() - 1);
            // Sections scrolled wholly out of sight are skipped.
            if (r.right() < 0 || r.left() > width())
                continue;
            p.setPen(lines);
            p.drawLine(r.right(), r.top(), r.right(), r.bottom());
            const QString text = list->footerText(c);
            if (text.isEmpty())
                continue;
            const QRect inner = r.adjusted(4, 0, -5, 0);
            // Numeric kinds are right-aligned like the cells above and the others left-aligned.
            // Text that is too wide is cut with an ellipsis, and the tooltip shows it whole.
            const bool numeric = isNumericKind(list->columns().at(c).kind);
            p.setPen(QColor(Qt::blue));
            p.drawText(inner, Qt::AlignVCenter | (numeric ? Qt::AlignRight : Qt::AlignLeft),
                       fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
        }
    }

    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ToolTip && grid_->listModel()) {
            auto* he = static_cast<QHelpEvent*>(e);
            const int c = sectionAt(he->pos().x());
            // Shows the whole footer text of the column under the pointer; an empty text hides any
            // tooltip.
            const QString text = c >= 0 ? grid_->listModel()->footerText(c) : QString();
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(he->globalPos(), text, this);
            return true;
        }
        return QWidget::event(e);
    }

private:
    Grid* grid_;
};

// ---- filter row ---------------------------------------------------------------------

class Grid::FilterRow : public QWidget {
public:
    // The height is taken once from a default line edit's size hint, and the row starts hidden.
    explicit FilterRow(Grid* grid) : QWidget(grid), grid_(grid), height_(QLineEdit().sizeHint().height()) { hide(); }

    QSize sizeHint() const override { return {0, height_}; }

    void rebuild(const QList<ColumnSpec>& columns)
    {
        qDeleteAll(editors_);
        editors_.clear();
        // One editor per column, hidden columns included, so an editor's index equals its column
        // index.
        for (int c = 0; c < columns.size(); ++c) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("filter_%1").arg(columns[c].field));
            const QString title = grid_->model()->headerData(c, Qt::Horizontal).toString();
            e->setAccessibleName(QStringLiteral("%1过滤").arg(title));
            e->setToolTip(columns[c].kind == ColumnSpec::Kind::Text
                              ? QStringLiteral("输入要包含的文字，按回车键过滤")
                              : QStringLiteral("输入数值，可加 >、>=、<、<=、<> 比较，按回车键过滤"));
            // Return in an editor reaches Grid::eventFilter, which reads the column back from
            // kitColumn.
            e->installEventFilter(grid_);
            e->setProperty("kitColumn", c);
            editors_ << e;
        }
        relayout();
    }

    void relayout()
    {
        const QHeaderView* h = grid_->horizontalHeader();
        for (int c = 0; c < editors_.size(); ++c) {
            QLineEdit* e = editors_[c];
            // Editors of hidden, zero-width or missing sections are hidden; the others cover their
            // section exactly.
            const bool shown = c < h->count() && !h->isSectionHidden(c) && h->sectionSize(c) > 0;
            if (shown)
                e->setGeometry(h->sectionViewportPosition(c), 0, h->sectionSize(c), height());
            e->setVisible(shown);
        }
    }

    QLineEdit* editor(int c) const { return c >= 0 && c < editors_.size() ? editors_[c] : nullptr; }
    const QList<QLineEdit*>& editors() const { return editors_; }

protected:
    void resizeEvent(QResizeEvent*) override { relayout(); }

private:
    Grid* grid_;
    int height_;
    QList<QLineEdit*> editors_;
};

// ---- cells ------------------------------------------------------------------------------

class Grid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(Grid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ListModel* list = grid_->listModel();
        // Only money columns in ledger style are drawn here. Every other cell uses the default
        // painting.
        if (!grid_->ledgerStyle() || !list || index.column() >= list->columns().size()
            || list->columns().at(index.column()).kind != ColumnSpec::Kind::Money) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The style draws the background, selection and focus with the text removed, and the
        // digits are drawn over them.
        opt.text.clear();
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

        const QVariant v = index.data(ListModel::ValueRole);
        // An invalid value leaves the slots empty but keeps their lines.
        const Money amount = v.isValid() ? v.value<Money>() : Money();
        const QString digits = v.isValid() ? ledgerDigits(amount) : QString();
        // One slot per digit, as wide as '8' plus 4 pixels.
        const int slot = opt.fontMetrics.horizontalAdvance(QLatin1Char('8')) + 4;
        QColor text = opt.palette.color((opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                              : QPalette::Text);
        const QVariant fg = index.data(Qt::ForegroundRole);
        if (fg.canConvert<QBrush>() && !(opt.state & QStyle::State_Selected))
            text = fg.value<QBrush>().color();
        // Negative amounts are red regardless of selection or row colour.
        if (amount.isNegative())
            text = QColor(Qt::red);

        painter->save();
        const QRect r = opt.rect;
        for (const LedgerSlot& s : ledgerSlots(digits, r.left(), r.width(), slot)) {
            switch (s.line) {
            case LedgerSlot::Line::Point: painter->setPen(QColor(Qt::red)); break;
            case LedgerSlot::Line::Thousands: painter->setPen(QColor(Qt::darkGreen)); break;
            case LedgerSlot::Line::Plain: painter->setPen(QColor(192, 192, 192)); break;
            }
            painter->drawLine(s.x, r.top(), s.x, r.bottom());
            if (!s.digit.isNull()) {
                painter->setPen(text);
                // Each digit sits 3 pixels right of its slot line.
                painter->drawText(QRect(s.x + 3, r.top(), slot - 3, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                                  QString(s.digit));
            }
        }
        painter->restore();
    }

private:
    Grid* grid_;
};

// ---- the grid ------------------------------------------------------------------------------

Grid::Grid(QWidget* parent)
    : QTableView(parent)
    , header_(new Header(this))
    , footer_(new Footer(this))
    , filterRow_(new FilterRow(this))
    , delegate_(new Delegate(this))
    , menu_(new QMenu(this))
{
    setHorizontalHeader(header_);
    // Columns take their contents' width; the last one takes the rest.
    header_->setStretchLastSection(true);
    verticalHeader()->hide();
    // Rows are one text line plus 8 pixels high, the same as the footer.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false); // Tab leaves the grid for the next field
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setAlternatingRowColors(true);
    setItemDelegate(delegate_);
    QPalette pal = palette();
    pal.setColor(QPalette::AlternateBase, bandColour);
    setPalette(pal);
    footer_->hide();

    // The open and close actions are enabled in turn; setFilterRowVisible switches them.
    openFilterRow_ = menu_->addAction(QStringLiteral("打开过虑栏"), this, [this] { setFilterRowVisible(true); });
    closeFilterRow_ = menu_->addAction(QStringLiteral("关闭过虑栏"), this, [this] { setFilterRowVisible(false); });
    closeFilterRow_->setEnabled(false);
    menu_->addSeparator();
    export_ = menu_->addAction(QStringLiteral("导出…"), this, [this] { exportRows(); });
    export_->setObjectName(QStringLiteral("exportAction"));
    // Nothing to write before there are rows.
    connect(menu_, &QMenu::aboutToShow, this, [this] { export_->setEnabled(list_ && list_->rowCount() > 0); });
    menu_->addSeparator();
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { menu_->popup(viewport()->mapToGlobal(pos)); });
    openMenuFromKeyboard(this);

    // A title click sorts through the ListModel, not through QTableView's own sorting.
    connect(header_, &QHeaderView::sectionClicked, this, &Grid::sortByTitle);
    // Whatever moves the columns also moves the footer cells and filter editors, which are placed
    // by section position.
    auto follow = [this] {
        footer_->update();
        filterRow_->relayout();
    };
    connect(header_, &QHeaderView::sectionResized, this, follow);
    connect(header_, &QHeaderView::sectionMoved, this, follow);
    connect(header_, &QHeaderView::geometriesChanged, this, follow);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, follow);
    // activated is passed on as the row number alone.
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& i) { emit rowActivated(i.row()); });
}

Grid::~Grid() = default;

QWidget* Grid::footerBar() const
{
    return footer_;
}

QWidget* Grid::filterRow() const
{
    return filterRow_;
}

void Grid::setListModel(ListModel* model)
{
    // Signals from the previous list are cut so they no longer reach this grid.
    if (list_)
        disconnect(list_, nullptr, this, nullptr);
    list_ = model;
    // The proxy is made once and only its source changes, so the view keeps the same model object.
    if (!proxy_)
        proxy_ = new StyleProxy(this);
    proxy_->setSourceModel(model);
    setModel(proxy_);
    // Without a list the filter row is emptied and the footer hidden.
    if (!model) {
        filterRow_->rebuild({});
        footer_->hide();
        updateGeometries();
        return;
    }
    const QList<ColumnSpec> cols = model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        setColumnHidden(c, !cols[c].visible);
        // Starting width is the title's width plus 16, widened for money to fit a sample amount
        // and for dates to fit a sample date, and never under 64 pixels.
        int width = header_->contentWidth(c) + 16;
        if (cols[c].kind == ColumnSpec::Kind::Money)
            width = std::max(width, fontMetrics().horizontalAdvance(QStringLiteral("-￥0,000,000.00")) + 12);
        else if (cols[c].kind == ColumnSpec::Kind::Date)
            width = std::max(width, fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 16);
        setColumnWidth(c, std::max(width, 64));
    }
    filterRow_->rebuild(cols);
    connect(model, &ListModel::columnVisibilityChanged, this, [this](int c, bool v) { setColumnHidden(c, !v); });
    connect(model, &ListModel::footerChanged, this, &Grid::columnsChanged);
    connect(model, &ListModel::filterChanged, this, &Grid::filtersChanged);
    connect(model, &ListModel::sortChanged, header_->viewport(), qOverload<>(&QWidget::update));
    // Shown after the current event: a failure may come while the view scrolls.
    connect(model, &ListModel::failed, this, [this](const QString& m) { msg::error(this, m); }, Qt::QueuedConnection);
    // Each reset calls fitColumns, which repaints but fits widths only the first time rows are
    // present.
    connect(model, &QAbstractItemModel::modelReset, this, &Grid::fitColumns);
    // A new list is fitted once more, even if the previous one had been.
    fitted_ = false;
    fitColumns();
    // Banding and the footer are set up for the new list at once, without waiting for its signals.
    filtersChanged();
    columnsChanged();
}

// Once the first rows are there, columns widen to their contents and
// footers (within reason); later reloads keep what the user set.
void Grid::fitColumns()
{
    viewport()->update();
    // With no rows yet the fit waits for a later reset. Once done, later resets keep the widths
    // the user set.
    if (fitted_ || !list_ || list_->rowCount() == 0)
        return;
    fitted_ = true;
    const int widest = fontMetrics().horizontalAdvance(QLatin1Char('M')) * 24;
    for (int c = 0; c < list_->columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        int w = std::max(sizeHintForColumn(c), columnWidth(c));
        w = std::max(w, fontMetrics().horizontalAdvance(list_->footerText(c)) + 14);
        // The width is the largest of the contents, the current width, and the footer text plus
        // 14, capped at 24 'M' widths or at the current width when that is larger. At 10 pixels
        // per M a column grows to at most 240 pixels and never shrinks.
        setColumnWidth(c, std::min(w, std::max(widest, columnWidth(c))));
    }
}

QString Grid::footerSummary() const
{
    QStringList parts;
    if (list_)
        for (int c = 0; c < list_->columnCount(); ++c)
            if (!isColumnHidden(c) && !list_->footerText(c).isEmpty())
                parts << list_->footerText(c);
    // Footer texts of the shown columns, two spaces apart, used for the accessible description.
    return parts.join(QStringLiteral("  "));
}

void Grid::columnsChanged()
{
    // The footer is painted; screen readers get its text here.
    const QString summary = footerSummary();
    setAccessibleDescription(summary);
    footer_->setAccessibleName(summary);
    const bool show = list_ && list_->hasFooter();
    // Geometry is redone only when the footer appears or disappears; otherwise a repaint is
    // enough.
    if (footer_->isVisibleTo(this) != show) {
        footer_->setVisible(show);
        updateGeometries();
    }
    footer_->update();
}

void Grid::filtersChanged()
{
    // Row bands are off while a search or filter is in force.
    setAlternatingRowColors(!(list_ && list_->isFiltered()));
    viewport()->update();
}

QString Grid::exportRows()
{
    if (!list_)
        return {};
    try {
        // A DbError thrown while the list is read for export is shown as an error, and nothing is
        // returned.
        return exportToFile(this, *list_, exportName_);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return {};
    }
}

int Grid::currentRow() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void Grid::selectRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    // The current column is kept; with no current index it becomes column 0.
    const int col = std::max(0, currentIndex().column());
    setCurrentIndex(model()->index(row, col));
    scrollTo(model()->index(row, col));
}

void Grid::sortByTitle(int column)
{
    if (!list_)
        return;
    // sortBy returns where the previously current row ended up. A negative value leaves the
    // selection alone.
    const int row = list_->sortBy(column, currentRow());
    if (row >= 0)
        selectRow(row);
    header_->viewport()->update();
}

void Grid::setEmptyText(const QString& text)
{
    emptyText_ = text;
    viewport()->update();
}

QString Grid::emptyMessage() const
{
    // The first matching case wins: no model, then a closed list, then no rows. emptyText_
    // replaces the default text of any of the three.
    if (!model())
        return emptyText_.isEmpty() ? QStringLiteral("没有连接到数据源...") : emptyText_;
    if (list_ && !list_->isOpen())
        return emptyText_.isEmpty() ? QStringLiteral("数据源已关闭...") : emptyText_;
    if (model()->rowCount() == 0)
        return emptyText_.isEmpty() ? QStringLiteral("没有数据...") : emptyText_;
    return {};
}

void Grid::setLedgerStyle(bool on)
{
    ledger_ = on;
    viewport()->update();
}

QLineEdit* Grid::filterEditor(int column) const
{
    return filterRow_->editor(column);
}

void Grid::setFilterRowVisible(bool visible)
{
    filterRowVisible_ = visible;
    filterRow_->setVisible(visible);
    openFilterRow_->setEnabled(!visible);
    closeFilterRow_->setEnabled(visible);
    // Closing the row also drops every column filter, so no filter stays in force unseen.
    if (!visible) {
        for (QLineEdit* e : filterRow_->editors())
            e->clear();
        if (list_)
            list_->clearColumnFilters();
    }
    updateGeometries();
    // Opening focuses the first editor whose column is shown.
    if (visible) {
        for (QLineEdit* e : filterRow_->editors())
            if (e->isVisibleTo(filterRow_)) {
                e->setFocus();
                break;
            }
    }
}

void Grid::applyColumnFilter(int column)
{
    QLineEdit* e = filterRow_->editor(column);
    if (!list_ || !e)
        return;
    const Outcome o = list_->setColumnFilter(column, e->text());
    // A refused filter text is reported and left selected in its editor for correcting.
    if (!o) {
        msg::warning(this, o.message());
        e->setFocus();
        e->selectAll();
    }
}

// QTableView lays out its header and viewport itself; the filter row and
// the footer take their room from the viewport afterwards, and the header
// moves up above the filter row.
void Grid::updateGeometries()
{
    QTableView::updateGeometries();
    // A hidden filter row or footer counts as zero height, so its room goes back to the viewport.
    const int filterHeight = filterRowVisible_ ? filterRow_->sizeHint().height() : 0;
    const int footerHeight = footer_->isVisibleTo(this) ? footer_->sizeHint().height() : 0;
    const int headerHeight = header_->isHidden()
        ? 0
        : std::clamp(header_->sizeHint().height(), header_->minimumHeight(), header_->maximumHeight());
    QMargins m = viewportMargins();
    const QMargins want(m.left(), headerHeight + filterHeight, m.right(), footerHeight);
    // setViewportMargins lays out again and comes back into this method; geometryDepth_ limits
    // that nesting to four levels.
    if (m != want && geometryDepth_ < 4) {
        ++geometryDepth_;
        setViewportMargins(want);
        --geometryDepth_;
    }
    const QRect vg = viewport()->geometry();
    // The header, which QTableView places at the top margin, is moved up above the filter row. The
    // filter row sits directly over the viewport and the footer directly below it.
    if (!header_->isHidden())
        header_->setGeometry(vg.left(), vg.top() - filterHeight - headerHeight, vg.width(), headerHeight);
    filterRow_->setGeometry(vg.left(), vg.top() - filterHeight, vg.width(), filterHeight);
    footer_->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), footerHeight);
    filterRow_->relayout();
    footer_->update();
}

void Grid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // The note is drawn over the painted grid, centred and bold in gray, only when emptyMessage
    // gives one.
    const QString note = emptyMessage();
    if (note.isEmpty())
        return;
    QPainter p(viewport());
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(Qt::gray));
    p.drawText(viewport()->rect(), Qt::AlignCenter, note);
}

bool Grid::viewportEvent(QEvent* event)
{
    // A tooltip only for texts cut short by the column's width.
    if (event->type() == QEvent::ToolTip && model()) {
        auto* he = static_cast<QHelpEvent*>(event);
        const QModelIndex i = indexAt(he->pos());
        const QString text = i.isValid() ? i.data().toString() : QString();
        const QRect r = visualRect(i);
        // The 8 pixels allow for the cell's margins. A text that fits hides any tooltip instead.
        if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > r.width() - 8)
            QToolTip::showText(he->globalPos(), text, viewport(), r);
        else
            QToolTip::hideText();
        // The event is always taken, so QTableView shows no tooltip of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

bool Grid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const QVariant column = watched->property("kitColumn");
        // Only the filter row's editors carry kitColumn. Return or Enter there applies that
        // column's filter.
        if (column.isValid() && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)) {
            applyColumnFilter(column.toInt());
            return true; // the key goes no further (no default button, no row activation)
        }
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace kit
