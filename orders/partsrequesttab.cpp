#include "partsrequesttab.h"

#include "orderstatements.h"

namespace vx::orders {

PartsRequestTab::PartsRequestTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsSolicitudPiezas"), QStringLiteral("Solicitud de piezas"))
{
    dsProveedores.setTransaction(&editor.transaction());
    dsProveedores.setSelectSql(sql::suppliers());
    buildBarOnly(tbSolicitudPiezas, ToolButton7, QStringLiteral("ToolButton7"), EditorExit::Discarded);
}

void PartsRequestTab::reread(const QVariant&)
{
    rereadList(dsProveedores);
}

} // namespace vx::orders
