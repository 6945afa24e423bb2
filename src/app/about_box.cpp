#include "app/about_box.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

AboutBox::AboutBox(const QPixmap& picture, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("about_frm"));
    setWindowTitle(QStringLiteral("关于"));
    setFixedSize(333, 215);
    auto* label = new QLabel(this);
    label->setPixmap(picture);
    label->setScaledContents(true);
    label->setGeometry(rect());
}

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
    if (page.open(QIODevice::ReadOnly))
        browser->setHtml(QString::fromUtf8(page.readAll()));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(760, 620);
}
