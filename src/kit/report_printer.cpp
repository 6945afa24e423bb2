/*
 * Draws a Report as a paginated table on a QPrinter, which can be a PDF file, a real printer or
 * the preview dialog. Each entry point first prepares the layout and the columns. setUpPrinter
 * then fixes margins and orientation, and paintReport runs a Renderer twice: once without a
 * painter to count pages, and once with it to draw. The Renderer computes the column widths and
 * title bands before the first row, then moves a vertical cursor y_ down each page and breaks to a
 * new page when a row would pass the page-number area. Rows come from the report's TableSource,
 * which is read again on every pass.
 */
#include "kit/report_printer.h"

#include "kit/cell_text.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTimer>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryFile>
#include <QTextLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>

namespace kit {

namespace {

// Rows looked at to size the columns; enough to see typical values without
// reading a long list an extra time.
constexpr int SampleRows = 200;

QFont reportFont(double points, bool bold = false)
{
    // The body, bold and title fonts all come from here and differ only in size and weight.
    QFont f;
    // Zen Hei first: Qt's PDF writer names the glyphs of the Noto CJK faces
    // that ideographs share with radicals by the radical ("⽂" for "文"), so
    // a saved report would not search or copy as what it shows.
    f.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Sans SC"), QStringLiteral("Source Han Sans SC"),
                   QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Microsoft YaHei"),
                   QStringLiteral("SimSun")});
    f.setPointSizeF(points);
    f.setBold(bold);
    // Shaped runs of Latin letters and digits reach the PDF as glyphs
    // without their characters, so "CP000001" would copy and search as
    // "CP"; none of our texts needs shaping.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Every PDF write failure is phrased through here, with the target path, not the temporary one.
QString cantWrite(const QString& path, const QString& reason)
{
    return QStringLiteral("无法写入文件 \"%1\"：%2").arg(QDir::toNativeSeparators(path), reason);
}

// Breaks a text into at most maxLines lines of the given width; the last
// line ends with an ellipsis when text is left over.
QStringList wrapText(const QString& text, const QFont& font, const QPaintDevice* device, double width, int maxLines)
{
    // An empty text still gives one empty line, so every cell counts as at least one line in
    // heightOf and paintLines.
    if (text.isEmpty())
        return {QString()};
    QString prepared = text;
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Line breaks in a value become Unicode line separators, which QTextLayout treats as forced
    // breaks. "\r\n" is collapsed first so that no stray "\r" is left.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A width below one pixel is raised to 1 so that a very narrow column still gets lines.
        line.setLineWidth(qMax(1.0, width));
        // Starts are kept so that the overflow can be cut from the start of the last line that is
        // kept.
        starts << line.textStart();
        QString piece = prepared.mid(line.textStart(), line.textLength());
        // The separator and the spaces at a break belong to the line's text, so they are removed
        // before the line is drawn.
        piece.remove(QChar::LineSeparator);
        lines << piece.trimmed();
    }
    layout.endLayout();
    if (lines.isEmpty())
        return {QString()};
    if (lines.size() > maxLines) {
        // With maxLines 3 and five laid-out lines, rest is everything from the third line's start.
        // It is joined with spaces and elided into the third line, so the ellipsis marks the cut.
        QString rest = prepared.mid(starts[maxLines - 1]);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        lines = lines.mid(0, maxLines);
        const QFontMetricsF fm(font, device);
        // Elision keeps at least the ellipsis; the rest does not fit.
        lines.last() = fm.elidedText(rest + QStringLiteral("……"), Qt::ElideRight, width);
    }
    return lines;
}

