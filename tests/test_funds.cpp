// The shop's own money on both engines: bookings and transfers as rows,
// balances and totals per item, deletions, and every refusal.
#include "data/data_module.h"
#include "funds/funds.h"
#include "support/test_db.h"

#include <QtTest>
#include <functional>

namespace {

// Fixed working day: init hands it to the DataModule clock, so bill numbers and the default
// booking date come out the same on every run.
const QDate Today(2024, 3, 5);

} // namespace

class FundsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every slot, so each slot starts on a fresh database with one staff
    // member, the transfer item, two ordinary items and three accounts.
    void init();
    // Runs after every slot; the temporary directory stays until the test object itself is
    // destroyed.
    void cleanup();

    void bookingRows();
    void transferRows();
    void balancesAndFundsByItem();
    void accountWithOnlyTransfersIsExactlyZero();
    void deletingATransferRemovesBothRows();
    void detailsModes();
    void editsWithoutRenamingAndDuplicates();
    void deletingUnusedItemsAndAccounts();
    // Paired with refusals by Qt Test: each data row is tagged with a case name and carries the
    // message that case must fail with.
    void refusals_data();
    void refusals();

private:
    // One gongshizijin row as read back by rows(); the date is kept as an ISO string so it
    // compares directly with QDate::toString output.
    struct Row {
        QString number, item, date, staff, summary, kind, account;
        Money amount;
    };
    // Returns every row sharing one booking number, sorted by amount ascending, so for a transfer
    // the negative, paying row comes first.
    QList<Row> rows(const QString& number);
    // Both wrappers return the new number on success and an empty string on refusal, logging the
    // message so a failed setup step shows in the test output.
    QString book(funds::Direction d, const QString& account, const QString& item, const QString& amount,
                 const QDate& date = Today, const QString& summary = {});
    QString transfer(const QString& from, const QString& to, const QString& amount, const QString& summary = {});
    Money balanceOf(const QString& account);
    // Looks a number up in a totals list; a miss returns a default Money and sets found to false,
    // so a zero total can be told apart from a missing entry.
    Money totalOf(const QList<funds::Total>& totals, const QString& number, bool* found = nullptr);
    // Wraps the list's SQL as a subquery with a fixed ordering by number and then amount, so
    // column comparisons do not depend on the engine's row order.
    QStringList listColumn(const funds::ListQuery& q, const QString& column);
    int count(const QString& table) { return testdb::count(*db_, table); }

    // Holds the database files for the whole test object, while db_ and dm_ are rebuilt for each
    // slot.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    QString cash_, bank_, spare_;  // accounts 现金, 银行, 备用
    // transferItem_ is inserted by hand in init because addItem refuses the transfer item's name.
    QString rent_, office_, transferItem_;
    const QString staff_ = QStringLiteral("ZY000001");
};

void FundsTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // Pinning the clock fixes both NewBillNo and the date that book() uses when none is given.
    dm_->setClock([] { return Today; });
    // The handler is written straight into zyinfo; book and transfer refuse a staff number that is
    // not there.
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"), {{"no", staff_}, {"name", QStringLiteral("张三")}});
    transferItem_ = dm_->NewBillNo(QStringLiteral("bianhao"), QStringLiteral("item"), QStringLiteral("SZ"));
    db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES (:no, :name)"),
              {{"no", transferItem_}, {"name", funds::TransferItemName}});
    // Dereferenced without a check, because setup expects these additions to succeed.
    rent_ = *funds::addItem(*dm_, {{}, QStringLiteral("房租收入"), QStringLiteral("fzsr"), funds::IncomeKind});
    office_ = *funds::addItem(*dm_, {{}, QStringLiteral("办公费"), QStringLiteral("bgf"), funds::ExpenseKind});
    // The three accounts take the first three account numbers, which
    // deletingUnusedItemsAndAccounts relies on when it expects ZH000004 next.
    cash_ = *funds::addAccount(*dm_, QStringLiteral("现金"));
    bank_ = *funds::addAccount(*dm_, QStringLiteral("银行"));
    spare_ = *funds::addAccount(*dm_, QStringLiteral("备用"));
}

