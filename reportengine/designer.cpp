/*
 * Runs the modal report designer over doc_, a Report built from the engine's current report. The
 * window holds a page canvas, tabs for queries, variables and description, and a property panel
 * that switches between page, band and object. Every edit follows one pattern: aboutToChange
 * records a serialized snapshot for undo, the document changes, and changed marks it modified and
 * repaints. Refresh methods copy the document into the widgets with loading_ set, and apply
 * methods copy the widgets back but return early while loading_ is set, so refreshing never counts
 * as an edit. doc_ is written into the engine's report only while saving or previewing.
 */
#include "designer.h"

#include "designcanvas.h"
#include "render.h"
#include "reportengine.h"

#include "data/query.h"
#include "dialogs/messagebox.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::reportengine {

namespace {

// Millimetre spin box ranging from 0 to max, showing one decimal and stepping 0.5 mm.
QDoubleSpinBox* mmBox(QWidget* parent, double max = 2000)
{
    auto* b = new QDoubleSpinBox(parent);
    b->setRange(0, max);
    b->setDecimals(1);
    b->setSingleStep(0.5);
    b->setSuffix(QStringLiteral(" mm"));
    return b;
}

// Variable type captions, used by index: 0 integer, 1 number, 2 text, 3 date. typeCaption and
// valueOfType refer to these indexes, and refreshVariables lists the captions in this order.
const char* const kTypeNames[] = {"Entero", "Número", "Texto", "Fecha"};

// Maps a stored value to its type caption. Int and LongLong both count as integer, and any other
// type, strings included, counts as text.
QString typeCaption(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: return QString::fromUtf8(kTypeNames[0]);
    case QMetaType::Double: return QString::fromUtf8(kTypeNames[1]);
    case QMetaType::QDate: return QString::fromUtf8(kTypeNames[3]);
    default: return QString::fromUtf8(kTypeNames[2]);
    }
}

// Converts typed text into a value of the chosen type. Integer and number parse the trimmed text
// and give 0 when it does not parse. A date is tried as dd.MM.yyyy, then as ISO, and if neither
// fits a null date is kept so the value still reads back as a date. An unknown caption keeps the
// raw text.
QVariant valueOfType(const QString& type, const QString& text)
{
    if (type == QString::fromUtf8(kTypeNames[0])) return text.trimmed().toLongLong();
    if (type == QString::fromUtf8(kTypeNames[1])) return text.trimmed().toDouble();
    if (type == QString::fromUtf8(kTypeNames[3])) {
        QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid()) d = QDate::fromString(text.trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
    }
    return text;
}

// Inverse of valueOfType for the table. Dates print as dd.MM.yyyy, and a null date prints as empty
// text.
QString valueText(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    return v.toString();
}

// Returns the first free band name made of base plus a counter from 1. Only band names are
// checked.
QString uniqueName(const Report& r, const QString& base)
{
    for (int i = 1;; ++i) {
        const QString n = base + QString::number(i);
        if (!r.band(n)) return n;
    }
}

} // namespace

DesignerWindow::DesignerWindow(ReportEngine& engine, QWidget* parent)
    : QDialog(parent), engine_(engine), doc_(engine.report()), fileName_(engine.fileName())
{
    setObjectName(QStringLiteral("frxDesigner"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(1280, 760);

    // The toolbar actions are kept in members so that updateTitle can enable undo and redo.
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actSave_ = bar->addAction(QStringLiteral("Guardar"), this, &DesignerWindow::save);
    actSave_->setObjectName(QStringLiteral("tbGuardar"));
    actSave_->setShortcut(QKeySequence::Save);
    actUndo_ = bar->addAction(QStringLiteral("Deshacer"), this, &DesignerWindow::undo);
    actUndo_->setObjectName(QStringLiteral("tbDeshacer"));
    actUndo_->setShortcut(QKeySequence::Undo);
    actRedo_ = bar->addAction(QStringLiteral("Rehacer"), this, &DesignerWindow::redo);
    actRedo_->setShortcut(QKeySequence::Redo);
    bar->addSeparator();
    auto* bandMenu = new QMenu(this);
    // The menu lists band kinds in the order they usually stack on a page.
    for (BandKind k : {BandKind::ReportTitle, BandKind::PageHeader, BandKind::DataHeader, BandKind::GroupHeader,
                       BandKind::MasterData, BandKind::DetailData, BandKind::GroupFooter, BandKind::DataFooter,
                       BandKind::PageFooter, BandKind::Summary})
        bandMenu->addAction(bandKindCaption(k), this, [this, k] { addBand(k); });
    auto* bandButton = new QToolButton(this);
    bandButton->setText(QStringLiteral("Agregar banda"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    bar->addSeparator();
    // Each object button gets an object name built from objectKindName.
    for (ObjectKind k : {ObjectKind::Text, ObjectKind::Line, ObjectKind::Rect, ObjectKind::Image, ObjectKind::CheckBox,
                         ObjectKind::Barcode, ObjectKind::CrossTab})
        bar->addAction(objectKindCaption(k), this, [this, k] { addObject(k); })
            ->setObjectName(QStringLiteral("tbAgregar_") + objectKindName(k));
    bar->addSeparator();
    bar->addAction(QStringLiteral("Eliminar"), this, &DesignerWindow::deleteSelection)->setObjectName(QStringLiteral("tbEliminar"));
    bar->addSeparator();
    // These entries must match the zoom table in the lambda below by index. Index 2, 100%, matches
    // the canvas's default zoom of 1.0.
    auto* zoom = new QComboBox(this);
    zoom->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"), QStringLiteral("200%")});
    zoom->setCurrentIndex(2);
    bar->addWidget(zoom);
    bar->addAction(QStringLiteral("Vista previa"), this, &DesignerWindow::preview)->setObjectName(QStringLiteral("tbVistaPrevia"));
    bar->addSeparator();
    bar->addAction(QStringLiteral("Cerrar"), this, &QDialog::reject);

    // The canvas is created before the zoom connection because that lambda uses canvas_.
    canvas_ = new DesignCanvas(*this, doc_, this);
    connect(zoom, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        static const double z[] = {0.5, 0.75, 1.0, 1.5, 2.0};
        canvas_->setZoom(z[i]);
    });
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(canvas_);
    scroll->setBackgroundRole(QPalette::Dark);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("pcDisenador"));
    tabs->addTab(scroll, QStringLiteral("Página"));
    buildQueriesTab(tabs);
    buildVariablesTab(tabs);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("mmDescripcion"));
    // While loading_ is set the text is being filled from the document, so it is not an edit. The
    // fixed key merges a run of typing into one undo step.
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        if (loading_) return;
        aboutToChange(QStringLiteral("descripcion"));
        doc_.description = description_->toPlainText();
        changed();
    });
    tabs->addTab(description_, QStringLiteral("Descripción"));

    // The property widgets must exist before refreshAll, which fills them through
    // refreshProperties.
    buildProperties();
    auto* split = new QSplitter(this);
    split->addWidget(tabs);
    split->addWidget(props_);
    split->setStretchFactor(0, 1);
    split->setSizes({920, 340});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar);
    lay->addWidget(split, 1);

    // A selection made on the canvas, or the end of a drag, refreshes the property panel.
    connect(canvas_, &DesignCanvas::selectionChanged, this, &DesignerWindow::refreshProperties);
    refreshAll();
    canvas_->setFocus();
}

