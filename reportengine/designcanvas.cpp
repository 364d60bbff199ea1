/*
 * Draws a report template to scale and turns mouse and key input into edits of it. Positions come
 * from the page setup and the zoom. Each band sits under a caption strip of fixed pixel height,
 * the bands stack in document order, and objects are placed in millimetres inside their band.
 * Every edit goes through the owning window: aboutToChange runs before the first change so an undo
 * snapshot exists, and changed runs afterwards. The selection is a band index plus an object
 * index, where -1 means none, and each relayout checks it against the document.
 */
#include "designcanvas.h"

#include "designer.h"
#include "prepared.h"
#include "render.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace vx::reportengine {

namespace {

// Grid for mouse dragging, in millimetres. Arrow-key nudges do not use it.
constexpr double kSnap = 0.5;  // mm

// Rounds to the nearest multiple of kSnap. For 12.3, 24.6 steps round to 25, giving 12.5. For
// 12.2, 24.4 steps round to 24, giving 12.0.
double snap(double v)
{
    return std::round(v / kSnap) * kSnap;
}

// Builds the item that drawItem paints for an object at design time. Its rect starts at the
// origin, so the caller adds the band offset. Text is copied as written and is not evaluated.
// Check boxes show ticked, barcodes get fixed sample digits, and a cross table becomes a fully
// framed text naming its dataset and fields.
PageItem sampleItem(const ReportObject& o)
{
    PageItem it;
    it.rect = QRectF(0, 0, o.rect.width(), o.rect.height());
    it.text = o.text;
    it.font = o.fontFamily;
    it.fontSize = float(o.fontSize);
    // Style bits combine as 1 bold, 2 italic and 4 underline, so bold with underline gives 5.
    it.style = quint8((o.bold ? 1 : 0) | (o.italic ? 2 : 0) | (o.underline ? 4 : 0));
    it.align = quint32(o.align);
    it.frame = quint8(o.frame);
    it.frameWidth = float(o.frameWidth);
    it.color = o.color.rgba();
    // An invalid fill colour becomes 0, which is a fully transparent QRgb.
    it.fill = o.fill.isValid() ? o.fill.rgba() : 0;
    it.wrap = o.wordWrap;
    it.image = o.image;
    it.barcodeType = o.barcodeType;
    switch (o.kind) {
    case ObjectKind::Text: it.kind = PageItem::Text; break;
    case ObjectKind::Line: it.kind = PageItem::Line; break;
    case ObjectKind::Rect: it.kind = PageItem::Rect; break;
    case ObjectKind::Image: it.kind = PageItem::Image; break;
    case ObjectKind::CheckBox: it.kind = PageItem::CheckBox; it.checked = true; break;
    case ObjectKind::Barcode: it.kind = PageItem::Barcode; it.text = QStringLiteral("12345678"); break;
    case ObjectKind::CrossTab:
        it.kind = PageItem::Text;
        it.text = QStringLiteral("Tabla cruzada de %1\nfilas: %2, columnas: %3, valor: %4")
                      .arg(o.text, o.rowField, o.columnField, o.valueField);
        it.frame = FrameAll;
        break;
    }
    return it;
}

} // namespace

