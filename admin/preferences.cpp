/*
 * A modal dialog that edits the single configuration row: series and warehouses for quotations and
 * purchase orders, the administrator password, and the reminder mail's server and message. All
 * five data sets share the dialog's transaction. The configuration row is bound to the widgets
 * through a FieldBinder, while the series and warehouse sets only feed the pick lists. Showing the
 * dialog starts the transaction when needed, rereads every set, fills the series combos and
 * refreshes the fields. Before the row is stored, the hook checks the message length, pending
 * field errors and the port. "Guardar y salir" posts and commits; "Cancelar y salir" cancels and
 * rolls back.
 */
#include "preferences.h"

#include "data/dberror.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "grid/fieldbinder.h"
#include "grid/lookupbox.h"
#include "grid/searchdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace vx::admin {

using data::DataSet;
using data::DbError;

namespace {

// Characters allowed in the mail message. The limit is checked when the row is stored, not while
// typing.
constexpr int kMessageLength = 2000;

// The items live in a one-column QStandardItemModel; fillSeries empties and refills it and casts
// to this exact model type.
QComboBox* seriesCombo(QWidget* parent, const QString& name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    auto* model = new QStandardItemModel(0, 1, combo);
    // The title shown above the drop-down table.
    model->setHorizontalHeaderLabels({QStringLiteral("SERIE")});
    combo->setModel(model);
    // The drop-down is a list with its column title, as the other lookups.
    auto* view = new QTableView(combo);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    combo->setView(view);
    // The column is as wide as three characters of the combo's font, measured by the search
    // dialog's helper.
    view->setColumnWidth(0, grid::SearchDialog::pixelsForChars(combo->fontMetrics(), 3));
    // The closed combo is sized for 9 characters plus the icon, whatever its items, and does not
    // stretch either way.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(9);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return combo;
}

// length caps the typed characters; secret shows them masked as a password.
QLineEdit* textBox(QWidget* parent, const QString& name, int length, bool secret = false)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(length);
    if (secret)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

QString TfmPreferencias::selectStatement()
{
    // Every column is read, so each one bound below can be found by name.
    return QStringLiteral("SELECT *\n"
                          "FROM DORVA_CONFIGURACION ");
}

QString TfmPreferencias::insertStatement()
{
    // CONFIGURACION_ID comes from the row; the hook sets it to -1 when it is NULL.
    return QStringLiteral("INSERT INTO DORVA_CONFIGURACION(\n"
                          "    CONFIGURACION_ID,\n"
                          "    SERIE_COTIZACION,\n"
                          "    ALMACEN_COTIZACION,\n"
                          "    SERIE_OC,\n"
                          "    ALMACEN_OC,\n"
                          "    MAIL_SERVIDOR,\n"
                          "    MAIL_CORREOEMISOR,\n"
                          "    MAIL_USUARIO,\n"
                          "    MAIL_CONTRASENIA,\n"
                          "    MAIL_PUERTO,\n"
                          "    MAIL_DESCRIPCION,\n"
                          "    MAIL_SUBJECT,\n"
                          "    CONTRASENA_ADMIN,\n"
                          "    SSL,\n"
                          "    TLS\n"
                          ")\n"
                          "VALUES(\n"
                          "    :CONFIGURACION_ID,\n"
                          "    :SERIE_COTIZACION,\n"
                          "    :ALMACEN_COTIZACION,\n"
                          "    :SERIE_OC,\n"
                          "    :ALMACEN_OC,\n"
                          "    :MAIL_SERVIDOR,\n"
                          "    :MAIL_CORREOEMISOR,\n"
                          "    :MAIL_USUARIO,\n"
                          "    :MAIL_CONTRASENIA,\n"
                          "    :MAIL_PUERTO,\n"
                          "    :MAIL_DESCRIPCION,\n"
                          "    :MAIL_SUBJECT,\n"
                          "    :CONTRASENA_ADMIN,\n"
                          "    :SSL,\n"
                          "    :TLS\n"
                          ")");
}

QString TfmPreferencias::updateStatement()
{
    // The key is not in the SET list; the row is found by the key it was read with.
    return QStringLiteral("UPDATE DORVA_CONFIGURACION\n"
                          "SET \n"
                          "    SERIE_COTIZACION = :SERIE_COTIZACION,\n"
                          "    ALMACEN_COTIZACION = :ALMACEN_COTIZACION,\n"
                          "    SERIE_OC = :SERIE_OC,\n"
                          "    ALMACEN_OC = :ALMACEN_OC,\n"
                          "    MAIL_SERVIDOR = :MAIL_SERVIDOR,\n"
                          "    MAIL_CORREOEMISOR = :MAIL_CORREOEMISOR,\n"
                          "    MAIL_USUARIO = :MAIL_USUARIO,\n"
                          "    MAIL_CONTRASENIA = :MAIL_CONTRASENIA,\n"
                          "    MAIL_PUERTO = :MAIL_PUERTO,\n"
                          "    MAIL_DESCRIPCION = :MAIL_DESCRIPCION,\n"
                          "    MAIL_SUBJECT = :MAIL_SUBJECT,\n"
                          "    CONTRASENA_ADMIN = :CONTRASENA_ADMIN,\n"
                          "    SSL = :SSL,\n"
                          "    TLS = :TLS\n"
                          "WHERE\n"
                          "    CONFIGURACION_ID = :OLD_CONFIGURACION_ID");
}

QString TfmPreferencias::refreshStatement()
{
    // Reads the one row again by the key it was read with.
    return QStringLiteral("SELECT *\n"
                          "FROM DORVA_CONFIGURACION \n"
                          " WHERE \n"
                          "        DORVA_CONFIGURACION.CONFIGURACION_ID = :OLD_CONFIGURACION_ID");
}

QString TfmPreferencias::quotationSeriesStatement()
{
    // fillSeries takes only the SERIE column from these rows.
    return QStringLiteral("SELECT SERIE,CONSECUTIVO FROM FOLIOS_VENTAS\n"
                          "WHERE TIPO_DOCTO = 'C'");
}

QString TfmPreferencias::purchaseSeriesStatement()
{
    // Same shape for purchases, so the same fillSeries serves both combos.
    return QStringLiteral("SELECT SERIE,CONSECUTIVO FROM FOLIOS_COMPRAS\n"
                          "WHERE TIPO_DOCTO = 'O'");
}

QString TfmPreferencias::warehousesStatement()
{
    // Feeds both warehouse sets, so each lookup box has its own list and current row.
    return QStringLiteral("SELECT ALMACEN_ID,  NOMBRE FROM ALMACENES ORDER BY NOMBRE");
}

TfmPreferencias::TfmPreferencias(data::Session& session, QWidget* parent)
    : QDialog(parent), trConfiguracion(session.IBDatabase1, QStringLiteral("trConfiguracion")), session_(session)
{
    setObjectName(QStringLiteral("fmPreferencias"));
    setWindowTitle(QStringLiteral("Configuración de módulo de servicios."));
    setModal(true);

    // One transaction for every set, so a single commit or rollback ends both the reading and the
    // writing.
    for (DataSet* ds : {&dsConfiguracion, &dsFoliosCot, &dsFoliosCm, &dsAlmacen, &dsAlmacenesCm})
        ds->setTransaction(&trConfiguracion);
    dsConfiguracion.setSelectSql(selectStatement());
    dsConfiguracion.setInsertSql(insertStatement());
    dsConfiguracion.setUpdateSql(updateStatement());
    dsConfiguracion.setRefreshSql(refreshStatement());
    // Another workstation may have stored this row since it was read.
    dsConfiguracion.setGuardStoredChanges(true);
    // A new row gets "N" in SSL and TLS rather than NULL unless a box is ticked.
    dsConfiguracion.setDefault(QStringLiteral("SSL"), QStringLiteral("N"));
    dsConfiguracion.setDefault(QStringLiteral("TLS"), QStringLiteral("N"));
    dsConfiguracion.beforePost = [this](DataSet& ds) { return dsConfiguracionBeforePost(ds); };
    dsFoliosCot.setSelectSql(quotationSeriesStatement());
    dsFoliosCm.setSelectSql(purchaseSeriesStatement());
    dsAlmacen.setSelectSql(warehousesStatement());
    dsAlmacenesCm.setSelectSql(warehousesStatement());

    // Built after the sets are set up, because the FieldBinder and lookup boxes take them.
    buildUi();
}

void TfmPreferencias::buildUi()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbGuardarSalir = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                        QStringLiteral("Guardar y salir"), this, &TfmPreferencias::tbGuardarSalirClick);
    tbGuardarSalir->setObjectName(QStringLiteral("tbGuardarSalir"));
    tbCancelarSalir = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                         QStringLiteral("Cancelar y salir"), this,
                                         &TfmPreferencias::tbCancelarSalirClick);
    tbCancelarSalir->setObjectName(QStringLiteral("tbCancelarSalir"));
    layout->addWidget(toolbar);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 8, 8, 8);
    body->addWidget(PageControl1);
    layout->addLayout(body, 1);

    // Binds the widgets to dsConfiguracion; the bindings are added at the end, once every widget
    // exists.
    fields_ = new grid::FieldBinder(dsConfiguracion, this);
    const QString almacen = QStringLiteral("Almacén");

    // Tab "Cliente": where host documents are written, and the administrator password.
    tsCliente = new QWidget(PageControl1);
    tsCliente->setObjectName(QStringLiteral("tsCliente"));
    auto* cliente = new QVBoxLayout(tsCliente);

    auto* gbCotizaciones = new QGroupBox(QStringLiteral("Cotizaciones Kordalis"), tsCliente);
    auto* fCot = new QFormLayout(gbCotizaciones);
    cbSerieCotizacion = seriesCombo(gbCotizaciones, QStringLiteral("cbSerieCotizacion"));
    // The box shows a warehouse's NOMBRE and hands back its ALMACEN_ID as the key.
    lkAlmacenCotizacion = new LookupBox(dsAlmacen, QStringLiteral("ALMACEN_ID"), QStringLiteral("NOMBRE"), almacen,
                                        gbCotizaciones);
    lkAlmacenCotizacion->setObjectName(QStringLiteral("lkAlmacenCotizacion"));
    fCot->addRow(QStringLiteral("Serie para cotizar:"), cbSerieCotizacion);
    fCot->addRow(QStringLiteral("Almacén para generar documentos en Kordalis:"), lkAlmacenCotizacion);
    cliente->addWidget(gbCotizaciones);

    auto* gbCompras = new QGroupBox(QStringLiteral("Orden de Compra Kordalis"), tsCliente);
    auto* fOc = new QFormLayout(gbCompras);
    cbSerieOC = seriesCombo(gbCompras, QStringLiteral("cbSerieOC"));
    lkAlmacenOC = new LookupBox(dsAlmacenesCm, QStringLiteral("ALMACEN_ID"), QStringLiteral("NOMBRE"), almacen,
                                gbCompras);
    lkAlmacenOC->setObjectName(QStringLiteral("lkAlmacenOC"));
    fOc->addRow(QStringLiteral("Serie para cotizar:"), cbSerieOC);
    fOc->addRow(QStringLiteral("Almacén para generar documentos en Kordalis:"), lkAlmacenOC);
    cliente->addWidget(gbCompras);

    auto* gbGeneral = new QGroupBox(QStringLiteral("General"), tsCliente);
    auto* fGen = new QFormLayout(gbGeneral);
    edContrasenaAdmin = textBox(gbGeneral, QStringLiteral("edContrasenaAdmin"), 50, true);
    fGen->addRow(QStringLiteral("Constraseña"), edContrasenaAdmin);
    cliente->addWidget(gbGeneral);
    cliente->addStretch(1);
    PageControl1->addTab(tsCliente, QStringLiteral("Cliente"));

    // Tab "Correo electronico": the reminder mail's server and message.
    tsCorreo = new QWidget(PageControl1);
    tsCorreo->setObjectName(QStringLiteral("tsCorreo"));
    auto* correo = new QVBoxLayout(tsCorreo);

    auto* gbServidor = new QGroupBox(QStringLiteral("Conexión al servidor de correo"), tsCorreo);
    auto* fSrv = new QFormLayout(gbServidor);
    edServidor = textBox(gbServidor, QStringLiteral("edServidor"), 50);
    edPuerto = textBox(gbServidor, QStringLiteral("edPuerto"), 50);
    // Narrowed to about ten characters plus 12 pixels, though it accepts up to 50.
    edPuerto->setMaximumWidth(edPuerto->fontMetrics().averageCharWidth() * 10 + 12);
    edCorreo = textBox(gbServidor, QStringLiteral("edCorreo"), 50);
    edContrasenaCorreo = textBox(gbServidor, QStringLiteral("edContrasenaCorreo"), 50, true);
    chkTLS = new QCheckBox(QStringLiteral("Activar StartTLS"), gbServidor);
    chkTLS->setObjectName(QStringLiteral("chkTLS"));
    chkSSL = new QCheckBox(QStringLiteral("Activar SSL"), gbServidor);
    chkSSL->setObjectName(QStringLiteral("chkSSL"));
    fSrv->addRow(QStringLiteral("Servidor SMTP: "), edServidor);
    fSrv->addRow(QStringLiteral("Número de puerto:"), edPuerto);
    fSrv->addRow(QStringLiteral("Correo:"), edCorreo);
    fSrv->addRow(QStringLiteral("Contraseña: "), edContrasenaCorreo);
    auto* checks = new QHBoxLayout;
    checks->addWidget(chkTLS);
    checks->addWidget(chkSSL);
    checks->addStretch(1);
    fSrv->addRow(QString(), checks);
    correo->addWidget(gbServidor);

    auto* gbMensaje = new QGroupBox(QStringLiteral("Mensaje en los correos:"), tsCorreo);
    auto* vMsg = new QVBoxLayout(gbMensaje);
    auto* fMsg = new QFormLayout;
    edAsunto = textBox(gbMensaje, QStringLiteral("edAsunto"), 50);
    fMsg->addRow(QStringLiteral("Asunto:"), edAsunto);
    vMsg->addLayout(fMsg);
    reMensaje = new QTextEdit(gbMensaje);
    reMensaje->setObjectName(QStringLiteral("reMensaje"));
    // Tab moves to the next widget instead of inserting a tab character.
    reMensaje->setTabChangesFocus(true);
    vMsg->addWidget(reMensaje, 1);
    correo->addWidget(gbMensaje, 1);
    PageControl1->addTab(tsCorreo, QStringLiteral("Correo electronico"));

    // The series combos are still empty here; FormShow fills them before it refreshes the fields.
    fields_->bindPick(cbSerieCotizacion, QStringLiteral("SERIE_COTIZACION"));
    fields_->bindLookup(lkAlmacenCotizacion, QStringLiteral("ALMACEN_COTIZACION"));
    fields_->bindPick(cbSerieOC, QStringLiteral("SERIE_OC"));
    fields_->bindLookup(lkAlmacenOC, QStringLiteral("ALMACEN_OC"));
    // This is the value TfmContrasena::checkAdminPassword reads and compares the typed text with.
    fields_->bindText(edContrasenaAdmin, QStringLiteral("CONTRASENA_ADMIN"));
    fields_->bindText(edServidor, QStringLiteral("MAIL_SERVIDOR"));
    fields_->bindText(edPuerto, QStringLiteral("MAIL_PUERTO"));
    fields_->bindText(edCorreo, QStringLiteral("MAIL_CORREOEMISOR"));
    fields_->bindText(edContrasenaCorreo, QStringLiteral("MAIL_CONTRASENIA"));
    fields_->bindFlag(chkTLS, QStringLiteral("TLS"));
    fields_->bindFlag(chkSSL, QStringLiteral("SSL"));
    fields_->bindText(edAsunto, QStringLiteral("MAIL_SUBJECT"));
    // The message is not limited while it is typed; dsConfiguracionBeforePost checks its length.
    fields_->bindMemo(reMensaje, QStringLiteral("MAIL_DESCRIPCION"));

    resize(640, 520);
}

