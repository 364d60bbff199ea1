/*
 * Implements the preview dialog for a prepared report, and the PageView widget that paints one of
 * its pages. The dialog keeps the current page index in page_. Every page change (toolbar buttons,
 * spin box, outline, search) goes through goToPage, which clamps the index, updates the spin box
 * without re-triggering it and tells PageView which page to paint. PageView reads the page from
 * the engine's prepared report on each paint and sizes itself from the page size and zoom, so the
 * scroll area scrolls by that size. After anything that replaces the prepared report (open, page
 * setup, edit), refresh rebuilds the page range, the outline and the Edit state.
 */
#include "previewwindow.h"

#include "exports.h"
#include "render.h"
#include "reportengine.h"

#include "dialogs/messagebox.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::reportengine {

// Draws one page of the prepared report at the chosen zoom, on a grey desk.
class PageView : public QWidget {
public:
    PageView(ReportEngine& engine, QWidget* parent) : QWidget(parent), engine_(engine)
    {
        // Fills the widget with the grey desk around the page; the paper itself is drawn in
        // paintEvent.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        setPalette(pal);
    }
    // Each change of page or zoom resizes the widget, since pages can differ in size and the
    // scroll area scrolls by the widget's fixed size.
    void setPage(int page) { page_ = page; relayout(); }
    void setZoom(double z) { zoom_ = z; relayout(); }
    double zoom() const { return zoom_; }
    void setHighlight(const QString& t) { highlight_ = t; update(); }
    // Device pixels per millimetre: at zoom 1 on a 96 dpi screen, 96 / 25.4 ≈ 3.78.
    double pxPerMm() const { return zoom_ * logicalDpiX() / 25.4; }
    QSizeF pageSize() const
    {
        // With no prepared pages, the report's page setup gives the size, so an empty preview
        // still shows blank paper of the right shape.
        if (engine_.prepared().pageCount() == 0) return engine_.report().page.size();
        return engine_.prepared().page(page_)->size;
    }
    void relayout()
    {
        // For example, A4 at 3.78 px/mm is 793.7 × 1122.5 px, and the widget becomes 817 × 1146 px
        // with the 12 px desk on each side.
        const QSizeF s = pageSize() * pxPerMm();
        setFixedSize(int(s.width()) + 2 * kDesk, int(s.height()) + 2 * kDesk);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const double k = pxPerMm();
        const QSizeF s = pageSize() * k;
        const QRectF paper(kDesk, kDesk, s.width(), s.height());
        // A darker copy of the sheet, offset 3 px down and to the right under the white paper,
        // reads as a shadow.
        p.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
        p.fillRect(paper, Qt::white);
        // Drawn in device pixels with the paper's corner as the origin; the highlight marks text
        // items that match the last search.
        if (engine_.prepared().pageCount() > 0)
            drawPage(p, *engine_.prepared().page(page_), engine_.prepared(), k, paper.topLeft(), highlight_);
    }

private:
    // Desk margin in pixels on every side of the paper.
    static constexpr int kDesk = 12;
    ReportEngine& engine_;
    int page_ = 0;
    double zoom_ = 1.0;
    QString highlight_;
};

