#pragma once

#include <QByteArray>
#include <QRectF>
#include <QRgb>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <list>
#include <memory>
#include <vector>

class QFile;

namespace vx::reportengine {

// One thing drawn on a prepared page, in millimetres from the page's corner.
struct PageItem {
    enum Kind : quint8 { Text, Line, Rect, Image, CheckBox, Barcode };
    Kind kind = Text;
    QRectF rect;
    QString text;            // Text: final text; Barcode: the data encoded
    QVariant value;          // a text that is one expression keeps its raw value for spreadsheets
    QString font;
    float fontSize = 10;
    quint8 style = 0;        // 1 bold, 2 italic, 4 underline
    quint32 align = 0;
    quint8 frame = 0;
    float frameWidth = 0.2f;
    QRgb color = 0xff000000;
    QRgb fill = 0;           // alpha 0: none
    bool wrap = true;
    bool checked = false;
    QByteArray image;
    QString barcodeType;
    // Which printed band it came from: exports that rebuild rows (CSV, Excel,
    // simple text) put one band per row and leave out page footers and headers
    // printed again on a new page.
    qint32 row = 0;
    quint8 band = 0;         // BandKind
    bool repeated = false;
};

struct PreparedPage {
    QSizeF size;             // mm
    std::vector<PageItem> items;
};

struct OutlineEntry {
    QString text;
    int page = 0;            // 0-based
    double y = 0;            // mm
};

// The pages of a prepared report. Pages go to a temporary file as they are
// laid out and come back on demand through a small cache, so that a report of
// thousands of pages does not keep every page's drawing in memory.
class PreparedReport {
public:
    PreparedReport();
    ~PreparedReport();
    PreparedReport(const PreparedReport&) = delete;
    PreparedReport& operator=(const PreparedReport&) = delete;

    void clear();
    void addPage(const PreparedPage& page);
    int pageCount() const { return int(offsets_.size()); }
    std::shared_ptr<const PreparedPage> page(int index) const;

    // The total page count is known only at the end: texts carry a mark in its place.
    static QString totalPagesMark();
    QString resolve(const QString& text) const;

    std::vector<OutlineEntry>& outline() { return outline_; }
    const std::vector<OutlineEntry>& outline() const { return outline_; }

    // The preview's "Guardar" and "Abrir": every page in one file.
    bool save(const QString& path, QString* error) const;
    bool load(const QString& path, QString* error);

    qint64 storedBytes() const;
    int cachedPages() const { return int(cache_.size()); }
    static constexpr int kCachePages = 6;

private:
    void openStore();

    std::unique_ptr<QFile> store_;
    std::vector<qint64> offsets_;
    std::vector<OutlineEntry> outline_;
    mutable std::list<std::pair<int, std::shared_ptr<const PreparedPage>>> cache_;
};

} // namespace vx::reportengine