DesignerWindow::~DesignerWindow() = default;

void DesignerWindow::updateTitle()
{
    // An unsaved template shows a placeholder name, and a trailing asterisk marks unsaved changes.
    const QString name = fileName_.isEmpty() ? QStringLiteral("(nuevo)") : QFileInfo(fileName_).fileName();
    setWindowTitle(QStringLiteral("Diseñador de reportes - %1%2").arg(name, modified_ ? QStringLiteral(" *") : QString()));
    actUndo_->setEnabled(!undo_.empty());
    actRedo_->setEnabled(!redo_.empty());
}

// Takes a snapshot before each edit. An empty key always snapshots. A non-empty key equal to the
// previous one skips the snapshot, so a run of edits with one key (typing, a drag, spin box steps)
// undoes as one step. The stack keeps the latest 200 snapshots, dropping the oldest, and any new
// edit clears redo.
void DesignerWindow::aboutToChange(const QString& key)
{
    if (loading_) return;
    if (key.isEmpty() || key != lastChangeKey_) {
        undo_.push_back(writeTemplate(doc_));
        if (undo_.size() > 200) undo_.erase(undo_.begin());
    }
    redo_.clear();
    lastChangeKey_ = key;
}

// Takes no snapshot, so callers run aboutToChange first.
void DesignerWindow::changed()
{
    modified_ = true;
    canvas_->update();
    updateTitle();
}

// Saves the current state for redo, then restores the newest snapshot by parsing it. Clearing
// lastChangeKey_ makes the next edit snapshot even if it repeats the key used before the undo. The
// document counts as modified even when this returns to the saved state.
void DesignerWindow::undo()
{
    if (undo_.empty()) return;
    redo_.push_back(writeTemplate(doc_));
    doc_ = parseTemplate(undo_.back());
    undo_.pop_back();
    lastChangeKey_.clear();
    modified_ = true;
    // refreshAll rebuilds every view and, through relayout, drops any selection the restored
    // document no longer has.
    refreshAll();
}

// Mirror of undo: moves one snapshot from the redo stack back to the undo stack.
void DesignerWindow::redo()
{
    if (redo_.empty()) return;
    undo_.push_back(writeTemplate(doc_));
    doc_ = parseTemplate(redo_.back());
    redo_.pop_back();
    lastChangeKey_.clear();
    modified_ = true;
    refreshAll();
}

void DesignerWindow::refreshAll()
{
    // Setting the description text raises textChanged, and loading_ keeps that from being recorded
    // as an edit.
    loading_ = true;
    description_->setPlainText(doc_.description);
    loading_ = false;
    // relayout validates the selection before refreshProperties indexes it.
    canvas_->relayout();
    refreshQueries();
    refreshVariables();
    refreshProperties();
    updateTitle();
}

bool DesignerWindow::save()
{
    QString path = fileName_;
    if (path.isEmpty()) {
        bool ok = false;
        QString name = QInputDialog::getText(this, QStringLiteral("Guardar reporte"),
                                             QStringLiteral("Nombre del reporte (se guarda en la carpeta Reportes):"),
                                             QLineEdit::Normal, QString(), &ok).trimmed();
        if (!ok || name.isEmpty()) return false;
        if (!name.endsWith(QLatin1String(".fr3"), Qt::CaseInsensitive)) name += QStringLiteral(".fr3");
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
            dialogs::error(QStringLiteral("El nombre del reporte no puede llevar \"/\" ni \"\\\"."), this);
            return false;
        }
        const QString folder = engine_.templatesFolder();
        path = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + name;
        if (QFileInfo::exists(path)
            && dialogs::confirm(QStringLiteral("Ya existe el reporte \"%1\". ¿Desea reemplazarlo?").arg(name), this)
                != dialogs::Answer::Yes)
            return false;
    }
    // The engine saves its own report, so doc_ is installed first. If writing fails, the previous
    // report is restored, leaving the engine unchanged.
    Report previous = engine_.report();
    engine_.report() = doc_;
    QString error;
    if (!engine_.saveToFile(path, &error)) {
        engine_.report() = previous;
        dialogs::error(QStringLiteral("No se pudo guardar el reporte \"%1\":\n%2").arg(QDir::toNativeSeparators(path), error), this);
        return false;
    }
    // From here on, saves go to this path without asking.
    fileName_ = path;
    modified_ = false;
    updateTitle();
    return true;
}

// Reached from the Close action and from any other route that rejects the dialog. With unsaved
// changes, answering Yes saves first, and the dialog stays open if saving fails or is cancelled.
// Any other answer closes without saving.
void DesignerWindow::reject()
{
    if (modified_) {
        if (dialogs::confirm(QStringLiteral("El reporte tiene cambios sin guardar. ¿Desea guardarlos?"), this)
            == dialogs::Answer::Yes) {
            if (!save()) return;
        }
    }
    QDialog::reject();
}

// Temporarily installs doc_ as the engine's report to show it, then restores the engine's previous
// report.
void DesignerWindow::preview()
{
    Report saved = engine_.report();
    engine_.report() = doc_;
    engine_.showReport(this);
    // Values typed into the parameter form stay with the template being designed.
    doc_.variables = engine_.report().variables;
    engine_.report() = saved;
}

