#pragma once

// Plain C++ on purpose: the Windows backend implements this without Qt.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vx::profiles {

// Win32 error codes the store reports; the file backend uses the same ones.
namespace errc {
constexpr long FileNotFound = 2;    // a key that does not exist
constexpr long AccessDenied = 5;
constexpr long InvalidData = 13;    // a value that does not hold what was asked
constexpr long BadStoreFile = 1009; // the file backend's file is damaged or unreadable
constexpr long CantRead = 1012;     // a missing value, or one of a type that cannot be read
constexpr long CantWrite = 1013;    // a type that cannot be written, or a failed save
} // namespace errc

class StoreError : public std::runtime_error {
public:
    StoreError(long code, const std::wstring& message);
    long code() const { return code_; }
    // Spanish text for the user (the system's own text on Windows).
    const std::wstring& message() const { return message_; }

private:
    long code_;
    std::wstring message_;
};

// Registry value types, numbered as Win32 numbers them.
namespace regtype {
constexpr std::uint32_t String = 1;        // REG_SZ
constexpr std::uint32_t ExpandString = 2;  // REG_EXPAND_SZ
constexpr std::uint32_t Binary = 3;        // REG_BINARY
constexpr std::uint32_t Integer = 4;       // REG_DWORD
} // namespace regtype

struct Value {
    std::uint32_t type = regtype::String;
    std::wstring text;               // String, ExpandString
    std::uint32_t number = 0;        // Integer
    std::vector<std::uint8_t> bytes; // Binary and every other type, as stored

    static Value ofString(std::wstring s);
    static Value ofInteger(std::uint32_t n);
    static Value ofBinary(std::vector<std::uint8_t> b);
};

// A registry-like tree below HKEY_LOCAL_MACHINE. Keys are paths of names
// separated by '\'; empty parts are ignored, so "\SOFTWARE\X\" and
// "Software\x" name the same key. Key and value names are matched without
// regard to case. Every call opens what it needs and closes it again.
class Store {
public:
    virtual ~Store();

    virtual bool keyExists(const std::wstring& key) = 0;
    // Creates the key and any missing parents.
    virtual void createKey(const std::wstring& key) = 0;
    // Names of the direct subkeys in the order the store enumerates them;
    // empty when the key does not exist.
    virtual std::vector<std::wstring> subKeys(const std::wstring& key) = 0;
    // Deletes the key with its values and subkeys; false when it was absent.
    virtual bool deleteKey(const std::wstring& key) = 0;
    // The stored value, or nothing when the key has no such value. A key
    // that cannot be opened throws (FileNotFound when missing).
    virtual std::optional<Value> value(const std::wstring& key, const std::wstring& name) = 0;

    bool valueExists(const std::wstring& key, const std::wstring& name);
    // By the stored type: a string or expandable string gives its text, an
    // integer its decimal digits, raw data its bytes as 8-bit characters.
    // A missing value or any other type throws CantRead.
    std::wstring readString(const std::wstring& key, const std::wstring& name);
    // An integer gives its number; a value read as text gives the whole
    // number it spells, and throws InvalidData when it spells none.
    std::uint32_t readInteger(const std::wstring& key, const std::wstring& name);
    // Writing creates the key when missing. Only strings and integers can be
    // written; any other type throws CantWrite.
    void write(const std::wstring& key, const std::wstring& name, const Value& v);
    void writeString(const std::wstring& key, const std::wstring& name, const std::wstring& s);
    void writeInteger(const std::wstring& key, const std::wstring& name, std::uint32_t n);

protected:
    // The text the system gives for an error code; Spanish by default.
    virtual std::wstring systemText(long code);
    virtual void putValue(const std::wstring& key, const std::wstring& name, const Value& v) = 0;
};

// Splits a key path into its names, dropping empty parts.
std::vector<std::wstring> splitKey(const std::wstring& key);
// UTF-8 for messages of std::exception::what().
std::string toUtf8(const std::wstring& s);

} // namespace vx::profiles
