#pragma once

#include <QString>
#include <stdexcept>

// A statement the engine refused. Carries the engine's own message; the
// bound values are never part of it, so nothing typed ends up in a log.
class DbError : public std::runtime_error {
public:
    DbError(const QString& message, const QString& statement = {}, const QString& code = {})
        : std::runtime_error(message.toStdString()), message_(message), statement_(statement), code_(code) {}

    const QString& message() const { return message_; }
    const QString& statement() const { return statement_; }
    // The engine's code for the refusal (SQLSTATE on a server), when known.
    const QString& code() const { return code_; }

private:
    QString message_;
    QString statement_;
    QString code_;
};
