/*
 * Records customer payments and cash refunds, undoes them, and builds the SQL behind the fund
 * windows. pay() and refund() each run in one Transaction: checkEntry validates the MoneyEntry, a
 * voucher is drawn from its VoucherSeries, a khjiaofei_m row is written (refund also writes a
 * tuixianjin row), and the account is changed through the ledger functions. deletePayment() and
 * deleteRefund() read the voucher's khjiaofei_m rows, remove only those of one classify() kind,
 * and move the account back by the summed undo. Each write path calls applog::onCommit before
 * committing and turns a DbError into a failure text; the remaining functions only return SQL with
 * params, or name lists, for the windows.
 */
#include "accounts/customer_funds.h"

#include "data/app_log.h"
#include "data/amount_bounds.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"

namespace accounts {

namespace {

// Used by checkEntry when the entry's QDate is invalid; the other texts come from the header.
const QString InvalidDateMessage = QStringLiteral("日期不正确，请重新选择。");

// A voucher series: the dialog proposes from it, the save draws from it.
struct VoucherSeries {
    QString table;
    QString prefix;
    // Both calls pass the column pingzhenghao with the same table and prefix, so the proposal and
    // the number drawn at save come from one series.
    QString propose(DataModule& dm) const { return dm.ProposeDateBillNo(QStringLiteral("pingzhenghao"), table, prefix); }
    QString draw(DataModule& dm) const { return dm.NewDateBillNo(QStringLiteral("pingzhenghao"), table, prefix); }
};
// Payments number against khjiaofei_m under PZ, refunds against tuixianjin under TK, although
// refund() also writes its TK voucher into a khjiaofei_m row.
const VoucherSeries PaymentVouchers{QStringLiteral("khjiaofei_m"), QStringLiteral("PZ")};
const VoucherSeries RefundVouchers{QStringLiteral("tuixianjin"), QStringLiteral("TK")};

// The checks a payment and a refund share, before anything is written.
Result<Money> checkEntry(Database& db, const MoneyEntry& e, const QString& notPositive)
{
    // Checks run in a fixed order and the first failure returns, so an entry with several problems
    // reports only the earliest; staff is checked before customer.
    if (e.staffNo.trimmed().isEmpty())
        return Result<Money>::failure(NoStaffMessage);
    if (e.customerNo.trimmed().isEmpty())
        return Result<Money>::failure(NoCustomerForPaymentMessage);
    // An empty or unparsable text gives no value and stops here, before the sign check.
    const std::optional<Money> amount = Money::parse(e.amountText);
    if (!amount)
        return Result<Money>::failure(AmountNotNumberMessage);
    // Zero and negative amounts both fail with the caller's own text, so a payment and a refund
    // word it differently.
    if (*amount <= Money())
        return Result<Money>::failure(notPositive);
    if (!bounds::amountInRange(*amount))
        return Result<Money>::failure(bounds::AmountOutOfRangeMessage);
    // Length is measured after trimming, matching what is stored: 100 characters plus surrounding
    // spaces still pass.
    if (e.summary.trimmed().size() > SummaryMaxLength)
        return Result<Money>::failure(SummaryTooLongMessage);
    if (!e.date.isValid())
        return Result<Money>::failure(InvalidDateMessage);
    // The only check that reads the database; it runs last, inside the caller's transaction.
    if (!db.exists(QStringLiteral("SELECT 1 FROM khinfo WHERE 编号 = :no"), {{"no", e.customerNo}}))
        return Result<Money>::failure(UnknownCustomerMessage);
    return *amount;
}

// Stores the amount with the sign the caller gives (positive for a payment, negative for a
// refund); the staff number is trimmed, the customer number is stored as passed.
void insertLedgerRow(Database& db, const MoneyEntry& e, Money amount, const QString& zhaiyao, const QString& voucher)
{
    db.exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
                           "VALUES (:kehubianhao, :riqi, :shijijine, :zhaiyao, :jingbanrenbianhao, :pingzhenghao)"),
            {{"kehubianhao", e.customerNo}, {"riqi", Dialect::date(e.date)}, {"shijijine", amount.toVariant()},
             {"zhaiyao", zhaiyao}, {"jingbanrenbianhao", e.staffNo.trimmed()}, {"pingzhenghao", voucher}});
}