// Builds the toolbar, the outline and the page view, then calls refresh to fill the navigator for
// the report already prepared. refresh uses pageBox_, pageCount_, actEdit_, outline_ and view_, so
// it must come last.
PreviewWindow::PreviewWindow(ReportEngine& engine, QWidget* parent) : QDialog(parent), engine_(engine)
{
    setObjectName(QStringLiteral("frxPreview"));
    setWindowTitle(QStringLiteral("Vista previa"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setModal(true);
    resize(1200, 740);

    bar_ = new QToolBar(this);
    bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actPrint_ = bar_->addAction(QStringLiteral("Imprimir"), this, &PreviewWindow::print);
    actPrint_->setObjectName(QStringLiteral("tbImprimir"));
    actPrint_->setShortcut(QKeySequence::Print);
    bar_->addAction(QStringLiteral("Abrir"), this, &PreviewWindow::open)->setObjectName(QStringLiteral("tbAbrir"));
    bar_->addAction(QStringLiteral("Guardar"), this, &PreviewWindow::save)->setObjectName(QStringLiteral("tbGuardar"));
    auto* exportMenu = new QMenu(this);
    const auto& filters = exportFilters();
    // Adds one menu entry per export filter; each lambda keeps its own index i, which exportTo
    // uses to pick the filter.
    for (int i = 0; i < int(filters.size()); ++i)
        exportMenu->addAction(filters[std::size_t(i)].caption + QStringLiteral("..."), this, [this, i] { exportTo(i); });
    auto* exportButton = new QToolButton(this);
    exportButton->setText(QStringLiteral("Exportar"));
    exportButton->setObjectName(QStringLiteral("tbExportar"));
    exportButton->setMenu(exportMenu);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    bar_->addWidget(exportButton);
    // The quick button always exports with the first entry of exportFilters.
    bar_->addAction(QStringLiteral("PDF"), this, [this] { exportTo(0); })->setObjectName(QStringLiteral("tbExportarRapido"));
    bar_->addSeparator();
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("cbZoom"));
    // Indices 0–4 are fixed factors, and 5 and 6 fit the page; applyZoomChoice relies on this
    // order. Index 2 matches the view's starting zoom of 1.0.
    zoomBox_->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                        QStringLiteral("200%"), QStringLiteral("Ancho de página"), QStringLiteral("Página completa")});
    zoomBox_->setCurrentIndex(2);
    // activated fires only on a user choice, so setting the index in code does not change the
    // zoom.
    connect(zoomBox_, qOverload<int>(&QComboBox::activated), this, &PreviewWindow::applyZoomChoice);
    bar_->addWidget(new QLabel(QStringLiteral(" Zoom: "), this));
    bar_->addWidget(zoomBox_);
    bar_->addAction(QStringLiteral("Buscar"), this, &PreviewWindow::askFind)->setObjectName(QStringLiteral("tbBuscar"));
    QAction* actOutline = bar_->addAction(QStringLiteral("Esquema"));
    actOutline->setObjectName(QStringLiteral("tbEsquema"));
    actOutline->setCheckable(true);
    bar_->addAction(QStringLiteral("Configurar página"), this, &PreviewWindow::pageSetup)->setObjectName(QStringLiteral("tbPagina"));
    auto* toolsMenu = new QMenu(this);
    toolsMenu->addAction(QStringLiteral("Ir a la página..."), this, [this] {
        bool ok = false;
        // Offers the current page, 1-based, in the range 1 to the page count. The upper bound is
        // at least 1, so the dialog has a valid range even when there are no pages.
        const int n = QInputDialog::getInt(this, QStringLiteral("Ir a la página"), QStringLiteral("Página:"), page_ + 1, 1,
                                           std::max(1, engine_.prepared().pageCount()), 1, &ok);
        if (ok) goToPage(n - 1);
    });
    toolsMenu->addAction(QStringLiteral("Buscar siguiente"), this, [this] {
        // Repeats the last search from the page after the current one; it does nothing until a
        // search has been made.
        if (!findText_.isEmpty() && !find(findText_))
            dialogs::information(QStringLiteral("No se encontró \"%1\".").arg(findText_), this);
    });
    auto* toolsButton = new QToolButton(this);
    toolsButton->setText(QStringLiteral("Herramientas"));
    toolsButton->setMenu(toolsMenu);
    toolsButton->setPopupMode(QToolButton::InstantPopup);
    bar_->addWidget(toolsButton);
    actEdit_ = bar_->addAction(QStringLiteral("Editar"), this, &PreviewWindow::edit);
    actEdit_->setObjectName(QStringLiteral("tbEditar"));
    bar_->addSeparator();
    bar_->addAction(QStringLiteral("|<"), this, [this] { goToPage(0); })->setToolTip(QStringLiteral("Primera página"));
    bar_->addAction(QStringLiteral("<"), this, [this] { goToPage(page_ - 1); })->setToolTip(QStringLiteral("Página anterior"));
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("sePagina"));
    pageBox_->setMinimum(1);
    // goToPage blocks this box's signals while it sets the value, so this connection fires only
    // for user edits and cannot loop.
    connect(pageBox_, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { goToPage(v - 1); });
    bar_->addWidget(pageBox_);
    pageCount_ = new QLabel(this);
    pageCount_->setObjectName(QStringLiteral("lbPaginas"));
    bar_->addWidget(pageCount_);
    bar_->addAction(QStringLiteral(">"), this, [this] { goToPage(page_ + 1); })->setToolTip(QStringLiteral("Página siguiente"));
    bar_->addAction(QStringLiteral(">|"), this, [this] { goToPage(engine_.prepared().pageCount() - 1); })
        ->setToolTip(QStringLiteral("Última página"));
    bar_->addSeparator();
    bar_->addAction(QStringLiteral("Cerrar"), this, &QDialog::reject);

    outline_ = new QTreeWidget(this);
    outline_->setObjectName(QStringLiteral("tvEsquema"));
    outline_->setHeaderLabel(QStringLiteral("Esquema"));
    outline_->setVisible(false);
    // The outline starts hidden; the checkable Esquema action shows and hides it.
    connect(actOutline, &QAction::toggled, outline_, &QWidget::setVisible);
    // Both activation and a single click jump to the page index that fillOutline stored under
    // Qt::UserRole.
    connect(outline_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        goToPage(item->data(0, Qt::UserRole).toInt());
    });
    connect(outline_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        goToPage(item->data(0, Qt::UserRole).toInt());
    });

    view_ = new PageView(engine_, this);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto* split = new QSplitter(this);
    split->addWidget(outline_);
    split->addWidget(scroll_);
    // When the dialog is resized, extra width goes to the page view, not to the outline.
    split->setStretchFactor(1, 1);
    split->setSizes({220, 980});

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bar_);
    lay->addWidget(split, 1);
    refresh();
}

