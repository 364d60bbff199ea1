/*
 * Compiles per-field criteria into a RowFilter made of one Part per set criterion. A value is
 * split into OR groups of AND terms through words() and splitExpression(), and each term is typed
 * by its field's kind in makeTerm(). A range instead sets up to two bounds through setBound(). A
 * row is accepted only when every Part matches its field's value. Typed text that cannot be used
 * throws a FilterError that carries the field's name.
 */
#include "rules.h"

#include "data/formats.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <cmath>

namespace vx::filter {

namespace {

// Numbers count as equal within this distance, and range bounds are widened by it.
constexpr double kTolerance = 0.0001;
// Milliseconds in a day.
constexpr qint64 kDay = 86400000;

// Dates compare as calendar dates and clock times, whatever the time zone.
qint64 naive(const QDate& d, const QTime& t)
{
    // Days since the Julian epoch times kDay, plus the time of day, so no time zone enters the
    // value. Midnight on one day and on the next differ by exactly 86400000. An invalid time
    // counts as midnight.
    return d.toJulianDay() * kDay + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
}

struct Span {
    qint64 from = 0;  // included
    qint64 to = 0;    // excluded
};

bool parseDate(const QString& text, Span& span)
{
    data::DateTimeText r;
    if (!data::parseDateTimeText(text, r))
        return false;
    if (!r.hasTime) {
        // A date alone stands for its whole day, midnight included up to the next midnight
        // excluded.
        span = {naive(r.date, QTime(0, 0)), naive(r.date, QTime(0, 0)) + kDay};
        return true;
    }
    // A time typed to the minute stands for that whole minute.
    span.from = naive(r.date, QTime(r.time.hour(), r.time.minute(), r.hasSeconds ? r.time.second() : 0));
    // A time of 10:15 spans 10:15:00 up to 10:16:00; with seconds the span is one second.
    span.to = span.from + (r.hasSeconds ? 1000 : 60000);
    return true;
}

bool parseNumber(const QString& text, double& out)
{
    // The list shows numbers as "#,##0.00", read the one way numbers are read.
    return data::parseNumber(text, out);
}

// Matches text against a pattern where '%' stands for any run of characters;
// with prefixOnly the text may go on after the pattern.
bool likeMatch(QStringView text, QStringView pattern, bool prefixOnly, Qt::CaseSensitivity cs)
{
    // Pieces between the '%' signs are matched left to right, each at its first occurrence after
    // the previous one. Empty pieces, as from "%%", are skipped.
    const QList<QStringView> pieces = pattern.split(QLatin1Char('%'));
    if (pieces.size() == 1) {
        return prefixOnly ? text.startsWith(pattern, cs) : text.compare(pattern, cs) == 0;
    }
    if (!text.startsWith(pieces.first(), cs))
        return false;
    qsizetype pos = pieces.first().size();
    for (int i = 1; i < pieces.size() - 1; ++i) {
        if (pieces[i].isEmpty())
            continue;
        const qsizetype at = text.indexOf(pieces[i], pos, cs);
        if (at < 0)
            return false;
        pos = at + pieces[i].size();
    }
    const QStringView last = pieces.last();
    if (prefixOnly) {
        // With prefixOnly the last piece only has to appear after the earlier ones; an empty last
        // piece, from a trailing '%', always matches.
        return last.isEmpty() || text.indexOf(last, pos, cs) >= 0;
    }
    // The length check keeps the last piece from overlapping earlier ones: for text "abd" and
    // pattern "ab%bd", pos is 2 and 3 - 2 < 2, so there is no match even though "abd" ends with
    // "bd".
    return text.size() - last.size() >= pos && text.endsWith(last, cs);
}

bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// False for NULL and for values that do not convert to a number.
bool rowNumber(const QVariant& v, double& out)
{
    if (isNull(v))
        return false;
    bool ok = false;
    out = v.toDouble(&ok);
    return ok;
}

bool rowInstant(const QVariant& v, qint64& out)
{
    if (isNull(v))
        return false;
    // A plain QDate is taken at midnight; other values go through QDateTime, using its date and
    // time fields only.
    if (v.typeId() == QMetaType::QDate) {
        out = naive(v.toDate(), QTime(0, 0));
        return true;
    }
    const QDateTime dt = v.toDateTime();
    if (!dt.isValid())
        return false;
    out = naive(dt.date(), dt.time());
    return true;
}

// Gives the text that '%' patterns match against. Integers print exactly, other numbers with up to
// 15 significant digits and no grouping, dates as dd.MM.yyyy, and date-times with an AM/PM hour.
QString displayText(const QVariant& v, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Number:
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return QString::number(v.toLongLong());
        default:
            return QString::number(v.toDouble(), 'g', 15);
        }
    case FieldKind::Date:
        return QLocale::c().toString(v.toDate(), QStringLiteral("dd.MM.yyyy"));
    case FieldKind::DateTime:
        return QLocale::c().toString(v.toDateTime(), QStringLiteral("dd.MM.yyyy hh:mm AP"));
    case FieldKind::Text:
        break;
    }
    return v.toString();
}

