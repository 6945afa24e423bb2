// Counter-sale rules that need no database: exact amounts and discounts,
// the checkout dialog's arithmetic, the number dialog's checks, the
// settings file, the summary format and the receipt bytes.
#include "pos/pos_checkout.h"
#include "pos/pos_query.h"
#include "pos/pos_settings.h"
#include "pos/receipt.h"
#include "pos/receipt_printing.h"
#include "pos_fixture.h"

#include <QStringEncoder>
#include <QtTest>

using namespace pos;

Q_DECLARE_METATYPE(pos::PosLine)

class PosRulesTest : public QObject {
    Q_OBJECT
private slots:
    void lineAmounts_data();
    void lineAmounts();
    void draftKeepsDiscountsExact();
    void checkoutArithmetic_data();
    void checkoutArithmetic();
    void numberChecks_data();
    void numberChecks();
    void settingsFile();
    void settingsFileRoundTrip();
    void historyFormat_data();
    void historyFormat();
    void salesSummaryBytes();
    void padsByGbkBytesAndNeverCuts();
    void receiptBytes_data();
    void receiptBytes();
    void receiptRefusesUnknownField();
    void controlCodesOnlyWhenSwitchedOn();
};

// discount is held in ten-thousandths off the price: 2000 is 20% off, shown as 80折, and 1550 shows
// as 84.5折; amount is price × quantity × (1 − discount) unrounded, rounded is the unit price after
// discount taken to the fen.
void PosRulesTest::lineAmounts_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<int>("discount");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<QString>("text");
    QTest::newRow("80折 of 10.00") << "10" << 1 << 2000 << "8" << "8" << "80折";
    // 9.99 × 3 × 0.8 = 23.976 is kept to the ten-thousandth, while 9.99 × 0.8 = 7.992 gives a unit
    // price of 7.99.
    QTest::newRow("80 on 9.99 x 3") << "9.99" << 3 << 2000 << "23.976" << "7.99" << "80折";
    // 3.3 × 0.85 = 2.805 lies exactly halfway between two fen and goes to the even one, 2.80,
    // shown as 2.8; 3.3 × 7 × 0.85 = 19.635.
    QTest::newRow("85折") << "3.3" << 7 << 1500 << "19.635" << "2.8" << "85折";
    QTest::newRow("half to even on the fen") << "0.125" << 1 << 0 << "0.125" << "0.12" << "无折扣";
    // A negative quantity gives a negative amount, but the unit price stays positive.
    QTest::newRow("return line") << "5" << -2 << 0 << "-10" << "5" << "无折扣";
    QTest::newRow("stored 0.155 shows 84.5折") << "100" << 1 << 1550 << "84.5" << "84.5" << "84.5折";
    // 0.0001 × 0.5 = 0.00005 lies halfway between two ten-thousandths and rounds to even, which is
    // 0.
    QTest::newRow("ten-thousandth half to even") << "0.0001" << 1 << 5000 << "0" << "0" << "50折";
}

void PosRulesTest::lineAmounts()
{
    QFETCH(QString, price);
    QFETCH(int, quantity);
    QFETCH(int, discount);
    QFETCH(QString, amount);
    QFETCH(QString, rounded);
    QFETCH(QString, text);
    const Money p = *Money::parse(price);
    QCOMPARE(lineAmount(p, quantity, discount).toPlainString(), amount);
    QCOMPARE(discountedPriceRounded(p, discount).toPlainString(), rounded);
    QCOMPARE(discountText(discount), text);
}

