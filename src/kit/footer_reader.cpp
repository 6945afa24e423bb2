/*
 * Runs single-row queries on one background thread with its own Database connection.
 * FooterRead::start fills a shared State and queues it on the FooterReader instance. The worker
 * takes states in order, stores each answer under the state's mutex, wakes any wait(), and then
 * posts `done` to the application object. The State is shared by the caller's FooterRead and the
 * queue, so either may outlive the other. stop, run before the application object goes, answers
 * every queued read with an error and joins the thread.
 */
#include "kit/footer_reader.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSqlRecord>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kit {

struct FooterRead::State {
    ConnectionSettings settings;
    QString sql;
    Params params;
    QPointer<QObject> context;
    std::function<void()> done;

    mutable std::mutex mutex;
    std::condition_variable finished;
    bool ready = false;
    // Atomic because the caller sets it while the worker reads it without the state's mutex.
    std::atomic<bool> cancelled{false};
    Answer answer;
};

namespace {

bool sameServer(const ConnectionSettings& a, const ConnectionSettings& b)
{
    // Every field, the password included, must match for the open connection to be reused.
    return a.engine == b.engine && a.sqliteFile == b.sqliteFile && a.host == b.host && a.port == b.port
        && a.databaseName == b.databaseName && a.user == b.user && a.password == b.password;
}

} // namespace

class FooterReader {
public:
    static FooterReader& instance()
    {
        // Allocated once and never destroyed, so no thread is joined during static destruction;
        // stop is what ends the thread.
        static FooterReader* reader = new FooterReader;
        return *reader;
    }

    void submit(std::shared_ptr<FooterRead::State> s)
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            finish(*s, {{}, QStringLiteral("程序正在退出")});
            return;
        }
        // The thread starts on the first submit and again after a stop, and each start registers
        // one post routine.
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { run(); });
            // Stopped while the application object still exists, so that
            // no answer is posted to it once it is gone.
            qAddPostRoutine([] { FooterReader::instance().stop(); });
        }
        queue_.push_back(std::move(s));
        wake_.notify_one();
    }

    void stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            for (const auto& s : queue_)
                finish(*s, {{}, QStringLiteral("程序正在退出")});
            queue_.clear();
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        std::lock_guard lock(mutex_);
        // Cleared after the join so that the next submit starts a new thread.
        stopping_ = false; // a later application object starts it again
    }

private:
    static void finish(FooterRead::State& s, FooterRead::Answer answer)
    {
        {
            std::lock_guard lock(s.mutex);
            s.answer = std::move(answer);
            s.ready = true;
        }
        s.finished.notify_all();
    }

    void run()
    {
        std::unique_ptr<Database> db;
        for (;;) {
            std::shared_ptr<FooterRead::State> s;
            {
                std::unique_lock lock(mutex_);
                // Dropped before sleeping on an empty queue, so the next read opens a fresh
                // connection.
                if (queue_.empty())
                    db.reset(); // nothing waits: let go of the file or server
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_)
                    return;
                s = std::move(queue_.front());
                queue_.pop_front();
            }
            // A read cancelled before it began finishes with an empty answer (no row and no
            // error), and no done is posted.
            if (s->cancelled) {
                finish(*s, {});
                continue;
            }
            FooterRead::Answer answer;
            try {
                // The connection is reopened when there is none, when the settings differ from the
                // last read, or when it has closed. An open failure becomes a DbError carrying the
                // statement.
                if (!db || !sameServer(db->settings(), s->settings) || !db->isOpen()) {
                    db = std::make_unique<Database>(s->settings);
                    if (const Outcome o = db->open(); !o)
                        throw DbError(o.message(), s->sql);
                }
                QSqlQuery q = db->query(s->sql, s->params);
                // Only the first row is read. A statement with no rows leaves row empty.
                if (q.next())
                    for (int i = 0; i < q.record().count(); ++i)
                        answer.row << q.value(i);
            } catch (const DbError& e) {
                answer.error = e.message();
                // After an error the connection is dropped, so the next read starts on a new one.
                db.reset();
            }
            // Waiters are woken before the callback is posted, so done can call wait without
            // blocking.
            finish(*s, std::move(answer));
            std::lock_guard lock(mutex_);
            // Checked under mutex_, the lock stop takes to set stopping_, so once stop has begun
            // nothing more is posted.
            if (!stopping_ && !s->cancelled && QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [s] {
                        // Checked again on the main thread, because the context or the
                        // cancellation can change while the call waits in the queue.
                        if (s->context && !s->cancelled && s->done)
                            s->done();
                    },
                    Qt::QueuedConnection);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<FooterRead::State>> queue_;
    std::thread thread_;
    bool stopping_ = false;
};

FooterRead::Answer FooterRead::wait()
{
    std::unique_lock lock(state_->mutex);
    state_->finished.wait(lock, [this] { return state_->ready; });
    // The answer is copied out, so repeated waits return the same values.
    return state_->answer;
}

bool FooterRead::ready() const
{
    std::lock_guard lock(state_->mutex);
    return state_->ready;
}

void FooterRead::cancel()
{
    state_->cancelled = true;
}

bool FooterRead::cancelled() const
{
    return state_->cancelled;
}

std::shared_ptr<FooterRead> FooterRead::start(const ConnectionSettings& settings, const QString& sql,
                                              const Params& params, QObject* context, std::function<void()> done)
{
    auto read = std::make_shared<FooterRead>();
    read->state_ = std::make_shared<FooterRead::State>();
    read->state_->settings = settings;
    read->state_->sql = sql;
    read->state_->params = params;
    read->state_->context = context;
    read->state_->done = std::move(done);
    FooterReader::instance().submit(read->state_);
    return read;
}

} // namespace kit