void PreviewWindow::refresh()
{
    const int n = engine_.prepared().pageCount();
    // setMaximum can clamp the current value and emit valueChanged, which would call goToPage in
    // the middle of refresh. The maximum stays at least 1 to match the minimum of 1.
    pageBox_->blockSignals(true);
    pageBox_->setMaximum(std::max(1, n));
    pageBox_->blockSignals(false);
    pageCount_->setText(QStringLiteral(" de %1 ").arg(n));
    // Editing needs either a report file name or a non-empty report in the engine.
    actEdit_->setEnabled(!engine_.fileName().isEmpty() || !engine_.report().isEmpty());
    fillOutline();
    // Keeps the shown page if it still exists, otherwise moves to the last page; with no pages, to
    // 0.
    goToPage(std::min(page_, std::max(0, n - 1)));
}

void PreviewWindow::fillOutline()
{
    outline_->clear();
    // Each outline entry of the prepared report becomes a top-level item carrying its 0-based
    // page.
    for (const auto& e : engine_.prepared().outline()) {
        auto* item = new QTreeWidgetItem(outline_, {e.text});
        item->setData(0, Qt::UserRole, e.page);
    }
    // Without an outline, lists the pages themselves, capped at 2000 items so a very long report
    // does not flood the tree.
    if (outline_->topLevelItemCount() == 0) {
        for (int i = 0; i < engine_.prepared().pageCount() && i < 2000; ++i) {
            auto* item = new QTreeWidgetItem(outline_, {QStringLiteral("Página %1").arg(i + 1)});
            item->setData(0, Qt::UserRole, i);
        }
    }
}

