#pragma once

#include "store.h"

#include <QString>
#include <memory>

namespace vx::profiles {

// Where the file store lives off Windows: $VEXARO_REGISTRY_FILE when set and
// not empty, else /etc/vexaro/registry.reg.
QString registryFilePath();

// The machine's profile store: the registry on Windows, the file elsewhere.
std::unique_ptr<Store> openSystemStore();

// The store's error text, for a message box.
QString errorText(const StoreError& e);

} // namespace vx::profiles
