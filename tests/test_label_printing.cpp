/*
 * Checks label output end to end. Jobs built from the fixture's products are written to PDF and
 * rasterised with pdftoppm. Each page is cut into one image per label using the layout's margins,
 * gaps and columns, and the ZXing reader reads the barcodes back, while pdftotext checks names and
 * prices. The same readers check the admin tool's labels subcommand, which runs as a child process
 * against the test's data directory, and a print through a CUPS queue whose ZPL output is unpacked
 * into one image per graphic. Before each test, init builds a fresh database with layouts and a
 * shop code for the product lacking a barcode.
 */
#include "data/connection_settings.h"
#include "data/data_module.h"
#include "data/schema.h"
#include "labels/label_renderer.h"
#include "labels/label_window.h"
#include "masterdata/shop_codes.h"
#include "labels_fixture.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLockFile>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <cctype>

using namespace labels;
using masterdata::generateShopCodes;

// Labels go to PDF, poppler rasterises the pages at the printer's
// resolution, and ZXing (written by others) reads the barcodes back.
class LabelPrintingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyLabelScansToItsCodeInOrder_data();
    void everyLabelScansToItsCodeInOrder();
    void barsFallOnWholePrinterDots_data();
    void barsFallOnWholePrinterDots();
    void codesThatCannotBePrintedAreRefusedByName_data();
    void codesThatCannotBePrintedAreRefusedByName();
    void commandLineWritesAndRecordsTheLabels();
    void commandLineRefusesAnUnknownProductAndWritesNothing();
    void aThermalLabelPrinterThroughCupsPrintsScannableLabels();

private:
    QList<LabelLine> lines(const QStringList& numbers, int copies = 1);
    LabelJob job(const QString& layoutName, const QList<LabelLine>& lines);
    // One PNG per label, cut from the pages rasterised at dpi.
    QStringList labelImages(const QString& pdf, const LabelJob& job, int dpi);
    QStringList decode(const QStringList& images);
    QString pdfText(const QString& pdf, int page);
    QString runAdmin(const QStringList& args, int* rc, QString* err);

    // Created once with the test object, so every test writes into the same directory and fixed
    // file names such as dots.pdf are overwritten from row to row.
    QTemporaryDir dir_;
    // Replaced by init before every test and reset in cleanup.
    std::unique_ptr<Database> db_;
};

void LabelPrintingTest::init()
{
    db_ = testdb::prepared(dir_);
    labelsfixture::fill(*db_);
    // Writes the stock layouts, so findLayout finds the names the data rows use.
    ensureLayouts(*db_);
    // CP000005 has no barcode of its own: it gets the shop's.
    QVERIFY(generateShopCodes(*db_, {"CP000005"}));
}

void LabelPrintingTest::cleanup() { db_.reset(); }

// Turns product numbers into job lines, each with the same copy count, in the order
// productsByNumbers returns them; callers pass only numbers the fixture holds, since value() is
// taken unchecked.
QList<LabelLine> LabelPrintingTest::lines(const QStringList& numbers, int copies)
{
    QList<LabelLine> out;
    const auto found = productsByNumbers(*db_, numbers);
    for (const LabelProduct& p : found.value())
        out.append({p, copies});
    return out;
}

// A fixed shop name and date keep the printed text the same from run to run; the layout name must
// exist, as its lookup is taken unchecked.
LabelJob LabelPrintingTest::job(const QString& layoutName, const QList<LabelLine>& lines)
{
    LabelJob j;
    j.layout = findLayout(*db_, layoutName).value();
    j.lines = lines;
    j.shopName = QStringLiteral("澄砚文具店");
    j.date = QDate(2026, 12, 14);
    return j;
}

