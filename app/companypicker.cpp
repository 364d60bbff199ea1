/*
 * Shows company short names in a one-column, read-only table and writes the user's pick through a
 * pointer to the caller's string. choose() fills the table, stores that pointer and runs exec();
 * accept() and reject() write through it only while exec() runs. closeEvent raises a flag so that
 * the reject() it triggers leaves the string untouched. An event filter on the grid turns Enter
 * into accept and a printable key into a first-letter jump.
 */
#include "companypicker.h"

#include "data/dataset.h"
#include "dialogs/placement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx::app {

TfmEmpresas::TfmEmpresas(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmEmpresas"));
    setWindowTitle(QStringLiteral("Seleccionar empresa"));
    setModal(true);
    grid_ = new QTableWidget(0, 1, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("NOMBRE_CORTO")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->setColumnWidth(0, grid_->fontMetrics().averageCharWidth() * 36);
    grid_->installEventFilter(this);
    aceptar_ = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar_->setObjectName(QStringLiteral("btnAceptar"));
    cancelar_ = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar_->setObjectName(QStringLiteral("btnCancelar"));
    connect(aceptar_, &QPushButton::clicked, this, &TfmEmpresas::accept);
    connect(cancelar_, &QPushButton::clicked, this, &TfmEmpresas::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(aceptar_);
    buttons->addWidget(cancelar_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_);
    layout->addLayout(buttons);
    resize(grid_->columnWidth(0) + 60, 320);
}

void TfmEmpresas::choose(data::DataSet& list, QString& chosen)
{
    // Emptying the table first discards items from an earlier call, so no stale name survives in
    // rows the new list also has.
    grid_->setRowCount(0);
    const int col = list.columnIndex(QStringLiteral("NOMBRE_CORTO"));
    grid_->setRowCount(list.rowCount());
    for (int r = 0; r < list.rowCount(); ++r)
        grid_->setItem(r, 0, new QTableWidgetItem(list.value(r, col < 0 ? 0 : col).toString()));
    if (list.rowCount() > 0)
        grid_->selectRow(0);
    // The pointer is valid only during exec(); it is cleared right after, so a later accept or
    // reject writes nothing.
    chosen_ = &chosen;
    closingByTitleBar_ = false;
    grid_->setFocus();
    dialogs::centre(this);
    exec();
    chosen_ = nullptr;
}

void TfmEmpresas::accept()
{
    if (chosen_) {
        const int row = grid_->currentRow();
        *chosen_ = (row >= 0 && grid_->item(row, 0)) ? grid_->item(row, 0)->text() : QString();
    }
    QDialog::accept();
}

void TfmEmpresas::reject()
{
    // Escape and "Cancelar" mean no company; the title bar's close box
    // changes nothing.
    if (chosen_ && !closingByTitleBar_)
        *chosen_ = QString::fromLatin1(kNone);
    QDialog::reject();
}

void TfmEmpresas::closeEvent(QCloseEvent* event)
{
    // QDialog::closeEvent calls reject(); the flag tells reject() this came from the title bar,
    // and it is reset after.
    closingByTitleBar_ = true;
    QDialog::closeEvent(event);
    closingByTitleBar_ = false;
}

bool TfmEmpresas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
        const QString text = key->text();
        // Only the first character of plain typing is used; Ctrl and Alt combinations go on to the
        // grid unchanged.
        if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            incrementalSearch(text.left(1));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmEmpresas::incrementalSearch(const QString& typed)
{
    // Each character starts a search of its own, by the first letter.
    for (int r = 0; r < grid_->rowCount(); ++r) {
        // Each key restarts the search from the top: typing "a" then "b" selects the first row
        // starting with "b" or "B", not one starting with "ab".
        if (grid_->item(r, 0)->text().startsWith(typed, Qt::CaseInsensitive)) {
            grid_->selectRow(r);
            return;
        }
    }
}

} // namespace vx::app
