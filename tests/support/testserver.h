#pragma once

#include "data/database.h"

#include "qtprint.h"

#include <QString>
#include <memory>

namespace vx::data {
struct Session;
}

namespace vx::test {

// The private Firebird server that the test script starts. Every value comes
// from the environment; a missing one fails the test loudly, never skips it.
struct TestServer {
    static QString host();      // VEXARO_FB_HOST, default 127.0.0.1
    static QString port();      // VEXARO_FB_PORT
    static QString root();      // VEXARO_FB_ROOT: server folder with templates/
    static QString password();  // VEXARO_FB_PASSWORD (SYSDBA)
    // "host/port:path"
    static QString dbString(const QString& path);
    // A fresh folder under the server root, removed by the caller.
    static QString freshDir(const QString& prefix);
};

// A company database copied from the template for one test and dropped after.
class TestCompany {
public:
    explicit TestCompany(const QString& name = QStringLiteral("EMPRESA"));
    ~TestCompany();
    TestCompany(const TestCompany&) = delete;
    TestCompany& operator=(const TestCompany&) = delete;

    QString dir() const { return dir_; }   // ends with "/"
    QString path() const { return path_; }
    QString dbString() const { return TestServer::dbString(path_); }
    // An open connection as SYSDBA (or the given user with the host's role).
    std::unique_ptr<data::Database> connect(const QString& user = QStringLiteral("SYSDBA"),
                                            const QString& password = {}) const;
    // Opens the session's company connection on this database and starts its
    // main transaction, as a successful login leaves them.
    void login(data::Session& session, const QString& user = QStringLiteral("SYSDBA"),
               const QString& password = {}) const;

private:
    QString dir_;
    QString path_;
};

// A Firebird server of one test's own, started on a free loopback port with
// a company database copied from the template: a test may stop it under open
// windows without touching the server the other tests share.
class OwnServer {
public:
    OwnServer();   // throws when the server does not start
    ~OwnServer();  // stops it and removes its folder
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    QString companyDbString() const;
    QString port() const { return port_; }
    void stop();
    // Starts it again on the same port and folder, to read what a stopped
    // server kept.
    void restart();

private:
    QString root_;
    QString port_;
};

} // namespace vx::test
