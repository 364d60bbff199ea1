// The assignment tab: the assignment stamp, the order's mechanic and its
// remarks, the assignment save and the assignment form.
#include "assignmenttab.h"

#include "orderstatements.h"

#include "data/dberror.h"
#include "dialogs/messagebox.h"
#include "grid/fieldbinder.h"
#include "grid/lookupedit.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::orders {

using data::DataSet;
using data::DbError;

namespace {

const QString kMecanicoId = QStringLiteral("MECANICO_ID");

} // namespace

// The order record is shared with the editor, and the mechanics list runs in the editor's
// transaction.
AssignmentTab::AssignmentTab(EditorContext& editor)
    : OrderTab(editor, QStringLiteral("tsAsignacion"), QStringLiteral("Asignación")), order_(editor.orderRecord())
{
    dsMecanicos.setTransaction(&editor.transaction());
    dsMecanicos.setSelectSql(sql::mechanics());
    // The binder ties the date display and the remarks memo to fields of the order record.
    binder_ = new grid::FieldBinder(order_, this);

    tbAsignacion = newToolBar(this);
    tbGuardarSalirAsignacion = addButton(tbAsignacion, QStringLiteral("Guardar y salir"),
                                         QStringLiteral("tbGuardarSalirAsignacion"));
    tbModificarAsignacion = addButton(tbAsignacion, QStringLiteral("Modificar asignación"),
                                      QStringLiteral("tbModificarAsignacion"));
    tbImprimirAsignacion = addButton(tbAsignacion, QStringLiteral("Imprimir forma"),
                                     QStringLiteral("tbImprimirAsignacion"));
    // Leaving through this button reports that the editor closed without saving.
    tbSalirAsignacion = addSalir(tbAsignacion, QStringLiteral("tbSalirAsignacion"), EditorExit::Discarded);

    auto* asignacion = new QGroupBox(QStringLiteral("Asignación"), this);
    dtpFechaAsignacion = new QLineEdit(asignacion);
    dtpFechaAsignacion->setObjectName(QStringLiteral("dtpFechaAsignacion"));
    // The date takes no focus and is filled only by the stamp button; its width fits the longest
    // date text plus a margin.
    dtpFechaAsignacion->setFocusPolicy(Qt::NoFocus);
    dtpFechaAsignacion->setMinimumWidth(
        dtpFechaAsignacion->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00 p.m.")) + 16);
    binder_->bindDisplay(dtpFechaAsignacion, QStringLiteral("FECHA_HORA_ASIGNACION"));
    dblMecanico = new grid::LookupEdit(asignacion);
    dblMecanico->setObjectName(QStringLiteral("dblMecanico"));
    dblMecanico->setTitle(QStringLiteral("Buscar Mecánico"));
    // The lookup searches the mechanics list by name, in a 50-character column.
    dblMecanico->setList(&dsMecanicos, {{QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), 50}});
    dblMecanico->setMinimumWidth(dblMecanico->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);
    auto* al = new QGridLayout(asignacion);
    al->addWidget(new QLabel(QStringLiteral("Fecha y hora de asignación:"), asignacion), 0, 0);
    al->addWidget(dtpFechaAsignacion, 0, 1);
    al->addWidget(new QLabel(QStringLiteral("Mecánico"), asignacion), 1, 0);
    al->addWidget(dblMecanico, 1, 1);
    al->setColumnStretch(2, 1);

    auto* observaciones = new QGroupBox(QStringLiteral("Observaciones del Mecánico:"), this);
    memObservacionesMecanico = new QPlainTextEdit(observaciones);
    memObservacionesMecanico->setObjectName(QStringLiteral("memObservacionesMecanico"));
    memObservacionesMecanico->setTabChangesFocus(true);
    binder_->bindMemo(memObservacionesMecanico, QStringLiteral("OBSERVACIONES_MECANICO"));
    auto* ol = new QVBoxLayout(observaciones);
    ol->setContentsMargins(4, 4, 4, 4);
    ol->addWidget(memObservacionesMecanico);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tbAsignacion);
    layout->addWidget(asignacion);
    layout->addWidget(observaciones, 1);
    // Tab from the lookup's text field goes straight to the remarks.
    QWidget::setTabOrder(dblMecanico->lineEdit(), memObservacionesMecanico);

    connect(tbModificarAsignacion, &QToolButton::clicked, this, &AssignmentTab::assignmentStamp);
    connect(tbGuardarSalirAsignacion, &QToolButton::clicked, this, [this] {
        if (assignmentSave())
            editor_.closeEditor(EditorExit::Saved);
    });
    // Printed as the database has it: nothing is saved first.
    connect(tbImprimirAsignacion, &QToolButton::clicked, this,
            [this] { editor_.printForm(QStringLiteral("Asignacion.fr3")); });
    connect(dblMecanico, &grid::LookupEdit::closedUp, this, &AssignmentTab::dblMecanicoCloseUp);

    // The lookup shows the name of the mechanic the record holds.
    connect(&order_, &DataSet::opened, this, &AssignmentTab::refreshMechanic);
    // A change of row, of current row or of state, and each reopen, refreshes the shown name, so
    // the lookup follows the record.
    for (auto signal : {&DataSet::rowChanged, &DataSet::currentRowChanged})
        connect(&order_, signal, this, &AssignmentTab::refreshMechanic);
    connect(&order_, &DataSet::stateChanged, this, &AssignmentTab::refreshMechanic);
}

