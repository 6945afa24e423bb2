/*
 * Reads and writes the receipt printer's INI settings file and maps its keys to PrintSettings.
 * IniFile::parse turns bytes into an ordered list of sections, each holding ordered key/value
 * entries. Lookups and updates walk that list, comparing names without regard to case, and
 * serialize writes it back in the same order. PrintSettings::read and write map fixed section/key
 * pairs to fields. savePrintSettings loads the existing file before writing, so keys the struct
 * does not cover are kept.
 */
#include "pos/pos_settings.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace pos {

namespace {

// Strips a leading UTF-8 byte-order mark (three bytes), then decodes as UTF-8. If that reports an
// error it tries GBK, when this Qt build provides a GBK decoder, and otherwise falls back to
// Latin-1, which maps each byte to one character and cannot fail.
QString decode(const QByteArray& bytes)
{
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(b);
    if (!utf8.hasError())
        return s;
    QStringDecoder gbk("GBK");
    if (gbk.isValid())
        return gbk.decode(b);
    return QString::fromLatin1(b);
}

// The single case-insensitive comparison used for every section and key match in this file.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile IniFile::parse(const QByteArray& bytes)
{
    IniFile ini;
    const QString text = decode(bytes);
    // Lines are split on LF only; a trailing CR is chopped next, so CRLF and LF files read alike.
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        // After trimming, blank lines and lines starting with ';' or '#' are skipped as comments.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            // A header that matches an earlier one in any case adds no new section, so each name
            // occurs only once in sections_.
            bool known = false;
            for (const Section& s : ini.sections_)
                known = known || same(s.name, name);
            if (!known)
                ini.sections_.append({name, {}});
            // Keys of a repeated section join the first one.
            for (int i = 0; i < ini.sections_.size(); ++i)
                if (same(ini.sections_[i].name, name))
                    ini.sections_.move(i, ini.sections_.size() - 1);
            // By now the named section is last, which is where the key lines that follow are
            // appended; a repeated header therefore also moves its section to the end of what
            // serialize writes.
            continue;
        }
        // eq is -1 when there is no '=' and 0 when the line starts with it; both are skipped, as
        // are keys that come before any section header.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || ini.sections_.isEmpty())
            continue;
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty())
            continue; // " =x" names no key, and would not read back once saved
        // The value comes from the untrimmed line, so trailing blanks survive: 'T1 =  Shop ' gives
        // key 'T1' and value 'Shop '.
        QString value = line.mid(eq + 1);
        // Only the line break is cut; blanks inside the value are kept, and
        // the blanks after "=" as written by hand are dropped.
        while (value.startsWith(QLatin1Char(' ')) || value.startsWith(QLatin1Char('\t')))
            value.remove(0, 1);
        Section& sec = ini.sections_.last();
        // A key repeated within one section, in any case, overwrites the earlier value, so the
        // last line wins while the first spelling of the key is kept.
        bool replaced = false;
        for (Entry& e : sec.entries)
            if (same(e.key, key)) {
                e.value = value;
                replaced = true;
            }
        if (!replaced)
            sec.entries.append({key, value});
    }
    return ini;
}

// Any open failure, a missing file included, yields an empty IniFile rather than an error.
IniFile IniFile::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return IniFile();
    return parse(f.readAll());
}

// Returns the first match in file order. Because parse and setValue merge duplicates, at most one
// entry can match; the pointer stays valid only until sections_ changes.
const IniFile::Entry* IniFile::find(const QString& section, const QString& key) const
{
    for (const Section& s : sections_)
        if (same(s.name, section))
            for (const Entry& e : s.entries)
                if (same(e.key, key))
                    return &e;
    return nullptr;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return find(section, key) != nullptr;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const Entry* e = find(section, key);
    return e ? e->value : fallback;
}

// For example, ' Yes ' reads true, '2' reads true and '0' reads false, while 'on' or an empty
// value gives the fallback.
bool IniFile::boolValue(const QString& section, const QString& key, bool fallback) const
{
    const Entry* e = find(section, key);
    if (!e)
        return fallback;
    const QString v = e->value.trimmed();
    if (v == QLatin1String("1") || same(v, QStringLiteral("true")) || same(v, QStringLiteral("yes")))
        return true;
    if (v == QLatin1String("0") || same(v, QStringLiteral("false")) || same(v, QStringLiteral("no")))
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n != 0 : fallback;
}

