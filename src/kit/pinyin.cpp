#include "kit/pinyin.h"

#include <QStringEncoder>
#include <QStringView>

#include <cstdint>
#include <iterator>
#include <utility>

namespace pinyin {
namespace {

#include "kit/pinyin_table.inc"

constexpr int kFirstLead = 0x81;
constexpr int kLastLead = 0xFE;
constexpr int kFirstSecond = 0x40;
constexpr int kLastSecond = 0xFE;
constexpr int kRowLength = kLastSecond - kFirstSecond + 1;
static_assert(std::size(kIndex) == std::size_t(kLastLead - kFirstLead + 1) * kRowLength);

// Greek capitals 0xA6A1-0xA6B8 and small letters 0xA6C1-0xA6D8, alphabet order.
constexpr const char* kGreek[24] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                                    "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};

bool keptSingleByte(int b)
{
    if (b < 0x21 || b > 0x7E)
        return false;
    switch (b) {
    case '\'': case ',': case '/': case ';': case '=': case '\\':
    case '_': case '`': case '{': case '|': case '}': case '~':
        return false;
    default:
        return true;
    }
}

QString numberIn(int second, int first, int last)
{
    if (second < first || second > last)
        return {};
    return QString::number(second - first + 1);
}

// Row 0xA2: the numbered signs, read as their numbers.
QString numberedSign(int second)
{
    for (auto [first, last] : {std::pair{0xA1, 0xAA}, {0xB1, 0xC4}, {0xC5, 0xD8}, {0xD9, 0xE2},
                               {0xE5, 0xEE}, {0xF1, 0xFC}}) {
        if (second >= first && second <= last)
            return numberIn(second, first, last);
    }
    return {};
}

// Row 0xA3: full-width brackets, digits and letters, read as their ASCII form.
QString fullWidthSign(int second)
{
    const bool kept = second == 0xA8 || second == 0xA9 || (second >= 0xB0 && second <= 0xB9)
        || (second >= 0xC1 && second <= 0xDB) || second == 0xDD || (second >= 0xE1 && second <= 0xFA);
    return kept ? QString(QChar(second - 0x80)) : QString();
}

// Row 0xA6: Greek letters, read as their Latin transcription.
QString greekLetter(int second)
{
    if (second >= 0xA1 && second <= 0xB8)
        return QString::fromLatin1(kGreek[second - 0xA1]);
    if (second >= 0xC1 && second <= 0xD8)
        return QString::fromLatin1(kGreek[second - 0xC1]);
    return {};
}

QString readingOfPair(int lead, int second)
{
    if (second < kFirstSecond)
        return {};
    switch (lead) {
    case 0xA2: return numberedSign(second);
    case 0xA3: return fullWidthSign(second);
    case 0xA6: return greekLetter(second);
    default: break;
    }
    // A lead or second byte of 0xFF lies outside the index.
    if (lead > kLastLead || second > kLastSecond)
        return {};
    const int syllable = kIndex[(lead - kFirstLead) * kRowLength + (second - kFirstSecond)];
    return syllable == 0 ? QString() : QString::fromLatin1(kSyllables[syllable]);
}

} // namespace

QString headOfGbk(const QByteArray& gbk)
{
    QString out;
    const qsizetype size = gbk.size();
    qsizetype i = 0;
    while (i < size) {
        const int b = static_cast<unsigned char>(gbk[i]);
        QString reading;
        if (b > 0x80 && i + 1 < size) {
            reading = readingOfPair(b, static_cast<unsigned char>(gbk[i + 1]));
            i += 2;
        } else {
            if (keptSingleByte(b))
                reading = QChar(b);
            i += 1;
        }
        if (!reading.isEmpty())
            out += reading.front();
    }
    return out;
}

QString head(const QString& text)
{
    // Each character is encoded alone: the encoder writes '?' for one that
    // GBK lacks, and a '?' of that kind must not reach the code. Its error
    // flag cannot tell (it stays set, and a replaced encoder stops setting
    // it), but no GBK sequence holds the byte '?' except '?' itself.
    QStringEncoder encoder("GBK");
    QByteArray gbk;
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size()) {
        const bool pair = view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate();
        const qsizetype length = pair ? 2 : 1;
        // A lone surrogate would sit in the encoder waiting for its partner
        // and spoil the next character.
        if (!pair && view[i].isSurrogate()) {
            ++i;
            continue;
        }
        const QByteArray bytes = encoder.encode(view.mid(i, length));
        if (!bytes.contains('?') || view[i] == QLatin1Char('?'))
            gbk += bytes;
        i += length;
    }
    return headOfGbk(gbk);
}

} // namespace pinyin
