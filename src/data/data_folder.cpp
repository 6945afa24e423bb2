/*
 * Opens a data folder's database for a command, giving either the open Database or the text to
 * print. The SQLite file is checked before any Database exists, and a failed open drops the
 * unopened object.
 */
#include "data/data_folder.h"

#include "data/connection_settings.h"
#include "data/database.h"

#include <QFileInfo>

Result<std::unique_ptr<Database>> openDataFolderDatabase(const QString& dir)
{
    using Opened = Result<std::unique_ptr<Database>>;
    const ConnectionSettings settings = ConnectionSettings::forDataDir(dir);
    if (settings.engine == ConnectionSettings::Engine::Sqlite && !QFileInfo::exists(settings.sqliteFile))
        return Opened::failure(QStringLiteral("数据文件夹“%1”里没有数据库").arg(dir));
    auto db = std::make_unique<Database>(settings);
    if (const Outcome opened = db->open(); !opened)
        return Opened::failure(opened.message());
    return Opened(std::move(db));
}
