// The reminder e-mail window, used as a person uses it, against a fresh
// company and a real SMTP server on loopback.
#include "sqlrecorder.h"
#include "smtptestserver.h"

#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "dialogs/messagebox.h"
#include "qtprint.h"
#include "reports/reminder.h"
#include "reports/remindermail.h"
#include "testserver.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using vx::dialogs::Capture;
using vx::dialogs::Icon;
using vx::dialogs::Message;
using vx::reports::TfmEnvioEmail;
using vx::test::SmtpTestServer;

namespace {

// The tests use this address as the login user, the envelope sender, the To header and the first
// envelope recipient.
const QString kSender = QStringLiteral("servicio@tallerdemo.example.com");
const QString kPassword = QStringLiteral("correo123");

} // namespace

// Each test gets a fresh company with every service order deleted, so only the rows written by
// closedOrder() exist. The session and the window are created on the first open().
class ReminderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        company = std::make_unique<vx::test::TestCompany>();
        execute(QStringLiteral("DELETE FROM DORVA_ORDENES_SERVICIOS"));
    }
    // Destroys in dependency order: the window uses the session, and the session is logged into
    // the company.
    void TearDown() override
    {
        fm.reset();
        session.reset();
        company.reset();
    }

    // The session and the window are created once. Later calls only show the existing window
    // again.
    void open()
    {
        if (!session) {
            session = std::make_unique<vx::data::Session>();
            company->login(*session);
            fm = std::make_unique<TfmEnvioEmail>(*session);
        }
        fm->show();
    }
    // Hides and shows the same window, which is how the tests observe what showing re-reads and
    // clears.
    void reopen()
    {
        fm->close();
        fm->show();
    }

    void execute(const QString& sql)
    {
        vx::test::OwnSql own;
        company->connect()->executeImmediate(sql);
    }
    // Reads on a separate connection in its own committed transaction, so the value reflects what
    // is stored in the database, not what is pending in the window's session.
    QVariant committed(const QString& sql)
    {
        auto db = company->connect();
        vx::data::Transaction tr(*db, QStringLiteral("otraEstacion"));
        tr.start();
        const QVariant v = vx::data::selectValue(tr, sql);
        tr.commit();
        return v;
    }

    // The mail settings as the preferences window stores them.
    void configure(const QString& port, const QString& password = kPassword, const QString& ssl = "N",
                   const QString& tls = "N")
    {
        // The port is stored as text, so a value such as "veinticinco" reaches the window. A null
        // QString for ssl or tls writes SQL NULL, anything else is quoted. For example,
        // configure(port, kPassword, QString(), QString()) writes SSL = NULL and TLS = NULL.
        execute(QStringLiteral("UPDATE DORVA_CONFIGURACION SET MAIL_SERVIDOR = '127.0.0.1', MAIL_PUERTO = '%1', "
                               "MAIL_CORREOEMISOR = '%2', MAIL_CONTRASENIA = '%3', SSL = %4, TLS = %5")
                    .arg(port, kSender, password, ssl.isNull() ? "NULL" : "'" + ssl + "'",
                         tls.isNull() ? "NULL" : "'" + tls + "'"));
    }

    // An order of the customer closed `days` before the server's date, at the given hour.
    void closedOrder(int id, int customer, int days, double hour = 10, const char* status = "CERRADO")
    {
        // The closing time is CURRENT_DATE minus the given days, plus the hour as a fraction of a
        // day with six decimals. For example, hour 23.9 adds 0.995833 and hour 12 adds 0.500000.
        execute(QStringLiteral("INSERT INTO DORVA_ORDENES_SERVICIOS (ORDEN_SERVICIO_ID, CLIENTE_ID, ESTATUS, "
                               "FECHA_HORA_CIERRE_OS) VALUES (%1, %2, '%3', CAST(CURRENT_DATE - %4 AS TIMESTAMP) + %5)")
                    .arg(id)
                    .arg(customer)
                    .arg(QLatin1String(status))
                    .arg(days)
                    .arg(hour / 24.0, 0, 'f', 6));
    }

    // José (101) twice and Lucía (107) at 180 days; Verónica (111) has no
    // main address, Ramón's (112) has no e-mail; the others fall outside.
    void usualOrders()
    {
        // Customer 101 closes twice on the 180th day, at hour 0 and at hour 23.9, both edges of
        // that day. The sent log still lists that customer once.
        closedOrder(1, 101, 180, 0);
        closedOrder(2, 101, 180, 23.9);
        closedOrder(3, 107, 180, 12);
        closedOrder(4, 111, 180, 9);
        closedOrder(5, 112, 180, 17);
        // Orders at 179 and 181 days and one in status TRABAJO test the boundaries of the
        // selection.
        closedOrder(6, 103, 179, 10);
        closedOrder(7, 104, 181, 10);
        closedOrder(8, 105, 180, 10, "TRABAJO");
    }

    // Ctrl+A followed by Delete clears the box. Return between lines lets the same helper fill a
    // single-line edit and a multi-line text box.
    static void retype(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(box, Qt::Key_Return);
            for (QChar c : lines.at(i))
                typeKey(box, c);
        }
    }
    // One key as a keyboard sends it: a Latin-1 key's code is its capital letter's.
    static void typeKey(QWidget* box, QChar c)
    {
        // ASCII characters go through keyClick. Any other character is sent as a press and a
        // release whose key code comes from its upper case, with the character itself as text. For
        // example, 'ñ' uses the key of 'Ñ' and types "ñ".
        if (c.unicode() < 0x80) {
            QTest::keyClick(box, c.toLatin1());
            return;
        }
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, box, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, box, key, QString(c), Qt::NoModifier);
    }

    // Clicks the toolbar button widget for the action, as a user would, rather than triggering the
    // action in code.
    void clickEnviar() { QTest::mouseClick(fm->toolbar->widgetForAction(fm->tbEnviar), Qt::LeftButton); }

    static QStringList lines(QPlainTextEdit* log)
    {
        const QString t = log->toPlainText();
        // Splitting an empty text would give one empty line, so an empty log is returned as an
        // empty list.
        return t.isEmpty() ? QStringList() : t.split(QLatin1Char('\n'));
    }
    QString dateLine()
    {
        // Takes the date from the database server, so the expected heading follows the server's
        // date, not the test machine's.
        const QDate d = committed(QStringLiteral("SELECT CURRENT_DATE - 180 FROM RDB$DATABASE")).toDate();
        return QStringLiteral("Fecha de Cierre de las ordenes a enviar : ") + d.toString(QStringLiteral("dd/MM/yyyy"));
    }

    // Answers every box and notes whether the pointer was back to normal.
    Capture capture{[this](const Message& m) {
        busyAtMessage = QApplication::overrideCursor() != nullptr;
        return vx::dialogs::affirmative(m.buttons);
    }};
    bool busyAtMessage = false;

    std::unique_ptr<vx::test::TestCompany> company;
    std::unique_ptr<vx::data::Session> session;
    std::unique_ptr<TfmEnvioEmail> fm;
};

