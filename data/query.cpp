/*
 * Runs one SQL statement on Firebird through the OO API within a Transaction. When the text is
 * set, :NAME parameters become '?'. Values are kept by upper-case name and written into the input
 * message by writeParam on each execute, after the statement is prepared on first use and its
 * columns described. A select opens a cursor that next() reads row by row through readColumn;
 * another statement runs at once, giving at most one row. The Transaction learns of attach, detach
 * and each cursor, and calls back so handles go before it or the connection ends.
 */
#include "query.h"
#include "sqlobserver.h"

#include "database.h"
#include "fb.h"
#include "formats.h"
#include "transaction.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

using namespace Firebird;

namespace vx::data {

namespace {

// Firebird's day 0 (17 Nov 1858) as a Julian day number.
constexpr qint64 kIscDateEpoch = 2400001;

// Short names for the SQL type codes the metadata reports, used by every switch below.
enum : unsigned {
    kText = SQL_TEXT, kVarying = SQL_VARYING, kShort = SQL_SHORT, kLong = SQL_LONG, kInt64 = SQL_INT64,
    kFloat = SQL_FLOAT, kDouble = SQL_DOUBLE, kDate = SQL_TYPE_DATE, kTime = SQL_TYPE_TIME,
    kTimestamp = SQL_TIMESTAMP, kBlob = SQL_BLOB, kBoolean = SQL_BOOLEAN, kNull = SQL_NULL
};

// Firebird character set ids. bytesPerChar turns a column's byte length into characters: a UTF8
// column reported as 40 bytes gives 10.
constexpr unsigned kCharsetOctets = 1, kCharsetUtf8 = 4, kCharsetFss = 3;

int bytesPerChar(unsigned charset)
{
    switch (charset) {
    case kCharsetUtf8: return 4;
    case kCharsetFss: return 3;
    default: return 1;
    }
}

// Dates count days from Firebird's day 0: 11 Feb 2012 is Julian day 2455969, stored as 55968.
ISC_DATE toIscDate(const QDate& d) { return ISC_DATE(d.toJulianDay() - kIscDateEpoch); }
QDate fromIscDate(ISC_DATE d) { return QDate::fromJulianDay(qint64(d) + kIscDateEpoch); }
// Times count tenths of a millisecond: 14:30 (52,200,000 ms) is stored as 522,000,000. Reading
// back drops any part finer than a millisecond.
ISC_TIME toIscTime(const QTime& t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }
QTime fromIscTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

// Exact powers for scales 0..18; anything else falls back to std::pow.
double pow10(int n)
{
    static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    return (n >= 0 && n <= 18) ? table[n] : std::pow(10.0, n);
}

QString typeLabel(unsigned type)
{
    switch (type) {
    case kShort: case kLong: case kInt64: return QStringLiteral("un número entero válido");
    case kFloat: case kDouble: return QStringLiteral("un número válido");
    case kDate: return QStringLiteral("una fecha válida");
    case kTime: return QStringLiteral("una hora válida");
    case kTimestamp: return QStringLiteral("una fecha y hora válidas");
    case kBoolean: return QStringLiteral("un valor lógico válido");
    default: return QStringLiteral("un valor válido");
    }
}

// Throws a user-facing DbError in Spanish naming the value, the kind expected (from typeLabel) and
// the parameter; it never returns.
[[noreturn]] void badValue(const QString& param, unsigned type, const QVariant& v)
{
    throw DbError(QStringLiteral("El valor \"%1\" no es %2 para %3.")
                      .arg(v.toString(), typeLabel(type), param));
}

QByteArray readBlobBytes(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, ISC_QUAD id);

// Text values are read by this layer's own parsers (parseNumber, parseDate and the rest) rather
// than by QVariant conversion.
bool isTextValue(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

} // namespace

// State of one Query: the parsed SQL and its parameter map, the values set, and the prepared
// statement with its input and output messages. It also holds the open cursor and the current row.
struct Query::Impl {
    QString parsedSql;
    // Can repeat a name: ":A + :A" gives ["A", "A"], and both '?' receive A's value.
    QStringList positions;     // parameter name of each "?"
    // The same example gives ["A"]; setParam only accepts names listed here.
    QStringList names;         // distinct names, first use order
    QHash<QString, QVariant> values;
    // When off, the SQL goes to the server as written and positions stays empty. No name then maps
    // to a '?', so every input is written as NULL, and prepare skips its count check.
    bool paramCheck = true;
    // When on, next() returns blobs as BlobId for a later readBlob instead of reading their bytes.
    bool deferBlobs = false;