// Lays out and paints one report on one printer. Use a fresh Renderer for each pass, because run
// leaves page, cursor and size state behind. It holds references to the report, layout, columns
// and printer, which must outlive it. With a null painter it only measures and counts, yet it
// moves through rows and pages exactly as the painting pass does.
class Renderer {
public:
    Renderer(const Report& report, const ReportLayout& layout, const QList<ReportColumn>& columns, QPrinter& printer)
        : report_(report), layout_(layout), columns_(columns), printer_(printer),
          body_(reportFont(layout.fontPt)), bold_(reportFont(layout.fontPt, true)),
          title_(reportFont(layout.titlePt, true)), bodyFm_(body_, &printer), boldFm_(bold_, &printer),
          titleFm_(title_, &printer)
    {
        // mm_ turns millimetres into device pixels; at 1200 dpi one millimetre is about 47.2
        // pixels. The font metrics are taken on the printer too, so measurements match what is
        // painted.
        mm_ = printer.resolution() / 25.4;
        // pad_ is the inner margin on each side of every cell; line_ is the height of each text
        // line in cells, titles and heading texts.
        pad_ = 0.8 * mm_;
        line_ = bodyFm_.lineSpacing();
    }

    // The natural width of each column in device pixels.
    QList<double> naturalWidths() const
    {
        // Starts from the widest header line (titleLevels splits a title into its levels), then
        // widens for sampled rows and the footer, measuring a multi-line value line by line.
        QList<double> widths;
        for (const ReportColumn& c : columns_) {
            double w = 0;
            for (const QString& level : titleLevels(c.column.title))
                w = qMax(w, boldFm_.horizontalAdvance(level));
            widths << w;
        }
        int seen = 0;
        forEachRow([&](const QVariantList& row) {
            for (int i = 0; i < columns_.size(); ++i) {
                double w = 0;
                for (const QString& part : cell(row, i).split(QLatin1Char('\n')))
                    w = qMax(w, bodyFm_.horizontalAdvance(part));
                widths[i] = qMax(widths[i], w);
            }
            // Returning false stops the source after SampleRows rows, so a long list is not read
            // in full here; wider values in later rows wrap instead.
            return ++seen < SampleRows;
        });
        const QVariantList footer = source() ? source()->footer() : QVariantList();
        for (int i = 0; i < columns_.size(); ++i) {
            widths[i] = qMax(widths[i], boldFm_.horizontalAdvance(footerCell(footer, i)));
            // A long text wraps rather than taking the whole page.
            if (!isNumeric(columns_[i].column.kind))
                widths[i] = qMin(widths[i], 60 * mm_);
            // Adds padding on both sides plus one pixel for the border line.
            widths[i] += 2 * pad_ + 1;
        }
        return widths;
    }

    int run(QPainter* painter)
    {
        painter_ = painter;
        // The page size comes from the printer's page layout, so setUpPrinter must already have
        // set margins and orientation.
        const QRectF paint = printer_.pageLayout().paintRectPixels(printer_.resolution());
        pageWidth_ = paint.width();
        pageHeight_ = paint.height();
        // Columns come before titles because the title bands are wrapped to the widths that
        // layoutColumns sets.
        layoutColumns();
        layoutTitles();

        page_ = 1;
        startPage();
        forEachRow([&](const QVariantList& row) {
            QList<QStringList> lines;
            const double h = rowHeight(row, lines, body_);
            // Breaks only when the page already holds a row, so a row taller than the page body is
            // still drawn, alone on its page, instead of breaking pages forever.
            if (y_ + h > bodyBottom() && rowsOnPage_ > 0)
                nextPage();
            if (painter_)
                paintRow(lines, h, false);
            y_ += h;
            ++rowsOnPage_;
            return true;
        });
        // The footer row is added once, after the last row, and only when some column has footer
        // text. It uses the bold font and the same page-break rule.
        const QVariantList footer = source() ? source()->footer() : QVariantList();
        bool anyFooter = false;
        for (int i = 0; i < columns_.size(); ++i)
            anyFooter = anyFooter || !footerCell(footer, i).isEmpty();
        if (anyFooter) {
            QList<QStringList> lines;
            for (int i = 0; i < columns_.size(); ++i)
                lines << wrapText(footerCell(footer, i), bold_, &printer_, cellWidth(i), layout_.maxLines);
            const double h = heightOf(lines);
            if (y_ + h > bodyBottom() && rowsOnPage_ > 0)
                nextPage();
            if (painter_)
                paintRow(lines, h, true);
            y_ += h;
        }
        finishPage();
        // The last page number is the page count, which the counting pass hands to the painting
        // pass.
        return page_;
    }

