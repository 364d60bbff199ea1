// Win32 only, and no Qt: this file is plain C++ over the registry API.
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include "winstore.h"

#include <cstring>

namespace vx::profiles {

namespace {

// Rejoins the names from splitKey with single backslashes, so "\SOFTWARE\\X\" gives SOFTWARE\X and
// an empty key gives an empty path.
std::wstring subPath(const std::wstring& key)
{
    std::wstring path;
    for (const std::wstring& part : splitKey(key)) {
        if (!path.empty())
            path += L'\\';
        path += part;
    }
    return path;
}

// Closes the key on every way out.
struct KeyHandle {
    // The Reg*Ex calls fill this through &k.h; it stays null when opening fails, so nothing is
    // closed then.
    HKEY h = nullptr;
    KeyHandle() = default;
    // Copying is deleted so that no two objects close the same handle.
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle()
    {
        if (h)
            RegCloseKey(h);
    }
};

} // namespace

// view_ is a flag or'ed into every access mask below; 0 leaves the process's default registry
// view.
WinRegistryStore::WinRegistryStore(View view)
    : view_(view == View::Registry32 ? KEY_WOW64_32KEY
            : view == View::Registry64 ? KEY_WOW64_64KEY
                                       : 0)
{
}

std::wstring WinRegistryStore::systemText(long code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, and LocalFree releases it once the text is copied.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, DWORD(code), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // When the system has no text for the code, Store's Spanish text is used.
    if (n == 0 || !buffer)
        return Store::systemText(code);
    std::wstring text(buffer, n);
    LocalFree(buffer);
    // System messages end in a line break, which is trimmed here.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text;
}

void WinRegistryStore::raise(long code)
{
    throw StoreError(code, systemText(code));
}

// Only a missing key reads as false; any other failure, such as denied access, throws.
bool WinRegistryStore::keyExists(const std::wstring& key)
{
    KeyHandle k;
    const LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subPath(key).c_str(), 0, KEY_READ | view_, &k.h);
    if (rc == ERROR_SUCCESS)
        return true;
    if (rc == ERROR_FILE_NOT_FOUND)
        return false;
    raise(rc);
}

void WinRegistryStore::createKey(const std::wstring& key)
{
    KeyHandle k;
    // RegCreateKeyExW opens an existing key or creates it with any missing parents, so an existing
    // key is not an error.
    const LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, subPath(key).c_str(), 0, nullptr,
                                    REG_OPTION_NON_VOLATILE, KEY_WRITE | view_, nullptr, &k.h, nullptr);
    if (rc != ERROR_SUCCESS)
        raise(rc);
}

std::vector<std::wstring> WinRegistryStore::subKeys(const std::wstring& key)
{
    std::vector<std::wstring> names;
    KeyHandle k;
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subPath(key).c_str(), 0, KEY_READ | view_, &k.h);
    // A missing key gives an empty list, as Store's contract asks; other errors throw.
    if (rc == ERROR_FILE_NOT_FOUND)
        return names;
    if (rc != ERROR_SUCCESS)
        raise(rc);
    DWORD maxLen = 0;
    rc = RegQueryInfoKeyW(k.h, nullptr, nullptr, nullptr, nullptr, &maxLen, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS)
        raise(rc);
    // maxLen counts characters without the terminating NUL, hence the extra one.
    std::wstring buffer(std::size_t(maxLen) + 1, L'\0');
    for (DWORD i = 0;;) {
        DWORD len = DWORD(buffer.size());
        rc = RegEnumKeyExW(k.h, i, &buffer[0], &len, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc == ERROR_MORE_DATA) {  // a subkey with a longer name was added meanwhile
            // The same index is tried again with the larger buffer; i advances only after a name
            // has been stored.
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (rc != ERROR_SUCCESS)
            raise(rc);
        names.emplace_back(buffer.data(), len);
        ++i;
    }
    return names;
}

