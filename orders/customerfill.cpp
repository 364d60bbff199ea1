/*
 * Reads one customer through the customer-data statement into a CustomerData: one text per entry
 * of addressFields(), in that order, plus the default payment condition's id and name; field()
 * then finds a value by column name.
 */
#include "customerfill.h"

#include "orderstatements.h"

#include "data/query.h"

namespace vx::orders {

const QStringList& CustomerData::addressFields()
{
    static const QStringList fields{QStringLiteral("RFC_CURP"),  QStringLiteral("NOMBRE_CALLE"),
                                    QStringLiteral("NUM_EXTERIOR"), QStringLiteral("NUM_INTERIOR"),
                                    QStringLiteral("COLONIA"),   QStringLiteral("TELEFONO1"),
                                    QStringLiteral("TELEFONO2"), QStringLiteral("NO_CELULAR"),
                                    QStringLiteral("CORREO")};
    return fields;
}

QString CustomerData::field(const QString& name) const
{
    // The caller's name is upper-cased first, so "colonia" finds COLONIA at index 4; a name not
    // listed, or an index past the end of address, gives an empty string.
    const int i = int(addressFields().indexOf(name.toUpper()));
    return i < 0 || i >= address.size() ? QString() : address.at(i);
}

CustomerData CustomerData::read(data::Transaction& tr, const QVariant& clienteId)
{
    CustomerData c;
    data::Query q(tr, sql::customerData());
    q.setParam(QStringLiteral("CLIENTE_ID"), clienteId);
    q.execute();
    const bool found = q.next();
    for (const QString& f : addressFields()) {
        // CORREO is the site field: the address's own column is EMAIL.
        const int col = q.columnIndex(f);
        // Each field appends exactly one entry, whether found or not, so after read() address
        // always has nine entries that line up with field()'s indexes.
        c.address << (found && col >= 0 ? q.value(col).toString() : QString());
    }
    // With no row, condPagoId stays an invalid QVariant and condicionPago stays empty.
    if (found) {
        c.condPagoId = q.value(QStringLiteral("COND_PAGO_ID"));
        c.condicionPago = q.value(QStringLiteral("CONDICION_PAGO")).toString();
    }
    q.close();
    return c;
}

} // namespace vx::orders