// Inserts a band with a unique name and defaults taken from the current selection. Data bands are
// 6 mm high and take the first query as dataset; other bands are 10 mm. A detail band belongs to
// the first master band. Data headers, data footers and group headers belong to the selected data
// band, or else to the first master. A group footer belongs to a selected group header.
void DesignerWindow::addBand(BandKind kind)
{
    aboutToChange();
    Band b;
    b.kind = kind;
    b.name = uniqueName(doc_, QStringLiteral("Banda"));
    b.height = (kind == BandKind::MasterData || kind == BandKind::DetailData) ? 6 : 10;
    const int sel = canvas_->selectedBand();
    // selected and firstMaster point into doc_.bands and are only read before the insert below,
    // which may reallocate the vector.
    const Band* selected = sel >= 0 ? &doc_.bands[std::size_t(sel)] : nullptr;
    const Band* firstMaster = nullptr;
    for (const Band& x : doc_.bands)
        if (x.kind == BandKind::MasterData) { firstMaster = &x; break; }
    if (kind == BandKind::MasterData || kind == BandKind::DetailData)
        b.dataset = doc_.queries.empty() ? QString() : doc_.queries.front().name;
    if (kind == BandKind::DetailData && firstMaster) b.owner = firstMaster->name;
    if (kind == BandKind::DataHeader || kind == BandKind::DataFooter || kind == BandKind::GroupHeader) {
        if (selected && (selected->kind == BandKind::MasterData || selected->kind == BandKind::DetailData)) b.owner = selected->name;
        else if (firstMaster) b.owner = firstMaster->name;
    }
    if (kind == BandKind::GroupFooter && selected && selected->kind == BandKind::GroupHeader) b.owner = selected->name;
    // Keep the usual order on the page: after the last band of the same or an earlier kind.
    std::size_t at = 0;
    // Relies on BandKind's declared order. Example: existing kinds with ordinals 1, 4 and 8 plus a
    // new kind 4 give at = 2, right after the existing 4 and before the 8.
    for (std::size_t i = 0; i < doc_.bands.size(); ++i)
        if (int(doc_.bands[i].kind) <= int(kind)) at = i + 1;
    doc_.bands.insert(doc_.bands.begin() + std::ptrdiff_t(at), b);
    // relayout runs before select so the new index is valid when validateSelection checks it.
    canvas_->relayout();
    canvas_->select(int(at), -1);
    changed();
}

// Places a new object at the origin of the selected band, or of band 0 when no band is selected,
// with a default size per kind. The object is appended and selected, so it draws on top. With no
// bands at all, the user is told to add one first.
void DesignerWindow::addObject(ObjectKind kind)
{
    int band = canvas_->selectedBand();
    if (band < 0) {
        if (doc_.bands.empty()) {
            dialogs::information(QStringLiteral("Agregue primero una banda para colocar el objeto."), this);
            return;
        }
        band = 0;
    }
    ReportObject o;
    o.kind = kind;
    o.rect = QRectF(0, 0, 40, 6);
    switch (kind) {
    case ObjectKind::Text: o.text = QStringLiteral("Texto"); break;
    case ObjectKind::Line: o.rect = QRectF(0, 1, 50, 0); break;
    case ObjectKind::Rect: o.rect = QRectF(0, 0, 40, 10); break;
    case ObjectKind::CheckBox: o.rect = QRectF(0, 0, 4, 4); break;
    case ObjectKind::Barcode: o.rect = QRectF(0, 0, 50, 15); break;
    case ObjectKind::CrossTab:
        o.rect = QRectF(0, 0, 150, 20);
        o.text = doc_.queries.empty() ? QString() : doc_.queries.front().name;
        break;
    // Images are read from a file and stored as PNG bytes. A cancelled dialog or an unreadable
    // file adds nothing.
    case ObjectKind::Image: {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Imagen"), QString(),
                                                          QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.bmp)"));
        if (path.isEmpty()) return;
        QImage img(path);
        if (img.isNull()) {
            dialogs::error(QStringLiteral("No se pudo leer la imagen \"%1\".").arg(path), this);
            return;
        }
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        o.image = png;
        // Width is 30 mm and height keeps the aspect ratio, so a 400 x 200 px image gives 30 x 15
        // mm. max(1, width) avoids dividing by zero.
        o.rect = QRectF(0, 0, 30, 30.0 * img.height() / std::max(1, img.width()));
        break;
    }
    }
    // The snapshot is taken after the dialogs, so a cancelled image leaves no empty undo step.
    aboutToChange();
    auto& objects = doc_.bands[std::size_t(band)].objects;
    objects.push_back(o);
    canvas_->select(band, int(objects.size()) - 1);
    changed();
}

// Deletes the selected object, or the whole band with its objects when only a band is selected.
// Deleting an object keeps its band selected; deleting a band clears the selection.
void DesignerWindow::deleteSelection()
{
    const int b = canvas_->selectedBand();
    const int o = canvas_->selectedObject();
    if (b < 0) return;
    aboutToChange();
    if (o >= 0) {
        auto& objects = doc_.bands[std::size_t(b)].objects;
        objects.erase(objects.begin() + o);
    } else {
        doc_.bands.erase(doc_.bands.begin() + b);
    }
    // relayout runs first so the canvas checks its selection against the shorter list before
    // select.
    canvas_->relayout();
    canvas_->select(o >= 0 ? b : -1, -1);
    changed();
}