QStringList LabelPrintingTest::labelImages(const QString& pdf, const LabelJob& job, int dpi)
{
    // The prefix carries the dpi, so renders of one PDF at several resolutions do not overwrite
    // each other; pdftoppm appends "-<page>.png" to it.
    const QString prefix = pdf + QStringLiteral("-r") + QString::number(dpi);
    QProcess p;
    // -gray gives one channel for the later black/white tests; a failed run or one past two
    // minutes returns an empty list, which the callers' size checks then report.
    p.start(QStringLiteral(PDFTOPPM), {"-r", QString::number(dpi), "-gray", "-png", pdf, prefix});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return {};
    const LabelLayout& l = job.layout;
    // Converts millimetres to pixels: at 203 dpi px ≈ 7.99, so a 40 mm wide label is cut
    // int(319.7) = 319 pixels wide.
    const double px = dpi / 25.4;
    QStringList out;
    const int pages = job.pageCount();
    for (int page = 0; page < pages; ++page) {
        // pdftoppm pads page numbers to the width of the page count, so page 3 of 12 is "-03.png"
        // while page 3 of 5 is "-3.png".
        const QString number = QString::number(page + 1).rightJustified(pages >= 10 ? 2 : 1, QLatin1Char('0'));
        const QImage image(prefix + QLatin1Char('-') + number + QStringLiteral(".png"));
        if (image.isNull())
            return {};
        // Stops at the job's label count, so a part-filled last page yields no empty cells; labels
        // fill a page row by row, e.g. index 5 on a 3-column sheet is column 2, row 1.
        for (int i = 0; i < l.labelsPerPage() && page * l.labelsPerPage() + i < job.labelCount(); ++i) {
            const int col = i % l.columns, row = i / l.columns;
            const QRect r(int((l.marginLeft + col * (l.labelWidth + l.gapX)) * px),
                          int((l.marginTop + row * (l.labelHeight + l.gapY)) * px), int(l.labelWidth * px),
                          int(l.labelHeight * px));
            // Label files are numbered across all pages with three digits, so a file's position in
            // the returned list is its label's position in the job.
            const QString file = QStringLiteral("%1-label%2.png").arg(prefix).arg(out.size(), 3, 10, QLatin1Char('0'));
            image.copy(r).save(file);
            out << file;
        }
    }
    return out;
}

QStringList LabelPrintingTest::decode(const QStringList& images)
{
    QStringList codes;
    for (const QString& image : images) {
        QProcess p;
        p.start(QStringLiteral(ZXING_READER), {"-1", "-norotate", image});
        // The output is read even after a failure or timeout; empty output becomes "<0 symbols>",
        // so the failure shows in the compared list instead of stopping the test.
        p.waitForFinished(60000);
        const QStringList found = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // "file "content"", one line per symbol found.
        if (found.size() != 1) {
            codes << QStringLiteral("<%1 symbols>").arg(found.size());
            continue;
        }
        const QString line = found.first();
        const qsizetype open = line.indexOf(QLatin1Char('"'));
        // Takes the text between the first and the last double quote of the line, so quotes inside
        // the content survive.
        codes << line.mid(open + 1, line.lastIndexOf(QLatin1Char('"')) - open - 1);
    }
    return codes;
}