// Adding the same product three times merges into one line of quantity 3 rather than three lines.
void PosRulesTest::draftKeepsDiscountsExact()
{
    PosDraft d;
    const PosLine pen = posfixture::product("CP1", "6901", QStringLiteral("中性笔"), "9.99");
    for (int i = 0; i < 3; ++i)
        d.add(pen);
    QCOMPARE(d.size(), 1);
    QCOMPARE(d.lines()[0].quantity, 3);
    // discountLine takes the percentage to pay, so 80 is stored as 2000 off; the amount stays at
    // 23.976 and is not rounded to the fen.
    d.discountLine(0, 80);
    QCOMPARE(d.lines()[0].discount, 2000);
    QCOMPARE(d.lines()[0].discountedPrice.toPlainString(), QStringLiteral("7.99"));
    QCOMPARE(d.lines()[0].amount.toPlainString(), QStringLiteral("23.976"));
    // A whole-bill discount replaces the line's discount.
    d.discountAll(90);
    QCOMPARE(d.lines()[0].discount, 1000);
    QCOMPARE(discountText(d.lines()[0].discount), QStringLiteral("90折"));
    QCOMPARE(d.lines()[0].amount.toPlainString(), QStringLiteral("26.973"));

    // Changing mode empties the draft; in return mode each add lowers the quantity, so two adds
    // give −2.
    d.setModes(true, false);
    QVERIFY(d.isEmpty());
    QCOMPARE(d.modeText(), QStringLiteral("正常 +  退货"));
    d.add(pen);
    d.add(pen);
    QCOMPARE(d.lines()[0].quantity, -2);
    // A positive quantity on a return line is refused with ReturnQuantityMessage, and the line is
    // left at −2.
    QCOMPARE(d.setQuantity(0, 3).message(), ReturnQuantityMessage);
    QCOMPARE(d.lines()[0].quantity, -2);
    QVERIFY(d.setQuantity(0, -4).ok());
    // With quantity −4 and no discount the total is 9.99 × −4 = −39.96.
    QCOMPARE(d.total().toPlainString(), QStringLiteral("-39.96"));
    d.setModes(false, true);
    QCOMPARE(d.modeText(), QStringLiteral("练习"));
}

// roundOff takes the amount due to whole yuan, with an exact half going to the even yuan (23.50 to
// 24, 22.50 to 22); change is tendered minus the rounded amount, or minus the raw text when it
// does not parse.
void PosRulesTest::checkoutArithmetic_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("tendered");
    QTest::addColumn<QString>("rounded");
    QTest::addColumn<QString>("changeText");
    QTest::newRow("23.50 rounds to 24") << "23.50" << "100" << "24" << "76";
    QTest::newRow("22.50 rounds to 22") << "22.50" << "100" << "22" << "78";
    QTest::newRow("49.95 rounds to 50") << "49.95" << "50" << "50" << "0";
    // Text that is not a number gives no rounded amount and no change, compared here as empty
    // strings.
    QTest::newRow("not a number") << "abc" << "100" << "" << "";
}

void PosRulesTest::checkoutArithmetic()
{
    QFETCH(QString, received);
    QFETCH(QString, tendered);
    QFETCH(QString, rounded);
    QFETCH(QString, changeText);
    QCOMPARE(roundOff(received).value_or(QString()), rounded);
    QCOMPARE(change(tendered, rounded.isEmpty() ? received : rounded).value_or(QString()), changeText);
    // Without rounding off the change is exact to the fen.
    QCOMPARE(*change("50", "49.95"), QStringLiteral("0.05"));
    QCOMPARE(*change("100", "23.98"), QStringLiteral("76.02"));

    // Line one carries 80折 on 9.99 × 3, giving 23.976; line two uses the fixture's amount for 10;
    // the amount due 33.976 is shown rounded to the fen as 33.98.
    QList<PosLine> lines{posfixture::product("CP1", "1", "a", "9.99"), posfixture::product("CP2", "2", "b", "10")};
    lines[0].quantity = 3;
    lines[0].discount = 2000;
    lines[0].amount = lineAmount(lines[0].price, 3, 2000);
    QCOMPARE(amountDueText(lines), QStringLiteral("33.98"));
}

// mode selects the check: 0 is a quantity, a nonzero whole number; 1 is a paying percentage from 2
// to 99; 2 is a price, nonzero and possibly negative, with at most two decimals.
void PosRulesTest::numberChecks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("quantity 3") << 0 << "3" << true;
    QTest::newRow("quantity -3") << 0 << "-3" << true;
    QTest::newRow("quantity 0") << 0 << "0" << false;
    QTest::newRow("quantity letters") << 0 << "abc" << false;
    QTest::newRow("quantity 1.5") << 0 << "1.5" << false;
    // Beyond these a line's amount no longer fits.
    QTest::newRow("quantity at the bound") << 0 << "-1000000" << true;
    QTest::newRow("quantity past the bound") << 0 << "1000001" << false;
    QTest::newRow("quantity largest int") << 0 << "2147483647" << false;
    QTest::newRow("price at the bound") << 2 << "-100000000" << true;
    QTest::newRow("price past the bound") << 2 << "100000000.01" << false;
    // This row also has to be refused even though it would fit in the money type, since it is past
    // the price bound.
    QTest::newRow("price largest amount") << 2 << "92233720368546" << false;
    QTest::newRow("percent 1") << 1 << "1" << false;
    QTest::newRow("percent 2") << 1 << "2" << true;
    QTest::newRow("percent 99") << 1 << "99" << true;
    QTest::newRow("percent 100") << 1 << "100" << false;
    QTest::newRow("percent 150") << 1 << "150" << false;
    QTest::newRow("percent -20") << 1 << "-20" << false;
    QTest::newRow("price 0.00") << 2 << "0.00" << false;
    QTest::newRow("price -5") << 2 << "-5" << true;
    QTest::newRow("price 12.5") << 2 << "12.5" << true;
    QTest::newRow("price empty") << 2 << "" << false;
}

