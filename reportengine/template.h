#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <vector>

namespace vx::reportengine {

// A report template as the designer edits it and the preparer reads it.
// Every length is in millimetres; positions of objects are relative to their band.

enum class BandKind {
    ReportTitle,   // once, at the top of the first page
    PageHeader,    // at the top of every page
    DataHeader,    // before the rows of its data band (column titles), optionally reprinted on each page
    GroupHeader,   // when the group condition of its data band changes
    MasterData,    // once per row of its query (once when it has none)
    DetailData,    // once per row of its query, inside each row of its master band
    GroupFooter,   // after the last row of a group
    DataFooter,    // after the last row of its data band (totals)
    PageFooter,    // at the bottom of every page
    Summary,       // once, after everything else
};

enum class ObjectKind { Text, Line, Rect, Image, CheckBox, Barcode, CrossTab };

enum FrameSide : int { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportObject {
    ObjectKind kind = ObjectKind::Text;
    QString name;
    QRectF rect;          // mm, relative to the band
    // Text: literal text with [expressions]; CheckBox and Barcode: an expression;
    // Image: unused; CrossTab: the query it summarises.
    QString text;
    QString format;       // display format applied to every expression's value
    QString fontFamily = QStringLiteral("Arial");
    double fontSize = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    int frame = FrameNone;
    double frameWidth = 0.2;  // mm
    QColor color = Qt::black;
    QColor fill;              // invalid: transparent
    bool stretch = false;     // grows downwards with its text, and its band with it
    bool wordWrap = true;
    QByteArray image;         // PNG bytes
    QString barcodeType = QStringLiteral("Code128");
    // Cross-tab: rows, columns and the summed value, fields of the query in `text`.
    QString rowField;
    QString columnField;
    QString valueField;
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString name;
    double height = 10;
    QString dataset;      // data bands: the query they run over (empty: printed once)
    QString owner;        // headers and footers: the data band they belong to; detail: its master band
    QString condition;    // group header: the expression whose change starts a group
    QString outline;      // an expression that gives the band an entry in the preview's outline
    bool reprint = false;     // data and group headers: printed again at the top of each new page
    bool startNewPage = false;
    std::vector<ReportObject> objects;
};

struct QueryParam {
    QString name;
    QString expression;   // empty: a report variable or an outer row's field of the same name
};

struct QueryDef {
    QString name;
    QString sql;
    std::vector<QueryParam> params;
};

struct Variable {
    QString name;
    QVariant value;
    QString prompt;  // when set, the preview asks for the value first with this caption
};

struct PageSetup {
    double width = 210;   // as printed, after the orientation
    double height = 297;
    bool landscape = false;
    double left = 10, top = 10, right = 10, bottom = 10;
    QSizeF size() const { return {width, height}; }
    QRectF printable() const { return QRectF(left, top, width - left - right, height - top - bottom); }
};

struct Report {
    QString description;
    PageSetup page;
    std::vector<Variable> variables;
    std::vector<QueryDef> queries;
    std::vector<Band> bands;

    bool isEmpty() const { return bands.empty() && queries.empty() && variables.empty() && description.isEmpty(); }
    const QueryDef* query(const QString& name) const;
    const Band* band(const QString& name) const;
    Variable* variable(const QString& name);
    const Variable* variable(const QString& name) const;
};

// Names as written in the file and shown by the designer.
QString bandKindName(BandKind k);
bool bandKindFromName(const QString& s, BandKind* k);
QString bandKindCaption(BandKind k);  // Spanish, for the designer
QString objectKindName(ObjectKind k);
bool objectKindFromName(const QString& s, ObjectKind* k);
QString objectKindCaption(ObjectKind k);

// The file format: XML, one element per band, object, query and variable.
// Throws TemplateError with a readable reason when the text is not a template.
struct TemplateError {
    QString reason;
};
Report parseTemplate(const QByteArray& xml);
QByteArray writeTemplate(const Report& report);

} // namespace vx::reportengine
