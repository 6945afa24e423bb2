// Random sequences of every saving action, checked after each step against
// books kept here: stock per product, each customer's account, each money
// account, the numbers handed out. A refused step must change nothing.
// CHENGYAN_RANDOM_SEED and CHENGYAN_RANDOM_STEPS run other or longer
// sequences; a failure prints its seed and a shrunk sequence of steps.
#include "data/data_module.h"
#include "shop_sim.h"
#include "support/test_db.h"

#include <QSemaphore>
#include <cmath>
#include <QtTest>
#include <thread>
#include <cstdio>

using namespace shopsim;

// Lets the deletion race test carry a Kind through addColumn and QFETCH.
Q_DECLARE_METATYPE(shopsim::Kind)

namespace {

// The one business day for seeding and for every step in this file, so results never depend on the
// clock.
const QDate Day(2026, 12, 13);

// A saved sale, repair, counter sale or customer return as the model keeps it, so deleting it can
// put back exactly its lines' stock and its account effect.
struct Doc {
    QString customer;
    QList<Line> lines;
    Money effect;         // what it did to the customer's account
    bool settled = false; // has a settlement ledger row (not a counter sale)
};

// A stock-take as the test sees it: its scope, each product's count and
// the model's own stock when that count was last entered.
struct Take {
    // Products that must have a pandian_mx line; compare expects exactly these lines for the take.
    QSet<QString> scope;
    // Summed count per product; a scoped product with no entry here must show a null count in the
    // database.
    QHash<QString, double> counted;
    QHash<QString, QHash<QString, double>> parts; // product → counter → its typed part
    // The model's stock when the product was last counted; posting books counted minus this.
    QHash<QString, double> expected;
    bool posted = false;
    QHash<QString, double> booked; // what posting added to each product
};

// Quantities of several lines for the same product add up, so deleting that product's line removes
// all of them at once.
struct Purchase {
    QHash<QString, int> quantities; // product → quantity of its line(s)
};

// The test's own bookkeeping of the shop.
class Model {
public:
    // Every seeded product starts at StartStock and every money account at a default Money;
    // customers appear in net only once a step moves their account.
    explicit Model(const Shop& shop)
    {
        for (const QString& p : shop.products)
            stock[p] = StartStock;
        for (const QString& a : shop.accounts)
            funds[a] = Money();
    }