TEST_F(ReminderTest, SendsOneMailToTheCustomersClosedExactly180DaysAgoWithWhatWasTyped)
{
    // The server requires logging in with the same address and password that configure() stores.
    SmtpTestServer server({kSender, kPassword});
    configure(QString::number(server.port()));
    usualOrders();
    open();
    EXPECT_EQ(fm->windowTitle(), QStringLiteral("Envio masivo de email."));
    EXPECT_EQ(fm->PageControl1->currentWidget(), fm->tsGeneral);
    EXPECT_EQ(fm->edAsunto->text(), QStringLiteral("Recordatorio de servicio"));

    const QString subject = QStringLiteral("Revisión de los seis meses, ¿agendamos?");
    const QString body = QStringLiteral("Estimado cliente:\nSu vehículo cumple medio año sin afinación.\n"
                                        "Taller Peñascos, atención de lunes a sábado.");
    retype(fm->edAsunto, subject);
    retype(fm->reMensaje, body);
    clickEnviar();

    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().text, QStringLiteral("Total de clientes enviados: 2"));
    EXPECT_EQ(capture.last().icon, Icon::None);
    EXPECT_FALSE(busyAtMessage);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    EXPECT_EQ(lines(fm->memoEnviados),
              (QStringList{dateLine(), "enviado: José Ñúñez Ibáñez", "enviado: Lucía Ortíz Cañedo"}));
    // Two entries, the first with an empty name.
    EXPECT_EQ(lines(fm->memoSinEmail), (QStringList{"sin email: ", "sin email: Ramón Espíndola Ruíz"}));

    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1u);
    const auto& m = mails.front();
    EXPECT_EQ(m.login, kSender);
    EXPECT_EQ(m.mailFrom, kSender);
    // Both customers are envelope recipients only. The To header holds the sender, and the raw
    // headers name neither customer.
    EXPECT_EQ(m.rcptTos, (QStringList{kSender, "jose.nunez@example.com", "lucia.ortiz@example.com"}));
    EXPECT_EQ(m.headers.value("To").toString(), kSender);
    EXPECT_FALSE(m.rawHeaders.contains("jose.nunez") || m.rawHeaders.contains("lucia.ortiz"));
    EXPECT_EQ(m.subject, subject);
    EXPECT_EQ(m.body, body);

    // What was typed was sent, not stored.
    EXPECT_EQ(committed("SELECT MAIL_SUBJECT FROM DORVA_CONFIGURACION").toString(),
              QStringLiteral("Recordatorio de servicio"));
}

