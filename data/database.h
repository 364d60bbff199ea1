#pragma once

#include <QString>
#include <QStringList>
#include <set>

namespace Firebird {
class IAttachment;
}

namespace vx::data {

class Transaction;

// One Firebird connection. Parameters are "name=value" lines (user_name,
// password, sql_role_name) added to the parameter block in the order given,
// since the login builds its two connections with different orders.
class Database {
public:
    Database() = default;
    explicit Database(QString name) : name_(std::move(name)) {}
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString name() const { return name_; }

    // "host[/port]:path"
    void setDatabaseName(const QString& dbString) { dbString_ = dbString; }
    QString databaseName() const { return dbString_; }

    void clearParams() { params_.clear(); }
    void addParam(const QString& line) { params_ << line; }
    QStringList params() const { return params_; }

    // The most a user name may take in UTF-8, as the server holds it.
    static constexpr int kMaxUserNameBytes = 31;
    // Why open() refused a longer user name before it reached the server.
    static QString userNameTooLongText();

    // Throws DbError with the server's text when the connection fails.
    void open();
    void close();
    bool isOpen() const { return attachment_ != nullptr; }

    // Creates the database file at databaseName() with the given default
    // character set and leaves the connection open (used by tools and tests).
    void create(const QString& defaultCharset = QStringLiteral("WIN1252"));
    // Runs DDL or a plain statement in its own short transaction.
    void executeImmediate(const QString& sql);

    Firebird::IAttachment* attachment() const { return attachment_; }

    // Registry of the transactions on this connection, so that closing it
    // releases their statements and handles in the right order.
    void attach(Transaction* t) { transactions_.insert(t); }
    void detach(Transaction* t) { transactions_.erase(t); }

private:
    QByteArray buildDpb() const;

    QString name_;
    QString dbString_;
    QStringList params_;
    Firebird::IAttachment* attachment_ = nullptr;
    std::set<Transaction*> transactions_;
};

} // namespace vx::data
