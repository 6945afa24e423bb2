/*
 * Appends numbered counter-sale groups to PosCustomer in one transaction.
 */
#include "data/pos_groups.h"

#include "data/database.h"

namespace pos {

int createPosGroups(Database& db)
{
    Transaction tx(db);
    const QVariant top = db.scalar(QStringLiteral("SELECT MAX(ID) FROM PosCustomer"));
    const int first = (top.isNull() ? 0 : top.toInt()) + 1;
    // The inclusive bound makes 101 rows; a highest id of 20 gives 21 to 121.
    for (int n = first; n <= first + 100; ++n)
        db.exec(QStringLiteral("INSERT INTO PosCustomer (ID, Name, IsUsed) VALUES (:id, :name, 0)"),
                {{"id", n}, {"name", QStringLiteral("第%1组").arg(n)}});
    tx.commit();
    return first;
}

} // namespace pos
