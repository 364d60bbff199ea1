/*
 * A spreadsheet-like grid that shows a DataSet in a QTableView and edits it one row at a time. A
 * private model mirrors the data set's row count and reads cells by field name. A delegate opens
 * editors only on the data set's current row, and those editors write through writeEditor and
 * setText rather than setModelData. The view sends keys, clicks and focus changes back to the
 * grid, and a footer bar paints per-field texts under the columns. The view and the data set
 * follow each other's current row, and syncing_ keeps either move from echoing back. touched_
 * tells whether a new line received any value, so an untouched one can be dropped instead of
 * stored.
 */
#include "datagrid.h"

#include "data/dataset.h"
#include "data/dberror.h"
#include "dialogs/messagebox.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace vx::grid {

using data::ColumnInfo;
using data::DataSet;
using data::DbError;
using Kind = GridColumn::Kind;

namespace {

// True for the column kinds that hold numbers; data() uses it to right-align those cells.
bool isNumberKind(ColumnInfo::Kind k)
{
    return k == ColumnInfo::Kind::Integer || k == ColumnInfo::Kind::BigInt || k == ColumnInfo::Kind::Numeric
        || k == ColumnInfo::Kind::Double;
}

// A flag counts as set only when its value is "S", ignoring surrounding blanks; NULL, "N" or
// anything else reads as unset.
bool isFlagSet(const QVariant& v) { return v.toString().trimmed() == QLatin1String("S"); }

// The text an editor opened with: leaving a cell unchanged must not put the
// row into editing.
const char* const kStartText = "vxStartText";

// Reads the current text of either editor kind the delegate creates; any other widget gives an
// empty string, which writeEditor then compares with the start text.
QString editorText(QWidget* editor)
{
    if (auto* le = qobject_cast<QLineEdit*>(editor))
        return le->text();
    if (auto* cb = qobject_cast<QComboBox*>(editor))
        return cb->currentText();
    return {};
}

} // namespace

// Builds a plain text column; the other factories start from it and change only the kind and their
// own member. Width is in characters and becomes pixels in setColumns through pixelsForChars.
GridColumn GridColumn::text(const QString& field, const QString& title, int width)
{
    GridColumn c;
    c.field = field;
    c.title = title;
    c.width = width;
    return c;
}

GridColumn GridColumn::checkBox(const QString& field, const QString& title, int width)
{
    GridColumn c = text(field, title, width);
    c.kind = Kind::CheckBox;
    return c;
}

// Items are the only choices: createEditor builds a non-editable combo from them.
GridColumn GridColumn::pickList(const QString& field, const QString& title, int width, const QStringList& items)
{
    GridColumn c = text(field, title, width);
    c.kind = Kind::PickList;
    c.items = items;
    return c;
}

GridColumn GridColumn::lookupIn(const QString& field, const QString& title, int width, const grid::Lookup& lookup)
{
    GridColumn c = text(field, title, width);
    c.kind = Kind::Lookup;
    c.lookup = lookup;
    return c;
}

// ---------------------------------------------------------------------------