// Builds the three panel pages in a fixed order, page at index 0, band at 1 and object at 2, which
// refreshProperties relies on.
void DesignerWindow::buildProperties()
{
    props_ = new QStackedWidget(this);
    props_->setMinimumWidth(300);

    // Page (nothing selected).
    auto* page = new QWidget(props_);
    auto* pf = new QFormLayout(page);
    pf->addRow(new QLabel(QStringLiteral("<b>Página</b>"), page));
    pgW_ = mmBox(page);
    pgH_ = mmBox(page);
    pgLandscape_ = new QCheckBox(QStringLiteral("Horizontal"), page);
    pgL_ = mmBox(page, 200);
    pgT_ = mmBox(page, 200);
    pgR_ = mmBox(page, 200);
    pgB_ = mmBox(page, 200);
    pf->addRow(QStringLiteral("Ancho:"), pgW_);
    pf->addRow(QStringLiteral("Alto:"), pgH_);
    pf->addRow(QString(), pgLandscape_);
    pf->addRow(QStringLiteral("Margen izquierdo:"), pgL_);
    pf->addRow(QStringLiteral("Margen superior:"), pgT_);
    pf->addRow(QStringLiteral("Margen derecho:"), pgR_);
    pf->addRow(QStringLiteral("Margen inferior:"), pgB_);
    for (QDoubleSpinBox* b : {pgW_, pgH_, pgL_, pgT_, pgR_, pgB_})
        connect(b, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DesignerWindow::applyPageProperties);
    // Landscape swaps width and height. A toggle that already matches the document is ignored.
    // refreshProperties then shows the swapped sizes with loading_ set, so applyPageProperties
    // does not record a second edit.
    connect(pgLandscape_, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_ || on == doc_.page.landscape) return;
        aboutToChange();
        doc_.page.landscape = on;
        std::swap(doc_.page.width, doc_.page.height);
        refreshProperties();
        canvas_->relayout();
        changed();
    });
    props_->addWidget(page);

    // Band.
    auto* band = new QWidget(props_);
    auto* bf = new QFormLayout(band);
    bf->addRow(new QLabel(QStringLiteral("<b>Banda</b>"), band));
    bnKind_ = new QLineEdit(band);
    bnKind_->setReadOnly(true);
    bnName_ = new QLineEdit(band);
    bnHeight_ = mmBox(band, 1000);
    bnDataset_ = new QComboBox(band);
    bnOwner_ = new QComboBox(band);
    bnCondition_ = new QLineEdit(band);
    bnOutline_ = new QLineEdit(band);
    bnReprint_ = new QCheckBox(QStringLiteral("Repetir en cada página"), band);
    bnNewPage_ = new QCheckBox(QStringLiteral("Empezar en página nueva"), band);
    bf->addRow(QStringLiteral("Tipo:"), bnKind_);
    bf->addRow(QStringLiteral("Nombre:"), bnName_);
    bf->addRow(QStringLiteral("Alto:"), bnHeight_);
    bf->addRow(QStringLiteral("Consulta:"), bnDataset_);
    bf->addRow(QStringLiteral("Pertenece a:"), bnOwner_);
    bf->addRow(QStringLiteral("Condición del grupo:"), bnCondition_);
    bf->addRow(QStringLiteral("Esquema:"), bnOutline_);
    bf->addRow(QString(), bnReprint_);
    bf->addRow(QString(), bnNewPage_);
    auto* hint = new QLabel(QStringLiteral("La condición de un grupo es una expresión, por ejemplo Ordenes.ESTATUS. "
                                           "El esquema es un texto con expresiones que aparece en el esquema de la vista previa."),
                            band);
    hint->setWordWrap(true);
    bf->addRow(hint);
    // textEdited fires only when the user types, so setText in refreshProperties never reaches
    // applyBandProperties. The spin box, combo boxes and check boxes also signal on programmatic
    // changes and rely on loading_ instead.
    connect(bnName_, &QLineEdit::textEdited, this, &DesignerWindow::applyBandProperties);
    connect(bnHeight_, qOverload<double>(&QDoubleSpinBox::valueChanged), this, &DesignerWindow::applyBandProperties);
    connect(bnDataset_, &QComboBox::currentTextChanged, this, &DesignerWindow::applyBandProperties);
    connect(bnOwner_, &QComboBox::currentTextChanged, this, &DesignerWindow::applyBandProperties);
    connect(bnCondition_, &QLineEdit::textEdited, this, &DesignerWindow::applyBandProperties);
    connect(bnOutline_, &QLineEdit::textEdited, this, &DesignerWindow::applyBandProperties);
    connect(bnReprint_, &QCheckBox::toggled, this, &DesignerWindow::applyBandProperties);
    connect(bnNewPage_, &QCheckBox::toggled, this, &DesignerWindow::applyBandProperties);
    props_->addWidget(band);

    // Object.
    auto* obj = new QWidget(props_);
    auto* of = new QFormLayout(obj);
    of->addRow(new QLabel(QStringLiteral("<b>Objeto</b>"), obj));
    obName_ = new QLineEdit(obj);
    obX_ = mmBox(obj);
    obY_ = mmBox(obj);
    obW_ = mmBox(obj);
    obH_ = mmBox(obj);
    obText_ = new QPlainTextEdit(obj);
    obText_->setObjectName(QStringLiteral("mmTexto"));
    obText_->setMaximumHeight(90);
    obText_->setToolTip(QStringLiteral("Texto con expresiones entre corchetes: [Orden.FOLIO], [Page], [TotalPages], "
                                       "[FMT(Orden.FECHA, 'dd.mm.yyyy')], [SUM(Lineas.IMPORTE_TOTAL)]"));
    obFont_ = new QFontComboBox(obj);
    obSize_ = new QDoubleSpinBox(obj);
    obSize_->setRange(4, 96);
    obSize_->setDecimals(1);
    obBold_ = new QCheckBox(QStringLiteral("Negrita"), obj);
    obItalic_ = new QCheckBox(QStringLiteral("Cursiva"), obj);
    obUnderline_ = new QCheckBox(QStringLiteral("Subrayado"), obj);
    obHAlign_ = new QComboBox(obj);
    obHAlign_->addItems({QStringLiteral("Izquierda"), QStringLiteral("Centro"), QStringLiteral("Derecha"), QStringLiteral("Justificado")});
    obVAlign_ = new QComboBox(obj);
    obVAlign_->addItems({QStringLiteral("Arriba"), QStringLiteral("En medio"), QStringLiteral("Abajo")});
    obFrameL_ = new QCheckBox(QStringLiteral("Izq."), obj);
    obFrameT_ = new QCheckBox(QStringLiteral("Arriba"), obj);
    obFrameR_ = new QCheckBox(QStringLiteral("Der."), obj);
    obFrameB_ = new QCheckBox(QStringLiteral("Abajo"), obj);
    obFrameW_ = mmBox(obj, 5);
    obFrameW_->setDecimals(2);
    obFrameW_->setSingleStep(0.1);
    obFormat_ = new QComboBox(obj);
    obFormat_->setEditable(true);
    obFormat_->addItems({QString(), QStringLiteral("#,##0.00"), QStringLiteral("#,###"), QStringLiteral("0.00"),
                         QStringLiteral("dd.mm.yyyy"), QStringLiteral("dd.mm.yyyy hh:mm AMPM"), QStringLiteral("hh:mm")});
    obStretch_ = new QCheckBox(QStringLiteral("Crece con el texto"), obj);
    obWrap_ = new QCheckBox(QStringLiteral("Ajustar líneas"), obj);
    obBarcode_ = new QComboBox(obj);
    obBarcode_->addItems(barcodeTypes());
    obRows_ = new QLineEdit(obj);
    obCols_ = new QLineEdit(obj);
    obValue_ = new QLineEdit(obj);
    of->addRow(QStringLiteral("Nombre:"), obName_);
    auto* pos = new QHBoxLayout;
    pos->addWidget(obX_);
    pos->addWidget(obY_);
    of->addRow(QStringLiteral("Posición (x, y):"), pos);
    auto* size = new QHBoxLayout;
    size->addWidget(obW_);
    size->addWidget(obH_);
    of->addRow(QStringLiteral("Tamaño (ancho, alto):"), size);
    of->addRow(QStringLiteral("Texto o expresión:"), obText_);
    of->addRow(QStringLiteral("Fuente:"), obFont_);
    auto* style = new QHBoxLayout;
    style->addWidget(obSize_);
    style->addWidget(obBold_);
    style->addWidget(obItalic_);
    style->addWidget(obUnderline_);
    of->addRow(QStringLiteral("Tamaño, estilo:"), style);
    auto* align = new QHBoxLayout;
    align->addWidget(obHAlign_);
    align->addWidget(obVAlign_);
    of->addRow(QStringLiteral("Alineación:"), align);
    auto* frame = new QHBoxLayout;
    frame->addWidget(obFrameL_);
    frame->addWidget(obFrameT_);
    frame->addWidget(obFrameR_);
    frame->addWidget(obFrameB_);
    of->addRow(QStringLiteral("Marco:"), frame);
    of->addRow(QStringLiteral("Grosor de línea:"), obFrameW_);
    of->addRow(QStringLiteral("Formato:"), obFormat_);
    of->addRow(QString(), obStretch_);
    of->addRow(QString(), obWrap_);
    of->addRow(QStringLiteral("Código de barras:"), obBarcode_);
    of->addRow(QStringLiteral("Tabla cruzada, filas:"), obRows_);
    of->addRow(QStringLiteral("columnas:"), obCols_);
    of->addRow(QStringLiteral("valor sumado:"), obValue_);
    // Every object widget applies the whole object at once.
    auto apply = [this] { applyObjectProperties(); };
    connect(obName_, &QLineEdit::textEdited, this, apply);
    for (QDoubleSpinBox* b : {obX_, obY_, obW_, obH_, obSize_, obFrameW_})
        connect(b, qOverload<double>(&QDoubleSpinBox::valueChanged), this, apply);
    connect(obText_, &QPlainTextEdit::textChanged, this, apply);
    connect(obFont_, &QFontComboBox::currentFontChanged, this, apply);
    for (QCheckBox* c : {obBold_, obItalic_, obUnderline_, obFrameL_, obFrameT_, obFrameR_, obFrameB_, obStretch_, obWrap_})
        connect(c, &QCheckBox::toggled, this, apply);
    for (QComboBox* c : {obHAlign_, obVAlign_, obBarcode_})
        connect(c, qOverload<int>(&QComboBox::currentIndexChanged), this, apply);
    connect(obFormat_, &QComboBox::currentTextChanged, this, apply);
    for (QLineEdit* e : {obRows_, obCols_, obValue_})
        connect(e, &QLineEdit::textEdited, this, apply);
    props_->addWidget(obj);
}