    void setPageCount(int pages) { pages_ = pages; }

private:
    const TableSource* source() const { return report_.source; }

    void forEachRow(const std::function<bool(const QVariantList&)>& fn) const
    {
        // Without a source there are no rows, and only the heading and column titles are drawn.
        if (source())
            source()->forEachRow(fn);
    }

    QString cell(const QVariantList& row, int i) const
    {
        // A row shorter than position gives an empty QVariant for that cell.
        const int p = columns_[i].position;
        return cellText(columns_[i].column, p < row.size() ? row[p] : QVariant());
    }

    QString footerCell(const QVariantList& footer, int i) const
    {
        const int p = columns_[i].position;
        return footerText(columns_[i].column, p < footer.size() ? footer[p] : QVariant());
    }

    // Weighted columns share what the natural-width columns leave, in proportion to their weights,
    // provided that space averages at least 10 mm each. For example, with a 180 mm page, natural
    // columns totalling 60 mm and weights 12 and 30, the 120 mm left gives about 34.3 mm and 85.7
    // mm. Otherwise the weights are ignored and every natural width is scaled by the page width
    // over their total.
    void layoutColumns()
    {
        const QList<double> natural = naturalWidths();
        widths_ = natural;
        double fixed = 0;
        double weights = 0;
        int weighted = 0;
        for (int i = 0; i < columns_.size(); ++i) {
            if (columns_[i].width > 0) {
                weights += columns_[i].width;
                ++weighted;
            } else {
                fixed += natural[i];
            }
        }
        const double remaining = pageWidth_ - fixed;
        if (weighted > 0 && remaining >= weighted * 10 * mm_) {
            for (int i = 0; i < columns_.size(); ++i)
                if (columns_[i].width > 0)
                    widths_[i] = remaining * columns_[i].width / weights;
            return;
        }
        // Natural widths stretched or shrunk to the page width.
        double total = 0;
        for (double w : natural)
            total += w;
        // Each width includes padding, so a total of 0 comes only from an empty column list; the
        // widths are then left as they are rather than divided.
        if (total <= 0)
            return;
        for (double& w : widths_)
            w = w * pageWidth_ / total;
    }

    // The width available to text inside the cell's padding.
    double cellWidth(int i) const { return widths_[i] - 2 * pad_; }

    // The x position from the left edge of the printable area, where the printer's painter has its
    // origin.
    double columnLeft(int i) const
    {
        double x = 0;
        for (int k = 0; k < i; ++k)
            x += widths_[k];
        return x;
    }

    double heightOf(const QList<QStringList>& lines) const
    {
        // The tallest cell decides the row: its line count, and at least one line, times the line
        // spacing, plus the padding above and below.
        qsizetype most = 1;
        for (const QStringList& l : lines)
            most = qMax(most, l.size());
        return most * line_ + 2 * pad_;
    }

    double rowHeight(const QVariantList& row, QList<QStringList>& lines, const QFont& font) const
    {
        for (int i = 0; i < columns_.size(); ++i)
            lines << wrapText(cell(row, i), font, &printer_, cellWidth(i), layout_.maxLines);
        return heightOf(lines);
    }

    // The title rows over the columns, with their lines and heights.
    struct TitleBand {
        // cells and lines run in parallel: lines[k] is the wrapped text of cells[k].
        QList<TitleCell> cells;
        QList<QStringList> lines;
        double height = 0;
    };

