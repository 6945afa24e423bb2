/*
 * Moves the shared Database connection to the learning-mode file or back to the shop's own
 * settings, and reports the result as a SwitchOutcome of flags and ordered messages. The sample
 * path checks that the file exists, opens it, and keeps it only if all eight required tables are
 * present; otherwise it returns to the settings captured beforehand. The user path has no
 * fallback: a failed switch closes the connection and is fatal.
 */
#include "maintenance/demo_switch.h"

#include "data/app_log.h"
#include "data/database.h"

#include <QFileInfo>

namespace maintenance {

namespace {

// Tables every database of this program has from its first start; a file
// without them is not a shop's database, whatever else it holds.
bool holdsShopTables(Database& db)
{
    for (const char* table : {"spinfo", "sptype", "khinfo", "zyinfo", "xf", "inout", "zhuangwu", "khjiaofei_m"})
        if (!db.hasTable(QString::fromLatin1(table)))
            return false;
    return true;
}

} // namespace

SwitchOutcome useSampleDatabase(Database& db, const QString& file)
{
    SwitchOutcome out;
    if (!QFileInfo(file).isFile()) {
        out.messages << DemoMissingMessage + QStringLiteral("\"%1\"").arg(QFileInfo(file).absoluteFilePath());
        return out;
    }
    // Taken before the switch so a refused file can be undone and the connection that results
    // compared with it.
    const ConnectionSettings previous = db.settings();
    const Outcome opened = db.switchTo(ConnectionSettings::sqlite(file));
    if (opened && holdsShopTables(db)) {
        applog::info(QStringLiteral("改用演示数据库 %1").arg(file));
        out.switched = true;
        return out;
    }
    if (!opened) {
        // switchTo has already gone back to the previous database.
        out.messages << opened.message();
    } else {
        out.messages << QStringLiteral("“%1”不是本系统的数据库。").arg(file);
        if (const Outcome back = db.switchTo(previous); !back)
            out.messages << back.message();
    }
    // The comparison goes by describe() text: if nothing is open or the connection is not the
    // earlier one, the program is told to end rather than run on an unknown database.
    if (!db.isOpen() || db.settings().describe() != previous.describe()) {
        db.close();
        out.fatal = true;
        out.messages << QStringLiteral("无法重新连接原来的数据库，程序将关闭,请重新启动程序!");
        return out;
    }
    out.messages << StillCurrentMessage;
    return out;
}

SwitchOutcome useUserDatabase(Database& db, const ConnectionSettings& user)
{
    SwitchOutcome out;
    const Outcome opened = db.switchTo(user);
    if (opened) {
        applog::info(QStringLiteral("改回用户数据库 %1").arg(user.describe()));
        out.switched = true;
        return out;
    }
    db.close();
    out.fatal = true;
    out.messages << QStringLiteral("发生错误: \"%1\" 程序将关闭,请重新启动程序!").arg(opened.message());
    return out;
}

} // namespace maintenance
