#include "settingsfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace vx::app {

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
        QSettings check(path_, QSettings::IniFormat);
        QFile probe(path_);
        if (check.status() != QSettings::NoError || !probe.open(QIODevice::ReadOnly)) {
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