    // titleRows gives one or two bands; a cell covers span columns from first, and a cell with
    // rows 2 reaches down through both bands.
    void layoutTitles()
    {
        QList<ColumnSpec> shown;
        for (const ReportColumn& c : columns_)
            shown << c.column;
        titles_.clear();
        headerHeight_ = 0;
        for (const QList<TitleCell>& row : titleRows(shown)) {
            TitleBand band;
            band.cells = row;
            qsizetype most = 1;
            for (const TitleCell& c : row) {
                // Starting at -2 * pad_ makes w the text width inside the padding of the spanned
                // columns.
                double w = -2 * pad_;
                for (int k = c.first; k < c.first + c.span; ++k)
                    w += widths_[k];
                // Column titles wrap to at most three lines, whatever the layout's maxLines is.
                band.lines << wrapText(c.text, bold_, &printer_, w, 3);
                // Only single-row cells set a band's height; a two-row cell is checked against
                // both bands together below.
                if (c.rows == 1)
                    most = qMax(most, band.lines.last().size());
            }
            band.height = most * line_ + 2 * pad_;
            headerHeight_ += band.height;
            titles_ << band;
        }
        // A title spanning both rows may need more lines than the rows give.
        if (titles_.size() == 2) {
            for (int k = 0; k < titles_[0].cells.size(); ++k)
                if (titles_[0].cells[k].rows == 2) {
                    const double need = titles_[0].lines[k].size() * line_ + 2 * pad_;
                    if (need > headerHeight_) {
                        // The extra height goes to the second band, so the first band stays as it
                        // is and the two-row cell, drawn headerHeight_ tall, holds all its lines.
                        titles_[1].height += need - headerHeight_;
                        headerHeight_ = need;
                    }
                }
        }
    }

    // The space kept free at the bottom of each page: one line for the page number plus a 2 mm
    // gap.
    double pageFooterHeight() const { return line_ + 2 * mm_; }
    double bodyBottom() const { return pageHeight_ - pageFooterHeight(); }

    void startPage()
    {
        // The cursor and the row count restart on each page; the heading is drawn only on page 1,
        // and the column titles on every page.
        y_ = 0;
        rowsOnPage_ = 0;
        if (page_ == 1)
            paintHeading();
        paintColumnTitles();
    }

    void finishPage()
    {
        // The counting pass draws nothing; with pages_ still 0, only the page number is written.
        if (!painter_)
            return;
        painter_->setFont(body_);
        painter_->setPen(Qt::black);
        const QString number = pages_ > 0 ? QStringLiteral("第 %1 页 / 共 %2 页").arg(page_).arg(pages_)
                                          : QStringLiteral("第 %1 页").arg(page_);
        painter_->drawText(QRectF(0, pageHeight_ - line_, pageWidth_, line_), Qt::AlignCenter, number);
    }

    void nextPage()
    {
        finishPage();
        // In the counting pass no printer page is started; only the number goes up.
        if (painter_)
            printer_.newPage();
        ++page_;
        startPage();
    }

