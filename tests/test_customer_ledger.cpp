// The one definition of what a customer ledger row does to the account, and
// the relative, netted account movement, on both engines.
#include "data/customer_ledger.h"
#include "support/test_db.h"

#include <QtTest>

namespace {
// Dereferences the parsed result without a check, so every literal passed in must be text that
// Money::parse accepts.
Money yuan(const char* text) { return *Money::parse(QString::fromUtf8(text)); }
}

// Checks three things against one database per test function: how ledger::classify sorts
// summaries, the account effect of each ledger::Kind, and how moveAccount nets a customer's
// balance against debt.
class CustomerLedgerTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void kindsAreToldBySummary_data();
    void kindsAreToldBySummary();
    void statementsTellKindsAsClassifyDoes_data() { kindsAreToldBySummary_data(); }
    void statementsTellKindsAsClassifyDoes();
    void effectOfEachKind_data();
    void effectOfEachKind();
    void accountMoves_data();
    void accountMoves();
    void movingAndMovingBackRestoresTheAccount();

private:
    QTemporaryDir dir_;
    // Replaced in init(), so no test function or data row sees rows left by another.
    std::unique_ptr<Database> db_;
};

// QtTest calls init() before each test function and each data row, and the new database from
// testdb::prepared replaces the previous one.
void CustomerLedgerTest::init()
{
    db_ = testdb::prepared(dir_);
}

void CustomerLedgerTest::kindsAreToldBySummary_data()
{
    // The settlement rows all carry the same document number n and differ only in the text after
    // it, so that tail decides the kind. Kinds are stored as int and cast back.
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("kind");
    const QString n = QStringLiteral("SF061211000001");
    QTest::newRow("full cash") << "单据号" + n + "第一次交费::全款结算方式" << int(ledger::Kind::CashSettlement);
    QTest::newRow("discount cash") << "单据号" + n + "第一次交费::优惠结算方式" << int(ledger::Kind::CashSettlement);
    QTest::newRow("credit") << "单据号" + n + "第一次交费::欠款结算方式" << int(ledger::Kind::CreditSettlement);
    QTest::newRow("full from balance") << "单据号" + n + "第一次交费,全款结算方式;;冲减结余金额" << int(ledger::Kind::BalanceSettlement);
    QTest::newRow("discount from balance") << "单据号" + n + "第一次交费,优惠结算方式;;冲减结余金额" << int(ledger::Kind::BalanceSettlement);
    QTest::newRow("payment") << QStringLiteral("销售外打款预存") << int(ledger::Kind::Payment);
    QTest::newRow("refund") << QStringLiteral("从该客户帐户退现金") << int(ledger::Kind::Refund);
    QTest::newRow("return") << QStringLiteral("客户退货") << int(ledger::Kind::CustomerReturn);
    // A payment whose typed summary mentions a document is still a payment.
    QTest::newRow("payment naming a document") << QStringLiteral("销售外打款单据号SF1::欠款结算方式") << int(ledger::Kind::Payment);
    // A summary matching none of the known forms falls to Other.
    QTest::newRow("unknown") << QStringLiteral("其他") << int(ledger::Kind::Other);
}

void CustomerLedgerTest::kindsAreToldBySummary()
{
    QFETCH(QString, summary);
    QFETCH(int, kind);
    QCOMPARE(int(ledger::classify(summary)), kind);
}

// Lists that pick ledger rows in SQL read them as classify() does.
void CustomerLedgerTest::statementsTellKindsAsClassifyDoes()
{
    QFETCH(QString, summary);
    QFETCH(int, kind);
    // Each summary is stored twice: once as given and once padded with spaces on both sides. The
    // SQL expression from kindSql must give the same kind for both copies.
    for (const QString& stored : {summary, QStringLiteral("  ") + summary + QStringLiteral(" ")}) {
        // The table is emptied on each pass, so scalar() and exists() below see only the one row
        // just inserted.
        db_->exec(QStringLiteral("DELETE FROM khjiaofei_m"));
        db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, zhaiyao, shijijine) VALUES ('KH000001', :z, 1)"),
                  {{"z", stored}});
        // kindParams() holds the bound values that the kindSql and movesMoneySql fragments refer
        // to. Both statements are run with this same map.
        QVariantMap p = ledger::kindParams();
        QCOMPARE(db_->scalar(QStringLiteral("SELECT %1 FROM khjiaofei_m").arg(ledger::kindSql(QStringLiteral("zhaiyao"))), p).toInt(),
                 kind);
        // movesMoneySql is a WHERE filter. The row must pass it exactly when movesMoney() reports
        // that this kind moves money.
        QCOMPARE(db_->exists(QStringLiteral("SELECT 1 FROM khjiaofei_m WHERE %1").arg(ledger::movesMoneySql(QStringLiteral("zhaiyao"))), p),
                 ledger::movesMoney(ledger::Kind(kind)));
    }
}