    IStatement* stmt = nullptr;
    // Statement type from getType; isSelect compares it.
    unsigned type = 0;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    // Sized from the metadata's message length. writeParam and readColumn work at the offsets the
    // metadata gives.
    std::vector<unsigned char> inBuf, outBuf;
    IResultSet* cursor = nullptr;
    std::vector<ColumnInfo> columns;
    QHash<QString, int> columnIndex;
    // Values of the current row, column by column; meaningful only while hasRow is true.
    std::vector<QVariant> current;
    bool hasRow = false;
    int affected = 0;
    // Passed to the transaction's cursor callbacks, so it knows which query's cursor changed.
    Query* owner = nullptr;

    void parse(const QString& sql)
    {
        positions.clear();
        names.clear();
        if (!paramCheck) {
            parsedSql = sql;
            return;
        }
        parsedSql = parseParams(sql, &positions);
        for (const QString& n : positions)
            if (!names.contains(n))
                names << n;
    }

    // Closes the cursor; if closing fails, the handle is still released and the DbError dropped.
    // The transaction is told only when tr is given; the callers that pass null are the
    // transaction's own callbacks.
    void releaseCursor(Transaction* tr)
    {
        if (cursor) {
            try {
                fb::call([&](ThrowStatusWrapper* st) { cursor->close(st); });
                cursor = nullptr;
            } catch (const DbError&) {
                fb::release(cursor);
            }
            if (tr)
                tr->cursorClosed(owner);
        }
        hasRow = false;
    }

