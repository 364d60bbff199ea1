#include "assignmenttab.h"

#include "orderstatements.h"

namespace vx::orders {

AssignmentTab::AssignmentTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsAsignacion"), QStringLiteral("Asignación"))
{
    dsMecanicos.setTransaction(&editor.transaction());
    dsMecanicos.setSelectSql(sql::mechanics());
    buildBarOnly(tbAsignacion, tbSalirAsignacion, QStringLiteral("tbSalirAsignacion"), EditorExit::Discarded);
}

void AssignmentTab::reread(const QVariant&)
{
    rereadList(dsMecanicos);
}

} // namespace vx::orders