DesignCanvas::DesignCanvas(DesignerWindow& owner, Report& doc, QWidget* parent)
    : QWidget(parent), owner_(owner), doc_(doc)
{
    setObjectName(QStringLiteral("dcPagina"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
    setPalette(pal);
    relayout();
}

// Pixels per millimetre at 96 pixels per inch (25.4 mm), scaled by zoom. This is about 3.78 at
// 100% and 7.56 at 200%.
double DesignCanvas::pxPerMm() const
{
    return zoom_ * 96.0 / 25.4;
}

void DesignCanvas::setZoom(double zoom)
{
    // Zoom is held between 25% and 400%. relayout then resizes the widget to the new scale.
    zoom_ = std::clamp(zoom, 0.25, 4.0);
    relayout();
}

// Walks the bands above this one, adding each caption strip and band height. Example at zoom 1
// with a 10 mm top margin and a 20 mm band 0: band 0 starts at 20 + 37.8 + 18 = 75.8 px, and band
// 1 at 57.8 + 18 + 75.6 + 18 = 169.4 px. An index past the end stops after the last band, which
// relayout uses to find the bottom of the content.
double DesignCanvas::bandTop(int band) const
{
    double y = kMargin + doc_.page.top * pxPerMm();
    for (int i = 0; i < band && i < int(doc_.bands.size()); ++i)
        y += kCaption + doc_.bands[std::size_t(i)].height * pxPerMm();
    return y + kCaption;
}

QRectF DesignCanvas::bandArea(int band) const
{
    const double k = pxPerMm();
    // at() throws std::out_of_range for an index outside the bands, so callers must pass validated
    // indexes.
    const Band& b = doc_.bands.at(std::size_t(band));
    return QRectF(kMargin + doc_.page.left * k, bandTop(band), doc_.page.printable().width() * k, b.height * k);
}

QRectF DesignCanvas::objectArea(int band, int object) const
{
    const double k = pxPerMm();
    const QRectF a = bandArea(band);
    const QRectF& r = doc_.bands.at(std::size_t(band)).objects.at(std::size_t(object)).rect;
    // A minimum of 3 px each way keeps zero-height lines and tiny objects visible and clickable.
    return QRectF(a.x() + r.x() * k, a.y() + r.y() * k, std::max(r.width() * k, 3.0), std::max(r.height() * k, 3.0));
}

void DesignCanvas::relayout()
{
    // Runs first so that painting and later lookups never index a band or object that an edit
    // removed.
    validateSelection();
    const double k = pxPerMm();
    // The height is the bottom of the last band plus the bottom margin. When the bands are taller
    // than the page, the canvas grows past the paper size.
    double h = bandTop(int(doc_.bands.size())) - kCaption + doc_.page.bottom * k;
    h = std::max(h, doc_.page.height * k);
    // A fixed size lets the enclosing scroll area show scroll bars. kMargin of grey surrounds the
    // paper on each side.
    setFixedSize(int(doc_.page.width * k) + 2 * kMargin, int(h) + 2 * kMargin);
    update();
}

void DesignCanvas::validateSelection()
{
    // A band index past the end clears the whole selection. An object index past the end leaves
    // just its band selected.
    if (band_ >= int(doc_.bands.size())) band_ = -1, object_ = -1;
    if (band_ >= 0 && object_ >= int(doc_.bands[std::size_t(band_)].objects.size())) object_ = -1;
}

void DesignCanvas::select(int band, int object)
{
    band_ = band;
    object_ = object;
    validateSelection();
    update();
    // Emitted on every call, even when the selection is unchanged, so listeners always refresh
    // their panels.
    emit selectionChanged();
}

void DesignCanvas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const double k = pxPerMm();
    // The paper height follows the widget height, which relayout already grew to fit all bands.
    const double paperH = height() - 2 * kMargin;
    const QRectF paper(kMargin, kMargin, doc_.page.width * k, paperH);
    p.fillRect(paper, Qt::white);
    p.setPen(QPen(QColor(0xc0, 0xc0, 0xc0), 1, Qt::DotLine));
    // The dotted rectangle shows the printable area inside the margins.
    p.drawRect(paper.adjusted(doc_.page.left * k, doc_.page.top * k, -doc_.page.right * k, -doc_.page.bottom * k));
    QFont captionFont = font();
    captionFont.setPointSizeF(8);
    for (int b = 0; b < int(doc_.bands.size()); ++b) {
        const Band& band = doc_.bands[std::size_t(b)];
        const QRectF area = bandArea(b);
        const QRectF caption(area.x(), area.y() - kCaption, area.width(), kCaption);
        // The caption is highlighted only when the band itself is selected, not one of its
        // objects.
        p.fillRect(caption, b == band_ && object_ < 0 ? QColor(0xb4, 0xcd, 0xf0) : QColor(0xe4, 0xe4, 0xe4));
        p.setPen(Qt::black);
        p.setFont(captionFont);
        QString text = bandKindCaption(band.kind) + QStringLiteral(": ") + band.name;
        if (!band.dataset.isEmpty()) text += QStringLiteral("  [%1]").arg(band.dataset);
        if (!band.condition.isEmpty()) text += QStringLiteral("  (%1)").arg(band.condition);
        p.drawText(caption.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        p.setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 1, Qt::DashLine));
        p.drawLine(area.bottomLeft(), area.bottomRight());
        for (int o = 0; o < int(band.objects.size()); ++o) {
            const ReportObject& obj = band.objects[std::size_t(o)];
            PageItem it = sampleItem(obj);
            p.save();
            // Clips to the band with 1 px of slack, so objects that overhang their band are cut at
            // its edge. save/restore keeps the clip from reaching later drawing.
            p.setClipRect(area.adjusted(-1, -1, 1, 1));
            drawItem(p, it, it.text, k, QPointF(area.x() + obj.rect.x() * k, area.y() + obj.rect.y() * k));
            p.restore();
            // Frameless text would be invisible when empty, so it gets a faint dotted outline.
            if (obj.kind == ObjectKind::Text && obj.frame == FrameNone) {
                p.setPen(QPen(QColor(0xd0, 0xd0, 0xd0), 1, Qt::DotLine));
                p.setBrush(Qt::NoBrush);
                p.drawRect(objectArea(b, o));
            }
        }
    }
    if (band_ >= 0 && object_ >= 0) {
        const QRectF r = objectArea(band_, object_);
        p.setPen(QPen(QColor(0x20, 0x60, 0xd0), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        // Draws the resize handle as a 7 px square near the bottom-right corner. mousePressEvent
        // hit-tests a 10 px square centred on that corner.
        p.fillRect(QRectF(r.right() - 3, r.bottom() - 3, 7, 7), QColor(0x20, 0x60, 0xd0));
    }
}

// Hit-tests in priority order: first the selected object's resize handle, then for each band its
// lower edge (height drag), its objects from last to first so the one drawn on top wins, and its
// caption or area. A miss clears the selection. Only the drag start is recorded here, and nothing
// changes until mouseMoveEvent passes its threshold.
void DesignCanvas::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    const QPointF pos = e->position();
    pressPos_ = pos;
    dragStarted_ = false;
    drag_ = Drag::None;
    if (band_ >= 0 && object_ >= 0) {
        const QRectF r = objectArea(band_, object_);
        if (QRectF(r.right() - 5, r.bottom() - 5, 10, 10).contains(pos)) {
            drag_ = Drag::Resize;
            startRect_ = doc_.bands[std::size_t(band_)].objects[std::size_t(object_)].rect;
            return;
        }
    }
    for (int b = 0; b < int(doc_.bands.size()); ++b) {
        const QRectF area = bandArea(b);
        // The edge check runs before the band's own objects, so within 3 px of the lower edge the
        // band height drag wins over an object.
        if (std::abs(pos.y() - area.bottom()) <= 3 && pos.x() >= area.left() && pos.x() <= area.right()) {
            select(b, -1);
            drag_ = Drag::BandHeight;
            startHeight_ = doc_.bands[std::size_t(b)].height;
            return;
        }
        const auto& objects = doc_.bands[std::size_t(b)].objects;
        for (int o = int(objects.size()) - 1; o >= 0; --o) {
            if (objectArea(b, o).adjusted(-2, -2, 2, 2).contains(pos)) {
                select(b, o);
                drag_ = Drag::Move;
                startRect_ = objects[std::size_t(o)].rect;
                return;
            }
        }
        if (area.adjusted(0, -kCaption, 0, 0).contains(pos)) {
            select(b, -1);
            return;
        }
    }
    select(-1, -1);
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    // With no drag in progress, this only sets the hover cursor over any band's lower edge.
    if (drag_ == Drag::None) {
        bool edge = false;
        for (int b = 0; b < int(doc_.bands.size()) && !edge; ++b)
            edge = std::abs(pos.y() - bandArea(b).bottom()) <= 3;
        setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    if (!(e->buttons() & Qt::LeftButton))
        return;
    // The offset in millimetres is measured from the press point. Each new value is computed from
    // the start rect or start height, so snapping never accumulates error.
    const QPointF d = (pos - pressPos_) / pxPerMm();
    if (!dragStarted_) {
        // A 3 px threshold keeps a plain click from moving anything or creating an undo step.
        if ((pos - pressPos_).manhattanLength() < 3)
            return;
        // A new key per drag makes aboutToChange take one snapshot for the whole drag, while
        // consecutive drags stay separate undo steps.
        owner_.aboutToChange(QStringLiteral("arrastre%1").arg(++dragSerial_));
        dragStarted_ = true;
    }
    if (drag_ == Drag::BandHeight) {
        // Band height snaps to 0.5 mm and stays at least 2 mm.
        doc_.bands[std::size_t(band_)].height = std::max(2.0, snap(startHeight_ + d.y()));
        relayout();
    } else {
        QRectF& r = doc_.bands[std::size_t(band_)].objects[std::size_t(object_)].rect;
        if (drag_ == Drag::Move) {
            // Example at 100%: a start x of 10 mm dragged 20 px gives 10 + 5.29 = 15.29, which
            // snaps to 15.5. The position never goes below 0.
            r.moveTo(std::max(0.0, snap(startRect_.x() + d.x())), std::max(0.0, snap(startRect_.y() + d.y())));
        } else {
            const bool line = doc_.bands[std::size_t(band_)].objects[std::size_t(object_)].kind == ObjectKind::Line;
            // Lines may shrink to zero width or height so they can stay straight. Other objects
            // keep at least 1 mm.
            r.setWidth(std::max(line ? 0.0 : 1.0, snap(startRect_.width() + d.x())));
            r.setHeight(std::max(line ? 0.0 : 1.0, snap(startRect_.height() + d.y())));
        }
        update();
    }
    owner_.changed();
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent*)
{
    drag_ = Drag::None;
    if (dragStarted_) emit selectionChanged();  // the property panel shows the new place
    dragStarted_ = false;
}

// Unlike dragging, nudges are not snapped and clamp only at zero. The key is fixed per kind of
// nudge, so a run of arrow presses of one kind forms one undo step until another change key comes
// between them.
void DesignCanvas::nudge(double dx, double dy, bool resize)
{
    if (band_ < 0 || object_ < 0)
        return;
    owner_.aboutToChange(resize ? QStringLiteral("teclas-tamaño") : QStringLiteral("teclas-posición"));
    QRectF& r = doc_.bands[std::size_t(band_)].objects[std::size_t(object_)].rect;
    if (resize) {
        r.setWidth(std::max(0.0, r.width() + dx));
        r.setHeight(std::max(0.0, r.height() + dy));
    } else {
        r.moveTo(std::max(0.0, r.x() + dx), std::max(0.0, r.y() + dy));
    }
    update();
    owner_.changed();
    emit selectionChanged();
}

void DesignCanvas::keyPressEvent(QKeyEvent* e)
{
    // Ctrl gives 0.1 mm steps, and Shift switches from moving to sizing. Delete is handed to the
    // window, which removes the selected object or band.
    const double step = (e->modifiers() & Qt::ControlModifier) ? 0.1 : 1.0;
    const bool resize = e->modifiers() & Qt::ShiftModifier;
    switch (e->key()) {
    case Qt::Key_Left: nudge(-step, 0, resize); return;
    case Qt::Key_Right: nudge(step, 0, resize); return;
    case Qt::Key_Up: nudge(0, -step, resize); return;
    case Qt::Key_Down: nudge(0, step, resize); return;
    case Qt::Key_Delete: owner_.deleteSelection(); return;
    default: QWidget::keyPressEvent(e);
    }
}

} // namespace vx::reportengine
