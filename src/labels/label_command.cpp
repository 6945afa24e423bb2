/*
 * Runs the "labels" subcommand without a window. The command line is parsed into Args, checked,
 * and the data folder's database is opened. Schema and layouts are then ensured, and the code
 * either lists layouts or gathers products from exactly one source. Those products become a
 * LabelJob with the same copy count each, which is written to a PDF and recorded as printed only
 * after the file is written. labelsMain turns argv into the argument list and supplies the GUI
 * application object the page layout needs.
 */
#include "labels/label_command.h"

#include "shop/company.h"
#include "data/data_folder.h"
#include "data/database.h"
#include "data/schema.h"
#include "labels/label_renderer.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace labels {

namespace {

// Printed after a parse error or a wrong choice of product source, both exit code 2.
const char* const Usage =
    "用法:\n"
    "  chengyan-admin labels --list-layouts [--data-dir 文件夹]\n"
    "  chengyan-admin labels --data-dir 文件夹 (--products CP000001,CP000002 | --category 类别编号 | --stale)\n"
    "                 [--copies 张数] [--layout 版式名称] --output 文件.pdf\n"
    "--stale 为“价签待更新”的产品（参考售价与上次打印的价签不同）；不给 --layout 时用默认版式。\n";

// The given flags record an option that was given even with an empty value, which the source count
// relies on. copies stays text until it is checked, and a non-empty error ends parsing.
struct Args {
    bool listLayouts = false, stale = false;
    QString dataDir, products, category, copies = QStringLiteral("1"), layout, output;
    bool productsGiven = false, categoryGiven = false;
    QString error;
};

// One pass over the arguments. An option that takes a value consumes the next argument, and a
// repeated option overwrites the earlier value. Any bare word is an unknown option, and the first
// error stops the loop.
Args parse(const QStringList& args)
{
    Args a;
    for (int i = 0; i < args.size() && a.error.isEmpty(); ++i) {
        const QString& opt = args[i];
        // Advances i past the value, so the loop's own ++i moves on to the next option. At the
        // last argument it sets the error instead.
        auto value = [&](QString& into, bool* given = nullptr) {
            if (i + 1 >= args.size()) {
                a.error = QStringLiteral("选项 %1 缺少值").arg(opt);
                return;
            }
            into = args[++i];
            if (given)
                *given = true;
        };
        if (opt == QLatin1String("--list-layouts"))
            a.listLayouts = true;
        else if (opt == QLatin1String("--stale"))
            a.stale = true;
        else if (opt == QLatin1String("--data-dir"))
            value(a.dataDir);
        else if (opt == QLatin1String("--products"))
            value(a.products, &a.productsGiven);
        else if (opt == QLatin1String("--category"))
            value(a.category, &a.categoryGiven);
        else if (opt == QLatin1String("--copies"))
            value(a.copies);
        else if (opt == QLatin1String("--layout"))
            value(a.layout);
        else if (opt == QLatin1String("--output"))
            value(a.output);
        else
            a.error = QStringLiteral("未知选项：%1").arg(opt);
    }
    return a;
}

// Four significant digits with trailing zeros dropped: 48.5 gives "48.5", 40 gives "40".
QString sizeText(double mm) { return QString::number(mm, 'g', 4); }

} // namespace