void FundsTest::cleanup()
{
    // dm_ is built on *db_, so it is released before the database it refers to.
    dm_.reset();
    db_.reset();
}

QList<FundsTest::Row> FundsTest::rows(const QString& number)
{
    QList<Row> out;
    // The columns are read back by position, so this select order must match the field order of
    // Row.
    QSqlQuery q = db_->query(QStringLiteral("SELECT bianhao, itemnamebianhao, riqi, jingbanrenbianhao, zhaiyao, leibie, "
                                            "zhanghaobianhao, jine FROM gongshizijin WHERE bianhao = :no ORDER BY jine"),
                             {{"no", number}});
    // Dialect::toDate normalises the stored date value before it is formatted, and
    // Money::fromVariant reads the amount column.
    while (q.next())
        out << Row{q.value(0).toString(), q.value(1).toString(), Dialect::toDate(q.value(2)).toString(Qt::ISODate),
                   q.value(3).toString(), q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                   Money::fromVariant(q.value(7))};
    return out;
}

QString FundsTest::book(funds::Direction d, const QString& account, const QString& item, const QString& amount,
                        const QDate& date, const QString& summary)
{
    // The request is positional: direction, date, account, item, staff, amount, summary. Amount
    // and summary are passed as raw text, so the module's trimming and parsing are exercised.
    const auto r = funds::book(*dm_, {d, date, account, item, staff_, amount, summary});
    if (!r)
        qWarning() << r.message();
    return r ? *r : QString();
}

QString FundsTest::transfer(const QString& from, const QString& to, const QString& amount, const QString& summary)
{
    // The item is not passed; funds::transfer looks up the transfer item itself and refuses with
    // TransferItemMissing when it is gone.
    const auto r = funds::transfer(*dm_, {Today, from, to, staff_, amount, summary});
    if (!r)
        qWarning() << r.message();
    return r ? *r : QString();
}

Money FundsTest::totalOf(const QList<funds::Total>& totals, const QString& number, bool* found)
{
    for (const funds::Total& t : totals)
        if (t.number == number) {
            if (found)
                *found = true;
            return t.amount;
        }
    if (found)
        *found = false;
    return Money();
}

Money FundsTest::balanceOf(const QString& account)
{
    // A missing account reads as zero here; tests that must tell absence from zero call totalOf
    // with found instead.
    return totalOf(funds::balances(*db_), account);
}

QStringList FundsTest::listColumn(const funds::ListQuery& q, const QString& column)
{
    QStringList out;
    // Columns are read by name, so callers ask for the list's own headers such as 收支编号 or 摘要.
    QSqlQuery r = db_->query(QStringLiteral("SELECT * FROM (%1) t ORDER BY 收支编号, 发生金额").arg(q.sql), q.params);
    while (r.next())
        out << r.value(column).toString();
    return out;
}

void FundsTest::bookingRows()
{
    const QDate past(2024, 1, 20);
    // The spaces around amount and summary are trimmed by book: the row stores 150.5 and 三月房租.
    const QString income = book(funds::Direction::Income, cash_, rent_, QStringLiteral(" 150.5 "), past, QStringLiteral(" 三月房租 "));
    const QString expense = book(funds::Direction::Expense, cash_, office_, QStringLiteral("150.5"));
    // The number carries the working day, not the booking's date.
    QCOMPARE(income, QStringLiteral("sz240305000001"));
    QCOMPARE(expense, QStringLiteral("sz240305000002"));

    const QList<Row> in = rows(income);
    QCOMPARE(in.size(), 1);
    // 150.5 is stored as 1505000 units, ten thousand units per yuan; on the same scale 120.35
    // becomes 1203500 further down.
    QCOMPARE(in[0].amount, Money::fromUnits(1505000));
    QCOMPARE(in[0].kind, funds::IncomeKind);
    QCOMPARE(in[0].date, QStringLiteral("2024-01-20"));
    QCOMPARE(in[0].summary, QStringLiteral("三月房租"));
    QCOMPARE(in[0].item, rent_);
    QCOMPARE(in[0].account, cash_);
    QCOMPARE(in[0].staff, staff_);

    const QList<Row> out = rows(expense);
    QCOMPARE(out.size(), 1);
    // Expenses are stored negated, so an income and an expense of the same size on cash leave its
    // balance at exactly zero.
    QCOMPARE(out[0].amount, -Money::fromUnits(1505000));
    QCOMPARE(out[0].kind, funds::ExpenseKind);
    // No date was given, so the booking falls on the clock day.
    QCOMPARE(out[0].date, Today.toString(Qt::ISODate));
    QCOMPARE(balanceOf(cash_), Money());
}

