// The statements written for the edited lines of a document: their logged
// text, and what running them does to the database inside the caller's
// transaction, on SQLite and on PostgreSQL.
#include "data/database.h"
#include "data/money.h"
#include "data/schema.h"
#include "kit/row_set.h"
#include "kit/sql_generator.h"
#include "support/test_db.h"

#include <QLocale>
#include <QtTest>

using kit::Field;
using kit::RowSet;
using kit::SqlGenerator;
using kit::StatementKind;
using Kind = kit::Field::Kind;

// Registers the StatementKinds flag set with QMetaType, so that the data-driven
// kindsSelectTheStatements can carry a set of kinds in one QTest column.
Q_DECLARE_METATYPE(kit::StatementKinds)

namespace {

// The refusal message that generate and execute both return when the table name or the key field
// is missing or blank. missingTableOrKeyIsRefused compares it character for character, so a change
// to the generator's wording must be made here as well.
const QString kNotSet = QStringLiteral("没有设置TableName 或者KeyField!");

// The purchase lines as the purchase window edits them: columns of inout
// beside names and a total that are not.
QList<Field> purchaseFields()
{
    // ID, mingcheng and lineTotal pass false as a third argument. In the compared texts, ID is
    // missing from INSERTs because new lines leave it null. mingcheng and lineTotal appear in no
    // statement even when they hold a value.
    return {{QStringLiteral("ID"), Kind::Integer, false}, {QStringLiteral("liushuihao"), Kind::Text},
            {QStringLiteral("cpbh"), Kind::Text},         {QStringLiteral("riqi"), Kind::Date},
            {QStringLiteral("shuliang"), Kind::Integer},  {QStringLiteral("jtjg"), Kind::Money},
            {QStringLiteral("leibei"), Kind::Text},       {QStringLiteral("beizhu"), Kind::Text},
            {QStringLiteral("mingcheng"), Kind::Text, false}, {QStringLiteral("lineTotal"), Kind::Money, false}};
}

// Lines named in Chinese and written to pinyin columns, as the POS does.
QList<Field> mappedFields()
{
    // These names match no column of inout, so every test that uses them also sets kMapping to
    // reach the real columns.
    return {{QStringLiteral("ID"), Kind::Integer, false},
            {QStringLiteral("编号"), Kind::Text},
            {QStringLiteral("数量"), Kind::Integer},
            {QStringLiteral("单价"), Kind::Money},
            {QStringLiteral("备注"), Kind::Text}};
}

// An entry is either a bare name, written to the column of that same name, or name=column. With
// the columns taken from here, generate succeeds without a connection, as
// changesGiveStatementsInRowOrderThenDeletions and kindsSelectTheStatements show.
const QStringList kMapping{QStringLiteral("ID"), QStringLiteral("编号=cpbh"), QStringLiteral("数量=shuliang"),
                           QStringLiteral("单价=jtjg"), QStringLiteral("备注=beizhu")};

// The parse result is dereferenced directly, so callers pass only decimal strings that parse.
// Amounts are held in ten-thousandths of a yuan: "16" becomes 160000 units and "-0.05" becomes
// -500.
QVariant money(const char* yuan) { return QVariant::fromValue(*Money::parse(QString::fromLatin1(yuan))); }

// One new purchase line keyed by field name, with no ID. beizhu is not set, so it stays null and
// drops out of the INSERT. mingcheng is set, but no column takes it.
QVariantMap purchaseLine(const QString& product, int quantity, const char* price)
{
    return {{"liushuihao", QStringLiteral("GSJH061211000001")},
            {"cpbh", product},
            {"riqi", QDate(2006, 12, 11)},
            {"shuliang", quantity},
            {"jtjg", money(price)},
            {"leibei", QStringLiteral("进货")},
            {"mingcheng", QStringLiteral("铅笔")}};
}

// Reduces statements to their kinds, keeping their order, so that tests can check the sequence
// (for example Update, Insert, Delete) without comparing SQL.
QList<StatementKind> kindsOf(const QList<kit::GeneratedStatement>& statements)
{
    QList<StatementKind> out;
    for (const auto& s : statements)
        out << s.kind;
    return out;
}

} // namespace

// Each test gets a new database through init, with the program's tables from schema::ensure, so
// rows added by one test never reach another.
class SqlGeneratorTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test: a new database in dir_, then the schema on it.
    void init();
    // Closes the connection after every test, so that the next init starts from nothing.
    void cleanup();

    void newLinesGiveOneInsertEach();
    void changesGiveStatementsInRowOrderThenDeletions();
    void valueLiterals_data();
    void valueLiterals();
    void kindsSelectTheStatements_data();
    void kindsSelectTheStatements();
    void columnsFollowTheTable();
    void missingTableOrKeyIsRefused_data();
    void missingTableOrKeyIsRefused();
    void gridEditsReachTheStatements();

    void executionWritesInTheCallersTransaction();
    void counterSaleLinesGoToXfThroughTheirMapping();
    void callerRollbackLeavesNothingAndKeepsTheChanges();
    void refusedStatementDoomsTheTransaction();
    void updateMustFindExactlyItsRow();
    void executionOutsideATransactionIsRefused();

