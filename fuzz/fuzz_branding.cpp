// branding/oeminfo.txt: any bytes as the file.
#include "shop/branding_info.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::text(data, size);
    const branding::Info info = branding::parse(text);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        l.remove(QLatin1Char('\r'));

    // Each value comes whole from one line that names its key.
    for (auto it = info.values.cbegin(); it != info.values.cend(); ++it) {
        FUZZ_CHECK(!it.value().contains(QLatin1Char('\n')) && !it.value().contains(QLatin1Char('\r')));
        FUZZ_CHECK(!it.key().contains(QLatin1Char('=')));
        bool found = false;
        for (const QString& l : lines)
            found = found || (l.endsWith(QLatin1Char('=') + it.value())
                              && l.left(l.size() - it.value().size() - 1).trimmed() == it.key());
        FUZZ_CHECK(found);
    }
    // And no named key is lost.
    for (const QString& l : lines) {
        const QString key = l.section(QLatin1Char('='), 0, 0);
        if (l.contains(QLatin1Char('=')) && !key.isEmpty())
            FUZZ_CHECK(info.values.contains(key.trimmed()));
    }
    // The caption and the status text are one line each.
    FUZZ_CHECK(!info.caption().contains(QLatin1Char('\n')));
    FUZZ_CHECK(!info.statusText().contains(QLatin1Char('\n')));
    return 0;
}
