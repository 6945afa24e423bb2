#pragma once

#include <QDate>
#include <QString>

class Database;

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

} // namespace numbering
