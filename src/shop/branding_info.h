#pragma once

#include <QMap>
#include <QString>

// The name=value text that names the product and its seller.
namespace branding {

inline const QString FolderName = QStringLiteral("branding");
inline const QString AboutFile = QStringLiteral("about.png");
inline const QString PassFile = QStringLiteral("pass.png");
inline const QString InfoFile = QStringLiteral("oeminfo.txt");

struct Info {
    QMap<QString, QString> values;

    QString value(const QString& key) const { return values.value(key); }
    QString softname() const { return value(QStringLiteral("softname")); }
    QString softver() const { return value(QStringLiteral("softver")); }
    QString company() const { return value(QStringLiteral("company")); }
    QString phone() const { return value(QStringLiteral("phone")); }
    // Main window caption and application title.
    QString caption() const { return softname() + softver(); }
    // Status-bar text of the main window.
    QString statusText() const { return company() + phone(); }
};

// One name=value per line; blank lines and lines without "=" are skipped,
// keys are compared as written, a missing key reads as empty.
Info parse(const QString& text);
QString defaultText();

} // namespace branding
