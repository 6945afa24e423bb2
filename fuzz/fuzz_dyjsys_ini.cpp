// dyjsys.ini, the receipt printer's settings: any bytes (UTF-8, GBK or
// neither) as the file, and any texts typed into the settings window.
#include "fuzz_support.h"
#include "pos/pos_settings.h"
#include "pos/receipt.h"

namespace {

bool sameSettings(const pos::PrintSettings& a, const pos::PrintSettings& b)
{
    return a.printer == b.printer && a.dyChecked == b.dyChecked && a.footer1 == b.footer1 && a.footer2 == b.footer2
           && a.title1 == b.title1 && a.title2 == b.title2 && a.printPos == b.printPos
           && a.printAsInvoice == b.printAsInvoice && a.initialize == b.initialize && a.cutPaper == b.cutPaper
           && a.openDrawer == b.openDrawer && a.historyFormat == b.historyFormat;
}

// What one line of the file can carry: no line breaks, and the blanks right
// after "=" are taken as layout of the file.
QString asStored(QString v)
{
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (v.startsWith(QLatin1Char(' ')) || v.startsWith(QLatin1Char('\t')))
        v.remove(0, 1);
    return v;
}

pos::PrintSettings stored(pos::PrintSettings s)
{
    for (QString* t : {&s.printer, &s.footer1, &s.footer2, &s.title1, &s.title2})
        *t = asStored(*t);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool asFile = in.ConsumeBool();
    if (asFile) {
        const std::string rest = in.ConsumeRemainingBytesAsString();
        const pos::IniFile ini = pos::IniFile::parse(QByteArray::fromStdString(rest));
        // What is written reads back the same: saving twice changes nothing.
        const QByteArray once = ini.serialize();
        const pos::IniFile again = pos::IniFile::parse(once);
        FUZZ_CHECK(again.serialize() == once);
        const pos::PrintSettings s = pos::PrintSettings::read(ini);
        FUZZ_CHECK(sameSettings(s, pos::PrintSettings::read(again)));
        // Saving the settings as read gives them back (as one line can hold them).
        pos::IniFile saved = ini;
        s.write(saved);
        FUZZ_CHECK(sameSettings(stored(s), pos::PrintSettings::read(pos::IniFile::parse(saved.serialize()))));
        // The history summary either takes the format or refuses it.
        if (const auto format = pos::HistoryFormat::parse(s.historyFormat))
            (void)format->apply({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        return 0;
    }

    pos::PrintSettings s;
    s.printer = fuzz::takeText(in, 80);
    s.footer1 = fuzz::takeText(in, 80);
    s.footer2 = fuzz::takeText(in, 80);
    s.title1 = fuzz::takeText(in, 80);
    s.title2 = fuzz::takeText(in, 80);
    s.dyChecked = in.ConsumeBool();
    s.printPos = in.ConsumeBool();
    s.printAsInvoice = in.ConsumeBool();
    s.initialize = in.ConsumeBool();
    s.cutPaper = in.ConsumeBool();
    s.openDrawer = in.ConsumeBool();
    pos::IniFile ini = pos::IniFile::parse(QByteArray::fromStdString(in.ConsumeRemainingBytesAsString()));
    s.write(ini);
    const pos::PrintSettings back = pos::PrintSettings::read(pos::IniFile::parse(ini.serialize()));
    pos::PrintSettings expected = stored(s);
    expected.historyFormat = back.historyFormat; // not written by the window
    if (!sameSettings(expected, back)) {
        fuzz::show("footer1 typed", s.footer1);
        fuzz::show("footer1 read", back.footer1);
    }
    FUZZ_CHECK(sameSettings(expected, back));
    return 0;
}
