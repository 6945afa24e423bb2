#include "maintenance/daily_backup_job.h"

#include "maintenance/backup.h"

#include <QThread>
#include <memory>

namespace maintenance {

DailyBackupJob::DailyBackupJob(QObject* parent)
    : QObject(parent)
{
}

DailyBackupJob::~DailyBackupJob()
{
    stop();
}

void DailyBackupJob::start(const ConnectionSettings& settings, const QString& dataDir, const QDate& today)
{
    if (thread_)
        return;
    stop_ = false;
    const int run = ++run_;
    auto result = std::make_shared<Result<QString>>(QString());
    BackupSteps steps;
    steps.stop = &stop_;
    // Events posted to this object are dropped with it, and stop() waits
    // for the thread before the object can go.
    steps.progress = [this, run](int percent, bool checking) {
        QMetaObject::invokeMethod(
            this,
            [this, run, percent, checking] {
                if (run == run_)
                    emit progressed(percent, checking);
            },
            Qt::QueuedConnection);
    };
    // At the program's own priority: a lower one would make the program
    // wait on it when it stops the copy on a busy machine.
    thread_ = QThread::create([=] { *result = dailyBackup(settings, dataDir, today, steps); });
    connect(thread_, &QThread::finished, this, [this, run, result] {
        if (run != run_)
            return;
        QThread* done = thread_;
        thread_ = nullptr;
        done->wait(); // past its last line already
        delete done;
        emit finished(result->ok(), result->ok() ? result->value() : result->message());
    });
    thread_->start();
    emit started();
}

bool DailyBackupJob::stop()
{
    if (!thread_)
        return false;
    stop_ = true;
    ++run_;
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    return true;
}

} // namespace maintenance