    // Applies a step the service reported; returns what disagrees.
    QString apply(const Applied& a)
    {
        // The refusal is judged against the books before this step, so it must be worked out
        // before any map changes.
        const QString expected = refusal(a);
        // A thrown exception counts as a disagreement even when the model expected a refusal.
        if (a.threw)
            return QStringLiteral("exception: ") + a.message;
        if (a.ok && !expected.isEmpty())
            return QStringLiteral("saved, but should be refused: ") + expected;
        if (!a.ok && expected.isEmpty())
            return QStringLiteral("refused, but should be saved: ") + a.message;
        // An expected refusal leaves the books alone; replay checks separately that the database
        // did not change.
        if (!a.ok)
            return {};
        // A saved step's number must never have been handed out before in this run; an empty
        // number skips the check.
        if (!a.number.isEmpty()) {
            if (numbers.contains(a.number))
                return QStringLiteral("number handed out twice: ") + a.number;
            numbers.insert(a.number);
        }
        switch (a.kind) {
        case Kind::Purchase: {
            // operator[] creates the purchase entry on first use.
            Purchase& p = purchases[a.number];
            for (const Line& l : a.lines) {
                stock[l.product] += l.quantity;
                p.quantities[l.product] += int(l.quantity);
            }
            break;
        }
        case Kind::PurchaseReturn:
            // A purchase return carries one line, and only its first line is used.
            stock[a.lines[0].product] -= a.lines[0].quantity;
            returns[a.number] = qMakePair(a.lines[0].product, a.lines[0].quantity);
            break;
        case Kind::DeletePurchaseLine: {
            Purchase& p = purchases[a.target];
            // take removes the product from the purchase and returns its quantity, so stock drops
            // by everything the purchase added for it; e.g. lines of 5 and 3 of one product give 8
            // off.
            stock[a.targetProduct] -= p.quantities.take(a.targetProduct);
            if (p.quantities.isEmpty())
                purchases.remove(a.target);
            break;
        }
        case Kind::DeletePurchaseReturn: {
            const auto r = returns.take(a.target);
            stock[r.first] += r.second;
            break;
        }
        case Kind::Sale:
        case Kind::Repair: {
            // A sale or repair that names a target has a second number, checked against the same
            // set as all numbers.
            if (!a.target.isEmpty()) {
                if (numbers.contains(a.target))
                    return QStringLiteral("voucher handed out twice: ") + a.target;
                numbers.insert(a.target);
            }
            // Sales and repairs are marked settled, so settledDocs counts one ledger row for each.
            Doc d{a.customer, a.lines, settlementEffect(a), true};
            for (const Line& l : a.lines)
                stock[l.product] -= l.quantity;
            net[a.customer] += d.effect;
            docs[a.number] = d;
            break;
        }
        case Kind::PosSale:
        case Kind::PosReturn: {
            // Counter sales and returns move stock but never the customer's account; settled stays
            // false, so they add no ledger row.
            Doc d{a.customer, a.lines, Money()};
            for (const Line& l : a.lines)
                stock[l.product] -= l.quantity;
            docs[a.number] = d;
            break;
        }
        // A practice sale must be saved yet change nothing the model tracks.
        case Kind::PracticeSale:
            break;
        case Kind::CustomerReturn: {
            const Line& l = a.lines[0];
            // With price 2.50 and quantity -4, effect is 10.00 added to the account and stock
            // rises by 4.
            Doc d{a.customer, a.lines, l.price.times(-l.quantity)};
            stock[l.product] -= l.quantity;
            net[a.customer] += d.effect;
            customerReturns[a.number] = d;
            break;
        }
        case Kind::DeleteSale:
        case Kind::DeleteCustomerReturn: {
            // Both deletions undo the stored Doc: each line's stock goes back and its effect comes
            // off the account; refusal has already made sure the target exists.
            const Doc d = a.kind == Kind::DeleteSale ? docs.take(a.target) : customerReturns.take(a.target);
            for (const Line& l : d.lines)
                stock[l.product] += l.quantity;
            net[d.customer] -= d.effect;
            break;
        }
        case Kind::Payment:
            net[a.customer] += a.amount;
            payments[a.number] = qMakePair(a.customer, a.amount);
            break;
        case Kind::DeletePayment:
            // The customer comes from this step; the stored pair supplies only the amount.
            net[a.customer] -= payments.take(a.target).second;
            break;
        case Kind::Refund:
            net[a.customer] -= a.amount;
            refunds[a.number] = qMakePair(a.customer, a.amount);
            break;
        case Kind::DeleteRefund: {
            // Unlike a payment deletion, the customer is taken from the stored refund.
            const auto r = refunds.take(a.target);
            net[r.first] += r.second;
            break;
        }
        case Kind::Booking:
            // Income adds and expense subtracts; the signed amount is stored so DeleteBooking can
            // subtract it back.
            funds[a.account] += a.income ? a.amount : -a.amount;
            bookings[a.number] = {qMakePair(a.account, a.income ? a.amount : -a.amount)};
            break;
        case Kind::Transfer:
            funds[a.account] -= a.amount;
            funds[a.account2] += a.amount;
            // Both legs are stored, so one DeleteBooking reverses the whole transfer.
            bookings[a.number] = {qMakePair(a.account, -a.amount), qMakePair(a.account2, a.amount)};
            break;
        case Kind::DeleteBooking:
            for (const auto& b : bookings.take(a.target))
                funds[b.first] -= b.second;
            break;
        case Kind::StartStocktake: {
            // Every line of the step enters the scope, counted or not.
            Take& t = takes[a.number];
            for (const Line& l : a.lines)
                t.scope.insert(l.product);
            break;
        }
        case Kind::CountStocktake: {
            Take& t = takes[a.target];
            const Line& l = a.lines[0];
            // A product outside the scope joins it; refusal allows that only with addToScope.
            t.scope.insert(l.product);
            // Without a counter each count adds to the total; with one, the counter's new figure
            // replaces its old part. E.g. counter A enters 5 then 3: counted goes 0, 5, then 5 + 3
            // - 5 = 3.
            if (a.counter.isEmpty()) {
                t.counted[l.product] += l.quantity;
            } else {
                double& part = t.parts[l.product][a.counter];
                t.counted[l.product] += l.quantity - part;
                part = l.quantity;
            }
            // Re-read on every count, so stock moved before the last count is not booked again at
            // posting.
            t.expected[l.product] = stock.value(l.product);
            break;
        }
        case Kind::PostStocktake: {
            Take& t = takes[a.target];
            // Only counted products are booked; scoped but uncounted ones keep their stock. E.g.
            // counted 9.5 against expected 10 books -0.5.
            for (auto it = t.counted.constBegin(); it != t.counted.constEnd(); ++it) {
                // Booked to a millionth of a piece, parts of a piece included.
                const double d = std::round((it.value() - t.expected.value(it.key())) * 1e6) / 1e6;
                // A zero difference books nothing and leaves no entry for a deletion to reverse.
                if (d != 0) {
                    stock[it.key()] += d;
                    t.booked[it.key()] = d;
                }
            }
            // A posted take refuses further counts and a second posting.
            t.posted = true;
            break;
        }
        case Kind::DeleteStocktake: {
            // Deleting a take, open or posted, reverses only what posting booked; its lines leave
            // the books too, so compare expects them gone.
            const Take t = takes.take(a.target);
            for (auto it = t.booked.constBegin(); it != t.booked.constEnd(); ++it)
                stock[it.key()] -= it.value();
            break;
        }
        // A Count step is saved without touching anything the model tracks.
        case Kind::Count:
            break;
        }
        return {};
    }

