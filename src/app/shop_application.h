#pragma once

#include <QApplication>

// The program's application object. A database error that escapes a
// window's handler (a server gone away, a lock time-out) is shown and the
// program goes on; without this it would end the program and lose what is
// on screen. Transactions roll back as the error unwinds them.
class ShopApplication : public QApplication {
public:
    ShopApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The text shown for an escaped error.
    static QString messageFor(const QString& engineMessage);

private:
    void report(const QString& engineMessage, const QString& statement);

    bool pending_ = false;
};
