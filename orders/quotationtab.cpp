#include "quotationtab.h"

#include "orderstatements.h"

namespace vx::orders {

QuotationTab::QuotationTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsCotizacion"), QStringLiteral("Cotización"))
{
    dsArticulosCot.setTransaction(&editor.transaction());
    dsArticulosCot.setSelectSql(sql::articlesByName());
    dsClavesArtCot.setTransaction(&editor.transaction());
    dsClavesArtCot.setSelectSql(sql::articleKeys());
    buildBarOnly(tbCotizacion, tbSalirCotizacion, QStringLiteral("tbSalirCotizacion"), EditorExit::Discarded);
}

void QuotationTab::reread(const QVariant&)
{
    rereadList(dsArticulosCot);
    rereadList(dsClavesArtCot);
}

} // namespace vx::orders
