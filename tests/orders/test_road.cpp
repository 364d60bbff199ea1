// One order from reception to closing, worked through the editor's tabs and
// buttons as the advisor does it, with Kordalis's users (the stand-in's
// procedures) acting on its documents in between. After each step every row
// the step wrote, in the module's tables and in Kordalis's, is read back.
#include "sqlrecorder.h"
#include "workfixture.h"

#include "grid/datagrid.h"
#include "grid/gridprobe.h"
#include "grid/lookupedit.h"
#include "orders/partsrequesttab.h"
#include "orders/quotationtab.h"
#include "orders/sync/kordalissync.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using vx::grid::GridProbe;
using vx::grid::SearchCapture;
using vx::grid::SearchDialog;
using vx::grid::SearchProbe;

namespace {

// Drives one order through the editor while KordalisSync, a member installed in the test body,
// runs on every open(). Each helper reads back through other() in a transaction of its own, so the
// test checks what the tables hold, not what the widgets show.
class OrderRoadWindow : public WorkTabsTest {
protected:
    // The editor is given a pointer to the member sync. Clearing it before the base TearDown
    // leaves the editor with no pointer to it while it is torn down; editor_ is checked first
    // because the editor may never have been created.
    void TearDown() override
    {
        if (editor_)
            editor_->setOrderSynchronisation(nullptr);
        WorkTabsTest::TearDown();
    }

    // Both accessors dereference tab<T>() without a check, so they may only be called once the
    // editor holds that tab.
    vx::orders::QuotationTab& quote() { return *editor().tab<vx::orders::QuotationTab>(); }
    vx::orders::PartsRequestTab& parts() { return *editor().tab<vx::orders::PartsRequestTab>(); }

    // The first key typed opens the search dialog, the rest is typed there and
    // the row under the cursor is chosen.
    template <class Type>
    void search(const QString& typed, const char* title, Type typeFirstKey)
    {
        // The capture's callback runs for each search dialog that opens: it types all but the
        // first character into the dialog and returns true. The dialogs it saw are checked after
        // the key is typed.
        SearchCapture capture([&](SearchDialog& d) {
            SearchProbe(d).type(typed.mid(1));
            return true;
        });
        // For "Transportes", the "T" goes to the field or grid through typeFirstKey and opens the
        // dialog, and "ransportes" is typed inside it.
        typeFirstKey(typed.left(1));
        // Exactly one dialog must have opened; a second one would mean the first key reached a
        // different field or cell.
        ASSERT_EQ(capture.shown().size(), 1u) << title;
        EXPECT_EQ(capture.shown()[0].title, QString::fromUtf8(title));
    }
    void pickInGrid(GridProbe& probe, int row, const QString& field, const QString& typed, const char* title)
    {
        // The click puts the cursor on the cell, so the first key is typed into that row's field
        // and opens its lookup.
        probe.click(row, field);
        search(typed, title, [&](const QString& key) { probe.type(key); });
    }

