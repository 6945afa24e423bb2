/*
 * Turns the branding name=value text into an Info map, and supplies the text that is written when
 * the branding file is missing.
 */
#include "shop/branding_info.h"

#include <QStringList>

namespace branding {

Info parse(const QString& text)
{
    Info info;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QLatin1Char('\r'));
        // A line with no "=" gives -1 and a line starting with "=" gives 0, so both are skipped.
        // Only the first "=" splits the line, so a value may itself contain "=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // A repeated key keeps its last value. The value is not trimmed, so "softver= v6.11" keeps
        // its leading space in the caption.
        info.values.insert(line.left(eq).trimmed(), line.mid(eq + 1));
    }
    return info;
}

QString defaultText()
{
    return QStringLiteral("softname=澄砚文具销售管理系统\n"
                          "softver= v6.11\n"
                          "company=澄砚软件\n"
                          "phone=\n");
}

} // namespace branding