void FundsTest::transferRows()
{
    const QString number = transfer(cash_, bank_, QStringLiteral("500"), QStringLiteral("存款"));
    QCOMPARE(number, QStringLiteral("sz240305000001"));
    const QList<Row> r = rows(number); // ordered by amount: the paying row first
    QCOMPARE(r.size(), 2);
    QCOMPARE(r[0].amount, -Money::fromYuan(500));
    QCOMPARE(r[0].account, cash_);
    QCOMPARE(r[0].kind, funds::ExpenseKind);
    // Each side's summary names the other account, followed by the text given: the paying row
    // names 银行, the receiving row names 现金.
    QCOMPARE(r[0].summary, QStringLiteral("收款帐号：银行存款"));
    QCOMPARE(r[1].amount, Money::fromYuan(500));
    QCOMPARE(r[1].account, bank_);
    QCOMPARE(r[1].kind, funds::IncomeKind);
    QCOMPARE(r[1].summary, QStringLiteral("付款帐号：现金存款"));
    for (const Row& row : r) {
        // Both rows share one number and the transfer item, which is why deleting by number
        // removes both.
        QCOMPARE(row.item, transferItem_);
        QCOMPARE(row.staff, staff_);
        QCOMPARE(row.date, Today.toString(Qt::ISODate));
    }
    // The next booking draws the next number of the day.
    QCOMPARE(book(funds::Direction::Income, cash_, rent_, QStringLiteral("1")), QStringLiteral("sz240305000002"));
}

