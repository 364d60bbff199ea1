#pragma once

#include "hostresult.h"

#include <QDateTime>
#include <QVariant>

namespace vx::data {
class Transaction;
}

namespace vx::orders::host {

// Writes every unquoted line of a service order into a new Kordalis
// quotation (DOCTOS_VE 'C' and its DOCTOS_VE_DET lines), totals and applies
// it, and marks the lines with the quotation's folio, positions and time.
//
// The whole generation runs under a savepoint of the editor's transaction:
// on a refusal or a database error exactly what it wrote is undone (header,
// lines, raised counter, line marks) and every other pending change of the
// editor stays as it was. Nothing is committed here; on success the caller
// sets the order's status, folio and time and runs the order save.
class GeneraCotizacion {
public:
    // The order record as the editor holds it.
    struct Order {
        int ordenServicioId = 0;
        QVariant clienteId;
        QVariant vendedorId;
        QVariant mecanicoId;
    };

    // Texts of the refusals the generation itself makes.
    static QString noLinesText();
    static QString noPreferencesText();
    static QString zeroUnitsText();
    static QString documentFailedText(const QString& databaseMessage);

    explicit GeneraCotizacion(data::Transaction& tr) : tr_(tr) {}

    // The lines are those stored in the transaction (the tab stores its line
    // being edited first). Database failures are thrown as data::DbError,
    // with nothing of the generation left.
    HostResult run(const Order& order, const QDateTime& now = QDateTime::currentDateTime());

private:
    data::Transaction& tr_;
};

} // namespace vx::orders::host
