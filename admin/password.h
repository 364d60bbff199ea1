#pragma once

#include <QDialog>

namespace vx::data {
struct Session;
}

namespace vx::admin {

class TfmContrasena : public QDialog {
    Q_OBJECT
public:
    explicit TfmContrasena(vx::data::Session& session, QWidget* parent = nullptr);

private:
    vx::data::Session& session_;
};

} // namespace vx::admin
