/*
 * Exercises the connection-profile editor opened from the login window's profile menu: defaults
 * for a new profile, edit mode, window placement, the port box, Enter navigation, deleting, and a
 * damaged profile file. withEditor arms a modal handler, triggers the menu entry, runs the test's
 * checks while the editor is shown, and rejects the editor if they left it open, so the blocking
 * trigger always returns. Stored values are read back through profiles->readText to check what a
 * save wrote.
 */
#include "loginfixture.h"

#include <QComboBox>
#include <QMenu>
#include <QScreen>
#include <QTest>

using vx::dialogs::Capture;

class ProfileEditor : public LoginFixture {
protected:
    vx::app::TfmConexion& editor() { return windows->fmConexion; }
    // Opens the editor from the login's menu and runs `act` while it is shown.
    void withEditor(bool edit, std::function<void()> act)
    {
        onNextModal([this, act](QWidget*) {
            act();
            if (editor().isVisible())
                editor().reject();
        });
        // Menu entry 0 opens the stored profile for editing, and entry 1 starts a new one.
        login().profileMenu->actions().at(edit ? 0 : 1)->trigger();
    }
    QString text(const QString& profile, const QString& value) { return profiles->readText(profile, value); }
};

TEST_F(ProfileEditor, NewProfileStartsWithDefaultsAndSavingReloadsTheLoginList)
{
    start();
    Capture box;
    withEditor(false, [this] {
        EXPECT_EQ(editor().windowTitle(), QStringLiteral("Nueva conexión"));
        EXPECT_EQ(editor().cbTipoConexion->currentText(), QStringLiteral("Local"));
        EXPECT_EQ(editor().EditNombre->text(), QStringLiteral("Local"));
        EXPECT_EQ(editor().EditPuerto->text(), QStringLiteral("3050"));
        EXPECT_EQ(editor().cbProtocolo->currentText(), QStringLiteral("TCP/IP"));
        EXPECT_EQ(editor().EditCarpetaDatos->text(), QStringLiteral("C:\\Kordalis datos\\"));
        EXPECT_TRUE(editor().EditNombre->isEnabled());
        EXPECT_FALSE(editor().EditServidor->isEnabled());
        editor().EditNombre->setText(QStringLiteral("Aaa Taller"));
        editor().btnAceptar->click();
    });
    // Saving reloads the login's profile list: the stored Taller plus the new one, with the new
    // profile current.
    EXPECT_EQ(login().ComBoxConexion->count(), 2);
    EXPECT_EQ(login().ComBoxConexion->currentText(), QStringLiteral("Aaa Taller"));  // first entry selected
    // A Local profile is stored with access type 1 and an empty server name; the port keeps its
    // default 3050.
    EXPECT_EQ(text(QStringLiteral("Aaa Taller"), QStringLiteral("Tipo de acceso")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("Aaa Taller"), QStringLiteral("Nombre del servidor")), QString());
    EXPECT_EQ(text(QStringLiteral("Aaa Taller"), QStringLiteral("Puerto")), QStringLiteral("3050"));
    EXPECT_TRUE(box.empty());
}

TEST_F(ProfileEditor, OpensInTheMiddleOfTheDesktopEveryTimeWithRoomForARealDataFolder)
{
    start();
    Capture box;
    const QString folder = QStringLiteral("C:\\Program Files (x86)\\Kordalis\\Datos\\Empresas\\");
    QList<QRect> shown;
    for (int i = 0; i < 3; ++i) {
        // Passes 0 and 2 open the stored profile and pass 1 a new one, so both modes must land on
        // the same frame.
        withEditor(i % 2 == 0, [&] {
            shown << editor().frameGeometry();
            editor().EditCarpetaDatos->setText(folder);
            const QLineEdit* e = editor().EditCarpetaDatos;
            // The data folder box must be wide enough for a long real path: its contents width
            // must be at least the text's width in the box's own font.
            EXPECT_GE(e->contentsRect().width(), e->fontMetrics().horizontalAdvance(folder));
        });
    }
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(shown[2], shown[0]);
    const QPoint desk = editor().screen()->availableGeometry().center();
    // Allows 2 px, in x plus y, for rounding when the window is centered on the available desktop.
    EXPECT_LE((shown[0].center() - desk).manhattanLength(), 2);
}

