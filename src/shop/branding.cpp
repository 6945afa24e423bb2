/*
 * Loads the shop's branding from a folder under the data directory and creates whatever is
 * missing. The info text is written with default text if absent, then read and parsed. Each
 * picture that is missing is drawn on a gradient with the software name and saved as PNG. load
 * stops at the first failure and returns its message. The pictures are read after the info is
 * parsed, because a drawn default takes its title and, for the about picture, its subtitle from
 * it.
 */
#include "shop/branding.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>

namespace branding {

namespace {

// The title is set in the upper part at a height/8 pixel size and the subtitle in the lower half
// at height/14. For a height of 224 that is a 28 px title above the bottom 44 px and a 16 px
// subtitle from y 112 down.
QPixmap drawDefault(const QSize& size, const QString& title, const QString& subtitle)
{
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x2b, 0x5d, 0x9c));
    g.setColorAt(1, QColor(0x0f, 0x2c, 0x52));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(size.height() / 8);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(12, 0, -12, -size.height() / 5), Qt::AlignCenter | Qt::TextWordWrap, title);
    f.setPixelSize(size.height() / 14);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(12, size.height() / 2, -12, -8), Qt::AlignCenter | Qt::TextWordWrap, subtitle);
    return pm;
}

Result<QPixmap> loadPicture(const QDir& dir, const QString& file, const QSize& defaultSize, const Info& info,
                            const QString& subtitle)
{
    const QString path = dir.absoluteFilePath(file);
    // A missing file is drawn, saved and returned without being read back; an existing file is
    // loaded as is and never redrawn.
    if (!QFile::exists(path)) {
        const QPixmap pm = drawDefault(defaultSize, info.softname(), subtitle);
        if (!pm.save(path, "PNG"))
            return Result<QPixmap>::failure(QStringLiteral("无法写入 %1").arg(path));
        return pm;
    }
    QPixmap pm;
    if (!pm.load(path))
        return Result<QPixmap>::failure(QStringLiteral("无法读取图片 %1").arg(path));
    return pm;
}

} // namespace

QString fatalMessage(const QString& why)
{
    return QStringLiteral("致命错误(34)：\"%1\", 程序将退出！").arg(why);
}

Result<Resources> load(const QString& dataDir)
{
    const QDir dir(QDir(dataDir).absoluteFilePath(FolderName));
    if (!QDir().mkpath(dir.absolutePath()))
        return Result<Resources>::failure(QStringLiteral("无法创建文件夹 %1").arg(dir.absolutePath()));

    Resources r;
    const QString infoPath = dir.absoluteFilePath(InfoFile);
    QFile infoFile(infoPath);
    if (!infoFile.exists()) {
        // A write error is returned at once. Otherwise the new file is reopened below for reading,
        // so the default text goes through parse too.
        if (!infoFile.open(QIODevice::WriteOnly) || infoFile.write(defaultText().toUtf8()) < 0)
            return Result<Resources>::failure(QStringLiteral("无法写入 %1").arg(infoPath));
        infoFile.close();
    }
    if (!infoFile.open(QIODevice::ReadOnly))
        return Result<Resources>::failure(QStringLiteral("无法读取 %1").arg(infoPath));
    r.info = parse(QString::fromUtf8(infoFile.readAll()));

    auto about = loadPicture(dir, AboutFile, QSize(368, 224), r.info, r.info.company());
    if (!about)
        return Result<Resources>::failure(about.message());
    auto pass = loadPicture(dir, PassFile, QSize(360, 90), r.info, QStringLiteral("密码验证"));
    if (!pass)
        return Result<Resources>::failure(pass.message());
    // Both pictures are stored only after both have loaded.
    r.about = about.value();
    r.pass = pass.value();
    return r;
}

} // namespace branding
