#pragma once

#include <QString>

class QWidget;

namespace vx::reportengine {
class ReportEngine;
}

namespace vx::reports {

// The two printed forms of a service order.
enum class OrderForm { Recepcion, Asignacion };

// "Recepcion.fr3" or "Asignacion.fr3".
QString orderFormFile(OrderForm form);

// The reports folder beside the program: its folder followed by "/Reportes".
QString defaultReportsFolder();

// Prints an order form through the engine: switches the print dialog on (it
// stays on), loads the form's template from the reports folder, sets the
// report variable "DoctoId" to the order's id, prepares the report and, when
// that succeeds, shows it in the preview, from which the user prints.
// A missing or unreadable template or a failed preparation is told to the
// user; the result says whether the preview was shown.
bool printOrderForm(reportengine::ReportEngine& engine, const QString& reportsFolder, OrderForm form,
                    int ordenServicioId, QWidget* parent = nullptr);

} // namespace vx::reports
