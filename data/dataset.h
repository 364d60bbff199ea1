#pragma once

#include "query.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace vx::data {

class Transaction;

// The rows a window reads and writes: a select with named parameters and,
// where the window writes, insert, update, delete and re-read statements whose
// parameters are the row's columns by name (the value a column had before the
// edit as OLD_ + column). All rows are fetched when the data set opens, unless
// a fetch block is set; sort, filter and locate work on them in memory.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit DataSet(const QString& name, QObject* parent = nullptr);
    ~DataSet() override;

    void setTransaction(Transaction* tr);
    Transaction* transaction() const { return tr_; }

    void setSelectSql(const QString& sql);
    void setInsertSql(const QString& sql);
    void setUpdateSql(const QString& sql);
    void setDeleteSql(const QString& sql);
    void setRefreshSql(const QString& sql);
    QString selectSql() const;

    // Parameters of the select; a detail takes the rest from its master.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    QStringList paramNames();

    // A detail takes its select parameters from the master's current row by
    // name and is re-read whenever the master's current row changes.
    void setMaster(DataSet* master);
    DataSet* master() const { return master_; }

    // Column properties. Formats use the patterns of formats.h.
    void setDisplayFormat(const QString& column, const QString& fmt);
    void setEditFormat(const QString& column, const QString& fmt);
    QString displayFormat(const QString& column) const;
    QString editFormat(const QString& column) const;
    // Applied to a new row the moment insert() or append() creates it.
    void setDefault(const QString& column, const QVariant& value);

    // Handlers that may refuse silently by returning false: the row stays as
    // it was, in editing or inserting, and nothing reaches the server.
    std::function<bool(DataSet&)> beforePost;
    std::function<bool(DataSet&)> beforeDelete;
    // Runs after a new row got its defaults (as a window's OnNewRecord).
    std::function<void(DataSet&)> onNewRecord;
    std::function<void(DataSet&)> afterPost;
    std::function<void(DataSet&)> afterScroll;

    // Rows fetched as they are needed: open() reads the first block and keeps
    // the cursor open, the grid asks for more as it scrolls, and whatever
    // needs every row (sort, filter, locate, last, recordCount, the end of
    // the transaction) fetches the rest first. 0, the default: every row at open.
    void setFetchBlock(int rows) { fetchBlock_ = rows > 0 ? rows : 0; }
    int fetchBlock() const { return fetchBlock_; }
    bool canFetchMore() const { return more_; }
    void fetchMore();  // the next block
    void fetchAll();
    // Every row the select gives (after the filter), fetching the rest first.
    int recordCount();

    void open();
    void close();
    // Re-read: close when open, run the select again; the current row keeps
    // its index when it still exists.
    void reopen();
    bool isOpen() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }

    int rowCount() const;  // rows fetched and shown
    bool isEmpty() const { return rowCount() == 0; }
    int currentRow() const { return current_; }  // -1 when empty
    void setCurrentRow(int row);
    void first();
    void last();
    bool next();  // false at the last row
    bool prior();

    int columnCount() const;
    QString columnName(int i) const;
    int columnIndex(const QString& name) const;  // -1 when absent
    const ColumnInfo& column(int i) const;
    const ColumnInfo& column(const QString& name) const;
    bool hasColumn(const QString& name) const { return columnIndex(name) >= 0; }

    QVariant value(const QString& column) const;  // current row (edit buffer when editing)
    QVariant value(int row, int col) const;
    bool isNull(const QString& column) const { return !value(column).isValid(); }
    // Starts editing when browsing. An empty text on a text column is NULL.
    void setValue(const QString& column, const QVariant& value);
    // The value the column had before the edit began (the OLD_ parameters).
    QVariant oldValue(const QString& column) const;

    QString displayText(int row, int col) const;
    QString displayText(const QString& column) const;
    QString editText(const QString& column) const;
    // Parses text typed in a data-bound field by the column's type; throws
    // DbError with a Spanish message when it is not valid for the column.
    void setText(const QString& column, const QString& text);

    void edit();
    void insert();  // new row before the current one
    void append();  // new row at the end
    // Returns false when beforePost refused; throws DbError on a server error,
    // leaving the row in editing with what was typed.
    bool post();
    void cancel();
    // When on, saving an edited row first reads it again: if another
    // workstation stored other values in columns the save writes, the save
    // is refused with a Spanish message naming them, and the row in editing
    // shows the stored values where nothing was typed. `refusal` words that
    // message, %1 standing for the columns; empty, the data set's own words.
    // Needs the refresh statement.
    void setGuardStoredChanges(bool on, const QString& refusal = {})
    {
        guardStored_ = on;
        guardRefusal_ = refusal;
    }
    bool remove();  // false when beforeDelete refused

    bool locate(const QString& column, const QVariant& value);
    // The first shown row whose column holds the value, without moving to
    // it; -1 when none does (or the column is unknown).
    int findRow(const QString& column, const QVariant& value) const;
    void sort(const QString& column, bool ascending);
    void sort(int col, bool ascending);

    // For the grid: rows shown after a filter (all rows when none).
    void setRowFilter(std::function<bool(const DataSet&, int row)> accept);
    void clearRowFilter();
    bool hasRowFilter() const { return bool(filter_); }

