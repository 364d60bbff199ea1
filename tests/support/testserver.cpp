/*
 * Reads the shared Firebird test server's host, port, root and password from environment
 * variables, and builds "host/port:path" connection strings from them. A missing port or root
 * throws instead of skipping the test. TestCompany copies the company template into a fresh work
 * folder for each test, connects to that copy or logs a session into it, and deletes the folder
 * when destroyed. OwnServer starts a separate server in its own fresh folder through fbserver.sh,
 * keeps the port the script prints, and can stop and restart it on that port. Its destructor stops
 * the server and removes the folder.
 */
#include "testserver.h"

#include "data/session.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <stdexcept>

namespace vx::test {

namespace {

QString required(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    if (v.isEmpty())
        throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test.sh");
    return v;
}

} // namespace

QString TestServer::host()
{
    const QString h = qEnvironmentVariable("VEXARO_FB_HOST");
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}

QString TestServer::port() { return required("VEXARO_FB_PORT"); }
QString TestServer::root() { return required("VEXARO_FB_ROOT"); }

QString TestServer::password()
{
    const QString p = qEnvironmentVariable("VEXARO_FB_PASSWORD");
    return p.isEmpty() ? QStringLiteral("masterkey") : p;
}

QString TestServer::dbString(const QString& path) { return host() + QLatin1Char('/') + port() + QLatin1Char(':') + path; }

QString TestServer::freshDir(const QString& prefix)
{
    // Eight characters of a random UUID keep repeated tests with the same prefix apart; the
    // trailing slash lets callers append a file name directly.
    const QString dir = root() + QStringLiteral("/work/") + prefix + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8) + QLatin1Char('/');
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create " + dir.toStdString());
    return dir;
}

TestCompany::TestCompany(const QString& name)
{
    dir_ = TestServer::freshDir(QStringLiteral("company"));
    path_ = dir_ + name + QStringLiteral(".fdb");
    const QString tpl = TestServer::root() + QStringLiteral("/templates/company.fdb");
    if (!QFile::exists(tpl))
        throw std::runtime_error("missing template " + tpl.toStdString() + ": run scripts/test.sh");
    if (!QFile::copy(tpl, path_))
        throw std::runtime_error("cannot copy the company template to " + path_.toStdString());
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
}

TestCompany::~TestCompany()
{
    if (!dir_.isEmpty())
        QDir(dir_).removeRecursively();
}

std::unique_ptr<data::Database> TestCompany::connect(const QString& user, const QString& password) const
{
    auto db = std::make_unique<data::Database>(QStringLiteral("IBDatabase1"));
    db->setDatabaseName(dbString());
    db->addParam(QStringLiteral("user_name=") + user);
    db->addParam(QStringLiteral("password=") + (password.isEmpty() ? TestServer::password() : password));
    // The comparison ignores case, so "sysdba" also skips the role; every other user gets it.
    if (user.toUpper() != QLatin1String("SYSDBA"))
        db->addParam(QStringLiteral("sql_role_name=USUARIO_KORDALIS"));
    db->open();
    return db;
}

void TestCompany::login(data::Session& session, const QString& user, const QString& password) const
{
    // Closing and clearing first stops parameters from an earlier login piling up when a session
    // logs in again.
    session.IBDatabase1.close();
    session.IBDatabase1.clearParams();
    session.IBDatabase1.setDatabaseName(dbString());
    session.IBDatabase1.addParam(QStringLiteral("user_name=") + user);
    session.IBDatabase1.addParam(QStringLiteral("password=") + (password.isEmpty() ? TestServer::password() : password));
    if (!data::Session::isSysdba(user))
        session.IBDatabase1.addParam(QStringLiteral("sql_role_name=USUARIO_KORDALIS"));
    session.IBDatabase1.open();
    // The transaction can start only once the connection is open, so this order must stay.
    session.trTrans.start();
    session.userName = user;
    session.company = QStringLiteral("EMPRESA");
}

namespace {

QString runServerScript(const QStringList& args)
{
    QProcess p;
    const QString script = QString::fromUtf8(VEXARO_SOURCE_DIR) + QStringLiteral("/scripts/fbserver.sh");
    p.start(QStringLiteral("bash"), QStringList{script} + args);
    // A timeout after 60 s, a crash or a nonzero exit all throw with the script's stderr.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("fbserver.sh " + args.join(QLatin1Char(' ')).toStdString() + " failed: "
                                 + p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

OwnServer::OwnServer()
{
    root_ = TestServer::freshDir(QStringLiteral("server"));
    // The script prints the port it chose; companyDbString and restart both depend on it.
    port_ = runServerScript({QStringLiteral("start"), root_});
    const QString tpl = TestServer::root() + QStringLiteral("/templates/company.fdb");
    if (!QFile::copy(tpl, root_ + QStringLiteral("EMPRESA.fdb")))
        throw std::runtime_error("cannot copy the company template to " + root_.toStdString());
    QFile::setPermissions(root_ + QStringLiteral("EMPRESA.fdb"), QFile::ReadOwner | QFile::WriteOwner);
}

OwnServer::~OwnServer()
{
    // stop() can throw, and an exception escaping a destructor would terminate the program.
    try {
        stop();
    } catch (const std::exception&) {
        // Nothing more to do in a destructor; the folder goes anyway.
    }
    QDir(root_).removeRecursively();
}

QString OwnServer::companyDbString() const
{
    return TestServer::host() + QLatin1Char('/') + port_ + QLatin1Char(':') + root_ + QStringLiteral("EMPRESA.fdb");
}

void OwnServer::stop() { runServerScript({QStringLiteral("stop"), root_}); }

// Passing the current port asks the script to reuse it; its output replaces port_.
void OwnServer::restart() { port_ = runServerScript({QStringLiteral("start"), root_, port_}); }

} // namespace vx::test
