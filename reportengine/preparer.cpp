/*
 * Lays out a report definition into a PreparedReport. compile parses the group conditions and
 * object texts and creates one accumulator per aggregate. run then opens the first page, walks
 * each top-level master data band, prints the summary and closes the last page. Bands go through
 * printBand, which builds their items, starts a new page when they do not fit and advances the
 * vertical cursor y_. Queries run lazily inside one read-only transaction, with Preparer itself as
 * the ExpressionContext: lookup resolves built-in names, report variables and then the columns of
 * active sources, innermost first.
 */
#include "preparer.h"

#include "render.h"

#include "data/database.h"
#include "data/dberror.h"
#include "data/query.h"
#include "data/transaction.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace vx::reportengine {

// One query as the run sees it. row holds the current row, hasRow says whether a row has been
// fetched, line counts rows since the last open (the value of LINE), and opened says whether it
// has been executed.
struct Preparer::Source {
    const QueryDef* def = nullptr;
    std::unique_ptr<data::Query> query;
    std::vector<QVariant> row;
    bool opened = false;
    bool hasRow = false;
    int line = 0;
};

// Sum and count are kept whatever the function is, and aggregate() picks the result when it is
// read. Min and max are stored as variants so that dates and texts compare too.
struct Preparer::Aggregate {
    AggregateDef def;
    QString over;       // data band whose rows it adds up
    QString resetWith;  // band whose start resets it: the footer's owner, "<page>" or empty
    double sum = 0;
    long count = 0;
    QVariant min, max;
};

struct Preparer::Compiled {
    TextTemplate text;
};

namespace {

// The resetWith value for aggregates in the page footer; startPage resets those on every new page.
const QString kPageScope = QStringLiteral("<page>");

bool isDataBand(BandKind k)
{
    return k == BandKind::MasterData || k == BandKind::DetailData;
}

bool isChecked(const QString& s)
{
    // Checked only for S, 1, SÍ, SI or TRUE, in any case and with surrounding spaces; anything
    // else, including an empty text, is unchecked.
    const QString t = s.trimmed().toUpper();
    return t == QLatin1String("S") || t == QLatin1String("1") || t == QLatin1String("SÍ") || t == QLatin1String("SI")
        || t == QLatin1String("TRUE");
}

QString paramExpression(const QString& e)
{
    const QString t = e.trimmed();
    // Only an outer pair of brackets is removed, so "[Orden.FOLIO]" and "Orden.FOLIO" parse the
    // same.
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2);
    return t;
}

} // namespace

Preparer::Preparer(const Report& report, data::Database* db) : report_(report), db_(db) {}

Preparer::~Preparer()
{
    // The queries are destroyed before the transaction. An open transaction is rolled back here
    // with DbError swallowed, since a destructor must not throw.
    sources_.clear();
    if (tr_ && tr_->isActive()) {
        try {
            tr_->rollback();
        } catch (const data::DbError&) {
        }
    }
}

std::vector<const Band*> Preparer::bandsOwnedBy(const QString& owner, BandKind kind) const
{
    std::vector<const Band*> out;
    for (const Band& b : report_.bands)
        if (b.kind == kind && b.owner == owner && !owner.isEmpty()) out.push_back(&b);
    return out;
}

