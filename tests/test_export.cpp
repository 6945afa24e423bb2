// Export of a list to the five file formats, read back the way another
// program would read them, and the "导出" command around it.
#include "kit/export_dialog.h"
#include "kit/table_export.h"
#include "support/recording_messages.h"
#include "support/table_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using kit::ExportFormat;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty file compare the same in the checks below.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // QVERIFY in a void helper returns only from the helper on failure; the failure is still
    // recorded, but the calling test keeps running. Truncate cuts off any longer content already
    // in the file.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// One member of a zip file, through the unzip tool.
QByteArray unzipMember(const QString& zip, const QString& member, bool* found = nullptr)
{
    // unzip -p writes the member's bytes to standard output, which is read after the process ends.
    // If unzip cannot start, the warning is logged, an empty array comes back and found is left
    // untouched.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    if (!p.waitForStarted()) {
        qWarning("unzip is missing; scripts/setup.sh installs it");
        return {};
    }
    // waitForFinished with no argument waits up to Qt's default of 30 seconds.
    p.waitForFinished();
    // A nonzero exit code, as when the member is absent, sets found to false; readSheet relies on
    // this to skip a workbook that has no shared strings.
    if (found)
        *found = p.exitCode() == 0;
    return p.readAllStandardOutput();
}

// RFC 4180 records: quoted fields may hold commas, quotes and line breaks.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // A small state machine: quoted says whether the scanner is inside quotes; commas end fields
    // and CR LF ends records only outside quotes.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote is one literal quote and both characters are used up,
            // while a single quote ends the quoted part. For example "说""好""的本子" gives 说"好"的本子.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
            record << field;
            records << record;
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // The field or record still pending at the end is flushed. Input ending in CR LF leaves both
    // empty, so no empty record is added: "a,b" and "a,b\r\n" both give one record {a, b}, and
    // empty text gives no records.
    if (!field.isEmpty() || !record.isEmpty())
        records << (record << field);
    return records;
}

// The text of an RTF file: Unicode escapes decoded, control words dropped.
QString rtfPlainText(const QByteArray& rtf)
{
    QString out;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        // Braces and raw line breaks are RTF structure, so they are dropped; any other byte that
        // is not a backslash is copied as text.
        if (c == '{' || c == '}' || c == '\n' || c == '\r')
            continue;
        if (c != '\\') {
            out += QLatin1Char(c);
            continue;
        }
        const char next = i + 1 < rtf.size() ? rtf[i + 1] : 0;
        // \\, \{ and \} are escaped literals and give the character itself.
        if (next == '\\' || next == '{' || next == '}') {
            out += QLatin1Char(next);
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < rtf.size() && std::isalpha(uchar(rtf[j])))
            ++j;
        const QByteArray word = rtf.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(uchar(rtf[k])))) {
            ++k;
            while (k < rtf.size() && std::isdigit(uchar(rtf[k])))
                ++k;
        }
        const QByteArray number = rtf.mid(j, k - j);
        if (k < rtf.size() && rtf[k] == ' ')
            ++k;
        if (word == "u") {
            out += QChar(ushort(number.toShort()));
            if (k < rtf.size() && rtf[k] == '?')
                ++k;
        } else if (word == "line") {
            out += QLatin1Char('\n');
        } else if (word == "cell") {
            out += QLatin1Char('|');
        } else if (word == "row") {
            out += QLatin1Char('\n');
        } else if (word.isEmpty() && next == '\'') {
            k = i + 4; // a hex byte of the font table
        }
        // Any other control word, such as \rtf1, adds nothing. Setting i to k - 1 lets the loop's
        // increment land on the first byte after the word, its number and its delimiter.
        i = k - 1;
    }
    return out;
}

// A worksheet read back: cell reference -> value, and its number format.
struct Sheet {
    // type holds the cell's t attribute, with "n" used when it is absent. format is the format
    // code found through the cell's style; it is empty when the style uses a built-in format id
    // that styles.xml does not list.
    struct Cell {
        QString type; // "n", "s", "inlineStr", "str"
        QString value;
        QString format;
    };
    // cells is keyed by references such as "D3"; lastRow is the highest row number among the cells
    // read.
    QMap<QString, Cell> cells;
    int lastRow = 0;
};

