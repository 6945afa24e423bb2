/*
 * Reads and writes the sptype category rows, and checks the spinfo products filed under them.
 * Refusals come back as the Outcome or Result messages declared in product_categories.h. Adding
 * and deleting check and write inside one Transaction, and return on a refusal before commit is
 * reached.
 */
#include "masterdata/product_categories.h"

#include "data/database.h"
#include "data/numbering.h"

namespace masterdata {

bool categoryExists(Database& db, const QString& key)
{
    // The empty key is the root node, which has no row, so it never counts as existing.
    return !key.isEmpty() && db.exists(QStringLiteral("SELECT 1 FROM sptype WHERE CataID = :k LIMIT 1"), {{"k", key}});
}

bool hasChildCategories(Database& db, const QString& key)
{
    return db.exists(QStringLiteral("SELECT 1 FROM sptype WHERE ParentID = :k LIMIT 1"), {{"k", key}});
}

Result<QString> addCategory(Database& db, const QString& parentKey, const QString& name)
{
    if (name.trimmed().isEmpty())
        return Result<QString>::failure(EmptyCategoryName);
    Transaction tx(db);
    // An empty parent means first level and needs no check.
    if (!parentKey.isEmpty() && !categoryExists(db, parentKey))
        return Result<QString>::failure(CategoryMissing);
    // The key is drawn only after the parent check passes.
    const QString key = numbering::draw(db, numbering::master(QStringLiteral("CataID"), QStringLiteral("sptype"),
                                                              QStringLiteral("T")));
    db.exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES (:CataID, :ParentID, :CataName)"),
            {{"CataID", key},
             {"ParentID", parentKey.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(parentKey)},
             {"CataName", name}});
    tx.commit();
    return key;
}

Outcome renameCategory(Database& db, const QString& key, const QString& newName)
{
    // Zero affected rows means the key is gone; an unchanged name still matches the row.
    if (db.exec(QStringLiteral("UPDATE sptype SET CataName = :CataName WHERE CataID = :CataID"),
                {{"CataName", newName.trimmed()}, {"CataID", key}}) == 0)
        return Outcome::failure(CategoryMissing);
    return Outcome::success();
}

Outcome deleteCategory(Database& db, const QString& key)
{
    Transaction tx(db);
    // Products are checked before child categories, so a category with both reports its products.
    if (db.exists(QStringLiteral("SELECT 1 FROM spinfo WHERE pbianhao = :k LIMIT 1"), {{"k", key}}))
        return Outcome::failure(CategoryHasProducts);
    if (hasChildCategories(db, key))
        return Outcome::failure(CategoryHasChildren);
    if (db.exec(QStringLiteral("DELETE FROM sptype WHERE CataID = :k"), {{"k", key}}) == 0)
        return Outcome::failure(CategoryMissing);
    tx.commit();
    return Outcome::success();
}

} // namespace masterdata
