/*
 * Tests RowFilter's rules one criterion at a time. Each RuleCase builds a filter from
 * orderFields() and a single criterion, feeds it a row map holding only that field's value, and
 * compares accepts() with the expected verdict. The suites cover text matching, numbers with
 * tolerance, dates and times, and text ranges. Further tests show that every criterion must pass,
 * that blank criteria are dropped, and that unusable values make the RowFilter constructor throw a
 * FilterError naming the field.
 */
#include "orderfields.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace vx::filter;

namespace {

// Builds a timestamp the way a row would hold it. The time defaults to midnight.
QVariant at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Start match is this helper's default; every other setting keeps the default of Criterion.
Criterion byValue(const char* field, const char* value, Match match = Match::Start)
{
    Criterion c;
    c.field = QString::fromUtf8(field);
    c.value = QString::fromUtf8(value);
    c.match = match;
    return c;
}

Criterion byRange(const char* field, const char* start, const char* end)
{
    Criterion c;
    c.field = QString::fromUtf8(field);
    c.mode = Mode::Range;
    c.rangeStart = QString::fromUtf8(start);
    c.rangeEnd = QString::fromUtf8(end);
    return c;
}

// caseSensitive and negated take the criterion by value and return a changed copy, so cases can
// wrap them around byValue or byRange inline.
Criterion caseSensitive(Criterion c)
{
    c.caseSensitive = true;
    return c;
}

Criterion negated(Criterion c)
{
    c.nonMatching = true;
    return c;
}

struct RuleCase {
    const char* name;
    Criterion criterion;
    QVariant value;  // the row's value of the criterion's field
    bool passes;
};

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, DecidesWhetherTheRowPasses)
{
    const RuleCase& c = GetParam();
    // The field list supplies each field's kind, so the same typed text is compared as a number, a
    // date or text depending on the column.
    const RowFilter filter(orderFields(), {c.criterion});
    EXPECT_EQ(filter.accepts(QVariantMap{{c.criterion.field, c.value}}), c.passes);
}

// An invalid QVariant stands for a NULL column value.
const QVariant kNull;