void Preparer::compile()
{
    const Band* firstMaster = nullptr;
    for (const Band& b : report_.bands) {
        // The first band of each kind wins; later duplicates are ignored.
        if (b.kind == BandKind::MasterData && b.owner.isEmpty() && !firstMaster) firstMaster = &b;
        if (b.kind == BandKind::PageHeader && !pageHeader_) pageHeader_ = &b;
        if (b.kind == BandKind::PageFooter && !pageFooter_) pageFooter_ = &b;
        if (b.kind == BandKind::ReportTitle && !title_) title_ = &b;
        if (b.kind == BandKind::Summary && !summary_) summary_ = &b;
    }
    for (const Band& b : report_.bands) {
        if (b.kind == BandKind::GroupHeader) {
            try {
                // Conditions are parsed without an aggregate list, so an aggregate in a group
                // condition fails to parse.
                conditions_[&b] = std::make_unique<Expression>(Expression::parse(paramExpression(b.condition)));
            } catch (const ExpressionError& e) {
                throw PrepareError{QStringLiteral("La condición del grupo %1 no es válida: %2").arg(b.name, e.reason)};
            }
        }
        // A data band naming an unknown query fails here, before any query runs.
        if (isDataBand(b.kind) && !b.dataset.isEmpty() && !report_.query(b.dataset))
            throw PrepareError{QStringLiteral("La banda %1 usa la consulta \"%2\", que no existe.").arg(b.name, b.dataset)};
        // firstAgg marks where this band's aggregates begin, so the loop below sees only the ones
        // its objects added. aggregates_ grows in the same order, keeping it index-aligned with
        // aggregateDefs_.
        const std::size_t firstAgg = aggregateDefs_.size();
        for (const ReportObject& o : b.objects) {
            // Objects with no text template get no entry in compiled_. The crosstab's text names a
            // query, so it is skipped too.
            if (o.kind == ObjectKind::Line || o.kind == ObjectKind::Rect || o.kind == ObjectKind::Image
                || o.kind == ObjectKind::CrossTab)
                continue;
            auto c = std::make_unique<Compiled>();
            try {
                c->text = TextTemplate::compile(o.text, &aggregateDefs_);
            } catch (const ExpressionError& e) {
                throw PrepareError{QStringLiteral("Error en el objeto %1 de la banda %2: %3")
                                       .arg(o.name.isEmpty() ? objectKindCaption(o.kind) : o.name, b.name, e.reason)};
            }
            compiled_[&o] = std::move(c);
        }
        for (std::size_t i = firstAgg; i < aggregateDefs_.size(); ++i) {
            auto a = std::make_unique<Aggregate>();
            a->def = aggregateDefs_[i];
            QString over = a->def.band;
            QString reset;
            // A footer of data band D sums D's rows and resets when D starts, which for a detail
            // band means once per master row.
            if (b.kind == BandKind::DataFooter) {
                reset = b.owner;
                if (over.isEmpty()) over = b.owner;
            } else if (b.kind == BandKind::GroupFooter) {
                reset = b.owner;  // the group header
                const Band* gh = report_.band(b.owner);
                if (over.isEmpty() && gh) over = gh->owner;
            } else if (b.kind == BandKind::PageFooter) {
                reset = kPageScope;
            }
            // Any aggregate still without a band, such as one in the summary or page footer, runs
            // over the first top-level master band. A band named in quotes always overrides the
            // default.
            if (over.isEmpty() && firstMaster) over = firstMaster->name;
            a->over = over;
            a->resetWith = reset;
            aggregates_.push_back(std::move(a));
        }
    }
}

Preparer::Source& Preparer::source(const QString& name)
{
    // Sources are keyed in upper case, so query names match regardless of case. Each query gets
    // one Source for the whole run, and the reference stays valid because the map holds it through
    // unique_ptr.
    const QString key = name.toUpper();
    auto it = sources_.find(key);
    if (it != sources_.end())
        return *it->second;
    const QueryDef* def = report_.query(name);
    if (!def)
        throw ExpressionError{QStringLiteral("no existe la consulta \"%1\"").arg(name)};
    auto s = std::make_unique<Source>();
    s->def = def;
    Source& ref = *s;
    sources_[key] = std::move(s);
    return ref;
}

void Preparer::openSource(Source& s)
{
    if (!db_)
        throw PrepareError{QStringLiteral("No hay conexión a la base de datos para la consulta %1.").arg(s.def->name)};
    try {
        // The first query creates the transaction, and every later query shares it.
        if (!tr_) {
            tr_ = std::make_unique<data::Transaction>(*db_, QStringLiteral("trReporte"));
            tr_->setReadOnly(true);
        }
        tr_->startIfNeeded();
        if (!s.query) {
            s.query = std::make_unique<data::Query>(*tr_, s.def->sql);
            s.query->prepare();
            if (!s.query->isSelect())
                throw PrepareError{QStringLiteral("La consulta %1 no es un SELECT: un reporte sólo lee datos.").arg(s.def->name)};
        }
        // Closing and rebinding on each open makes a detail query run again with the parameters of
        // the current master row.
        s.query->close();
        for (const QString& p : s.query->paramNames()) {
            QString expr;
            // Names match case-insensitively; if several definitions match, the last one wins.
            for (const auto& qp : s.def->params)
                if (qp.name.compare(p, Qt::CaseInsensitive) == 0) expr = paramExpression(qp.expression);
            QVariant value;
            // With no expression, the parameter takes the variable or column of the same name. For
            // example, :CLIENTE reads the CLIENTE column of an active source's current row.
            if (expr.isEmpty()) {
                bool found = true;
                value = lookup(QString(), p, &found);
                if (!found)
                    throw PrepareError{QStringLiteral("El parámetro :%1 de la consulta %2 no tiene valor: defina una "
                                                      "variable del reporte con ese nombre.").arg(p, s.def->name)};
            } else {
                // Evaluated with this preparer as context, so it can use fields of the enclosing
                // rows.
                value = Expression::parse(expr).evaluate(*this);
            }
            s.query->setParam(p, value);
        }
        s.query->execute();
    } catch (const data::DbError& e) {
        throw PrepareError{QStringLiteral("Error en la consulta %1:\n%2").arg(s.def->name, QString::fromUtf8(e.what()))};
    } catch (const ExpressionError& e) {
        throw PrepareError{QStringLiteral("Error en un parámetro de la consulta %1: %2").arg(s.def->name, e.reason)};
    }
    s.opened = true;
    s.hasRow = false;
    s.line = 0;
}

