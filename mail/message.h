#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <vector>

namespace vx::mail {

struct Recipient {
    QString name;
    QString address;
};

// One plain-text e-mail in UTF-8. Visible recipients go into the To header;
// blind copies reach the envelope only, so that no recipient sees them.
class Message {
public:
    void setFrom(const QString& address) { from_ = address; }
    void setSubject(const QString& subject) { subject_ = subject; }
    void setBody(const QString& body) { body_ = body; }
    void addTo(const QString& name, const QString& address) { to_.push_back({name, address}); }
    void addBcc(const QString& name, const QString& address) { bcc_.push_back({name, address}); }

    QString from() const { return from_; }
    QString subject() const { return subject_; }
    QString body() const { return body_; }
    const std::vector<Recipient>& to() const { return to_; }
    const std::vector<Recipient>& bcc() const { return bcc_; }

    // Every address the server is given, visible ones first, each once
    // whatever its case.
    QStringList envelopeRecipients() const;

    // The message as it goes on the wire: headers and base64 body, CRLF
    // line ends. The date and id are given so that a message can be rebuilt
    // exactly; the sender passes the current time and a fresh id.
    QByteArray toMime(const QDateTime& date, const QByteArray& messageId) const;
    // "<unique@domain of the sender>"
    QByteArray newMessageId() const;

    // A header text as RFC 2047 encoded words when it is not plain ASCII,
    // folded so that no line passes 76 characters.
    static QByteArray encodeHeaderText(const QString& text);
    // "Sat, 12 Dec 2026 19:48:02 -0600"
    static QByteArray rfc2822Date(const QDateTime& date);
    // An address the SMTP dialogue can carry: one "@", no blanks, no
    // control characters, no angle brackets.
    static bool isUsableAddress(const QString& address);

private:
    QString from_;
    QString subject_;
    QString body_;
    std::vector<Recipient> to_;
    std::vector<Recipient> bcc_;
};

} // namespace vx::mail
