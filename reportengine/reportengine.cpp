/*
 * Drives one report template from file to screen or paper. Loading and saving go through
 * parseTemplate and writeTemplate. Preparing hands the template and the database to a Preparer
 * that fills the prepared pages, which the preview and printing then read. The template, prepared
 * pages, file name and both error strings are members, and clear() resets them together. Printing
 * and showPreparedReport use whatever prepareReport last produced, so preparation must come first;
 * showReport asks for variable values and then does both steps.
 */
#include "reportengine.h"

#include "designer.h"
#include "paramform.h"
#include "preparer.h"
#include "previewwindow.h"
#include "render.h"

#include "dialogs/messagebox.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace vx::reportengine {

ReportEngine::ReportEngine(data::Database* db, QObject* parent) : QObject(parent), db_(db)
{
    // Starts with a blank A4 template, so the designer and the accessors never see an
    // uninitialised page setup.
    report_ = newTemplate();
}

ReportEngine::~ReportEngine() = default;

Report ReportEngine::newTemplate()
{
    Report r;
    r.page = PageSetup();  // A4, portrait, 10 mm each side
    return r;
}

void ReportEngine::clear()
{
    report_ = newTemplate();
    prepared_.clear();
    fileName_.clear();
    loadError_.clear();
    lastError_.clear();
}

// Clearing first means every outcome starts from an empty engine. A missing path or a directory
// returns false. An unreadable file or a failed parse still returns true, leaving a new template
// and the reason in loadError_.
bool ReportEngine::loadFromFile(const QString& path)
{
    clear();
    const QFileInfo fi(path);
    if (!fi.exists() || !fi.isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        loadError_ = QStringLiteral("no se puede abrir el archivo (%1)").arg(f.errorString());
        return true;
    }
    try {
        report_ = parseTemplate(f.readAll());
        // The file name is kept only when parsing succeeded.
        fileName_ = path;
    } catch (const TemplateError& e) {
        report_ = newTemplate();
        loadError_ = e.reason;
    }
    return true;
}

bool ReportEngine::saveToFile(const QString& path, QString* error)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // write leaves any existing template and fileName_ untouched.
    QSaveFile f(path);
    const QByteArray bytes = writeTemplate(report_);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = f.errorString();
        return false;
    }
    fileName_ = path;
    return true;
}

void ReportEngine::setVariable(const QString& name, int value)
{
    if (Variable* v = report_.variable(name))
        v->value = value;
    else
        report_.variables.push_back({name, value, QString()});
}

QVariant ReportEngine::variable(const QString& name) const
{
    const Variable* v = report_.variable(name);
    return v ? v->value : QVariant();
}

bool ReportEngine::prepareReport()
{
    lastError_.clear();
    try {
        Preparer p(report_, db_);
        p.run(prepared_);
        return true;
    } catch (const PrepareError& e) {
        // Either kind of failure drops partial pages, so a later preview or print never shows
        // half-prepared output.
        prepared_.clear();
        lastError_ = e.reason;
        return false;
    } catch (const std::exception& e) {
        prepared_.clear();
        lastError_ = QString::fromUtf8(e.what());
        return false;
    }
}

void ReportEngine::showReport(QWidget* parent)
{
    // Cancelling the variable prompts ends here silently, without preparing.
    if (!askVariables(report_, parent))
        return;
    if (!prepareReport()) {
        dialogs::error(QStringLiteral("No se pudo preparar el reporte.\n%1").arg(lastError_), parent);
        return;
    }
    showPreparedReport(parent);
}

void ReportEngine::showPreparedReport(QWidget* parent)
{
    PreviewWindow w(*this, parent);
    // Emitted before exec() because exec() blocks until the modal window closes.
    emit previewShown(&w);
    w.exec();
}

void ReportEngine::designReport(QWidget* parent)
{
    DesignerWindow w(*this, parent);
    emit designerShown(&w);
    w.exec();
}

bool ReportEngine::print(QWidget* parent)
{
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setDocName(QFileInfo(fileName_).completeBaseName());
    if (printDialog_) {
        QPrintDialog dlg(&printer, parent);
        dlg.setWindowTitle(QStringLiteral("Imprimir"));
        dlg.setMinMax(1, std::max(1, prepared_.pageCount()));
        if (dlg.exec() != QDialog::Accepted)
            return false;
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
        dialogs::error(QStringLiteral("No hay una impresora predeterminada en este equipo."), parent);
        return false;
    }
    int from = 1, to = prepared_.pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = printer.fromPage();
        to = std::min(to, printer.toPage());
    }
    QPainter p;
    // Page numbers are 1-based and the loop index is 0-based: a dialog range of 2 to 3 prints
    // indexes 1 and 2. Each page's size is set before begin() or newPage(), so that page comes out
    // at its own size.
    for (int i = from - 1; i < to; ++i) {
        const auto page = prepared_.page(i);
        printer.setPageSize(QPageSize(page->size, QPageSize::Millimeter));
        if (i == from - 1) {
            if (!p.begin(&printer)) {
                dialogs::error(QStringLiteral("No se pudo usar la impresora."), parent);
                return false;
            }
        } else {
            printer.newPage();
        }
        // Converts millimetres to device pixels: at 600 dpi the scale is 600 / 25.4, about 23.6.
        drawPage(p, *page, prepared_, printer.resolution() / 25.4);
    }
    p.end();
    return true;
}

} // namespace vx::reportengine
