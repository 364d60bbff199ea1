#include "ordereditor.h"

#include "data/session.h"

namespace vx::orders {

TfmOrdenDeServicio::TfmOrdenDeServicio(data::Session& session, QWidget* parent)
    : QDialog(parent), trWriteOrden(session.IBDatabase1, QStringLiteral("trWriteOrden")), session_(session)
{
    setObjectName(QStringLiteral("fmOrdenDeServicio"));
    setWindowTitle(QStringLiteral("Orden de Servicio"));
    setModal(true);
    dsOrdenesServicios.setTransaction(&trWriteOrden);
    dsOrdenesServicios.setSelectSql(QStringLiteral(
        "SELECT OS.*, D.*,D.EMAIL CORREO, DD.*, GCC.CLAVE_CLIENTE\n"
        "FROM DORVA_ORDENES_SERVICIOS OS\n"
        "LEFT JOIN DIRS_CLIENTES D ON (OS.CLIENTE_ID = D.CLIENTE_ID AND D.ES_DIR_PPAL= 'S')\n"
        "LEFT JOIN LIBRES_CLIENTES DD ON (OS.CLIENTE_ID = DD.CLIENTE_ID)\n"
        "LEFT JOIN GET_CLAVE_CLI(OS.CLIENTE_ID) GCC ON (OS.CLIENTE_ID = GCC.CLIENTE_ID)\n"
        "WHERE OS.ORDEN_SERVICIO_ID = :ORDEN_SERVICIO_ID"));
}

void TfmOrdenDeServicio::prepareOrder(const QVariant& orderId)
{
    trWriteOrden.startIfNeeded();
    dsOrdenesServicios.setParam(QStringLiteral("ORDEN_SERVICIO_ID"), orderId);
    dsOrdenesServicios.reopen();
}

} // namespace vx::orders
