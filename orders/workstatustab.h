#pragma once

#include "ordertab.h"
#include "workstatuslines.h"

#include "data/dataset.h"

class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

namespace vx::grid {
class DataGrid;
class FieldBinder;
}

namespace vx::orders {

// "Estatus de Trabajo": mechanics per line, finished lines, the remaining time and the closing.
class WorkStatusTab : public OrderTab {
    Q_OBJECT
public:
    explicit WorkStatusTab(EditorContext& editor);
    ~WorkStatusTab() override;

    void reread(const QVariant& orderId) override;
    bool beforeOrderPost(data::DataSet& order) override;
    bool postEdited() override;
    void cancelEdits() override;

    vx::data::DataSet dsMecanicos2{QStringLiteral("dsMecanicos2")};
    WorkStatusLines lines;

    // The save button: the order and the line being edited posted, the
    // remaining time stored, committed and everything read again.
    bool workStatusSave();
    // "Cerrar la Orden de Servicio", after its question; true when the
    // order was closed (the window then closes).
    bool closeOrder();
    // Both footers, the open times read again.
    void footerRefresh();

    QToolBar* tbEstatusTrabajo;
    QToolButton* ToolButton8;  // save, the icon alone
    QToolButton* tbCerrarOrden;
    QToolButton* tbSalirEstatus;
    QLineEdit* dtpFechaCierre;
    vx::grid::DataGrid* dbgEstatus;
    QPlainTextEdit* memRecomendaciones;

protected:
    // The footers are drawn again whenever the tab comes into view.
    void showEvent(QShowEvent* event) override;

private:
    bool postLine();
    void showError(const QString& text);

    data::DataSet& order_;
    vx::grid::FieldBinder* binder_;
};

} // namespace vx::orders
