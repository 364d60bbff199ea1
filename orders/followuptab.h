#pragma once

#include "ordertab.h"

class QToolBar;
class QToolButton;

namespace vx::orders {

// "Seguimiento": the follow-up of the order; its "Salir" keeps the transaction for the next showing.
class FollowUpTab : public OrderTab {
    Q_OBJECT
public:
    explicit FollowUpTab(EditorContext& editor);

    QToolBar* tbSeguimiento = nullptr;
    QToolButton* tbSalirSeguimiento = nullptr;
};

} // namespace vx::orders