    // Frees the statement on the server; on failure only the local handle goes. Unlike
    // releaseCursor, it tells no one of a cursor dropped here.
    void releaseStatement()
    {
        fb::release(cursor);
        fb::release(inMeta);
        fb::release(outMeta);
        if (stmt) {
            try {
                fb::call([&](ThrowStatusWrapper* st) { stmt->free(st); });
                stmt = nullptr;
            } catch (const DbError&) {
                fb::release(stmt);
            }
        }
        hasRow = false;
    }
};

// Example: "select * from t where a = :id and b = ':x' -- :y" becomes "select * from t where a = ?
// and b = ':x' -- :y", with names ["ID"]. Quoted text, double-quoted names and both comment styles
// are copied untouched; an unclosed quote or comment runs to the end.
QString Query::parseParams(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    auto isIdentStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    auto isIdent = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); };
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // A doubled quote inside stays part of the literal, so 'it''s' is copied whole.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // String literal or quoted name; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = n;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = (j < 0) ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql[i + 1])) {
            // A name starts with a letter or '_' and goes on with letters, digits, '_' or '$', so
            // "::" and ": x" stay as written. Names are upper-cased, so lookups ignore case.
            int j = i + 1;
            while (j < n && isIdent(sql[j]))
                ++j;
            if (names)
                names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The query joins the transaction before the SQL is parsed; nothing is prepared until execute.
Query::Query(Transaction& tr, const QString& sql) : d(std::make_unique<Impl>()), tr_(&tr)
{
    d->owner = this;
    tr_->attach(this);
    setSql(sql);
}

// tr_ is null after transactionGone, when the handles are already gone and there is nothing to
// detach from.
Query::~Query()
{
    if (tr_) {
        d->releaseCursor(tr_);
        d->releaseStatement();
        tr_->detach(this);
    }
}

void Query::setSql(const QString& sql)
{
    // Drops the old statement and column list first, so the next execute prepares the new text.
    // Values already set stay, keyed by name.
    unprepare();
    sql_ = sql;
    d->parse(sql);
}

void Query::setDeferBlobs(bool on) { d->deferBlobs = on; }

// Reads a blob whose id next() returned with deferred blobs, within the given transaction. The
// text flag picks a UTF-8 QString or raw bytes.
QVariant Query::readBlob(Transaction& tr, const BlobId& id)
{
    ITransaction* tra = tr.handle();
    IAttachment* att = tr.database().attachment();
    ISC_QUAD quad;
    quad.gds_quad_high = ISC_LONG(id.high);
    quad.gds_quad_low = ISC_ULONG(id.low);
    const QByteArray bytes = fb::call([&](ThrowStatusWrapper* st) { return readBlobBytes(st, att, tra, quad); });
    if (id.text)
        return QString::fromUtf8(bytes);
    return bytes;
}

// Re-parses the current text, which also drops any prepared statement.
void Query::setParamCheck(bool on)
{
    d->paramCheck = on;
    setSql(sql_);
}

// Switching closes the open cursor first; nothing happens when tr is already the current
// transaction.
void Query::setTransaction(Transaction& tr)
{
    if (tr_ == &tr)
        return;
    close();
    if (tr_)
        tr_->detach(this);
    // Statement handles belong to the connection: keep them when it is the same.
    if (!tr_ || &tr_->database() != &tr.database())
        d->releaseStatement();
    tr_ = &tr;
    tr_->attach(this);
}

bool Query::isPrepared() const { return d->stmt != nullptr; }

// Also clears the column info; the next execute prepares again.
void Query::unprepare()
{
    close();
    d->releaseStatement();
    d->columns.clear();
    d->columnIndex.clear();
}

namespace {
// Observers are kept with the id addSqlObserver hands out; ids start at 1 and grow, so none is
// reused within a run.
std::mutex sqlObserverMutex;
std::vector<std::pair<int, std::function<void(const QString&)>>> sqlObservers;
int nextSqlObserver = 1;
} // namespace

int addSqlObserver(std::function<void(const QString& sql)> observer)
{
    std::lock_guard<std::mutex> lock(sqlObserverMutex);
    sqlObservers.emplace_back(nextSqlObserver, std::move(observer));
    return nextSqlObserver++;
}

void removeSqlObserver(int id)
{
    std::lock_guard<std::mutex> lock(sqlObserverMutex);
    sqlObservers.erase(std::remove_if(sqlObservers.begin(), sqlObservers.end(),
                                      [id](const auto& o) { return o.first == id; }),
                       sqlObservers.end());
}

void notifySqlObserver(const QString& sql)
{
    // The mutex stays held while each observer runs. So an observer must not add or remove
    // observers, and observers run one at a time across threads.
    std::lock_guard<std::mutex> lock(sqlObserverMutex);
    for (const auto& o : sqlObservers)
        o.second(sql);
}

// Does nothing once prepared. It first checks for a transaction, non-blank SQL and an open
// attachment, reporting a lost connection as such first.
void Query::prepare()
{
    if (d->stmt)
        return;
    if (!tr_)
        throw DbError(QStringLiteral("La consulta no tiene transacción."));
    if (sql_.trimmed().isEmpty())
        throw DbError(QStringLiteral("La consulta no tiene instrucción SQL."));
    ITransaction* tra = tr_->handle();
    IAttachment* att = tr_->database().attachment();
    if (!att) {
        connectionLoss::throwIfLost();
        throw DbError(QStringLiteral("La conexión a la base de datos no está abierta."));
    }
    // Observers see every text about to be prepared, including text the server then refuses.
    notifySqlObserver(sql_);
    const QByteArray text = d->parsedSql.toUtf8();
    fb::call([&](ThrowStatusWrapper* st) {
        d->stmt = att->prepare(st, tra, 0, text.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        d->type = d->stmt->getType(st);
        d->inMeta = d->stmt->getInputMetadata(st);
        d->outMeta = d->stmt->getOutputMetadata(st);

        const unsigned inCount = d->inMeta->getCount(st);
        // Counts each '?' use, not distinct names: ":A + :A" must meet two server parameters.
        if (inCount != unsigned(d->positions.size()) && d->paramCheck) {
            throw DbError(QStringLiteral("La instrucción tiene %1 parámetros y se nombraron %2.")
                              .arg(inCount).arg(d->positions.size()));
        }
        // Text inputs travel as VARCHAR so that any shorter text fits as is.
        bool rebuild = false;
        for (unsigned i = 0; i < inCount; ++i)
            if (d->inMeta->getType(st, i) == kText)
                rebuild = true;
        // The rebuilt metadata replaces the server's for every later execute; only the type
        // changes, not the length.
        if (rebuild) {
            IMetadataBuilder* b = d->inMeta->getBuilder(st);
            for (unsigned i = 0; i < inCount; ++i)
                if (d->inMeta->getType(st, i) == kText)
                    b->setType(st, i, kVarying);
            IMessageMetadata* m = b->getMetadata(st);
            b->release();
            d->inMeta->release();
            d->inMeta = m;
        }
        // Sized after any rebuild, since the message length follows the final metadata.
        d->inBuf.assign(d->inMeta->getMessageLength(st), 0);

        const unsigned outCount = d->outMeta->getCount(st);
        d->outBuf.assign(d->outMeta->getMessageLength(st), 0);
        d->columns.clear();
        d->columnIndex.clear();
        for (unsigned i = 0; i < outCount; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(d->outMeta->getAlias(st, i));
            c.relation = QString::fromUtf8(d->outMeta->getRelation(st, i));
            c.field = QString::fromUtf8(d->outMeta->getField(st, i));
            c.nullable = d->outMeta->isNullable(st, i);
            // Firebird reports the scale as zero or negative; the sign is flipped, so 2 means two
            // decimals.
            c.scale = -d->outMeta->getScale(st, i);
            const unsigned t = d->outMeta->getType(st, i);
            const unsigned len = d->outMeta->getLength(st, i);
            switch (t) {
            case kText:
            case kVarying:
                c.kind = ColumnInfo::Kind::Text;
                c.charLength = int(len) / bytesPerChar(d->outMeta->getCharSet(st, i));
                break;
            case kShort:
            // A scaled integer column is Numeric; readColumn divides it into a double.
            case kLong: c.kind = c.scale > 0 ? ColumnInfo::Kind::Numeric : ColumnInfo::Kind::Integer; break;
            case kInt64: c.kind = c.scale > 0 ? ColumnInfo::Kind::Numeric : ColumnInfo::Kind::BigInt; break;
            case kFloat:
            case kDouble: c.kind = ColumnInfo::Kind::Double; break;
            case kDate: c.kind = ColumnInfo::Kind::Date; break;
            case kTime: c.kind = ColumnInfo::Kind::Time; break;
            case kTimestamp: c.kind = ColumnInfo::Kind::Timestamp; break;
            case kBlob:
                // Subtype 1 is a text blob, read back as a UTF-8 QString.
                c.kind = d->outMeta->getSubType(st, i) == 1 ? ColumnInfo::Kind::TextBlob : ColumnInfo::Kind::Blob;
                break;
            case kBoolean: c.kind = ColumnInfo::Kind::Boolean; break;
            default: c.kind = ColumnInfo::Kind::Other; break;
            }
            // With duplicate aliases the first column keeps the name; lookups use the upper-case
            // alias.
            if (!d->columnIndex.contains(c.name.toUpper()))
                d->columnIndex.insert(c.name.toUpper(), int(i));
            d->columns.push_back(c);
        }
    });
}

QStringList Query::paramNames() const { return d->names; }

bool Query::hasParam(const QString& name) const { return d->names.contains(name.toUpper()); }

// Values outlive execute and setSql until clearParams; only names the current SQL uses can be set.
void Query::setParam(const QString& name, const QVariant& value)
{
    const QString key = name.toUpper();
    if (!d->names.contains(key))
        throw DbError(QStringLiteral("El parámetro %1 no existe en la instrucción.").arg(key));
    d->values.insert(key, value);
}

QVariant Query::param(const QString& name) const { return d->values.value(name.toUpper()); }

void Query::clearParams() { d->values.clear(); }

namespace {

// Writes one input value into the message buffer. execute() has widened the
// text parameters to fit their values, so the server, not this code, refuses
// a text longer than its column, with its own truncation error.
void writeParam(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned i, unsigned char* buf,
                const QVariant& v, const QString& name, IAttachment* att, ITransaction* tra)
{
    // The null indicator and the value live at their own offsets in the same message buffer.
    short* nullFlag = reinterpret_cast<short*>(buf + meta->getNullOffset(st, i));
    unsigned char* data = buf + meta->getOffset(st, i);
    const unsigned type = meta->getType(st, i);
    // A parameter the server typed as NULL always goes as NULL, whatever its value.
    if (!v.isValid() || v.isNull() || type == kNull) {
        *nullFlag = -1;
        return;
    }
    *nullFlag = 0;
    // Example: 123.456 for a NUMERIC(9,2) parameter of type LONG becomes 12346, written as a
    // 32-bit integer.
    const int scale = -meta->getScale(st, i);
    auto asInt64 = [&]() -> qint64 {
        // Integers go as they are; scaled numerics are rounded on the decimal
        // as written, so that money is stored as the user reads it.
        qint64 x = 0;
        if (!toScaledInteger(v, scale, x))
            badValue(name, type, v);
        return x;
    };
    switch (type) {
    case kVarying: {
        QByteArray bytes;
        // Written as text the server reads: dates as "yyyy-MM-dd", timestamps with milliseconds,
        // booleans as TRUE or FALSE, doubles with 15 significant digits.
        if (v.typeId() == QMetaType::QByteArray)
            bytes = v.toByteArray();
        else if (v.typeId() == QMetaType::Double)
            bytes = QByteArray::number(v.toDouble(), 'g', 15);
        else if (v.typeId() == QMetaType::QDate)
            bytes = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        else if (v.typeId() == QMetaType::QDateTime)
            bytes = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
        else if (v.typeId() == QMetaType::Bool)
            bytes = v.toBool() ? "TRUE" : "FALSE";
        else
            bytes = v.toString().toUtf8();
        // A two-byte length, then the bytes; execute has sized the slot to hold them.
        const ISC_USHORT len = ISC_USHORT(bytes.size());
        std::memcpy(data, &len, sizeof len);
        std::memcpy(data + sizeof len, bytes.constData(), size_t(bytes.size()));
        break;
    }
    case kShort: {
        const qint64 x = asInt64();
        // The range is checked after scaling: 400 at scale 2 is 40000 and does not fit a SMALLINT.
        if (x < -32768 || x > 32767)
            badValue(name, type, v);
        const ISC_SHORT s = ISC_SHORT(x);
        std::memcpy(data, &s, sizeof s);
        break;
    }
    case kLong: {
        const qint64 x = asInt64();
        if (x < INT32_MIN || x > INT32_MAX)
            badValue(name, type, v);
        const ISC_LONG l = ISC_LONG(x);
        std::memcpy(data, &l, sizeof l);
        break;
    }
    case kInt64: {
        // Values beyond 64 bits are already refused inside asInt64.
        const ISC_INT64 x = asInt64();
        std::memcpy(data, &x, sizeof x);
        break;
    }
    case kFloat:
    case kDouble: {
        bool ok = true;
        double x = 0;
        // Text goes through parseNumber, so "1,234.5" is accepted and "12,5" refused.
        if (isTextValue(v))
            ok = parseNumber(v.toString(), x);
        else
            x = v.toDouble(&ok);
        if (!ok)
            badValue(name, type, v);
        if (type == kFloat) {
            const float f = float(x);
            std::memcpy(data, &f, sizeof f);
        } else {
            std::memcpy(data, &x, sizeof x);
        }
        break;
    }
    case kDate: {
        QDate date;
        if (v.typeId() == QMetaType::QDateTime)
            date = v.toDateTime().date();
        else if (v.typeId() == QMetaType::QDate)
            date = v.toDate();
        else
            date = parseDate(v.toString());
        // Text for a DATE must be a date alone: "11.02.2012 10:30" is refused here.
        if (!date.isValid())
            badValue(name, type, v);
        const ISC_DATE x = toIscDate(date);
        std::memcpy(data, &x, sizeof x);
        break;
    }
    case kTime: {
        QTime time;
        if (v.typeId() == QMetaType::QDateTime)
            time = v.toDateTime().time();
        else if (v.typeId() == QMetaType::QTime)
            time = v.toTime();
        else
            time = parseTime(v.toString());
        if (!time.isValid())
            badValue(name, type, v);
        const ISC_TIME x = toIscTime(time);
        std::memcpy(data, &x, sizeof x);
        break;
    }
    case kTimestamp: {
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else
            dt = parseDateTime(v.toString());
        // A date written alone has become its midnight.
        if (!dt.isValid())
            badValue(name, type, v);
        ISC_TIMESTAMP x;
        x.timestamp_date = toIscDate(dt.date());
        x.timestamp_time = toIscTime(dt.time());
        std::memcpy(data, &x, sizeof x);
        break;
    }
    case kBoolean: {
        bool b;
        if (isTextValue(v)) {
            const QString s = v.toString().trimmed().toUpper();
            // Any other text, including "N" or "FALSE", counts as false.
            b = (s == QLatin1String("S") || s == QLatin1String("TRUE") || s == QLatin1String("1"));
        } else {
            b = v.toBool();
        }
        const FB_BOOLEAN x = b ? FB_TRUE : FB_FALSE;
        std::memcpy(data, &x, sizeof x);
        break;
    }
    case kBlob: {
        // A BlobId that readColumn deferred is written back as its id, with no copy.
        if (v.canConvert<BlobId>() && v.userType() == qMetaTypeId<BlobId>()) {
            // An unchanged blob goes back as the same blob.
            const BlobId b = v.value<BlobId>();
            ISC_QUAD same;
            same.gds_quad_high = ISC_LONG(b.high);
            same.gds_quad_low = ISC_ULONG(b.low);
            std::memcpy(data, &same, sizeof same);
            break;
        }
        const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
        ISC_QUAD id;
        // Otherwise a new blob is written in segments of at most 32767 bytes, and its new id goes
        // into the message. An empty value makes an empty blob.
        IBlob* blob = att->createBlob(st, tra, &id, 0, nullptr);
        try {
            const int chunk = 32767;
            for (int off = 0; off < bytes.size(); off += chunk)
                blob->putSegment(st, unsigned(std::min(chunk, int(bytes.size()) - off)), bytes.constData() + off);
            blob->close(st);
        } catch (...) {
            // On any failure the blob interface is released before the error goes on.
            blob->release();
            throw;
        }
        std::memcpy(data, &id, sizeof id);
        break;
    }
    default:
        throw DbError(QStringLiteral("Tipo de parámetro no soportado (%1) en %2.").arg(type).arg(name));
    }
}

QByteArray readBlobBytes(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, ISC_QUAD id)
{
    IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
    QByteArray bytes;
    try {
        char chunk[16384];
        for (;;) {
            unsigned got = 0;
            // RESULT_SEGMENT means only part of a segment fit. Both it and RESULT_OK carry data;
            // any other result ends the read.
            const int rc = blob->getSegment(st, sizeof chunk, chunk, &got);
            if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
                bytes.append(chunk, int(got));
            else
                break;
        }
        blob->close(st);
    } catch (...) {
        blob->release();
        throw;
    }
    return bytes;
}

QVariant readColumn(ThrowStatusWrapper* st, IMessageMetadata* meta, unsigned i, const unsigned char* buf,
                    IAttachment* att, ITransaction* tra, bool deferBlobs = false)
{
    // A nonzero null indicator gives an invalid QVariant, which callers see as NULL.
    if (*reinterpret_cast<const short*>(buf + meta->getNullOffset(st, i)))
        return {};
    const unsigned char* data = buf + meta->getOffset(st, i);
    const int scale = -meta->getScale(st, i);
    switch (meta->getType(st, i)) {
    case kText: {
        const unsigned len = meta->getLength(st, i);
        // CHAR in OCTETS comes back as raw bytes at full length; other CHAR text loses its
        // trailing pad spaces.
        if (meta->getCharSet(st, i) == kCharsetOctets)
            return QByteArray(reinterpret_cast<const char*>(data), int(len));
        int n = int(len);
        while (n > 0 && data[n - 1] == ' ')
            --n;
        return QString::fromUtf8(reinterpret_cast<const char*>(data), n);
    }
    case kVarying: {
        ISC_USHORT len;
        std::memcpy(&len, data, sizeof len);
        const char* text = reinterpret_cast<const char*>(data + sizeof len);
        if (meta->getCharSet(st, i) == kCharsetOctets)
            return QByteArray(text, int(len));
        return QString::fromUtf8(text, int(len));
    }
    case kShort: {
        ISC_SHORT x;
        std::memcpy(&x, data, sizeof x);
        // Scaled integers come back as double: 12346 at scale 2 reads as 123.46.
        return scale ? QVariant(double(x) / pow10(scale)) : QVariant(int(x));
    }
    case kLong: {
        ISC_LONG x;
        std::memcpy(&x, data, sizeof x);
        return scale ? QVariant(double(x) / pow10(scale)) : QVariant(int(x));
    }
    case kInt64: {
        ISC_INT64 x;
        std::memcpy(&x, data, sizeof x);
        return scale ? QVariant(double(x) / pow10(scale)) : QVariant(qlonglong(x));
    }
    case kFloat: {
        float x;
        std::memcpy(&x, data, sizeof x);
        return double(x);
    }
    case kDouble: {
        double x;
        std::memcpy(&x, data, sizeof x);
        return x;
    }
    case kDate: {
        ISC_DATE x;
        std::memcpy(&x, data, sizeof x);
        return fromIscDate(x);
    }
    case kTime: {
        ISC_TIME x;
        std::memcpy(&x, data, sizeof x);
        return fromIscTime(x);
    }
    case kTimestamp: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, data, sizeof x);
        return QDateTime(fromIscDate(x.timestamp_date), fromIscTime(x.timestamp_time));
    }
    case kBoolean:
        return bool(*data);
    case kBlob: {
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        const bool text = meta->getSubType(st, i) == 1;
        // A deferred blob returns only its id and text flag; Query::readBlob fetches the content
        // later.
        if (deferBlobs)
            return QVariant::fromValue(BlobId{quint32(id.gds_quad_high), quint32(id.gds_quad_low), text});
        const QByteArray bytes = readBlobBytes(st, att, tra, id);
        if (text)
            return QString::fromUtf8(bytes);
        return bytes;
    }
    default:
        return {};
    }
}

} // namespace