    // Every row a statement gives, its values joined by blanks; doubles in two decimals.
    QStringList rows(const QString& sql)
    {
        vx::test::OwnSql own;
        vx::data::Transaction t(other(), QStringLiteral("t"));
        t.start();
        vx::data::Query q(t, sql);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                // A NULL becomes "-", a double gets two decimals and anything else is trimmed. So
                // a NULL PROVEEDOR_ID reads "-", KILOMETRAJE 45000 reads "45000.00", and a padded
                // CHAR column loses its trailing blanks.
                values << (v.isNull() ? QStringLiteral("-")
                           : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 2)
                                                             : v.toString().trimmed());
            }
            // The values are joined by single blanks. A value that holds blanks, such as "Azul
            // marino", therefore reads as two words in the expected strings.
            out << values.join(QLatin1Char(' '));
        }
        t.commit();
        return out;
    }
    QStringList rows(const char* sql) { return rows(QString::fromUtf8(sql)); }

    // Joins the texts of every message shown so far, for the failure output of the assertions.
    QString texts() const
    {
        QStringList out;
        for (const auto& m : messages.messages())
            out << m.text;
        return out.join(QStringLiteral(" | "));
    }

    // The module's lines: article, quantities, amount, supplier, quotation and purchase marks.
    QStringList orderLines()
    {
        // Ordering by POSICION_COT first keeps the rows in quotation position order. The rows
        // added later in Kordalis then fall in after the quoted ones.
        return rows("SELECT ARTICULO_ID, CANTIDAD_INI, CANTIDAD, IMPORTE_TOTAL, PROVEEDOR_ID, GEN_COT, FOLIO_COT, "
                    "POSICION_COT, GEN_CM, FOLIO_OC, POSICION_OC FROM DORVA_SERVICIOS ORDER BY POSICION_COT, SERVICIO_ID");
    }
    // A Kordalis sales document's lines by position: article, key, units, unit price and net amount.
    QStringList salesLines(const char* tipo)
    {
        // The tipo argument picks the sales document. The test passes 'C' for the quotation and
        // 'P' for the sales order made from it.
        return rows(QStringLiteral("SELECT D.POSICION, D.ARTICULO_ID, D.CLAVE_ARTICULO, D.UNIDADES, D.PRECIO_UNITARIO, "
                                   "D.PRECIO_TOTAL_NETO FROM DOCTOS_VE_DET D JOIN DOCTOS_VE V ON V.DOCTO_VE_ID = "
                                   "D.DOCTO_VE_ID WHERE V.TIPO_DOCTO = '%1' ORDER BY D.POSICION")
                        .arg(QString::fromLatin1(tipo)));
    }
    QStringList purchaseLines(const QString& folio)
    {
        return rows(QStringLiteral("SELECT D.POSICION, D.ARTICULO_ID, D.UNIDADES, D.PRECIO_UNITARIO FROM DOCTOS_CM_DET D "
                                   "JOIN DOCTOS_CM C ON C.DOCTO_CM_ID = D.DOCTO_CM_ID WHERE C.TIPO_DOCTO = 'O' AND "
                                   "C.FOLIO = '%1' ORDER BY D.POSICION")
                        .arg(folio));
    }
    QString receiptOf(const QString& folioOc)
    {
        // Follows the link from the purchase order with folio 'O' to the document it produced, and
        // returns that document's folio.
        return stored(QStringLiteral("SELECT R.FOLIO FROM DOCTOS_CM O JOIN DOCTOS_CM_LIGAS L ON L.DOCTO_CM_FTE_ID = "
                                     "O.DOCTO_CM_ID JOIN DOCTOS_CM R ON R.DOCTO_CM_ID = L.DOCTO_CM_DEST_ID "
                                     "WHERE O.FOLIO = '%1' AND O.TIPO_DOCTO = 'O'")
                          .arg(folioOc))
            .toString();
    }
    QString header(const char* columns)
    {
        // There is no WHERE clause, so this works only while the table holds a single order; the
        // last assertion checks that it does.
        return stored(QStringLiteral("SELECT %1 FROM DORVA_ORDENES_SERVICIOS").arg(QString::fromLatin1(columns))).toString().trimmed();
    }

    vx::orders::KordalisSync sync;
};

