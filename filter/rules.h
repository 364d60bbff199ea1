#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vx::filter {

enum class FieldKind { Text, Number, Date, DateTime };

// A field offered by the filter dialog: the row's column name, the title
// the list shows for it, and how its values compare.
struct Field {
    QString name;
    QString title;
    FieldKind kind = FieldKind::Text;
};

enum class Mode { Value, Range };
enum class Match { Exact, Start };

// What the user asked of one field.
//
// By value: the words "or" and "and" (any case, standing alone) combine
// several values, "and" binding closer than "or"; "null" stands for an
// empty field; "%" matches any run of characters; a value in double quotes
// is taken as typed. Text matches the whole field (Exact) or its start
// (Start). Numbers are compared as numbers within 0.0001 whichever the
// match; a number with "%" is matched as text against the plain number.
// A date ("01.02.2024", also with "/" or "-") covers its whole day and a
// date with a time ("01.02.2024 10:30", "01.02.2024 10:30 PM") its whole
// minute, whichever the match; a date with "%" is matched as text against
// the list's display "dd.mm.yyyy hh:mm AM".
//
// By range: start and end are both included, either may be empty; a date
// end includes its whole day (or minute), and a text end includes every
// text that begins with it ("A" to "C" finds "Carlos").
//
// nonMatching keeps the rows the criterion does not match, empty fields
// among them.
struct Criterion {
    QString field;
    Mode mode = Mode::Value;
    QString value;
    QString rangeStart;
    QString rangeEnd;
    Match match = Match::Start;
    bool caseSensitive = false;
    bool nonMatching = false;

    // Whether the boxes of its mode hold anything but blanks.
    bool isSet() const;
};

// A value that cannot be used with its field, with the Spanish message.
class FilterError : public std::runtime_error {
public:
    FilterError(const QString& field, const QString& message);
    QString field() const { return field_; }
    QString message() const { return message_; }

private:
    QString field_;
    QString message_;
};

// The criteria, checked and prepared once, applied row by row. A row
// passes when it passes every criterion that is set.
class RowFilter {
public:
    RowFilter();  // lets every row pass
    // Throws FilterError for the first criterion whose text cannot be used.
    RowFilter(const QList<Field>& fields, const QList<Criterion>& criteria);

    bool isEmpty() const { return parts_.empty(); }
    // valueOf gives a field's value by name; an invalid QVariant is NULL.
    bool accepts(const std::function<QVariant(const QString& field)>& valueOf) const;
    bool accepts(const QVariantMap& row) const;

    struct Part;

private:
    std::vector<std::shared_ptr<const Part>> parts_;
};

} // namespace vx::filter