void AssignmentTab::showError(const QString& text) { dialogs::error(text, editor_.messageParent()); }

bool AssignmentTab::hasRecord() const { return order_.isOpen() && order_.currentRow() >= 0; }

void AssignmentTab::reread(const QVariant&)
{
    // The mechanics list is reread before the name is looked up, so a mechanic added elsewhere is
    // found.
    rereadList(dsMecanicos);
    dtpFechaAsignacion->setReadOnly(true);
    refreshMechanic();
}

// The bound fields are written into the record before the order is posted; the binder's result is
// what this hook returns.
bool AssignmentTab::beforeOrderPost(DataSet&) { return binder_->commit(); }

void AssignmentTab::refreshMechanic()
{
    QString name;
    QVariant id;
    // With no record, or a record without the column, the lookup is cleared and its locate value
    // is an invalid QVariant.
    if (hasRecord() && order_.hasColumn(kMecanicoId)) {
        id = order_.value(kMecanicoId);
        // A mechanic deleted meanwhile shows no name.
        const int row = id.isNull() || !id.isValid() || !dsMecanicos.isOpen() ? -1 : dsMecanicos.findRow(kMecanicoId, id);
        if (row >= 0)
            name = dsMecanicos.value(row, dsMecanicos.columnIndex(QStringLiteral("NOMBRE"))).toString();
    }
    dblMecanico->setText(name);
    dblMecanico->setLocate(kMecanicoId, id);
}

void AssignmentTab::dblMecanicoCloseUp(bool chosen)
{
    // A lookup closed without a choice, or with no order row, leaves the record as it was.
    if (!chosen || !hasRecord())
        return;
    try {
        // The id is read from the mechanics list's current row; a database error is shown to the
        // user instead of propagating.
        order_.setValue(kMecanicoId, dsMecanicos.value(kMecanicoId));
    } catch (const DbError& e) {
        showError(e.text());
    }
}

void AssignmentTab::assignmentStamp()
{
    // Read-only is set again even when there is no record.
    dtpFechaAsignacion->setReadOnly(true);
    if (!hasRecord())
        return;
    try {
        // Edit mode is entered only when the record is not already editing, so any pending change
        // is posted along with the stamp.
        if (!order_.isEditing())
            order_.edit();
        order_.setValue(QStringLiteral("FECHA_HORA_ASIGNACION"), QDateTime::currentDateTime());
        order_.post();
    } catch (const DbError& e) {
        showError(e.text());
    }
}

bool AssignmentTab::assignmentSave()
{
    if (!hasRecord())
        return false;
    // The checks read the shown texts, not the record: an empty date box or mechanic name blocks
    // the save.
    if (dtpFechaAsignacion->text().isEmpty() || dblMecanico->text().isEmpty()) {
        showError(QStringLiteral("Falta datos por asignar."));
        return false;
    }
    try {
        if (!order_.isEditing())
            order_.edit();
        // Only an order still in RECEPCION moves to ASIGNACION, and any later status is left
        // alone; trimming lets padded text still match.
        if (order_.value(QStringLiteral("ESTATUS")).toString().trimmed() == QLatin1String("RECEPCION"))
            order_.setValue(QStringLiteral("ESTATUS"), QStringLiteral("ASIGNACION"));
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
    // The status change waits in edit mode for the editor's save, and the tab closes only when
    // that save returns true.
    return editor_.orderSave();
}

} // namespace vx::orders
