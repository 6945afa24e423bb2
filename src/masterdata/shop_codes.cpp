/*
 * Computes GS1 mod-10 check digits and builds 13-digit in-store codes from product numbers, then
 * gives those codes to products in spinfo that have none. gs1CheckDigit is the shared core:
 * hasValidCheckDigit uses it to verify a code, and shopCodeFor uses it to finish one.
 * generateShopCodes runs one transaction over the whole list. For each product it tries
 * shopCodeFor's variants until spinfo holds no equal code, and it returns before tx.commit() on
 * the first product it cannot serve.
 */
#include "masterdata/shop_codes.h"

#include "data/database.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace masterdata {

namespace {

// Accepts only ASCII 0–9, and an empty string is false, so callers never pass digitValue() a
// non-digit.
bool allDigits(const QString& s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

} // namespace

int gs1CheckDigit(const QString& digits)
{
    int sum = 0;
    for (int i = 0; i < digits.size(); ++i) {
        // Walks from the rightmost digit, and the caller must pass digits only. Index 0 gets
        // weight 3. For body 200000000001, the last 1 gives 3 and the leading 2 (index 11) gives
        // 2, so the sum is 5 and the check digit is 5.
        const int d = digits.at(digits.size() - 1 - i).digitValue();
        sum += d * (i % 2 == 0 ? 3 : 1);
    }
    // The outer % 10 turns a sum that is already a multiple of 10 into 0 instead of 10.
    return (10 - sum % 10) % 10;
}

bool hasValidCheckDigit(const QString& digits)
{
    // Needs at least one digit before the check digit. The && stops before gs1CheckDigit when any
    // character is not a digit.
    return allDigits(digits) && digits.size() >= 2 &&
           gs1CheckDigit(digits.left(digits.size() - 1)) == digits.back().digitValue();
}

QString shopCodeFor(const QString& productNumber, int variant)
{
    // An optional non-digit prefix followed by 1 to 10 digits up to the end. CP000001 captures
    // 000001, which becomes the zero-padded 0000000001 and gives the body 200000000001.
    static const QRegularExpression serial(QStringLiteral("^\\D*(\\d{1,10})$"));
    const auto m = serial.match(productNumber.trimmed());
    if (!m.hasMatch() || variant < 0 || variant > 9)
        return {};
    const QString body = QStringLiteral("2%1%2").arg(variant).arg(m.captured(1).toLongLong(), 10, 10, QLatin1Char('0'));
    return body + QString::number(gs1CheckDigit(body));
}

Result<ShopCodeResult> generateShopCodes(Database& db, const QStringList& numbers)
{
    ShopCodeResult result;
    Transaction tx(db);
    for (const QString& raw : numbers) {
        const QString number = raw.trimmed();
        QSqlQuery q = db.query(QStringLiteral("SELECT tiaoxingma, mingcheng FROM spinfo WHERE bianhao = :no"), {{"no", number}});
        if (!q.next())
            return Result<ShopCodeResult>::failure(QStringLiteral("产品编号“%1”不存在").arg(number));
        const QString name = q.value(1).toString();
        // A product that already has a barcode keeps it and is only listed as skipped.
        if (!q.value(0).toString().trimmed().isEmpty()) {
            result.skipped << number;
            continue;
        }
        QString code;
        // Tries variants 0 to 9 and stops at the first one no product uses. An empty candidate
        // means the serial itself is unusable, and no other variant can change that.
        for (int variant = 0; variant <= 9 && code.isEmpty(); ++variant) {
            const QString candidate = shopCodeFor(number, variant);
            if (candidate.isEmpty())
                break;
            // The UPDATEs run earlier in this same transaction, so codes assigned earlier in this
            // run also count as taken.
            if (!db.exists(QStringLiteral("SELECT 1 FROM spinfo WHERE tiaoxingma = :code"), {{"code", candidate}}))
                code = candidate;
        }
        if (code.isEmpty())
            return Result<ShopCodeResult>::failure(
                QStringLiteral("无法为产品“%1”（%2）生成店内码：编号的数字部分超过十位，或所有可用的店内码都已被占用")
                    .arg(name, number));
        db.exec(QStringLiteral("UPDATE spinfo SET tiaoxingma = :code WHERE bianhao = :no"), {{"code", code}, {"no", number}});
        result.assigned << QStringLiteral("%1 → %2").arg(number, code);
    }
    tx.commit();
    return result;
}

} // namespace masterdata
