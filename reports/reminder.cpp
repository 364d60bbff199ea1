/*
 * A modal window that sends one reminder mail. The constructor binds the configuration and
 * recipients datasets and the server-date query to one read transaction, and lays a toolbar over
 * two tabs: General holds subject and message, and Log holds two read-only lists. Each showing
 * made by the program reopens the configuration, copies its mail columns into settings_ and fills
 * subject and message from it. "Enviar" checks those settings first, writes the cutoff date and
 * one line per recipient into the logs, and sends a single message only when at least one customer
 * has an address. A database error at either step is shown in an error box and does not leave the
 * slot.
 */
#include "reminder.h"

#include "data/dberror.h"
#include "data/session.h"
#include "dialogs/messagebox.h"
#include "mail/smtpsender.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace vx::reports {

using data::DbError;

namespace {

// The hourglass while the server is busy; back to normal before any
// message, so that the box is answered with the usual pointer.
class BusyPointer {
public:
    // The constructor pushes one override cursor and active_ starts true, so release pops it at
    // most once. The destructor calls release, so an early return or an exception still restores
    // the pointer, and an explicit release followed by destruction does nothing more.
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { release(); }
    void release()
    {
        if (active_)
            QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

// Gives an empty string when the dataset is closed, has no rows or lacks the column, so a failed
// or empty configuration read leaves settings and fields blank instead of failing; value(name)
// reads the current row, which FormShow moves to the first.
QString text(const data::DataSet& ds, const char* column)
{
    const QString name = QString::fromLatin1(column);
    return ds.isOpen() && !ds.isEmpty() && ds.hasColumn(name) ? ds.value(name).toString() : QString();
}

// Read-only and without wrapping, so each appended log line stays on one visual line.
QPlainTextEdit* logBox(QWidget* parent, const QString& name)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

} // namespace

// qFecha is built on trEnvioEmail in this list, which relies on the header declaring trEnvioEmail
// before qFecha; members are initialised in declaration order.
TfmEnvioEmail::TfmEnvioEmail(data::Session& session, QWidget* parent)
    : QDialog(parent),
      trEnvioEmail(session.IBDatabase1, QStringLiteral("trEnvioEmail")),
      qFecha(trEnvioEmail, ReminderStatements::serverDate()),
      session_(session)
{
    setObjectName(QStringLiteral("fmEnvioEmail"));
    setWindowTitle(QStringLiteral("Envio masivo de email."));
    setModal(true);

    // Both datasets share the window's single transaction with the date query, so every read of
    // one visit goes through it.
    dsConfiguracion.setTransaction(&trEnvioEmail);
    dsConfiguracion.setSelectSql(ReminderStatements::configuration());
    dsClientes.setTransaction(&trEnvioEmail);
    dsClientes.setSelectSql(ReminderStatements::recipients());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("ToolBar1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // tbEnviar runs tbEnviarClick; tbSalir only closes the dialog.
    tbEnviar = toolbar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Enviar"), this,
                                  &TfmEnvioEmail::tbEnviarClick);
    tbEnviar->setObjectName(QStringLiteral("tbEnviar"));
    tbSalir = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Salir"), this,
                                 &QDialog::close);
    tbSalir->setObjectName(QStringLiteral("tbSalir"));
    layout->addWidget(toolbar);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->addWidget(PageControl1);
    // Stretch factor 1 gives the tabs all the extra height below the toolbar.
    layout->addLayout(body, 1);

    tsGeneral = new QWidget(PageControl1);
    tsGeneral->setObjectName(QStringLiteral("tsGeneral"));
    auto* general = new QVBoxLayout(tsGeneral);
    auto* subject = new QFormLayout;
    edAsunto = new QLineEdit(tsGeneral);
    edAsunto->setObjectName(QStringLiteral("edAsunto"));
    subject->addRow(QStringLiteral("Asunto:"), edAsunto);
    general->addLayout(subject);
    auto* lbMensaje = new QLabel(QStringLiteral("Mensaje:"), tsGeneral);
    general->addWidget(lbMensaje);
    reMensaje = new QTextEdit(tsGeneral);
    reMensaje->setObjectName(QStringLiteral("reMensaje"));
    // Only the plain text is sent, so nothing pasted should look otherwise.
    reMensaje->setAcceptRichText(false);
    reMensaje->setTabChangesFocus(true);
    lbMensaje->setBuddy(reMensaje);
    general->addWidget(reMensaje, 1);
    PageControl1->addTab(tsGeneral, QStringLiteral("General"));