class DataGrid::Model : public QAbstractTableModel {
public:
    // Parented to the grid, so Qt deletes it with the grid; it reads columns_ and ds_ through the
    // back reference instead of keeping copies.
    explicit Model(DataGrid& g) : QAbstractTableModel(&g), g_(g) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(g_.columns_.size());
    }

    // Cells are looked up in the data set by field name whenever the view asks. A grid column
    // whose field is missing shows nothing, and so does a row past the data set's count, which can
    // happen between a data set change and its notification.
    QVariant data(const QModelIndex& index, int role) const override
    {
        DataSet* ds = g_.ds_;
        if (!index.isValid() || !ds || !ds->isOpen() || index.row() >= ds->rowCount())
            return {};
        const GridColumn& c = g_.columns_[index.column()];
        const int col = ds->columnIndex(c.field);
        if (col < 0)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        // Check-box columns show no text, only the painted box. The tooltip repeats the display
        // text, and is left invalid when that text is empty so no blank tip appears.
        case Qt::ToolTipRole: {
            if (c.kind == Kind::CheckBox)
                return {};
            const QString t = ds->displayText(index.row(), col);
            return role == Qt::ToolTipRole && t.isEmpty() ? QVariant() : QVariant(t);
        }
        case Qt::CheckStateRole:
            if (c.kind != Kind::CheckBox)
                return {};
            return int(isFlagSet(ds->value(index.row(), col)) ? Qt::Checked : Qt::Unchecked);
        case Qt::TextAlignmentRole:
            if (c.kind == Kind::CheckBox)
                return int(Qt::AlignCenter);
            // Alignment follows the data set column's kind, so a text grid column bound to a
            // numeric field is right-aligned.
            return int((isNumberKind(ds->column(col).kind) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        default:
            return {};
        }
    }

    // In horizontal titles "~" breaks lines, so "Fecha~pago" shows on two lines; applyTitleHeight
    // counts the same marks. The vertical header marks only the data set's current row: "*" while
    // inserting, "I" while editing, and a right-pointing triangle otherwise.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal) {
            if (section < 0 || section >= g_.columns_.size())
                return {};
            if (role == Qt::DisplayRole)
                return QString(g_.columns_[section].title).replace(QLatin1Char('~'), QLatin1Char('\n'));
            if (role == Qt::TextAlignmentRole)
                return int(g_.titleAlignment_) | Qt::TextWordWrap;
            return {};
        }
        DataSet* ds = g_.ds_;
        if (role != Qt::DisplayRole || !ds || !ds->isOpen() || section != ds->currentRow())
            return {};
        switch (ds->state()) {
        case DataSet::State::Insert:
            return QStringLiteral("*");
        case DataSet::State::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("\u25BA");
        }
    }

    // Text and pick-list cells get in-place editors, and check-box cells only toggle. Lookup cells
    // get neither flag, so they change only through the search dialog.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
        if (index.isValid() && g_.cellEditable(index.column())) {
            const Kind k = g_.columns_[index.column()].kind;
            if (k == Kind::Text || k == Kind::PickList)
                f |= Qt::ItemIsEditable;
            else if (k == Kind::CheckBox)
                f |= Qt::ItemIsUserCheckable;
        }
        return f;
    }

    // The data set has already changed when it tells us; rows_ keeps the
    // count the views know until the matching notification.
    int dataRows() const { return g_.ds_ && g_.ds_->isOpen() ? g_.ds_->rowCount() : 0; }
    // rows_ changes only between the begin and end calls, so the views see the old count at begin
    // and the new one at end.
    void reset()
    {
        beginResetModel();
        rows_ = dataRows();
        endResetModel();
    }
    // Only a single row that fits the count the views know becomes an insert notification. With
    // rows_ 5, at 5 and the data set now holding 6 rows, row 5 is inserted. At 7, or a set that
    // grew by 2, falls back to a full reset.
    void inserted(int at)
    {
        if (at < 0 || at > rows_ || dataRows() != rows_ + 1)
            return reset();
        beginInsertRows({}, at, at);
        rows_ = dataRows();
        endInsertRows();
    }
    // Rows a data set fetching on demand read: asked for by the view as it
    // scrolls (fetchMore) or by whatever needed more of them.
    bool canFetchMore(const QModelIndex& parent) const override
    {
        // Nothing is fetched for child indexes; the data set decides whether more rows remain.
        return !parent.isValid() && g_.ds_ && g_.ds_->isOpen() && g_.ds_->canFetchMore();
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (canFetchMore(parent))
            g_.ds_->fetchMore();
    }
    // Fetched rows must follow the known ones exactly. With rows_ 50, first 50 and last 99 need
    // the data set to hold 100 rows; anything else resets the model.
    void fetched(int first, int last)
    {
        if (first != rows_ || last < first || dataRows() != last + 1)
            return reset();
        beginInsertRows({}, first, last);
        rows_ = dataRows();
        endInsertRows();
    }
    // The same check as inserted, with one row fewer: with rows_ 5, at 2 needs the data set to
    // hold 4 rows.
    void removed(int at)
    {
        if (at < 0 || at >= rows_ || dataRows() != rows_ - 1)
            return reset();
        beginRemoveRows({}, at, at);
        rows_ = dataRows();
        endRemoveRows();
    }
    // Repaints every column of one row; rows outside the known count, or a grid with no columns,
    // are ignored.
    void changed(int row)
    {
        if (row >= 0 && row < rows_ && !g_.columns_.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(g_.columns_.size()) - 1));
    }
    // The state marker moves with the current row and state even when no row changes, so every
    // vertical section is refreshed.
    void markers()
    {
        if (rows_ > 0)
            emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }

private:
    DataGrid& g_;
    int rows_ = 0;
};

// ---------------------------------------------------------------------------

class DataGrid::View : public QTableView {
public:
    explicit View(DataGrid& g) : QTableView(&g), g_(g) {}

    // Calls the base closeEditor directly, skipping the override below: no held_ or committing_
    // check and no new-line drop.
    void closeQuietly(QWidget* editor) { QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint); }

    // After a refused row change the clicked cell must not stay selected.
    void reselect()
    {
        // Leaves only the current cell selected, or its whole row when rows are selected as a
        // whole.
        const QModelIndex c = currentIndex();
        if (!c.isValid())
            return;
        QItemSelectionModel::SelectionFlags cmd = QItemSelectionModel::ClearAndSelect;
        if (selectionBehavior() == SelectRows)
            cmd |= QItemSelectionModel::Rows;
        selectionModel()->select(c, cmd);
    }

    void keyboardSearch(const QString&) override {}  // typing never jumps rows

protected:
    // The grid sees each key first; only the keys it leaves unhandled reach the table's own
    // navigation.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!g_.handleKey(e))
            QTableView::keyPressEvent(e);
    }

    // lastColumn_ remembers the column for syncView calls that name none. While syncing_ is set,
    // the move comes from the grid following the data set, so it must not move the data set back.
    // Otherwise the data set moves to the view's row, and moveDataSetTo resets the view if that
    // move fails.
    void currentChanged(const QModelIndex& cur, const QModelIndex& prev) override
    {
        QTableView::currentChanged(cur, prev);
        if (cur.isValid())
            g_.lastColumn_ = cur.column();
        if (cur.row() != prev.row())
            viewport()->update();  // the lookup buttons follow the current row
        if (g_.syncing_ || !cur.isValid() || !g_.ds_ || !g_.ds_->isOpen() || cur.row() == g_.ds_->currentRow())
            return;
        g_.moveDataSetTo(cur.row(), cur.column());
    }

    // The view's commit request goes to the grid, which writes the text into the data set itself.
    void commitData(QWidget* editor) override { g_.writeEditor(editor); }

    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        // Losing focus to the error box must not commit again.
        if (g_.committing_)
            return;
        // A refused text stays in its editor until corrected or dropped with Escape.
        if (g_.held_ && hint != QAbstractItemDelegate::RevertModelCache) {
            editor->setFocus();
            return;
        }
        g_.held_ = false;
        if (editor == g_.editor_)
            g_.editor_ = nullptr;
        QTableView::closeEditor(editor, hint);
        // Once the focus has gone outside the grid, and no lookup dialog is open, a new line that
        // received nothing is cancelled.
        if (!g_.lookupOpen_ && QApplication::focusWidget() && !g_.isAncestorOf(QApplication::focusWidget()))
            g_.dropUntouchedNewRow();
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        // While a refused text is held, a click anywhere in the table only returns the focus to
        // its editor.
        if (g_.held_) {
            if (g_.editor_)
                g_.editor_->setFocus();
            return;
        }
        QTableView::mousePressEvent(e);
        // The press may have been refused and the view synced back to the data set's row, but the
        // clicked cell would still be selected.
        reselect();
    }

    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (!g_.held_)
            QTableView::mouseDoubleClickEvent(e);
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        QTableView::focusOutEvent(e);
        // Boxes and dialogs of our own take the focus for a while only.
        if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason || g_.lookupOpen_)
            return;
        // A null focus widget, as when the application lost the focus, also drops the untouched
        // new line.
        QWidget* f = QApplication::focusWidget();
        if (!f || !g_.isAncestorOf(f))
            g_.dropUntouchedNewRow();
    }

