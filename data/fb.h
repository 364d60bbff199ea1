#pragma once
// Private helpers over the Firebird OO API, shared by the data layer's sources.

#include "dberror.h"

#include <firebird/Interface.h>
#include <QString>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx::data::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
QString formatStatus(const Firebird::IStatus* status);
// The ISC codes of a status vector, skipping their arguments.
std::vector<int> statusCodes(const intptr_t* errors);
// The number that follows isc_concurrent_transaction, 0 when there is none.
qint64 concurrentTransaction(const intptr_t* errors);
// The status says the connection itself is gone (network, server shut down).
bool saysConnectionLost(const Firebird::IStatus* status);

// While alive, failures are those of opening a connection: a server that
// cannot be reached then is a connect error, not a lost connection.
class Attaching {
public:
    Attaching() { ++depth_; }
    ~Attaching() { --depth_; }
    Attaching(const Attaching&) = delete;
    Attaching& operator=(const Attaching&) = delete;
    static bool active() { return depth_ > 0; }

private:
    static inline thread_local int depth_ = 0;  // workstations may connect from several threads
};

// Runs f(ThrowStatusWrapper*) and turns a Firebird failure into DbError with
// the full message text.
template <class F>
auto call(F&& f) -> decltype(f(static_cast<Firebird::ThrowStatusWrapper*>(nullptr)))
{
    Firebird::ThrowStatusWrapper status(master()->getStatus());
    try {
        if constexpr (std::is_void_v<decltype(f(&status))>) {
            f(&status);
            status.dispose();
        } else {
            auto result = f(&status);
            status.dispose();
            return result;
        }
    } catch (const Firebird::FbException& e) {
        const Firebird::IStatus* s = e.getStatus();
        const intptr_t* errors = s->getErrors();
        int code = (errors && errors[0] == isc_arg_gds) ? int(errors[1]) : 0;
        QString text = formatStatus(s);
        std::vector<int> codes = statusCodes(errors);
        const qint64 holder = concurrentTransaction(errors);
        const bool lost = !Attaching::active() && saysConnectionLost(s);
        status.dispose();
        if (lost) {
            connectionLoss::notice(text);
            throw DbError(connectionLostText(text), code, std::move(codes), holder, true);
        }
        throw DbError(text, code, std::move(codes), holder);
    }
}

// Releases a Firebird interface without letting a failure escape a destructor.
template <class T>
void release(T*& p)
{
    if (p) {
        p->release();
        p = nullptr;
    }
}

} // namespace vx::data::fb
