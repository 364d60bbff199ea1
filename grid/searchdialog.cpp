/*
 * Provides a modal pick list: a search field over a read-only table. The table's model reads
 * either an open DataSet or plain rows, through the dialog's text and value. Each edit of the
 * search text moves to the first row whose folded search-column text starts with the folded input.
 * choose() runs the dialog; while a SearchCapture exists, it records what would be shown and lets
 * the responder answer instead. done() records the choice and moves the DataSet to the row under
 * the cursor, chosen or not.
 */
#include "searchdialog.h"

#include "data/dataset.h"
#include "data/dberror.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QVBoxLayout>

namespace vx::grid {

namespace {

// "Ánfora" and "anf" meet: decomposed, marks dropped, case folded.
QString fold(const QString& s)
{
    // Form D splits an accented letter into its base letter plus a non-spacing mark, so "É"
    // becomes "E" plus a combining acute. Dropping the mark and case folding then give "e".
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (const QChar ch : d)
        if (ch.category() != QChar::Mark_NonSpacing)
            out.append(ch);
    return out.toCaseFolded();
}

// The search field of a dialog that typing opened already holds the first
// key. Showing a dialog hands the focus over as if by Tab, which would select
// that text and let the next key replace it: the first focus keeps the cursor
// after what was typed instead.
class SearchField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        if (!focusedOnce_) {
            focusedOnce_ = true;
            // Only the first focus is changed; later Tab focus keeps Qt's select-all.
            deselect();
            end(false);
        }
    }

private:
    bool focusedOnce_ = false;
};

} // namespace

class SearchDialog::Model : public QAbstractTableModel {
public:
    explicit Model(SearchDialog& d) : QAbstractTableModel(&d), d_(d) {}
    // The model is a flat table: a valid parent has no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : d_.rowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(d_.columns_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole)
            return d_.text(index.row(), index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Sections past the configured columns have no title.
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < d_.columns_.size())
            return d_.columns_[section].title;
        return {};
    }
    // All data is read live from the dialog, so a full reset is enough after rows or columns are
    // replaced.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    SearchDialog& d_;
};

// Captures nest: each one saves the current capture as its outer one and takes its place, and its
// destructor restores it. They must therefore end in reverse order.
SearchCapture* SearchCapture::current_ = nullptr;

SearchCapture::SearchCapture(Responder responder) : outer_(current_), responder_(std::move(responder))
{
    current_ = this;
}

SearchCapture::~SearchCapture() { current_ = outer_; }

SearchDialog::SearchDialog(QWidget* parent) : QDialog(parent)
{
    model_ = new Model(*this);
    edit_ = new SearchField(this);
    table_ = new QTableView(this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves between the field, the table and the buttons instead of between cells.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(this);
    accept_ = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    cancel_ = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    // As the default button, Accept takes Enter pressed in the search field.
    accept_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edit_);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons);

    // textEdited fires only for user edits, so setSearchText calls search itself.
    connect(edit_, &QLineEdit::textEdited, this, &SearchDialog::search);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            accept();
    });
    // A row the user moves to is a choice, whatever was typed.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // searching_ is set while search moves the cursor, so only moves made by the user count
        // here.
        if (!searching_)
            matched_ = true;
    });
    // The search field keeps the focus; the arrows still walk the list.
    edit_->installEventFilter(this);
    resize(480, 360);
}

SearchDialog::~SearchDialog() = default;

int SearchDialog::pixelsForChars(const QFontMetrics& fm, int chars)
{
    // For example, 10 characters at an average width of 7 give 78 pixels; a width of 0 counts as
    // one character.
    return qMax(1, chars) * fm.averageCharWidth() + 8;
}

void SearchDialog::setColumns(const QVector<SearchColumn>& columns)
{
    columns_ = columns;
    // folded_ caches the search column's texts, so any change to the columns drops it.
    folded_.clear();
    model_->reset();
    sizeColumns();
}

void SearchDialog::setRows(const QVector<QVariantList>& rows)
{
    list_ = nullptr;
    rows_ = rows;
    folded_.clear();
    model_->reset();
    setCurrentRow(0);
}

void SearchDialog::setDataSet(data::DataSet* list)
{
    rows_.clear();
    list_ = list;
    folded_.clear();
    model_->reset();
    // Starting on the data set's current row makes the dialog reopen on the last pick.
    setCurrentRow(list_ && list_->currentRow() >= 0 ? list_->currentRow() : 0);
}

void SearchDialog::setSearchField(const QString& field)
{
    searchField_ = field;
    folded_.clear();
}

void SearchDialog::sizeColumns()
{
    const QFontMetrics fm = table_->fontMetrics();
    int total = 0;
    for (int i = 0; i < columns_.size(); ++i) {
        const int w = pixelsForChars(fm, columns_[i].width);
        table_->setColumnWidth(i, w);
        total += w;
    }
    // For example, three 78-pixel columns give 234 + 48 = 282, which is raised to the 320 minimum.
    resize(qBound(320, total + 48, 900), height());
}

int SearchDialog::rowCount() const
{
    if (list_)
        return list_->isOpen() ? list_->rowCount() : 0;
    return int(rows_.size());
}

