#pragma once

#include "store.h"

namespace vx::profiles {

// The Windows registry below HKEY_LOCAL_MACHINE. Built only on Windows.
//
// A 64-bit build of this program sees another SOFTWARE branch than a 32-bit
// one. Registry32 (the default) works on the branch 32-bit programs see, so
// profiles written by a 32-bit host ERP and by this program are the same.
class WinRegistryStore : public Store {
public:
    enum class View { Registry32, Registry64, Native };
    explicit WinRegistryStore(View view = View::Registry32);

    bool keyExists(const std::wstring& key) override;
    void createKey(const std::wstring& key) override;
    std::vector<std::wstring> subKeys(const std::wstring& key) override;
    bool deleteKey(const std::wstring& key) override;
    std::optional<Value> value(const std::wstring& key, const std::wstring& name) override;

protected:
    std::wstring systemText(long code) override;
    void putValue(const std::wstring& key, const std::wstring& name, const Value& v) override;

private:
    [[noreturn]] void raise(long code);
    bool deleteTree(void* parent, const std::wstring& name);

    unsigned long view_;  // KEY_WOW64_* bits added to every access mask
};

} // namespace vx::profiles
