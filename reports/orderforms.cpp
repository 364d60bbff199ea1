/*
 * Opens one of two order-form templates from a reports folder, fills in the order id and shows the
 * prepared preview. The user is told about each step that fails.
 */
#include "orderforms.h"

#include "reportengine/reportengine.h"

#include "dialogs/messagebox.h"

#include <QCoreApplication>
#include <QDir>

namespace vx::reports {

QString orderFormFile(OrderForm form)
{
    // Only Recepcion has its own file; every other form value uses the Asignacion template.
    return form == OrderForm::Recepcion ? QStringLiteral("Recepcion.fr3") : QStringLiteral("Asignacion.fr3");
}

QString defaultReportsFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Reportes");
}

bool printOrderForm(reportengine::ReportEngine& engine, const QString& reportsFolder, OrderForm form,
                    int ordenServicioId, QWidget* parent)
{
    // Set before loading. clear() doesn't reset it, so it also stays on for later prints from this
    // engine.
    engine.setPrintDialog(true);
    const QString path = reportsFolder + QLatin1Char('/') + orderFormFile(form);
    // False here means the file doesn't exist. A file that exists but fails to open or parse is
    // caught by the loadError check below.
    if (!engine.loadFromFile(path)) {
        dialogs::error(QStringLiteral("No se encontró la plantilla de la forma \"%1\".\nBusque el archivo en:\n%2")
                           .arg(orderFormFile(form), QDir::toNativeSeparators(path)),
                       parent);
        return false;
    }
    if (!engine.loadError().isEmpty()) {
        dialogs::error(QStringLiteral("No se pudo leer la plantilla de reporte \"%1\":\n%2")
                           .arg(QDir::toNativeSeparators(path), engine.loadError()),
                       parent);
        return false;
    }
    // setVariable adds DoctoId when the template doesn't declare it.
    engine.setVariable(QStringLiteral("DoctoId"), ordenServicioId);
    if (!engine.prepareReport()) {
        dialogs::error(QStringLiteral("No se pudo preparar la forma \"%1\".\n%2").arg(orderFormFile(form), engine.lastError()),
                       parent);
        return false;
    }
    // Blocks until the modal preview closes.
    engine.showPreparedReport(parent);
    return true;
}

} // namespace vx::reports
