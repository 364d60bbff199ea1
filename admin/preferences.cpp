#include "preferences.h"

namespace vx::admin {

TfmPreferencias::TfmPreferencias(vx::data::Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("fmPreferencias"));
    setWindowTitle(QStringLiteral("Configuración de módulo de servicios."));
    setModal(true);
}

} // namespace vx::admin
