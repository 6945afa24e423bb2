#pragma once

// A small shop and random steps through every saving service, shared by the
// random model test, the crash harness and the several-tills run. A step
// holds only raw random numbers; what it acts on (which product, which
// document to delete) is resolved against the shop and the database when it
// runs, so any subset of a sequence replays on a fresh database.
#include "data/connection_settings.h"
#include "data/money.h"
#include "pos/pos_checkout.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <random>

class Database;
class DataModule;

namespace shopsim {

// Every product starts with this stock.
constexpr double StartStock = 40;

struct Shop {
    QStringList products;   // stock products, with barcodes "69" + last six digits
    QStringList barcodes;
    QStringList customers;  // named customers; the walk-in customer is apart
    QString walkIn;
    QString staffNo, staffName;
    QStringList accounts;   // money accounts (zhanghao.bianhao)
    // Product categories: LB01 holds the first two products and LB02 below
    // it the next two; the rest have none.
    QHash<QString, QStringList> categoryProducts; // category → products in it and below
    QStringList items;      // income and expense items (not the transfer item)
    pos::PosGroup group;
};

// The start-up path of the program, then a small shop, on an empty database.
Shop seed(DataModule& dm, const QDate& day);
// The shop as seed() left it, read by another process.
Shop load(DataModule& dm, const QDate& day);

enum class Kind {
    Purchase,
    PurchaseReturn,
    DeletePurchaseLine,
    DeletePurchaseReturn,
    Sale,
    Repair,
    CustomerReturn,
    DeleteSale,
    DeleteCustomerReturn,
    Payment,
    DeletePayment,
    Refund,
    DeleteRefund,
    PosSale,
    PosReturn,
    PracticeSale,
    Booking,
    Transfer,
    DeleteBooking,
    StartStocktake,
    CountStocktake,
    PostStocktake,
    DeleteStocktake,
    Count
};
QString kindName(Kind k);

struct Step {
    Kind kind = Kind::Purchase;
    std::array<quint32, 10> r{};
};
Step randomStep(std::mt19937& rng);
Step randomStep(std::mt19937& rng, Kind kind);
// "Sale 12 7 …": one line per step, readable back by parseStep.
QString stepText(const Step& s);
std::optional<Step> parseStep(const QString& text);

enum class Settle { Full, Discount, Credit };
enum class Pay { Direct, Cash, Balance };

struct Line {
    QString product;
    double quantity = 0;   // as stored: negative for counter returns
    Money price;           // the unit price the document was saved at
    Money amount;          // the line's amount as the step computed it
};

// What a step typed and what the service answered: enough for a test to
// keep its own books without reading the service's rules.
struct Applied {
    Kind kind = Kind::Purchase;
    bool ok = false;
    bool threw = false;      // an exception escaped the service
    QString message;         // the refusal, or the exception text
    bool badInput = false;   // the step typed input that must be refused
    QString number;          // what a save returned
    QString target;          // what a deletion aimed at
    QString targetProduct;   // purchase line deletion: the product
    QString customer;
    QList<Line> lines;
    int labourFee = 0;
    Settle settle = Settle::Full;
    Pay pay = Pay::Direct;
    QString receivedText;
    Money amount;            // payment, refund, return price × quantity, booking, transfer
    bool income = true;
    QString account, account2;
    bool addToScope = false; // stock-take count: a product outside the scope joins it
    QString counter;         // stock-take count typed by this counter: the line's quantity replaces its part
};

Applied run(DataModule& dm, const Shop& shop, const Step& step, const QDate& day);

// The stored data agrees with itself: stock, accounts, numbers, orphans,
// signs. Returns what is wrong, empty when nothing is.
QStringList checkInvariants(Database& db, const Shop& shop);

// A saved step as one line of a process's log ("" for a refusal or a step
// that saves nothing), and the check that every logged save is in the
// database: created numbers present (unless a logged deletion took them),
// none created twice, deleted ones gone. lines may come from several logs.
QString logLine(const Applied& a);
// unlogged: deletions that may have been saved without their log line (a
// process killed between the two), each allowed to take one logged number.
QStringList verifyLog(Database& db, const QStringList& lines, int unlogged = 0);
// The step that makes something for a deletion kind to delete, else none.
std::optional<Kind> creatorOf(Kind k);
// The steps that make what k acts on, first maker first (k itself not included).
QList<Kind> makersOf(Kind k);

// "sqlite:/path/data.db" or "pg:port:database" (server on 127.0.0.1, user
// postgres): the database the harness processes share.
ConnectionSettings settingsOf(const QString& target);
// Opens it emptied (the file removed, the server database created or its
// schema dropped). Throws DbError when it cannot.
std::unique_ptr<Database> emptyDatabase(const QString& target);
std::unique_ptr<Database> openDatabase(const QString& target);

// Delta debugging: the indexes 0..n-1 cut down to a short list for which
// fails() still holds (fails() of the whole list must hold). At most budget
// calls of fails().
QList<int> shrink(int n, const std::function<bool(const QList<int>&)>& fails, int budget = 300);

// Every bookkeeping table in a fixed order, to compare before and after.
QString snapshot(Database& db);

} // namespace shopsim
