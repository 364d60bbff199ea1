#pragma once

#include "data/query.h"

#include <QString>

namespace vx::data {
class Transaction;
}

// The fixed statements that write Kordalis purchase orders.
namespace vx::orders::host::sql {

// Advances the purchase folio counter and returns the raised value.
QString advancePurchaseFolio();
QString purchaseFolioTaken();
QString supplierKey();
QString supplierData();
QString purchaseHeaderInsert();
QString articlePurchaseUnit();
QString purchaseLineInsert();

QString clearSupplierOfServices();
QString pendingPurchaseCount();
QString pendingPurchaseCountWithSuppliers();
QString pendingWithoutSupplierCount();
QString configurationForPurchases();
QString suppliersToServe();
QString supplierPendingLines();
QString purchaseLinePosition();
QString purchaseHeaderCreated();
QString markPurchasedLine();
QString warehouseStock();
QString purchaseTotals();
QString purchaseApply();
QString purchaseLinkInsert();
QString markLinesBought();
QString newCatalogoId();

} // namespace vx::orders::host::sql

namespace vx::orders::host {

// The statements of a purchase-order header and its lines on one
// transaction, prepared on first use and reused for every supplier and line.
struct PurchaseStatements {
    explicit PurchaseStatements(data::Transaction& tr);

    data::Transaction& tr;
    data::Query warehouse;
    data::Query mainBranch;
    data::Query advanceFolio;
    data::Query folioTaken;
    data::Query supplierKey;
    data::Query supplierData;
    data::Query newId;
    data::Query headerInsert;
    data::Query purchaseUnit;
    data::Query articleKey;
    data::Query lineInsert;
};

} // namespace vx::orders::host