TEST_F(ProfileEditor, EditModeShowsTheStoredProfileAndDoesNotReloadTheList)
{
    start();
    withEditor(true, [this] {
        EXPECT_EQ(editor().windowTitle(), QStringLiteral("Abrir conexión"));
        EXPECT_FALSE(editor().EditNombre->isEnabled());
        EXPECT_EQ(editor().EditNombre->text(), QStringLiteral("Taller"));
        EXPECT_EQ(editor().cbTipoConexion->currentText(), QStringLiteral("Remota"));
        EXPECT_TRUE(editor().EditServidor->isEnabled());
        EXPECT_EQ(editor().EditServidor->text(), vx::test::TestServer::host());
        EXPECT_EQ(editor().EditCarpetaDatos->text(), dataDir);
        // Switching to Local disables the server box. The cleared server then saves as an empty
        // name with access type 1.
        editor().cbTipoConexion->setCurrentIndex(0);  // Local
        EXPECT_FALSE(editor().EditServidor->isEnabled());
        editor().EditServidor->clear();
        editor().btnAceptar->click();
    });
    EXPECT_EQ(text(QStringLiteral("Taller"), QStringLiteral("Tipo de acceso")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("Taller"), QStringLiteral("Nombre del servidor")), QString());
    // Editing keeps the single entry, because the list is not reloaded.
    EXPECT_EQ(login().ComBoxConexion->count(), 1);
}

TEST_F(ProfileEditor, PortBoxTakesOnlyDigits)
{
    start();
    withEditor(false, [this] {
        editor().EditPuerto->clear();
        // Letters and the minus sign are dropped as they are typed, so only the digits 3050
        // remain.
        QTest::keyClicks(editor().EditPuerto, QStringLiteral("30a5-0x"));
        EXPECT_EQ(editor().EditPuerto->text(), QStringLiteral("3050"));
        QTest::keyClick(editor().EditPuerto, Qt::Key_Backspace);
        EXPECT_EQ(editor().EditPuerto->text(), QStringLiteral("305"));
    });
}

TEST_F(ProfileEditor, EnterFollowsTheTypeOfConnection)
{
    start();
    withEditor(false, [this] {
        // The editor is made the active window so setFocus takes effect before each Enter.
        QApplication::setActiveWindow(&editor());
        auto enterOn = [](QWidget* w) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
        };
        enterOn(editor().cbTipoConexion);
        // In new mode, Enter on the connection type moves to the name. With Local, the server box
        // is skipped; with Remote (index 1), the server box comes next.
        EXPECT_EQ(editor().focusWidget(), editor().EditNombre);  // new mode
        enterOn(editor().EditNombre);
        EXPECT_EQ(editor().focusWidget(), editor().cbProtocolo);  // Local skips the server
        editor().cbTipoConexion->setCurrentIndex(1);
        enterOn(editor().EditNombre);
        EXPECT_EQ(editor().focusWidget(), editor().EditServidor);
        enterOn(editor().EditServidor);
        EXPECT_EQ(editor().focusWidget(), editor().cbProtocolo);
        enterOn(editor().cbProtocolo);
        EXPECT_EQ(editor().focusWidget(), editor().EditCarpetaDatos);
        enterOn(editor().EditCarpetaDatos);
        EXPECT_EQ(editor().focusWidget(), editor().btnAceptar);
    });
}

TEST_F(ProfileEditor, EliminarDeletesWithoutAQuestion)
{
    start();
    Capture box;
    // Deleting the only stored profile asks nothing; the message about the now empty list is the
    // only message box.
    withEditor(true, [this] { editor().btnEliminar->click(); });
    EXPECT_TRUE(profiles->names().isEmpty());
    EXPECT_EQ(login().ComBoxConexion->count(), 0);
    // The only message is the empty list's own.
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().text, QStringLiteral("No existen Conexiones!"));
}

TEST_F(ProfileEditor, ACorruptProfileFileIsReportedAndKept)
{
    // The profile file is filled with text that is not a valid registry export before the
    // application starts.
    QFile f(dir + QStringLiteral("registro.reg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("esto no es un registro\n[HKEY_LOCAL_MACHINE\\SOFTWARE\n\"a\"=dword:zz\n");
    f.close();
    Capture box;
    start();
    ASSERT_GE(box.messages().size(), 1u);
    // The first message is an error, and the file must still begin with its old text, so the bad
    // file is not overwritten.
    EXPECT_EQ(box.messages().front().icon, vx::dialogs::Icon::Error);
    QFile again(dir + QStringLiteral("registro.reg"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_TRUE(again.readAll().startsWith("esto no es un registro"));
}
