#pragma once

#include "grid/lookupedit.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTextEdit;
class QToolButton;

namespace vx::data {
class DataSet;
}

namespace vx::admin {

// A box showing the name of a row of a list, filled by picking the row in a
// search dialog (see grid::LookupEdit); Delete or Backspace empty it.
class LookupBox : public vx::grid::LookupEdit {
    Q_OBJECT
public:
    LookupBox(vx::data::DataSet& list, const QString& keyField, const QString& nameField, const QString& title,
              QWidget* parent = nullptr);

    // Shows the list's name for the key; the key itself when the list lacks it.
    void showKey(const QVariant& key);
    QVariant key() const { return key_; }
    QLineEdit* edit() const { return lineEdit(); }

signals:
    // The user picked a row (its key) or emptied the box (an invalid key).
    void picked(const QVariant& key);

private:
    vx::data::DataSet& list_;
    QString keyField_, nameField_;
    QVariant key_;
};

// Widgets that edit the current row of a data set directly, as data-bound
// fields do: each change is written into the row at once (the first one puts
// it into editing, or starts a row when there is none), an empty text is
// NULL, and the widgets follow the row whenever it is read or stored.
class BoundFields : public QObject {
    Q_OBJECT
public:
    BoundFields(vx::data::DataSet& ds, QWidget* messageParent);

    void text(QLineEdit* edit, const QString& column);
    void memo(QTextEdit* edit, const QString& column);       // the plain text
    void flag(QCheckBox* box, const QString& column);        // ticked "S", clear "N"
    void pick(QComboBox* combo, const QString& column);      // the item's text; Delete empties it
    void lookup(LookupBox* box, const QString& column);      // the picked row's key

    // Shows the current row in every widget (empty when there is none).
    void refresh() { refreshExcept(nullptr); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Binding {
        QPointer<QWidget> widget;
        QString column;
        std::function<void(const QVariant&)> show;
    };
    void add(QWidget* w, const QString& column, std::function<void(const QVariant&)> show);
    // Typed text is parsed by the column's type; other values are stored as given.
    void write(QWidget* source, const QString& column, const QVariant& value, bool typed);
    void refreshExcept(QWidget* source);

    vx::data::DataSet& ds_;
    QWidget* messageParent_;
    QVector<Binding> bindings_;
    bool showing_ = false;  // widgets being filled from the row
    bool writing_ = false;  // the row being changed from a widget
};

} // namespace vx::admin
