#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vx::profiles {
class ConnectionProfiles;
}

namespace vx::app {

// TfmConexion: looks at, changes, creates or deletes a connection profile.
class TfmConexion : public QDialog {
    Q_OBJECT
public:
    explicit TfmConexion(vx::profiles::ConnectionProfiles& profiles, QWidget* parent = nullptr);

    // Set by the login window just before showing: "A" edits the profile
    // named, anything else creates a new one.
    QString mode = QStringLiteral("I");
    QString profileName;
    // Refills the login window's profile list (after a new profile or a delete).
    std::function<void()> reloadProfiles;

    // Fills the boxes for the mode and shows the editor modally.
    int open(const QString& caption);

    QComboBox* cbTipoConexion;
    QLineEdit* EditNombre;
    QLineEdit* EditServidor;
    QLineEdit* EditPuerto;
    QComboBox* cbProtocolo;
    QLineEdit* EditCarpetaDatos;
    QPushButton* btnAceptar;
    QPushButton* btnCancelar;
    QPushButton* btnEliminar;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void cbTipoConexionChange();
    void btnAceptarClick();
    void btnEliminarClick();
    bool isRemote() const;

    vx::profiles::ConnectionProfiles& profiles_;
};

} // namespace vx::app
