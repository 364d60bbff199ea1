#pragma once

#include "message.h"

#include <QString>

namespace vx::mail {

enum class Security {
    None,      // plain SMTP
    StartTls,  // plain connection upgraded by STARTTLS; refused when the server cannot
    Ssl,       // TLS from the first byte (usually port 465)
};

struct SmtpSettings {
    QString host;
    int port = 25;
    QString userName;  // empty: no login
    QString password;
    Security security = Security::None;
    // Extra certificate authorities to trust besides the system's; the
    // server's certificate and name are always verified.
    QString caFile;
    int connectTimeoutSeconds = 20;
    int timeoutSeconds = 120;
};

struct SendResult {
    bool ok = false;
    QString error;  // Spanish, for the user; empty on success
};

// Sends one message over SMTP, synchronously: the sender's address as the
// envelope's sender, every visible and blind address as its recipients.
class SmtpSender {
public:
    explicit SmtpSender(SmtpSettings settings) : settings_(std::move(settings)) {}

    SendResult send(const Message& message) const;

    const SmtpSettings& settings() const { return settings_; }

private:
    SmtpSettings settings_;
};

} // namespace vx::mail
