#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace dialogs_detail {
// The button clickButton last looked for in vain, and where, for the
// deadline's message.
struct MissingButton {
    QPointer<QWidget> window;
    QString text;
};
inline MissingButton& missingButton()
{
    static MissingButton missing;
    return missing;
}
} // namespace dialogs_detail

// Answers the modal windows of a GUI test in order: each new modal window
// that opens is handed to the next step. Steps left over when the script
// ends are reported by pending().
//
// A modal window that stays on top past the deadline (a step that found no
// button to click, a window no step answers) fails the test, naming the
// window and the missing button, and is closed: the test fails instead of
// hanging until CTest's time-out.
class DialogScript {
public:
    using Step = std::function<void(QWidget*)>;
    static constexpr int DefaultDeadlineMs = 30000;

    explicit DialogScript(QList<Step> steps = {}, int deadlineMs = DefaultDeadlineMs)
        : steps_(std::move(steps))
        , deadlineMs_(deadlineMs)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { poll(); });
        timer_.start();
        // A timer of its own: the stepping timer does not fire again while a
        // step waits inside a window of its own.
        watchdog_.setInterval(20);
        QObject::connect(&watchdog_, &QTimer::timeout, &watchdog_, [this] { watch(); });
        watchdog_.start();
    }

    ~DialogScript() { dialogs_detail::missingButton() = {}; }

    void then(Step step) { steps_ << std::move(step); }
    int pending() const { return int(steps_.size()); }
    QStringList seen;       // objectNames of the windows handled
    QStringList overdue;    // what the deadline closed
    bool failOnDeadline = true;   // off only to test the script itself

private:
    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || steps_.isEmpty())
            return;
        last_ = w;
        seen << w->objectName();
        Step step = steps_.takeFirst();
        dialogs_detail::missingButton() = {};
        step(w);
    }

    void watch()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (w != watched_) {
            watched_ = w;
            since_.start();
            return;
        }
        if (!w || since_.elapsed() < deadlineMs_)
            return;
        QString what = QStringLiteral("modal window \"%1\" (%2) still open after %3 ms")
                           .arg(w->windowTitle(), w->objectName())
                           .arg(deadlineMs_);
        const dialogs_detail::MissingButton& missing = dialogs_detail::missingButton();
        if (missing.window && (missing.window == w || w->isAncestorOf(missing.window)))
            what += QStringLiteral("; no button \"%1\" to click").arg(missing.text);
        else if (w != last_)
            what += QStringLiteral("; no step answered it");
        overdue << what;
        watched_ = nullptr;
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
        else
            w->close();
        if (failOnDeadline)
            QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    }

    QList<Step> steps_;
    QTimer timer_;
    QTimer watchdog_;
    int deadlineMs_;
    // A window that closed may be followed by another at the same address.
    QPointer<QWidget> last_;
    QPointer<QWidget> watched_;
    QElapsedTimer since_;
};

// Clicks the button of a window whose text is exactly text. A button not
// found is remembered for the message of a DialogScript's deadline.
inline bool clickButton(QWidget* window, const QString& text)
{
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text() == text && b->isVisible()) {
            b->click();
            return true;
        }
    dialogs_detail::missingButton() = {window, text};
    return false;
}
