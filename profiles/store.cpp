/*
 * Holds the parts of the store shared by every backend: UTF-8 conversion for exception text, the
 * Value factories, key splitting, the default error texts, and the typed read and write calls. The
 * typed calls go only through the virtual value() and putValue(), so each backend gets them
 * unchanged. readInteger may call value() twice, the second time through readString, when the
 * stored value is not an integer.
 */
#include "store.h"

namespace vx::profiles {

namespace {

// Picks one to four bytes by the size of the code point. Example: U+00E9 gives 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::wstring quoted(const std::wstring& s)
{
    return L"\u00AB" + s + L"\u00BB";
}

} // namespace

// Where wchar_t is 2 bytes, a high surrogate followed by a low one is joined into one code point
// and the low unit is skipped: D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
std::string toUtf8(const std::wstring& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = std::uint32_t(s[i]);
        // wchar_t is UTF-16 on Windows and UTF-32 elsewhere.
        if (sizeof(wchar_t) == 2 && cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size()) {
            const std::uint32_t lo = std::uint32_t(s[i + 1]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        appendUtf8(out, cp);
    }
    return out;
}

// what() holds the UTF-8 form of the message, while message() keeps the wide text.
StoreError::StoreError(long code, const std::wstring& message)
    : std::runtime_error(toUtf8(message)), code_(code), message_(message)
{
}

Value Value::ofString(std::wstring s)
{
    Value v;
    v.type = regtype::String;
    v.text = std::move(s);
    return v;
}

Value Value::ofInteger(std::uint32_t n)
{
    Value v;
    v.type = regtype::Integer;
    v.number = n;
    return v;
}

Value Value::ofBinary(std::vector<std::uint8_t> b)
{
    Value v;
    v.type = regtype::Binary;
    v.bytes = std::move(b);
    return v;
}

// Example: "\SOFTWARE\\X\" gives SOFTWARE and X; an empty or all-backslash key gives no parts.
std::vector<std::wstring> splitKey(const std::wstring& key)
{
    std::vector<std::wstring> parts;
    std::wstring part;
    for (wchar_t c : key) {
        if (c == L'\\') {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

Store::~Store() = default;

// A code without a text of its own gives "Error" and the number, e.g. "Error 87.".
std::wstring Store::systemText(long code)
{
    switch (code) {
    case errc::FileNotFound: return L"El sistema no puede encontrar el archivo especificado.";
    case errc::AccessDenied: return L"Acceso denegado.";
    case errc::InvalidData: return L"Los datos no son v\u00E1lidos.";
    case errc::CantRead: return L"No se puede leer la clave del Registro configurada.";
    case errc::CantWrite: return L"No se puede escribir en la clave del Registro configurada.";
    case errc::BadStoreFile:
        return L"La base de datos del Registro de configuraci\u00F3n est\u00E1 da\u00F1ada.";
    }
    return L"Error " + std::to_wstring(code) + L".";
}

bool Store::valueExists(const std::wstring& key, const std::wstring& name)
{
    return value(key, name).has_value();
}

// A missing value, and any type not listed below, falls through to the CantRead throw.
std::wstring Store::readString(const std::wstring& key, const std::wstring& name)
{
    const std::optional<Value> v = value(key, name);
    if (v) {
        switch (v->type) {
        case regtype::String:
        case regtype::ExpandString:
            return v->text;
        case regtype::Integer:
            return std::to_wstring(v->number);
        case regtype::Binary: {
            // Raw data padded with NULs, as C strings often are, reads without them.
            auto end = v->bytes.end();
            while (end != v->bytes.begin() && *(end - 1) == 0)
                --end;
            // Each byte becomes one character of the same number, so the bytes 61,62,00 read as
            // "ab".
            return std::wstring(v->bytes.begin(), end);
        }
        }
    }
    throw StoreError(errc::CantRead, systemText(errc::CantRead));
}

std::uint32_t Store::readInteger(const std::wstring& key, const std::wstring& name)
{
    const std::optional<Value> v = value(key, name);
    if (v && v->type == regtype::Integer)
        return v->number;
    // readString throws CantRead for a missing value or an unreadable type before any digits are
    // checked.
    const std::wstring text = readString(key, name);
    // Whole decimal numbers only, blanks around them allowed.
    const std::size_t b = text.find_first_not_of(L" \t");
    const std::size_t e = text.find_last_not_of(L" \t");
    std::uint64_t n = 0;
    // b is npos when the text is empty or only blanks, and such text is refused.
    bool ok = b != std::wstring::npos;
    for (std::size_t i = b; ok && i <= e; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            ok = false;
        else
            n = n * 10 + std::uint64_t(text[i] - L'0');
        // The check runs after each digit, so n never goes past 0xFFFFFFFF * 10 + 9 and the 64-bit
        // sum cannot wrap. " 42 " gives 42, and 4294967296 is refused.
        if (n > 0xFFFFFFFFull)
            ok = false;
    }
    if (!ok) {
        throw StoreError(errc::InvalidData, L"El valor " + quoted(name) +
                                                L" no contiene un n\u00FAmero: " +
                                                quoted(text) + L".");
    }
    return std::uint32_t(n);
}

void Store::write(const std::wstring& key, const std::wstring& name, const Value& v)
{
    // Only strings and integers reach putValue through this path.
    if (v.type != regtype::String && v.type != regtype::Integer)
        throw StoreError(errc::CantWrite, systemText(errc::CantWrite));
    putValue(key, name, v);
}

void Store::writeString(const std::wstring& key, const std::wstring& name, const std::wstring& s)
{
    write(key, name, Value::ofString(s));
}

void Store::writeInteger(const std::wstring& key, const std::wstring& name, std::uint32_t n)
{
    write(key, name, Value::ofInteger(n));
}

} // namespace vx::profiles
