/*
 * A modal dialog that edits the list of mechanics in a grid over one data set, whose five
 * statements come from the static methods. The dialog owns its transaction; showing it starts the
 * transaction when needed and rereads the list. Before each row is stored, the hook refuses a name
 * another row already has. It also draws a key from GEN_CATALOGO_ID for a row whose key is empty
 * or zero. "Guardar y salir" stores the row being edited and commits, or leaves without storing
 * once the connection has been lost.
 */
#include "mechanics.h"

#include "data/dberror.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "grid/datagrid.h"

#include <QAction>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace vx::admin {

using data::DataSet;
using data::DbError;

namespace {

// Column names shared by the duplicate check and the key drawing.
const QString kMecanicoId = QStringLiteral("MECANICO_ID");
const QString kNombre = QStringLiteral("NOMBRE");

// Editors pick a mechanic by exact name, so a second one with the same name
// would be unreachable and take the first one's orders.
const char* const kSameName = "SELECT COUNT(*) FROM DORVA_MECANICOS\n"
                              "WHERE NOMBRE = :NOMBRE AND MECANICO_ID IS DISTINCT FROM :MECANICO_ID";

} // namespace

QString TfmMecanicos::selectStatement()
{
    // Every column is read, so the grid and the hook can reach MECANICO_ID and NOMBRE by name.
    return QStringLiteral("SELECT *\n"
                          "FROM DORVA_MECANICOS");
}

QString TfmMecanicos::insertStatement()
{
    // The key is inserted as the row holds it, so it must be set before this runs;
    // dsMecanicosBeforePost does that.
    return QStringLiteral("INSERT INTO DORVA_MECANICOS(\n"
                          "    MECANICO_ID,\n"
                          "    NOMBRE\n"
                          ")\n"
                          "VALUES(\n"
                          "    :MECANICO_ID,\n"
                          "    :NOMBRE\n"
                          ")");
}

QString TfmMecanicos::updateStatement()
{
    // Only the name changes. The row is found by the key it was read with, the OLD_ parameter.
    return QStringLiteral("UPDATE DORVA_MECANICOS\n"
                          "SET \n"
                          "    NOMBRE = :NOMBRE\n"
                          "WHERE\n"
                          "    MECANICO_ID = :OLD_MECANICO_ID");
}

QString TfmMecanicos::deleteStatement()
{
    return QStringLiteral("DELETE FROM\n"
                          "    DORVA_MECANICOS\n"
                          "WHERE\n"
                          "        MECANICO_ID = :OLD_MECANICO_ID");
}

QString TfmMecanicos::refreshStatement()
{
    // Reads one row again by the key it was read with.
    return QStringLiteral("SELECT *\n"
                          "FROM DORVA_MECANICOS\n"
                          " WHERE \n"
                          "        DORVA_MECANICOS.MECANICO_ID = :OLD_MECANICO_ID");
}

// spGenCatId is built on trMecanicos, so a key is drawn in the same transaction that stores the
// row.
TfmMecanicos::TfmMecanicos(data::Session& session, QWidget* parent)
    : QDialog(parent),
      trMecanicos(session.IBDatabase1, QStringLiteral("trMecanicos")),
      spGenCatId(trMecanicos, QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID")),
      session_(session)
{
    setObjectName(QStringLiteral("fmMecanicos"));
    setWindowTitle(QStringLiteral("Mecánicos"));
    setModal(true);

    // The transaction is attached before any statement, so reading and storing both run in it.
    dsMecanicos.setTransaction(&trMecanicos);
    dsMecanicos.setSelectSql(selectStatement());
    dsMecanicos.setInsertSql(insertStatement());
    dsMecanicos.setUpdateSql(updateStatement());
    dsMecanicos.setDeleteSql(deleteStatement());
    dsMecanicos.setRefreshSql(refreshStatement());
    // Another workstation may have stored this row since it was read.
    dsMecanicos.setGuardStoredChanges(true);
    // The hook decides whether a row may be stored; a false return refuses it.
    dsMecanicos.beforePost = [this](DataSet& ds) { return dsMecanicosBeforePost(ds); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbGuardarSalir = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                        QStringLiteral("Guardar y salir"), this, &TfmMecanicos::tbGuardarSalirClick);
    tbGuardarSalir->setObjectName(QStringLiteral("tbGuardarSalir"));
    layout->addWidget(toolbar);

    grid = new grid::DataGrid(this);
    grid->setObjectName(QStringLiteral("dbgMecanicos"));
    grid->setOption(grid::DataGrid::RowIndicator);
    grid->setDeleteQuestion(QStringLiteral("¿Desea eliminar el mecánico?"));
    grid->setDataSet(&dsMecanicos);
    grid->setColumns({grid::GridColumn::text(kNombre, QStringLiteral("Nombre Mecánico"), 50)});
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->addWidget(grid);
    layout->addLayout(body, 1);

    // The one column fills the grid, with room for the marker and a scroll bar.
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width is the column plus 16 for the row marker, the scroll bar, the two 6-pixel margins
    // and 8 more. A 350-pixel column and a 16-pixel bar give 350+16+16+12+8 = 402.
    resize(grid->columnWidth(kNombre) + 16 + scroll + 2 * 6 + 8, 420);
}

void TfmMecanicos::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // so the list is reread only when the program shows the dialog.
    if (!event->spontaneous())
        FormShow();
}

