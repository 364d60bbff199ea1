#pragma once

#include "sqlrecorder.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "grid/searchdialog.h"
#include "orders/ordereditor.h"
#include "orders/receptiontab.h"
#include "testserver.h"

#include <QApplication>
#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>

// A company copy per test, the session a login leaves and the order editor
// as the start-up creates it. A case's data goes in with run() before the
// editor first opens (a dropped column must be dropped before anybody uses
// the table). Every message box is answered with its first button and kept.
class EditorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (editor_)
            editor_->hide();
        editor_.reset();
        session_.reset();
        other_.reset();
        company_.reset();
    }

    vx::test::TestCompany& company()
    {
        if (!company_)
            company_ = std::make_unique<vx::test::TestCompany>();
        return *company_;
    }

    // Another workstation's connection.
    vx::data::Database& other()
    {
        if (!other_)
            other_ = company().connect();
        return *other_;
    }

    // Runs one statement on the other connection and commits it.
    void run(const QString& sql)
    {
        vx::test::OwnSql own;
        vx::data::Transaction t(other(), QStringLiteral("t"));
        t.start();
        vx::data::Query(t, sql).execute();
        t.commit();
    }
    void run(const char* sql) { run(QString::fromUtf8(sql)); }

    // What is committed, seen from the other connection.
    QVariant stored(const QString& sql)
    {
        vx::test::OwnSql own;
        vx::data::Transaction t(other(), QStringLiteral("t"));
        t.start();
        const QVariant v = vx::data::selectValue(t, sql);
        t.commit();
        return v;
    }
    QVariant stored(const char* sql) { return stored(QString::fromUtf8(sql)); }

    // What the editor's own transaction sees, committed or not.
    QVariant pending(const char* sql)
    {
        vx::test::OwnSql own;
        return vx::data::selectValue(editor().trWriteOrden, QString::fromUtf8(sql));
    }

    vx::orders::TfmOrdenDeServicio& editor()
    {
        if (!editor_) {
            session_ = std::make_unique<vx::data::Session>();
            company().login(*session_);
            editor_ = std::make_unique<vx::orders::TfmOrdenDeServicio>(*session_);
        }
        return *editor_;
    }

    // As the main window opens it: parameter, caption, showing.
    void openNew()
    {
        editor().prepareOrder(QVariant());
        editor().setWindowTitle(QStringLiteral("Nueva Orden de Servicio."));
        editor().show();
    }
    void open(int id)
    {
        editor().prepareOrder(id);
        editor().setWindowTitle(QStringLiteral("Orden de Servicio con Folio: "));
        editor().show();
    }

    vx::orders::ReceptionTab& reception() { return *editor().tab<vx::orders::ReceptionTab>(); }
    vx::data::DataSet& record() { return editor().dsOrdenesServicios; }
    QVariant field(const char* name) { return record().value(QString::fromLatin1(name)); }

    // A stored order; FECHA decides whether the synchronisations apply.
    void addOrder(int id, const char* estatus, const char* folio = "NULL", const char* folioCotizacion = "NULL",
                  const char* fecha = "'2022-07-01'")
    {
        run(QStringLiteral("INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, FOLIO, FECHA_HORA_RECEPCION, "
                           "CLIENTE_ID, MARCA, ESTATUS, COND_PAGO_ID, FOLIO_COTIZACION, IMPRESO, FECHA_HORA_OC) VALUES "
                           "(%1, %2, %3, '2022-07-01 09:00:00', 102, 'Nissan', '%4', 3, %5, 'N', '2022-06-30 18:00:00')")
                .arg(id)
                .arg(QString::fromLatin1(fecha), QString::fromLatin1(folio), QString::fromLatin1(estatus),
                     QString::fromLatin1(folioCotizacion)));
    }

    // A host quotation of one line, carried into a sales order created at `at`.
    void addSalesOrder(const char* folioCotizacion, int docId, const char* at)
    {
        run(QStringLiteral("INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, CLIENTE_ID) "
                           "VALUES (%1, 'C', 1, '%2', '2022-07-01', 102)")
                .arg(docId)
                .arg(QString::fromLatin1(folioCotizacion)));
        run(QStringLiteral("INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, ARTICULO_ID, UNIDADES, "
                           "PRECIO_UNITARIO, PRECIO_TOTAL_NETO, POSICION) VALUES (%1, %2, 212, 1, 100, 100, 1)")
                .arg(docId + 1)
                .arg(docId));
        run(QStringLiteral("EXECUTE PROCEDURE SIM_COTIZACION_A_PEDIDO('%1', '%2')")
                .arg(QString::fromLatin1(folioCotizacion), QString::fromLatin1(at)));
    }

    // A host purchase order (pending) generated for the order.
    void addPurchaseOrder(int orderId, const char* folioOc, int docId)
    {
        run(QStringLiteral("INSERT INTO DOCTOS_CM (DOCTO_CM_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, PROVEEDOR_ID, "
                           "ESTATUS) VALUES (%1, 'O', 1, '%2', '2022-07-02', 301, 'P')")
                .arg(docId)
                .arg(QString::fromLatin1(folioOc)));
        run(QStringLiteral("INSERT INTO DORVA_OC (OC_ID, ORDEN_SERVICIO_ID, FOLIO_OC, FOLIO_PEDIDO) "
                           "VALUES (%1, %2, '%3', '000000001')")
                .arg(docId + 1)
                .arg(orderId)
                .arg(QString::fromLatin1(folioOc)));
    }

    // Declared first: it answers every box any other member shows.
    vx::dialogs::Capture messages;
    std::unique_ptr<vx::test::TestCompany> company_;
    std::unique_ptr<vx::data::Database> other_;
    std::unique_ptr<vx::data::Session> session_;
    std::unique_ptr<vx::orders::TfmOrdenDeServicio> editor_;
};
