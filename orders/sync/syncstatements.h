#pragma once

#include <QString>

// The fixed statements that read Kordalis's sales orders, purchase orders
// and receptions back into an order, one function each, so that the
// synchronisations, the tests and the benchmark run the same text.
namespace vx::orders::sync::sql {

// Shared.
QString taxFactors();
QString newCatalogoId();
QString deleteOrderLine();
QString salesTotals();
QString salesApply();

// From the quotation and its sales orders.
QString quotationFolios();
QString quotationGuard();
QString salesOrderLastPosition();
QString salesOrderLineAt();
QString quotedOrderLineAt();
QString updateQuotedLine();
QString updateQuotedLineArticle();
QString statusToQuotation();
QString insertOrderLine();
QString quotedLastPosition();

// Older orders.
QString salesOrderNetTotal();
QString orderLineSums();
QString orderQuotationAndMechanic();
QString salesOrderLines();
QString deleteUnboughtLines();
QString insertImportedLine();

// The price check.
QString salePrices();
QString purchasePrices();

// From the purchase orders.
QString purchaseOrderFolios();
QString purchaseOrderStatus();
QString purchaseOrderReceived();
QString purchaseOrderLastPosition();
QString purchaseLineAt();
QString boughtOrderLineAt();
QString boughtOrderLineNoSupplier();
QString salesLineOfOrderLine();
QString salesOrderOfQuotation();
QString updateSupplier();
QString deleteSalesLine();
QString updateBoughtArticle();
QString updateSalesLineArticle();
QString salesLastPosition();
QString boughtLastPosition();

} // namespace vx::orders::sync::sql
