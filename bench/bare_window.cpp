// The baseline of startup_to_login: a bare Qt Widgets window shown.
#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // With an argument the window carries one line of Chinese text, which
    // costs the font set-up that any real window pays.
    QWidget w;
    if (argc > 1) {
        auto* label = new QLabel(QString::fromUtf8(argv[1]), &w);
        label->move(10, 10);
    }
    w.resize(640, 480);
    w.show();
    QTimer::singleShot(1, &app, [] { std::_Exit(0); });
    return app.exec();
}
