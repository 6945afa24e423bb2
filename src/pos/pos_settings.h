#pragma once

#include "data/outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>

// dyjsys.ini, the receipt printer's settings file in the data folder.
namespace pos {

// A small INI reader and writer: sections and keys compare without regard
// to case, values are kept raw (commas, quotes and blanks inside stay).
// Reads UTF-8, or GBK when the bytes are not UTF-8 (files of older
// installations); writes UTF-8 and keeps sections and keys it does not know.
class IniFile {
public:
    static IniFile parse(const QByteArray& bytes);
    // A missing file reads as empty.
    static IniFile load(const QString& path);

    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    bool boolValue(const QString& section, const QString& key, bool fallback) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    void setBool(const QString& section, const QString& key, bool value);

    QByteArray serialize() const;
    Outcome save(const QString& path) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Entry* find(const QString& section, const QString& key) const;
    QList<Section> sections_;
};

inline const QString DefaultHistoryFormat = QStringLiteral("%-12s%5s%7s%7s");

struct PrintSettings {
    QString printer;          // xpdyjset_b / xpdyjset
    bool dyChecked = false;   // dyChecked_b / dyChecked
    QString footer1, footer2; // zj1_b / zj1, zj2_b / zj2
    QString title1, title2;   // TitleSetting / T1, T2
    bool printPos = true;     // PrintAble / PrintPos
    bool printAsInvoice = false; // PrintAble / PrintAsInvoice
    // ESC/POS control codes, off unless switched on (section EscPos).
    bool initialize = false;  // ESC @ before the receipt
    bool cutPaper = false;    // GS V after it
    bool openDrawer = false;  // ESC p on real sales
    QString historyFormat = DefaultHistoryFormat; // Format / POS_HISTORY_RPT_FMT

    static PrintSettings read(const IniFile& ini);
    // Writes the keys of the settings window and the control-code switches.
    void write(IniFile& ini) const;
};

QString settingsPath(const QString& dataDir);
PrintSettings loadPrintSettings(const QString& dataDir);
Outcome savePrintSettings(const QString& dataDir, const PrintSettings& s);

} // namespace pos
