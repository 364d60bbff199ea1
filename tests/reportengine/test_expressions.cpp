// Texts with expressions as templates write them: values, formats, functions
// and the mistakes a person makes typing them.
#include "reportengine/expression.h"

#include "qtprint.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>
#include <map>

using namespace vx::reportengine;

namespace {

// Report variables and one row of a query "Orden".
class Values : public ExpressionContext {
public:
    // With no dataset the name is a report variable, otherwise a field of the row. The name is
    // upper-cased first, so Taller matches TALLER. A row field counts as found only for the
    // dataset Orden, in any case.
    QVariant lookup(const QString& dataset, const QString& name, bool* found) override
    {
        const auto& m = dataset.isEmpty() ? vars : row;
        auto it = m.find(name.toUpper());
        *found = it != m.end() && (dataset.isEmpty() || dataset.compare(QLatin1String("Orden"), Qt::CaseInsensitive) == 0);
        // An unknown name leaves found false; render turns that into an error, as the last test
        // shows.
        return *found ? it->second : QVariant();
    }
    // No case here uses a group total.
    QVariant aggregate(int) override { return {}; }

    // Keys are upper case because lookup upper-cases the name before searching.
    std::map<QString, QVariant> vars{{QStringLiteral("DOCTOID"), 70001}, {QStringLiteral("TALLER"), QStringLiteral("Taller Ñandú")}};
    std::map<QString, QVariant> row{
        {QStringLiteral("FOLIO"), qlonglong(4321)},
        {QStringLiteral("IMPORTE"), 12345.5},
        {QStringLiteral("FECHA"), QDate(2026, 3, 2)},
        {QStringLiteral("RECEPCION"), QDateTime(QDate(2026, 3, 2), QTime(15, 5))},
        {QStringLiteral("TIEMPO"), QTime(1, 30)},
        {QStringLiteral("REVISION"), QStringLiteral("S")},
        {QStringLiteral("COLOR"), QVariant()},
    };
};

struct TextCase {
    const char* name;
    const char* text;
    const char* format;
    const char* expected;
};

// Names the case in test output instead of its raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

// Each case gives the text, the format for the values in it, and the output. A number format
// leaves dates alone. Folio 4321 + 1 gives 4322, and 12345.5 * 2 gives 24691. + with a string
// joins text. A ] inside quotes does not close the expression, and [[ writes a literal bracket.
const TextCase kTexts[] = {
    {"literal", "Forma de recepción", "", "Forma de recepción"},
    {"field", "Folio: [Orden.FOLIO]", "", "Folio: 4321"},
    {"variable", "[Taller]", "", "Taller Ñandú"},
    {"amount_with_format", "[Orden.IMPORTE]", "#,##0.00", "12,345.50"},
    {"date_default", "[Orden.FECHA]", "", "02.03.2026"},
    {"timestamp_format", "[Orden.RECEPCION]", "dd.mm.yyyy hh:mm AMPM", "02.03.2026 03:05 p.m."},
    {"time_format", "[Orden.TIEMPO]", "hh:mm", "01:30"},
    {"number_format_leaves_dates", "[Orden.FECHA] [Orden.IMPORTE]", "#,##0.00", "02.03.2026 12,345.50"},
    {"null_is_empty", "Color: [Orden.COLOR].", "", "Color: ."},
    {"arithmetic", "[Orden.FOLIO + 1] [Orden.IMPORTE * 2]", "", "4322 24691"},
    {"concatenation", "[Orden.FOLIO + '-' + Taller]", "", "4321-Taller Ñandú"},
    {"iif", "[IIF(Orden.REVISION = 'S', 'Revisado', 'Pendiente')]", "", "Revisado"},
    {"fmt_function", "[FMT(Orden.IMPORTE, '#,##0.0')]", "", "12,345.5"},
    {"upper", "[UPPER(Taller)]", "", "TALLER ÑANDÚ"},
    {"quoted_bracket_inside_string", "[IIF(1 = 1, 'a]b', 'c')]", "", "a]b"},
    {"double_bracket_is_literal", "[[Orden.FOLIO]", "", "[Orden.FOLIO]"},
};

class TextTemplates : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextTemplates, RenderAsWritten)
{
    const TextCase& c = GetParam();
    Values v;
    // Compiled once, then rendered with the case's format.
    const TextTemplate t = TextTemplate::compile(QString::fromUtf8(c.text));
    EXPECT_EQ(t.render(v, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Expressions, TextTemplates, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadCase {
    const char* name;
    const char* text;
    const char* reasonHas;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The unclosed string runs on to the end of the text, so it is reported as a missing "]". SUM is
// refused in a plain text template.
const BadCase kBad[] = {
    {"unclosed_bracket", "Folio: [Orden.FOLIO", "falta \"]\""},
    {"unclosed_string", "[IIF(1 = 1, 'a, 'b')", "falta \"]\""},
    {"unknown_function", "[CONCATENA(Taller)]", "función desconocida"},
    {"missing_operand", "[Orden.FOLIO +]", "falta un valor"},
    {"aggregate_outside_footer", "[SUM(Orden.IMPORTE)]", "sólo puede usarse"},
};

class BadTexts : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadTexts, AreRefusedWithAReason)
{
    const BadCase& c = GetParam();
    try {
        TextTemplate::compile(QString::fromUtf8(c.text));
        FAIL() << "compiled: " << c.text;
    } catch (const ExpressionError& e) {
        // Only part of the reason must match, so the wording around it may change.
        EXPECT_TRUE(e.reason.contains(QString::fromUtf8(c.reasonHas))) << e.reason.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Expressions, BadTexts, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Expressions, AnUnknownFieldIsAnErrorNotAnEmptyText)
{
    Values v;
    // An unknown field compiles and fails only when rendered, so a typo in a template is not
    // printed as empty text.
    const TextTemplate t = TextTemplate::compile(QStringLiteral("[Orden.PLAQUITAS]"));
    EXPECT_THROW(t.render(v, QString()), ExpressionError);
}

} // namespace
