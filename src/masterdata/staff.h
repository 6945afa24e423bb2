#pragma once

#include "data/outcome.h"

#include <QString>
#include <QStringList>
#include <optional>

class Database;
class DataModule;

// The staff register (zyinfo). A member's number is what documents record
// as the handling employee and what a login (users.bianhao) is tied to; the
// rights (UserPromis) hang on zyinfo.ID.
namespace staff {

inline const QString NameRequired = QStringLiteral("职员姓名不能为空");
inline const QString DuplicateName = QStringLiteral("此职员已经输入，请检查！");
inline const QString HandledSales = QStringLiteral("此职员已经经办过客户的消费业务，不能删除！");
inline const QString NotFound = QStringLiteral("没有找到这个职员，可能已经被删除。");
inline const QStringList Sexes = {QStringLiteral("男"), QStringLiteral("女")};

struct Member {
    QString number;        // 编号
    QString name;          // 姓名
    QString initials;      // 姓名拼音间码
    QString sex;           // 性别
    QString idCard;        // 身份证号码
    QString phone;         // 联系电话
    QString mobile;        // 手机号码
    QString otherContact;  // 其他联系方式
    QString memo;          // 备注

    Member trimmed() const;
};

// The number the next member would get.
QString proposeNumber(DataModule& dm);

// Stores a new member under a number drawn in the same transaction and
// returns that number. Names compare without regard to letter case.
Result<QString> create(DataModule& dm, const Member& member);

// Rewrites the member with member.number; the name need not be unique.
Outcome update(Database& db, const Member& member);

// The refusal a delete would meet, asked before the confirmation.
Outcome mayRemove(Database& db, const QString& number);
// Deletes the member with its login and its rights, after checking again.
// Payments, refunds and bookings that name the member stay as they are.
Outcome remove(Database& db, const QString& number);

std::optional<Member> find(Database& db, const QString& number);

} // namespace staff
