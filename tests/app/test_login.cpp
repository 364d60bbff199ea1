/*
 * Drives the login window end to end against a live test server. Each test may first change a host
 * database, a profile or the settings file, then calls start(), types a user and password, and
 * queues an answer for the company picker with onPicker or pickRow before pressing Aceptar, since
 * that click runs the whole login. It then checks the boxes caught by Capture, the parameters of
 * both connections and what the main window shows. Parameterised suites repeat one flow over
 * users, server errors and host versions.
 */
#include "loginfixture.h"
#include "typing.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

using vx::dialogs::Capture;
using vx::dialogs::Icon;

namespace {
// Status bar text for the connected company; %1 takes the company name.
const QString kCompanyList = QStringLiteral("Conectado a << %1 >>");
}

// The name is typed in lower case and the second row is picked, so TALLER_NORTE on the status bar
// proves that the picked row, not the first one, was connected.
TEST_F(LoginFixture, SysdbaInAnyCaseSeesEveryCompanyConnectsWithoutRoleAndIsRememberedAsTyped)
{
    start();
    Capture box;
    typeLogin(QStringLiteral("sysdba"), vx::test::TestServer::password());
    QStringList listed;
    // The callback records the listed rows before choosing, so the list can be compared once the
    // click returns.
    onPicker([&](vx::app::TfmEmpresas& p) {
        listed = pickerRows();
        p.grid()->selectRow(1);
        p.btnAceptar()->click();
    });
    login().btnAceptar->click();
    EXPECT_TRUE(box.empty()) << box.last().text.toStdString();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("TALLER_DEMO"), QStringLiteral("TALLER_NORTE")}));
    ASSERT_TRUE(session->IBDatabase1.isOpen());
    EXPECT_TRUE(session->trTrans.isActive());
    // Open until the program ends, so it only reads.
    EXPECT_TRUE(session->trTrans.isReadOnly());
    // For sysdba the company connection carries only user and password, in that order, with the
    // name kept as typed and no role.
    EXPECT_EQ(session->IBDatabase1.params(),
              (QStringList{QStringLiteral("user_name=sysdba"), QStringLiteral("password=") + vx::test::TestServer::password()}));
    // Two parameters on the configuration connection as well, so no role was added there either.
    EXPECT_EQ(login().IBDatabase2.params().size(), 2);
    EXPECT_FALSE(login().isVisible());
    EXPECT_TRUE(windows->Form1.isVisible());
    EXPECT_EQ(windows->Form1.statusCompany->text(), kCompanyList.arg(QStringLiteral("TALLER_NORTE")));
    EXPECT_EQ(windows->Form1.statusUser->text(), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(windows->Form1.dsOSPrincipal.isOpen());
    // The settings file keeps the name in the case it was typed, while the status bar shows it in
    // upper case.
    QSettings ini(iniPath, QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("CONEXION/USUARIO")).toString(), QStringLiteral("sysdba"));
}

TEST_F(LoginFixture, OtherUsersConnectWithTheRoleInEachConnectionsOrder)
{
    start();
    Capture box;
    typeLogin(QStringLiteral("asesor"), QStringLiteral("asesor"));
    pickRow(0);
    login().btnAceptar->click();
    ASSERT_TRUE(box.empty()) << box.last().text.toStdString();
    // The same role goes into both connections at different places: second on the configuration
    // connection and last on the company connection. The lists are compared in order, so a change
    // in either order fails.
    const QString role = QStringLiteral("sql_role_name=USUARIO_KORDALIS");
    EXPECT_EQ(login().IBDatabase2.params(),
              (QStringList{QStringLiteral("user_name=asesor"), role, QStringLiteral("password=asesor")}));
    EXPECT_EQ(session->IBDatabase1.params(),
              (QStringList{QStringLiteral("user_name=asesor"), QStringLiteral("password=asesor"), role}));
    EXPECT_EQ(windows->Form1.statusUser->text(), QStringLiteral("ASESOR"));
}

// One user's view of the picker. setup is SQL run on the configuration database before start;
// companies is the expected list, and an empty list means no picker and an information box
// instead.
struct AccessCase {
    const char* user;
    const char* password;
    const char* setup;  // run on CONFIG.FDB first; may be empty
    QStringList companies;
};