private:
    // Writes one purchase row through plain SQL, bypassing the generator, and returns its ID.
    // priceUnits is in ten-thousandths of a yuan, so 10000 is one yuan and 20000 is two. A null
    // note is bound as an SQL NULL rather than an empty string. The new ID is read back as
    // MAX(ID), which holds because the test is the only writer.
    int addInout(const QString& product, int quantity, qint64 priceUnits, const QString& note = {});
    // Lives as long as the test object. Every init builds a new database inside it.
    QTemporaryDir dir_;
    // Replaced by each init and released by each cleanup.
    std::unique_ptr<Database> db_;
};

void SqlGeneratorTest::init()
{
    db_ = testdb::fresh(dir_);
    schema::ensure(*db_);
}

void SqlGeneratorTest::cleanup() { db_.reset(); }

int SqlGeneratorTest::addInout(const QString& product, int quantity, qint64 priceUnits, const QString& note)
{
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei, beizhu) "
                             "VALUES ('GSJH061201000001', :c, :r, :s, :j, '进货', :b)"),
              {{"c", product},
               {"r", Dialect::date(QDate(2006, 12, 1))},
               {"s", quantity},
               {"j", priceUnits},
               {"b", note.isNull() ? QVariant() : QVariant(note)}});
    return db_->scalar(QStringLiteral("SELECT MAX(ID) FROM inout")).toInt();
}

void SqlGeneratorTest::newLinesGiveOneInsertEach()
{
    RowSet rows(purchaseFields());
    rows.append(purchaseLine(QStringLiteral("CP000001"), 5, "16"));
    // A negative quantity and a fractional price must both reach the statement unchanged.
    rows.append(purchaseLine(QStringLiteral("CP000002"), -2, "16.5"));
    // A zero price is still a value, so jtjg stays in the column list and is written as 0.
    rows.append(purchaseLine(QStringLiteral("CP000003"), 1, "0"));

    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    // Only inserts are asked for. With no loaded rows, there would be nothing else to write
    // anyway.
    gen.setKinds(StatementKind::Insert);
    const auto statements = gen.generate(*db_);
    QVERIFY2(statements.ok(), qPrintable(statements.message()));
    QCOMPARE(statements->size(), 3);
    QCOMPARE(kindsOf(*statements), QList<StatementKind>(3, StatementKind::Insert));
    // The columns of inout that the line holds and that are not null, in
    // the table's order; the key (not yet drawn) and the names are left out.
    const QStringList texts = SqlGenerator::texts(*statements);
    // The logged form brackets column names, writes dates between # signs and pads numbers with a
    // space on each side. Lines break with CR LF. A Money amount of 16 yuan prints as 16, with no
    // trailing zeros. The columns follow the table's order, not the order of the line's fields.
    QCOMPARE(texts[0], QStringLiteral("INSERT INTO inout \r\n     ([liushuihao], [cpbh], [riqi], [shuliang], [jtjg], "
                                      "[leibei]) \r\nVALUES \r\n     ('GSJH061211000001', 'CP000001', #2006-12-11#,  5 ,  16 "
                                      ", '进货') "));
    // -2 keeps its sign and 16.5 prints with its single decimal. Everything before this suffix is
    // the same as in texts[0].
    QVERIFY(texts[1].endsWith(QStringLiteral("#2006-12-11#,  -2 ,  16.5 , '进货') ")));
    QVERIFY(texts[2].endsWith(QStringLiteral("#2006-12-11#,  1 ,  0 , '进货') ")));

    // What runs carries the values bound, never written in.
    const kit::GeneratedStatement& first = statements->first();
    // The executed form uses plain column names and one :pN placeholder per column. The
    // placeholders are numbered in the same order as the logged text, so p4 is jtjg and p2 is
    // riqi.
    QCOMPARE(first.sql, QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                                       "VALUES (:p0, :p1, :p2, :p3, :p4, :p5)"));
    // 16 yuan is bound as the integer 160000, so the database stores the exact amount and never a
    // floating-point value.
    QCOMPARE(first.params.value("p4").toLongLong(), 160000);
    // Dates are bound as ISO yyyy-MM-dd text, not as the #…# literal of the logged form.
    QCOMPARE(first.params.value("p2").toString(), QStringLiteral("2006-12-11"));

    // A line whose fields are all empty gives nothing.
    RowSet empty(purchaseFields());
    // append with no values adds a line whose fields are all null. No column qualifies, so the
    // result is ok but holds no statement.
    empty.append();
    gen.setRowSet(&empty);
    QVERIFY(gen.generate(*db_)->isEmpty());
}

