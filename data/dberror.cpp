/*
 * Builds the data layer's error type from a server status vector and keeps one process-wide record
 * of a lost connection. DbError keeps every code and tells conflict kinds apart by them, or by its
 * message text. The loss record is a single static state behind a mutex: notice() sets it only
 * once, firstTelling() answers true only once per loss, clear() resets both, and throwIfLost()
 * turns it into a thrown DbError. Observers run outside the lock when a loss is first noticed.
 */
#include "dberror.h"

#include <ibase.h>
#include <iberror.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace vx::data {

namespace {

// isConnectionLostText matches by this lead, so connectionLostText must keep it at the start of
// its text.
const QString kLostLead = QStringLiteral("Se perdió la conexión con el servidor de datos.");

struct LossState {
    std::mutex lock;  // connections of several threads may meet a loss at once
    bool happened = false;
    // Whether firstTelling() already answered true for the current loss; notice() and clear() set
    // it back to false.
    bool told = false;
    QString serverText;
    // Keyed by owner, so adding again for the same owner replaces its earlier observer.
    std::map<const void*, std::function<void()>> observers;
};

LossState& loss()
{
    // A function-local static, built on first use with thread-safe initialisation.
    static LossState s;
    return s;
}

} // namespace

DbError::DbError(const QString& text, int gdsCode, std::vector<int> codes, qint64 concurrentTransaction,
                 bool connectionLost)
    : std::runtime_error(text.toStdString()), text_(text), gdsCode_(gdsCode), codes_(std::move(codes)),
      concurrentTransaction_(concurrentTransaction), lost_(connectionLost)
{
    // Lets hasCode() find the code even when a caller gave only gdsCode.
    if (codes_.empty() && gdsCode_ != 0)
        codes_.push_back(gdsCode_);
}

bool DbError::hasCode(int code) const
{
    return std::find(codes_.begin(), codes_.end(), code) != codes_.end();
}

bool DbError::isLockConflict() const
{
    return hasCode(isc_lock_conflict) || hasCode(isc_deadlock) || hasCode(isc_update_conflict)
        || hasCode(isc_lock_timeout) || text_.contains(QLatin1String("lock conflict"))
        || text_.contains(QLatin1String("update conflicts"));
}

bool DbError::isLockTimeout() const
{
    return hasCode(isc_lock_timeout);
}

bool DbError::isUpdateConflict() const
{
    // Codes {isc_update_conflict, isc_lock_conflict} count as a lock conflict but not as an update
    // conflict.
    return hasCode(isc_update_conflict) && !hasCode(isc_lock_conflict) && !hasCode(isc_lock_timeout);
}

QString connectionLostText(const QString& serverText)
{
    return kLostLead
        + QStringLiteral(" Lo que no se haya guardado no puede guardarse ahora: salga de las ventanas abiertas y, "
                         "cuando el servidor esté disponible, pulse «Volver a entrar» en la ventana principal.\n\n")
        + serverText;
}

bool isConnectionLostText(const QString& text) { return text.startsWith(kLostLead); }

namespace connectionLoss {

bool happened()
{
    LossState& s = loss();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.happened;
}

QString serverText()
{
    LossState& s = loss();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.serverText;
}

void notice(const QString& serverText)
{
    LossState& s = loss();
    std::map<const void*, std::function<void()>> observers;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // Only the first notice counts: later ones keep its server text and run no observers until
        // clear().
        if (s.happened)
            return;
        s.happened = true;
        s.told = false;
        s.serverText = serverText;
        observers = s.observers;  // run unlocked: an observer may read the state or remove itself
    }
    for (const auto& [owner, run] : observers)
        if (run)
            run();
}

void clear()
{
    LossState& s = loss();
    std::lock_guard<std::mutex> guard(s.lock);
    // Observers stay registered across clear().
    s.happened = false;
    s.told = false;
    s.serverText.clear();
}

bool firstTelling()
{
    LossState& s = loss();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.told)
        return false;
    s.told = true;
    return true;
}

void addObserver(const void* owner, std::function<void()> observer)
{
    LossState& s = loss();
    std::lock_guard<std::mutex> guard(s.lock);
    s.observers[owner] = std::move(observer);
}

void removeObserver(const void* owner)
{
    LossState& s = loss();
    std::lock_guard<std::mutex> guard(s.lock);
    s.observers.erase(owner);
}

void throwIfLost()
{
    LossState& s = loss();
    std::unique_lock<std::mutex> guard(s.lock);
    if (!s.happened)
        return;
    const QString text = connectionLostText(s.serverText);
    // The text is read under the lock, and the throw happens unlocked.
    guard.unlock();
    // Marked as lost, so isConnectionLost() holds and isConnectionLostText() matches its text.
    throw DbError(text, isc_network_error, {isc_network_error}, 0, true);
}

} // namespace connectionLoss

} // namespace vx::data
