/*
 * Reads and writes the shop's own details, which are kept in the userunit row with the lowest ID.
 * save trims every field and refuses an empty name. Inside one transaction it then updates that
 * row, or inserts the first row into an empty table.
 */
#include "shop/company.h"

#include "data/database.h"

namespace company {

std::optional<Info> read(Database& db)
{
    // Ordering by ID with LIMIT 1 picks the same row that save updates, even when the table holds
    // more than one row.
    QSqlQuery q = db.query(QStringLiteral("SELECT UserunitName, Address, Phone, Contact FROM userunit ORDER BY ID LIMIT 1"));
    if (!q.next())
        return std::nullopt;
    return Info{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
}

Outcome save(Database& db, const Info& info)
{
    const Info in{info.name.trimmed(), info.address.trimmed(), info.phone.trimmed(), info.contact.trimmed()};
    if (in.name.isEmpty())
        return Outcome::failure(EmptyNameMessage);
    const Params p{{"name", in.name}, {"address", in.address}, {"phone", in.phone}, {"contact", in.contact}};
    Transaction tx(db);
    // MIN(ID) is NULL only when the table is empty, and that case takes the insert branch.
    const QVariant first = db.scalar(QStringLiteral("SELECT MIN(ID) FROM userunit"));
    if (first.isNull()) {
        db.exec(QStringLiteral("INSERT INTO userunit (UserunitName, Address, Phone, Contact) "
                               "VALUES (:name, :address, :phone, :contact)"),
                p);
    } else {
        // The update's parameters are the insert's parameters plus the ID of the row to change.
        Params u = p;
        u.insert(QStringLiteral("id"), first);
        db.exec(QStringLiteral("UPDATE userunit SET UserunitName = :name, Address = :address, Phone = :phone, "
                               "Contact = :contact WHERE ID = :id"),
                u);
    }
    tx.commit();
    return Outcome::success();
}

} // namespace company