void CustomerLedgerTest::effectOfEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("effect");
    // Columns are kind, stored amount, amount due and expected effect. A cash settlement of 80
    // against 100 due moves nothing; a credit settlement of 40 against 100 leaves 100 − 40 = 60 as
    // debt, giving −60.
    QTest::newRow("cash settlement moves nothing") << int(ledger::Kind::CashSettlement) << "80" << "100" << "0";
    QTest::newRow("credit: unpaid rest is debt") << int(ledger::Kind::CreditSettlement) << "40" << "100" << "-60";
    QTest::newRow("credit paid in full") << int(ledger::Kind::CreditSettlement) << "100" << "100" << "0";
    QTest::newRow("balance taken") << int(ledger::Kind::BalanceSettlement) << "150" << "150" << "-150";
    QTest::newRow("payment") << int(ledger::Kind::Payment) << "50" << "0" << "50";
    // Refund and return are both stored negative, but they differ in sign: the refund's −30 passes
    // through as −30, while the return's −12.5 becomes a credit of +12.5.
    QTest::newRow("refund stored negative") << int(ledger::Kind::Refund) << "-30" << "0" << "-30";
    QTest::newRow("return stored negative") << int(ledger::Kind::CustomerReturn) << "-12.5" << "0" << "12.5";
}

void CustomerLedgerTest::effectOfEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, amount);
    QFETCH(QString, due);
    QFETCH(QString, effect);
    // All three texts are parsed and dereferenced without a check, and the Money values must match
    // exactly.
    QCOMPARE(ledger::accountEffect(ledger::Kind(kind), *Money::parse(amount), *Money::parse(due)), *Money::parse(effect));
}

void CustomerLedgerTest::accountMoves_data()
{
    // Start row (absent when both empty), delta, expected row (absent when both empty).
    QTest::addColumn<QString>("balance");
    QTest::addColumn<QString>("debt");
    QTest::addColumn<QString>("delta");
    QTest::addColumn<QString>("newBalance");
    QTest::addColumn<QString>("newDebt");
    // The expected rows show the account kept netted, so balance and debt are never both nonzero.
    // For example, balance 100 with delta −150 uses the 100 and leaves 50 as debt; a row whose two
    // amounts both reach zero is deleted.
    QTest::newRow("no row, credit") << "" << "" << "30" << "30" << "0";
    QTest::newRow("no row, debit") << "" << "" << "-30" << "0" << "30";
    // A zero delta on a customer with no row must not create an empty row.
    QTest::newRow("no row, zero writes nothing") << "" << "" << "0" << "" << "";
    QTest::newRow("balance covers debit") << "100" << "0" << "-40" << "60" << "0";
    QTest::newRow("debit beyond balance becomes debt") << "100" << "0" << "-150" << "0" << "50";
    QTest::newRow("credit pays off debt") << "0" << "60" << "100" << "40" << "0";
    QTest::newRow("exact settle clears the row") << "0.30" << "0" << "-0.30" << "" << "";
    // Even a zero delta nets an unnetted row: 100 balance and 40 debt become 60 and 0. With 50 and
    // 50 both sides cancel and the row goes away.
    QTest::newRow("unnetted row is netted") << "100" << "40" << "0" << "60" << "0";
    QTest::newRow("equal amounts clear") << "50" << "50" << "0" << "" << "";
}

void CustomerLedgerTest::accountMoves()
{
    QFETCH(QString, balance);
    QFETCH(QString, debt);
    QFETCH(QString, delta);
    QFETCH(QString, newBalance);
    QFETCH(QString, newDebt);
    const QString c = QStringLiteral("KH000009");
    // The starting row is written only when balance is non-empty. debt is then parsed as well, so
    // those rows supply both texts.
    if (!balance.isEmpty())
        db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES (:c, :b, :d, '客户')"),
                  {{"c", c}, {"b", yuan(balance.toUtf8()).toVariant()}, {"d", yuan(debt.toUtf8()).toVariant()}});
    // Another customer's row never moves.
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES ('KH000001', 7, 0, '客户')"));

    // yuan() takes a const char*, so each QString goes through toUtf8() first.
    ledger::moveAccount(*db_, c, yuan(delta.toUtf8()));

    // Expects no row when the expected balance is empty and exactly one otherwise, so moveAccount
    // leaves at most one row for the customer in these cases.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu"), QStringLiteral("unitbianhao = :c"), {{"c", c}}),
             newBalance.isEmpty() ? 0 : 1);
    if (!newBalance.isEmpty()) {
        const ledger::Account a = ledger::readAccount(*db_, c);
        QCOMPARE(a.balance, yuan(newBalance.toUtf8()));
        QCOMPARE(a.debt, yuan(newDebt.toUtf8()));
    }
    // The other customer's balance must still be 7 after the move, which shows that moveAccount
    // touched only rows of c.
    QCOMPARE(Money::fromVariant(db_->scalar(QStringLiteral("SELECT jieyujine FROM zhuangwu WHERE unitbianhao = 'KH000001'"))),
             Money::fromUnits(7));
}

// Starting with no row: +25.5 gives balance 25.5; −100 uses it and leaves 74.5 debt, so the net is
// −74.5. Then +100 pays the debt and leaves 25.5, and −25.5 brings both to zero.
void CustomerLedgerTest::movingAndMovingBackRestoresTheAccount()
{
    const QString c = QStringLiteral("KH000002");
    ledger::moveAccount(*db_, c, yuan("25.5"));
    ledger::moveAccount(*db_, c, yuan("-100"));
    QCOMPARE(ledger::accountNet(*db_, c), yuan("-74.5"));
    ledger::moveAccount(*db_, c, yuan("100"));
    ledger::moveAccount(*db_, c, yuan("-25.5"));
    // The row is deleted rather than left at zero, and accountNet of a missing account is a zero
    // Money.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 0);
    QCOMPARE(ledger::accountNet(*db_, c), Money());
}

CHENGYAN_DB_TEST_MAIN(CustomerLedgerTest)
#include "test_customer_ledger.moc"
