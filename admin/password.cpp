#include "password.h"

namespace vx::admin {

TfmContrasena::TfmContrasena(vx::data::Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("fmContrasena"));
    setWindowTitle(QStringLiteral("Contraseña de Administrador"));
    setModal(true);
}

} // namespace vx::admin
