#include "dberror.h"

#include <ibase.h>
#include <iberror.h>

#include <algorithm>

namespace vx::data {

DbError::DbError(const QString& text, int gdsCode, std::vector<int> codes, qint64 concurrentTransaction)
    : std::runtime_error(text.toStdString()), text_(text), gdsCode_(gdsCode), codes_(std::move(codes)),
      concurrentTransaction_(concurrentTransaction)
{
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

} // namespace vx::data
