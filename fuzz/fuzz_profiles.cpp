// The connection profiles file as a person may have edited it: every key
// reached, and a write that must keep what was read.
#include "profiles/filestore.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace vx::profiles;

namespace {

void walk(FileStore& store, const std::wstring& key, int depth, std::vector<std::wstring>& seen)
{
    if (depth > 8)
        return;
    for (const auto& name : store.subKeys(key)) {
        const std::wstring child = key + L"\\" + name;
        seen.push_back(child);
        (void)store.value(child, L"Tipo de acceso");
        try {
            (void)store.readString(child, L"Directorio de datos");
        } catch (const StoreError&) {
        }
        walk(store, child, depth + 1, seen);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/vexaro-fuzz-%1.reg").arg(getpid());
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    FileStore store(path);
    std::vector<std::wstring> before;
    try {
        walk(store, L"", 0, before);
    } catch (const StoreError&) {
        return 0;  // a damaged file: refused, never rewritten
    }
    // A file that was read is rewritten with every key it had.
    try {
        store.createKey(L"SOFTWARE\\VexaroFuzz");
    } catch (const StoreError&) {
        return 0;
    }
    std::vector<std::wstring> after;
    walk(store, L"", 0, after);
    for (const auto& key : before)
        if (!store.keyExists(key))
            std::abort();
    return 0;
}
