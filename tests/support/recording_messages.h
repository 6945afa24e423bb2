#pragma once

#include "kit/messages.h"

#include <QList>
#include <QQueue>

// Stands in for the message boxes: records what was shown and answers
// questions from a queue (true when the queue is empty unless told).
class RecordingMessages : public msg::Sink {
public:
    struct Shown {
        msg::Kind kind;
        QString title;
        QString text;
    };

    RecordingMessages() { msg::install(this); }
    ~RecordingMessages() override { msg::install(nullptr); }

    bool show(msg::Kind kind, QWidget*, const QString& title, const QString& text) override
    {
        shown << Shown{kind, title, text};
        if (kind != msg::Kind::Question && kind != msg::Kind::YesNo)
            return true;
        return answers.isEmpty() ? defaultAnswer : answers.dequeue();
    }

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }

    QList<Shown> shown;
    QQueue<bool> answers;
    bool defaultAnswer = true;
};
