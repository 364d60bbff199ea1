/*
 * Builds a read-only line edit with a tool button beside it. A modal SearchDialog over the
 * configured list opens from the button, from F4 or Alt+Down, or from a printable key, which
 * becomes the dialog's first search text. While the dialog runs, open_ points at it, and the event
 * filter forwards keys the line edit still receives into the dialog's search field. Closing emits
 * closedUp with whether a row was chosen.
 */
#include "lookupedit.h"

#include "data/dataset.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace vx::grid {

LookupEdit::LookupEdit(QWidget* parent) : QWidget(parent)
{
    edit_ = new QLineEdit(this);
    edit_->setReadOnly(true);
    button_ = new QToolButton(this);
    button_->setText(QStringLiteral("..."));
    // With no focus, the button can be clicked without taking the focus away from the edit, whose
    // keys the filter watches.
    button_->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    // Focusing the widget focuses the edit, and the edit's key presses are the ones the filter
    // handles.
    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    connect(button_, &QToolButton::clicked, this, [this] { openSearch(); });
}

void LookupEdit::setList(data::DataSet* list, const QVector<SearchColumn>& columns)
{
    list_ = list;
    columns_ = columns;
}

void LookupEdit::setLocate(const QString& field, const QVariant& value)
{
    locateField_ = field;
    locateValue_ = value;
}

void LookupEdit::setText(const QString& text)
{
    // The text is replaced only when it differs. The cursor goes to 0 so a long name shows its
    // start, and the tooltip carries the full text.
    if (edit_->text() != text)
        edit_->setText(text);
    edit_->setCursorPosition(0);
    edit_->setToolTip(text);
}

QString LookupEdit::text() const { return edit_->text(); }

bool LookupEdit::openSearch(const QString& typed)
{
    // Keys reaching the field while the dialog is open go on into its search (eventFilter).
    if (open_ || !list_ || !isEnabled())
        return false;
    // The dialog lives on the stack for this call only, so open_ must be cleared before the
    // function returns.
    SearchDialog dlg(this);
    open_ = &dlg;
    dlg.setWindowTitle(title_);
    dlg.setColumns(columns_);
    dlg.setDataSet(list_);
    // locate runs before the typed search, so a typed key that matches no row leaves the cursor on
    // the located row.
    if (!locateField_.isEmpty())
        dlg.locate(locateField_, locateValue_);
    if (!typed.isEmpty())
        dlg.setSearchText(typed);
    const bool chosen = dlg.choose();
    open_ = nullptr;
    edit_->setFocus();
    emit closedUp(chosen);
    return chosen;
}

bool LookupEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (open_) {
            // While the dialog is open, each key is forwarded to it and swallowed here.
            open_->typeKey(k);
            return true;
        }
        // The keypad flag is stripped, so keypad Delete or Down count the same as the main keys.
        const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
        if (clearable_ && mods == Qt::NoModifier && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace)) {
            emit cleared();
            return true;
        }
        if ((k->key() == Qt::Key_Down && mods == Qt::AltModifier)
            || (k->key() == Qt::Key_F4 && mods == Qt::NoModifier)) {
            openSearch();
            return true;
        }
        const QString t = k->text();
        // Ctrl, Alt and Meta combinations pass through as shortcuts; Shift is allowed, so capitals
        // still open the search.
        if (openOnTyping_ && !t.isEmpty() && t.at(0).isPrint()
            && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            openSearch(t);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vx::grid
