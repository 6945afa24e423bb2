// POS_HISTORY_RPT_FMT of dyjsys.ini: the line format of the printed sales
// summary. A format the program takes must print exactly as the C library's
// printf prints it (the form the key has always had), byte for byte.
#include "fuzz_support.h"
#include "pos/pos_query.h"
#include "pos/receipt.h"

#include <QDate>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    QStringList values;
    for (int i = 0; i < 4; ++i)
        values << fuzz::takeText(in, 40).replace(QChar(0), QLatin1Char(' '));
    const QString format = QString::fromStdString(in.ConsumeRemainingBytesAsString());
    const Result<pos::HistoryFormat> f = pos::HistoryFormat::parse(format);

    const Result<QByteArray> summary = pos::salesSummaryReceipt(
        format, QDate(2026, 12, 13), {{values[0], 3, Money::fromYuan(12), Money::fromUnits(1234)}},
        QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    FUZZ_CHECK(bool(summary) == bool(f));
    if (!f)
        return 0;

    const QByteArray line = f->apply(values);
    const QByteArray gbkFormat = pos::toGbk(format);
    if (gbkFormat.contains('\0'))
        return 0;
    const QByteArray a = pos::toGbk(values[0]), b = pos::toGbk(values[1]), c = pos::toGbk(values[2]),
                     d = pos::toGbk(values[3]);
    const int n = std::snprintf(nullptr, 0, gbkFormat.constData(), a.constData(), b.constData(), c.constData(),
                                d.constData());
    FUZZ_CHECK(n >= 0);
    std::vector<char> buf(size_t(n) + 1);
    std::snprintf(buf.data(), buf.size(), gbkFormat.constData(), a.constData(), b.constData(), c.constData(),
                  d.constData());
    const QByteArray expected(buf.data(), n);
    if (line != expected) {
        fuzz::show("format", format);
        std::fprintf(stderr, "program: [%s]\nprintf:  [%s]\n", line.constData(), expected.constData());
    }
    FUZZ_CHECK(line == expected);
    return 0;
}