    // What the database must show now; returns what differs.
    QStringList compare(Database& db) const
    {
        QStringList out;
        for (auto it = stock.constBegin(); it != stock.constEnd(); ++it) {
            // Each product's kucun in spinfo must match the model within 1e-9, leaving room for
            // floating sums such as stock-take parts.
            const double stored = db.scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", it.key()}}).toDouble();
            if (qAbs(stored - it.value()) > 1e-9)
                out << QStringLiteral("stock of %1 is %2, expected %3").arg(it.key()).arg(stored).arg(it.value());
        }
        QHash<QString, Money> stored;
        // A customer's account is the sum over its zhuangwu rows of jieyujine minus quankuanjine,
        // grouped by unitbianhao.
        QSqlQuery z = db.query(QStringLiteral("SELECT unitbianhao, jieyujine, quankuanjine FROM zhuangwu"));
        while (z.next())
            stored[z.value(0).toString()] += Money::fromVariant(z.value(1)) - Money::fromVariant(z.value(2));
        // Both sides are checked: a customer only the database knows must come out equal to a
        // default Money, and the reverse.
        QStringList customers = stored.keys() + net.keys();
        customers.removeDuplicates();
        for (const QString& c : customers)
            if (stored.value(c) != net.value(c))
                out << QStringLiteral("account of %1 is %2, expected %3")
                           .arg(c, stored.value(c).toPlainString(), net.value(c).toPlainString());
        // Each money account's balance is the SUM of jine over its gongshizijin rows.
        for (auto it = funds.constBegin(); it != funds.constEnd(); ++it) {
            const Money m = Money::fromVariant(
                db.scalar(QStringLiteral("SELECT SUM(jine) FROM gongshizijin WHERE zhanghaobianhao = :a"), {{"a", it.key()}}));
            if (m != it.value())
                out << QStringLiteral("money account %1 holds %2, expected %3")
                           .arg(it.key(), m.toPlainString(), it.value().toPlainString());
        }
        // Counts of several entries add up; a count the model does not know
        // (or one it has that the database lost) shows here.
        int takeLines = 0;
        // Every scoped product needs a pandian_mx row whose shupan is null exactly when the model
        // has no count, and otherwise equals the counted total.
        for (auto it = takes.constBegin(); it != takes.constEnd(); ++it) {
            takeLines += int(it->scope.size());
            for (const QString& p : it->scope) {
                const QVariant c = db.scalar(QStringLiteral("SELECT shupan FROM pandian_mx WHERE pdbh = :d AND cpbh = :p"),
                                             {{"d", it.key()}, {"p", p}});
                const bool counted = it->counted.contains(p);
                // isNull() == counted catches both a count the database lacks and a count the
                // model lacks.
                if (c.isNull() == counted || (counted && qAbs(c.toDouble() - it->counted.value(p)) > 1e-9))
                    out << QStringLiteral("count of %1 on %2 is %3, expected %4")
                               .arg(p, it.key(), c.isNull() ? QStringLiteral("none") : c.toString(),
                                    counted ? QString::number(it->counted.value(p)) : QStringLiteral("none"));
            }
        }
        // The total catches lines outside every scope the model knows, such as those of a deleted
        // take.
        if (const int n = testdb::count(db, QStringLiteral("pandian_mx")); n != takeLines)
            out << QStringLiteral("%1 stock-take lines, expected %2").arg(n).arg(takeLines);
        const int ledgerRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM khjiaofei_m")).toInt();
        // One khjiaofei_m row per payment, refund, customer return and settled sale or repair.
        const int expectedRows = int(payments.size() + refunds.size() + customerReturns.size()) + settledDocs();
        if (ledgerRows != expectedRows)
            out << QStringLiteral("%1 ledger rows, expected %2").arg(ledgerRows).arg(expectedRows);
        return out;
    }

private:
    // Sum of price times quantity over the lines, plus the labour fee converted from yuan.
    Money due(const Applied& a) const
    {
        Money goods;
        for (const Line& l : a.lines)
            goods += l.price.times(l.quantity);
        return goods + Money::fromYuan(a.labourFee);
    }

