#pragma once

#include "rules.h"

#include <QDialog>
#include <QHash>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;

namespace vx::filter {

// The filter dialog of a list: one criterion per field, by value or by range.
// It keeps its criteria between showings; "Cancelar" brings back those it had
// when shown. On "&Aceptar" with usable criteria it closes accepted; a value
// that cannot be used is reported and the dialog stays open on that field.
// With no criterion at all it says so and closes accepted with none, so the
// caller shows every row again.
class FilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilterDialog(QWidget* parent = nullptr);

    // The fields in their logical order; drops every criterion.
    void setFields(const QList<Field>& fields);
    QList<Field> fields() const { return fields_; }

    void setCriteria(const QList<Criterion>& criteria);
    // The criteria that are set, in the fields' logical order.
    QList<Criterion> criteria() const;
    // The criteria prepared for rows; valid once the dialog was accepted.
    const RowFilter& rowFilter() const { return filter_; }

    void accept() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    void fillFieldList();
    void selectField(const QString& name);
    void loadEditors();
    void storeEditors();
    void refreshMarks();
    void refreshSummary();
    void newSearch();
    Criterion& current();

    QList<Field> fields_;
    QHash<QString, Criterion> criteria_;
    QList<Criterion> shownWith_;
    QString currentField_;
    bool loading_ = false;
    RowFilter filter_;

    QListWidget* lstCampos_;
    QRadioButton* rbAlfabetico_;
    QRadioButton* rbLogico_;
    QRadioButton* rbTodo_;
    QRadioButton* rbBuscado_;
    QTabWidget* tabModo_;
    QLineEdit* edValor_;
    QLineEdit* edInicio_;
    QLineEdit* edFinal_;
    QRadioButton* rbExacta_;
    QRadioButton* rbInicio_;
    QCheckBox* chkMayMin_;
    QCheckBox* chkNoCoincidentes_;
    QPushButton* btnResumen_;
    QTreeWidget* twResumen_;
};

} // namespace vx::filter
