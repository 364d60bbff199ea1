#include "reminder.h"

namespace vx::reports {

TfmEnvioEmail::TfmEnvioEmail(vx::data::Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("fmEnvioEmail"));
    setWindowTitle(QStringLiteral("Envio masivo de email."));
    setModal(true);
}

} // namespace vx::reports