// Shows the page, band or object page for the canvas selection and fills it from the document.
// loading_ stays set throughout, so no apply method records the filling as an edit.
void DesignerWindow::refreshProperties()
{
    loading_ = true;
    const int b = canvas_->selectedBand();
    const int o = canvas_->selectedObject();
    if (b < 0) {
        props_->setCurrentIndex(0);
        pgW_->setValue(doc_.page.width);
        pgH_->setValue(doc_.page.height);
        pgLandscape_->setChecked(doc_.page.landscape);
        pgL_->setValue(doc_.page.left);
        pgT_->setValue(doc_.page.top);
        pgR_->setValue(doc_.page.right);
        pgB_->setValue(doc_.page.bottom);
    } else if (o < 0) {
        props_->setCurrentIndex(1);
        const Band& band = doc_.bands[std::size_t(b)];
        bnKind_->setText(bandKindCaption(band.kind));
        bnName_->setText(band.name);
        bnHeight_->setValue(band.height);
        // The dataset choices are rebuilt each time with a leading empty entry for none. The owner
        // list leaves out the band itself.
        bnDataset_->clear();
        bnDataset_->addItem(QString());
        for (const auto& q : doc_.queries) bnDataset_->addItem(q.name);
        bnDataset_->setCurrentText(band.dataset);
        bnOwner_->clear();
        bnOwner_->addItem(QString());
        for (const auto& x : doc_.bands)
            if (&x != &band) bnOwner_->addItem(x.name);
        bnOwner_->setCurrentText(band.owner);
        bnCondition_->setText(band.condition);
        bnOutline_->setText(band.outline);
        bnReprint_->setChecked(band.reprint);
        bnNewPage_->setChecked(band.startNewPage);
        // Only the fields that matter for the band's kind stay enabled: dataset for data bands,
        // owner for bands that can belong to another, condition for group headers, and reprint for
        // data and group headers.
        const bool data = band.kind == BandKind::MasterData || band.kind == BandKind::DetailData;
        bnDataset_->setEnabled(data);
        bnOwner_->setEnabled(band.kind != BandKind::MasterData && band.kind != BandKind::PageHeader
                             && band.kind != BandKind::PageFooter && band.kind != BandKind::ReportTitle
                             && band.kind != BandKind::Summary);
        bnCondition_->setEnabled(band.kind == BandKind::GroupHeader);
        bnReprint_->setEnabled(band.kind == BandKind::DataHeader || band.kind == BandKind::GroupHeader);
    } else {
        props_->setCurrentIndex(2);
        const ReportObject& x = doc_.bands[std::size_t(b)].objects[std::size_t(o)];
        obName_->setText(x.name);
        obX_->setValue(x.rect.x());
        obY_->setValue(x.rect.y());
        obW_->setValue(x.rect.width());
        obH_->setValue(x.rect.height());
        // setPlainText clears the editor's cursor position and undo history, so identical text is
        // left alone.
        if (obText_->toPlainText() != x.text) obText_->setPlainText(x.text);
        obFont_->setCurrentFont(QFont(x.fontFamily));
        obSize_->setValue(x.fontSize);
        obBold_->setChecked(x.bold);
        obItalic_->setChecked(x.italic);
        obUnderline_->setChecked(x.underline);
        // Horizontal centre is tested first, then right, then justify, with left as the fallback.
        // The indexes match obHAlign_'s items.
        obHAlign_->setCurrentIndex((x.align & Qt::AlignHCenter) ? 1 : (x.align & Qt::AlignRight) ? 2 : (x.align & Qt::AlignJustify) ? 3 : 0);
        obVAlign_->setCurrentIndex((x.align & Qt::AlignVCenter) ? 1 : (x.align & Qt::AlignBottom) ? 2 : 0);
        obFrameL_->setChecked(x.frame & FrameLeft);
        obFrameT_->setChecked(x.frame & FrameTop);
        obFrameR_->setChecked(x.frame & FrameRight);
        obFrameB_->setChecked(x.frame & FrameBottom);
        obFrameW_->setValue(x.frameWidth);
        obFormat_->setCurrentText(x.format);
        obStretch_->setChecked(x.stretch);
        obWrap_->setChecked(x.wordWrap);
        obBarcode_->setCurrentText(x.barcodeType);
        obRows_->setText(x.rowField);
        obCols_->setText(x.columnField);
        obValue_->setText(x.valueField);
        // Text settings apply to text, cross-table and barcode objects. The text box is also
        // enabled for check boxes.
        const bool textual = x.kind == ObjectKind::Text || x.kind == ObjectKind::CrossTab || x.kind == ObjectKind::Barcode;
        obText_->setEnabled(x.kind != ObjectKind::Line && x.kind != ObjectKind::Rect && x.kind != ObjectKind::Image);
        for (QWidget* w : std::initializer_list<QWidget*>{obFont_, obSize_, obBold_, obItalic_, obUnderline_, obHAlign_, obVAlign_, obFormat_})
            w->setEnabled(textual);
        obStretch_->setEnabled(x.kind == ObjectKind::Text);
        obWrap_->setEnabled(x.kind == ObjectKind::Text);
        obBarcode_->setEnabled(x.kind == ObjectKind::Barcode);
        for (QLineEdit* e : {obRows_, obCols_, obValue_}) e->setEnabled(x.kind == ObjectKind::CrossTab);
    }
    loading_ = false;
}

