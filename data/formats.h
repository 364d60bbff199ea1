#pragma once

#include <QString>
#include <QVariant>

namespace vx::data {

// Display and edit patterns of the columns, in the notation every window uses:
// numbers "#,##0.00", "0.00", "#,##0.000000", "#,#0.00", "#,###"; dates and
// times "dd.mm.yyyy hh:mm AMPM", "dd.mm.yyyy", "hh:mm". '.' is the decimal
// separator and ',' groups thousands.
QString formatNumber(double value, const QString& pattern);
QString formatDateTime(const QVariant& value, const QString& pattern);
// Any value by the pattern that fits its type; an empty pattern gives the
// plain text of the value. NULL gives "".
QString formatValue(const QVariant& value, const QString& pattern);

} // namespace vx::data
