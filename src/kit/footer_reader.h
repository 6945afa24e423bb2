#pragma once

#include "data/connection_settings.h"
#include "data/database.h"

#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>

// Reads one statement's single row on a thread and connection of its own,
// so that a list shows its first rows while the engine still counts and
// sums the whole of a long list (SQLite's WAL and PostgreSQL both let a
// second connection read while the first one works).
//
// One thread serves every list, in the order asked. Its connection is
// closed whenever nothing waits, so it never holds a file that a restore
// replaces.
namespace kit {

class FooterRead {
public:
    struct Answer {
        QVariantList row;  // the values of the row; empty when there was none
        QString error;     // the engine's message when it refused
    };

    // Blocks until the answer is there (at once when it is).
    Answer wait();
    bool ready() const;
    // A newer read replaces this one: skipped if not begun, ignored if done.
    void cancel();
    bool cancelled() const;

    // Queues the statement. `done` runs later on the main thread, unless
    // `context` is gone or the read was cancelled by then.
    static std::shared_ptr<FooterRead> start(const ConnectionSettings& settings, const QString& sql,
                                             const Params& params, QObject* context, std::function<void()> done);

private:
    friend class FooterReader;
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace kit
