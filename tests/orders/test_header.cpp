// The order header on the reception tab: customer lookups and fill, the
// header post rule, the fields, and the order save with its folio.
#include "editorfixture.h"

#include "grid/gridprobe.h"
#include "grid/lookupedit.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <thread>

using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

namespace {

using HeaderTest = EditorTest;

// Picks the row the typed text finds in the next search dialog.
SearchCapture::Responder typing(const char* text)
{
    // text is captured as a pointer, so callers pass string literals; returning true accepts the
    // row found, where the cancel test below returns false.
    return [text](SearchDialog& d) {
        SearchProbe(d).type(QString::fromUtf8(text));
        return true;
    };
}

TEST_F(HeaderTest, FoliosStartAtOneInACompanyWithoutCounterAndAnExistingOrderKeepsItsOwn)
{
    openNew();
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(editor().isVisible());
    const int first = editor().currentOrderId();
    EXPECT_EQ(stored("SELECT FOLIO FROM DORVA_ORDENES_SERVICIOS").toInt(), 1);
    // The counter row holds the next folio: after the first save it reads 2, and after the second,
    // 3.
    EXPECT_EQ(stored("SELECT FOLIO_ORDEN_SERV FROM DORVA_FOLIOS WHERE FOLIO_ID = -1").toInt(), 2);

    openNew();
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored(QStringLiteral("SELECT FOLIO FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = %1")
                         .arg(editor().currentOrderId()))
                  .toInt(),
              2);

    // Editing and saving an existing order allocates nothing: FOLIO stays 1 and the counter stays
    // at 3.
    open(first);
    EXPECT_EQ(editor().lblTitulo->text(), "Orden de servicio No.: 1");
    QTest::keyClicks(reception().edPlacas, "JKL-1234");
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored(QStringLiteral("SELECT FOLIO || ' ' || PLACAS FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = %1")
                         .arg(first))
                  .toString(),
              "1 JKL-1234");
    EXPECT_EQ(stored("SELECT FOLIO_ORDEN_SERV FROM DORVA_FOLIOS").toInt(), 3);
    EXPECT_TRUE(messages.empty());
}

TEST_F(HeaderTest, TheHeaderIsStoredAsTypedWithTheDateOfTheServer)
{
    openNew();
    auto& e = editor();
    QTest::keyClicks(reception().edMarca, "Nissan");
    QTest::keyClicks(reception().edTipo, "Pick-up");
    QTest::keyClicks(reception().edAnno, "2019");
    QTest::keyClicks(reception().edPlacas, "JKL-1234");
    QTest::keyClicks(reception().edVehiculo, "U-17");
    // Typed with a thousands separator, the kilometrage is stored as 85400.5.
    QTest::keyClicks(reception().edKilometraje, "85,400.5");
    QTest::keyClicks(reception().edColor, "Blanco");
    // Index 1 of the classification list is stored as Amarillo, as the expected text below shows.
    reception().cbClasificacion->setCurrentIndex(1);
    QTest::keyClicks(reception().edTiempoEntrega, "90");
    QTest::keyClicks(reception().memObservaciones, "Ruido al frenar.");
    {
        // Scoped so the capture answers only the seller search opened by the button.
        SearchCapture pick(typing("Sof"));
        reception().dblVendedor->button()->click();
    }
    EXPECT_EQ(reception().dblVendedor->text(), "Sofía Ordóñez Cantú");
    reception().tbGuardarSalir->click();
    // The last message, if any, is printed so a refused save shows why.
    ASSERT_FALSE(e.isVisible()) << (messages.empty() ? "" : messages.last().text.toStdString());
    // All columns are joined with '|' so one comparison checks them; VENDEDOR_ID 3 is the seller
    // picked, while ESTATUS RECEPCION and IMPRESO N are set without any input.
    EXPECT_EQ(stored("SELECT MARCA || '|' || TIPO || '|' || ANNO || '|' || PLACAS || '|' || VEHICULO || '|' || "
                     "COLOR || '|' || CLASIFICACION || '|' || TIEMPO_ENTREGA || '|' || "
                     "VENDEDOR_ID || '|' || ESTATUS || '|' || IMPRESO FROM DORVA_ORDENES_SERVICIOS")
                  .toString(),
              "Nissan|Pick-up|2019|JKL-1234|U-17|Blanco|Amarillo|90|3|RECEPCION|N");
    EXPECT_EQ(stored("SELECT KILOMETRAJE FROM DORVA_ORDENES_SERVICIOS").toDouble(), 85400.5);
    EXPECT_EQ(stored("SELECT CAST(OBSERVACIONES AS VARCHAR(100)) FROM DORVA_ORDENES_SERVICIOS").toString(),
              "Ruido al frenar.");
    // FECHA is compared with the server's CURRENT_DATE, not with the workstation clock.
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS WHERE FECHA = CURRENT_DATE").toInt(), 1);
    // Fields left empty are stored as NULL, not as empty texts.
    open(e.currentOrderId());
    // Clearing the color of a stored order must save NULL.
    reception().edColor->selectAll();
    QTest::keyClick(reception().edColor, Qt::Key_Delete);
    reception().tbGuardarSalir->click();
    EXPECT_TRUE(stored("SELECT COLOR FROM DORVA_ORDENES_SERVICIOS").isNull());
}

