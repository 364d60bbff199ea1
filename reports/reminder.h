#pragma once

#include "data/dataset.h"
#include "data/query.h"
#include "data/transaction.h"
#include "reports/remindermail.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QToolBar;

namespace vx::data {
struct Session;
}

namespace vx::reports {

// TfmEnvioEmail: one reminder e-mail to every customer whose order was
// closed exactly 180 days before the server's date. Subject and message come
// from the module configuration each time the window shows; what the user
// changes is sent but never stored.
class TfmEnvioEmail : public QDialog {
    Q_OBJECT
public:
    explicit TfmEnvioEmail(vx::data::Session& session, QWidget* parent = nullptr);

    // "Enviar": the logs written, the mail sent once to all recipients.
    void tbEnviarClick();

    // Only reads; never committed nor rolled back by this window.
    vx::data::Transaction trEnvioEmail;
    vx::data::DataSet dsConfiguracion{QStringLiteral("dsConfiguracion")};
    vx::data::DataSet dsClientes{QStringLiteral("dsClientes")};
    vx::data::Query qFecha;

    QToolBar* toolbar = nullptr;
    QAction* tbEnviar = nullptr;
    QAction* tbSalir = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsLog = nullptr;
    QLineEdit* edAsunto = nullptr;
    QTextEdit* reMensaje = nullptr;
    QPlainTextEdit* memoEnviados = nullptr;
    QPlainTextEdit* memoSinEmail = nullptr;

    // The settings as read at the last showing, flags already converted.
    const StoredMailSettings& mailSettings() const { return settings_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    vx::data::Session& session_;
    StoredMailSettings settings_;
};

} // namespace vx::reports
