#pragma once

#include "searchdialog.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace vx::data {
class DataSet;
}

namespace vx::grid {

// A window field filled by picking a row of a list in a search dialog (the
// customer, payment condition or seller of an order header). It shows the
// text the window gives it and cannot be typed into: a printable key (when
// typing opens it), its button, Alt+Down or F4 open the dialog, and the list
// is left on the row under the dialog's cursor, chosen or not.
class LookupEdit : public QWidget {
    Q_OBJECT
public:
    explicit LookupEdit(QWidget* parent = nullptr);

    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }
    void setList(data::DataSet* list, const QVector<SearchColumn>& columns);
    data::DataSet* list() const { return list_; }
    const QVector<SearchColumn>& columns() const { return columns_; }
    void setOpenOnTyping(bool on) { openOnTyping_ = on; }
    bool opensOnTyping() const { return openOnTyping_; }
    // Delete or Backspace empty the field (announced by cleared()).
    void setClearable(bool on) { clearable_ = on; }

    // The dialog starts on the row whose field holds this value, when one does.
    void setLocate(const QString& field, const QVariant& value);

    void setText(const QString& text);
    QString text() const;

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* button() const { return button_; }

    // Shows the dialog with `typed` already searched; true when a row was chosen.
    bool openSearch(const QString& typed = QString());

signals:
    // After the dialog closed; the list is on the row that was under the cursor.
    void closedUp(bool chosen);
    // Delete or Backspace on a clearable field.
    void cleared();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString title_;
    data::DataSet* list_ = nullptr;
    QVector<SearchColumn> columns_;
    bool openOnTyping_ = true;
    bool clearable_ = false;
    QString locateField_;
    QVariant locateValue_;
    QLineEdit* edit_;
    QToolButton* button_;
    SearchDialog* open_ = nullptr;  // while its modal loop runs
};

} // namespace vx::grid
