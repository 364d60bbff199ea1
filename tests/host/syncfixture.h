#pragma once

#include "sqlrecorder.h"
#include "hostfixture.h"

#include "orders/host/generacotizacion.h"
#include "orders/host/generaordenescompra.h"

#include <QStringList>

// An order quoted in Kordalis through the real writers, and the stand-in's
// procedures to play what Kordalis's users do with the documents afterwards.
class SyncFixture : public HostWriters {
public:
    void SetUp() override
    {
        HostWriters::SetUp();
        configure(QStringLiteral("A"), 1);
        exec(QStringLiteral("UPDATE DORVA_CONFIGURACION SET SERIE_OC = 'OC', ALMACEN_OC = 2 WHERE CONFIGURACION_ID = -1"));
    }

    // The order's lines written as a quotation; the order records its folio.
    QString quote(int order)
    {
        const auto r = vx::orders::host::GeneraCotizacion(*tr).run({order, 102, 2, 401});
        EXPECT_TRUE(r.ok()) << r.text.toStdString();
        exec(QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET FOLIO_COTIZACION = :F WHERE ORDEN_SERVICIO_ID = :O"),
             {{QStringLiteral("F"), r.folio}, {QStringLiteral("O"), order}});
        return r.folio;
    }
    // The customer accepts: the folio of the sales order made from the quotation.
    QString accept(const QString& quotation)
    {
        vx::data::Query q(*tr, QStringLiteral("EXECUTE PROCEDURE SIM_COTIZACION_A_PEDIDO(:F)"));
        q.setParam(QStringLiteral("F"), quotation);
        q.execute();
        return q.value(QStringLiteral("FOLIO")).toString();
    }
    // Purchase orders for every quoted part, to the supplier given per line.
    void buy(int order, const QString& pedido, int proveedor = 301)
    {
        exec(QStringLiteral("UPDATE DORVA_SERVICIOS SET PROVEEDOR_ID = :P WHERE ORDEN_SERVICIO_ID = :O"),
             {{QStringLiteral("P"), proveedor}, {QStringLiteral("O"), order}});
        const auto r = vx::orders::host::GeneraOrdenesCompra(*tr).run({order, pedido},
                                                                       [](const QString&) { return true; });
        EXPECT_TRUE(r.host.ok()) << r.host.text.toStdString();
    }
    // A stand-in procedure, as a Kordalis user's action.
    void kordalis(const QString& sql) { exec(sql); }

    // The rows of a statement, one text per row, the values joined by blanks;
    // amounts with two decimals, NULL as "-".
    QStringList rows(const QString& sql, const Params& params = {})
    {
        vx::test::OwnSql own;
        vx::data::Query q(*tr, sql);
        for (const auto& [name, value] : params)
            q.setParam(name, value);
        q.execute();
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                if (!v.isValid() || v.isNull())
                    values << QStringLiteral("-");
                else if (v.typeId() == QMetaType::Double)
                    values << QString::number(v.toDouble(), 'f', 2);
                else
                    values << v.toString();
            }
            out << values.join(QLatin1Char(' '));
        }
        return out;
    }
    QString status(int order)
    {
        return one(QStringLiteral("SELECT ESTATUS FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O"),
                   {{QStringLiteral("O"), order}})
            .toString()
            .trimmed();
    }
};