private:
    DataGrid& g_;
};

// ---------------------------------------------------------------------------

class DataGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DataGrid& g) : QStyledItemDelegate(&g), g_(g) {}

    // The button is at most 18 px wide, or half of a narrower cell, at the cell's right edge with
    // a 1 px inset. For a 100x20 cell at x 0, w is 18, so the button starts at x 82 and is 17 wide
    // and 18 high.
    static QRect buttonRect(const QRect& cell)
    {
        const int w = qMin(18, cell.width() / 2);
        return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
    }

    // The editor starts from the data set's edit text for the field; when the data set refuses to
    // give it, no editor opens.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        DataSet* ds = g_.ds_;
        // Editors only on the data set's row: elsewhere the text would land on the wrong line.
        if (!ds || !ds->isOpen() || index.row() != ds->currentRow())
            return nullptr;
        const GridColumn& c = g_.columns_[index.column()];
        QString start;
        try {
            start = ds->editText(c.field);
        } catch (const DbError&) {
            return nullptr;
        }
        QWidget* w = nullptr;
        if (c.kind == Kind::PickList) {
            auto* cb = new QComboBox(parent);
            cb->addItems(c.items);
            // A start text that is not among the items leaves the combo at index -1 with an empty
            // current text. start is re-read from the combo so that an untouched combo still
            // matches in writeEditor.
            cb->setCurrentIndex(cb->findText(start));
            start = cb->currentText();
            w = cb;
        } else {
            auto* le = new QLineEdit(parent);
            le->setFrame(false);
            const ColumnInfo& info = ds->column(c.field);
            // Only text fields with a positive character length limit what can be typed.
            if (info.kind == ColumnInfo::Kind::Text && info.charLength > 0)
                le->setMaxLength(info.charLength);
            le->setText(start);
            w = le;
        }
        // Storing the start text on the editor lets writeEditor see an unchanged cell and keep the
        // row out of edit mode.
        w->setProperty(kStartText, start);
        // Only one editor is tracked: writeEditor ignores any widget other than editor_, and
        // writes to editorIndex_'s cell.
        g_.editor_ = w;
        g_.editorIndex_ = index;
        return w;
    }

    // The editor starts with the edit text and writes through the grid only.
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridColumn& c = g_.columns_[index.column()];
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        if (c.kind == Kind::CheckBox) {
            // The box centred: flag columns are one character wide.
            QStyleOptionViewItem opt(option);
            initStyleOption(&opt, index);
            // The state is read before the check indicator is removed from the option. The cell
            // background is drawn without text or indicator, then the box is drawn alone, centred
            // in the whole cell and without focus state.
            const bool on = opt.checkState == Qt::Checked;
            opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
            opt.text.clear();
            style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
            QStyleOptionViewItem box(opt);
            const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &opt, opt.widget);
            const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &opt, opt.widget);
            box.rect = QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
            box.state = (opt.state & ~QStyle::State_HasFocus) | (on ? QStyle::State_On : QStyle::State_Off);
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, p, opt.widget);
            return;
        }
        QStyledItemDelegate::paint(p, option, index);
        // The button is drawn only on the data set's current row of an editable lookup cell, the
        // same cells where editorEvent accepts a click on it.
        if (c.kind == Kind::Lookup && g_.cellEditable(index.column()) && g_.ds_ && g_.ds_->isOpen()
            && index.row() == g_.ds_->currentRow()) {
            QStyleOptionButton b;
            b.rect = buttonRect(option.rect);
            b.text = QStringLiteral("...");
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            style->drawControl(QStyle::CE_PushButton, &b, p, option.widget);
        }
    }

    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const GridColumn& c = g_.columns_[index.column()];
        const bool editable = g_.cellEditable(index.column());
        if (c.kind == Kind::CheckBox) {
            if (!editable)
                return false;
            // The whole cell is the box: it is too narrow to aim at.
            if (e->type() == QEvent::MouseButtonRelease) {
                auto* me = static_cast<QMouseEvent*>(e);
                // Releasing the left button anywhere in the cell toggles it. Double clicks are
                // swallowed so they open no editor and cause no second toggle.
                if (me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint())) {
                    g_.toggleCell(index);
                    return true;
                }
                return false;
            }
            if (e->type() == QEvent::MouseButtonDblClick)
                return true;
            if (e->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(e)->key();
                if (key == Qt::Key_Space || key == Qt::Key_Select) {
                    g_.toggleCell(index);
                    return true;
                }
            }
            return false;
        }
        // A left click on the button of the current row opens the search dialog; clicks elsewhere
        // in the cell get the default handling.
        if (c.kind == Kind::Lookup && editable && e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::LeftButton && buttonRect(option.rect).contains(me->position().toPoint())
                && g_.ds_ && index.row() == g_.ds_->currentRow()) {
                g_.openLookup(c.field);
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(e, model, option, index);
    }