// Copies all six page fields at once under one key, so a run of spin box changes undoes as one
// step.
void DesignerWindow::applyPageProperties()
{
    if (loading_) return;
    aboutToChange(QStringLiteral("pagina"));
    PageSetup p = doc_.page;
    p.width = pgW_->value();
    p.height = pgH_->value();
    p.left = pgL_->value();
    p.top = pgT_->value();
    p.right = pgR_->value();
    p.bottom = pgB_->value();
    // More than 1 mm must remain between the margins in each direction. Example: width 210 with
    // margins 100 and 110 is refused because 210 <= 211.
    if (p.width <= p.left + p.right + 1 || p.height <= p.top + p.bottom + 1)
        return;  // the margins would leave no room; keep the last sound page
    doc_.page = p;
    canvas_->relayout();
    changed();
}

void DesignerWindow::applyBandProperties()
{
    if (loading_) return;
    const int b = canvas_->selectedBand();
    if (b < 0) return;
    Band& band = doc_.bands[std::size_t(b)];
    // The key joins the band index with the sending widget's class name, so continued edits in the
    // same kind of widget on this band merge into one undo step. The three line edits share a
    // class, so their edits merge with one another. Without a sender, the class part is empty.
    aboutToChange(QStringLiteral("banda%1-%2").arg(b).arg(sender() ? sender()->metaObject()->className() : ""));
    const QString oldName = band.name;
    band.name = bnName_->text().trimmed();
    // Bands that belong to this one follow its new name.
    if (!oldName.isEmpty() && band.name != oldName)
        for (Band& x : doc_.bands)
            if (x.owner == oldName) x.owner = band.name;
    // Every field is reread from the widgets, not only the one that sent the signal.
    band.height = bnHeight_->value();
    band.dataset = bnDataset_->currentText();
    band.owner = bnOwner_->currentText();
    band.condition = bnCondition_->text();
    band.outline = bnOutline_->text();
    band.reprint = bnReprint_->isChecked();
    band.startNewPage = bnNewPage_->isChecked();
    canvas_->relayout();
    changed();
}

// Rewrites the whole selected object from the panel.
void DesignerWindow::applyObjectProperties()
{
    if (loading_) return;
    const int b = canvas_->selectedBand();
    const int o = canvas_->selectedObject();
    if (b < 0 || o < 0) return;
    QObject* s = sender();
    // The key holds band, object, and the sender's object name plus its address. Each widget
    // therefore starts its own undo step, while repeated changes in one widget merge.
    aboutToChange(QStringLiteral("objeto%1-%2-%3").arg(b).arg(o).arg(s ? s->objectName() + QString::number(quintptr(s)) : QString()));
    ReportObject& x = doc_.bands[std::size_t(b)].objects[std::size_t(o)];
    x.name = obName_->text().trimmed();
    // Position and size come from the spin boxes, so they stay within mmBox's range of 0 to 2000
    // mm.
    x.rect = QRectF(obX_->value(), obY_->value(), obW_->value(), obH_->value());
    x.text = obText_->toPlainText();
    x.fontFamily = obFont_->currentFont().family();
    x.fontSize = obSize_->value();
    x.bold = obBold_->isChecked();
    x.italic = obItalic_->isChecked();
    x.underline = obUnderline_->isChecked();
    static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // The tables follow the combo item order. max(0, …) maps an empty combo's -1 index to the
    // first entry.
    x.align = h[std::max(0, obHAlign_->currentIndex())] | v[std::max(0, obVAlign_->currentIndex())];
    x.frame = (obFrameL_->isChecked() ? FrameLeft : 0) | (obFrameT_->isChecked() ? FrameTop : 0)
            | (obFrameR_->isChecked() ? FrameRight : 0) | (obFrameB_->isChecked() ? FrameBottom : 0);
    x.frameWidth = obFrameW_->value();
    x.format = obFormat_->currentText();
    x.stretch = obStretch_->isChecked();
    x.wordWrap = obWrap_->isChecked();
    // Only barcodes take the barcode type, so other objects keep whatever value they had.
    if (x.kind == ObjectKind::Barcode) x.barcodeType = obBarcode_->currentText();
    x.rowField = obRows_->text().trimmed();
    x.columnField = obCols_->text().trimmed();
    x.valueField = obValue_->text().trimmed();
    changed();
}

