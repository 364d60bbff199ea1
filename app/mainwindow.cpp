/*
 * Runs the main window. It builds the menus, toolbar, navigation bar and order grid. Once the
 * login calls showMain, it checks the server's database version and reads the service order list
 * into dsOSPrincipal, which the grid shows. Each action that may change orders goes through
 * openEditor and then openList, which re-reads the list in a fresh transaction and puts the cursor
 * back on the order. Sorting and filtering work on dsOSPrincipal's rows, and the windows in links_
 * may be null, in which case the actions that need them do nothing.
 */
#include "mainwindow.h"

#include "program.h"

#include "data/dberror.h"
#include "data/formats.h"
#include "data/query.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "dialogs/placement.h"
#include "filter/datasetfilter.h"
#include "filter/filterdialog.h"
#include "grid/datagrid.h"
#include "navbar/navigationbar.h"
#include "orders/ordereditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace vx::app {

using data::DbError;

namespace {

// The list reads every order column, the client's name, and the first 100 characters of both memo
// fields as OBSERVACIONES1 and OBSERVACIONES_MEC1, which are the columns the grid shows; the LEFT
// JOIN keeps orders without a client, whose CLIENTE is then null.
const QString kListSql = QStringLiteral(
    "SELECT OV.*, C.NOMBRE CLIENTE,\n"
    "CAST(SUBSTRING(OV.OBSERVACIONES  FROM 1 FOR 100)  AS VARCHAR(100)) OBSERVACIONES1,\n"
    "CAST(SUBSTRING(OV.OBSERVACIONES_MECANICO  FROM 1 FOR 100) AS VARCHAR(100)) OBSERVACIONES_MEC1\n"
    "FROM DORVA_ORDENES_SERVICIOS OV\n"
    "LEFT JOIN CLIENTES C ON (OV.CLIENTE_ID=C.CLIENTE_ID)\n"
    "ORDER BY OV.FOLIO");

// Lowest value of MAX(VERSION_DB) that checkVersion accepts.
constexpr int kMinimumHostVersion = 1183;
constexpr int kListFetchBlock = 100;

} // namespace

// The list is only configured here, not opened; showMain opens it after the version check. The
// connection-loss observer only changes the status bar, and offers the re-login button only when
// links_ holds a loginAgain callback, which setLinks may supply after construction.
TForm1::TForm1(data::Session& session, QWidget* parent) : QMainWindow(parent), session_(session)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vexaro V2022.07.00"));
    dsOSPrincipal.setTransaction(&session_.trTrans);
    dsOSPrincipal.setSelectSql(kListSql);
    // The statement is slow on the server row by row (the memo SUBSTRINGs):
    // the first screen is read at once, the rest as the list scrolls or as
    // sorting, filtering or locating needs it.
    dsOSPrincipal.setFetchBlock(kListFetchBlock);
    // Only FECHA_HORA_RECEPCION gets its own display format; the other columns keep the data set's
    // default.
    dsOSPrincipal.setDisplayFormat(QStringLiteral("FECHA_HORA_RECEPCION"), QStringLiteral("dd.mm.yyyy hh:mm AMPM"));
    buildUi();
    data::connectionLoss::addObserver(this, [this] {
        statusCompany->setText(QStringLiteral("Se perdió la conexión con el servidor."));
        statusBar()->setToolTip(data::connectionLoss::serverText());
        btnVolverAEntrar->setVisible(bool(links_.loginAgain));
    });
}

// Unregisters the observer so a later connection loss does not call into a destroyed window.
TForm1::~TForm1() { data::connectionLoss::removeObserver(this); }

// These statics return the same statement and block size the constructor gives dsOSPrincipal, for
// callers outside the window.
QString TForm1::listStatement() { return kListSql; }
int TForm1::listFetchBlock() { return kListFetchBlock; }