class CompanyAccess : public LoginFixture, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(CompanyAccess, OnlyExactlyTListsEveryCompany)
{
    const AccessCase& c = GetParam();
    // An empty setup skips the database step; only the first character is read, so setup must not
    // be null.
    if (*c.setup)
        onDatabase(QStringLiteral("System/CONFIG.FDB"), QString::fromUtf8(c.setup));
    start();
    Capture box;
    typeLogin(QString::fromLatin1(c.user), QString::fromLatin1(c.password));
    QStringList listed;
    bool shown = false;
    onPicker([&](vx::app::TfmEmpresas& p) {
        shown = true;
        listed = pickerRows();
        // Cancel after capturing the rows: only the list is under test here, not the connection.
        p.btnCancelar()->click();
    });
    login().btnAceptar->click();
    // With no company the picker never opens and the company connection stays closed.
    if (c.companies.isEmpty()) {
        EXPECT_FALSE(shown);
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box.last().text, QStringLiteral("No existen empresas declaradas."));
        EXPECT_EQ(box.last().icon, Icon::Information);
        EXPECT_FALSE(login().IBDatabase2.isOpen());
    } else {
        EXPECT_TRUE(shown);
        EXPECT_EQ(listed, c.companies);
        EXPECT_TRUE(box.empty());
    }
}

// ASESOR in upper case sees both companies and cajero sees one. Setting the access flag to
// lower-case 't' leaves asesor with none. Deleting every user-company link leaves cajero with
// none, and invitado has none without any setup.
INSTANTIATE_TEST_SUITE_P(
    Users, CompanyAccess,
    ::testing::Values(
        AccessCase{"ASESOR", "asesor", "", {QStringLiteral("TALLER_DEMO"), QStringLiteral("TALLER_NORTE")}},
        AccessCase{"cajero", "cajero", "", {QStringLiteral("TALLER_NORTE")}},
        AccessCase{"asesor", "asesor", "UPDATE USUARIOS SET ACCESO_EMPRESAS = 't' WHERE NOMBRE = 'ASESOR'", {}},
        AccessCase{"cajero", "cajero", "DELETE FROM EMPRESAS_USUARIOS", {}},
        AccessCase{"invitado", "invitado", "", {}}));

TEST_F(LoginFixture, AUserUnknownToTheHostIsToldSoAndStaysOnTheLogin)
{
    // Firebird accepts ASESOR, but the host's user table has no id for it.
    onDatabase(QStringLiteral("System/CONFIG.FDB"), QStringLiteral("UPDATE USUARIOS SET USUARIO_ID = 0 WHERE NOMBRE = 'ASESOR'"));
    start();
    Capture box;
    typeLogin(QStringLiteral("asesor"), QStringLiteral("asesor"));
    pickRow(0);
    login().btnAceptar->click();
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.last().text, QStringLiteral("El usuario asesor no existe en la base de datos Kordalis."));
    EXPECT_FALSE(windows->Form1.isVisible());
    // The company connection stays open after the message, but the main window is not shown.
    EXPECT_TRUE(session->IBDatabase1.isOpen());
}

TEST_F(LoginFixture, CancelledPickerKeepsTheLoginAndATitleBarCloseKeepsTheEarlierChoice)
{
    start();
    Capture box;
    typeLogin(QStringLiteral("SYSDBA"), vx::test::TestServer::password());
    onPicker([](vx::app::TfmEmpresas& p) { p.btnCancelar()->click(); });
    login().btnAceptar->click();
    // A cancelled picker leaves _NINGUNA_; the configuration connection stays open and no company
    // connection is made.
    EXPECT_EQ(login().chosenCompany, QStringLiteral("_NINGUNA_"));
    EXPECT_TRUE(login().IBDatabase2.isOpen());
    EXPECT_FALSE(session->IBDatabase1.isOpen());
    EXPECT_FALSE(windows->Form1.isVisible());

    // A second attempt: the picker closed by its title bar leaves "_NINGUNA_".
    onPicker([](vx::app::TfmEmpresas& p) { p.close(); });
    login().btnAceptar->click();
    EXPECT_EQ(login().chosenCompany, QStringLiteral("_NINGUNA_"));
    EXPECT_FALSE(session->IBDatabase1.isOpen());

    // Choose, then fail the company connection, then close by the title bar:
    // the earlier choice is connected.
    login().chosenCompany = QStringLiteral("TALLER_DEMO");
    onPicker([](vx::app::TfmEmpresas& p) { p.close(); });
    // With no choice made in the picker, the value set in chosenCompany is the one connected, and
    // the status bar names it.
    login().btnAceptar->click();
    EXPECT_TRUE(box.empty()) << box.last().text.toStdString();
    EXPECT_TRUE(session->IBDatabase1.isOpen());
    EXPECT_EQ(windows->Form1.statusCompany->text(), kCompanyList.arg(QStringLiteral("TALLER_DEMO")));
}