void PosRulesTest::numberChecks()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QCOMPARE(numberAccepted(NumberMode(mode), text), accepted);
}

// The older file is GBK-encoded with keys in a different case than the reader asks for, so the
// reader has to decode GBK and match keys without regard to case.
void PosRulesTest::settingsFile()
{
    // A file of an older installation: GBK, keys in another case, a value
    // with commas and an equals sign.
    QStringEncoder gbk("GBK");
    const QByteArray old = gbk.encode(QStringLiteral("[XPDYJSET_B]\r\nXpDyjSet=收银台,一号\r\n[TitleSetting]\r\n"
                                                     "t1=澄砚文具 = 欢迎\r\n[PrintAble]\r\nPrintPos=0\r\n"));
    const PrintSettings s = PrintSettings::read(IniFile::parse(old));
    // Only the first '=' on a line separates key from value, so the commas and the later '=' stay
    // in the value.
    QCOMPARE(s.printer, QStringLiteral("收银台,一号"));
    QCOMPARE(s.title1, QStringLiteral("澄砚文具 = 欢迎"));
    // PrintPos=0 switches printing off; keys the file does not have take their defaults.
    QCOMPARE(s.printPos, false);
    QCOMPARE(s.printAsInvoice, false);
    QCOMPARE(s.historyFormat, DefaultHistoryFormat);
    QVERIFY(!s.initialize && !s.cutPaper && !s.openDrawer);

    // An empty file turns receipt printing on by default and leaves the printer unnamed.
    const PrintSettings empty = PrintSettings::read(IniFile::parse(QByteArray()));
    QCOMPARE(empty.printPos, true);
    QVERIFY(empty.printer.isEmpty());
}

// Saving has to keep sections and keys it does not know, such as [Other], and all changed fields
// have to load back unchanged.
void PosRulesTest::settingsFileRoundTrip()
{
    QTemporaryDir dir;
    QFile f(settingsPath(dir.path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Format]\nPOS_HISTORY_RPT_FMT=%-10s|%5s%7s%7s\n[Other]\nkeep=me\n");
    f.close();
    PrintSettings s = loadPrintSettings(dir.path());
    QCOMPARE(s.historyFormat, QStringLiteral("%-10s|%5s%7s%7s"));
    s.printer = QStringLiteral("tcp://127.0.0.1:9100");
    s.title1 = QStringLiteral("澄砚文具");
    s.footer2 = QStringLiteral("谢谢惠顾,欢迎再来");
    s.printPos = false;
    s.openDrawer = true;
    QVERIFY(savePrintSettings(dir.path(), s).ok());
    const IniFile back = IniFile::load(settingsPath(dir.path()));
    // Section and key lookup ignore case, so other and KEEP find [Other] keep.
    QCOMPARE(back.value("other", "KEEP"), QStringLiteral("me"));
    QCOMPARE(back.value("PrintAble", "PrintPos"), QStringLiteral("0"));
    const PrintSettings r = loadPrintSettings(dir.path());
    QCOMPARE(r.printer, s.printer);
    QCOMPARE(r.title1, s.title1);
    QCOMPARE(r.footer2, s.footer2);
    QCOMPARE(r.printPos, false);
    QCOMPARE(r.openDrawer, true);
    QCOMPARE(r.historyFormat, s.historyFormat);
}

// A history format has to have exactly four conversions, each a plain %s with an optional '-' flag
// and width, and may use %% and literal text; every other conversion, a trailing '%', a '*' width
// or a width too large is refused.
void PosRulesTest::historyFormat_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("applied");
    QTest::newRow("default") << DefaultHistoryFormat << true << QByteArray("ab           1234  12.00   0.50");
    QTest::newRow("literal and %%") << "%s|%-3s|%6s%% %s" << true << QByteArray("ab|1234| 12.00% 0.50");
    QTest::newRow("three fields") << "%s%s%s" << false << QByteArray();
    QTest::newRow("five fields") << "%s%s%s%s%s" << false << QByteArray();
    QTest::newRow("%d") << "%s%s%s%d" << false << QByteArray();
    QTest::newRow("%n") << "%s%s%s%n" << false << QByteArray();
    QTest::newRow("precision") << "%s%s%s%5.2s" << false << QByteArray();
    QTest::newRow("trailing %") << "%s%s%s%s%" << false << QByteArray();
    QTest::newRow("huge width") << "%s%s%s%99999999s" << false << QByteArray();
    QTest::newRow("star width") << "%s%s%s%*s" << false << QByteArray();
}

