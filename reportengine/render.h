#pragma once

#include "prepared.h"

#include <QFont>

class QPainter;

namespace vx::reportengine {

// Inner margin of a text in its box, mm.
constexpr double kTextPadX = 0.6;
constexpr double kTextPadY = 0.3;

QFont itemFont(const QString& family, double pointSize, int style);
// Height in mm that a text needs in a box `widthMm` wide, paddings included.
double measureTextHeight(const QFont& font, double widthMm, const QString& text, bool wrap);

// Draws one prepared page on a painter whose device has the given pixels per
// millimetre (the page's corner at `origin`, in device pixels).
void drawPage(QPainter& p, const PreparedPage& page, const PreparedReport& report, double pxPerMm,
              QPointF origin = {}, const QString& highlight = {});
void drawItem(QPainter& p, const PageItem& item, const QString& text, double pxPerMm, QPointF origin);

// A barcode of the given type into a rectangle (device pixels); false when the
// data cannot be encoded in that symbology, the reason in *error.
bool drawBarcode(QPainter& p, const QRectF& r, const QString& type, const QString& data, QString* error = nullptr);
QStringList barcodeTypes();

} // namespace vx::reportengine
