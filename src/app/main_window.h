#pragma once

#include <QMainWindow>

struct AppContext;
class QLabel;

// The frame of the running system: menus, the home panel with every
// command, the status bar, F2 for a counter sale and the exit question.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);

    // The steps of the first showing: the records a new database lacks, the
    // company name and the login. Runs once.
    void runFirstShow();
    // Leaves without the exit question.
    void quitWithoutAsking();
    // After the database was replaced: its first-start records, then a new
    // login (leaving it ends the program).
    void loginAgain();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QWidget* buildHome();
    void takeDailyBackup();

    AppContext& ctx_;
    bool firstShowDone_ = false;
    bool quitting_ = false;
};

inline const QString ExitQuestion = QStringLiteral("您真的要退出系统吗？");
inline const QString ExitQuestionTitle = QStringLiteral("「询问」");
