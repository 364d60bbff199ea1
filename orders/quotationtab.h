#pragma once

#include "ordertab.h"

#include "data/dataset.h"

class QToolBar;
class QToolButton;

namespace vx::orders {

// "Cotización": the quotation lines and the host quotation.
class QuotationTab : public OrderTab {
    Q_OBJECT
public:
    explicit QuotationTab(EditorContext& editor);

    void reread(const QVariant& orderId) override;

    vx::data::DataSet dsArticulosCot{QStringLiteral("dsArticulosCot")};
    vx::data::DataSet dsClavesArtCot{QStringLiteral("dsClavesArtCot")};

    QToolBar* tbCotizacion = nullptr;
    QToolButton* tbSalirCotizacion = nullptr;
};

} // namespace vx::orders
