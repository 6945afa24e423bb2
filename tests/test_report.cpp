// Printing of lists: what reaches the page (read back from PDF files),
// page breaks, layout files and the preview.
#include "kit/report.h"
#include "kit/report_layout.h"
#include "kit/report_printer.h"
#include "support/table_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using kit::ReportLayout;

namespace {

// Runs a command-line tool and returns its standard output; a tool that will not start logs a
// warning and gives an empty string, so checks on its output fail.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        qWarning("%s is missing; scripts/setup.sh installs it", qPrintable(program));
        return {};
    }
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF, or of one of its pages.
QString pdfText(const QString& pdf, int page = 0)
{
    // -layout keeps each printed line of the page on one text line, which the row-order checks
    // rely on; -f and -l limit the text to one page; "-" sends it to standard output. Page 0 reads
    // the whole file.
    QStringList args{QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

// Whether the PDF text holds the wanted text; blanks do not count, since
// the extraction drops narrow ones and adds its own between cells.
QString compact(QString s)
{
    // All whitespace goes, so "第 1 页" matches however the extraction spaced it.
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}
bool has(const QString& text, const QString& wanted)
{
    return compact(text).contains(compact(wanted));
}

QString pdfInfo(const QString& pdf, const QString& key)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    // Matches the "Key: value" line in pdfinfo's output; key goes into the pattern as it stands.
    const QRegularExpression line(QStringLiteral("^") + key + QStringLiteral(":\\s*(.*)$"),
                                  QRegularExpression::MultilineOption);
    return line.match(info).captured(1).trimmed();
}

int pdfPages(const QString& pdf)
{
    // A missing tool or field gives 0 pages.
    return pdfInfo(pdf, QStringLiteral("Pages")).toInt();
}

bool isLandscape(const QString& pdf)
{
    // "841.89 x 595.28 pts (A4)"
    const QStringList size = pdfInfo(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
    // Fields are width, "x", height, so index 0 is weighed against index 2; fewer than three
    // fields counts as upright.
    return size.size() > 2 && size[0].toDouble() > size[2].toDouble();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Missing parent folders are created; a failed open records the failure and returns only from
    // this helper.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The report is named chanpin_list, so its layout file is chanpin_list.json in the layout folder
// passed alongside; three standard texts go under Memo16, Memo14 and Memo17. The Report holds
// &source, so source must outlive it.
kit::Report listReport(const kit::TableSource& source)
{
    return kit::Report{QStringLiteral("chanpin_list"),
                       QStringLiteral("产品资料"),
                       {{QStringLiteral("Memo16"), QStringLiteral("澄砚文具店")},
                        {QStringLiteral("Memo14"), kit::AllDataText},
                        {QStringLiteral("Memo17"), kit::printDateText(QDate(2006, 4, 5))}},
                       &source};
}

// Every "P00001"-style number in the text, in reading order.
QStringList productNumbers(const QString& text)
{
    QStringList found;
    // Matches P followed by exactly five digits, e.g. P00042.
    auto it = QRegularExpression(QStringLiteral("P\\d{5}")).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    return found;
}

// Many columns with long titles: too wide for an upright page.
kit::MemoryTable wideList()
{
    QList<kit::ColumnSpec> columns;
    QVariantList row;
    for (int i = 0; i < 14; ++i) {
        columns << kit::ColumnSpec{QStringLiteral("f%1").arg(i), QStringLiteral("很长的列标题第%1列").arg(i)};
        row << QStringLiteral("内容%1").arg(i);
    }
    kit::MemoryTable t(columns);
    t.addRow(row);
    return t;
}

// Runs fn on the next modal dialog that opens while it is alive.
class OnNextDialog {
public:
    explicit OnNextDialog(std::function<void(QWidget*)> fn)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, fn] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                // Stopped first so fn runs once, even if it spins the event loop itself.
                timer_.stop();
                fn(w);
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void pdfHoldsTextsRowsAndFooter();
    void longListRepeatsTitlesOnEveryPage();
    void emptyListPrintsItsFrame();
    void layoutFileChoosesColumnsAndTexts();
    void orientation_data();
    void orientation();
    void unusableLayoutIsRefused_data();
    void unusableLayoutIsRefused();
    void unwritablePdfLeavesNoFile();
    void textsArePlaced_data();
    void textsArePlaced();
    void standardTextsAndPrintRight();
    void previewShowsEveryPage();
};

void TestReport::pdfHoldsTextsRowsAndFooter()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    const auto list = fixture::awkwardList();
    // The layout folder rm is never created, so no layout file is found.
    const Outcome done = kit::writeReportPdf(listReport(list), dir.filePath(QStringLiteral("rm")), pdf);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QCOMPARE(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    for (const char* expected : {"产品资料", "澄砚文具店", "(全部数据)", "打印日期：2006年4月5日", "编号",
                                 "产品名称", "金额", "CP000001", "铅笔,HB", "￥1,234.50", "2006-04-05",
                                 "说\"好\"的本子", "-3-￥56.78", "两行", "文字", "合计：", "9.50",
                                 "￥1,177.72", "第 1 页 / 共 1 页"})
        QVERIFY2(has(text, QString::fromUtf8(expected)), qPrintable(QString::fromUtf8(expected) + "\n" + text));
    QVERIFY(!text.contains(QStringLiteral("secret")));
    // Rows in their order, the footer after them.
    QVERIFY(text.indexOf(QStringLiteral("CP000001")) < text.indexOf(QStringLiteral("CP000002")));
    QVERIFY(text.indexOf(QStringLiteral("CP000003")) < text.indexOf(QStringLiteral("合计：")));
    // Company, period and date share the line under the title.
    const QString dateLine = text.section(QLatin1Char('\n'), 0, -1, QString::SectionSkipEmpty)
                                 .split(QLatin1Char('\n'))
                                 .filter(QStringLiteral("打印日期"))
                                 .value(0);
    QVERIFY2(dateLine.contains(QStringLiteral("澄砚文具店")) && dateLine.contains(QStringLiteral("(全部数据)")),
             qPrintable(dateLine));
    // No temporary or hidden file is left beside the PDF, and the layout folder was not created.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("list.pdf")});
}

void TestReport::longListRepeatsTitlesOnEveryPage()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    // 300 rows force at least three pages.
    const fixture::LongList list(300);
    QVERIFY(kit::writeReportPdf(listReport(list), dir.path(), pdf).ok());
    const int pages = pdfPages(pdf);
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    QStringList numbers;
    for (int page = 1; page <= pages; ++page) {
        const QString text = pdfText(pdf, page);
        QVERIFY2(has(text, QStringLiteral("编号")) && has(text, QStringLiteral("产品名称"))
                     && has(text, QStringLiteral("金额")),
                 qPrintable(QStringLiteral("titles missing on page %1").arg(page)));
        QVERIFY(has(text, QStringLiteral("第 %1 页 / 共 %2 页").arg(page).arg(pages)));
        // The company line prints only on the first page and the row count only on the last.
        QCOMPARE(text.contains(QStringLiteral("澄砚文具店")), page == 1);
        QCOMPARE(text.contains(QStringLiteral("行数:300")), page == pages);
        const QStringList onPage = productNumbers(text);
        QVERIFY2(!onPage.isEmpty(), qPrintable(QStringLiteral("no rows on page %1").arg(page)));
        numbers << onPage;
    }
    QStringList expected;
    for (int i = 1; i <= 300; ++i)
        expected << QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0'));
    // Across all pages each row appears once and in order, none lost or doubled at a break.
    QCOMPARE(numbers, expected);
}

void TestReport::emptyListPrintsItsFrame()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    // The awkward list's columns with no rows.
    const kit::MemoryTable empty(fixture::awkwardList().columns());
    QVERIFY(kit::writeReportPdf(listReport(empty), dir.path(), pdf).ok());
    QCOMPARE(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("产品资料")));
    QVERIFY(text.contains(QStringLiteral("产品名称")));
    QVERIFY(has(text, QStringLiteral("第 1 页 / 共 1 页")));
}

