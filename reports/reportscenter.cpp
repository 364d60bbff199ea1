#include "reportscenter.h"

namespace vx::reports {

TfmReportes::TfmReportes(vx::data::Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("fmReportes"));
    setWindowTitle(QStringLiteral("Reportes"));
    setModal(true);
}

} // namespace vx::reports
