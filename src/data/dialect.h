#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <memory>

// The few places where SQLite and PostgreSQL differ. Every other statement
// of the system is written once, in the subset both engines run.
class Dialect {
public:
    enum class ColumnType { Counter, Integer, Double, Money, Bit, Date, Text };

    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> sqlite();
    static std::unique_ptr<Dialect> postgres();

    virtual QString name() const = 0;
    // DDL type of a column; width 0 means unbounded text. A code column
    // (document and master numbers) compares byte-wise so that number ranges
    // follow the index.
    virtual QString columnType(const QString& column, ColumnType type, int width, bool code) const = 0;
    // Auto-numbered key that never hands out a number twice.
    virtual QString counterKey(int seed, int step) const = 0;
    virtual QString currentDate() const = 0;
    // Statement that opens a write transaction.
    virtual QString beginTransaction() const = 0;
    // Suffix of a SELECT whose rows the transaction will rewrite.
    virtual QString forUpdate() const = 0;
    // Whether a statement may write inside its WITH (an INSERT that also
    // draws a number, an UPDATE of rows locked in a given order), so that
    // a save holds its locks for one round trip fewer.
    virtual bool writesInWith() const = 0;
    // Statements to run after a table with a counter received explicit keys,
    // so that later automatic keys go on after them.
    virtual QStringList syncCounter(const QString& table, const QString& column) const = 0;
    // Extra DDL for a counter that steps by more than one.
    virtual QStringList counterSupport(const QString& table, const QString& column, int seed, int step) const = 0;

    // expr LIKE pattern, ignoring the case of letters.
    virtual QString likeIgnoringCase(const QString& expr, const QString& pattern) const = 0;
    // Calendar parts of a date column as integers.
    virtual QString yearOf(const QString& expr) const = 0;
    virtual QString monthOf(const QString& expr) const = 0;
    // Whole days from a to b.
    virtual QString daysBetween(const QString& a, const QString& b) const = 0;

    // Dates go to both engines as ISO text.
    static QVariant date(const QDate& d) { return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant(); }
    static QDate toDate(const QVariant& v);
};
