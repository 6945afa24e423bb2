#include "app/shop_application.h"

#include "data/db_error.h"
#include "kit/messages.h"

#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <exception>

ShopApplication::ShopApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString ShopApplication::messageFor(const QString& engineMessage)
{
    return QStringLiteral("数据库操作出错：%1\n请检查数据库连接，然后重试。").arg(engineMessage);
}

void ShopApplication::fitTitleBar(QWidget* window)
{
    // Message boxes fit their titles themselves.
    if (!window->isWindow() || !qobject_cast<QDialog*>(window) || qobject_cast<QMessageBox*>(window))
        return;
    int wanted = msg::titleBarWidth(window->windowTitle());
    if (const QScreen* screen = window->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    const int missing = wanted - window->width();
    if (missing <= 0)
        return;
    if (window->minimumWidth() == window->maximumWidth())
        window->setFixedWidth(wanted);
    else
        window->resize(wanted, window->height());
    // No move: the dialog centres itself on its parent while it handles this
    // event, now with the new width.
}

bool ShopApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::Show && receiver->isWidgetType())
        fitTitleBar(static_cast<QWidget*>(receiver));
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError& e) {
        report(e.message(), e.statement());
    } catch (const std::exception& e) {
        report(QString::fromLocal8Bit(e.what()), {});
    }
    return false;
}

void ShopApplication::report(const QString& engineMessage, const QString& statement)
{
    // The statement holds placeholders only, never typed values.
    qWarning("escaped error: %s [%s]", qUtf8Printable(engineMessage), qUtf8Printable(statement));
    // One box at a time: an error raised while painting would otherwise
    // queue a box for every repaint. Shown from the event loop, not from
    // inside the handler that failed.
    if (pending_)
        return;
    pending_ = true;
    QTimer::singleShot(0, this, [this, text = messageFor(engineMessage)] {
        msg::error(activeWindow(), text);
        pending_ = false;
    });
}
