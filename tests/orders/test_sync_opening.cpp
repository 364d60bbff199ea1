// Opening an order with the synchronisations the program installs: what
// Kordalis changed is stored and shown; a database error is told in one box
// and the order opens as it is.
#include "sqlrecorder.h"
#include "editorfixture.h"

#include "orders/host/generacotizacion.h"
#include "orders/host/generaordenescompra.h"
#include "orders/sync/kordalissync.h"

#include <QDateTime>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

namespace {

class SyncOpening : public EditorTest {
protected:
    // An order whose one quoted line (212, 1 unit, 116.00) became a sales
    // order; Kordalis then sold 3 units of it.
    void prepare()
    {
        addOrder(900001, "COTIZACION", "3", "'COT000001'");
        addSalesOrder("COT000001", 800001, "2022-07-03 10:15:00");
        run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, "
            "MARGEN, IMPORTE_TOTAL, GEN_COT, GEN_CM, FOLIO_COT, POSICION_COT) "
            "VALUES (1, 900001, 212, 1, 1, 116, 0, 116, 'S', 'N', 'COT000001', 1)");
        const QString pedido = stored("SELECT FOLIO FROM DOCTOS_VE WHERE TIPO_DOCTO = 'P'").toString();
        run("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + pedido + "', 1, 3)");
        editor().setOrderSynchronisation(&sync);
    }
    void TearDown() override
    {
        if (editor_)
            editor_->setOrderSynchronisation(nullptr);
        EditorTest::TearDown();
    }
    vx::orders::KordalisSync sync;
};

TEST_F(SyncOpening, WhatKordalisChangedIsStoredAtOnceAndShown)
{
    prepare();
    open(900001);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(stored("SELECT CANTIDAD FROM DORVA_SERVICIOS WHERE SERVICIO_ID = 1").toDouble(), 3.0);
    EXPECT_EQ(stored("SELECT IMPORTE_TOTAL FROM DORVA_SERVICIOS WHERE SERVICIO_ID = 1").toDouble(), 348.0);
    EXPECT_TRUE(editor().pcOrdenServicio->isEnabled());
    EXPECT_TRUE(editor().isPartsTabShown());
    EXPECT_EQ(editor().lblTitulo->text(), "Orden de servicio No.: 3");
    // Leaving with Salir keeps what the synchronisation stored.
    reception().tbSalir->click();
    EXPECT_EQ(stored("SELECT CANTIDAD FROM DORVA_SERVICIOS WHERE SERVICIO_ID = 1").toDouble(), 3.0);
}

TEST_F(SyncOpening, ADatabaseErrorIsToldAndTheOrderOpensAsItIs)
{
    prepare();
    run("CREATE TRIGGER PRUEBA_BLOQUEO FOR DORVA_SERVICIOS ACTIVE BEFORE UPDATE AS "
        "BEGIN EXCEPTION EX_KORDALIS 'Renglon bloqueado.'; END");
    open(900001);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_TRUE(messages.last().text.contains("Renglon bloqueado.")) << messages.last().text.toStdString();
    EXPECT_EQ(messages.last().icon, vx::dialogs::Icon::Error);
    EXPECT_EQ(pending("SELECT CANTIDAD FROM DORVA_SERVICIOS WHERE SERVICIO_ID = 1").toDouble(), 1.0);
    EXPECT_EQ(editor().lblTitulo->text(), "Orden de servicio No.: 3");
    EXPECT_TRUE(editor().isPartsTabShown());
    EXPECT_TRUE(editor().pcOrdenServicio->isEnabled());
}

// An order from before the synchronisations whose sales order's net total
// differs from its lines: rebuilt from it and shown, stored only by a save.
TEST_F(SyncOpening, AnOlderOrderIsRebuiltFromItsSalesOrderWithoutCommitting)
{
    addOrder(900001, "COTIZACION", "3", "'COT000001'", "'2012-02-10'");
    addSalesOrder("COT000001", 800001, "2012-02-09 10:15:00");
    run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, "
        "MARGEN, IMPORTE_TOTAL, GEN_COT, GEN_CM) VALUES (1, 900001, 213, 2, 2, 58, 0, 116, 'S', 'N')");
    editor().setOrderSynchronisation(&sync);
    open(900001);
    EXPECT_TRUE(messages.empty());
    // The sales order's one line, without taxes, in place of the order's.
    EXPECT_EQ(pending("SELECT COUNT(*) FROM DORVA_SERVICIOS").toInt(), 1);
    EXPECT_EQ(pending("SELECT ARTICULO_ID FROM DORVA_SERVICIOS").toInt(), 212);
    EXPECT_EQ(pending("SELECT IMPORTE_TOTAL FROM DORVA_SERVICIOS").toDouble(), 100.0);
    EXPECT_EQ(stored("SELECT ARTICULO_ID FROM DORVA_SERVICIOS").toInt(), 213);
    reception().tbSalir->click();
    EXPECT_EQ(stored("SELECT ARTICULO_ID FROM DORVA_SERVICIOS").toInt(), 213);
}

} // namespace

