// The search box and the filter row of every list: typed text turned into
// conditions on a shop's SQLite database.
#include "data/database.h"
#include "fuzz_support.h"
#include "kit/list_model.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

// One seeded row of table t, its fields in the order of the table's columns; the text fields point
// at string literals.
struct Row {
    const char16_t *no, *name;
    double quantity;
    qint64 units;
    const char16_t* day;
};
// Texts with the characters LIKE, its escape and the search treat specially.
const Row Rows[] = {
    {u"CP000001", u"中性笔 0.5mm", 3, 25000, u"2026-12-01"},
    {u"CP000002", u"100% 棉纸", -2, -80000, u"2026-12-13"},
    {u"CP000003", u"a_b!c", 0.25, 0, u"2025-01-31"},
    {u"CP000004", u"Straße ÄÖ", 1e6, 10000000000, u"2026-02-28"},
    {u"cp000005", u"'; DROP TABLE t; --", 7, 1, u"2026-12-31"},
    {u"CP000006", u"", 0, 5, u"2024-02-29"},
};
// The count every unfiltered, cleared or unmatched list must show.
constexpr int RowCount = int(sizeof Rows / sizeof Rows[0]);

// Built on the first call and kept for the whole process, so every input queries the same rows
// without re-creating the database.
Database& shop()
{
    // Declared before db so it is destroyed after it: the folder of the database file outlives the
    // connection.
    static QTemporaryDir dir;
    static std::unique_ptr<Database> db = [] {
        auto d = std::make_unique<Database>(ConnectionSettings::sqlite(QDir(dir.path()).filePath("t.db")));
        FUZZ_CHECK(d->open().ok());
        d->exec(QStringLiteral("CREATE TABLE t (bianhao VARCHAR(20), mingcheng VARCHAR(50), shuliang DOUBLE, "
                               "jine INTEGER, riqi DATE)"));
        // The values go in as named parameters of the statement, not inside its text, so the quote
        // and comment characters of a name are stored as data.
        for (const Row& r : Rows)
            d->exec(QStringLiteral("INSERT INTO t VALUES (:no, :name, :q, :m, :d)"),
                    {{"no", QString::fromUtf16(r.no)},
                     {"name", QString::fromUtf16(r.name)},
                     {"q", r.quantity},
                     {"m", r.units},
                     {"d", QString::fromUtf16(r.day)}});
        return d;
    }();
    return *db;
}

// Lowercases only A-Z; letters such as Ä or ß keep their case, so the expected counts treat only
// ASCII letters as case-blind.
QString fold(QString s)
{
    for (QChar& c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

// Rows whose text columns hold the text, letters A-Z in any case.
int containing(QString text)
{
    text.remove(QChar(0)); // a NUL stands for nothing
    int n = 0;
    // A row counts once even when both number and name match; e.g. "5" matches CP000005 by number
    // and "中性笔 0.5mm" by name, giving 2.
    for (const Row& r : Rows)
        n += fold(QString::fromUtf16(r.no)).contains(fold(text))
                     || fold(QString::fromUtf16(r.name)).contains(fold(text))
                 ? 1
                 : 0;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    FuzzedDataProvider in(data, size);
    // Columns 0 and 1 are text; 2 to 4 are number, money and date, whose filters are only checked
    // against the row count.
    const int column = in.ConsumeIntegralInRange(0, 4);
    const bool quick = in.ConsumeBool();
    const QString typed = QString::fromStdString(in.ConsumeRemainingBytesAsString());
    // The expected counts use the trimmed text, while the model is handed the text as typed.
    const QString t = typed.trimmed();

    using K = kit::ColumnSpec::Kind;
    // A fresh model for each input, so no filter from an earlier input carries over; only the
    // database is shared.
    kit::ListModel model(shop(), {{QStringLiteral("bianhao"), QStringLiteral("编号")},
                                  {QStringLiteral("mingcheng"), QStringLiteral("名称")},
                                  {QStringLiteral("shuliang"), QStringLiteral("数量"), K::Number, 2},
                                  {QStringLiteral("jine"), QStringLiteral("金额"), K::Money},
                                  {QStringLiteral("riqi"), QStringLiteral("日期"), K::Date}});
    FUZZ_CHECK(model.setQuery(QStringLiteral("SELECT * FROM t")).ok());
    FUZZ_CHECK(model.totalRows() == RowCount);

    if (quick) {
        // The search: rows whose text columns hold the text; nothing found
        // shows every row again.
        const kit::QuickFilterResult r = model.quickFilter(typed);
        // E.g. "cp0" folds into the number of every row, so all six are expected.
        const int expected = t.isEmpty() ? RowCount : containing(t);
        if (t.isEmpty())
            FUZZ_CHECK(r == kit::QuickFilterResult::Cleared && model.totalRows() == RowCount);
        else if (expected == 0)
            FUZZ_CHECK(r == kit::QuickFilterResult::NoMatch && model.totalRows() == RowCount);
        else
            FUZZ_CHECK(r == kit::QuickFilterResult::Filtered && model.totalRows() == expected);
        return 0;
    }

    const Outcome o = model.setColumnFilter(column, typed);
    if (!o) {
        // Refused with a reason, and the list is as it was.
        FUZZ_CHECK(!o.message().isEmpty());
        FUZZ_CHECK(model.totalRows() == RowCount);
        return 0;
    }
    // An accepted filter can only narrow the list.
    FUZZ_CHECK(model.totalRows() <= RowCount);
    if (t.isEmpty()) {
        FUZZ_CHECK(model.totalRows() == RowCount);
    } else if (column <= 1) {
        QString wanted = t;
        // As in containing, NUL characters are dropped before matching.
        wanted.remove(QChar(0));
        int expected = 0;
        for (const Row& r : Rows)
            expected += fold(QString::fromUtf16(column == 0 ? r.no : r.name)).contains(fold(wanted)) ? 1 : 0;
        if (model.totalRows() != expected)
            fuzz::show("filter", t);
        FUZZ_CHECK(model.totalRows() == expected);
    }
    return 0;
}
