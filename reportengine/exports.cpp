/*
 * Turns a prepared report into files in several formats, with exportReport choosing the writer for
 * each format. PDF and JPEG paint each page through drawPage, while HTML and XML walk every page
 * item and write its geometry in millimetres. CSV, simple text, Excel and reportRows share
 * forEachRow, which groups text items into rows and orders the cells within each row. plainText
 * lays texts onto a character grid for matrix printers. Text outputs go through writeText, and
 * each writer returns false with a message in the error string when it fails.
 */
#include "exports.h"

#include "expression.h"
#include "prepared.h"
#include "render.h"
#include "template.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamWriter>
#include <algorithm>
#include <map>
#include <xlsxwriter.h>

namespace vx::reportengine {

namespace {

// 10 columns per inch gives 2.54 mm per character, and 6 lines per inch gives about 4.233 mm per
// line.
constexpr double kCharWidthMm = 25.4 / 10;  // simple text keeps pica columns
constexpr double kLineHeightMm = 25.4 / 6;

// Only text items that are not marked repeated and do not belong to a page footer count as row
// data; lines, frames, images, checkboxes and barcodes are left out.
bool rowBand(const PageItem& it)
{
    const auto k = BandKind(it.band);
    return it.kind == PageItem::Text && !it.repeated && k != BandKind::PageFooter;
}

// The resolved text, the raw value (Excel uses it to write numbers) and the top-left position in
// mm, which orders the cells in a row.
struct Cell {
    QString text;
    QVariant value;
    double x = 0;
    double y = 0;
};

// Works page by page: qualifying items are grouped by their row id, and the std::map hands the
// rows back in ascending id order. The map is rebuilt for each page, so equal ids on two pages
// still give two separate calls to f.
template <typename F>
void forEachRow(const PreparedReport& r, F&& f)
{
    for (int p = 0; p < r.pageCount(); ++p) {
        const auto page = r.page(p);
        std::map<qint32, std::vector<Cell>> rows;
        for (const PageItem& it : page->items)
            if (rowBand(it)) rows[it.row].push_back({r.resolve(it.text), it.value, it.rect.x(), it.rect.y()});
        for (auto& [id, cells] : rows) {
            // Cells more than 2 mm apart vertically are ordered top to bottom, and closer cells
            // left to right. For example, a cell at y=10, x=50 and one at y=11, x=5 differ by 1
            // mm, so the one at x=5 comes first.
            std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
                return std::abs(a.y - b.y) > 2 ? a.y < b.y : a.x < b.x;
            });
            f(cells);
        }
    }
}

// QSaveFile replaces the target only on commit, so a failed open, a short write or a failed commit
// leaves any existing file untouched. error must not be null.
bool writeText(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    return true;
}

// Quotes a field only when it holds the ';' separator, a quote or a newline, and doubles the
// quotes inside it. For example, a"b becomes "a""b".
QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(';')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString t = s;
    return QLatin1Char('"') + t.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// At 600 dpi with zero margins, drawPage is scaled by 600/25.4, about 23.62 device units per mm,
// so item positions map straight onto the paper.
bool exportPdf(const PreparedReport& r, const QString& path, QString* error)
{
    QPdfWriter w(path);
    w.setResolution(600);
    w.setCreator(QStringLiteral("Vexaro"));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    for (int i = 0; i < r.pageCount(); ++i) {
        const auto page = r.page(i);
        const QPageSize size(page->size, QPageSize::Millimeter);
        // The size is set before the painter begins the first page, and before newPage on later
        // pages, so pages of different sizes each keep their own size.
        if (i == 0) {
            w.setPageSize(size);
            if (!p.begin(&w)) {
                *error = QStringLiteral("no se pudo escribir el archivo");
                return false;
            }
        } else {
            w.setPageSize(size);
            w.newPage();
        }
        drawPage(p, *page, r, w.resolution() / 25.4);
    }
    // With no pages, the painter is still begun so that the writer creates a document.
    if (r.pageCount() == 0) {
        if (!p.begin(&w)) {
            *error = QStringLiteral("no se pudo escribir el archivo");
            return false;
        }
    }
    p.end();
    // Success is judged only by the file existing after the painter has ended.
    if (!QFileInfo::exists(path)) {
        *error = QStringLiteral("no se pudo escribir el archivo");
        return false;
    }
    return true;
}

