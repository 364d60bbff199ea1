#pragma once

#include "store.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace vx::profiles {

// The host ERP's profiles key; it is spelt differently when writing and
// deleting, which names the same key.
inline const QString kProfilesKey = QStringLiteral("\\SOFTWARE\\Kordalis\\Conexiones");
inline const QString kProfilesKeyForWrite = QStringLiteral("\\Software\\Kordalis\\Conexiones\\");

inline const QString kTipoDeAcceso = QStringLiteral("Tipo de acceso");            // integer: 1 local, 0 remote
inline const QString kProtocolo = QStringLiteral("Protocolo");                    // integer: index in protocolNames()
inline const QString kDirectorioDeDatos = QStringLiteral("Directorio de datos");  // string, ends in a backslash
inline const QString kNombreDelServidor = QStringLiteral("Nombre del servidor");  // string, empty when local
inline const QString kPuerto = QStringLiteral("Puerto");                          // string of digits, may be empty

// "TCP/IP", "NetBeui", "SPX", in the order of the stored index.
QStringList protocolNames();

// What the profile editor writes. The initial values are a new profile's.
struct ProfileValues {
    std::uint32_t accessType = 1;
    std::uint32_t protocol = 0;
    QString dataFolder = QStringLiteral("C:\\Kordalis datos\\");
    QString serverName;
    QString port = QStringLiteral("3050");
};

// The connection profiles on top of a store: one subkey of the profiles key
// per profile. Failures come out as StoreError; errorText() of systemstore.h
// gives the message to show.
class ConnectionProfiles {
public:
    explicit ConnectionProfiles(Store& store) : store_(store) {}

    // Profile names in the order the store enumerates them; empty when the
    // profiles key does not exist.
    QStringList names();

    // A value read as text: strings as stored, integers as their digits.
    // Throws when the profile's key cannot be opened (FileNotFound) or the
    // value is missing or of another type (CantRead).
    QString readText(const QString& profile, const QString& valueName);
    // A value read as a number; the same failures, and InvalidData for text
    // that is not a whole number.
    std::uint32_t readNumber(const QString& profile, const QString& valueName);

    // Database strings: host, "/" and port when the port reads as non-empty,
    // ":", then the data folder and the tail with no separator added. The
    // host is the server name when "Tipo de acceso" reads as "0", else
    // LOCALHOST. Throws when a value other than the port cannot be read.
    QString configDatabase(const QString& profile);                            // tail "System/CONFIG.FDB"
    QString companyDatabase(const QString& profile, const QString& shortName);  // tail short name + ".fdb"

    // Empty when the name can be a profile's, else the reason in Spanish: an
    // empty name would address the profiles key itself, a backslash a key
    // below another profile.
    static QString checkName(const QString& profile);

    // Writes "Tipo de acceso", "Protocolo", "Directorio de datos", "Nombre
    // del servidor" and "Puerto", in this order, creating the profile when
    // missing. A name checkName() refuses throws InvalidData with its text
    // before anything is written.
    void write(const QString& profile, const ProfileValues& values);

    // Deletes the profile with its values; false when there was none. A name
    // checkName() refuses deletes nothing.
    bool remove(const QString& profile);

private:
    QString databaseString(const QString& profile, const QString& tail);

    Store& store_;
};

} // namespace vx::profiles
