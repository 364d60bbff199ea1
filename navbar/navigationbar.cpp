/*
 * Builds a two-level tree: top items are bold group titles and their children run stored actions.
 * addItem attaches to the group added last, making an untitled one if there is none, and keeps the
 * action in a hash keyed by the item. A click and activate both reach that action by looking up
 * the item's text.
 */
#include "navigationbar.h"

#include <QHeaderView>

namespace vx::navbar {

NavigationBar::NavigationBar(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("navigationBar"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(8);
    setIconSize(QSize(24, 24));
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) {
        // Only child items act; a click on a group title does nothing.
        if (it && it->parent())
            activate(it->text(0));
    });
}

void NavigationBar::addGroup(const QString& title)
{
    group_ = new QTreeWidgetItem(this, {title});
    QFont bold = font();
    bold.setBold(true);
    group_->setFont(0, bold);
    group_->setFlags(Qt::ItemIsEnabled);
    group_->setExpanded(true);
}

QTreeWidgetItem* NavigationBar::addItem(const QString& text, const QIcon& icon, std::function<void()> action)
{
    // Items added before any group get an untitled group.
    if (!group_)
        addGroup(QString());
    auto* it = new QTreeWidgetItem(group_, {text});
    it->setIcon(0, icon);
    if (action)
        actions_.insert(it, std::move(action));
    group_->setExpanded(true);
    return it;
}

QTreeWidgetItem* NavigationBar::item(const QString& text) const
{
    const auto found = findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // With several items of the same text, the first child found wins, so activating by text
    // reaches only that one.
    for (QTreeWidgetItem* it : found)
        if (it->parent())
            return it;
    return nullptr;
}

void NavigationBar::activate(const QString& text)
{
    QTreeWidgetItem* it = item(text);
    if (!it)
        return;
    const auto action = actions_.value(it);
    if (action)
        action();
}

} // namespace vx::navbar
