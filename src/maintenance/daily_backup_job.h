#pragma once

#include "data/connection_settings.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <atomic>

class QThread;

namespace maintenance {

// Today's automatic backup, taken by a thread of its own so that the
// program, and the other tills, go on working while the file is copied and
// checked. Stopped (or ended with the program) it leaves no file named as
// a backup, and the next start tries again. Lives in the GUI thread; its
// signals arrive there.
class DailyBackupJob : public QObject {
    Q_OBJECT
public:
    explicit DailyBackupJob(QObject* parent = nullptr);
    ~DailyBackupJob() override;

    // Starts the copy unless one is running already.
    void start(const ConnectionSettings& settings, const QString& dataDir, const QDate& today);
    // Asks a running copy to stop and waits for its thread, which takes at
    // most one step. No signal of the stopped run follows. True when one
    // was running.
    bool stop();
    bool running() const { return thread_ != nullptr; }

signals:
    void started();
    // The percent copied; checking once the copy is being checked.
    void progressed(int percent, bool checking);
    // ok: the file written, or empty when today's copy existed already;
    // otherwise the reason it failed.
    void finished(bool ok, const QString& fileOrReason);

private:
    QThread* thread_ = nullptr;
    std::atomic<bool> stop_{false};
    int run_ = 0; // tells a stopped run's late events from the current one's
};

} // namespace maintenance
