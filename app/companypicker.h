#pragma once

#include <QDialog>
#include <QString>

class QTableWidget;
class QPushButton;

namespace vx::data {
class DataSet;
}

namespace vx::app {

// TfmEmpresas: chooses the company to open among those the login listed.
class TfmEmpresas : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kNone = "_NINGUNA_";

    explicit TfmEmpresas(QWidget* parent = nullptr);

    // Shows the companies of the list modally. `chosen` becomes the current
    // row's short name ("Aceptar", Enter), "_NINGUNA_" ("Cancelar"), or stays
    // as it was when the window is closed by its title bar.
    void choose(vx::data::DataSet& list, QString& chosen);

    QTableWidget* grid() const { return grid_; }
    QPushButton* btnAceptar() const { return aceptar_; }
    QPushButton* btnCancelar() const { return cancelar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void accept() override;
    void reject() override;
    void incrementalSearch(const QString& typed);

    QTableWidget* grid_;
    QPushButton* aceptar_;
    QPushButton* cancelar_;
    QString* chosen_ = nullptr;
    bool closingByTitleBar_ = false;
};

} // namespace vx::app
