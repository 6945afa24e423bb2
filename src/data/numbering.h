#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <functional>

class Database;
class Transaction;
struct Statement;

// Master numbers (prefix + six digits) and document numbers (prefix + yymmdd
// + six digits that start again each day).
//
// draw() hands out a number inside the caller's transaction (or a short one
// of its own) and records it, so that two tills never get the same number and
// a number once handed out never comes back, even after its row is deleted.
// propose() only shows what draw() would give now; a window may display it,
// but the saved number is the drawn one.
namespace numbering {

struct Series {
    QString table;
    QString field;
    QString prefix;   // with the day already appended for document numbers
};

Series master(const QString& field, const QString& table, const QString& prefix);
Series daily(const QString& field, const QString& table, const QString& prefix, const QDate& day);

constexpr int Digits = 6;
constexpr int MaxSequence = 999999;

// Throws DbError on an engine error or when the series is used up.
QString draw(Database& db, const Series& series);
QString propose(Database& db, const Series& series);

// A draw in two steps, for a save that takes other locks too. ahead() reads
// the table's highest number and locks nothing: call it before the save
// locks anything. drawInto() then draws the next number and runs the
// INSERT that carries it, made by insert(numberSql) with numberSql where
// the number goes and params for its other values. Where the engine can,
// one statement does both, so the series stays locked for that statement
// and the commit only. Throws like draw().
struct Ahead {
    Series series;
    int inTable = 0;
};
Ahead ahead(Database& db, const Series& series);
QString drawInto(Database& db, const Ahead& ahead, const std::function<QString(const QString& numberSql)>& insert,
                 QVariantMap params);
// drawInto() as the last statement of tx, the save's outermost
// transaction, which it commits: on a server in the same round trip, so the
// series is locked for that one round trip. The statements before go first,
// in the same round trip too; a refusal names its statement.
QString drawIntoAndCommit(Database& db, Transaction& tx, const Ahead& ahead,
                          const std::function<QString(const QString& numberSql)>& insert, QVariantMap params,
                          const QList<Statement>& before = {});

// The highest number each series has drawn (recorded, or found in its
// table), keyed as the series are recorded.
QMap<QString, int> drawnSoFar(Database& db);
// Makes every series of drawn continue above its number in db too, so that
// a database restored from an older backup never hands a number out again.
// Inside the caller's transaction, or one of its own.
void continueAbove(Database& db, const QMap<QString, int>& drawn);

} // namespace numbering
