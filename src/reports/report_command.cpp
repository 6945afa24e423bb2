/*
 * Runs the report command without a screen. It parses the arguments into Args, checks them in a
 * fixed order and turns them into Options the way the windows would. It then opens the data
 * folder's database, loads the definition's model and writes CSV, XLSX or PDF. Exit code 2 is
 * returned for every command-line fault, all of which are found before the database opens; 1 is
 * returned for failures of the data, the load or the output file. reportMain parses the arguments
 * once ahead, through wantsPdf, only to choose between a GUI and a core application object.
 */
#include "reports/report_command.h"

#include "shop/first_start.h"
#include "data/data_folder.h"
#include "data/data_module.h"
#include "kit/report_printer.h"
#include "kit/table_export.h"
#include "reports/reports.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <memory>

namespace reports {

namespace {

// Printed after a parse error or a missing report name.
const char* const Usage =
    "用法:\n"
    "  chengyan-admin report --list\n"
    "  chengyan-admin report 报表名 --data-dir 文件夹 [--from 日期 --to 日期] [--year 年份]\n"
    "                 [--top 10] [--category 产品类别] [--key 编号]\n"
    "                 [--format csv|xlsx|pdf] --output 文件\n"
    "日期写作 2026-03-31，起止两天都包括在内；不给日期时为全部数据。\n"
    "--format 省略时按输出文件的扩展名，再不然为 csv。\n";

// The *Given flags tell an option that was given apart from one left out; the from/to pairing and
// the year, top and category checks depend on them. A non-empty error stops the command.
struct Args {
    bool list = false;
    QString name;
    QString dataDir;
    QString from, to, year, top, category, key, format, output;
    bool fromGiven = false, toGiven = false, yearGiven = false, topGiven = false, categoryGiven = false,
         keyGiven = false;
    QString error;
};

// Walks the arguments once; the first non-option is the report name and a second one is an error.
// Parsing stops at the first error. For example, "sales --from 2026-03-01 --to" gives name
// "sales", a from value and then the error "选项 --to 缺少值".
Args parse(const QStringList& args)
{
    Args a;
    for (int i = 0; i < args.size(); ++i) {
        const QString& opt = args[i];
        // i is captured by reference, so ++i makes the outer loop skip the consumed value. The
        // next argument is taken even if it starts with "--".
        auto value = [&](QString& into, bool* given = nullptr) {
            if (i + 1 >= args.size()) {
                a.error = QStringLiteral("选项 %1 缺少值").arg(opt);
                return false;
            }
            into = args[++i];
            if (given)
                *given = true;
            return true;
        };
        bool ok = true;
        // A repeated option keeps its last value; --list takes no value.
        if (opt == QLatin1String("--list"))
            a.list = true;
        else if (opt == QLatin1String("--data-dir"))
            ok = value(a.dataDir);
        else if (opt == QLatin1String("--from"))
            ok = value(a.from, &a.fromGiven);
        else if (opt == QLatin1String("--to"))
            ok = value(a.to, &a.toGiven);
        else if (opt == QLatin1String("--year"))
            ok = value(a.year, &a.yearGiven);
        else if (opt == QLatin1String("--top"))
            ok = value(a.top, &a.topGiven);
        else if (opt == QLatin1String("--category"))
            ok = value(a.category, &a.categoryGiven);
        else if (opt == QLatin1String("--key"))
            ok = value(a.key, &a.keyGiven);
        else if (opt == QLatin1String("--format"))
            ok = value(a.format);
        else if (opt == QLatin1String("--output"))
            ok = value(a.output);
        else if (opt.startsWith(QLatin1String("--"))) {
            a.error = QStringLiteral("未知选项：%1").arg(opt);
            return a;
        } else if (a.name.isEmpty())
            a.name = opt;
        else {
            a.error = QStringLiteral("多余的参数：%1").arg(opt);
            return a;
        }
        if (!ok)
            return a;
    }
    return a;
}

// Tries the padded form first, then the unpadded one; "2026-3-5" fails the first and matches the
// second. Text matching neither gives an invalid QDate.
QDate readDate(const QString& text)
{
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-MM-dd", "yyyy-M-d"}) {
        const QDate d = QDate::fromString(t, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

// Describes for --list which options a report takes; a yearly report shows only the year, even if
// allData is also set.
QString optionsText(const Definition& d)
{
    QStringList parts;
    if (d.yearly)
        parts << QStringLiteral("年份(--year)");
    else if (d.allData)
        parts << QStringLiteral("全部数据/日期范围(--from --to)");
    else
        parts << QStringLiteral("日期范围(--from --to)");
    if (d.topN)
        parts << QStringLiteral("前10名(--top)");
    if (d.tree)
        parts << QStringLiteral("产品类别(--category)");
    if (d.keyed)
        parts << QStringLiteral("编号(--key)");
    return parts.join(QStringLiteral("，"));
}

enum class Format { Csv, Xlsx, Pdf };

// An explicit format wins; otherwise only the suffixes xlsx and pdf are used, and anything else
// means csv. For example, "out.PDF" gives Pdf, and "--format doc" gives no value.
std::optional<Format> formatOf(const QString& given, const QString& output)
{
    QString f = given.trimmed().toLower();
    if (f.isEmpty()) {
        const QString suffix = QFileInfo(output).suffix().toLower();
        f = suffix == QLatin1String("xlsx") || suffix == QLatin1String("pdf") ? suffix : QStringLiteral("csv");
    }
    if (f == QLatin1String("csv"))
        return Format::Csv;
    if (f == QLatin1String("xlsx"))
        return Format::Xlsx;
    if (f == QLatin1String("pdf"))
        return Format::Pdf;
    return std::nullopt;
}

// Runs before the application object exists. Parse errors are ignored here and are reported by
// runReportCommand.
bool wantsPdf(const QStringList& args)
{
    const Args a = parse(args);
    const auto f = formatOf(a.format, a.output);
    return f && *f == Format::Pdf;
}

} // namespace

int runReportCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    // The checks go in order: parse error, --list, name, definition, output, format, then the
    // options.
    const Args a = parse(args);
    if (!a.error.isEmpty()) {
        err << a.error << Qt::endl << QString::fromUtf8(Usage);
        return 2;
    }
    // --list ignores every other option, as long as parsing succeeded, and prints name, caption
    // and options separated by tabs.
    if (a.list) {
        for (const Definition& d : definitions())
            out << d.name << '\t' << d.caption << '\t' << optionsText(d) << Qt::endl;
        return 0;
    }
    if (a.name.isEmpty()) {
        err << QStringLiteral("请给出报表名（chengyan-admin report --list 列出全部）") << Qt::endl
            << QString::fromUtf8(Usage);
        return 2;
    }
    const Definition* def = findDefinition(a.name);
    if (!def) {
        err << QStringLiteral("没有报表“%1”（chengyan-admin report --list 列出全部）").arg(a.name) << Qt::endl;
        return 2;
    }
    if (a.output.trimmed().isEmpty()) {
        err << QStringLiteral("请用 --output 指定输出文件") << Qt::endl;
        return 2;
    }
    const auto format = formatOf(a.format, a.output);
    if (!format) {
        err << QStringLiteral("不认识的格式“%1”：只能是 csv、xlsx 或 pdf").arg(a.format) << Qt::endl;
        return 2;
    }

    // The options, read as the window would take them.
    Options o;
    // Giving only one end of the range is an error; giving neither leaves the range empty.
    if (a.fromGiven != a.toGiven) {
        err << QStringLiteral("--from 和 --to 要一起给出") << Qt::endl;
        return 2;
    }
    if (a.fromGiven) {
        const QDate from = readDate(a.from), to = readDate(a.to);
        if (!from.isValid() || !to.isValid()) {
            // Quotes the text that failed: from when from is invalid, otherwise to.
            err << QStringLiteral("“%1”不是有效的日期，请按 2026-03-31 的格式输入").arg(from.isValid() ? a.to : a.from)
                << Qt::endl;
            return 2;
        }
        if (from > to) {
            err << QStringLiteral("开始日期 %1 晚于结束日期 %2").arg(a.from, a.to) << Qt::endl;
            return 2;
        }
        o.range = DateRange{from, to};
    }
    const QDate today = QDate::currentDate();
    // A report that allows neither all data nor a year gets today minus 30 days through today,
    // which is 31 days counting both ends.
    if (!def->allData && !def->yearly && !o.range)
        o.range = DateRange{today.addDays(-30), today}; // the window's first range
    // A yearly report drops any range. The year comes from --year or the current year; text that
    // is not a number, including an empty value, or a year outside 1..9999 is rejected.
    if (def->yearly) {
        o.range.reset();
        bool ok = true;
        o.year = a.yearGiven ? a.year.trimmed().toInt(&ok) : today.year();
        if (!ok || o.year < 1 || o.year > 9999) {
            err << QStringLiteral("“%1”不是有效的年份").arg(a.year) << Qt::endl;
            return 2;
        }
    } else if (a.yearGiven) {
        err << QStringLiteral("“%1”没有年份选项").arg(def->name) << Qt::endl;
        return 2;
    }
    // --top must be an integer of at least 1; when absent, o.top keeps its default.
    if (a.topGiven) {
        bool ok = false;
        o.top = a.top.trimmed().toInt(&ok);
        if (!ok || o.top < 1) {
            err << QStringLiteral("--top 要一个大于 0 的整数") << Qt::endl;
            return 2;
        }
    }
    if (a.categoryGiven) {
        o.category = a.category.trimmed();
        if (o.category.isEmpty()) {
            err << QStringLiteral("--category 不能为空") << Qt::endl;
            return 2;
        }
    }
    // The key is always set, empty when --key is absent; validate decides whether the definition
    // needs it or allows it.
    o.key = a.key.trimmed();
    if (const Outcome valid = validate(*def, o); !valid) {
        err << valid.message() << Qt::endl;
        return 2;
    }

    // A relative folder is resolved against the working directory; a missing --data-dir gives an
    // error naming an empty folder.
    const QString dir = a.dataDir.isEmpty() ? QString() : QDir(a.dataDir).absolutePath();
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        err << QStringLiteral("数据文件夹“%1”不存在").arg(a.dataDir) << Qt::endl;
        return 2;
    }
    // From here on the command line was valid, so failures return 1.
    auto opened = openDataFolderDatabase(dir);
    if (!opened) {
        err << opened.message() << Qt::endl;
        return 1;
    }
    Database& db = *opened.value();
    DataModule dm(db);
    try {
        firststart::loadCompanyName(dm);
        kit::ListModel model(db, def->columns);
        prepareModel(model, *def);
        if (const Outcome loaded = load(model, db, *def, o); !loaded) {
            err << loaded.message() << Qt::endl;
            return 1;
        }
        // Resolved against the working directory, like the data folder.
        const QString output = QFileInfo(a.output).absoluteFilePath();
        Outcome written = Outcome::success();
        switch (*format) {
        case Format::Csv:
            written = kit::exportTable(model, kit::ExportFormat::Csv, output);
            break;
        case Format::Xlsx:
            written = kit::exportTable(model, kit::ExportFormat::Excel, output);
            break;
        case Format::Pdf:
            // The PDF layout is taken from the "rm" folder inside the data folder.
            written = kit::writeReportPdf(report(*def, o, model, dm.login().CompanyName, dm.today()),
                                          QDir(dir).filePath(QStringLiteral("rm")), output);
            break;
        }
        if (!written) {
            err << written.message() << Qt::endl;
            return 1;
        }
        // Waits so that totalRows() below is the final count.
        model.waitForFooters(); // the count of a long report comes in the background
        out << QStringLiteral("%1 %2：%3 行，已写入 %4")
                   .arg(def->caption, periodText(*def, o))
                   .arg(model.totalRows())
                   .arg(QDir::toNativeSeparators(output))
            << Qt::endl;
    } catch (const DbError& e) {
        err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// argv[0] is the program and argv[1] is "report", so the arguments start at index 2; the
// application object still gets the full argc and argv.
int reportMain(int argc, char* argv[])
{
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    std::unique_ptr<QCoreApplication> app;
    if (wantsPdf(args)) {
        // Laying out a PDF needs fonts and a paint device, not a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("chengyan"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runReportCommand(args, out, err);
}

} // namespace reports
