#include "fb.h"

namespace vx::data::fb {

Firebird::IMaster* master()
{
    static Firebird::IMaster* m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* u = master()->getUtilInterface();
    return u;
}

QString formatStatus(const Firebird::IStatus* status)
{
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, const_cast<Firebird::IStatus*>(status));
    return QString::fromUtf8(buffer).trimmed();
}

std::vector<int> statusCodes(const intptr_t* errors)
{
    std::vector<int> codes;
    for (const intptr_t* p = errors; p && *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(int(*p++));
        else if (kind == isc_arg_cstring)
            p += 2;  // length and pointer
        else
            ++p;     // one argument: a string, a number or a warning code
    }
    return codes;
}

} // namespace vx::data::fb
