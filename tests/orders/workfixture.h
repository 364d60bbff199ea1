#pragma once

#include "editorfixture.h"

#include "orders/assignmenttab.h"
#include "orders/followuptab.h"
#include "orders/workstatustab.h"

#include <QTabBar>
#include <QTabWidget>
#include <QTest>

// The tabs after the reception: a tab is reached by a click on its title, as
// a user does, and an order's lines go in with the columns these tabs show.
class WorkTabsTest : public EditorTest {
protected:
    // Key by key into the widget, an accented letter as the key that carries it.
    static void typeKeys(QWidget* w, const QString& text)
    {
        for (const QChar ch : text) {
            if (ch.unicode() < 128)
                QTest::keyClicks(w, QString(ch));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
        }
    }

    vx::orders::AssignmentTab& assignment() { return *editor().tab<vx::orders::AssignmentTab>(); }
    vx::orders::WorkStatusTab& workStatus() { return *editor().tab<vx::orders::WorkStatusTab>(); }
    vx::orders::FollowUpTab& followUp() { return *editor().tab<vx::orders::FollowUpTab>(); }

    void showTab(QWidget* tab)
    {
        QTabWidget* tabs = editor().pcOrdenServicio;
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(tabs->indexOf(tab)).center());
        ASSERT_EQ(tabs->currentWidget(), tab);
    }

    // A line of order `order`; "NULL" leaves a column empty.
    void addLine(int id, int order, const char* tiempo, const char* revision = "N", const char* mecanico = "NULL",
                 int articulo = 201, const char* importe = "NULL", const char* proveedor = "NULL",
                 const char* cantidades = "NULL, NULL")
    {
        run(QStringLiteral("INSERT INTO DORVA_SERVICIOS (SERVICIO_ID, ORDEN_SERVICIO_ID, ARTICULO_ID, MECANICO_ID, "
                           "TIEMPO_ESTIMADO, REVISION, IMPORTE_TOTAL, PROVEEDOR_ID, CANTIDAD_INI, CANTIDAD, MARGEN, "
                           "GEN_COT, GEN_CM) VALUES (%1, %2, %3, %4, %5, '%6', %7, %8, %9, 0, 'N', 'N')")
                .arg(id)
                .arg(order)
                .arg(articulo)
                .arg(QString::fromLatin1(mecanico),
                     QString::fromLatin1(tiempo).compare(QLatin1String("NULL")) == 0
                         ? QStringLiteral("NULL")
                         : QStringLiteral("'%1'").arg(QString::fromLatin1(tiempo)),
                     QString::fromLatin1(revision), QString::fromLatin1(importe), QString::fromLatin1(proveedor),
                     QString::fromLatin1(cantidades)));
    }
};
