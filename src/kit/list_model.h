#pragma once

#include "data/database.h"
#include "data/money.h"
#include "data/outcome.h"
#include "kit/table_source.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <functional>
#include <memory>

// The model behind every list: the rows of one SELECT, read in pages as the
// grid scrolls, ordered, filtered and totalled by the engine over the whole
// result, never only over the rows read so far.
//
// A list gives its statement and columns; everything the user does with it
// (title clicks, the search box, the filter row, the date panel) becomes
// conditions and an ORDER BY around that statement:
//
//     SELECT * FROM (<statement>) q WHERE <filters> ORDER BY <keys> LIMIT n OFFSET m
//
// Only field names of the column list reach the SQL; every value a user types
// is a bound parameter. So the statement's result columns need plain names
// (aliases such as "as 总金额"), and each ColumnSpec::field names one of them.
// The statement's own values are bound by name; names beginning with "kit_"
// are the model's, as are result columns of that name.
namespace kit {

enum class FooterKind {
    None,
    Label,   // a fixed text ("合计：")
    Count,   // "行数:" + rows of the list
    Sum,     // "合计:" + sum of the column
    Average, // "平均:" + average of the column
};

// What the search box got: 0 blank text (filter off), 1 nothing matched
// (filter off again, all rows shown), 2 rows matched (filter on).
enum class QuickFilterResult { Cleared = 0, NoMatch = 1, Filtered = 2 };

// One row as the engine returned it, for the per-list row rules.
class ListRow {
public:
    // Any result column of the statement by name (case-insensitive), not
    // only those of the column list; invalid when there is no such column.
    QVariant value(const QString& field) const;
    Money money(const QString& field) const { return Money::fromVariant(value(field)); }

private:
    friend class ListModel;
    ListRow(const QHash<QString, int>* index, const QVariantList* values) : index_(index), values_(values) {}
    const QHash<QString, int>* index_;
    const QVariantList* values_;
};

class FooterRead;

class ListModel : public QAbstractTableModel, public TableSource {
    Q_OBJECT
public:
    enum Role {
        // The value as the cell shows it, typed: Money for money columns,
        // QDate, qlonglong, double or QString; amounts of return rows
        // without sign.
        ValueRole = Qt::UserRole + 1,
        ReturnRowRole, // bool: the row is a return or expense row (sky blue)
        RedRole,       // bool: the cell is one of the amounts shown in red
        MatchRole,     // bool: the cell holds the text of the active search
        GroupTitleRole // header: upper title of a "上级|下级" column, else empty
    };

    ListModel(Database& db, QList<ColumnSpec> columns, QObject* parent = nullptr);
    ~ListModel() override;

    // The statement and its bound values; reads the first page. Sorting and
    // filters stay as they are. A refused statement leaves the list empty,
    // emits failed() and returns the engine's message.
    Outcome setQuery(const QString& sql, const Params& params = {});
    // Reads the statement again (after a save or a delete).
    Outcome refresh();
    // Drops the statement: the grid then shows "数据源已关闭...".
    void close();
    bool isOpen() const { return open_; }

    // All rows of the list with the filters of the moment (not only those
    // read so far). While the footers are still being counted, and in a
    // list without a counting footer until it is read to its end or
    // waitForFooters() is called, the rows read so far: never 0 for a list
    // that has rows.
    qint64 totalRows() const { return total_; }

    int columnOf(const QString& field) const;
    // The raw value of any result column of a row that has been read.
    QVariant value(int row, const QString& field) const;
    ListRow row(int row) const;
    // Hides or shows a column on screen and in print (e.g. prices for
    // ordinary staff).
    void setColumnVisible(const QString& field, bool visible);

    // Footers are computed over all rows of the list by the engine. A list
    // longer than its first page shows its rows at once and gets its
    // footers from a connection of its own in the background ("计算中…"
    // until then, footerChanged() when known); a shorter one has them at
    // once.
    void setFooter(const QString& field, FooterKind kind, const QString& label = {});
    // The footer cell as shown; empty for none.
    QString footerText(int column) const;
    bool hasFooter() const;
    bool footersKnown() const { return !pending_; }
    // Blocks until the footers and totalRows() are known (printing, export,
    // the command line).
    void waitForFooters();

    // Rows whose date in `field` lies from `from` to `to`, both days included.
    // A begin after the end gives an empty list.
    Outcome setDateRange(const QString& field, const QDate& from, const QDate& to);
    Outcome clearDateRange();
    // Rows whose `field` holds one of `values` (the category tree's subtree).
    Outcome setValueFilter(const QString& field, const QVariantList& values);
    Outcome clearValueFilter();

