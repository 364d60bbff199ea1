// Formatting values by any pattern and reading any text as a number, a date
// or a time.
#include "data/formats.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace vx::data;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double number = 0;
    if (size >= sizeof number) {
        std::memcpy(&number, data, sizeof number);
        data += sizeof number;
        size -= sizeof number;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));

    // The text read as every kind of value.
    double n = 0;
    if (parseNumber(text, n) && std::isnan(n))
        std::abort();
    DateTimeText dt;
    if (parseDateTimeText(text, dt) && !dt.date.isValid())
        std::abort();
    (void)parseDate(text);
    (void)parseDateTime(text);
    (void)parseTime(text);
    for (int scale : {0, 2, 4, 6}) {
        qint64 scaled = 0;
        (void)toScaledInteger(QVariant(text), scale, scaled);
        (void)toScaledInteger(QVariant(number), scale, scaled);
    }

    // The text used as a pattern, for a number, a date and a plain value.
    (void)formatNumber(number, text);
    (void)formatDateTime(QVariant(QDateTime(QDate(2024, 2, 29), QTime(23, 59))), text);
    (void)formatValue(QVariant(number), text);
    (void)formatValue(QVariant(text), text);

    // What is shown by the usual patterns reads back as the same number.
    if (std::isfinite(number) && std::fabs(number) < 1e12) {
        const QString shown = formatNumber(number, QStringLiteral("#,##0.00"));
        double back = 0;
        if (!parseNumber(shown, back) || std::fabs(back - number) > 0.0051)
            std::abort();
    }
    return 0;
}
