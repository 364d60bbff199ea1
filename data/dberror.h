#pragma once

#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vx::data {

// The one error type of the data layer. It carries the full text of the
// server's or client library's message, because callers (the login's error
// mapping among them) search that text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text, int gdsCode = 0, std::vector<int> codes = {}, qint64 concurrentTransaction = 0,
                     bool connectionLost = false);

    QString text() const { return text_; }
    // The same error told in other words: codes, holder and loss stay, for
    // callers that tell conflicts apart.
    DbError retold(const QString& text) const { return DbError(text, gdsCode_, codes_, concurrentTransaction_, lost_); }
    // First ISC error code of the status vector, 0 when the error is our own.
    int gdsCode() const { return gdsCode_; }
    // Every ISC error code of the status vector, in order.
    const std::vector<int>& codes() const { return codes_; }
    bool hasCode(int code) const;
    bool isLockConflict() const;
    // The server went away or closed the connection under an open session;
    // text() then says so in Spanish, with the server's words below.
    bool isConnectionLost() const { return lost_; }
    // A wait for a row another transaction holds ran out its lock timeout;
    // the other side is still at work.
    bool isLockTimeout() const;
    // The row was changed by a transaction that committed while this one
    // waited for it (not one still at work): the stored values are no
    // longer the ones read.
    bool isUpdateConflict() const;
    // The transaction that holds the row a conflict is about, as the server
    // names it (isc_concurrent_transaction); 0 when it names none.
    qint64 concurrentTransaction() const { return concurrentTransaction_; }

private:
    QString text_;
    int gdsCode_;
    std::vector<int> codes_;
    qint64 concurrentTransaction_;
    bool lost_;
};

// The words for a lost connection, the server's text below them.
QString connectionLostText(const QString& serverText);
bool isConnectionLostText(const QString& text);

// A connection that went away under the program: noticed by the first
// failure that says so, forgotten when a connection opens again. Windows tell
// it once; the main window keeps it in its status bar.
namespace connectionLoss {
bool happened();
QString serverText();
void notice(const QString& serverText);
void clear();
// True for the first message about the current loss only.
bool firstTelling();
// Run when a loss is noticed, each owner's once.
void addObserver(const void* owner, std::function<void()> observer);
void removeObserver(const void* owner);
// After a loss, an operation that finds its transaction or data set gone
// reports the loss rather than the gap.
void throwIfLost();
} // namespace connectionLoss

} // namespace vx::data
