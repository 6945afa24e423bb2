#pragma once

#include <QApplication>

// The program's application object. A dialog opens at least as wide as its
// title bar needs (the window manager cuts a long title otherwise). A database error that escapes a
// window's handler (a server gone away, a lock time-out) is shown and the
// program goes on; without this it would end the program and lose what is
// on screen. Transactions roll back as the error unwinds them.
class ShopApplication : public QApplication {
public:
    ShopApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Widens a dialog about to be shown whose title would be cut.
    static void fitTitleBar(QWidget* window);

    // The text shown for an escaped error.
    static QString messageFor(const QString& engineMessage);

private:
    void report(const QString& engineMessage, const QString& statement);

    bool pending_ = false;
};
