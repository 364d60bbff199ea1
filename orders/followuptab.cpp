#include "followuptab.h"

namespace vx::orders {

FollowUpTab::FollowUpTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsSeguimiento"), QStringLiteral("Seguimiento"))
{
    buildBarOnly(tbSeguimiento, tbSalirSeguimiento, QStringLiteral("tbSalirSeguimiento"), EditorExit::KeepTransaction);
}

} // namespace vx::orders
