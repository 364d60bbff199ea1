/*
 * A modal reports center that lists the .fr3 templates of one folder, shows the selected
 * template's description and drives the report engine for preview, design and deletion. The engine
 * is created on the session's database and pointed at the same folder as folder_, and
 * setReportsFolder keeps the two in step. Selecting a row loads that template into the engine, so
 * "Modificar" designs whatever was loaded last, and the preview reloads it by name. Each showing
 * made by the program centres the window, refills the list and leaves only "Actualizar Lista"
 * enabled until a row is selected.
 */
#include "reportscenter.h"

#include "reportengine/reportengine.h"

#include "data/session.h"
#include "dialogs/messagebox.h"

#include <QAction>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace vx::reports {

TfmReportes::TfmReportes(vx::data::Session& session, QWidget* parent)
    : QDialog(parent), session_(session),
      engine_(std::make_unique<reportengine::ReportEngine>(&session.IBDatabase1, this)),
      folder_(defaultReportsFolder())
{
    setObjectName(QStringLiteral("fmReportes"));
    setWindowTitle(QStringLiteral("Reportes"));
    setModal(true);
    // The engine and folder_ start on the same folder; setReportsFolder changes both together.
    engine_->setTemplatesFolder(folder_);

    lbReportes = new QListWidget(this);
    lbReportes->setObjectName(QStringLiteral("lbReportes"));
    lbReportes->setSelectionMode(QAbstractItemView::SingleSelection);
    lbReportes->setSelectionBehavior(QAbstractItemView::SelectRows);
    lbReportes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the three actions added below become the list's right-click menu.
    lbReportes->setContextMenuPolicy(Qt::ActionsContextMenu);
    mmDescripcion = new QPlainTextEdit(this);
    mmDescripcion->setObjectName(QStringLiteral("mmDescripcion"));
    mmDescripcion->setReadOnly(true);
    btnModificar = new QPushButton(QStringLiteral("Modificar"), this);
    btnModificar->setObjectName(QStringLiteral("btnModificar"));
    btnCrearNuevo = new QPushButton(QStringLiteral("Crear Nuevo"), this);
    btnCrearNuevo->setObjectName(QStringLiteral("btnCrearNuevo"));
    // Without auto-default, Enter in the dialog does not click either button.
    btnModificar->setAutoDefault(false);
    btnCrearNuevo->setAutoDefault(false);

    actActualizar = new QAction(QStringLiteral("Actualizar Lista"), this);
    actVistaPrevia = new QAction(QStringLiteral("Vista Previa"), this);
    actEliminar = new QAction(QStringLiteral("Eliminar Reporte"), this);
    lbReportes->addActions({actActualizar, actVistaPrevia, actEliminar});

    auto* left = new QVBoxLayout;
    auto* lblList = new QLabel(QStringLiteral("Reportes:"), this);
    lblList->setBuddy(lbReportes);
    left->addWidget(lblList);
    left->addWidget(lbReportes, 1);
    auto* right = new QVBoxLayout;
    auto* lblDesc = new QLabel(QStringLiteral("Descripción:"), this);
    lblDesc->setBuddy(mmDescripcion);
    right->addWidget(lblDesc);
    right->addWidget(mmDescripcion, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnModificar);
    buttons->addWidget(btnCrearNuevo);
    right->addLayout(buttons);
    auto* lay = new QHBoxLayout(this);
    lay->addLayout(left, 1);
    lay->addLayout(right, 1);
    resize(640, 420);

    connect(lbReportes, &QListWidget::itemSelectionChanged, this, &TfmReportes::selectionChanged);
    connect(actActualizar, &QAction::triggered, this, &TfmReportes::fillList);
    connect(actVistaPrevia, &QAction::triggered, this, &TfmReportes::vistaPrevia);
    connect(actEliminar, &QAction::triggered, this, &TfmReportes::eliminar);
    connect(btnModificar, &QPushButton::clicked, this, &TfmReportes::modificar);
    connect(btnCrearNuevo, &QPushButton::clicked, this, &TfmReportes::crearNuevo);
    // Nothing is selected yet, so the actions that need a template start disabled.
    enableActions(false);
}

TfmReportes::~TfmReportes() = default;

void TfmReportes::setReportsFolder(const QString& dir)
{
    folder_ = dir;
    engine_->setTemplatesFolder(dir);
}

