// Pure value rules: money, amounts in words, dates, number text, average
// cost and the branding text. No database.
#include "shop/branding_info.h"
#include "data/money.h"
#include "data/product_costs.h"
#include "data/text_ops.h"

#include <QtTest>

// Pure value checks with no database, hence the app-less test main at the end.
class ValuesTest : public QObject {
    Q_OBJECT
private slots:
    void moneyParse_data();
    void moneyParse();
    void moneyFormat_data();
    void moneyFormat();
    void moneyArithmeticIsExact();
    void moneyFromDriverValues();
    void amountInWords_data();
    void amountInWords();
    void amountInWordsRefuses_data();
    void amountInWordsRefuses();
    void todayText();
    void isNumber_data();
    void isNumber();
    void movingAverage_data();
    void movingAverage();
    void brandingText();
};

// Money counts in units of a ten-thousandth of a yuan: "12" gives 120000 and "0.12345" rounds its
// fifth decimal to 1235.
void ValuesTest::moneyParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qlonglong>("units");
    QTest::newRow("whole") << "12" << true << 120000LL;
    QTest::newRow("two decimals") << "12.34" << true << 123400LL;
    QTest::newRow("four decimals") << "0.1234" << true << 1234LL;
    QTest::newRow("fifth decimal rounds up") << "0.12345" << true << 1235LL;
    QTest::newRow("fifth decimal rounds down") << "0.12344" << true << 1234LL;
    QTest::newRow("negative") << "-3.5" << true << -35000LL;
    // Spaces, grouping commas, a ￥ sign and one minus sign, before or after ￥ but not both, are
    // accepted.
    QTest::newRow("spaces and grouping") << " 1,234.50 " << true << 12345000LL;
    QTest::newRow("currency sign") << "￥8.00" << true << 80000LL;
    QTest::newRow("negative as the grid shows it") << "-￥1,234.50" << true << -12345000LL;
    QTest::newRow("sign after the currency sign") << "￥-8" << true << -80000LL;
    QTest::newRow("two signs") << "-￥-8" << false << 0LL;
    QTest::newRow("sign and currency sign only") << "-￥" << false << 0LL;
    QTest::newRow("leading point") << ".5" << true << 5000LL;
    QTest::newRow("empty") << "" << false << 0LL;
    QTest::newRow("letters") << "12a" << false << 0LL;
    QTest::newRow("two points") << "1.2.3" << false << 0LL;
    QTest::newRow("sign only") << "-" << false << 0LL;
    // Too many digits for the unit count are refused rather than wrapped.
    QTest::newRow("too large") << "99999999999999999999" << false << 0LL;
}

void ValuesTest::moneyParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qlonglong, units);
    const auto m = Money::parse(text);
    QCOMPARE(m.has_value(), valid);
    if (valid)
        QCOMPARE(m->units(), units);
}

// format() gives the grid text, two decimals with grouping and ￥; toPlainString() gives all four
// decimals with trailing zeros dropped, no grouping and no sign.
void ValuesTest::moneyFormat_data()
{
    QTest::addColumn<qlonglong>("units");
    QTest::addColumn<QString>("grid");
    QTest::addColumn<QString>("plain");
    QTest::newRow("zero") << 0LL << "￥0.00" << "0";
    QTest::newRow("grouping") << 12345678900LL << "￥1,234,567.89" << "1234567.89";
    // 125 units are 0.0125 yuan; rounding to fen goes half away from zero, so 0.01, and -50 units
    // (-0.005) likewise give -0.01.
    QTest::newRow("half fen rounds away from zero") << 125LL << "￥0.01" << "0.0125";
    QTest::newRow("negative") << -12345000LL << "-￥1,234.50" << "-1234.5";
    QTest::newRow("negative half fen") << -50LL << "-￥0.01" << "-0.005";
}

void ValuesTest::moneyFormat()
{
    QFETCH(qlonglong, units);
    QFETCH(QString, grid);
    QFETCH(QString, plain);
    const Money m = Money::fromUnits(units);
    QCOMPARE(m.format(), grid);
    QCOMPARE(m.toPlainString(), plain);
}