Sheet readSheet(const QString& xlsx)
{
    // A workbook need not have shared strings; when unzip reports the member missing, hasShared
    // stays false and shared stays empty.
    bool hasShared = false;
    const QByteArray sharedXml = unzipMember(xlsx, QStringLiteral("xl/sharedStrings.xml"), &hasShared);
    QStringList shared;
    if (hasShared) {
        QXmlStreamReader r(sharedXml);
        QString current;
        while (!r.atEnd()) {
            r.readNext();
            // One si entry may hold several t runs, which are joined; the position of each
            // finished si in shared is the number that an s cell stores.
            if (r.isStartElement() && r.name() == u"si")
                current.clear();
            else if (r.isStartElement() && r.name() == u"t")
                current += r.readElementText();
            else if (r.isEndElement() && r.name() == u"si")
                shared << current;
        }
    }

    // numFmts maps custom format ids to their codes. xfFormats lists, by position, the format id
    // of each style in cellXfs, and that position is what a cell's s attribute gives.
    QMap<int, QString> numFmts;
    QList<int> xfFormats;
    {
        QXmlStreamReader r(unzipMember(xlsx, QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"numFmt")
                numFmts[r.attributes().value(QLatin1String("numFmtId")).toInt()] = r.attributes().value(QLatin1String("formatCode")).toString();
            // xf elements also appear in cellStyleXfs; the flag keeps only those inside cellXfs,
            // so positions match the cell style indexes.
            if (r.isStartElement() && r.name() == u"cellXfs")
                inCellXfs = true;
            if (r.isEndElement() && r.name() == u"cellXfs")
                inCellXfs = false;
            if (inCellXfs && r.isStartElement() && r.name() == u"xf")
                xfFormats << r.attributes().value(QLatin1String("numFmtId")).toInt();
        }
    }

    Sheet sheet;
    QXmlStreamReader r(unzipMember(xlsx, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString ref;
    Sheet::Cell cell;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"c") {
            ref = r.attributes().value(QLatin1String("r")).toString();
            // A missing t means a number, and a missing s reads as 0, the first style.
            cell = Sheet::Cell{r.attributes().value(QLatin1String("t")).toString(), {}, {}};
            if (cell.type.isEmpty())
                cell.type = QStringLiteral("n");
            const int style = r.attributes().value(QLatin1String("s")).toInt();
            // A style index past the end of the list leaves format empty, as does a built-in id
            // that numFmts does not hold.
            if (style < xfFormats.size())
                cell.format = numFmts.value(xfFormats[style]);
        } else if (r.isStartElement() && (r.name() == u"v" || r.name() == u"t")) {
            cell.value += r.readElementText();
        } else if (r.isEndElement() && r.name() == u"c") {
            // An s cell stores an index into shared; an index out of range gives an empty string.
            if (cell.type == u"s")
                cell.value = shared.value(cell.value.toInt());
            sheet.cells[ref] = cell;
            // The row is everything from the first digit on, so "D3001" gives 3001.
            const int row = ref.mid(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")))).toInt();
            sheet.lastRow = qMax(sheet.lastRow, row);
        }
    }
    return sheet;
}

// Replaces the save dialog while alive.
class ScriptedChooser {
public:
    explicit ScriptedChooser(std::optional<kit::SaveChoice> answer) : answer_(std::move(answer))
    {
        kit::installSaveChooser([this](QWidget*, const QString& proposed) {
            proposedNames << proposed;
            return answer_;
        });
    }
    // Installing an empty function removes the callback before this object goes away.
    ~ScriptedChooser() { kit::installSaveChooser({}); }
    QStringList proposedNames;

private:
    std::optional<kit::SaveChoice> answer_;
};

} // namespace

// Each slot is one test; a slot with a _data twin runs once for each row that the twin adds.
class TestExport : public QObject {
    Q_OBJECT

private slots:
    void dialogOffersTheFiveFormats();
    void extensionRule_data();
    void extensionRule();
    void textKeepsOneLinePerRow();
    void csvReadsBackFieldForField();
    void htmlEscapesAndKeepsTitleLevels();
    void rtfCarriesChineseText();
    void workbookHoldsNumbersMoneyAndText();
    void workbookHoldsEveryRow();
    void footerAddsUpTheRoundedRows_data();
    void footerAddsUpTheRoundedRows();
    void unwritableTargetLeavesNoFile_data();
    void unwritableTargetLeavesNoFile();
    void failureWhileReadingKeepsTheOldFile_data();
    void failureWhileReadingKeepsTheOldFile();
    void commandProposesNameAndAppliesExtension();
    void commandDoesNothingForEmptyListOrCancel();
    void commandAsksBeforeReplacingUnderAddedExtension();
    void commandShowsWriteFailure();
};

