#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QLabel;
class QTextEdit;
class QWidget;

namespace vx::data {
class DataSet;
}

namespace vx::grid {

class LookupBox;

// Data-bound fields of one record: each shows its column and writes what the
// user types or picks into it at once, so that the first change puts the
// record into editing (or starts a row when there is none); an empty text is
// NULL. Text fields take no more characters than their column; number
// fields take digits only. A typed text the column refuses (a lone ".")
// stays in its field until commit() shows why.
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
    // Written as it stands; a length rule belongs to the record's post, so
    // that a long paste is not refused keystroke by keystroke.
    void bindMemo(QTextEdit* memo, const QString& field);
    void bindFlag(QCheckBox* box, const QString& field);    // ticked "S", clear "N"
    void bindPick(QComboBox* combo, const QString& field);  // the item's text; Delete empties it
    void bindLookup(LookupBox* box, const QString& field);  // the picked row's key

    // Writes the fields the record does not hold yet; false after an error
    // box naming the first text the column refuses (focus goes to its field).
    bool commit();
    // Shows the record's values again, dropping texts not written.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { Text, Number, Combo, Memo, Display, Label, RichMemo, Flag, Pick, Lookup };
    struct Binding {
        QPointer<QWidget> widget;
        QString field;
        Kind kind;
        bool pending = false;  // typed but not in the record
    };

    // Shown and written as values rather than as texts.
    static bool byValue(Kind k) { return k == Kind::RichMemo || k == Kind::Flag || k == Kind::Pick || k == Kind::Lookup; }
    void add(QWidget* w, const QString& field, Kind kind);
    void typed(Binding& b, const QString& text);
    void show(Binding& b);
    // A value picked rather than typed: stored as given, a refusal told at once.
    void picked(QWidget* source, const QString& field, const QVariant& value, bool asText);
    void showOthers(const QWidget* source);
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

} // namespace vx::grid
