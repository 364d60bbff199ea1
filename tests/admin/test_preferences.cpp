/*
 * Exercises the module preferences window over the single configuration row. open shows the
 * window, starting a session first when none exists, and the helpers type into boxes the way a
 * user would. committedRow reads the stored row back to see what a save kept. tbGuardarSalir
 * commits and hides the window, tbCancelarSalir discards the visit, and closing by the title bar
 * leaves trConfiguracion open until the next showing. The tests also cover emptied boxes stored as
 * NULL, the first row of an empty table, refused input, a server-side rejection, and text the
 * columns cannot hold.
 */
#include "adminfixture.h"

#include "grid/lookupbox.h"
#include "dialogs/messagebox.h"
#include "grid/gridprobe.h"
#include "grid/searchdialog.h"
#include "typing.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>

using vx::data::DataSet;
using vx::dialogs::Capture;
using vx::dialogs::Icon;
using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

class PreferencesTest : public AdminTest {
protected:
    vx::admin::TfmPreferencias& fm() { return *fmPreferencias; }
    void open()
    {
        // A session is started only when none exists, so a test that called start itself, or
        // reopens after a save, keeps its session.
        if (!session)
            start();
        fm().show();
    }

    // As a user types: everything selected, then the keys.
    static void retype(QWidget* box, const QString& text)
    {
        // Ctrl+A selects the whole text so the typed keys replace it; for an empty text, Backspace
        // deletes the selection, which empties the box by the same key path a user takes.
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
        else
            QTest::keyClicks(box, text);
    }
    static QStringList items(QComboBox* combo)
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        // Sorted, so comparisons do not depend on the order in which the combo was filled.
        out.sort();
        return out;
    }
    QString committedRow(const QString& expression)
    {
        // Example: committedRow("MAIL_SERVIDOR") runs "SELECT MAIL_SERVIDOR FROM
        // DORVA_CONFIGURACION"; the cancel and title-bar tests show it sees only committed values,
        // not edits pending in the window's transaction.
        return committed(QStringLiteral("SELECT ") + expression + QStringLiteral(" FROM DORVA_CONFIGURACION")).toString();
    }
};

