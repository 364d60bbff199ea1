/*
 * Runs the login. The user, a connection profile and a password go into Conectar, which opens the
 * profile's configuration database and reads from it which companies the user may open. The user
 * picks one in TfmEmpresas, and the session's company database and transaction are then opened. A
 * settings file keeps the last user and profile index between runs. The profile list's context
 * menu opens TfmConexion, which is handed a callback that refills the list. On success the window
 * hides and the main window shows; loginAgain brings it back, and Cancel or closing calls
 * endProgram.
 */
#include "loginwindow.h"

#include "companypicker.h"
#include "connecterrors.h"
#include "mainwindow.h"
#include "profileeditor.h"
#include "program.h"

#include "data/dberror.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "dialogs/placement.h"
#include "profiles/connectionprofiles.h"
#include "profiles/systemstore.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::app {

using data::DbError;
using data::Session;

namespace {
// Added only for users other than SYSDBA; see connectTo for where it goes in the parameter list.
const QString kRole = QStringLiteral("sql_role_name=USUARIO_KORDALIS");
const QString kAllCompanies = QStringLiteral("SELECT NOMBRE_CORTO FROM EMPRESAS ORDER BY NOMBRE_CORTO");
}

TfmConfigConexion::TfmConfigConexion(Session& session, profiles::ConnectionProfiles& profiles,
                                     const QString& settingsPath, QWidget* parent)
    : QWidget(parent), session_(session), profiles_(profiles), settings_(settingsPath)
{
    setObjectName(QStringLiteral("fmConfigConexion"));
    setWindowTitle(QStringLiteral("Bienvenido"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setMinimumWidth(380);
    // ibquery1 runs inside IBTransaction2, so every company list read in Conectar and
    // btnAceptarClick goes through the configuration connection.
    ibquery1.setTransaction(&IBTransaction2);
    IBTransaction2.setReadOnly(true);  // the login only reads the users and companies

    auto* heading = new QLabel(QStringLiteral("Escriba los datos para poder iniciar sesión."), this);
    EditUsuario = new QLineEdit(QStringLiteral("SYSDBA"), this);
    EditUsuario->setObjectName(QStringLiteral("EditUsuario"));
    EditUsuario->setMaxLength(31);  // Firebird user names are at most 31 characters
    ComBoxConexion = new QComboBox(this);
    ComBoxConexion->setObjectName(QStringLiteral("ComBoxConexion"));
    ComBoxConexion->setEditable(false);
    // Right-clicking the profile list opens profileMenu rather than a standard menu.
    ComBoxConexion->setContextMenuPolicy(Qt::CustomContextMenu);
    EditContrasenia = new QLineEdit(this);
    EditContrasenia->setObjectName(QStringLiteral("EditContrasenia"));
    EditContrasenia->setEchoMode(QLineEdit::Password);
    btnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    btnAceptar->setObjectName(QStringLiteral("btnAceptar"));
    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));

    profileMenu = new QMenu(this);
    // "Abrir conexión" passes edit true, sending mode "A" and the selected profile name; "Nueva
    // conexión" sends mode "I".
    profileMenu->addAction(QStringLiteral("Abrir conexión"), this, [this] { openProfileEditor(true); });
    profileMenu->addAction(QStringLiteral("Nueva conexión"), this, [this] { openProfileEditor(false); });
    QObject::connect(ComBoxConexion, &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& at) { profileMenu->popup(ComBoxConexion->mapToGlobal(at)); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nombre de Usuario:"), EditUsuario);
    form->addRow(QStringLiteral("Conexión:"), ComBoxConexion);
    form->addRow(QStringLiteral("Contraseña:"), EditContrasenia);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnAceptar);
    buttons->addWidget(btnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Each input gets this window's event filter so Enter can move focus from field to field.
    for (QWidget* w : {static_cast<QWidget*>(EditUsuario), static_cast<QWidget*>(ComBoxConexion),
                       static_cast<QWidget*>(EditContrasenia), static_cast<QWidget*>(btnAceptar),
                       static_cast<QWidget*>(btnCancelar)})
        w->installEventFilter(this);
    QObject::connect(btnAceptar, &QPushButton::clicked, this, &TfmConfigConexion::btnAceptarClick);
    QObject::connect(btnCancelar, &QPushButton::clicked, this, &TfmConfigConexion::btnCancelarClick);
}

TfmConfigConexion::~TfmConfigConexion() = default;

void TfmConfigConexion::setWindows(TfmConexion* conexion, TfmEmpresas* empresas, TForm1* main)
{
    conexion_ = conexion;
    empresas_ = empresas;
    main_ = main;
    // The callback lets the profile editor refill ComBoxConexion after it stores a profile.
    if (conexion_)
        conexion_->reloadProfiles = [this] { fillProfiles(); };
}

QString TfmConfigConexion::userName() const { return EditUsuario->text(); }

void TfmConfigConexion::FormCreate()
{
    fillProfiles();
    QString problem;
    if (settings_.exists()) {
        SettingsFile::Values values;
        // A failed read is reported, but whatever values holds is still applied below.
        if (!settings_.read(values, &problem))
            dialogs::error(problem, this);
        EditUsuario->setText(values.user);
        const int n = values.profileIndex;
        if (ComBoxConexion->count() > 0)
            ComBoxConexion->setCurrentIndex(n >= ComBoxConexion->count() || n < 0 ? 0 : n);
    } else if (!settings_.write(SettingsFile::Values(), &problem)) {
        dialogs::error(problem, this);
    }
}

void TfmConfigConexion::fillProfiles()
{
    ComBoxConexion->clear();
    QStringList names;
    // A store error is reported and leaves names empty, which then also shows "No existen
    // Conexiones!".
    try {
        names = profiles_.names();
    } catch (const profiles::StoreError& e) {
        dialogs::error(profiles::errorText(e), this);
    }
    ComBoxConexion->addItems(names);
    if (names.isEmpty())
        dialogs::plain(QStringLiteral("No existen Conexiones!"), this);
    else
        ComBoxConexion->setCurrentIndex(0);
}

void TfmConfigConexion::openProfileEditor(bool edit)
{
    if (!conexion_)
        return;
    conexion_->mode = edit ? QStringLiteral("A") : QStringLiteral("I");
    conexion_->profileName = ComBoxConexion->currentText();
    conexion_->open(edit ? QStringLiteral("Abrir conexión") : QStringLiteral("Nueva conexión"));
}

bool TfmConfigConexion::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter moves from user to profile to password to Aceptar; on either button it clicks it.
        // Enter on any other watched widget is passed on unhandled.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EditUsuario)
                ComBoxConexion->setFocus();
            else if (watched == ComBoxConexion)
                EditContrasenia->setFocus();
            else if (watched == EditContrasenia)
                btnAceptar->setFocus();
            // Not a dialog: buttons take only Space unless Enter is passed on to them.
            else if (watched == btnAceptar || watched == btnCancelar)
                static_cast<QPushButton*>(watched)->click();
            else
                return QWidget::eventFilter(watched, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TfmConfigConexion::closeEvent(QCloseEvent* event)
{
    // The close is accepted and the program is ended, whatever state the login is in.
    event->accept();
    endProgram();
}

void TfmConfigConexion::btnCancelarClick() { endProgram(); }

void TfmConfigConexion::closeConnections()
{
    // The query is closed before the configuration database it reads from, then the company
    // database.
    ibquery1.close();
    IBDatabase2.close();
    session_.IBDatabase1.close();
}

bool TfmConfigConexion::connectTo(data::Database& db, const QString& dbString, bool roleBeforePassword)
{
    const QString user = userName();
    const bool sysdba = Session::isSysdba(user);
    // Parameters from an earlier attempt are cleared so they do not pile up. For user U1 on the
    // configuration database the list becomes user_name=U1, the role, then the password; on the
    // company database the role comes after the password. SYSDBA never gets the role.
    db.clearParams();
    db.setDatabaseName(dbString);
    db.addParam(QStringLiteral("user_name=") + user);
    if (roleBeforePassword && !sysdba)
        db.addParam(kRole);
    db.addParam(QStringLiteral("password=") + EditContrasenia->text());
    if (!roleBeforePassword && !sysdba)
        db.addParam(kRole);
    try {
        db.open();
    } catch (const DbError& e) {
        dialogs::error(connectErrorMessage(e.text()), this);
        EditUsuario->setFocus();
        return false;
    }
    return true;
}

void TfmConfigConexion::openCompanyList(const QString& sql, bool withName)
{
    // The dataset is closed before its SQL changes. The :NOM parameter is the user name in upper
    // case.
    ibquery1.close();
    ibquery1.setSelectSql(sql);
    if (withName)
        ibquery1.setParam(QStringLiteral("NOM"), userName().toUpper());
    ibquery1.open();
}

bool TfmConfigConexion::Conectar()
{
    const QString user = userName();
    const QString nom = user.toUpper();
    try {
        // Dropping an earlier configuration connection makes every attempt start from a fresh
        // connection with the current credentials.
        if (IBDatabase2.isOpen())
            IBDatabase2.close();
        const QString profile = ComBoxConexion->currentText();
        if (!connectTo(IBDatabase2, profiles_.configDatabase(profile), true))
            return false;
        IBTransaction2.start();

        // SYSDBA sees every company. Other users see every company when ACCESO_EMPRESAS is "T",
        // otherwise only those linked to them in EMPRESAS_USUARIOS. A user with no USUARIOS row
        // gets the linked list, which is empty.
        if (Session::isSysdba(user)) {
            openCompanyList(kAllCompanies, false);
        } else {
            openCompanyList(QStringLiteral("SELECT ACCESO_EMPRESAS FROM USUARIOS WHERE NOMBRE = :NOM"), true);
            const QString access = ibquery1.isEmpty() ? QString() : ibquery1.value(QStringLiteral("ACCESO_EMPRESAS")).toString();
            if (access == QLatin1String("T"))
                openCompanyList(kAllCompanies, false);
            else
                openCompanyList(QStringLiteral("SELECT C.NOMBRE_CORTO FROM USUARIOS A INNER JOIN EMPRESAS_USUARIOS B ON "
                                               "(A.USUARIO_ID = B.USUARIO_ID) INNER JOIN EMPRESAS C ON (B.EMPRESA_ID = "
                                               "C.EMPRESA_ID) WHERE A.NOMBRE = :NOM ORDER BY NOMBRE_CORTO"),
                                true);
        }

        // An empty list is checked again through ibquery2. Unless the user's access is "T", the
        // login stops with the configuration connection closed. With "T" and no companies at all,
        // the empty list still goes to the picker.
        if (ibquery1.isEmpty()) {
            ibquery2.close();
            ibquery2.setSql(QStringLiteral("SELECT ACCESO_EMPRESAS FROM USUARIOS\nWHERE NOMBRE =:NOM"));
            ibquery2.setParam(QStringLiteral("NOM"), nom);
            ibquery2.execute();
            const QString access = ibquery2.next() ? ibquery2.value(0).toString() : QString();
            ibquery2.close();
            if (access != QLatin1String("T")) {
                dialogs::information(QStringLiteral("No existen empresas declaradas."), this);
                ibquery1.close();
                IBDatabase2.close();
                return false;
            }
        }

        // choose() sets chosenCompany. A title-bar close, or a missing picker, keeps the value
        // from an earlier run.
        if (empresas_)
            empresas_->choose(ibquery1, chosenCompany);
        // An empty value (no choice ever made) or "_NINGUNA_" ends the attempt with the
        // configuration connection still open.
        if (chosenCompany.isEmpty() || chosenCompany == QLatin1String(TfmEmpresas::kNone))
            return false;

        if (session_.IBDatabase1.isOpen())
            session_.IBDatabase1.close();
        // The company's connection string is built from the same profile plus the chosen short
        // name.
        const QString companyString = profiles_.companyDatabase(profile, chosenCompany);
        if (!connectTo(session_.IBDatabase1, companyString, false))
            return false;

        // A second check that open() really left the company database open; the main window's
        // status line shows the failure.
        if (!session_.IBDatabase1.isOpen()) {
            if (main_)
                main_->setConnectionStatus(QStringLiteral("Error al conectarse a la base de Kordalis."), QString(), QString());
            return false;
        }
        // The session's company is recorded only once its database is open, and the session
        // transaction is started last.
        session_.company = chosenCompany;
        if (main_)
            main_->setConnectionStatus(QStringLiteral("Conectado a << ") + chosenCompany + QStringLiteral(" >>"), nom,
                                       session_.IBDatabase1.databaseName());
        session_.trTrans.start();
        return true;
    } catch (const std::exception&) {
        // Whatever the steps do not handle themselves (a profile value that
        // cannot be read, a failing query) ends here.
        closeConnections();
        // Any failure that reaches here gets this credentials message, whatever its real cause.
        dialogs::error(QStringLiteral("El usuario ó la contraseña no son válidos, verifiquelos."), this);
        return false;
    }
}

void TfmConfigConexion::loginAgain()
{
    // Only the password is cleared; the user name and selected profile stay for the new attempt.
    closeConnections();
    EditContrasenia->clear();
    dialogs::centre(this);
    show();
    raise();
    activateWindow();
    EditContrasenia->setFocus();
}

void TfmConfigConexion::btnAceptarClick()
{
    const QString user = userName();
    // Both the user name and the password must be filled in before any connection is tried.
    if (user.isEmpty() || EditContrasenia->text().isEmpty()) {
        dialogs::information(QStringLiteral("Especifíque un usuario y una contraseña."), this);
        return;
    }
    if (!Conectar())
        return;
    // A non-SYSDBA login also needs a row in USUARIOS. A missing row reads as id 0 and keeps the
    // login window up.
    if (!Session::isSysdba(user)) {
        try {
            openCompanyList(QStringLiteral("SELECT USUARIO_ID,NOMBRE FROM USUARIOS\nWHERE NOMBRE =:NOM"), true);
        } catch (const DbError& e) {
            dialogs::error(e.text(), this);
            return;
        }
        const int id = ibquery1.isEmpty() ? 0 : ibquery1.value(QStringLiteral("USUARIO_ID")).toInt();
        if (id == 0) {
            dialogs::information(QStringLiteral("El usuario ") + user + QStringLiteral(" no existe en la base de datos Kordalis."), this);
            return;
        }
    }
    // The window hides before the settings are saved and the main window shows; a failed settings
    // write is reported but does not stop the login.
    hide();
    session_.userName = user;
    SettingsFile::Values values;
    values.user = user;
    // The saved index is what FormCreate restores next time, clamped to the profiles then present.
    values.profileIndex = ComBoxConexion->currentIndex();
    QString problem;
    if (!settings_.write(values, &problem))
        dialogs::error(problem, this);
    if (main_)
        main_->showMain();
}

} // namespace vx::app