protected:
    // Filters keys while an editor is open, with the keypad modifier masked so keypad Enter
    // counts. Enter always goes to editorKey. Arrows and page keys go there too, except in a combo
    // box, where they pick items. Insert and Ctrl+Delete go only with their options; every other
    // key stays with the editor.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const int key = k->key();
            const Qt::KeyboardModifiers mods = k->modifiers() & ~Qt::KeypadModifier;
            const bool combo = qobject_cast<QComboBox*>(o) != nullptr;
            bool ours = false;
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier)
                ours = true;
            else if (!combo && mods == Qt::NoModifier
                     && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown))
                ours = true;
            else if (key == Qt::Key_Insert && mods == Qt::NoModifier && (g_.options_ & AppendRows))
                ours = true;
            else if (key == Qt::Key_Delete && mods == Qt::ControlModifier && (g_.options_ & DeleteRows))
                ours = true;
            if (ours) {
                g_.editorKey(k);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, e);
    }

private:
    DataGrid& g_;
};

// ---------------------------------------------------------------------------

class DataGrid::FooterBar : public QWidget {
public:
    // The bar is one text line plus 8 px high.
    explicit FooterBar(DataGrid& g) : QWidget(&g), g_(g) { setFixedHeight(fontMetrics().height() + 8); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        QHeaderView* h = g_.view_->horizontalHeader();
        const QRect vp = g_.view_->viewport()->geometry();
        // The sections as the grid shows them, scrolled with it.
        const int origin = g_.view_->geometry().left() + vp.left() - geometry().left();
        p.setClipRect(QRect(origin, 0, vp.width(), height()));
        for (int i = 0; i < g_.columns_.size(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QRect r(origin + h->sectionViewportPosition(i), 0, h->sectionSize(i), height());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // Footer texts are keyed by upper-cased field names, so field case does not matter.
            const QString t = g_.footer_.value(g_.columns_[i].field.toUpper());
            if (!t.isEmpty()) {
                p.setPen(palette().color(QPalette::ButtonText));
                p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, t);
            }
        }
    }

private:
    DataGrid& g_;
};

// ---------------------------------------------------------------------------

DataGrid::Options DataGrid::lineGrid()
{
    // The default set: editing with Enter moving on, Insert appending, Ctrl+Delete deleting and
    // Escape cancelling the row.
    return Options(Editing) | EnterMovesNext | AppendRows | DeleteRows | EscapeCancels;
}

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent), options_(lineGrid()), deleteQuestion_(QStringLiteral("¿Desea eliminar el registro?"))
{
    model_ = new Model(*this);
    view_ = new View(*this);
    delegate_ = new Delegate(*this);
    footerBar_ = new FooterBar(*this);
    view_->setModel(model_);
    view_->setItemDelegate(delegate_);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setWordWrap(true);

    QHeaderView* h = view_->horizontalHeader();
    h->setHighlightSections(false);
    h->setTextElideMode(Qt::ElideNone);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(8);
    QHeaderView* v = view_->verticalHeader();
    v->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height: the font's height plus 6 px.
    v->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    v->setFixedWidth(16);
    v->setDefaultAlignment(Qt::AlignCenter);

    // Title clicks are reported only with TitleButtons, which applyOptions also requires before
    // sections become clickable at all.
    connect(h, &QHeaderView::sectionClicked, this, [this](int i) {
        if ((options_ & TitleButtons) && i >= 0 && i < columns_.size())
            emit titleClicked(columns_[i].field);
    });
    // A double click is reported only on the data set's current row, so a handler can act on the
    // data set's row directly.
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid() && ds_ && ds_->isOpen() && i.row() == ds_->currentRow())
            emit doubleClicked(i.row());
    });
    // The footer repaints whenever a column is resized or the table scrolls sideways, keeping its
    // cells aligned.
    connect(h, &QHeaderView::sectionResized, footerBar_, qOverload<>(&QWidget::update));
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footerBar_, qOverload<>(&QWidget::update));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footerBar_);
    // Giving the grid the focus gives it to the table.
    setFocusProxy(view_);
    // Runs last because it touches the view, both headers and the footer bar.
    applyOptions();
}

DataGrid::~DataGrid() = default;

QTableView* DataGrid::view() const { return view_; }

