/*
 * Keeps connection profiles in a Store, one key per profile made of the profiles key, a backslash
 * and the profile name. Reads address that key through kProfilesKey, while writes and deletes use
 * kProfilesKeyForWrite. Every name and value crosses into the store as a wide string and comes
 * back as a QString. databaseString() builds a connection string from a profile's access type,
 * server, port and data folder. write() and remove() check the name with checkName() before
 * touching the store.
 */
#include "connectionprofiles.h"

namespace vx::profiles {

namespace {

std::wstring w(const QString& s) { return s.toStdWString(); }

std::wstring profileKey(const QString& base, const QString& profile)
{
    QString key = base;
    // Adds the separator only when the base lacks one: kProfilesKey has none, while
    // kProfilesKeyForWrite already ends in a backslash.
    if (!key.endsWith(QLatin1Char('\\')))
        key += QLatin1Char('\\');
    return w(key + profile);
}

} // namespace

QStringList protocolNames()
{
    return {QStringLiteral("TCP/IP"), QStringLiteral("NetBeui"), QStringLiteral("SPX")};
}

QStringList ConnectionProfiles::names()
{
    QStringList out;
    for (const std::wstring& n : store_.subKeys(w(kProfilesKey)))
        out << QString::fromStdWString(n);
    return out;
}

QString ConnectionProfiles::readText(const QString& profile, const QString& valueName)
{
    return QString::fromStdWString(store_.readString(profileKey(kProfilesKey, profile), w(valueName)));
}

std::uint32_t ConnectionProfiles::readNumber(const QString& profile, const QString& valueName)
{
    return store_.readInteger(profileKey(kProfilesKey, profile), w(valueName));
}

QString ConnectionProfiles::databaseString(const QString& profile, const QString& tail)
{
    // Only the exact text "0" means remote; any other value, such as "1", connects to LOCALHOST.
    const bool remote = readText(profile, kTipoDeAcceso) == QLatin1String("0");
    QString target = remote ? readText(profile, kNombreDelServidor) : QStringLiteral("LOCALHOST");
    QString port;
    try {
        port = readText(profile, kPuerto);
    } catch (const StoreError&) {
        // A profile without a readable port connects to the server's default one.
    }
    if (!port.isEmpty())
        target += QLatin1Char('/') + port;
    // For example, server "srv", port "3050", a data folder ending in a backslash and the config
    // tail give "srv/3050:" + folder + "System/CONFIG.FDB".
    return target + QLatin1Char(':') + readText(profile, kDirectorioDeDatos) + tail;
}

QString ConnectionProfiles::configDatabase(const QString& profile)
{
    return databaseString(profile, QStringLiteral("System/CONFIG.FDB"));
}

QString ConnectionProfiles::companyDatabase(const QString& profile, const QString& shortName)
{
    return databaseString(profile, shortName + QStringLiteral(".fdb"));
}

QString ConnectionProfiles::checkName(const QString& profile)
{
    if (profile.trimmed().isEmpty())
        return QStringLiteral("Escriba el nombre de la conexión.");
    if (profile.contains(QLatin1Char('\\')))
        return QStringLiteral("El nombre de la conexión no puede contener el carácter «\\».");
    return QString();
}

void ConnectionProfiles::write(const QString& profile, const ProfileValues& values)
{
    const QString bad = checkName(profile);
    if (!bad.isEmpty())
        throw StoreError(errc::InvalidData, w(bad));
    // Integers are written as integers and text as strings, the types the readers expect for each
    // value.
    const std::wstring key = profileKey(kProfilesKeyForWrite, profile);
    store_.writeInteger(key, w(kTipoDeAcceso), values.accessType);
    store_.writeInteger(key, w(kProtocolo), values.protocol);
    store_.writeString(key, w(kDirectorioDeDatos), w(values.dataFolder));
    store_.writeString(key, w(kNombreDelServidor), w(values.serverName));
    store_.writeString(key, w(kPuerto), w(values.port));
}

bool ConnectionProfiles::remove(const QString& profile)
{
    // A refused name returns false, just as a missing profile does, without touching the store.
    if (!checkName(profile).isEmpty())
        return false;
    return store_.deleteKey(profileKey(kProfilesKeyForWrite, profile));
}

} // namespace vx::profiles