bool TfmReportes::imprimeForma(OrderForm form, int ordenServicioId, QWidget* parent)
{
    // With no parent given, the dialog's own parent owns the boxes and the preview.
    return printOrderForm(*engine_, folder_, form, ordenServicioId, parent ? parent : parentWidget());
}

void TfmReportes::showEvent(QShowEvent* e)
{
    // Centres on the primary screen's free area. For example, with an available 1920×1040 area at
    // the origin the centre is (959,519); a 640×420 rect has centre (319,209), so the window moves
    // to (640,310).
    if (!e->spontaneous()) {
        if (const QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
        // fillList blocks signals, so no selection handler runs; the actions are disabled here,
        // although currentName_ keeps its last value until the selection changes.
        fillList();
        enableActions(false);
        actActualizar->setEnabled(true);
    }
    QDialog::showEvent(e);
}

void TfmReportes::fillList()
{
    // Blocking signals keeps clear() and addItems from calling selectionChanged along the way.
    lbReportes->blockSignals(true);
    lbReportes->clear();
    QDir dir(folder_);
    // A missing or unreadable folder lists nothing.
    QStringList names = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Unsorted);
    // Alphabetical as a Spanish reader expects: "Órdenes" beside "Ordenes", case aside.
    QCollator collator(QLocale(QLocale::Spanish, QLocale::Mexico));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int c = collator.compare(a, b);
        // The collator sees "ventas.fr3" and "Ventas.fr3" as equal, so plain QString order breaks
        // such ties. This gives a strict order that does not depend on entryList's order.
        return c != 0 ? c < 0 : a < b;
    });
    lbReportes->addItems(names);
    lbReportes->blockSignals(false);
}

void TfmReportes::enableActions(bool on)
{
    btnModificar->setEnabled(on);
    actVistaPrevia->setEnabled(on);
    actEliminar->setEnabled(on);
}

QString TfmReportes::currentPath() const
{
    // Before any selection currentName_ is empty, so the path is the folder followed by "/".
    return folder_ + QLatin1Char('/') + currentName_;
}

void TfmReportes::selectionChanged()
{
    QListWidgetItem* item = lbReportes->currentItem();
    // currentName_ follows the current item even when it isn't selected; the actions are enabled
    // only when it is selected.
    const bool selected = item && item->isSelected();
    if (item)
        currentName_ = item->text();
    enableActions(selected);
    if (!selected)
        return;
    engine_->loadFromFile(currentPath());
    // The description is set before the error check, so a failed load still shows whatever the
    // engine reports.
    mmDescripcion->setPlainText(engine_->description());
    if (!engine_->loadError().isEmpty())
        dialogs::error(QStringLiteral("No se pudo leer la plantilla de reporte \"%1\":\n%2")
                           .arg(QDir::toNativeSeparators(currentPath()), engine_->loadError()),
                       this);
}

void TfmReportes::vistaPrevia()
{
    // A false result from loadFromFile ends the preview without a message; a true result with a
    // non-empty loadError shows that error instead of the preview.
    if (!engine_->loadFromFile(currentPath()))
        return;
    if (!engine_->loadError().isEmpty()) {
        dialogs::error(QStringLiteral("No se pudo leer la plantilla de reporte \"%1\":\n%2")
                           .arg(QDir::toNativeSeparators(currentPath()), engine_->loadError()),
                       this);
        return;
    }
    engine_->showReport(this);
}

void TfmReportes::modificar()
{
    // Designs whatever the engine holds: the template last loaded on selection, or the empty one
    // left by crearNuevo.
    engine_->designReport(this);
}

void TfmReportes::crearNuevo()
{
    engine_->clear();
    engine_->designReport(this);
    // The list is refilled once designReport returns, so a template saved from the designer can
    // appear.
    fillList();
}

void TfmReportes::eliminar()
{
    if (dialogs::confirm(QStringLiteral("Esta seguro que desea eliminar el reporte seleccionado?"), this)
        != dialogs::Answer::Yes)
        return;
    // The file is removed by the last current name. Whether or not that works, the list is
    // refilled and the actions disabled, because the refill drops the selection.
    QFile f(currentPath());
    if (!f.remove())
        dialogs::error(QStringLiteral("No se pudo eliminar el reporte \"%1\":\n%2")
                           .arg(currentName_, f.errorString()),
                       this);
    fillList();
    enableActions(false);
}

} // namespace vx::reports
