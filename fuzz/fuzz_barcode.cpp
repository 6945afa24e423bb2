// What a scanner or the keyboard puts into the counter sale's barcode box
// and its product search, looked up in a shop's SQLite database.
#include "fuzz_support.h"
#include "pos/pos_sale.h"
#include "support/test_db.h"

#include <QTemporaryDir>

namespace {

struct Product {
    const char16_t *no, *barcode, *name, *pinyin, *model, *guige;
};
// Codes and texts with the characters LIKE and the search treat specially.
const Product Products[] = {
    {u"CP000001", u"6901234567892", u"中性笔", u"zxb", u"0.5mm", u"黑色"},
    {u"CP000002", u"ABC-1", u"笔记本 A5", u"bjb", u"A5_100", u"100%页"},
    {u"CP000003", u"a_b%c", u"橡皮擦", u"xpc", u"", u"4B"},
    {u"CP000004", u" 00012 ", u"订书机", u"dsj", u"No.10", u"\\大号"},
    {u"CP000005", u"ÄÖÜ", u"Ärger Straße", u"ags", u"ǅ", u"ß"},
};

Database& shop()
{
    static QTemporaryDir dir;
    static std::unique_ptr<Database> db = [] {
        std::unique_ptr<Database> d = testdb::prepared(dir);
        for (const Product& p : Products)
            d->exec(QStringLiteral("INSERT INTO spinfo (bianhao, tiaoxingma, mingcheng, pinyin, xinghao, guige) "
                                   "VALUES (:no, :code, :name, :py, :model, :guige)"),
                    {{"no", QString::fromUtf16(p.no)},
                     {"code", QString::fromUtf16(p.barcode)},
                     {"name", QString::fromUtf16(p.name)},
                     {"py", QString::fromUtf16(p.pinyin)},
                     {"model", QString::fromUtf16(p.model)},
                     {"guige", QString::fromUtf16(p.guige)}});
        return d;
    }();
    return *db;
}

// Contains, with only the letters A-Z folded: the database's own rule.
bool containsFolded(const QString& field, const QString& text)
{
    auto fold = [](QString s) {
        for (QChar& c : s)
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        return s;
    };
    return fold(field).contains(fold(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    Database& db = shop();
    const QString typed = fuzz::text(data, size);

    // A scanned code finds the product with exactly that code, or nothing.
    const std::optional<pos::PosLine> line = pos::productByBarcode(db, typed);
    bool known = false;
    for (const Product& p : Products)
        known = known || (!typed.trimmed().isEmpty() && QString::fromUtf16(p.barcode) == typed.trimmed());
    FUZZ_CHECK(bool(line) == known);
    if (line)
        FUZZ_CHECK(line->barcode == typed.trimmed());

    // The search finds exactly the products with the text in one of their
    // fields; wildcards typed are taken as nothing, never as "anything".
    QString wanted = typed.trimmed();
    wanted.remove(QLatin1Char('%')).remove(QLatin1Char('_')).remove(QLatin1Char('\\')).remove(QChar(0));
    const QList<pos::ProductHit> hits = pos::searchProducts(db, typed);
    int expected = 0;
    if (!wanted.isEmpty())
        for (const Product& p : Products) {
            bool match = false;
            for (const char16_t* f : {p.barcode, p.name, p.pinyin, p.model, p.guige})
                match = match || containsFolded(QString::fromUtf16(f), wanted);
            expected += match ? 1 : 0;
        }
    if (hits.size() != expected)
        fuzz::show("search", typed);
    FUZZ_CHECK(hits.size() == expected);
    return 0;
}
