#pragma once

#include "data/outcome.h"

#include <QString>
#include <QStringList>

class Database;

// The log beside the data: DATA/log/chengyan.log, rotated into a few files
// of bounded size, written by both programs. It is for whoever comes to
// help: who did what, what was refused and what failed, with the engine's
// or printer's own words. Never a password, never a document's content.
//
// Until open() is called (tests, tools) every call is a no-op.
namespace applog {

// Largest file and the number of older files kept beside it.
constexpr int MaxFileBytes = 1024 * 1024;
constexpr int KeptFiles = 4;

QString version();
QString logFile(const QString& dataDir);
// The file being written; empty when no log is open.
QString currentFile();

// Opens the log of a data folder for this program and routes Qt's own
// messages into it. False (and nothing logged) when the folder cannot be
// written; the program works on without a log then.
bool open(const QString& dataDir, const QString& program);
void close();

void info(const QString& text);
void warning(const QString& text);
void error(const QString& text);

// Writes "what：完成" or "what：why" and hands the outcome back.
inline Outcome logged(const QString& what, Outcome outcome)
{
    if (outcome)
        info(what + QStringLiteral("：完成"));
    else
        error(what + QStringLiteral("：") + QString(outcome.message()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return outcome;
}

// A line that holds only once the data is stored: services name what they
// saved or deleted here. Written when db's open transaction commits (at once
// outside one), dropped when it rolls back.
void onCommit(const Database& db, const QString& line);
// Called by the database itself.
void committed(const Database* db);
void rolledBack(const Database* db);

// While one lives, this thread writes only warnings and errors: for work
// that is not the shop's trade (building the demonstration data), whose
// thousands of documents would push the shop's own history out of the files.
class Quiet {
public:
    Quiet();
    ~Quiet();
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
};

// The last lines of a data folder's log, oldest first; a line never ends
// up half in one file and half in the next, so the files are read whole.
QStringList tail(const QString& dataDir, int lines);

} // namespace applog