// At 150 dpi the scale is about 5.906 px per mm, so a 210 mm wide page gives int(1240.2+0.5) =
// 1240 px. A single page keeps the given name, and several pages become name_1.jpg, name_2.jpg and
// so on. The loop stops at the first failed save, and pages saved before it stay on disk.
bool exportJpeg(const PreparedReport& r, const QString& path, QString* error)
{
    const double dpi = 150;
    const double k = dpi / 25.4;
    const QFileInfo fi(path);
    for (int i = 0; i < r.pageCount(); ++i) {
        const auto page = r.page(i);
        QImage img(int(page->size.width() * k + 0.5), int(page->size.height() * k + 0.5), QImage::Format_RGB32);
        img.setDotsPerMeterX(int(dpi / 0.0254));
        img.setDotsPerMeterY(int(dpi / 0.0254));
        img.fill(Qt::white);
        QPainter p(&img);
        drawPage(p, *page, r, k);
        p.end();
        const QString name = r.pageCount() == 1
            ? path
            : fi.path() + QLatin1Char('/') + fi.completeBaseName() + QStringLiteral("_%1.").arg(i + 1) + fi.suffix();
        if (!img.save(name, "JPEG", 90)) {
            *error = QStringLiteral("no se pudo escribir %1").arg(name);
            return false;
        }
    }
    return true;
}