TEST_F(ReminderTest, SendingTwiceInOneVisitRewritesTheSentLogAndRepeatsTheCustomersWithoutAddress)
{
    SmtpTestServer server({kSender, kPassword});
    configure(QString::number(server.port()));
    usualOrders();
    open();
    clickEnviar();
    // Sending again without retyping: the sent log is rewritten with the same three lines, while
    // the no-e-mail log gets its two lines appended a second time.
    clickEnviar();

    ASSERT_EQ(capture.messages().size(), 2u);
    EXPECT_EQ(capture.messages().at(1).text, QStringLiteral("Total de clientes enviados: 2"));
    EXPECT_EQ(lines(fm->memoEnviados),
              (QStringList{dateLine(), "enviado: José Ñúñez Ibáñez", "enviado: Lucía Ortíz Cañedo"}));
    EXPECT_EQ(lines(fm->memoSinEmail), (QStringList{"sin email: ", "sin email: Ramón Espíndola Ruíz",
                                                    "sin email: ", "sin email: Ramón Espíndola Ruíz"}));
    ASSERT_EQ(server.received().size(), 2u);
    EXPECT_EQ(server.received().at(1).subject, QStringLiteral("Recordatorio de servicio"));

    // Showing the window again starts with empty logs.
    reopen();
    EXPECT_TRUE(fm->memoEnviados->toPlainText().isEmpty());
    EXPECT_TRUE(fm->memoSinEmail->toPlainText().isEmpty());
}

