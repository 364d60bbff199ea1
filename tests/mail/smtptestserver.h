/*
 * Runs an SMTP server script as a child process for a single test and reads back what it received.
 * The constructor builds the script's command line from Options, pointing it at a temporary
 * directory that holds both the record file and any certificate. It then reads the port the script
 * prints as its first output line. received() parses that record file afresh on each call, one
 * JSON object per line, into ReceivedMail values. The destructor stops the process before the
 * directory is removed. closedPort() is a separate static helper that yields a loopback port with
 * no listener.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::test {

// What the server took in, read as a mail client reads it.
struct ReceivedMail {
    // The envelope sender and each RCPT TO address, read from the record's mail_from and rcpt_tos
    // keys.
    QString mailFrom;
    QStringList rcptTos;
    QString login;         // empty when the client did not log in
    bool startTls = false;
    QStringList headerNames;
    QJsonObject headers;   // decoded, by name
    QString rawHeaders;
    QString subject;
    QString contentType;
    QString charset;
    QString body;          // decoded, line ends as "\n"
};

// The SMTP server of tests/mail/smtpserver.py on a free loopback port, for
// one test; stopped with its owner.
class SmtpTestServer {
public:
    // Each non-empty or true option adds a command-line flag for the script. A default Options
    // starts a server with no login and no encryption that accepts every recipient.
    struct Options {
        QString user{};      // with a password: login required
        QString password{};
        bool startTls = false;  // STARTTLS offered and required, self-signed certificate
        bool ssl = false;       // TLS from the first byte, self-signed certificate
        QString refuse{};       // a recipient the server refuses
    };

    SmtpTestServer() : SmtpTestServer(Options()) {}
    explicit SmtpTestServer(const Options& o)
    {
        // The script and the interpreter are string macros given at build time. The record file
        // lives in the temporary directory.
        QStringList args{QStringLiteral(VEXARO_SMTP_SERVER), QStringLiteral("--record"), recordPath()};
        if (!o.user.isEmpty())
            args << QStringLiteral("--user") << o.user << QStringLiteral("--password") << o.password;
        if (o.startTls)
            args << QStringLiteral("--starttls") << dir_.path();
        if (o.ssl)
            args << QStringLiteral("--ssl") << dir_.path();
        if (!o.refuse.isEmpty())
            args << QStringLiteral("--refuse") << o.refuse;
        process_.start(QStringLiteral(VEXARO_PYTHON), args);
        process_.waitForStarted(5000);
        QElapsedTimer waited;
        waited.start();
        // Polls in 200 ms steps for the first output line, for at most 20 seconds, and stops early
        // if the process exits.
        while (!process_.canReadLine() && process_.state() == QProcess::Running && waited.elapsed() < 20000)
            process_.waitForReadyRead(200);
        // A missing line or a non-numeric one gives 0, which is reported as a non-fatal failure
        // carrying the script's stderr. The test goes on with port 0.
        port_ = QString::fromLatin1(process_.readLine()).trimmed().toInt();
        if (port_ <= 0)
            ADD_FAILURE() << "the SMTP test server did not start: "
                          << process_.readAllStandardError().toStdString();
    }
    ~SmtpTestServer()
    {
        // Asks the process to stop, kills it if it has not exited within 3 seconds, then waits
        // again. This happens before the members are destroyed, so the directory is removed only
        // after the process has ended.
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(3000);
    }
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int port() const { return port_; }
    // The certificate the server shows, made at its start.
    QString certificate() const { return dir_.filePath(QStringLiteral("cert.pem")); }

    // Reads the record file from the start on every call. A missing file gives an empty vector,
    // which the failure tests use to mean that nothing arrived. Absent keys leave their fields
    // empty or false.
    std::vector<ReceivedMail> received() const
    {
        std::vector<ReceivedMail> out;
        QFile f(recordPath());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        while (!f.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
            ReceivedMail m;
            m.mailFrom = o.value(QStringLiteral("mail_from")).toString();
            for (const auto& r : o.value(QStringLiteral("rcpt_tos")).toArray())
                m.rcptTos << r.toString();
            m.login = o.value(QStringLiteral("login")).toString();
            m.startTls = o.value(QStringLiteral("starttls")).toBool();
            for (const auto& h : o.value(QStringLiteral("header_names")).toArray())
                m.headerNames << h.toString();
            m.headers = o.value(QStringLiteral("headers")).toObject();
            m.rawHeaders = o.value(QStringLiteral("raw_headers")).toString();
            m.subject = o.value(QStringLiteral("subject")).toString();
            m.contentType = o.value(QStringLiteral("content_type")).toString();
            m.charset = o.value(QStringLiteral("charset")).toString();
            m.body = o.value(QStringLiteral("body")).toString();
            out.push_back(m);
        }
        return out;
    }

    // A loopback port nobody listens on.
    static int closedPort()
    {
        // Binding to port 0 on loopback lets the kernel pick a free port. getsockname reads it
        // back and the socket is closed, so nothing listens on that port afterwards.
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        socklen_t len = sizeof a;
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

private:
    QString recordPath() const { return dir_.filePath(QStringLiteral("received.jsonl")); }

    // Declared before process_, so it is destroyed after the process object.
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

} // namespace vx::test
