/*
 * Converts a Report to and from its XML file, and maps band and object kinds to their file names
 * and Spanish captions. parseTemplate walks the file with one QXmlStreamReader and hands each
 * object element to readObject, while writeTemplate emits the same elements through writeObject.
 * The helpers num, alignText/alignFrom, frameText/frameFrom and the variant functions come in
 * matched pairs that turn one field into attribute text and back. Every problem found while
 * reading is thrown as a TemplateError with a Spanish reason, and XML syntax errors are checked
 * once after the walk. The Report lookups by name also live here.
 */
#include "template.h"

#include <QDate>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vx::reportengine {

namespace {

// One row per band kind: the enum value, the element name used in the file, and the caption the
// designer shows. The lookup functions below scan it linearly, so a kind missing from the table
// gives an empty name and caption.
struct KindName {
    BandKind kind;
    const char* name;
    const char* caption;
};
const KindName kBandKinds[] = {
    {BandKind::ReportTitle, "ReportTitle", "Título del reporte"},
    {BandKind::PageHeader, "PageHeader", "Encabezado de página"},
    {BandKind::DataHeader, "DataHeader", "Encabezado de datos"},
    {BandKind::GroupHeader, "GroupHeader", "Encabezado de grupo"},
    {BandKind::MasterData, "MasterData", "Datos maestros"},
    {BandKind::DetailData, "DetailData", "Datos de detalle"},
    {BandKind::GroupFooter, "GroupFooter", "Pie de grupo"},
    {BandKind::DataFooter, "DataFooter", "Pie de datos"},
    {BandKind::PageFooter, "PageFooter", "Pie de página"},
    {BandKind::Summary, "Summary", "Resumen"},
};

// Same layout as the band table. Here the name is also the XML element tag of each object.
struct ObjectName {
    ObjectKind kind;
    const char* name;
    const char* caption;
};
const ObjectName kObjectKinds[] = {
    {ObjectKind::Text, "text", "Texto"},
    {ObjectKind::Line, "line", "Línea"},
    {ObjectKind::Rect, "rect", "Rectángulo"},
    {ObjectKind::Image, "image", "Imagen"},
    {ObjectKind::CheckBox, "checkbox", "Casilla"},
    {ObjectKind::Barcode, "barcode", "Código de barras"},
    {ObjectKind::CrossTab, "crosstab", "Tabla cruzada"},
};

QString num(double v)
{
    QString s = QString::number(v, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

// Writes a horizontal word, then a vertical word. The checks are ordered, so a value with several
// horizontal flags is written as the first match. No horizontal flag gives "left" and no vertical
// flag gives "top".
QString alignText(Qt::Alignment a)
{
    QString h = (a & Qt::AlignHCenter) ? QStringLiteral("center")
              : (a & Qt::AlignRight)   ? QStringLiteral("right")
              : (a & Qt::AlignJustify) ? QStringLiteral("justify")
                                       : QStringLiteral("left");
    QString v = (a & Qt::AlignVCenter) ? QStringLiteral("middle") : (a & Qt::AlignBottom) ? QStringLiteral("bottom") : QStringLiteral("top");
    return h + QLatin1Char(' ') + v;
}

// Reverses alignText. The words may come in any order and unknown words are ignored, so an empty
// string gives left and top.
Qt::Alignment alignFrom(const QString& s)
{
    Qt::Alignment a;
    const QStringList parts = s.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    a |= parts.contains(QStringLiteral("center"))    ? Qt::AlignHCenter
       : parts.contains(QStringLiteral("right"))     ? Qt::AlignRight
       : parts.contains(QStringLiteral("justify"))   ? Qt::AlignJustify
                                                     : Qt::AlignLeft;
    a |= parts.contains(QStringLiteral("middle")) ? Qt::AlignVCenter
       : parts.contains(QStringLiteral("bottom")) ? Qt::AlignBottom
                                                  : Qt::AlignTop;
    return a;
}

// All four sides become the single word "all". Otherwise there is one word per side in left, top,
// right, bottom order, and no sides gives an empty string.
QString frameText(int f)
{
    if (f == FrameAll)
        return QStringLiteral("all");
    QStringList s;
    if (f & FrameLeft) s << QStringLiteral("left");
    if (f & FrameTop) s << QStringLiteral("top");
    if (f & FrameRight) s << QStringLiteral("right");
    if (f & FrameBottom) s << QStringLiteral("bottom");
    return s.join(QLatin1Char(' '));
}

// Sides are OR-ed together, so "left all" is still FrameAll and duplicates are harmless; unknown
// words are skipped.
int frameFrom(const QString& s)
{
    int f = 0;
    for (const QString& p : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (p == QLatin1String("all")) f |= FrameAll;
        else if (p == QLatin1String("left")) f |= FrameLeft;
        else if (p == QLatin1String("top")) f |= FrameTop;
        else if (p == QLatin1String("right")) f |= FrameRight;
        else if (p == QLatin1String("bottom")) f |= FrameBottom;
    }
    return f;
}

// Gives the type attribute written beside a variable's value. Anything that isn't an integer, a
// double or a date is stored as text.
QString variantType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: return QStringLiteral("integer");
    case QMetaType::Double: return QStringLiteral("number");
    case QMetaType::QDate: return QStringLiteral("date");
    default: return QStringLiteral("text");
    }
}

// Reads a variable back by its type attribute, and an unknown or missing type keeps the raw text.
// Integers come back as 64-bit, so a value set as int reads back as LongLong, which variantType
// still writes as "integer". Unparseable numbers become 0.
QVariant variantFrom(const QString& type, const QString& text)
{
    if (type == QLatin1String("integer")) return text.trimmed().toLongLong();
    if (type == QLatin1String("number")) return text.trimmed().toDouble();
    if (type == QLatin1String("date")) {
        // An empty date keeps its type, so that the parameter form offers a date.
        const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    return text;
}

// Dates use ISO text so variantFrom can parse them. An invalid date produces empty text, which
// reads back as a typed null date.
QString variantText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString();
}

// A missing or empty attribute yields the default. Text that is present but not a number throws,
// which aborts the whole parse.
double attrNum(const QXmlStreamAttributes& a, const char* name, double def = 0)
{
    const QString s = a.value(QLatin1String(name)).toString();
    if (s.isEmpty())
        return def;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok)
        throw TemplateError{QStringLiteral("el valor \"%1\" de %2 no es un número").arg(s, QLatin1String(name))};
    return v;
}