void SqlGeneratorTest::changesGiveStatementsInRowOrderThenDeletions()
{
    // Three stored rows at 1, 2 and 3 yuan. Only the third has a note, so a change and its undoing
    // can be tried on it.
    const int idA = addInout(QStringLiteral("CP000001"), 3, 10000);
    const int idB = addInout(QStringLiteral("CP000002"), 4, 20000);
    addInout(QStringLiteral("CP000003"), 5, 30000, QStringLiteral("旧"));

    RowSet rows(mappedFields());
    QSqlQuery q = db_->query(QStringLiteral(
        "SELECT ID, cpbh AS 编号, shuliang AS 数量, jtjg AS 单价, beizhu AS 备注 FROM inout ORDER BY ID"));
    QCOMPARE(rows.load(q), 3);
    // The stored 20000 units come back as a Money of exactly 2 yuan.
    QCOMPARE(rows.value(1, QStringLiteral("单价")).value<Money>(), Money::fromYuan(2));

    QVERIFY(rows.setValue(1, QStringLiteral("数量"), 7));
    // A string is accepted for a Money field and parsed, so "2.5" is later written as 2.5.
    QVERIFY(rows.setValue(1, QStringLiteral("单价"), QStringLiteral("2.5")));
    // Changed and changed back: nothing to write.
    QVERIFY(rows.setValue(2, QStringLiteral("备注"), QStringLiteral("新")));
    QVERIFY(rows.setValue(2, QStringLiteral("备注"), QStringLiteral("旧")));
    // The row still reports Modified, yet the expected list below has no UPDATE for it. The
    // generator compares each value with the loaded one rather than trusting the state.
    QCOMPARE(rows.state(2), RowSet::State::Modified);
    // The apostrophes test quote doubling in the logged text. The bound form needs no doubling.
    const int added = rows.append({{"编号", QStringLiteral("CP000009")},
                                   {"数量", 1},
                                   {"单价", money("0")},
                                   {"备注", QStringLiteral("O'Brien's")}});
    // Inserted and deleted before saving: never written, never deleted.
    const int transient = rows.append({{"编号", QStringLiteral("CP000010")}, {"数量", 2}});
    // A line that was appended and never saved is dropped outright, so no DELETE is written for
    // it.
    QVERIFY(rows.remove(transient));
    // Row 0 was loaded, so removing it leaves a pending deletion that is written after all updates
    // and inserts.
    QVERIFY(rows.remove(0));
    // append returned 3, the index right after the three loaded rows. The removals that followed
    // do not change the value it gave.
    QCOMPARE(added, 3);

    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    gen.setFieldMapping(kMapping);
    // No connection is passed. Because kMapping names every column, the catalog is not needed.
    const auto statements = gen.generate();
    QVERIFY2(statements.ok(), qPrintable(statements.message()));
    // Row 1 (B) is updated first, then the line at index 3 is inserted, and the deletion of A
    // comes last even though A was row 0. SET lists only the two columns that changed, and the
    // WHERE uses the key's loaded value.
    const QStringList expected{
        QStringLiteral("UPDATE inout SET\r\n    [shuliang] =  7 , \r\n    [jtjg] =  2.5 \r\nWHERE \r\n    [ID]= %1  ")
            .arg(idB),
        QStringLiteral("INSERT INTO inout \r\n     ([cpbh], [shuliang], [jtjg], [beizhu]) \r\nVALUES \r\n     "
                       "('CP000009',  1 ,  0 , 'O''Brien''s') "),
        QStringLiteral("DELETE FROM inout WHERE [ID] =  %1  ").arg(idA),
    };
    QCOMPARE(SqlGenerator::texts(*statements), expected);
    // The key is bound last, after the SET values, as :p2.
    QCOMPARE(statements->at(0).sql, QStringLiteral("UPDATE inout SET shuliang = :p0, jtjg = :p1 WHERE ID = :p2"));
    QCOMPARE(statements->at(2).sql, QStringLiteral("DELETE FROM inout WHERE ID = :p0"));
}

void SqlGeneratorTest::valueLiterals_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    // A null QVariant and a null QString both print as NULL, while an empty string prints as ''
    // (see "empty text").
    QTest::newRow("null") << QVariant() << QStringLiteral(" NULL ");
    QTest::newRow("null text") << QVariant(QString()) << QStringLiteral(" NULL ");
    QTest::newRow("integer") << QVariant(qlonglong(-42)) << QStringLiteral(" -42 ");
    QTest::newRow("fraction") << QVariant(1234.5) << QStringLiteral(" 1234.5 ");
    // Doubles print in their shortest form, so 0.1 shows as 0.1 and not as its binary expansion.
    QTest::newRow("tenth") << QVariant(0.1) << QStringLiteral(" 0.1 ");
    // Money prints like a number with its trailing zeros cut: 1234.5000 yuan shows as 1234.5 and
    // -0.05 keeps its two decimals.
    QTest::newRow("money") << money("1234.5") << QStringLiteral(" 1234.5 ");
    QTest::newRow("money fen") << money("-0.05") << QStringLiteral(" -0.05 ");
    // true prints as -1 and false as 0, each padded like other numbers.
    QTest::newRow("yes") << QVariant(true) << QStringLiteral(" -1 ");
    QTest::newRow("no") << QVariant(false) << QStringLiteral(" 0 ");
    QTest::newRow("date") << QVariant(QDate(2006, 12, 11)) << QStringLiteral("#2006-12-11#");
    // Date and time are joined by a space, with zero-padded hours, minutes and seconds.
    QTest::newRow("date time") << QVariant(QDateTime(QDate(2006, 12, 11), QTime(9, 5, 7)))
                               << QStringLiteral("#2006-12-11 09:05:07#");
    QTest::newRow("text") << QVariant(QStringLiteral("铅笔 2B")) << QStringLiteral("'铅笔 2B'");
    QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QStringLiteral("''");
    QTest::newRow("quote") << QVariant(QStringLiteral("O'Brien")) << QStringLiteral("'O''Brien'");
    // Each quote is doubled and the whole is wrapped in quotes, so two quotes become six
    // characters.
    QTest::newRow("quotes only") << QVariant(QStringLiteral("''")) << QStringLiteral("''''''");
}