bool Preparer::fetch(Source& s)
{
    try {
        if (!s.query->next())
            return false;
    } catch (const data::DbError& e) {
        throw PrepareError{QStringLiteral("Error al leer la consulta %1:\n%2").arg(s.def->name, QString::fromUtf8(e.what()))};
    }
    // The row is taken out of the query, and lookups read this copy.
    s.row = s.query->takeRow();
    s.hasRow = true;
    ++s.line;
    return true;
}

QVariant Preparer::lookup(const QString& dataset, const QString& name, bool* found)
{
    *found = true;
    auto column = [&](Source& s, bool* ok) -> QVariant {
        // ok only says whether the query has the column; before a row is fetched, the value comes
        // back null but still counts as found.
        const int i = s.query ? s.query->columnIndex(name.toUpper()) : -1;
        *ok = i >= 0;
        if (i < 0 || !s.hasRow || std::size_t(i) >= s.row.size())
            return {};
        return s.row[std::size_t(i)];
    };
    if (!dataset.isEmpty()) {
        Source& s = source(dataset);
        if (!s.opened) {
            // A query no band runs over stays on its first row for the whole report.
            openSource(s);
            fetch(s);
        }
        bool ok = false;
        QVariant v = column(s, &ok);
        if (!ok) *found = false;
        return v;
    }
    const QString n = name.toUpper();
    // Built-in names come before report variables, which come before columns, so a variable named
    // PAGE is never reached.
    if (n == QLatin1String("PAGE")) return pageNo_;
    // Texts receive the mark, and the count replaces it only when PreparedReport::resolve is
    // called.
    if (n == QLatin1String("TOTALPAGES")) return PreparedReport::totalPagesMark();
    // LINE comes from the innermost active source; outside any data band it is 0.
    if (n == QLatin1String("LINE")) return active_.empty() ? 0 : active_.back()->line;
    if (n == QLatin1String("DATE")) return QDate::currentDate();
    if (n == QLatin1String("TIME")) return QTime::currentTime();
    if (const Variable* v = report_.variable(name)) return v->value;
    // Innermost first, so a detail query's column hides a master column with the same name.
    for (auto it = active_.rbegin(); it != active_.rend(); ++it) {
        bool ok = false;
        QVariant v = column(**it, &ok);
        if (ok) return v;
    }
    // Then any other opened source, such as a master whose band has ended, which the summary may
    // still read.
    for (auto& [key, s] : sources_) {
        if (!s->opened) continue;
        bool ok = false;
        QVariant v = column(*s, &ok);
        if (ok) return v;
    }
    *found = false;
    return {};
}

QVariant Preparer::aggregate(int id)
{
    const Aggregate& a = *aggregates_.at(std::size_t(id));
    const QString& f = a.def.function;
    if (f == QLatin1String("COUNT")) return qlonglong(a.count);
    if (f == QLatin1String("SUM")) return a.sum;
    // AVG with no counted values is invalid; MIN and MAX stay invalid until a value arrives. Any
    // other name, MAX included, returns max.
    if (f == QLatin1String("AVG")) return a.count ? QVariant(a.sum / double(a.count)) : QVariant();
    if (f == QLatin1String("MIN")) return a.min;
    return a.max;
}

