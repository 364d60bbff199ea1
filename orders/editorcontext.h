#pragma once

#include "sync/salesorder.h"

#include <QString>

class QWidget;

namespace vx::data {
class DataSet;
class DbError;
class Transaction;
}

namespace vx::orders {

// How a tab leaves the editor.
enum class EditorExit {
    Saved,            // after a save that committed
    Discarded,        // what was typed goes with a rollback
    KeepTransaction,  // the next showing continues the transaction
};

// All a tab may reach of the order editor: its transaction and order record,
// the editor's state and the operations the tabs share. Operations that fail
// show the error themselves and answer false, leaving the window as it was.
class EditorContext {
public:
    virtual data::Transaction& transaction() = 0;      // trWriteOrden
    virtual data::Transaction& mainTransaction() = 0;  // trTrans: the customer lists
    virtual data::DataSet& orderRecord() = 0;          // dsOrdenesServicios

    virtual int currentOrderId() const = 0;
    virtual int selectedCustomer() const = 0;
    virtual void setSelectedCustomer(int customerId) = 0;
    virtual const SalesOrder& salesOrder() const = 0;
    virtual QString& remainingTime() = 0;
    // The reason of the last failure of a host document operation.
    virtual QString& errorText() = 0;

    virtual bool orderSave() = 0;
    // Posts the order record and every tab's line being edited, without a
    // commit; false when a post was refused or failed (already told).
    virtual bool postEdits() = 0;
    // A failed post of the order in the user's words: another workstation's
    // pending or stored change to the order is told as such.
    virtual QString saveErrorText(const data::DbError& e) = 0;
    virtual bool editorReread() = 0;
    virtual void closeEditor(EditorExit how) = 0;
    virtual void setCostLock(bool locked) = 0;
    virtual bool checkAdminPassword() = 0;
    virtual void printForm(const QString& form) = 0;
    // The window message boxes are shown over.
    virtual QWidget* messageParent() = 0;

protected:
    ~EditorContext() = default;
};

} // namespace vx::orders
