#pragma once

#include "mail/message.h"
#include "mail/smtpsender.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vx::data {
class DataSet;
}

namespace vx::reports {

// The reminder's statements, exactly as the window runs them.
struct ReminderStatements {
    static QString configuration();
    static QString serverDate();
    static QString recipients();
};

// The mail settings of the configuration row, as stored.
struct StoredMailSettings {
    QString server;
    QString sender;    // also the login name
    QString password;
    QString port;
    QString ssl;       // already through flagText()
    QString tls;
};

// "S" is "1"; "N" or nothing is "0"; anything else stays as it is and must
// be a whole number when the mail is sent.
QString flagText(const QVariant& stored);

struct SettingsCheck {
    bool ok = false;
    mail::SmtpSettings settings;
    QString error;  // names the setting to correct
};

// The sender's settings, or why they cannot be used; checked before anything is sent.
SettingsCheck toSmtpSettings(const StoredMailSettings& stored);

struct RecipientLog {
    QStringList sent;          // "enviado: " lines
    QStringList withoutEmail;  // "sin email: " lines
    int count = 0;             // customers added to the mail
};

// Adds every customer of the recipients' rows that has an address to the
// message as a blind copy, in the rows' order.
RecipientLog addRecipients(const data::DataSet& dsClientes, mail::Message& message);

} // namespace vx::reports