void DesignerWindow::buildQueriesTab(QTabWidget* tabs)
{
    auto* w = new QWidget(tabs);
    auto* lay = new QHBoxLayout(w);
    auto* left = new QVBoxLayout;
    qList_ = new QListWidget(w);
    qList_->setObjectName(QStringLiteral("lbConsultas"));
    auto* add = new QPushButton(QStringLiteral("Agregar consulta"), w);
    auto* del = new QPushButton(QStringLiteral("Eliminar consulta"), w);
    left->addWidget(new QLabel(QStringLiteral("Consultas:"), w));
    left->addWidget(qList_, 1);
    left->addWidget(add);
    left->addWidget(del);
    auto* right = new QFormLayout;
    qName_ = new QLineEdit(w);
    qSql_ = new QPlainTextEdit(w);
    qSql_->setObjectName(QStringLiteral("mmSQL"));
    qSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    qParams_ = new QTableWidget(0, 2, w);
    qParams_->setHorizontalHeaderLabels({QStringLiteral("Parámetro"), QStringLiteral("Valor (expresión)")});
    qParams_->horizontalHeader()->setStretchLastSection(true);
    qParams_->verticalHeader()->hide();
    auto* hint = new QLabel(QStringLiteral("Los parámetros se escriben en el SQL como :Nombre. Con el valor vacío toman la "
                                           "variable del reporte del mismo nombre (por ejemplo :DoctoId) o el campo del mismo "
                                           "nombre de la banda maestra."), w);
    hint->setWordWrap(true);
    right->addRow(QStringLiteral("Nombre:"), qName_);
    right->addRow(QStringLiteral("SQL:"), qSql_);
    right->addRow(QStringLiteral("Parámetros:"), qParams_);
    right->addRow(hint);
    lay->addLayout(left, 1);
    lay->addLayout(right, 3);
    tabs->addTab(w, QStringLiteral("Consultas"));

    connect(qList_, &QListWidget::currentRowChanged, this, &DesignerWindow::refreshQueryEditor);
    // New queries get the first free name Consulta1, Consulta2 and so on, with a starter SQL that
    // uses a :DoctoId parameter.
    connect(add, &QPushButton::clicked, this, [this] {
        aboutToChange();
        QString name;
        for (int i = 1;; ++i) {
            name = QStringLiteral("Consulta%1").arg(i);
            if (!doc_.query(name)) break;
        }
        doc_.queries.push_back({name, QStringLiteral("SELECT * FROM DORVA_ORDENES_SERVICIOS WHERE ORDEN_SERVICIO_ID = :DoctoId"), {}});
        refreshQueries();
        qList_->setCurrentRow(int(doc_.queries.size()) - 1);
        changed();
    });
    connect(del, &QPushButton::clicked, this, [this] {
        const int row = qList_->currentRow();
        if (row < 0) return;
        aboutToChange();
        // The list keeps its row index, which refreshQueries clamps to the shorter list.
        doc_.queries.erase(doc_.queries.begin() + row);
        refreshQueries();
        changed();
    });
    connect(qName_, &QLineEdit::textEdited, this, &DesignerWindow::applyQueryEditor);
    connect(qSql_, &QPlainTextEdit::textChanged, this, &DesignerWindow::applyQueryEditor);
    connect(qParams_, &QTableWidget::itemChanged, this, &DesignerWindow::applyQueryEditor);
}

// Rebuilds the list and keeps the current row, clamped to the new size. With 3 queries and row 2
// selected, deleting one leaves row 1. With no queries left the row becomes -1, and the editor is
// disabled.
void DesignerWindow::refreshQueries()
{
    loading_ = true;
    const int row = qList_->currentRow();
    qList_->clear();
    for (const auto& q : doc_.queries) qList_->addItem(q.name);
    loading_ = false;
    // loading_ is already cleared here. refreshQueryEditor is then called directly, so the editor
    // matches even when the row did not change.
    qList_->setCurrentRow(std::min(std::max(row, 0), int(doc_.queries.size()) - 1));
    refreshQueryEditor();
}

// Loads the current query into the editor and lists each distinct parameter name found in its SQL
// with the expression stored for it. Names compare case-insensitively, and a stored parameter
// whose name no longer appears in the SQL is not shown.
void DesignerWindow::refreshQueryEditor()
{
    loading_ = true;
    const int row = qList_->currentRow();
    const bool any = row >= 0 && row < int(doc_.queries.size());
    qName_->setEnabled(any);
    qSql_->setEnabled(any);
    qParams_->setEnabled(any);
    qParams_->setRowCount(0);
    if (any) {
        const QueryDef& q = doc_.queries[std::size_t(row)];
        qName_->setText(q.name);
        if (qSql_->toPlainText() != q.sql) qSql_->setPlainText(q.sql);
        QStringList names;
        // Parse errors are swallowed so SQL still being typed does not break the editor. names
        // then holds whatever parseParams had added when it threw.
        try {
            vx::data::Query::parseParams(q.sql, &names);
        } catch (...) {
        }
        // A parameter used several times in the SQL appears only once.
        names.removeDuplicates();
        qParams_->setRowCount(int(names.size()));
        for (int i = 0; i < names.size(); ++i) {
            auto* n = new QTableWidgetItem(names[i]);
            // Parameter names come from the SQL and are read-only; only the expression column is
            // editable.
            n->setFlags(n->flags() & ~Qt::ItemIsEditable);
            qParams_->setItem(i, 0, n);
            QString expr;
            for (const auto& p : q.params)
                if (p.name.compare(names[i], Qt::CaseInsensitive) == 0) expr = p.expression;
            qParams_->setItem(i, 1, new QTableWidgetItem(expr));
        }
    } else {
        qName_->clear();
        qSql_->clear();
    }
    loading_ = false;
}