void Preparer::accumulate(const Band& dataBand)
{
    for (auto& a : aggregates_) {
        if (a->over != dataBand.name) continue;
        // With no argument, each row counts; with one, only rows where it is non-null count, so
        // AVG divides by the non-null count.
        if (!a->def.argument) {
            ++a->count;
            continue;
        }
        QVariant v;
        try {
            // Evaluated against the current rows before the band prints, so the row's own value is
            // already included when the band shows the total.
            v = Expression::fromRoot(a->def.argument).evaluate(*this);
        } catch (const ExpressionError& e) {
            throw PrepareError{QStringLiteral("Error en %1: %2").arg(a->def.function, e.reason)};
        }
        if (!v.isValid() || v.isNull()) continue;
        ++a->count;
        a->sum += v.toDouble();
        // An unordered comparison, for example between values of different types, leaves min or
        // max unchanged.
        if (!a->min.isValid() || QVariant::compare(v, a->min) == QPartialOrdering::Less) a->min = v;
        if (!a->max.isValid() || QVariant::compare(v, a->max) == QPartialOrdering::Greater) a->max = v;
    }
}

void Preparer::resetAggregates(const QString& band)
{
    for (auto& a : aggregates_) {
        if (a->resetWith != band) continue;
        a->sum = 0;
        a->count = 0;
        a->min = a->max = QVariant();
    }
}

