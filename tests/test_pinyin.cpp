#include "kit/pinyin.h"

#include <QStringDecoder>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Bytes written as hex pairs; spaces only separate them.
QByteArray gbk(const char* hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray pairOf(int lead, int second)
{
    QByteArray bytes;
    bytes.append(char(lead)).append(char(second));
    return bytes;
}

} // namespace

class TestPinyin : public QObject {
    Q_OBJECT

private slots:
    void headOfText_data();
    void headOfText();
    void headOfBytes_data();
    void headOfBytes();
    void everyDoubleByteCodeGivesAtMostOneLetter();
    void textAndBytesAgreeForEveryGbkCharacter();
};

void TestPinyin::headOfText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");

    QTest::newRow("walk-in customer") << u"普通客户"_s << u"ptkh"_s;
    QTest::newRow("program title") << u"文具销售管理系统"_s << u"wjxsglxt"_s;
    QTest::newRow("common surname and one") << u"张一"_s << u"zy"_s;
    QTest::newRow("two-syllable v reading") << u"绿女"_s << u"ln"_s;
    QTest::newRow("empty") << QString() << QString();

    // ASCII letters keep their case, digits stay, the space goes.
    QTest::newRow("paper size") << u"A4纸 80g"_s << u"A4z80g"_s;
    QTest::newRow("mixed case and digits") << u"iPad保护套2B"_s << u"iPadbht2B"_s;
    QTest::newRow("dropped ASCII signs") << u"a'b,c/d;e=f\\g_h`i{j|k}l~m n"_s << u"abcdefghijklmn"_s;
    QTest::newRow("kept ASCII signs") << u"!\"#$%&()*+-.:<>?@[]^"_s << u"!\"#$%&()*+-.:<>?@[]^"_s;
    QTest::newRow("control characters and DEL") << u"a\tb\r\nc\x7f"_s << u"abc"_s;

    // Numbered signs read as the first digit of their number.
    QTest::newRow("circled one and a character") << u"①号"_s << u"1h"_s;
    QTest::newRow("Roman twelve") << u"Ⅻ"_s << u"1"_s;
    QTest::newRow("one of each numbered family") << u"ⅲ⒌⑺④㈥Ⅸ"_s << u"357469"_s;
    QTest::newRow("ends of the numbered families") << u"ⅰⅹ⒈⒛⑴⒇①⑩㈠㈩ⅠⅫ"_s << u"111212111111"_s;

    // Full-width brackets, digits and letters read as ASCII; other full-width signs give nothing.
    QTest::newRow("full-width letters and brackets") << u"ＡＢ（１）"_s << u"AB(1)"_s;
    QTest::newRow("full-width square brackets") << u"［ａｚ］"_s << u"[az]"_s;
    QTest::newRow("full-width signs dropped") << u"！，＼＠￥12"_s << u"12"_s;

    QTest::newRow("Greek capitals") << u"ΑΒΓΘΦΧΨΩ"_s << u"abgtpkpo"_s;
    QTest::newRow("Greek small letters") << u"αβγθφχψω"_s << u"abgtpkpo"_s;

    QTest::newRow("Chinese punctuation and symbols") << u"。℃、《铅笔》"_s << u"qb"_s;
    QTest::newRow("GBK characters without a reading") << u"あい〇"_s << QString();

    // Characters GBK cannot write: the encoder's '?' stand-in must not show,
    // while a real '?' does, and the text after them still counts.
    QTest::newRow("emoji between letters") << u"a😀b"_s << u"ab"_s;
    // Only the first of several was caught once.
    QTest::newRow("several characters GBK lacks") << u"a😀😀ก笔ก"_s << u"ab"_s;
    QTest::newRow("replacement characters") << u"\uFFFD\uFFFD\uFFFD"_s << QString();
    QTest::newRow("Thai then real question mark") << u"ก?笔"_s << u"?b"_s;
    QTest::newRow("lone surrogate") << (u"a"_s + QChar(0xD800) + u"本"_s) << u"ab"_s;
}

void TestPinyin::headOfText()
{
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(pinyin::head(text), code);
}

