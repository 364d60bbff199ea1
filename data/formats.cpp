/*
 * Reads and writes the text of numbers, dates and times in the columns' fixed notation, whatever
 * the system locale. Numbers are normalised to a plain decimal string by numberText or
 * plainDecimal, then rounded digit by digit in scaledDigits. Rounding therefore follows the
 * decimal a person reads, not the nearest double, in both formatNumber and toScaledInteger. Date
 * and time text goes through one regular expression in parseDateTimeText, which parseDate and
 * parseDateTime narrow. formatDateTime walks its pattern run by run.
 */
#include "formats.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace vx::data {

namespace {

// The plain decimal text of a finite double: the shortest that reads back as
// the same double, never in exponent form ("1.005", "0.00001", "-12").
QString plainDecimal(double x)
{
    return QString::number(x, 'f', QLocale::FloatingPointShortest);
}

// The digits of |plain| * 10^decimals rounded half away from zero, where
// plain is "[-+]digits[.digits]"; sets negative for a nonzero negative result.
QString scaledDigits(QString plain, int decimals, bool& negative)
{
    negative = false;
    if (plain.startsWith(QLatin1Char('-'))) {
        negative = true;
        plain.remove(0, 1);
    } else if (plain.startsWith(QLatin1Char('+'))) {
        plain.remove(0, 1);
    }
    const int dot = plain.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? plain : plain.left(dot);
    const QString fracPart = dot < 0 ? QString() : plain.mid(dot + 1);
    // Keeps exactly decimals fraction digits, padding with zeros: "1.5" at 3 decimals gives
    // "1500", and "1.005" at 2 gives "100" before rounding.
    QString digits = intPart + fracPart.left(decimals).leftJustified(decimals, QLatin1Char('0'));
    // The first dropped digit decides. At 5 or more, 1 is carried into the kept digits from the
    // right, turning 9s into 0s: "9.995" at 2 gives "999", then "1000".
    if (fracPart.size() > decimals && fracPart[decimals] >= QLatin1Char('5')) {
        int i = int(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[i] == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
            } else {
                digits[i] = QChar(digits[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
    }
    // Leading zeros go, but one digit always stays: "0007" becomes "7" and "000" becomes "0".
    int lead = 0;
    while (lead < digits.size() - 1 && digits[lead] == QLatin1Char('0'))
        ++lead;
    digits.remove(0, lead);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    // A zero result is never negative, so "-0.001" at 2 decimals gives "0" with no sign.
    if (digits == QLatin1String("0"))
        negative = false;
    return digits;
}

// "[-+]digits[.digits]" from what parseNumber accepts, or "" when it is not a number.
QString numberText(const QString& text)
{
    // Group 1 is the integer part: grouped in threes ("1,234,567"), plain, or empty. Group 3 is an
    // optional fraction, so ".5" matches too.
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d{1,3}(,\d{3})+|\d+|)(\.\d+)?$)"));
    const QString t = text.trimmed();
    const QRegularExpressionMatch m = re.match(t);
    if (m.hasMatch()) {
        // A sign alone, or empty text, has neither part and is not a number.
        if (m.captured(1).isEmpty() && m.captured(3).isEmpty())
            return {};
        QString plain = t;
        plain.remove(QLatin1Char(','));
        return plain;
    }
    // Exponent forms ("1e3") as the C locale reads them, without grouping.
    if (t.contains(QLatin1Char(',')))
        return {};
    // Reached only without a comma, since grouped text that failed the pattern, such as "12,5", is
    // refused above. Example: "1e3" reads as 1000 and comes back as "1000".
    bool ok = false;
    const double x = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(x) ? plainDecimal(x) : QString();
}

// With ampm holding "a" or "p", a 12-hour clock hour becomes 0..23: 12 a.m. gives 0, 12 p.m. gives
// 12, and 2 p.m. gives 14. An hour outside 1..12 then sets ok to false. Without ampm the hour is
// returned as written, and the caller's QTime check refuses values over 23.
int hourOf(const QString& hour, const QString& ampm, bool& ok)
{
    int h = hour.toInt();
    ok = true;
    if (ampm.isEmpty())
        return h;
    if (h < 1 || h > 12) {
        ok = false;
        return 0;
    }
    const bool pm = ampm.compare(QLatin1String("p"), Qt::CaseInsensitive) == 0;
    return h % 12 + (pm ? 12 : 0);
}

} // namespace

bool parseNumber(const QString& text, double& out)
{
    // Goes through numberText first, so grouping and exponent rules match toScaledInteger's. out
    // is left untouched on any failure.
    const QString plain = numberText(text);
    if (plain.isEmpty())
        return false;
    bool ok = false;
    const double x = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(x))
        return false;
    out = x;
    return true;
}