    Money received(const Applied& a) const
    {
        // Full settlement receives the whole amount due; otherwise the typed text, with text that
        // does not parse taken as a default Money.
        return a.settle == Settle::Full ? due(a) : Money::parse(a.receivedText).value_or(Money());
    }

    // On credit the unpaid part is charged against the account; paid from the balance, the amount
    // received comes off it; other payments leave it alone. E.g. due 100 with 30 received on
    // credit gives -70.
    Money settlementEffect(const Applied& a) const
    {
        if (a.settle == Settle::Credit)
            return -(due(a) - received(a));
        if (a.pay == Pay::Balance)
            return -received(a);
        return Money();
    }

    // Counter sales also live in docs, so only those marked settled are counted.
    int settledDocs() const
    {
        int n = 0;
        for (const Doc& d : docs)
            n += d.settled ? 1 : 0;
        return n;
    }

    // The refusal the model expects, empty when the step must be saved.
    QString refusal(const Applied& a) const
    {
        // Bad input is refused whatever the kind.
        if (a.badInput)
            return QStringLiteral("bad input");
        switch (a.kind) {
        case Kind::Sale:
        case Kind::Repair:
            // Paying from the balance may not take more than the customer's net account; credit
            // settlements are exempt.
            if (a.settle != Settle::Credit && a.pay == Pay::Balance && received(a) > net.value(a.customer))
                return QStringLiteral("balance too small");
            break;
        case Kind::Refund:
            // A refund may not exceed the net account; an equal amount is allowed.
            if (a.amount > net.value(a.customer))
                return QStringLiteral("refund over the balance");
            break;
        case Kind::DeletePurchaseLine:
            // value on a missing purchase returns an empty one, so a missing purchase and a
            // missing product both read as no line.
            if (!purchases.value(a.target).quantities.contains(a.targetProduct))
                return QStringLiteral("no such line");
            break;
        case Kind::DeletePurchaseReturn:
            if (!returns.contains(a.target))
                return QStringLiteral("no such return");
            break;
        case Kind::DeleteSale:
            if (!docs.contains(a.target))
                return QStringLiteral("no such document");
            break;
        case Kind::DeleteCustomerReturn:
            if (!customerReturns.contains(a.target))
                return QStringLiteral("no such return");
            break;
        case Kind::DeletePayment:
            if (!payments.contains(a.target))
                return QStringLiteral("no such payment");
            break;
        case Kind::DeleteRefund:
            if (!refunds.contains(a.target))
                return QStringLiteral("no such refund");
            break;
        case Kind::DeleteBooking:
            if (!bookings.contains(a.target))
                return QStringLiteral("no such booking");
            break;
        case Kind::CountStocktake: {
            if (!takes.contains(a.target))
                return QStringLiteral("no such stock-take");
            const Take& t = takes[a.target];
            const Line& l = a.lines[0];
            if (t.posted)
                return QStringLiteral("stock-take posted");
            if (!t.scope.contains(l.product) && !a.addToScope)
                return QStringLiteral("outside the scope");
            // The total after this count would be counted + quantity - the counter's old part.
            // E.g. counted 5 with no counter and -6 entered gives -1, so it is refused.
            const double part = a.counter.isEmpty() ? 0 : t.parts.value(l.product).value(a.counter);
            if (t.counted.value(l.product) + l.quantity - part < 0)
                return QStringLiteral("count below 0");
            break;
        }
        case Kind::PostStocktake: {
            if (!takes.contains(a.target) || takes[a.target].posted)
                return QStringLiteral("no such open stock-take");
            const Take& t = takes[a.target];
            // Posting needs at least one counted product.
            if (t.counted.isEmpty())
                return QStringLiteral("nothing counted");
            break;
        }
        case Kind::DeleteStocktake:
            if (!takes.contains(a.target))
                return QStringLiteral("no such stock-take");
            break;
        // Every other kind is saved unless its input is bad.
        default:
            break;
        }
        return {};
    }

public:
    // Per product, in pieces; stock-takes can leave parts of a piece.
    QHash<QString, double> stock;
    // Per customer, with the same sign as jieyujine minus quankuanjine.
    QHash<QString, Money> net;
    QHash<QString, Money> funds;
    QHash<QString, Purchase> purchases;
    // Return number to its product and quantity.
    QHash<QString, QPair<QString, double>> returns;
    // Sales, repairs and counter sales by number; customer returns are kept apart in the next map.
    QHash<QString, Doc> docs;
    QHash<QString, Doc> customerReturns;
    QHash<QString, QPair<QString, Money>> payments;
    QHash<QString, QPair<QString, Money>> refunds;
    // Booking number to its signed legs, one for a booking and two for a transfer.
    QHash<QString, QList<QPair<QString, Money>>> bookings;
    QHash<QString, Take> takes;
    // Every number and voucher handed out so far in this run.
    QSet<QString> numbers;
};

} // namespace

