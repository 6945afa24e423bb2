#include "kit/report.h"

#include "data/text_ops.h"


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
    // One fixed form, the one the lists show: a machine set to another language
    // must not print "1 Sep 2026" in the heading.
    const QString format = QStringLiteral("yyyy-MM-dd");
    return QStringLiteral("(从") + from.toString(format) + QStringLiteral("到") + to.toString(format) + QLatin1Char(')');
}

} // namespace kit