signals:
    void opened();
    void closed();
    void rowsReset();              // rows replaced, sorted or filtered
    void currentRowChanged(int row);
    void rowChanged(int row);      // values of one row changed
    void rowInserted(int row);
    void rowRemoved(int row);
    void stateChanged(vx::data::DataSet::State state);
    void rowsFetched(int first, int last);  // appended at the end of the shown rows

private:
    struct Row { std::vector<QVariant> values; };
    void requireOpen() const;
    const QVariant& cell(int rowIndex, int col) const;
    void resolveBlobs(std::vector<QVariant>& values) const;
    void fillParams(Query& q, const std::vector<QVariant>& values,
                    const std::vector<QVariant>& oldValues) const;
    // Runs an insert, update or delete; a row held by another transaction
    // becomes a Spanish message.
    void executeWrite(Query& q, bool deleting);
    Query& writeQuery(bool inserting);  // the insert or update, made once
    // For a row in editing: reads it again as stored now. Columns not typed
    // in take the stored value, typed ones keep what was typed, and the
    // values it was read with become the stored ones. Returns the columns
    // changed in the database since the row was read.
    QStringList mergeStored();
    // mergeStored(), telling only what other workstations stored: the
    // columns the update statement writes (the ones a save would put back)
    // that differ from what was read, when the row as this transaction sees
    // it is the committed one. A difference made by this transaction itself
    // (another data set or statement on the same row) is merged silently.
    QStringList mergeStoredByOthers();
    // Column names as a message lists them: "placas, tiempo estimado".
    static QString columnList(const QStringList& columns);
    void runRefresh(std::vector<QVariant>& values);
    void runRefresh(Query& q, std::vector<QVariant>& values);
    // The index of the nth column (from 0) of a name given in upper case; -1 when there are fewer.
    int nthColumn(const QString& key, int nth) const;
    std::vector<QVariant> committedRow();
    void masterScrolled();
    void applyFilter();
    int fetchRows(int limit);  // appends up to limit rows (all when negative), no signal
    void fetchAppending(int limit);
    void fetchUpTo(int row);
    void setState(State s);
    void newRow(int at);
    QVariant coerce(int col, const QVariant& v) const;

    QString name_;
    Transaction* tr_ = nullptr;
    std::unique_ptr<Query> select_, insert_, update_, delete_, refresh_;
    // The refresh statement in a read-only transaction of its own: the row
    // as last committed, for the guard against overwriting others' changes.
    std::unique_ptr<Transaction> lookTr_;
    std::unique_ptr<Query> look_;
    QString selectSql_, insertSql_, updateSql_, deleteSql_, refreshSql_;
    QHash<QString, QVariant> params_;
    DataSet* master_ = nullptr;
    QHash<QString, QString> displayFormats_, editFormats_;
    QHash<QString, QVariant> defaults_;
    std::vector<ColumnInfo> columns_;
    QHash<QString, int> columnIndex_;
    mutable std::vector<Row> rows_;  // all fetched rows; blobs are read on first use
    std::vector<int> visible_;    // indexes into rows_ in shown order
    std::function<bool(const DataSet&, int)> filter_;
    int current_ = -1;            // index into visible_
    State state_ = State::Inactive;
    std::vector<QVariant> buffer_, oldBuffer_;
    int insertedAt_ = -1;
    int fetchBlock_ = 0;
    bool more_ = false;  // the select's cursor has rows not fetched yet
    bool guardStored_ = false;
    QString guardRefusal_;
    std::vector<DataSet*> details_;
};

} // namespace vx::data