void SqlGeneratorTest::valueLiterals()
{
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    // A desk set to a comma-decimal locale still writes '.'.
    const QLocale before;
    // German formats decimals with a comma, so 1234.5 would show as 1234,5 if literal used the
    // default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString got = SqlGenerator::literal(value);
    // Restored before the comparison because a failing QCOMPARE returns from the test at once,
    // which would leave the German default in place for every later test.
    QLocale::setDefault(before);
    QCOMPARE(got, text);
}

void SqlGeneratorTest::kindsSelectTheStatements_data()
{
    QTest::addColumn<kit::StatementKinds>("kinds");
    QTest::addColumn<QList<StatementKind>>("expected");
    using K = StatementKind;
    // Three rows: row 0 is updated, row 1 deleted and row 2 inserted. With all kinds, the update
    // comes first, the insert next and the deletion last.
    QTest::newRow("all") << (K::Insert | K::Update | K::Delete) << QList<K>{K::Update, K::Insert, K::Delete};
    QTest::newRow("insert only") << kit::StatementKinds(K::Insert) << QList<K>{K::Insert};
    QTest::newRow("update only") << kit::StatementKinds(K::Update) << QList<K>{K::Update};
    QTest::newRow("delete only") << kit::StatementKinds(K::Delete) << QList<K>{K::Delete};
    QTest::newRow("insert and delete") << (K::Insert | K::Delete) << QList<K>{K::Insert, K::Delete};
    // An empty flag set selects nothing, yet generate still succeeds with an empty list.
    QTest::newRow("none") << kit::StatementKinds() << QList<K>{};
}

void SqlGeneratorTest::kindsSelectTheStatements()
{
    QFETCH(kit::StatementKinds, kinds);
    QFETCH(QList<StatementKind>, expected);
    RowSet rows(mappedFields());
    // addLoaded adds a row as if it had been read from the table, so the row starts Unchanged and
    // can later be updated or deleted.
    rows.addLoaded({{"ID", 1}, {"编号", QStringLiteral("CP000001")}, {"数量", 1}});
    rows.addLoaded({{"ID", 2}, {"编号", QStringLiteral("CP000002")}, {"数量", 1}});
    rows.append({{"编号", QStringLiteral("CP000003")}, {"数量", 1}});
    rows.setValue(0, QStringLiteral("数量"), 3);
    rows.remove(1);

    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    gen.setFieldMapping(kMapping);
    gen.setKinds(kinds);
    const auto statements = gen.generate();
    QVERIFY2(statements.ok(), qPrintable(statements.message()));
    QCOMPARE(kindsOf(*statements), expected);
}

