#pragma once

#include <QString>
#include <optional>
#include <utility>

// A service's answer: success, or a refusal carrying the exact text the
// window shows. Windows show it; services never show anything themselves.
class Outcome {
public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(QString message) { return Outcome(std::move(message)); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const QString& message() const { return message_; }

private:
    Outcome() = default;
    explicit Outcome(QString message) : failed_(true), message_(std::move(message)) {}
    bool failed_ = false;
    QString message_;
};

// A value, or the refusal text that explains why there is none.
template <typename T>
class Result {
public:
    Result(T value) : value_(std::move(value)) {}
    static Result failure(QString message) { return Result(std::move(message), 0); }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    const QString& message() const { return message_; }
    Outcome outcome() const { return ok() ? Outcome::success() : Outcome::failure(message_); }

private:
    Result(QString message, int) : message_(std::move(message)) {}
    std::optional<T> value_;
    QString message_;
};
