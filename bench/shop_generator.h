#pragma once

#include "data/money.h"
#include "data/outcome.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>
#include <vector>

class Database;

// Builds large, realistic shop databases for benchmarks and for trying the
// program on a busy shop. The same seed and end date always give the same rows.
namespace shopgen {

struct Options {
    int products = 1000;
    int customers = 100;
    qint64 salesLines = 10000;
    int staff = 6;
    quint64 seed = 1;
    QDate lastDay;        // sales end on this day; today when not set
    int salesDays = 730;  // how far back the sales go
    // Categories in all. Beyond the catalogue's own groups and kinds, first-
    // level "专柜" groups of leaf categories are added (the first with 50
    // leaves, the others with 24) and a fair share of the products is filed
    // under them. 0 or fewer than the catalogue's own: the catalogue only.
    int categories = 0;
    // Purchase lines ("GSJH" documents of several lines) and purchase
    // returns ("GSTH", one line each) in inout over the same days as the
    // sales. With any, every stock product's kucun and AvgPrice become what
    // replaying the purchases, returns and sales in date order gives.
    qint64 purchaseLines = 0;
};

// Small, fast and the same on every platform, unlike the standard
// distributions whose results are left to the library.
class Rng {
public:
    explicit Rng(quint64 seed);
    quint64 next();
    // Uniform in [0, n); n > 0.
    quint64 below(quint64 n);
    // Uniform in [lo, hi].
    qint64 between(qint64 lo, qint64 hi) { return lo + qint64(below(quint64(hi - lo + 1))); }
    double unit();  // [0, 1)
    bool chance(double p) { return unit() < p; }

private:
    quint64 s_[4];
};

// One independent stream per table, so that adding a table or changing one
// count leaves the other tables' rows as they were.
Rng streamFor(quint64 seed, const char* table);

// 12 digits in, the EAN-13 check digit out.
int ean13CheckDigit(const QString& first12);

// What the sales need to know about each product, by product index.
struct ProductFacts {
    int firstNumber = 1;  // "CP" number of index 0
    std::vector<qint64> price;      // cankaoshoujia, units
    std::vector<qint64> cost;       // AvgPrice, units
    std::vector<double> discount;   // POS discount fraction
    std::vector<double> commission; // PosDiscount
    std::vector<bool> stocked;      // 计库存产品
    QString number(int index) const;
};

struct People {
    QString walkInCustomer;
    QStringList customers;  // generated ones, walk-in excluded
    QStringList staff;
};

struct Summary {
    int categories = 0;
    int products = 0;
    int customers = 0;
    int staff = 0;
    qint64 salesLines = 0;
    qint64 salesDocuments = 0;
    qint64 purchaseLines = 0;  // returns included
    qint64 purchaseDocuments = 0;
    qint64 returnDocuments = 0;
    QDate firstDay;
    QDate lastDay;
    std::vector<std::pair<QString, double>> seconds;  // per table, in order of writing
};

// One function per table; each writes its rows in one transaction through a
// single prepared statement.
std::vector<QString> insertCategories(Database& db, Summary& summary);  // returns leaf CataIDs by kind
// The "专柜" groups up to o.categories; returns their leaf CataIDs.
std::vector<QString> insertExtraCategories(Database& db, const Options& o, Summary& summary);
// Products go to their kind's category, or, drawn from a stream of their
// own, to one of the extra leaves in proportion to the leaves' number.
ProductFacts insertProducts(Database& db, const Options& o, const std::vector<QString>& kindCategory, Summary& summary,
                            const std::vector<QString>& extraLeaves = {});
QStringList insertCustomers(Database& db, const Options& o, Summary& summary);
QStringList insertStaff(Database& db, const Options& o, Summary& summary);
// A sales line of a stock product, for replaying the stock.
struct SoldLine {
    int day;  // from the first day of the period
    int product;
    double quantity;  // negative for a customer return
};
// With sold, the lines of stock products are also appended to it in date order.
void insertSales(Database& db, const Options& o, const ProductFacts& products, const People& people, Summary& summary,
                 std::vector<SoldLine>* sold = nullptr);
// Purchases and returns, then every stock product's kucun and AvgPrice from
// replaying them with the sales: within a day purchases and returns come
// first, in document order, then that day's sales. Purchases set the cost by
// products::movingAverage before their stock change; returns and sales change
// the stock only. The replay starts at stock 0 and no cost; a product without
// any purchase keeps its generated cost. Lines pick products partly as often
// as they sell (drawn from sold), partly evenly.
void insertPurchases(Database& db, const Options& o, const ProductFacts& products, const std::vector<SoldLine>& sold,
                     Summary& summary);

// The whole shop in the data folder's database, which must not exist yet.
// The layout and the start-up records are the program's own.
Result<Summary> generateShop(const QString& dataDir, const Options& o);

} // namespace shopgen
