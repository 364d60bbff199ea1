/*
 * Keeps the rows of a select in memory and edits them through separate insert, update, delete and
 * refresh statements, all run on the transaction given to it. rows_ holds the fetched rows in
 * fetch order. visible_ maps each shown position to an index in rows_, so filters and sorts
 * reorder only visible_, and current_ is a shown position. Edits go to buffer_, while oldBuffer_
 * keeps the values from before editing. post writes the buffer, rereads the row through the
 * refresh statement and returns to Browse. Statement parameters are filled by name, and detail
 * data sets reopen whenever their master's current row changes.
 */
#include "dataset.h"

#include "dberror.h"
#include "formats.h"
#include "transaction.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace vx::data {

namespace {

bool isNumberKind(ColumnInfo::Kind k)
{
    return k == ColumnInfo::Kind::Integer || k == ColumnInfo::Kind::BigInt || k == ColumnInfo::Kind::Numeric
        || k == ColumnInfo::Kind::Double;
}

bool isTextKind(ColumnInfo::Kind k)
{
    return k == ColumnInfo::Kind::Text || k == ColumnInfo::Kind::TextBlob;
}

// An invalid QVariant and a typed null both count as NULL when comparing and sorting.
bool isNullValue(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The company databases store text as WIN1252: one byte per character, the
// ASCII and Latin-1 printable ranges plus these in 0x80-0x9F. Anything else
// (emoji, Chinese, most symbols) would stop the server's transliteration with
// an error in English, so it is refused before it leaves the field.
bool storableChar(char32_t c)
{
    // Tab and line breaks are allowed even though they lie in the control range refused next.
    if (c == U'\t' || c == U'\n' || c == U'\r')
        return true;
    if (c < 0x20 || c == 0x7F)
        return false;  // control characters are not text a person types
    if (c < 0x7F || (c >= 0xA0 && c <= 0xFF))
        return true;
    // The table is reached only for characters in 0x80-0x9F or above 0xFF, and a linear search
    // over it is enough.
    static const char32_t extra[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                                     0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                     0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    return std::find(std::begin(extra), std::end(extra), c) != std::end(extra);
}

QString columnWords(const QString& column) { return column.toLower().replace(QLatin1Char('_'), QLatin1Char(' ')); }

// For example, "FECHA_ALTA" gives "Fecha alta", the form used in the messages.
QString fieldCaption(const QString& column)
{
    QString s = columnWords(column);
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

QString describeChar(char32_t c)
{
    // Control codes are shown by number because they have no visible glyph; any other character is
    // quoted between guillemets.
    if (c < 0x20 || c == 0x7F)
        return QStringLiteral("un carácter de control (código %1)").arg(uint(c));
    return QStringLiteral("\u00AB%1\u00BB").arg(QString::fromUcs4(&c, 1));
}

// Throws with a message naming the field when the text cannot be stored as
// typed: a character outside WIN1252 or more characters than the column holds.
void checkStorable(const ColumnInfo& c, const QString& text, bool width = true)
{
    // Works on code points, so a character outside the BMP is one entry and is reported whole
    // rather than as two surrogates. The length check counts the same way.
    const QList<uint> chars = text.toUcs4();
    for (uint ch : chars)
        if (!storableChar(char32_t(ch)))
            throw DbError(QStringLiteral("El campo %1 contiene %2, que la base de datos de la empresa no puede "
                                         "guardar (solo admite letras, números y signos del español y de Europa "
                                         "occidental). Quítelo o cámbielo y guarde de nuevo.")
                              .arg(fieldCaption(c.name), describeChar(char32_t(ch))));
    // Passing width as false skips the length check, and so does a charLength of 0 or less.
    // TextBlob columns are never width-checked. For example, 12 characters in a column of 10
    // throws, naming both numbers.
    if (width && c.kind == ColumnInfo::Kind::Text && c.charLength > 0 && chars.size() > c.charLength)
        throw DbError(QStringLiteral("El texto no cabe en el campo %1: admite %2 caracteres y tiene %3.")
                          .arg(fieldCaption(c.name))
                          .arg(c.charLength)
                          .arg(chars.size()));
}

// Only these three types count as numbers here; any other type falls back to QVariant equality in
// sameValue.
bool isNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (isNullValue(a) || isNullValue(b))
        return isNullValue(a) && isNullValue(b);
    if (isNumber(a) && isNumber(b))
        return std::fabs(a.toDouble() - b.toDouble()) < 1e-9;
    return a == b;
}

// Returned by column(name) for an unknown name, so that call always yields a reference.
const ColumnInfo kNoColumn{};

// An UPDATE or DELETE of the row the data set shows: when it touches no row,
// another workstation deleted or changed that row. Procedures and UPDATE OR
// INSERT decide for themselves.
bool changesExistingRows(const QString& sql)
{
    QString s = sql;
    // Leading comments do not count.
    for (;;) {
        s = s.trimmed();
        if (s.startsWith(QLatin1String("--"))) {
            const int nl = s.indexOf(QLatin1Char('\n'));
            s = nl < 0 ? QString() : s.mid(nl + 1);
        } else if (s.startsWith(QLatin1String("/*"))) {
            const int end = s.indexOf(QLatin1String("*/"));
            s = end < 0 ? QString() : s.mid(end + 2);
        } else {
            break;
        }
    }
    // Only the text before the first '(' is split. For example, "UPDATE OR INSERT INTO T(A)" gives
    // the words UPDATE, OR, INSERT, INTO and T. An empty text yields one empty word and so false.
    const QStringList words = s.section(QLatin1Char('('), 0, 0).simplified().split(QLatin1Char(' '));
    if (words.isEmpty())
        return false;
    const QString first = words[0].toUpper();
    if (first == QLatin1String("DELETE"))
        return true;
    // UPDATE OR INSERT is excluded because it stores a row even when none matched.
    return first == QLatin1String("UPDATE") && !(words.size() > 1 && words[1].toUpper() == QLatin1String("OR"));
}

} // namespace

DataSet::DataSet(const QString& name, QObject* parent) : QObject(parent), name_(name)
{
    setObjectName(name);
}

DataSet::~DataSet()
{
    // Leaves the master's detail list and clears each detail's link back, so neither side keeps a
    // pointer to this object.
    if (master_) {
        auto& ds = master_->details_;
        ds.erase(std::remove(ds.begin(), ds.end(), this), ds.end());
    }
    for (DataSet* d : details_)
        d->master_ = nullptr;
}

void DataSet::setTransaction(Transaction* tr)
{
    // The look-up pair is dropped because its transaction came from the old transaction's
    // database. It is rebuilt on the next use.
    tr_ = tr;
    look_.reset();
    lookTr_.reset();
    // With a null tr only the pointer changes, and the cached statements keep their old binding.
    for (auto* q : {select_.get(), insert_.get(), update_.get(), delete_.get(), refresh_.get()})
        if (q && tr)
            q->setTransaction(*tr);
}

// Changing a statement's SQL drops its prepared statement, which is rebuilt the next time it is
// needed.
void DataSet::setSelectSql(const QString& sql) { selectSql_ = sql; select_.reset(); }
void DataSet::setInsertSql(const QString& sql) { insertSql_ = sql; insert_.reset(); }
void DataSet::setUpdateSql(const QString& sql) { updateSql_ = sql; update_.reset(); }
void DataSet::setDeleteSql(const QString& sql) { deleteSql_ = sql; delete_.reset(); }
void DataSet::setRefreshSql(const QString& sql)
{
    refreshSql_ = sql;
    refresh_.reset();
    // The look-up statement also runs the refresh SQL, so it is dropped too.
    look_.reset();
}
QString DataSet::selectSql() const { return selectSql_; }

void DataSet::setParam(const QString& name, const QVariant& value) { params_.insert(name.toUpper(), value); }
QVariant DataSet::param(const QString& name) const { return params_.value(name.toUpper()); }

QStringList DataSet::paramNames()
{
    QStringList names;
    // Read from the select text, so a parameter used twice appears only once.
    Query::parseParams(selectSql_, &names);
    names.removeDuplicates();
    return names;
}

void DataSet::setMaster(DataSet* master)
{
    if (master_) {
        auto& ds = master_->details_;
        ds.erase(std::remove(ds.begin(), ds.end(), this), ds.end());
    }
    master_ = master;
    if (master_)
        master_->details_.push_back(this);
}

void DataSet::setDisplayFormat(const QString& column, const QString& fmt) { displayFormats_.insert(column.toUpper(), fmt); }
void DataSet::setEditFormat(const QString& column, const QString& fmt) { editFormats_.insert(column.toUpper(), fmt); }
QString DataSet::displayFormat(const QString& column) const { return displayFormats_.value(column.toUpper()); }
QString DataSet::editFormat(const QString& column) const
{
    const QString key = column.toUpper();
    // Falls back to the display format when no edit format was set.
    return editFormats_.contains(key) ? editFormats_.value(key) : displayFormats_.value(key);
}
void DataSet::setDefault(const QString& column, const QVariant& value) { defaults_.insert(column.toUpper(), value); }

const QVariant& DataSet::cell(int rowIndex, int col) const
{
    // Blob columns are fetched as BlobId handles and read on first access. The value read replaces
    // the handle in the stored row, so later calls return it directly. With no active transaction,
    // the handle itself is returned.
    QVariant& v = rows_[size_t(rowIndex)].values[size_t(col)];
    if (v.userType() == qMetaTypeId<BlobId>() && tr_ && tr_->isActive()) {
        try {
            v = Query::readBlob(*tr_, v.value<BlobId>());
        } catch (const DbError&) {
            // Left unread; the next access tries again.
        }
    }
    return v;
}

void DataSet::resolveBlobs(std::vector<QVariant>& values) const
{
    // Unlike cell, a read failure propagates here, and tr_ must be set.
    for (QVariant& v : values)
        if (v.userType() == qMetaTypeId<BlobId>())
            v = Query::readBlob(*tr_, v.value<BlobId>());
}

void DataSet::requireOpen() const
{
    if (state_ == State::Inactive) {
        // throwIfLost runs first, so a lost connection is reported instead of a plain not-open
        // error.
        connectionLoss::throwIfLost();
        throw DbError(QStringLiteral("El conjunto de datos %1 no está abierto.").arg(name_));
    }
}

void DataSet::setState(State s)
{
    // stateChanged is emitted only on a real change.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void DataSet::open()
{
    // Opening an open data set does nothing; reopen reruns the select.
    if (isOpen())
        return;
    if (!tr_)
        throw DbError(QStringLiteral("El conjunto de datos %1 no tiene transacción.").arg(name_));
    if (!select_) {
        select_ = std::make_unique<Query>(*tr_, selectSql_);
        // Rows still on the server are read before the transaction ends and
        // takes the cursor with it: the data set keeps showing every row.
        select_->setBeforeTransactionEnds([this] { fetchAll(); });
    }
    Query& q = *select_;
    // Blobs come back as handles that cell or resolveBlobs read later, so opening does not read
    // every blob.
    q.setDeferBlobs(true);
    q.prepare();
    // Each parameter takes, in this order, a value set with setParam, the master's current value
    // of a column with the same name, or NULL.
    for (const QString& name : q.paramNames()) {
        if (params_.contains(name))
            q.setParam(name, params_.value(name));
        else if (master_ && master_->isOpen() && master_->hasColumn(name))
            q.setParam(name, master_->value(name));
        else
            q.setParam(name, QVariant());
    }
    q.execute();
    rows_.clear();
    columns_.clear();
    columnIndex_.clear();
    const int n = q.columnCount();
    columns_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        columns_.push_back(q.column(i));
        const QString key = q.column(i).name.toUpper();
        // For a repeated column name the index keeps the first position; nthColumn finds the later
        // ones.
        if (!columnIndex_.contains(key))
            columnIndex_.insert(key, i);
    }
    // more_ is set before fetching so that fetchRows reads the new cursor.
    more_ = true;
    // A filter sees every row.
    fetchRows(fetchBlock_ > 0 && !filter_ ? fetchBlock_ : -1);
    applyFilter();
    // The first shown row becomes current, or -1 when no row is shown.
    current_ = visible_.empty() ? -1 : 0;
    buffer_.clear();
    oldBuffer_.clear();
    insertedAt_ = -1;
    setState(State::Browse);
    emit opened();
    emit rowsReset();
    emit currentRowChanged(current_);
    // Details reopen for the new current row.
    masterScrolled();
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::close()
{
    if (!isOpen())
        return;
    if (select_)
        select_->close();
    more_ = false;
    rows_.clear();
    visible_.clear();
    buffer_.clear();
    oldBuffer_.clear();
    current_ = -1;
    insertedAt_ = -1;
    setState(State::Inactive);
    // Closing cascades to the details, which have nothing to show without this row.
    for (DataSet* d : details_)
        d->close();
    emit closed();
    emit rowsReset();
}

void DataSet::reopen()
{
    // Only the position is kept, not the record, so after reopening the same position may show a
    // different row if the data changed.
    const int keep = current_;
    if (isOpen())
        close();
    open();
    // Rows are fetched up to the old position so that it exists again. If fewer rows come back,
    // the first row stays current.
    if (keep > 0)
        fetchUpTo(keep);
    if (keep > 0 && keep < int(visible_.size()))
        setCurrentRow(keep);
}

int DataSet::fetchRows(int limit)
{
    // Reads at most limit rows, or every row when limit is negative, into rows_ and returns how
    // many came. The end of the cursor or an error clears more_, and an error also closes the
    // query before rethrowing.
    if (!more_ || !select_)
        return 0;
    Query& q = *select_;
    const size_t before = rows_.size();
    try {
        while (limit < 0 || int(rows_.size() - before) < limit) {
            if (!q.next()) {
                more_ = false;
                break;
            }
            rows_.push_back(Row{q.takeRow()});
        }
    } catch (const DbError&) {
        more_ = false;
        q.close();
        throw;
    }
    // An inactive query after the loop also means nothing more can be read.
    if (!q.isActive())
        more_ = false;
    const int n = int(rows_.size() - before);
    // No filter or sort is in place while rows remain: new rows go at the end.
    if (isOpen())
        for (int i = 0; i < n; ++i)
            visible_.push_back(int(before) + i);
    return n;
}

void DataSet::fetchAppending(int limit)
{
    if (!more_)
        return;
    // first is the shown position of the first new row, because new rows are appended at the end
    // of visible_.
    const int first = rowCount();
    if (fetchRows(limit) > 0)
        emit rowsFetched(first, rowCount() - 1);
}

void DataSet::fetchMore() { fetchAppending(fetchBlock_ > 0 ? fetchBlock_ : -1); }
void DataSet::fetchAll() { fetchAppending(-1); }

void DataSet::fetchUpTo(int row)
{
    // Fetches block by block until the position exists or the cursor ends. For example, with a
    // block of 50 and 50 rows held, asking for row 120 fetches twice and ends with 150 rows.
    while (more_ && row >= rowCount())
        fetchMore();
}

int DataSet::recordCount()
{
    // Counting reads the whole remaining cursor.
    fetchAll();
    return rowCount();
}

int DataSet::rowCount() const { return int(visible_.size()); }

void DataSet::setCurrentRow(int row)
{
    requireOpen();
    // Positions out of range, or equal to the current one, are ignored. A pending edit is posted
    // first, and if that post is refused the current row stays put.
    if (row < 0 || row >= rowCount() || row == current_)
        return;
    if (isEditing() && !post())
        return;
    current_ = row;
    emit currentRowChanged(current_);
    masterScrolled();
    if (afterScroll)
        afterScroll(*this);
}

void DataSet::first() { setCurrentRow(0); }
void DataSet::last()
{
    fetchAll();
    setCurrentRow(rowCount() - 1);
}

bool DataSet::next()
{
    // Fetches one row ahead so that moving past the loaded block works. With no current row (-1)
    // it moves to the first row, and at the end it returns false.
    fetchUpTo(current_ + 1);
    if (current_ + 1 >= rowCount())
        return false;
    setCurrentRow(current_ + 1);
    return true;
}

bool DataSet::prior()
{
    // Also returns false when there is no current row.
    if (current_ <= 0)
        return false;
    setCurrentRow(current_ - 1);
    return true;
}

int DataSet::columnCount() const { return int(columns_.size()); }
QString DataSet::columnName(int i) const { return columns_.at(size_t(i)).name; }
int DataSet::columnIndex(const QString& name) const { return columnIndex_.value(name.toUpper(), -1); }
const ColumnInfo& DataSet::column(int i) const { return columns_.at(size_t(i)); }
const ColumnInfo& DataSet::column(const QString& name) const
{
    const int i = columnIndex(name);
    return i < 0 ? kNoColumn : columns_[size_t(i)];
}

QVariant DataSet::value(const QString& column) const
{
    const int col = columnIndex(column);
    if (col < 0)
        throw DbError(QStringLiteral("El campo %1 no existe en %2.").arg(column.toUpper(), name_));
    // With no current row the result is an invalid QVariant, while an unknown column throws.
    if (current_ < 0)
        return {};
    // While editing, the buffer holds the row being typed, whether it is new or changed.
    if (isEditing())
        return buffer_[size_t(col)];
    return cell(visible_[size_t(current_)], col);
}

QVariant DataSet::value(int row, int col) const
{
    // Out of range returns an invalid QVariant instead of throwing.
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return {};
    if (row == current_ && isEditing())
        return buffer_[size_t(col)];
    return cell(visible_[size_t(row)], col);
}

QVariant DataSet::oldValue(const QString& column) const
{
    const int col = columnIndex(column);
    if (col < 0 || current_ < 0)
        return {};
    // Outside editing, the old value and the current value are the same stored cell.
    if (isEditing())
        return oldBuffer_[size_t(col)];
    return cell(visible_[size_t(current_)], col);
}

QVariant DataSet::coerce(int col, const QVariant& v) const
{
    // A data-bound text left empty is stored as NULL.
    if (isTextKind(columns_[size_t(col)].kind) && v.typeId() == QMetaType::QString && v.toString().isEmpty())
        return {};
    return v;
}

void DataSet::setValue(const QString& column, const QVariant& value)
{
    requireOpen();
    const int col = columnIndex(column);
    if (col < 0)
        throw DbError(QStringLiteral("El campo %1 no existe en %2.").arg(column.toUpper(), name_));
    // Only the characters are checked here; setText checks the width as well.
    if (value.typeId() == QMetaType::QString && isTextKind(columns_[size_t(col)].kind))
        checkStorable(columns_[size_t(col)], value.toString(), false);  // windows word their own width limits
    // Setting a value enters Edit through edit(), or Insert when there is no current row.
    if (!isEditing())
        edit();
    buffer_[size_t(col)] = coerce(col, value);
    emit rowChanged(current_);
}

QString DataSet::displayText(int row, int col) const
{
    return formatValue(value(row, col), displayFormat(columnName(col)));
}

QString DataSet::displayText(const QString& column) const
{
    return formatValue(value(column), displayFormat(column));
}

QString DataSet::editText(const QString& column) const
{
    return formatValue(value(column), editFormat(column));
}

void DataSet::setText(const QString& column, const QString& text)
{
    const int col = columnIndex(column);
    if (col < 0)
        throw DbError(QStringLiteral("El campo %1 no existe en %2.").arg(column.toUpper(), name_));
    const ColumnInfo& c = columns_[size_t(col)];
    // The trimmed text decides emptiness and is what gets parsed, but text columns store the text
    // exactly as typed.
    const QString t = text.trimmed();
    // Blank input clears a non-text field to NULL. A text field goes on: an empty string becomes
    // NULL in coerce, while spaces are kept.
    if (t.isEmpty() && !isTextKind(c.kind)) {
        setValue(column, QVariant());
        return;
    }
    // `what` carries its article and its adjective: "una hora válida".
    auto fail = [&](const QString& what) { throw DbError(QStringLiteral("\"%1\" no es %2.").arg(text, what)); };
    QVariant v;
    bool ok = true;
    switch (c.kind) {
    case ColumnInfo::Kind::Integer:
    case ColumnInfo::Kind::BigInt: {
        double x = 0;
        ok = parseNumber(t, x);
        // Fractions are refused for integer kinds, so "3.5" fails while "3" gives 3.
        if (!ok || x != std::floor(x))
            fail(QStringLiteral("un número entero válido"));
        v = c.kind == ColumnInfo::Kind::Integer ? QVariant(int(x)) : QVariant(qlonglong(x));
        break;
    }
    case ColumnInfo::Kind::Numeric:
    case ColumnInfo::Kind::Double: {
        double x = 0;
        ok = parseNumber(t, x);
        if (!ok)
            fail(QStringLiteral("un número válido"));
        v = x;
        break;
    }
    case ColumnInfo::Kind::Date: {
        const QDate d = parseDate(t);
        if (!d.isValid())
            fail(QStringLiteral("una fecha válida"));
        v = d;
        break;
    }
    case ColumnInfo::Kind::Time: {
        const QTime tm = parseTime(t);
        if (!tm.isValid())
            fail(QStringLiteral("una hora válida"));
        v = tm;
        break;
    }
    case ColumnInfo::Kind::Timestamp: {
        const QDateTime dt = parseDateTime(t);
        if (!dt.isValid())
            fail(QStringLiteral("una fecha y hora válidas"));
        v = dt;
        break;
    }
    case ColumnInfo::Kind::Text:
    case ColumnInfo::Kind::TextBlob:
        // Text kinds get the full check, width included.
        checkStorable(c, text);
        v = text;
        break;
    default:
        v = text;
        break;
    }
    setValue(column, v);
}

void DataSet::edit()
{
    requireOpen();
    if (isEditing())
        return;
    // With no current row, editing means inserting a new row at the top.
    if (current_ < 0) {
        insert();
        return;
    }
    // The buffer copies the stored row. Blobs are read now, so the buffer holds real values rather
    // than handles.
    buffer_ = rows_[size_t(visible_[size_t(current_)])].values;
    resolveBlobs(buffer_);
    // oldBuffer_ is what OLD_ parameters and the checks for changes saved elsewhere compare
    // against.
    oldBuffer_ = buffer_;
    setState(State::Edit);
}

void DataSet::newRow(int at)
{
    buffer_.assign(columns_.size(), QVariant());
    // Defaults are applied by column name, and names that are not in the select are ignored.
    for (auto it = defaults_.cbegin(); it != defaults_.cend(); ++it) {
        const int col = columnIndex(it.key());
        if (col >= 0)
            buffer_[size_t(col)] = it.value();
    }
    oldBuffer_.assign(columns_.size(), QVariant());
    // A placeholder row, so that grids show the new line where it is typed.
    rows_.push_back(Row{buffer_});
    // insertedAt_ is the placeholder's index in rows_, the last one when it is created, while at
    // is its shown position.
    insertedAt_ = int(rows_.size()) - 1;
    visible_.insert(visible_.begin() + at, insertedAt_);
    current_ = at;
    setState(State::Insert);
    emit rowInserted(at);
    emit currentRowChanged(current_);
    // The hook runs once the state is Insert, so values it sets go into the new buffer.
    if (onNewRecord)
        onNewRecord(*this);
}

void DataSet::insert()
{
    requireOpen();
    if (isEditing() && !post())
        return;
    // The new row goes before the current one, or first when there is none.
    newRow(current_ < 0 ? 0 : current_);
}

void DataSet::append()
{
    requireOpen();
    if (isEditing() && !post())
        return;
    newRow(rowCount());
}

void DataSet::fillParams(Query& q, const std::vector<QVariant>& values, const std::vector<QVariant>& oldValues) const
{
    // Resolves each parameter in this order: a column of the row; OLD_ followed by a column name,
    // for the value from before editing; a parameter set with setParam; the master's current row;
    // otherwise NULL. For example, :OLD_CODIGO takes oldValues at the index of CODIGO, while
    // :CODIGO takes the edited value.
    for (const QString& name : q.paramNames()) {
        const int col = columnIndex(name);
        if (col >= 0) {
            q.setParam(name, values[size_t(col)]);
            continue;
        }
        if (name.startsWith(QLatin1String("OLD_"))) {
            const int oldCol = columnIndex(name.mid(4));
            if (oldCol >= 0) {
                q.setParam(name, oldValues[size_t(oldCol)]);
                continue;
            }
        }
        if (params_.contains(name))
            q.setParam(name, params_.value(name));
        else if (master_ && master_->isOpen() && master_->hasColumn(name))
            q.setParam(name, master_->value(name));
        else
            q.setParam(name, QVariant());
    }
}

void DataSet::runRefresh(std::vector<QVariant>& values)
{
    // Without refresh SQL the row keeps the values as posted.
    if (refreshSql_.isEmpty())
        return;
    if (!refresh_)
        refresh_ = std::make_unique<Query>(*tr_, refreshSql_);
    refresh_->prepare();
    runRefresh(*refresh_, values);
}

void DataSet::runRefresh(Query& q, std::vector<QVariant>& values)
{
    // After a post the row's key is what was just stored.
    fillParams(q, values, values);
    q.execute();
    if (q.next()) {
        // A select list may name a column twice (OS.* and D.* both hold
        // CLIENTE_ID): the k-th of a name goes to the k-th of that name here,
        // so that an empty joined copy never overwrites the row's own value.
        QHash<QString, int> seen;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QString key = q.column(i).name.toUpper();
            // For example, with CLIENTE_ID at positions 2 and 7 of the data set, the refresh's
            // first CLIENTE_ID goes to 2 and its second to 7. A name the data set lacks is
            // dropped.
            const int col = nthColumn(key, seen[key]++);
            if (col >= 0)
                values[size_t(col)] = q.value(i);
        }
    }
    // Closed so that the statement can run again on the next refresh.
    q.close();
}

int DataSet::nthColumn(const QString& key, int nth) const
{
    // Returns the index of the nth column (counting from 0) with that name, scanning on from the
    // first one, or -1 when there are fewer.
    const int first = columnIndex_.value(key, -1);
    if (first < 0 || nth == 0)
        return first;
    for (size_t c = size_t(first) + 1; c < columns_.size(); ++c)
        if (columns_[c].name.toUpper() == key && --nth == 0)
            return int(c);
    return -1;
}

QStringList DataSet::mergeStored()
{
    requireOpen();
    // Only an edit of an existing row is compared with what is stored.
    if (state_ != State::Edit || refreshSql_.isEmpty())
        return {};
    // The refresh starts from the old values, so its key parameters find the row as it was when
    // editing began.
    std::vector<QVariant> stored = oldBuffer_;
    runRefresh(stored);
    QStringList changed;
    for (size_t i = 0; i < columns_.size(); ++i) {
        // For a column changed in storage, the stored value is taken only if the user left that
        // column alone. For example, old 5, stored 7 and typed 5 gives 7, while old 5, stored 7
        // and typed 9 keeps 9.
        if (stored[i] == oldBuffer_[i])
            continue;
        changed << columns_[i].name;
        if (buffer_[i] == oldBuffer_[i])
            buffer_[i] = stored[i];
    }
    // oldBuffer_ now matches storage, so a later check reports only newer changes.
    oldBuffer_ = std::move(stored);
    if (!changed.isEmpty())
        emit rowChanged(current_);
    return changed;
}

void DataSet::executeWrite(Query& q, bool deleting)
{
    try {
        q.execute();
    } catch (const DbError& e) {
        // Lost connections, and errors other than lock conflicts, pass through unchanged. A lock
        // conflict is rethrown with the text given here.
        if (e.isConnectionLost() || !e.isLockConflict())
            throw;
        // A row another workstation holds or has just changed is the usual
        // failure of a save on a shared server, and the server says it in
        // English.
        throw e.retold(deleting ? QStringLiteral("No se borró el registro: otra estación de trabajo lo está "
                                                "modificando o acaba de guardarlo. Intente de nuevo cuando la otra "
                                                "estación haya terminado.")
                               : QStringLiteral("No se guardaron los cambios: otra estación de trabajo está "
                                                "modificando este registro o acaba de guardarlo. Lo que usted "
                                                "escribió sigue en pantalla; guarde de nuevo cuando la otra "
                                                "estación haya terminado."));
    }
}

// The row as last committed, read apart from this data set's transaction,
// so that its own changes not yet committed do not show.
std::vector<QVariant> DataSet::committedRow()
{
    // Seeded with oldBuffer_, so the refresh's parameters find the row by its values from before
    // editing.
    std::vector<QVariant> values = oldBuffer_;
    if (!look_) {
        // Built once on a read-only transaction of its own. Each call starts that transaction if
        // needed and commits it after the read, so no transaction stays open between calls.
        lookTr_ = std::make_unique<Transaction>(tr_->database(), QStringLiteral("trLeeGuardado"));
        lookTr_->setReadOnly(true);
        look_ = std::make_unique<Query>(*lookTr_, refreshSql_);
    }
    lookTr_->startIfNeeded();
    look_->prepare();
    runRefresh(*look_, values);
    lookTr_->commit();
    return values;
}

QStringList DataSet::mergeStoredByOthers()
{
    requireOpen();
    if (state_ != State::Edit || refreshSql_.isEmpty())
        return {};
    // Read before mergeStored, because mergeStored replaces oldBuffer_.
    const std::vector<QVariant> committed = committedRow();
    QStringList changed = mergeStored();
    // After the merge, oldBuffer_ holds the row as this transaction sees it.
    if (oldBuffer_ != committed || updateSql_.isEmpty())
        return {};
    // The columns the save writes are the update's parameters, as the
    // statement itself parsed them.
    const QStringList written = writeQuery(false).paramNames();
    changed.erase(std::remove_if(changed.begin(), changed.end(),
                                 [&](const QString& c) { return !written.contains(c, Qt::CaseInsensitive); }),
                  changed.end());
    return changed;
}

QString DataSet::columnList(const QStringList& columns)
{
    QStringList words;
    // For example, PRECIO_UNIT and IVA give "precio unit, iva".
    for (const QString& c : columns)
        words << columnWords(c);
    return words.join(QStringLiteral(", "));
}

Query& DataSet::writeQuery(bool inserting)
{
    auto& q = inserting ? insert_ : update_;
    // Each statement is made on first use and kept; the insert and the update each have their own.
    if (!q)
        q = std::make_unique<Query>(*tr_, inserting ? insertSql_ : updateSql_);
    return *q;
}

bool DataSet::post()
{
    requireOpen();
    if (!isEditing())
        return true;
    // beforePost can veto the save: the row stays in edit and post returns false.
    if (beforePost && !beforePost(*this))
        return false;
    const bool inserting = state_ == State::Insert;
    const QString& sql = inserting ? insertSql_ : updateSql_;
    if (sql.isEmpty())
        throw DbError(QStringLiteral("El conjunto de datos %1 no permite guardar cambios.").arg(name_));
    // With the guard on, an update first merges changes saved elsewhere. It refuses if those
    // changes touch columns it writes, and the user's typing stays in the buffer.
    if (!inserting && guardStored_) {
        const QStringList changed = mergeStoredByOthers();
        if (!changed.isEmpty()) {
            // A custom refusal receives the column list through %1.
            const QString refusal = !guardRefusal_.isEmpty()
                ? guardRefusal_
                : QStringLiteral("No se guardaron los cambios: otra estación de trabajo guardó cambios en este "
                                 "registro mientras usted lo editaba (%1). Ahora se muestran sus valores en lo que "
                                 "usted no había modificado; lo que usted escribió se conserva. Revise y guarde de "
                                 "nuevo.");
            throw DbError(refusal.arg(columnList(changed)));
        }
    }
    Query& q = writeQuery(inserting);
    q.prepare();
    fillParams(q, buffer_, oldBuffer_);
    executeWrite(q, false);
    // An UPDATE or DELETE that touched zero rows means the row's key no longer matches, so the
    // save is refused. Inserts skip this check.
    if (!inserting && changesExistingRows(sql) && q.rowsAffected() == 0)
        throw DbError(QStringLiteral("No se guardaron los cambios: otra estación de trabajo borró o cambió este "
                                     "registro mientras usted lo editaba. Lo que escribió sigue en pantalla; "
                                     "cancele y lea de nuevo los datos para ver cómo quedó."));
    // The refresh works on a copy, so the buffer stays intact if the refresh fails.
    std::vector<QVariant> values = buffer_;
    try {
        runRefresh(values);
    } catch (const DbError&) {
        if (inserting) {
            // The row is stored: from now on posting again updates it
            // instead of storing it a second time.
            rows_[size_t(insertedAt_)].values = buffer_;
            oldBuffer_ = buffer_;
            insertedAt_ = -1;
            setState(State::Edit);
        }
        // After a failed update, the state stays Edit with the buffer intact, so the user can post
        // again.
        throw;
    }
    // The shown row gets the refreshed values, and for an insert the placeholder becomes the
    // stored row.
    rows_[size_t(visible_[size_t(current_)])].values = std::move(values);
    buffer_.clear();
    oldBuffer_.clear();
    insertedAt_ = -1;
    setState(State::Browse);
    emit rowChanged(current_);
    if (afterPost)
        afterPost(*this);
    masterScrolled();
    return true;
}

void DataSet::cancel()
{
    if (!isEditing())
        return;
    if (state_ == State::Insert) {
        const int at = current_;
        // The placeholder is taken out of both lists, and visible_ entries above its rows_ index
        // shift down by one. For example, with the placeholder at index 40 and fetched row 41
        // shown, 41 becomes 40.
        visible_.erase(visible_.begin() + at);
        rows_.erase(rows_.begin() + insertedAt_);
        // Rows fetched while the new row was typed come after it.
        for (int& v : visible_)
            if (v > insertedAt_)
                --v;
        insertedAt_ = -1;
        buffer_.clear();
        oldBuffer_.clear();
        // The position stays the same, or moves to the new last row. With no rows left it becomes
        // -1.
        current_ = std::min(at, rowCount() - 1);
        setState(State::Browse);
        emit rowRemoved(at);
        emit currentRowChanged(current_);
        masterScrolled();
        return;
    }
    buffer_.clear();
    oldBuffer_.clear();
    setState(State::Browse);
    emit rowChanged(current_);
}

bool DataSet::remove()
{
    requireOpen();
    // A row still being inserted is simply discarded, and nothing reaches the server.
    if (state_ == State::Insert) {
        cancel();
        return true;
    }
    // Pending changes to an existing row are dropped before the row is deleted.
    if (state_ == State::Edit)
        cancel();
    if (current_ < 0)
        return false;
    if (beforeDelete && !beforeDelete(*this))
        return false;
    if (deleteSql_.isEmpty())
        throw DbError(QStringLiteral("El conjunto de datos %1 no permite borrar.").arg(name_));
    if (!delete_)
        delete_ = std::make_unique<Query>(*tr_, deleteSql_);
    delete_->prepare();
    const int rowIndex = visible_[size_t(current_)];
    const auto& values = rows_[size_t(rowIndex)].values;
    // The parameters, OLD_ names included, take the stored values, since no edits are pending.
    fillParams(*delete_, values, values);
    executeWrite(*delete_, true);
    if (changesExistingRows(deleteSql_) && delete_->rowsAffected() == 0)
        throw DbError(QStringLiteral("No se borró el registro: otra estación de trabajo ya lo borró o lo cambió. "
                                     "Lea de nuevo los datos para ver cómo quedó."));
    const int at = current_;
    rows_.erase(rows_.begin() + rowIndex);
    visible_.erase(visible_.begin() + at);
    // rows_ indices above the removed one shift down, as in cancel.
    for (int& v : visible_)
        if (v > rowIndex)
            --v;
    // The position stays the same and now shows the following row, or the new last row.
    current_ = std::min(at, rowCount() - 1);
    emit rowRemoved(at);
    emit currentRowChanged(current_);
    masterScrolled();
    if (afterScroll)
        afterScroll(*this);
    return true;
}

int DataSet::findRow(const QString& column, const QVariant& value) const
{
    const int col = columnIndex(column);
    if (col < 0 || !isOpen())
        return -1;
    // Scans shown rows in order and returns the first match by sameValue. At the end of what is
    // held it fetches the next block and goes on, so it may read the whole cursor.
    for (int r = 0;; ++r) {
        if (r >= rowCount()) {
            if (!more_)
                return -1;
            // Looking sees every row: the rest is fetched block by block
            // until the row turns up. Fetching changes what is held, not
            // what the data set shows of the rows already there.
            const_cast<DataSet*>(this)->fetchMore();
            // Nothing new came, so the search ends.
            if (r >= rowCount())
                return -1;
        }
        if (sameValue(cell(visible_[size_t(r)], col), value))
            return r;
    }
}

bool DataSet::locate(const QString& column, const QVariant& value)
{
    requireOpen();
    if (columnIndex(column) < 0)
        throw DbError(QStringLiteral("El campo %1 no existe en %2.").arg(column.toUpper(), name_));
    const int r = findRow(column, value);
    if (r < 0)
        return false;
    setCurrentRow(r);
    // Also false when setCurrentRow did not move, for example because a pending edit's post was
    // refused.
    return current_ == r;
}

void DataSet::sort(const QString& column, bool ascending)
{
    const int col = columnIndex(column);
    if (col < 0)
        throw DbError(QStringLiteral("El campo %1 no existe en %2.").arg(column.toUpper(), name_));
    sort(col, ascending);
}

void DataSet::sort(int col, bool ascending)
{
    requireOpen();
    if (isEditing() && !post())
        return;
    // Every row is fetched first, so the sort sees all of them and none is appended after the
    // sorted ones.
    fetchAll();
    // The current row is remembered by its rows_ index, so after the sort the cursor stays on the
    // same record.
    const int keepRow = current_ >= 0 ? visible_[size_t(current_)] : -1;
    const ColumnInfo::Kind kind = columns_.at(size_t(col)).kind;
    // NULLs come first going up and last going down.
    auto ordered = [&](int a, int b, auto less) {
        const QVariant& va = cell(a, col);
        const QVariant& vb = cell(b, col);
        const bool na = isNullValue(va), nb = isNullValue(vb);
        if (na || nb)
            return ascending ? (na && !nb) : (nb && !na);
        // less receives both values and both rows_ indices, so the text branch can compare
        // precomputed keys by index.
        return ascending ? less(va, vb, a, b) : less(vb, va, b, a);
    };
    if (isTextKind(kind)) {
        // Keys computed once: comparing Spanish text by collation per pair is too slow.
        QCollator collator(QLocale(QLocale::Spanish, QLocale::Mexico));
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> keys;
        keys.reserve(rows_.size());
        // Keys are indexed by rows_ position and cover rows hidden by a filter as well.
        for (int r = 0; r < int(rows_.size()); ++r)
            keys.push_back(collator.sortKey(cell(r, col).toString()));
        // stable_sort keeps equal values in their previous order.
        std::stable_sort(visible_.begin(), visible_.end(), [&](int a, int b) {
            return ordered(a, b, [&](const QVariant&, const QVariant&, int x, int y) {
                return keys[size_t(x)].compare(keys[size_t(y)]) < 0;
            });
        });
    } else if (isNumberKind(kind)) {
        std::stable_sort(visible_.begin(), visible_.end(), [&](int a, int b) {
            return ordered(a, b, [](const QVariant& x, const QVariant& y, int, int) { return x.toDouble() < y.toDouble(); });
        });
    } else {
        std::stable_sort(visible_.begin(), visible_.end(), [&](int a, int b) {
            return ordered(a, b, [](const QVariant& x, const QVariant& y, int, int) {
                // Other kinds, such as dates, use QVariant::compare. Values it cannot order count
                // as not less.
                return QVariant::compare(x, y) == QPartialOrdering::Less;
            });
        });
    }
    if (keepRow >= 0)
        current_ = int(std::find(visible_.begin(), visible_.end(), keepRow) - visible_.begin());
    emit rowsReset();
    emit currentRowChanged(current_);
}

void DataSet::applyFilter()
{
    // Starts from every held row in fetch order, which also undoes any sort.
    visible_.resize(rows_.size());
    for (int i = 0; i < int(rows_.size()); ++i)
        visible_[size_t(i)] = i;
    if (!filter_)
        return;
    // The predicate reads rows by shown index, so it sees every row first.
    std::vector<int> kept;
    kept.reserve(rows_.size());
    // At this point shown index i equals rows_ index i, because visible_ was just reset.
    for (int i = 0; i < int(visible_.size()); ++i)
        if (filter_(*this, i))
            kept.push_back(visible_[size_t(i)]);
    visible_ = std::move(kept);
}

void DataSet::setRowFilter(std::function<bool(const DataSet&, int)> accept)
{
    // A pending edit must post first, and if the post is refused the filter is not changed.
    if (isEditing() && !post())
        return;
    filter_ = std::move(accept);
    if (!isOpen())
        return;
    // A filter needs every row, so the rest of the cursor is read before filtering. Clearing the
    // filter keeps the rows already fetched.
    if (filter_)
        fetchRows(-1);
    applyFilter();
    // Filtering moves the cursor to the first shown row and drops any sort.
    current_ = visible_.empty() ? -1 : 0;
    emit rowsReset();
    emit currentRowChanged(current_);
    masterScrolled();
}

void DataSet::clearRowFilter() { setRowFilter({}); }

void DataSet::masterScrolled()
{
    // A detail follows its master's row and starts again at its own first row.
    for (DataSet* d : details_) {
        // Closed details are left closed. An open detail is closed and reopened, so its parameters
        // take the master's new values.
        if (d->isOpen()) {
            d->close();
            d->open();
        }
    }
}

} // namespace vx::data