// Integer units make sums exact: ten 0.1 yuan are 10 × 1000 units, exactly one yuan, and 2.35 × 3
// is 23500 × 3 = 70500 units, 7.05.
void ValuesTest::moneyArithmeticIsExact()
{
    Money sum;
    for (int i = 0; i < 10; ++i)
        sum += *Money::parse(QStringLiteral("0.1"));
    QCOMPARE(sum, Money::fromYuan(1));
    QCOMPARE(Money::parse(QStringLiteral("2.35"))->times(3), *Money::parse(QStringLiteral("7.05")));
    // 0.3333 × 3 is 0.9999 exactly, not rounded to a whole yuan
    QCOMPARE(Money::parse(QStringLiteral("0.3333"))->times(3).units(), 9999LL);
    // Exact ties in binary (n/32 yuan is n × 312.5 units): half-way goes
    // away from zero, on both sides and whatever the even neighbour.
    QCOMPARE(Money::fromDouble(0.03125).units(), 313LL);
    QCOMPARE(Money::fromDouble(-0.03125).units(), -313LL);
    QCOMPARE(Money::fromDouble(0.09375).units(), 938LL);
    QCOMPARE(Money::fromDouble(-0.09375).units(), -938LL);
}

// Every driver value is read as a unit count, not as yuan: 123456 as an integer, a double or the
// text "123456.0000" all give 123456 units, and a null gives zero.
void ValuesTest::moneyFromDriverValues()
{
    QCOMPARE(Money::fromVariant(QVariant()).units(), 0LL);
    QCOMPARE(Money::fromVariant(QVariant(qlonglong(123456))).units(), 123456LL);
    QCOMPARE(Money::fromVariant(QVariant(123456.0)).units(), 123456LL);
    QCOMPARE(Money::fromVariant(QVariant(12.5)).units(), 13LL); // a driver's double: half-way away from zero
    QCOMPARE(Money::fromVariant(QVariant(-12.5)).units(), -13LL);
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("123456"))).units(), 123456LL);
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("123456.0000"))).units(), 123456LL);
}

// Every digit position from the highest is written, zeros included: 100 gives 壹佰零拾零元零角零分.
void ValuesTest::amountInWords_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("half yuan") << "0.5" << "零元伍角零分";
    QTest::newRow("digits with units") << "123.45" << "壹佰贰拾叁元肆角伍分";
    QTest::newRow("zeros kept") << "100" << "壹佰零拾零元零角零分";
    QTest::newRow("zero") << "0" << "零元零角零分";
    QTest::newRow("ten thousands") << "12345" << "壹万贰千叁佰肆拾伍元零角零分";
    // 1.005 is 10050 units, rounded to fen as 1.01, so 壹元零角壹分.
    QTest::newRow("rounded to fen") << "1.005" << "壹元零角壹分";
    QTest::newRow("largest") << "999999999999.99" << "玖千玖佰玖十玖亿玖千玖佰玖拾玖万玖千玖佰玖拾玖元玖角玖分";
}

void ValuesTest::amountInWords()
{
    QFETCH(QString, amount);
    QFETCH(QString, words);
    const auto r = textops::amountInWords(*Money::parse(amount));
    QVERIFY2(r.ok(), qPrintable(r.message()));
    QCOMPARE(r.value(), words);
}

// Negatives and amounts of 10^12 yuan or more are refused, with a message that mentions 大写.
void ValuesTest::amountInWordsRefuses_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("negative") << "-0.01";
    QTest::newRow("thirteen whole digits") << "1000000000000";
}

void ValuesTest::amountInWordsRefuses()
{
    QFETCH(QString, amount);
    const auto r = textops::amountInWords(*Money::parse(amount));
    QVERIFY(!r.ok());
    QVERIFY(r.message().contains(QStringLiteral("大写")));
}

