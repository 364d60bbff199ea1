#pragma once

#include "store.h"

#include <QString>
#include <memory>

namespace vx::profiles {

namespace detail {
struct RegNode;
}

// The store of systems without a registry: one UTF-8 text file holding the
// whole tree in the registry's export format, e.g.
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Kordalis\Conexiones\Local]
//   "Tipo de acceso"=dword:00000001
//   "Directorio de datos"="C:\\Kordalis datos\\"
//
// The file is read on every call, so edits by hand or by another program are
// seen at once, and rewritten whole on every change through a temporary file
// that replaces it only once completely written. A file that cannot be read
// or parsed makes every call throw and is never rewritten, so the profiles it
// holds are not lost. A missing file is an empty store; the first write
// creates it (and its folder). Subkeys are kept and enumerated in
// alphabetical order without regard to case, as the registry enumerates them.
class FileStore : public Store {
public:
    explicit FileStore(const QString& path);
    ~FileStore() override;
    QString path() const { return path_; }

    bool keyExists(const std::wstring& key) override;
    void createKey(const std::wstring& key) override;
    std::vector<std::wstring> subKeys(const std::wstring& key) override;
    bool deleteKey(const std::wstring& key) override;
    std::optional<Value> value(const std::wstring& key, const std::wstring& name) override;

protected:
    void putValue(const std::wstring& key, const std::wstring& name, const Value& v) override;

private:
    std::unique_ptr<detail::RegNode> load() const;
    void save(const detail::RegNode& top);
    [[noreturn]] void fail(long code, const QString& text) const;

    QString path_;
};

} // namespace vx::profiles
