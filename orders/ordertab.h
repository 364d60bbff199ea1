#pragma once

#include "editorcontext.h"

#include <QString>
#include <QVariant>
#include <QWidget>

class QToolBar;
class QToolButton;

namespace vx::data {
class DataSet;
}

namespace vx::orders {

// One tab of the order editor: its page, with the widgets, data sets and
// handlers it owns. The editor calls these at its fixed steps, on every tab
// in tab order; a tab reaches the editor only through its context.
class OrderTab : public QWidget {
    Q_OBJECT
public:
    OrderTab(EditorContext& editor, const QString& objectName, const QString& caption);

    QString caption() const { return caption_; }

    // The window is being shown, before anything is read.
    virtual void showing() {}
    // The tab's lines and lists, read again with the order record; orderId
    // is NULL when there is no record.
    virtual void reread(const QVariant& orderId) { Q_UNUSED(orderId); }
    // Before the order record is posted: what was typed and not written yet
    // goes into it. False (after telling the user) stops the post.
    virtual bool beforeOrderPost(data::DataSet& order)
    {
        Q_UNUSED(order);
        return true;
    }
    // The order save posts the line being edited; false when it is refused.
    virtual bool postEdited() { return true; }
    // Leaving with a rollback: what is being typed is dropped.
    virtual void cancelEdits() {}
    // The opening is over and this is the current tab.
    virtual void opened() {}

protected:
    // Closed first, so that a list starts again at its first row.
    static void rereadList(data::DataSet& ds);
    static QToolBar* newToolBar(QWidget* parent);
    static QToolButton* addButton(QToolBar* bar, const QString& text, const QString& objectName);
    // "Salir": every tab has one; how it leaves is the tab's.
    QToolButton* addSalir(QToolBar* bar, const QString& objectName, EditorExit how);
    // The page of a tab whose contents are still to come: its tool bar and "Salir".
    void buildBarOnly(QToolBar*& bar, QToolButton*& salir, const QString& salirName, EditorExit how);

    EditorContext& editor_;

private:
    QString caption_;
};

} // namespace vx::orders
