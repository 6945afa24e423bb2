#pragma once

#include "shop_generator.h"

#include <QDate>
#include <QString>

// Generated shops shared by the benchmark programs, built once and kept in
// a cache folder (CHENGYAN_BENCH_CACHE, else the temp folder).
namespace benchshops {

// Fixed, so that a cached database stays valid on any day the benchmarks run.
inline const QDate LastDay(2025, 6, 30);
constexpr quint64 Seed = 20250630;

struct ShopSize {
    int products;
    int customers;
    qint64 salesLines;
    int categories = 0; // 0: the catalogue's own
    qint64 purchaseLines = 0;
};

constexpr ShopSize salesShop(qint64 lines) { return {10000, 2000, lines}; }
constexpr ShopSize CatalogueShop{100000, 1000, 0};
// 2,000 categories, one of them with 50 subcategories.
constexpr ShopSize CategoryShop{100000, 1000, 0, 2000};
// 1,000,000 purchase and return lines beside 100,000 sales lines.
constexpr ShopSize PurchaseShop{10000, 2000, 100000, 0, 1000000};

[[noreturn]] void fail(const QString& why);
// The data folder of a generated shop of that size.
QString shopDir(const ShopSize& size);
QString shopFile(const ShopSize& size);

} // namespace benchshops