TEST_F(OrderRoadWindow, AnOrderGoesFromReceptionThroughKordalisToItsClosing)
{
    // Installed before the first open(), so that every later open() synchronises the order with
    // Kordalis.
    editor().setOrderSynchronisation(&sync);

    // --- Reception: customer, vehicle, three lines, "Guardar y salir".
    openNew();
    ASSERT_EQ(editor().lblEstatus->text(), "RECEPCION");
    reception().dblClientes->lineEdit()->setFocus();
    search(QStringLiteral("Transportes"), "Buscar Cliente",
           [&](const QString& key) { typeKeys(reception().dblClientes->lineEdit(), key); });
    EXPECT_EQ(reception().dblClientes->text(), "Transportes del Bajío, S.A. de C.V.");
    const std::pair<QLineEdit*, const char*> vehicle[] = {{reception().edMarca, "Nissan"},
                                                          {reception().edTipo, "Sentra"},
                                                          {reception().edAnno, "2019"},
                                                          {reception().edPlacas, "JKL-123-A"},
                                                          {reception().edKilometraje, "45000"},
                                                          {reception().edColor, "Azul marino"}};
    for (const auto& [edit, text] : vehicle) {
        edit->setFocus();
        typeKeys(edit, QString::fromUtf8(text));
    }
    GridProbe servicios(*reception().dbgServicios);
    const std::pair<const char*, const char*> received[] = {
        {"Afinación", "02:30"}, {"Filtro de aceite", "00:15"}, {"Balatas", "01:00"}};
    reception().dbgServicios->setFocus();
    // Insert starts the first line. The other two lines come from Enter in the time column.
    servicios.press(Qt::Key_Insert);
    // Enter in the time, the last column, moves on to a new line.
    for (int row = 0; row < 3; ++row) {
        pickInGrid(servicios, row, QStringLiteral("NOMBRE"), QString::fromUtf8(received[row].first),
                   "Buscar artículo Kordalis");
        servicios.enter(row, QStringLiteral("TIEMPO_ESTIMADO"), QString::fromLatin1(received[row].second));
    }
    reception().tbGuardarSalir->click();
    ASSERT_FALSE(editor().isVisible()) << texts().toStdString();
    ASSERT_TRUE(messages.empty()) << texts().toStdString();
    const int id = editor().currentOrderId();
    ASSERT_GT(id, 0);
    // The first order takes folio 1. The customer picked by "Transportes" is stored as 102, and
    // the kilometre figure comes back as a double.
    EXPECT_EQ(rows("SELECT FOLIO, CLIENTE_ID, COND_PAGO_ID, MARCA, TIPO, ANNO, PLACAS, KILOMETRAJE, COLOR, ESTATUS "
                   "FROM DORVA_ORDENES_SERVICIOS"),
              QStringList({"1 102 3 Nissan Sentra 2019 JKL-123-A 45000.00 Azul marino RECEPCION"}));
    // The times are stored as time values, read back as "HH:MM:SS.zzz". No line is quoted, ordered
    // or revised yet.
    EXPECT_EQ(rows("SELECT ARTICULO_ID, TIEMPO_ESTIMADO, GEN_COT, GEN_CM, REVISION FROM DORVA_SERVICIOS "
                   "ORDER BY SERVICIO_ID"),
              QStringList({"201 02:30:00.000 N N N", "212 00:15:00.000 N N N", "215 01:00:00.000 N N N"}));
    // After the order took folio 1, the counter row -1 now holds 2 as the next order folio.
    EXPECT_EQ(rows("SELECT FOLIO_ID, FOLIO_ORDEN_SERV FROM DORVA_FOLIOS"), QStringList({"-1 2"}));

    // --- Assignment: the stamp and a mechanic.
    open(id);
    showTab(&assignment());
    assignment().tbModificarAsignacion->click();
    assignment().dblMecanico->lineEdit()->setFocus();
    search(QStringLiteral("Ricardo"), "Buscar Mecánico",
           [&](const QString& key) { typeKeys(assignment().dblMecanico->lineEdit(), key); });
    assignment().tbGuardarSalirAsignacion->click();
    ASSERT_FALSE(editor().isVisible()) << texts().toStdString();
    // IIF appends " sin sello" when no assignment stamp was written. The expected text therefore
    // shows that the stamp was set and that mechanic 403 was chosen.
    EXPECT_EQ(header("ESTATUS || ' ' || MECANICO_ID || IIF(FECHA_HORA_ASIGNACION IS NULL, ' sin sello', '')"),
              "ASIGNACION 403");

    // --- Quotation: quantity, cost and margin per line, then the Kordalis quotation.
    open(id);
    showTab(&quote());
    GridProbe cot(*quote().dbgCotizacion);
    ASSERT_EQ(cot.rowCount(), 3);
    // Each entry is quantity, cost and margin. The amounts checked below are quantity × cost ×
    // 1.16: 1×500 gives 580, 2×100 gives 232, and 1×800 gives 928.
    const char* priced[][3] = {{"1", "500", "16"}, {"2", "100", "16"}, {"1", "800", "16"}};
    for (int row = 0; row < 3; ++row) {
        cot.enter(row, QStringLiteral("CANTIDAD_INI"), QString::fromLatin1(priced[row][0]));
        cot.enter(row, QStringLiteral("COSTO"), QString::fromLatin1(priced[row][1]));
        cot.enter(row, QStringLiteral("MARGEN"), QString::fromLatin1(priced[row][2]));
    }
    quote().tbGenerarCotizacion->click();
    // Generating the quotation must give exactly one message, the folio notice.
    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, "Se creó la Cotización Kordalis: COT000001");
    messages.clear();
    // Read again after the commit: the footer adds up what was priced.
    EXPECT_EQ(cot.footer(QStringLiteral("IMPORTE_TOTAL")), "1,740.00");
    // FECHA_HORA_COTIZACION was filled, since " sin fecha" is not appended.
    EXPECT_EQ(header("ESTATUS || ' ' || FOLIO_COTIZACION || IIF(FECHA_HORA_COTIZACION IS NULL, ' sin fecha', '')"),
              "COTIZACION COT000001");
    // Every line is marked quoted (S) with its position. It has no supplier and no purchase order
    // yet.
    EXPECT_EQ(orderLines(), QStringList({"201 1.00 1.00 580.00 - S COT000001 1 N - -",
                                         "212 2.00 2.00 232.00 - S COT000001 2 N - -",
                                         "215 1.00 1.00 928.00 - S COT000001 3 N - -"}));
    // Without taxes in Kordalis.
    EXPECT_EQ(salesLines("C"), QStringList({"1 201 SRV-AFI 1.00 500.00 500.00", "2 212 FIL-ACE 2.00 100.00 200.00",
                                            "3 215 FRE-BAL 1.00 800.00 800.00"}));
    // The Kordalis quotation carries the plain costs, 500 + 200 + 800 = 1500, while the order's
    // amounts add the 16 on top.
    EXPECT_EQ(rows("SELECT CLIENTE_ID, ESTATUS, IMPORTE_NETO FROM DOCTOS_VE WHERE TIPO_DOCTO = 'C'"),
              QStringList({"102 P 1500.00"}));
    quote().tbSalirCotizacion->click();

    // --- Kordalis: the customer accepts and takes three filters.
    run("EXECUTE PROCEDURE SIM_COTIZACION_A_PEDIDO('COT000001')");
    const QString pedido = stored("SELECT FOLIO FROM DOCTOS_VE WHERE TIPO_DOCTO = 'P'").toString();
    ASSERT_FALSE(pedido.isEmpty());
    // Position 2, the oil filter, changes to 3 units in the sales order.
    run("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + pedido + "', 2, 3)");

    // Reopened: the order follows the sales order and the parts can be requested.
    open(id);
    EXPECT_TRUE(messages.empty()) << texts().toStdString();
    ASSERT_TRUE(editor().isPartsTabShown());
    // The sync copies the 3 units into CANTIDAD and keeps CANTIDAD_INI at 2. The amount becomes 3
    // × 116 = 348.
    EXPECT_EQ(orderLines(), QStringList({"201 1.00 1.00 580.00 - S COT000001 1 N - -",
                                         "212 2.00 3.00 348.00 - S COT000001 2 N - -",
                                         "215 1.00 1.00 928.00 - S COT000001 3 N - -"}));

    // --- Parts requested from two suppliers, with the status change.
    showTab(&parts());
    GridProbe oc(*parts().dbgOrdenCompra);
    ASSERT_EQ(oc.rowCount(), 3);
    EXPECT_EQ(oc.text(1, "NOMBRE"), "Filtro de aceite");
    // Only rows 1 and 2 get a supplier. Row 0, the tune-up, gets none, and below it has no
    // purchase order.
    pickInGrid(oc, 1, QStringLiteral("PROVEEDOR"), QStringLiteral("Refacciones"), "Buscar Proveedor");
    pickInGrid(oc, 2, QStringLiteral("PROVEEDOR"), QStringLiteral("Frenos"), "Buscar Proveedor");
    // One purchase order is made per supplier: OC0000001 for 301 and OC0000002 for 304, both with
    // status P.
    parts().ToolButton4->click();
    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, "El cambio de estatus se generó correctamente.");
    messages.clear();
    EXPECT_EQ(editor().lblEstatus->text(), "SOLICITUD");
    EXPECT_EQ(header("ESTATUS"), "SOLICITUD");
    EXPECT_EQ(rows("SELECT FOLIO, PROVEEDOR_ID, ESTATUS FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O' ORDER BY FOLIO"),
              QStringList({"OC0000001 301 P", "OC0000002 304 P"}));
    // Each purchase order is tied to the sales order's folio and to this order's id.
    EXPECT_EQ(rows("SELECT FOLIO_OC, FOLIO_PEDIDO, ORDEN_SERVICIO_ID FROM DORVA_OC ORDER BY FOLIO_OC"),
              QStringList({"OC0000001 " + pedido + " " + QString::number(id),
                           "OC0000002 " + pedido + " " + QString::number(id)}));
    // The sale price without taxes is what the order costs until the goods arrive.
    EXPECT_EQ(purchaseLines("OC0000001"), QStringList({"1 212 3.00 100.00"}));
    EXPECT_EQ(purchaseLines("OC0000002"), QStringList({"1 215 1.00 800.00"}));
    // The two bought lines now carry their supplier, GEN_CM S, and the folio and position of their
    // purchase order.
    EXPECT_EQ(orderLines(), QStringList({"201 1.00 1.00 580.00 - S COT000001 1 N - -",
                                         "212 2.00 3.00 348.00 301 S COT000001 2 S OC0000001 1",
                                         "215 1.00 1.00 928.00 304 S COT000001 3 S OC0000002 1"}));
    parts().ToolButton7->click();

    // --- Kordalis: purchasing replaces the brake pads by a disc and adds two
    // shock absorbers to the second purchase order; the filters arrive, at
    // the price asked.
    run("EXECUTE PROCEDURE SIM_OC_CAMBIA_ARTICULO('OC0000002', 1, 217)");
    run("EXECUTE PROCEDURE SIM_OC_AGREGA_RENGLON('OC0000002', 216, 2, 650)");
    // The receipt is dated an hour ahead. It is written without milliseconds, so the later ISO
    // comparison of FECHA_HORA_OC matches to the second.
    const QDateTime firstArrival = QDateTime::currentDateTime().addSecs(3600);
    run(QStringLiteral("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000001', 'R', '%1')")
            .arg(firstArrival.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    const QString receipt1 = receiptOf(QStringLiteral("OC0000001"));
    ASSERT_FALSE(receipt1.isEmpty());

    // Reopened: the order follows the purchase order; the filter bought at
    // its sale price locks the order until its cost is corrected.
    open(id);
    EXPECT_EQ(orderLines(), QStringList({"201 1.00 1.00 580.00 - S COT000001 1 N - -",
                                         "212 2.00 3.00 348.00 301 S COT000001 2 S OC0000001 1",
                                         "217 1.00 1.00 928.00 304 S COT000001 3 S OC0000002 1",
                                         "216 2.00 2.00 1508.00 304 S COT000001 4 S OC0000002 2"}));
    EXPECT_EQ(salesLines("P"), QStringList({"1 201 SRV-AFI 1.00 500.00 500.00", "2 212 FIL-ACE 3.00 100.00 300.00",
                                            "3 217 FRE-DIS 1.00 800.00 800.00", "4 216 SUS-AMO 2.00 650.00 1300.00"}));
    // The sales order follows the purchase order: 500 + 300 + 800 + 1300 = 2900.
    EXPECT_EQ(rows("SELECT IMPORTE_NETO FROM DOCTOS_VE WHERE TIPO_DOCTO = 'P'"), QStringList({"2900.00"}));
    EXPECT_EQ(header("ESTATUS"), "SOLICITUD");
    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    // The filters were received at 100, their sale price, so the margin over cost is 0.00%. The
    // message names the receipt, the order's tabs are disabled and the cost label is shown.
    EXPECT_TRUE(messages.last().text.startsWith("El precio de venta es 0.00% mayor que costo.\nArtículo :Filtro de aceite"))
        << messages.last().text.toStdString();
    EXPECT_TRUE(messages.last().text.contains("Recepción: " + receipt1)) << messages.last().text.toStdString();
    EXPECT_FALSE(editor().pcOrdenServicio->isEnabled());
    EXPECT_FALSE(editor().lblCostos->isHidden());
    messages.clear();
    editor().close();

    // --- Kordalis: the filters' real cost, then the second purchase order arrives.
    run("EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('" + receipt1 + "', 'R', 1, NULL, 80)");
    const QDateTime lastArrival = firstArrival.addSecs(3600);
    run(QStringLiteral("EXECUTE PROCEDURE SIM_OC_RECIBE('OC0000002', 'R', '%1')")
            .arg(lastArrival.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    const QString receipt2 = receiptOf(QStringLiteral("OC0000002"));
    run("EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('" + receipt2 + "', 'R', 1, NULL, 700)");
    run("EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('" + receipt2 + "', 'R', 2, NULL, 500)");

    // Reopened: nothing pending, the order is at work by itself and unlocked.
    open(id);
    EXPECT_TRUE(messages.empty()) << texts().toStdString();
    EXPECT_TRUE(editor().pcOrdenServicio->isEnabled());
    EXPECT_TRUE(editor().lblCostos->isHidden());
    EXPECT_EQ(editor().lblEstatus->text(), "TRABAJO");
    EXPECT_EQ(header("ESTATUS"), "TRABAJO");
    EXPECT_EQ(stored("SELECT FECHA_HORA_OC FROM DORVA_ORDENES_SERVICIOS").toDateTime().toString(Qt::ISODate),
              lastArrival.toString(Qt::ISODate));
    EXPECT_EQ(rows("SELECT FOLIO, ESTATUS FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O' ORDER BY FOLIO"),
              QStringList({"OC0000001 R", "OC0000002 R"}));

    // --- Work status: two lines done, a mechanic for the disc, saved.
    showTab(&workStatus());
    GridProbe work(*workStatus().dbgEstatus);
    ASSERT_EQ(work.rowCount(), 4);
    // The open time is 02:30 + 00:15 + 01:00 = 03:45, so the two lines added in Kordalis bring
    // 01:00 together.
    EXPECT_EQ(work.footer(QStringLiteral("TIEMPO_ESTIMADO")), "03:45");
    work.click(0, QStringLiteral("REVISION"));
    work.click(1, QStringLiteral("REVISION"));
    // Revising the first two lines takes away 02:30 and 00:15, leaving 01:00. It is shown as HH:MM
    // because it is under a day.
    EXPECT_EQ(work.footer(QStringLiteral("TIEMPO_ESTIMADO")), "01:00");
    work.click(2, QStringLiteral("MECANICO"));
    {
        SearchCapture pick([](SearchDialog& d) {
            SearchProbe(d).type("Ismael");
            return true;
        });
        // The lookup button opens the mechanic search, which types "Ismael" and takes the row
        // under the cursor.
        work.clickLookupButton(2, QStringLiteral("MECANICO"));
        ASSERT_EQ(pick.shown().size(), 1u);
    }
    EXPECT_EQ(work.text(2, QStringLiteral("MECANICO")), "Ismael Núñez Garza");
    workStatus().memRecomendaciones->setFocus();
    typeKeys(workStatus().memRecomendaciones, QStringLiteral("Revisar suspensión trasera en la próxima visita."));
    workStatus().ToolButton8->click();
    EXPECT_TRUE(messages.empty()) << texts().toStdString();
    // The remaining time is stored in the same form as the footer shows it.
    EXPECT_EQ(header("TIEMPO_TOTAL_RESTA || ' ' || OBSERVACIONES_TRABAJO"),
              "01:00 Revisar suspensión trasera en la próxima visita.");
    // The order's mechanic priced lines carry, and the added line took from the one before it.
    EXPECT_EQ(rows("SELECT ARTICULO_ID, REVISION, MECANICO_ID FROM DORVA_SERVICIOS ORDER BY POSICION_COT"),
              QStringList({"201 S 403", "212 S 403", "217 N 402", "216 N 403"}));

    // --- Closed.
    messages.answerNext(vx::dialogs::Answer::Yes);
    // One second of slack allows for a closing time stored without its milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // Closing asks for confirmation. The Yes queued before this click answers it, so exactly one
    // message is expected.
    workStatus().tbCerrarOrden->click();
    ASSERT_EQ(messages.messages().size(), 1u) << texts().toStdString();
    EXPECT_EQ(messages.last().text, "¿Esta seguro de cerrar la Orden de Servicio?");
    EXPECT_FALSE(editor().isVisible());
    EXPECT_EQ(header("FOLIO || ' ' || ESTATUS || ' ' || FOLIO_COTIZACION"), "1 CERRADO COT000001");
    const QDateTime closedAt = stored("SELECT FECHA_HORA_CIERRE_OS FROM DORVA_ORDENES_SERVICIOS").toDateTime();
    EXPECT_TRUE(closedAt >= before && closedAt <= QDateTime::currentDateTime()) << closedAt.toString().toStdString();
    // Kordalis keeps the documents as the road left them: one of each, and the receipts.
    EXPECT_EQ(rows("SELECT TIPO_DOCTO, COUNT(*) FROM DOCTOS_VE GROUP BY TIPO_DOCTO ORDER BY TIPO_DOCTO"),
              QStringList({"C 1", "P 1"}));
    EXPECT_EQ(rows("SELECT TIPO_DOCTO, COUNT(*) FROM DOCTOS_CM GROUP BY TIPO_DOCTO ORDER BY TIPO_DOCTO"),
              QStringList({"O 2", "R 2"}));
    // This also backs header() and the other unfiltered reads, which assume one order.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM DORVA_ORDENES_SERVICIOS"), QStringList({"1"}));
}

} // namespace
