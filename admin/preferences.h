#pragma once

#include <QDialog>

namespace vx::data {
struct Session;
}

namespace vx::admin {

class TfmPreferencias : public QDialog {
    Q_OBJECT
public:
    explicit TfmPreferencias(vx::data::Session& session, QWidget* parent = nullptr);

private:
    vx::data::Session& session_;
};

} // namespace vx::admin