    void paintHeading()
    {
        // The cursor moves the same way with or without a painter, so both passes agree on where
        // the rows begin.
        const double titleHeight = titleFm_.lineSpacing();
        if (painter_) {
            painter_->setFont(title_);
            painter_->setPen(Qt::black);
            painter_->drawText(QRectF(0, y_, pageWidth_, titleHeight), Qt::AlignCenter,
                               titleFm_.elidedText(report_.title, Qt::ElideRight, pageWidth_));
        }
        y_ += titleHeight + 2 * mm_;

        const QList<PlacedText> placed = placeTexts(layout_, report_.texts);
        int lastLine = 0;
        for (const PlacedText& t : placed)
            lastLine = qMax(lastLine, t.line);
        // Every line from 1 to the highest one takes 1.2 line spacings, even when it holds no
        // text.
        for (int line = 1; line <= lastLine; ++line) {
            QStringList byAlign[3];
            for (const PlacedText& t : placed)
                if (t.line == line && !t.text.isEmpty())
                    byAlign[int(t.align)] << t.text;
            if (painter_) {
                painter_->setFont(body_);
                const Qt::Alignment flags[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
                for (int a = 0; a < 3; ++a)
                    if (!byAlign[a].isEmpty())
                        painter_->drawText(QRectF(0, y_, pageWidth_, line_), flags[a] | Qt::AlignVCenter,
                                           byAlign[a].join(QStringLiteral("    ")));
            }
            y_ += line_ * 1.2;
        }
        y_ += 1.5 * mm_;
    }

    void paintColumnTitles()
    {
        if (painter_) {
            painter_->setFont(bold_);
            // The pen is 0.2 mm wide but never thinner than one device pixel.
            painter_->setPen(QPen(Qt::black, qMax(1.0, 0.2 * mm_)));
            double top = y_;
            for (int r = 0; r < titles_.size(); ++r) {
                const TitleBand& band = titles_[r];
                for (int k = 0; k < band.cells.size(); ++k) {
                    const TitleCell& c = band.cells[k];
                    double w = 0;
                    for (int i = c.first; i < c.first + c.span; ++i)
                        w += widths_[i];
                    // A two-row cell starts at the first band's top and runs the whole header
                    // height.
                    const double h = c.rows == 2 ? headerHeight_ : band.height;
                    const QRectF box(columnLeft(c.first), top, w, h);
                    painter_->fillRect(box, QColor(235, 235, 235));
                    painter_->drawRect(box);
                    paintLines(band.lines[k], box, Qt::AlignHCenter);
                }
                top += band.height;
            }
        }
        y_ += headerHeight_;
    }

    void paintRow(const QList<QStringList>& lines, double height, bool isFooter)
    {
        painter_->setFont(isFooter ? bold_ : body_);
        painter_->setPen(QPen(Qt::black, qMax(1.0, 0.2 * mm_)));
        for (int i = 0; i < columns_.size(); ++i) {
            // Numeric kinds are right-aligned and all others left-aligned; the footer row gets a
            // grey fill and the bold font.
            const QRectF box(columnLeft(i), y_, widths_[i], height);
            if (isFooter)
                painter_->fillRect(box, QColor(245, 245, 245));
            painter_->drawRect(box);
            paintLines(lines[i], box, isNumeric(columns_[i].column.kind) ? Qt::AlignRight : Qt::AlignLeft);
        }
    }

    void paintLines(const QStringList& lines, const QRectF& box, Qt::Alignment horizontal)
    {
        const double blockHeight = lines.size() * line_;
        // Centres the block of lines vertically, so a one-line cell sits in the middle of a tall
        // row.
        double top = box.top() + (box.height() - blockHeight) / 2;
        for (const QString& l : lines) {
            painter_->drawText(QRectF(box.left() + pad_, top, box.width() - 2 * pad_, line_),
                               horizontal | Qt::AlignVCenter, l);
            top += line_;
        }
    }

    // These references belong to the caller; the Renderer keeps no copies.
    const Report& report_;
    const ReportLayout& layout_;
    const QList<ReportColumn>& columns_;
    QPrinter& printer_;
    QFont body_, bold_, title_;
    QFontMetricsF bodyFm_, boldFm_, titleFm_;
    double mm_ = 1, pad_ = 1, line_ = 1;
    double pageWidth_ = 0, pageHeight_ = 0;
    QList<double> widths_;
    QList<TitleBand> titles_;
    double headerHeight_ = 0;

    // Null while measuring: every painting step checks it.
    QPainter* painter_ = nullptr;
    int page_ = 1;
    // The total for "共 m 页"; 0 while it is not yet known.
    int pages_ = 0;
    double y_ = 0;
    int rowsOnPage_ = 0;
};

Result<QList<ReportColumn>> columnsOf(const Report& report, const ReportLayout& layout)
{
    // Without a source the list has no columns, so a layout that names columns is refused.
    return reportColumns(layout, report.source ? report.source->columns() : QList<ColumnSpec>());
}

struct Prepared {
    ReportLayout layout;
    QList<ReportColumn> columns;
};

// Loads the layout first, then matches the columns against it, and returns the first failure's
// message.
Result<Prepared> prepare(const Report& report, const QString& rmDir)
{
    const Result<ReportLayout> layout = loadReportLayout(rmDir, report.name, report.layout);
    if (!layout)
        return Result<Prepared>::failure(layout.message());
    const auto columns = columnsOf(report, *layout);
    if (!columns)
        return Result<Prepared>::failure(columns.message());
    return Prepared{*layout, *columns};
}

} // namespace