// Closes any open cursor first and prepares if needed, so execute can run again with new values.
void Query::execute()
{
    close();
    prepare();
    ITransaction* tra = tr_->handle();
    IAttachment* att = tr_->database().attachment();
    fb::call([&](ThrowStatusWrapper* st) {
        const unsigned inCount = d->inMeta->getCount(st);
        // Widen text parameters whose value is longer than the server's guess.
        bool widen = false;
        // Compares the UTF-8 byte length with the slot's length. A 12-byte text for a 10-byte slot
        // sets that slot to 12, and the widened metadata stays for later executes.
        for (unsigned i = 0; i < inCount; ++i) {
            if (d->inMeta->getType(st, i) != kVarying)
                continue;
            const QVariant v = d->values.value(d->positions.value(int(i)));
            if (isTextValue(v) && unsigned(v.toString().toUtf8().size()) > d->inMeta->getLength(st, i))
                widen = true;
        }
        if (widen) {
            IMetadataBuilder* b = d->inMeta->getBuilder(st);
            for (unsigned i = 0; i < inCount; ++i) {
                if (d->inMeta->getType(st, i) != kVarying)
                    continue;
                const QVariant v = d->values.value(d->positions.value(int(i)));
                const unsigned need = unsigned(v.toString().toUtf8().size());
                if (need > d->inMeta->getLength(st, i))
                    b->setLength(st, i, need);
            }
            IMessageMetadata* m = b->getMetadata(st);
            b->release();
            d->inMeta->release();
            d->inMeta = m;
            d->inBuf.assign(d->inMeta->getMessageLength(st), 0);
        }
        // Each '?' takes the value of its name; a name never set writes NULL.
        for (unsigned i = 0; i < inCount; ++i) {
            const QString name = d->positions.value(int(i));
            writeParam(st, d->inMeta, i, d->inBuf.data(), d->values.value(name), name, att, tra);
        }
        const bool select = isSelect();
        // Only selects get a cursor, registered with the transaction so it can finish or drop it
        // before its end.
        if (select) {
            d->cursor = d->stmt->openCursor(st, tra, d->inMeta, d->inBuf.data(), d->outMeta, 0);
            tr_->cursorOpened(this);
            d->hasRow = false;
        } else if (d->outMeta->getCount(st) > 0) {
            // A statement with output, such as one with RETURNING, yields one row read at once.
            // Blobs here are always read in full, whatever deferBlobs says.
            d->stmt->execute(st, tra, d->inMeta, d->inBuf.data(), d->outMeta, d->outBuf.data());
            const unsigned n = d->outMeta->getCount(st);
            d->current.resize(n);
            for (unsigned i = 0; i < n; ++i)
                d->current[i] = readColumn(st, d->outMeta, i, d->outBuf.data(), att, tra);
            d->hasRow = true;
        } else {
            d->stmt->execute(st, tra, d->inMeta, d->inBuf.data(), nullptr, nullptr);
        }
        // Selects report 0 rows affected.
        d->affected = select ? 0 : int(d->stmt->getAffectedRecords(st));
    });
}

