/*
 * Keeps form widgets (line edits, combos, memos, check boxes, labels, lookup boxes) in step with
 * the fields of a data set's current row. Typed text goes into the row as it is typed through
 * typed(); text the data set refuses is kept on screen as pending, and commit() writes it again,
 * reports the error, brings its tab page forward and focuses it. Flags, pick lists and lookups go
 * through picked() and are written at once. Data set signals redraw widgets through show(). The
 * writing_ flag stops the binder's own writes from redrawing everything, and showing_ stops
 * redrawn text from being taken as typing.
 */
#include "fieldbinder.h"

#include "data/dataset.h"
#include "data/dberror.h"
#include "dialogs/messagebox.h"
#include "lookupbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTextEdit>

namespace vx::grid {

using data::DataSet;

namespace {

// A field to be corrected may sit on a tab page not shown: every page that
// holds it (a page's parent is its tab widget's stack) comes forward.
void showPagesHolding(QWidget* field)
{
    // Nested tab widgets are each switched, from the innermost page outwards; indexOf(w) >= 0
    // makes sure w really is a page and not some other child of the stack.
    for (QWidget* w = field; w && w->parentWidget(); w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()); tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
}

bool isClearKey(const QKeyEvent* k)
{
    // The keypad flag is dropped so the keypad's Delete clears too; any other modifier, such as
    // Shift+Delete, does not count as a clear key.
    const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
    return mods == Qt::NoModifier && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace);
}

} // namespace

FieldBinder::FieldBinder(DataSet& ds, QWidget* messageParent) : QObject(messageParent), ds_(ds), parent_(messageParent)
{
    connect(&ds_, &DataSet::opened, this, [this] {
        // Widths first: the column lengths they read are only known once the data set is open.
        applyWidths();
        refresh();
    });
    connect(&ds_, &DataSet::closed, this, &FieldBinder::refresh);
    connect(&ds_, &DataSet::rowsReset, this, [this] {
        if (!writing_)
            refresh();
    });
    // Not while writing: the first change into an empty data set starts its row.
    connect(&ds_, &DataSet::currentRowChanged, this, [this] {
        if (!writing_)
            refresh();
    });
    // A change of ours is already on screen; anything else is shown, except
    // in the field being typed into, whose text is the user's.
    auto others = [this] {
        // Pending widgets keep their refused text; a focused editable widget keeps the user's
        // text, but a focused Display or Label is still redrawn.
        if (writing_)
            return;
        for (Binding& b : bindings_)
            if (!b.pending && !(b.widget && b.widget->hasFocus() && b.kind != Kind::Display && b.kind != Kind::Label))
                show(b);
    };
    connect(&ds_, &DataSet::rowChanged, this, others);
    connect(&ds_, &DataSet::stateChanged, this, [this, others](DataSet::State s) {
        // Cancelled or re-read: what the record holds again.
        if (s == DataSet::State::Browse && !writing_)
            refresh();
        else
            others();
    });
}

void FieldBinder::add(QWidget* w, const QString& field, Kind kind)
{
    // Field names are kept upper-cased; a widget bound twice is found by find() only through its
    // first binding.
    bindings_.push_back(Binding{w, field.toUpper(), kind});
    show(bindings_.back());
}

FieldBinder::Binding* FieldBinder::find(QWidget* w)
{
    for (Binding& b : bindings_)
        if (b.widget == w)
            return &b;
    return nullptr;
}

// Typing goes into the row as it happens; leaving the box shows the stored value.
void FieldBinder::followLineEdit(QLineEdit* edit)
{
    // textEdited fires only on user edits, not on setText, so show() never loops back here; combos
    // and memos rely on showing_ instead.
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& t) {
        if (Binding* b = find(edit))
            typed(*b, t);
    });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        // Pending boxes keep the refused text so the user can still correct it.
        if (Binding* b = find(edit); b && !b->pending)
            show(*b);
    });
}

void FieldBinder::bindText(QLineEdit* edit, const QString& field)
{
    add(edit, field, Kind::Text);
    followLineEdit(edit);
}

void FieldBinder::bindNumber(QLineEdit* edit, const QString& field, bool decimals, int maxDigits)
{
    // Digits with thousands commas (as the field shows them), a point when
    // the column has decimals; anything else is not taken at all.
    const QString pattern = decimals ? QStringLiteral("[0-9,]*(\\.[0-9]*)?") : QStringLiteral("[0-9,]*");
    // Because maxLength counts characters, the commas and the point use up some of maxDigits. With
    // decimals "1,234.5" is accepted and "1.2.3" is not; without decimals even a lone "." is
    // refused.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
    edit->setMaxLength(maxDigits);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    add(edit, field, Kind::Number);
    followLineEdit(edit);
}

