// The baseline of startup_to_login: a bare Qt Widgets window shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.resize(640, 480);
    w.show();
    QTimer::singleShot(1, &app, [] { std::_Exit(0); });
    return app.exec();
}
