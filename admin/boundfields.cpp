/*
 * Keeps a set of widgets in step with the current row of one data set. Each bind call records a
 * Binding (the widget, its column and a function that shows a value in it) and connects the
 * widget's user signal to write. write stores the value in the row and then refills every other
 * widget, and the data set's own signals call refresh to refill them all. The showing_ flag stops
 * the change signals raised while widgets are being filled from writing back. The writing_ flag
 * stops the data set's signals during a write from refilling the widget being edited.
 */
#include "boundfields.h"

#include "data/dataset.h"
#include "data/dberror.h"
#include "dialogs/messagebox.h"
#include "grid/searchdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QToolButton>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTextEdit>

namespace vx::admin {

using data::DbError;

namespace {

bool isClearKey(const QKeyEvent* k)
{
    // The keypad modifier is masked so the keypad's Delete counts as the main one. Any other
    // modifier, such as Shift+Delete, makes it not a clear key.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace);
}

} // namespace

// --- LookupBox ---------------------------------------------------------------

LookupBox::LookupBox(data::DataSet& list, const QString& keyField, const QString& nameField, const QString& title,
                     QWidget* parent)
    : grid::LookupEdit(parent), list_(list), keyField_(keyField), nameField_(nameField)
{
    setTitle(title);
    setList(&list, {{nameField, title, 50}});
    setClearable(true);
    button()->setToolTip(title);
    // Only a row actually chosen emits picked, with the key read from the list at the row the
    // search left current. Closing the search without choosing emits nothing.
    connect(this, &grid::LookupEdit::closedUp, this, [this](bool chosen) {
        if (chosen)
            emit picked(list_.value(keyField_));
    });
    // Emptying the box emits an invalid key, which BoundFields::lookup writes into its column as
    // is.
    connect(this, &grid::LookupEdit::cleared, this, [this] { emit picked(QVariant()); });
}

void LookupBox::showKey(const QVariant& key)
{
    // Kept so key() returns what was last shown, even when the list has no row for it.
    key_ = key;
    setLocate(keyField_, key);
    // For example, key 7 with a list row keyed 7 shows that row's name, and key 7 with no such row
    // shows "7". An invalid key shows an empty box.
    const int row = key.isValid() ? list_.findRow(keyField_, key) : -1;
    setText(row >= 0 ? list_.value(row, list_.columnIndex(nameField_)).toString()
                     : key.isValid() ? key.toString() : QString());
}

// --- BoundFields -------------------------------------------------------------

BoundFields::BoundFields(data::DataSet& ds, QWidget* messageParent)
    : QObject(messageParent), ds_(ds), messageParent_(messageParent)
{
    // While a widget writes, the data set's signals would otherwise refill that widget with the
    // stored form of its text. write refreshes the other widgets itself afterwards.
    auto follow = [this] {
        if (!writing_)
            refresh();
    };
    connect(&ds_, &data::DataSet::opened, this, follow);
    connect(&ds_, &data::DataSet::closed, this, follow);
    connect(&ds_, &data::DataSet::rowsReset, this, follow);
    connect(&ds_, &data::DataSet::currentRowChanged, this, follow);
    connect(&ds_, &data::DataSet::rowChanged, this, follow);
    connect(&ds_, &data::DataSet::stateChanged, this, follow);
}

void BoundFields::add(QWidget* w, const QString& column, std::function<void(const QVariant&)> show)
{
    // Bindings are only appended. A destroyed widget stays in the list, and refreshExcept skips it
    // through the QPointer.
    bindings_.push_back({w, column, std::move(show)});
}

void BoundFields::text(QLineEdit* edit, const QString& column)
{
    add(edit, column, [edit](const QVariant& v) {
        const QString t = v.toString();
        // setText is skipped when nothing differs, so a refresh leaves the cursor and undo history
        // alone.
        if (edit->text() != t)
            edit->setText(t);
    });
    // textEdited fires only for user edits, not for setText, so filling the box never writes back.
    // The text goes as typed, to be parsed by the column's type.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, column](const QString& t) { write(edit, column, t, true); });
}

void BoundFields::memo(QTextEdit* edit, const QString& column)
{
    edit->setAcceptRichText(false);
    add(edit, column, [edit](const QVariant& v) {
        const QString t = v.toString();
        if (edit->toPlainText() != t)
            edit->setPlainText(t);
    });
    // Written as it stands; its length is checked when the row is stored, so
    // that a long paste is not refused keystroke by keystroke.
    connect(edit, &QTextEdit::textChanged, this,
            [this, edit, column] { write(edit, column, edit->toPlainText(), false); });
}

void BoundFields::flag(QCheckBox* box, const QString& column)
{
    // Any stored value other than "S" after trimming, NULL included, shows the box unticked.
    add(box, column, [box](const QVariant& v) { box->setChecked(v.toString().trimmed() == QLatin1String("S")); });
    // clicked, unlike toggled, comes only from the user, so the setChecked call in the show
    // function writes nothing.
    connect(box, &QCheckBox::clicked, this, [this, column](bool on) {
        write(nullptr, column, on ? QStringLiteral("S") : QStringLiteral("N"), true);
    });
}

void BoundFields::pick(QComboBox* combo, const QString& column)
{
    add(combo, column, [combo](const QVariant& v) {
        const QString t = v.toString();
        // An empty value goes straight to index -1, so an empty item is never selected. Stored "B"
        // missing from the items gives index -1 with "B" as the placeholder.
        const int i = t.isEmpty() ? -1 : combo->findText(t);
        // A stored value the list no longer offers is still shown.
        combo->setPlaceholderText(i < 0 ? t : QString());
        combo->setCurrentIndex(i);
    });
    connect(combo, &QComboBox::activated, this,
            [this, combo, column](int i) { write(nullptr, column, combo->itemText(i), true); });
    // The filter catches Delete and Backspace on the combo. The column rides along as a dynamic
    // property because eventFilter receives only the object.
    combo->installEventFilter(this);
    combo->setProperty("vxColumn", column);
}

void BoundFields::lookup(LookupBox* box, const QString& column)
{
    add(box, column, [box](const QVariant& v) { box->showKey(v); });
    // Keys are written as values, not parsed text, so they reach the column unchanged.
    connect(box, &LookupBox::picked, this, [this, column](const QVariant& key) { write(nullptr, column, key, false); });
}

bool BoundFields::eventFilter(QObject* watched, QEvent* event)
{
    // Only combos are handled here. The clear key writes an invalid value and is consumed, so the
    // combo itself never sees it.
    if (event->type() == QEvent::KeyPress && qobject_cast<QComboBox*>(watched)
        && isClearKey(static_cast<QKeyEvent*>(event))) {
        write(nullptr, watched->property("vxColumn").toString(), QVariant(), false);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void BoundFields::write(QWidget* source, const QString& column, const QVariant& value, bool typed)
{
    // A write raised while widgets are being filled is dropped; QTextEdit::textChanged, for one,
    // fires on setPlainText.
    if (showing_)
        return;
    {
        // The rollback restores writing_ when the block ends, also after a DbError is caught.
        QScopedValueRollback<bool> guard(writing_, true);
        try {
            if (typed)
                ds_.setText(column, value.toString());
            else
                ds_.setValue(column, value);
        } catch (const DbError& e) {
            // A refused value is reported, not rethrown. The refresh below still runs, and the
            // source widget keeps what was typed.
            dialogs::error(e.text(), messageParent_);
        }
    }
    // The others too: a row just started shows its defaults.
    refreshExcept(source);
}

void BoundFields::refreshExcept(QWidget* source)
{
    // Set for the whole loop, so show functions whose widgets emit change signals cause no writes.
    QScopedValueRollback<bool> guard(showing_, true);
    for (const Binding& b : bindings_) {
        // Skips destroyed widgets and the one that made the change, which already shows what was
        // typed.
        if (!b.widget || b.widget == source)
            continue;
        QVariant v;
        // With the set closed or lacking the column, v stays invalid and the widget is shown
        // empty.
        if (ds_.isOpen() && ds_.hasColumn(b.column)) {
            try {
                v = ds_.value(b.column);
            } catch (const DbError&) {
                // Shown empty.
            }
        }
        b.show(v);
    }
}

} // namespace vx::admin