// Connections to a previous data set are dropped first so its signals stop reaching the grid, and
// any editor closes before the rows change.
void DataGrid::setDataSet(DataSet* ds)
{
    for (const auto& c : dsConnections_)
        disconnect(c);
    dsConnections_.clear();
    closeEditorQuietly();
    ds_ = ds;
    if (ds_) {
        dsConnections_ << connect(ds_, &DataSet::rowsReset, this, &DataGrid::onRowsReset)
                       << connect(ds_, &DataSet::rowInserted, this, &DataGrid::onRowInserted)
                       << connect(ds_, &DataSet::rowRemoved, this, &DataGrid::onRowRemoved)
                       << connect(ds_, &DataSet::rowsFetched, this,
                                  [this](int first, int last) {
                                      // Rows added by fetching can move the view's current index,
                                      // which must not move the data set.
                                      QScopedValueRollback<bool> guard(syncing_, true);
                                      model_->fetched(first, last);
                                  })
                       << connect(ds_, &DataSet::rowChanged, this, &DataGrid::onRowChanged)
                       << connect(ds_, &DataSet::currentRowChanged, this, &DataGrid::onCurrentRowChanged)
                       << connect(ds_, &DataSet::stateChanged, this, &DataGrid::onStateChanged)
                       << connect(ds_, &QObject::destroyed, this, [this] {
                              // ds_ is cleared before the reset so the model counts no rows and
                              // nothing reads the destroyed object.
                              ds_ = nullptr;
                              dsConnections_.clear();
                              onRowsReset();
                          });
    }
    onRowsReset();
}

void DataGrid::setColumns(const QVector<GridColumn>& columns)
{
    closeEditorQuietly();
    columns_ = columns;
    {
        QScopedValueRollback<bool> guard(syncing_, true);
        // syncing_ keeps the view's index changes during the reset from moving the data set.
        model_->reset();
    }
    const QFontMetrics fm = view_->fontMetrics();
    // A check-box column is at least the indicator width plus 8 px, whatever width in characters
    // it asks for.
    const int box = view_->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view_) + 8;
    for (int i = 0; i < columns_.size(); ++i) {
        int w = pixelsForChars(columns_[i].width);
        if (columns_[i].kind == Kind::CheckBox)
            w = qMax(w, box);
        view_->setColumnWidth(i, w);
    }
    applyTitleHeight();
    syncView();
}

