#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QSqlQuery;

// Lines of a document edited in memory before they are saved: each row keeps
// its values as loaded beside the current ones and a state, and deleted rows
// are remembered, so that the statement generator can write exactly the
// changes. It is a table model, so a grid edits it directly.
namespace kit {

struct Field {
    enum class Kind { Text, Integer, Number, Money, Date, Bool };

    QString name;
    Kind kind = Kind::Text;
    bool editable = true;
};

class RowSet : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class State { Unchanged, Inserted, Modified };
    // The stored value itself (Money as Money); EditRole gives amounts as
    // yuan doubles for spin boxes.
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit RowSet(QList<Field> fields, QObject* parent = nullptr);

    const QList<Field>& fields() const { return fields_; }
    // Field names compare without regard to letter case; -1 when absent.
    int fieldIndex(const QString& name) const;
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    int count() const { return int(rows_.size()); }

    // Appends the rows of a result as unchanged rows. Columns are matched by
    // name; money columns hold integer ten-thousandths as stored.
    int load(QSqlQuery& query);
    // Appends a row that already exists in the database (unchanged).
    int addLoaded(const QVariantMap& values);
    // Appends a new row; returns its index. Values that do not fit their
    // field are left null.
    int append(const QVariantMap& values = {});

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    QVariant originalValue(int row, int field) const;
    QVariant originalValue(int row, const QString& field) const;
    // Values are converted to the field's kind: a Money field takes Money,
    // or a number or text in yuan; a Date field takes QDate or ISO text.
    // False, and nothing changed, for an unknown row or field or a value
    // that does not convert.
    bool setValue(int row, int field, const QVariant& value);
    bool setValue(int row, const QString& field, const QVariant& value);
    State state(int row) const;

    // A row inserted and never saved is forgotten; any other row is
    // remembered with its values as loaded, to be deleted on saving.
    bool remove(int row);
    // The remembered rows, values as loaded, in the order of deletion.
    const QList<QVariantList>& deletedRows() const { return deleted_; }
    bool hasChanges() const;
    // After the caller committed the saved changes: the current values
    // become the loaded ones and nothing is pending any more.
    void acceptChanges();
    // Drops every row and every remembered deletion (a new document).
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool removeRows(int row, int count, const QModelIndex& parent = {}) override;

    // Converts a value to a field kind; an invalid, null or null-text value
    // gives a null QVariant. ok is false when the value does not convert.
    static QVariant normalize(Field::Kind kind, const QVariant& value, bool* ok = nullptr);
    // Both null, or equal values of one kind.
    static bool sameValue(const QVariant& a, const QVariant& b);
    // True when the row's current values differ from those loaded.
    bool differs(int row) const;

private:
    struct Row {
        QVariantList current;
        QVariantList original;
        State state = State::Unchanged;
    };
    int addRow(const QVariantMap& values, State state);
    bool validRow(int row) const { return row >= 0 && row < int(rows_.size()); }

    QList<Field> fields_;
    QList<Row> rows_;
    QList<QVariantList> deleted_;
};

} // namespace kit
