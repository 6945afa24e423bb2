#pragma once

#include "data/login_context.h"
#include "data/outcome.h"

#include <QList>
#include <QString>
#include <QStringList>

class Database;
class DataModule;

// Login users: staff members with a users row, and the built-in
// administrator whose users.mingc is "系统管理员".
namespace users {

inline const QString WrongPasswordMessage = QStringLiteral("对不起，密码输入错误！");
inline const QStringList Categories = {LoginContext::ManagerCategory, LoginContext::ClerkCategory};

// Names offered by the login window: staff members that have a login.
QStringList loginNames(Database& db);

// Checks name and password (both trimmed) and, when they match, sets the
// login context: a staff member's number, name, category and rights; for
// the administrator only the name and category (number and rights stay).
// A plain-text password of an older database is replaced by its hash.
Outcome logIn(DataModule& dm, const QString& name, const QString& password);

struct StaffLogin {
    int id = 0;          // zyinfo.ID, the key of the rights
    QString number;      // zyinfo.编号
    QString name;        // zyinfo.姓名
    QString category;    // users.leibie; empty for staff without login
};

QList<StaffLogin> staffWithoutLogin(Database& db);
QList<StaffLogin> staffWithLogin(Database& db);

// The logged-in user's own password (and category, for staff).
Outcome changeOwnPassword(DataModule& dm, const QString& category, const QString& password);
// A login for a staff member that has none.
Outcome assignPassword(Database& db, const QString& staffNo, const QString& category, const QString& password);
// New category and password of a staff member's login.
Outcome changeStaffPassword(Database& db, const QString& staffNo, const QString& category, const QString& password);

// For the administration tool: sets the password of the administrator or of
// the staff member with that name.
Outcome setPasswordByName(Database& db, const QString& name, const QString& password);

} // namespace users
