/*
 * Exports a table source into one of five file formats: tab-separated text, CSV, HTML, RTF and an
 * .xlsx workbook. A Shape picks the visible columns, turns each row into cell texts and tallies
 * the rounded values those cells show, so that the footer written after the last row can replace
 * the list's exact sums with the sums of the shown values. The four text formats stream into a
 * QSaveFile, which replaces the target only on commit. The workbook is built by libxlsxwriter in a
 * temporary file beside the target and renamed over it at the end. exportTable checks the path,
 * picks the writer and turns an exception thrown while the source is read into a failure.
 */
#include "kit/table_export.h"

#include "data/money.h"
#include "kit/cell_text.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <xlsxwriter.h>

namespace kit {

namespace {

// One entry of the format table: the extension that withExportExtension appends and the filter
// text that exportFormatOfFilter matches against.
struct FormatInfo {
    ExportFormat format;
    const char* extension;
    const char* filter;
};

// The filter texts of the save dialog; the workbook is a real .xlsx.
const FormatInfo formats[] = {
    {ExportFormat::Text, "txt", "文本文件(*.TXT)"},
    {ExportFormat::Html, "htm", "网页文件(*HTM)"},
    {ExportFormat::Rtf, "rtf", "WORD 文件(*.RTF)"},
    {ExportFormat::Excel, "xlsx", "EXCEL 文件(*.XLSX)"},
    {ExportFormat::Csv, "csv", "CSV 文件(*.CSV)"},
};

// Searches the five entries in order; a format value missing from the table falls back to the
// fourth entry, the workbook.
const FormatInfo& infoOf(ExportFormat format)
{
    for (const FormatInfo& f : formats)
        if (f.format == format)
            return f;
    return formats[3];
}

// Only the built-in integer and floating-point types count, so a number held as a string or as a
// Money value is not a number here; callers test holdsMoney separately.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A quantity as the grid rounds it.
double shownQuantity(const ColumnSpec& c, double d)
{
    // Only Number columns keep decimals, and a negative count is clamped to zero; every other kind
    // rounds to a whole value. Example: 3.14159 with 2 decimals gives scale 100 and 314/100 =
    // 3.14; 2.6 in an Integer column gives 3.
    const double scale = std::pow(10.0, c.kind == ColumnSpec::Kind::Number ? qMax(0, c.decimals) : 0);
    return std::round(d * scale) / scale;
}

// "合计:" becomes "合计(各行显示值之和):".
QString shownSumCaption(const QString& caption)
{
    // Both the ASCII colon and the full-width colon U+FF1A are recognised, and whichever one ends
    // the caption moves behind the inserted note; a caption without a colon ends with an ASCII
    // one.
    QString base = caption;
    QString colon = QStringLiteral(":");
    if (base.endsWith(QLatin1Char(':')) || base.endsWith(QChar(0xFF1A))) {
        colon = base.right(1);
        base.chop(1);
    }
    return base + QStringLiteral("(各行显示值之和)") + colon;
}

// The shown columns of a source and how to pick their values from a row.
// Every writer passes each row through tally(), so that a sum in the footer
// is the sum of the rounded values the rows show: a spreadsheet adding up
// the column gets the footer's figure.
struct Shape {
    QList<ColumnSpec> columns;
    // Index of each visible column in a source row; columns, moneyShown and numberShown all share
    // this indexing.
    QList<int> positions;
    // Running sums of the shown values per column, filled by tally() as rows pass; they start at
    // default values.
    QList<Money> moneyShown;
    QList<double> numberShown;

