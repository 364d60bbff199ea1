#pragma once

#include "data/dataset.h"
#include "data/query.h"
#include "data/transaction.h"

#include <QDialog>

class QAction;
class QToolBar;

namespace vx::data {
struct Session;
}
namespace vx::grid {
class DataGrid;
}

namespace vx::admin {

// TfmMecanicos: the workshop's mechanics, one editable name per row. Rows are
// stored as the user leaves them, in the window's own transaction, which only
// "Guardar y salir" commits; closing by the title bar leaves it open.
class TfmMecanicos : public QDialog {
    Q_OBJECT
public:
    explicit TfmMecanicos(vx::data::Session& session, QWidget* parent = nullptr);

    // The statements, exactly as the window runs them.
    static QString selectStatement();
    static QString insertStatement();
    static QString updateStatement();
    static QString deleteStatement();
    static QString refreshStatement();

    // "Guardar y salir": stores the row being edited, commits, closes. Stays
    // open, with the row as typed, when the row cannot be stored.
    void tbGuardarSalirClick();

    // Rolled back when the program ends: only "Guardar y salir" keeps changes.
    vx::data::Transaction trMecanicos;
    vx::data::DataSet dsMecanicos{QStringLiteral("dsMecanicos")};
    vx::data::Query spGenCatId;

    QToolBar* toolbar = nullptr;
    QAction* tbGuardarSalir = nullptr;
    vx::grid::DataGrid* grid = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Showing the window: the transaction started when needed, the list read again.
    void FormShow();
    bool dsMecanicosBeforePost(vx::data::DataSet& ds);

    vx::data::Session& session_;
};

} // namespace vx::admin
