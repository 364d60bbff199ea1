#include "formats.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

namespace vx::data {

QString formatNumber(double value, const QString& pattern)
{
    if (pattern.isEmpty())
        return QString::number(value, 'g', 15);
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    const QString fracPart = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool group = intPart.contains(QLatin1Char(','));
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracPart.count(QLatin1Char('#')));

    const bool negative = value < 0;
    // Round half away from zero at the last shown decimal, as users expect of money.
    const double scaled = std::round(std::fabs(value) * std::pow(10.0, maxFrac));
    QString digits = QString::number(scaled, 'f', 0);
    while (digits.size() <= maxFrac)
        digits.prepend(QLatin1Char('0'));
    QString intDigits = digits.left(digits.size() - maxFrac);
    QString frac = digits.right(maxFrac);
    while (frac.size() > minFrac && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Leading zeros only as far as the pattern asks ("#,###" shows 0 as "").
    while (intDigits.size() > minInt && intDigits.startsWith(QLatin1Char('0')))
        intDigits.remove(0, 1);
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    if (group) {
        for (int i = intDigits.size() - 3; i > 0; i -= 3)
            intDigits.insert(i, QLatin1Char(','));
    }
    QString out = intDigits;
    if (!frac.isEmpty())
        out += QLatin1Char('.') + frac;
    if (negative && scaled != 0 && !out.isEmpty())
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
    const bool twelveHour = pattern.contains(QLatin1String("AMPM"), Qt::CaseInsensitive)
        || pattern.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    auto two = [](int v) { return QString::asprintf("%02d", v); };
    QString out;
    bool afterHour = false;  // "mm" right after an hour (and its ':') is minutes
    const int n = pattern.size();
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
        const QChar c = pattern[i].toLower();
        int len = 0;
        while (i + len < n && pattern[i + len].toLower() == c)
            ++len;
        bool hour = false;
        if (c == QLatin1Char('d')) {
            out += len >= 2 ? two(date.day()) : QString::number(date.day());
        } else if (c == QLatin1Char('m')) {
            const int v = afterHour ? time.minute() : date.month();
            out += len >= 2 ? two(v) : QString::number(v);
        } else if (c == QLatin1Char('n')) {
            out += len >= 2 ? two(time.minute()) : QString::number(time.minute());
        } else if (c == QLatin1Char('y')) {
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
        return pattern.isEmpty() ? value.toString() : formatNumber(value.toDouble(), pattern);
    case QMetaType::QDate:
        return formatDateTime(value, pattern.isEmpty() ? QStringLiteral("dd.mm.yyyy") : pattern);
    case QMetaType::QDateTime:
        return formatDateTime(value, pattern.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:mm AMPM") : pattern);
    case QMetaType::QTime:
        return formatDateTime(value, pattern.isEmpty() ? QStringLiteral("hh:mm") : pattern);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("S") : QStringLiteral("N");
    default:
        return value.toString();
    }
}

} // namespace vx::data