void TfmPreferencias::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmPreferencias::FormShow()
{
    // Each showing opens on the Cliente tab.
    PageControl1->setCurrentWidget(tsCliente);
    try {
        // Reuses the transaction when it is still active, and starts one otherwise.
        trConfiguracion.startIfNeeded();
        for (DataSet* ds : {&dsConfiguracion, &dsAlmacen, &dsFoliosCot, &dsAlmacenesCm, &dsFoliosCm})
            ds->reopen();
        // An empty table leaves no current row.
        dsConfiguracion.first();
    } catch (const DbError& e) {
        // A failed read is reported and the dialog still opens; fillSeries then finds closed sets
        // and leaves the combos empty.
        dialogs::error(e.text(), this);
    }
    // The combos are filled before the refresh below, so the stored series can be found among
    // their items.
    fillSeries(cbSerieCotizacion, dsFoliosCot);
    fillSeries(cbSerieOC, dsFoliosCm);
    // The lists arrived after the row: show it again with their names.
    fields_->refresh();
    cbSerieCotizacion->setFocus();
}

void TfmPreferencias::fillSeries(QComboBox* combo, DataSet& list)
{
    // The static_cast relies on seriesCombo having installed a QStandardItemModel.
    auto* model = static_cast<QStandardItemModel*>(combo->model());
    // Cleared first, so showing the dialog again does not repeat the items.
    model->removeRows(0, model->rowCount());
    const int col = list.isOpen() ? list.columnIndex(QStringLiteral("SERIE")) : -1;
    if (col < 0)
        return;
    for (int r = 0; r < list.rowCount(); ++r)
        model->appendRow(new QStandardItem(list.value(r, col).toString()));
}

