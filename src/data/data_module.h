#pragma once

#include "data/database.h"
#include "data/login_context.h"
#include "data/money.h"
#include "data/permissions.h"

#include <QDate>
#include <functional>

// The shared services every window calls, over the one connection: numbers,
// text operations, average cost, barcodes, customer accounts, counter-sale
// groups and rights, plus the login context of this run.
class DataModule {
public:
    explicit DataModule(Database& db);

    Database& db() { return db_; }
    LoginContext& login() { return login_; }
    const LoginContext& login() const { return login_; }
    permissions::RightsList& rights() { return rights_; }

    // The working day; tests and the benchmarks set their own.
    QDate today() const { return clock_(); }
    void setClock(std::function<QDate()> clock) { clock_ = std::move(clock); }

    // Numbers are drawn inside the caller's transaction; the propose forms
    // only show what the next one would be.
    QString NewBillNo(const QString& field, const QString& table, const QString& prefix);
    QString NewDateBillNo(const QString& field, const QString& table, const QString& prefix);
    QString ProposeBillNo(const QString& field, const QString& table, const QString& prefix);
    QString ProposeDateBillNo(const QString& field, const QString& table, const QString& prefix);

    QString TodayText() const;
    Result<QString> AmountInWords(Money amount) const;
    bool IsNumber(const QString& text) const;

    void UpdateAvgPrice(const QString& productNo, int quantity, Money price);
    void ResetAvgPriceFromLastPurchase(const QString& productNo);
    int RepairAvgPrices();
    bool BarcodeExists(const QString& code);
    QString ProductByBarcode(const QString& code);

    void OffsetCustomerAccount(const QString& customerNo);
    int ClearZeroAccounts();
    void EnsureDefaultCustomer();

    int CreatePosGroups();

    bool CheckRight(const QString& name) const;
    Outcome EnsurePermissionTables();
    void LoadUserRights(int userId);

private:
    Database& db_;
    LoginContext login_;
    permissions::RightsList rights_;
    std::function<QDate()> clock_;
};
