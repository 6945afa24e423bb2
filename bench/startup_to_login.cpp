// Whole-process start-up measure: from launch to the login window shown,
// on the data folder given. Timed from outside, against bare_window.
#include "app/app_shell.h"
#include "app/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: startup_to_login DATA_DIR\n");
        return 2;
    }
    // With STAGES set, prints where the time goes instead of being timed.
    const bool stages = qEnvironmentVariableIsSet("STAGES");
    QElapsedTimer t;
    t.start();
    AppShell shell(QString::fromLocal8Bit(argv[1]));
    if (!shell.start())
        return 1;
    if (stages)
        std::fprintf(stderr, "start (branding, splash, database): %lld ms\n", t.restart());
    shell.mainWindow().showMaximized();
    if (stages)
        std::fprintf(stderr, "main window shown: %lld ms\n", t.restart());
    t.restart();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->objectName() == QLatin1String("denglu_frm") && w->isVisible()) {
            if (stages)
                std::fprintf(stderr, "first-start records and login shown: %lld ms\n", t.elapsed());
            // For a caller that times up to this moment rather than to the
            // end of the process.
            std::printf("login shown\n");
            std::fflush(stdout);
            std::_Exit(0); // the login is up: that is the moment measured
        }
    });
    poll.start(1);
    return app.exec();
}