TEST_F(PreferencesTest, ShowingOpensOnClienteWithTheStoredRowAndTheHostsLists)
{
    start();
    // The mail tab is made current before showing, so the later check proves that showing switches
    // back to tsCliente.
    fm().PageControl1->setCurrentWidget(fm().tsCorreo);
    open();
    EXPECT_EQ(fm().windowTitle(), QStringLiteral("Configuración de módulo de servicios."));
    EXPECT_EQ(fm().PageControl1->currentWidget(), fm().tsCliente);
    // The window's transaction is started by showing and stays active while the window is open.
    EXPECT_TRUE(fm().trConfiguracion.isActive());

    EXPECT_EQ(items(fm().cbSerieCotizacion), (QStringList{"A", "COT", "N"}));
    EXPECT_EQ(items(fm().cbSerieOC), (QStringList{"@", "NOC", "OC"}));
    EXPECT_EQ(fm().cbSerieCotizacion->currentText(), QStringLiteral("COT"));
    EXPECT_EQ(fm().cbSerieOC->currentText(), QStringLiteral("OC"));
    // The lookups show warehouse names while the row stores numbers, as the committed values in
    // the next test show.
    EXPECT_EQ(fm().lkAlmacenCotizacion->text(), QStringLiteral("Almacén General"));
    EXPECT_EQ(fm().lkAlmacenOC->text(), QStringLiteral("Almacén de Taller"));
    EXPECT_EQ(fm().edContrasenaAdmin->text(), QStringLiteral("admin"));
    EXPECT_EQ(fm().edContrasenaAdmin->echoMode(), QLineEdit::Password);

    EXPECT_EQ(fm().edServidor->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(fm().edPuerto->text(), QStringLiteral("2525"));
    EXPECT_EQ(fm().edCorreo->text(), QStringLiteral("servicio@tallerdemo.example.com"));
    EXPECT_EQ(fm().edContrasenaCorreo->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(fm().chkSSL->isChecked());
    EXPECT_FALSE(fm().chkTLS->isChecked());
    EXPECT_EQ(fm().edAsunto->text(), QStringLiteral("Recordatorio de servicio"));
    EXPECT_TRUE(fm().reMensaje->toPlainText().startsWith(QStringLiteral("Estimado cliente:")));
    // Showing leaves the dataset browsing; editing starts only once a box changes.
    EXPECT_EQ(fm().dsConfiguracion.state(), DataSet::State::Browse);
}

TEST_F(PreferencesTest, SeriesAndWarehousesArePickedFromTheListsAndStoredWithTheRestOfTheRow)
{
    // MAIL_USUARIO has no box in these tests; setting it directly checks that the save writes the
    // rest of the row back unchanged.
    execute(QStringLiteral("UPDATE DORVA_CONFIGURACION SET MAIL_USUARIO = 'usuario.smtp'"));
    open();
    QTest::keyClicks(fm().cbSerieCotizacion, QStringLiteral("A"));
    // The combos match by typed prefix: "N" in the OC list {"@", "NOC", "OC"} selects NOC, as the
    // stored result shows.
    QTest::keyClicks(fm().cbSerieOC, QStringLiteral("N"));
    QStringList titles;
    // Called for each search dialog a lookup opens: it records the dialog title and column titles,
    // then sets the search text to "Almacén N" for the first dialog and "Almacén G" for the
    // second, and returns true.
    SearchCapture lists([&](SearchDialog& d) {
        SearchProbe p(d);
        titles << p.title() + QLatin1Char('/') + p.titles().join(QLatin1Char(','));
        d.setSearchText(titles.size() == 1 ? QStringLiteral("Almacén N") : QStringLiteral("Almacén G"));
        return true;
    });
    // The two lookups are opened in two ways: one by its button, the other by F4 in its edit.
    fm().lkAlmacenCotizacion->button()->click();
    QTest::keyClick(fm().lkAlmacenOC->edit(), Qt::Key_F4);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Almacén/Almacén"), QStringLiteral("Almacén/Almacén")}));
    EXPECT_EQ(fm().lkAlmacenCotizacion->text(), QStringLiteral("Almacén Norte"));
    EXPECT_EQ(fm().lkAlmacenOC->text(), QStringLiteral("Almacén General"));
    fm().chkTLS->click();

    fm().tbGuardarSalir->trigger();
    EXPECT_FALSE(fm().isVisible());
    EXPECT_FALSE(fm().trConfiguracion.isActive());
    // Expected: series A with warehouse 3, NOC with warehouse 1, TLS then SSL concatenated as "SN"
    // after the TLS click, and MAIL_USUARIO unchanged.
    EXPECT_EQ(committedRow(QStringLiteral("SERIE_COTIZACION || '|' || ALMACEN_COTIZACION || '|' || SERIE_OC || '|' || "
                                          "ALMACEN_OC || '|' || TLS || SSL || '|' || MAIL_USUARIO")),
              QStringLiteral("A|3|NOC|1|SN|usuario.smtp"));
}

TEST_F(PreferencesTest, AnEmptiedBoxIsStoredAsNull)
{
    open();
    struct Case {
        QWidget* box;
        const char* column;
    };
    // One box of each kind: line edits, the message text edit, a series combo and the OC lookup's
    // edit.
    const Case cases[] = {
        {fm().edContrasenaAdmin, "CONTRASENA_ADMIN"},  {fm().edServidor, "MAIL_SERVIDOR"},
        {fm().edPuerto, "MAIL_PUERTO"},                {fm().edCorreo, "MAIL_CORREOEMISOR"},
        {fm().edContrasenaCorreo, "MAIL_CONTRASENIA"}, {fm().edAsunto, "MAIL_SUBJECT"},
        {fm().reMensaje, "MAIL_DESCRIPCION"},          {fm().cbSerieCotizacion, "SERIE_COTIZACION"},
        {fm().lkAlmacenOC->edit(), "ALMACEN_OC"},
    };
    for (const Case& c : cases) {
        // The lookup's edit is read-only, so Delete clears it; combos are cleared with Delete too;
        // every other box is retyped empty.
        if (qobject_cast<QLineEdit*>(c.box) && qobject_cast<QLineEdit*>(c.box)->isReadOnly())
            QTest::keyClick(c.box, Qt::Key_Delete);
        else if (qobject_cast<QComboBox*>(c.box))
            QTest::keyClick(c.box, Qt::Key_Delete);
        else
            retype(c.box, QString());
    }
    EXPECT_EQ(fm().cbSerieCotizacion->currentText(), QString());
    EXPECT_EQ(fm().lkAlmacenOC->text(), QString());
    fm().tbGuardarSalir->trigger();
    ASSERT_FALSE(fm().isVisible());
    for (const Case& c : cases)
        EXPECT_EQ(committedRow(QStringLiteral("IIF(%1 IS NULL, 'NULL', 'no')").arg(QString::fromLatin1(c.column))),
                  QStringLiteral("NULL"))
            << c.column;
    // SERIE_OC is not among the cases, so it keeps its value; only emptied boxes become NULL.
    EXPECT_EQ(committedRow(QStringLiteral("SERIE_OC")), QStringLiteral("OC"));
}

TEST_F(PreferencesTest, AnEmptyTableGetsItsRowWithIdMinusOneAtTheFirstSave)
{
    execute(QStringLiteral("DELETE FROM DORVA_CONFIGURACION"));
    open();
    EXPECT_EQ(fm().dsConfiguracion.rowCount(), 0);
    EXPECT_TRUE(fm().edServidor->text().isEmpty());
    // With no row the combo has no selection, yet its three items are still listed.
    EXPECT_EQ(fm().cbSerieCotizacion->currentIndex(), -1);
    EXPECT_EQ(fm().cbSerieCotizacion->count(), 3);

    retype(fm().edServidor, QStringLiteral("smtp.example.com"));
    // Typing into a box over an empty dataset starts an insert, not an edit.
    EXPECT_EQ(fm().dsConfiguracion.state(), DataSet::State::Insert);
    fm().tbGuardarSalir->trigger();
    EXPECT_FALSE(fm().isVisible());
    EXPECT_EQ(committedRow(QStringLiteral("COUNT(*)")), QStringLiteral("1"));
    // The new row gets id -1, the unchecked SSL and TLS store N each, and untouched columns stay
    // NULL, as the 'nulo' from COALESCE shows.
    EXPECT_EQ(committedRow(QStringLiteral("CONFIGURACION_ID || '|' || MAIL_SERVIDOR || '|' || SSL || TLS || '|' || "
                                          "COALESCE(SERIE_OC, 'nulo') || '|' || COALESCE(CONTRASENA_ADMIN, 'nulo')")),
              QStringLiteral("-1|smtp.example.com|NN|nulo|nulo"));
}

TEST_F(PreferencesTest, CancelarYSalirDiscardsTheVisit)
{
    open();
    retype(fm().edServidor, QStringLiteral("otro.servidor"));
    fm().chkSSL->click();
    QTest::keyClicks(fm().cbSerieCotizacion, QStringLiteral("A"));
    // Cancelling hides the window and ends the transaction, and nothing from the visit reaches the
    // table; showing again reloads the stored values.
    fm().tbCancelarSalir->trigger();
    EXPECT_FALSE(fm().isVisible());
    EXPECT_FALSE(fm().trConfiguracion.isActive());
    EXPECT_EQ(committedRow(QStringLiteral("MAIL_SERVIDOR || '|' || SSL || '|' || SERIE_COTIZACION")),
              QStringLiteral("127.0.0.1|N|COT"));

    fm().show();
    EXPECT_EQ(fm().edServidor->text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(fm().chkSSL->isChecked());
    EXPECT_EQ(fm().cbSerieCotizacion->currentText(), QStringLiteral("COT"));
}

TEST_F(PreferencesTest, TheTitleBarLeavesTheTransactionOpenAndTheNextShowingDropsTheEdits)
{
    open();
    retype(fm().edServidor, QStringLiteral("otro.servidor"));
    // Closing by the title bar hides the window but keeps the transaction active with the edit
    // uncommitted.
    fm().close();
    EXPECT_TRUE(fm().trConfiguracion.isActive());
    EXPECT_EQ(committedRow(QStringLiteral("MAIL_SERVIDOR")), QStringLiteral("127.0.0.1"));

    QString shown;
    // exec shows the window modally; the armed callback reads the server box as soon as it shows
    // and then saves, so the stored value proves the showing dropped the pending edit.
    onNextModal([&](QWidget*) {
        shown = fm().edServidor->text();
        fm().tbGuardarSalir->trigger();
    });
    fm().exec();
    EXPECT_EQ(shown, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(committedRow(QStringLiteral("MAIL_SERVIDOR")), QStringLiteral("127.0.0.1"));
}

TEST_F(PreferencesTest, BadInputIsRefusedWithAMessageAndKeptForCorrection)
{
    open();
    struct Case {
        const char* what;
        std::function<void()> type;
        QWidget* box;
        QString message;
    };
    // Each case types bad input into a box on the mail tab; switching to tsCliente before saving
    // lets the check prove that the refusal brings the mail tab forward.
    const Case cases[] = {
        {"port with a letter", [&] { retype(fm().edPuerto, QStringLiteral("25a")); }, fm().edPuerto,
         QStringLiteral("El número de puerto solo admite dígitos.")},
        {"message too long",
         [&] {
             fm().reMensaje->selectAll();
             // 2001 characters, one more than the 2000 the message allows.
             fm().reMensaje->insertPlainText(QString(2001, QLatin1Char('a')));
         },
         fm().reMensaje, QStringLiteral("El mensaje de los correos admite 2000 caracteres como máximo; tiene 2001.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Capture box;
        c.type();
        fm().PageControl1->setCurrentWidget(fm().tsCliente);
        fm().tbGuardarSalir->trigger();
        ASSERT_EQ(box.messages().size(), 1u);
        EXPECT_EQ(box.last().icon, Icon::Information);
        EXPECT_EQ(box.last().text, c.message);
        EXPECT_TRUE(fm().isVisible());
        EXPECT_EQ(fm().PageControl1->currentWidget(), fm().tsCorreo);
        EXPECT_TRUE(fm().dsConfiguracion.isEditing());
        // Nothing was stored: the committed port is still the original 2525.
        EXPECT_EQ(committedRow(QStringLiteral("MAIL_PUERTO")), QStringLiteral("2525"));
        // Corrected for the next case.
        if (c.box == fm().edPuerto)
            retype(fm().edPuerto, QStringLiteral("587"));
        else
            fm().reMensaje->setPlainText(QString(2000, QLatin1Char('a')));
    }
    Capture box;
    // With both boxes corrected, the save raises no box, hides the window and stores port 587 and
    // a message of length 2000.
    fm().tbGuardarSalir->trigger();
    EXPECT_TRUE(box.empty());
    EXPECT_FALSE(fm().isVisible());
    EXPECT_EQ(committedRow(QStringLiteral("MAIL_PUERTO || '|' || CHAR_LENGTH(MAIL_DESCRIPCION)")),
              QStringLiteral("587|2000"));
}

TEST_F(PreferencesTest, AServerErrorOnSaveKeepsTheWindowWithTheRowInEdit)
{
    // A check constraint makes the server reject one value, so the save fails in the database and
    // not in the window's own checks.
    execute(QStringLiteral("ALTER TABLE DORVA_CONFIGURACION ADD CONSTRAINT CHK_CONFIG_SERVIDOR "
                           "CHECK (MAIL_SERVIDOR IS DISTINCT FROM 'rechazado')"));
    open();
    Capture box;
    retype(fm().edServidor, QStringLiteral("rechazado"));
    fm().tbGuardarSalir->trigger();
    ASSERT_EQ(box.messages().size(), 1u);
    EXPECT_EQ(box.last().icon, Icon::Error);
    // The error box carries the server's text, which names the constraint.
    EXPECT_TRUE(box.last().text.contains(QStringLiteral("CHK_CONFIG_SERVIDOR"))) << box.last().text.toStdString();
    EXPECT_TRUE(fm().isVisible());
    EXPECT_TRUE(fm().trConfiguracion.isActive());
    // After the failure the transaction is active, the row is still in Edit and the typed value is
    // kept, so a corrected save can follow without reopening.
    EXPECT_EQ(fm().dsConfiguracion.state(), DataSet::State::Edit);
    EXPECT_EQ(fm().edServidor->text(), QStringLiteral("rechazado"));

    retype(fm().edServidor, QStringLiteral("smtp.example.com"));
    fm().tbGuardarSalir->trigger();
    EXPECT_FALSE(fm().isVisible());
    EXPECT_EQ(committedRow(QStringLiteral("MAIL_SERVIDOR")), QStringLiteral("smtp.example.com"));
}

TEST_F(PreferencesTest, HostileTextInEveryTextBoxIsStoredExactlyOrRefusedNamingTheBox)
{
    struct Case {
        const char* what;
        std::function<QWidget*()> box;
        const char* column;
        QString typed;
        QString stored;  // null: refused
        QString named;
    };
    const QString sqlWords = QStringLiteral("O'Neil\"; DROP TABLE DORVA_CONFIGURACION; --");
    // Ten Ñ plus forty Latin letters, fifty characters in all; it mixes one non-ASCII letter with
    // plain ones.
    const QString fifty = QStringLiteral("Ñ").repeated(10) + QStringLiteral("abcdefghij").repeated(4);
    open();
    const std::vector<Case> cases = {
        {"SQL words as the server", [&] { return fm().edServidor; }, "MAIL_SERVIDOR", sqlWords, sqlWords, {}},
        {"SQL words as the sender", [&] { return fm().edCorreo; }, "MAIL_CORREOEMISOR", sqlWords, sqlWords, {}},
        {"parameter marks as the mail password", [&] { return fm().edContrasenaCorreo; }, "MAIL_CONTRASENIA",
         QStringLiteral("' OR ''=' :MAIL_USUARIO ? %1 \\"), QStringLiteral("' OR ''=' :MAIL_USUARIO ? %1 \\"), {}},
        {"accents and the euro in the subject", [&] { return fm().edAsunto; }, "MAIL_SUBJECT",
         QStringLiteral("Revisión de su auto: 10% menos (€)"), QStringLiteral("Revisión de su auto: 10% menos (€)"), {}},
        {"the subject at its width", [&] { return fm().edAsunto; }, "MAIL_SUBJECT", fifty, fifty, {}},
        {"SQL words in the message", [&] { return fm().reMensaje; }, "MAIL_DESCRIPCION",
         QStringLiteral("Hola'; DELETE FROM DORVA_CONFIGURACION; --"),
         QStringLiteral("Hola'; DELETE FROM DORVA_CONFIGURACION; --"), {}},
        {"an emoji in the subject", [&] { return fm().edAsunto; }, "MAIL_SUBJECT", QStringLiteral("Su auto 🚗"), {},
         QStringLiteral("Mail subject")},
        {"Chinese as the server", [&] { return fm().edServidor; }, "MAIL_SERVIDOR", QStringLiteral("汽车.example"),
         {}, QStringLiteral("Mail servidor")},
        {"an emoji in the message", [&] { return fm().reMensaje; }, "MAIL_DESCRIPCION",
         QStringLiteral("Su auto 🚗 espera"), {}, QStringLiteral("Mail descripcion")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stored case hides the window and a refused case ends with cancel, so each later case
        // reopens it.
        if (!fm().isVisible())
            open();
        fm().PageControl1->setCurrentWidget(fm().tsCorreo);
        QWidget* box = c.box();
        // Every box shown from here on is counted, those met while typing too.
        Capture told;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
        vx::test::typeKeys(box, c.typed);
        fm().tbGuardarSalir->trigger();
        const QString column = QString::fromLatin1(c.column);
        if (!c.stored.isNull()) {
            ASSERT_FALSE(fm().isVisible()) << (told.empty() ? "" : told.last().text.toStdString());
            // The cast to VARCHAR(2000) returns every column, the message included, as text to
            // compare.
            EXPECT_EQ(committedRow(QStringLiteral("CAST(%1 AS VARCHAR(2000))").arg(column)), c.stored);
        } else {
            ASSERT_TRUE(fm().isVisible());
            ASSERT_EQ(told.messages().size(), 1u);
            // The refusal names the field, for example "El campo Mail subject", and says the value
            // cannot be stored.
            EXPECT_TRUE(told.last().text.contains(QStringLiteral("El campo ") + c.named)) << told.last().text.toStdString();
            EXPECT_TRUE(told.last().text.contains(QStringLiteral("no puede guardar"))) << told.last().text.toStdString();
            // What was typed is still there to be corrected; nothing was stored.
            const QString shown = qobject_cast<QLineEdit*>(box) ? qobject_cast<QLineEdit*>(box)->text()
                                                                : qobject_cast<QTextEdit*>(box)->toPlainText();
            EXPECT_EQ(shown, c.typed);
            // COALESCE turns a NULL column into '' so the comparison with the typed text stays
            // defined.
            EXPECT_NE(committedRow(QStringLiteral("COALESCE(CAST(%1 AS VARCHAR(2000)), '')").arg(column)), c.typed);
            // Cancelling discards the refused text before the next case.
            fm().tbCancelarSalir->trigger();
        }
    }
    // None of the SQL-looking text changed the table: exactly one row is still there.
    EXPECT_EQ(committedRow(QStringLiteral("COUNT(*)")), QStringLiteral("1"));
}