void FundsTest::balancesAndFundsByItem()
{
    // Setup: cash +1000, bank +0.1 and +0.2, cash −120.35, all dated before the clock day.
    book(funds::Direction::Income, cash_, rent_, QStringLiteral("1000"), QDate(2024, 3, 1));
    book(funds::Direction::Income, bank_, rent_, QStringLiteral("0.1"), QDate(2024, 3, 2));
    book(funds::Direction::Income, bank_, rent_, QStringLiteral("0.2"), QDate(2024, 3, 2));
    book(funds::Direction::Expense, cash_, office_, QStringLiteral("120.35"), QDate(2024, 3, 4));
    // Grand total before the transfer; the transfer adds −500 and +500, so the total must not
    // move.
    Money before;
    for (const funds::Total& t : funds::balances(*db_))
        before += t.amount;
    transfer(cash_, bank_, QStringLiteral("500"));

    // Cash: 1000 − 120.35 − 500 = 379.65 yuan, that is 3796500 units.
    QCOMPARE(balanceOf(cash_), Money::fromUnits(10000000 - 1203500 - 5000000));
    // Bank: 0.1 + 0.2 + 500; counted in units, 0.1 + 0.2 must come out at exactly 3000.
    QCOMPARE(balanceOf(bank_), Money::fromUnits(1000 + 2000 + 5000000));
    // An account without bookings is not listed.
    bool found = true;
    totalOf(funds::balances(*db_), spare_, &found);
    QVERIFY(!found);
    Money after;
    for (const funds::Total& t : funds::balances(*db_))
        after += t.amount;
    QCOMPARE(after, before);
    // 10000000 + 3000 − 1203500 = 8799500 units, i.e. 879.95 yuan.
    QCOMPARE(after, Money::fromUnits(10000000 + 3000 - 1203500));

    // Under the root the transfer item is left out; under a direction it
    // shows with that side of the transfer.
    const auto all = funds::fundsByItem(*db_, std::nullopt, std::nullopt);
    // Only rent and office are listed.
    QCOMPARE(all.size(), 2);
    // Rent sums both accounts: 1000 + 0.1 + 0.2 yuan = 10003000 units.
    QCOMPARE(totalOf(all, rent_), Money::fromUnits(10003000));
    QCOMPARE(totalOf(all, office_), -Money::fromUnits(1203500));
    totalOf(all, transferItem_, &found);
    QVERIFY(!found);
    // Filtered to expenses, the transfer's paying side shows as −500 next to office.
    const auto expenses = funds::fundsByItem(*db_, funds::ExpenseKind, std::nullopt);
    QCOMPARE(expenses.size(), 2);
    QCOMPARE(totalOf(expenses, transferItem_), -Money::fromYuan(500));
    QCOMPARE(totalOf(expenses, office_), -Money::fromUnits(1203500));
    const auto incomes = funds::fundsByItem(*db_, funds::IncomeKind, std::nullopt);
    QCOMPARE(totalOf(incomes, transferItem_), Money::fromYuan(500));

    // Dates: both ends included.
    const auto march2to4 = funds::fundsByItem(*db_, std::nullopt, funds::DateRange{QDate(2024, 3, 2), QDate(2024, 3, 4)});
    // Only the two bank bookings fall in range for rent; the 1000 booked earlier is outside it.
    QCOMPARE(totalOf(march2to4, rent_), Money::fromUnits(3000));
    QCOMPARE(totalOf(march2to4, office_), -Money::fromUnits(1203500));
    // A dated query at the root shows the transfer, its two rows cancelling out.
    const auto withTransfer = funds::fundsByItem(*db_, std::nullopt, funds::DateRange{Today, Today});
    found = false;
    QCOMPARE(totalOf(withTransfer, transferItem_, &found), Money());
    QVERIFY(found);
    // The only income on the clock day is the transfer's receiving row; every other income was
    // booked earlier.
    const auto day5 = funds::fundsByItem(*db_, funds::IncomeKind, funds::DateRange{Today, Today});
    QCOMPARE(day5.size(), 1);
    QCOMPARE(day5[0].number, transferItem_);

    // Totals do not hang on the handler: a deleted staff member's bookings count.
    db_->exec(QStringLiteral("DELETE FROM zyinfo"));
    QCOMPARE(totalOf(funds::fundsByItem(*db_, std::nullopt, std::nullopt), rent_), Money::fromUnits(10003000));
}

void FundsTest::accountWithOnlyTransfersIsExactlyZero()
{
    // Cash pays 0.1 and then 0.2 to spare, and spare pays 0.3 to bank, so spare nets +0.3 − 0.3,
    // which must be exactly zero rather than a rounding residue.
    transfer(cash_, spare_, QStringLiteral("0.1"));
    transfer(cash_, spare_, QStringLiteral("0.2"));
    transfer(spare_, bank_, QStringLiteral("0.3"));
    bool found = false;
    const Money spare = totalOf(funds::balances(*db_), spare_, &found);
    QVERIFY(found);
    QVERIFY(spare.isZero());
    // It must also not be a negative zero, so the formatted amount shows no minus sign.
    QVERIFY(!spare.isNegative());
    QCOMPARE(spare.format(), QStringLiteral("￥0.00"));
    // Cash ends at −0.3 and bank at +0.3, that is 3000 units each.
    QCOMPARE(balanceOf(cash_), -Money::fromUnits(3000));
    QCOMPARE(balanceOf(bank_), Money::fromUnits(3000));
}

