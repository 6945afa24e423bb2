#pragma once

#include "data/outcome.h"

#include <QDateTime>
#include <QString>

// The notepad kept in txt/note.txt of the data folder.
namespace notes {

QString filePath(const QString& dataDir);

// The note's text; a missing file reads as empty. A file in the older GBK
// encoding is read as such. Saved as UTF-8.
Result<QString> load(const QString& path);
Outcome save(const QString& path, const QString& text);

// "★★★2006年4月5日  时间为：14时5分★★★"
QString stamp(const QDateTime& at);

// Position of the next exact occurrence at or after from; -1 when none.
qsizetype findNext(const QString& text, const QString& what, qsizetype from);

inline QString notFoundText(const QString& what) { return QStringLiteral("找不到“%1”").arg(what); }

} // namespace notes
