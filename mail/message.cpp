/*
 * Turns a Message into its wire form and supplies the header helpers that form uses. toMime builds
 * the To list through mailbox, the subject through encodeHeaderText and the date through
 * rfc2822Date. It then turns the body's line ends into CRLF, encodes it in base64 and cuts it into
 * 76-character lines. envelopeRecipients merges the To and Bcc lists for the SMTP envelope, and
 * isUsableAddress is the address check that newMessageId applies. The date and id are passed into
 * toMime rather than made there, so the same message text can be built again.
 */
#include "message.h"

#include <QLocale>
#include <QSet>
#include <QUuid>

namespace vx::mail {

namespace {

// True only when every character is printable ASCII (0x20 to 0x7e) and the text has no "=?", so
// plain text can never be read back as an encoded word; an empty string passes.
bool isPlainAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return !text.contains(QLatin1String("=?"));
}

// A display name beside an address: quoted when plain ASCII, encoded words otherwise.
QByteArray mailbox(const Recipient& r)
{
    const QByteArray address = r.address.toUtf8();
    // A blank display name leaves the bare address, with no angle brackets.
    if (r.name.trimmed().isEmpty())
        return address;
    QByteArray name;
    if (isPlainAscii(r.name)) {
        QByteArray escaped = r.name.toLatin1();
        // Backslashes are doubled before quotes are escaped; the other order would also double the
        // backslash just put in front of each quote.
        escaped.replace('\\', "\\\\").replace('"', "\\\"");
        name = '"' + escaped + '"';
    } else {
        name = Message::encodeHeaderText(r.name);
    }
    return name + " <" + address + '>';
}

QByteArray crlfLines(const QString& text)
{
    QString t = text;
    // CRLF and lone CR first become LF, so the next step cannot turn an existing CRLF into CR CR
    // LF: "a\r\nb\rc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return t.toUtf8();
}

} // namespace

QStringList Message::envelopeRecipients() const
{
    QStringList out;
    QSet<QString> seen;
    // To entries are taken before Bcc ones, and a later duplicate, compared lower-cased, is
    // dropped while the first spelling is kept, so an address in both lists is sent once.
    for (const auto* list : {&to_, &bcc_}) {
        for (const Recipient& r : *list) {
            const QString key = r.address.toLower();
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out << r.address;
        }
    }
    return out;
}

QByteArray Message::encodeHeaderText(const QString& text)
{
    // Plain ASCII shorter than 900 characters goes out as it is; a longer one is encoded even if
    // plain, so that it gets folded.
    if (isPlainAscii(text) && text.size() < 900)
        return text.toLatin1();
    // Encoded words of at most 39 bytes of UTF-8 (52 in base64), never
    // cutting a character in two, one per folded line: even the first, after
    // "Subject: ", stays within 76 characters.
    QList<QByteArray> words;
    QByteArray chunk;
    for (int i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit, so a four-byte UTF-8 character is never split
        // between words; a high surrogate at the very end is taken alone.
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QString ch = text.mid(i, len);
        // Line breaks have no place in a header.
        if (ch == QLatin1String("\r") || ch == QLatin1String("\n"))
            ch = QStringLiteral(" ");
        const QByteArray bytes = ch.toUtf8();
        // Example: twenty two-byte characters put nineteen in the first word (38 bytes, since a
        // twentieth would make 40) and the last one in a second word.
        if (chunk.size() + bytes.size() > 39) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
        i += len;
    }
    if (!chunk.isEmpty() || words.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray& w : words) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return out;
}

QByteArray Message::rfc2822Date(const QDateTime& date)
{
    // The C locale keeps the day and month names in English whatever the user's locale is.
    const QLocale c = QLocale::c();
    // offsetFromUtc is in seconds; it becomes minutes, then hours and minutes: -21600 s gives -360
    // min, written "-0600".
    const int offset = date.offsetFromUtc() / 60;
    const int abs = offset < 0 ? -offset : offset;
    return c.toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() + ' '
           + (offset < 0 ? '-' : '+') + QByteArray::number(abs / 60).rightJustified(2, '0')
           + QByteArray::number(abs % 60).rightJustified(2, '0');
}

bool Message::isUsableAddress(const QString& address)
{
    // Exactly one "@", with at least one character on each side of it.
    if (address.count(QLatin1Char('@')) != 1 || address.startsWith(QLatin1Char('@'))
        || address.endsWith(QLatin1Char('@')))
        return false;
    for (QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char(',') || c == QLatin1Char(';'))
            return false;
    }
    return true;
}

QByteArray Message::newMessageId() const
{
    // The sender's domain part names the id's domain; when it would not make a usable address, a
    // fixed local domain is used.
    QString domain = from_.section(QLatin1Char('@'), 1).trimmed();
    if (domain.isEmpty() || !isUsableAddress(QStringLiteral("x@") + domain))
        domain = QStringLiteral("vexaro.localdomain");
    return '<' + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@' + domain.toUtf8() + '>';
}

QByteArray Message::toMime(const QDateTime& date, const QByteArray& messageId) const
{
    QByteArray to;
    for (const Recipient& r : to_) {
        if (!to.isEmpty())
            to += ",\r\n ";
        to += mailbox(r);
    }
    // With no visible recipients, the To header holds an empty group, while Bcc addresses still
    // reach the envelope.
    if (to.isEmpty())
        to = "undisclosed-recipients:;";

    QByteArray out;
    out += "Date: " + rfc2822Date(date) + "\r\n";
    out += "From: " + from_.toUtf8() + "\r\n";
    out += "To: " + to + "\r\n";
    out += "Subject: " + encodeHeaderText(subject_) + "\r\n";
    out += "Message-ID: " + messageId + "\r\n";
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "\r\n";
    const QByteArray body = crlfLines(body_).toBase64();
    for (int i = 0; i < body.size(); i += 76)
        out += body.mid(i, 76) + "\r\n";
    return out;
}

} // namespace vx::mail
