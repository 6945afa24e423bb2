#pragma once

#include <QDialog>
#include <QPixmap>

// The about picture, borderless, over the version, the data folder and the
// log's path (what whoever comes to help asks first); a click closes it.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const QPixmap& picture, const QString& dataDir, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// "说明": the shop owner's guide, shipped with the program.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);
};
