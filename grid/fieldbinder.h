#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QWidget;

namespace vx::data {
class DataSet;
}

namespace vx::orders {

// Data-bound fields of one record: each shows its column and writes what the
// user types into it as it is typed, so that typing puts the record into
// editing. Text fields take no more characters than their column; number
// fields take digits only. A text the column refuses (a lone ".") stays in
// its field until commit() shows why.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    FieldBinder(data::DataSet& ds, QWidget* messageParent);

    void bindText(QLineEdit* edit, const QString& field);
    // decimals: whether a decimal point is accepted.
    void bindNumber(QLineEdit* edit, const QString& field, bool decimals, int maxDigits);
    void bindCombo(QComboBox* combo, const QString& field);
    void bindMemo(QPlainTextEdit* memo, const QString& field);
    void bindDisplay(QLineEdit* edit, const QString& field);
    void bindDisplay(QLabel* label, const QString& field);

    // Writes the fields the record does not hold yet; false after an error
    // box naming the first text the column refuses (focus goes to its field).
    bool commit();
    // Shows the record's values again, dropping texts not written.
    void refresh();

private:
    enum class Kind { Text, Number, Combo, Memo, Display, Label };
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        Kind kind;
        bool pending = false;  // typed but not in the record
    };

    void add(QWidget* w, const QString& field, Kind kind);
    void typed(Binding& b, const QString& text);
    void show(Binding& b);
    void applyWidths();
    Binding* find(QWidget* w);
    void followLineEdit(QLineEdit* edit);
    QString widgetText(const Binding& b) const;

    data::DataSet& ds_;
    QWidget* parent_;
    std::vector<Binding> bindings_;
    bool writing_ = false;
    bool showing_ = false;
};

} // namespace vx::orders