TEST_F(LoginFixture, EmptyUserOrPasswordIsRefusedBeforeConnecting)
{
    start();
    Capture box;
    typeLogin(QStringLiteral("SYSDBA"), QString());
    login().btnAceptar->click();
    // Exactly one box: the refusal comes before any connection attempt, so no server error can
    // follow it.
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().text, QStringLiteral("Especifíque un usuario y una contraseña."));
    EXPECT_EQ(box.last().icon, Icon::Information);
    EXPECT_FALSE(login().IBDatabase2.isOpen());
}

// what names the fault the test builds; message is the exact text expected in the box.
struct ServerErrorCase {
    const char* what;
    const char* message;
};

class ConnectFailures : public LoginFixture, public ::testing::WithParamInterface<ServerErrorCase> {};

TEST_P(ConnectFailures, RealServerErrorsAreMapped)
{
    const std::string what = GetParam().what;
    QString password = vx::test::TestServer::password();
    // password: a wrong password; server: a profile whose port is 1; folder: the right port, but a
    // data folder under dir that does not exist.
    if (what == "password")
        password = QStringLiteral("no-es-esta");
    else if (what == "server")
        writeProfile(QStringLiteral("Taller"), QStringLiteral("1"), dataDir);
    else if (what == "folder")
        writeProfile(QStringLiteral("Taller"), vx::test::TestServer::port(), dir + QStringLiteral("no-existe/"));
    start();
    Capture box;
    typeLogin(QStringLiteral("SYSDBA"), password);
    login().EditContrasenia->setFocus();
    login().btnAceptar->click();
    // Each fault gives one error box, leaves the configuration connection closed and keeps the
    // main window hidden.
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().text, QString::fromUtf8(GetParam().message));
    EXPECT_EQ(box.last().icon, Icon::Error);
    EXPECT_FALSE(login().IBDatabase2.isOpen());
    EXPECT_FALSE(windows->Form1.isVisible());
}

INSTANTIATE_TEST_SUITE_P(Errors, ConnectFailures,
                         ::testing::Values(ServerErrorCase{"password", "El usuario o la contraseña no son válidos."},
                                           ServerErrorCase{"server", "No se puede hacer contacto con el servidor."},
                                           ServerErrorCase{"folder", "La carpeta de datos Kordalis no es válida."}));

TEST_F(LoginFixture, AMissingProfileEndsInTheGuardsMessage)
{
    // With the Taller profile removed, start itself shows the no-profiles box, with no icon,
    // before anything is typed.
    profiles->remove(QStringLiteral("Taller"));
    Capture box;
    start();
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.last().text, QStringLiteral("No existen Conexiones!"));
    EXPECT_EQ(box.last().icon, Icon::None);
    // Cleared so the next check sees only the login attempt's message, which is the invalid-user
    // text rather than a connection error.
    box.clear();
    typeLogin(QStringLiteral("SYSDBA"), vx::test::TestServer::password());
    login().btnAceptar->click();
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.last().text, QStringLiteral("El usuario ó la contraseña no son válidos, verifiquelos."));
    EXPECT_EQ(box.last().icon, Icon::Error);
}

// setup is SQL run on the company database; passes tells whether the login must reach the main
// window; message is the box text when it does not.
struct VersionCase {
    const char* setup;
    bool passes;
    const char* message;
};

