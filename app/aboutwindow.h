#pragma once

#include <QDialog>

namespace vx::app {

// TForm2: a picture without border; a click on it closes the window.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWebAddress = "https://www.vexaro.mx";

    explicit TForm2(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace vx::app
