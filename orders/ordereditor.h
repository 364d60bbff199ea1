#pragma once

#include "editorcontext.h"
#include "ordertab.h"
#include "sync/salesorder.h"

#include "data/dataset.h"
#include "data/transaction.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QTabWidget;

namespace vx::data {
struct Session;
}

namespace vx::grid {
class FieldBinder;
}

namespace vx::orders {

class OrderSynchronisation;
struct SyncResult;

// TfmOrdenDeServicio: one service order from reception to closing, in one
// modal window created at start and reused for every order. The window holds
// the title strip and the tabs; it opens the order, saves and re-reads it and
// closes. Each tab is a class of its own that reaches the window only through
// EditorContext. Everything runs in the window's own transaction,
// trWriteOrden, except the two customer lists, which are read in the main
// transaction.
class TfmOrdenDeServicio : public QDialog, public EditorContext {
    Q_OBJECT
public:
    explicit TfmOrdenDeServicio(vx::data::Session& session, QWidget* parent = nullptr);
    ~TfmOrdenDeServicio() override;

    vx::data::Transaction trWriteOrden;
    // The order record: one row for ORDEN_SERVICIO_ID, none when it is NULL.
    vx::data::DataSet dsOrdenesServicios{QStringLiteral("dsOrdenesServicios")};
    // The sales-order lookup of the opening: one row per sales-order line.
    vx::data::DataSet dsPedido{QStringLiteral("dsPedido")};

    // Sets the order statement's parameter (NULL for a new order) and reads it.
    void prepareOrder(const QVariant& orderId);

    // The tabs, in tab order; tab<ReceptionTab>() finds one by its class.
    const std::vector<OrderTab*>& tabs() const { return tabs_; }
    template <class T>
    T* tab() const
    {
        for (OrderTab* t : tabs_)
            if (auto* found = qobject_cast<T*>(t))
                return found;
        return nullptr;
    }
    bool isPartsTabShown() const;

    // The synchronisations and the price check run by the opening; not owned.
    void setOrderSynchronisation(OrderSynchronisation* sync) { sync_ = sync; }
    // The administrator check and the printing of a form, as the program wires them.
    void setAdminCheck(std::function<bool(vx::data::Transaction&)> check) { adminCheck_ = std::move(check); }
    void setFormPrinter(std::function<void(const QString& form, int orderId)> print) { printer_ = std::move(print); }

    // EditorContext.
    vx::data::Transaction& transaction() override { return trWriteOrden; }
    vx::data::Transaction& mainTransaction() override;
    vx::data::DataSet& orderRecord() override { return dsOrdenesServicios; }
    // The order worked on during the last showing; 0 when none.
    int currentOrderId() const override { return currentOrderId_; }
    // The customer last chosen in either customer lookup; 0 when none.
    int selectedCustomer() const override { return selectedCustomer_; }
    void setSelectedCustomer(int customerId) override { selectedCustomer_ = customerId; }
    const SalesOrder& salesOrder() const override { return salesOrder_; }
    QString& remainingTime() override { return remainingTime_; }
    QString& errorText() override { return errorText_; }
    // Each shows a database error in an error box and returns false, leaving
    // the window open with what was typed.
    bool orderSave() override;     // folio when missing, posts, commit
    bool postEdits() override;
    // A conflict with another workstation says who holds the order when the
    // server tells, and arms the re-read of the next post.
    QString saveErrorText(const vx::data::DbError& e) override;
    bool editorReread() override;  // everything read again, in a new transaction when needed
    void closeEditor(EditorExit how) override;
    // The cost check's lock: tabs disabled and the warning shown.
    void setCostLock(bool locked) override;
    bool checkAdminPassword() override;
    void printForm(const QString& form) override;
    QWidget* messageParent() override { return this; }

    // --- title strip and tabs
    QLabel* lblTitulo;
    QLabel* lblEstatus;
    QLabel* lblCostos;
    QTabWidget* pcOrdenServicio;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void openNewOrder();
    void openExistingOrder();
    void lookUpSalesOrder();
    void rereadOrderAndLists();
    // Commits and reads everything again after a synchronisation changed the
    // order (only reads when it asks for that alone); locks the tabs when it
    // says so.
    void apply(const SyncResult& result);
    bool dsOrdenesServiciosBeforePost(vx::data::DataSet& ds);
    void showError(const QString& text);
    QString holderOf(qint64 transactionId);
    bool orderStillHeld();

    vx::data::Session& session_;
    std::vector<OrderTab*> tabs_;
    vx::grid::FieldBinder* binder_;
    OrderSynchronisation* sync_ = nullptr;
    std::function<bool(vx::data::Transaction&)> adminCheck_;
    std::function<void(const QString&, int)> printer_;
    bool recordFresh_ = false;
    int currentOrderId_ = 0;
    int selectedCustomer_ = 0;
    SalesOrder salesOrder_;
    QString remainingTime_;
    QString errorText_;
};

} // namespace vx::orders