void PreviewWindow::goToPage(int index)
{
    const int n = engine_.prepared().pageCount();
    // Clamps any index into 0..n-1, including -1 from the previous-page button on the first page;
    // with no pages it becomes 0.
    page_ = std::clamp(index, 0, std::max(0, n - 1));
    // Signals are blocked so the spin box's valueChanged handler does not call back into goToPage.
    pageBox_->blockSignals(true);
    pageBox_->setValue(page_ + 1);
    pageBox_->blockSignals(false);
    view_->setPage(page_);
    setWindowTitle(QStringLiteral("Vista previa - Página %1 de %2").arg(page_ + 1).arg(n));
}

double PreviewWindow::zoom() const
{
    return view_->zoom();
}

void PreviewWindow::setZoom(double factor)
{
    view_->setZoom(std::clamp(factor, 0.1, 8.0));
}

void PreviewWindow::applyZoomChoice(int index)
{
    static const double fixed[] = {0.5, 0.75, 1.0, 1.5, 2.0};
    // Indices 0–4 map to the fixed table; any higher index fits the page to the viewport.
    if (index < 5) {
        setZoom(fixed[index]);
        return;
    }
    const QSizeF mm = view_->pageSize();
    const double dpmm = view_->logicalDpiX() / 25.4;
    // The 30 px of slack covers the 12 px desk on both sides plus a little.
    const QSize avail = scroll_->viewport()->size() - QSize(30, 30);
    // Fit factors are relative to zoom 1. For example, a 950 × 670 px area and A4 at 3.78 px/mm
    // (793.7 × 1122.5 px) give 1.20 by width and 0.60 by height.
    const double byWidth = avail.width() / (mm.width() * dpmm);
    const double byHeight = avail.height() / (mm.height() * dpmm);
    // Fit to width uses byWidth alone. Full page takes the smaller factor so both sides fit, 0.60
    // in the example; setZoom then clamps it to 0.1–8.
    setZoom(index == 5 ? byWidth : std::min(byWidth, byHeight));
}

bool PreviewWindow::find(const QString& text)
{
    findText_ = text;
    const auto& prepared = engine_.prepared();
    const int n = prepared.pageCount();
    // Visits every page once, starting after page_ and wrapping round, with the current page last.
    // With 5 pages and page_ 3, the order is 4, 0, 1, 2, 3. With no pages the loop does not run,
    // so there is no modulo by zero.
    for (int step = 1; step <= n; ++step) {
        const int i = (page_ + step) % n;
        const bool fromCurrent = step == n;  // wrap around last to the page we started on
        const auto page = prepared.page(fromCurrent ? page_ : i);
        for (const auto& it : page->items) {
            // Only text items count, compared after resolve and ignoring case.
            if (it.kind == PageItem::Text && prepared.resolve(it.text).contains(text, Qt::CaseInsensitive)) {
                goToPage(fromCurrent ? page_ : i);
                // The view then marks every matching text item on the page, not only the first.
                view_->setHighlight(text);
                return true;
            }
        }
    }
    return false;
}

void PreviewWindow::askFind()
{
    bool ok = false;
    const QString t = QInputDialog::getText(this, QStringLiteral("Buscar"), QStringLiteral("Texto a buscar:"),
                                            QLineEdit::Normal, findText_, &ok);
    // A cancelled dialog or empty text leaves the previous search and the page unchanged.
    if (!ok || t.isEmpty()) return;
    // The search starts on the page shown: look there first.
    page_ = page_ - 1 < 0 ? engine_.prepared().pageCount() - 1 : page_ - 1;
    if (!find(t))
        dialogs::information(QStringLiteral("No se encontró \"%1\".").arg(t), this);
}

void PreviewWindow::print()
{
    engine_.print(this);
}