void TestReport::layoutFileChoosesColumnsAndTexts()
{
    QTemporaryDir dir;
    const QString rm = dir.filePath(QStringLiteral("rm"));
    // memo17 is written in lower case yet must still place the print date, as the order checks
    // below expect.
    writeFile(rm + QStringLiteral("/chanpin_list.json"), R"({
        "orientation": "landscape",
        "texts": [
            {"object": "memo17", "align": "left", "line": 1},
            {"text": "本店地址：文具街 1 号", "align": "right", "line": 2}
        ],
        "columns": [
            {"field": "jine", "width": 20},
            {"field": "MINGCHENG", "width": 40, "title": "名称"}
        ]
    })");
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    const auto list = fixture::awkwardList();
    const Outcome done = kit::writeReportPdf(listReport(list), rm, pdf);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QVERIFY(isLandscape(pdf));
    const QString text = pdfText(pdf);
    QVERIFY(has(text, QStringLiteral("本店地址：文具街 1 号")));
    QVERIFY(text.contains(QStringLiteral("名称")));
    QVERIFY(!text.contains(QStringLiteral("产品名称")));
    QVERIFY(!text.contains(QStringLiteral("CP000001"))); // 编号 is not in the layout
    QVERIFY(!text.contains(QStringLiteral("2006-04-05")));
    // Money before the name, as the layout orders them.
    const QString row = text.split(QLatin1Char('\n')).filter(QStringLiteral("铅笔")).value(0);
    QVERIFY2(row.indexOf(QStringLiteral("￥1,234.50")) < row.indexOf(QStringLiteral("铅笔,HB")), qPrintable(row));
    // Placed texts first; the company and period, which the layout leaves
    // out, still get printed after them.
    const QString flat = compact(text);
    QVERIFY(flat.indexOf(QStringLiteral("打印日期")) < flat.indexOf(QStringLiteral("本店地址")));
    QVERIFY(flat.indexOf(QStringLiteral("本店地址")) < flat.indexOf(QStringLiteral("澄砚文具店")));
    QVERIFY(text.contains(QStringLiteral("(全部数据)")));
}