// The windows' showFailure() recognises this prefix to choose an error box over an information
// box, so both must keep the same leading text.
QString failureText(const DbError& e)
{
    return QStringLiteral("发生错误: ") + e.message();
}

// Just enough of a khjiaofei_m row for classify() on its summary and accountEffect() on its
// amount.
struct LedgerRow {
    QString zhaiyao;
    Money amount;
};

// Reads every row of one voucher for one customer, with db.dialect().forUpdate() appended to the
// SELECT, before the rows are classified and deleted in the same transaction.
QList<LedgerRow> ledgerRowsOf(Database& db, const QString& voucher, const QString& customerNo)
{
    QList<LedgerRow> rows;
    QSqlQuery q = db.query(QStringLiteral("SELECT zhaiyao, shijijine FROM khjiaofei_m "
                                          "WHERE pingzhenghao = :v AND kehubianhao = :k")
                               + db.dialect().forUpdate(),
                           {{"v", voucher}, {"k", customerNo}});
    while (q.next())
        rows << LedgerRow{q.value(0).toString(), Money::fromVariant(q.value(1))};
    return rows;
}

// Removes this voucher's rows of one kind for one customer and returns what
// undoing them does to the account. Rows are matched by their exact summary,
// so that what is deleted is exactly what classify() counted.
Money removeLedgerRows(Database& db, const QList<LedgerRow>& rows, ledger::Kind kind, const QString& voucher,
                       const QString& customerNo)
{
    // Starts at zero, so when no row is of the asked kind nothing is deleted and zero comes back.
    Money undo;
    QStringList summaries;
    for (const LedgerRow& r : rows) {
        if (ledger::classify(r.zhaiyao) != kind)
            continue;
        // Subtracting each row's effect gives the opposite of what those rows did: payments with
        // effects +100 and +50 give an undo of -150.
        undo -= ledger::accountEffect(kind, r.amount);
        // Distinct summaries only: each DELETE below removes every row sharing its summary, so one
        // statement per summary is enough.
        if (!summaries.contains(r.zhaiyao))
            summaries << r.zhaiyao;
    }
    // Deletes run after the sum is complete; rows of other kinds under this voucher carry other
    // summaries and stay.
    for (const QString& z : std::as_const(summaries))
        db.exec(QStringLiteral("DELETE FROM khjiaofei_m WHERE pingzhenghao = :v AND kehubianhao = :k AND zhaiyao = :z"),
                {{"v", voucher}, {"k", customerNo}, {"z", z}});
    return undo;
}

// The inner join drops ledger rows whose customer is missing from khinfo; the left join keeps rows
// whose staff number has no zyinfo entry, with 经办人 null. The aliases are the column names the
// ledger window looks up.
const QString LedgerSelect = QStringLiteral(
    "SELECT khinfo.编号 AS 客户编号, khjiaofei_m.pingzhenghao AS 收款凭证号, khinfo.客户名称 AS 客户名称, "
    "khinfo.客户名称拼音间码 AS 名称拼音间码, khjiaofei_m.riqi AS 交费日期, khjiaofei_m.shijijine AS 实际金额, "
    "zyinfo.姓名 AS 经办人, khjiaofei_m.zhaiyao AS 摘要 "
    "FROM khjiaofei_m JOIN khinfo ON khinfo.编号 = khjiaofei_m.kehubianhao "
    "LEFT JOIN zyinfo ON zyinfo.编号 = khjiaofei_m.jingbanrenbianhao");

