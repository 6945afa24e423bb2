// chengyan.ini in the data folder: any bytes as the file.
#include "data/connection_settings.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApp();
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    {
        QFile f(QDir(dir.path()).filePath(ConnectionSettings::settingsFileName()));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const ConnectionSettings s = ConnectionSettings::forDataDir(dir.path());
    if (s.engine == ConnectionSettings::Engine::Sqlite) {
        // Wherever the file points, the program opens an absolute path.
        FUZZ_CHECK(QFileInfo(s.sqliteFile).isAbsolute());
    } else {
        // The description goes into messages and logs: it must not depend on
        // the password at all (a substring test misfires on "/till1").
        ConnectionSettings other = s;
        other.password = s.password + QStringLiteral("x");
        FUZZ_CHECK(other.describe() == s.describe());
    }
    return 0;
}