// Replays step sequences against a fresh database and the Model, and also tests the shrinker and
// two tills deleting the same record at once.
class RandomModelTest : public QObject {
    Q_OBJECT
private slots:
    // Closes the database after each test function, so the next one starts from its own.
    void cleanup();

    void randomSequencesAgreeWithTheModel();
    void foundSequences_data();
    void foundSequences();
    void shrinkingKeepsOnlyTheStepsThatMatter();
    void secondTillDeletingTheSameFindsItGone_data();
    void secondTillDeletingTheSameFindsItGone();

private:
    // Runs the steps on a fresh database; the first disagreement, with the
    // index of its step, or an empty text.
    QString replay(const QList<Step>& steps, int* failedAt = nullptr);

    // Holds the database files; replay and the race test each build a fresh database in it.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    // Saved and refused steps per kind, printed so a run shows what it tried.
    QMap<QString, QPair<int, int>> tally_;
};

void RandomModelTest::cleanup()
{
    db_.reset();
}

QString RandomModelTest::replay(const QList<Step>& steps, int* failedAt)
{
    // The old database is closed before testdb::fresh builds the next one in the same folder.
    db_.reset();
    db_ = testdb::fresh(dir_);
    DataModule dm(*db_);
    // seed fills the shop and returns the products and accounts that start the model.
    const Shop shop = seed(dm, Day);
    Model model(shop);
    for (int i = 0; i < steps.size(); ++i) {
        // Taken before each step so a refused step can be shown to change nothing.
        const QString before = snapshot(*db_);
        const Applied a = run(dm, shop, steps[i], Day);
        // Shrink replays are tallied too.
        auto& t = tally_[kindName(a.kind)];
        (a.ok ? t.first : t.second)++;
        QStringList wrong;
        if (const QString w = model.apply(a); !w.isEmpty())
            wrong << w;
        if (!a.ok && snapshot(*db_) != before)
            wrong << QStringLiteral("a refused step changed the data (%1)").arg(a.message);
        // checkInvariants adds rules the model does not track.
        wrong << model.compare(*db_) << checkInvariants(*db_, shop);
        if (!wrong.isEmpty()) {
            if (failedAt)
                *failedAt = i;
            return QStringLiteral("step %1 (%2): %3").arg(i).arg(stepText(steps[i]), wrong.join(QStringLiteral("; ")));
        }
    }
    return {};
}

