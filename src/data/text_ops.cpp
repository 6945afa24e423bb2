/*
 * Free helpers that turn a date or a money amount into Chinese text and test whether a string
 * reads as a number; none of them keeps any state.
 */
#include "data/text_ops.h"

#include <QLocale>
#include <cmath>

namespace textops {

QString todayText(const QDate& day)
{
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

Result<QString> amountInWords(Money amount)
{
    static const QString digitWords = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    // Unit of each position, from -2 (分) up to 11.
    static const QString unitWords = QStringLiteral("分角元拾佰千万拾佰千亿十佰千");
    if (amount.isNegative())
        return Result<QString>::failure(QStringLiteral("金额不能为负数，无法转换为大写：%1").arg(amount.toFixed2()));
    const QString text = amount.toFixed2();
    const int wholeDigits = int(text.indexOf(QLatin1Char('.')));
    if (wholeDigits > int(unitWords.size()) - 2)
        return Result<QString>::failure(QStringLiteral("金额太大，无法转换为大写：%1").arg(text));
    QString out;
    int position = -2;
    // The loop walks the two-decimal text from its last digit and skips the point, so each digit
    // gets the unit of its position: for 100.00 the digits from the right get 分, 角, 元, 拾 and 佰,
    // which gives 壹佰零拾零元零角零分.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.'))
            continue;
        out.prepend(unitWords[position + 2]);
        out.prepend(digitWords[c.unicode() - '0']);
        ++position;
    }
    return out;
}

bool isNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(v);
}

} // namespace textops