    explicit Shape(const TableSource& source)
    {
        const QList<ColumnSpec> all = source.columns();
        positions = visibleColumns(all);
        for (int p : positions)
            columns << all[p];
        moneyShown.resize(columns.size());
        numberShown.resize(columns.size());
    }
    QVariant value(const QVariantList& row, int i) const
    {
        const int p = positions[i];
        // A row shorter than the column list yields an invalid QVariant, which every caller treats
        // as an empty cell.
        return p < row.size() ? row[p] : QVariant();
    }
    bool isMoney(int i, const QVariant& v) const
    {
        // A value counts as money when it holds a Money, or when its column is a Money column and
        // the value is a plain number.
        return holdsMoney(v) || (columns[i].kind == ColumnSpec::Kind::Money && isNumber(v));
    }
    // Must run exactly once per row: texts(), plainTexts() and SheetWriter::values() each call it,
    // so using two of them on one row would double the sums. Example: two cells of 1.004 in a
    // Number column with 2 decimals tally 2.00, while the exact sum 2.008 shows as 2.01.
    void tally(const QVariantList& row)
    {
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = value(row, i);
            if (v.isNull() || !v.isValid())
                continue;
            if (isMoney(i, v))
                moneyShown[i] += moneyOf(v).roundedToFen();
            else if (isNumber(v) && columns[i].kind != ColumnSpec::Kind::Text)
                numberShown[i] += shownQuantity(columns[i], v.toDouble());
        }
    }
    QStringList texts(const QVariantList& row)
    {
        // Tallies before formatting, so the footer read after the last row covers every row passed
        // here.
        tally(row);
        QStringList out;
        for (int i = 0; i < columns.size(); ++i)
            out << cellText(columns[i], value(row, i));
        return out;
    }
    // Money as a plain number ("113477.30"): what a spreadsheet or a script
    // reads as a number.
    QStringList plainTexts(const QVariantList& row)
    {
        tally(row);
        QStringList out;
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = value(row, i);
            // Columns that are not money still go through cellText, exactly as texts() writes
            // them.
            out << (isMoney(i, v) ? moneyOf(v).roundedToFen().toFixed2() : cellText(columns[i], v));
        }
        return out;
    }
    // The footer over the rows tallied so far; empty when there is none.
    // A column sum becomes the sum of the shown values; where that differs
    // from the list's exact sum, its caption says so.
    QList<FooterCell> footer(const TableSource& source) const
    {
        // footerCells() is indexed by source position, not by visible column; a visible column
        // past the end of that list gets an empty cell.
        const QList<FooterCell> all = source.footerCells();
        QList<FooterCell> out;
        bool any = false;
        for (int i = 0; i < columns.size(); ++i) {
            FooterCell cell = positions[i] < all.size() ? all[positions[i]] : FooterCell{};
            // For a money sum, the exact sum rounded to fen is compared with the tallied sum; when
            // they differ the caption gains its note, and the tallied sum always becomes the
            // value.
            if (cell.sum && holdsMoney(cell.value)) {
                if (cell.value.value<Money>().roundedToFen() != moneyShown[i])
                    cell.caption = shownSumCaption(cell.caption);
                cell.value = QVariant::fromValue(moneyShown[i]);
            } else if (cell.sum && isNumber(cell.value) && columns[i].kind != ColumnSpec::Kind::Text) {
                // Both sides are rounded to the column's shown precision before comparing, so a
                // difference hidden by the shown decimals leaves the caption alone.
                if (shownQuantity(columns[i], cell.value.toDouble()) != shownQuantity(columns[i], numberShown[i]))
                    cell.caption = shownSumCaption(cell.caption);
                cell.value = shownQuantity(columns[i], numberShown[i]);
                // In an Integer column the sum is replaced by a whole qlonglong from qRound64.
                if (columns[i].kind == ColumnSpec::Kind::Integer)
                    cell.value = QVariant::fromValue<qlonglong>(qRound64(numberShown[i]));
            }
            // The footer exists only if some cell has a caption or a value; otherwise the empty
            // list tells every writer to skip the footer entirely.
            any = any || !cell.caption.isEmpty() || (cell.value.isValid() && !cell.value.isNull());
            out << cell;
        }
        return any ? out : QList<FooterCell>();
    }
    QString valueText(int i, const QVariant& v, bool plain) const
    {
        // plain writes money as a two-decimal number, as in the CSV; otherwise Money::format()
        // gives the grid's form. Values other than money go through footerText.
        if (!v.isValid() || v.isNull())
            return {};
        if (holdsMoney(v))
            return plain ? v.value<Money>().roundedToFen().toFixed2() : v.value<Money>().format();
        return footerText(columns[i], v);
    }
    // The footer as the grid shows it: caption and value in one cell.
    QStringList footerTexts(const QList<FooterCell>& cells) const
    {
        QStringList out;
        for (int i = 0; i < cells.size(); ++i)
            out << cells[i].caption + valueText(i, cells[i].value, false);
        return out;
    }
    // One flattened title per column, for the writers whose header is a single row.
    QStringList flatTitles() const
    {
        QStringList out;
        for (const ColumnSpec& c : columns)
            out << flatTitle(c.title);
        return out;
    }
};

