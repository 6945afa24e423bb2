#include "app/admin_tool.h"
#include "app/app_shell.h"
#include "app/main_window.h"
#include "app/shop_application.h"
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

    AppShell shell(parser.isSet(dataDir) ? parser.value(dataDir) : defaultDataDir());
    if (!shell.start())
        return 1;
    shell.mainWindow().showMaximized();
    return app.exec();
}
