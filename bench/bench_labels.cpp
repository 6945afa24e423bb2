// Price tags for 1,000 products on A4 sheets (3×8, 42 pages) written to a
// PDF, beside a bare writer that puts the same texts in the same places of
// the same pages with the same fonts and draws no barcode. The ratio says
// what the barcodes (libzint's encoding and the bars as vector shapes)
// cost; the seconds per page are printed at the end.

#include "kit/report.h"
#include "labels/label_renderer.h"
#include "masterdata/shop_codes.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cstdio>

namespace {

using namespace labels;
using masterdata::shopCodeFor;

// Also used in the final printout of products and pages.
constexpr int Products = 1000;

LabelJob thousandProducts()
{
    LabelJob job;
    // Index 3 of the default layouts is the A4 3×8 sheet, 24 labels per page.
    job.layout = defaultLayouts().at(3); // A4 3×8
    job.shopName = QStringLiteral("澄砚文具店");
    job.date = QDate(2026, 12, 14);
    for (int i = 1; i <= Products; ++i) {
        LabelProduct p;
        // Numbers are padded to six digits, e.g. i = 7 gives "CP000007".
        p.number = QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0'));
        p.name = QStringLiteral("中性笔 0.5 黑色 第%1号").arg(i);
        p.guige = QStringLiteral("12支/盒");
        // Every tenth product gets a "WJ-" code, e.g. i = 10 gives "WJ-10". The rest use
        // shopCodeFor on their number.
        p.barcode = i % 10 == 0 ? QStringLiteral("WJ-%1").arg(i) : shopCodeFor(p.number);
        // i % 50 makes prices repeat every 50 products.
        p.price = Money::fromUnits(10000LL * (1 + i % 50) + 5000);
        job.lines.append({p, 1});
    }
    return job;
}

QTemporaryDir& scratch()
{
    // Static, so both benchmarks write into one temporary folder that lasts until the program
    // exits.
    static QTemporaryDir dir;
    return dir;
}

void BM_LabelsPdf(benchmark::State& state)
{
    const LabelJob job = thousandProducts();
    const QString file = scratch().filePath(QStringLiteral("labels.pdf"));
    for (auto _ : state) {
        // Each iteration writes the whole job again over the same file. A failure is reported, but
        // the loop goes on.
        const Outcome o = writeLabelsPdf(job, file);
        if (!o)
            state.SkipWithError(o.message().toStdString().c_str());
    }
    // The pages counter comes from the job itself, not from the file written.
    state.counters["pages"] = job.pageCount();
}

// The same texts, fonts and places, one line each, centred; no barcode.
void BM_BarePdf(benchmark::State& state)
{
    const LabelJob job = thousandProducts();
    const LabelLayout& l = job.layout;
    const QString file = scratch().filePath(QStringLiteral("bare.pdf"));
    for (auto _ : state) {
        // A new writer each iteration, set up through the same applyPageLayout as the label
        // writer, so page set-up costs the same on both sides.
        QPdfWriter writer(file);
        writer.setResolution(l.dpi);
        applyPageLayout(writer, l);
        QPainter p(&writer);
        // Converts millimetres to device dots, e.g. 300 dpi gives about 11.81 dots per mm.
        const double px = l.dpi / 25.4;
        const QString date = kit::printDateText(job.date);
        for (int i = 0; i < job.lines.size(); ++i) {
            // A new page starts each time a page fills; with 24 labels per page, i = 24 opens page
            // two.
            if (i > 0 && i % l.labelsPerPage() == 0)
                writer.newPage();
            const LabelProduct& product = job.lines[i].product;
            const int on = i % l.labelsPerPage();
            // The label's column is on % columns and its row is on / columns; with 3 columns, on =
            // 4 is column 1, row 1.
            const double x = l.marginLeft + (on % l.columns) * (l.labelWidth + l.gapX) + LabelPaddingMm;
            double y = l.marginTop + (on / l.columns) * (l.labelHeight + l.gapY) + LabelPaddingMm;
            for (Field f : l.fields) {
                QString text;
                switch (f) {
                case Field::Shop: text = job.shopName; break;
                case Field::Name: text = product.name; break;
                case Field::Guige: text = QStringLiteral("规格：") + product.guige; break;
                case Field::Price: text = product.price.format(); break;
                case Field::Date: text = date; break;
                case Field::Barcode: text = product.barcode; break;
                default: break;
                }
                QFont font(QStringLiteral("WenQuanYi Zen Hei"));
                font.setPointSizeF(l.fontSize(f));
                font.setBold(f == Field::Price);
                p.setFont(font);
                // The barcode line gets MinBarHeightMm extra, so the fields after it sit as low as
                // they would below real bars.
                const double h = lineHeightMm(l.fontSize(f)) + (f == Field::Barcode ? MinBarHeightMm : 0);
                p.drawText(QRectF(x * px, y * px, (l.labelWidth - 2 * LabelPaddingMm) * px, h * px),
                           Qt::AlignHCenter | Qt::AlignBottom, text);
                // Each field's line goes below the previous one inside the same label.
                y += h;
            }
        }
    }
}

BENCHMARK(BM_LabelsPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BarePdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With 24 labels per sheet, 1,000 labels fill 41 sheets and part of a 42nd.
    const int pages = thousandProducts().pageCount();
    std::printf("\nLabels for %d products, A4 3×8, %d pages:\n", Products, pages);
    reporter.ratio("labels with barcodes / same texts without", "BM_LabelsPdf",
                   "BM_BarePdf");
    const double s = reporter.median("BM_LabelsPdf");
    const double b = reporter.median("BM_BarePdf");
    // The per-page figures print only when both medians are positive.
    if (s > 0 && b > 0)
        std::printf("  seconds per page: %.4f with barcodes, %.4f without\n", s / pages, b / pages);
    benchmark::Shutdown();
    return 0;
}