void RandomModelTest::randomSequencesAgreeWithTheModel()
{
    // Defaults to 300 steps split over the seeds; e.g. three default seeds get 100 each, and one
    // seed from the environment gets all of them. A value that reads as 0 still gives one step per
    // seed.
    const int steps = qEnvironmentVariableIsSet("CHENGYAN_RANDOM_STEPS") ? qEnvironmentVariableIntValue("CHENGYAN_RANDOM_STEPS") : 300;
    QList<quint32> seeds;
    if (qEnvironmentVariableIsSet("CHENGYAN_RANDOM_SEED"))
        seeds << quint32(qEnvironmentVariable("CHENGYAN_RANDOM_SEED").toUInt());
    else
        seeds << 20261213u << 7u << 424242u;
    const int perSeed = std::max(1, steps / int(seeds.size()));
    for (quint32 seedValue : seeds) {
        // The same seed gives the same sequence, so a printed seed reproduces a failure.
        std::mt19937 rng(seedValue);
        QList<Step> sequence;
        for (int i = 0; i < perSeed; ++i)
            sequence << randomStep(rng);
        int failedAt = -1;
        const QString failure = replay(sequence, &failedAt);
        if (failure.isEmpty())
            continue;
        // Cut the sequence down to the steps that still show a failure.
        const QList<Step> prefix = sequence.mid(0, failedAt + 1);
        // A subset is kept while replaying it fails in any way, not necessarily with the same
        // message.
        const QList<int> kept = shrink(int(prefix.size()), [&](const QList<int>& idx) {
            QList<Step> sub;
            for (int i : idx)
                sub << prefix[i];
            return !replay(sub).isEmpty();
        });
        QStringList lines;
        QList<Step> shortSeq;
        for (int i : kept) {
            lines << QStringLiteral("    \"%1\"").arg(stepText(prefix[i]));
            shortSeq << prefix[i];
        }
        // The shrunk sequence is replayed once more so its own failure is printed beside the
        // original.
        std::fprintf(stderr, "seed %u failed: %s\nshrunk to %d steps (%s):\n%s\n", seedValue, qPrintable(failure),
                     int(kept.size()), qPrintable(replay(shortSeq)), qPrintable(lines.join(QLatin1Char('\n'))));
        QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seedValue).arg(failure)));
    }
    for (auto it = tally_.constBegin(); it != tally_.constEnd(); ++it)
        qInfo("%-22s saved %4d  refused %4d", qPrintable(it.key()), it.value().first, it.value().second);
}

void RandomModelTest::foundSequences_data()
{
    // Each row lists step texts in the form stepText prints and parseStep reads back.
    QTest::addColumn<QStringList>("steps");
    // Short sequences replayed exactly as written. A sequence that breaks the
    // books goes here as the shrinker printed it, beside its fix.
    // A payment, a refund out of it, the refund deleted: the money comes back
    // to the account (a shrunk sequence from checking that the test notices
    // a deletion that forgets the account).
    QTest::newRow("refund deleted") << QStringList{
        QStringLiteral("Payment 2469016027 1797085582 728098861 82277225 3359652906 2936785760 3680682274 2096364639 144629616 947382455"),
        QStringLiteral("Refund 1361693099 2189473356 3165769104 2959392113 688064122 2462854554 826816480 3307633020 1522613227 1688129377"),
        QStringLiteral("DeleteRefund 394728320 1931006164 3846615585 1673590293 1985460034 2842605835 1910454575 45026443 449731620 1123215816")};
}