void TestReport::orientation_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<bool>("landscape");
    // auto follows the list's width; an explicit setting wins either way.
    QTest::newRow("auto, narrow list") << "auto" << false << false;
    QTest::newRow("auto, wide list") << "auto" << true << true;
    QTest::newRow("portrait, wide list") << "portrait" << true << false;
    QTest::newRow("landscape, narrow list") << "landscape" << false << true;
}

void TestReport::orientation()
{
    QFETCH(QString, setting);
    QFETCH(bool, wide);
    QFETCH(bool, landscape);
    QTemporaryDir dir;
    // dir serves as the layout folder and also holds the PDF.
    writeFile(dir.filePath(QStringLiteral("chanpin_list.json")),
              QStringLiteral(R"({"orientation": "%1"})").arg(setting).toUtf8());
    const kit::MemoryTable list = wide ? wideList() : fixture::awkwardList();
    const QString pdf = dir.filePath(QStringLiteral("o.pdf"));
    QVERIFY(kit::writeReportPdf(listReport(list), dir.path(), pdf).ok());
    QCOMPARE(isLandscape(pdf), landscape);
    // The last of the fourteen columns still reaches the page.
    if (wide)
        QVERIFY(pdfText(pdf).contains(QStringLiteral("内容13")));
}

void TestReport::unusableLayoutIsRefused_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");
    // An empty reason matches any message, since contains of an empty string is true.
    QTest::newRow("not json") << QByteArray("{\"columns\": [") << "";
    QTest::newRow("not an object") << QByteArray("[1, 2]") << "JSON 对象";
    QTest::newRow("bad orientation") << QByteArray(R"({"orientation": "sideways"})") << "orientation";
    QTest::newRow("bad align") << QByteArray(R"({"texts": [{"object": "Memo16", "align": "middle"}]})") << "align";
    QTest::newRow("font too small") << QByteArray(R"({"fontSize": 1})") << "fontSize";
    QTest::newRow("column without field") << QByteArray(R"({"columns": [{"width": 3}]})") << "field";
    QTest::newRow("field not in list") << QByteArray(R"({"columns": [{"field": "jiage"}]})") << "jiage";
}

void TestReport::unusableLayoutIsRefused()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString layout = dir.filePath(QStringLiteral("chanpin_list.json"));
    writeFile(layout, json);
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    const auto list = fixture::awkwardList();
    const Outcome done = kit::writeReportPdf(listReport(list), dir.path(), pdf);
    QVERIFY(!done.ok());
    // Each refusal names the layout file before its reason, and no PDF is left behind.
    QVERIFY2(done.message().startsWith(QStringLiteral("报表格式文件 \"%1\" 有错误：").arg(layout)),
             qPrintable(done.message()));
    QVERIFY2(done.message().contains(reason), qPrintable(done.message()));
    QVERIFY(!QFileInfo::exists(pdf));
}

void TestReport::unwritablePdfLeavesNoFile()
{
    QTemporaryDir dir;
    const auto list = fixture::awkwardList();
    // A folder that does not exist and a system folder that takes no new files; both must fail
    // naming the path and leave no file.
    for (const QString& pdf : {dir.filePath(QStringLiteral("没有/x.pdf")), QStringLiteral("/proc/x.pdf")}) {
        const Outcome done = kit::writeReportPdf(listReport(list), dir.path(), pdf);
        QVERIFY(!done.ok());
        QVERIFY2(done.message().startsWith(QStringLiteral("无法写入文件 \"%1\"").arg(pdf)), qPrintable(done.message()));
        QVERIFY(!QFileInfo::exists(pdf));
    }
    // Nothing stray is left in the layout folder either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
}