// Fetches the next row into current. At the end the cursor is closed, so isActive() is false once
// next() has returned false.
bool Query::next()
{
    if (!d->cursor)
        return false;
    ITransaction* tra = tr_->handle();
    IAttachment* att = tr_->database().attachment();
    const bool got = fb::call([&](ThrowStatusWrapper* st) {
        if (d->cursor->fetchNext(st, d->outBuf.data()) != IStatus::RESULT_OK)
            return false;
        const unsigned n = unsigned(d->columns.size());
        d->current.resize(n);
        for (unsigned i = 0; i < n; ++i)
            d->current[i] = readColumn(st, d->outMeta, i, d->outBuf.data(), att, tra, d->deferBlobs);
        return true;
    });
    if (!got) {
        close();
        return false;
    }
    d->hasRow = true;
    return true;
}

void Query::close() { d->releaseCursor(tr_); }

bool Query::isActive() const { return d->cursor != nullptr; }

bool Query::isSelect() const
{
    return d->type == isc_info_sql_stmt_select || d->type == isc_info_sql_stmt_select_for_upd;
}

int Query::rowsAffected() const { return d->affected; }

int Query::columnCount() const { return int(d->columns.size()); }

const ColumnInfo& Query::column(int i) const { return d->columns.at(size_t(i)); }

