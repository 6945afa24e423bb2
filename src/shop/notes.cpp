/*
 * Locates, reads and writes the notepad file, and builds the time stamp and the search used in it.
 * load accepts UTF-8 or GBK bytes. save always writes UTF-8 through QSaveFile, so a failed write
 * leaves the previous note in place.
 */
#include "shop/notes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace notes {

QString filePath(const QString& dataDir)
{
    return QDir(dataDir).absoluteFilePath(QStringLiteral("txt/note.txt"));
}

Result<QString> load(const QString& path)
{
    QFile f(path);
    // A file that does not exist reads as an empty note, not as an error. A file that exists but
    // will not open is a failure.
    if (!f.exists())
        return QString();
    if (!f.open(QIODevice::ReadOnly))
        return Result<QString>::failure(QStringLiteral("无法读取“%1”：%2").arg(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 are decoded again as GBK. If the platform has no GBK decoder,
    // the UTF-8 result with its replacement characters is kept.
    if (utf8.hasError()) {
        QStringDecoder gbk("GBK");
        if (gbk.isValid())
            text = gbk.decode(bytes);
    }
    return text;
}

Outcome save(const QString& path, const QString& text)
{
    // The txt folder is created on the first save, so a fresh data folder works.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Outcome::failure(QStringLiteral("无法创建文件夹“%1”").arg(QFileInfo(path).absolutePath()));
    QSaveFile f(path);
    // Short-circuiting means write and commit run only after a successful open. On any failure the
    // temporary file is discarded and the old note is unchanged.
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        return Outcome::failure(QStringLiteral("无法保存“%1”：%2").arg(path, f.errorString()));
    return Outcome::success();
}

QString stamp(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // Month, day, hour and minute are not zero-padded, so 14:05 gives "14时5分".
    return QStringLiteral("★★★%1年%2月%3日  时间为：%4时%5分★★★")
        .arg(d.year())
        .arg(d.month())
        .arg(d.day())
        .arg(t.hour())
        .arg(t.minute());
}

qsizetype findNext(const QString& text, const QString& what, qsizetype from)
{
    if (what.isEmpty())
        return -1;
    // A negative start is clamped to 0. An empty search returns -1 rather than matching at from.
    return text.indexOf(what, std::max<qsizetype>(0, from), Qt::CaseSensitive);
}

} // namespace notes