void TestExport::dialogOffersTheFiveFormats()
{
    // Every filter must map to a format and back to the same string, so the filter list and the
    // format lookup stay in step. A blank title, or one of only spaces, falls back to 新文件.
    QCOMPARE(kit::exportFilters(),
             QStringList({QStringLiteral("文本文件(*.TXT)"), QStringLiteral("网页文件(*HTM)"),
                          QStringLiteral("WORD 文件(*.RTF)"), QStringLiteral("EXCEL 文件(*.XLSX)"),
                          QStringLiteral("CSV 文件(*.CSV)")}));
    QCOMPARE(kit::DefaultExportFormat, ExportFormat::Excel);
    for (const QString& filter : kit::exportFilters())
        QCOMPARE(kit::exportFilter(*kit::exportFormatOfFilter(filter)), filter);
    QCOMPARE(kit::proposedExportName(QString()), QStringLiteral("新文件"));
    QCOMPARE(kit::proposedExportName(QStringLiteral("  ")), QStringLiteral("新文件"));
    QCOMPARE(kit::proposedExportName(QStringLiteral("客户消费明细")), QStringLiteral("客户消费明细"));
}

void TestExport::extensionRule_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("written");
    // Formats are stored as ints so they fit a QTest column, and extensionRule casts them back.
    const int xlsx = int(ExportFormat::Excel);
    QTest::newRow("no extension") << "新文件" << xlsx << "新文件.xlsx";
    QTest::newRow("xlsx kept") << "报表.xlsx" << xlsx << "报表.xlsx";
    QTest::newRow("XLSX any case") << "报表.XLSX" << xlsx << "报表.XLSX";
    // "报表.xls" ends in .xls, not .xlsx, so .xlsx is appended; "page.html" gets .htm the same way.
    // The check ignores case, so a name ending in .XLSX is kept as is.
    QTest::newRow("old xls is not xlsx") << "报表.xls" << xlsx << "报表.xls.xlsx";
    QTest::newRow("csv kept") << "a.csv" << int(ExportFormat::Csv) << "a.csv";
    QTest::newRow("CSV upper") << "a.CSV" << int(ExportFormat::Csv) << "a.CSV";
    QTest::newRow("other extension") << "a.txt" << int(ExportFormat::Csv) << "a.txt.csv";
    QTest::newRow("htm kept") << "page.htm" << int(ExportFormat::Html) << "page.htm";
    QTest::newRow("html ends otherwise") << "page.html" << int(ExportFormat::Html) << "page.html.htm";
    QTest::newRow("rtf") << "说明" << int(ExportFormat::Rtf) << "说明.rtf";
    QTest::newRow("txt") << "/tmp/x/清单" << int(ExportFormat::Text) << "/tmp/x/清单.txt";
    // The rule looks only at the last characters, as it always has.
    QTest::newRow("ending without dot") << "reporttxt" << int(ExportFormat::Text) << "reporttxt";
}

void TestExport::extensionRule()
{
    QFETCH(QString, chosen);
    QFETCH(int, format);
    QFETCH(QString, written);
    QCOMPARE(kit::withExportExtension(chosen, ExportFormat(format)), written);
}

// Exports the fixture as text and compares every line, the footer included.
void TestExport::textKeepsOneLinePerRow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    const auto list = fixture::awkwardList();
    const Outcome done = kit::exportTable(list, ExportFormat::Text, path);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    const QString text = QString::fromUtf8(readAll(path));
    // Each row ends in CR LF, the last one too, so splitting leaves one empty piece at the end;
    // takeLast checks that piece and removes it.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.takeLast(), QString());
    // The text form keeps what the screen shows: money with ￥ and thousands separators, a line
    // break inside a name turned into a space, blank cells as empty fields, and a footer row whose
    // first field is empty; the hidden column has no field at all.
    QCOMPARE(lines, QStringList({
                        QStringLiteral("编号\t产品名称\t数量\t金额\t日期"),
                        QStringLiteral("CP000001\t铅笔,HB\t12.50\t￥1,234.50\t2006-04-05"),
                        QStringLiteral("CP000002\t说\"好\"的本子\t-3\t-￥56.78\t2006-04-06"),
                        QStringLiteral("CP000003\t两行 文字\t0\t\t"),
                        QStringLiteral("\t合计：\t9.50\t￥1,177.72\t"),
                    }));
}

