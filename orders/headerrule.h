#pragma once

#include <QString>
#include <memory>

namespace vx::data {
class DataSet;
class Query;
class Transaction;
}

namespace vx::orders {

// Runs before every post of the order record, whatever caused it: the
// customer is the one last chosen, or the row the customers-by-name list is
// on; the payment condition is the one named by the text shown, 0 when no
// condition has that name.
class HeaderRule {
public:
    explicit HeaderRule(data::Transaction& tr);
    ~HeaderRule();

    void apply(data::DataSet& order, int selectedCustomer, const data::DataSet& customersByName,
               const QString& conditionText);

    // The id of the payment condition named so; 0 when none is.
    int conditionId(const QString& name);

private:
    data::Transaction& tr_;
    std::unique_ptr<data::Query> byName_;  // prepared once: every post runs it
};

} // namespace vx::orders