void FundsTest::deletingATransferRemovesBothRows()
{
    book(funds::Direction::Income, cash_, rent_, QStringLiteral("800"));
    const QString number = transfer(cash_, bank_, QStringLiteral("500"));
    // One income row plus the transfer's two rows.
    QCOMPARE(count(QStringLiteral("gongshizijin")), 3);
    QVERIFY(funds::deleteBooking(*db_, number));
    QCOMPARE(count(QStringLiteral("gongshizijin")), 1);
    QVERIFY(rows(number).isEmpty());
    // Only the 800 income remains; bank held nothing but the transfer row, so it drops out of
    // balances altogether.
    QCOMPARE(balanceOf(cash_), Money::fromYuan(800));
    bool found = true;
    totalOf(funds::balances(*db_), bank_, &found);
    QVERIFY(!found);
    // Deleting the same number again is refused with BookingGone and removes nothing.
    const Outcome again = funds::deleteBooking(*db_, number);
    QVERIFY(!again);
    QCOMPARE(again.message(), funds::BookingGone);
    QCOMPARE(count(QStringLiteral("gongshizijin")), 1);
}

void FundsTest::detailsModes()
{
    const QString income = book(funds::Direction::Income, cash_, rent_, QStringLiteral("800"), QDate(2024, 3, 1));
    const QString expense = book(funds::Direction::Expense, bank_, office_, QStringLiteral("30"), QDate(2024, 3, 3));
    const QString moved = transfer(cash_, bank_, QStringLiteral("500"));
    using funds::DetailsMode;
    // Collects the number column for a mode, a key and an optional range; the Income and Expense
    // modes are called with an empty key.
    const auto numbers = [&](DetailsMode m, const QString& key, std::optional<funds::DateRange> r = std::nullopt) {
        return listColumn(funds::detailsList(m, key, r), QStringLiteral("收支编号"));
    };
    // Income lists the income booking and the transfer's receiving row; Expense lists the expense
    // and the paying row, each sorted by number.
    QCOMPARE(numbers(DetailsMode::Income, {}), (QStringList{income, moved}));
    QCOMPARE(numbers(DetailsMode::Expense, {}), (QStringList{expense, moved}));
    QCOMPARE(numbers(DetailsMode::Account, cash_), (QStringList{income, moved}));
    // The transfer item lists its number twice, once for each row.
    QCOMPARE(numbers(DetailsMode::Item, transferItem_), (QStringList{moved, moved}));
    QCOMPARE(numbers(DetailsMode::Item, rent_), QStringList{income});
    // The range ends before the transfer's day, so only the expense is left; the income booking
    // inside the range is not an expense.
    QCOMPARE(numbers(DetailsMode::Expense, {}, funds::DateRange{QDate(2024, 3, 1), QDate(2024, 3, 3)}), QStringList{expense});
    // For cash: first the income, which has an empty summary, then the paying transfer row, whose
    // summary names the receiving account.
    QCOMPARE(listColumn(funds::detailsList(DetailsMode::Account, cash_, std::nullopt), QStringLiteral("摘要")),
             (QStringList{QString(), QStringLiteral("收款帐号：银行")}));
    QCOMPARE(listColumn(funds::detailsList(DetailsMode::Account, bank_, std::nullopt), QStringLiteral("收支帐号名称")),
             (QStringList{QStringLiteral("银行"), QStringLiteral("银行")}));
    // A booking whose handler was deleted is still listed, without a name.
    db_->exec(QStringLiteral("DELETE FROM zyinfo"));
    QCOMPARE(numbers(DetailsMode::Income, {}), (QStringList{income, moved}));
    // Once the handler's zyinfo row is gone, the row stays in the list and the 经办职员 column comes
    // back empty.
    QCOMPARE(listColumn(funds::detailsList(DetailsMode::Item, rent_, std::nullopt), QStringLiteral("经办职员")),
             QStringList{QString()});
}