// Exports as CSV and parses it back with the RFC 4180 reader above, as a spreadsheet would.
void TestExport::csvReadsBackFieldForField()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.csv"));
    const auto list = fixture::awkwardList();
    QVERIFY(kit::exportTable(list, ExportFormat::Csv, path).ok());
    const QByteArray bytes = readAll(path);
    // The file must open with the three bytes of the UTF-8 byte-order mark, and mid(3) drops them
    // before parsing.
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), "UTF-8 byte-order mark");
    const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes.mid(3)));
    // Unlike the text form, money loses its ￥ and separators, so 1,234.50 becomes 1234.50, while
    // the line break inside a name survives within a quoted field.
    QCOMPARE(records, (QList<QStringList>{
                          {"编号", "产品名称", "数量", "金额", "日期"},
                          {"CP000001", "铅笔,HB", "12.50", "1234.50", "2006-04-05"},
                          {"CP000002", "说\"好\"的本子", "-3", "-56.78", "2006-04-06"},
                          {"CP000003", "两行\n文字", "0", "", ""},
                          {"", "合计：", "9.50", "1177.72", ""},
                      }));
    // Money is a plain number a spreadsheet reads as one; only fields that
    // need it are quoted.
    QVERIFY(bytes.contains("CP000001,\"铅笔,HB\",12.50,1234.50,2006-04-05\r\n"));
    // A quote inside a field is doubled, and the whole field is wrapped in quotes.
    QVERIFY(bytes.contains("\"说\"\"好\"\"的本子\""));
}

// Exports as HTML and looks for single cells and header rows in the markup.
void TestExport::htmlEscapesAndKeepsTitleLevels()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.htm"));
    const auto list = fixture::awkwardList();
    QVERIFY(kit::exportTable(list, ExportFormat::Html, path).ok());
    const QString html = QString::fromUtf8(readAll(path));
    QVERIFY(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
    QVERIFY(html.contains(QStringLiteral("<th>产品名称</th>")));
    QVERIFY(html.contains(QStringLiteral("<td>铅笔,HB</td>")));
    // Quotes become &quot;, a line break inside a cell becomes <br>, and numeric cells carry class
    // "n" whether they hold a quantity or money.
    QVERIFY(html.contains(QStringLiteral("<td>说&quot;好&quot;的本子</td>")));
    QVERIFY(html.contains(QStringLiteral("<td>两行<br>文字</td>")));
    QVERIFY(html.contains(QStringLiteral("<td class=\"n\">-￥56.78</td>")));
    QVERIFY(html.contains(QStringLiteral("<tfoot>\n<tr><td></td><td>合计：</td><td class=\"n\">9.50</td>"
                                         "<td class=\"n\">￥1,177.72</td>")));
    // The string secret must not appear anywhere in the page, and the RTF test checks the same.
    QVERIFY(!html.contains(QStringLiteral("secret")));
    // One header row, three body rows and one footer row give five tr elements.
    QCOMPARE(html.count(QStringLiteral("<tr>")), 1 + 3 + 1);

    // "数量|进货" and "数量|退货" share one upper cell; the rest span both rows.
    kit::MemoryTable twoLevel({{"mingcheng", "产品名称"},
                               {"jin", "数量|进货数量", kit::ColumnSpec::Kind::Number},
                               {"tui", "数量|退货数量", kit::ColumnSpec::Kind::Number}});
    // A single row gives the table a body; only the two header rows are checked.
    twoLevel.addRow({"笔", 3.0, 1.0});
    QVERIFY(kit::exportTable(twoLevel, ExportFormat::Html, path).ok());
    const QString levels = QString::fromUtf8(readAll(path));
    QVERIFY(levels.contains(QStringLiteral(
        "<tr><th rowspan=\"2\">产品名称</th><th colspan=\"2\">数量</th></tr>\n<tr><th>进货数量</th><th>退货数量</th></tr>")));
}

