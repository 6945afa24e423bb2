#pragma once

#include <QMainWindow>

struct AppContext;
class QAction;
class QLabel;
namespace maintenance {
struct SwitchOutcome;
class DailyBackupJob;
}

// The frame of the running system: menus, the home panel with every
// command, the status bar, F2 for a counter sale and the exit question.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The steps of the first showing: the records a new database lacks, the
    // company name and the login, with today's backup started behind the
    // login window. Runs once.
    void runFirstShow();
    // Leaves without the exit question.
    void quitWithoutAsking();
    // After the database was replaced: its first-start records, then a new
    // login (leaving it ends the program). True when someone logged in.
    bool loginAgain();
    // 文件 › 演示数据: connects the demonstration database (built at its
    // first use) or the shop's own one, then asks for a new login. A refused
    // switch leaves the connection, the caption and the check mark as they
    // were; losing every database ends the program.
    void useSampleDatabase();
    void useUserDatabase();
    bool demoMode() const { return demoMode_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    QWidget* buildHome();
    // Starts today's automatic backup in the background; its progress and
    // its end are shown in the status bar.
    void takeDailyBackup();
    // Ends the run without the exit question, through the context's hook.
    void endProgram();
    // The creation steps that depend on the database in use: caption and
    // status bar.
    void showIdentity();
    void afterSwitch(bool toDemo, const maintenance::SwitchOutcome& r);

    AppContext& ctx_;
    bool firstShowDone_ = false;
    bool quitting_ = false;
    bool demoMode_ = false;
    QAction* sampleAction_ = nullptr;
    QAction* userAction_ = nullptr;
    maintenance::DailyBackupJob* backup_ = nullptr;
    QLabel* backupState_ = nullptr;
};

inline const QString ExitQuestion = QStringLiteral("您真的要退出系统吗？");
inline const QString ExitQuestionTitle = QStringLiteral("「询问」");