void FieldBinder::bindCombo(QComboBox* combo, const QString& field)
{
    add(combo, field, Kind::Combo);
    connect(combo, &QComboBox::editTextChanged, this, [this, combo](const QString& t) {
        if (showing_)
            return;
        if (Binding* b = find(combo))
            typed(*b, t);
    });
}

void FieldBinder::bindMemo(QPlainTextEdit* memo, const QString& field)
{
    add(memo, field, Kind::Memo);
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
        if (showing_)
            return;
        if (Binding* b = find(memo))
            typed(*b, memo->toPlainText());
    });
}

void FieldBinder::bindDisplay(QLineEdit* edit, const QString& field)
{
    // Not followed: nothing the user does here is written.
    edit->setReadOnly(true);
    add(edit, field, Kind::Display);
}

void FieldBinder::bindDisplay(QLabel* label, const QString& field) { add(label, field, Kind::Label); }

void FieldBinder::bindMemo(QTextEdit* memo, const QString& field)
{
    memo->setAcceptRichText(false);
    add(memo, field, Kind::RichMemo);
    // As the plain memo: a text the column cannot hold stays on screen and is
    // told once, at the save, not with a box at every key.
    connect(memo, &QTextEdit::textChanged, this, [this, memo] {
        if (showing_)
            return;
        if (Binding* b = find(memo))
            typed(*b, memo->toPlainText());
    });
}

void FieldBinder::bindFlag(QCheckBox* box, const QString& field)
{
    add(box, field, Kind::Flag);
    connect(box, &QCheckBox::clicked, this, [this, field](bool on) {
        // Passes no source, so the box itself is redrawn from the stored value afterwards; if the
        // write fails, it returns to what the row holds.
        picked(nullptr, field, on ? QStringLiteral("S") : QStringLiteral("N"), true);
    });
}

void FieldBinder::bindPick(QComboBox* combo, const QString& field)
{
    add(combo, field, Kind::Pick);
    connect(combo, &QComboBox::activated, this,
            [this, combo, field](int i) { picked(nullptr, field, combo->itemText(i), true); });
    // Lets Delete or Backspace empty the pick list, which activated alone could not do.
    combo->installEventFilter(this);
}

void FieldBinder::bindLookup(LookupBox* box, const QString& field)
{
    add(box, field, Kind::Lookup);
    connect(box, &LookupBox::picked, this, [this, field](const QVariant& key) { picked(nullptr, field, key, false); });
}