void ValuesTest::todayText()
{
    // Month and day carry no leading zero.
    QCOMPARE(textops::todayText(QDate(2006, 4, 5)), QStringLiteral("2006年4月5日"));
    QCOMPARE(textops::todayText(QDate(2026, 12, 13)), QStringLiteral("2026年12月13日"));
}

void ValuesTest::isNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::newRow("integer") << "12" << true;
    QTest::newRow("decimal point") << "12.5" << true;
    QTest::newRow("negative") << "-0.75" << true;
    QTest::newRow("exponent") << "1e3" << true;
    QTest::newRow("surrounding spaces") << " 7 " << true;
    QTest::newRow("decimal comma") << "12,5" << false;
    QTest::newRow("garbled") << "1x2" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("infinity") << "inf" << false;
}

// Under a German locale a decimal comma must still be refused and a point accepted; the C locale
// is restored afterwards so later tests are unaffected.
void ValuesTest::isNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    // The answer must not follow the desktop's number format.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(textops::isNumber(text), number);
    QLocale::setDefault(QLocale::c());
}

// The new cost is (old cost × |stock| + price × quantity) / (|stock| + quantity): 10 × 5 + 16 × 5
// = 130, divided by 10, gives 13.
void ValuesTest::movingAverage_data()
{
    QTest::addColumn<QString>("oldCost");
    QTest::addColumn<double>("stock");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("cost");
    QTest::newRow("average of equal halves") << "10" << 5.0 << 5 << "16" << "13";
    // With no cost yet the price is taken as it is, not averaged with zero, which would give 8.
    QTest::newRow("no cost yet takes the price") << "0" << 5.0 << 5 << "16" << "16";
    QTest::newRow("negative stock counts by size") << "10" << -5.0 << 5 << "16" << "13";
    // A negative line lowers the cost: (50 − 32) / 3 = 6.
    QTest::newRow("negative purchase line") << "10" << 5.0 << -2 << "16" << "6";
    // When the divisor comes to zero the old cost is kept.
    QTest::newRow("stock reaching zero keeps the cost") << "10" << 5.0 << -5 << "16" << "10";
    QTest::newRow("rounded to a ten-thousandth") << "1" << 2.0 << 1 << "0" << "0.6667";
    // (1.2 + 1.25) / 20 = 0.1225, kept to four decimals.
    QTest::newRow("price with four decimals") << "0.12" << 10.0 << 10 << "0.125" << "0.1225";
}

void ValuesTest::movingAverage()
{
    QFETCH(QString, oldCost);
    QFETCH(double, stock);
    QFETCH(int, quantity);
    QFETCH(QString, price);
    QFETCH(QString, cost);
    QCOMPARE(products::movingAverage(*Money::parse(oldCost), stock, quantity, *Money::parse(price)),
             *Money::parse(cost));
}

void ValuesTest::brandingText()
{
    // Lines are key=value pairs; CRLF endings are accepted, and a blank line or one without '=' is
    // ignored.
    const auto info = branding::parse(QStringLiteral("softname=澄砚文具销售管理系统\r\nsoftver= v6.11\r\n"
                                                     "company=某某软件\r\n\r\nnot a pair\r\n"));
    // The caption joins softname and softver into one line.
    QCOMPARE(info.caption(), QStringLiteral("澄砚文具销售管理系统 v6.11"));
    QCOMPARE(info.statusText(), QStringLiteral("某某软件")); // no phone: the company alone
    QCOMPARE(info.phone(), QString());
    const auto withPhone = branding::parse(QStringLiteral("company=A\nphone=0571-1234=5\n"));
    // A line is split at its first '=', so the phone keeps "1234=5"; the status text is the
    // company followed directly by the phone.
    QCOMPARE(withPhone.statusText(), QStringLiteral("A0571-1234=5"));
    // The built-in text parses to the same caption as the sample above.
    QCOMPARE(branding::parse(branding::defaultText()).caption(), QStringLiteral("澄砚文具销售管理系统 v6.11"));
}

QTEST_APPLESS_MAIN(ValuesTest)
#include "test_values.moc"
