/*
 * Manages one Firebird attachment. open and create turn the name=value parameter lines into a
 * database parameter block, attach through the master dispatcher and keep the resulting
 * IAttachment. Transactions on the connection register themselves with the Database. close warns
 * each one before detaching, and the destructor then tells each that the Database is gone. Server
 * calls go through fb::call, whose failures arrive as DbError. executeImmediate wraps one
 * statement in its own short transaction, which it commits or rolls back.
 */
#include "database.h"

#include "fb.h"
#include "sqlobserver.h"
#include "transaction.h"

using namespace Firebird;

namespace vx::data {

Database::~Database()
{
    // close() runs first, so transactions get connectionClosing while the attachment still exists.
    // Only after that is each told through databaseGone that this object is going away.
    close();
    // The set is copied because databaseGone may unregister the transaction while the loop walks
    // it.
    const auto transactions = transactions_;
    for (Transaction* t : transactions)
        t->databaseGone();
}

QString Database::userNameTooLongText()
{
    return QStringLiteral("El nombre de usuario es demasiado largo: el servidor admite 31 caracteres (cada letra con "
                          "acento o ñ cuenta como dos).");
}

QByteArray Database::buildDpb() const
{
    // Each line is split at its first '=' into a trimmed, lower-cased name and a UTF-8 value. For
    // example, " User_Name =op1" gives the name user_name and the value "op1". A line with no '='
    // gets an empty value.
    return fb::call([&](ThrowStatusWrapper* st) {
        IXpbBuilder* dpb = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        for (const QString& line : params_) {
            const int eq = line.indexOf(QLatin1Char('='));
            const QString name = (eq < 0 ? line : line.left(eq)).trimmed().toLower();
            const QByteArray value = (eq < 0 ? QString() : line.mid(eq + 1)).toUtf8();
            if (name == QLatin1String("user_name")) {
                // A longer name stops the Firebird 3 server itself (an
                // assertion on its 31-byte user name), for every workstation.
                if (value.size() > kMaxUserNameBytes) {
                    // The builder is disposed before each throw, so it is released on this path as
                    // well.
                    dpb->dispose();
                    throw DbError(userNameTooLongText());
                }
                dpb->insertString(st, isc_dpb_user_name, value.constData());
            }
            else if (name == QLatin1String("password"))
                dpb->insertString(st, isc_dpb_password, value.constData());
            else if (name == QLatin1String("sql_role_name"))
                dpb->insertString(st, isc_dpb_sql_role_name, value.constData());
            else {
                dpb->dispose();
                throw DbError(QStringLiteral("Parámetro de conexión desconocido: %1").arg(name));
            }
        }
        // UTF8 on the wire: the host's single-byte text arrives as Unicode.
        dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
        // Dialect 3 here matches the dialect passed to execute in executeImmediate.
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        // The bytes are copied out before dispose, because the buffer belongs to the builder.
        QByteArray buffer(reinterpret_cast<const char*>(dpb->getBuffer(st)), int(dpb->getBufferLength(st)));
        dpb->dispose();
        return buffer;
    });
}

void Database::open()
{
    // An open connection is closed, together with its transactions, before the new attachment
    // replaces it.
    if (isOpen())
        close();
    const QByteArray dpb = buildDpb();
    const QByteArray path = dbString_.toUtf8();
    fb::Attaching attaching;
    attachment_ = fb::call([&](ThrowStatusWrapper* st) {
        IProvider* provider = fb::master()->getDispatcher();
        IAttachment* att = nullptr;
        // The provider is released on both the success and the failure path. The catch rethrows,
        // so the caller still sees the server's error.
        try {
            att = provider->attachDatabase(st, path.constData(), unsigned(dpb.size()),
                                           reinterpret_cast<const unsigned char*>(dpb.constData()));
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        return att;
    });
    // A successful attach resets connectionLoss, which executeImmediate consults through
    // throwIfLost when the connection is not open.
    connectionLoss::clear();
}

void Database::create(const QString& defaultCharset)
{
    if (isOpen())
        close();
    // Starts from the login block and then adds the items only a creation needs: the default
    // character set and a page size of 8192 bytes.
    QByteArray dpb = buildDpb();
    dpb = fb::call([&](ThrowStatusWrapper* st) {
        // The builder is seeded with the existing block, so its items are kept and the two new
        // ones are appended.
        IXpbBuilder* b = fb::util()->getXpbBuilder(st, IXpbBuilder::DPB,
                                                   reinterpret_cast<const unsigned char*>(dpb.constData()),
                                                   unsigned(dpb.size()));
        b->insertString(st, isc_dpb_set_db_charset, defaultCharset.toUtf8().constData());
        b->insertInt(st, isc_dpb_page_size, 8192);
        QByteArray out(reinterpret_cast<const char*>(b->getBuffer(st)), int(b->getBufferLength(st)));
        b->dispose();
        return out;
    });
    const QByteArray path = dbString_.toUtf8();
    fb::Attaching attaching;
    attachment_ = fb::call([&](ThrowStatusWrapper* st) {
        IProvider* provider = fb::master()->getDispatcher();
        IAttachment* att = nullptr;
        try {
            att = provider->createDatabase(st, path.constData(), unsigned(dpb.size()),
                                           reinterpret_cast<const unsigned char*>(dpb.constData()));
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        return att;
    });
    connectionLoss::clear();
}

void Database::executeImmediate(const QString& sql)
{
    if (!isOpen()) {
        // throwIfLost gets to throw first, so a lost connection is reported as lost rather than as
        // merely not open.
        connectionLoss::throwIfLost();
        throw DbError(QStringLiteral("La conexión a la base de datos no está abierta."));
    }
    notifySqlObserver(sql);
    // Each call gets a transaction of its own, so the statement is committed or rolled back before
    // the call returns.
    Transaction tr(*this, QStringLiteral("trImmediate"));
    tr.start();
    const QByteArray text = sql.toUtf8();
    try {
        fb::call([&](ThrowStatusWrapper* st) {
            // The 3 is the SQL dialect. No input or output messages are used, so only statements
            // without parameters or results fit here.
            attachment_->execute(st, tr.handle(), 0, text.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        });
        tr.commit();
    } catch (...) {
        // The rollback runs only while the transaction is still active, since the failure may have
        // come from commit itself.
        if (tr.isActive())
            tr.rollback();
        throw;
    }
}

void Database::close()
{
    if (!attachment_)
        return;
    // A copy: the objects may unregister themselves while we walk.
    const auto transactions = transactions_;
    // Each transaction is told while the attachment is still valid, so its statements and handles
    // can be freed before the detach.
    for (Transaction* t : transactions)
        t->connectionClosing();
    try {
        fb::call([&](ThrowStatusWrapper* st) { attachment_->detach(st); });
        attachment_ = nullptr;
    } catch (const DbError&) {
        // A broken connection cannot be detached cleanly; drop our handle.
        fb::release(attachment_);
    }
}

} // namespace vx::data