// Exports as RTF and reads the text back through rtfPlainText.
void TestExport::rtfCarriesChineseText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.rtf"));
    const auto list = fixture::awkwardList();
    QVERIFY(kit::exportTable(list, ExportFormat::Rtf, path).ok());
    const QByteArray rtf = readAll(path);
    QVERIFY(rtf.startsWith("{\\rtf1"));
    // Braces must balance once the escaped forms \{ and \} are left out of the counts.
    QCOMPARE(rtf.count('{') - rtf.count("\\{"), rtf.count('}') - rtf.count("\\}"));
    // Plain ASCII: every other character travels as an escape.
    for (char c : rtf)
        QVERIFY(uchar(c) < 0x80);
    // rtfPlainText turns \cell into '|' and \row into a line break, so every expected row ends in
    // "|\n".
    const QString text = rtfPlainText(rtf);
    QVERIFY2(text.contains(QStringLiteral("编号|产品名称|数量|金额|日期|\n")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("CP000001|铅笔,HB|12.50|￥1,234.50|2006-04-05|\n")));
    QVERIFY(text.contains(QStringLiteral("CP000002|说\"好\"的本子|-3|-￥56.78|2006-04-06|\n")));
    QVERIFY(text.contains(QStringLiteral("CP000003|两行\n文字|0|||\n")));
    QVERIFY(text.contains(QStringLiteral("|合计：|9.50|￥1,177.72||\n")));
    QVERIFY(!text.contains(QStringLiteral("secret")));
}

// Exports as a workbook and reads the cell types, values and number formats back out of the zip.
void TestExport::workbookHoldsNumbersMoneyAndText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.xlsx"));
    const auto list = fixture::awkwardList();
    const Outcome done = kit::exportTable(list, ExportFormat::Excel, path);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QVERIFY(readAll(path).startsWith("PK"));
    const Sheet sheet = readSheet(path);
    // The last row is 5: one header row, three rows and the footer.
    QCOMPARE(sheet.lastRow, 5);

    // text gives an empty string for an absent cell, and isText counts an absent cell as text,
    // because its empty type is not "n".
    auto text = [&](const char* ref) { return sheet.cells.value(QString::fromLatin1(ref)).value; };
    auto isText = [&](const char* ref) { return sheet.cells.value(QString::fromLatin1(ref)).type != u"n"; };
    QCOMPARE(text("A1"), QStringLiteral("编号"));
    QCOMPARE(text("E1"), QStringLiteral("日期"));
    QVERIFY(!sheet.cells.contains(QStringLiteral("F1"))); // the hidden column
    QCOMPARE(text("B2"), QStringLiteral("铅笔,HB"));
    QVERIFY(isText("B2"));
    QCOMPARE(text("B3"), QStringLiteral("说\"好\"的本子"));
    QCOMPARE(text("B4"), QStringLiteral("两行\n文字"));

    // Money is stored as a plain number with a custom ￥ format, so a spreadsheet can add it up,
    // and the negative amount shares that same format.
    const Sheet::Cell money = sheet.cells.value(QStringLiteral("D2"));
    QCOMPARE(money.type, QStringLiteral("n"));
    QCOMPARE(money.value.toDouble(), 1234.5);
    QCOMPARE(money.format, QStringLiteral("\"￥\"#,##0.00"));
    const Sheet::Cell negative = sheet.cells.value(QStringLiteral("D3"));
    QCOMPARE(negative.value.toDouble(), -56.78);
    QCOMPARE(negative.format, money.format);
    QCOMPARE(sheet.cells.value(QStringLiteral("C3")).value.toDouble(), -3.0);
    // A whole quantity reads "-3" as on screen, a part keeps its decimals.
    const QString wholeFormat = sheet.cells.value(QStringLiteral("C3")).format;
    // readSheet gives an empty format for a built-in format id, so both an empty result and
    // "General" pass.
    QVERIFY2(wholeFormat.isEmpty() || wholeFormat == QStringLiteral("General"), qPrintable(wholeFormat));
    QCOMPARE(sheet.cells.value(QStringLiteral("C2")).format, QStringLiteral("0.00"));
    // The row with no amount may leave D4 out or write it with an empty value.
    QVERIFY(!sheet.cells.contains(QStringLiteral("D4")) || sheet.cells.value(QStringLiteral("D4")).value.isEmpty());

    // 2006-04-05 is day 38812 of the workbook's calendar.
    QCOMPARE(sheet.cells.value(QStringLiteral("E2")).value.toDouble(), 38812.0);
    QCOMPARE(sheet.cells.value(QStringLiteral("E2")).format, QStringLiteral("yyyy-mm-dd"));

    QCOMPARE(text("B5"), QStringLiteral("合计："));
    QCOMPARE(sheet.cells.value(QStringLiteral("D5")).value.toDouble(), 1177.72);
    QCOMPARE(sheet.cells.value(QStringLiteral("D5")).format, money.format);
}

