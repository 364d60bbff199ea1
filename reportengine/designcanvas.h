#pragma once

#include "template.h"

#include <QWidget>

namespace vx::reportengine {

class DesignerWindow;

// The page of the designer: each band to scale under a caption strip, its
// objects drawn as they print (expressions shown as written). Objects are
// selected, moved and resized with the mouse or the arrow keys (Shift sizes,
// Ctrl moves by a tenth of a millimetre); a band's lower edge sets its height.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    DesignCanvas(DesignerWindow& owner, Report& doc, QWidget* parent = nullptr);

    int selectedBand() const { return band_; }
    int selectedObject() const { return object_; }
    void select(int band, int object);
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    void relayout();

    // Geometry on the canvas, in pixels.
    QRectF bandArea(int band) const;
    QRectF objectArea(int band, int object) const;
    double pxPerMm() const;

    // The arrow keys' work: moves (or sizes) the selected object by mm.
    void nudge(double dx, double dy, bool resize);

signals:
    void selectionChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    enum class Drag { None, Move, Resize, BandHeight };
    static constexpr int kMargin = 20;
    static constexpr int kCaption = 18;
    double bandTop(int band) const;  // top of the band's area (under its caption)
    void validateSelection();

    DesignerWindow& owner_;
    Report& doc_;
    double zoom_ = 1.0;
    int band_ = -1;
    int object_ = -1;
    Drag drag_ = Drag::None;
    bool dragStarted_ = false;
    int dragSerial_ = 0;
    QPointF pressPos_;
    QRectF startRect_;
    double startHeight_ = 0;
};

} // namespace vx::reportengine