void PosRulesTest::historyFormat()
{
    QFETCH(QString, format);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, applied);
    const Result<HistoryFormat> f = HistoryFormat::parse(format);
    QCOMPARE(f.ok(), accepted);
    if (f.ok())
        QCOMPARE(f->apply({"ab", "1234", "12.00", "0.50"}), applied);
    else
        QVERIFY(f.message().contains(format));

    const QDate day(2026, 12, 13);
    // The sales summary uses the same check, so it succeeds exactly when the format parses, even
    // with no rows.
    const Result<QByteArray> printed = salesSummaryReceipt(format, day, {}, posfixture::moment());
    QCOMPARE(printed.ok(), f.ok());
}

void PosRulesTest::salesSummaryBytes()
{
    // Money units are ten-thousandths of a yuan, so 105000 is 10.50 and 5250 is 0.525, which is
    // printed as 0.53.
    QList<SalesTotal> rows{{QStringLiteral("中性笔"), 3, Money::fromUnits(105000), Money::fromUnits(5250)},
                           {QStringLiteral("第2组"), 1, Money::fromYuan(10), Money()}};
    const Result<QByteArray> b =
        salesSummaryReceipt(DefaultHistoryFormat, QDate(2026, 12, 13), rows, posfixture::moment());
    QVERIFY(b.ok());
    // Expected bytes are GBK; the total line adds 3 + 1 items and 10.50 + 10.00, and the print
    // time comes from the fixture moment.
    QStringEncoder gbk("GBK");
    const QByteArray expected = gbk.encode(QStringLiteral("        销售汇总  \n"
                                                          " \n"
                                                          "查询日期:2026-12-13\n"
                                                          "项目         数量   金额   提成\n"
                                                          "=====================\n"
                                                          "中性笔          3  10.50   0.53\n"
                                                          "第2组           1  10.00   0.00\n"
                                                          "---------------------\n"
                                                          "合计: 4   20.50   0.53\n"
                                                          "打印时间:2026-12-13 09:05:07\n"
                                                          " \n \n \n"));
    QCOMPARE(*b, expected);
}

// Width is counted in GBK bytes: 笔 takes two, so width 4 adds two spaces after or before it;
// longer text is never cut, and any width is limited to MaxColumnWidth.
void PosRulesTest::padsByGbkBytesAndNeverCuts()
{
    QStringEncoder gbk("GBK");
    QCOMPARE(padGbk(QStringLiteral("笔"), 4, true), gbk.encode(QStringLiteral("笔  ")));
    QCOMPARE(padGbk(QStringLiteral("笔"), 4, false), gbk.encode(QStringLiteral("  笔")));
    QCOMPARE(padGbk(QStringLiteral("文具套装"), 4, true), gbk.encode(QStringLiteral("文具套装")));
    QCOMPARE(padGbk(QStringLiteral("x"), 100000, true).size(), qsizetype(MaxColumnWidth));
}

