#pragma once

#include "data/query.h"

#include <QString>
#include <QVariant>

// Small readers shared by the synchronisations: the first row of a prepared
// statement, and a host amount with the article's taxes added.
namespace vx::orders::sync {

inline bool isEmpty(const QVariant& v) { return !v.isValid() || v.isNull() || v.toString().isEmpty(); }

// Runs the statement and answers its first row's column; invalid when none.
inline QVariant firstValue(data::Query& q, int column = 0)
{
    q.execute();
    QVariant v;
    if (q.isSelect()) {
        if (q.next())
            v = q.value(column);
        q.close();
    } else {
        v = q.value(column);
    }
    return v;
}

// PRECIO_TOTAL_NETO with every tax factor of the article applied in turn:
// Kordalis's lines carry no taxes, the order's amounts include them.
inline double withTaxes(data::Query& taxFactors, int articuloId, double neto)
{
    taxFactors.setParam(QStringLiteral("ARTICULO_ID"), articuloId);
    taxFactors.execute();
    double amount = neto;
    while (taxFactors.next())
        amount += amount * taxFactors.value(0).toDouble();
    return amount;
}

// The order keeps a tax-inclusive unit price: amount over units, 0 without units.
inline double unitCost(double amount, double units) { return units > 0 ? amount / units : 0; }

} // namespace vx::orders::sync