// A long list must arrive whole, with the footer after its last row.
void TestExport::workbookHoldsEveryRow()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    const fixture::LongList list(3000);
    QVERIFY(kit::exportTable(list, ExportFormat::Excel, path).ok());
    const Sheet sheet = readSheet(path);
    // The last row is 3002: the header takes row 1, so the 3000th item sits in row 3001 and the
    // footer in row 3002.
    QCOMPARE(sheet.lastRow, 1 + 3000 + 1);
    QCOMPARE(sheet.cells.value(QStringLiteral("A3001")).value, QStringLiteral("P03000"));
    QCOMPARE(sheet.cells.value(QStringLiteral("D3001")).value.toDouble(), 3000.0);
    QCOMPARE(sheet.cells.value(QStringLiteral("A3002")).value, QStringLiteral("行数:3000"));
}

namespace {

// Three rows of ￥0.3333 (shown ￥0.33 each) or of ￥0.25, as a list model
// hands them: the footer taken apart into caption and sum.
kit::MemoryTable thirdsList(qint64 units)
{
    // The quantity column shows two decimals, so 1/3 shows as 0.33.
    kit::MemoryTable t({{QStringLiteral("mingcheng"), QStringLiteral("产品名称")},
                        {QStringLiteral("shuliang"), QStringLiteral("数量"), kit::ColumnSpec::Kind::Number, 2},
                        {QStringLiteral("jine"), QStringLiteral("金额"), kit::ColumnSpec::Kind::Money}});
    for (int i = 0; i < 3; ++i)
        t.addRow({QStringLiteral("笔"), 1.0 / 3, QVariant::fromValue(Money::fromUnits(units))});
    // The footer cells come in column order: the row count, a quantity sum of exactly 1.0, and an
    // amount of exactly 3 × units.
    t.setFooterCells({{QStringLiteral("行数:"), QVariant::fromValue<qlonglong>(3)},
                      {QStringLiteral("合计:"), 1.0, true},
                      {QStringLiteral("合计:"), QVariant::fromValue(Money::fromUnits(3 * units)), true}});
    return t;
}

} // namespace

void TestExport::footerAddsUpTheRoundedRows_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("sum");
    // Rounded rows that add up to less than the exact sum: the footer sums
    // what the rows show and says so.
    QTest::newRow("thirds") << qint64(3333) << "合计(各行显示值之和):" << "0.99";
    // Rows shown exactly: the list's own caption.
    QTest::newRow("quarters") << qint64(2500) << "合计:" << "0.75";
}

// Exports the same list as CSV, as a workbook and as text, and checks the footer captions and sums
// in each.
void TestExport::footerAddsUpTheRoundedRows()
{
    QFETCH(qint64, units);
    QFETCH(QString, caption);
    QFETCH(QString, sum);
    QTemporaryDir dir;
    const auto list = thirdsList(units);
    // rowAmount is what one row shows: 3333 units rounds to "0.33" and 2500 units to "0.25".
    const QString rowAmount = Money::fromUnits(units).roundedToFen().toFixed2();

    // CSV: plain numbers, the captions on a line of their own above them.
    const QString csv = dir.filePath(QStringLiteral("list.csv"));
    QVERIFY(kit::exportTable(list, ExportFormat::Csv, csv).ok());
    const QList<QStringList> records = parseCsv(QString::fromUtf8(readAll(csv).mid(3)));
    // Six records: the header, three rows, then the footer split into a record of captions and a
    // record of values.
    QCOMPARE(records.size(), 1 + 3 + 2);
    QCOMPARE(records[1], (QStringList{"笔", "0.33", rowAmount}));
    // The quantity caption changes in both rows of test data, because the rows show 0.33 × 3 =
    // 0.99 against a footer value of 1.0; only the amount caption depends on the row.
    QCOMPARE(records[4], (QStringList{"行数:", "合计(各行显示值之和):", caption}));
    QCOMPARE(records[5], (QStringList{"3", "0.99", sum}));

    // Workbook: the sum a number in the money format, its caption above it,
    // and the rows' numbers adding up to it.
    const QString xlsx = dir.filePath(QStringLiteral("list.xlsx"));
    QVERIFY(kit::exportTable(list, ExportFormat::Excel, xlsx).ok());
    const Sheet sheet = readSheet(xlsx);
    // Here the footer takes two rows, with the captions in row 5 and the values in row 6.
    QCOMPARE(sheet.lastRow, 6);
    double rows = 0;
    for (const char* ref : {"C2", "C3", "C4"})
        rows += sheet.cells.value(QString::fromLatin1(ref)).value.toDouble();
    const Sheet::Cell total = sheet.cells.value(QStringLiteral("C6"));
    QCOMPARE(total.type, QStringLiteral("n"));
    QCOMPARE(total.value.toDouble(), sum.toDouble());
    // The sums are compared in whole fen after rounding, so floating-point noise in 0.33 + 0.33 +
    // 0.33 cannot make them differ.
    QCOMPARE(qRound64(rows * 100), qRound64(total.value.toDouble() * 100));
    QCOMPARE(total.format, QStringLiteral("\"￥\"#,##0.00"));
    QCOMPARE(sheet.cells.value(QStringLiteral("C5")).value, caption);
    QCOMPARE(sheet.cells.value(QStringLiteral("A6")).value.toDouble(), 3.0);
    QCOMPARE(sheet.cells.value(QStringLiteral("A6")).type, QStringLiteral("n"));

    // The text formats keep the grid's one-cell footer, with the same figures.
    const QString txt = dir.filePath(QStringLiteral("list.txt"));
    QVERIFY(kit::exportTable(list, ExportFormat::Text, txt).ok());
    // In the text form each footer cell is its caption joined to its value, and the amount cell
    // puts ￥ between the two.
    QVERIFY(QString::fromUtf8(readAll(txt))
                .endsWith(QStringLiteral("行数:3\t合计(各行显示值之和):0.99\t%1￥%2\r\n").arg(caption, sum)));
}

