/*
 * Turns command-line options into shopgen::Options, runs shopgen::generateShop on the absolute
 * path of the given data folder, and prints the counts, the date range and the per-table timings
 * from the returned Summary. Options are read in pairs of name and value; only --help and -h stand
 * alone. Exit status is 0 for help or success, 2 for any usage or value error, and 1 when
 * generation itself fails. Count options are clamped to INT_MAX here; generateShop applies the
 * tighter limits.
 */
#include "shop_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace {

// Printed for --help and after usage errors; the text is UTF-8 and always goes through
// QString::fromUtf8.
const char* const Usage =
    "用法: chengyan-generate --data-dir 文件夹 [选项]\n"
    "\n"
    "在一个新的数据文件夹中建立数据库（与程序相同的表和首次启动记录），\n"
    "并写入大量产品、客户、职员和销售记录，供性能测试和试用。\n"
    "同样的 --seed 和 --end-date 总是得到同样的数据。\n"
    "\n"
    "选项:\n"
    "  --products N      产品数量（默认 1000）\n"
    "  --customers N     客户数量，不含普通客户（默认 100）\n"
    "  --staff N         职员数量（默认 6）\n"
    "  --sales-lines N   销售明细行数（默认 10000）\n"
    "  --purchase-lines N 进货和退货明细行数（默认 0）；库存和平均进价\n"
    "                    按这些进货、退货和销售重新计算\n"
    "  --days N          销售（和进货）分布的天数（默认 730）\n"
    "  --categories N    产品类别总数；多出的类别放在“专柜”分类下，\n"
    "                    第一个专柜有 50 个子类别（默认只有基本类别）\n"
    "  --end-date 日期   最后一天销售的日期 YYYY-MM-DD（默认今天）\n"
    "  --seed S          随机种子（默认 1）\n";

// Accepts only a whole number of zero or more; on failure `into` keeps its old value, so the
// caller's default survives a rejected value.
bool readNumber(const QString& text, qint64& into)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0)
        return false;
    into = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    QString dataDir;
    shopgen::Options o;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Help is honoured wherever it appears, even after other options, and ends the program
        // before anything is generated.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            out << QString::fromUtf8(Usage);
            return 0;
        }
        // Every other option needs a following value, so a trailing option with nothing after it
        // is reported here.
        if (i + 1 >= args.size()) {
            err << QStringLiteral("未知选项或缺少值：%1").arg(a) << Qt::endl << QString::fromUtf8(Usage);
            return 2;
        }
        // Consumes the value, so the loop's own increment moves to the next option name.
        const QString value = args[++i];
        qint64 n = 0;
        bool ok = true;
        if (a == QLatin1String("--data-dir")) {
            dataDir = value;
        } else if (a == QLatin1String("--end-date")) {
            o.lastDay = QDate::fromString(value, Qt::ISODate);
            ok = o.lastDay.isValid();
        } else if (a == QLatin1String("--seed")) {
            bool parsed = false;
            o.seed = value.toULongLong(&parsed);
            ok = parsed;
        } else if ((ok = readNumber(value, n))) {
            if (a == QLatin1String("--products"))
                o.products = int(std::min<qint64>(n, INT_MAX));
            else if (a == QLatin1String("--customers"))
                o.customers = int(std::min<qint64>(n, INT_MAX));
            else if (a == QLatin1String("--staff"))
                o.staff = int(std::min<qint64>(n, INT_MAX));
            else if (a == QLatin1String("--sales-lines"))
                o.salesLines = n;
            else if (a == QLatin1String("--purchase-lines"))
                o.purchaseLines = n;
            else if (a == QLatin1String("--categories"))
                o.categories = int(std::min<qint64>(n, INT_MAX));
            else if (a == QLatin1String("--days"))
                o.salesDays = int(std::min<qint64>(n, INT_MAX));
            else {
                err << QStringLiteral("未知选项：%1").arg(a) << Qt::endl << QString::fromUtf8(Usage);
                return 2;
            }
        }
        if (!ok) {
            err << QStringLiteral("选项 %1 的值不对：%2").arg(a, value) << Qt::endl;
            return 2;
        }
    }
    if (dataDir.isEmpty()) {
        err << QStringLiteral("必须用 --data-dir 指定数据文件夹") << Qt::endl << QString::fromUtf8(Usage);
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    // The timer covers database creation and first-start records as well as the inserts, so the
    // total printed below exceeds the sum of the per-table lines.
    const Result<shopgen::Summary> made = shopgen::generateShop(QDir(dataDir).absolutePath(), o);
    if (!made) {
        err << made.message() << Qt::endl;
        return 1;
    }
    const shopgen::Summary& s = *made;
    out << QStringLiteral("数据文件夹：%1").arg(QDir(dataDir).absolutePath()) << Qt::endl;
    out << QStringLiteral("产品类别 %1，产品 %2，客户 %3（另有普通客户），职员 %4").arg(s.categories).arg(s.products).arg(s.customers).arg(s.staff)
        << Qt::endl;
    out << QStringLiteral("销售明细 %1 行，单据 %2 张，日期 %3 至 %4")
               .arg(s.salesLines)
               .arg(s.salesDocuments)
               .arg(s.firstDay.toString(Qt::ISODate), s.lastDay.toString(Qt::ISODate))
        << Qt::endl;
    if (s.purchaseLines > 0)
        out << QStringLiteral("进货和退货明细 %1 行，进货单 %2 张，退货单 %3 张")
                   .arg(s.purchaseLines)
                   .arg(s.purchaseDocuments)
                   .arg(s.returnDocuments)
            << Qt::endl;
    // One line per timed step, in the order generateShop ran them; the table name is left-aligned
    // in eight columns.
    for (const auto& [table, seconds] : s.seconds)
        out << QStringLiteral("  %1: %2 s").arg(table, -8).arg(seconds, 0, 'f', 2) << Qt::endl;
    out << QStringLiteral("用时 %1 s").arg(timer.nsecsElapsed() / 1e9, 0, 'f', 2) << Qt::endl;
    return 0;
}
