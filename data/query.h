#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vx::data {

// A blob not read yet: where it is, and whether it holds text. Data sets keep
// these and read the blob the first time its value is asked for, so that a
// list with memo columns opens without a round trip per row.
struct BlobId {
    quint32 high = 0;
    quint32 low = 0;
    bool text = false;
};

class Database;
class Transaction;

// What the server says of one output column.
struct ColumnInfo {
    enum class Kind { Text, Integer, BigInt, Numeric, Double, Date, Time, Timestamp, TextBlob, Blob, Boolean, Other };
    QString name;      // alias as the select names it
    QString relation;  // table it comes from, empty for expressions
    QString field;     // column name in that table
    Kind kind = Kind::Other;
    int scale = 0;     // decimals of a scaled NUMERIC/DECIMAL
    int charLength = 0;  // width in characters of a text column
    bool nullable = true;
};

// A statement with named parameters (":NAME", the same name any number of
// times, ":OLD_X" names), prepared once and executed many times. Parameters
// inside string literals, quoted names and comments are left alone.
//
// Values are QVariant; an invalid QVariant is NULL. Scaled numerics come back
// as double, text as QString (CHAR right-trimmed), blobs of sub-type text as
// QString, other blobs as QByteArray.
class Query {
public:
    Query(Transaction& tr, const QString& sql = {});
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setSql(const QString& sql);
    QString sql() const { return sql_; }
    Transaction& transaction() const { return *tr_; }
    void setTransaction(Transaction& tr);

    // Blob columns come back as BlobId instead of their contents.
    void setDeferBlobs(bool on);
    // Reads a deferred blob in the given transaction.
    static QVariant readBlob(Transaction& tr, const BlobId& id);

    // Statements without parameter parsing (EXECUTE BLOCK bodies use ":x" for
    // their own variables).
    void setParamCheck(bool on);

    void prepare();
    bool isPrepared() const;
    void unprepare();

    QStringList paramNames() const;  // distinct, in order of first use
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams();

    // Runs the statement. A select leaves a cursor before its first row; a
    // statement with outputs (EXECUTE PROCEDURE, RETURNING) leaves its one
    // output row current.
    void execute();
    bool next();  // next row of the cursor; false at the end (cursor closed)
    void close();
    bool isActive() const;  // cursor open
    bool isSelect() const;
    // Rows changed by the last insert, update or delete.
    int rowsAffected() const;

    int columnCount() const;
    const ColumnInfo& column(int i) const;
    int columnIndex(const QString& name) const;  // -1 when absent
    QVariant value(int i) const;
    QVariant value(const QString& name) const;  // throws for an unknown name
    // Moves the current row out, for callers that keep every fetched row.
    std::vector<QVariant> takeRow();

    // Parsing only, exposed for tests: the SQL with "?" in place of each
    // parameter, and the name of each "?" in order.
    static QString parseParams(const QString& sql, QStringList* names);

    // Runs when the transaction is about to commit or roll back while this
    // statement's cursor is open, before the cursor is closed (a data set
    // fetching on demand reads its remaining rows there).
    void setBeforeTransactionEnds(std::function<void()> f);

    // Called by the connection and the transaction.
    void connectionClosing();
    void transactionEnding(bool commitOrRollback = false);
    void transactionGone();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    Transaction* tr_;
    QString sql_;
    std::function<void()> beforeEnd_;
};

// Convenience for one-row statements: runs it and returns the first row's
// column, or an invalid QVariant when there is no row.
QVariant selectValue(Transaction& tr, const QString& sql,
                     const std::vector<std::pair<QString, QVariant>>& params = {},
                     const QString& column = {});

} // namespace vx::data

Q_DECLARE_METATYPE(vx::data::BlobId)