int Query::columnIndex(const QString& name) const { return d->columnIndex.value(name.toUpper(), -1); }

QVariant Query::value(int i) const
{
    // Outside a row, or out of range, gives an invalid QVariant rather than throwing.
    if (!d->hasRow || i < 0 || size_t(i) >= d->current.size())
        return {};
    return d->current[size_t(i)];
}

QVariant Query::value(const QString& name) const
{
    const int i = columnIndex(name);
    // Unlike value(int), an unknown name throws.
    if (i < 0)
        throw DbError(QStringLiteral("El campo %1 no existe en la consulta.").arg(name.toUpper()));
    return value(i);
}

// Moves the row out; value() gives nothing until the next fetch.
std::vector<QVariant> Query::takeRow()
{
    if (!d->hasRow)
        return {};
    d->hasRow = false;
    return std::move(d->current);
}

void Query::connectionClosing()
{
    // Released while the connection still stands; it drops the rest itself.
    d->releaseCursor(tr_);
    d->releaseStatement();
}

void Query::setBeforeTransactionEnds(std::function<void()> f) { beforeEnd_ = std::move(f); }

// beforeEnd_ gets one chance to read what the cursor still holds, only on commit or rollback with
// a cursor open. The cursor then goes without telling the transaction, which is the caller.
void Query::transactionEnding(bool commitOrRollback)
{
    if (commitOrRollback && d->cursor && beforeEnd_) {
        try {
            beforeEnd_();
        } catch (const DbError&) {
            // The end of the transaction goes on; what was not read is lost with the cursor.
        }
    }
    d->releaseCursor(nullptr);
}

// The transaction is going away: handles are dropped and tr_ cleared, so the destructor skips it
// and a later execute throws for lack of a transaction.
void Query::transactionGone()
{
    d->releaseCursor(nullptr);
    d->releaseStatement();
    tr_ = nullptr;
}

// Runs sql once and returns one value: column 0, or the named column, of the first row. A select
// with no row gives an invalid QVariant. A non-select gives its returned value, or nothing if it
// returns none.
QVariant selectValue(Transaction& tr, const QString& sql, const std::vector<std::pair<QString, QVariant>>& params,
                     const QString& column)
{
    Query q(tr, sql);
    for (const auto& [name, value] : params)
        q.setParam(name, value);
    q.execute();
    if (q.isSelect() && !q.next())
        return {};
    const QVariant v = column.isEmpty() ? q.value(0) : q.value(column);
    q.close();
    return v;
}

} // namespace vx::data
