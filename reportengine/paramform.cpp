/*
 * Builds a modal form with one editor per report variable that has a prompt, choosing the editor
 * by the type of the variable's current value. The new values are written back only when the user
 * accepts. hasPrompts is checked first, so a report with no prompted variables skips the dialog
 * and counts as accepted. Each editor's write-back is queued as a closure during the loop, and the
 * closures all run after the dialog returns Accepted, so a cancel leaves every variable as it was.
 */
#include "paramform.h"

#include "template.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <limits>

namespace vx::reportengine {

bool hasPrompts(const Report& report)
{
    // Stops at the first variable with a non-empty prompt; an empty variable list gives false.
    for (const auto& v : report.variables)
        if (!v.prompt.isEmpty()) return true;
    return false;
}

bool askVariables(Report& report, QWidget* parent)
{
    if (!hasPrompts(report))
        return true;
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("frxParametros"));
    dlg.setWindowTitle(QStringLiteral("Parámetros del reporte"));
    auto* form = new QFormLayout(&dlg);
    // Each closure holds the editor and a pointer into report.variables. Both stay valid until
    // they run: the editors are children of dlg, and the vector is not resized while the dialog is
    // open.
    std::vector<std::function<void()>> apply;
    for (auto& v : report.variables) {
        if (v.prompt.isEmpty()) continue;
        Variable* var = &v;
        QWidget* editor = nullptr;
        // The editor is chosen from the value's stored type, so a variable whose value is still
        // unset or of another type gets a plain text field.
        switch (v.value.typeId()) {
        case QMetaType::QDate: {
            auto* e = new QDateEdit(&dlg);
            e->setCalendarPopup(true);
            e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
            // An invalid or missing date opens the editor on today's date.
            e->setDate(v.value.toDate().isValid() ? v.value.toDate() : QDate::currentDate());
            apply.push_back([e, var] { var->value = e->date(); });
            editor = e;
            break;
        }
        case QMetaType::Int:
        case QMetaType::LongLong: {
            auto* e = new QSpinBox(&dlg);
            e->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            e->setValue(v.value.toInt());
            // The value is written back as qlonglong whatever its original type was, so an Int
            // variable holds a LongLong after the dialog.
            apply.push_back([e, var] { var->value = qlonglong(e->value()); });
            editor = e;
            break;
        }
        case QMetaType::Double: {
            auto* e = new QDoubleSpinBox(&dlg);
            e->setRange(-1e12, 1e12);
            e->setDecimals(2);
            e->setValue(v.value.toDouble());
            apply.push_back([e, var] { var->value = e->value(); });
            editor = e;
            break;
        }
        default: {
            // Any other type is edited as text and stored back as a QString.
            auto* e = new QLineEdit(v.value.toString(), &dlg);
            apply.push_back([e, var] { var->value = e->text(); });
            editor = e;
            break;
        }
        }
        editor->setObjectName(QStringLiteral("param_") + v.name);
        form->addRow(v.prompt, editor);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Aceptar"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    // Returning on cancel before the closures run is what keeps the variables unchanged.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    for (auto& f : apply) f();
    return true;
}

} // namespace vx::reportengine
