#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

namespace vx::data {

// The one error type of the data layer. It carries the full text of the
// server's or client library's message, because callers (the login's error
// mapping among them) search that text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, int gdsCode = 0, std::vector<int> codes = {}, qint64 concurrentTransaction = 0);

    QString text() const { return text_; }
    // First ISC error code of the status vector, 0 when the error is our own.
    int gdsCode() const { return gdsCode_; }
    // Every ISC error code of the status vector, in order.
    const std::vector<int>& codes() const { return codes_; }
    bool hasCode(int code) const;
    bool isLockConflict() const;
    // A wait for a row another transaction holds ran out its lock timeout;
    // the other side is still at work.
    bool isLockTimeout() const;
    // The transaction that holds the row a conflict is about, as the server
    // names it (isc_concurrent_transaction); 0 when it names none.
    qint64 concurrentTransaction() const { return concurrentTransaction_; }

private:
    QString text_;
    int gdsCode_;
    std::vector<int> codes_;
    qint64 concurrentTransaction_;
};

} // namespace vx::data