// Only "true" or "1" count as true; a missing attribute or any other text is false.
bool attrBool(const QXmlStreamAttributes& a, const char* name)
{
    const QString s = a.value(QLatin1String(name)).toString();
    return s == QLatin1String("true") || s == QLatin1String("1");
}

QString attr(const QXmlStreamAttributes& a, const char* name)
{
    return a.value(QLatin1String(name)).toString();
}

// Fills one object from the current element's attributes and text. Font, align, color, fill and
// barcode type are guarded by hasAttribute, so when writeObject omits them they keep the struct's
// defaults. Size and frameWidth get explicit defaults here.
ReportObject readObject(QXmlStreamReader& x, ObjectKind kind)
{
    ReportObject o;
    o.kind = kind;
    const auto a = x.attributes();
    o.name = attr(a, "name");
    o.rect = QRectF(attrNum(a, "x"), attrNum(a, "y"), attrNum(a, "w"), attrNum(a, "h"));
    if (a.hasAttribute(QLatin1String("font"))) o.fontFamily = attr(a, "font");
    o.fontSize = attrNum(a, "size", 10);
    const QString style = attr(a, "style");
    o.bold = style.contains(QLatin1String("bold"));
    o.italic = style.contains(QLatin1String("italic"));
    o.underline = style.contains(QLatin1String("underline"));
    if (a.hasAttribute(QLatin1String("align"))) o.align = alignFrom(attr(a, "align"));
    o.frame = frameFrom(attr(a, "frame"));
    o.frameWidth = attrNum(a, "frameWidth", 0.2);
    if (a.hasAttribute(QLatin1String("color"))) o.color = QColor(attr(a, "color"));
    if (a.hasAttribute(QLatin1String("fill"))) o.fill = QColor(attr(a, "fill"));
    o.stretch = attrBool(a, "stretch");
    // Wrapping is on unless the attribute is present and not true; writeObject writes it only as
    // "false".
    o.wordWrap = !a.hasAttribute(QLatin1String("wrap")) || attrBool(a, "wrap");
    o.format = attr(a, "format");
    if (a.hasAttribute(QLatin1String("type"))) o.barcodeType = attr(a, "type");
    o.rowField = attr(a, "rows");
    o.columnField = attr(a, "columns");
    o.valueField = attr(a, "value");
    // readElementText consumes the element up to its end tag, leaving the reader ready for the
    // next sibling. For images the text is base64 of the stored bytes.
    const QString body = x.readElementText();
    if (kind == ObjectKind::Image)
        o.image = QByteArray::fromBase64(body.trimmed().toLatin1());
    else
        o.text = body;
    return o;
}

