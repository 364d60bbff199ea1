#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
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

// The one reading of text into values, for what users type and for text
// handed to statements. Numbers: '.' is the decimal point and ',' may group
// thousands, only in threes ("12,5" is refused). Dates: day, month and year
// ("11.02.2012", "11/2/2012", "11-02-2012") or "2012-02-11"; a time may follow
// ("14:30", "2:30 p.m.", "02:30 PM", "14:30:15", "T14:30:15.250").
bool parseNumber(const QString& text, double& out);
// What was read of a date and time, and how precisely it was written.
struct DateTimeText {
    QDate date;
    QTime time;  // midnight when no time was written
    bool hasTime = false;
    bool hasSeconds = false;
};
bool parseDateTimeText(const QString& text, DateTimeText& out);
QDate parseDate(const QString& text);          // invalid when it is not a date alone
QDateTime parseDateTime(const QString& text);  // a date alone is its midnight
QTime parseTime(const QString& text);

// A number as an integer count of 10^-scale units, rounded half away from
// zero on the decimal a person reads (1.005 at two decimals is 101, not 100,
// though the nearest double is 1.00499...). Text is read by parseNumber.
// False when it is not a number or does not fit in 64 bits.
bool toScaledInteger(const QVariant& value, int scale, qint64& out);

} // namespace vx::data
