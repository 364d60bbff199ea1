/*
 * Drives the admin password prompt as an advisor session would. Each test arms answerPrompt so the
 * prompt is answered when it opens modally, then calls checkAdminPassword and checks three things:
 * its result, whether the prompt showed, and the message boxes captured. The cases cover exact
 * matching against the stored password, a stored password that is missing or empty, and reading
 * the stored value through a transaction the caller passes in.
 */
#include "adminfixture.h"

#include "dialogs/messagebox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using vx::dialogs::Capture;
using vx::dialogs::Icon;

// The check as the order editor runs it, for an advisor.
class PasswordTest : public AdminTest {
protected:
    // The base setup runs first, so whatever it prepares is in place when start runs with the
    // advisor's credentials.
    void SetUp() override
    {
        AdminTest::SetUp();
        start(QStringLiteral("ASESOR"), QStringLiteral("asesor"));
    }
    // When the prompt shows: note how it opened, type, press "Aceptar".
    void answerPrompt(const QString& typed)
    {
        // Both flags are reset on each arming, so a prompt that never opens leaves them false
        // instead of keeping the previous case's values.
        prompted = false;
        openedEmpty = false;
        onNextModal([this, typed](QWidget* w) {
            // True only when the modal window is the password form itself, not some other dialog.
            prompted = w == fmContrasena.get();
            // The focus child, not hasFocus(): window activation is asynchronous offscreen.
            openedEmpty = fmContrasena->edContrasena->text().isEmpty()
                && fmContrasena->focusWidget() == fmContrasena->edContrasena;
            // With an empty string nothing is typed, so the empty case presses Aceptar on a blank
            // box.
            QTest::keyClicks(fmContrasena->edContrasena, typed);
            fmContrasena->btnAceptar->click();
        });
    }
    // Written by the callback that answerPrompt arms and read after checkAdminPassword returns.
    bool prompted = false;
    bool openedEmpty = false;
};

TEST_F(PasswordTest, OnlyTheStoredPasswordExactlyAsTypedLetsTheOperationGoOn)
{
    EXPECT_EQ(fmContrasena->windowTitle(), QStringLiteral("Contraseña de Administrador"));
    EXPECT_EQ(fmContrasena->edContrasena->echoMode(), QLineEdit::Password);
    struct Case {
        QString typed;
        bool passes;
    };
    // The first and last entries are the same correct password; the last also proves openedEmpty
    // after five failures, so the box must be cleared between prompts.
    const Case cases[] = {
        {QStringLiteral("admin"), true}, {QStringLiteral("Admin"), false},  {QStringLiteral("ADMIN"), false},
        {QStringLiteral("admin "), false}, {QStringLiteral(" admin"), false}, {QString(), false},
        {QStringLiteral("admin"), true},  // after wrong ones, the box starts empty again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed.toStdString() + "\"");
        // One Capture per case, so messages() counts only the boxes raised by this case.
        Capture box;
        answerPrompt(c.typed);
        // checkAdminPassword waits in the modal prompt; the armed callback answers it, so the
        // result reflects what was typed.
        EXPECT_EQ(fmContrasena->checkAdminPassword(), c.passes);
        EXPECT_TRUE(prompted);
        EXPECT_TRUE(openedEmpty);
        // The typed text comes back unchanged, spaces and case included, which shows no trimming
        // or case folding happens before the comparison.
        EXPECT_EQ(fmContrasena->typedText(), c.typed);
        if (c.passes) {
            EXPECT_TRUE(box.empty());
            continue;
        }
        // ASSERT ends the case before last() is read when no box was shown.
        ASSERT_EQ(box.messages().size(), 1u);
        EXPECT_EQ(box.last().icon, Icon::Information);
        EXPECT_EQ(box.last().text, QStringLiteral("Cotraseña erronea."));
    }
}

TEST_F(PasswordTest, WithoutAStoredPasswordNothingIsAskedAndTheOperationStops)
{
    // Three ways of having no stored password: a NULL column, an empty string, and no
    // configuration row at all.
    const QString setups[] = {
        QStringLiteral("UPDATE DORVA_CONFIGURACION SET CONTRASENA_ADMIN = NULL"),
        QStringLiteral("UPDATE DORVA_CONFIGURACION SET CONTRASENA_ADMIN = ''"),
        QStringLiteral("DELETE FROM DORVA_CONFIGURACION"),
    };
    for (const QString& sql : setups) {
        SCOPED_TRACE(sql.toStdString());
        // Each statement builds on the previous one; the last deletes the row the first two
        // changed.
        execute(sql);
        Capture box;
        // The prompt is armed anyway, so prompted shows whether it opened; here it must not.
        answerPrompt(QString());
        EXPECT_FALSE(fmContrasena->checkAdminPassword());
        EXPECT_FALSE(prompted);
        ASSERT_EQ(box.messages().size(), 1u);
        EXPECT_EQ(box.last().icon, Icon::Information);
        EXPECT_EQ(box.last().text, QStringLiteral("Configure la contraseña de Administrador en Preferencias del Módulo."));
    }
}

TEST_F(PasswordTest, TheStoredPasswordIsReadInTheCallersTransaction)
{
    // The editor's transaction has changed it and not committed yet.
    vx::data::Transaction trWriteOrden(session->IBDatabase1, QStringLiteral("trWriteOrden"));
    trWriteOrden.start();
    vx::data::Query change(trWriteOrden, QStringLiteral("UPDATE DORVA_CONFIGURACION SET CONTRASENA_ADMIN = :CONTRASENA_ADMIN"));
    change.setParam(QStringLiteral("CONTRASENA_ADMIN"), QStringLiteral("Taller#2022"));
    // Until trWriteOrden commits, the new password is visible only inside it.
    change.execute();

    Capture box;
    answerPrompt(QStringLiteral("Taller#2022"));
    // Passing trWriteOrden makes the check read the uncommitted password, so the new text passes.
    EXPECT_TRUE(fmContrasena->checkAdminPassword(trWriteOrden));
    answerPrompt(QStringLiteral("Taller#2022"));
    EXPECT_FALSE(fmContrasena->checkAdminPassword());  // the main transaction still reads "admin"
    // Only the failed second check raised a box; the successful one raised none.
    EXPECT_EQ(box.messages().size(), 1u);
    // Rolled back so the change does not outlive the test.
    trWriteOrden.rollback();
}
