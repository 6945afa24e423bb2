// Whole-process start-up measure: from launch to the login window shown,
// on the data folder given. Timed from outside, against bare_window.
#include "app/app_shell.h"
#include "app/main_window.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_to_login DATA_DIR\n");
        return 2;
    }
    AppShell shell(QString::fromLocal8Bit(argv[1]));
    if (!shell.start())
        return 1;
    shell.mainWindow().showMaximized();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == QLatin1String("denglu_frm") && w->isVisible())
            std::_Exit(0); // the login is up: that is the moment measured
    });
    poll.start(1);
    return app.exec();
}