TEST_F(HeaderTest, TheCustomerFillShowsTheAddressAndReplacesThePaymentConditionUntilOneIsChosen)
{
    openNew();
    auto& e = editor();
    {
        SearchCapture pick(typing("ransportes"));
        // Typing one letter into the customer name opens the search with "T" already as its text;
        // the responder then types the rest.
        QTest::keyClicks(reception().dblClientes->lineEdit(), "T");  // typing opens the lookup, searching what was typed
        ASSERT_EQ(pick.shown().size(), 1u);
        EXPECT_EQ(pick.shown()[0].title, "Buscar Cliente");
        EXPECT_EQ(pick.shown()[0].searchText, "T");
    }
    EXPECT_EQ(reception().dblClientes->text(), "Transportes del Bajío, S.A. de C.V.");
    EXPECT_EQ(reception().dblClaveCliente->text(), "CLI-0102");
    const QStringList address{reception().edRfc->text(),      reception().edCalle->text(),     reception().edNumExterior->text(),
                              reception().edNumInterior->text(), reception().edColonia->text(), reception().edTelefono1->text(),
                              reception().edTelefono2->text(), reception().edCelular->text(),  reception().edCorreo->text()};
    EXPECT_EQ(address, QStringList({"TBA950301KP4", "Blvd. Adolfo López Mateos", "3401", "Piso 2", "Jardines del Moral",
                                    "477 712 0090", "477 712 0091", "477 123 9876",
                                    "flotilla@transportesbajio.example.com"}));
    EXPECT_EQ(reception().dblCondicionPago->text(), "Crédito 30 días");
    // The fill stored the new order, with the customer's condition, in the editor's transaction.
    EXPECT_EQ(pending("SELECT CLIENTE_ID || ' ' || COND_PAGO_ID FROM DORVA_ORDENES_SERVICIOS").toString(), "102 3");

    {
        SearchCapture pick(typing("Contado"));
        reception().dblCondicionPago->openSearch();
    }
    EXPECT_EQ(reception().dblCondicionPago->text(), "Contado");
    reception().tbGuardarSalir->click();
    // The condition chosen by hand, 1, replaces the customer's 3 in the saved order.
    EXPECT_EQ(stored("SELECT CLIENTE_ID || ' ' || COND_PAGO_ID FROM DORVA_ORDENES_SERVICIOS").toString(), "102 1");

    // Choosing another customer replaces the shown condition again.
    open(e.currentOrderId());
    // On reopening, the stored condition is shown, not the customer's default.
    EXPECT_EQ(reception().dblCondicionPago->text(), "Contado");
    {
        SearchCapture pick(typing("CLI-0104"));
        // Searching by key through the key lookup fills the customer name and the condition too.
        reception().dblClaveCliente->openSearch();
    }
    EXPECT_EQ(reception().dblClientes->text(), "Refaccionaria y Fletes Muñoz");
    EXPECT_EQ(reception().dblCondicionPago->text(), "Crédito 15 días");
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored("SELECT CLIENTE_ID || ' ' || COND_PAGO_ID FROM DORVA_ORDENES_SERVICIOS").toString(), "104 2");
}

