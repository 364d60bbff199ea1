#pragma once

#include "searchdialog.h"

#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>

class QTableView;

namespace vx::data {
class DataSet;
}

namespace vx::grid {

// A cell that is filled by picking a row of a list in a search dialog: the
// list's resultField is written into the cell's field.
struct Lookup {
    QString title;                   // the dialog's title
    data::DataSet* list = nullptr;
    QVector<SearchColumn> columns;   // shown in the dialog; typing searches the first
    QString resultField;             // the first column's field unless set
    bool openOnTyping = true;        // else only its button (or Alt+Down, F4) opens it
    // Accepting a typed text that begins no row's text empties the cell,
    // instead of writing the row the cursor happened to stay on.
    bool unmatchedClears = false;
};

// One shown column of a grid.
struct GridColumn {
    enum class Kind { Text, CheckBox, PickList, Lookup };

    QString field;
    QString title;       // "~" breaks it onto two lines
    int width = 10;      // characters
    Kind kind = Kind::Text;
    bool editable = true;
    bool postAtOnce = false;  // post the row right after a toggle or a lookup closes
    QStringList items;        // of a pick list
    grid::Lookup lookup;

    static GridColumn text(const QString& field, const QString& title, int width);
    // An S/N flag: ticked is "S", clear is "N".
    static GridColumn checkBox(const QString& field, const QString& title, int width);
    static GridColumn pickList(const QString& field, const QString& title, int width, const QStringList& items);
    static GridColumn lookupIn(const QString& field, const QString& title, int width, const grid::Lookup& lookup);

    GridColumn& readOnly()
    {
        editable = false;
        return *this;
    }
    GridColumn& postingAtOnce()
    {
        postAtOnce = true;
        return *this;
    }
};

// A grid over a data set: its current row and the data set's follow each
// other; cells are edited through the data set's edit texts and setText; rows
// are posted when left, appended with Insert or by moving down past the last,
// and deleted with Ctrl+Delete after a question. Errors reach the user through
// the message facade and never lose what was typed.
class DataGrid : public QWidget {
    Q_OBJECT
public:
    enum Option {
        Editing = 0x1,         // cells of editable columns can be changed
        EnterMovesNext = 0x2,  // Enter goes to the next editable cell
        AppendRows = 0x4,      // Insert, or Down past the last row
        DeleteRows = 0x8,      // Ctrl+Delete, after the delete question
        EscapeCancels = 0x10,  // Escape drops the row's changes
        RowSelect = 0x20,      // the whole current row is selected
        TitleButtons = 0x40,   // titles are buttons (titleClicked)
        RowIndicator = 0x80,   // a marker column at the left
        Footer = 0x100,        // a footer row under the grid
    };
    Q_DECLARE_FLAGS(Options, Option)
    // What a grid of lines needs, and the default: Editing, EnterMovesNext,
    // AppendRows, DeleteRows and EscapeCancels.
    static Options lineGrid();

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSet(data::DataSet* ds);
    data::DataSet* dataSet() const { return ds_; }

    void setColumns(const QVector<GridColumn>& columns);
    const QVector<GridColumn>& columns() const { return columns_; }
    int columnOf(const QString& field) const;  // -1 when not shown

    // Defaults to lineGrid().
    void setOptions(Options options);
    void setOption(Option option, bool on = true);
    Options options() const { return options_; }

    // Height of the title row in lines (titles wrap); "~" titles need two.
    void setTitleLines(int lines);
    void setTitleAlignment(Qt::Alignment alignment);
    void setTitleBold(bool bold);
    QString titleText(const QString& field) const;  // as shown

    void setDeleteQuestion(const QString& text) { deleteQuestion_ = text; }
    QString deleteQuestion() const { return deleteQuestion_; }

    void setFooterText(const QString& field, const QString& text);
    QString footerText(const QString& field) const;
    void clearFooter();
    bool isFooterVisible() const;

    // Width in pixels of a column of so many characters in the grid's font.
    int pixelsForChars(int chars) const;
    int columnWidth(const QString& field) const;
    // Widens each column that is narrower than its longest shown value (over
    // the rows read so far) or its title; the written widths stay the minimum.
    void widenColumnsToContents();

    QTableView* view() const;
    QWidget* cellEditor() const { return editor_; }
    QString currentField() const;

    // What the keys do; windows call them too (a save posts the line first).
    bool commitEdit();  // writes an open cell editor into the data set
    bool postRow();     // commitEdit, then post the current row if editing
    void cancelRow();
    bool appendRow();
    bool deleteRow();   // asks the delete question first
    void moveToNextCell();
    void openLookup(const QString& field, const QString& typed = QString());
    void setCurrentCell(int row, const QString& field);

signals:
    void titleClicked(const QString& field);
    void doubleClicked(int row);
    void lookupClosed(const QString& field, bool chosen);
    void cellToggled(const QString& field);
    // Rows were read, stored or removed: windows recompute their footers.
    void updateFooter();

private:
    class Model;
    class View;
    class Delegate;
    class FooterBar;
    friend class Model;
    friend class View;
    friend class Delegate;
    friend class FooterBar;

    bool cellEditable(int column) const;
    int nextEditableColumn(int after) const;
    bool handleKey(QKeyEvent* e);
    void editorKey(QKeyEvent* e);
    bool writeEditor(QWidget* editor);
    void closeEditorQuietly();
    void toggleCell(const QModelIndex& index);
    void moveDataSetTo(int row, int column);
    void syncView(int column = -1);
    void dropUntouchedNewRow();
    void applyOptions();
    void applyTitleHeight();
    void showError(const QString& text);

    void onRowsReset();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onCurrentRowChanged(int row);
    void onStateChanged();

    data::DataSet* ds_ = nullptr;
    QVector<GridColumn> columns_;
    Options options_;
    int titleLines_ = 1;
    Qt::Alignment titleAlignment_ = Qt::AlignCenter;
    QString deleteQuestion_;
    QHash<QString, QString> footer_;
    Model* model_;
    View* view_;
    Delegate* delegate_;
    FooterBar* footerBar_;
    QPointer<QWidget> editor_;
    QPersistentModelIndex editorIndex_;
    bool held_ = false;        // an editor kept open because its text was refused
    bool committing_ = false;
    bool syncing_ = false;
    bool touched_ = false;     // the grid wrote into the row being inserted
    bool lookupOpen_ = false;
    SearchDialog* openLookup_ = nullptr;  // while its modal loop runs
    int lastColumn_ = 0;
    QList<QMetaObject::Connection> dsConnections_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataGrid::Options)

} // namespace vx::grid