// Writes the editor back to the selected query. A rename is carried to every band whose dataset
// used the old name.
void DesignerWindow::applyQueryEditor()
{
    if (loading_) return;
    const int row = qList_->currentRow();
    if (row < 0 || row >= int(doc_.queries.size())) return;
    // One undo key per query row merges a run of edits to that query.
    aboutToChange(QStringLiteral("consulta%1").arg(row));
    QueryDef& q = doc_.queries[std::size_t(row)];
    const QString oldName = q.name;
    q.name = qName_->text().trimmed();
    if (q.name != oldName)
        for (Band& b : doc_.bands)
            if (b.dataset == oldName) b.dataset = q.name;
    const bool sqlChanged = q.sql != qSql_->toPlainText();
    q.sql = qSql_->toPlainText();
    std::vector<QueryParam> params;
    for (int i = 0; i < qParams_->rowCount(); ++i) {
        // A missing expression cell counts as empty, and rows with an empty expression are not
        // stored.
        const QString expr = qParams_->item(i, 1) ? qParams_->item(i, 1)->text().trimmed() : QString();
        if (!expr.isEmpty()) params.push_back({qParams_->item(i, 0)->text(), expr});
    }
    q.params = params;
    if (qList_->item(row)) qList_->item(row)->setText(q.name);
    // A changed SQL may name other parameters, so the table is rebuilt. refreshQueryEditor sets
    // loading_, which keeps the itemChanged it causes from re-entering this method.
    if (sqlChanged) refreshQueryEditor();
    changed();
}

void DesignerWindow::buildVariablesTab(QTabWidget* tabs)
{
    auto* w = new QWidget(tabs);
    auto* lay = new QVBoxLayout(w);
    vars_ = new QTableWidget(0, 4, w);
    vars_->setObjectName(QStringLiteral("tbVariables"));
    vars_->setHorizontalHeaderLabels({QStringLiteral("Nombre"), QStringLiteral("Tipo"), QStringLiteral("Valor"),
                                      QStringLiteral("Pregunta al abrir")});
    vars_->horizontalHeader()->setStretchLastSection(true);
    vars_->verticalHeader()->hide();
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Agregar variable"), w);
    auto* del = new QPushButton(QStringLiteral("Eliminar variable"), w);
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addStretch(1);
    auto* hint = new QLabel(QStringLiteral("Las variables se usan en textos como [Nombre] y en las consultas como :Nombre. "
                                           "Con una pregunta, la vista previa pide su valor antes de preparar el reporte "
                                           "(por ejemplo, un rango de fechas). Las fechas se escriben dd.mm.aaaa."), w);
    hint->setWordWrap(true);
    lay->addWidget(vars_, 1);
    lay->addLayout(buttons);
    lay->addWidget(hint);
    tabs->addTab(w, QStringLiteral("Variables"));
    connect(vars_, &QTableWidget::itemChanged, this, &DesignerWindow::applyVariables);
    // New variables get the first free name Variable1, Variable2 and so on, with an integer value
    // of 0.
    connect(add, &QPushButton::clicked, this, [this] {
        aboutToChange();
        QString name;
        for (int i = 1;; ++i) {
            name = QStringLiteral("Variable%1").arg(i);
            if (!doc_.variable(name)) break;
        }
        doc_.variables.push_back({name, QVariant(qlonglong(0)), {}});
        refreshVariables();
        changed();
    });
    connect(del, &QPushButton::clicked, this, [this] {
        const int row = vars_->currentRow();
        // Does nothing unless a row inside the variable list is current.
        if (row < 0 || row >= int(doc_.variables.size())) return;
        aboutToChange();
        doc_.variables.erase(doc_.variables.begin() + row);
        refreshVariables();
        changed();
    });
}

// Refills the table from the document with loading_ set. Each row gets a fresh type combo
// connected to applyVariables. setCellWidget gives the table ownership of the combo and deletes
// any widget it replaces in that cell.
void DesignerWindow::refreshVariables()
{
    loading_ = true;
    vars_->setRowCount(int(doc_.variables.size()));
    for (int i = 0; i < int(doc_.variables.size()); ++i) {
        const Variable& v = doc_.variables[std::size_t(i)];
        vars_->setItem(i, 0, new QTableWidgetItem(v.name));
        auto* type = new QComboBox(vars_);
        for (const char* t : kTypeNames) type->addItem(QString::fromUtf8(t));
        type->setCurrentText(typeCaption(v.value));
        connect(type, &QComboBox::currentTextChanged, this, &DesignerWindow::applyVariables);
        vars_->setCellWidget(i, 1, type);
        vars_->setItem(i, 2, new QTableWidgetItem(valueText(v.value)));
        vars_->setItem(i, 3, new QTableWidgetItem(v.prompt));
    }
    loading_ = false;
}

// Rebuilds the whole variable list from the table rows, converting each value through its row's
// type. Rows with an empty name are dropped from the document, though the table keeps showing them
// until the next refresh. Changing a row's type reinterprets its displayed text; for example, 12
// switched to date becomes a null date.
void DesignerWindow::applyVariables()
{
    if (loading_) return;
    aboutToChange(QStringLiteral("variables"));
    std::vector<Variable> vars;
    for (int i = 0; i < vars_->rowCount(); ++i) {
        auto text = [&](int c) { return vars_->item(i, c) ? vars_->item(i, c)->text() : QString(); };
        auto* type = qobject_cast<QComboBox*>(vars_->cellWidget(i, 1));
        const QString name = text(0).trimmed();
        if (name.isEmpty()) continue;
        vars.push_back({name, valueOfType(type ? type->currentText() : QString(), text(2)), text(3).trimmed()});
    }
    doc_.variables = vars;
    changed();
}

} // namespace vx::reportengine