// Whether a footer puts a caption and a number into one cell: the files
// meant for spreadsheets then give the captions a line of their own above
// the numbers.
bool captionsApart(const QList<FooterCell>& cells)
{
    // True as soon as one cell holds both a caption and a non-null value.
    for (const FooterCell& c : cells)
        if (!c.caption.isEmpty() && c.value.isValid() && !c.value.isNull())
            return true;
    return false;
}

QString cantWrite(const QString& path, const QString& reason)
{
    // The path appears with native separators in every write failure message.
    return QStringLiteral("无法写入文件 \"%1\"：%2").arg(QDir::toNativeSeparators(path), reason);
}

// ---- plain text: tab-separated lines --------------------------------------

QString textField(const QString& text)
{
    QString s = text;
    // A tab or line break inside a value would shift the columns.
    for (QChar& c : s)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return s;
}

// Titles, every row and the footer as delimited lines.
void writeDelimited(QIODevice& out, Shape& shape, const TableSource& source, QChar separator,
                    QString (*field)(const QString&), bool plain)
{
    // Each field passes through the format's escaping function; the fields are joined by the
    // separator, and every line ends in CRLF and is written as UTF-8.
    auto line = [&](const QStringList& fields) {
        QStringList cells;
        for (const QString& f : fields)
            cells << field(f);
        out.write((cells.join(separator) + QStringLiteral("\r\n")).toUtf8());
    };
    line(shape.flatTitles());
    // Returning true asks the source for the next row, so every row is written.
    source.forEachRow([&](const QVariantList& row) {
        line(plain ? shape.plainTexts(row) : shape.texts(row));
        return true;
    });
    // Read only after forEachRow has finished, since the sums come from the tally of the rows just
    // written.
    const QList<FooterCell> footer = shape.footer(source);
    if (footer.isEmpty())
        return;
    // The text file keeps the grid's look: a single footer line with caption and value joined in
    // each cell.
    if (!plain) {
        line(shape.footerTexts(footer));
        return;
    }
    // For the CSV, numbers must stand alone. When some cell has both a caption and a value, all
    // captions get a line above the values; otherwise no cell has both, so a caption simply takes
    // the place of its missing value on one line.
    const bool apart = captionsApart(footer);
    QStringList captions, values;
    for (int i = 0; i < footer.size(); ++i) {
        const QString value = shape.valueText(i, footer[i].value, true);
        captions << footer[i].caption;
        values << (apart || footer[i].caption.isEmpty() ? value : footer[i].caption);
    }
    if (apart)
        line(captions);
    line(values);
}

void writeText(QIODevice& out, Shape& shape, const TableSource& source)
{
    // Tab-separated, with tabs and line breaks inside values blanked by textField and money in its
    // display form.
    writeDelimited(out, shape, source, QLatin1Char('\t'), textField, false);
}

// ---- CSV (RFC 4180), UTF-8 with a byte-order mark ---------------------------

