#pragma once

#include "data/outcome.h"

#include <QString>

class Database;

// The tree of product categories (sptype): adding, renaming and deleting a
// category. The root node "全部产品" stands for no category and is no row.
namespace masterdata {

inline const QString CategoryRootText = QStringLiteral("全部产品");
inline const QString EmptyCategoryName = QStringLiteral("请输入要添加的分类名称！");
inline const QString NoLevelSelected = QStringLiteral("请选择层");
inline const QString RootNotRenamed = QStringLiteral("对不起，第一层不能改动！");
inline const QString RootNotDeleted = QStringLiteral("对不起，第一层不能删除！");
inline const QString CategoryHasProducts =
    QStringLiteral("该分类下还有产品，如果要删除，请先删除该分类下面的产品！");
inline const QString CategoryHasChildren =
    QStringLiteral("该分类下还有分类，如果要删除，请先删除该分类下面的分类！");
inline const QString CategoryDeleted = QStringLiteral("删除分类，成功！");
inline const QString CategoryRenamed = QStringLiteral("修改成功！");
inline const QString CategoryMissing = QStringLiteral("该分类已经不存在，请重新选择分类！");

bool categoryExists(Database& db, const QString& key);
bool hasChildCategories(Database& db, const QString& key);

// A category under parentKey (null: first level, ParentID null), named as
// typed; a name that is blank after trimming is refused. Returns the new
// CataID, drawn in the same transaction.
Result<QString> addCategory(Database& db, const QString& parentKey, const QString& name);
// The trimmed new name; an empty one is taken as it is.
Outcome renameCategory(Database& db, const QString& key, const QString& newName);
// Refused while products or child categories are filed under it, in that
// order of checks.
Outcome deleteCategory(Database& db, const QString& key);

} // namespace masterdata
