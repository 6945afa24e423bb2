/*
 * Two small dialogs: a frameless about box with a picture and the version, data folder and log
 * path beneath it, closed by any click, and a help window that shows a page read from the
 * application's resources.
 */
#include "app/about_box.h"

#include "data/app_log.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

AboutBox::AboutBox(const QPixmap& picture, const QString& dataDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("about_frm"));
    setWindowTitle(QStringLiteral("关于"));
    auto* label = new QLabel(this);
    label->setPixmap(picture);
    label->setScaledContents(true);
    label->setFixedSize(333, 215);
    // The log being written is preferred; without one, the path the log would get for this data
    // folder is shown.
    const QString log = applog::currentFile().isEmpty() ? applog::logFile(dataDir) : applog::currentFile();
    auto* facts = new QLabel(QStringLiteral("版本：%1\n数据文件夹：%2\n日志：%3")
                                 .arg(applog::version(), QDir::toNativeSeparators(QDir(dataDir).absolutePath()),
                                      QDir::toNativeSeparators(log)),
                             this);
    facts->setObjectName(QStringLiteral("aboutFacts"));
    facts->setWordWrap(true);
    // The picture's fixed width less 16, so the wrapped text stays within the picture.
    facts->setFixedWidth(333 - 16);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(label);
    layout->addWidget(facts, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The box is frameless with no close button, so a click anywhere closes it.
void AboutBox::mousePressEvent(QMouseEvent*)
{
    accept();
}

HelpWindow::HelpWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("help_frm"));
    setWindowTitle(QStringLiteral("使用说明"));
    auto* browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("helpText"));
    browser->setAccessibleName(QStringLiteral("使用说明"));
    browser->setOpenExternalLinks(false);
    QFile page(QStringLiteral(":/help/help.htm"));
    // If the page cannot be opened, the help window stays empty without a message.
    if (page.open(QIODevice::ReadOnly))
        browser->setHtml(QString::fromUtf8(page.readAll()));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(760, 620);
}
