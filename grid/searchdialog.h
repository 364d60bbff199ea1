#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <vector>

class QLineEdit;
class QTableView;
class QPushButton;
class QKeyEvent;

namespace vx::data {
class DataSet;
}

namespace vx::grid {

// One column of a search dialog: the list's field, its title and its width in
// characters.
struct SearchColumn {
    QString field;
    QString title;
    int width = 10;
};

// A modal list to pick one row from, with an incremental search on one column:
// each keystroke moves to the first row whose text starts with what was typed,
// ignoring case and accents. The rows are given as values or come from a data
// set; a data set is left on the row under the cursor when the dialog closes,
// chosen or not, because windows read the picked row's other columns from it.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    explicit SearchDialog(QWidget* parent = nullptr);
    ~SearchDialog() override;

    void setColumns(const QVector<SearchColumn>& columns);
    const QVector<SearchColumn>& columns() const { return columns_; }
    // One value per column, in the columns' order.
    void setRows(const QVector<QVariantList>& rows);
    void setDataSet(data::DataSet* list);
    // The column typing searches; the first one unless set.
    void setSearchField(const QString& field);

    int rowCount() const;
    QString text(int row, int column) const;
    QVariant value(int row, const QString& field) const;
    int currentRow() const;  // -1 when the list is empty
    void setCurrentRow(int row);
    // Moves to the first row whose field equals value; false when none does.
    bool locate(const QString& field, const QVariant& value);

    // As if typed into the search field.
    void setSearchText(const QString& text);
    QString searchText() const;
    // A key that reached the window that opened the dialog before the dialog
    // took the focus: it goes on into the search field, never lost.
    void typeKey(QKeyEvent* key);
    // False while the typed text begins no row's text and the user has not
    // moved the cursor since: the row under it was not what was asked for.
    bool typedMatches() const { return matched_; }

    // Shows the dialog modally; true when a row was chosen.
    bool choose();
    int chosenRow() const { return chosen_; }  // -1 when nothing was chosen
    QVariant chosenValue(const QString& field) const;
    QVariantList chosenValues() const;

    QLineEdit* searchEdit() const { return edit_; }
    QTableView* table() const { return table_; }
    QPushButton* acceptButton() const { return accept_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Width in pixels of a column of so many characters in this font.
    static int pixelsForChars(const QFontMetrics& fm, int chars);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Model;
    void search(const QString& text);
    int searchColumn() const;
    void sizeColumns();

    QVector<SearchColumn> columns_;
    QVector<QVariantList> rows_;
    data::DataSet* list_ = nullptr;
    QString searchField_;
    mutable std::vector<QString> folded_;  // search column, case and accents folded
    Model* model_;
    QLineEdit* edit_;
    QTableView* table_;
    QPushButton* accept_;
    QPushButton* cancel_;
    int chosen_ = -1;
    bool finished_ = false;
    bool matched_ = true;
    bool searching_ = false;
};

// While alive, search dialogs are not shown: each choose() hands the ready
// dialog (initial text already typed) to the responder, which may type, move
// or press a button; unless it pressed one, its answer says whether the row
// under the cursor is chosen. Captures nest; the innermost answers.
class SearchCapture {
public:
    using Responder = std::function<bool(SearchDialog&)>;
    struct Shown {
        QString title;
        QString searchText;  // what the dialog opened with
        int row = -1;        // where its cursor was then
    };

    explicit SearchCapture(Responder responder = {});
    ~SearchCapture();
    SearchCapture(const SearchCapture&) = delete;
    SearchCapture& operator=(const SearchCapture&) = delete;

    void setResponder(Responder responder) { responder_ = std::move(responder); }
    const std::vector<Shown>& shown() const { return shown_; }

private:
    friend class SearchDialog;
    static SearchCapture* current_;
    SearchCapture* outer_;
    Responder responder_;
    std::vector<Shown> shown_;
};

} // namespace vx::grid