// In andBindsCloserThanOr, "cerrado or tra and %jo" reads as cerrado or (tra and %jo), and TRABAJO
// starts with "tra" and contains "jo", so it passes. Quotes make "null" and "or" literal text.
// "ortiz" is not split into the operator "or".
INSTANTIATE_TEST_SUITE_P(
    Text, Rule,
    ::testing::Values(
        RuleCase{"startIsTheDefault", byValue("CLIENTE", "jua"), "Juan Pérez", true},
        RuleCase{"startDoesNotSearchInside", byValue("CLIENTE", "pérez"), "Juan Pérez", false},
        RuleCase{"exactWantsTheWholeField", byValue("CLIENTE", "jua", Match::Exact), "Juan Pérez", false},
        RuleCase{"exactIgnoresCaseByDefault", byValue("CLIENTE", "JUAN PÉREZ", Match::Exact), "Juan Pérez", true},
        RuleCase{"caseSensitiveRefuses", caseSensitive(byValue("CLIENTE", "jua")), "Juan", false},
        RuleCase{"caseSensitiveAccepts", caseSensitive(byValue("CLIENTE", "Jua")), "Juan", true},
        RuleCase{"negationDropsMatches", negated(byValue("CLIENTE", "jua")), "Juan", false},
        RuleCase{"negationKeepsOthers", negated(byValue("CLIENTE", "jua")), "Pedro", true},
        RuleCase{"negationKeepsEmptyFields", negated(byValue("CLIENTE", "jua")), kNull, true},
        RuleCase{"orEitherValue", byValue("CLIENTE", "pedro or juan"), "Juan Pérez", true},
        RuleCase{"orNeitherValue", byValue("CLIENTE", "pedro OR juan"), "María", false},
        RuleCase{"andBothValues", byValue("CLIENTE", "%pérez and juan%", Match::Exact), "Juan Pérez", true},
        RuleCase{"andOnlyOne", byValue("CLIENTE", "%pérez and juan%", Match::Exact), "Juan López", false},
        RuleCase{"andBindsCloserThanOr", byValue("ESTATUS", "cerrado or tra and %jo"), "TRABAJO", true},
        RuleCase{"nullFindsNull", byValue("PLACAS", "null"), kNull, true},
        RuleCase{"nullFindsEmptyText", byValue("PLACAS", "NULL"), "", true},
        RuleCase{"nullSkipsFilled", byValue("PLACAS", "null"), "ABC-123", false},
        RuleCase{"nullOrValue", byValue("PLACAS", "null or abc"), kNull, true},
        RuleCase{"valueNeverFindsNull", byValue("PLACAS", "abc"), kNull, false},
        RuleCase{"wildcardAtStartSearchesInside", byValue("CLIENTE", "%pér"), "Juan Pérez", true},
        RuleCase{"wildcardExactEnds", byValue("CLIENTE", "j%z", Match::Exact), "Juan Pérez", true},
        RuleCase{"wildcardExactMustReachTheEnd", byValue("CLIENTE", "j%p", Match::Exact), "Juan Pérez", false},
        RuleCase{"quotedNullIsText", byValue("OBSERVACIONES", "\"null\""), "null pointer", true},
        RuleCase{"quotedNullSkipsNull", byValue("OBSERVACIONES", "\"null\""), kNull, false},
        RuleCase{"quotedKeepsTheWordOr", byValue("COLOR", "\"rojo or azul\"", Match::Exact), "Rojo or Azul", true},
        RuleCase{"wordsThatBeginLikeOperators", byValue("CLIENTE", "ortiz"), "Ortiz Andrade", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Numbers compare equal within a tolerance: 12.00009 matches 12.0 but 12.0002 does not, and range
// bounds get the same slack (20.00005 is inside, 20.001 is not). A wildcard matches the number's
// digits from the start, so "12%" takes 1203 but not 312. A blank range end leaves only the start
// bound.
INSTANTIATE_TEST_SUITE_P(
    Numbers, Rule,
    ::testing::Values(
        RuleCase{"equalNumber", byValue("FOLIO", "12"), 12, true},
        RuleCase{"startDoesNotApplyToNumbers", byValue("FOLIO", "12"), 120, false},
        RuleCase{"withinTolerance", byValue("FOLIO", "12.00009"), 12.0, true},
        RuleCase{"beyondTolerance", byValue("FOLIO", "12.0002"), 12.0, false},
        RuleCase{"groupedThousands", byValue("FOLIO", "1,234.5"), 1234.5, true},
        RuleCase{"wildcardMatchesDigits", byValue("FOLIO", "12%"), 1203, true},
        RuleCase{"wildcardStillAnchored", byValue("FOLIO", "12%"), 312, false},
        RuleCase{"orNumbers", byValue("FOLIO", "12 or 15"), 15, true},
        RuleCase{"nullNumber", byValue("FOLIO", "null"), kNull, true},
        RuleCase{"rangeEndWithinTolerance", byRange("FOLIO", "10", "20"), 20.00005, true},
        RuleCase{"rangeEndBeyondTolerance", byRange("FOLIO", "10", "20"), 20.001, false},
        RuleCase{"rangeStartWithinTolerance", byRange("FOLIO", "10", "20"), 9.99995, true},
        RuleCase{"rangeSkipsNull", byRange("FOLIO", "10", "20"), kNull, false},
        RuleCase{"rangeWithoutStart", byRange("FOLIO", "", "5"), -3, true},
        RuleCase{"rangeWithoutEnd", byRange("FOLIO", "5", " "), 4, false},
        RuleCase{"negatedRangeKeepsNull", negated(byRange("FOLIO", "10", "20")), kNull, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A date alone covers its whole day, and a date with a time covers its whole minute, in both value
// and range modes. A wildcard is matched against the displayed form instead, which includes AM/PM,
// so "%PM" finds 13:00. "12:05 am" means 00:05.
INSTANTIATE_TEST_SUITE_P(
    Dates, Rule,
    ::testing::Values(
        RuleCase{"dateCoversItsDay", byValue("FECHA_HORA_RECEPCION", "01.02.2024"), at(2024, 2, 1, 23, 59), true},
        RuleCase{"dateEndsWithItsDay", byValue("FECHA_HORA_RECEPCION", "01.02.2024"), at(2024, 2, 2), false},
        RuleCase{"exactDateCoversItsDayToo", byValue("FECHA_HORA_RECEPCION", "01.02.2024", Match::Exact),
                 at(2024, 2, 1, 15), true},
        RuleCase{"timeCoversItsMinute", byValue("FECHA_HORA_RECEPCION", "01.02.2024 10:30"),
                 at(2024, 2, 1, 10, 30, 45), true},
        RuleCase{"timeEndsWithItsMinute", byValue("FECHA_HORA_RECEPCION", "01.02.2024 10:30"),
                 at(2024, 2, 1, 10, 31), false},
        RuleCase{"timeAsShownInTheList", byValue("FECHA_HORA_RECEPCION", "01.02.2024 10:30 PM"),
                 at(2024, 2, 1, 22, 30), true},
        RuleCase{"midnightAm", byValue("FECHA_HORA_RECEPCION", "01.02.2024 12:05 am"), at(2024, 2, 1, 0, 5), true},
        RuleCase{"slashesAndShortDayMonth", byValue("FECHA_HORA_RECEPCION", "1/2/2024"), at(2024, 2, 1, 8), true},
        RuleCase{"wildcardOnTheDisplay", byValue("FECHA_HORA_RECEPCION", "%.02.2024%"), at(2024, 2, 15, 9), true},
        RuleCase{"wildcardOnTheDisplayMisses", byValue("FECHA_HORA_RECEPCION", "%.02.2024%"), at(2024, 3, 15), false},
        RuleCase{"wildcardSeesAmPm", byValue("FECHA_HORA_RECEPCION", "%PM"), at(2024, 3, 15, 13), true},
        RuleCase{"plainDateValue", byValue("FECHA_HORA_RECEPCION", "01.02.2024"), QDate(2024, 2, 1), true},
        RuleCase{"rangeIncludesTheLastDay", byRange("FECHA_HORA_RECEPCION", "01.02.2024", "05.02.2024"),
                 at(2024, 2, 5, 23), true},
        RuleCase{"rangeStopsAfterTheLastDay", byRange("FECHA_HORA_RECEPCION", "01.02.2024", "05.02.2024"),
                 at(2024, 2, 6), false},
        RuleCase{"rangeStartsWithTheFirstDay", byRange("FECHA_HORA_RECEPCION", "01.02.2024", "05.02.2024"),
                 at(2024, 1, 31, 23, 59), false},
        RuleCase{"rangeToAMinute", byRange("FECHA_HORA_RECEPCION", "", "05.02.2024 12:00"),
                 at(2024, 2, 5, 12, 0, 30), true},
        RuleCase{"rangeToAMinuteStops", byRange("FECHA_HORA_RECEPCION", "", "05.02.2024 12:00"),
                 at(2024, 2, 5, 12, 1), false}),
    [](const auto& info) { return std::string(info.param.name); });

// A range end includes any text that begins with it, so "Carlos" lies within A to C but "Daniel"
// does not. With case sensitivity, "Bruno" falls before "b", so it is out of range.
INSTANTIATE_TEST_SUITE_P(
    TextRanges, Rule,
    ::testing::Values(
        RuleCase{"endIncludesWhatBeginsWithIt", byRange("CLIENTE", "A", "C"), "Carlos", true},
        RuleCase{"pastTheEnd", byRange("CLIENTE", "A", "C"), "Daniel", false},
        RuleCase{"ignoresCaseByDefault", byRange("CLIENTE", "a", "c"), "Bruno", true},
        RuleCase{"caseSensitiveRange", caseSensitive(byRange("CLIENTE", "b", "z")), "Bruno", false},
        RuleCase{"negatedRange", negated(byRange("CLIENTE", "A", "C")), "Daniel", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Criteria combine with AND: failing either one rejects the row.
TEST(RowFilter, ARowMustPassEveryCriterion)
{
    const RowFilter filter(orderFields(), {byValue("CLIENTE", "juan"), byRange("FOLIO", "1", "10")});
    EXPECT_TRUE(filter.accepts(QVariantMap{{"CLIENTE", "Juan"}, {"FOLIO", 5}}));
    EXPECT_FALSE(filter.accepts(QVariantMap{{"CLIENTE", "Juan"}, {"FOLIO", 11}}));
    EXPECT_FALSE(filter.accepts(QVariantMap{{"CLIENTE", "Pedro"}, {"FOLIO", 5}}));
}

TEST(RowFilter, CriteriaLeftBlankAreIgnored)
{
    // A value of only spaces and a range with both bounds empty count as no criterion, so the
    // filter is empty and accepts any row.
    const RowFilter filter(orderFields(), {byValue("CLIENTE", "   "), byRange("FOLIO", "", "")});
    EXPECT_TRUE(filter.isEmpty());
    EXPECT_TRUE(filter.accepts(QVariantMap{{"CLIENTE", "Juan"}}));
}

struct BadCase {
    const char* name;
    Criterion criterion;
    const char* message;
};

class BadValue : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadValue, IsRefusedWithAClearMessage)
{
    const BadCase& c = GetParam();
    try {
        // The constructor validates on its own, so building the filter is enough to raise the
        // error. The valid first criterion shows that the error names the bad criterion's field.
        RowFilter(orderFields(), {byValue("CLIENTE", "juan"), c.criterion});
        FAIL() << "no error";
    } catch (const FilterError& e) {
        EXPECT_EQ(e.field(), c.criterion.field);
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
}

// Each bad part is quoted alone: from "12 or doce" only "doce" is named, and a value holding only
// an operator is reported as "or".
INSTANTIATE_TEST_SUITE_P(
    Values, BadValue,
    ::testing::Values(
        BadCase{"decimalComma", byValue("FOLIO", "12,5"), "«12,5» no es un número válido para el campo «Folio»."},
        BadCase{"wordForNumber", byValue("FOLIO", "12 or doce"), "«doce» no es un número válido para el campo «Folio»."},
        BadCase{"rangeBound", byRange("FOLIO", "1", "x"), "«x» no es un número válido para el campo «Folio»."},
        BadCase{"impossibleDate", byValue("FECHA_HORA_RECEPCION", "31.02.2024"),
                "«31.02.2024» no es una fecha válida para el campo «Fecha». Escríbala como dd.mm.aaaa, "
                "con hh:mm si busca una hora, o use % como comodín."},
        BadCase{"partialDate", byValue("FECHA_HORA_RECEPCION", "01.02"),
                "«01.02» no es una fecha válida para el campo «Fecha». Escríbala como dd.mm.aaaa, "
                "con hh:mm si busca una hora, o use % como comodín."},
        BadCase{"onlyOperators", byValue("CLIENTE", " or "),
                "El valor «or» del campo «Cliente» no tiene nada que buscar."}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