// Writes the element readObject expects. Font, size, style and alignment are written only for
// text, cross-tab and barcode objects. Color is written only when it isn't black and fill only
// when it is valid, so absent attributes read back as the defaults.
void writeObject(QXmlStreamWriter& w, const ReportObject& o)
{
    w.writeStartElement(objectKindName(o.kind));
    if (!o.name.isEmpty()) w.writeAttribute(QStringLiteral("name"), o.name);
    w.writeAttribute(QStringLiteral("x"), num(o.rect.x()));
    w.writeAttribute(QStringLiteral("y"), num(o.rect.y()));
    w.writeAttribute(QStringLiteral("w"), num(o.rect.width()));
    w.writeAttribute(QStringLiteral("h"), num(o.rect.height()));
    const bool textual = o.kind == ObjectKind::Text || o.kind == ObjectKind::CrossTab || o.kind == ObjectKind::Barcode;
    if (textual) {
        w.writeAttribute(QStringLiteral("font"), o.fontFamily);
        w.writeAttribute(QStringLiteral("size"), num(o.fontSize));
        QStringList style;
        if (o.bold) style << QStringLiteral("bold");
        if (o.italic) style << QStringLiteral("italic");
        if (o.underline) style << QStringLiteral("underline");
        if (!style.isEmpty()) w.writeAttribute(QStringLiteral("style"), style.join(QLatin1Char(' ')));
        w.writeAttribute(QStringLiteral("align"), alignText(o.align));
    }
    if (o.frame) {
        w.writeAttribute(QStringLiteral("frame"), frameText(o.frame));
        w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
    }
    if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect)
        w.writeAttribute(QStringLiteral("frameWidth"), num(o.frameWidth));
    if (o.color != QColor(Qt::black)) w.writeAttribute(QStringLiteral("color"), o.color.name());
    if (o.fill.isValid()) w.writeAttribute(QStringLiteral("fill"), o.fill.name());
    if (o.stretch) w.writeAttribute(QStringLiteral("stretch"), QStringLiteral("true"));
    if (!o.wordWrap) w.writeAttribute(QStringLiteral("wrap"), QStringLiteral("false"));
    if (!o.format.isEmpty()) w.writeAttribute(QStringLiteral("format"), o.format);
    if (o.kind == ObjectKind::Barcode) w.writeAttribute(QStringLiteral("type"), o.barcodeType);
    if (o.kind == ObjectKind::CrossTab) {
        w.writeAttribute(QStringLiteral("rows"), o.rowField);
        w.writeAttribute(QStringLiteral("columns"), o.columnField);
        w.writeAttribute(QStringLiteral("value"), o.valueField);
    }
    if (o.kind == ObjectKind::Image)
        w.writeCharacters(QString::fromLatin1(o.image.toBase64()));
    else if (!o.text.isEmpty())
        w.writeCharacters(o.text);
    w.writeEndElement();
}

} // namespace

// These are linear lookups in the tables above. The FromName functions compare exactly, case
// included, and leave *k untouched when nothing matches.
QString bandKindName(BandKind k)
{
    for (const auto& n : kBandKinds)
        if (n.kind == k) return QLatin1String(n.name);
    return {};
}

bool bandKindFromName(const QString& s, BandKind* k)
{
    for (const auto& n : kBandKinds)
        if (s == QLatin1String(n.name)) { *k = n.kind; return true; }
    return false;
}

QString bandKindCaption(BandKind k)
{
    for (const auto& n : kBandKinds)
        if (n.kind == k) return QString::fromUtf8(n.caption);
    return {};
}

QString objectKindName(ObjectKind k)
{
    for (const auto& n : kObjectKinds)
        if (n.kind == k) return QLatin1String(n.name);
    return {};
}

bool objectKindFromName(const QString& s, ObjectKind* k)
{
    for (const auto& n : kObjectKinds)
        if (s == QLatin1String(n.name)) { *k = n.kind; return true; }
    return false;
}

