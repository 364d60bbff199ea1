// A workstation that runs one generation and commits it, for the tests that
// kill it halfway: connects the way a workstation does (ASESOR with the
// host's role) and waits as long as a row it must write is held.
//
//   host_generation_child cotizacion|compras <database> <order id>
#include "orders/host/generacotizacion.h"
#include "orders/host/generaordenescompra.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/transaction.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace vx;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "uso: host_generation_child cotizacion|compras <base> <orden>\n");
        return 2;
    }
    try {
        data::Database db(QStringLiteral("IBDatabase1"));
        db.setDatabaseName(args.at(2));
        db.addParam(QStringLiteral("user_name=ASESOR"));
        db.addParam(QStringLiteral("password=asesor"));
        db.addParam(QStringLiteral("sql_role_name=USUARIO_KORDALIS"));
        db.open();
        data::Transaction tr(db, QStringLiteral("trWriteOrden"));
        tr.setLockTimeout(300);  // held by the test until it kills this process
        tr.start();
        const int order = args.at(3).toInt();
        bool ok = false;
        if (args.at(1) == QLatin1String("cotizacion")) {
            ok = orders::host::GeneraCotizacion(tr).run({order, 102, 2, 401}).ok();
        } else {
            ok = orders::host::GeneraOrdenesCompra(tr)
                     .run({order, QStringLiteral("000000001")}, [](const QString&) { return true; })
                     .host.ok();
        }
        if (!ok)
            return 1;
        tr.commit();
        return 0;
    } catch (const data::DbError& e) {
        std::fprintf(stderr, "%s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
}