void TestPinyin::headOfBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("code");

    QTest::newRow("empty") << QByteArray() << QString();

    // Ends of the index: first code, both ends of a row, the last rows.
    QTest::newRow("first code 8140") << gbk("8140") << u"k"_s;
    QTest::newRow("end of first row 81FE") << gbk("81fe") << u"d"_s;
    QTest::newRow("start of second row 8240") << gbk("8240") << u"t"_s;
    QTest::newRow("compatibility ideograph FD9C") << gbk("fd9c") << u"l"_s;
    QTest::newRow("last row FE49") << gbk("fe49") << u"q"_s;
    QTest::newRow("unassigned 817F") << gbk("817f") << QString();
    QTest::newRow("user-defined FEFE") << gbk("fefe") << QString();

    // Bytes that are not a whole character give nothing and never read past the table.
    QTest::newRow("lone lead at end") << gbk("61 62 c6") << u"ab"_s;
    QTest::newRow("character then lone lead") << gbk("c6d5 cd") << u"p"_s;
    QTest::newRow("lone FF") << gbk("ff") << QString();
    QTest::newRow("FF lead takes the next byte") << gbk("ff 41 62") << u"b"_s;
    QTest::newRow("FF trailer") << gbk("c6 ff 61") << u"a"_s;
    QTest::newRow("FF trailer on special row") << gbk("a2 ff a3 ff a6 ff") << QString();
    QTest::newRow("second byte below 40") << gbk("c6 31 78") << u"x"_s;
    QTest::newRow("second byte 3F on special row") << gbk("a3 3f") << QString();
    QTest::newRow("80 is a single byte") << gbk("80 41") << u"A"_s;

    // Edges of the special rows: the byte just outside each range gives nothing.
    QTest::newRow("A2 small Roman edges") << gbk("a2a0 a2a1 a2aa a2ab") << u"11"_s;
    QTest::newRow("A2 full stop edges") << gbk("a2b0 a2b1 a2c4") << u"12"_s;
    QTest::newRow("A2 parenthesised edges") << gbk("a2c5 a2d8") << u"12"_s;
    QTest::newRow("A2 circled and Chinese edges") << gbk("a2d9 a2e2 a2e3 a2e4 a2e5 a2ee a2ef a2f0") << u"1111"_s;
    QTest::newRow("A2 Roman edges") << gbk("a2f1 a2f9 a2fa a2fc a2fd") << u"1911"_s;
    QTest::newRow("A2 below A1") << gbk("a250 a2a0") << QString();
    QTest::newRow("A3 bracket edges") << gbk("a3a7 a3a8 a3a9 a3aa") << u"()"_s;
    QTest::newRow("A3 digit edges") << gbk("a3af a3b0 a3b9 a3ba") << u"09"_s;
    QTest::newRow("A3 capital edges") << gbk("a3c0 a3c1 a3da a3db a3dc a3dd a3de") << u"AZ[]"_s;
    QTest::newRow("A3 small edges") << gbk("a3e0 a3e1 a3fa a3fb") << u"az"_s;
    QTest::newRow("A6 capital edges") << gbk("a6a0 a6a1 a6b8 a6b9") << u"ao"_s;
    QTest::newRow("A6 small edges") << gbk("a6c0 a6c1 a6d8 a6d9") << u"ao"_s;
}

void TestPinyin::headOfBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, code);
    QCOMPARE(pinyin::headOfGbk(bytes), code);
}

void TestPinyin::everyDoubleByteCodeGivesAtMostOneLetter()
{
    for (int lead = 0x81; lead <= 0xFF; ++lead) {
        for (int second = 0x00; second <= 0xFF; ++second) {
            const QByteArray pair = pairOf(lead, second);
            const QString code = pinyin::headOfGbk(pair);
            const QString where = QString::number(lead, 16) + QString::number(second, 16);
            QVERIFY2(code.size() <= 1, qPrintable(where));
            const bool specialRow = lead == 0xA2 || lead == 0xA3 || lead == 0xA6;
            if (!specialRow && !code.isEmpty()) {
                QVERIFY2(code[0] >= u'a' && code[0] <= u'z', qPrintable(where + u' ' + code));
                QVERIFY2(lead <= 0xFE && second >= 0x40 && second <= 0xFE, qPrintable(where));
            }
        }
    }
}

void TestPinyin::textAndBytesAgreeForEveryGbkCharacter()
{
    // The text path goes through the system's GBK encoder and the byte path
    // through the table; both must give the same letter for every character,
    // and nearly every Han character of GBK must have one.
    QStringList hanWithoutReading;
    int compared = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int second = 0x40; second <= 0xFE; ++second) {
            const QByteArray pair = pairOf(lead, second);
            QStringDecoder decoder("GBK");
            const QString text = decoder.decode(pair);
            if (decoder.hasError() || text.size() != 1 || text[0].category() == QChar::Other_PrivateUse)
                continue;
            ++compared;
            const QString code = pinyin::headOfGbk(pair);
            QCOMPARE(pinyin::head(text), code);
            if (text[0].script() == QChar::Script_Han && code.isEmpty())
                hanWithoutReading << text;
        }
    }
    QVERIFY(compared > 20000);
    QVERIFY2(hanWithoutReading.size() < 50, qPrintable(hanWithoutReading.join(u' ')));
}

QTEST_APPLESS_MAIN(TestPinyin)
#include "test_pinyin.moc"