namespace {

// From the quotation to the parts received, the order reopened after each
// thing Kordalis's users did. The quotation and the purchase orders are
// written by the same writers the tabs run, on a workstation of their own.
class OrderRoad : public SyncOpening {
protected:
    template <class Write>
    void onAnotherWorkstation(Write write)
    {
        vx::data::Transaction t(other(), QStringLiteral("t"));
        t.start();
        write(t);
        t.commit();
    }
    QStringList rows(const QString& sql)
    {
        vx::data::Transaction t(other(), QStringLiteral("t"));
        t.start();
        vx::data::Query q(t, sql);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i)
                values << (q.value(i).typeId() == QMetaType::Double ? QString::number(q.value(i).toDouble(), 'f', 2)
                                                                     : q.value(i).toString());
            out << values.join(QLatin1Char(' '));
        }
        t.commit();
        return out;
    }
    void reopen()
    {
        open(900001);
        reception().tbSalir->click();
    }
};

TEST_F(OrderRoad, TheOrderFollowsKordalisFromQuotationToPartsReceived)
{
    run("UPDATE DORVA_CONFIGURACION SET SERIE_COTIZACION = 'A', ALMACEN_COTIZACION = 1, SERIE_OC = 'OC', "
        "ALMACEN_OC = 2 WHERE CONFIGURACION_ID = -1");
    addOrder(900001, "ASIGNACION", "3");
    run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, "
        "MARGEN, IMPORTE_TOTAL, GEN_COT, GEN_CM, REVISION) VALUES (1, 900001, 212, 1, 1, 116, 0, 116, 'N', 'N', 'N')");
    run("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, COSTO, "
        "MARGEN, IMPORTE_TOTAL, GEN_COT, GEN_CM, REVISION) VALUES (2, 900001, 213, 2, 2, 116, 0, 232, 'N', 'N', 'N')");
    editor().setOrderSynchronisation(&sync);

    // The quotation, as "Generar Cotización Kordalis" writes it.
    QString cotizacion;
    onAnotherWorkstation([&](vx::data::Transaction& t) {
        cotizacion = vx::orders::host::GeneraCotizacion(t).run({900001, 102, QVariant(), 401}).folio;
        vx::test::OwnSql own;
        vx::data::Query(t, "UPDATE DORVA_ORDENES_SERVICIOS SET ESTATUS = 'COTIZACION', FOLIO_COTIZACION = '"
                               + cotizacion + "' WHERE ORDEN_SERVICIO_ID = 900001")
            .execute();
    });
    ASSERT_FALSE(cotizacion.isEmpty());

    // The customer accepts and takes 3 units of the second line.
    run("EXECUTE PROCEDURE SIM_COTIZACION_A_PEDIDO('" + cotizacion + "')");
    const QString pedido = stored("SELECT FOLIO FROM DOCTOS_VE WHERE TIPO_DOCTO = 'P'").toString();
    run("EXECUTE PROCEDURE SIM_PEDIDO_CAMBIA_RENGLON('" + pedido + "', 2, 3)");
    reopen();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(rows("SELECT SERVICIO_ID, ARTICULO_ID, CANTIDAD, CANTIDAD_INI, IMPORTE_TOTAL, COSTO, POSICION_COT "
                   "FROM DORVA_SERVICIOS ORDER BY SERVICIO_ID"),
              QStringList({"1 212 1.00 1.00 116.00 116.00 1", "2 213 3.00 2.00 348.00 116.00 2"}));

    // Parts requested from two suppliers.
    run("UPDATE DORVA_SERVICIOS SET PROVEEDOR_ID = 300 + SERVICIO_ID * 3 - 2");  // 301 and 304
    onAnotherWorkstation([&](vx::data::Transaction& t) {
        vx::orders::host::GeneraOrdenesCompra(t).run({900001, pedido}, [](const QString&) { return true; });
        vx::data::Query(t, "UPDATE DORVA_ORDENES_SERVICIOS SET ESTATUS = 'SOLICITUD' WHERE ORDEN_SERVICIO_ID = 900001")
            .execute();
    });
    const QString oc301 = stored("SELECT FOLIO FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O' AND PROVEEDOR_ID = 301").toString();
    const QString oc304 = stored("SELECT FOLIO FROM DOCTOS_CM WHERE TIPO_DOCTO = 'O' AND PROVEEDOR_ID = 304").toString();

    // Purchasing replaces the second part and receives the first.
    run("EXECUTE PROCEDURE SIM_OC_CAMBIA_ARTICULO('" + oc304 + "', 1, 216)");
    run("EXECUTE PROCEDURE SIM_OC_RECIBE('" + oc301 + "', 'R', '2022-07-05 12:30:00')");
    // The reception's real cost leaves the sale price over 110 % of it.
    run("EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('R00000001', 'R', 1, NULL, 80)");
    reopen();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(rows("SELECT ARTICULO_ID, PROVEEDOR_ID, FOLIO_OC, POSICION_OC FROM DORVA_SERVICIOS ORDER BY SERVICIO_ID"),
              QStringList({"212 301 " + oc301 + " 1", "216 304 " + oc304 + " 1"}));
    EXPECT_EQ(rows("SELECT D.POSICION, D.ARTICULO_ID, D.CLAVE_ARTICULO, D.UNIDADES FROM DOCTOS_VE_DET D JOIN DOCTOS_VE "
                   "V ON (V.DOCTO_VE_ID = D.DOCTO_VE_ID) WHERE V.TIPO_DOCTO = 'P' ORDER BY D.POSICION"),
              QStringList({"1 212 FIL-ACE 1.00", "2 216 SUS-AMO 3.00"}));
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "SOLICITUD");

    // The second arrives too: the order moves to work by itself.
    run("EXECUTE PROCEDURE SIM_OC_RECIBE('" + oc304 + "', 'R', '2022-07-06 08:45:00')");
    run("EXECUTE PROCEDURE SIM_CM_CAMBIA_RENGLON('R00000002', 'R', 1, NULL, 80)");
    open(900001);
    EXPECT_EQ(editor().lblEstatus->text(), "TRABAJO");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(editor().pcOrdenServicio->isEnabled());
    reception().tbSalir->click();
    EXPECT_EQ(stored("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS").toString(), "TRABAJO");
    EXPECT_EQ(stored("SELECT FECHA_HORA_OC FROM DORVA_ORDENES_SERVICIOS").toDateTime(),
              QDateTime(QDate(2022, 7, 6), QTime(8, 45)));
}

} // namespace