// Escapes HTML first, so the <br> tags added for newlines are not escaped themselves.
QString htmlEscape(const QString& s)
{
    return s.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Each page becomes a relatively positioned white div sized in mm, and each item becomes an
// absolutely positioned div inside it, with positions and sizes given to two decimals.
bool exportHtml(const PreparedReport& r, const QString& path, QString* error)
{
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Reporte</title>\n<style>"
                        "body{background:#888;margin:0;padding:8mm}"
                        ".p{position:relative;background:#fff;margin:0 auto 8mm auto;overflow:hidden}"
                        ".p div{position:absolute;box-sizing:border-box;overflow:hidden;white-space:pre-wrap;"
                        "padding:0.3mm 0.6mm}</style></head><body>\n");
    for (int i = 0; i < r.pageCount(); ++i) {
        const auto page = r.page(i);
        h += QStringLiteral("<div class=\"p\" style=\"width:%1mm;height:%2mm\">\n")
                 .arg(page->size.width()).arg(page->size.height());
        for (const PageItem& it : page->items) {
            const QRectF& g = it.rect;
            QString style = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
                                .arg(g.x(), 0, 'f', 2).arg(g.y(), 0, 'f', 2).arg(g.width(), 0, 'f', 2).arg(g.height(), 0, 'f', 2);
            const QString border = QStringLiteral("%1mm solid %2").arg(it.frameWidth).arg(QColor::fromRgba(it.color).name());
            // A line less than 0.01 mm high is drawn as a top border, and any other line as a left
            // border.
            if (it.kind == PageItem::Line) {
                style += (g.height() < 0.01 ? QStringLiteral("border-top:") : QStringLiteral("border-left:")) + border + QLatin1Char(';');
                h += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                continue;
            }
            // Rect items get a full border. Frame bits 1, 2, 4 and 8 add the left, top, right and
            // bottom sides. A fill is written only when its alpha is not zero.
            if (it.kind == PageItem::Rect) style += QStringLiteral("border:") + border + QLatin1Char(';');
            if (it.frame & 1) style += QStringLiteral("border-left:") + border + QLatin1Char(';');
            if (it.frame & 2) style += QStringLiteral("border-top:") + border + QLatin1Char(';');
            if (it.frame & 4) style += QStringLiteral("border-right:") + border + QLatin1Char(';');
            if (it.frame & 8) style += QStringLiteral("border-bottom:") + border + QLatin1Char(';');
            if (qAlpha(it.fill)) style += QStringLiteral("background:%1;").arg(QColor::fromRgba(it.fill).name());
            QString body;
            if (it.kind == PageItem::Text || it.kind == PageItem::Barcode) {
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;").arg(it.font).arg(it.fontSize).arg(QColor::fromRgba(it.color).name());
                if (it.style & 1) style += QStringLiteral("font-weight:bold;");
                if (it.style & 2) style += QStringLiteral("font-style:italic;");
                if (it.style & 4) style += QStringLiteral("text-decoration:underline;");
                // Only horizontal centre and right alignment are turned into CSS; everything else
                // falls back to the default left alignment.
                if (it.align & Qt::AlignHCenter) style += QStringLiteral("text-align:center;");
                else if (it.align & Qt::AlignRight) style += QStringLiteral("text-align:right;");
                body = htmlEscape(r.resolve(it.text));
            } else if (it.kind == PageItem::CheckBox) {
                // Checkboxes use the HTML entities for a ballot box with and without an X. Image
                // bytes are embedded as a base64 data URI declared as PNG.
                body = it.checked ? QStringLiteral("&#9746;") : QStringLiteral("&#9744;");
            } else if (it.kind == PageItem::Image) {
                body = QStringLiteral("<img style=\"max-width:100%;max-height:100%\" src=\"data:image/png;base64,%1\">")
                           .arg(QString::fromLatin1(it.image.toBase64()));
            }
            h += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, body);
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    return writeText(path, h.toUtf8(), error);
}

// The XML is built in memory and written through writeText. The names table is indexed by the item
// kind, so its order must follow the PageItem kind values. Text and barcode items carry their
// resolved text as element content.
bool exportXml(const PreparedReport& r, const QString& path, QString* error)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("preparedReport"));
    w.writeAttribute(QStringLiteral("pages"), QString::number(r.pageCount()));
    for (int i = 0; i < r.pageCount(); ++i) {
        const auto page = r.page(i);
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("number"), QString::number(i + 1));
        w.writeAttribute(QStringLiteral("width"), QString::number(page->size.width()));
        w.writeAttribute(QStringLiteral("height"), QString::number(page->size.height()));
        for (const PageItem& it : page->items) {
            static const char* names[] = {"text", "line", "rect", "image", "checkbox", "barcode"};
            w.writeStartElement(QLatin1String(names[it.kind]));
            w.writeAttribute(QStringLiteral("band"), bandKindName(BandKind(it.band)));
            w.writeAttribute(QStringLiteral("x"), QString::number(it.rect.x(), 'f', 2));
            w.writeAttribute(QStringLiteral("y"), QString::number(it.rect.y(), 'f', 2));
            w.writeAttribute(QStringLiteral("w"), QString::number(it.rect.width(), 'f', 2));
            w.writeAttribute(QStringLiteral("h"), QString::number(it.rect.height(), 'f', 2));
            if (it.kind == PageItem::CheckBox)
                w.writeAttribute(QStringLiteral("checked"), it.checked ? QStringLiteral("true") : QStringLiteral("false"));
            if (it.kind == PageItem::Text || it.kind == PageItem::Barcode)
                w.writeCharacters(r.resolve(it.text));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return writeText(path, out, error);
}