// Deletes name under parentHandle depth first and returns false when it is missing. The child
// handle lives only in the inner block, so it is closed before RegDeleteKeyExW removes the key
// from its parent.
bool WinRegistryStore::deleteTree(void* parentHandle, const std::wstring& name)
{
    HKEY parent = static_cast<HKEY>(parentHandle);
    {
        KeyHandle k;
        LONG rc = RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | KEY_WRITE | view_, &k.h);
        if (rc == ERROR_FILE_NOT_FOUND)
            return false;
        if (rc != ERROR_SUCCESS)
            raise(rc);
        // Subkeys first: a key that has subkeys cannot be deleted.
        std::vector<std::wstring> children;
        wchar_t buffer[256];  // key names are at most 255 characters
        // All names are collected before any is deleted, because deleting while enumerating by
        // index would shift the remaining indexes.
        for (DWORD i = 0;; ++i) {
            DWORD len = DWORD(sizeof buffer / sizeof buffer[0]);
            rc = RegEnumKeyExW(k.h, i, buffer, &len, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS)
                break;
            if (rc != ERROR_SUCCESS)
                raise(rc);
            children.emplace_back(buffer, len);
        }
        for (const std::wstring& child : children)
            deleteTree(k.h, child);
    }
    // view_ makes the delete use the same registry view as the open.
    const LONG rc = RegDeleteKeyExW(parent, name.c_str(), view_, 0);
    if (rc != ERROR_SUCCESS)
        raise(rc);
    return true;
}

bool WinRegistryStore::deleteKey(const std::wstring& key)
{
    const std::wstring path = subPath(key);
    // An empty path would name HKEY_LOCAL_MACHINE itself, which is never deleted.
    if (path.empty())
        raise(ERROR_ACCESS_DENIED);
    return deleteTree(HKEY_LOCAL_MACHINE, path);
}

std::optional<Value> WinRegistryStore::value(const std::wstring& key, const std::wstring& name)
{
    KeyHandle k;
    // A missing key throws with ERROR_FILE_NOT_FOUND, matching Store's contract.
    LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, subPath(key).c_str(), 0, KEY_READ | view_, &k.h);
    if (rc != ERROR_SUCCESS)
        raise(rc);
    DWORD type = 0;
    DWORD size = 0;
    std::vector<BYTE> data;
    // The first query passes no buffer in order to learn the size; the buffer is then sized and
    // the query repeated. A value of zero bytes succeeds with an empty buffer and ends the loop at
    // once.
    for (;;) {
        size = DWORD(data.size());
        rc = RegQueryValueExW(k.h, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(), &size);
        if (rc == ERROR_FILE_NOT_FOUND)
            return std::nullopt;
        if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && data.empty() && size > 0)) {
            data.resize(size);  // first the size, then the data
            continue;
        }
        if (rc != ERROR_SUCCESS)
            raise(rc);
        data.resize(size);
        break;
    }
    Value v;
    v.type = type;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        // The byte count is divided into whole wide characters, so an odd trailing byte is left
        // out.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        if (!text.empty())
            std::memcpy(&text[0], data.data(), text.size() * sizeof(wchar_t));
        // Stored strings may or may not carry their terminating NUL.
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        v.text = text;
    } else if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD n = 0;
        std::memcpy(&n, data.data(), sizeof n);
        v.number = n;
    } else {
        if (type == REG_DWORD)  // a DWORD of the wrong size cannot be read as a number
            v.type = REG_NONE;
        v.bytes.assign(data.begin(), data.end());
    }
    return v;
}

void WinRegistryStore::putValue(const std::wstring& key, const std::wstring& name, const Value& v)
{
    KeyHandle k;
    LONG rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, subPath(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_WRITE | view_, nullptr, &k.h, nullptr);
    if (rc != ERROR_SUCCESS)
        raise(rc);
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
        // The size counts the terminating NUL, so "ab" is stored as (2 + 1) * 2 = 6 bytes.
        rc = RegSetValueExW(k.h, name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.text.c_str()),
                            DWORD((v.text.size() + 1) * sizeof(wchar_t)));
    } else if (v.type == REG_DWORD) {
        const DWORD n = v.number;
        rc = RegSetValueExW(k.h, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    } else {
        // Other types go out as their raw bytes; an empty vector passes a null pointer with size
        // 0.
        rc = RegSetValueExW(k.h, name.c_str(), 0, v.type, v.bytes.empty() ? nullptr : v.bytes.data(),
                            DWORD(v.bytes.size()));
    }
    if (rc != ERROR_SUCCESS)
        raise(rc);
}

} // namespace vx::profiles