void Preparer::buildItems(const Band& band, std::vector<PageItem>& items, double* height)
{
    // The height starts at the design height and only ever grows.
    double h = band.height;
    items.clear();
    // A text that grows pushes down what lies below it in the band.
    std::vector<std::pair<double, double>> growth;  // original bottom, extra height
    // tops runs in step with items: each entry is the design top of the object the item came from.
    std::vector<double> tops;
    for (const ReportObject& o : band.objects) {
        PageItem it;
        it.rect = o.rect;
        it.font = o.fontFamily;
        it.fontSize = float(o.fontSize);
        it.style = quint8((o.bold ? 1 : 0) | (o.italic ? 2 : 0) | (o.underline ? 4 : 0));
        it.align = quint32(o.align);
        it.frame = quint8(o.frame);
        it.frameWidth = float(o.frameWidth);
        it.color = o.color.rgba();
        // An invalid fill becomes 0, whose zero alpha means no fill.
        it.fill = o.fill.isValid() ? o.fill.rgba() : 0;
        it.wrap = o.wordWrap;
        it.band = quint8(band.kind);
        const Compiled* c = nullptr;
        if (auto f = compiled_.find(&o); f != compiled_.end()) c = f->second.get();
        QString text;
        if (c) {
            try {
                text = c->text.render(*this, o.format);
                if (o.kind == ObjectKind::Text) {
                    const QVariant v = c->text.singleValue(*this);
                    // Only a text that is a single numeric expression keeps its raw value; any
                    // other text leaves value empty.
                    if (isNumeric(v)) it.value = v;
                }
            } catch (const ExpressionError& e) {
                throw PrepareError{QStringLiteral("Error en el objeto %1 de la banda %2: %3")
                                       .arg(o.name.isEmpty() ? objectKindCaption(o.kind) : o.name, band.name, e.reason)};
            }
        }
        switch (o.kind) {
        case ObjectKind::Text:
            it.kind = PageItem::Text;
            it.text = text;
            if (o.stretch) {
                // A text 5 mm high that needs 12 mm becomes 12 mm and records its original bottom
                // with 7 mm extra.
                const double need = measureTextHeight(itemFont(o.fontFamily, o.fontSize, it.style), o.rect.width(),
                                                      text, o.wordWrap);
                if (need > it.rect.height()) {
                    growth.emplace_back(o.rect.bottom(), need - o.rect.height());
                    it.rect.setHeight(need);
                }
            }
            break;
        case ObjectKind::Line: it.kind = PageItem::Line; break;
        case ObjectKind::Rect: it.kind = PageItem::Rect; break;
        case ObjectKind::Image:
            it.kind = PageItem::Image;
            it.image = o.image;
            break;
        case ObjectKind::CheckBox:
            it.kind = PageItem::CheckBox;
            it.checked = isChecked(text);
            break;
        case ObjectKind::Barcode:
            it.kind = PageItem::Barcode;
            it.text = text;
            it.barcodeType = o.barcodeType;
            break;
        case ObjectKind::CrossTab: {
            // Rows down, columns across, the value summed in each cell, totals at the right and bottom.
            Source& s = source(o.text);
            // The query runs again each time the band prints.
            openSource(s);
            std::vector<QString> rows, cols;
            std::map<std::pair<QString, QString>, double> cells;
            std::map<QString, double> rowTotal, colTotal;
            double total = 0;
            auto field = [&](const QString& f) {
                bool ok = false;
                QVariant v = lookup(o.text, f, &ok);
                if (!ok) throw PrepareError{QStringLiteral("La tabla cruzada usa el campo %1, que la consulta %2 no tiene.").arg(f, o.text)};
                return v;
            };
            while (fetch(s)) {
                const QString r = displayText(field(o.rowField));
                const QString col = displayText(field(o.columnField));
                // Without a value field, each row adds 1, so cells count rows.
                const double v = o.valueField.isEmpty() ? 1 : field(o.valueField).toDouble();
                // Row and column labels keep the order in which they first appear.
                if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
                if (std::find(cols.begin(), cols.end(), col) == cols.end()) cols.push_back(col);
                cells[{r, col}] += v;
                rowTotal[r] += v;
                colTotal[col] += v;
                total += v;
            }
            // Marked unopened after all its rows are read, so a later qualified lookup runs it
            // again.
            s.opened = false;
            const double lineH = measureTextHeight(itemFont(o.fontFamily, o.fontSize, it.style), 1000, QStringLiteral("X"), false);
            // Besides the data columns there is one label column and one total column: 100 mm with
            // 3 distinct columns gives 20 mm cells.
            const double cw = o.rect.width() / double(cols.size() + 2);
            const QString fmt = o.format.isEmpty() ? QStringLiteral("#,##0.##") : o.format;
            auto cell = [&](int r, int col, const QString& t, bool head, bool number) {
                PageItem c2 = it;
                c2.kind = PageItem::Text;
                c2.rect = QRectF(o.rect.x() + col * cw, o.rect.y() + r * lineH, cw, lineH);
                c2.text = t;
                c2.frame = FrameAll;
                c2.style = quint8(head ? (it.style | 1) : it.style);
                c2.align = quint32((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
                items.push_back(c2);
                // Every cell records the object's top, so the whole table moves as one when a text
                // above it grows.
                tops.push_back(o.rect.top());
            };
            cell(0, 0, QString(), true, false);
            for (std::size_t j = 0; j < cols.size(); ++j) cell(0, int(j) + 1, cols[j], true, true);
            cell(0, int(cols.size()) + 1, QStringLiteral("Total"), true, true);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                cell(int(i) + 1, 0, rows[i], true, false);
                for (std::size_t j = 0; j < cols.size(); ++j) {
                    auto f = cells.find({rows[i], cols[j]});
                    cell(int(i) + 1, int(j) + 1, f == cells.end() ? QString() : displayText(f->second, fmt), false, true);
                }
                cell(int(i) + 1, int(cols.size()) + 1, displayText(rowTotal[rows[i]], fmt), true, true);
            }
            const int last = int(rows.size()) + 1;
            cell(last, 0, QStringLiteral("Total"), true, false);
            for (std::size_t j = 0; j < cols.size(); ++j) cell(last, int(j) + 1, displayText(colTotal[cols[j]], fmt), true, true);
            cell(last, int(cols.size()) + 1, displayText(total, fmt), true, true);
            // The band is at least tall enough for a header line, one line per row and a totals
            // line: 4 rows need 6 lines.
            h = std::max(h, o.rect.y() + (last + 1) * lineH);
            continue;
        }
        }
        tops.push_back(o.rect.top());
        items.push_back(it);
    }
    // Each item whose top is at or below a grown text's original bottom (within 0.01 mm) moves
    // down by that text's extra height, and several growths add up. A text ending at 10 mm that
    // grows 4 mm moves an item at 12 mm to 16 mm and leaves one at 2 mm in place.
    for (std::size_t i = 0; i < items.size() && i < tops.size(); ++i) {
        double shift = 0;
        for (const auto& [bottom, extra] : growth)
            if (tops[i] >= bottom - 0.01) shift += extra;
        items[i].rect.translate(0, shift);
    }
    if (!growth.empty()) {
        double extra = 0;
        for (const auto& g : growth) extra += g.second;
        // The band grows by the sum of all extras, wherever the grown texts sit.
        h += extra;
    }
    // Finally the band is at least as tall as its lowest item.
    for (const auto& it : items)
        h = std::max(h, it.rect.bottom());
    *height = h;
}

void Preparer::startPage()
{
    ++pageNo_;
    page_ = PreparedPage();
    page_.size = report_.page.size();
    y_ = report_.page.top;
    pageHasBody_ = false;
    // Aggregates in the page footer restart on each page.
    resetAggregates(kPageScope);
    // The title prints only on the first page, above the page header.
    if (pageNo_ == 1 && title_)
        printBand(*title_);
    if (pageHeader_) {
        // inPageBand_ keeps printBand from breaking the page while page bands print, so a new page
        // cannot start while another is being opened.
        inPageBand_ = true;
        // From the second page on, the header is flagged as repeated so that row-based exports can
        // leave it out.
        printBand(*pageHeader_, pageNo_ > 1);
        inPageBand_ = false;
    }
    // Headers of the data bands and groups still open print again at the top of each new page.
    for (const Band* b : reprint_) {
        inPageBand_ = true;
        printBand(*b, true);
        inPageBand_ = false;
    }
}

void Preparer::finishPage()
{
    if (pageFooter_) {
        std::vector<PageItem> items;
        double h = 0;
        buildItems(*pageFooter_, items, &h);
        // The footer sits at a fixed place above the bottom margin, whatever y_ is, using its
        // design height rather than its built height.
        const double top = report_.page.height - report_.page.bottom - pageFooter_->height;
        ++row_;
        for (auto& it : items) {
            it.rect.translate(report_.page.left, top);
            it.row = row_;
            it.repeated = pageNo_ > 1;
            page_.items.push_back(std::move(it));
        }
    }
    out_->addPage(page_);
    // addPage has already written the page to the store, so the items are no longer needed here.
    page_.items.clear();
}

void Preparer::printBand(const Band& band, bool repeated)
{
    std::vector<PageItem> items;
    double h = 0;
    buildItems(band, items, &h);
    // The space for the page footer's design height is kept free on every page.
    const double bottom = report_.page.height - report_.page.bottom - (pageFooter_ ? pageFooter_->height : 0);
    // A page breaks only when it already has body content, so a band taller than the page prints
    // on an empty page instead of breaking again and again. With bottom at 270 mm, y_ at 260 and h
    // at 15, the band moves to a new page.
    if (!inPageBand_ && pageHasBody_ && (band.startNewPage || y_ + h > bottom + 1e-6)) {
        finishPage();
        startPage();
        // Rebuilt so that PAGE and other values reflect the new page.
        buildItems(band, items, &h);  // page numbers and the like as of the new page
    }
    ++row_;
    for (auto& it : items) {
        it.rect.translate(report_.page.left, y_);
        it.row = row_;
        it.repeated = repeated;
        page_.items.push_back(std::move(it));
    }
    // A band's outline text that fails to compile or evaluate adds no entry; the entry's page
    // number is 0-based.
    if (!band.outline.isEmpty()) {
        try {
            const QString t = TextTemplate::compile(band.outline).render(*this, QString());
            out_->outline().push_back({t, pageNo_ - 1, y_});
        } catch (const ExpressionError&) {
        }
    }
    y_ += h;
    // Bands printed as page bands do not count as body; the title does, since it prints outside a
    // page band.
    if (!inPageBand_ && band.kind != BandKind::PageHeader)
        pageHasBody_ = true;
}

void Preparer::printDataBand(const Band& band)
{
    const auto headers = bandsOwnedBy(band.name, BandKind::DataHeader);
    const auto footers = bandsOwnedBy(band.name, BandKind::DataFooter);
    const auto groups = bandsOwnedBy(band.name, BandKind::GroupHeader);
    std::vector<std::vector<const Band*>> groupFooters;
    for (const Band* g : groups) groupFooters.push_back(bandsOwnedBy(g->name, BandKind::GroupFooter));
    const auto details = bandsOwnedBy(band.name, BandKind::DetailData);
    // Aggregates over this band's footer restart each time the band starts, as when a detail band
    // runs for the next master row.
    resetAggregates(band.name);

    Source* src = nullptr;
    if (!band.dataset.isEmpty()) {
        src = &source(band.dataset);
        openSource(*src);
        // An empty query prints nothing for the band: no headers, rows, groups or footers.
        if (!fetch(*src)) {
            src->opened = false;
            return;
        }
        // Pushed onto active_ so that bare names resolve to this query's row first.
        active_.push_back(src);
    }
    // Headers of this band are added to reprint_ from here on; the size is kept to remove them
    // again at the end.
    const std::size_t reprintMark = reprint_.size();
    for (const Band* h : headers) {
        printBand(*h);
        if (h->reprint) reprint_.push_back(h);
    }
    std::vector<QVariant> groupValues(groups.size());
    // Each group records how long reprint_ was before its header was added, so closing the group
    // removes exactly what it and the groups inside it added.
    std::vector<std::size_t> groupReprint(groups.size(), reprint_.size());
    std::vector<QVariant> previousRow;
    auto closeGroups = [&](std::size_t from) {
        // Footers show the last row of the group, not the row that ended it.
        std::vector<QVariant> current;
        // The previous row is swapped in for the footers, and the current row is put back
        // afterwards.
        if (src) { current = src->row; src->row = previousRow; }
        // Footers close from the innermost group outwards, down to group from.
        for (std::size_t g = groups.size(); g-- > from;) {
            for (const Band* f : groupFooters[g]) printBand(*f);
            reprint_.resize(groupReprint[g]);
        }
        if (src) src->row = current;
    };
    bool first = true;
    for (;;) {
        // changed ends as the outermost group whose value differs; every group inside it closes
        // and opens as well. With groups Year and Month, a change of Year makes changed 0, so both
        // footers print and both headers print again.
        std::size_t changed = groups.size();
        for (std::size_t g = 0; g < groups.size(); ++g) {
            QVariant v;
            try {
                v = conditions_[groups[g]]->evaluate(*this);
            } catch (const ExpressionError& e) {
                throw PrepareError{QStringLiteral("Error en la condición del grupo %1: %2").arg(groups[g]->name, e.reason)};
            }
            // Once one group has changed, every later one counts as changed, but all the values
            // are still stored for the next row.
            if (first || changed < groups.size() || v != groupValues[g]) {
                if (changed == groups.size()) changed = g;
            }
            groupValues[g] = v;
        }
        // The first row opens all groups without closing any.
        if (!first && changed < groups.size())
            closeGroups(changed);
        for (std::size_t g = changed; g < groups.size(); ++g) {
            resetAggregates(groups[g]->name);
            groupReprint[g] = reprint_.size();
            printBand(*groups[g]);
            if (groups[g]->reprint) reprint_.push_back(groups[g]);
        }
        // Accumulating before printing means the row is already included when its band shows an
        // aggregate.
        accumulate(band);
        printBand(band);
        // Each detail band opens its own query with parameters from this row and prints all its
        // rows before the next master row.
        for (const Band* d : details)
            printDataBand(*d);
        first = false;
        if (!src) break;
        // Kept before fetch overwrites src->row, so that group footers can show the last row of
        // the group.
        previousRow = src->row;
        if (!fetch(*src)) break;
    }
    // After the last row, previous and current are the same row, so the final footers show it.
    if (src) previousRow = src->row;
    closeGroups(0);
    // This band's headers stop repeating before its footers print.
    reprint_.resize(reprintMark);
    for (const Band* f : footers)
        printBand(*f);
    // The query stays on its last row: a summary may still show its fields.
    if (src)
        active_.pop_back();
}

void Preparer::run(PreparedReport& out)
{
    out.clear();
    out_ = &out;
    // compile runs outside the try, so its errors propagate without the handlers below; out was
    // already cleared above.
    compile();
    try {
        startPage();
        // Only top-level master bands are walked here, in definition order; the others print
        // through their owners.
        for (const Band& b : report_.bands)
            if (b.kind == BandKind::MasterData && b.owner.isEmpty())
                printDataBand(b);
        if (summary_)
            printBand(*summary_);
        // The last page is always finished, so a report without data still yields one page.
        finishPage();
        if (tr_ && tr_->isActive()) {
            // Queries are destroyed before the commit that ends the read-only transaction.
            sources_.clear();
            tr_->commit();
        }
    } catch (const ExpressionError& e) {
        // Any failure clears the output, so no partial report remains; every error type leaves as
        // a PrepareError.
        out.clear();
        throw PrepareError{e.reason};
    } catch (const data::DbError& e) {
        out.clear();
        throw PrepareError{QString::fromUtf8(e.what())};
    } catch (const PrepareError&) {
        out.clear();
        throw;
    }
}

} // namespace vx::reportengine
