/*
 * Brings an existing SQLite or PostgreSQL database up to the layout described by schema. Every
 * changing statement goes through one Upgrader, which logs it before executing it. upgradeUnlogged
 * sets the order: missing tables and columns for every schema table plus the numbering table, then
 * column types and defaults, then duplicate accounts merged and identity ensured, then missing
 * indexes, then permission tables, then data repairs. Each step commits its own transaction. A
 * DbError ends the run with a failure Outcome carrying its message, and steps committed before it
 * stay in place.
 */
#include "maintenance/upgrade.h"

#include "data/app_log.h"
#include "data/customer_accounts.h"
#include "data/database.h"
#include "data/permissions.h"
#include "data/product_costs.h"
#include "data/schema.h"

#include <QSqlRecord>

namespace maintenance {

namespace {

using T = Dialect::ColumnType;

class Upgrader {
public:
    Upgrader(Database& db, const UpgradeLog& log) : db_(db), log_(log) {}

    // The log call comes before exec, so the last statement logged is the one that was running
    // when exec fails.
    void run(const QString& sql, const Params& p = {})
    {
        if (log_)
            log_(sql);
        db_.exec(sql, p);
    }

    // A missing table gets all of its createStatements in one transaction. A table that already
    // exists is left to the column and index steps.
    void createMissingTable(const schema::Table& t)
    {
        if (db_.hasTable(t.name))
            return;
        Transaction tx(db_);
        for (const QString& sql : schema::createStatements(t, db_.dialect()))
            run(sql);
        tx.commit();
    }

    QString columnDefinition(const schema::Table&, const schema::Column& c) const
    {
        // A default of CURRENT_DATE is replaced by the dialect's own expression. Any other default
        // is pasted in as written, so it must already be valid SQL.
        QString def = c.name + QLatin1Char(' ') + db_.dialect().columnType(c.name, c.type, c.width, c.code);
        if (c.defaultValue == QLatin1String("CURRENT_DATE"))
            def += QStringLiteral(" DEFAULT ") + db_.dialect().currentDate();
        else if (!c.defaultValue.isEmpty())
            def += QStringLiteral(" DEFAULT ") + c.defaultValue;
        return def;
    }

    // Column and its fill in one transaction.
    void addMissingColumns(const schema::Table& t)
    {
        const QStringList present = db_.columnNames(t.name);
        for (const schema::Column& c : t.columns) {
            // The schema name is upper-cased for the comparison with columnNames. Counter columns
            // are never added here.
            if (present.contains(c.name.toUpper()) || c.type == T::Counter)
                continue;
            // Each column has its own transaction, so the ALTER and its fill commit together and a
            // column is never left added but unfilled.
            Transaction tx(db_);
            run(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.name, columnDefinition(t, c)));
            fillNewColumn(t.name, c.name);
            tx.commit();
        }
    }

    void fillNewColumn(const QString& table, const QString& column)
    {
        // A new cost starts from the purchase price; the repair below then
        // gives products without one their latest purchase price.
        if (table == QLatin1String("spinfo") && column == QLatin1String("AvgPrice"))
            run(QStringLiteral("UPDATE spinfo SET AvgPrice = COALESCE(jinjia, 0)"));
        else if (table == QLatin1String("spinfo") && column == QLatin1String("bottom2"))
            run(QStringLiteral("UPDATE spinfo SET bottom2 = 0 WHERE bottom2 IS NULL"));
        else if (table == QLatin1String("spinfo") && column == QLatin1String("top2"))
            run(QStringLiteral("UPDATE spinfo SET top2 = 1000000 WHERE top2 IS NULL"));
    }

    // Columns that once had another type: the discounts were fixed-point
    // (now doubles with default 0), inout.shuliang an integer (a stock-take
    // books parts of a piece, as the sales do).
    void reconcileColumnTypes()
    {
        const struct {
            const char* table;
            const char* column;
            // When true, the column's default must also be 0; when false, only the type is
            // checked.
            bool zeroDefault;
        } wanted[] = {{"spinfo", "Discount", true}, {"spinfo", "PosDiscount", true}, {"xf", "posDiscount", true},
                      {"inout", "shuliang", false}};
        for (const auto& w : wanted) {
            const QString table = QString::fromLatin1(w.table), column = QString::fromLatin1(w.column);
            // Columns absent from the database are skipped; addMissingColumns has already run, so
            // schema columns are normally present.
            if (!db_.hasColumn(table, column))
                continue;
            if (db_.engine() == Database::Engine::Postgres)
                reconcilePostgres(table, column, w.zeroDefault);
            else if (sqliteColumnDiffers(table, column, w.zeroDefault))
                rebuildSqliteTable(*schema::find(table));
        }
    }

