#include "connecterrors.h"

#include "data/database.h"

#include <QStringList>

namespace vx::app {

namespace {

// A row matches when its text holds every phrase of one of its alternatives.
struct Row {
    QList<QStringList> alternatives;
    QString message;
};

} // namespace

QString connectErrorMessage(const QString& errorText)
{
    const QString notConverted =
        QStringLiteral("La base de datos Kordalis no está convertida a Firebird 3.0.\rConvierta base de datos e intente nuevamente.");
    static const Row table[] = {
        // A name or password the client cannot even send (a leading quote
        // opens a quoted name; a password beyond its encoding) is no user's.
        {{{QStringLiteral("Your user name and password are not defined")},
          {QStringLiteral("Missing terminating quote")},
          {QStringLiteral("Bad international character in tag isc_dpb_password")}},
         QStringLiteral("El usuario o la contraseña no son válidos.")},
        {{{data::Database::userNameTooLongText()}}, data::Database::userNameTooLongText()},
        {{{QStringLiteral("Unable to complete network request")}}, QStringLiteral("No se puede hacer contacto con el servidor.")},
        // Firebird 3 words a missing database file 'I/O error during "open"
        // operation for file ...'; it is the same bad data folder.
        {{{QStringLiteral("I/O error for file")}, {QStringLiteral("I/O error during"), QStringLiteral("operation for file")}},
         QStringLiteral("La carpeta de datos Kordalis no es válida.")},
        {{{QStringLiteral("load library fbclient")}},
         QStringLiteral("No es posible cargar la librería fbclient.dll. \rIntente copiarla a la carpeta del programa e intente nuevamente.")},
        {{{QStringLiteral("Wrong or obsolete version")}}, notConverted},
        {{{QStringLiteral("Unsupported on-disk structure for")}}, notConverted},
    };
    for (const Row& row : table) {
        for (const QStringList& phrases : row.alternatives) {
            bool all = true;
            for (const QString& phrase : phrases)
                all = all && errorText.contains(phrase, Qt::CaseSensitive);
            if (all)
                return row.message;
        }
    }
    return QStringLiteral("Ha ocurrido un error al intentarse conectar a la base de datos. \rError: ") + errorText;
}

} // namespace vx::app