bool toScaledInteger(const QVariant& value, int scale, qint64& out)
{
    // 10^18 is the largest power of ten a qint64 holds, so a larger scale could not hold even the
    // value 1.
    if (scale < 0 || scale > 18)
        return false;
    QString plain;
    switch (value.typeId()) {
    case QMetaType::Bool:
        out = value.toBool() ? 1 : 0;
        for (int i = 0; i < scale; ++i)
            out *= 10;
        return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        // Integer types go through their decimal text, so large values keep every digit instead of
        // passing through a double.
        plain = value.toString();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = value.toDouble();
        if (!std::isfinite(x))
            return false;
        // 1.005 arrives here as "1.005" and so rounds up at two decimals.
        plain = plainDecimal(x);
        break;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // Text follows parseNumber's rules; text it refuses leaves plain empty, and the call
        // returns false.
        plain = numberText(value.toString());
        break;
    default: {
        bool ok = false;
        const double x = value.toDouble(&ok);
        if (!ok || !std::isfinite(x))
            return false;
        plain = plainDecimal(x);
        break;
    }
    }
    if (plain.isEmpty())
        return false;
    bool negative = false;
    const QString digits = scaledDigits(plain, scale, negative);
    // A qint64 has at most 19 digits, so longer strings cannot fit. A 19-digit value past its
    // range makes toLongLong fail.
    if (digits.size() > 19)
        return false;
    bool ok = false;
    const qint64 magnitude = digits.toLongLong(&ok);
    if (!ok)
        return false;
    out = negative ? -magnitude : magnitude;
    return true;
}

bool parseDateTimeText(const QString& text, DateTimeText& out)
{
    // Either day, month, year with '.', '/' or '-' and a four-digit year, or year-month-day. An
    // optional time may follow after spaces or 'T', with optional seconds, up to three fraction
    // digits, and an a.m./p.m. marker in group 11.
    static const QRegularExpression re(QStringLiteral(
        R"(^(?:(\d{1,2})[./-](\d{1,2})[./-](\d{4})|(\d{4})-(\d{1,2})-(\d{1,2})))"
        R"((?:(?:\s+|T)(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?\s*(?:([AaPp])\.?\s*[Mm]\.?)?)?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    // Group 1 only matches in the day-first form, so it picks which captures make the date. QDate
    // then refuses days such as 31.02.2012.
    const bool dayFirst = m.hasCaptured(1);
    const QDate date = dayFirst ? QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt())
                                : QDate(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid())
        return false;
    DateTimeText r;
    r.date = date;
    r.time = QTime(0, 0);
    if (m.hasCaptured(7)) {
        bool ok = false;
        const int hour = hourOf(m.captured(7), m.captured(11), ok);
        // The fraction is padded on the right to milliseconds: ".25" gives 250 and ".5" gives 500.
        const QTime time(hour, m.captured(8).toInt(), m.captured(9).toInt(),
                         m.captured(10).leftJustified(3, QLatin1Char('0')).toInt());
        if (!ok || !time.isValid())
            return false;
        r.time = time;
        r.hasTime = true;
        // hasSeconds is false for "14:30" and true for "14:30:00", so callers can tell how
        // precisely the time was written.
        r.hasSeconds = m.hasCaptured(9);
    }
    out = r;
    return true;
}

QDate parseDate(const QString& text)
{
    DateTimeText r;
    // Text that also carries a time is refused, not cut down to its date.
    return parseDateTimeText(text, r) && !r.hasTime ? r.date : QDate();
}

QDateTime parseDateTime(const QString& text)
{
    DateTimeText r;
    return parseDateTimeText(text, r) ? QDateTime(r.date, r.time) : QDateTime();
}

QTime parseTime(const QString& text)
{
    // Same as the time part of parseDateTimeText, with the hour in group 1 and the marker in group
    // 5. An hour or minute out of range gives an invalid QTime.
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{1,2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?\s*(?:([AaPp])\.?\s*[Mm]\.?)?$)"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    bool ok = false;
    const int hour = hourOf(m.captured(1), m.captured(5), ok);
    if (!ok)
        return {};
    return QTime(hour, m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).leftJustified(3, QLatin1Char('0')).toInt());
}

