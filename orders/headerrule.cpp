/*
 * Fills the order record's customer and payment condition before a post. The customer comes from
 * the explicit choice or from the by-name list's current row. The condition comes from a lookup by
 * name, whose statement is prepared on first use and reused after that.
 */
#include "headerrule.h"

#include "orderstatements.h"

#include "data/dataset.h"
#include "data/query.h"

namespace vx::orders {

HeaderRule::HeaderRule(data::Transaction& tr) : tr_(tr) {}

HeaderRule::~HeaderRule() = default;

void HeaderRule::apply(data::DataSet& order, int selectedCustomer, const data::DataSet& customersByName,
                       const QString& conditionText)
{
    QVariant customer;
    // A choice of 0 or less falls through to the list; with a closed or rowless list, CLIENTE_ID
    // is set to an invalid QVariant.
    if (selectedCustomer > 0)
        customer = selectedCustomer;
    else if (customersByName.isOpen() && customersByName.currentRow() >= 0)
        customer = customersByName.value(QStringLiteral("CLIENTE_ID"));
    order.setValue(QStringLiteral("CLIENTE_ID"), customer);
    order.setValue(QStringLiteral("COND_PAGO_ID"), conditionId(conditionText));
}

int HeaderRule::conditionId(const QString& name)
{
    // An empty name answers 0 without running the query, just as a name with no row does.
    if (name.isEmpty())
        return 0;
    if (!byName_)
        byName_ = std::make_unique<data::Query>(tr_, sql::conditionByName());
    byName_->setParam(QStringLiteral("NOMBRE"), name);
    byName_->execute();
    const int id = byName_->next() ? byName_->value(0).toInt() : 0;
    // Closed after each lookup so the same prepared query can be executed again on the next post.
    byName_->close();
    return id;
}

} // namespace vx::orders
