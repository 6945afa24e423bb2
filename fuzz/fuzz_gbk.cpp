// GBK text: the bytes of names the pinyin initials are made from, and the
// texts the receipt pads into its columns.
#include "fuzz_support.h"
#include "kit/pinyin.h"
#include "pos/receipt.h"

#include <algorithm>

namespace {

bool plainCode(const QString& code)
{
    for (QChar c : code)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The code is printable ASCII, never longer than the bytes.
    const QString fromBytes = pinyin::headOfGbk(bytes);
    FUZZ_CHECK(plainCode(fromBytes));
    FUZZ_CHECK(fromBytes.size() <= bytes.size());

    const QString text = QString::fromUtf8(bytes);
    const QString code = pinyin::head(text);
    FUZZ_CHECK(plainCode(code));
    FUZZ_CHECK(code.size() <= text.size());
    // Each character stands alone: an unknown one spoils none after it.
    FUZZ_CHECK(pinyin::head(text + text) == code + code);

    // A receipt column is never cut and never narrower than asked.
    FuzzedDataProvider in(data, size);
    const int width = in.ConsumeIntegralInRange(-5, 80);
    const bool left = in.ConsumeBool();
    const QString cell = QString::fromStdString(in.ConsumeRemainingBytesAsString());
    const QByteArray gbk = pos::toGbk(cell);
    const QByteArray padded = pos::padGbk(cell, width, left);
    const int wanted = std::clamp(width, pos::MinColumnWidth, pos::MaxColumnWidth);
    FUZZ_CHECK(padded.size() == std::max<qsizetype>(gbk.size(), wanted));
    FUZZ_CHECK(left ? padded.startsWith(gbk) : padded.endsWith(gbk));
    return 0;
}
