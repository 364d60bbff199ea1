#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx::data {
class Transaction;
}

namespace vx::orders {

// What the customer fill shows and stores of one customer: the principal
// address's fields, the cell phone and e-mail of the customer's site fields,
// and the default payment condition.
struct CustomerData {
    // In the order of addressFields(); empty texts where the customer has none.
    QStringList address;
    QVariant condPagoId;
    QString condicionPago;

    // RFC_CURP, NOMBRE_CALLE, NUM_EXTERIOR, NUM_INTERIOR, COLONIA, TELEFONO1,
    // TELEFONO2, NO_CELULAR, CORREO: the columns "Dirección principal:" shows.
    static const QStringList& addressFields();
    QString field(const QString& name) const;

    // Reads it; a customer that does not exist gives empty values.
    static CustomerData read(data::Transaction& tr, const QVariant& clienteId);
};

} // namespace vx::orders
