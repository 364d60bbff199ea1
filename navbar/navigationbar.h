#pragma once

#include <QHash>
#include <QIcon>
#include <QTreeWidget>
#include <functional>

namespace vx::navbar {

// A column of named groups, each with items that run an action when clicked.
class NavigationBar : public QTreeWidget {
    Q_OBJECT
public:
    explicit NavigationBar(QWidget* parent = nullptr);

    void addGroup(const QString& title);
    // Adds an item to the last group; an empty action makes it inert.
    QTreeWidgetItem* addItem(const QString& text, const QIcon& icon = {}, std::function<void()> action = {});
    // The item with this text, or nullptr.
    QTreeWidgetItem* item(const QString& text) const;
    // Runs the item's action, as a click does.
    void activate(const QString& text);

private:
    QTreeWidgetItem* group_ = nullptr;
    QHash<QTreeWidgetItem*, std::function<void()>> actions_;
};

} // namespace vx::navbar