void SqlGeneratorTest::columnsFollowTheTable()
{
    // Fields given only a name. inout has liushuihao but no luishuihao, while xf has luishuihao
    // but neither liushuihao nor cpbh, so each table keeps a different subset.
    RowSet rows({{QStringLiteral("liushuihao")},
                 {QStringLiteral("luishuihao")},
                 {QStringLiteral("cpbh")},
                 {QStringLiteral("riqi"), Kind::Date},
                 {QStringLiteral("beizhu")}});
    rows.append({{"liushuihao", QStringLiteral("A")},
                 {"luishuihao", QStringLiteral("B")},
                 {"cpbh", QStringLiteral("C")},
                 {"riqi", QDate(2006, 12, 11)},
                 {"beizhu", QStringLiteral("D")}});
    SqlGenerator gen;
    gen.setRowSet(&rows);
    // luishuihao holds a value here, so where the table has it, it is written in the INSERT
    // although it is the key. In newLinesGiveOneInsertEach the key ID dropped out because it was
    // null.
    gen.setKeyField(QStringLiteral("luishuihao"));

    // The table's columns come from the catalog, which needs a connection.
    gen.setTableName(QStringLiteral("inout"));
    // With no mapping and no database, the generator cannot learn the columns and fails with this
    // message instead of writing every field.
    QCOMPARE(gen.generate().message(), QStringLiteral("SQLGen Require a ADOConnection Object!"));

    auto s = gen.generate(*db_);
    QVERIFY2(s.ok(), qPrintable(s.message()));
    // inout has no luishuihao column, so the key field is left out along with nothing else.
    QVERIFY2(s->first().text.contains(QStringLiteral("([liushuihao], [cpbh], [riqi], [beizhu])")),
             qPrintable(s->first().text));
    // Another table: its own columns, not those read before.
    gen.setTableName(QStringLiteral("XF"));
    s = gen.generate(*db_);
    QVERIFY2(s.ok(), qPrintable(s.message()));
    QVERIFY2(s->first().text.startsWith(QStringLiteral("INSERT INTO XF \r\n     ([luishuihao], [riqi], [beizhu])")),
             qPrintable(s->first().text));

    gen.setTableName(QStringLiteral("nosuchtable"));
    // An unknown table is refused rather than yielding a statement with no columns.
    QVERIFY(!gen.generate(*db_).ok());
    // Names that are not plain identifiers never reach a statement.
    gen.setTableName(QStringLiteral("inout; DROP TABLE xf"));
    gen.setFieldMapping({QStringLiteral("cpbh")});
    QVERIFY(!gen.generate().ok());
    gen.setTableName(QStringLiteral("inout"));
    // The column after '=' in a mapping is checked the same way as the table name.
    gen.setFieldMapping({QStringLiteral("cpbh=cpbh) VALUES ('x'); --")});
    QVERIFY(!gen.generate().ok());
    // Checked against the database after both refused names, to show that neither statement ran.
    QVERIFY(db_->hasTable(QStringLiteral("xf")));
}

void SqlGeneratorTest::missingTableOrKeyIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::newRow("no table") << QString() << QStringLiteral("ID");
    // Spaces alone count as no table name.
    QTest::newRow("blank table") << QStringLiteral("  ") << QStringLiteral("ID");
    QTest::newRow("no key") << QStringLiteral("inout") << QString();
    QTest::newRow("neither") << QString() << QString();
}

void SqlGeneratorTest::missingTableOrKeyIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, key);
    RowSet rows(purchaseFields());
    rows.append(purchaseLine(QStringLiteral("CP000001"), 1, "1"));
    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(table);
    gen.setKeyField(key);
    // generate refuses before it reads the rows or the catalog.
    QCOMPARE(gen.generate(*db_).message(), kNotSet);

    {
        Transaction tx(*db_);
        // An earlier write in the same transaction, to show that the failed execute takes it down
        // too.
        db_->exec(QStringLiteral("INSERT INTO sptype (CataID, CataName) VALUES ('T000001', 'x')"));
        const Outcome o = gen.execute(*db_);
        QVERIFY(!o);
        QCOMPARE(o.message(), kNotSet);
        // A failed save can not be committed by mistake.
        QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
    }
    // Once the transaction object is destroyed, both tables are empty: the sptype row went with
    // the rollback.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("sptype")), 0);
    // The line is still pending, so a later save can try it again.
    QCOMPARE(rows.state(0), RowSet::State::Inserted);
}

void SqlGeneratorTest::gridEditsReachTheStatements()
{
    RowSet rows(mappedFields());
    // Row 0 has a price of 3 yuan, stored as 30000 units. Row 1 has no price.
    rows.addLoaded({{"ID", 5}, {"编号", QStringLiteral("CP000001")}, {"数量", 1}, {"单价", money("3")}});
    rows.addLoaded({{"ID", 6}, {"编号", QStringLiteral("CP000002")}, {"数量", 1}});
    // RowSet is itself the item model a grid shows, so these edits go through the same checks as
    // setValue.
    QAbstractItemModel& model = rows;
    const int price = rows.fieldIndex(QStringLiteral("单价"));
    const int quantity = rows.fieldIndex(QStringLiteral("数量"));

    // A spin box hands amounts in yuan.
    QCOMPARE(model.data(model.index(0, price), Qt::EditRole).toDouble(), 3.0);
    QVERIFY(model.setData(model.index(0, price), 4.25));
    // 4.25 from the grid is stored exactly as 42500 units.
    QCOMPARE(rows.value(0, price).value<Money>(), Money::fromUnits(42500));
    // What does not convert changes nothing.
    QVERIFY(!model.setData(model.index(1, quantity), QStringLiteral("abc")));
    // 1.5 is refused for an Integer field rather than being cut to 1.
    QVERIFY(!model.setData(model.index(1, quantity), 1.5));
    QCOMPARE(rows.state(1), RowSet::State::Unchanged);
    // The key is not editable from the grid.
    QVERIFY(!model.setData(model.index(1, 0), 99));
    // The row leaves the model, so rowCount falls to 1, but the set keeps it as a pending
    // deletion.
    QVERIFY(model.removeRows(1, 1));
    QCOMPARE(model.rowCount(), 1);

    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    // The lower-case "id" still finds the ID field, and the text writes it as [ID].
    gen.setKeyField(QStringLiteral("id"));
    gen.setFieldMapping(kMapping);
    const auto s = gen.generate();
    QVERIFY2(s.ok(), qPrintable(s.message()));
    // Only jtjg is in the SET because only the price changed. Row 1 gives only its DELETE.
    QCOMPARE(SqlGenerator::texts(*s),
             QStringList({QStringLiteral("UPDATE inout SET\r\n    [jtjg] =  4.25 \r\nWHERE \r\n    [ID]= 5  "),
                          QStringLiteral("DELETE FROM inout WHERE [ID] =  6  ")}));
}