class VersionCheck : public LoginFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionCheck, OldOrUnreadableHostEndsTheProgram)
{
    // The setup trims the version table of TALLER_DEMO, the company in picker row 0.
    onDatabase(QStringLiteral("TALLER_DEMO.fdb"), QString::fromUtf8(GetParam().setup));
    start();
    Capture box;
    typeLogin(QStringLiteral("SYSDBA"), vx::test::TestServer::password());
    pickRow(0);
    login().btnAceptar->click();
    if (GetParam().passes) {
        EXPECT_TRUE(box.empty()) << box.last().text.toStdString();
        // ended counts how often the program was ended: zero on a pass and once on a failure.
        EXPECT_EQ(ended, 0);
        EXPECT_TRUE(windows->Form1.dsOSPrincipal.isOpen());
    } else {
        ASSERT_FALSE(box.empty());
        EXPECT_EQ(box.last().text, QString::fromUtf8(GetParam().message));
        EXPECT_EQ(box.last().icon, Icon::Information);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(windows->Form1.dsOSPrincipal.isOpen());
    }
}

// With the rows up to 1183 kept the check passes, and with them cut at 1182 it fails. An empty
// table gives the long message, which ends in a space that the exact comparison needs, while a
// missing table gives only its first sentence.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCheck,
    ::testing::Values(
        VersionCase{"DELETE FROM VERSIONES_DB WHERE VERSION_DB > 1183", true, ""},
        VersionCase{"DELETE FROM VERSIONES_DB WHERE VERSION_DB > 1182", false,
                    "La aplicación no es compatible con la versión de Kordalis. Actualice su Sistema Kordalis a la primera "
                    "Versión 2022 o superior. "},
        VersionCase{"DELETE FROM VERSIONES_DB", false,
                    "La aplicación no es compatible con la versión de Kordalis. Actualice su Sistema Kordalis a la primera "
                    "Versión 2022 o superior. "},
        VersionCase{"DROP TABLE VERSIONES_DB", false, "La aplicación no es compatible con la versión de Kordalis."}));

