#pragma once

#include "data/money.h"

#include <QList>
#include <QPointer>
#include <QTableView>

class QLineEdit;
class QMenu;

// The one grid of every list: read-only, whole rows selected, titles that
// sort on a click (and may be two-level, "上级|下级"), a footer row of counts,
// sums and averages over all rows, a filter row under the titles, money in
// "￥#,##0.00" (or ledger cells), return and expense rows in red on sky blue,
// and a grey note when there is nothing to show.
namespace kit {

class ListModel;

// Ledger-style money cells: one digit per slot, counted from the right.
struct LedgerSlot {
    enum class Line { Plain, Point, Thousands };
    int x;        // left edge of the slot, where its line is drawn
    QChar digit;  // null when the amount has fewer characters
    Line line;    // red before the cents, green every three digits
};
// The amount as "0.00" without the point: 123.45 gives "12345", -5 "-500".
QString ledgerDigits(Money amount);
// Slots of a cell from the leftmost to the rightmost; digits that do not fit
// are dropped from the left.
QList<LedgerSlot> ledgerSlots(const QString& digits, int cellLeft, int cellWidth, int slotWidth);

class Grid : public QTableView {
    Q_OBJECT
public:
    explicit Grid(QWidget* parent = nullptr);
    ~Grid() override;

    // Shows the list; the grid's own model() is a view of it that adds the
    // colours (ForegroundRole, BackgroundRole).
    void setListModel(ListModel* model);
    ListModel* listModel() const { return list_; }

    // Row of the current cell, -1 for none.
    int currentRow() const;
    void selectRow(int row);

    // The grey note of an empty grid; a text set here replaces the
    // automatic ones ("没有连接到数据源...", "数据源已关闭...", "没有数据...").
    void setEmptyText(const QString& text);
    // The note shown now; empty while rows show.
    QString emptyMessage() const;

    // Money columns drawn like an account book.
    void setLedgerStyle(bool on);
    bool ledgerStyle() const { return ledger_; }

    // The filter row: one field per column under the titles; Enter applies
    // it. Hiding it drops its filters.
    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const { return filterRowVisible_; }
    QLineEdit* filterEditor(int column) const;
    QAction* openFilterRowAction() const { return openFilterRow_; }   // "打开过虑栏"
    QAction* closeFilterRowAction() const { return closeFilterRow_; } // "关闭过虑栏"

    // The right-click menu; it starts with the two filter-row entries and
    // "导出…", and each list adds its own.
    QMenu* contextMenu() const { return menu_; }

    // "导出…": writes every row of the list as filtered, with its footer, to a
    // file the user names (kit/export_dialog.h). The name proposed is
    // exportName() ("新文件" while it is blank).
    QAction* exportAction() const { return export_; }
    void setExportName(const QString& name) { exportName_ = name; }
    QString exportName() const { return exportName_; }
    // What the action does; returns the file written, empty when none.
    QString exportRows();

    QWidget* footerBar() const;
    // The footer's texts in column order ("行数:12  合计:￥30.00"), also the
    // grid's accessible description.
    QString footerSummary() const;
    QWidget* filterRow() const;

signals:
    // Double-click or Enter on a row.
    void rowActivated(int row);

protected:
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Header;
    class Footer;
    class FilterRow;
    class StyleProxy;
    class Delegate;

    void sortByTitle(int column);
    void applyColumnFilter(int column);
    void columnsChanged();
    void fitColumns();
    void filtersChanged();

    QPointer<ListModel> list_;
    StyleProxy* proxy_ = nullptr;
    Header* header_;
    Footer* footer_;
    FilterRow* filterRow_;
    Delegate* delegate_;
    QMenu* menu_;
    QAction* openFilterRow_;
    QAction* closeFilterRow_;
    QAction* export_;
    QString exportName_;
    QString emptyText_;
    bool ledger_ = false;
    bool filterRowVisible_ = false;
    bool fitted_ = false;
    int geometryDepth_ = 0;
};

} // namespace kit
