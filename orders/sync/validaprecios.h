#pragma once

#include <QString>
#include <QStringList>

namespace vx::data {
class Transaction;
}

namespace vx::orders::sync {

// The price check: every quoted line whose accepted sale price (the sales
// order's unit price) is less than 1.1 times the cost of the part bought for
// it (the receipt's or purchase's unit price) gets a message of its own, and
// the order is locked until it is opened again with the prices corrected. A
// line whose sale or purchase units are 0 has no unit price and is left out.
// Writes nothing; database errors are thrown.
class ValidaPrecios {
public:
    struct Result {
        QStringList messages;  // one per offending line
        bool locked() const { return !messages.isEmpty(); }
    };

    // The message of one offending line, in its fixed order and formats.
    static QString message(double salePrice, double cost, const QString& articulo, const QString& pedido,
                           const QString& tipoDocto, const QString& folio);
    static QString lockText();

    explicit ValidaPrecios(data::Transaction& tr) : tr_(tr) {}
    Result run(int orderId);

private:
    data::Transaction& tr_;
};

} // namespace vx::orders::sync
