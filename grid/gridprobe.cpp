/*
 * Drives a DataGrid and a SearchDialog through real mouse and key events for window tests, and
 * reads back what the view's model, headers and editors show. GridProbe turns a row and a field
 * name into a model index through the grid's own column lookup, so every read and every click is
 * addressed by field. Clicks scroll the cell into view and land inside its visual rect. Typing
 * goes one character at a time to whichever widget is current, so the first key can open a cell
 * editor and the later keys reach it. SearchProbe does the same for a search dialog's field and
 * buttons.
 */
#include "gridprobe.h"

#include "datagrid.h"
#include "searchdialog.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QComboBox>

namespace vx::grid {

namespace {

// One key per character, as a keyboard sends it: QTest's own text typing
// knows ASCII only, so an accented letter goes as the key that carries it.
void typeChar(QWidget* target, QChar ch)
{
    // Below 128, keyClicks finds the key itself. Above that, the key code is the upper-case
    // character's code point, and the character itself is sent as the event text, so a line edit
    // still inserts the lower-case letter.
    if (ch.unicode() < 128)
        QTest::keyClicks(target, QString(ch));
    else
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
}

} // namespace

GridProbe::GridProbe(DataGrid& grid) : g_(grid)
{
    // The probe shows the top-level window, not just the grid. Cells have no usable visual rect
    // until it is shown, and clicks would land nowhere.
    QWidget* w = g_.window();
    if (!w->isVisible()) {
        w->show();
        // A failed exposure only warns: the test goes on, and its later clicks may miss.
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("GridProbe: the grid's window was not exposed");
    }
}

QModelIndex GridProbe::index(int row, const QString& field) const
{
    // The column comes from the grid's field lookup, so reads follow the grid's column order
    // rather than the data set's.
    return g_.view()->model()->index(row, g_.columnOf(field));
}

int GridProbe::rowCount() const { return g_.view()->model()->rowCount(); }

int GridProbe::currentRow() const
{
    const QModelIndex i = g_.view()->currentIndex();
    // The result is -1 when the view has no current cell.
    return i.isValid() ? i.row() : -1;
}

QString GridProbe::currentField() const { return g_.currentField(); }

QString GridProbe::text(int row, const QString& field) const
{
    return index(row, field).data(Qt::DisplayRole).toString();
}

bool GridProbe::isChecked(int row, const QString& field) const
{
    // Only Qt::Checked reads as true; a partial or missing check state reads as false.
    return index(row, field).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

QString GridProbe::title(const QString& field) const { return g_.titleText(field); }

QStringList GridProbe::titles() const
{
    QStringList out;
    for (const GridColumn& c : g_.columns())
        out << g_.titleText(c.field);
    return out;
}

int GridProbe::width(const QString& field) const { return g_.columnWidth(field); }

QString GridProbe::footer(const QString& field) const { return g_.footerText(field); }

bool GridProbe::isEditing() const { return g_.cellEditor() != nullptr; }

QString GridProbe::editorText() const
{
    QWidget* e = g_.cellEditor();
    // Only line-edit and combo editors give text; any other editor, or none, gives an empty
    // string.
    if (auto* le = qobject_cast<QLineEdit*>(e))
        return le->text();
    if (auto* cb = qobject_cast<QComboBox*>(e))
        return cb->currentText();
    return {};
}

void GridProbe::click(int row, const QString& field)
{
    QTableView* v = g_.view();
    const QModelIndex i = index(row, field);
    // Scrolling first keeps visualRect inside the viewport, so the click lands on the cell.
    v->scrollTo(i);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, v->visualRect(i).center());
}

void GridProbe::doubleClick(int row, const QString& field)
{
    QTableView* v = g_.view();
    const QModelIndex i = index(row, field);
    v->scrollTo(i);
    const QPoint at = v->visualRect(i).center();
    // The plain click first makes the cell current, as a user's first press would, before the
    // double click arrives.
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void GridProbe::clickTitle(const QString& field)
{
    QHeaderView* h = g_.view()->horizontalHeader();
    const int i = g_.columnOf(field);
    // sectionViewportPosition is the section's left edge in the header's viewport. Adding half the
    // section size aims at its middle, which still works when the grid is scrolled sideways.
    const QPoint at(h->sectionViewportPosition(i) + h->sectionSize(i) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void GridProbe::clickLookupButton(int row, const QString& field)
{
    QTableView* v = g_.view();
    const QModelIndex i = index(row, field);
    v->scrollTo(i);
    const QRect r = v->visualRect(i);
    // The click lands 6 pixels inside the cell's right edge at mid-height, so it hits the right
    // end of the cell rather than its centre.
    const QPoint at(r.right() - 6, r.center().y());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void GridProbe::toggle(int row, const QString& field) { click(row, field); }

void GridProbe::press(int key, Qt::KeyboardModifiers mods)
{
    // The target is chosen per call, so a key goes to an editor opened by an earlier key.
    QWidget* target = g_.cellEditor() ? g_.cellEditor() : g_.view();
    QTest::keyClick(target, Qt::Key(key), mods);
}

void GridProbe::type(const QString& text)
{
    for (const QChar ch : text) {
        // The target is chosen again for each character: the first key may open an editor, and the
        // keys after it must go there rather than to the view.
        QWidget* target = g_.cellEditor() ? g_.cellEditor() : g_.view();
        typeChar(target, ch);
    }
}

void GridProbe::enter(int row, const QString& field, const QString& text)
{
    click(row, field);
    type(text);
    // Return goes to whichever widget the typing left current: the opened editor, or the view when
    // none opened.
    press(Qt::Key_Return);
}

QString SearchProbe::title() const { return d_.windowTitle(); }

QStringList SearchProbe::titles() const
{
    QStringList out;
    for (const SearchColumn& c : d_.columns())
        out << c.title;
    return out;
}

int SearchProbe::width(int column) const { return d_.table()->columnWidth(column); }
int SearchProbe::rowCount() const { return d_.rowCount(); }
int SearchProbe::currentRow() const { return d_.currentRow(); }

QString SearchProbe::currentText(int column) const
{
    const int row = d_.currentRow();
    // The text is empty when the dialog has no current row.
    return row < 0 ? QString() : d_.text(row, column);
}

QString SearchProbe::searchText() const { return d_.searchText(); }

void SearchProbe::type(const QString& text)
{
    // Every key goes to the search field, so each prefix is searched in turn, as when a user
    // types.
    for (const QChar ch : text)
        typeChar(d_.searchEdit(), ch);
}

void SearchProbe::press(int key, Qt::KeyboardModifiers mods) { QTest::keyClick(d_.searchEdit(), Qt::Key(key), mods); }

// click() emits the button's clicked signal, which the dialog's button box turns into accept or
// reject.
void SearchProbe::accept() { d_.acceptButton()->click(); }
void SearchProbe::cancel() { d_.cancelButton()->click(); }

} // namespace vx::grid