// Formats are numbered 1 to 5 here, and each one gets a row for a folder that does not exist and a
// row for /proc.
void TestExport::unwritableTargetLeavesNoFile_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("where");
    for (int f = 1; f <= 5; ++f) {
        const QString ext = kit::exportExtension(ExportFormat(f));
        QTest::addRow("%s missing folder", qPrintable(ext)) << f << QStringLiteral("missing");
        // Nobody, root included, creates files in /proc.
        QTest::addRow("%s read-only folder", qPrintable(ext)) << f << QStringLiteral("readonly");
    }
}

void TestExport::unwritableTargetLeavesNoFile()
{
    QFETCH(int, format);
    QFETCH(QString, where);
    QTemporaryDir dir;
    // In the missing case the folder is two levels that do not exist below the temporary
    // directory.
    const QString folder = where == u"missing" ? dir.filePath(QStringLiteral("没有/这个")) : QStringLiteral("/proc");
    const QString path = folder + QStringLiteral("/导出.") + kit::exportExtension(ExportFormat(format));
    const auto list = fixture::awkwardList();
    const Outcome done = kit::exportTable(list, ExportFormat(format), path);
    QVERIFY(!done.ok());
    QVERIFY2(done.message().startsWith(QStringLiteral("无法写入文件 \"") + path + QStringLiteral("\"：")),
             qPrintable(done.message()));
    QVERIFY(!QFileInfo::exists(path));
    // The temporary directory must stay empty, so the export creates neither the missing folders
    // nor a leftover partial file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
}

void TestExport::failureWhileReadingKeepsTheOldFile_data()
{
    QTest::addColumn<int>("format");
    for (int f = 1; f <= 5; ++f)
        QTest::addRow("%s", qPrintable(kit::exportExtension(ExportFormat(f)))) << f;
}

