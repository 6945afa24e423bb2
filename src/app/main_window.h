#pragma once

#include "app/branding.h"

#include <QMainWindow>

class DataModule;

// The frame of the running system. Later work adds the commands and the
// home panel; here it carries the caption, the status bar and the exit.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(DataModule& dm, const branding::Resources& brand, QWidget* parent = nullptr);

    // The steps of the first showing: the records a new database lacks and
    // the company name. Runs once.
    void runFirstShow();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    DataModule& dm_;
    const branding::Resources& brand_;
    bool firstShowDone_ = false;
};

inline const QString ExitQuestion = QStringLiteral("您真的要退出系统吗？");
inline const QString ExitQuestionTitle = QStringLiteral("「询问」");
