/*
 * Wraps one Database reference together with this run's login context, rights list and clock. Each
 * service call is forwarded to the numbering, text, product, account, counter-group or permission
 * functions with the connection. The clock feeds both the daily numbers and today's text, so
 * setClock changes both. EnsureDefaultCustomer and LoadUserRights store their results in the state
 * that login() and CheckRight read.
 */
#include "data/data_module.h"

#include "data/customer_accounts.h"
#include "data/numbering.h"
#include "data/pos_groups.h"
#include "data/product_costs.h"
#include "data/text_ops.h"

// The default clock reads the system date on every call, so a session that runs past midnight
// moves on to the new day.
DataModule::DataModule(Database& db)
    : db_(db)
    , clock_([] { return QDate::currentDate(); })
{
}

QString DataModule::NewBillNo(const QString& field, const QString& table, const QString& prefix)
{
    return numbering::draw(db_, numbering::master(field, table, prefix));
}

QString DataModule::NewDateBillNo(const QString& field, const QString& table, const QString& prefix)
{
    // today() is read at each call, so numbers drawn on either side of midnight belong to
    // different days.
    return numbering::draw(db_, numbering::daily(field, table, prefix, today()));
}

QString DataModule::ProposeBillNo(const QString& field, const QString& table, const QString& prefix)
{
    return numbering::propose(db_, numbering::master(field, table, prefix));
}

QString DataModule::ProposeDateBillNo(const QString& field, const QString& table, const QString& prefix)
{
    return numbering::propose(db_, numbering::daily(field, table, prefix, today()));
}

QString DataModule::TodayText() const { return textops::todayText(today()); }
Result<QString> DataModule::AmountInWords(Money amount) const { return textops::amountInWords(amount); }
bool DataModule::IsNumber(const QString& text) const { return textops::isNumber(text); }

void DataModule::UpdateAvgPrice(const QString& productNo, int quantity, Money price)
{
    products::updateAvgPrice(db_, productNo, quantity, price);
}

void DataModule::ResetAvgPriceFromLastPurchase(const QString& productNo)
{
    products::resetAvgPriceFromLastPurchase(db_, productNo);
}

int DataModule::RepairAvgPrices() { return products::repairAvgPrices(db_); }
bool DataModule::BarcodeExists(const QString& code) { return products::barcodeExists(db_, code); }
QString DataModule::ProductByBarcode(const QString& code) { return products::productByBarcode(db_, code); }

void DataModule::OffsetCustomerAccount(const QString& customerNo) { accounts::offsetCustomerAccount(db_, customerNo); }
int DataModule::ClearZeroAccounts() { return accounts::clearZeroAccounts(db_); }

void DataModule::EnsureDefaultCustomer()
{
    // The found or created customer is kept in the login context for later reads through login().
    const accounts::Customer c = accounts::ensureDefaultCustomer(db_);
    login_.DefaultCustomerNo = c.number;
    login_.DefaultCustomerName = c.name;
}

int DataModule::CreatePosGroups() { return pos::createPosGroups(db_); }

// Uses whatever list LoadUserRights or rights() last set, together with the login context.
bool DataModule::CheckRight(const QString& name) const { return permissions::checkRight(login_, rights_, name); }
Outcome DataModule::EnsurePermissionTables() { return permissions::ensurePermissionTables(db_); }
void DataModule::LoadUserRights(int userId) { rights_ = permissions::loadUserRights(db_, userId); }
