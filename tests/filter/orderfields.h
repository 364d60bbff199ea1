/*
 * Supplies the field list that the filter tests share. Each Field pairs a column name with the
 * title shown in the dialog and a FieldKind that the rules use to parse and compare values. The
 * dialog tests depend on this order and on these exact titles.
 */
#pragma once

#include "filter/rules.h"

#include <QString>
#include <ostream>

#include "../support/qtprint.h"

// The fields the order list offers, in its logical order.
inline QList<vx::filter::Field> orderFields()
{
    using vx::filter::FieldKind;
    return {
        {QStringLiteral("FOLIO"), QStringLiteral("Folio"), FieldKind::Number},
        {QStringLiteral("CLIENTE"), QStringLiteral("Cliente"), FieldKind::Text},
        {QStringLiteral("FECHA_HORA_RECEPCION"), QStringLiteral("Fecha"), FieldKind::DateTime},
        {QStringLiteral("TIPO"), QStringLiteral("Tipo de Vehículo"), FieldKind::Text},
        {QStringLiteral("COLOR"), QStringLiteral("Color"), FieldKind::Text},
        {QStringLiteral("PLACAS"), QStringLiteral("Placas"), FieldKind::Text},
        {QStringLiteral("ESTATUS"), QStringLiteral("Estatus"), FieldKind::Text},
        {QStringLiteral("OBSERVACIONES"), QStringLiteral("OBSERVACIONES"), FieldKind::Text},
        {QStringLiteral("OBSERVACIONES_MECANICO"), QStringLiteral("OBSERVACIONES_MECANICO"), FieldKind::Text},
    };
}
