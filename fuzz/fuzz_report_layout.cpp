// rm/<name>.json, the layout of a printed list: any bytes as the file, and
// the list printed with it when it is taken.
#include "data/money.h"
#include "fuzz_support.h"
#include "kit/memory_table.h"
#include "kit/report_layout.h"
#include "kit/report_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace {

// Forty rows built once and shared by every input; each name is one repeated character, 1 to 55
// long, and the second column's title holds a '|'.
kit::MemoryTable& table()
{
    static kit::MemoryTable t = [] {
        kit::MemoryTable m({{QStringLiteral("bianhao"), QStringLiteral("编号")},
                            {QStringLiteral("mingcheng"), QStringLiteral("产品|名称")},
                            {QStringLiteral("shuliang"), QStringLiteral("数量"), kit::ColumnSpec::Kind::Number, 2},
                            {QStringLiteral("jine"), QStringLiteral("金额"), kit::ColumnSpec::Kind::Money}});
        for (int i = 0; i < 40; ++i)
            m.addRow({QStringLiteral("SP%1").arg(i), QString(i % 7 * 9 + 1, QChar(0x7B14)), i * 1.5,
                      QVariant::fromValue(Money::fromYuan(i * 100))});
        // The footer totals agree with the rows: quantities 1.5 × (0+…+39) = 1.5 × 780 = 1170,
        // amounts 100 × 780 = 78000 yuan.
        m.setFooter({QStringLiteral("合计"), QVariant(), 1170.0, QVariant::fromValue(Money::fromYuan(78000))});
        return m;
    }();
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Asks for the offscreen GUI application, not the core one, for the PDF printing below.
    fuzz::ensureApp(true);
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<kit::ReportLayout> layout = kit::parseReportLayout(json, QStringLiteral("rm/fuzz.json"));
    // A rejected layout must come with a reason.
    if (!layout) {
        FUZZ_CHECK(!layout.message().isEmpty());
        return 0;
    }
    // What the printer is handed stays within what it can lay out.
    FUZZ_CHECK(std::isfinite(layout->marginMm) && layout->marginMm >= 0 && layout->marginMm <= 60);
    FUZZ_CHECK(layout->fontPt >= 4 && layout->fontPt <= 48);
    FUZZ_CHECK(layout->titlePt >= 4 && layout->titlePt <= 96);
    FUZZ_CHECK(layout->maxLines >= 1 && layout->maxLines <= 50);
    for (const kit::ReportLayout::Text& t : layout->texts)
        FUZZ_CHECK(t.line >= 1 && t.line <= 20 && !(t.object.isEmpty() && t.text.isEmpty()));
    for (const kit::ReportLayout::Column& c : layout->columns)
        FUZZ_CHECK(std::isfinite(c.width) && c.width >= 0 && c.width <= 1000 && !c.field.isEmpty());

    // Printed through the file, as the program does: a PDF whole, or a refusal and no file.
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    {
        // Written as fuzz.json in the same folder that writeReportPdf is given along with the
        // report named fuzz.
        QFile f(QDir(dir.path()).filePath(QStringLiteral("fuzz.json")));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("out.pdf"));
    // Removed first, so a PDF left by an earlier input cannot pass the checks below.
    QFile::remove(pdf);
    kit::Report report;
    report.name = QStringLiteral("fuzz");
    report.title = QStringLiteral("产品资料");
    report.texts = {{QStringLiteral("Memo16"), QStringLiteral("澄砚文具")},
                    {QStringLiteral("Memo14"), QStringLiteral("打印日期：2026年12月13日")}};
    report.source = &table();
    const Outcome written = kit::writeReportPdf(report, dir.path(), pdf);
    QFile out(pdf);
    if (written) {
        FUZZ_CHECK(out.open(QIODevice::ReadOnly));
        // Only the PDF signature at the start is checked, not the whole document.
        FUZZ_CHECK(out.read(5) == "%PDF-");
    } else {
        // A refusal must leave no output file behind and give a reason.
        FUZZ_CHECK(!out.exists());
        FUZZ_CHECK(!written.message().isEmpty());
    }
    return 0;
}
