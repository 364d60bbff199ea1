#pragma once

#include "database.h"
#include "transaction.h"

#include <QString>

namespace vx::data {

// The company connection every window works on, its main transaction and
// who logged in. The login fills it; the windows share it.
struct Session {
    Database IBDatabase1{QStringLiteral("IBDatabase1")};
    // Open from login to exit and only read in (the list, the customer
    // lists, the checks): read-only, so that it never holds back the
    // server's garbage collection for Kordalis.
    Transaction trTrans{IBDatabase1, QStringLiteral("trTrans")};
    Session() { trTrans.setReadOnly(true); }
    QString userName;     // as typed at the login
    QString company;      // short name of the open company

    // The administrator account: connects without a role, sees every company.
    static bool isSysdba(const QString& user) { return user.toUpper() == QLatin1String("SYSDBA"); }
    bool isSysdba() const { return isSysdba(userName); }
};

} // namespace vx::data