TEST_F(HeaderTest, ACustomerWithoutConditionOrAddressLeavesThemEmptyAndStoresConditionZero)
{
    openNew();
    {
        SearchCapture pick(typing("Sebasti"));
        reception().dblClientes->openSearch();
    }
    // This customer has no payment condition but does have an address.
    EXPECT_EQ(reception().dblCondicionPago->text(), "");
    EXPECT_EQ(reception().edCalle->text(), "Calle Güeros");
    {
        SearchCapture pick(typing("Ver"));
        reception().dblClientes->openSearch();
    }
    // The second fill clears the fields the first one filled instead of keeping the previous
    // customer's values.
    for (QLineEdit* f : {reception().edRfc, reception().edCalle, reception().edColonia, reception().edCorreo})
        EXPECT_EQ(f->text(), "") << f->objectName().toStdString();
    EXPECT_EQ(reception().dblClaveCliente->text(), "");
    EXPECT_EQ(reception().dblCondicionPago->text(), "Contado");
    // A condition no longer named by its list stores 0.
    {
        // Going back to the first customer blanks the shown condition again, and that blank saves
        // as condition 0.
        SearchCapture pick(typing("Sebasti"));
        reception().dblClientes->openSearch();
    }
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored("SELECT CLIENTE_ID || ' ' || COND_PAGO_ID FROM DORVA_ORDENES_SERVICIOS").toString(), "109 0");
}

TEST_F(HeaderTest, CancellingACustomerLookupChangesNothing)
{
    addOrder(900001, "RECEPCION", "5");
    open(900001);
    // The responder types and then returns false, cancelling the search.
    SearchCapture cancel([](SearchDialog& d) {
        SearchProbe(d).type("Jos");
        return false;
    });
    reception().dblClientes->openSearch();
    EXPECT_EQ(reception().dblClientes->text(), "Transportes del Bajío, S.A. de C.V.");
    // A cancelled lookup does not put the record into editing, so there is nothing to save but the
    // original customer 102.
    EXPECT_FALSE(record().isEditing());
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored("SELECT CLIENTE_ID FROM DORVA_ORDENES_SERVICIOS").toInt(), 102);
}

TEST_F(HeaderTest, AnOrderSavedWithoutCustomerTakesTheFirstCustomerByName)
{
    // Read from the data rather than fixed, so the expectation follows whichever customer sorts
    // first by name.
    const int first = stored("SELECT FIRST 1 CLI.CLIENTE_ID FROM CLIENTES CLI ORDER BY CLI.NOMBRE").toInt();
    openNew();
    EXPECT_EQ(reception().dblClientes->text(), "");
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored("SELECT CLIENTE_ID FROM DORVA_ORDENES_SERVICIOS").toInt(), first);
}

TEST_F(HeaderTest, CorreoShowsTheSiteAddressAfterAFillAndThePrincipalAddressOnceReadAgain)
{
    openNew();
    auto& e = editor();
    {
        SearchCapture pick(typing("Jos"));
        reception().dblClientes->openSearch();
    }
    // After a fill the site address shows, and it stays through the save; only reading the order
    // again shows the principal address.
    EXPECT_EQ(reception().edCorreo->text(), "jnunez.taller@example.com");
    ASSERT_TRUE(e.orderSave());
    EXPECT_EQ(reception().edCorreo->text(), "jnunez.taller@example.com");
    ASSERT_TRUE(e.editorReread());
    EXPECT_EQ(reception().edCorreo->text(), "jose.nunez@example.com");
    EXPECT_EQ(reception().edCelular->text(), "33 1234 5678");
    // After the reread the editor's current id still matches the record's id field, and the order
    // got folio 1.
    EXPECT_EQ(e.currentOrderId(), field("ORDEN_SERVICIO_ID").toInt());
    EXPECT_EQ(stored("SELECT FOLIO FROM DORVA_ORDENES_SERVICIOS").toInt(), 1);
}

