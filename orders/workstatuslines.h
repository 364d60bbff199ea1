#pragma once

#include "data/dataset.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace vx::data {
class Query;
class Transaction;
}

namespace vx::grid {
class DataGrid;
}

namespace vx::orders {

// The lines of the work-status tab: the order's lines with their mechanic,
// supplier and article key; only the mechanic, the estimated time and the
// review flag are written from here. Also the two footers: the time still
// open and the amount total.
class WorkStatusLines {
public:
    explicit WorkStatusLines(data::Transaction& tr);
    ~WorkStatusLines();

    data::DataSet dsServiciosEst{QStringLiteral("dsServiciosEst")};

    // The grid over dsServiciosEst; its mechanic lookup picks from `mechanics`.
    void setUpGrid(grid::DataGrid& grid, data::DataSet& mechanics);

    // The amount total, then the lines, for the order (NULL: none).
    void reread(const QVariant& orderId);

    // Line post rule: the mechanic is the one whose name is shown, by exact
    // name; 0 when none has it or the name is empty.
    bool beforePost(data::DataSet& ds);
    int mechanicId(const QString& name);

    // The open times read again and added up, as the footer shows them.
    QString remainingTime();
    // The amount total as last read with the order.
    double amountTotal() const { return amountTotal_; }

    // A time of day read as a duration, in whole minutes (seconds ignored).
    static int minutesOf(const QVariant& time);
    // "HH:MM" under a day; from one day on, the whole days, a blank and "HH:MM".
    static QString formatRemaining(qint64 minutes);

private:
    data::Transaction& tr_;
    QVariant orderId_;
    double amountTotal_ = 0;
    std::unique_ptr<data::Query> byName_, openTimes_, total_;  // prepared once, run often
};

} // namespace vx::orders
