#pragma once

#include "ordertab.h"

#include "data/dataset.h"

class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

namespace vx::grid {
class FieldBinder;
class LookupEdit;
}

namespace vx::orders {

// "Asignación": the order stamped and given to a mechanic.
class AssignmentTab : public OrderTab {
    Q_OBJECT
public:
    explicit AssignmentTab(EditorContext& editor);

    void reread(const QVariant& orderId) override;
    bool beforeOrderPost(data::DataSet& order) override;

    vx::data::DataSet dsMecanicos{QStringLiteral("dsMecanicos")};

    // "Modificar asignación": the assignment time is now, posted, not committed.
    void assignmentStamp();
    // "Guardar y salir": refused with "Falta datos por asignar." without a
    // stamp or a mechanic; true when the order was saved (the window then closes).
    bool assignmentSave();

    QToolBar* tbAsignacion;
    QToolButton* tbGuardarSalirAsignacion;
    QToolButton* tbModificarAsignacion;
    QToolButton* tbImprimirAsignacion;
    QToolButton* tbSalirAsignacion;
    QLineEdit* dtpFechaAsignacion;  // always read-only: only the stamp sets it
    vx::grid::LookupEdit* dblMecanico;
    QPlainTextEdit* memObservacionesMecanico;

private:
    void dblMecanicoCloseUp(bool chosen);
    void refreshMechanic();
    bool hasRecord() const;
    void showError(const QString& text);

    data::DataSet& order_;
    vx::grid::FieldBinder* binder_;
};

} // namespace vx::orders
