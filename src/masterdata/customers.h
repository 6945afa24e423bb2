#pragma once

#include "data/outcome.h"

#include <QString>
#include <optional>

class Database;
class DataModule;

// The customer register (khinfo). The walk-in customer "普通客户" is kept by
// the system for counter sales: no other customer may take its name, and it
// is neither renamed nor deleted.
namespace customers {

inline const QString NameRequired = QStringLiteral("客户名称不能为空");
inline const QString DuplicateName = QStringLiteral("此客户已经输入，请检查！");
inline const QString WalkInNotDeleted = QStringLiteral("系统自定义的“普通客户”不能删除。");
inline const QString WalkInNotRenamed = QStringLiteral("系统自定义的“普通客户”不能改名。");
inline const QString HasSales = QStringLiteral("此客户已经发生消费，不能删除！");
inline const QString NotFound = QStringLiteral("没有找到这个客户，可能已经被删除。");

struct Customer {
    QString number;        // 编号
    QString name;          // 客户名称
    QString initials;      // 客户名称拼音间码
    QString phone;         // 联系电话
    QString mobile;        // 手机号码
    QString otherContact;  // 其他联系方式
    QString memo;          // 备注

    // Every field trimmed, as they are written.
    Customer trimmed() const;
};

// Makes sure the walk-in customer exists (so that it keeps the lower
// number) and shows the number the next customer would get.
QString proposeNumber(DataModule& dm);

// Stores a new customer under a number drawn in the same transaction and
// returns that number. Names compare without regard to letter case.
Result<QString> create(DataModule& dm, const Customer& customer);

// Rewrites the customer with customer.number. Another customer's name is
// accepted, the walk-in customer's name is not.
Outcome update(Database& db, const Customer& customer);

// The refusal a delete would meet, asked before the confirmation.
Outcome mayRemove(Database& db, const QString& number);
// Deletes the khinfo row after checking again. The account row and the
// payment records stay; since numbers are never handed out twice, no later
// customer takes them over.
Outcome remove(Database& db, const QString& number);

std::optional<Customer> find(Database& db, const QString& number);

} // namespace customers
