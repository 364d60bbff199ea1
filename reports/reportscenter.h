#pragma once

#include "orderforms.h"

#include <QDialog>
#include <memory>

class QAction;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vx::data {
struct Session;
}
namespace vx::reportengine {
class ReportEngine;
}

namespace vx::reports {

// The reports center: the templates of the reports folder, their
// descriptions, the designer on one of them or on a new one, the preview and
// deleting a template. Its report engine also prints the order forms.
class TfmReportes : public QDialog {
    Q_OBJECT
public:
    explicit TfmReportes(vx::data::Session& session, QWidget* parent = nullptr);
    ~TfmReportes() override;

    reportengine::ReportEngine& frxReport() { return *engine_; }
    QString reportsFolder() const { return folder_; }
    void setReportsFolder(const QString& dir);

    // The order form contract on this center's engine (the editor's "Imprimir forma").
    bool imprimeForma(OrderForm form, int ordenServicioId, QWidget* parent = nullptr);

    void fillList();
    QString currentName() const { return currentName_; }

    QListWidget* lbReportes = nullptr;
    QPlainTextEdit* mmDescripcion = nullptr;
    QPushButton* btnModificar = nullptr;
    QPushButton* btnCrearNuevo = nullptr;
    QAction* actActualizar = nullptr;
    QAction* actVistaPrevia = nullptr;
    QAction* actEliminar = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void selectionChanged();
    void enableActions(bool on);
    QString currentPath() const;
    void vistaPrevia();
    void modificar();
    void crearNuevo();
    void eliminar();

    vx::data::Session& session_;
    std::unique_ptr<reportengine::ReportEngine> engine_;
    QString folder_;
    QString currentName_;
};

} // namespace vx::reports