    // A click on a column title: first ascending, the same column again
    // descending, then ascending again. Returns where `currentRow` (a row
    // index before sorting) is now, reading pages up to it; -1 for none.
    int sortBy(int column, int currentRow = -1);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // -1 until a title was clicked.
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }
    // A column whose value is unique per row (a document or master number).
    // Rows are then ordered by the clicked column and this one alone instead
    // of by every column, which lets the engine use its index on long lists.
    void setKeyField(const QString& field);
    // For statements the engine reads whole before it can give the first
    // page in order (grouped statements): the footers are then read with
    // the first page, in one statement, instead of by a statement of their
    // own that reads everything once more. Lists whose first page the
    // engine reads from an index are faster without it. Takes effect at
    // the next load.
    void setFootersWithFirstPage(bool together);
    // For a statement that ends without ORDER BY or LIMIT and reads its
    // rows along an index of the key column (setKeyField): ordered by the
    // key alone, the order goes into the statement itself, so that the
    // engine gives the first page without sorting every row first. Takes
    // effect at the next load.
    void setSortInside(bool inside);
    // After sorting, repeated values of the sorted column show once.
    void setHideSortDuplicates(bool hide);

    // Keeps the rows whose stored text columns (visible or not) contain the
    // text, ignoring case. A text that matches nothing switches the search
    // off again so that all rows show; a blank text switches it off.
    QuickFilterResult quickFilter(const QString& text);
    QString quickFilterText() const { return filters_.quick; }

    // The filter row. Text and date columns match a part of the text; number,
    // money and date columns also take a comparison ("> 100", "<=2024-03-31",
    // "<>0"); a plain number means equality. Blank removes the column's filter.
    // A value that cannot be read is refused with a message and changes nothing.
    Outcome setColumnFilter(int column, const QString& text);
    QString columnFilter(int column) const { return filters_.columns.value(column); }
    void clearColumnFilters();
    // Search or filter row in force (the grid drops its row bands then).
    bool isFiltered() const { return !filters_.quick.isEmpty() || !filters_.columns.isEmpty(); }

    // Return and expense rows: where isReturn holds, the row is painted sky
    // blue and the amounts in `amountFields` show without sign, in red.
    void setReturnRows(std::function<bool(const ListRow&)> isReturn, const QStringList& amountFields);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QList<ColumnSpec> columns() const override { return columns_; }
    // Values are the raw ones, amounts with their sign. Reads row by row
    // with a statement of its own, so memory stays flat however long the
    // list, and the rows already read for the screen are left alone. The
    // callback may run statements of its own. Throws DbError when the engine
    // refuses.
    void forEachRow(const std::function<bool(const QVariantList& row)>& fn) const override;
    QVariantList footer() const override;
    QList<FooterCell> footerCells() const override;

signals:
    // The engine refused a statement; the grid shows the message.
    void failed(const QString& message);
    void filterChanged();
    void footerChanged();
    void columnVisibilityChanged(int column, bool visible);
    void sortChanged();

private:
    FooterCell footerCell(int column) const;
    struct Filters {
        QString dateField;
        QDate from, to;
        QString valueField;
        QVariantList values;
        QString quick;
        QMap<int, QString> columns;
    };
    struct Row {
        QVariantList values;
        bool isReturn = false;
    };
    struct Aggregates {
        qint64 total = 0;
        QVariantList values;
    };

    bool usable(int column) const;
    bool sortedInside() const;
    QString direction(int column, bool up) const;
    QString selectSql(const Filters& f, Params& params) const;
    QString whereSql(const Filters& f, Params& params) const;
    QString orderSql() const;
    QStringList aggregateTerms(QVector<int>& at) const;
    QString aggregateSql(const Filters& f, Params& params, QVector<int>& at) const;
    Aggregates aggregatesFrom(const QVariantList& row, const QVector<int>& at) const;
    Aggregates aggregates(const Filters& f) const;
    bool hasSumFooters() const;
    bool hasCountingFooters() const;
    // The footers of the rows just loaded: counted from them when they are
    // all, read in the background when the list is longer.
    void loadFooters();
    void applyFooters(const Aggregates& a);
    void footersArrived();
    void dropPendingFooters();
    Outcome reload(bool withAggregates);
    // With `totals`, the footers are read in the same statement.
    QList<Row> fetchRows(int offset, int count, Aggregates* totals = nullptr);
    void resolveFields(const QSqlRecord& record);
    QVariant typed(int column, const QVariant& raw) const;
    QString display(int column, const QVariant& raw, bool withoutSign) const;
    bool shownWithoutSign(const Row& row, int column) const;
    Outcome fail(const QString& message);

    Database& db_;
    QList<ColumnSpec> columns_;
    QVector<bool> validField_;
    QVector<int> recordIndex_;
    QHash<QString, int> fieldIndex_;

    QString sql_;
    Params params_;
    bool open_ = false;

    QList<Row> rows_;
    bool atEnd_ = true;
    int nextPage_ = 0;

    int sortColumn_ = -1;
    int keyColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool hideSortDuplicates_ = false;
    bool footersWithFirstPage_ = false;
    bool sortInside_ = false;

    Filters filters_;

    QVector<FooterKind> footerKinds_;
    QVector<QString> footerLabels_;
    QVariantList footerValues_;
    qint64 total_ = 0;
    std::shared_ptr<FooterRead> pending_;
    bool uncounted_ = false; // no footer counts: total_ is the rows read so far
    QVector<int> pendingAt_;

    std::function<bool(const ListRow&)> isReturn_;
    QSet<int> amountColumns_;
};

} // namespace kit