QString SearchDialog::text(int row, int column) const
{
    if (column < 0 || column >= columns_.size())
        return {};
    if (list_) {
        const int col = list_->columnIndex(columns_[column].field);
        // A field the data set lacks shows as empty.
        return col < 0 ? QString() : list_->displayText(row, col);
    }
    if (row < 0 || row >= rows_.size() || column >= rows_[row].size())
        return {};
    return rows_[row][column].toString();
}

QVariant SearchDialog::value(int row, const QString& field) const
{
    if (list_) {
        const int col = list_->columnIndex(field);
        return col < 0 ? QVariant() : list_->value(row, col);
    }
    if (row < 0 || row >= rows_.size())
        return {};
    // Plain rows match the columns by position; the field name is compared without case.
    for (int c = 0; c < columns_.size() && c < rows_[row].size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return rows_[row][c];
    return {};
}

int SearchDialog::currentRow() const
{
    const QModelIndex i = table_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void SearchDialog::setCurrentRow(int row)
{
    // Out-of-range rows are ignored, and with no columns there is no index to set.
    if (row < 0 || row >= rowCount() || columns_.isEmpty())
        return;
    // The current cell sits in the search column.
    const QModelIndex i = model_->index(row, qMax(0, searchColumn()));
    table_->setCurrentIndex(i);
    table_->scrollTo(i);
}

bool SearchDialog::locate(const QString& field, const QVariant& v)
{
    // Invalid or null values never match, so the cursor stays where it is.
    if (!v.isValid() || v.isNull())
        return false;
    for (int r = 0; r < rowCount(); ++r) {
        // QVariant equality is used, and the first matching row wins.
        if (value(r, field) == v) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

int SearchDialog::searchColumn() const
{
    // With no search field named, the first column is searched; an unknown name also falls back to
    // column 0.
    if (searchField_.isEmpty())
        return columns_.isEmpty() ? -1 : 0;
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(searchField_, Qt::CaseInsensitive) == 0)
            return c;
    return 0;
}

void SearchDialog::search(const QString& typed)
{
    const int col = searchColumn();
    // Empty text counts as matched.
    matched_ = true;
    if (typed.isEmpty() || col < 0)
        return;
    const int n = rowCount();
    // The cache is rebuilt whenever its size differs from the row count, including after the
    // clears in the setters.
    if (int(folded_.size()) != n) {
        folded_.clear();
        folded_.reserve(size_t(n));
        for (int r = 0; r < n; ++r)
            folded_.push_back(fold(text(r, col)));
    }
    // No row starts so: the cursor stays where it was.
    const QString key = fold(typed);
    // The rollback restores searching_ on both returns.
    QScopedValueRollback<bool> guard(searching_, true);
    for (int r = 0; r < n; ++r) {
        if (folded_[size_t(r)].startsWith(key)) {
            setCurrentRow(r);
            return;
        }
    }
    // matched_ is false only when non-empty text starts no row.
    matched_ = false;
}

void SearchDialog::setSearchText(const QString& text)
{
    // setText emits no textEdited, so the search is run directly.
    edit_->setText(text);
    search(text);
}

void SearchDialog::typeKey(QKeyEvent* key)
{
    // The copy is delivered synchronously to the search field and passes its event filter, so
    // arrow keys still reach the table.
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(edit_, &copy);
}

QString SearchDialog::searchText() const { return edit_->text(); }

bool SearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // Arrow and page keys are consumed so the field's text cursor does not move.
            QCoreApplication::sendEvent(table_, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool SearchDialog::choose()
{
    chosen_ = -1;
    finished_ = false;
    if (SearchCapture* capture = SearchCapture::current_) {
        // The capture records the title, the search text and the current row before the responder
        // acts.
        capture->shown_.push_back({windowTitle(), searchText(), currentRow()});
        const bool ok = capture->responder_ && capture->responder_(*this);
        // The responder may have pressed a button already.
        if (!finished_)
            done(ok ? Accepted : Rejected);
    } else {
        // The field takes the focus before the modal loop starts.
        edit_->setFocus();
        exec();
    }
    // The result is true only when done() ran with Accepted while a row was current.
    return chosen_ >= 0;
}

void SearchDialog::done(int result)
{
    finished_ = true;
    const int row = currentRow();
    chosen_ = result == Accepted ? row : -1;
    // The list moves even on a cancel. A DbError is dropped, so the dialog still closes.
    if (list_ && list_->isOpen() && row >= 0) {
        try {
            list_->setCurrentRow(row);
        } catch (const data::DbError&) {
            // A lookup list is read-only; nothing of the user's is at stake.
        }
    }
    QDialog::done(result);
}

QVariant SearchDialog::chosenValue(const QString& field) const
{
    return chosen_ < 0 ? QVariant() : value(chosen_, field);
}

QVariantList SearchDialog::chosenValues() const
{
    QVariantList out;
    if (chosen_ < 0)
        return out;
    // A plain row is returned whole, its values in column order.
    if (!list_)
        return rows_[chosen_];
    for (const SearchColumn& c : columns_)
        out << value(chosen_, c.field);
    return out;
}

} // namespace vx::grid
