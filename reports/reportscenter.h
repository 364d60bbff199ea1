#pragma once

#include <QDialog>

namespace vx::data {
struct Session;
}

namespace vx::reports {

class TfmReportes : public QDialog {
    Q_OBJECT
public:
    explicit TfmReportes(vx::data::Session& session, QWidget* parent = nullptr);

private:
    vx::data::Session& session_;
};

} // namespace vx::reports