// Sets the document name, the margins and the orientation on the printer before any painting,
// since run reads the page layout from it.
void setUpPrinter(QPrinter& printer, const Report& report, const ReportLayout& layout)
{
    printer.setDocName(report.title);
    printer.setPageMargins(QMarginsF(layout.marginMm, layout.marginMm, layout.marginMm, layout.marginMm),
                           QPageLayout::Millimeter);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    switch (layout.orientation) {
    case ReportLayout::Orientation::Portrait:
        break;
    case ReportLayout::Orientation::Landscape:
        orientation = QPageLayout::Landscape;
        break;
    case ReportLayout::Orientation::Auto: {
        // Across the page when the columns would be squeezed upright.
        const auto columns = columnsOf(report, layout);
        // When the columns do not match, portrait is kept; paintReport refuses the same columns
        // later with the message.
        if (!columns)
            break;
        Renderer measure(report, layout, *columns, printer);
        double total = 0;
        for (double w : measure.naturalWidths())
            total += w;
        QPageLayout upright = printer.pageLayout();
        upright.setOrientation(QPageLayout::Portrait);
        // The natural total is compared with the upright printable width once the margins are set.
        // On A4 with 12 mm margins that is 186 mm, so columns totalling 200 mm turn the page
        // landscape.
        if (total > upright.paintRectPixels(printer.resolution()).width())
            orientation = QPageLayout::Landscape;
        break;
    }
    }
    printer.setPageOrientation(orientation);
}

Result<int> paintReport(QPainter& painter, QPrinter& printer, const Report& report, const ReportLayout& layout)
{
    const auto columns = columnsOf(report, layout);
    if (!columns)
        return Result<int>::failure(columns.message());
    // Any std::exception from either pass is returned as a failure with its UTF-8 message. The
    // source must give the same rows on each reading for the counted total to match the pages
    // drawn.
    try {
        // First the page count for "共 m 页", then the pages themselves.
        Renderer counter(report, layout, *columns, printer);
        const int pages = counter.run(nullptr);
        Renderer renderer(report, layout, *columns, printer);
        renderer.setPageCount(pages);
        return renderer.run(&painter);
    } catch (const std::exception& e) {
        return Result<int>::failure(QString::fromUtf8(e.what()));
    }
}

// Paints into a hidden temporary file beside the target and renames it over the target only after
// painting and ending both succeed; on any failure the target is not touched.
Outcome writeReportPdf(const Report& report, const QString& rmDir, const QString& pdfPath)
{
    const auto prepared = prepare(report, rmDir);
    if (!prepared)
        return prepared.outcome();
    const QFileInfo target(pdfPath);
    if (!target.absoluteDir().exists())
        return Outcome::failure(cantWrite(pdfPath, QStringLiteral("文件夹不存在")));
    // Creating it in the same folder keeps the rename within one file system; XXXXXX is replaced
    // with a unique suffix.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return Outcome::failure(cantWrite(pdfPath, temp.errorString()));
    // Closed so the printer can write to the file by its name; the QTemporaryFile still removes it
    // on return unless autoRemove is turned off.
    temp.close();

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(temp.fileName());
    printer.setPageSize(QPageSize(QPageSize::A4));
    setUpPrinter(printer, report, prepared->layout);
    QPainter painter;
    if (!painter.begin(&printer))
        return Outcome::failure(cantWrite(pdfPath, QStringLiteral("无法开始打印")));
    const Result<int> pages = paintReport(painter, printer, report, prepared->layout);
    // The painter is ended even when painting failed, so the printer finishes with the file; a
    // painting failure is reported before an unfinished write.
    const bool ended = painter.end();
    if (!pages)
        return pages.outcome();
    if (!ended)
        return Outcome::failure(cantWrite(pdfPath, QStringLiteral("写入未完成")));
    // encodeName gives each path in the file system's byte form for the C call.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData())
        != 0)
        return Outcome::failure(cantWrite(pdfPath, QString::fromLocal8Bit(std::strerror(errno))));
    // The temporary name no longer exists after the rename, so nothing is removed when temp goes
    // out of scope.
    temp.setAutoRemove(false);
    return Outcome::success();
}

