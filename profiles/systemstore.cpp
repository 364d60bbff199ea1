/*
 * Picks the machine's profile store, the registry backend on Windows and elsewhere the file
 * backend at the path set by an environment variable or a fixed default, and turns a StoreError
 * into user text.
 */
#include "systemstore.h"

#ifdef _WIN32
#include "winstore.h"
#else
#include "filestore.h"
#endif

namespace vx::profiles {

QString registryFilePath()
{
    const QString env = qEnvironmentVariable("VEXARO_REGISTRY_FILE");
    return env.isEmpty() ? QStringLiteral("/etc/vexaro/registry.reg") : env;
}

std::unique_ptr<Store> openSystemStore()
{
#ifdef _WIN32
    return std::make_unique<WinRegistryStore>();
#else
    return std::make_unique<FileStore>(registryFilePath());
#endif
}

QString errorText(const StoreError& e)
{
    return QString::fromStdWString(e.message());
}

} // namespace vx::profiles