// Updates the key in the section of that name, or appends the key to that section if it is absent,
// or appends a new section holding just this key.
void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    // A line break would start a new key; keep the value on one line.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (Section& s : sections_) {
        if (!same(s.name, section))
            continue;
        for (Entry& e : s.entries)
            if (same(e.key, key)) {
                e.value = v;
                return;
            }
        s.entries.append({key, v});
        return;
    }
    sections_.append({section, {{key, v}}});
}

void IniFile::setBool(const QString& section, const QString& key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Each section is followed by a blank line and every line ends in CRLF. The text is encoded as
// UTF-8 whatever encoding was read, so a GBK file is rewritten as UTF-8.
QByteArray IniFile::serialize() const
{
    QString out;
    for (const Section& s : sections_) {
        out += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Entry& e : s.entries)
            out += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the old file in place. The error message names the path with the platform's separators.
Outcome IniFile::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(serialize()) < 0 || !f.commit())
        return Outcome::failure(QStringLiteral("无法保存设置文件 %1: %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    return Outcome::success();
}

// Missing keys take the defaults restated here. printPos is the only switch that defaults to on,
// and historyFormat falls back to DefaultHistoryFormat.
PrintSettings PrintSettings::read(const IniFile& ini)
{
    PrintSettings s;
    s.printer = ini.value(QStringLiteral("xpdyjset_b"), QStringLiteral("xpdyjset"));
    s.dyChecked = ini.boolValue(QStringLiteral("dyChecked_b"), QStringLiteral("dyChecked"), false);
    s.footer1 = ini.value(QStringLiteral("zj1_b"), QStringLiteral("zj1"));
    s.footer2 = ini.value(QStringLiteral("zj2_b"), QStringLiteral("zj2"));
    s.title1 = ini.value(QStringLiteral("TitleSetting"), QStringLiteral("T1"));
    s.title2 = ini.value(QStringLiteral("TitleSetting"), QStringLiteral("T2"));
    s.printPos = ini.boolValue(QStringLiteral("PrintAble"), QStringLiteral("PrintPos"), true);
    s.printAsInvoice = ini.boolValue(QStringLiteral("PrintAble"), QStringLiteral("PrintAsInvoice"), false);
    s.initialize = ini.boolValue(QStringLiteral("EscPos"), QStringLiteral("Initialize"), false);
    s.cutPaper = ini.boolValue(QStringLiteral("EscPos"), QStringLiteral("CutPaper"), false);
    s.openDrawer = ini.boolValue(QStringLiteral("EscPos"), QStringLiteral("OpenDrawer"), false);
    s.historyFormat = ini.value(QStringLiteral("Format"), QStringLiteral("POS_HISTORY_RPT_FMT"), DefaultHistoryFormat);
    return s;
}

// historyFormat is not written, so whatever the file holds for it stays unchanged.
void PrintSettings::write(IniFile& ini) const
{
    ini.setValue(QStringLiteral("xpdyjset_b"), QStringLiteral("xpdyjset"), printer);
    ini.setBool(QStringLiteral("dyChecked_b"), QStringLiteral("dyChecked"), dyChecked);
    ini.setValue(QStringLiteral("zj1_b"), QStringLiteral("zj1"), footer1);
    ini.setValue(QStringLiteral("zj2_b"), QStringLiteral("zj2"), footer2);
    ini.setValue(QStringLiteral("TitleSetting"), QStringLiteral("T1"), title1);
    ini.setValue(QStringLiteral("TitleSetting"), QStringLiteral("T2"), title2);
    ini.setBool(QStringLiteral("PrintAble"), QStringLiteral("PrintPos"), printPos);
    ini.setBool(QStringLiteral("PrintAble"), QStringLiteral("PrintAsInvoice"), printAsInvoice);
    ini.setBool(QStringLiteral("EscPos"), QStringLiteral("Initialize"), initialize);
    ini.setBool(QStringLiteral("EscPos"), QStringLiteral("CutPaper"), cutPaper);
    ini.setBool(QStringLiteral("EscPos"), QStringLiteral("OpenDrawer"), openDrawer);
}

QString settingsPath(const QString& dataDir)
{
    return QDir(dataDir).filePath(QStringLiteral("dyjsys.ini"));
}

PrintSettings loadPrintSettings(const QString& dataDir)
{
    return PrintSettings::read(IniFile::load(settingsPath(dataDir)));
}

Outcome savePrintSettings(const QString& dataDir, const PrintSettings& s)
{
    // Starting from the file's current content keeps the keys and sections that write() does not
    // set. A missing file starts empty and is created by save.
    IniFile ini = IniFile::load(settingsPath(dataDir));
    s.write(ini);
    return ini.save(settingsPath(dataDir));
}

} // namespace pos