// Exporting over an existing file, when the list fails while it is being read, must leave the old
// file as it was.
void TestExport::failureWhileReadingKeepsTheOldFile()
{
    QFETCH(int, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.") + kit::exportExtension(ExportFormat(format)));
    // A file already sits at the target path before the export starts.
    writeFile(path, "the file from last week");
    // This list fails while it is being read, as the message checked below shows.
    const fixture::LongList list(100, 40);
    const Outcome done = kit::exportTable(list, ExportFormat(format), path);
    QVERIFY(!done.ok());
    QVERIFY2(done.message().contains(QStringLiteral("连接中断")), qPrintable(done.message()));
    // The old content must survive byte for byte.
    QCOMPARE(readAll(path), QByteArray("the file from last week"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(path).fileName()});
}

// Runs the whole export command with a scripted answer in place of the save dialog.
void TestExport::commandProposesNameAndAppliesExtension()
{
    RecordingMessages messages;
    QTemporaryDir dir;
    const auto list = fixture::awkwardList();
    {
        // The chosen name has no extension, so .csv is added, and exportToFile returns the full
        // path it wrote.
        ScriptedChooser chooser(kit::SaveChoice{dir.filePath(QStringLiteral("报表")), ExportFormat::Csv});
        QCOMPARE(kit::exportToFile(nullptr, list), dir.filePath(QStringLiteral("报表.csv")));
        // With no title given, the name proposed to the dialog is 新文件.
        QCOMPARE(chooser.proposedNames, QStringList{QStringLiteral("新文件")});
    }
    QVERIFY(readAll(dir.filePath(QStringLiteral("报表.csv"))).contains("铅笔,HB"));
    {
        // The second chooser is built only after the first block's chooser has been destroyed, so
        // only one callback is installed at a time.
        ScriptedChooser chooser(kit::SaveChoice{dir.filePath(QStringLiteral("明细.xlsx")), ExportFormat::Excel});
        QCOMPARE(kit::exportToFile(nullptr, list, QStringLiteral("客户消费明细")),
                 dir.filePath(QStringLiteral("明细.xlsx")));
        // A title passed to the command becomes the proposed name.
        QCOMPARE(chooser.proposedNames, QStringList{QStringLiteral("客户消费明细")});
    }
    QCOMPARE(readSheet(dir.filePath(QStringLiteral("明细.xlsx"))).lastRow, 5);
    // A successful export shows no message box.
    QVERIFY(messages.shown.isEmpty());
}

// Covers an empty list and a cancelled dialog; neither may write a file or show a message.
void TestExport::commandDoesNothingForEmptyListOrCancel()
{
    RecordingMessages messages;
    QTemporaryDir dir;
    {
        ScriptedChooser chooser(kit::SaveChoice{dir.filePath(QStringLiteral("x")), ExportFormat::Text});
        // The same columns with no rows: exportToFile returns an empty string before it ever asks
        // for a file.
        kit::MemoryTable empty(fixture::awkwardList().columns());
        QCOMPARE(kit::exportToFile(nullptr, empty), QString());
        QVERIFY(chooser.proposedNames.isEmpty()); // no dialog at all
    }
    {
        // A std::nullopt answer cancels the dialog: the command asks once, then returns an empty
        // string.
        ScriptedChooser chooser(std::nullopt);
        const auto list = fixture::awkwardList();
        QCOMPARE(kit::exportToFile(nullptr, list), QString());
        QCOMPARE(chooser.proposedNames.size(), 1);
    }
    // After both cases the directory must still be empty.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QVERIFY(messages.shown.isEmpty());
}

// The user picks 月报 with the HTML format, so the name written becomes 月报.htm, which already
// exists; the command itself has to ask before replacing it.
void TestExport::commandAsksBeforeReplacingUnderAddedExtension()
{
    RecordingMessages messages;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("月报.htm"));
    writeFile(existing, "keep me");
    const auto list = fixture::awkwardList();
    ScriptedChooser chooser(kit::SaveChoice{dir.filePath(QStringLiteral("月报")), ExportFormat::Html});

    // Answers are used in queue order, and false declines the replacement, so the command returns
    // an empty string and the old content stays.
    messages.answers.enqueue(false);
    QCOMPARE(kit::exportToFile(nullptr, list), QString());
    QCOMPARE(readAll(existing), QByteArray("keep me"));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, msg::Kind::Question);
    QCOMPARE(messages.shown[0].title, kit::ReplaceQuestion);
    // The question's text is the full path of the file that would be replaced.
    QCOMPARE(messages.shown[0].text, existing);

    // On the second call the answer is yes, and the page replaces the old content.
    messages.answers.enqueue(true);
    QCOMPARE(kit::exportToFile(nullptr, list), existing);
    QVERIFY(readAll(existing).contains("<table>"));
}

void TestExport::commandShowsWriteFailure()
{
    RecordingMessages messages;
    QTemporaryDir dir;
    // The folder 没有 does not exist, so the write fails; the command returns an empty string and
    // shows one error that names the path.
    const QString path = dir.filePath(QStringLiteral("没有/清单.txt"));
    ScriptedChooser chooser(kit::SaveChoice{path, ExportFormat::Text});
    const auto list = fixture::awkwardList();
    QCOMPARE(kit::exportToFile(nullptr, list), QString());
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, msg::Kind::Error);
    QVERIFY(messages.shown[0].text.contains(path));
}

QTEST_MAIN(TestExport)
#include "test_export.moc"
