#include "connecterrors.h"

namespace vx::app {

QString connectErrorMessage(const QString& errorText)
{
    const QString notConverted =
        QStringLiteral("La base de datos Kordalis no está convertida a Firebird 3.0.\rConvierta base de datos e intente nuevamente.");
    static const struct {
        const char* key;
        QString message;
    } table[] = {
        {"Your user name and password are not defined", QStringLiteral("El usuario o la contraseña no son válidos.")},
        {"Unable to complete network request", QStringLiteral("No se puede hacer contacto con el servidor.")},
        {"I/O error for file", QStringLiteral("La carpeta de datos Kordalis no es válida.")},
        {"load library fbclient",
         QStringLiteral("No es posible cargar la librería fbclient.dll. \rIntente copiarla a la carpeta del programa e intente nuevamente.")},
        {"Wrong or obsolete version", notConverted},
        {"Unsupported on-disk structure for", notConverted},
    };
    for (const auto& row : table) {
        if (errorText.contains(QLatin1String(row.key), Qt::CaseSensitive))
            return row.message;
        // Firebird 3 words a missing database file 'I/O error during "open"
        // operation for file ...'; it is the same bad data folder.
        if (row.message == table[2].message && errorText.contains(QLatin1String("I/O error during"))
            && errorText.contains(QLatin1String("operation for file")))
            return row.message;
    }
    return QStringLiteral("Ha ocurrido un error al intentarse conectar a la base de datos. \rError: ") + errorText;
}

} // namespace vx::app