QString csvField(const QString& s)
{
    // A field is quoted only if it holds a comma, a quote, CR or LF, and inner quotes are doubled:
    // a"b,c becomes "a""b,c".
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (QChar c : s)
        quote = quote || special.contains(c);
    if (!quote)
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void writeCsv(QIODevice& out, Shape& shape, const TableSource& source)
{
    // The UTF-8 byte-order mark goes before the title line; plain mode then writes money as bare
    // numbers.
    out.write("\xEF\xBB\xBF");
    writeDelimited(out, shape, source, QLatin1Char(','), csvField, true);
}

// ---- HTML -----------------------------------------------------------------

QString htmlText(const QString& s)
{
    // Escaping comes first so that the inserted <br> tags stay markup; CRLF is replaced before a
    // lone LF so that it becomes one <br> and leaves no stray CR.
    QString h = s.toHtmlEscaped();
    h.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    h.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return h;
}

void writeHtml(QIODevice& out, Shape& shape, const TableSource& source, const QString& title)
{
    // The page title is the file's base name, escaped like every cell.
    QString head = QStringLiteral(
                       "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                       "<style>table{border-collapse:collapse}th,td{border:1px solid #888;padding:2px 6px}"
                       "th{background:#eee}td.n{text-align:right}tfoot td{font-weight:bold}</style>\n"
                       "</head>\n<body>\n<table>\n<thead>\n")
                       .arg(htmlText(title));
    // titleRows may give several header rows; a cell spanning columns or rows gets colspan or
    // rowspan.
    for (const QList<TitleCell>& row : titleRows(shape.columns)) {
        head += QStringLiteral("<tr>");
        for (const TitleCell& cell : row) {
            head += QStringLiteral("<th");
            if (cell.span > 1)
                head += QStringLiteral(" colspan=\"%1\"").arg(cell.span);
            if (cell.rows > 1)
                head += QStringLiteral(" rowspan=\"%1\"").arg(cell.rows);
            head += QLatin1Char('>') + htmlText(cell.text) + QStringLiteral("</th>");
        }
        head += QStringLiteral("</tr>\n");
    }
    head += QStringLiteral("</thead>\n<tbody>\n");
    out.write(head.toUtf8());

    auto line = [&](const QStringList& texts) {
        QString tr = QStringLiteral("<tr>");
        for (int i = 0; i < texts.size(); ++i) {
            // Numeric kinds get the right-aligned class; the footer goes through the same lambda,
            // so its cells line up with their columns.
            tr += isNumeric(shape.columns[i].kind) ? QStringLiteral("<td class=\"n\">") : QStringLiteral("<td>");
            tr += htmlText(texts[i]) + QStringLiteral("</td>");
        }
        out.write((tr + QStringLiteral("</tr>\n")).toUtf8());
    };
    source.forEachRow([&](const QVariantList& row) {
        line(shape.texts(row));
        return true;
    });
    out.write("</tbody>\n");
    const QList<FooterCell> cells = shape.footer(source);
    // The tfoot section is written only when Shape::footer() found something to show.
    const QStringList footer = cells.isEmpty() ? QStringList() : shape.footerTexts(cells);
    if (!footer.isEmpty()) {
        out.write("<tfoot>\n");
        line(footer);
        out.write("</tfoot>\n");
    }
    out.write("</table>\n</body>\n</html>\n");
}

// ---- RTF: one table, text as Unicode escapes ---------------------------------

QByteArray rtfText(const QString& s)
{
    QByteArray r;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            r += '\\';
            r += char(u);
        } else if (u == '\n') {
            r += "\\line ";
        } else if (u == '\r') {
            continue;
        } else if (u == '\t') {
            r += "\\tab ";
        } else if (u >= 0x20 && u < 0x7f) {
            r += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            // \uN takes a signed 16-bit number; "?" stands in for readers
            // without Unicode.
            r += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return r;
}

// The base width in character units depends on the kind, raised to twice the title length plus
// one, at 110 twips per unit. Example: a Money column titled with 4 characters gets max(14, 9) =
// 14 units, 1540 twips; with 8 characters, max(14, 17) = 17 units, 1870 twips.
int rtfWidth(const ColumnSpec& c)
{
    // Twips; a line of the grid rarely needs more than these.
    const int titleChars = int(flatTitle(c.title).size());
    int chars = 10;
    switch (c.kind) {
    case ColumnSpec::Kind::Money:
        chars = 14;
        break;
    case ColumnSpec::Kind::Date:
        chars = 11;
        break;
    case ColumnSpec::Kind::Integer:
    case ColumnSpec::Kind::Number:
        chars = 9;
        break;
    case ColumnSpec::Kind::Text:
        chars = 14;
        break;
    }
    return qMax(chars, titleChars * 2 + 1) * 110;
}

void writeRtf(QIODevice& out, Shape& shape, const TableSource& source)
{
    out.write("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1"
              "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset0 Arial;}}\n"
              "\\viewkind4\\f0\\fs20\n");
    // The same row definition opens every row. \cellx takes each cell's right edge, so the widths
    // are summed as the columns are added.
    QByteArray rowDef = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (const ColumnSpec& c : shape.columns) {
        right += rtfWidth(c);
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                  "\\clbrdrr\\brdrs\\brdrw10\\cellx"
                  + QByteArray::number(right);
    }
    rowDef += '\n';
    auto line = [&](const QStringList& texts, bool bold) {
        QByteArray r = rowDef;
        for (int i = 0; i < texts.size(); ++i) {
            r += "\\pard\\intbl";
            // Bold rows, the titles and the footer, are left-aligned; only data cells of numeric
            // columns align right.
            r += isNumeric(shape.columns[i].kind) && !bold ? "\\qr " : "\\ql ";
            if (bold)
                r += "{\\b " + rtfText(texts[i]) + '}';
            else
                r += rtfText(texts[i]);
            r += "\\cell\n";
        }
        r += "\\row\n";
        out.write(r);
    };
    line(shape.flatTitles(), true);
    source.forEachRow([&](const QVariantList& row) {
        line(shape.texts(row), false);
        return true;
    });
    const QList<FooterCell> cells = shape.footer(source);
    const QStringList footer = cells.isEmpty() ? QStringList() : shape.footerTexts(cells);
    if (!footer.isEmpty())
        line(footer, true);
    // A paragraph outside the table ends it before the document group closes.
    out.write("\\pard\\par\n}\n");
}

Outcome writeTextFormat(const TableSource& source, ExportFormat format, const QString& path)
{
    // The shape is built before the file opens; QSaveFile writes elsewhere and replaces the target
    // only at commit, so an earlier return leaves an existing file as it was.
    Shape shape(source);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Outcome::failure(cantWrite(path, file.errorString()));
    switch (format) {
    case ExportFormat::Text:
        writeText(file, shape, source);
        break;
    case ExportFormat::Html:
        writeHtml(file, shape, source, QFileInfo(path).completeBaseName());
        break;
    case ExportFormat::Rtf:
        writeRtf(file, shape, source);
        break;
    case ExportFormat::Csv:
        writeCsv(file, shape, source);
        break;
    case ExportFormat::Excel:
        break;
    }
    // commit() also reports a write that failed while the rows were written.
    if (!file.commit())
        return Outcome::failure(cantWrite(path, file.errorString()));
    return Outcome::success();
}

// ---- Excel workbook -----------------------------------------------------------

QByteArray xlsxText(const QString& s)
{
    // XML cannot carry most control characters, and a cell holds at most
    // 32767 characters.
    QString clean;
    // Control characters other than tab and line feed are dropped, CR among them.
    clean.reserve(s.size());
    for (QChar c : s)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n'))
            clean += c;
    constexpr qsizetype cellLimit = 32767;
    if (clean.size() > cellLimit)
        clean.truncate(clean.at(cellLimit - 1).isHighSurrogate() ? cellLimit - 1 : cellLimit);
    return clean.toUtf8();
}

// Owns the libxlsxwriter workbook: the destructor frees it unless close() has already handed it
// over.
class Workbook {
public:
    explicit Workbook(const QByteArray& file)
    {
        lxw_workbook_options options{};
        // In constant-memory mode the library writes each row as it is finished, which is why
        // every writer here goes strictly row by row, top to bottom.
        options.constant_memory = LXW_TRUE;
        options.tmpdir = nullptr;
        options.use_zip64 = LXW_FALSE;
        wb_ = workbook_new_opt(file.constData(), &options);
    }
    ~Workbook()
    {
        if (wb_)
            lxw_workbook_free(wb_);
    }
    lxw_workbook* get() const { return wb_; }
    // workbook_close writes the file and releases the workbook, so wb_ is cleared first to keep
    // the destructor from freeing it again.
    lxw_error close()
    {
        lxw_workbook* wb = wb_;
        wb_ = nullptr;
        return workbook_close(wb);
    }

private:
    lxw_workbook* wb_ = nullptr;
};

class SheetWriter {
public:
    // Formats are created once per workbook. Each Number column gets its own code with as many
    // zeros as decimals, e.g. "0.000" for 3 and "0" for none; other kinds store null so that
    // numberFormats_ stays indexed like the columns.
    SheetWriter(lxw_workbook* wb, lxw_worksheet* ws, Shape& shape) : ws_(ws), shape_(shape)
    {
        bold_ = workbook_add_format(wb);
        format_set_bold(bold_);
        format_set_align(bold_, LXW_ALIGN_CENTER);
        format_set_align(bold_, LXW_ALIGN_VERTICAL_CENTER);
        money_ = workbook_add_format(wb);
        format_set_num_format(money_, "\"￥\"#,##0.00");
        moneyBold_ = workbook_add_format(wb);
        format_set_num_format(moneyBold_, "\"￥\"#,##0.00");
        format_set_bold(moneyBold_);
        date_ = workbook_add_format(wb);
        format_set_num_format(date_, "yyyy-mm-dd");
        plainBold_ = workbook_add_format(wb);
        format_set_bold(plainBold_);
        wrap_ = workbook_add_format(wb);
        format_set_text_wrap(wrap_);
        for (const ColumnSpec& c : shape.columns) {
            lxw_format* f = nullptr;
            if (c.kind == ColumnSpec::Kind::Number) {
                f = workbook_add_format(wb);
                const QByteArray code = c.decimals > 0 ? "0." + QByteArray(c.decimals, '0') : QByteArray("0");
                format_set_num_format(f, code.constData());
            }
            numberFormats_ << f;
            widths_ << 0;
        }
    }

    // Titles are written bold, row by row. Only cells spanning a single column note a width, so a
    // spanning heading does not widen its first column, and the panes freeze below the last title
    // row.
    lxw_error titles()
    {
        const QList<QList<TitleCell>> rows = titleRows(shape_.columns);
        for (const QList<TitleCell>& cells : rows) {
            for (const TitleCell& cell : cells) {
                if (lxw_error e = string(row_, cell.first, cell.text, bold_))
                    return e;
                if (cell.span == 1)
                    noteWidth(cell.first, cell.text);
            }
            ++row_;
        }
        worksheet_freeze_panes(ws_, lxw_row_t(row_), 0);
        return LXW_NO_ERROR;
    }

    lxw_error values(const QVariantList& row)
    {
        // This writer bypasses Shape::texts(), so it must tally each row itself.
        shape_.tally(row);
        for (int i = 0; i < shape_.columns.size(); ++i)
            if (lxw_error e = cell(i, shape_.value(row, i), false))
                return e;
        ++row_;
        return LXW_NO_ERROR;
    }

    // Rows the footer takes: captions beside numbers get a row of their own.
    static int footerRows(const QList<FooterCell>& cells)
    {
        // No footer takes no row; captions beside values take two rows, otherwise one.
        return cells.isEmpty() ? 0 : captionsApart(cells) ? 2 : 1;
    }

    lxw_error footer(const QList<FooterCell>& cells)
    {
        // When apart, the captions go in their own bold row first; then the value row follows,
        // where a cell with a caption and no value shows its caption only when the captions were
        // not given their own row.
        const bool apart = captionsApart(cells);
        if (apart) {
            for (int i = 0; i < cells.size(); ++i) {
                if (cells[i].caption.isEmpty())
                    continue;
                noteWidth(i, cells[i].caption);
                if (lxw_error e = string(row_, i, cells[i].caption, plainBold_))
                    return e;
            }
            ++row_;
        }
        for (int i = 0; i < cells.size(); ++i) {
            const QVariant& v = cells[i].value;
            lxw_error e = LXW_NO_ERROR;
            if (v.isValid() && !v.isNull())
                e = cell(i, v, true);
            else if (!apart && !cells[i].caption.isEmpty())
                e = cell(i, cells[i].caption, true);
            if (e)
                return e;
        }
        ++row_;
        return LXW_NO_ERROR;
    }

    void setWidths()
    {
        // Each width is the longest noted text plus 2, kept between 6 and 60 units.
        for (int i = 0; i < widths_.size(); ++i)
            worksheet_set_column(ws_, lxw_col_t(i), lxw_col_t(i), qBound(6, widths_[i] + 2, 60), nullptr);
    }

    // row_ counts the rows already written, so the sheet is full once it reaches LXW_ROW_MAX;
    // fits() checks that the footer's rows still fit.
    bool full() const { return row_ >= int(LXW_ROW_MAX); }
    bool fits(int rows) const { return row_ + rows <= int(LXW_ROW_MAX); }

private:
    // Each cell goes to the first case that matches: money, then a data date, then a number, then
    // text. A null or invalid value leaves the cell empty.
    lxw_error cell(int i, const QVariant& v, bool isFooter)
    {
        const ColumnSpec& c = shape_.columns[i];
        if (!v.isValid() || v.isNull())
            return LXW_NO_ERROR;
        const lxw_col_t col = lxw_col_t(i);
        // In the footer a plain number in a Money column is not treated as money; money sums reach
        // it as Money values from Shape::footer().
        if (holdsMoney(v) || (c.kind == ColumnSpec::Kind::Money && !isFooter && isNumber(v))) {
            // The amount as the grid rounds it, so that a sum over the column
            // is the footer's.
            const Money shown = moneyOf(v).roundedToFen();
            noteWidth(i, shown.format());
            return worksheet_write_number(ws_, lxw_row_t(row_), col, shown.toDouble(), isFooter ? moneyBold_ : money_);
        }
        // The date is written as a real date only when cellText gives yyyy-MM-dd; otherwise the
        // cell falls through to the later cases.
        if (!isFooter && c.kind == ColumnSpec::Kind::Date) {
            const QString text = cellText(c, v);
            const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
            if (d.isValid()) {
                lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0.0};
                noteWidth(i, text);
                return worksheet_write_datetime(ws_, lxw_row_t(row_), col, &dt, date_);
            }
        }
        if ((c.kind == ColumnSpec::Kind::Integer || c.kind == ColumnSpec::Kind::Number || isFooter) && isNumber(v)) {
            const QString shown = cellText(c, v);
            noteWidth(i, shown);
            // Whole quantities read "12" as on screen; General shows them so.
            lxw_format* f = c.kind == ColumnSpec::Kind::Number && shown.contains(QLatin1Char('.')) ? numberFormats_[i]
                                                                                                : nullptr;
            // A footer's figure comes rounded already (an average keeps its decimals).
            const double number = isFooter ? v.toDouble() : shownQuantity(c, v.toDouble());
            return worksheet_write_number(ws_, lxw_row_t(row_), col, number, isFooter ? plainBold_ : f);
        }
        // The text fallback: a multi-line data cell gets the wrap format, and a footer cell is
        // bold.
        const QString text = isFooter ? footerText(c, v) : cellText(c, v);
        if (text.isEmpty())
            return LXW_NO_ERROR;
        noteWidth(i, text);
        lxw_format* f = isFooter ? plainBold_ : (text.contains(QLatin1Char('\n')) ? wrap_ : nullptr);
        return string(row_, i, text, f);
    }

    lxw_error string(int row, int col, const QString& text, lxw_format* f)
    {
        const QByteArray utf8 = xlsxText(text);
        return worksheet_write_string(ws_, lxw_row_t(row), lxw_col_t(col), utf8.constData(), f);
    }

    void noteWidth(int i, const QString& text)
    {
        // Width in character units; a CJK character takes two.
        int w = 0;
        // Only the first line of the text counts; characters at or above U+2E80 count double.
        // Example: two CJK characters plus "12" measure 6.
        for (QChar ch : text.section(QLatin1Char('\n'), 0, 0))
            w += ch.unicode() >= 0x2e80 ? 2 : 1;
        widths_[i] = qMax(widths_[i], w);
    }

    lxw_worksheet* ws_;
    Shape& shape_;
    int row_ = 0;
    lxw_format* bold_;
    lxw_format* money_;
    lxw_format* moneyBold_;
    lxw_format* date_;
    lxw_format* plainBold_;
    lxw_format* wrap_;
    QList<lxw_format*> numberFormats_;
    QList<int> widths_;
};

Outcome writeExcel(const TableSource& source, const QString& path)
{
    Shape shape(source);
    const QFileInfo target(path);
    // The workbook is assembled under a temporary name beside the target.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // The temporary file is opened and closed only to reserve a unique name next to the target;
    // libxlsxwriter then writes to that name.
    if (!temp.open())
        return Outcome::failure(cantWrite(path, temp.errorString()));
    temp.close();
    const QByteArray tempName = QFile::encodeName(temp.fileName());

    // wb is declared after temp, so on an early return the workbook is freed before QTemporaryFile
    // removes the file.
    Workbook wb(tempName);
    if (!wb.get())
        return Outcome::failure(cantWrite(path, QStringLiteral("无法创建工作簿")));
    lxw_worksheet* ws = workbook_add_worksheet(wb.get(), nullptr);
    if (!ws)
        return Outcome::failure(cantWrite(path, QStringLiteral("无法创建工作表")));
    SheetWriter sheet(wb.get(), ws, shape);

    lxw_error error = sheet.titles();
    bool tooMany = false;
    if (!error) {
        source.forEachRow([&](const QVariantList& row) {
            // Returning false stops the source as soon as the sheet is full.
            if (sheet.full()) {
                tooMany = true;
                return false;
            }
            error = sheet.values(row);
            return !error;
        });
    }
    // The footer is added only when all rows fit; a footer with no room left also counts as too
    // many rows.
    if (!error && !tooMany) {
        const QList<FooterCell> footer = shape.footer(source);
        if (!sheet.fits(SheetWriter::footerRows(footer)))
            tooMany = true;
        else if (!footer.isEmpty())
            error = sheet.footer(footer);
    }
    if (tooMany)
        return Outcome::failure(
            QStringLiteral("列表的行数超过了 EXCEL 工作表的上限（%1 行），请导出为 CSV 或文本文件。").arg(LXW_ROW_MAX));
    if (error)
        return Outcome::failure(cantWrite(path, QString::fromUtf8(lxw_strerror(error))));
    // Column widths are set before close() writes the file.
    sheet.setWidths();
    if (lxw_error e = wb.close())
        return Outcome::failure(cantWrite(path, QString::fromUtf8(lxw_strerror(e))));
    // Renamed over the target only after a complete close. Automatic removal is then switched off,
    // since the temporary name no longer exists; every earlier return lets QTemporaryFile delete
    // the partial file.
    if (std::rename(tempName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return Outcome::failure(cantWrite(path, QString::fromLocal8Bit(std::strerror(errno))));
    temp.setAutoRemove(false);
    return Outcome::success();
}

} // namespace

QString exportExtension(ExportFormat format)
{
    return QString::fromLatin1(infoOf(format).extension);
}

QString exportFilter(ExportFormat format)
{
    return QString::fromUtf8(infoOf(format).filter);
}

QStringList exportFilters()
{
    QStringList out;
    for (const FormatInfo& f : formats)
        out << QString::fromUtf8(f.filter);
    return out;
}

std::optional<ExportFormat> exportFormatOfFilter(const QString& filter)
{
    for (const FormatInfo& f : formats)
        if (filter == QString::fromUtf8(f.filter))
            return f.format;
    return std::nullopt;
}

QString proposedExportName(const QString& defaultName)
{
    // Surrounding blanks are trimmed, and an empty name gets a fixed default name.
    const QString name = defaultName.trimmed();
    return name.isEmpty() ? QStringLiteral("新文件") : name;
}

QString withExportExtension(const QString& fileName, ExportFormat format)
{
    const QString ext = exportExtension(format);
    // The ending is compared without regard to case: "a.CSV" stays as it is for CSV, while
    // "report" becomes "report.csv".
    if (fileName.right(ext.size()).toUpper() == ext.toUpper())
        return fileName;
    return fileName + QLatin1Char('.') + ext;
}

bool hasRows(const TableSource& source)
{
    bool any = false;
    // The callback returns false, so the source stops after the first row.
    source.forEachRow([&any](const QVariantList&) {
        any = true;
        return false;
    });
    return any;
}

Outcome exportTable(const TableSource& source, ExportFormat format, const QString& path)
{
    // The checks run in order: empty name, NUL character, missing folder, path naming a folder.
    if (path.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("没有指定导出的文件名。"));
    // The system would cut the name at the first NUL and write elsewhere.
    if (path.contains(QChar(0)))
        return Outcome::failure(cantWrite(path, QStringLiteral("文件名中有不能用的字符")));
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return Outcome::failure(cantWrite(path, QStringLiteral("文件夹不存在")));
    if (target.isDir())
        return Outcome::failure(cantWrite(path, QStringLiteral("这是一个文件夹")));
    // An exception thrown by forEachRow while a writer runs becomes a failure carrying its
    // message.
    try {
        if (format == ExportFormat::Excel)
            return writeExcel(source, path);
        return writeTextFormat(source, format, path);
    } catch (const std::exception& e) {
        // A list that fails while it is read leaves no file behind: the
        // temporary one goes with the unwinding.
        return Outcome::failure(cantWrite(path, QString::fromUtf8(e.what())));
    }
}

} // namespace kit
