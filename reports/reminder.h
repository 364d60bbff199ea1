#pragma once

#include <QDialog>

namespace vx::data {
struct Session;
}

namespace vx::reports {

class TfmEnvioEmail : public QDialog {
    Q_OBJECT
public:
    explicit TfmEnvioEmail(vx::data::Session& session, QWidget* parent = nullptr);

private:
    vx::data::Session& session_;
};

} // namespace vx::reports