void SqlGeneratorTest::executionWritesInTheCallersTransaction()
{
    const int keep = addInout(QStringLiteral("CP000001"), 3, 10000);
    const int gone = addInout(QStringLiteral("CP000002"), 4, 20000);

    RowSet rows(purchaseFields());
    // SELECT * fills the fields that have a column of the same name. mingcheng and lineTotal have
    // no column and stay empty.
    QSqlQuery q = db_->query(QStringLiteral("SELECT * FROM inout ORDER BY ID"));
    QCOMPARE(rows.load(q), 2);
    QVERIFY(rows.setValue(0, QStringLiteral("shuliang"), 8));
    QVERIFY(rows.setValue(0, QStringLiteral("beizhu"), QStringLiteral("改'过")));
    QVERIFY(rows.remove(1));
    QVariantMap line = purchaseLine(QStringLiteral("CP000003"), -2, "16.5");
    // Stored verbatim because values are bound, not spliced into the SQL.
    const QString hostile = QStringLiteral("x'); DELETE FROM inout; --");
    line.insert("beizhu", hostile);
    rows.append(line);

    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    {
        Transaction tx(*db_);
        const Outcome o = gen.execute(*db_);
        QVERIFY2(o.ok(), qPrintable(o.message()));
        // execute neither commits nor ends the caller's transaction.
        QVERIFY(db_->inTransaction());
        tx.commit();
    }
    // Marking the rows saved is the caller's step, taken only after the commit has succeeded.
    rows.acceptChanges();

    // The kept row plus the new line. The deleted row is gone.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 2);
    QVERIFY(!db_->exists(QStringLiteral("SELECT 1 FROM inout WHERE ID = :id"), {{"id", gone}}));
    QSqlQuery kept = db_->query(QStringLiteral("SELECT shuliang, beizhu, jtjg FROM inout WHERE ID = :id"), {{"id", keep}});
    QVERIFY(kept.next());
    QCOMPARE(kept.value(0).toInt(), 8);
    QCOMPARE(kept.value(1).toString(), QStringLiteral("改'过"));
    // The price was not edited, so the row keeps 10000 units, one yuan.
    QCOMPARE(Money::fromVariant(kept.value(2)), Money::fromYuan(1));
    QSqlQuery added = db_->query(
        QStringLiteral("SELECT liushuihao, riqi, shuliang, jtjg, leibei, beizhu FROM inout WHERE cpbh = 'CP000003'"));
    QVERIFY(added.next());
    QCOMPARE(added.value(0).toString(), QStringLiteral("GSJH061211000001"));
    QCOMPARE(Dialect::toDate(added.value(1)), QDate(2006, 12, 11));
    QCOMPARE(added.value(2).toInt(), -2);
    // 16.5 yuan is stored as 165000 units.
    QCOMPARE(Money::fromVariant(added.value(3)), Money::fromUnits(165000));
    QCOMPARE(added.value(4).toString(), QStringLiteral("进货"));
    QCOMPARE(added.value(5).toString(), hostile);

    // Saved once: a second save writes nothing more.
    const auto again = gen.generate(*db_);
    QVERIFY(again.ok());
    QVERIFY(again->isEmpty());
    QVERIFY(!rows.hasChanges());
    {
        Transaction tx(*db_);
        // Executing with nothing pending succeeds and writes nothing.
        QVERIFY(gen.execute(*db_).ok());
        tx.commit();
    }
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 2);
}

