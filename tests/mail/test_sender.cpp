// The mail sender against a real SMTP server on loopback: what arrives, and
// each way a send can fail.
#include "smtptestserver.h"

#include "mail/smtpsender.h"
#include "qtprint.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <ostream>

using vx::mail::Message;
using vx::mail::Security;
using vx::mail::SmtpSender;
using vx::mail::SmtpSettings;
using vx::test::SmtpTestServer;

namespace {

const QString kSender = QStringLiteral("servicio@taller.example.com");
// The password holds a non-ASCII letter and a space, so the login only succeeds if the sender
// passes both through intact.
const QString kPassword = QStringLiteral("contraseña segura");

// Every test message has the sender itself as the only To and the two customers only as Bcc with
// accented display names, so any leak of a customer into the headers can be detected.
Message reminder(const QString& subject = QStringLiteral("Revisión de su vehículo: ¡ya pasó medio año!"))
{
    Message m;
    m.setFrom(kSender);
    m.setSubject(subject);
    m.setBody(QStringLiteral("Estimado cliente:\nSu camión necesita afinación.\n\nAtentamente, Taller Peñascos"));
    m.addTo(QString(), kSender);
    m.addBcc(QStringLiteral("José Ñúñez Ibáñez"), QStringLiteral("jose.nunez@example.com"));
    m.addBcc(QStringLiteral("Lucía Ortíz"), QStringLiteral("lucia.ortiz@example.com"));
    return m;
}

// The connect timeout is kept short so the test that finds nobody listening returns quickly.
SmtpSettings settings(int port, Security security = Security::None)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.userName = kSender;
    s.password = kPassword;
    s.security = security;
    s.connectTimeoutSeconds = 5;
    s.timeoutSeconds = 20;
    return s;
}

} // namespace

TEST(MailSender, OneMessageReachesTheSenderAndEveryBlindCopyWithNoCustomerInItsHeaders)
{
    // With a user and password in its options, the server takes the login with these credentials
    // and records it in m.login.
    SmtpTestServer server({kSender, kPassword});
    const Message message = reminder();
    const auto result = SmtpSender(settings(server.port())).send(message);
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1u);
    const auto& m = mails.front();
    EXPECT_EQ(m.login, kSender);
    EXPECT_EQ(m.mailFrom, kSender);
    // The envelope must carry all three addresses in the order they were added: the To first, then
    // each Bcc.
    EXPECT_EQ(m.rcptTos, (QStringList{kSender, "jose.nunez@example.com", "lucia.ortiz@example.com"}));

    EXPECT_EQ(m.subject, message.subject());
    EXPECT_EQ(m.body, message.body());
    EXPECT_EQ(m.contentType, QStringLiteral("text/plain"));
    EXPECT_EQ(m.charset, QStringLiteral("utf-8"));
    EXPECT_EQ(m.headers.value("From").toString(), kSender);
    EXPECT_EQ(m.headers.value("To").toString(), kSender);
    // Blind copies may appear only in RCPT TO. The raw header text is also searched for parts of
    // both addresses, so they cannot slip in under some other header.
    EXPECT_FALSE(m.headerNames.contains("Bcc", Qt::CaseInsensitive));
    EXPECT_FALSE(m.headerNames.contains("Cc", Qt::CaseInsensitive));
    EXPECT_FALSE(m.rawHeaders.contains("nunez") || m.rawHeaders.contains("ortiz")) << m.rawHeaders.toStdString();

    // Date must parse as RFC 2822 and lie within 120 seconds of now in either direction, because
    // qAbs is applied to the difference.
    const QDateTime date = QDateTime::fromString(m.headers.value("Date").toString(), Qt::RFC2822Date);
    ASSERT_TRUE(date.isValid()) << m.headers.value("Date").toString().toStdString();
    EXPECT_LT(qAbs(date.secsTo(QDateTime::currentDateTime())), 120);
    // The Message-ID must be a single angle-bracketed id whose domain is the sender's domain, with
    // no spaces, brackets or second @ before it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@taller\\.example\\.com>$"))
                    .match(m.headers.value("Message-ID").toString())
                    .hasMatch())
        << m.headers.value("Message-ID").toString().toStdString();
}

TEST(MailSender, LongAccentedSubjectsArriveWholeInShortHeaderLines)
{
    SmtpTestServer server;
    // This subject is longer than one header line and mixes accents, an emoji and an em dash, so
    // it can only arrive whole if it is encoded and folded.
    const QString subject = QStringLiteral("Señor cliente, ¿cómo va su vehículo? Año tras año, el Taller Peñascos "
                                           "cuida su camión: afinación, frenos y suspensión 🚗 — ¡agende ya!");
    SmtpSettings s = settings(server.port());
    // The server here was given no account, and with an empty user name the send is still expected
    // to succeed.
    s.userName.clear();
    ASSERT_TRUE(SmtpSender(s).send(reminder(subject)).ok);

    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails.front().subject, subject);
    for (const QString& line : mails.front().rawHeaders.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), 78) << line.toStdString();
}

