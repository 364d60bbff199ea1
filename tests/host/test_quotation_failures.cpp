// Every refusal of the quotation generation: the user's message, and nothing
// of the attempt left in Kordalis's tables while the editor's other pending
// changes stay as they were.
#include "hostfixture.h"

#include "orders/host/generacotizacion.h"

#include "data/dberror.h"

#include <functional>

using namespace vx::data;
using vx::orders::host::GeneraCotizacion;
using vx::orders::host::HostResult;
using Code = HostResult::Code;
using Icon = HostResult::Icon;

namespace {

// One refusal: setup prepares it, code and icon are expected back, and writesEditorError says
// whether the text is also left in editorError; Code::Ok marks the cases where run throws DbError
// instead of returning.
struct FailureCase {
    const char* name;
    // Prepares the company and the order's lines; the order is pending.
    std::function<void(HostWriters&, int order)> setup;
    Code code;
    Icon icon;
    QString text;            // for a failed apply, how the text begins

    bool writesEditorError;
    // Defaults to customer 102; a case that sets it to null makes the database refuse the header.
    QVariant clienteId = 102;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

namespace Access {
// Helpers the case lambdas call with the fixture passed in; admin turns the UTF-8 literal into the
// QString that asAdministrator takes.
void admin(HostWriters& t, const char* sql) { t.asAdministrator(QString::fromUtf8(sql)); }
void config(HostWriters& t, const QVariant& serie, const QVariant& almacen) { t.configure(serie, almacen); }
void line(HostWriters& t, int order, const HostWriters::LineSpec& l) { t.addLine(order, l); }
} // namespace Access

class QuotationRefused : public HostWriters, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QuotationRefused, LeavesNothingOfTheAttemptAndKeepsOtherPendingEdits)
{
    const FailureCase& c = GetParam();
    // Series A and warehouse 1 are set first, so a setup that changes the configuration overrides
    // them.
    configure(QStringLiteral("A"), 1);
    const int order = newOrder();
    c.setup(*this, order);
    // Another edit of the user, pending in the same transaction.
    exec(QStringLiteral("UPDATE DORVA_ORDENES_SERVICIOS SET MARCA = 'Editado a mano' WHERE ORDEN_SERVICIO_ID = :O"),
         {{QStringLiteral("O"), order}});
    // Snapshot taken before the run (row counts, the series A counter and the order's own lines),
    // all compared again afterwards.
    const int headers = count(QStringLiteral("DOCTOS_VE")), lines = count(QStringLiteral("DOCTOS_VE_DET"));
    const int counter = consecutivo(QStringLiteral("A"));
    const int orderLines = one(QStringLiteral("SELECT COUNT(*) FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O"),
                               {{QStringLiteral("O"), order}})
                               .toInt();

    GeneraCotizacion::Order o{order, c.clienteId, 2, 401};
    if (c.code == Code::Ok) {
        // A database error: thrown with the server's words for the error box.
        EXPECT_THROW(GeneraCotizacion(*tr).run(o), DbError);
    } else {
        const HostResult r = GeneraCotizacion(*tr).run(o);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.icon, c.icon);
        // For DocumentFailed the text is a fixed prefix followed by the server's message raised by
        // the trigger.
        if (c.code == Code::DocumentFailed) {
            EXPECT_TRUE(r.text.startsWith(c.text)) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains(QStringLiteral("Documento bloqueado."))) << r.text.toStdString();
        } else {
            EXPECT_EQ(r.text, c.text);
        }
        // Only refusals with writesEditorError set leave the same text in editorError; the others
        // leave it empty.
        EXPECT_EQ(r.editorError, c.writesEditorError ? c.text : QString());
    }

    // The refusal must not end the transaction, because it still holds the user's pending edit.
    ASSERT_TRUE(tr->isActive());
    EXPECT_EQ(count(QStringLiteral("DOCTOS_VE")), headers);
    EXPECT_EQ(count(QStringLiteral("DOCTOS_VE_DET")), lines);
    // The counter is unchanged, so a refused attempt uses up no number.
    EXPECT_EQ(consecutivo(QStringLiteral("A")), counter);
    // No line of the order is marked as quoted, even when the refusal came at a late step.
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O AND GEN_COT = 'S'"),
                  {{QStringLiteral("O"), order}})
                  .toInt(),
              0);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM DORVA_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O"),
                  {{QStringLiteral("O"), order}})
                  .toInt(),
              orderLines);
    EXPECT_EQ(one(QStringLiteral("SELECT MARCA FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = :O"),
                  {{QStringLiteral("O"), order}})
                  .toString(),
              QStringLiteral("Editado a mano"));

    // And the transaction still commits what the user did.
    tr->commit();
    // After the commit the counter still equals the snapshot, so nothing the attempt did to it
    // reached the commit.
    tr->start();
    EXPECT_EQ(consecutivo(QStringLiteral("A")), counter);
}

