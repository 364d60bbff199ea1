#include "mechanics.h"

namespace vx::admin {

TfmMecanicos::TfmMecanicos(vx::data::Session& session, QWidget* parent) : QDialog(parent), session_(session)
{
    setObjectName(QStringLiteral("fmMecanicos"));
    setWindowTitle(QStringLiteral("Mecánicos"));
    setModal(true);
}

} // namespace vx::admin
