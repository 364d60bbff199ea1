#pragma once

#include "data/query.h"

#include <QString>

namespace vx::data {
class Transaction;
}

// The fixed statements that write a Kordalis sales document, one function
// each, so that the writers, the tests and the benchmark run the same text.
namespace vx::orders::host::sql {

QString warehouse();
QString mainBranch();
// Advances the sales folio counter and returns the raised value, in one
// statement: the row stays locked by this transaction until it ends.
QString advanceSalesFolio();
QString salesFolioTaken();
QString customerKey();
QString customerCondition();
QString customerMainAddress();
QString newDoctoId();
QString salesHeaderInsert();
QString articleKey();
QString salesLineInsert();

// The quotation generation.
QString configuration();
QString quotationLines();
QString taxFactors();
QString salesLinePosition();
QString salesHeaderCreated();
QString salesTotals();
QString salesApply();
QString markQuotedLine();

} // namespace vx::orders::host::sql

namespace vx::orders::host {

// The statements of a sales document header and its lines on one
// transaction, prepared on first use and then reused for every line.
struct SalesStatements {
    explicit SalesStatements(data::Transaction& tr);

    data::Transaction& tr;
    data::Query warehouse;
    data::Query mainBranch;
    data::Query advanceFolio;
    data::Query folioTaken;
    data::Query customerKey;
    data::Query customerCondition;
    data::Query mainAddress;
    data::Query newId;
    data::Query headerInsert;
    data::Query articleKey;
    data::Query lineInsert;
};

} // namespace vx::orders::host