bool exportExcel(const PreparedReport& r, const QString& path, QString* error)
{
    // libxlsxwriter writes the whole file on close; write to a temporary name
    // first so that a failure does not leave half a workbook under the user's name.
    const QString tmp = path + QStringLiteral(".tmp");
    const QByteArray native = QFile::encodeName(tmp);
    lxw_workbook* wb = workbook_new(native.constData());
    if (!wb) {
        *error = QStringLiteral("no se pudo crear el libro");
        return false;
    }
    // All pages go onto one sheet, with one spreadsheet row per forEachRow row and the cells
    // placed left to right.
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Reporte");
    lxw_row_t row = 0;
    std::vector<int> widths;
    forEachRow(r, [&](const std::vector<Cell>& cells) {
        lxw_col_t col = 0;
        for (const Cell& c : cells) {
            // Numeric values are written as numbers so the spreadsheet can calculate with them;
            // anything else is written as a UTF-8 string.
            if (isNumeric(c.value))
                worksheet_write_number(ws, row, col, c.value.toDouble(), nullptr);
            else
                worksheet_write_string(ws, row, col, c.text.toUtf8().constData(), nullptr);
            // Column widths start at 8 and grow to the text length plus 2, capped at 60. A
            // 70-character text gives 60, and a 3-character text leaves the width at 8.
            if (widths.size() <= col) widths.resize(col + 1, 8);
            widths[col] = std::max(widths[col], std::min(60, int(c.text.size()) + 2));
            ++col;
        }
        ++row;
    });
    for (std::size_t c = 0; c < widths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        QFile::remove(tmp);
        *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    // The old file is removed first because QFile::rename does not overwrite an existing target.
    QFile::remove(path);
    if (!QFile::rename(tmp, path)) {
        QFile::remove(tmp);
        *error = QStringLiteral("no se pudo escribir el archivo");
        return false;
    }
    return true;
}

} // namespace


// A static table built once on first call, pairing each format with a label and a file extension
// in the listed order.
const std::vector<ExportFilter>& exportFilters()
{
    static const std::vector<ExportFilter> f{
        {ExportFormat::Pdf, QStringLiteral("Documento PDF"), QStringLiteral("pdf")},
        {ExportFormat::Csv, QStringLiteral("CSV (separado por \";\")"), QStringLiteral("csv")},
        {ExportFormat::SimpleText, QStringLiteral("Texto simple"), QStringLiteral("txt")},
        {ExportFormat::PlainText, QStringLiteral("Texto plano (impresora de matriz)"), QStringLiteral("prn")},
        {ExportFormat::Jpeg, QStringLiteral("Imagen JPEG"), QStringLiteral("jpg")},
        {ExportFormat::Html, QStringLiteral("Página HTML"), QStringLiteral("html")},
        {ExportFormat::Xml, QStringLiteral("Documento XML"), QStringLiteral("xml")},
        {ExportFormat::Excel, QStringLiteral("Libro de Excel"), QStringLiteral("xlsx")},
    };
    return f;
}

// Yields the same rows as the CSV export, but as raw texts with no quoting.
std::vector<QStringList> reportRows(const PreparedReport& report)
{
    std::vector<QStringList> rows;
    forEachRow(report, [&](const std::vector<Cell>& cells) {
        QStringList l;
        for (const Cell& c : cells) l << c.text;
        rows.push_back(l);
    });
    return rows;
}

