#pragma once

#include <QString>
#include <stdexcept>

namespace vx::data {

// The one error type of the data layer. It carries the full text of the
// server's or client library's message, because callers (the login's error
// mapping among them) search that text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, int gdsCode = 0);

    QString text() const { return text_; }
    // First ISC error code of the status vector, 0 when the error is our own.
    int gdsCode() const { return gdsCode_; }
    bool isLockConflict() const;

private:
    QString text_;
    int gdsCode_;
};

} // namespace vx::data