struct Term {
    enum class Kind { Null, Number, Span, Pattern };
    Kind kind = Kind::Pattern;
    double number = 0;
    Span span;
    QString pattern;
};

// One piece of a value as typed, with where it stands.
struct Word {
    QString text;
    int begin;
    int end;
    bool quoted;
};

// Splits at whitespace outside double quotes and keeps the quotes, so `"a b" or c` gives `"a b"`,
// `or`, `c`.
std::vector<Word> words(const QString& s)
{
    std::vector<Word> out;
    int i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        Word w{QString(), i, i, false};
        bool inQuote = false;
        while (i < s.size() && (inQuote || !s[i].isSpace())) {
            if (s[i] == QLatin1Char('"')) {
                inQuote = !inQuote;
                w.quoted = true;
            }
            ++i;
        }
        w.end = i;
        w.text = s.mid(w.begin, w.end - w.begin);
        out.push_back(w);
    }
    return out;
}

// "a or b and c" as {{a}, {b, c}}: any group passes when all its terms do.
std::vector<std::vector<QString>> splitExpression(const QString& value)
{
    std::vector<std::vector<QString>> groups(1);
    int termBegin = -1;
    int termEnd = -1;
    auto close = [&] {
        if (termBegin >= 0)
            groups.back().push_back(value.mid(termBegin, termEnd - termBegin));
        termBegin = -1;
    };
    for (const Word& w : words(value)) {
        const bool isOr = !w.quoted && w.text.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0;
        const bool isAnd = !w.quoted && w.text.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0;
        if (isOr || isAnd) {
            close();
            if (isOr && !groups.back().empty())
                groups.emplace_back();
            continue;
        }
        if (termBegin < 0)
            termBegin = w.begin;
        termEnd = w.end;
    }
    close();
    if (groups.back().empty())
        groups.pop_back();
    return groups;
}

QString fieldLabel(const Field& f)
{
    return f.title.isEmpty() ? f.name : f.title;
}

[[noreturn]] void badNumber(const Field& f, const QString& text)
{
    throw FilterError(f.name, QStringLiteral("«%1» no es un número válido para el campo «%2».")
                                  .arg(text, fieldLabel(f)));
}

[[noreturn]] void badDate(const Field& f, const QString& text)
{
    throw FilterError(f.name,
                      QStringLiteral("«%1» no es una fecha válida para el campo «%2». "
                                     "Escríbala como dd.mm.aaaa, con hh:mm si busca una hora, "
                                     "o use % como comodín.")
                          .arg(text, fieldLabel(f)));
}

// Trims the text first. Surrounding quotes are removed, which makes "null" literal text; unquoted
// null in any case becomes a Null term. Any '%' makes a pattern whatever the field's kind. Text
// that will not parse as the field's number or date throws.
Term makeTerm(const Field& f, QString text)
{
    Term t;
    text = text.trimmed();
    const bool quoted = text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'));
    if (quoted)
        text = text.mid(1, text.size() - 2);
    else if (text.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) {
        t.kind = Term::Kind::Null;
        return t;
    }
    t.pattern = text;
    const bool wildcard = text.contains(QLatin1Char('%'));
    switch (f.kind) {
    case FieldKind::Text:
        t.kind = Term::Kind::Pattern;
        break;
    case FieldKind::Number:
        if (wildcard)
            t.kind = Term::Kind::Pattern;
        else if (parseNumber(text, t.number))
            t.kind = Term::Kind::Number;
        else
            badNumber(f, text);
        break;
    case FieldKind::Date:
    case FieldKind::DateTime:
        if (wildcard)
            t.kind = Term::Kind::Pattern;
        else if (parseDate(text, t.span))
            t.kind = Term::Kind::Span;
        else
            badDate(f, text);
        break;
    }
    return t;
}

} // namespace

// One compiled criterion. In Value mode anyOf holds the groups; in Range mode the bounds of the
// field's kind are used.
struct RowFilter::Part {
    Field field;
    Mode mode = Mode::Value;
    bool prefixOnly = true;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    bool negate = false;
    std::vector<std::vector<Term>> anyOf;
    // Range bounds, by the field's kind.
    bool hasLow = false;
    bool hasHigh = false;
    double lowNumber = 0, highNumber = 0;
    qint64 lowInstant = 0, highInstant = 0;  // highInstant excluded
    QString lowText, highText;

    bool termMatches(const Term& t, const QVariant& v) const
    {
        switch (t.kind) {
        case Term::Kind::Null:
            // For text fields an empty string also counts as null.
            return isNull(v) || (field.kind == FieldKind::Text && v.toString().isEmpty());
        case Term::Kind::Number: {
            double n = 0;
            return rowNumber(v, n) && std::fabs(n - t.number) <= kTolerance;
        }
        case Term::Kind::Span: {
            qint64 at = 0;
            return rowInstant(v, at) && at >= t.span.from && at < t.span.to;
        }
        case Term::Kind::Pattern:
            // NULL never matches a pattern, not even a lone "%".
            return !isNull(v) && likeMatch(displayText(v, field.kind), t.pattern, prefixOnly, cs);
        }
        return false;
    }