TEST_F(LoginFixture, StartUpReadsTheSettingsFileOrCreatesIt)
{
    // The first start finds no settings file and creates one holding SYSDBA and profile index 0.
    start();
    QSettings created(iniPath, QSettings::IniFormat);
    EXPECT_EQ(created.value(QStringLiteral("CONEXION/USUARIO")).toString(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(created.value(QStringLiteral("CONEXION/CONEXION")).toInt(), 0);
    // Dropping the windows lets the next start build the login anew, so it reads the file again.
    windows.reset();

    // A second profile makes index 1 a valid stored CONEXION value.
    writeProfile(QStringLiteral("Otra"), QStringLiteral("3050"), dataDir);
    {
        // The QSettings is destroyed at the closing brace, which writes the values before start
        // reads them.
        QSettings ini(iniPath, QSettings::IniFormat);
        ini.setValue(QStringLiteral("CONEXION/USUARIO"), QStringLiteral("cajero"));
        ini.setValue(QStringLiteral("CONEXION/CONEXION"), 1);
    }
    start();
    EXPECT_EQ(login().EditUsuario->text(), QStringLiteral("cajero"));
    EXPECT_EQ(login().ComBoxConexion->currentIndex(), 1);
    windows.reset();

    // A profile was deleted since: the stored index is past the end.
    profiles->remove(QStringLiteral("Taller"));
    // With one profile left, the stored index 1 has no row, so the combo shows row 0.
    start();
    EXPECT_EQ(login().ComBoxConexion->count(), 1);
    EXPECT_EQ(login().ComBoxConexion->currentIndex(), 0);
}

TEST_F(LoginFixture, ACorruptSettingsFileIsReportedAndLeftAlone)
{
    QDir().mkpath(iniPath);  // a folder where the file should be cannot be read
    Capture box;
    // Start still shows an error box but fills in the default user and the profiles, and leaves
    // the folder in place.
    start();
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.last().icon, Icon::Error);
    EXPECT_EQ(login().EditUsuario->text(), QStringLiteral("SYSDBA"));
    EXPECT_GT(login().ComBoxConexion->count(), 0);
    EXPECT_TRUE(QFileInfo(iniPath).isDir());
}

TEST_F(LoginFixture, EnterMovesFromUserToProfileToPasswordToAceptarAndThereLogsIn)
{
    start();
    Capture box;
    // Shown and made active so the key clicks move real focus between the boxes.
    login().show();
    QApplication::setActiveWindow(&login());
    login().EditUsuario->setFocus();
    login().EditUsuario->clear();
    QTest::keyClicks(login().EditUsuario, QStringLiteral("asesor"));
    QTest::keyClick(login().EditUsuario, Qt::Key_Return);
    EXPECT_EQ(login().focusWidget(), login().ComBoxConexion);
    QTest::keyClick(login().ComBoxConexion, Qt::Key_Return);
    EXPECT_EQ(login().focusWidget(), login().EditContrasenia);
    QTest::keyClicks(login().EditContrasenia, QStringLiteral("asesor"));
    QTest::keyClick(login().EditContrasenia, Qt::Key_Return);
    ASSERT_EQ(login().focusWidget(), login().btnAceptar);
    pickRow(0);
    // Return on btnAceptar, with picker row 0 queued, performs the login.
    QTest::keyClick(login().focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(box.empty()) << box.last().text.toStdString();
    EXPECT_FALSE(login().isVisible());
    EXPECT_TRUE(windows->Form1.isVisible());
    EXPECT_EQ(windows->Form1.statusUser->text(), QStringLiteral("ASESOR"));
}

// Hostile user names and passwords typed key by key: each is told in
// Spanish, the server stays up for everyone, and the login stays open for
// another try.
TEST_F(LoginFixture, HostileUserNamesAndPasswordsAreToldInSpanishAndTheLoginStaysUsable)
{
    // Quotes, non-Latin text and over-long passwords all end in this same invalid-login text.
    const QString invalid = QStringLiteral("El usuario o la contraseña no son válidos.");
    struct Case {
        QString user, password, message;
    };
    const Case cases[] = {
        {QStringLiteral("O'Brien"), QStringLiteral("x'; --"), invalid},
        {QStringLiteral("'; DROP TABLE USUARIOS; --"), QStringLiteral("x"), invalid},
        {QStringLiteral("\"ASESOR"), QStringLiteral("asesor"), invalid},
        {QStringLiteral("ASESOR\" OR \"1\"=\"1"), QStringLiteral("x"), invalid},
        {QStringLiteral("汽车"), QStringLiteral("x"), invalid},
        {QStringLiteral("Auto 🚗"), QStringLiteral("x"), invalid},
        // The box stops at 31 characters; accented, they are more than the
        // server's 31 bytes.
        {QStringLiteral("Ñ").repeated(40), QStringLiteral("x"), vx::data::Database::userNameTooLongText()},
        {QStringLiteral("SYSDBA"), QStringLiteral("Ñ").repeated(300), invalid},
        {QStringLiteral("SYSDBA"), QStringLiteral("x").repeated(2000), invalid},
    };
    start();
    // Ctrl+A then Backspace empties the box through keys, and typeKeys types the new text key by
    // key, so the box's length limit applies.
    auto retype = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        vx::test::typeKeys(box, text);
    };
    for (const Case& c : cases) {
        // The trace is cut to 40 and 20 characters so the 2000-character password does not flood
        // the output.
        SCOPED_TRACE(c.user.left(40).toStdString() + " / " + c.password.left(20).toStdString());
        Capture box;
        retype(login().EditUsuario, c.user);
        retype(login().EditContrasenia, c.password);
        login().btnAceptar->click();
        ASSERT_EQ(box.messages().size(), 1u);
        EXPECT_EQ(box.last().text, c.message);
        EXPECT_FALSE(login().IBDatabase2.isOpen());
        EXPECT_FALSE(windows->Form1.isVisible());
        // The user box keeps at most 31 characters: the forty Ñ come back as 31.
        EXPECT_EQ(login().EditUsuario->text(), c.user.left(31));
    }
    // The server is still there and the same window still logs in.
    Capture box;
    // A normal login in the same window afterwards shows that the server and the form are both
    // still usable.
    typeLogin(QStringLiteral("asesor"), QStringLiteral("asesor"));
    pickRow(0);
    login().btnAceptar->click();
    EXPECT_TRUE(windows->Form1.isVisible()) << (box.empty() ? "" : box.last().text.toStdString());
}