void SqlGeneratorTest::counterSaleLinesGoToXfThroughTheirMapping()
{
    // Sixteen fields as the sale lines hold them. Only those named in the mapping below are
    // written.
    RowSet sale({{QStringLiteral("编号")},           {QStringLiteral("条形码")},
                 {QStringLiteral("商品名称")},       {QStringLiteral("单价"), Kind::Money},
                 {QStringLiteral("数量"), Kind::Integer}, {QStringLiteral("小计金额"), Kind::Money},
                 {QStringLiteral("AvgPrice"), Kind::Money}, {QStringLiteral("luishuihao")},
                 {QStringLiteral("kehubianhao")},     {QStringLiteral("posGroupID"), Kind::Integer},
                 {QStringLiteral("zhiyuanbianhao")},  {QStringLiteral("Discount"), Kind::Number},
                 {QStringLiteral("beizhu")},          {QStringLiteral("PosDiscount"), Kind::Number},
                 {QStringLiteral("riqi"), Kind::Date}, {QStringLiteral("折后单价"), Kind::Money}});
    // Two lines of one sale: 3 at 7.99 yuan, and -1 at the same price.
    for (int i = 1; i <= 2; ++i)
        sale.append({{"编号", QStringLiteral("CP00000%1").arg(i)},
                     {"条形码", QStringLiteral("690000000000%1").arg(i)},
                     {"商品名称", QStringLiteral("笔记本")},
                     {"单价", money("7.99")},
                     {"数量", i == 1 ? 3 : -1},
                     {"小计金额", money(i == 1 ? "23.976" : "-7.99")},
                     {"AvgPrice", money("5.5")},
                     {"luishuihao", QStringLiteral("SF061211000001")},
                     {"kehubianhao", QStringLiteral("KH000001")},
                     {"posGroupID", 7},
                     {"zhiyuanbianhao", QStringLiteral("ZY000001")},
                     {"Discount", 0.2},
                     {"beizhu", QStringLiteral("pos结算")},
                     {"PosDiscount", 0.05},
                     {"riqi", QDate(2006, 12, 11)},
                     {"折后单价", money("7.99")}});
    SqlGenerator gen;
    gen.setRowSet(&sale);
    gen.setTableName(QStringLiteral("xf"));
    gen.setKeyField(QStringLiteral("luishuihao"));
    // Twelve entries. 条形码, 商品名称, Discount and 折后单价 have no entry and are not written. The field
    // PosDiscount is reached through "posDiscount", so mapping names are matched without regard to
    // case.
    gen.setFieldMapping({"riqi=riqi", "posGroupID=posGroupID", "kehubianhao=kehubianhao", "luishuihao=luishuihao",
                         "AvgPrice=AvgPrice", "小计金额=xiaojijine", "数量=xiaoshoushuliang", "单价=xiaoshoudanjia",
                         "编号=chanpinbianhao", "zhiyuanbianhao=zhiyuanbianhao", "beizhu=beizhu",
                         "posDiscount=posDiscount"});
    const auto statements = gen.generate();
    QVERIFY2(statements.ok(), qPrintable(statements.message()));
    // One bound parameter per mapping entry, so twelve.
    QCOMPARE(statements->first().params.size(), 12);
    {
        Transaction tx(*db_);
        const Outcome o = gen.execute(*db_);
        QVERIFY2(o.ok(), qPrintable(o.message()));
        tx.commit();
    }
    QSqlQuery q = db_->query(QStringLiteral(
        "SELECT riqi, posGroupID, kehubianhao, luishuihao, AvgPrice, xiaojijine, xiaoshoushuliang, xiaoshoudanjia, "
        "chanpinbianhao, zhiyuanbianhao, beizhu, posDiscount, bdss FROM xf ORDER BY chanpinbianhao"));
    QVERIFY(q.next());
    QCOMPARE(Dialect::toDate(q.value(0)), QDate(2006, 12, 11));
    QCOMPARE(q.value(1).toInt(), 7);
    QCOMPARE(q.value(2).toString(), QStringLiteral("KH000001"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("SF061211000001"));
    QCOMPARE(Money::fromVariant(q.value(4)), Money::fromUnits(55000));
    QCOMPARE(Money::fromVariant(q.value(5)), Money::fromUnits(239760));
    // The quantity is read as a double and compared with 3.0.
    QCOMPARE(q.value(6).toDouble(), 3.0);
    QCOMPARE(Money::fromVariant(q.value(7)), Money::fromUnits(79900));
    QCOMPARE(q.value(8).toString(), QStringLiteral("CP000001"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("ZY000001"));
    QCOMPARE(q.value(10).toString(), QStringLiteral("pos结算"));
    QCOMPARE(q.value(11).toDouble(), 0.05);
    // bdss is not mapped, so the insert leaves it null.
    QVERIFY(q.value(12).isNull());
    QVERIFY(q.next());
    // The second row by chanpinbianhao is CP000002, with its negative quantity.
    QCOMPARE(q.value(6).toDouble(), -1.0);
    QVERIFY(!q.next());
}

void SqlGeneratorTest::callerRollbackLeavesNothingAndKeepsTheChanges()
{
    const int existing = addInout(QStringLiteral("CP000001"), 3, 10000);
    RowSet rows(purchaseFields());
    QSqlQuery q = db_->query(QStringLiteral("SELECT * FROM inout"));
    // Loads the one stored row as row 0.
    rows.load(q);
    rows.setValue(0, QStringLiteral("shuliang"), 30);
    rows.append(purchaseLine(QStringLiteral("CP000002"), 5, "16"));
    rows.append(purchaseLine(QStringLiteral("CP000003"), 6, "17"));

    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    // One UPDATE followed by two INSERTs. The texts are kept to compare with the retry.
    const QStringList before = SqlGenerator::texts(*gen.generate(*db_));
    QCOMPARE(before.size(), 3);
    {
        Transaction tx(*db_);
        QVERIFY(gen.execute(*db_).ok());
        // Inside the open transaction, both inserts are already visible.
        QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 3); // seen inside the transaction
        // The caller gives up, e.g. a stock update failed.
    }
    // The Transaction left scope without commit, so everything rolled back: one row, with its old
    // quantity.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 1);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT shuliang FROM inout WHERE ID = :id"), {{"id", existing}}).toInt(), 3);

    // The lines are still pending, so the save can be tried again.
    QCOMPARE(SqlGenerator::texts(*gen.generate(*db_)), before);
    {
        Transaction tx(*db_);
        QVERIFY(gen.execute(*db_).ok());
        tx.commit();
    }
    // Marked saved only now, after the second attempt has committed.
    rows.acceptChanges();
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 3);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT shuliang FROM inout WHERE ID = :id"), {{"id", existing}}).toInt(), 30);
}