TEST(MailSender, StartTlsWithATrustedCertificateCarriesTheLoginAndTheMail)
{
    // The third option makes the server offer STARTTLS, and caFile set to its certificate lets the
    // sender trust it.
    SmtpTestServer server({kSender, kPassword, /*startTls=*/true});
    SmtpSettings s = settings(server.port(), Security::StartTls);
    s.caFile = server.certificate();
    const auto result = SmtpSender(s).send(reminder());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    const auto mails = server.received();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails.front().startTls);
    EXPECT_EQ(mails.front().login, kSender);
}

TEST(MailSender, ImplicitTlsWithATrustedCertificateDelivers)
{
    // The fourth option makes the server speak TLS from the first byte, which matches
    // Security::Ssl.
    SmtpTestServer server({kSender, kPassword, false, /*ssl=*/true});
    SmtpSettings s = settings(server.port(), Security::Ssl);
    s.caFile = server.certificate();
    const auto result = SmtpSender(s).send(reminder());
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(server.received().size(), 1u);
}

// Each failure leaves the server without a message and the user with a
// Spanish explanation.
struct Failure {
    const char* name;
    SmtpTestServer::Options server;
    // When false, the sender is pointed at closedPort() instead of the server, so the connection
    // is refused.
    bool listening;
    Security security;
    bool trustCertificate;
    QString host;
    QString password;
    // This is only a substring of the error, so the rest of the text, such as the port number, may
    // vary.
    QString expected;
};

// This makes gtest print just the case name when it reports a parameter, instead of a dump of the
// struct's bytes.
void PrintTo(const Failure& f, std::ostream* os) { *os << f.name; }

class MailSenderFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(MailSenderFailure, IsRefusedWithItsMessageAndNothingDelivered)
{
    const Failure& f = GetParam();
    SmtpTestServer server(f.server);
    SmtpSettings s = settings(f.listening ? server.port() : SmtpTestServer::closedPort(), f.security);
    if (!f.host.isEmpty())
        s.host = f.host;
    s.password = f.password;
    if (f.trustCertificate)
        s.caFile = server.certificate();

    const auto result = SmtpSender(s).send(reminder());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(f.expected)) << result.error.toStdString();
    EXPECT_TRUE(server.received().empty());
}

// Each instance is named after its name field, so these names must be unique and usable as test
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailSenderFailure,
    ::testing::Values(
        Failure{"NobodyListening", {}, false, Security::None, false, {}, kPassword,
                "No se pudo conectar con el servidor de correo (127.0.0.1, puerto"},
        Failure{"LoginRefused", {kSender, kPassword}, true, Security::None, false, {}, "otra",
                "El servidor de correo rechazó el usuario \"servicio@taller.example.com\" o su contraseña."},
        Failure{"UntrustedStartTlsCertificate", {kSender, kPassword, true}, true, Security::StartTls, false, {},
                kPassword, "no es de confianza"},
        Failure{"UntrustedImplicitTlsCertificate", {kSender, kPassword, false, true}, true, Security::Ssl, false,
                {}, kPassword, "no es de confianza"},
        // Trusted, but issued for 127.0.0.1 and reached as localhost.
        Failure{"CertificateForAnotherName", {kSender, kPassword, true}, true, Security::StartTls, true,
                "localhost", kPassword, "no es de confianza"},
        Failure{"RecipientRefused", {kSender, kPassword, false, false, "lucia.ortiz@example.com"}, true,
                Security::None, false, {}, kPassword, "rechazó el correo o alguna de sus direcciones"},
        Failure{"StartTlsAskedOfAServerWithout", {kSender, kPassword}, true, Security::StartTls, false, {},
                kPassword, "no admite StartTLS"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailSender, AddressesThatWouldBreakTheDialogueStopTheSendBeforeConnecting)
{
    SmtpTestServer server;
    const struct {
        // The rows are a comma-separated list, an address carrying CRLF and a second RCPT TO
        // command, one with no @, and one with a space. Each must be refused with "no es válida".
        const char* address;
    } rows[] = {{"dos@a.com, tres@b.com"}, {"x@y.com>\r\nRCPT TO:<intruso@z.com"}, {"sin-arroba"}, {"a b@c.com"}};
    for (const auto& row : rows) {
        Message m = reminder();
        m.addBcc(QStringLiteral("Cliente"), QString::fromLatin1(row.address));
        const auto result = SmtpSender(settings(server.port())).send(m);
        EXPECT_FALSE(result.ok) << row.address;
        EXPECT_TRUE(result.error.contains(QStringLiteral("no es válida"))) << result.error.toStdString();
    }
    // This is checked once after the loop, so no row may have delivered anything.
    EXPECT_TRUE(server.received().empty());
}
