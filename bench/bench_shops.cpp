#include "bench_shops.h"

#include "data/connection_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace benchshops {

namespace {
// Bump when the generator's output changes, so old caches are not reused.
constexpr int GeneratorVersion = 1;


QString cacheRoot()
{
    const QString env = qEnvironmentVariable("CHENGYAN_BENCH_CACHE");
    return env.isEmpty() ? QDir::temp().absoluteFilePath(QStringLiteral("chengyan-bench")) : env;
}

} // namespace

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

// The data folder of a generated shop. Built once into a scratch folder and
// renamed when complete, so an interrupted run never leaves a half shop.
QString shopDir(const ShopSize& size)
{
    const QString key = QStringLiteral("v%1-p%2-c%3-s%4-seed%5-%6")
                            .arg(GeneratorVersion)
                            .arg(size.products)
                            .arg(size.customers)
                            .arg(size.salesLines)
                            .arg(Seed)
                            .arg(LastDay.toString(QStringLiteral("yyyyMMdd")))
                        // Shops of the catalogue's own categories keep their old names.
                        + (size.categories > 0 ? QStringLiteral("-k%1").arg(size.categories) : QString())
                        + (size.purchaseLines > 0 ? QStringLiteral("-i%1").arg(size.purchaseLines) : QString());
    const QDir root(cacheRoot());
    const QString dir = root.absoluteFilePath(key);
    if (QFileInfo::exists(ConnectionSettings::sqliteFileIn(dir)))
        return dir;
    if (!QDir().mkpath(root.absolutePath()))
        fail(QStringLiteral("无法建立缓存文件夹 %1").arg(root.absolutePath()));
    const QString scratch = dir + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    QDir(scratch).removeRecursively();
    std::fprintf(stderr, "生成测试数据库 %s ...\n", qPrintable(key));
    shopgen::Options o;
    o.products = size.products;
    o.customers = size.customers;
    o.salesLines = size.salesLines;
    o.categories = size.categories;
    o.purchaseLines = size.purchaseLines;
    o.seed = Seed;
    o.lastDay = LastDay;
    const Result<shopgen::Summary> made = shopgen::generateShop(scratch, o);
    if (!made)
        fail(made.message());
    if (!QDir().rename(scratch, dir))
        fail(QStringLiteral("无法把 %1 改名为 %2").arg(scratch, dir));
    return dir;
}

QString shopFile(const ShopSize& size) { return ConnectionSettings::sqliteFileIn(shopDir(size)); }

} // namespace benchshops
