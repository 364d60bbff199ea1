/*
 * Helpers over the Firebird status vector, shared by fb::call and the rest of the data layer. The
 * master and util interfaces are fetched once and reused, and formatStatus renders a status as
 * trimmed text. Three readers walk the raw vector of kind-tagged entries up to isc_arg_end. They
 * pull out the ISC codes, the conflicting transaction's number, and whether the connection itself
 * was lost.
 */
#include "fb.h"

#include <ibase.h>
#include <iberror.h>

namespace vx::data::fb {

Firebird::IMaster* master()
{
    // A function-local static, so the interface is fetched on the first call only, and C++11 makes
    // its initialisation thread-safe.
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
    // A null vector yields no codes. Example: {isc_arg_gds, isc_lock_conflict, isc_arg_string,
    // text, isc_arg_end} gives {isc_lock_conflict}.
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

qint64 concurrentTransaction(const intptr_t* errors)
{
    for (const intptr_t* p = errors; p && *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        // Here p points at the code and p[1] at the kind of its first argument. The value is p[2],
        // or for a counted string p[2] (length) and p[3] (pointer).
        if (kind == isc_arg_gds && *p == isc_concurrent_transaction) {
            // A 64-bit number comes as its decimal text.
            if (p[1] == isc_arg_number)
                return qint64(p[2]);
            if (p[1] == isc_arg_string || p[1] == isc_arg_interpreted)
                return QByteArray(reinterpret_cast<const char*>(p[2])).toLongLong();
            if (p[1] == isc_arg_cstring)
                return QByteArray(reinterpret_cast<const char*>(p[3]), int(p[2])).toLongLong();
        }
        p += kind == isc_arg_cstring ? 2 : 1;
    }
    return 0;
}

bool saysConnectionLost(const Firebird::IStatus* status)
{
    const intptr_t* v = status ? status->getErrors() : nullptr;
    // Walks (kind, value) pairs by index; a counted string occupies three slots, so the index
    // steps by 3 past it.
    for (int i = 0; v && v[i] != isc_arg_end;) {
        if (v[i] == isc_arg_gds) {
            switch (v[i + 1]) {
            case isc_network_error:
            case isc_net_read_err:
            case isc_net_write_err:
            case isc_lost_db_connection:
            case isc_conn_lost:
            case isc_shutdown:
            case isc_shutinprog:
            case isc_att_shutdown:
                return true;
            default:
                break;
            }
        }
        i += v[i] == isc_arg_cstring ? 3 : 2;
    }
    return false;
}

} // namespace vx::data::fb