int runLabelCommand(const QStringList& args, const QString& defaultDataDir, QTextStream& out, QTextStream& err)
{
    const Args a = parse(args);
    if (!a.error.isEmpty()) {
        err << a.error << Qt::endl << QString::fromUtf8(Usage);
        return 2;
    }
    // Exactly one source is required when printing; --list-layouts ignores them.
    const int sources = int(a.productsGiven) + int(a.categoryGiven) + int(a.stale);
    if (!a.listLayouts && sources != 1) {
        err << QStringLiteral("请给出 --products、--category 或 --stale 中的一个") << Qt::endl << QString::fromUtf8(Usage);
        return 2;
    }
    // Checked even with --list-layouts, where the default "1" passes.
    bool copiesOk = false;
    const int copies = a.copies.toInt(&copiesOk);
    if (!copiesOk || copies < 1 || copies > 999) {
        err << QStringLiteral("--copies 应为 1 到 999 之间的整数") << Qt::endl;
        return 2;
    }
    if (!a.listLayouts && a.output.isEmpty()) {
        err << QStringLiteral("请用 --output 给出 PDF 文件") << Qt::endl;
        return 2;
    }
    // A relative folder is resolved against the current directory before the existence check.
    const QString dir = QDir(a.dataDir.isEmpty() ? defaultDataDir : a.dataDir).absolutePath();
    if (!QFileInfo(dir).isDir()) {
        err << QStringLiteral("数据文件夹“%1”不存在").arg(dir) << Qt::endl;
        return 2;
    }
    // Opening failures exit with 1, since the command line itself was valid.
    auto opened = openDataFolderDatabase(dir);
    if (!opened) {
        err << opened.message() << Qt::endl;
        return 1;
    }
    Database& db = *opened.value();
    try {
        // Schema first, then the layout seed, so a fresh folder can list layouts and find a
        // default.
        schema::ensure(db);
        ensureLayouts(db);
        if (a.listLayouts) {
            for (const LabelLayout& l : loadLayouts(db))
                out << QStringLiteral("%1\t%2×%3 毫米\t每页 %4 张\t%5 dpi%6")
                           .arg(l.name, sizeText(l.labelWidth), sizeText(l.labelHeight))
                           .arg(l.labelsPerPage())
                           .arg(l.dpi)
                           .arg(l.isDefault ? QStringLiteral("\t默认") : QString())
                    << Qt::endl;
            return 0;
        }
        // An empty --layout picks the default layout through findLayout.
        const auto layout = findLayout(db, a.layout);
        if (!layout) {
            err << layout.message() << Qt::endl;
            return 1;
        }
        QList<LabelProduct> products;
        if (a.productsGiven) {
            // Empty parts are skipped: "CP000001,,CP000002," gives two numbers, and a lone ","
            // gives none and exits 2.
            const QStringList numbers = a.products.split(QLatin1Char(','), Qt::SkipEmptyParts);
            if (numbers.isEmpty()) {
                err << QStringLiteral("--products 没有给出产品编号") << Qt::endl;
                return 2;
            }
            const auto found = productsByNumbers(db, numbers);
            if (!found) {
                err << found.message() << Qt::endl;
                return 1;
            }
            products = found.value();
        } else if (a.categoryGiven) {
            const auto found = productsOfCategory(db, a.category);
            if (!found) {
                err << found.message() << Qt::endl;
                return 1;
            }
            products = found.value();
        } else {
            for (const StaleProduct& s : staleProducts(db, false))
                products << s.product;
        }
        if (products.isEmpty()) {
            err << QStringLiteral("没有要打印标签的产品") << Qt::endl;
            return 1;
        }
        // Every product gets one line with the same --copies count.
        LabelJob job;
        job.layout = layout.value();
        for (const LabelProduct& p : products)
            job.lines.append({p, copies});
        const auto info = company::read(db);
        // No company record leaves the shop name empty rather than failing.
        job.shopName = info ? info->name : QString();
        job.date = QDate::currentDate();
        const QString output = QFileInfo(a.output).absoluteFilePath();
        // A failed write returns before recordPrinted, so nothing is marked as printed.
        if (const Outcome written = writeLabelsPdf(job, output); !written) {
            err << written.message() << Qt::endl;
            return 1;
        }
        recordPrinted(db, job.lines, QStringLiteral("chengyan-admin"), QDateTime::currentDateTime());
        out << QStringLiteral("%1 个产品，%2 张标签，%3 页（%4），已写入 %5")
                   .arg(products.size())
                   .arg(job.labelCount())
                   .arg(job.pageCount())
                   .arg(job.layout.name, QDir::toNativeSeparators(output))
            << Qt::endl;
    } catch (const DbError& e) {
        // A database error from any step after opening ends with exit code 1.
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// argv[0] and argv[1] ("labels") are skipped, so the list starts at index 2. The offscreen
// platform is set only when QT_QPA_PLATFORM is unset or empty, which keeps a caller's choice.
int labelsMain(int argc, char* argv[], const QString& defaultDataDir)
{
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("chengyan"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runLabelCommand(args, defaultDataDir, out, err);
}

} // namespace labels
