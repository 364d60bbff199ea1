#pragma once

#include "sqlrecorder.h"
#include "data/database.h"
#include "data/query.h"
#include "data/transaction.h"
#include "testserver.h"

#include <QString>
#include <QVariant>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

// A company copy per test and the editor's write transaction on it, opened
// as ASESOR with the host's role, the way a workstation writes to Kordalis.
// Public, so that tables of cases can prepare the company with them.
class HostWriters : public ::testing::Test {
public:
    using Params = std::vector<std::pair<QString, QVariant>>;

    struct LineSpec {
        int articulo;
        double cantidad;
        double costo;
        double margen = 0;
    };

    void SetUp() override
    {
        db = company.connect(QStringLiteral("ASESOR"), QStringLiteral("asesor"));
        tr = std::make_unique<vx::data::Transaction>(*db, QStringLiteral("trWriteOrden"));
        tr->start();
    }
    void TearDown() override
    {
        tr.reset();
        db.reset();
    }

    // DDL and fixes to the host's catalogues, as SYSDBA, committed at once.
    void asAdministrator(const QString& sql)
    {
        auto admin = company.connect();
        admin->executeImmediate(sql);
    }

    QVariant one(const QString& sql, const Params& params = {})
    {
        vx::test::OwnSql own;
        return vx::data::selectValue(*tr, sql, params);
    }
    void exec(const QString& sql, const Params& params = {})
    {
        vx::test::OwnSql own;
        vx::data::Query q(*tr, sql);
        for (const auto& [name, value] : params)
            q.setParam(name, value);
        q.execute();
    }
    int count(const QString& table) { return one(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
    int consecutivo(const QString& serie, const QString& tipo = QStringLiteral("C"))
    {
        return one(QStringLiteral("SELECT CONSECUTIVO FROM FOLIOS_VENTAS WHERE SERIE = :S AND TIPO_DOCTO = :T "
                                  "AND SUCURSAL_ID = 1"),
                   {{QStringLiteral("S"), serie}, {QStringLiteral("T"), tipo}})
            .toInt();
    }
    void configure(const QVariant& serie, const QVariant& almacen)
    {
        exec(QStringLiteral("UPDATE DORVA_CONFIGURACION SET SERIE_COTIZACION = :S, ALMACEN_COTIZACION = :A "
                            "WHERE CONFIGURACION_ID = -1"),
             {{QStringLiteral("S"), serie}, {QStringLiteral("A"), almacen}});
    }

    // An order stored by the editor, pending in the transaction.
    int newOrder(int cliente = 102, const QVariant& vendedor = 2, const QVariant& mecanico = 401)
    {
        const int id = one(QStringLiteral("EXECUTE PROCEDURE GEN_DOCTO_ID")).toInt();
        exec(QStringLiteral("INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, FECHA, CLIENTE_ID, VENDEDOR_ID, "
                            "MECANICO_ID, ESTATUS, MARCA) VALUES (:ID, 'NOW', :C, :V, :M, 'ASIGNACION', 'Nissan')"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("C"), cliente}, {QStringLiteral("V"), vendedor},
              {QStringLiteral("M"), mecanico}});
        return id;
    }

    // A line as the quotation tab stores it: CANTIDAD follows CANTIDAD_INI and
    // the amount is quantity × cost × (1 + margin / 100).
    int addLine(int order, const LineSpec& l, const QString& genCot = QStringLiteral("N"),
                const QVariant& folioCot = {}, const QVariant& posicionCot = {})
    {
        const int id = one(QStringLiteral("EXECUTE PROCEDURE GEN_CATALOGO_ID")).toInt();
        exec(QStringLiteral("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, CANTIDAD, "
                            "CANTIDAD_INI, COSTO, MARGEN, IMPORTE_TOTAL, GEN_COT, FOLIO_COT, POSICION_COT) "
                            "VALUES (:ID, :O, :A, :Q, :Q, :C, :M, :T, :G, :F, :P)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("O"), order}, {QStringLiteral("A"), l.articulo},
              {QStringLiteral("Q"), l.cantidad}, {QStringLiteral("C"), l.costo}, {QStringLiteral("M"), l.margen},
              {QStringLiteral("T"), ((l.margen / 100) + 1) * l.costo * l.cantidad}, {QStringLiteral("G"), genCot},
              {QStringLiteral("F"), folioCot}, {QStringLiteral("P"), posicionCot}});
        return id;
    }

    vx::test::TestCompany company;
    std::unique_ptr<vx::data::Database> db;
    std::unique_ptr<vx::data::Transaction> tr;
};