void FundsTest::editsWithoutRenamingAndDuplicates()
{
    // Same name, new pinyin and category: accepted.
    QVERIFY(funds::editItem(*db_, {rent_, QStringLiteral("房租收入"), QStringLiteral("FZ"), QStringLiteral("其他")}));
    QSqlQuery q = db_->query(QStringLiteral("SELECT itemname, py, leibie FROM item WHERE bianhao = :no"), {{"no", rent_}});
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("FZ"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("其他"));
    // The income category disappears because rent was its only item and the transfer item was
    // inserted with no category.
    QCOMPARE(funds::itemCategories(*db_), (QStringList{QStringLiteral("其他"), funds::ExpenseKind}));
    // Giving the account its own name back, padded with spaces, does not count as a clash.
    QVERIFY(funds::editAccount(*db_, cash_, QStringLiteral(" 现金 ")));
    // Another record's name, in other letter case: refused.
    funds::addItem(*dm_, {{}, QStringLiteral("Fee"), QStringLiteral("f"), funds::ExpenseKind});
    // Names are compared without regard to letter case, so "fee" clashes with the other item
    // "Fee".
    QCOMPARE(funds::editItem(*db_, {office_, QStringLiteral("fee"), QStringLiteral("f"), funds::ExpenseKind}).message(),
             funds::DuplicateItem);
    funds::addAccount(*dm_, QStringLiteral("ICBC"));
    QCOMPARE(funds::editAccount(*db_, cash_, QStringLiteral("icbc")).message(), funds::DuplicateAccount);
    // After the refused edits, a name no other account uses is accepted and stored.
    QVERIFY(funds::editAccount(*db_, cash_, QStringLiteral("现金柜")));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT itemname FROM zhanghao WHERE bianhao = :no"), {{"no", cash_}}).toString(),
             QStringLiteral("现金柜"));
}

void FundsTest::deletingUnusedItemsAndAccounts()
{
    const QString number = book(funds::Direction::Expense, spare_, office_, QStringLiteral("3"));
    // An account with a booking cannot be removed; once that booking is deleted, mayRemoveAccount
    // and removeAccount both succeed.
    QCOMPARE(funds::removeAccount(*db_, spare_).message(), funds::AccountHasBookings);
    QVERIFY(funds::deleteBooking(*db_, number));
    QVERIFY(funds::mayRemoveAccount(*db_, spare_));
    QVERIFY(funds::removeAccount(*db_, spare_));
    // office's only booking went with the deletion above, so the item can now be removed.
    QVERIFY(funds::removeItem(*db_, office_));
    // Left are cash and bank, plus the transfer item and rent.
    QCOMPARE(count(QStringLiteral("zhanghao")), 2);
    QCOMPARE(count(QStringLiteral("item")), 2);
    // Numbers are never handed out twice.
    QCOMPARE(*funds::addAccount(*dm_, QStringLiteral("新帐号")), QStringLiteral("ZH000004"));
}

void FundsTest::refusals_data()
{
    QTest::addColumn<QString>("message");
    // Each tag also selects the matching lambda in refusals, so the tags must equal that table's
    // keys exactly.
    const auto row = [](const char* name, const QString& message) { QTest::newRow(name) << message; };
    row("delete transfer item", funds::TransferItemUndeletable);
    row("edit transfer item", funds::TransferItemFixed);
    row("delete item with bookings", funds::ItemHasBookings);
    row("delete account with bookings", funds::AccountHasBookings);
    row("add item without name", funds::ItemNameRequired);
    row("edit item without name", funds::ItemNameRequiredOnEdit);
    row("add item without pinyin", funds::ItemPinyinRequired);
    row("add item without category", funds::ItemCategoryRequired);
    row("add item other case", funds::DuplicateItem);
    row("add item named as transfer", funds::DuplicateItem);
    row("add account blank", funds::AccountNameRequired);
    row("edit account blank", funds::AccountNameRequiredOnEdit);
    row("add account other case", funds::DuplicateAccount);
    row("book without account", funds::ChooseAccount);
    row("book without staff", funds::ChooseStaff);
    row("book without item", funds::ChooseItem);
    row("book empty amount", funds::BadAmount);
    row("book garbled amount", funds::BadAmount);
    row("book zero", funds::AmountNotPositive);
    // ZY999999 and ZH999999 name no existing record.
    row("book deleted staff", funds::StaffGone);
    row("book deleted account", funds::AccountGone);
    row("transfer nothing chosen", funds::ChooseFromAccount);
    row("transfer without staff", funds::ChooseStaff);
    row("transfer without receiver", funds::ChooseToAccount);
    row("transfer to itself", funds::SameAccount);
    row("transfer negative", funds::AmountNotPositive);
    row("transfer zero", funds::AmountNotPositive);
    row("transfer garbled", funds::BadAmount);
    // The case deletes the transfer item itself before it attempts the transfer.
    row("transfer without transfer item", funds::TransferItemMissing);
}

