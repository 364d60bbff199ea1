// The folio helpers: any series and number, any folio typed in short form.
#include "orders/host/hostfolio.h"

#include <cstdint>
#include <cstring>
#include <cstdlib>

using namespace vx::orders::host;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qint64 number = 0;
    if (size >= sizeof number) {
        std::memcpy(&number, data, sizeof number);
        data += sizeof number;
        size -= sizeof number;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));

    const QString folio = hostFolio(text, number);
    if (folio.isEmpty() && !text.isEmpty() && text != QLatin1String("@"))
        std::abort();  // a series always leaves something written

    const QString host = FormateaFolio(text);
    // The host form is nine characters or nothing, and it is its own host form.
    if (!host.isEmpty() && FormateaFolio(host) != host)
        std::abort();
    return 0;
}
