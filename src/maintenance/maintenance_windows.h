#pragma once

#include <QDialog>
#include <functional>

class Database;
class QListWidget;
class QPlainTextEdit;
class QLabel;

// "升级数据库": the log of every statement the upgrade ran, "升级" and "关闭".
class UpgradeWindow : public QDialog {
    Q_OBJECT
public:
    UpgradeWindow(Database& db, QWidget* parent = nullptr);
    QString logText() const;

private:
    void upgrade();

    Database& db_;
    QPlainTextEdit* log_;
};

// "备份恢复": backups of the data folder's database, taken now or daily, and
// the restore of one of them.
class BackupWindow : public QDialog {
    Q_OBJECT
public:
    // reconnect runs after a restore replaced the database: it opens it
    // again and asks for a new login.
    BackupWindow(Database& db, QString dataDir, std::function<void()> reconnect, QWidget* parent = nullptr);

    // For the buttons and for tests: file chosen beforehand.
    bool backupTo(const QString& file);
    bool restoreFrom(const QString& file);

private:
    void refresh();

    Database& db_;
    QString dataDir_;
    std::function<void()> reconnect_;
    QListWidget* files_;
    QLabel* folder_;
};
