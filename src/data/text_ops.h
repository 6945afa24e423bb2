#pragma once

#include "data/money.h"
#include "data/outcome.h"

#include <QDate>
#include <QString>

namespace textops {

// 2006-04-05 gives "2006年4月5日".
QString todayText(const QDate& day);

// The amount in Chinese capital numerals, digit by digit with its unit and
// no zeros merged: 100.00 gives 壹佰零拾零元零角零分. Refuses a negative
// amount and one of more than twelve whole digits.
Result<QString> amountInWords(Money amount);

// Whether the text is a plain decimal number ("12", "-3.5", "1e3"), read the
// same way whatever the user's locale.
bool isNumber(const QString& text);

} // namespace textops