    void reconcilePostgres(const QString& table, const QString& column, bool zeroDefault)
    {
        QSqlQuery q = db_.query(QStringLiteral("SELECT data_type, COALESCE(column_default, '') FROM information_schema.columns "
                                               "WHERE table_schema = current_schema() AND table_name = :t AND column_name = :c"),
                                {{"t", table.toLower()}, {"c", column.toLower()}});
        // No row means the lower-cased column was not found, and nothing is changed.
        if (!q.next())
            return;
        const bool typeOk = q.value(0).toString() == QLatin1String("double precision");
        const QString def = q.value(1).toString();
        // The default is accepted as PostgreSQL reports it: plain 0, or a cast form starting with
        // 0:: or '0'::.
        const bool defaultOk = !zeroDefault || def == QLatin1String("0") || def.startsWith(QLatin1String("0::")) ||
                               def.startsWith(QLatin1String("'0'::"));
        // The query is released before any ALTER runs on the same table.
        q.finish();
        if (typeOk && defaultOk)
            return;
        Transaction tx(db_);
        if (!typeOk)
            run(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE DOUBLE PRECISION USING %2::double precision").arg(table, column));
        if (!defaultOk)
            run(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET DEFAULT 0").arg(table, column));
        tx.commit();
    }

    bool sqliteColumnDiffers(const QString& table, const QString& column, bool zeroDefault)
    {
        QSqlQuery q = db_.query(QStringLiteral("SELECT type, dflt_value FROM pragma_table_info(:t) WHERE lower(name) = lower(:c)"),
                                {{"t", table}, {"c", column}});
        if (!q.next())
            return false;
        // The type is compared upper-cased, so real passes. A default stored as 0.0 does not equal
        // "0" and therefore also causes a rebuild.
        return q.value(0).toString().toUpper() != QLatin1String("REAL")
               || (zeroDefault && q.value(1).toString() != QLatin1String("0"));
    }

    // SQLite changes a column's type or default only by building the table
    // anew: create, copy the common columns, drop, rename, indexes.
    void rebuildSqliteTable(const schema::Table& t)
    {
        const QStringList present = db_.columnNames(t.name);
        QStringList common;
        for (const schema::Column& c : t.columns)
            if (present.contains(c.name.toUpper()))
                common << c.name;
        // The copy is built without indexes so its index names cannot clash with the old table's.
        // They are created after the rename, when the old table and its indexes are gone.
        schema::Table fresh = t;
        fresh.name = t.name + QStringLiteral("_upgrade");
        fresh.indexes.clear();
        Transaction tx(db_);
        for (const QString& sql : schema::createStatements(fresh, db_.dialect()))
            run(sql);
        // Only columns present both in the schema and in the old table are copied. New columns
        // take their defaults, and old columns missing from the schema are dropped with the table.
        run(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(fresh.name, common.join(QStringLiteral(", ")), t.name));
        run(QStringLiteral("DROP TABLE %1").arg(t.name));
        run(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(fresh.name, t.name));
        createMissingIndexes(t);
        tx.commit();
    }

    QStringList indexNames()
    {
        QStringList names;
        QSqlQuery q = db_.engine() == Database::Engine::Postgres
                          ? db_.query(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"))
                          : db_.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        while (q.next())
            names << q.value(0).toString().toUpper();
        return names;
    }

    void createMissingIndexes(const schema::Table& t)
    {
        const QStringList present = indexNames();
        const QStringList statements = schema::createStatements(t, db_.dialect());
        for (const schema::Index& i : t.indexes) {
            if (present.contains(i.name.toUpper()))
                continue;
            for (const QString& sql : statements)
                if (sql.startsWith(QLatin1String("CREATE")) && sql.contains(QLatin1String("INDEX ") + i.name + QLatin1String(" ON ")))
                    run(sql);
        }
    }

private:
    Database& db_;
    const UpgradeLog& log_;
};

Outcome upgradeUnlogged(Database& db, const UpgradeLog& shown)
{
    // Each statement that changes the layout goes to the log too.
    const UpgradeLog log = [&](const QString& statement) {
        applog::info(QStringLiteral("升级：") + statement);
        if (shown)
            shown(statement);
    };
    Upgrader u(db, log);
    try {
        std::vector<const schema::Table*> all;
        for (const schema::Table& t : schema::tables())
            all.push_back(&t);
        all.push_back(&schema::numberingTable());
        // Tables and columns come first so the type fixes, account merge and indexes that follow
        // all find their columns.
        for (const schema::Table* t : all) {
            u.createMissingTable(*t);
            u.addMissingColumns(*t);
        }
        u.reconcileColumnTypes();
        // Duplicate account rows are merged before their unique index goes on.
        accounts::makeAccountsUnique(db);
        schema::ensureIdentity(db);
        for (const schema::Table* t : all) {
            // Each table's indexes commit in their own transaction.
            Transaction tx(db);
            u.createMissingIndexes(*t);
            tx.commit();
        }
        // A failure here returns at once, and the data repairs below do not run.
        if (const Outcome o = permissions::ensurePermissionTables(db); !o)
            return o;
        {
            Transaction tx(db);
            // The data repairs share one transaction, so they commit together.
            u.run(QStringLiteral("UPDATE xf SET weixiufei = 0 WHERE weixiufei IS NULL"));
            products::repairAvgPrices(db);
            tx.commit();
        }
    } catch (const DbError& e) {
        return Outcome::failure(e.message());
    }
    return Outcome::success();
}

} // namespace

Outcome upgradeDatabase(Database& db, const UpgradeLog& log)
{
    // The description of the connection labels the log entry that records this result.
    return applog::logged(QStringLiteral("升级数据库 %1").arg(db.settings().describe()), upgradeUnlogged(db, log));
}

} // namespace maintenance