// Each row builds a receipt and compares it with the file of that name under data/pos.
void PosRulesTest::receiptBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<PosLine>>("lines");
    QTest::addColumn<bool>("returnMode");
    QTest::addColumn<QString>("received");

    PosLine pen = posfixture::product("CP1", "6901", QStringLiteral("中性笔"), "3.5");
    pen.quantity = 2;
    pen.amount = lineAmount(pen.price, 2, 0);
    PosLine box = posfixture::product("CP2", "CD6909", QStringLiteral("文具礼盒豪华装"), "10", 2000);
    // 3.5 × 2 = 7 plus 10 at 80折 = 8 makes 15.00 received.
    QTest::newRow("sale") << "sale.bin" << QList<PosLine>{pen, box} << false << "15.00";

    PosDraft d;
    PosLine ruler = posfixture::product("CP3", "6903", QStringLiteral("直尺"), "9.99");
    d.add(ruler);
    d.setQuantity(0, 3);
    d.discountLine(0, 80);
    d.add(posfixture::product("CP4", "6904", QStringLiteral("本子"), "10"));
    // 23.976 + 10 is due 33.98; F5 takes 34.
    QTest::newRow("discounted, rounded off") << "discounted.bin" << d.lines() << false << *roundOff("33.98");

    PosLine back = posfixture::product("CP5", "6905", QStringLiteral("胶水"), "5");
    back.quantity = -2;
    back.amount = lineAmount(back.price, -2, 0);
    QTest::newRow("return") << "return.bin" << QList<PosLine>{back} << true << "10.00";
}

void PosRulesTest::receiptBytes()
{
    QFETCH(QString, file);
    QFETCH(QList<PosLine>, lines);
    QFETCH(bool, returnMode);
    QFETCH(QString, received);

    CheckoutRequest req;
    req.lines = lines;
    req.returnMode = returnMode;
    // In practice mode nothing is recorded, so the test needs no database.
    req.practiceMode = true; // nothing to write; the receipt is what matters
    req.receivedText = received;
    req.staffNo = QStringLiteral("ZY000001");
    req.customerNo = QStringLiteral("KH000001");
    req.group = {1, QStringLiteral("第1组"), false};
    req.at = posfixture::moment();
    const Result<CheckoutResult> sale = prepareCheckout(req);
    QVERIFY2(sale.ok(), qPrintable(sale.message()));
    ReceiptInput in = receiptOf(*sale, req, amountDueText(req.lines), posfixture::layout());
    // The receipt number and titles are fixed so the bytes do not depend on anything but the rows.
    in.number = QStringLiteral("SF261213000007");
    in.title1 = QStringLiteral("澄砚文具店");
    in.title2 = QString();
    in.footer1 = QStringLiteral("谢谢惠顾");
    in.footer2 = QString();
    const Result<QByteArray> bytes = buildReceipt(in);
    QVERIFY(bytes.ok());

    const QString path = QFINDTESTDATA("data/pos/" + file);
    QFile expected(path);
    // When the expected file is missing and CHENGYAN_WRITE_EXPECTED is set, the current output
    // becomes the expected file and the test is skipped; check such a file by hand before relying
    // on it.
    if (!expected.exists() && qEnvironmentVariableIsSet("CHENGYAN_WRITE_EXPECTED")) {
        QFile out(QFileInfo(QFINDTESTDATA("data/pos")).filePath() + "/" + file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(*bytes);
        QSKIP("expected file written");
    }
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(file));
    QCOMPARE(*bytes, expected.readAll());
}

void PosRulesTest::receiptRefusesUnknownField()
{
    ReceiptInput in;
    // A column naming a field the receipt does not know makes buildReceipt fail with that name in
    // the message, rather than printing an empty column.
    in.columns = {{0, QStringLiteral("x"), QStringLiteral("没有的字段"), 4, 0}};
    const Result<QByteArray> r = buildReceipt(in);
    QVERIFY(!r.ok());
    QVERIFY(r.message().contains(QStringLiteral("没有的字段")));
}

void PosRulesTest::controlCodesOnlyWhenSwitchedOn()
{
    ReceiptInput in;
    in.lines = {posfixture::product("CP1", "1", "a", "1")};
    in.columns = posfixture::layout();
    const QByteArray plain = *buildReceipt(in);
    // With every switch off the receipt holds only printable bytes, CR and LF.
    for (char c : plain)
        QVERIFY2(uchar(c) >= 0x20 || c == '\r' || c == '\n', "a control code in a plain receipt");
    QVERIFY(plain.endsWith(" \r\n\n"));
    in.initialize = in.cutPaper = in.openDrawer = true;
    const QByteArray full = *buildReceipt(in);
    // With initialize, cutPaper and openDrawer on, fixed byte sequences are added before and after
    // the plain receipt, which has to stay intact between them.
    QVERIFY(full.startsWith(QByteArray("\x1b\x40\x1b\x70", 4)));
    QVERIFY(full.endsWith(QByteArray("\n\x1d\x56\x42\x00", 5)));
    QVERIFY(full.contains(plain));
}

QTEST_GUILESS_MAIN(PosRulesTest)
#include "test_pos_rules.moc"