// A negative jieyujine shows as 0 and is added to the debt: jieyujine -30 with quankuanjine 20
// gives 结余金额 0 and 欠款金额 50, while jieyujine 40 gives 40 and 20. The WHERE is already open, so
// callers append AND clauses.
const QString StatusSelect = QStringLiteral(
    "SELECT khinfo.编号 AS 编号, khinfo.客户名称 AS 客户名称, khinfo.客户名称拼音间码 AS 名称拼音间码, "
    "khinfo.联系电话 AS 联系电话, khinfo.手机号码 AS 手机号码, "
    "CASE WHEN zhuangwu.jieyujine >= 0 THEN zhuangwu.jieyujine ELSE 0 END AS 结余金额, "
    "CASE WHEN zhuangwu.jieyujine >= 0 THEN zhuangwu.quankuanjine "
    "ELSE zhuangwu.quankuanjine - zhuangwu.jieyujine END AS 欠款金额 "
    "FROM khinfo, zhuangwu WHERE khinfo.编号 = zhuangwu.unitbianhao");

// Without a range the statement is left unchanged; otherwise an inclusive BETWEEN on the given
// column is added. The parameter names are fixed, so one call per statement.
void addRange(QString& sql, Params& p, const QString& column, const std::optional<DateRange>& range)
{
    if (!range)
        return;
    sql += QStringLiteral(" AND %1 BETWEEN :begindate AND :enddate").arg(column);
    p.insert(QStringLiteral("begindate"), Dialect::date(range->from));
    p.insert(QStringLiteral("enddate"), Dialect::date(range->to));
}

