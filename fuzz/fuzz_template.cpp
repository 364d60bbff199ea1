// A report template file from anywhere: read, written and read again.
#include "reportengine/template.h"

#include <cstdint>
#include <cstdlib>

using namespace vx::reportengine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray xml(reinterpret_cast<const char*>(data), int(size));
    Report report;
    try {
        report = parseTemplate(xml);
    } catch (const TemplateError&) {
        return 0;
    }
    // What the designer saves of it is a template again, with the same bands.
    Report again;
    try {
        again = parseTemplate(writeTemplate(report));
    } catch (const TemplateError&) {
        std::abort();
    }
    if (again.bands.size() != report.bands.size() || again.queries.size() != report.queries.size())
        std::abort();
    return 0;
}