// Matches field names without regard to case and returns the first match, or -1 when none matches.
int DataGrid::columnOf(const QString& field) const
{
    for (int i = 0; i < columns_.size(); ++i)
        if (columns_[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataGrid::setOptions(Options options)
{
    options_ = options;
    applyOptions();
}

void DataGrid::setOption(Option option, bool on)
{
    options_.setFlag(option, on);
    applyOptions();
}

void DataGrid::applyOptions()
{
    view_->setSelectionBehavior(options_ & RowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    view_->horizontalHeader()->setSectionsClickable(options_ & TitleButtons);
    view_->verticalHeader()->setVisible(options_ & RowIndicator);
    footerBar_->setVisible(options_ & Footer);
    // Without Editing no key or click opens an editor; cellEditable checks the same flag, so the
    // item flags agree.
    view_->setEditTriggers(options_ & Editing ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed
                                                    | QAbstractItemView::DoubleClicked
                                              : QAbstractItemView::NoEditTriggers);
    view_->reselect();
}

void DataGrid::setTitleLines(int lines)
{
    // At least one line, so a value of 0 or less behaves as 1.
    titleLines_ = qMax(1, lines);
    applyTitleHeight();
}

void DataGrid::setTitleAlignment(Qt::Alignment alignment)
{
    titleAlignment_ = alignment;
    if (!columns_.isEmpty())
        emit model_->headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

void DataGrid::setTitleBold(bool bold)
{
    QHeaderView* h = view_->horizontalHeader();
    QFont f = h->font();
    f.setBold(bold);
    h->setFont(f);
    applyTitleHeight();
}

// The height fits the larger of titleLines_ and the title with the most "~"-separated lines. With
// titleLines_ 1 and a title "Fecha~de~pago", the header gets 3 lines: 3 * lineSpacing + 8 px. A
// single line clears the fixed height so the header sizes itself again.
void DataGrid::applyTitleHeight()
{
    int lines = titleLines_;
    for (const GridColumn& c : columns_)
        lines = qMax(lines, int(c.title.count(QLatin1Char('~'))) + 1);
    QHeaderView* h = view_->horizontalHeader();
    if (lines <= 1) {
        h->setMinimumHeight(0);
        h->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    h->setFixedHeight(lines * QFontMetrics(h->font()).lineSpacing() + 8);
}

QString DataGrid::titleText(const QString& field) const
{
    const int i = columnOf(field);
    // Gives the title as displayed, with "~" already turned into line breaks; unknown fields give
    // an empty string.
    return i < 0 ? QString() : model_->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
}

void DataGrid::setFooterText(const QString& field, const QString& text)
{
    footer_.insert(field.toUpper(), text);
    footerBar_->update();
}

QString DataGrid::footerText(const QString& field) const { return footer_.value(field.toUpper()); }

void DataGrid::clearFooter()
{
    footer_.clear();
    footerBar_->update();
}

bool DataGrid::isFooterVisible() const { return !footerBar_->isHidden(); }

// Uses the search dialog's conversion, so a width in characters gives the same pixels in both.
int DataGrid::pixelsForChars(int chars) const { return SearchDialog::pixelsForChars(view_->fontMetrics(), chars); }

int DataGrid::columnWidth(const QString& field) const
{
    const int i = columnOf(field);
    return i < 0 ? 0 : view_->columnWidth(i);
}

// Only ever widens. Each column needs room for its width in characters, every title line and every
// row's display text, so all rows of the data set are read. Check-box columns skip the cell texts,
// which they never show.
void DataGrid::widenColumnsToContents()
{
    const QFontMetrics cells = view_->fontMetrics();
    const QFontMetrics titles(view_->horizontalHeader()->font());
    // The padding is the focus frame on both sides plus a few pixels.
    const int cellPad = 2 * (view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1) + 4;
    const int titlePad = 2 * view_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view_)
        + view_->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, view_) + 4;
    const bool rows = ds_ && ds_->isOpen();
    for (int i = 0; i < columns_.size(); ++i) {
        int w = pixelsForChars(columns_[i].width);
        for (const QString& line : columns_[i].title.split(QLatin1Char('~')))
            w = qMax(w, titles.horizontalAdvance(line) + titlePad);
        const int col = rows && columns_[i].kind != Kind::CheckBox ? ds_->columnIndex(columns_[i].field) : -1;
        if (col >= 0) {
            for (int r = 0, n = ds_->rowCount(); r < n; ++r)
                w = qMax(w, cells.horizontalAdvance(ds_->displayText(r, col)) + cellPad);
        }
        if (w > view_->columnWidth(i))
            view_->setColumnWidth(i, w);
    }
}

QString DataGrid::currentField() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() && i.column() < columns_.size() ? columns_[i.column()].field : QString();
}

// False for every column without the Editing option, for out-of-range columns, and for columns not
// marked editable.
bool DataGrid::cellEditable(int column) const
{
    return (options_ & Editing) && column >= 0 && column < columns_.size() && columns_[column].editable;
}

// Pass -1 to find the first editable column; -1 comes back when none follows.
int DataGrid::nextEditableColumn(int after) const
{
    for (int c = after + 1; c < columns_.size(); ++c)
        if (cellEditable(c))
            return c;
    return -1;
}

void DataGrid::showError(const QString& text) { dialogs::error(text, this); }

// --- keys -------------------------------------------------------------------

bool DataGrid::handleKey(QKeyEvent* e)
{
    // While a lookup dialog runs, keys that still reach the table are passed to it as typing.
    if (openLookup_) {
        openLookup_->typeKey(e);
        return true;
    }
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool editing = options_ & Editing;
    const bool open = ds_ && ds_->isOpen();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier && editing
        && (options_ & EnterMovesNext)) {
        moveToNextCell();
        return true;
    }
    if (key == Qt::Key_Insert && mods == Qt::NoModifier && editing && (options_ & AppendRows)) {
        appendRow();
        return true;
    }
    if (key == Qt::Key_Delete && mods == Qt::ControlModifier && editing && (options_ & DeleteRows)) {
        deleteRow();
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier && editing && (options_ & EscapeCancels) && open
        && ds_->isEditing()) {
        cancelRow();
        return true;
    }
    // Down on the last row appends a new line, and so does Down with no current cell. With 3 rows
    // and the cursor on row 2, 2 >= 2 appends; on an empty data set, -1 >= -1 appends.
    if (key == Qt::Key_Down && mods == Qt::NoModifier && editing && (options_ & AppendRows) && open) {
        const QModelIndex cur = view_->currentIndex();
        if ((cur.isValid() ? cur.row() : -1) >= model_->rowCount() - 1) {
            appendRow();
            return true;
        }
    }
    const QModelIndex cur = view_->currentIndex();
    // On an editable lookup cell, Alt+Down or F4 opens the dialog. With openOnTyping, a printable
    // key without Ctrl, Alt or Meta opens it with that key as the search text.
    if (cur.isValid() && columns_[cur.column()].kind == Kind::Lookup && cellEditable(cur.column())) {
        const GridColumn& c = columns_[cur.column()];
        if ((key == Qt::Key_Down && mods == Qt::AltModifier) || (key == Qt::Key_F4 && mods == Qt::NoModifier)) {
            openLookup(c.field);
            return true;
        }
        const QString t = e->text();
        if (c.lookup.openOnTyping && !t.isEmpty() && t.at(0).isPrint()
            && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            openLookup(c.field, t);
            return true;
        }
    }
    return false;
}

void DataGrid::editorKey(QKeyEvent* e)
{
    // Ctrl+Delete drops the editor's text unwritten before asking to delete. Every other key
    // writes the text first and stops there if it is refused.
    const int key = e->key();
    if (key == Qt::Key_Delete) {
        closeEditorQuietly();
        deleteRow();
        return;
    }
    if (!commitEdit())
        return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if ((options_ & Editing) && (options_ & EnterMovesNext))
            moveToNextCell();
        return;
    }
    // Arrows and Insert act as on the grid once the cell is written.
    QKeyEvent copy(e->type(), key, e->modifiers(), e->text());
    // The editor is closed by now, so the copy reaches handleKey and the table's own navigation as
    // a key pressed on the grid.
    QCoreApplication::sendEvent(view_, &copy);
}

// --- actions ----------------------------------------------------------------

bool DataGrid::writeEditor(QWidget* editor)
{
    // Returns false only when a write is already under way, the editor is missing, or the data set
    // refuses the text. An editor that is not the tracked one, or a row that is no longer current,
    // counts as nothing to write.
    if (committing_ || !editor)
        return false;
    if (editor != editor_)
        return true;
    const QModelIndex idx = editorIndex_;
    if (!idx.isValid() || !ds_ || !ds_->isOpen() || idx.row() != ds_->currentRow())
        return true;
    const QString text = editorText(editor);
    // An unchanged text calls no setText, so the row does not go into editing, and any held
    // refusal ends.
    if (text == editor->property(kStartText).toString()) {
        held_ = false;
        return true;
    }
    const GridColumn& c = columns_[idx.column()];
    // While committing_ is set, the error box taking the focus does not close the editor, and
    // onRowInserted leaves the editor open.
    QScopedValueRollback<bool> guard(committing_, true);
    try {
        ds_->setText(c.field, text);
    } catch (const DbError& e) {
        // held_ keeps the editor open and focused until the text is accepted or Escape drops it.
        held_ = true;
        showError(e.text());
        editor->setFocus();
        return false;
    }
    held_ = false;
    touched_ = true;
    // The accepted text becomes the new start text, so committing it again writes nothing.
    editor->setProperty(kStartText, text);
    return true;
}

void DataGrid::closeEditorQuietly()
{
    // The fields are cleared before Qt closes the editor, so nothing refers to it afterwards.
    QWidget* ed = editor_;
    editor_ = nullptr;
    held_ = false;
    if (ed)
        view_->closeQuietly(ed);
}

// True when there is no editor or its text was written; the editor closes only after a successful
// write.
bool DataGrid::commitEdit()
{
    if (!editor_)
        return true;
    if (!writeEditor(editor_))
        return false;
    closeEditorQuietly();
    return true;
}

// The row is posted only when an editor write succeeds and the data set is editing; a data set
// error is shown and gives false.
bool DataGrid::postRow()
{
    if (!commitEdit())
        return false;
    if (!ds_ || !ds_->isOpen() || !ds_->isEditing())
        return true;
    try {
        return ds_->post();
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
}

void DataGrid::cancelRow()
{
    closeEditorQuietly();
    if (ds_ && ds_->isOpen())
        ds_->cancel();
}

// True only when the data set ends up inserting a new line; the cursor then goes to its first
// editable column.
bool DataGrid::appendRow()
{
    if (!ds_ || !ds_->isOpen() || !commitEdit())
        return false;
    // Column 0 when no column is editable.
    const int first = qMax(0, nextEditableColumn(-1));
    // A blank new line is not stacked on another.
    if (ds_->state() == DataSet::State::Insert && !touched_) {
        // The cursor goes back to the existing blank line instead of adding another.
        syncView(first);
        return false;
    }
    try {
        ds_->append();
    } catch (const DbError& e) {
        showError(e.text());
        syncView();
        return false;
    }
    // When append leaves the data set outside Insert, the view just follows whatever row it is on.
    if (ds_->state() != DataSet::State::Insert) {
        syncView();
        return false;
    }
    syncView(first);
    return true;
}

// Asks before deleting; a refusal, or a data set error (which is shown), leaves the row in place.
bool DataGrid::deleteRow()
{
    if (!ds_ || !ds_->isOpen() || ds_->currentRow() < 0)
        return false;
    closeEditorQuietly();
    if (dialogs::confirm(deleteQuestion_, this) != dialogs::Answer::Yes)
        return false;
    try {
        return ds_->remove();
    } catch (const DbError& e) {
        showError(e.text());
        return false;
    }
}

// With editable columns 1 and 3 and the cursor at row 2, column 1, Enter goes to column 3, then to
// row 3, column 1. From the last column of the last row it appends a line with AppendRows, or else
// posts the row.
void DataGrid::moveToNextCell()
{
    if (!commitEdit())
        return;
    const QModelIndex cur = view_->currentIndex();
    const int first = nextEditableColumn(-1);
    if (!cur.isValid()) {
        if (model_->rowCount() > 0)
            view_->setCurrentIndex(model_->index(0, qMax(0, first)));
        return;
    }
    const int next = nextEditableColumn(cur.column());
    if (next >= 0) {
        view_->setCurrentIndex(model_->index(cur.row(), next));
        return;
    }
    if (cur.row() + 1 < model_->rowCount()) {
        view_->setCurrentIndex(model_->index(cur.row() + 1, first >= 0 ? first : cur.column()));
        return;
    }
    if ((options_ & Editing) && (options_ & AppendRows))
        appendRow();
    else
        postRow();
}

void DataGrid::setCurrentCell(int row, const QString& field)
{
    const int col = columnOf(field);
    if (row >= 0 && row < model_->rowCount() && col >= 0)
        view_->setCurrentIndex(model_->index(row, col));
}

// Flips the flag between "S" and "N", so NULL or any other value becomes "S". The editor is
// written first, and postAtOnce columns post the row right after the toggle.
void DataGrid::toggleCell(const QModelIndex& index)
{
    if (!ds_ || !ds_->isOpen() || index.row() != ds_->currentRow() || !cellEditable(index.column()))
        return;
    if (!commitEdit())
        return;
    const GridColumn c = columns_[index.column()];
    try {
        ds_->setText(c.field, isFlagSet(ds_->value(c.field)) ? QStringLiteral("N") : QStringLiteral("S"));
    } catch (const DbError& e) {
        showError(e.text());
        return;
    }
    touched_ = true;
    emit cellToggled(c.field);
    if (c.postAtOnce)
        postRow();
}

void DataGrid::openLookup(const QString& field, const QString& typed)
{
    const int col = columnOf(field);
    if (col < 0 || columns_[col].kind != Kind::Lookup || !cellEditable(col))
        return;
    // The dialog runs a nested event loop, so the column is read from this copy rather than from
    // columns_.
    const GridColumn c = columns_[col];  // a copy: the window may change the columns meanwhile
    if (!ds_ || !ds_->isOpen() || ds_->currentRow() < 0 || !c.lookup.list || !commitEdit())
        return;
    // The value taken from the dialog comes from resultField, else from the first lookup column's
    // field, else from an empty field name.
    const QString result = !c.lookup.resultField.isEmpty() ? c.lookup.resultField
        : c.lookup.columns.isEmpty()                     ? QString()
                                                         : c.lookup.columns.first().field;
    SearchDialog dlg(this);
    dlg.setWindowTitle(c.lookup.title);
    dlg.setColumns(c.lookup.columns);
    dlg.setDataSet(c.lookup.list);
    try {
        // Places the dialog on the list row whose result field holds the cell's current value.
        dlg.locate(result, ds_->value(c.field));
    } catch (const DbError&) {
        // The cell's field is not in the data set: the dialog starts where its list is.
    }
    if (!typed.isEmpty())
        dlg.setSearchText(typed);
    bool chosen = false;
    {
        // Both are restored when choose returns, even on an exception. While they are set, focus
        // loss and closing editors keep the new line, and keys go to the dialog.
        QScopedValueRollback<bool> guard(lookupOpen_, true);
        QScopedValueRollback<SearchDialog*> open(openLookup_, &dlg);
        chosen = dlg.choose();
    }
    // ds_ is checked again because the data set may have been destroyed during the dialog, which
    // clears ds_.
    if (chosen && ds_ && ds_->isOpen()) {
        try {
            // With unmatchedClears, a search text that matches no list row clears the cell to NULL
            // instead of taking the chosen row's value.
            const bool none = c.lookup.unmatchedClears && !dlg.typedMatches();
            ds_->setValue(c.field, none ? QVariant() : dlg.chosenValue(result));
            touched_ = true;
        } catch (const DbError& e) {
            showError(e.text());
        }
    }
    // Sent whether or not something was chosen; postAtOnce columns then post the row if it is
    // editing.
    emit lookupClosed(c.field, chosen);
    if (c.postAtOnce && ds_ && ds_->isOpen() && ds_->isEditing())
        postRow();
}

void DataGrid::dropUntouchedNewRow()
{
    // Only a new line nobody wrote to, with no editor open, is cancelled.
    if (ds_ && ds_->isOpen() && ds_->state() == DataSet::State::Insert && !touched_ && !editor_)
        ds_->cancel();
}

// --- following the data set -------------------------------------------------

void DataGrid::moveDataSetTo(int row, int column)
{
    {
        // Every change the data set reports during the move comes from the grid itself, so the
        // view must not react to it.
        QScopedValueRollback<bool> guard(syncing_, true);
        if (commitEdit()) {
            int target = row;
            // Leaving a blank new line drops it instead of storing it.
            if (ds_->state() == DataSet::State::Insert && !touched_) {
                const int at = ds_->currentRow();
                ds_->cancel();
                // Cancelling removes the new line, so rows below it move up one. With a blank line
                // at row 2 and a click on row 5, the data set goes to row 4.
                if (target > at)
                    --target;
            }
            try {
                ds_->setCurrentRow(target);
            } catch (const DbError& e) {
                showError(e.text());
            }
        }
    }
    // Whatever happened, the grid shows the data set's row.
    syncView(column);
    // Clears the selection the click left on a cell the data set did not move to.
    view_->reselect();
}

// The view's current cell follows the data set's row; with no valid row, the view has no current
// cell.
void DataGrid::syncView(int column)
{
    QScopedValueRollback<bool> guard(syncing_, true);
    const int row = ds_ && ds_->isOpen() ? ds_->currentRow() : -1;
    if (row < 0 || row >= model_->rowCount() || columns_.isEmpty()) {
        if (view_->currentIndex().isValid())
            view_->setCurrentIndex(QModelIndex());
        return;
    }
    // Without a column, lastColumn_ is used, clamped to the columns there are: with 5 columns and
    // lastColumn_ 7, column 4.
    const int col = qBound(0, column >= 0 ? column : lastColumn_, int(columns_.size()) - 1);
    const QModelIndex idx = model_->index(row, col);
    if (view_->currentIndex() != idx)
        view_->setCurrentIndex(idx);
}

void DataGrid::onRowsReset()
{
    // The editor closes before the model resets, since its row may be gone.
    closeEditorQuietly();
    {
        QScopedValueRollback<bool> guard(syncing_, true);
        model_->reset();
    }
    syncView();
    // The footer is asked for fresh texts after every full reload.
    emit updateFooter();
}

void DataGrid::onRowInserted(int row)
{
    // While writeEditor is writing, a row insert leaves the editor it is writing from open.
    if (!committing_)
        closeEditorQuietly();
    QScopedValueRollback<bool> guard(syncing_, true);
    model_->inserted(row);
}

void DataGrid::onRowRemoved(int row)
{
    closeEditorQuietly();
    {
        QScopedValueRollback<bool> guard(syncing_, true);
        model_->removed(row);
    }
    emit updateFooter();
}

// The footer is refreshed only when the data set is not editing, so it follows stored values
// rather than every keystroke.
void DataGrid::onRowChanged(int row)
{
    model_->changed(row);
    model_->markers();
    if (ds_ && !ds_->isEditing())
        emit updateFooter();
}

void DataGrid::onCurrentRowChanged(int)
{
    model_->markers();
    // When the grid itself moved the row, the view is already there and its editor must stay.
    if (syncing_)
        return;
    closeEditorQuietly();
    syncView();
}

void DataGrid::onStateChanged()
{
    // Each new line starts untouched, so leaving it blank drops it instead of storing it.
    if (ds_ && ds_->state() == DataSet::State::Insert)
        touched_ = false;
    model_->markers();
    // Repaints so that lookup buttons and check boxes reflect the new state.
    view_->viewport()->update();
}

} // namespace vx::grid