TEST_F(ReminderTest, WithNobodyToWriteToNothingIsSent)
{
    SmtpTestServer server({kSender, kPassword});
    configure(QString::number(server.port()));
    // An order at 179 days and the customer without a main address leave nobody to write to.
    closedOrder(1, 101, 179);
    closedOrder(2, 111, 180);
    open();
    clickEnviar();

    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().text, QStringLiteral("No existen correos por enviar."));
    EXPECT_EQ(lines(fm->memoEnviados), QStringList{dateLine()});
    EXPECT_EQ(lines(fm->memoSinEmail), QStringList{"sin email: "});
    EXPECT_TRUE(server.received().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ReminderTest, ShowingReadsTheConfigurationAgainAndForgetsWhatWasTyped)
{
    configure(QStringLiteral("2525"));
    open();
    retype(fm->edAsunto, QStringLiteral("Algo que no se envía"));
    fm->PageControl1->setCurrentWidget(fm->tsLog);
    // Changes the stored texts while the window is open. Leaving and showing the window picks them
    // up and drops the subject typed earlier.
    execute(QStringLiteral("UPDATE DORVA_CONFIGURACION SET MAIL_SUBJECT = 'Promoción de invierno', "
                           "MAIL_DESCRIPCION = 'Cambio de aceite con 20 % de descuento.'"));
    QTest::mouseClick(fm->toolbar->widgetForAction(fm->tbSalir), Qt::LeftButton);
    EXPECT_FALSE(fm->isVisible());
    fm->show();
    EXPECT_EQ(fm->PageControl1->currentWidget(), fm->tsGeneral);
    EXPECT_EQ(fm->edAsunto->text(), QStringLiteral("Promoción de invierno"));
    EXPECT_EQ(fm->reMensaje->toPlainText(), QStringLiteral("Cambio de aceite con 20 % de descuento."));

    // The encryption flags as stored, as the send reads them.
    const struct {
        QString stored;
        QString flag;
    } flags[] = {{QString(), "0"}, {"N", "0"}, {"S", "1"}, {"1", "1"}, {"X", "X"}};
    for (const auto& row : flags) {
        configure(QStringLiteral("2525"), kPassword, row.stored, row.stored);
        reopen();
        EXPECT_EQ(fm->mailSettings().ssl, row.flag) << row.stored.toStdString();
        EXPECT_EQ(fm->mailSettings().tls, row.flag) << row.stored.toStdString();
    }
}

// A send that cannot happen says why, keeps the window usable and keeps the logs.
struct SendFailure {
    const char* name;
    bool listening;
    SmtpTestServer::Options server;
    QString port;  // empty: the server's port
    QString password;
    QString ssl, tls;
    Icon icon;
    QString expected;
    // The cases that fail before connecting (bad port, bad flag) expect both logs empty and an
    // error icon. The connection, login and certificate failures expect the customers listed
    // first.
    bool customersListed;  // the sent log lists the customers added before the failure
};

void PrintTo(const SendFailure& f, std::ostream* os) { *os << f.name; }

class ReminderFailure : public ReminderTest, public ::testing::WithParamInterface<SendFailure> {};

TEST_P(ReminderFailure, SaysWhyAndKeepsTheLogs)
{
    const SendFailure& f = GetParam();
    // The server is started even when the case uses a closed port, so received() can still confirm
    // that nothing arrived.
    SmtpTestServer server(f.server);
    const int port = f.listening ? server.port() : SmtpTestServer::closedPort();
    configure(f.port.isEmpty() ? QString::number(port) : f.port, f.password, f.ssl, f.tls);
    usualOrders();
    open();
    clickEnviar();

    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.last().icon, f.icon);
    EXPECT_TRUE(capture.last().text.contains(f.expected)) << capture.last().text.toStdString();
    EXPECT_FALSE(busyAtMessage);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(server.received().empty());

    if (f.customersListed) {
        EXPECT_EQ(lines(fm->memoEnviados),
                  (QStringList{dateLine(), "enviado: José Ñúñez Ibáñez", "enviado: Lucía Ortíz Cañedo"}));
        EXPECT_EQ(lines(fm->memoSinEmail).size(), 2);
    } else {
        EXPECT_TRUE(fm->memoEnviados->toPlainText().isEmpty());
        EXPECT_TRUE(fm->memoSinEmail->toPlainText().isEmpty());
    }
    EXPECT_TRUE(fm->isVisible());
    // The send button stays enabled, so the user can correct the setting and send again.
    EXPECT_TRUE(fm->tbEnviar->isEnabled());
}

