/*
 * Specialises LookupEdit for a list data set: it searches one name column, turns a dialog choice
 * or a clearing into a picked key, and shows a stored key by looking up its name.
 */
#include "lookupbox.h"

#include "data/dataset.h"

#include <QToolButton>

namespace vx::grid {

LookupBox::LookupBox(data::DataSet& list, const QString& keyField, const QString& nameField, const QString& title,
                     QWidget* parent)
    : LookupEdit(parent), list_(list), keyField_(keyField), nameField_(nameField)
{
    setTitle(title);
    setList(&list, {{nameField, title, 50}});
    setClearable(true);
    button()->setToolTip(title);
    connect(this, &LookupEdit::closedUp, this, [this](bool chosen) {
        // After a choice, the dialog has left the list on the chosen row, so the current key field
        // is the pick.
        if (chosen)
            emit picked(list_.value(keyField_));
    });
    connect(this, &LookupEdit::cleared, this, [this] { emit picked(QVariant()); });
}

void LookupBox::showKey(const QVariant& key)
{
    key_ = key;
    setLocate(keyField_, key);
    // An invalid key skips the lookup. A key missing from the list is shown as its own text.
    const int row = key.isValid() ? list_.findRow(keyField_, key) : -1;
    setText(row >= 0 ? list_.value(row, list_.columnIndex(nameField_)).toString()
                     : key.isValid() ? key.toString() : QString());
}

} // namespace vx::grid
