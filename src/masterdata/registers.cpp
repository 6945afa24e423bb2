#include "masterdata/registers.h"

#include "data/data_module.h"

namespace registers {

bool nameTaken(Database& db, const Register& reg, const QString& name)
{
    return db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE LOWER(%2) = LOWER(:name) LIMIT 1").arg(reg.table, reg.nameColumn),
                     {{"name", name}});
}

Result<QString> insertNamed(DataModule& dm, const Register& reg, const QString& name, const QString& insertSql,
                            Params params, const QString& duplicateMessage)
{
    Database& db = dm.db();
    Transaction tx(db);
    // Drawing first also makes a second till adding a record wait here until
    // this one is done, so the name check below sees its row.
    const QString number = dm.NewBillNo(reg.numberColumn, reg.table, reg.prefix);
    if (nameTaken(db, reg, name))
        return Result<QString>::failure(duplicateMessage);
    params.insert(QStringLiteral("bh"), number);
    db.exec(insertSql, params);
    tx.commit();
    return number;
}

} // namespace registers
