/*
 * Draws prepared pages and their items onto a QPainter, and measures text for layout. Positions
 * and sizes are in millimetres and are scaled by a pixels-per-millimetre factor k into device
 * pixels, so one routine serves any device whose scale is known. Text height is measured against a
 * fixed 600 dpi image. The font for that comes from itemFont, unhinted and unshaped, and drawItem
 * uses the same font, so measured heights and drawn wrapping stay close. Barcodes are encoded by
 * zint as vectors and scaled into the item's rectangle.
 */
#include "render.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <zint.h>

namespace vx::reportengine {

namespace {

// Text is measured on an image of this resolution; printing and preview use
// the same font sizes, so wrapping agrees to well under a line.
constexpr double kMeasureDpi = 600;

// Built once, on first use. Only its resolution matters, set in dots per metre (600 / 0.0254 ≈
// 23622), so metrics taken on it come out in 600 dpi pixels.
const QImage& measureDevice()
{
    static const QImage img = [] {
        QImage i(8, 8, QImage::Format_ARGB32);
        const int dpm = int(kMeasureDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return img;
}

struct Symbology {
    const char* name;
    int id;
};
// Names offered to the user, paired with their zint symbology ids; barcodeTypes lists them in this
// order.
const Symbology kSymbologies[] = {
    {"Code128", BARCODE_CODE128}, {"Code39", BARCODE_CODE39}, {"EAN13", BARCODE_EANX},
    {"QR", BARCODE_QRCODE},       {"DataMatrix", BARCODE_DATAMATRIX}, {"PDF417", BARCODE_PDF417},
};

int textFlags(quint32 align, bool wrap)
{
    // Combines the stored alignment bits with word wrap into one flags value for drawText and
    // boundingRect.
    return int(align) | (wrap ? Qt::TextWordWrap : 0);
}

} // namespace

QStringList barcodeTypes()
{
    QStringList l;
    for (const auto& s : kSymbologies) l << QLatin1String(s.name);
    return l;
}

QFont itemFont(const QString& family, double pointSize, int style)
{
    QFont f(family);
    // A size of zero or less falls back to 10 points. Style bits are 1 bold, 2 italic and 4
    // underline.
    f.setPointSizeF(pointSize > 0 ? pointSize : 10);
    f.setBold(style & 1);
    f.setItalic(style & 2);
    f.setUnderline(style & 4);
    // Without hinting, glyph outlines are not snapped to the device's pixel grid, so widths scale
    // evenly between the 600 dpi measure and the screen.
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "fi" stays two letters, so that text found or copied from a
    // PDF reads as it was written.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

double measureTextHeight(const QFont& font, double widthMm, const QString& text, bool wrap)
{
    const double pxPerMm = kMeasureDpi / 25.4;
    // Inner width in measure pixels, at least 1. For example, a 50 mm box gives (50 − 1.2) × 23.62
    // ≈ 1153 px.
    const double w = std::max(1.0, (widthMm - 2 * kTextPadX) * pxPerMm);
    QFontMetricsF fm(font, &measureDevice());
    // A box 1e7 px tall leaves the height unbounded. Empty text is measured as a space, so an
    // empty field still takes one line.
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e7), textFlags(Qt::AlignLeft | Qt::AlignTop, wrap),
                                     text.isEmpty() ? QStringLiteral(" ") : text);
    // Converts back to millimetres and adds the top and bottom padding.
    return r.height() / pxPerMm + 2 * kTextPadY;
}

bool drawBarcode(QPainter& p, const QRectF& r, const QString& type, const QString& data, QString* error)
{
    // Unknown type names fall back to Code128.
    int symbology = BARCODE_CODE128;
    for (const auto& s : kSymbologies)
        if (type.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) symbology = s.id;
    zint_symbol* sym = ZBarcode_Create();
    sym->symbology = symbology;
    sym->input_mode = UNICODE_MODE;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                     int(bytes.size()), 0);
    // zint codes below ZINT_ERROR are warnings and the barcode still draws. Errors, or no vector
    // output, return false with zint's message.
    if (rc >= ZINT_ERROR || !sym->vector) {
        if (error) *error = QString::fromUtf8(sym->errtxt);
        ZBarcode_Delete(sym);
        return false;
    }
    const zint_vector* v = sym->vector;
    // The symbol is stretched to fill r on each axis separately; the max with 1 guards against a
    // zero-sized vector.
    const double sx = r.width() / std::max(1.0f, v->width);
    const double sy = r.height() / std::max(1.0f, v->height);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (const zint_vector_rect* rc2 = v->rectangles; rc2; rc2 = rc2->next)
        p.drawRect(QRectF(r.x() + rc2->x * sx, r.y() + rc2->y * sy, rc2->width * sx, rc2->height * sy));
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        QFont f(QStringLiteral("Arial"));
        // The caption font scales with the vertical factor and never goes below 1 px.
        f.setPixelSize(std::max(1, int(s->fsize * sy)));
        p.setFont(f);
        p.setPen(Qt::black);
        const QString t = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        const double cx = r.x() + s->x * sx, by = r.y() + s->y * sy;
        const double w = QFontMetricsF(f, p.device()).horizontalAdvance(t);
        // halign 1 puts the text's left edge at x and 2 its right edge; any other value centres
        // it.
        const double x = s->halign == 1 ? cx : s->halign == 2 ? cx - w : cx - w / 2;
        p.drawText(QPointF(x, by), t);
    }
    p.restore();
    // The symbol is freed on both the failure path and the success path.
    ZBarcode_Delete(sym);
    return true;
}

