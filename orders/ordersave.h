#pragma once

#include <functional>
#include <vector>

namespace vx::data {
class DataSet;
class Transaction;
}

namespace vx::orders {

// The order save: gives a new order its folio, posts the order record and the
// line being edited on each tab, and commits the editor's transaction.
class OrderSave {
public:
    // A tab's "post the line being edited, if any": false when the line was
    // refused (or its error already shown), which stops the save silently.
    using LinePost = std::function<bool()>;

    OrderSave(data::DataSet& order, data::Transaction& tr) : order_(order), tr_(tr) {}

    // In the order they run: reception first, then quotation.
    void addLinePost(LinePost post) { linePosts_.push_back(std::move(post)); }

    // True when committed. False when a post was refused: nothing committed,
    // the refused row still in editing. A database error is thrown with the
    // order record still holding what was typed; a folio drawn for it is given
    // back, so the save can simply run again.
    bool run();

private:
    bool postWithNewFolio();

    data::DataSet& order_;
    data::Transaction& tr_;
    std::vector<LinePost> linePosts_;
};

} // namespace vx::orders