// Column name, caption and kind for each filterable field; the memo fields filter on the full OV.*
// columns, not on the 100-character copies the grid shows.
QList<filter::Field> TForm1::filterFields()
{
    using filter::FieldKind;
    return {
        {QStringLiteral("FOLIO"), QStringLiteral("Folio"), FieldKind::Number},
        {QStringLiteral("CLIENTE"), QStringLiteral("Cliente"), FieldKind::Text},
        {QStringLiteral("FECHA_HORA_RECEPCION"), QStringLiteral("Fecha"), FieldKind::DateTime},
        {QStringLiteral("TIPO"), QStringLiteral("Tipo de Vehículo"), FieldKind::Text},
        {QStringLiteral("COLOR"), QStringLiteral("Color"), FieldKind::Text},
        {QStringLiteral("PLACAS"), QStringLiteral("Placas"), FieldKind::Text},
        {QStringLiteral("ESTATUS"), QStringLiteral("Estatus"), FieldKind::Text},
        {QStringLiteral("OBSERVACIONES"), QStringLiteral("OBSERVACIONES"), FieldKind::Text},
        {QStringLiteral("OBSERVACIONES_MECANICO"), QStringLiteral("OBSERVACIONES_MECANICO"), FieldKind::Text},
    };
}

// Every widget gets this window or central as its Qt parent, which then deletes it; the actions
// are kept as members.
void TForm1::buildUi()
{
    auto* menus = menuBar();
    actSalir = menus->addAction(QStringLiteral("Salir"), this, [this] { close(); });
    auto* tools = menus->addMenu(QStringLiteral("Herramientas"));
    // These lambdas read links_ when clicked, not when built, so setLinks may run after buildUi.
    actEnvioEmails = tools->addAction(QStringLiteral("Envío masivo de emails"), this, [this] { showModal(links_.reminder); });
    actPreferencias = tools->addAction(QStringLiteral("Preferencias del módulo"), this, &TForm1::PreferenciasClick);
    actReportes = menus->addAction(QStringLiteral("Centro de Reportes"), this, [this] { showModal(links_.reports); });
    actInformacion = menus->addAction(QStringLiteral("Información"), this, [this] { showModal(links_.about); });

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    auto* band = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Vexaro"), central);
    title->setObjectName(QStringLiteral("lblTitulo"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20pt; color: navy;"));
    band->addWidget(title);
    auto* toolbar = new QToolBar(central);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each toolbar button calls a member slot and uses its own text as tooltip.
    auto addTool = [&](const QString& text, QStyle::StandardPixmap icon, void (TForm1::*slot)()) {
        QAction* a = toolbar->addAction(style()->standardIcon(icon), text, this, slot);
        a->setToolTip(text);
        return a;
    };
    actNuevoRegistro = addTool(QStringLiteral("Nuevo Registro"), QStyle::SP_FileIcon, &TForm1::NuevoRegistroClick);
    actAbrirRegistro = addTool(QStringLiteral("Abrir Registro"), QStyle::SP_DialogOpenButton, &TForm1::AbrirRegistroClick);
    actFiltro = addTool(QStringLiteral("Filtro"), QStyle::SP_FileDialogContentsView, &TForm1::FiltroClick);
    actSalirDelPrograma = addTool(QStringLiteral("Salir del Programa"), QStyle::SP_DialogCloseButton, &TForm1::SalirDelProgramaClick);
    band->addWidget(toolbar);
    band->addStretch();
    outer->addLayout(band);

    auto* split = new QSplitter(central);
    navigation = new navbar::NavigationBar(split);
    navigation->addGroup(QStringLiteral("Documentos"));
    // Only the mechanics item is given a callback here; the orders item stands for this window's
    // own list.
    navigation->addItem(QStringLiteral("Órdenes de Servicios"), style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    navigation->addItem(QStringLiteral("Mecánicos"), style()->standardIcon(QStyle::SP_DirHomeIcon),
                        [this] { showModal(links_.mechanics); });
    auto* right = new QWidget(split);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("Orden de Servicio"), right);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    rightLayout->addWidget(heading);
    buildGrid(right, rightLayout);
    split->addWidget(navigation);
    split->addWidget(right);
    // The right pane takes any extra width; 180 and 900 are only the starting widths.
    split->setStretchFactor(1, 1);
    split->setSizes({180, 900});
    outer->addWidget(split, 1);
    setCentralWidget(central);

    statusCompany = new QLabel(this);
    statusCompany->setObjectName(QStringLiteral("statusCompany"));
    statusCompany->setFixedWidth(300);
    statusUser = new QLabel(this);
    statusUser->setObjectName(QStringLiteral("statusUser"));
    statusUser->setFixedWidth(50);
    statusBar()->addWidget(statusCompany);
    statusBar()->addWidget(statusUser);
    btnVolverAEntrar = new QPushButton(QStringLiteral("Volver a entrar"), this);
    btnVolverAEntrar->setObjectName(QStringLiteral("btnVolverAEntrar"));
    btnVolverAEntrar->setToolTip(QStringLiteral("Vuelve a la ventana de acceso para conectarse otra vez al servidor."));
    // Stays hidden until the connection-loss observer shows it.
    btnVolverAEntrar->hide();
    connect(btnVolverAEntrar, &QPushButton::clicked, this, &TForm1::VolverAEntrarClick);
    statusBar()->addWidget(btnVolverAEntrar);

    // Created once here and reused by every FiltroClick.
    filterDialog = new filter::FilterDialog(this);
    filterDialog->setFields(filterFields());
}

// The hint becomes the status bar's tooltip, which a connection loss later replaces with the
// server text.
void TForm1::setConnectionStatus(const QString& company, const QString& user, const QString& hint)
{
    statusCompany->setText(company);
    statusUser->setText(user);
    statusBar()->setToolTip(hint);
}

void TForm1::showMain()
{
    // Each call comes with a new login, so the re-login button from an earlier connection loss is
    // hidden again.
    btnVolverAEntrar->hide();
    showMaximized();
    if (checkVersion())
        openList();
}

// A failed query and a version below kMinimumHostVersion both end the program and return false, so
// showMain skips the list; a null result converts to 0 and fails the check.
bool TForm1::checkVersion()
{
    int version = 0;
    try {
        version = data::selectValue(session_.trTrans, QStringLiteral("SELECT MAX(VERSION_DB) VERSION FROM VERSIONES_DB"))
                      .toInt();
    } catch (const DbError&) {
        dialogs::information(QStringLiteral("La aplicación no es compatible con la versión de Kordalis."), this);
        endProgram();
        return false;
    }
    if (version < kMinimumHostVersion) {
        dialogs::information(QStringLiteral("La aplicación no es compatible con la versión de Kordalis. Actualice su "
                                            "Sistema Kordalis a la primera Versión 2022 o superior. "),
                             this);
        endProgram();
        return false;
    }
    return true;
}

void TForm1::openList()
{
    try {
        // The list's SUBSTRING of the memos leaves a temporary blob per row in
        // its transaction until that transaction ends, and every re-read in the
        // same one gets slower. Nothing is written in the main transaction, so
        // ending it before each read loses nothing.
        // Closed first: a list still open when its transaction ends reads
        // its remaining rows, which would only be thrown away.
        const int keep = dsOSPrincipal.currentRow();
        dsOSPrincipal.close();
        if (session_.trTrans.isActive()) {
            session_.trTrans.commit();
            session_.trTrans.start();
        }
        dsOSPrincipal.open();
        // Fetches blocks until the saved row exists or the server has no more rows; for a saved
        // row of 250, reading goes on until at least 251 rows are in.
        while (keep >= dsOSPrincipal.rowCount() && dsOSPrincipal.canFetchMore())
            dsOSPrincipal.fetchMore();
        // Row 0, or -1 when nothing was current, needs no move; if the re-read list is shorter,
        // the cursor stays where open left it.
        if (keep > 0 && keep < dsOSPrincipal.rowCount())
            dsOSPrincipal.setCurrentRow(keep);
        grid->widenColumnsToContents();
    } catch (const DbError& e) {
        dialogs::error(e.text(), this);
    }
}

// Returns without a dialog when no editor is linked or prepareOrder throws; both callers still
// re-read the list afterwards.
void TForm1::openEditor(const QVariant& orderId, const QString& caption)
{
    orders::TfmOrdenDeServicio* editor = links_.editor;
    if (!editor)
        return;
    try {
        editor->prepareOrder(orderId);
    } catch (const DbError& e) {
        dialogs::error(e.text(), this);
        return;
    }
    editor->setWindowTitle(caption);
    dialogs::centre(editor, this);
    editor->exec();
}

void TForm1::NuevoRegistroClick()
{
    openEditor(QVariant(), QStringLiteral("Nueva Orden de Servicio."));
    // Read after the editor closes, so the order it holds can be located once the list is re-read;
    // with no editor the id is 0 and nothing is located.
    const int id = links_.editor ? links_.editor->currentOrderId() : 0;
    openList();
    if (id > 0 && dsOSPrincipal.isOpen())
        dsOSPrincipal.locate(QStringLiteral("ORDEN_SERVICIO_ID"), id);
}

void TForm1::AbrirRegistroClick()
{
    if (!dsOSPrincipal.isOpen())
        return;
    const int id = dsOSPrincipal.value(QStringLiteral("ORDEN_SERVICIO_ID")).toInt();
    // A null id converts to 0, so any id of 0 or less means there is no order under the cursor.
    if (id <= 0)
        return;
    const QString folio = data::formatValue(dsOSPrincipal.value(QStringLiteral("FOLIO")), QString());
    openEditor(id, QStringLiteral("Orden de Servicio con Folio: ") + folio);
    // The list is re-read even when the editor was cancelled, then the same order is found again
    // because the re-read may change its position.
    openList();
    if (dsOSPrincipal.isOpen())
        dsOSPrincipal.locate(QStringLiteral("ORDEN_SERVICIO_ID"), id);
}

void TForm1::FiltroClick()
{
    dialogs::centre(filterDialog, this);
    if (filterDialog->exec() != QDialog::Accepted)
        return;
    const filter::RowFilter& rows = filterDialog->rowFilter();
    // Accepting with no conditions removes the row filter; otherwise the conditions become one
    // predicate set on the data set.
    if (rows.isEmpty())
        dsOSPrincipal.clearRowFilter();
    else
        dsOSPrincipal.setRowFilter(filter::rowPredicate(rows));
}

// Titles whose field is not a data set column are ignored. The flag is shared by all columns: it
// starts false and flips on each click, so a click on a new column sorts opposite to the last
// click.
void TForm1::titleClick(const QString& field)
{
    if (!dsOSPrincipal.isOpen() || !dsOSPrincipal.hasColumn(field))
        return;
    dsOSPrincipal.sort(field, sortAscending);
    sortAscending = !sortAscending;
}

// The login window's user name is used when linked; otherwise the session's own user name is
// checked.
void TForm1::PreferenciasClick()
{
    // Only the administrator account reaches the preferences; others get nothing.
    const QString user = links_.userName ? links_.userName() : session_.userName;
    if (data::Session::isSysdba(user))
        showModal(links_.preferences);
}

void TForm1::SalirDelProgramaClick()
{
    if (dialogs::confirm(QStringLiteral("¿Desea salir completamente de la aplicación?"), this) == dialogs::Answer::Yes)
        close();
}

void TForm1::VolverAEntrarClick()
{
    if (!links_.loginAgain)
        return;
    // The list's rows belong to the lost connection; the login opens a new one.
    dsOSPrincipal.close();
    // Hidden rather than closed, because closing would end the program through closeEvent.
    hide();
    links_.loginAgain();
}

void TForm1::showModal(QDialog* dialog)
{
    // A link that was never set is ignored.
    if (!dialog)
        return;
    // The reports center and the about window belong to the whole desktop; the others to this window.
    const bool desktop = dialog == links_.reports || dialog == links_.about;
    dialogs::centre(dialog, desktop ? nullptr : this);
    dialog->exec();
}

// main turns off quitting on the last window, so closing this window must end the program itself,
// through the replaceable endProgram.
void TForm1::closeEvent(QCloseEvent* event)
{
    event->accept();
    endProgram();
}

} // namespace vx::app