void drawItem(QPainter& p, const PageItem& it, const QString& text, double k, QPointF o)
{
    // Converts the item's rectangle from millimetres to device pixels: origin plus position × k.
    const QRectF r(o.x() + it.rect.x() * k, o.y() + it.rect.y() * k, it.rect.width() * k, it.rect.height() * k);
    const QColor color = QColor::fromRgba(it.color);
    // Transparent fills are skipped, and lines never get a fill.
    if (qAlpha(it.fill) != 0 && it.kind != PageItem::Line)
        p.fillRect(r, QColor::fromRgba(it.fill));
    // The pen width scales with k but stays at least 0.1 px, so thin frames remain visible.
    QPen pen(color, std::max(0.1, it.frameWidth * k));
    pen.setCapStyle(Qt::SquareCap);
    switch (it.kind) {
    case PageItem::Text: {
        p.setFont(itemFont(it.font, it.fontSize, it.style));
        p.setPen(color);
        const QRectF inner = r.adjusted(kTextPadX * k, kTextPadY * k, -kTextPadX * k, -kTextPadY * k);
        p.drawText(inner, textFlags(it.align, it.wrap), text);
        break;
    }
    case PageItem::Line:
        p.setPen(pen);
        // A line runs from corner to corner of its rect, so a zero-height rect gives a horizontal
        // line.
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case PageItem::Rect:
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        break;
    case PageItem::Image: {
        QImage img = QImage::fromData(it.image);
        if (!img.isNull()) {
            // Scaled to fit while keeping its aspect ratio, anchored at the top-left; image data
            // that does not decode draws nothing.
            const QSizeF s = QSizeF(img.size()).scaled(r.size(), Qt::KeepAspectRatio);
            p.drawImage(QRectF(r.topLeft(), s), img);
        }
        break;
    }
    case PageItem::CheckBox: {
        // Uses a square of the shorter side at the top-left; a checked box gets a cross inset by
        // 20% of the side.
        const double side = std::min(r.width(), r.height());
        const QRectF box(r.x(), r.y(), side, side);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        if (it.checked) {
            const QRectF in = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomLeft());
        }
        break;
    }
    case PageItem::Barcode:
        // A value that cannot be encoded draws a red box with the text, instead of failing the
        // page.
        if (!drawBarcode(p, r, it.barcodeType, text)) {
            p.setPen(Qt::red);
            p.drawRect(r);
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Código inválido: ") + text);
        }
        break;
    }
    // Frame bits are 1 left, 2 top, 4 right and 8 bottom. Lines and rectangles draw their own
    // outline and are skipped.
    if (it.frame && it.kind != PageItem::Line && it.kind != PageItem::Rect) {
        p.setPen(pen);
        if (it.frame & 1) p.drawLine(r.topLeft(), r.bottomLeft());
        if (it.frame & 2) p.drawLine(r.topLeft(), r.topRight());
        if (it.frame & 4) p.drawLine(r.topRight(), r.bottomRight());
        if (it.frame & 8) p.drawLine(r.bottomLeft(), r.bottomRight());
    }
}

void drawPage(QPainter& p, const PreparedPage& page, const PreparedReport& report, double k, QPointF origin,
              const QString& highlight)
{
    // Painter state is restored at the end, so the render hints do not leak to the caller.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PageItem& it : page.items) {
        // Each item's text is resolved once and used both for the highlight test and for drawing.
        const QString text = report.resolve(it.text);
        if (!highlight.isEmpty() && it.kind == PageItem::Text && text.contains(highlight, Qt::CaseInsensitive)) {
            const QRectF r(origin.x() + it.rect.x() * k, origin.y() + it.rect.y() * k, it.rect.width() * k,
                           it.rect.height() * k);
            // The translucent yellow goes down before the item, so the text draws over it. Items
            // are painted in list order, with later ones on top.
            p.fillRect(r, QColor(255, 230, 0, 120));
        }
        drawItem(p, it, text, k, origin);
    }
    p.restore();
}

} // namespace vx::reportengine
