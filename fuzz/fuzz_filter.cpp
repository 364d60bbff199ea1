// What a user types into the filter dialog, for every kind of field and
// every mode, applied to a few rows.
#include "filter/rules.h"

#include <QDateTime>
#include <cstdint>

using namespace vx::filter;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t opts = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));

    static const QList<Field> fields = {
        {QStringLiteral("T"), QStringLiteral("Texto"), FieldKind::Text},
        {QStringLiteral("N"), QStringLiteral("Número"), FieldKind::Number},
        {QStringLiteral("D"), QStringLiteral("Fecha"), FieldKind::Date},
        {QStringLiteral("H"), QStringLiteral("Fecha y hora"), FieldKind::DateTime},
    };
    Criterion c;
    c.field = fields[opts & 3].name;
    c.mode = (opts & 4) ? Mode::Range : Mode::Value;
    c.match = (opts & 8) ? Match::Exact : Match::Start;
    c.caseSensitive = opts & 16;
    c.nonMatching = opts & 32;
    // A range takes the text before the first line break as its start.
    const int cut = text.indexOf(QLatin1Char('\n'));
    c.value = text;
    c.rangeStart = cut < 0 ? text : text.left(cut);
    c.rangeEnd = cut < 0 ? QString() : text.mid(cut + 1);

    static const QList<QVariantMap> rows = {
        {{"T", QStringLiteral("Carlos Pérez")}, {"N", 12.5}, {"D", QDate(2024, 2, 1)},
         {"H", QDateTime(QDate(2024, 2, 1), QTime(10, 30))}},
        {{"T", QString()}, {"N", QVariant()}, {"D", QVariant()}, {"H", QVariant()}},
        {{"T", QStringLiteral("%\"or\"")}, {"N", -0.00005}, {"D", QDate(1, 1, 1)},
         {"H", QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))}},
    };
    try {
        const RowFilter f(fields, {c});
        for (const auto& row : rows)
            (void)f.accepts(row);
    } catch (const FilterError&) {
        // a value the field cannot use: the dialog shows the message
    }
    return 0;
}
