#pragma once

#include <QString>

namespace vx::data {
class DataSet;
}

// The fixed statements of the order editor, one function each, so that the
// window, the plain operations, the tests and the benchmark run the same text.
namespace vx::orders::sql {

// The order record (dsOrdenesServicios): the order, its customer's principal
// address, site fields and key. Parameter ORDEN_SERVICIO_ID.
QString orderSelect();
QString orderInsert();
QString orderUpdate();
QString orderDelete();

// Who holds a transaction another workstation's save met (parameter
// TRANSACCION); only an administrator sees other users' connections.
QString transactionHolder();
// The order row locked without waiting, to learn whether another
// workstation still holds it (parameter ORDEN_SERVICIO_ID).
QString lockOrder();

// Lookup lists.
QString customersByName();
QString customersByKey();
QString paymentConditions();
QString sellers();
QString articlesByName();
QString articleKeys();
QString mechanics();
QString suppliers();

// Header post rule and customer fill.
QString conditionByName();
QString customerData();

// Opening.
QString newOrderId();
QString salesOrder();
QString salesOrderLinks();
QString pendingPurchaseOrders();
QString latestReception();

// Work status: its lines, their update and re-read, the line post rule's
// mechanic by name, the open times and the amount total of the footers, the
// remaining time the save stores.
QString workStatusLines();
QString workStatusLineUpdate();
QString workStatusLineRefresh();
QString mechanicByName();
QString openTimes();
QString amountTotal();
QString remainingTimeUpdate();

// Follow-up: the order's purchase orders with their date and status in Kordalis.
QString followUp();

} // namespace vx::orders::sql

namespace vx::orders {

// Statements, formats and defaults of the order record, as the editor uses it.
void configureOrderRecord(data::DataSet& ds);

} // namespace vx::orders
