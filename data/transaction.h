#pragma once

#include <QString>
#include <set>

namespace Firebird {
class ITransaction;
}

namespace vx::data {

class Database;
class Query;

// A named transaction on one connection. Several of them run on the same
// connection at once (the main one, the order editor's, each admin window's).
//
// Read committed with record versions. Lock resolution: wait, bounded by a
// lock timeout. A writer that meets a row another workstation holds (the order
// folio counter above all) waits for that save to end instead of failing at
// once, and still gets an error if the other side never finishes.
class Transaction {
public:
    static constexpr int kDefaultLockTimeoutSeconds = 10;

    Transaction(Database& db, QString name);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    QString name() const { return name_; }
    Database& database() const;

    // 0 or less: no wait, a conflict fails at once.
    void setLockTimeout(int seconds) { lockTimeout_ = seconds; }
    int lockTimeout() const { return lockTimeout_; }

    // A reader that must never write (the report engine): the server refuses
    // any change made through it. Takes effect at the next start.
    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }

    void start();
    void startIfNeeded() { if (!isActive()) start(); }
    void commit();
    // Commits and keeps the same context open (cursors stay usable).
    void commitRetaining();
    void rollback();
    bool isActive() const { return handle_ != nullptr; }

    Firebird::ITransaction* handle() const;

    // Statements bound to this transaction; their cursors are closed before
    // it ends and their handles released before the connection closes.
    void attach(Query* q) { queries_.insert(q); }
    void detach(Query* q) { queries_.erase(q); cursors_.erase(q); }
    void cursorOpened(Query* q) { cursors_.insert(q); }
    void cursorClosed(Query* q) { cursors_.erase(q); }

    // Called by the connection when it closes or is destroyed under us.
    void connectionClosing();
    void databaseGone() { db_ = nullptr; }

private:
    void closeCursors();

    Database* db_;
    QString name_;
    int lockTimeout_ = kDefaultLockTimeoutSeconds;
    bool readOnly_ = false;
    Firebird::ITransaction* handle_ = nullptr;
    std::set<Query*> queries_;
    std::set<Query*> cursors_;
};

} // namespace vx::data
