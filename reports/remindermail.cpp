/*
 * SQL text for the reminder, plus the helpers that sit between the configuration row and the
 * mailer. flagText normalises the stored yes/no flags while the configuration is read.
 * toSmtpSettings turns the stored strings into checked SMTP settings just before sending.
 * addRecipients copies the recipients' rows into the message and into a log after those rows are
 * reopened. The window calls them in that order, and each helper works only on the values it is
 * given.
 */
#include "remindermail.h"

#include "data/dataset.h"

namespace vx::reports {

QString ReminderStatements::configuration()
{
    return QStringLiteral("SELECT *\n"
                          "FROM DORVA_CONFIGURACION ");
}

QString ReminderStatements::serverDate()
{
    // Subtracting 180 from the server's date gives the date 180 days earlier; the column keeps the
    // name FECHA, which the window reads.
    return QStringLiteral("SELECT (FECHA - 180) FECHA FROM FECHA_SERVIDOR");
}

QString ReminderStatements::recipients()
{
    // The LEFT JOINs keep closed orders whose customer has no main-address row; such rows return a
    // null EMAIL and end up in the "sin email" log. GROUP BY over all three columns reduces a
    // customer with several orders closed that day to one row.
    return QStringLiteral("SELECT C.CLIENTE_ID, C.EMAIL, CC.NOMBRE\n"
                          "FROM DORVA_ORDENES_SERVICIOS OC\n"
                          "LEFT JOIN DIRS_CLIENTES C ON (OC.CLIENTE_ID = C.CLIENTE_ID AND C.ES_DIR_PPAL ='S')\n"
                          "LEFT JOIN CLIENTES CC ON (C.CLIENTE_ID = CC.CLIENTE_ID)\n"
                          "WHERE OC.ESTATUS =  'CERRADO' \n"
                          "AND CAST(OC.FECHA_HORA_CIERRE_OS AS DATE) = (SELECT FECHA - 180 FROM FECHA_SERVIDOR)\n"
                          "GROUP BY C.CLIENTE_ID, C.EMAIL, CC.NOMBRE\n"
                          "ORDER BY CC.NOMBRE");
}

// A QString argument reaches here as a QVariant; a null or empty value yields "0". Values other
// than "S", "N" or empty pass through, so "2" stays "2" and counts as on later, while "Si" stays
// "Si" and is refused by toSmtpSettings.
QString flagText(const QVariant& stored)
{
    const QString t = stored.toString();
    if (t == QLatin1String("S"))
        return QStringLiteral("1");
    if (t.isEmpty() || t == QLatin1String("N"))
        return QStringLiteral("0");
    return t;
}

namespace {

const QString kCorrect = QStringLiteral(" Corríjalo en la configuración del módulo, pestaña \"Correo electronico\"; "
                                        "no se envió nada.");

// Whitespace is trimmed before parsing, so " 587 " gives 587 and true, while "", "5.0" or "abc"
// give false.
bool wholeNumber(const QString& text, int* value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Checks run in the order TLS, SSL, port. The first failure returns with ok false and only error
// filled. A port of "0" or "70000" is refused, and so is "25" when a flag holds "Si".
SettingsCheck toSmtpSettings(const StoredMailSettings& stored)
{
    SettingsCheck out;
    int ssl = 0;
    int tls = 0;
    int port = 0;
    if (!wholeNumber(stored.tls, &tls)) {
        out.error = QStringLiteral("La opción \"Activar StartTLS\" del correo tiene un valor que no es un número "
                                   "entero: \"%1\".").arg(stored.tls) + kCorrect;
        return out;
    }
    if (!wholeNumber(stored.ssl, &ssl)) {
        out.error = QStringLiteral("La opción \"Activar SSL\" del correo tiene un valor que no es un número "
                                   "entero: \"%1\".").arg(stored.ssl) + kCorrect;
        return out;
    }
    if (!wholeNumber(stored.port, &port) || port < 1 || port > 65535) {
        out.error = QStringLiteral("El número de puerto del correo no es un número entero entre 1 y 65535: "
                                   "\"%1\".").arg(stored.port) + kCorrect;
        return out;
    }
    out.ok = true;
    // Host and login are trimmed; the password is passed exactly as stored.
    out.settings.host = stored.server.trimmed();
    out.settings.port = port;
    out.settings.userName = stored.sender.trimmed();
    out.settings.password = stored.password;
    // Implicit TLS already protects the whole dialogue; STARTTLS is only asked for without it.
    out.settings.security = ssl != 0 ? mail::Security::Ssl
                            : tls != 0 ? mail::Security::StartTls
                                       : mail::Security::None;
    return out;
}

// The column positions are looked up once. Rows are taken in dataset order, which the query sorts
// by name. For example, the rows (Ana, an address) and (Beto, only spaces) give one blind copy,
// sent = ["enviado: Ana"], withoutEmail = ["sin email: Beto"] and count = 1.
RecipientLog addRecipients(const data::DataSet& ds, mail::Message& message)
{
    RecipientLog log;
    const int email = ds.columnIndex(QStringLiteral("EMAIL"));
    const int name = ds.columnIndex(QStringLiteral("NOMBRE"));
    const int rows = ds.rowCount();
    for (int row = 0; row < rows; ++row) {
        const QString address = ds.value(row, email).toString().trimmed();
        const QString nombre = ds.value(row, name).toString();
        if (!address.isEmpty()) {
            message.addBcc(nombre, address);
            log.sent << QStringLiteral("enviado: ") + nombre;
            ++log.count;
        } else {
            log.withoutEmail << QStringLiteral("sin email: ") + nombre;
        }
    }
    return log;
}

} // namespace vx::reports
