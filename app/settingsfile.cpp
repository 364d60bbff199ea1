#include "settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace vx::app {

namespace {

// The file holds two short lines; anything much larger is not ours.
constexpr qint64 kMaxBytes = 64 * 1024;

// Why the file is not a settings file we may read or replace, empty when it is.
QString damage(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        return {};
    if (f.size() > kMaxBytes)
        return QStringLiteral("El archivo de configuración %1 es demasiado grande (%2 bytes) para ser de este "
                              "programa; no se leerá ni se modificará.")
            .arg(path)
            .arg(f.size());
    if (!f.open(QIODevice::ReadOnly))
        return {};  // told by the caller, with the system's reason
    const QByteArray bytes = f.readAll();
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // An editor's end-of-file mark (0x1A) is text; other control bytes are not.
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != 0x1A)
            return QStringLiteral("El archivo de configuración %1 está dañado: no es un archivo de texto. No se "
                                  "modificará; se usan los valores iniciales.")
                .arg(path);
    }
    return {};
}

} // namespace

bool SettingsFile::exists() const { return QFileInfo::exists(path_); }

bool SettingsFile::read(Values& values, QString* problem) const
{
    values = Values();
    QFile probe(path_);
    if (!probe.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = QStringLiteral("No se pudo leer el archivo de configuración %1: %2").arg(path_, probe.errorString());
        return false;
    }
    probe.close();
    const QString damaged = damage(path_);
    if (!damaged.isEmpty()) {
        if (problem)
            *problem = damaged;
        return false;
    }
    QSettings ini(path_, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (problem)
            *problem = QStringLiteral("El archivo de configuración %1 está dañado; se usan los valores iniciales.").arg(path_);
        return false;
    }
    values.user = ini.value(QStringLiteral("CONEXION/USUARIO"), QStringLiteral("SYSDBA")).toString();
    bool ok = false;
    const int n = ini.value(QStringLiteral("CONEXION/CONEXION"), 0).toString().trimmed().toInt(&ok);
    values.profileIndex = ok ? n : 0;
    return true;
}

bool SettingsFile::write(const Values& values, QString* problem) const
{
    if (exists()) {
        // Never overwrite what we could not read: it may be someone's file.
        QFile probe(path_);
        if (!probe.open(QIODevice::ReadOnly) || !damage(path_).isEmpty()
            || QSettings(path_, QSettings::IniFormat).status() != QSettings::NoError) {
            if (problem)
                *problem = QStringLiteral("No se guardó la configuración: el archivo %1 no se puede leer.").arg(path_);
            return false;
        }
    }
    QSettings ini(path_, QSettings::IniFormat);
    ini.setValue(QStringLiteral("CONEXION/USUARIO"), values.user);
    ini.setValue(QStringLiteral("CONEXION/CONEXION"), values.profileIndex);
    ini.sync();
    if (ini.status() != QSettings::NoError) {
        if (problem)
            *problem = QStringLiteral("No se pudo guardar el archivo de configuración %1.").arg(path_);
        return false;
    }
    return true;
}

} // namespace vx::app