QString formatNumber(double value, const QString& pattern)
{
    if (pattern.isEmpty())
        return QString::number(value, 'g', 15);
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool group = intPart.contains(QLatin1Char(','));
    // Example: "#,##0.00" groups, shows at least one integer digit and exactly two decimals;
    // "0.0##" shows one to three decimals.
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));

    if (!std::isfinite(value))
        return QString::number(value);
    // Round half away from zero at the last shown decimal, on the decimal a
    // person reads (1.005 shows as 1.01), as users expect of money.
    bool negative = false;
    // With "#,##0.00" and 1234.5, the digits are "123450", split into "1234" and "50", grouped as
    // "1,234" and joined as "1,234.50".
    QString digits = scaledDigits(plainDecimal(value), maxFrac, negative);
    // Leaves at least one integer digit: 0.05 at two decimals scales to "5" and becomes "005",
    // split into "0" and "05".
    while (digits.size() <= maxFrac)
        digits.prepend(QLatin1Char('0'));
    QString intDigits = digits.left(digits.size() - maxFrac);
    QString frac = digits.right(maxFrac);
    // Optional '#' decimals drop trailing zeros, down to the '0' count: 2.5 with "0.0##" shows
    // "2.5".
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Leading zeros only as far as the pattern asks ("#,###" shows 0 as "").
    while (intDigits.size() > minInt && intDigits.startsWith(QLatin1Char('0')))
        intDigits.remove(0, 1);
    // Pads up to the '0' count: 5 with "00.0" shows "05.0".
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    // Commas go in from the right every three digits. Each insert is at a lower index, so the
    // places still to visit do not move: "1234567" becomes "1,234,567".
    if (group) {
        for (int i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, QLatin1Char(','));
    }
    QString out = intDigits;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    // A value that prints as nothing gets no sign either.
    if (negative && !out.isEmpty())
        out.prepend(QLatin1Char('-'));
    return out;
}

QString formatDateTime(const QVariant& value, const QString& pattern)
{
    QDate date;
    QTime time;
    if (value.typeId() == QMetaType::QDateTime) {
        date = value.toDateTime().date();
        time = value.toDateTime().time();
    } else if (value.typeId() == QMetaType::QDate) {
        date = value.toDate();
    } else if (value.typeId() == QMetaType::QTime) {
        time = value.toTime();
    } else {
        return value.toString();
    }
    // Either marker anywhere in the pattern puts every hour field on the 12-hour clock, with hour
    // 0 shown as 12.
    const bool twelveHour = pattern.contains(QLatin1String("AMPM"), Qt::CaseInsensitive)
        || pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    auto two = [](int v) { return QString::asprintf("%02d", v); };
    QString out;
    bool afterHour = false;  // "mm" right after an hour (and its ':') is minutes
    const int n = pattern.size();
    // Example: "dd.mm.yyyy hh:mm AMPM" on 11 Feb 2012 14:05 gives "11.02.2012 02:05 p.m.".
    for (int i = 0; i < n;) {
        if (pattern.mid(i, 4).compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("a.m.") : QStringLiteral("p.m.");
            i += 4;
            afterHour = false;
            continue;
        }
        if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            afterHour = false;
            continue;
        }
        // The pattern is consumed in runs of one letter, case-insensitive, and the run length
        // picks the width: "d" gives 5, "dd" gives 05.
        const QChar c = pattern[i].toLower();
        int len = 0;
        while (i + len < n && pattern[i + len].toLower() == c)
            ++len;
        bool hour = false;
        if (c == QLatin1Char('d')) {
            out += len >= 2 ? two(date.day()) : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            // "m" is the month unless it follows an hour field directly or through ':'. So in
            // "dd.mm.yyyy hh:mm" the first run is the month and the second the minutes; "n" always
            // means minutes.
            const int v = afterHour ? time.minute() : date.month();
            out += len >= 2 ? two(v) : QString::number(v);
        } else if (c == QLatin1Char('n')) {
            out += len >= 2 ? two(time.minute()) : QString::number(time.minute());
        } else if (c == QLatin1Char('y')) {
            // Three or more y's give the full year, fewer give the last two digits: 2012 shows as
            // "2012" or "12".
            out += len >= 3 ? QString::number(date.year()) : two(date.year() % 100);
        } else if (c == QLatin1Char('h')) {
            int h = time.hour();
            if (twelveHour) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += len >= 2 ? two(h) : QString::number(h);
            hour = true;
        } else if (c == QLatin1Char('s')) {
            out += len >= 2 ? two(time.second()) : QString::number(time.second());
        } else {
            out += pattern.mid(i, len);
            // Literal text is copied as is. Only a ':' carries the after-hour state across; any
            // other literal ends it.
            if (c == QLatin1Char(':'))
                hour = afterHour;
        }
        afterHour = hour;
        i += len;
    }
    return out;
}

QString formatValue(const QVariant& value, const QString& pattern)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        if (pattern.isEmpty())
            return QString::number(value.toDouble(), 'g', 15);
        return formatNumber(value.toDouble(), pattern);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        // Without a pattern, integers keep their exact text. With one they pass through a double,
        // which is exact up to 2^53. Unsigned types fall to the default.
        return pattern.isEmpty() ? value.toString() : formatNumber(value.toDouble(), pattern);
    case QMetaType::QDate:
        return formatDateTime(value, pattern.isEmpty() ? QStringLiteral("dd.mm.yyyy") : pattern);
    case QMetaType::QDateTime:
        return formatDateTime(value, pattern.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:mm AMPM") : pattern);
    case QMetaType::QTime:
        return formatDateTime(value, pattern.isEmpty() ? QStringLiteral("hh:mm") : pattern);
    case QMetaType::Bool:
        // Booleans always show as "S" or "N", whatever the pattern.
        return value.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    default:
        return value.toString();
    }
}

} // namespace vx::data