// The third Options field turns on STARTTLS with a self-signed certificate. With the stored TLS
// flag "S", the client's check of that certificate is what fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReminderFailure,
    ::testing::Values(
        SendFailure{"NobodyListening", false, {}, {}, kPassword, "N", "N", Icon::None,
                    "No se pudo conectar con el servidor de correo (127.0.0.1, puerto", true},
        SendFailure{"LoginRefused", true, {kSender, kPassword}, {}, "equivocada", "N", "N", Icon::None,
                    "El servidor de correo rechazó el usuario \"servicio@tallerdemo.example.com\" o su contraseña.",
                    true},
        SendFailure{"UntrustedStartTlsCertificate", true, {kSender, kPassword, true}, {}, kPassword, "N", "S",
                    Icon::None, "no es de confianza", true},
        SendFailure{"PortWrittenAsLetters", true, {kSender, kPassword}, "veinticinco", kPassword, "N", "N",
                    Icon::Error, "El número de puerto del correo no es un número entero entre 1 y 65535: \"veinticinco\".",
                    false},
        SendFailure{"StartTlsFlagNotANumber", true, {kSender, kPassword}, {}, kPassword, "N", "X", Icon::Error,
                    "La opción \"Activar StartTLS\" del correo tiene un valor que no es un número entero: \"X\".",
                    false}),
    [](const auto& info) { return std::string(info.param.name); });

// The port is trimmed and must be an integer from 1 to 65535 (" 587 " gives 587, while "", "25a",
// "0" and "70000" are refused). Any non-zero SSL flag means Ssl even when TLS is "1", and "2"
// counts as non-zero. TLS "1" with SSL "0" gives StartTls. A non-numeric flag is refused with the
// option's name, and every refusal says that nothing was sent.
TEST(ReminderSettings, StoredTextsBecomeTheSendersSettingsOrNameWhatToCorrect)
{
    using vx::mail::Security;
    const struct {
        const char* port;
        const char* ssl;
        const char* tls;
        bool ok;
        int expectedPort;
        Security security;
        const char* error;
    } rows[] = {
        {"2525", "0", "0", true, 2525, Security::None, ""},
        {" 587 ", "0", "1", true, 587, Security::StartTls, ""},
        {"465", "1", "0", true, 465, Security::Ssl, ""},
        {"465", "1", "1", true, 465, Security::Ssl, ""},
        {"25", "2", "0", true, 25, Security::Ssl, ""},
        {"", "0", "0", false, 0, Security::None, "número de puerto"},
        {"25a", "0", "0", false, 0, Security::None, "número de puerto"},
        {"0", "0", "0", false, 0, Security::None, "número de puerto"},
        {"70000", "0", "0", false, 0, Security::None, "número de puerto"},
        {"25", "s", "0", false, 0, Security::None, "\"Activar SSL\""},
        {"25", "0", "T", false, 0, Security::None, "\"Activar StartTLS\""},
    };
    for (const auto& row : rows) {
        vx::reports::StoredMailSettings stored;
        stored.server = QStringLiteral("smtp.example.com");
        stored.sender = kSender;
        stored.password = kPassword;
        stored.port = QString::fromLatin1(row.port);
        stored.ssl = QString::fromLatin1(row.ssl);
        stored.tls = QString::fromLatin1(row.tls);
        const auto check = vx::reports::toSmtpSettings(stored);
        // Labels any failing expectation with the row's three stored texts.
        SCOPED_TRACE(std::string("port ") + row.port + " ssl " + row.ssl + " tls " + row.tls);
        EXPECT_EQ(check.ok, row.ok);
        if (row.ok) {
            EXPECT_EQ(check.settings.port, row.expectedPort);
            EXPECT_EQ(check.settings.security, row.security);
            EXPECT_EQ(check.settings.userName, kSender);
        } else {
            EXPECT_TRUE(check.error.contains(QString::fromUtf8(row.error))) << check.error.toStdString();
            EXPECT_TRUE(check.error.contains(QStringLiteral("no se envió nada")));
        }
    }
}
