#include "dberror.h"

#include <ibase.h>
#include <iberror.h>

namespace vx::data {

DbError::DbError(const QString& text, int gdsCode)
    : std::runtime_error(text.toStdString()), text_(text), gdsCode_(gdsCode)
{
}

bool DbError::isLockConflict() const
{
    return gdsCode_ == isc_lock_conflict || gdsCode_ == isc_deadlock || gdsCode_ == isc_update_conflict
        || text_.contains(QLatin1String("lock conflict")) || text_.contains(QLatin1String("update conflicts"));
}

} // namespace vx::data