    bool rangeMatches(const QVariant& v) const
    {
        switch (field.kind) {
        case FieldKind::Number: {
            double n = 0;
            return rowNumber(v, n) && (!hasLow || n >= lowNumber - kTolerance) &&
                   (!hasHigh || n <= highNumber + kTolerance);
        }
        case FieldKind::Date:
        case FieldKind::DateTime: {
            qint64 at = 0;
            // highInstant is the end of the typed span, so an end date includes that whole day.
            return rowInstant(v, at) && (!hasLow || at >= lowInstant) && (!hasHigh || at < highInstant);
        }
        case FieldKind::Text:
            break;
        }
        if (isNull(v))
            return false;
        const QString s = v.toString();
        // The upper bound also takes anything that starts with it: a high of "m" accepts "mario",
        // which compares above "m".
        return (!hasLow || s.compare(lowText, cs) >= 0) &&
               (!hasHigh || s.compare(highText, cs) <= 0 || s.startsWith(highText, cs));
    }

    bool matches(const QVariant& v) const
    {
        bool hit = false;
        if (mode == Mode::Range) {
            hit = rangeMatches(v);
        } else {
            for (const auto& group : anyOf) {
                hit = std::all_of(group.begin(), group.end(), [&](const Term& t) { return termMatches(t, v); });
                if (hit)
                    break;
            }
        }
        // The result is flipped when negate is set, so with nonMatching a NULL row that failed
        // every term is accepted.
        return hit != negate;
    }

    // An empty bound leaves that side open. A bound that does not parse throws, and the Part is
    // discarded along with the whole RowFilter.
    void setBound(const QString& typed, bool low)
    {
        const QString text = typed.trimmed();
        if (text.isEmpty())
            return;
        (low ? hasLow : hasHigh) = true;
        switch (field.kind) {
        case FieldKind::Number:
            if (!parseNumber(text, low ? lowNumber : highNumber))
                badNumber(field, text);
            return;
        case FieldKind::Date:
        case FieldKind::DateTime: {
            Span span;
            if (!parseDate(text, span))
                badDate(field, text);
            (low ? lowInstant : highInstant) = low ? span.from : span.to;
            return;
        }
        case FieldKind::Text:
            (low ? lowText : highText) = text;
            return;
        }
    }
};

bool Criterion::isSet() const
{
    // Whitespace alone does not count; a range needs at least one end.
    if (mode == Mode::Range)
        return !rangeStart.trimmed().isEmpty() || !rangeEnd.trimmed().isEmpty();
    return !value.trimmed().isEmpty();
}

// The message is kept both as a QString and as what().
FilterError::FilterError(const QString& field, const QString& message)
    : std::runtime_error(message.toStdString()), field_(field), message_(message)
{
}

RowFilter::RowFilter() = default;

// Unset criteria are skipped. A criterion naming an unknown field, or a value holding only
// operators, throws, so a failed build never replaces the caller's current filter.
RowFilter::RowFilter(const QList<Field>& fields, const QList<Criterion>& criteria)
{
    for (const Criterion& c : criteria) {
        if (!c.isSet())
            continue;
        auto field = std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.name == c.field; });
        if (field == fields.end())
            throw FilterError(c.field, QStringLiteral("El campo «%1» no existe en la lista.").arg(c.field));
        auto part = std::make_shared<Part>();
        part->field = *field;
        part->mode = c.mode;
        part->prefixOnly = c.match == Match::Start;
        part->cs = c.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        part->negate = c.nonMatching;
        if (c.mode == Mode::Range) {
            part->setBound(c.rangeStart, true);
            part->setBound(c.rangeEnd, false);
        } else {
            for (const auto& group : splitExpression(c.value)) {
                std::vector<Term> terms;
                for (const QString& text : group)
                    terms.push_back(makeTerm(*field, text));
                part->anyOf.push_back(std::move(terms));
            }
            if (part->anyOf.empty()) {
                throw FilterError(c.field, QStringLiteral("El valor «%1» del campo «%2» no tiene nada que buscar.")
                                               .arg(c.value.trimmed(), fieldLabel(*field)));
            }
        }
        parts_.push_back(std::move(part));
    }
}

bool RowFilter::accepts(const std::function<QVariant(const QString&)>& valueOf) const
{
    // Every Part must match, so an empty filter accepts every row; valueOf is called once per
    // Part.
    return std::all_of(parts_.begin(), parts_.end(),
                       [&](const auto& p) { return p->matches(valueOf(p->field.name)); });
}

bool RowFilter::accepts(const QVariantMap& row) const
{
    // A missing key reads as an invalid QVariant, which counts as NULL.
    return accepts([&](const QString& name) { return row.value(name); });
}

} // namespace vx::filter
