/*
 * Resolves, copies and records product picture files kept in one folder under the data folder.
 * isBareFileName is the gate every name passes: copyIntoPictureFolder applies it to the chosen
 * file's name before copying, addPicture before inserting a row, and pictureFile before looking a
 * stored name up. The chanpinpic rows and the files therefore meet only through a plain file name.
 * The database functions select and delete rows by the trimmed product number, or by 编号 for a
 * single row.
 */
#include "masterdata/product_pictures.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace masterdata {

QString pictureFolder(const QString& dataDir)
{
    return QDir(dataDir).filePath(PictureFolderName);
}

bool isBareFileName(const QString& name)
{
    // Example: "a.jpg" passes, while "sub/a.jpg", "sub\a.jpg", "C:a.jpg" and ".." all fail.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Names written on Windows use backslashes and drive letters.
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isNull())
            return false;
    return true;
}

QString pictureFile(const QString& dataDir, const QString& pic)
{
    const QString name = pic.trimmed();
    if (!isBareFileName(name))
        return {};
    // The canonical path resolves links and is empty when the folder does not exist, so a missing
    // folder refuses every name.
    const QString folder = QFileInfo(pictureFolder(dataDir)).canonicalFilePath();
    const QFileInfo file(QDir(pictureFolder(dataDir)).filePath(name));
    if (folder.isEmpty() || !file.exists() || !file.isFile())
        return {};
    // A link in the folder that leads elsewhere is not followed either.
    const QString real = file.canonicalFilePath();
    if (QFileInfo(real).absolutePath() != folder)
        return {};
    // Returns the path inside the picture folder, not the resolved target of a link.
    return file.absoluteFilePath();
}

Result<QString> copyIntoPictureFolder(const QString& dataDir, const QString& source)
{
    using R = Result<QString>;
    const QFileInfo from(source);
    if (source.isEmpty() || !from.isFile())
        return R::failure(PictureCopyFailed);
    const QString name = from.fileName().trimmed();
    if (!isBareFileName(name))
        return R::failure(PictureCopyFailed);
    // Checked after trimming, against the same 200-character limit that addPicture applies, so a
    // name that was copied can always be stored.
    if (name.size() > PictureNameWidth)
        return R::failure(PictureNameTooLong);
    const QString folder = pictureFolder(dataDir);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return R::failure(PictureCopyFailed);
    const QFileInfo to(QDir(folder).filePath(name));
    // Copying the folder's own file onto itself would empty it.
    if (to.exists() && to.canonicalFilePath() == from.canonicalFilePath())
        return name;
    QFile in(from.absoluteFilePath());
    if (!in.open(QIODevice::ReadOnly))
        return R::failure(PictureCopyFailed);
    // Written beside the target and renamed over it only when complete.
    QSaveFile out(to.absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly))
        return R::failure(PictureCopyFailed);
    char buffer[64 * 1024];
    for (;;) {
        // read returns -1 on error and 0 at end of file. A read shorter than the buffer is not an
        // error and simply loops again.
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            // Dropping the unfinished temporary file leaves any earlier file of that name
            // untouched.
            out.cancelWriting();
            return R::failure(PictureCopyFailed);
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            out.cancelWriting();
            return R::failure(PictureCopyFailed);
        }
    }
    if (!out.commit())
        return R::failure(PictureCopyFailed);
    return name;
}

QList<PictureRow> productPictures(Database& db, const QString& productNo)
{
    QList<PictureRow> out;
    // Rows come back in 编号 order, oldest first. The number is trimmed the same way addPicture
    // trims it when storing.
    QSqlQuery q = db.query(QStringLiteral("SELECT 编号, bianhao, pic FROM chanpinpic WHERE bianhao = :no ORDER BY 编号"),
                           {{"no", productNo.trimmed()}});
    while (q.next())
        out << PictureRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString()};
    return out;
}

Outcome addPicture(Database& db, const QString& productNo, const QString& pic)
{
    const QString name = pic.trimmed();
    if (!isBareFileName(name))
        return Outcome::failure(PictureNameMissing);
    if (name.size() > PictureNameWidth)
        return Outcome::failure(PictureNameTooLong);
    db.exec(QStringLiteral("INSERT INTO chanpinpic (bianhao, pic) VALUES (:bianhao, :pic)"),
            {{"bianhao", productNo.trimmed()}, {"pic", name}});
    return Outcome::success();
}

void removePicture(Database& db, int id)
{
    db.exec(QStringLiteral("DELETE FROM chanpinpic WHERE 编号 = :id"), {{"id", id}});
}

int removeProductPictures(Database& db, const QString& productNo)
{
    return db.exec(QStringLiteral("DELETE FROM chanpinpic WHERE bianhao = :no"), {{"no", productNo.trimmed()}});
}

} // namespace masterdata