TEST_F(HeaderTest, FieldsTakeNoMoreThanTheirColumnAndNumbersOnlyDigits)
{
    openNew();
    // 60 characters typed, 50 kept; color keeps 20 and classification 10, so "Amarillo claro"
    // becomes "Amarillo c".
    QTest::keyClicks(reception().edMarca, QString(60, QLatin1Char('M')));
    EXPECT_EQ(reception().edMarca->text().size(), 50);
    QTest::keyClicks(reception().edColor, QString(30, QLatin1Char('C')));
    EXPECT_EQ(reception().edColor->text().size(), 20);
    QTest::keyClicks(reception().cbClasificacion->lineEdit(), "Amarillo claro");
    EXPECT_EQ(reception().cbClasificacion->currentText(), "Amarillo c");
    // Only digits get through: "12a3-4 km" becomes 1234 and "4.5" becomes 45.
    QTest::keyClicks(reception().edKilometraje, "12a3-4 km");
    EXPECT_EQ(reception().edKilometraje->text(), "1234");
    QTest::keyClicks(reception().edTiempoEntrega, "4.5");
    EXPECT_EQ(reception().edTiempoEntrega->text(), "45");
    reception().tbGuardarSalir->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(stored("SELECT CHAR_LENGTH(MARCA) || ' ' || TIEMPO_ENTREGA || ' ' || CLASIFICACION "
                     "FROM DORVA_ORDENES_SERVICIOS")
                  .toString(),
              "50 45 Amarillo c");
    EXPECT_EQ(stored("SELECT KILOMETRAJE FROM DORVA_ORDENES_SERVICIOS").toDouble(), 1234.0);
}

TEST_F(HeaderTest, AKilometrageThatIsNotANumberIsRefusedAndNothingTypedIsLost)
{
    openNew();
    auto& e = editor();
    QTest::keyClicks(reception().edMarca, "Nissan");
    // A lone point passes the edit but is not a number, so the save is refused and no counter row
    // is created: no folio is used.
    QTest::keyClicks(reception().edKilometraje, ".");
    reception().tbGuardarSalir->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Error);
    EXPECT_EQ(messages.last().text, "\".\" no es un número válido.");
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(reception().edKilometraje->text(), ".");
    EXPECT_EQ(reception().edMarca->text(), "Nissan");
    EXPECT_EQ(stored("SELECT COUNT(*) FROM DORVA_FOLIOS").toInt(), 0);
    // Corrected, it saves.
    QTest::keyClicks(reception().edKilometraje, "5");
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(stored("SELECT MARCA || ' ' || FOLIO FROM DORVA_ORDENES_SERVICIOS").toString(), "Nissan 1");
    EXPECT_EQ(stored("SELECT KILOMETRAJE FROM DORVA_ORDENES_SERVICIOS").toDouble(), 0.5);
}

TEST_F(HeaderTest, AHeaderPostKeepsTheRemainingTimeAnotherTabStored)
{
    addOrder(900001, "TRABAJO", "5");
    open(900001);
    // Written outside the editor's transaction, as another tab would; the header save must keep
    // this value rather than write back the one it read.
    run("UPDATE DORVA_ORDENES_SERVICIOS SET TIEMPO_TOTAL_RESTA = '1 03:30' WHERE ORDEN_SERVICIO_ID = 900001");
    QTest::keyClicks(reception().edColor, "Gris");
    reception().tbGuardarSalir->click();
    EXPECT_EQ(stored("SELECT COLOR || ' ' || TIEMPO_TOTAL_RESTA FROM DORVA_ORDENES_SERVICIOS").toString(), "Gris 1 03:30");
}

