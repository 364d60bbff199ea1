#include "workstatustab.h"

#include "orderstatements.h"

namespace vx::orders {

WorkStatusTab::WorkStatusTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsEstatusTrabajo"), QStringLiteral("Estatus de Trabajo"))
{
    dsMecanicos2.setTransaction(&editor.transaction());
    dsMecanicos2.setSelectSql(sql::mechanics());
    buildBarOnly(tbEstatusTrabajo, tbSalirEstatus, QStringLiteral("tbSalirEstatus"), EditorExit::Discarded);
}

void WorkStatusTab::reread(const QVariant&)
{
    rereadList(dsMecanicos2);
}

} // namespace vx::orders
