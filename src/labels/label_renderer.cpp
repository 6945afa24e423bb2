/*
 * Turns a LabelJob into painted pages. checkJob refuses a job before anything is drawn: the
 * layout, an empty job, then every barcode that must be encoded and must fit. paintLabels runs
 * that check, then walks the lines and their copies in order, starting a new page after each
 * labelsPerPage labels and encoding each distinct barcode text once. Painter places each label
 * from millimetres and snaps the barcode's bars to whole printer dots at the layout's resolution.
 * writeLabelsPdf wraps paintLabels in a QSaveFile, so the target file changes only when painting
 * succeeds.
 */
#include "labels/label_renderer.h"

#include "kit/report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>
#include <memory>
#include <zint.h>

namespace labels {

namespace {

// Every label text and the barcode digits use this family.
const QString LabelFontFamily = QStringLiteral("WenQuanYi Zen Hei");

// Product name and number, quoted and bracketed, for the refusal messages below.
QString productRef(const LabelProduct& p) { return QStringLiteral("“%1”（%2）").arg(p.name, p.number); }

// The _CHK symbologies take the code with its check digit and have zint verify it. EAN-13 and
// EAN-8 share BARCODE_EANX_CHK, which picks the form from the length. Code 128 leaves the switch
// and falls to the return below.
int zintSymbology(Symbology s)
{
    switch (s) {
    case Symbology::Ean13:
    case Symbology::Ean8:
        return BARCODE_EANX_CHK;
    case Symbology::UpcA:
        return BARCODE_UPCA_CHK;
    case Symbology::Code128:
        break;
    }
    return BARCODE_CODE128;
}

// How a label's height is shared: the texts take their lines, the bars take
// what is left within their limits.
struct Metrics {
    double pad = LabelPaddingMm;
    double barHeightMm = 0;
};

// Sums one line per shown field, the barcode's digit line included, and gives the bars what
// remains after both paddings, clamped to 5..15 mm. Example: a 30 mm label whose lines total 12 mm
// leaves 30 − 3 − 12 = 15 mm. Lines totalling 25 mm leave 2 mm, which is raised to 5.
Metrics metricsFor(const LabelLayout& l)
{
    Metrics m;
    double lines = 0;
    for (Field f : l.fields)
        lines += lineHeightMm(l.fontSize(f));
    const double free = l.labelHeight - 2 * m.pad - lines;
    m.barHeightMm = std::clamp(free, MinBarHeightMm, MaxBarHeightMm);
    return m;
}

// The barcode's quiet zones are white margins of their own: with them the
// barcode may take the label's whole width.
int moduleDotsFor(const LabelLayout& l, int modules)
{
    const double widthDots = l.labelWidth / dotMm(l.dpi);
    return std::min(maxModuleDots(l.dpi), int(std::floor(widthDots / modules)));
}

// Optional fields get a caption only when they have a value. An empty result still takes its line
// height in Painter::label, so the fields below stay in place. The barcode has no text here;
// Painter::barcode draws it.
QString fieldText(Field f, const LabelJob& job, const LabelProduct& p)
{
    switch (f) {
    case Field::Shop:
        return job.shopName;
    case Field::Name:
        return p.name;
    case Field::Guige:
        return p.guige.isEmpty() ? QString() : QStringLiteral("规格：") + p.guige;
    case Field::Model:
        return p.model.isEmpty() ? QString() : QStringLiteral("型号：") + p.model;
    case Field::Unit:
        return p.unit.isEmpty() ? QString() : QStringLiteral("单位：") + p.unit;
    case Field::Price:
        return p.price.format();
    case Field::Date:
        return kit::printDateText(job.date);
    case Field::Barcode:
        break;
    }
    return {};
}

QFont labelFont(double points, bool bold = false)
{
    QFont f(LabelFontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Draws single labels on an open QPainter. The job is held by reference, so it must outlive the
// Painter. The bar height is worked out once, in the constructor.
class Painter {
public:
    Painter(QPainter& p, const LabelJob& job, double deviceDpi) : p_(p), job_(job), dpi_(deviceDpi)
    {
        metrics_ = metricsFor(job.layout);
    }

    // Millimetres to device units. Example: at a device dpi of 203, 25.4 mm gives 203 units.
    double mm(double v) const { return v * dpi_ / 25.4; }
    // Device units of a whole number of printer dots.
    double dots(long long n) const { return n * dpi_ / job_.layout.dpi; }
    // Millimetres rounded to the nearest printer dot. Example: 1.5 mm at 203 dpi is 11.99 dots,
    // which rounds to 12.
    long long dotsOf(double mmValue) const { return std::llround(mmValue / dotMm(job_.layout.dpi)); }

    // index counts labels across the whole job; its remainder per page fills the page row by row.
    // Example: 2 columns × 3 rows, index 7 → onPage 1 → column 1, row 0. The barcode gets the
    // unpadded x and the full label width, because its quiet zones act as its margins. It advances
    // y by the bars and a digit line even when shape is null.
    void label(int index, const LabelProduct& product, const BarcodeShape* shape)
    {
        const LabelLayout& l = job_.layout;
        const int onPage = index % l.labelsPerPage();
        const int col = onPage % l.columns, row = onPage / l.columns;
        const double x = l.marginLeft + col * (l.labelWidth + l.gapX) + metrics_.pad;
        double y = l.marginTop + row * (l.labelHeight + l.gapY) + metrics_.pad;
        const double width = l.labelWidth - 2 * metrics_.pad;
        for (Field f : l.fields) {
            const double lineMm = lineHeightMm(l.fontSize(f));
            if (f == Field::Barcode) {
                if (shape)
                    barcode(*shape, x - metrics_.pad, y, l.labelWidth, metrics_.barHeightMm, l.fontSize(f));
                y += metrics_.barHeightMm + lineMm;
                continue;
            }
            const QFont font = labelFont(l.fontSize(f), f == Field::Price);
            p_.setFont(font);
            const QRectF box(mm(x), mm(y), mm(width), mm(lineMm));
            // Long texts end in an ellipsis at the box width, so they do not run into the next
            // label.
            const QString text = QFontMetricsF(font, p_.device()).elidedText(fieldText(f, job_, product), Qt::ElideRight, box.width());
            p_.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
            y += lineMm;
        }
    }

    // Every bar edge goes through dotsOf and then dots, so it lands on a whole printer dot. left
    // centres modules × k dots in the label. Example: 40 mm at 203 dpi is 320 dots; 113 × 2 = 226,
    // so the code starts 47 dots in.
    void barcode(const BarcodeShape& s, double xMm, double yMm, double widthMm, double barMm, double digitPoints)
    {
        const int k = moduleDotsFor(job_.layout, s.modules);
        const long long left = dotsOf(xMm) + (dotsOf(widthMm) - s.modules * k) / 2;
        const long long top = dotsOf(yMm);
        // Scales zint's bar heights so the ordinary bars are barMm tall, rounded to whole dots;
        // bars and their y offsets scale alike.
        const double yScale = dots(dotsOf(barMm)) / s.barHeight;
        for (const BarcodeShape::Bar& b : s.bars)
            p_.fillRect(QRectF(dots(left + std::llround(b.x * k)), dots(top) + b.y * yScale,
                               dots(std::llround(b.width * k)), b.height * yScale),
                        Qt::black);
        QFont font = labelFont(digitPoints);
        // Digits start 0.2 mm below the ordinary bars.
        const double textTop = dots(top) + dots(dotsOf(barMm)) + mm(0.2);
        for (const BarcodeShape::Text& t : s.texts) {
            const double w = dots(std::llround(t.width * k));
            // Shrink the digits rather than let them run into each other.
            QFont f = font;
            const double advance = QFontMetricsF(f, p_.device()).horizontalAdvance(t.text);
            // Shrinks in proportion, never below 3 points. Example: 9 pt digits 30 units wide in a
            // 20-unit slot become 6 pt.
            if (advance > w && advance > 0)
                f.setPointSizeF(std::max(3.0, digitPoints * w / advance));
            p_.setFont(f);
            // The text centre is not rounded to a dot, unlike the bars.
            const double cx = dots(left) + dots(1) * t.x * k;
            QRectF box(cx - w / 2, textTop, w, mm(lineHeightMm(digitPoints)));
            Qt::Alignment align = Qt::AlignHCenter;
            // halign 1 and 2 put cx at the box's left or right edge instead of its centre.
            if (t.halign == 1) {
                box.moveLeft(cx);
                align = Qt::AlignLeft;
            } else if (t.halign == 2) {
                box.moveRight(cx);
                align = Qt::AlignRight;
            }
            p_.drawText(box, align | Qt::AlignTop, t.text);
        }
    }

private:
    QPainter& p_;
    const LabelJob& job_;
    double dpi_;
    Metrics metrics_;
};

// Deletes the zint symbol on every return path of encodeBarcode. s is null when creation failed,
// which encodeBarcode checks.
struct ZintSymbol {
    zint_symbol* s = ZBarcode_Create();
    ~ZintSymbol() { ZBarcode_Delete(s); }
};

} // namespace

// Negative copy counts count as zero.
int LabelJob::labelCount() const
{
    int n = 0;
    for (const LabelLine& l : lines)
        n += std::max(0, l.copies);
    return n;
}

// Ceiling division, with at least one label per page so it never divides by zero. Example: 7
// labels at 6 per page → 2 pages; 0 labels → 0 pages.
int LabelJob::pageCount() const
{
    const int per = std::max(1, layout.labelsPerPage());
    return (labelCount() + per - 1) / per;
}

// Encodes the trimmed code with quiet zones and the human-readable text, feeding the bytes raw. A
// code with any character outside Latin-1 is refused without calling the library. A failed encode
// or vector build gives the same refusal.
Result<BarcodeShape> encodeBarcode(const LabelProduct& product)
{
    const QString code = product.barcode.trimmed();
    if (code.isEmpty())
        return Result<BarcodeShape>::failure(
            QStringLiteral("产品%1没有条形码，请先为它“生成店内码”或填写条形码").arg(productRef(product)));
    ZintSymbol z;
    if (!z.s)
        return Result<BarcodeShape>::failure(QStringLiteral("条形码库无法使用"));
    z.s->symbology = zintSymbology(symbologyFor(code));
    z.s->output_options |= BARCODE_QUIET_ZONES;
    z.s->show_hrt = 1;
    z.s->height = 40;
    z.s->input_mode = DATA_MODE;
    const QByteArray bytes = code.toLatin1();
    // toLatin1 replaces characters it cannot hold, so the round trip differs exactly when such a
    // character is present.
    const bool latin1 = QString::fromLatin1(bytes) == code;
    const int rc = latin1 ? ZBarcode_Encode(z.s, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()))
                          : ZINT_ERROR_INVALID_DATA;
    if (rc >= ZINT_ERROR || ZBarcode_Buffer_Vector(z.s, 0) >= ZINT_ERROR || !z.s->vector)
        return Result<BarcodeShape>::failure(
            QStringLiteral("产品%1的条形码“%2”无法打印成条码：只能用数字、英文字母和常用符号").arg(productRef(product), code));
    // The vector output draws one module as two units.
    constexpr double unit = 2.0;
    BarcodeShape shape;
    // Total width, quiet zones included, in modules.
    shape.modules = int(std::lround(z.s->vector->width / unit));
    shape.barHeight = z.s->height;
    for (const zint_vector_rect* r = z.s->vector->rectangles; r; r = r->next)
        shape.bars.append({r->x / unit, r->y / unit, r->width / unit, r->height / unit});
    for (const zint_vector_string* t = z.s->vector->strings; t; t = t->next)
        shape.texts.append({QString::fromLatin1(reinterpret_cast<const char*>(t->text), t->length), t->x / unit,
                            t->width / unit, t->halign});
    return shape;
}

// Checks in order: the layout, an empty job, then, only when the barcode is shown, each line with
// copies. The first refusal is returned. Lines with zero copies are never encoded here.
Outcome checkJob(const LabelJob& job)
{
    if (const Outcome ok = checkLayout(job.layout); !ok)
        return ok;
    if (job.labelCount() == 0)
        return Outcome::failure(QStringLiteral("没有要打印的标签"));
    if (!job.layout.shows(Field::Barcode))
        return Outcome::success();
    for (const LabelLine& line : job.lines) {
        if (line.copies <= 0)
            continue;
        const auto shape = encodeBarcode(line.product);
        if (!shape)
            return shape.outcome();
        // Refused when even the floored module width at this label width falls below
        // minModuleDots, the narrowest the layout's printer may print.
        if (moduleDotsFor(job.layout, shape->modules) < minModuleDots(job.layout.dpi))
            return Outcome::failure(QStringLiteral("产品%1的条形码“%2”太长，放不进“%3”的标签，请换用更宽的版式")
                                        .arg(productRef(line.product), line.product.barcode, job.layout.name));
    }
    return Outcome::success();
}

// An exact custom size named after the layout, with zero margins, so label coordinates are
// measured from the paper edge.
void applyPageLayout(QPagedPaintDevice& device, const LabelLayout& layout)
{
    const QPageSize size(QSizeF(layout.pageWidth, layout.pageHeight), QPageSize::Millimeter, layout.name,
                         QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

Outcome paintLabels(QPagedPaintDevice& device, const LabelJob& job)
{
    if (const Outcome ok = checkJob(job); !ok)
        return ok;
    QPainter painter;
    if (!painter.begin(&device))
        return Outcome::failure(QStringLiteral("无法开始打印"));
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The device's logical dpi drives the mm-to-unit conversion inside Painter.
    Painter labels(painter, job, device.logicalDpiX());
    // Keyed by the untrimmed barcode text, so products sharing a code are encoded once.
    QHash<QString, BarcodeShape> shapes;
    int index = 0;
    for (const LabelLine& line : job.lines) {
        const BarcodeShape* shape = nullptr;
        if (job.layout.shows(Field::Barcode)) {
            auto it = shapes.find(line.product.barcode);
            if (it == shapes.end())
                it = shapes.insert(line.product.barcode, encodeBarcode(line.product).value());
            shape = &*it;
        }
        for (int c = 0; c < line.copies; ++c, ++index) {
            // A new page starts before each label that opens a page, never before the first. If
            // newPage fails, the painter is ended before the refusal.
            if (index > 0 && index % job.layout.labelsPerPage() == 0 && !device.newPage()) {
                painter.end();
                return Outcome::failure(QStringLiteral("无法开始新的一页"));
            }
            labels.label(index, line.product, shape);
        }
    }
    if (!painter.end())
        return Outcome::failure(QStringLiteral("标签没有打印完"));
    return Outcome::success();
}

// QSaveFile writes aside and replaces the target only on commit. cancelWriting on a painting
// failure leaves any existing file as it was.
Outcome writeLabelsPdf(const LabelJob& job, const QString& file)
{
    if (const Outcome ok = checkJob(job); !ok)
        return ok;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return Outcome::failure(QStringLiteral("无法写入文件“%1”：%2").arg(file, out.errorString()));
    {
        // Scoped so the writer is destroyed before the file is committed.
        QPdfWriter writer(&out);
        // With the device at the layout's dpi, one device unit is one printer dot, and
        // Painter::dots maps 1:1.
        writer.setResolution(job.layout.dpi);
        writer.setCreator(QStringLiteral("chengyan"));
        writer.setTitle(QStringLiteral("标签"));
        applyPageLayout(writer, job.layout);
        if (const Outcome painted = paintLabels(writer, job); !painted) {
            out.cancelWriting();
            return painted;
        }
    }
    if (!out.commit())
        return Outcome::failure(QStringLiteral("无法写入文件“%1”：%2").arg(file, out.errorString()));
    return Outcome::success();
}

} // namespace labels