void RandomModelTest::foundSequences()
{
    QFETCH(QStringList, steps);
    QList<Step> sequence;
    for (const QString& t : steps) {
        const std::optional<Step> s = parseStep(t);
        // A text parseStep cannot read fails the row and names that text.
        QVERIFY2(s.has_value(), qPrintable(t));
        sequence << *s;
    }
    const QString failure = replay(sequence);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void RandomModelTest::shrinkingKeepsOnlyTheStepsThatMatter()
{
    // A fault that needs steps 3, 17 and 18 together, hidden in 40 steps.
    int calls = 0;
    const QList<int> kept = shrink(40, [&calls](const QList<int>& idx) {
        ++calls;
        return idx.contains(3) && idx.contains(17) && idx.contains(18);
    });
    // Exactly the three needed indices survive, in ascending order.
    QCOMPARE(kept, (QList<int>{3, 17, 18}));
    // A bound on predicate calls keeps shrinking quick on long sequences.
    QVERIFY(calls <= 300);
}

void RandomModelTest::secondTillDeletingTheSameFindsItGone_data()
{
    QTest::addColumn<Kind>("kind");
    // One row per deletion kind the race covers.
    for (Kind k : {Kind::DeletePurchaseLine, Kind::DeletePurchaseReturn, Kind::DeleteSale, Kind::DeleteCustomerReturn,
                   Kind::DeletePayment, Kind::DeleteRefund, Kind::DeleteBooking})
        QTest::newRow(qPrintable(kindName(k))) << k;
}

void RandomModelTest::secondTillDeletingTheSameFindsItGone()
{
    // The first till deletes inside a transaction it keeps open for a
    // moment; the second deletes the same thing meanwhile and must wait and
    // then find it gone, moving no stock or account a second time.
    QFETCH(Kind, kind);
    db_ = testdb::fresh(dir_);
    DataModule dm(*db_);
    const Shop shop = seed(dm, Day);
    // A fixed seed makes the same records and the same deleting step each run.
    std::mt19937 rng(99);
    // makersOf gives the kinds that create something for this deletion; each gets up to 50 random
    // tries until one is saved.
    const QList<Kind> makers = makersOf(kind);
    for (Kind k : makers) {
        Applied made;
        for (int tries = 0; tries < 50 && !made.ok; ++tries)
            made = run(dm, shop, randomStep(rng, k), Day);
        QVERIFY2(made.ok, qPrintable(kindName(k) + QStringLiteral(": ") + made.message));
    }
    Step step = randomStep(rng, kind);
    step.r[0] = 0; // the first candidate
    step.r[1] = 1; // never the made-up number
    step.r[2] = 1; // a payment row, not another kind

    Applied first;
    QSemaphore deleting;
    // The other till opens its own connection and loads the shop from the database, then holds its
    // deletion's transaction open 300 ms after waking the main thread.
    std::thread till([&] {
        Database other(testdb::settings(dir_));
        QVERIFY(other.open().ok());
        DataModule otherDm(other);
        const Shop otherShop = load(otherDm, Day);
        Transaction tx(other);
        first = run(otherDm, otherShop, step, Day);
        deleting.release();
        QThread::msleep(300);
        tx.commit();
    });
    // Waits up to 20 s for the other till to delete; this run then meets its open transaction.
    QVERIFY(deleting.tryAcquire(1, 20000));
    const Applied second = run(dm, shop, step, Day);
    till.join();

    QVERIFY2(first.ok, qPrintable(first.message));
    // Same target shows both tills went for the same record.
    QCOMPARE(second.target, first.target);
    // The second must be refused, and must not throw.
    QVERIFY2(!second.ok && !second.threw, qPrintable(second.message));
    // Invariants show whether stock or an account moved twice.
    const QStringList wrong = checkInvariants(*db_, shop);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

CHENGYAN_DB_TEST_MAIN(RandomModelTest)
#include "test_random_model.moc"
