#include "app/shop_application.h"

#include "data/db_error.h"
#include "kit/messages.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <exception>

ShopApplication::ShopApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString ShopApplication::messageFor(const QString& engineMessage)
{
    return QStringLiteral("数据库操作出错：%1\n请检查数据库连接，然后重试。").arg(engineMessage);
}

bool ShopApplication::notify(QObject* receiver, QEvent* event)
{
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