// The printer belongs to the caller. Its page size is kept, and only its name, margins and
// orientation are set here.
Outcome printReport(const Report& report, const QString& rmDir, QPrinter& printer)
{
    const auto prepared = prepare(report, rmDir);
    if (!prepared)
        return prepared.outcome();
    setUpPrinter(printer, report, prepared->layout);
    QPainter painter;
    if (!painter.begin(&printer))
        return Outcome::failure(QStringLiteral("无法开始打印，请检查打印机。"));
    const Result<int> pages = paintReport(painter, printer, report, prepared->layout);
    // The result of ending is not checked; only the painting outcome is returned.
    painter.end();
    return pages.outcome();
}

Outcome previewReport(QWidget* parent, const Report& report, const QString& rmDir)
{
    const auto prepared = prepare(report, rmDir);
    if (!prepared)
        return prepared.outcome();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    setUpPrinter(printer, report, prepared->layout);
    // The printer and prepared live on this stack frame while the modal exec runs, which the
    // lambdas below rely on.
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(report.title);
    // Large enough to read: the whole screen, the page as wide as it allows.
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    // Once shown at its full size: the dialog's own "fit width" (so its tool
    // bar agrees), then the top of the first page.
    QTimer::singleShot(0, &dialog, [&dialog] {
        // The match uses the translated text of Qt's own action, so the button is found in the
        // running language; the view is fitted directly below if no such action was triggered.
        const QString fitWidth = QCoreApplication::translate("QPrintPreviewDialog", "Fit width");
        for (QAction* a : dialog.findChildren<QAction*>())
            if (a->text() == fitWidth && a->isCheckable()) {
                a->trigger();
                break;
            }
        auto* view = dialog.findChild<QPrintPreviewWidget*>();
        if (!view)
            return;
        if (view->zoomMode() != QPrintPreviewWidget::FitToWidth)
            view->fitToWidth();
        // The window manager maximises a moment later and the view keeps its
        // centre when it grows: go back to the top until it has settled.
        auto* pages = view->findChild<QGraphicsView*>();
        if (!pages)
            return;
        auto toTop = [pages] { pages->verticalScrollBar()->setValue(pages->verticalScrollBar()->minimum()); };
        toTop();
        // For one second each repaint of the preview scrolls back to the top; the connection is
        // then dropped.
        const auto settling = QObject::connect(view, &QPrintPreviewWidget::previewChanged, pages, toTop);
        QTimer::singleShot(1000, pages, [settling] { QObject::disconnect(settling); });
        // Range changes scroll to the top until the property is set after one second; the
        // connections are tied to pages, so they end with the view.
        QObject::connect(pages->verticalScrollBar(), &QScrollBar::rangeChanged, pages, [pages, toTop] {
            if (pages->property("kitSettled").toBool())
                return;
            toTop();
        });
        QTimer::singleShot(1000, pages, [pages] { pages->setProperty("kitSettled", true); });
    });
    QString failure;
    // Each repaint of the preview runs both passes again. A failure message, once set, is kept for
    // the return even if a later paint succeeds.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        QPainter painter;
        // When the painter cannot start on the target, that paint is skipped without a message.
        if (!painter.begin(target))
            return;
        const Result<int> pages = paintReport(painter, *target, report, prepared->layout);
        if (!pages)
            failure = pages.message();
    });
    dialog.exec();
    return failure.isEmpty() ? Outcome::success() : Outcome::failure(failure);
}

} // namespace kit