void FundsTest::refusals()
{
    QFETCH(QString, message);
    // One booking on 现金 / 办公费 for the deletion cases.
    book(funds::Direction::Expense, cash_, office_, QStringLiteral("5"));
    // Rent and ICBC are the names that the other-case duplicate rows clash with, for example "
    // rENT ".
    funds::addItem(*dm_, {{}, QStringLiteral("Rent"), QStringLiteral("r"), funds::IncomeKind});
    funds::addAccount(*dm_, QStringLiteral("ICBC"));

    using funds::Direction;
    // The arguments run from, staff, to, amount, unlike the request's order; .outcome() drops the
    // value so every case returns an Outcome.
    const auto tr = [&](const QString& from, const QString& staff, const QString& to, const QString& amount) {
        return funds::transfer(*dm_, {Today, from, to, staff, amount, {}}).outcome();
    };
    const auto bk = [&](const QString& account, const QString& staff, const QString& item, const QString& amount) {
        return funds::book(*dm_, {Direction::Income, Today, account, item, staff, amount, {}}).outcome();
    };
    // Each lambda performs exactly one operation that must be refused.
    const QHash<QString, std::function<Outcome()>> cases{
        {"delete transfer item", [&] { return funds::removeItem(*db_, transferItem_); }},
        {"edit transfer item",
         [&] { return funds::editItem(*db_, {transferItem_, QStringLiteral("划转"), QStringLiteral("hz"), funds::IncomeKind}); }},
        {"delete item with bookings", [&] { return funds::removeItem(*db_, office_); }},
        {"delete account with bookings", [&] { return funds::removeAccount(*db_, cash_); }},
        {"add item without name", [&] { return funds::addItem(*dm_, {{}, QStringLiteral("  "), QStringLiteral("x"), funds::IncomeKind}).outcome(); }},
        {"edit item without name", [&] { return funds::editItem(*db_, {rent_, QString(), QStringLiteral("x"), funds::IncomeKind}); }},
        {"add item without pinyin", [&] { return funds::addItem(*dm_, {{}, QStringLiteral("工资"), QStringLiteral(" "), funds::ExpenseKind}).outcome(); }},
        {"add item without category", [&] { return funds::addItem(*dm_, {{}, QStringLiteral("工资"), QStringLiteral("gz"), QString()}).outcome(); }},
        {"add item other case", [&] { return funds::addItem(*dm_, {{}, QStringLiteral(" rENT "), QStringLiteral("r"), funds::IncomeKind}).outcome(); }},
        {"add item named as transfer", [&] { return funds::addItem(*dm_, {{}, funds::TransferItemName, QStringLiteral("g"), funds::IncomeKind}).outcome(); }},
        {"add account blank", [&] { return funds::addAccount(*dm_, QStringLiteral("   ")).outcome(); }},
        {"edit account blank", [&] { return funds::editAccount(*db_, cash_, QString()); }},
        {"add account other case", [&] { return funds::addAccount(*dm_, QStringLiteral("icbc")).outcome(); }},
        {"book without account", [&] { return bk(QString(), staff_, rent_, QStringLiteral("5")); }},
        {"book without staff", [&] { return bk(cash_, QStringLiteral(" "), rent_, QStringLiteral("5")); }},
        {"book without item", [&] { return bk(cash_, staff_, QString(), QStringLiteral("5")); }},
        {"book empty amount", [&] { return bk(cash_, staff_, rent_, QString()); }},
        {"book garbled amount", [&] { return bk(cash_, staff_, rent_, QStringLiteral("1.2.3")); }},
        {"book zero", [&] { return bk(cash_, staff_, rent_, QStringLiteral("0.00")); }},
        {"book deleted staff", [&] { return bk(cash_, QStringLiteral("ZY999999"), rent_, QStringLiteral("5")); }},
        {"book deleted account", [&] { return bk(QStringLiteral("ZH999999"), staff_, rent_, QStringLiteral("5")); }},
        {"transfer nothing chosen", [&] { return tr(QString(), QString(), QString(), QStringLiteral("5")); }},
        {"transfer without staff", [&] { return tr(cash_, QString(), QString(), QStringLiteral("5")); }},
        {"transfer without receiver", [&] { return tr(cash_, staff_, QString(), QStringLiteral("5")); }},
        {"transfer to itself", [&] { return tr(cash_, staff_, cash_, QStringLiteral("5")); }},
        {"transfer negative", [&] { return tr(cash_, staff_, bank_, QStringLiteral("-500")); }},
        {"transfer zero", [&] { return tr(cash_, staff_, bank_, QStringLiteral("0")); }},
        {"transfer garbled", [&] { return tr(cash_, staff_, bank_, QStringLiteral("5a")); }},
        {"transfer without transfer item",
         [&] {
             // The deletion runs inside the case, after the counts are taken; this is why the
             // expected item count is one lower for this tag.
             db_->exec(QStringLiteral("DELETE FROM item WHERE itemname = :n"), {{"n", funds::TransferItemName}});
             return tr(cash_, staff_, bank_, QStringLiteral("500"));
         }},
    };
    const QString name = QString::fromUtf8(QTest::currentDataTag());
    // Fails with the tag's name if a data row has no matching case.
    QVERIFY2(cases.contains(name), qPrintable(name));
    const int bookings = count(QStringLiteral("gongshizijin"));
    const int accounts = count(QStringLiteral("zhanghao"));
    // The expected item count after the call: one lower only for the case that deletes the
    // transfer item itself.
    const int items = count(QStringLiteral("item")) - (name == QStringLiteral("transfer without transfer item") ? 1 : 0);
    // Snapshot of each item's fields, joined with '|', so that any edit a refused call slipped
    // through would show up.
    QSqlQuery before = db_->query(QStringLiteral("SELECT bianhao, itemname, py, leibie FROM item ORDER BY bianhao"));
    QStringList itemsBefore;
    while (before.next())
        itemsBefore << QStringList{before.value(0).toString(), before.value(1).toString(), before.value(2).toString(),
                                   before.value(3).toString()}.join(QLatin1Char('|'));
    const Outcome o = cases[name]();
    // Each case must fail with exactly the expected message and leave bookings, accounts and items
    // unchanged.
    QVERIFY(!o);
    QCOMPARE(o.message(), message);
    QCOMPARE(count(QStringLiteral("gongshizijin")), bookings);
    QCOMPARE(count(QStringLiteral("zhanghao")), accounts);
    QCOMPARE(count(QStringLiteral("item")), items);
    // Skipped for the transfer-item case, whose item list changes on purpose.
    if (name != QStringLiteral("transfer without transfer item")) {
        QSqlQuery after = db_->query(QStringLiteral("SELECT bianhao, itemname, py, leibie FROM item ORDER BY bianhao"));
        QStringList itemsAfter;
        while (after.next())
            itemsAfter << QStringList{after.value(0).toString(), after.value(1).toString(), after.value(2).toString(),
                                      after.value(3).toString()}.join(QLatin1Char('|'));
        QCOMPARE(itemsAfter, itemsBefore);
    }
}

CHENGYAN_DB_TEST_MAIN(FundsTest)
#include "test_funds.moc"
