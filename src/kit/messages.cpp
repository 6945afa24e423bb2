#include "kit/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace msg {

namespace {

Sink* installed = nullptr;

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

bool showReal(Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    switch (kind) {
    case Kind::Information:
        QMessageBox::information(parent, titleOr(title), text);
        return true;
    case Kind::Warning:
    case Kind::Error:
        QMessageBox::warning(parent, titleOr(title), text);
        return true;
    case Kind::Question:
        return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
               QMessageBox::Ok;
    case Kind::YesNo:
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
               QMessageBox::Yes;
    }
    return false;
}

bool dispatch(Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    return installed ? installed->show(kind, parent, title, text) : showReal(kind, parent, title, text);
}

} // namespace

void install(Sink* sink) { installed = sink; }

void information(QWidget* parent, const QString& text, const QString& title)
{
    dispatch(Kind::Information, parent, title, text);
}

void warning(QWidget* parent, const QString& text, const QString& title) { dispatch(Kind::Warning, parent, title, text); }
void error(QWidget* parent, const QString& text) { dispatch(Kind::Error, parent, ErrorTitle, text); }
bool question(QWidget* parent, const QString& text, const QString& title) { return dispatch(Kind::Question, parent, title, text); }
bool yesNo(QWidget* parent, const QString& text, const QString& title) { return dispatch(Kind::YesNo, parent, title, text); }

} // namespace msg