TEST_F(HeaderTest, AMissingColumnShowsTheDatabasesMessageAndSalirLosesNothingCommitted)
{
    addOrder(900001, "RECEPCION", "5");
    run("DROP PROCEDURE SIM_GENERA_ORDENES");  // the demo generator names every column
    run("ALTER TABLE DORVA_ORDENES_SERVICIOS DROP COLOR");
    open(900001);
    auto& e = editor();
    EXPECT_TRUE(messages.empty());
    QTest::keyClicks(reception().edPlacas, "JKL-1234");
    reception().tbGuardarSalir->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Error);
    // The database's own message is shown, naming the missing column.
    EXPECT_TRUE(messages.last().text.contains("COLOR")) << messages.last().text.toStdString();
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(reception().edPlacas->text(), "JKL-1234");
    // Still usable: the lookups answer and the order can be left.
    {
        SearchCapture pick(typing("Jos"));
        reception().dblClientes->openSearch();
    }
    EXPECT_EQ(reception().edCorreo->text(), "jnunez.taller@example.com");
    // Salir leaves without saving: the row keeps folio 5, customer 102 and Nissan, and neither the
    // typed plates nor the later customer fill are kept.
    reception().tbSalir->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(stored("SELECT FOLIO || ' ' || CLIENTE_ID || ' ' || MARCA FROM DORVA_ORDENES_SERVICIOS").toString(),
              "5 102 Nissan");
    EXPECT_TRUE(stored("SELECT PLACAS FROM DORVA_ORDENES_SERVICIOS").isNull());
}

TEST_F(HeaderTest, AFolioThatFailsToBeStoredIsGivenBackAndTheSaveCanRunAgain)
{
    // The site's own check refuses the folio until it is lifted.
    run("CREATE TABLE BLOQUEO (ID INTEGER)");
    run("INSERT INTO BLOQUEO VALUES (1)");
    run("CREATE EXCEPTION E_FOLIO 'Folio bloqueado por el administrador'");
    // The trigger raises E_FOLIO whenever a folio is written while BLOQUEO has a row.
    run("CREATE TRIGGER DORVA_OS_FOLIO FOR DORVA_ORDENES_SERVICIOS BEFORE INSERT OR UPDATE AS "
        "BEGIN IF (NEW.FOLIO IS NOT NULL AND EXISTS (SELECT 1 FROM BLOQUEO)) THEN EXCEPTION E_FOLIO; END");
    openNew();
    auto& e = editor();
    QTest::keyClicks(reception().edMarca, "Nissan");
    reception().tbGuardarSalir->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.last().text.contains("Folio bloqueado por el administrador"));
    EXPECT_TRUE(e.isVisible());
    // After the refusal the record's folio is empty again and the editor's transaction holds no
    // counter row: the allocation was undone with the failed save.
    EXPECT_TRUE(field("FOLIO").isNull());
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_FOLIOS").toInt(), 0);
    run("DELETE FROM BLOQUEO");
    // With the block lifted the same order saves with folio 1, leaving the counter at 2, so the
    // failed attempt used nothing.
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(stored("SELECT MARCA || ' ' || FOLIO FROM DORVA_ORDENES_SERVICIOS").toString(), "Nissan 1");
    EXPECT_EQ(stored("SELECT FOLIO_ORDEN_SERV FROM DORVA_FOLIOS").toInt(), 2);
}

TEST_F(HeaderTest, ASaveThatCannotGetTheCounterShowsTheErrorAndCanBeSavedAgain)
{
    run("INSERT INTO DORVA_FOLIOS (FOLIO_ID, FOLIO_ORDEN_SERV) VALUES (-1, 7)");
    // A one-unit lock timeout makes the save give up while the holder below keeps the counter row.
    editor().trWriteOrden.setLockTimeout(1);
    openNew();
    auto& e = editor();
    QTest::keyClicks(reception().edMarca, "Nissan");
    // Another workstation's save holds the counter and does not finish.
    vx::data::Transaction holder(other(), QStringLiteral("otra"));
    holder.start();
    // Updating the counter row without committing keeps it locked against the editor's save.
    vx::data::Query(holder, QStringLiteral("UPDATE DORVA_FOLIOS SET FOLIO_ORDEN_SERV = 8 WHERE FOLIO_ID = -1")).execute();
    reception().tbGuardarSalir->click();
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("otra estación de trabajo está guardando una orden nueva")))
        << messages.last().text.toStdString();
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(reception().edMarca->text(), "Nissan");
    // The holder rolls back, so the counter is still 7 and the retried save gets folio 7.
    holder.rollback();
    reception().tbGuardarSalir->click();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(stored("SELECT MARCA || ' ' || FOLIO FROM DORVA_ORDENES_SERVICIOS").toString(), "Nissan 7");
}

} // namespace