// For each page, the character pitch comes from the smallest font among the non-blank texts. Up to
// 8.5 pt gives 17 cpi, up to 9.5 pt gives 12, and larger gives 10. A page with no texts keeps
// smallest at 100 and uses 10 cpi. For example, 210 mm at 17 cpi is 210/1.494, or 140 columns.
QString plainText(const PreparedReport& r)
{
    QString out;
    for (int p = 0; p < r.pageCount(); ++p) {
        const auto page = r.page(p);
        // Condensed print (17 characters per inch) for small type, elite (12) or pica (10) otherwise.
        double smallest = 100;
        std::vector<const PageItem*> texts;
        for (const PageItem& it : page->items) {
            if (it.kind != PageItem::Text || r.resolve(it.text).trimmed().isEmpty()) continue;
            texts.push_back(&it);
            smallest = std::min(smallest, double(it.fontSize));
        }
        const double cpi = smallest <= 8.5 ? 17 : smallest <= 9.5 ? 12 : 10;
        const double charW = 25.4 / cpi;
        const int width = int(page->size.width() / charW);
        // The stable sort keeps texts at the same height in their original item order.
        std::stable_sort(texts.begin(), texts.end(), [](const PageItem* a, const PageItem* b) {
            return a->rect.y() < b->rect.y();
        });
        // One line per row of texts: rows closer than a line and a half follow each
        // other; larger gaps keep their blank lines.
        std::vector<QString> grid;
        double rowY = -1e9;
        int rowLine = -1;
        int nextFree = 0;
        for (const PageItem* it : texts) {
            if (std::abs(it->rect.y() - rowY) > 1.0) {
                const double gap = (it->rect.y() - rowY) / kLineHeightMm;
                int line = rowLine < 0 ? int(it->rect.y() / kLineHeightMm + 0.5)
                                       : rowLine + (gap < 1.5 ? 1 : int(gap + 0.5));
                line = std::max(line, nextFree);
                rowY = it->rect.y();
                rowLine = line;
            }
            const QStringList textLines = r.resolve(it->text).split(QLatin1Char('\n'));
            // A blank column between neighbours, so that cells never run together.
            const int cols = std::max(1, int(it->rect.width() / charW) - 1);
            int line = rowLine;
            for (const QString& tl : textLines) {
                // The grid grows as needed with blank lines as wide as the page.
                if (int(grid.size()) <= line) grid.resize(std::size_t(line) + 1, QString(width, QLatin1Char(' ')));
                const QString t = tl.left(cols);
                // The column is the rounded x position. Right or centred texts shift by the free
                // space left after cutting the text to cols, and characters falling before column
                // 0 or beyond the page width are dropped.
                int col = int(it->rect.x() / charW + 0.5);
                if (it->align & Qt::AlignRight) col += cols - int(t.size());
                else if (it->align & Qt::AlignHCenter) col += (cols - int(t.size())) / 2;
                for (int i = 0; i < t.size() && col + i < width; ++i)
                    if (col + i >= 0) grid[std::size_t(line)][col + i] = t[i];
                ++line;
            }
            nextFree = std::max(nextFree, line);
        }
        // Trailing spaces are trimmed, lines end in CRLF, and a form feed closes each page.
        for (const QString& l : grid) {
            QString t = l;
            while (t.endsWith(QLatin1Char(' '))) t.chop(1);
            out += t + QStringLiteral("\r\n");
        }
        out += QLatin1Char('\f');
    }
    return out;
}

// An unknown format falls through to return false without setting error.
bool exportReport(const PreparedReport& report, ExportFormat format, const QString& path, QString* error)
{
    switch (format) {
    case ExportFormat::Pdf:
        return exportPdf(report, path, error);
    case ExportFormat::Jpeg:
        return exportJpeg(report, path, error);
    case ExportFormat::Html:
        return exportHtml(report, path, error);
    case ExportFormat::Xml:
        return exportXml(report, path, error);
    case ExportFormat::Excel:
        return exportExcel(report, path, error);
    case ExportFormat::PlainText:
        // Plain text is encoded in the local 8-bit encoding, not UTF-8.
        return writeText(path, plainText(report).toLocal8Bit(), error);
    case ExportFormat::Csv: {
        QString out;
        forEachRow(report, [&](const std::vector<Cell>& cells) {
            QStringList l;
            // Fields are joined with ';' and each row ends in CRLF.
            for (const Cell& c : cells) l << csvField(c.text);
            out += l.join(QLatin1Char(';')) + QStringLiteral("\r\n");
        });
        // With the mark, spreadsheets read the accents right.
        return writeText(path, "\xEF\xBB\xBF" + out.toUtf8(), error);
    }
    case ExportFormat::SimpleText: {
        QString out;
        forEachRow(report, [&](const std::vector<Cell>& cells) {
            QString line;
            for (const Cell& c : cells) {
                // Each cell starts at its x position at 10 columns per inch, padded with spaces.
                // When the line has already reached that column, a single space separates the
                // cells. For example, "Total" at x=0 followed by a cell at x=25.4 (column 10) gets
                // 5 spaces of padding.
                const int col = int(c.x / kCharWidthMm + 0.5);
                if (line.size() < col) line += QString(col - line.size(), QLatin1Char(' '));
                else if (!line.isEmpty()) line += QLatin1Char(' ');
                // Newlines inside a cell become spaces so that each row stays on one output line.
                line += QString(c.text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            }
            out += line + QLatin1Char('\n');
        });
        return writeText(path, out.toUtf8(), error);
    }
    }
    return false;
}

} // namespace vx::reportengine