void TestReport::textsArePlaced_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QStringList>("objects");
    // text@line:align for each placed text, in order
    QTest::addColumn<QStringList>("placed");
    QTest::newRow("one") << QByteArray("{}") << QStringList{"Memo16"} << QStringList{"Memo16@1:L"};
    QTest::newRow("two") << QByteArray("{}") << QStringList{"Memo16", "Memo17"}
                         << QStringList{"Memo16@1:L", "Memo17@1:R"};
    QTest::newRow("three") << QByteArray("{}") << QStringList{"Memo16", "Memo14", "Memo17"}
                           << QStringList{"Memo16@1:L", "Memo14@1:C", "Memo17@1:R"};
    QTest::newRow("four") << QByteArray("{}") << QStringList{"a", "b", "c", "d"}
                          << QStringList{"a@1:L", "b@1:C", "c@1:R", "d@2:L"};
    QTest::newRow("placed and left over")
        << QByteArray(R"({"texts": [{"object": "MEMO17", "align": "right", "line": 2},
                                    {"object": "Memo99", "line": 1}]})")
        << QStringList{"Memo16", "Memo17", "Memo14"}
        << QStringList{"Memo17@2:R", "Memo16@3:L", "Memo14@3:R"};
    // The label is printed straight before the text.
    QTest::newRow("label from layout")
        << QByteArray(R"({"texts": [{"object": "Memo13", "label": "客户：", "align": "center"}]})")
        << QStringList{"Memo13"} << QStringList{"客户：Memo13@1:C"};
}

void TestReport::textsArePlaced()
{
    QFETCH(QByteArray, layout);
    QFETCH(QStringList, objects);
    QFETCH(QStringList, placed);
    const auto parsed = kit::parseReportLayout(layout, QStringLiteral("t.json"));
    QVERIFY2(parsed.ok(), qPrintable(parsed.message()));
    QList<kit::ReportText> texts;
    for (const QString& o : objects)
        texts << kit::ReportText{o, o}; // each text is its object's name
    QStringList got;
    for (const kit::PlacedText& p : kit::placeTexts(*parsed, texts))
        got << QStringLiteral("%1@%2:%3").arg(p.text).arg(p.line).arg(QStringLiteral("LCR")[int(p.align)]);
    QCOMPARE(got, placed);
}

void TestReport::standardTextsAndPrintRight()
{
    QCOMPARE(kit::printDateText(QDate(2006, 4, 5)), QStringLiteral("打印日期：2006年4月5日"));
    // The same text whatever language the machine speaks.
    for (const char* name : {"C", "en_US", "de_DE", "ar_EG", "zh_CN"}) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        QCOMPARE(kit::periodText(QDate(2006, 4, 1), QDate(2006, 4, 30)), QStringLiteral("(从2006-04-01到2006-04-30)"));
        QCOMPARE(kit::printDateText(QDate(2006, 4, 5)), QStringLiteral("打印日期：2006年4月5日"));
    }
    QLocale::setDefault(QLocale::system());

    // Clerks are refused with the permission message; managers and the administrator may print.
    LoginContext login;
    login.UserCategory = LoginContext::ClerkCategory;
    QCOMPARE(kit::mayPrint(login).message(), QStringLiteral("您的权限不够，不能操作此项！"));
    login.UserCategory = LoginContext::ManagerCategory;
    QVERIFY(kit::mayPrint(login).ok());
    login.UserCategory = LoginContext::AdministratorName;
    QVERIFY(kit::mayPrint(login).ok());
}

void TestReport::previewShowsEveryPage()
{
    QTemporaryDir dir;
    const fixture::LongList list(300);
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(kit::writeReportPdf(listReport(list), dir.path(), pdf).ok());
    const int pages = pdfPages(pdf);

    // Stays -1 if no preview widget is found, so the compare below fails.
    int shown = -1;
    bool hasPrintAction = false;
    OnNextDialog close([&](QWidget* w) {
        if (auto* preview = w->findChild<QPrintPreviewWidget*>()) {
            // updatePreview lays out the pages now, so pageCount matches the report.
            preview->updatePreview();
            shown = preview->pageCount();
        }
        for (QAction* a : w->findChildren<QAction*>())
            hasPrintAction = hasPrintAction || a->text().contains(QStringLiteral("Print"), Qt::CaseInsensitive)
                             || a->text().contains(QStringLiteral("打印"));
        // Rejecting ends the dialog's loop and lets previewReport return.
        qobject_cast<QDialog*>(w)->reject();
    });
    // Blocks in the preview dialog; the OnNextDialog timer inspects it and closes it.
    const Outcome done = kit::previewReport(nullptr, listReport(list), dir.path());
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QCOMPARE(shown, pages);
    QVERIFY(hasPrintAction);
}

QTEST_MAIN(TestReport)
#include "test_report.moc"
