#pragma once

#include "shop/branding_info.h"
#include "data/outcome.h"

#include <QPixmap>

// The branding folder of the data folder: the splash and about picture, the
// login picture and the name=value text. Missing files are written with
// the defaults; a file that is there but cannot be read stops the start.
namespace branding {

struct Resources {
    QPixmap about;
    QPixmap pass;
    Info info;
};

Result<Resources> load(const QString& dataDir);

// "致命错误(34)：\"…\", 程序将退出！"
QString fatalMessage(const QString& why);

} // namespace branding
