#include "kit/messages.h"

#include "data/app_log.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace msg {

namespace {

Sink* installed = nullptr;

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

// A box is sized to its text, so a short text under a long title would cut
// the title off; a spacer under the text keeps the box as wide as the title.
void fitTitle(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int wanted = titleBarWidth(box.windowTitle());
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

bool showReal(Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox box(parent);
    box.setWindowTitle(kind == Kind::Question || kind == Kind::YesNo ? title : titleOr(title));
    box.setText(text);
    // Captions set here, not left to the translation files, so the buttons
    // read Chinese whatever the machine's locale and installed packages.
    QAbstractButton* accept = nullptr;
    switch (kind) {
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        box.addButton(QMessageBox::Ok)->setText(ButtonOk);
        break;
    case Kind::Warning:
    case Kind::Error:
        box.setIcon(QMessageBox::Warning);
        box.addButton(QMessageBox::Ok)->setText(ButtonOk);
        break;
    case Kind::Question:
        box.setIcon(QMessageBox::Question);
        accept = box.addButton(QMessageBox::Ok);
        accept->setText(ButtonOk);
        box.addButton(QMessageBox::Cancel)->setText(ButtonCancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    case Kind::YesNo:
        box.setIcon(QMessageBox::Question);
        accept = box.addButton(QMessageBox::Yes);
        accept->setText(ButtonYes);
        box.addButton(QMessageBox::No)->setText(ButtonNo);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        break;
    }
    fitTitle(box);
    box.exec();
    return accept && box.clickedButton() == accept;
}

bool dispatch(Kind kind, QWidget* parent, const QString& title, const QString& text)
{
    // What the shop was told (refusals mostly), and in which window.
    if (kind != Kind::Question && kind != Kind::YesNo) {
        const QString window = parent ? parent->window()->windowTitle() : QString();
        const QString line = (window.isEmpty() ? QString() : QStringLiteral("【%1】").arg(window)) +
                             QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (kind == Kind::Information)
            applog::info(line);
        else
            applog::warning(line);
    }
    return installed ? installed->show(kind, parent, title, text) : showReal(kind, parent, title, text);
}

} // namespace

int titleBarWidth(const QString& title)
{
    // The title bar shows "title — program" (Qt adds the program's name), in
    // a bold face, beside an icon and three buttons.
    QString shown = title;
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !shown.contains(program))
        shown += QStringLiteral(" — ") + program;
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(shown) + 120;
}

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
