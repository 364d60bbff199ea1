#pragma once

#include "ordertab.h"
#include "quotationlines.h"

#include "data/dataset.h"

class QLineEdit;
class QToolBar;
class QToolButton;

namespace vx::grid {
class DataGrid;
class FieldBinder;
}

namespace vx::orders {

// "Cotización": the order's lines priced with quantity, cost and margin, and
// the quotation written from them into Kordalis.
class QuotationTab : public OrderTab {
    Q_OBJECT
public:
    explicit QuotationTab(EditorContext& editor);
    ~QuotationTab() override;

    void reread(const QVariant& orderId) override;
    bool postEdited() override;
    void cancelEdits() override;

    vx::data::DataSet dsArticulosCot{QStringLiteral("dsArticulosCot")};
    vx::data::DataSet dsClavesArtCot{QStringLiteral("dsClavesArtCot")};
    QuotationLines quotation;

    // "Guardar": the line being typed and the order stored and committed.
    bool GuardarClick();
    // "Generar Cotización Kordalis"; true when the quotation was written.
    bool ToolButton5Click();

    QToolBar* tbCotizacion = nullptr;
    QToolButton* tbGuardarCotizacion = nullptr;
    QToolButton* tbGenerarCotizacion = nullptr;
    QToolButton* tbSalirCotizacion = nullptr;
    QLineEdit* dtpFechaCotizacion = nullptr;
    QLineEdit* edFolioCotizacion = nullptr;
    vx::grid::DataGrid* dbgCotizacion = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QVariant orderValue(const QString& field) const;
    void showError(const QString& text);

    vx::grid::FieldBinder* binder_;
};

} // namespace vx::orders