// Article 201, then two units of article 212, which the trigger cases single out.
const auto twoLines = [](HostWriters& t, int order) {
    Access::line(t, order, {201, 1, 116.00});
    Access::line(t, order, {212, 2, 80.00});
};

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotationRefused,
    ::testing::Values(
        FailureCase{"NoUnquotedLine", [](HostWriters&, int) {}, Code::NoLines, Icon::Information,
                    QStringLiteral("No existen artículos para generar la cotización. "), false},
        FailureCase{"SeriesEmpty",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        // A null series counts as missing preferences, just as warehouse 0 does
                        // below.
                        Access::config(t, QVariant(), 1);
                    },
                    Code::NoPreferences, Icon::Error,
                    QStringLiteral("Es necesario configurar las Preferencias del Módulo."), false},
        FailureCase{"WarehouseZero",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        Access::config(t, QStringLiteral("A"), 0);
                    },
                    Code::NoPreferences, Icon::Error,
                    QStringLiteral("Es necesario configurar las Preferencias del Módulo."), false},
        FailureCase{"WarehouseNotInKordalis",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        // Warehouse 99 gets past the preferences check but does not exist in the
                        // company.
                        Access::config(t, QStringLiteral("A"), 99);
                    },
                    Code::NoWarehouse, Icon::Error, QStringLiteral("Almacén inexistente."), true},
        FailureCase{"NoBranchNamedMatriz",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        // Renaming branch 1 leaves no branch named Matriz.
                        Access::admin(t, "UPDATE SUCURSALES SET NOMBRE = 'Centro' WHERE SUCURSAL_ID = 1");
                    },
                    Code::NoMainBranch, Icon::Error,
                    QStringLiteral("No es posible generar el documento, no existe la sucursal Matriz en Kordalis."),
                    true},
        FailureCase{"FolioAlreadyTaken",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        // Takes folio A00000057, the one the series counter would hand out next.
                        Access::admin(t, "INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, "
                                         "CLIENTE_ID) VALUES (500, 'C', 1, 'A00000057', '2026-01-02', 101)");
                    },
                    Code::FolioTaken, Icon::Information,
                    QStringLiteral("El siguiente consecutivo ya existe como documento Kordalis. Verifique sus "
                                   "Consecutivos de Folios en el Módulo de Compras."),
                    true},
        FailureCase{"DatabaseRefusesTheHeader", twoLines, Code::Ok, Icon::None, QString(), false, QVariant()},
        FailureCase{"SecondLineWithZeroUnits",
                    [](HostWriters& t, int o) {
                        Access::line(t, o, {201, 1, 116.00});
                        // Zero units on the second line, after a valid first line; the attempt
                        // must still leave nothing behind.
                        Access::line(t, o, {212, 0, 80.00});
                    },
                    Code::ZeroUnits, Icon::Error, QStringLiteral("Unidades igual a cero.\nNo es posible continuar."),
                    false},
        FailureCase{"DatabaseRefusesALine",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        // The trigger refuses only article 212, the second line, so it fires after
                        // the header and the first line were written.
                        Access::admin(t, "CREATE TRIGGER PRUEBA_BLOQUEO FOR DOCTOS_VE_DET ACTIVE BEFORE INSERT AS "
                                         "BEGIN IF (NEW.ARTICULO_ID = 212) THEN EXCEPTION EX_KORDALIS 'Articulo "
                                         "bloqueado.'; END");
                    },
                    Code::LineFailed, Icon::Error, QStringLiteral("Error al crear el renglón del documento."), true},
        FailureCase{"DatabaseRefusesALineMark",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        Access::admin(t, "CREATE TRIGGER PRUEBA_BLOQUEO FOR DORVA_SERVICIOS ACTIVE BEFORE UPDATE AS "
                                         "BEGIN IF (NEW.ARTICULO_ID = 212) THEN EXCEPTION EX_KORDALIS 'Renglon "
                                         "bloqueado.'; END");
                    },
                    Code::Ok, Icon::None, QString(), false},
        FailureCase{"ApplyProcedureFails",
                    [](HostWriters& t, int o) {
                        twoLines(t, o);
                        // Refuses the update that sets APLICADO to 'S'; its message must follow
                        // the prefix in the result's text.
                        Access::admin(t, "CREATE TRIGGER PRUEBA_BLOQUEO FOR DOCTOS_VE ACTIVE BEFORE UPDATE AS "
                                         "BEGIN IF (NEW.APLICADO = 'S') THEN EXCEPTION EX_KORDALIS 'Documento "
                                         "bloqueado.'; END");
                    },
                    Code::DocumentFailed, Icon::Error, QStringLiteral("Error al generar el documento. \n"), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
