/*
 * Parameterized tests for the two folio helpers: hostFolio builds a folio from a series and a
 * number, and FormateaFolio turns a short typed folio into the host's form. The cases expect that
 * "@" means no series, a series of up to three characters is kept as written and followed by the
 * number zero-padded to nine characters in all, four characters yield the series alone and an
 * empty series yields empty text. For FormateaFolio, a letter prefix is upper-cased and padded the
 * same way, while four letters, empty text or all zeros give nothing.
 */
#include "orders/host/hostfolio.h"

#include "qtprint.h"

#include <gtest/gtest.h>

using vx::orders::host::FormateaFolio;
using vx::orders::host::hostFolio;

namespace {

// One hostFolio case: name becomes the test's suffix, serie and number are the inputs, and folio
// is the exact text expected.
struct FolioCase {
    const char* name;
    const char* serie;
    qint64 number;
    const char* folio;
};

// Prints a case by its name, so a failing test shows the case name rather than the struct's raw
// bytes.
void PrintTo(const FolioCase& c, std::ostream* os) { *os << c.name; }

class HostFolioRule : public ::testing::TestWithParam<FolioCase> {};

TEST_P(HostFolioRule, SeriesAndNumberMakeTheFolio)
{
    const FolioCase& c = GetParam();
    EXPECT_EQ(hostFolio(QString::fromUtf8(c.serie), c.number), QString::fromUtf8(c.folio));
}

// The last argument names each instance after its case, so every name in the table must be unique
// and a valid test identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostFolioRule,
    ::testing::Values(FolioCase{"AtSignMeansNoSeries", "@", 57, "000000057"},
                      FolioCase{"OneLetter", "A", 57, "A00000057"},
                      FolioCase{"TwoLetters", "AB", 57, "AB0000057"},
                      FolioCase{"ThreeLetters", "ABC", 57, "ABC000057"},
                      FolioCase{"FourLettersAreTheFolioAlone", "ABCD", 57, "ABCD"},
                      FolioCase{"EmptySeriesIsTheEmptyText", "", 57, ""},
                      FolioCase{"SeriesKeptAsConfigured", "ab", 3, "ab0000003"},
                      FolioCase{"BlanksKept", "A ", 3, "A 0000003"},
                      FolioCase{"NoCounterRowGivesZero", "A", 0, "A00000000"},
                      FolioCase{"WideNumberWrittenWhole", "ABC", 12345678, "ABC12345678"}),
    [](const auto& info) { return std::string(info.param.name); });

// One FormateaFolio case: the short text as typed and the host form expected, both UTF-8.
struct FormatCase {
    const char* name;
    const char* in;
    const char* out;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class FormateaFolioCases : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormateaFolioCases, ShortFormBecomesTheHostForm)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormateaFolio(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
}

// "A00000057" shows the host form passes through unchanged. "ß12" shows an upper-cased letter that
// would become longer keeps its single-character width.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormateaFolioCases,
    ::testing::Values(FormatCase{"LowerCasePrefix", "a12", "A00000012"}, FormatCase{"ThreeLetters", "ABC7", "ABC000007"},
                      FormatCase{"DigitsOnly", "123", "000000123"}, FormatCase{"TwoLetters", "oc5", "OC0000005"},
                      FormatCase{"FourLettersGiveNothing", "ABCD1", ""}, FormatCase{"EmptyText", "", ""},
                      FormatCase{"AllZerosGiveNothing", "000000000", ""},
                      FormatCase{"AlreadyInHostForm", "A00000057", "A00000057"},
                      FormatCase{"LongerRestKeptWhole", "A123456789", "A123456789"},
                      FormatCase{"ALetterThatUpperCasesLongerKeepsItsWidth", "ß12", "ß00000012"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