bool TfmPreferencias::dsConfiguracionBeforePost(DataSet& ds)
{
    // The message's own limit is told in its words before the column's.
    const int length = int(reMensaje->toPlainText().size());
    if (length > kMessageLength) {
        // Switches to the tab so the widget given focus is visible to the user.
        PageControl1->setCurrentWidget(tsCorreo);
        reMensaje->setFocus();
        dialogs::information(QStringLiteral("El mensaje de los correos admite %1 caracteres como máximo; tiene %2.")
                                 .arg(kMessageLength)
                                 .arg(length),
                             this);
        return false;
    }
    // A text the row refused while it was typed is told now, and kept.
    if (!fields_->commit())
        return false;
    // The reminder mail turns the port into a number and stops when it cannot.
    const QString port = ds.value(QStringLiteral("MAIL_PUERTO")).toString();
    // "587" passes, while "58 7" and "-1" are refused. An empty port passes unchecked.
    if (!port.isEmpty() && !QRegularExpression(QStringLiteral("^[0-9]+$")).match(port).hasMatch()) {
        PageControl1->setCurrentWidget(tsCorreo);
        edPuerto->setFocus();
        dialogs::information(QStringLiteral("El número de puerto solo admite dígitos."), this);
        return false;
    }
    // A NULL key becomes -1, which the insert then stores. The first save on an empty table
    // therefore inserts CONFIGURACION_ID -1.
    if (ds.isNull(QStringLiteral("CONFIGURACION_ID")))
        ds.setValue(QStringLiteral("CONFIGURACION_ID"), -1);
    return true;
}

void TfmPreferencias::tbGuardarSalirClick()
{
    try {
        // A refused post returns with the dialog and transaction still open and the row as typed.
        if (dsConfiguracion.isOpen() && dsConfiguracion.isEditing() && !dsConfiguracion.post())
            return;
        // Commits only when the transaction is active.
        if (trConfiguracion.isActive())
            trConfiguracion.commit();
    } catch (const DbError& e) {
        // A failed post or commit is reported and the dialog stays open.
        dialogs::error(e.text(), this);
        return;
    }
    accept();
}

void TfmPreferencias::tbCancelarSalirClick()
{
    // Drops the unposted edits first; the rollback then undoes whatever was stored in the
    // transaction since it started.
    dsConfiguracion.cancel();
    try {
        if (trConfiguracion.isActive())
            trConfiguracion.rollback();
    } catch (const DbError& e) {
        // Nothing of this visit is kept either way.
        dialogs::error(e.text(), this);
    }
    // Leaves whether or not the rollback succeeded.
    reject();
}

} // namespace vx::admin
