#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QModelIndex;

namespace vx::grid {

class DataGrid;
class SearchDialog;

// Drives and reads a grid the way a user would, for window tests: clicks,
// keys and typing go through the real widgets.
class GridProbe {
public:
    // Shows the grid's window when it is hidden, so that cells have a place.
    explicit GridProbe(DataGrid& grid);

    int rowCount() const;
    int currentRow() const;
    QString currentField() const;
    QString text(int row, const QString& field) const;  // as shown
    bool isChecked(int row, const QString& field) const;
    QString title(const QString& field) const;           // "~" shown as a line break
    QStringList titles() const;
    int width(const QString& field) const;               // pixels
    QString footer(const QString& field) const;
    bool isEditing() const;                              // a cell editor is open
    QString editorText() const;

    void click(int row, const QString& field);
    void doubleClick(int row, const QString& field);
    void clickTitle(const QString& field);
    void clickLookupButton(int row, const QString& field);
    void toggle(int row, const QString& field);  // a click on the check box
    // To the open cell editor, else to the grid.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    // Typed into the current cell: the first key opens its editor (or, on a
    // lookup cell, its search dialog with that key).
    void type(const QString& text);
    // Click the cell, type the text and press Enter.
    void enter(int row, const QString& field, const QString& text);

private:
    QModelIndex index(int row, const QString& field) const;
    DataGrid& g_;
};

// Reads and drives a search dialog, shown or handed to a SearchCapture.
class SearchProbe {
public:
    explicit SearchProbe(SearchDialog& dialog) : d_(dialog) {}

    QString title() const;
    QStringList titles() const;  // of the columns
    int width(int column) const;
    int rowCount() const;
    int currentRow() const;
    QString currentText(int column = 0) const;
    QString searchText() const;

    void type(const QString& text);  // into the search field
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
    void accept();  // "Aceptar"
    void cancel();  // "Cancelar"

private:
    SearchDialog& d_;
};

} // namespace vx::grid