void SqlGeneratorTest::refusedStatementDoomsTheTransaction()
{
    RowSet rows(mappedFields());
    rows.append({{"编号", QStringLiteral("CP000001")}, {"数量", 1}});
    rows.append({{"编号", QStringLiteral("CP000002")}, {"数量", 2}, {"备注", QStringLiteral("x")}});
    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    // The second line names a column the table does not have.
    gen.setFieldMapping({QStringLiteral("编号=cpbh"), QStringLiteral("数量=shuliang"), QStringLiteral("备注=nosuchcolumn")});
    {
        Transaction tx(*db_);
        // Two writes to other tables before execute, so that their undoing can be seen.
        db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 1"));
        db_->exec(QStringLiteral("INSERT INTO sptype (CataID, CataName) VALUES ('T000001', 'x')"));
        // The second line's INSERT names nosuchcolumn, which is refused, and execute reports the
        // failure.
        const Outcome o = gen.execute(*db_);
        QVERIFY(!o);
        QVERIFY(!o.message().isEmpty());
        QVERIFY_THROWS_EXCEPTION(DbError, tx.commit());
    }
    // Nothing of the first line's insert or of the earlier sptype row remains.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("sptype")), 0);
    // The failed commit ended the transaction rather than leaving it open.
    QVERIFY(!db_->inTransaction());
}

void SqlGeneratorTest::updateMustFindExactlyItsRow()
{
    // Two lines of one sales document share its number.
    for (const char* product : {"CP000001", "CP000002"})
        db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, chanpinbianhao, xiaoshoushuliang) VALUES ('SF1', :p, 1)"),
                  {{"p", QString::fromLatin1(product)}});
    RowSet lines({{QStringLiteral("luishuihao")}, {QStringLiteral("chanpinbianhao")}, {QStringLiteral("xiaoshoushuliang"), Kind::Number}});
    QSqlQuery q = db_->query(QStringLiteral("SELECT * FROM xf ORDER BY chanpinbianhao"));
    QCOMPARE(lines.load(q), 2);
    // Only row 0 changes, and its UPDATE would match both stored rows by luishuihao.
    lines.setValue(0, QStringLiteral("xiaoshoushuliang"), 5);
    SqlGenerator gen;
    gen.setRowSet(&lines);
    gen.setTableName(QStringLiteral("xf"));
    gen.setKeyField(QStringLiteral("luishuihao"));
    {
        Transaction tx(*db_);
        const Outcome o = gen.execute(*db_);
        QVERIFY(!o);
        // An update that would touch more than one row is refused, and its message says so.
        QVERIFY2(o.message().contains(QStringLiteral("不止一条")), qPrintable(o.message()));
    }
    // Both rows keep quantity 1, so neither was changed.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("xiaoshoushuliang = 1")), 2);

    // A row that another till deleted meanwhile: the change is not lost quietly.
    const int id = addInout(QStringLiteral("CP000001"), 3, 10000);
    RowSet rows(purchaseFields());
    QSqlQuery p = db_->query(QStringLiteral("SELECT * FROM inout"));
    rows.load(p);
    rows.setValue(0, QStringLiteral("shuliang"), 4);
    // Deleted behind the RowSet's back, so the UPDATE for row 0 matches no row.
    db_->exec(QStringLiteral("DELETE FROM inout WHERE ID = :id"), {{"id", id}});
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    {
        Transaction tx(*db_);
        const Outcome o = gen.execute(*db_);
        QVERIFY(!o);
        QVERIFY2(o.message().contains(QStringLiteral("已没有")), qPrintable(o.message()));
    }
    // A failed save leaves the row pending, so the change is still there to be saved or undone.
    QCOMPARE(rows.state(0), RowSet::State::Modified);
}

void SqlGeneratorTest::executionOutsideATransactionIsRefused()
{
    RowSet rows(purchaseFields());
    rows.append(purchaseLine(QStringLiteral("CP000001"), 1, "1"));
    rows.append(purchaseLine(QStringLiteral("CP000002"), 1, "1"));
    SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("inout"));
    gen.setKeyField(QStringLiteral("ID"));
    // No Transaction is open here, so execute refuses.
    const Outcome o = gen.execute(*db_);
    QVERIFY(!o);
    QVERIFY(!o.message().isEmpty());
    // Not even the first of the two inserts is written.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
}

CHENGYAN_DB_TEST_MAIN(SqlGeneratorTest)
#include "test_sql_generator.moc"