QString objectKindCaption(ObjectKind k)
{
    for (const auto& n : kObjectKinds)
        if (n.kind == k) return QString::fromUtf8(n.caption);
    return {};
}

// Query and variable names match without regard to case, but band names must match exactly. Each
// lookup returns the first match or nullptr.
const QueryDef* Report::query(const QString& name) const
{
    for (const auto& q : queries)
        if (q.name.compare(name, Qt::CaseInsensitive) == 0) return &q;
    return nullptr;
}

const Band* Report::band(const QString& name) const
{
    for (const auto& b : bands)
        if (b.name == name) return &b;
    return nullptr;
}

Variable* Report::variable(const QString& name)
{
    for (auto& v : variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
    return nullptr;
}

const Variable* Report::variable(const QString& name) const
{
    // Shares the non-const search. That search never modifies the report, so casting away const
    // here changes nothing in it.
    return const_cast<Report*>(this)->variable(name);
}

// Reads the root element, then each top-level section in whatever order it appears. Unknown
// sections are skipped, but inside variables, queries and bands any unexpected element throws.
// Repeated sections append to the same vectors, and a repeated page or description overwrites the
// earlier one.
Report parseTemplate(const QByteArray& xml)
{
    Report r;
    QXmlStreamReader x(xml);
    // The version attribute written by writeTemplate is not checked here.
    if (!x.readNextStartElement() || x.name() != QLatin1String("report"))
        throw TemplateError{QStringLiteral("no es una plantilla de reporte de este programa")};
    while (x.readNextStartElement()) {
        const auto n = x.name();
        if (n == QLatin1String("description")) {
            r.description = x.readElementText();
        } else if (n == QLatin1String("page")) {
            const auto a = x.attributes();
            r.page.width = attrNum(a, "width", 210);
            r.page.height = attrNum(a, "height", 297);
            r.page.landscape = attr(a, "orientation") == QLatin1String("landscape");
            r.page.left = attrNum(a, "left", 10);
            r.page.top = attrNum(a, "top", 10);
            r.page.right = attrNum(a, "right", 10);
            r.page.bottom = attrNum(a, "bottom", 10);
            // The margins must leave a positive printable area. With width 210, left 100 and right
            // 110, the sum equals the width and the template is rejected.
            if (r.page.width <= r.page.left + r.page.right || r.page.height <= r.page.top + r.page.bottom)
                throw TemplateError{QStringLiteral("los márgenes no dejan espacio en la página")};
            // Moves the reader past the end tag of the page element, whose attributes are all that
            // is read.
            x.skipCurrentElement();
        } else if (n == QLatin1String("variables")) {
            while (x.readNextStartElement()) {
                if (x.name() != QLatin1String("variable"))
                    throw TemplateError{QStringLiteral("elemento inesperado <%1> en las variables").arg(x.name())};
                Variable v;
                v.name = attr(x.attributes(), "name");
                const QString type = attr(x.attributes(), "type");
                v.prompt = attr(x.attributes(), "prompt");
                // readElementText both returns the value text and closes the variable element.
                v.value = variantFrom(type, x.readElementText());
                r.variables.push_back(v);
            }
        } else if (n == QLatin1String("queries")) {
            while (x.readNextStartElement()) {
                if (x.name() != QLatin1String("query"))
                    throw TemplateError{QStringLiteral("elemento inesperado <%1> en las consultas").arg(x.name())};
                QueryDef q;
                q.name = attr(x.attributes(), "name");
                // Inside a query only sql and param are read; any other child is skipped rather
                // than rejected.
                while (x.readNextStartElement()) {
                    if (x.name() == QLatin1String("sql")) {
                        q.sql = x.readElementText();
                    } else if (x.name() == QLatin1String("param")) {
                        q.params.push_back({attr(x.attributes(), "name"), attr(x.attributes(), "expression")});
                        x.skipCurrentElement();
                    } else {
                        x.skipCurrentElement();
                    }
                }
                r.queries.push_back(q);
            }
        } else if (n == QLatin1String("bands")) {
            while (x.readNextStartElement()) {
                if (x.name() != QLatin1String("band"))
                    throw TemplateError{QStringLiteral("elemento inesperado <%1> en las bandas").arg(x.name())};
                Band b;
                const auto a = x.attributes();
                // The kind attribute is required and must be one of the names in kBandKinds.
                if (!bandKindFromName(attr(a, "kind"), &b.kind))
                    throw TemplateError{QStringLiteral("tipo de banda desconocido \"%1\"").arg(attr(a, "kind"))};
                b.name = attr(a, "name");
                b.height = attrNum(a, "height", 10);
                b.dataset = attr(a, "dataset");
                b.owner = attr(a, "owner");
                b.condition = attr(a, "condition");
                b.outline = attr(a, "outline");
                b.reprint = attrBool(a, "reprint");
                b.startNewPage = attrBool(a, "newPage");
                // Every child of a band must be an object element, and readObject consumes each
                // one entirely.
                while (x.readNextStartElement()) {
                    ObjectKind k;
                    if (!objectKindFromName(x.name().toString(), &k))
                        throw TemplateError{QStringLiteral("objeto desconocido <%1>").arg(x.name())};
                    b.objects.push_back(readObject(x, k));
                }
                r.bands.push_back(b);
            }
        } else {
            x.skipCurrentElement();
        }
    }
    // A malformed document makes readNextStartElement return false, which ends the loops above
    // early. The error is reported here with its line instead of returning a partial report.
    if (x.hasError())
        throw TemplateError{QStringLiteral("%1 (línea %2)").arg(x.errorString()).arg(x.lineNumber())};
    return r;
}

QByteArray writeTemplate(const Report& r)
{
    // Writes indented output that always has a version, a description and all three container
    // elements, even when they are empty. The section order matches what parseTemplate reads,
    // although the parser doesn't depend on it.
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    w.writeTextElement(QStringLiteral("description"), r.description);
    w.writeStartElement(QStringLiteral("page"));
    w.writeAttribute(QStringLiteral("width"), num(r.page.width));
    w.writeAttribute(QStringLiteral("height"), num(r.page.height));
    w.writeAttribute(QStringLiteral("orientation"), r.page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    w.writeAttribute(QStringLiteral("left"), num(r.page.left));
    w.writeAttribute(QStringLiteral("top"), num(r.page.top));
    w.writeAttribute(QStringLiteral("right"), num(r.page.right));
    w.writeAttribute(QStringLiteral("bottom"), num(r.page.bottom));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("variables"));
    for (const auto& v : r.variables) {
        w.writeStartElement(QStringLiteral("variable"));
        w.writeAttribute(QStringLiteral("name"), v.name);
        w.writeAttribute(QStringLiteral("type"), variantType(v.value));
        if (!v.prompt.isEmpty()) w.writeAttribute(QStringLiteral("prompt"), v.prompt);
        w.writeCharacters(variantText(v.value));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("queries"));
    for (const auto& q : r.queries) {
        w.writeStartElement(QStringLiteral("query"));
        w.writeAttribute(QStringLiteral("name"), q.name);
        w.writeTextElement(QStringLiteral("sql"), q.sql);
        for (const auto& p : q.params) {
            w.writeStartElement(QStringLiteral("param"));
            w.writeAttribute(QStringLiteral("name"), p.name);
            if (!p.expression.isEmpty()) w.writeAttribute(QStringLiteral("expression"), p.expression);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("bands"));
    for (const auto& b : r.bands) {
        w.writeStartElement(QStringLiteral("band"));
        w.writeAttribute(QStringLiteral("kind"), bandKindName(b.kind));
        w.writeAttribute(QStringLiteral("name"), b.name);
        w.writeAttribute(QStringLiteral("height"), num(b.height));
        // Optional band attributes are written only when set, and they parse back to empty strings
        // or false when absent.
        if (!b.dataset.isEmpty()) w.writeAttribute(QStringLiteral("dataset"), b.dataset);
        if (!b.owner.isEmpty()) w.writeAttribute(QStringLiteral("owner"), b.owner);
        if (!b.condition.isEmpty()) w.writeAttribute(QStringLiteral("condition"), b.condition);
        if (!b.outline.isEmpty()) w.writeAttribute(QStringLiteral("outline"), b.outline);
        if (b.reprint) w.writeAttribute(QStringLiteral("reprint"), QStringLiteral("true"));
        if (b.startNewPage) w.writeAttribute(QStringLiteral("newPage"), QStringLiteral("true"));
        for (const auto& o : b.objects)
            writeObject(w, o);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace vx::reportengine
