/*
 * Delivers a Message over SMTP through libcurl's easy interface in one blocking call. send checks
 * the addresses and the host before it touches libcurl. It builds the MIME text once into an
 * Upload that readUpload streams out, and sets the envelope sender and the recipient list. On
 * failure, explain turns libcurl's result code and the server's last reply into a Spanish message.
 * unique_ptrs with custom deleters own the libcurl handle and the recipient list, so every early
 * return frees them.
 */
#include "smtpsender.h"

#include <QDateTime>
#include <curl/curl.h>
#include <cstring>
#include <memory>

namespace vx::mail {

namespace {

// The whole message and how much of it libcurl has already read; it lives on send's stack while
// curl_easy_perform runs.
struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

// libcurl's read callback copies at most size*count bytes from where the last call stopped, and
// returns 0 once everything is sent, which libcurl takes as the end of the upload.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(up->data.size() - up->sent);
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, up->data.constData() + up->sent, n);
    up->sent += qsizetype(n);
    return n;
}

void globalInit()
{
    // A function-local static runs curl_global_init once per process, and thread-safely, however
    // many sends follow.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What the user is told, by what went wrong; libcurl's own words follow as detail.
QString explain(CURLcode code, long reply, const SmtpSettings& s)
{
    const QString server = QStringLiteral("%1, puerto %2").arg(s.host).arg(s.port);
    // libcurl reports a refused sender or recipient as a send error; the
    // server's reply code tells a refusal from a lost connection.
    if (reply >= 400 && (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_WEIRD_SERVER_REPLY))
        return QStringLiteral("El servidor de correo (%1) rechazó el correo o alguna de sus direcciones.").arg(server);
    // Apart from the server refusals above, the result code alone picks the message; any code not
    // listed gets the generic one.
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("No se encontró el servidor de correo \"%1\".").arg(s.host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("No se pudo conectar con el servidor de correo (%1).").arg(server);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("El servidor de correo (%1) no respondió a tiempo.").arg(server);
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("El servidor de correo rechazó el usuario \"%1\" o su contraseña.").arg(s.userName);
    case CURLE_PEER_FAILED_VERIFICATION:
#if LIBCURL_VERSION_NUM < 0x073e00
    // Older libcurl reports an untrusted certificate authority under this separate code, so it
    // shares the untrusted-certificate message.
    case CURLE_SSL_CACERT:
#endif
        return QStringLiteral("El certificado del servidor de correo (%1) no es de confianza o no corresponde a "
                              "ese nombre; no se envió la contraseña ni el correo.").arg(server);
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("El servidor de correo (%1) no admite StartTLS.").arg(server);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("No se pudo establecer una conexión segura con el servidor de correo (%1).")
            .arg(server);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Se perdió la conexión con el servidor de correo (%1).").arg(server);
    default:
        return QStringLiteral("El servidor de correo (%1) no aceptó el correo.").arg(server);
    }
}

} // namespace

SendResult SmtpSender::send(const Message& message) const
{
    const SmtpSettings& s = settings_;
    // The checks run as sender, each recipient, empty list, then host; the first problem found is
    // the one reported, and libcurl is never started.
    if (!Message::isUsableAddress(message.from()))
        return {false, QStringLiteral("La dirección del remitente no es válida: \"%1\".").arg(message.from())};
    const QStringList recipients = message.envelopeRecipients();
    for (const QString& r : recipients) {
        if (!Message::isUsableAddress(r))
            return {false, QStringLiteral("La dirección de correo \"%1\" no es válida; no se envió el correo.").arg(r)};
    }
    if (recipients.isEmpty())
        return {false, QStringLiteral("El correo no tiene destinatarios.")};
    if (s.host.trimmed().isEmpty())
        return {false, QStringLiteral("No se indicó el servidor de correo.")};

    globalInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        return {false, QStringLiteral("No se pudo preparar el envío de correo.")};
    CURL* c = curl.get();

    // Ssl uses the smtps scheme, with TLS from the first byte; None and StartTls both use smtp,
    // and StartTls is upgraded through CURLOPT_USE_SSL further down.
    const QString scheme = s.security == Security::Ssl ? QStringLiteral("smtps") : QStringLiteral("smtp");
    const QByteArray url = QStringLiteral("%1://%2:%3").arg(scheme, s.host.trimmed()).arg(s.port).toUtf8();
    const QByteArray user = s.userName.toUtf8();
    const QByteArray password = s.password.toUtf8();
    // The envelope sender is wrapped in angle brackets, as MAIL FROM expects; each recipient below
    // is wrapped the same way.
    const QByteArray from = '<' + message.from().toUtf8() + '>';
    const QByteArray caFile = s.caFile.toLocal8Bit();

    std::unique_ptr<curl_slist, ListDeleter> rcpt;
    for (const QString& r : recipients) {
        // curl_slist_append returns the list's head, or null without touching the old list. For a
        // non-empty list that head is the pointer already held, so release must come before reset,
        // because reset alone would free the list it then keeps.
        curl_slist* grown = curl_slist_append(rcpt.get(), ('<' + r.toUtf8() + '>').constData());
        if (!grown)
            return {false, QStringLiteral("No se pudo preparar el envío de correo.")};
        rcpt.release();
        rcpt.reset(grown);
    }

    // The date and a fresh message id are fixed here, once for each send.
    Upload upload{message.toMime(QDateTime::currentDateTime(), message.newMessageId())};
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(s.connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(s.timeoutSeconds));
    // A workshop's password must not reach an impostor: certificate and name
    // are checked whatever the security chosen.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (s.security == Security::StartTls)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // With no user name no credentials are set, so no login is tried and the password is not used.
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    // Upload mode with a known size makes libcurl send the text drawn through readUpload as the
    // message's data.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK)
        return {true, {}};

    // libcurl's error buffer is the preferred detail; when it stayed empty, the generic text for
    // the code is used.
    QString detail = QString::fromUtf8(errbuf).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(code));
    long reply = 0;
    // The last SMTP reply code, 0 when none came. It is added to the detail and lets explain tell
    // a refusal from a lost connection.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    if (reply > 0)
        detail += QStringLiteral(" (respuesta del servidor: %1)").arg(reply);
    return {false, explain(code, reply, s) + QStringLiteral("\n\nDetalle: ") + detail};
}

} // namespace vx::mail
