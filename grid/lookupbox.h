#pragma once

#include "lookupedit.h"

#include <QString>
#include <QVariant>

namespace vx::data {
class DataSet;
}

namespace vx::grid {

// A box showing the name of a row of a list, filled by picking the row in a
// search dialog (see LookupEdit); Delete or Backspace empty it.
class LookupBox : public LookupEdit {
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

} // namespace vx::grid