    tsLog = new QWidget(PageControl1);
    tsLog->setObjectName(QStringLiteral("tsLog"));
    auto* logs = new QVBoxLayout(tsLog);
    memoEnviados = logBox(tsLog, QStringLiteral("memoEnviados"));
    memoSinEmail = logBox(tsLog, QStringLiteral("memoSinEmail"));
    logs->addWidget(memoEnviados, 3);
    logs->addWidget(memoSinEmail, 2);
    PageControl1->addTab(tsLog, QStringLiteral("Log"));

    resize(640, 480);
}

// The base class handles the event first. Only non-spontaneous show events (from show or exec, not
// from the window system, for example restoring after minimising) reload the configuration, so the
// user's edits to subject and message survive such a redisplay.
void TfmEnvioEmail::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfmEnvioEmail::FormShow()
{
    // Every showing returns to General and empties both logs, so results from an earlier visit are
    // not left on screen.
    PageControl1->setCurrentWidget(tsGeneral);
    memoEnviados->clear();
    memoSinEmail->clear();
    // After a DbError the message is shown and the method goes on; the fields are then filled from
    // whatever the dataset holds, and text() turns a closed or empty dataset into empty strings.
    try {
        trEnvioEmail.startIfNeeded();
        dsConfiguracion.reopen();
        dsConfiguracion.first();
    } catch (const DbError& e) {
        dialogs::error(e.text(), this);
    }
    settings_.server = text(dsConfiguracion, "MAIL_SERVIDOR");
    settings_.sender = text(dsConfiguracion, "MAIL_CORREOEMISOR");
    settings_.password = text(dsConfiguracion, "MAIL_CONTRASENIA");
    settings_.port = text(dsConfiguracion, "MAIL_PUERTO");
    // The SSL and TLS columns pass through flagText, so "S", "N" or empty become "1" or "0" before
    // toSmtpSettings parses them as whole numbers.
    settings_.ssl = flagText(text(dsConfiguracion, "SSL"));
    settings_.tls = flagText(text(dsConfiguracion, "TLS"));
    edAsunto->setText(text(dsConfiguracion, "MAIL_SUBJECT"));
    reMensaje->setPlainText(text(dsConfiguracion, "MAIL_DESCRIPCION"));
    edAsunto->setFocus();
}

void TfmEnvioEmail::tbEnviarClick()
{
    // Only the sent log is emptied here.
    memoEnviados->clear();

    // The settings are checked before any database work, so a bad port or flag stops with a
    // message, and nothing is queried or sent.
    const SettingsCheck check = toSmtpSettings(settings_);
    if (!check.ok) {
        dialogs::error(check.error, this);
        return;
    }

    mail::Message message;
    // The trimmed sender is both From and the visible To, the same value toSmtpSettings uses as
    // the login name.
    message.setFrom(settings_.sender.trimmed());
    message.setSubject(edAsunto->text());
    message.setBody(reMensaje->toPlainText());
    // The workshop's own address is the one visible; customers go as blind
    // copies so that none of them sees the others.
    message.addTo(QString(), settings_.sender.trimmed());

    // Declared outside the try so every way out restores the pointer; release is called before
    // each box so the box shows the usual pointer.
    BusyPointer busy;
    try {
        qFecha.execute();
        // When the query returns no row the date is null and its toString is empty, so the log
        // line ends after the colon. The date is only logged; the recipients' statement computes
        // the same cutoff itself.
        const QDate date = qFecha.next() ? qFecha.value(QStringLiteral("FECHA")).toDate() : QDate();
        qFecha.close();
        memoEnviados->appendPlainText(QStringLiteral("Fecha de Cierre de las ordenes a enviar : ")
                                      + date.toString(QStringLiteral("dd/MM/yyyy")));

        // Reopened on each click, so a second click sees closures made since the last one.
        dsClientes.reopen();
        const RecipientLog log = addRecipients(dsClientes, message);
        for (const QString& line : log.sent)
            memoEnviados->appendPlainText(line);
        for (const QString& line : log.withoutEmail)
            memoSinEmail->appendPlainText(line);

        // count covers only customers with an address. For example, three rows of which one has a
        // blank e-mail give count 2 and one "sin email" line.
        if (log.count < 1) {
            busy.release();
            dialogs::plain(QStringLiteral("No existen correos por enviar."), this);
            return;
        }
        // A single send carries every blind copy, built from the settings that passed the check.
        const mail::SendResult sent = mail::SmtpSender(check.settings).send(message);
        busy.release();
        if (sent.ok)
            dialogs::plain(QStringLiteral("Total de clientes enviados: ") + QString::number(log.count), this);
        else
            dialogs::plain(sent.error, this);
    } catch (const DbError& e) {
        // The pointer is restored before the error box, as on the other paths.
        busy.release();
        dialogs::error(e.text(), this);
    }
}

} // namespace vx::reports
