#pragma once

// What a screen reader says about each window a test shows: every input
// field, list and grid needs a name (its caption label as buddy, or an
// accessible name), and no two buttons of one window may share a name.
// Installed by the GUI test mains, so every window the suite opens is
// looked at; a fault makes the test program fail, naming window and widget.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QSet>
#include <QTextEdit>
#include <QWidget>
#include <QtTest>
#include <cstdio>

namespace windownames {

// The name, or else the caption a screen reader finds through the label
// relation (how the platforms without a buddy name reach it).
inline QString accessibleName(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        return {};
    QString name = iface->text(QAccessible::Name).trimmed();
    const auto labels = iface->relations(QAccessible::Label);
    for (qsizetype i = 0; name.isEmpty() && i < labels.size(); ++i)
        name = labels[i].first->text(QAccessible::Name).trimmed();
    return name;
}

inline QString describe(const QWidget* w)
{
    QString s = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        s += QLatin1Char('#') + w->objectName();
    return s;
}

// A widget the user types into or reads a list from, as opposed to the
// parts that make up another one (a combo box's line, a cell editor).
inline bool isInput(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (qobject_cast<QLineEdit*>(w))
        return !qobject_cast<QAbstractSpinBox*>(parent) && !qobject_cast<QComboBox*>(parent)
               && !(parent && qobject_cast<QAbstractItemView*>(parent->parentWidget()));
    // A grid's header is part of the grid, which carries the name.
    if (qobject_cast<QHeaderView*>(w))
        return false;
    return qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w)
           || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w);
}

// The faults of one window, each "window: widget ...".
inline QStringList faults(QWidget* window)
{
    QStringList out;
    const QString where = window->objectName().isEmpty() ? describe(window) : window->objectName();
    QMap<QString, int> buttons;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        if (isInput(w) && accessibleName(w).isEmpty())
            out << QStringLiteral("%1: %2 没有名称").arg(where, describe(w));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            const QString name = accessibleName(b);
            if (!name.isEmpty() && ++buttons[name] == 2)
                out << QStringLiteral("%1: 两个按钮都叫“%2”").arg(where, name);
        }
    }
    return out;
}

class Watcher : public QObject {
public:
    QStringList found;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen)
                for (const QString& f : faults(w))
                    if (!found.contains(f))
                        found << f;
        }
        return QObject::eventFilter(watched, event);
    }
};

// QTest::qExec with every shown window looked at.
inline int exec(QObject* test, int argc, char** argv)
{
    Watcher watcher;
    qApp->installEventFilter(&watcher);
    int rc = QTest::qExec(test, argc, argv);
    qApp->removeEventFilter(&watcher);
    for (const QString& f : std::as_const(watcher.found))
        std::fprintf(stderr, "FAIL! window names: %s\n", f.toUtf8().constData());
    if (!watcher.found.isEmpty() && rc == 0)
        rc = 1;
    return rc;
}

} // namespace windownames
