#pragma once

#include <QString>

namespace vx::data {

class Transaction;

// A savepoint inside a running transaction: undoes exactly what was written
// after it, leaving the transaction's earlier work pending. It rolls back
// when it goes out of scope unless it was released, so an operation that
// fails halfway (by a refusal or an exception) leaves nothing of itself.
//
// Every savepoint gets a name of its own: Firebird silently replaces an older
// savepoint of the same name, which would make an inner operation's undo
// reach past the outer one's start.
class Savepoint {
public:
    // Takes the savepoint at once; the label only makes the name readable.
    explicit Savepoint(Transaction& tr, const QString& label = QStringLiteral("VX"));
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    QString name() const { return name_; }
    bool isOpen() const { return open_; }

    // Keeps what was written since the savepoint (as part of the transaction).
    void release();
    // Undoes what was written since the savepoint and ends it.
    void rollback();

private:
    Transaction& tr_;
    QString name_;
    bool open_ = false;
};

// Rolls a transaction back when it goes out of scope unless it was committed
// (or ended some other way) meanwhile.
class TransactionGuard {
public:
    // Starts the transaction when it is not running.
    explicit TransactionGuard(Transaction& tr);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void commit();

private:
    Transaction& tr_;
    bool done_ = false;
};

} // namespace vx::data
