/*
 * Starts the program. It reads an optional --data-dir option and falls back to defaultDataDir when
 * it is absent. It then opens the log in that folder and enters the event loop only when
 * AppShell::start succeeds; otherwise the exit code stays 1.
 */
#include "app/admin_tool.h"
#include "app/app_shell.h"
#include "app/main_window.h"
#include "app/shop_application.h"
#include "data/app_log.h"
#include "data/data_module.h"
#include "kit/translations.h"

#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    ShopApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("chengyan"));
    kit::installChineseTranslations(app);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption dataDir(QStringLiteral("data-dir"), QStringLiteral("数据文件夹"), QStringLiteral("DIR"));
    parser.addOption(dataDir);
    parser.process(app);

    const QString dir = parser.isSet(dataDir) ? parser.value(dataDir) : defaultDataDir();
    applog::open(dir, QStringLiteral("chengyan"));
    applog::info(QStringLiteral("启动 澄砚 %1，数据文件夹 %2").arg(applog::version(), dir));
    int rc = 1;
    {
        // The inner scope destroys the shell before the last log lines are written and the log is
        // closed.
        AppShell shell(dir);
        if (shell.start()) {
            shell.mainWindow().showMaximized();
            rc = app.exec();
            // A sign-out is logged only when someone was still logged in.
            if (const QString user = shell.dataModule().login().UserName; !user.isEmpty())
                applog::info(QStringLiteral("注销：%1").arg(user));
        }
    }
    applog::info(QStringLiteral("退出（%1）").arg(rc));
    applog::close();
    return rc;
}
