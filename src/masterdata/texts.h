#pragma once

#include <QString>

// Texts the master-data lists and their rules share.
namespace masterdata {

inline const QString NoDataMessage = QStringLiteral("没有数据");
inline const QString DeletedMessage = QStringLiteral("删除成功！");

} // namespace masterdata