void TfmMecanicos::FormShow()
{
    try {
        // A transaction left open by a visit closed from the title bar is reused, not restarted.
        trMecanicos.startIfNeeded();
        dsMecanicos.reopen();
        dsMecanicos.first();
    } catch (const DbError& e) {
        // A failed read is reported and the dialog still opens, with the grid focused.
        dialogs::error(e.text(), this);
    }
    grid->setFocus();
}

bool TfmMecanicos::dsMecanicosBeforePost(DataSet& ds)
{
    const QVariant name = ds.value(kNombre);
    if (!name.isNull()) {
        // Counts the other rows with the same name. IS DISTINCT FROM also holds when the key is
        // NULL, so a new row without a key is checked against every row. Editing row 5 named "X"
        // counts rows named "X" whose key is not 5.
        const int same = data::selectValue(trMecanicos, QString::fromLatin1(kSameName),
                                           {{kNombre, name}, {kMecanicoId, ds.value(kMecanicoId)}})
                             .toInt();
        if (same > 0) {
            dialogs::information(QStringLiteral("Ya existe un mecánico con el nombre \"%1\".").arg(name.toString()),
                                 this);
            return false;
        }
    }
    // The key is drawn only now, when the new row is about to be stored.
    if (ds.value(kMecanicoId).toInt() == 0) {
        spGenCatId.execute();
        // The new key is taken from the procedure's CATALOGO_ID output.
        ds.setValue(kMecanicoId, spGenCatId.value(QStringLiteral("CATALOGO_ID")));
    }
    return true;
}

void TfmMecanicos::tbGuardarSalirClick()
{
    // With the server gone nothing can be stored: the one button still leaves.
    if (data::connectionLoss::happened()) {
        dialogs::error(data::connectionLostText(data::connectionLoss::serverText()), this);  // unless told already
        // Leaves without committing; the transaction is left as it is.
        reject();
        return;
    }
    // A false return means the cell editor's text was refused, so the dialog stays open.
    if (!grid->commitEdit())
        return;
    // A new row left blank is not a mechanic.
    if (dsMecanicos.isOpen() && dsMecanicos.state() == DataSet::State::Insert && dsMecanicos.isNull(kNombre))
        grid->cancelRow();
    // A refused row keeps the dialog open with the row as typed, except after a lost connection,
    // when it leaves.
    if (dsMecanicos.isOpen() && dsMecanicos.isEditing() && !grid->postRow()) {
        if (data::connectionLoss::happened())
            reject();
        return;
    }
    try {
        // Commits only when something has started the transaction; a dialog whose read failed may
        // have none.
        if (trMecanicos.isActive())
            trMecanicos.commit();
    } catch (const DbError& e) {
        dialogs::error(e.text(), this);
        // A lost connection closes the dialog. Other errors keep it open for another try.
        if (e.isConnectionLost())
            reject();
        return;
    }
    accept();
}

} // namespace vx::admin
