/*
 * Holds who is signed in, for which company, and the default customer. The category checks compare
 * UserCategory exactly against fixed strings, and clear() empties every field by assigning a
 * default-constructed context.
 */
#pragma once

#include <QString>

// Who is working, for which company, and who the walk-in customer is.
struct LoginContext {
    QString CompanyName;
    QString UserNo;
    QString UserName;
    QString UserCategory;
    QString DefaultCustomerNo;
    QString DefaultCustomerName;

    static inline const QString AdministratorName = QStringLiteral("系统管理员");
    static inline const QString ManagerCategory = QStringLiteral("管理人员");
    static inline const QString ClerkCategory = QStringLiteral("普通职员");

    // A category spelled or spaced differently from these constants counts as neither
    // administrator nor clerk.
    bool isAdministrator() const { return UserCategory == AdministratorName; }
    bool isClerk() const { return UserCategory == ClerkCategory; }
    void clear() { *this = LoginContext(); }
};
