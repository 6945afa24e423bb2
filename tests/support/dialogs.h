#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// Answers the modal windows of a GUI test in order: each new modal window
// that opens is handed to the next step. Steps left over when the script
// ends are reported by pending().
class DialogScript {
public:
    using Step = std::function<void(QWidget*)>;

    explicit DialogScript(QList<Step> steps = {})
        : steps_(std::move(steps))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
        timer_.start();
    }

    void then(Step step) { steps_ << std::move(step); }
    int pending() const { return int(steps_.size()); }
    QStringList seen;   // objectNames of the windows handled

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || steps_.isEmpty())
            return;
        last_ = w;
        seen << w->objectName();
        Step step = steps_.takeFirst();
        step(w);
    }

    QList<Step> steps_;
    QTimer timer_;
    // A window that closed may be followed by another at the same address.
    QPointer<QWidget> last_;
};

// Clicks the button of a window whose text is exactly text.
inline bool clickButton(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible()) {
            b->click();
            return true;
        }
    return false;
}