void PreviewWindow::open()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Abrir reporte preparado"), QString(),
                                                      QStringLiteral("Reporte preparado (*.vxp)"));
    if (path.isEmpty()) return;
    QString error;
    // Loads into the engine's prepared report, replacing what is shown; on failure the message
    // gives the path and the loader's reason.
    if (!engine_.prepared().load(path, &error)) {
        dialogs::error(QStringLiteral("No se pudo abrir el reporte \"%1\": %2").arg(path, error), this);
        return;
    }
    // A loaded report starts at its first page; refresh then rebuilds the page range and the
    // outline.
    page_ = 0;
    refresh();
}

void PreviewWindow::save()
{
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Guardar reporte preparado"), QString(),
                                                QStringLiteral("Reporte preparado (*.vxp)"));
    if (path.isEmpty()) return;
    // The extension is added only when the chosen name lacks it, checked regardless of case, so
    // "x.VXP" is kept as it is.
    if (!path.endsWith(QLatin1String(".vxp"), Qt::CaseInsensitive)) path += QStringLiteral(".vxp");
    QString error;
    if (!engine_.prepared().save(path, &error))
        dialogs::error(QStringLiteral("No se pudo guardar el reporte en \"%1\": %2").arg(path, error), this);
}

void PreviewWindow::exportTo(int index)
{
    const ExportFilter& f = exportFilters()[std::size_t(index)];
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Exportar: %1").arg(f.caption), QString(),
                                                QStringLiteral("%1 (*.%2)").arg(f.caption, f.extension));
    if (path.isEmpty()) return;
    // As in save, the filter's extension is appended unless the name already ends with a dot and
    // that extension.
    if (!path.endsWith(QLatin1Char('.') + f.extension, Qt::CaseInsensitive)) path += QLatin1Char('.') + f.extension;
    QString error;
    // The wait cursor covers only the export itself and is restored before any error dialog
    // appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = exportReport(engine_.prepared(), f.format, path, &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        dialogs::error(QStringLiteral("No se pudo exportar a \"%1\": %2").arg(path, error), this);
}

void PreviewWindow::pageSetup()
{
    PageSetup& ps = engine_.report().page;
    QPrinter printer;
    // QPageSize gets the sheet in portrait, short side first, and orientation is set on its own.
    // For example, a landscape A4 stored as 297 × 210 becomes 210 × 297 with Landscape
    // orientation.
    printer.setPageSize(QPageSize(QSizeF(std::min(ps.width, ps.height), std::max(ps.width, ps.height)), QPageSize::Millimeter));
    printer.setPageOrientation(ps.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(ps.left, ps.top, ps.right, ps.bottom), QPageLayout::Millimeter);
    QPageSetupDialog dlg(&printer, this);
    dlg.setWindowTitle(QStringLiteral("Configurar página"));
    if (dlg.exec() != QDialog::Accepted) return;
    const QPageLayout layout = printer.pageLayout();
    // fullRect follows the chosen orientation, so width and height are written back already
    // oriented, which is how the page setup keeps them.
    const QSizeF full = layout.fullRect(QPageLayout::Millimeter).size();
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    ps.width = full.width();
    ps.height = full.height();
    ps.landscape = layout.orientation() == QPageLayout::Landscape;
    ps.left = m.left();
    ps.top = m.top();
    ps.right = m.right();
    ps.bottom = m.bottom();
    // The new page setup takes effect only after the report is prepared again. refresh runs even
    // on failure, so the navigator matches what the engine now holds.
    if (!engine_.prepareReport())
        dialogs::error(QStringLiteral("No se pudo preparar el reporte.\n%1").arg(engine_.lastError()), this);
    refresh();
}

void PreviewWindow::edit()
{
    // The designer may change the report, so it is prepared again and the preview refreshed after
    // the designer returns.
    engine_.designReport(this);
    if (!engine_.prepareReport())
        dialogs::error(QStringLiteral("No se pudo preparar el reporte.\n%1").arg(engine_.lastError()), this);
    refresh();
}

} // namespace vx::reportengine