bool FieldBinder::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && isClearKey(static_cast<QKeyEvent*>(event))) {
        if (Binding* b = find(qobject_cast<QWidget*>(watched)); b && b->kind == Kind::Pick) {
            // Writes a null value and returns true so the combo does not see the key.
            picked(nullptr, b->field, QVariant(), false);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FieldBinder::picked(QWidget* source, const QString& field, const QVariant& value, bool asText)
{
    // Ignored while widgets are being filled from the row, and when the data set is closed.
    if (showing_ || !ds_.isOpen())
        return;
    {
        // The rollback restores writing_ even when the write throws; a DbError is shown and not
        // passed on.
        QScopedValueRollback<bool> guard(writing_, true);
        try {
            if (asText)
                ds_.setText(field, value.toString());
            else
                ds_.setValue(field, value);
        } catch (const data::DbError& e) {
            dialogs::error(e.text(), parent_);
        }
    }
    showOthers(source);
}

void FieldBinder::showOthers(const QWidget* source)
{
    // A row just started shows its defaults; the source shows what was typed
    // (none: a picked value shows as stored).
    for (Binding& b : bindings_)
        if (b.widget && b.widget != source && !b.pending)
            show(b);
}

void FieldBinder::typed(Binding& b, const QString& text)
{
    // Kept as pending; commit() drops it if the column is still missing then.
    if (!ds_.isOpen() || !ds_.hasColumn(b.field)) {
        b.pending = true;
        return;
    }
    // True when this key begins the edit. For example, the first key in an empty set sees
    // currentRow -1, edit() starts the row, and the other widgets then show its defaults.
    const bool started = ds_.currentRow() < 0 || !ds_.isEditing();
    // Set so the signals the write emits do not redraw widgets over the one being typed into.
    writing_ = true;
    try {
        if (!ds_.isEditing())
            ds_.edit();
        ds_.setText(b.field, text);
        b.pending = false;
    } catch (const data::DbError&) {
        // Half typed ("." or a lone comma): commit() tells the user if it stays so.
        b.pending = true;
    }
    writing_ = false;
    if (started)
        showOthers(b.widget);
}

bool FieldBinder::commit()
{
    for (Binding& b : bindings_) {
        // Only pending bindings are written; the loop stops at the first refusal and returns
        // false, leaving later ones pending for the next call.
        if (!b.pending || !b.widget)
            continue;
        // A pending text whose column is gone is dropped without a message.
        if (!ds_.isOpen() || !ds_.hasColumn(b.field)) {
            b.pending = false;
            continue;
        }
        writing_ = true;
        try {
            ds_.setText(b.field, widgetText(b));
            b.pending = false;
        } catch (const data::DbError& e) {
            writing_ = false;
            dialogs::error(e.text(), parent_);
            showPagesHolding(b.widget);
            b.widget->setFocus();
            return false;
        }
        writing_ = false;
    }
    return true;
}

QString FieldBinder::widgetText(const Binding& b) const
{
    // Only the widget types that typed() writes from are read; the others never become pending.
    if (auto* le = qobject_cast<QLineEdit*>(b.widget.data()))
        return le->text();
    if (auto* cb = qobject_cast<QComboBox*>(b.widget.data()))
        return cb->currentText();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(b.widget.data()))
        return pe->toPlainText();
    if (auto* te = qobject_cast<QTextEdit*>(b.widget.data()))
        return te->toPlainText();
    return {};
}

void FieldBinder::refresh()
{
    for (Binding& b : bindings_) {
        // A refresh discards refused texts: after a cancel or a re-read, the record's values win.
        b.pending = false;
        show(b);
    }
}

void FieldBinder::show(Binding& b)
{
    if (!b.widget)
        return;
    // Kinds that byValue selects are shown from the raw value, not from displayText; a failed read
    // shows them empty.
    if (byValue(b.kind)) {
        QVariant v;
        if (ds_.isOpen() && ds_.hasColumn(b.field) && ds_.currentRow() >= 0) {
            try {
                v = ds_.value(b.field);
            } catch (const data::DbError&) {
                // Shown empty.
            }
        }
        // Keeps the textChanged handlers from writing the shown value back as typing.
        QScopedValueRollback<bool> guard(showing_, true);
        const QString t = v.toString();
        if (auto* te = qobject_cast<QTextEdit*>(b.widget.data())) {
            if (te->toPlainText() != t)
                te->setPlainText(t);
        } else if (auto* cb = qobject_cast<QCheckBox*>(b.widget.data())) {
            // Trimmed, so a padded "S " still ticks; anything else, null included, clears it.
            cb->setChecked(t.trimmed() == QLatin1String("S"));
        } else if (auto* lb = qobject_cast<LookupBox*>(b.widget.data())) {
            lb->showKey(v);
        } else if (auto* co = qobject_cast<QComboBox*>(b.widget.data())) {
            // A stored "X" the items no longer hold gives index -1 and "X" as the placeholder; an
            // empty value gives -1 and no placeholder.
            const int i = t.isEmpty() ? -1 : co->findText(t);
            // A stored value the list no longer offers is still shown.
            co->setPlaceholderText(i < 0 ? t : QString());
            co->setCurrentIndex(i);
        }
        return;
    }
    QString text;
    const bool has = ds_.isOpen() && ds_.hasColumn(b.field) && ds_.currentRow() >= 0;
    if (has) {
        try {
            text = ds_.displayText(b.field);
        } catch (const data::DbError&) {
            text.clear();
        }
    }
    // Set by hand here; the branches below do not throw.
    showing_ = true;
    if (auto* le = qobject_cast<QLineEdit*>(b.widget.data())) {
        if (le->text() != text) {
            le->setText(text);
            // Only when the text changed, so a redraw does not move the cursor of an unchanged
            // box; otherwise long text shows its beginning.
            le->setCursorPosition(0);
        }
    } else if (auto* cb = qobject_cast<QComboBox*>(b.widget.data())) {
        if (cb->currentText() != text)
            cb->setEditText(text);
    } else if (auto* pe = qobject_cast<QPlainTextEdit*>(b.widget.data())) {
        if (pe->toPlainText() != text)
            pe->setPlainText(text);
    } else if (auto* lb = qobject_cast<QLabel*>(b.widget.data())) {
        lb->setText(text);
    }
    showing_ = false;
}

void FieldBinder::applyWidths()
{
    for (Binding& b : bindings_) {
        if (!b.widget || !ds_.hasColumn(b.field))
            continue;
        const int chars = ds_.column(b.field).charLength;
        // Number boxes keep the maxDigits set by bindNumber; a column with no character length
        // sets no limit.
        if (chars <= 0 || (b.kind != Kind::Text && b.kind != Kind::Combo))
            continue;
        if (auto* le = qobject_cast<QLineEdit*>(b.widget.data()))
            le->setMaxLength(chars);
        else if (auto* cb = qobject_cast<QComboBox*>(b.widget.data()); cb && cb->lineEdit())
            cb->lineEdit()->setMaxLength(chars);
    }
}

} // namespace vx::grid
