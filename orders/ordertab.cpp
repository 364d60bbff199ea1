/*
 * Shared behaviour of the order editor's tabs: a tab keeps its editor context and caption, builds
 * fixed tool bars of text buttons, and wires "Salir" to close the editor in the way the tab
 * passes.
 */
#include "ordertab.h"

#include "data/dataset.h"

#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::orders {

OrderTab::OrderTab(EditorContext& editor, const QString& objectName, const QString& caption)
    : editor_(editor), caption_(caption)
{
    setObjectName(objectName);
}

void OrderTab::rereadList(data::DataSet& ds)
{
    // Closing before opening makes the list read again even when it is already open.
    ds.close();
    ds.open();
}

QToolBar* OrderTab::newToolBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
}

QToolButton* OrderTab::addButton(QToolBar* bar, const QString& text, const QString& objectName)
{
    auto* b = new QToolButton(bar);
    b->setText(text);
    b->setToolTip(text);
    b->setObjectName(objectName);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    bar->addWidget(b);
    return b;
}

QToolButton* OrderTab::addSalir(QToolBar* bar, const QString& objectName, EditorExit how)
{
    QToolButton* b = addButton(bar, QStringLiteral("Salir"), objectName);
    // `how` is captured by value, so the button keeps the exit it was built with.
    connect(b, &QToolButton::clicked, this, [this, how] { editor_.closeEditor(how); });
    return b;
}

void OrderTab::buildBarOnly(QToolBar*& bar, QToolButton*& salir, const QString& salirName, EditorExit how)
{
    bar = newToolBar(this);
    salir = addSalir(bar, salirName, how);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    // The stretch keeps the bar at the top of an otherwise empty page.
    layout->addStretch(1);
}

} // namespace vx::orders