// Every row's first column as text, in the order the query returns them.
QStringList firstColumn(Database& db, const QString& sql)
{
    QStringList out;
    QSqlQuery q = db.query(sql);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Reads only what the next payment voucher would be; nothing is drawn.
QString proposePaymentVoucher(DataModule& dm)
{
    return PaymentVouchers.propose(dm);
}

QString proposeRefundVoucher(DataModule& dm)
{
    return RefundVouchers.propose(dm);
}

Result<QString> pay(DataModule& dm, const MoneyEntry& entry)
{
    Database& db = dm.db();
    // Any DbError, from a query or from drawing the voucher, lands in the catch with the
    // transaction uncommitted.
    try {
        Transaction tx(db);
        const Result<Money> amount = checkEntry(db, entry, PaymentNotPositiveMessage);
        // A failed check commits a transaction that has written nothing and returns the check's
        // message.
        if (!amount)
            return (tx.commit(), Result<QString>::failure(amount.message()));
        // The voucher is drawn only after every check passes, so a rejected entry never draws one.
        const QString voucher = PaymentVouchers.draw(dm);
        // The stored summary is ledger::PaymentPrefix followed by the trimmed summary.
        const QString zhaiyao = ledger::PaymentPrefix + entry.summary.trimmed();
        insertLedgerRow(db, entry, *amount, zhaiyao, voucher);
        // The effect comes from classify() of the very summary being stored, so this move matches
        // what deletePayment will later read back from the row.
        ledger::moveAccount(db, entry.customerNo, ledger::accountEffect(ledger::classify(zhaiyao), *amount));
        applog::onCommit(db, QStringLiteral("保存客户交款 %1（客户 %2）").arg(voucher, entry.customerNo));
        tx.commit();
        return voucher;
    } catch (const DbError& e) {
        return Result<QString>::failure(failureText(e));
    }
}

Outcome deletePayment(Database& db, const QString& voucher, const QString& customerNo)
{
    // An empty voucher is refused without touching the database.
    if (voucher.isEmpty())
        return Outcome::failure(NothingToDeleteMessage);
    try {
        Transaction tx(db);
        const QList<LedgerRow> rows = ledgerRowsOf(db, voucher, customerNo);
        bool refund = false, payment = false;
        // Every row of the voucher is scanned before anything is removed, so a mixed voucher is
        // judged as a whole.
        for (const LedgerRow& r : rows) {
            const ledger::Kind k = ledger::classify(r.zhaiyao);
            refund = refund || k == ledger::Kind::Refund;
            payment = payment || k == ledger::Kind::Payment;
        }
        // A refund row anywhere under this voucher refuses the delete, even when payment rows are
        // present.
        if (refund)
            return (tx.commit(), Outcome::failure(RefundRowHereMessage));
        // No refund and no payment row means the voucher holds only rows of other kinds, which are
        // deleted from other windows.
        if (!payment)
            return (tx.commit(), Outcome::failure(DocumentRowHereMessage));
        // Only Payment-kind rows go; the account is then moved by their negated effect.
        const Money undo = removeLedgerRows(db, rows, ledger::Kind::Payment, voucher, customerNo);
        ledger::moveAccount(db, customerNo, undo);
        applog::onCommit(db, QStringLiteral("删除客户交款 %1（客户 %2）").arg(voucher, customerNo));
        tx.commit();
        return Outcome::success();
    } catch (const DbError& e) {
        return Outcome::failure(failureText(e));
    }
}

Result<QString> refund(DataModule& dm, const MoneyEntry& entry)
{
    Database& db = dm.db();
    try {
        Transaction tx(db);
        const Result<Money> amount = checkEntry(db, entry, RefundNotPositiveMessage);
        if (!amount)
            return (tx.commit(), Result<QString>::failure(amount.message()));
        // Checked against the balance as it stands now, under its lock, not
        // as the window showed it.
        const Money effect = ledger::accountEffect(ledger::Kind::Refund, -*amount);
        // A false result refuses the refund before any voucher is drawn or row written.
        if (!ledger::debitCredit(db, entry.customerNo, -effect))
            return (tx.commit(), Result<QString>::failure(RefundOverBalanceMessage));
        const QString voucher = RefundVouchers.draw(dm);
        // The ledger row carries RefundPrefix and the negative amount; the tuixianjin row below
        // keeps the positive amount and the bare trimmed summary.
        insertLedgerRow(db, entry, -*amount, ledger::RefundPrefix + entry.summary.trimmed(), voucher);
        db.exec(QStringLiteral("INSERT INTO tuixianjin (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
                               "VALUES (:kehubianhao, :riqi, :shijijine, :zhaiyao, :jingbanrenbianhao, :pingzhenghao)"),
                {{"kehubianhao", entry.customerNo}, {"riqi", Dialect::date(entry.date)}, {"shijijine", amount->toVariant()},
                 {"zhaiyao", entry.summary.trimmed()}, {"jingbanrenbianhao", entry.staffNo.trimmed()},
                 {"pingzhenghao", voucher}});
        applog::onCommit(db, QStringLiteral("保存退款 %1（客户 %2）").arg(voucher, entry.customerNo));
        tx.commit();
        return voucher;
    } catch (const DbError& e) {
        return Result<QString>::failure(failureText(e));
    }
}

Outcome deleteRefund(Database& db, const QString& voucher)
{
    if (voucher.isEmpty())
        return Outcome::failure(NothingToDeleteMessage);
    try {
        Transaction tx(db);
        // Looked up by voucher alone; the customer is taken from the row, so the caller needs no
        // customer number.
        QSqlQuery q = db.query(QStringLiteral("SELECT kehubianhao, shijijine FROM tuixianjin WHERE pingzhenghao = :v")
                                   + db.dialect().forUpdate(),
                               {{"v", voucher}});
        // No tuixianjin row: nothing is changed and the message says so.
        if (!q.next())
            return (tx.commit(), Outcome::failure(RefundGoneMessage));
        const QString customerNo = q.value(0).toString();
        Money paidOut = Money::fromVariant(q.value(1));
        while (q.next())   // one voucher, one refund; stray copies add up
            paidOut += Money::fromVariant(q.value(1));
        // Ends this result before the next queries run on the same connection.
        q.finish();
        const QList<LedgerRow> rows = ledgerRowsOf(db, voucher, customerNo);
        // Only Refund-kind rows are removed. When none existed, paidOut 200 gives undo =
        // -accountEffect(Refund, -200), the same value a single -200 ledger row would have
        // produced.
        Money undo = removeLedgerRows(db, rows, ledger::Kind::Refund, voucher, customerNo);
        // A refund whose ledger row is missing still gives its money back.
        if (undo.isZero())
            undo = -ledger::accountEffect(ledger::Kind::Refund, -paidOut);
        // Removes the refund's own rows for this voucher and customer, after the ledger rows.
        db.exec(QStringLiteral("DELETE FROM tuixianjin WHERE pingzhenghao = :v AND kehubianhao = :k"),
                {{"v", voucher}, {"k", customerNo}});
        // The account moves once, after both deletes, by the summed undo.
        ledger::moveAccount(db, customerNo, undo);
        applog::onCommit(db, QStringLiteral("删除退款 %1（客户 %2）").arg(voucher, customerNo));
        tx.commit();
        return Outcome::success();
    } catch (const DbError& e) {
        return Outcome::failure(failureText(e));
    }
}

// Customers narrows to account rows whose leibie is ledger::CustomerKind; ByName matches the exact
// name, which can list several customers sharing it; AllAccounts adds no filter.
ListQuery fundStatus(StatusScope scope, const QString& customerName)
{
    switch (scope) {
    case StatusScope::Customers:
        return {StatusSelect + QStringLiteral(" AND zhuangwu.leibie = :leibie"), {{"leibie", ledger::CustomerKind}}};
    case StatusScope::ByName:
        return {StatusSelect + QStringLiteral(" AND khinfo.客户名称 = :khmc"), {{"khmc", customerName}}};
    case StatusScope::AllAccounts:
        break;
    }
    // Reached for AllAccounts and for any value the switch does not name.
    return {StatusSelect, {}};
}

// Raw jieyujine and quankuanjine without StatusSelect's mapping, so a negative balance shows as
// negative here.
ListQuery storedAccount(const QString& customerNo)
{
    return {QStringLiteral("SELECT khinfo.编号 AS 编号, khinfo.客户名称 AS 客户名称, khinfo.客户名称拼音间码 AS 名称拼音间码, "
                           "khinfo.联系电话 AS 联系电话, khinfo.手机号码 AS 手机号码, zhuangwu.jieyujine AS 结余金额, "
                           "zhuangwu.quankuanjine AS 欠款金额 FROM khinfo, zhuangwu "
                           "WHERE khinfo.编号 = zhuangwu.unitbianhao AND khinfo.编号 = :khbh"),
            {{"khbh", customerNo}}};
}

// DISTINCT lists a name once even when several customers with accounts share it.
QStringList namesWithAccounts(Database& db)
{
    return firstColumn(db, QStringLiteral("SELECT DISTINCT khinfo.客户名称 FROM khinfo, zhuangwu "
                                          "WHERE khinfo.编号 = zhuangwu.unitbianhao ORDER BY khinfo.客户名称"));
}

// WHERE 1 = 1 lets each filter start with AND. A customer number takes precedence over a name when
// both are set; a range combines with either.
ListQuery ledgerRows(const LedgerFilter& filter)
{
    QString sql = LedgerSelect + QStringLiteral(" WHERE 1 = 1");
    Params p;
    if (!filter.customerNo.isEmpty()) {
        sql += QStringLiteral(" AND khjiaofei_m.kehubianhao = :kehubianhao");
        p.insert(QStringLiteral("kehubianhao"), filter.customerNo);
    } else if (!filter.customerName.isEmpty()) {
        sql += QStringLiteral(" AND khinfo.客户名称 = :khmc");
        p.insert(QStringLiteral("khmc"), filter.customerName);
    }
    addRange(sql, p, QStringLiteral("khjiaofei_m.riqi"), filter.range);
    return {sql, p};
}

// Includes customers without ledger rows, so the tree can offer a first payment to them.
QStringList allCustomerNames(Database& db)
{
    return firstColumn(db, QStringLiteral("SELECT DISTINCT 客户名称 FROM khinfo ORDER BY 客户名称"));
}

CustomerRef customerByName(Database& db, const QString& name)
{
    // ORDER BY 编号 LIMIT 1 makes the pick stable: with two customers of one name, the lower number
    // is always returned.
    QSqlQuery q = db.query(QStringLiteral("SELECT 编号, 客户名称 FROM khinfo WHERE 客户名称 = :khmc ORDER BY 编号 LIMIT 1"),
                           {{"khmc", name}});
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

// Built like ledgerRows(): WHERE 1 = 1 then optional AND clauses.
ListQuery refundRows(const QString& customerNo, const std::optional<DateRange>& range)
{
    QString sql = QStringLiteral(
        "SELECT tuixianjin.pingzhenghao AS 退现金凭证号, khinfo.客户名称 AS 客户名称, tuixianjin.riqi AS 发生日期, "
        "tuixianjin.shijijine AS 退现金金额, zyinfo.姓名 AS 经办职员, tuixianjin.zhaiyao AS 摘要, "
        "tuixianjin.kehubianhao AS 客户编号 "
        "FROM tuixianjin JOIN khinfo ON khinfo.编号 = tuixianjin.kehubianhao "
        "LEFT JOIN zyinfo ON zyinfo.编号 = tuixianjin.jingbanrenbianhao WHERE 1 = 1");
    Params p;
    if (!customerNo.isEmpty()) {
        sql += QStringLiteral(" AND tuixianjin.kehubianhao = :kehubianhao");
        p.insert(QStringLiteral("kehubianhao"), customerNo);
    }
    addRange(sql, p, QStringLiteral("tuixianjin.riqi"), range);
    return {sql, p};
}

// Three UNION ALL branches: ledger rows accepted by movesMoneySql feed ShiShou; xf goods lines
// with a chanpinbianhao feed YiFu; each luishuihao with a labour fee feeds YiFu once, dated by its
// earliest row. Multiplying by 1.0 makes the values non-integer, and 10000.0 turns whole yuan into
// ten-thousandths: weixiufei 35 repeated on three rows of one document gives one line of 350000.0.
ListQuery statement(const QString& customerNo)
{
    // Money columns hold ten-thousandths of a yuan; the labour fee whole
    // yuan. Goods are what each line was charged, as stored (lines saved
    // before their amount was kept: price × quantity). A repair
    // document repeats its fee on every row, so it is taken once per
    // document. Paid is money that changed hands, by the ledger's own
    // reading of each row.
    const QString sql = QStringLiteral(
                            "SELECT OpDate, YiFu, ShiShou FROM ("
                            " SELECT riqi AS OpDate, 0.0 AS YiFu, 1.0 * shijijine AS ShiShou FROM khjiaofei_m"
                            "  WHERE kehubianhao = :k AND %1"
                            " UNION ALL"
                            " SELECT riqi, 1.0 * COALESCE(xiaojijine, xiaoshoudanjia * xiaoshoushuliang), 0.0 FROM xf"
                            "  WHERE kehubianhao = :k AND chanpinbianhao IS NOT NULL"
                            " UNION ALL"
                            " SELECT MIN(riqi), 10000.0 * MAX(weixiufei), 0.0 FROM xf"
                            "  WHERE kehubianhao = :k AND weixiufei > 0 GROUP BY luishuihao"
                            ") s WHERE YiFu > 0 OR ShiShou > 0")
                            .arg(ledger::movesMoneySql(QStringLiteral("zhaiyao")));
    // kindParams() supplies the parameters the movesMoneySql condition refers to, so k is added to
    // that same map.
    Params p = ledger::kindParams();
    p.insert(QStringLiteral("k"), customerNo);
    return {sql, p};
}

// Ordered by 编号, which is the order of the statement window's combo box.
QList<CustomerRef> statementCustomers(Database& db)
{
    QList<CustomerRef> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT 编号, 客户名称 FROM khinfo ORDER BY 编号"));
    while (q.next())
        out << CustomerRef{q.value(0).toString(), q.value(1).toString()};
    return out;
}

} // namespace accounts
