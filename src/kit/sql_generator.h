#pragma once

#include "data/database.h"
#include "data/outcome.h"
#include "kit/row_set.h"

#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>

// Writes the pending changes of an edited row set into one database table:
// one INSERT or UPDATE per changed row in row order, then one DELETE per
// deleted row in the order of deletion.
//
// Each statement comes in two forms: the text with the values written in,
// for logs and tests, and the statement with bound values that is the only
// one ever run.
namespace kit {

enum class StatementKind { Insert = 0x1, Update = 0x2, Delete = 0x4 };
Q_DECLARE_FLAGS(StatementKinds, StatementKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(StatementKinds)

struct GeneratedStatement {
    StatementKind kind = StatementKind::Insert;
    int row = -1;  // the row of the row set; for a DELETE the index in deletedRows()
    QString text;  // values written in; never run
    QString sql;   // ":p0", ":p1"... placeholders
    Params params; // their values
};

class SqlGenerator {
public:
    SqlGenerator() = default;

    // The row set is not owned; without one there is nothing to write.
    void setRowSet(const RowSet* rows) { rows_ = rows; }
    const RowSet* rowSet() const { return rows_; }

    // Changing the table (letter case ignored) forgets the columns read.
    void setTableName(const QString& table);
    const QString& tableName() const { return table_; }
    // The key field of the row set; UPDATE and DELETE find their row by it.
    void setKeyField(const QString& field) { keyField_ = field; }
    const QString& keyField() const { return keyField_; }
    // Which statements are made; all three by default.
    void setKinds(StatementKinds kinds) { kinds_ = kinds; }
    StatementKinds kinds() const { return kinds_; }

    // The fields written, one line each: "field=column", or "name" for a
    // field written to the column of the same name. Without a mapping the
    // columns of the table are used, read once from the database catalog.
    void setFieldMapping(const QStringList& lines);
    void useTableColumns();
    bool hasFieldMapping() const { return customMapping_; }

    // The statements for the pending changes. The catalog is read through db
    // when no field mapping is set; the overload without a database refuses
    // then.
    Result<QList<GeneratedStatement>> generate(Database& db);
    Result<QList<GeneratedStatement>> generate();
    // The text forms only.
    static QStringList texts(const QList<GeneratedStatement>& statements);

    // Runs the statements with bound values inside the caller's open
    // transaction and never commits. A refusal stops at that statement and
    // dooms the caller's transaction, so that nothing of it can be committed.
    // An UPDATE must find exactly its one row and a DELETE at most one.
    // The row set is left as it is: call RowSet::acceptChanges() after the
    // caller committed, so that a rolled-back save can be repeated.
    Outcome execute(Database& db);

    // A value as the text form writes it: null, numbers (always with '.')
    // and yes/no with a space each side, dates between '#', text quoted with
    // inner quotes doubled. Money is written in yuan.
    static QString literal(const QVariant& value);
    // A value as it is bound for the engine.
    static QVariant bindable(const QVariant& value);

private:
    struct Mapping {
        QString field;
        QString column;
    };
    Result<QList<Mapping>> mapping(Database* db);
    Result<QList<GeneratedStatement>> build(Database* db);

    const RowSet* rows_ = nullptr;
    QString table_;
    QString keyField_;
    StatementKinds kinds_ = StatementKind::Insert | StatementKind::Update | StatementKind::Delete;
    bool customMapping_ = false;
    QStringList mappingLines_;
    QStringList catalogColumns_; // read once per table
    QString catalogTable_;
};

} // namespace kit
