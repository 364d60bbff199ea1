#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace vx::data {

class Database;

// Whether another transaction holds the rows a `... WITH LOCK` select names:
// the select runs without waiting in a short transaction of its own, which
// is rolled back. Firebird 3 reports a wait that ran out and a conflict after
// the holder's commit with the same codes, so asking again is the way to
// tell "still at work" from "done". Empty when the rows are free; otherwise
// the holding transaction's number as the server names it (0 when it names
// none). Failures other than the lock conflict are thrown as DbError.
std::optional<qint64> lockHolder(Database& db, const QString& lockingSelect, const QString& param = QString(),
                                 const QVariant& value = QVariant());

} // namespace vx::data
