#pragma once

#include "data/connection_settings.h"

#include <QString>
#include <QStringList>

class Database;

// Switching the running program between the shop's own database and the
// demonstration database of learning mode. Nothing here is remembered: every
// start opens the shop's database.
namespace maintenance {

inline const QString DemoCaptionSuffix = QStringLiteral("  [演示数据, 学习模式]");
inline const QString DemoInUseMessage = QStringLiteral("当前使用演示数据库, 处于学习模式!");
inline const QString UserInUseMessage = QStringLiteral("当前使用用户数据库!");
inline const QString DemoMissingMessage = QStringLiteral("没有找到示例数据库文件");
inline const QString StillCurrentMessage = QStringLiteral("程序仍使用现在的数据库!");
inline const QString DemoBuildingText = QStringLiteral("正在建立演示数据库，请稍候……");
inline const QString NoBackupInDemo =
    QStringLiteral("现在使用的是演示数据库（学习模式），不能备份或恢复。请先切换到用户数据库。");

struct SwitchOutcome {
    bool switched = false;
    // No database is connected any more: the program must end.
    bool fatal = false;
    // Error texts to show in this order.
    QStringList messages;
};

// Connects db to the demonstration file. A missing file, one that cannot be
// opened or one that does not hold the shop's tables is refused and the
// database in use before stays connected.
SwitchOutcome useSampleDatabase(Database& db, const QString& file);

// Connects db to the shop's own database. When that fails the outcome is
// fatal and db is left closed: the program never goes on with the
// demonstration data in the belief that it is the shop's.
SwitchOutcome useUserDatabase(Database& db, const ConnectionSettings& user);

} // namespace maintenance
