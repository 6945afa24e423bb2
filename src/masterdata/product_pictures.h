#pragma once

#include "data/outcome.h"

#include <QList>
#include <QString>

class Database;

// Product pictures: files in the chanpin folder of the data folder, listed
// per product in chanpinpic by their bare file name. A stored name with a
// folder part is never followed, so a row can only ever show a file of the
// picture folder.
namespace masterdata {

inline const QString PictureFolderName = QStringLiteral("chanpin");
inline const int PictureNameWidth = 200;

inline const QString NoPictureChosen = QStringLiteral("您还没有选择图片！");
inline const QString PictureErrorTitle = QStringLiteral("出错提示");
inline const QString PictureCopyFailed = QStringLiteral("在拷贝文件时出错，请重新试一边！");
inline const QString PictureNameMissing = QStringLiteral("请选择产品图片");
inline const QString PictureNameTooLong = QStringLiteral("图片文件名太长，请改短后再添加！");
inline const QString PictureSaved = QStringLiteral("产品图片保存成功！");
inline const QString NoPictureToShow = QStringLiteral("没有可以显示的图片");
inline const QString NoPictureToDelete = QStringLiteral("没有图片可以删除");

struct PictureRow {
    int id = 0;        // chanpinpic.编号; 0 for one not stored yet
    QString product;   // bianhao
    QString pic;       // bare file name
};

QString pictureFolder(const QString& dataDir);
// A plain file name: not empty, no folder part (either slash), no drive,
// not "." or "..".
bool isBareFileName(const QString& name);
// The picture folder's file for a stored name; empty when the name is not a
// bare file name or the file is not there.
QString pictureFile(const QString& dataDir, const QString& pic);

// Copies the chosen file into the picture folder under its own name,
// replacing a file of that name, and returns that name. A file that already
// is the folder's file is left as it is. Refused with the copy message when
// the source cannot be read or the folder written; the old file then stays.
Result<QString> copyIntoPictureFolder(const QString& dataDir, const QString& source);

QList<PictureRow> productPictures(Database& db, const QString& productNo);
// A row for the product; the name must be a bare file name.
Outcome addPicture(Database& db, const QString& productNo, const QString& pic);
void removePicture(Database& db, int id);
int removeProductPictures(Database& db, const QString& productNo);

} // namespace masterdata
