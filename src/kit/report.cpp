#include "kit/report.h"

#include "data/text_ops.h"

#include <QLocale>

namespace kit {

Outcome mayPrint(const LoginContext& login)
{
    return login.isClerk() ? Outcome::failure(NoPrintRightMessage) : Outcome::success();
}

QString printDateText(const QDate& today)
{
    return QStringLiteral("打印日期：") + textops::todayText(today);
}

QString periodText(const QDate& from, const QDate& to)
{
    // The locale the program runs in (the system one unless it sets another).
    const QLocale locale;
    return QStringLiteral("(从") + locale.toString(from, QLocale::ShortFormat) + QStringLiteral("到")
           + locale.toString(to, QLocale::ShortFormat) + QLatin1Char(')');
}

} // namespace kit
