/*
 * Two dialogs over the shared Database: UpgradeWindow runs the schema upgrade and shows each
 * statement it executes, and BackupWindow lists the backup folder, takes backups and restores one.
 * Both hand the work to functions of the maintenance namespace and only show their Outcome. A
 * restore closes the connection, restores from the settings captured beforehand, and opens the
 * connection again whatever the result. After a successful restore it calls the reconnect callback
 * given by the owner.
 */
#include "maintenance/maintenance_windows.h"

#include "data/database.h"
#include "kit/messages.h"
#include "maintenance/backup.h"
#include "maintenance/upgrade.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

UpgradeWindow::UpgradeWindow(Database& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , db_(db)
{
    setObjectName(QStringLiteral("upgrade_frm"));
    setWindowTitle(QStringLiteral("升级数据库"));
    auto* tabs = new QTabWidget(this);
    log_ = new QPlainTextEdit(tabs);
    log_->setObjectName(QStringLiteral("upgradeLog"));
    log_->setReadOnly(true);
    log_->setAccessibleName(QStringLiteral("升级记录"));
    tabs->addTab(log_, QStringLiteral("升级记录"));
    auto* run = new QPushButton(QStringLiteral("升级"), this);
    run->setObjectName(QStringLiteral("upgradeButton"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(run);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    resize(640, 440);
    // Each click runs the upgrade again. The upgrade skips tables, columns and indexes that
    // already exist, so a second run only repeats the checks and the data repairs.
    connect(run, &QPushButton::clicked, this, &UpgradeWindow::upgrade);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

QString UpgradeWindow::logText() const
{
    return log_->toPlainText();
}

void UpgradeWindow::upgrade()
{
    // Statements from every run are appended to the same log with a separator line, so logText
    // returns everything since the window opened.
    const Outcome o = maintenance::upgradeDatabase(db_, [this](const QString& statement) {
        log_->appendPlainText(statement + QStringLiteral("\n\n-----------------------\n"));
    });
    if (o)
        msg::information(this, maintenance::UpgradeDoneMessage);
    else
        msg::error(this, o.message());
}

BackupWindow::BackupWindow(Database& db, QString dataDir, std::function<void()> reconnect, QWidget* parent)
    : QDialog(parent)
    , db_(db)
    , dataDir_(std::move(dataDir))
    , reconnect_(std::move(reconnect))
{
    setObjectName(QStringLiteral("backup_frm"));
    setWindowTitle(QStringLiteral("备份恢复"));
    folder_ = new QLabel(this);
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* hint = new QLabel(QStringLiteral("每天第一次启动时自动备份一次，保留最近 30 份。恢复时先检查备份文件，"
                                           "被替换的数据库保留在原文件旁边，恢复后需要重新登录。恢复前请先关闭其他收银台和程序。"),
                            this);
    hint->setWordWrap(true);
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("backupFiles"));
    files_->setAccessibleName(QStringLiteral("备份文件"));
    auto* backup = new QPushButton(QStringLiteral("立即备份…"), this);
    backup->setObjectName(QStringLiteral("backupButton"));
    auto* restore = new QPushButton(QStringLiteral("恢复选定的备份"), this);
    restore->setObjectName(QStringLiteral("restoreButton"));
    auto* other = new QPushButton(QStringLiteral("从其他文件恢复…"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(backup);
    buttons->addWidget(restore);
    buttons->addWidget(other);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(folder_);
    layout->addWidget(hint);
    layout->addWidget(files_);
    layout->addLayout(buttons);
    resize(720, 480);

    // The engine decides the backup form: a .dump file for PostgreSQL, .db otherwise. For SQLite
    // the filter also offers .bak files when restoring from another file.
    const bool server = db_.engine() == Database::Engine::Postgres;
    const QString filter = server ? QStringLiteral("备份文件 (*.dump)") : QStringLiteral("备份文件 (*.db *.bak)");
    connect(backup, &QPushButton::clicked, this, [this, server, filter] {
        // The suggested name carries the current local time as yyyyMMdd-HHmmss, so backups taken
        // in different seconds never share a name.
        const QString suggested = QDir(maintenance::backupFolder(dataDir_))
                                      .absoluteFilePath(QStringLiteral("backup-%1%2")
                                                            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")),
                                                                 server ? QStringLiteral(".dump") : QStringLiteral(".db")));
        // The folder is created first so the save dialog opens in a folder that exists. mkpath is
        // harmless when the folder is already there.
        QDir().mkpath(maintenance::backupFolder(dataDir_));
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("备份到"), suggested, filter);
        if (!file.isEmpty())
            backupTo(file);
    });
    connect(restore, &QPushButton::clicked, this, [this] {
        QListWidgetItem* item = files_->currentItem();
        if (!item) {
            msg::information(this, QStringLiteral("请先选定一份备份。"));
            return;
        }
        // The item's text is only for display; refresh stored the absolute path under UserRole.
        restoreFrom(item->data(Qt::UserRole).toString());
    });
    connect(other, &QPushButton::clicked, this, [this, filter] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("选择备份文件"), maintenance::backupFolder(dataDir_), filter);
        if (!file.isEmpty())
            restoreFrom(file);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void BackupWindow::refresh()
{
    const QString folder = maintenance::backupFolder(dataDir_);
    folder_->setText(QStringLiteral("备份文件夹：") + QDir::toNativeSeparators(folder));
    files_->clear();
    // QDir::Time lists the newest files first. Names containing ".part-" are left out of the list.
    const QFileInfoList list = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    for (const QFileInfo& f : list) {
        if (f.fileName().contains(QLatin1String(".part-")))
            continue;
        auto* item = new QListWidgetItem(QStringLiteral("%1    %2    %3 KB")
                                             .arg(f.fileName(), f.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                                             .arg((f.size() + 1023) / 1024),
                                         files_);
        item->setData(Qt::UserRole, f.absoluteFilePath());
    }
}

// Returns true only when the backup succeeded. It refreshes the list so the new file appears at
// once.
bool BackupWindow::backupTo(const QString& file)
{
    const Outcome o = maintenance::backupDatabase(db_, file);
    if (!o) {
        msg::error(this, o.message());
        return false;
    }
    msg::information(this, QStringLiteral("备份完成：") + QDir::toNativeSeparators(file));
    refresh();
    return true;
}

bool BackupWindow::restoreFrom(const QString& file)
{
    // The settings are kept before the close because restoreDatabase works from them, not from the
    // open connection.
    const ConnectionSettings settings = db_.settings();
    // The file is checked before the question and before the close, so a bad file leaves the
    // database connected and untouched.
    if (const Outcome ok = maintenance::verifyBackup(settings, file); !ok) {
        msg::error(this, ok.message());
        return false;
    }
    if (!msg::question(this, QStringLiteral("用备份“%1”替换现在的数据库吗？恢复后需要重新登录。").arg(QFileInfo(file).fileName()),
                       QStringLiteral("询问：要恢复吗？")))
        return false;
    // The connection is closed while the restore replaces the data. It is opened again whatever
    // the restore returned, so a failed restore still leaves the program connected.
    db_.close();
    QString kept;
    const Outcome restored = maintenance::restoreDatabase(settings, file, &kept);
    const Outcome reopened = db_.open();
    if (!restored) {
        msg::error(this, restored.message());
    } else {
        msg::information(this, QStringLiteral("恢复完成。被替换的数据库保留为：") + QDir::toNativeSeparators(kept));
    }
    if (!reopened)
        msg::error(this, reopened.message());
    // Once the user has agreed, the window closes in every case. reconnect runs only after a
    // successful restore, and only after the window is gone, so the new login is not shown over
    // this dialog.
    accept();
    if (restored && reconnect_)
        reconnect_();
    return restored.ok();
}