QString LabelPrintingTest::pdfText(const QString& pdf, int page)
{
    QProcess p;
    // -f and -l limit extraction to the one page, and "-" sends the text to standard output.
    p.start(QStringLiteral(PDFTOTEXT), {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void LabelPrintingTest::everyLabelScansToItsCodeInOrder_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("dpi");
    // The rows mix roll and sheet layouts and copy counts that spill onto a second sheet (6 × 5 =
    // 30 labels against 24 per page, 9 × 5 = 45 against 40); the last row reads the small 4×10
    // cells at 203 dpi.
    QTest::newRow("40×30 roll at 203 dpi") << "单张 40×30" << 2 << 203;
    QTest::newRow("60×40 roll at 203 dpi") << "单张 60×40" << 1 << 203;
    QTest::newRow("A4 3×8 at 300 dpi") << "A4 3×8 (70×37)" << 6 << 300;
    QTest::newRow("A4 4×10 at 300 dpi") << "A4 4×10 (48.5×25.4)" << 9 << 300;
    QTest::newRow("A4 4×10 read at 203 dpi") << "A4 4×10 (48.5×25.4)" << 1 << 203;
}

void LabelPrintingTest::everyLabelScansToItsCodeInOrder()
{
    QFETCH(QString, layout);
    QFETCH(int, copies);
    QFETCH(int, dpi);
    // The numbers are out of their natural order, so the test shows that labels follow the
    // request; CP000005 scans as the shop code init gave it.
    const QStringList numbers = {"CP000004", "CP000001", "CP000005", "CP000002", "CP000003"};
    const LabelJob j = job(layout, lines(numbers, copies));
    // The data tag, with spaces turned into underscores, names the PDF, so each row keeps its own
    // file.
    const QString pdf = dir_.filePath(QStringLiteral("labels-%1.pdf").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    const Outcome written = writeLabelsPdf(j, pdf);
    QVERIFY2(written, qPrintable(written.message()));

    QStringList expected;
    for (const LabelLine& l : j.lines)
        for (int c = 0; c < l.copies; ++c) {
            // ZXing reads a UPC-A as the 12 digits, the others as printed.
            expected << l.product.barcode;
        }
    const QStringList images = labelImages(pdf, j, dpi);
    // Comparing counts first tells a missing or extra label apart from a misread one.
    QCOMPARE(images.size(), expected.size());
    QCOMPARE(decode(images), expected);

    // Each label's name and price are text in the PDF.
    for (int page = 1; page <= j.pageCount(); ++page) {
        const QString text = pdfText(pdf, page);
        const int first = (page - 1) * j.layout.labelsPerPage();
        for (int i = first; i < std::min(first + j.layout.labelsPerPage(), j.labelCount()); ++i) {
            // Every line has the same copy count, so label i belongs to line i / copies: with 6
            // copies, label 13 is the third product.
            const LabelProduct& p = j.lines.at(i / copies).product;
            QVERIFY2(text.contains(p.name), qPrintable(p.name + QStringLiteral(" not on page ") + QString::number(page)));
            QVERIFY2(text.contains(p.price.format()), qPrintable(p.price.format()));
        }
    }
}

void LabelPrintingTest::barsFallOnWholePrinterDots_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("203 dpi roll") << "单张 50×30";
    QTest::newRow("300 dpi sheet") << "A4 3×8 (70×37)";
}

void LabelPrintingTest::barsFallOnWholePrinterDots()
{
    // At the printer's own resolution a bar edge between two dots would be
    // smeared into grey columns; on whole dots every column is black or white.
    QFETCH(QString, layout);
    const LabelJob j = job(layout, lines({"CP000001"}));
    const QString pdf = dir_.filePath(QStringLiteral("dots.pdf"));
    QVERIFY(writeLabelsPdf(j, pdf));
    // Renders at the layout's own dpi, where one pixel is one printer dot.
    const QStringList images = labelImages(pdf, j, j.layout.dpi);
    QCOMPARE(images.size(), 1);
    const QImage label = QImage(images.first()).convertToFormat(QImage::Format_Grayscale8);
    // A row through the bars: many black and white changes, and the same
    // pattern a few dots above and below (text lines are not that tall).
    auto pattern = [&](int y) {
        // Turns a row into a string of '1' for dark and '0' for light pixels, with the threshold
        // at 128, so whole rows can be compared.
        QByteArray p(label.width(), '0');
        const uchar* line = label.constScanLine(y);
        for (int x = 0; x < label.width(); ++x)
            p[x] = line[x] < 128 ? '1' : '0';
        return p;
    };
    int bestRow = -1, bestEdges = 0;
    // The scan starts and stops 8 rows from the edges so that the rows 8 above and below exist,
    // and it ends at the first row that qualifies.
    for (int y = 8; y + 8 < label.height() && bestRow < 0; ++y) {
        const QByteArray here = pattern(y);
        int edges = 0;
        for (int x = 1; x < here.size(); ++x)
            edges += here[x] != here[x - 1];
        if (edges >= 59 && pattern(y - 8) == here && pattern(y + 8) == here)
            bestRow = y, bestEdges = edges;
    }
    QVERIFY(bestRow >= 0);
    QVERIFY2(bestEdges >= 59, qPrintable(QString::number(bestEdges))); // 30 bars of an EAN-13, both edges
    const uchar* line = label.constScanLine(bestRow);
    int grey = 0;
    for (int x = 0; x < label.width(); ++x)
        grey += line[x] > 40 && line[x] < 215;
    QCOMPARE(grey, 0);
}

void LabelPrintingTest::codesThatCannotBePrintedAreRefusedByName_data()
{
    QTest::addColumn<QString>("barcode");
    QTest::addColumn<QString>("message");
    // Each row breaks the second line's barcode in one way; the refusal must name the product or
    // the layout, so the user knows what to change.
    QTest::newRow("none") << "" << "产品“中性笔0.5黑”（CP000001）没有条形码";
    QTest::newRow("Chinese") << "笔001" << "产品“中性笔0.5黑”（CP000001）的条形码“笔001”无法打印成条码";
    QTest::newRow("too long for 40 mm") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123" << "太长，放不进“单张 40×30”";
}

void LabelPrintingTest::codesThatCannotBePrintedAreRefusedByName()
{
    QFETCH(QString, barcode);
    QFETCH(QString, message);
    QList<LabelLine> ls = lines({"CP000002", "CP000001"});
    // Only the in-memory copy changes; the database keeps the fixture's barcode.
    ls[1].product.barcode = barcode;
    const QString pdf = dir_.filePath(QStringLiteral("refused.pdf"));
    const Outcome written = writeLabelsPdf(job(QStringLiteral("单张 40×30"), ls), pdf);
    QVERIFY(!written);
    QVERIFY2(written.message().contains(message), qPrintable(written.message()));
    // A refused job leaves no PDF behind, not even a partial one.
    QVERIFY(!QFileInfo::exists(pdf));
}

QString LabelPrintingTest::runAdmin(const QStringList& args, int* rc, QString* err)
{
    const QString dataDir = dir_.path();
    // For a PostgreSQL run, the tool gets the test database's host, port, name and user in a
    // settings file in the data directory, so it reaches the same database as db_.
    if (testdb::wantsPostgres()) {
        const ConnectionSettings s = db_->settings();
        QSettings ini(QDir(dataDir).filePath(ConnectionSettings::settingsFileName()), QSettings::IniFormat);
        ini.setValue(QStringLiteral("database/engine"), QStringLiteral("postgresql"));
        ini.setValue(QStringLiteral("database/host"), s.host);
        ini.setValue(QStringLiteral("database/port"), s.port);
        ini.setValue(QStringLiteral("database/name"), s.databaseName);
        ini.setValue(QStringLiteral("database/user"), s.user);
    }
    QProcess p;
    p.start(QStringLiteral(CHENGYAN_ADMIN), QStringList{"labels", "--data-dir", dataDir} + args);
    // Closing stdin means any read by the tool sees end of input at once instead of blocking until
    // the timeout.
    p.closeWriteChannel();
    // On a timeout, rc is -1 and err keeps whatever the caller set; a crash also gives -1, so only
    // a normal exit reports its own code.
    if (!p.waitForFinished(120000)) {
        *rc = -1;
        return {};
    }
    *rc = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

void LabelPrintingTest::commandLineWritesAndRecordsTheLabels()
{
    int rc = 0;
    QString err;
    const QString list = runAdmin({"--list-layouts"}, &rc, &err);
    QCOMPARE(rc, 0);
    for (const LabelLayout& l : loadLayouts(*db_))
        QVERIFY2(list.contains(l.name), qPrintable(list));
    // The first listed layout is the default and carries the default marker.
    QVERIFY(list.section(QLatin1Char('\n'), 0, 0).endsWith(QStringLiteral("默认")));

    const QString pdf = dir_.filePath(QStringLiteral("cli.pdf"));
    // Category T000002 holds four products; two copies each gives 8 labels, which fit on one
    // 40-label A4 page.
    const QString out = runAdmin({"--category", "T000002", "--copies", "2", "--layout", "A4 4×10 (48.5×25.4)", "--output", pdf},
                                 &rc, &err);
    QVERIFY2(rc == 0, qPrintable(err));
    QVERIFY2(out.contains(QStringLiteral("4 个产品，8 张标签，1 页")), qPrintable(out));
    // There is one record per product, not per label: 4 rows with Copies = 2, attributed to the
    // tool.
    QCOMPARE(testdb::count(*db_, "LabelPrint", "Copies = 2 AND PrintedBy = 'chengyan-admin'"), 4);

    // The same pages as the window's.
    const LabelJob j = job(QStringLiteral("A4 4×10 (48.5×25.4)"), lines({"CP000001", "CP000002", "CP000003", "CP000004"}, 2));
    QCOMPARE(decode(labelImages(pdf, j, 300)),
             (QStringList{"6901234567892", "6901234567892", "96385074", "96385074", "036000291452", "036000291452",
                          "WJ-2024-A", "WJ-2024-A"}));

    // A new price makes the tag stale; --stale prints just that one.
    labelsfixture::setPrice(*db_, "CP000002", "13.50");
    const QString stale = dir_.filePath(QStringLiteral("stale.pdf"));
    QVERIFY2(runAdmin({"--stale", "--output", stale}, &rc, &err).contains(QStringLiteral("1 个产品")), qPrintable(err));
    QVERIFY(pdfText(stale, 1).contains(QStringLiteral("￥13.50")));
    // Printing with --stale records the new price, so nothing is stale afterwards.
    QVERIFY(staleProducts(*db_, false).isEmpty());
}

void LabelPrintingTest::commandLineRefusesAnUnknownProductAndWritesNothing()
{
    int rc = 0;
    QString err;
    const QString pdf = dir_.filePath(QStringLiteral("none.pdf"));
    // One unknown number fails the whole run with exit code 1, with no PDF and no print record.
    runAdmin({"--products", "CP000001,CP999999", "--output", pdf}, &rc, &err);
    QCOMPARE(rc, 1);
    QVERIFY2(err.contains(QStringLiteral("CP999999")), qPrintable(err));
    QVERIFY(!QFileInfo::exists(pdf));
    QCOMPARE(testdb::count(*db_, "LabelPrint"), 0);

    // The test expects exit code 2 for an option combination or a copy count the tool rejects, and
    // 1 again for an unknown layout name, still with no file written.
    runAdmin({"--products", "CP000001", "--stale", "--output", pdf}, &rc, &err);
    QCOMPARE(rc, 2);
    runAdmin({"--products", "CP000001", "--copies", "0", "--output", pdf}, &rc, &err);
    QCOMPARE(rc, 2);
    runAdmin({"--products", "CP000001", "--layout", "没有这个", "--output", pdf}, &rc, &err);
    QCOMPARE(rc, 1);
    QVERIFY(err.contains(QStringLiteral("没有名为“没有这个”的标签版式")));
    QVERIFY(!QFileInfo::exists(pdf));
}

namespace {

// The graphics of a ZPL job as the label printer prints them, one image per
// ~DG block: rows of hex digits (a 1 bit is a burnt dot) in ZPL's
// compression, where G–Y and g–z repeat the next digit 1–19 and 20–400
// times, ',' ends a row with zeros, '!' ends it with ones and ':' repeats
// the row above.
QList<QImage> zplGraphics(const QByteArray& zpl)
{
    QList<QImage> out;
    // Walks every ~DG block; one block with a bad header, or with rows that do not add up to its
    // height, turns the whole result into an empty list.
    for (qsizetype at = zpl.indexOf("~DG"); at >= 0; at = zpl.indexOf("~DG", at + 1)) {
        // A ~DG header is name, total bytes and bytes per row, separated by commas; the row data
        // starts after the third comma.
        const qsizetype c1 = zpl.indexOf(',', at), c2 = zpl.indexOf(',', c1 + 1), c3 = zpl.indexOf(',', c2 + 1);
        const int total = zpl.mid(c1 + 1, c2 - c1 - 1).toInt();
        const int widthBytes = zpl.mid(c2 + 1, c3 - c2 - 1).toInt();
        if (c3 < 0 || widthBytes <= 0 || total % widthBytes != 0)
            return {};
        const int digits = widthBytes * 2;
        // The height is total / widthBytes: 9600 bytes at 40 per row give a 320 × 240 image. The
        // image starts white, and only 1 bits are blackened.
        QImage image(widthBytes * 8, total / widthBytes, QImage::Format_Grayscale8);
        image.fill(255);
        QByteArray row, previous;
        int y = 0, repeat = 0;
        auto endRow = [&](char fill) {
            // Pads a short row with the given digit and cuts a long one, so every row has exactly
            // digits hex digits.
            row = row.leftJustified(digits, fill, true);
            for (int x = 0; x < image.width() && y < image.height(); ++x) {
                const char d = row.at(x / 4);
                // Turns a hex digit into its value, lower-casing A–F with | 0x20. Each digit
                // covers four pixels, most significant bit leftmost, so 'C' (1100) blackens the
                // first two.
                const int nibble = d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10;
                if (nibble & (8 >> (x % 4)))
                    image.setPixel(x, y, qRgb(0, 0, 0));
            }
            previous = row;
            row.clear();
            ++y;
        };
        // The data ends at the next ^ or ~ command; characters such as line breaks match no branch
        // and are ignored.
        for (qsizetype i = c3 + 1; i < zpl.size() && zpl[i] != '^' && zpl[i] != '~'; ++i) {
            const char c = zpl[i];
            // Repeat letters add up: 'g' then 'I' is 20 + 3, so "gI0" gives 23 zeros.
            if (c >= 'G' && c <= 'Y')
                repeat += c - 'G' + 1;
            else if (c >= 'g' && c <= 'z')
                repeat += (c - 'g' + 1) * 20;
            else if (std::isxdigit(static_cast<unsigned char>(c))) {
                row.append(QByteArray(std::max(repeat, 1), c));
                repeat = 0;
                // A row that reaches full width ends without an explicit terminator.
                if (row.size() >= digits)
                    endRow('0');
            } else if (c == ',' || c == '!')
                endRow(c == ',' ? '0' : 'F');
            else if (c == ':') {
                // ':' repeats the previous row as it was completed, padding included.
                row = previous;
                endRow('0');
            }
        }
        if (y != image.height())
            return {};
        out << image;
    }
    return out;
}

} // namespace

void LabelPrintingTest::aThermalLabelPrinterThroughCupsPrintsScannableLabels()
{
    // scripts/test.sh starts a throw-away cupsd with a queue for a 203 dpi
    // Zebra label printer (CUPS's own driver) whose device is a file.
    const QString queue = qEnvironmentVariable("CHENGYAN_TEST_CUPS_LABEL_QUEUE");
    const QString output = qEnvironmentVariable("CHENGYAN_TEST_CUPS_LABEL_OUTPUT");
    if (queue.isEmpty() || output.isEmpty()) {
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("no CUPS test server on CI");
        QSKIP("no CUPS test server (CHENGYAN_TEST_CUPS_LABEL_QUEUE)");
    }
    // The runs on both engines share the queue's one output file.
    QLockFile lock(output + QStringLiteral(".lock"));
    // Waits up to three minutes for another run's lock, and treats a lock older than that as
    // stale.
    lock.setStaleLockTime(180000);
    QVERIFY(lock.tryLock(180000));
    // Removing the earlier output means only this job's graphics are parsed.
    QFile::remove(output);

    DataModule dm(*db_);
    dm.login().UserName = QStringLiteral("李四");
    // The manager category lets the window print; the user name is what the print records are
    // checked against.
    dm.login().UserCategory = LoginContext::ManagerCategory;
    // Lines out of order, with two copies of CP000001, give five labels in a known sequence; no
    // layout is named, so the window picks the default 40×30.
    LabelWindow w(dm, {{"CP000004", 1}, {"CP000001", 2}, {"CP000005", 1}, {"CP000003", 1}});
    QCOMPARE(w.job().layout.name, QStringLiteral("单张 40×30"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue);
    QVERIFY2(printer.isValid(), qPrintable(queue));
    // Full-page mode puts the drawing origin at the paper corner instead of inside the driver's
    // margins.
    printer.setFullPage(true);
    const Outcome printed = w.printOn(printer);
    QVERIFY2(printed, qPrintable(printed.message()));
    QCOMPARE(testdb::count(*db_, "LabelPrint", "PrintedBy = '李四'"), 4);

    // One graphic per label, of the label's size in the printer's dots.
    QList<QImage> labels;
    // Polls for up to a minute because the spooler writes the file later; a half-written file
    // fails to parse or yields fewer than five graphics, so polling goes on.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QFile f(output);
            labels = f.open(QIODevice::ReadOnly) ? zplGraphics(f.readAll()) : QList<QImage>();
            return labels.size() == 5;
        }(),
        60000);
    QStringList images;
    for (const QImage& label : labels) {
        QCOMPARE(label.size(), QSize(320, 240)); // 40×30 mm at 203 dpi
        images << dir_.filePath(QStringLiteral("zpl-%1.png").arg(images.size()));
        QVERIFY(label.save(images.last()));
    }
    // The order matches the window's lines; CP000005 decodes to the shop code init generated.
    QCOMPARE(decode(images), (QStringList{"WJ-2024-A", "6901234567892", "6901234567892",
                                          masterdata::shopCodeFor(QStringLiteral("CP000005")), "036000291452"}));
}

CHENGYAN_DB_GUI_TEST_MAIN(LabelPrintingTest)
#include "test_label_printing.moc"
