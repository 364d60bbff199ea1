/*
 * Keeps a registry-like tree in one text file in the registry editor's export format. load() reads
 * and decodes the whole file, and parse() builds a tree of RegNode keys, each holding its values
 * in file order and its subkeys sorted without regard to case. Every public call loads a fresh
 * tree and finds or creates keys in it through parts(), find() and ensure(). When a call changes
 * something, it hands the tree to save(), which writes all of it again through writeNode() and
 * valueLine(). Only the path is kept between calls, and every read, parse or write failure leaves
 * through fail() as a StoreError.
 */
#include "filestore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cctype>

namespace vx::profiles {

namespace {

// Every saved file starts with this header; parse() also accepts kOldHeader as the first line that
// is neither blank nor a comment.
const QString kHeader = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kOldHeader = QStringLiteral("REGEDIT4");
// parts() starts every key path with this root name, so the tree's unnamed top node holds the root
// keys as its children.
const QString kRoot = QStringLiteral("HKEY_LOCAL_MACHINE");

// q and w convert between the wide strings of the Store interface and QString.
QString q(const std::wstring& s) { return QString::fromStdWString(s); }
std::wstring w(const QString& s) { return s.toStdWString(); }

// Key and value names match case-insensitively everywhere in this file, so "Software" and
// "SOFTWARE" are the same name.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Turns a Qt file error into the Spanish reason placed in user messages; any error not listed gets
// a generic text.
QString fileErrorText(QFileDevice::FileError e)
{
    switch (e) {
    case QFileDevice::ReadError: return QStringLiteral("error de lectura");
    case QFileDevice::WriteError: return QStringLiteral("error de escritura");
    case QFileDevice::PermissionsError: return QStringLiteral("permiso denegado");
    case QFileDevice::ResourceError: return QStringLiteral("no hay espacio o recursos suficientes");
    case QFileDevice::RenameError: return QStringLiteral("no se pudo reemplazar el archivo");
    case QFileDevice::OpenError: return QStringLiteral("no se puede abrir");
    default: return QStringLiteral("error de archivo");
    }
}

// The parse error of one line; turned into a StoreError with the path.
struct ParseError {
    // The 1-based number of the line where the bad entry starts; hex data continued over several
    // lines reports its first line.
    int line;
    QString what;
};

// Inverse of readQuoted: each backslash is doubled and each double quote is escaped, so C:\dir
// becomes C:\\dir and a"b becomes a\"b.
QString escaped(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    for (QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// Reads a quoted text starting at s[pos] == '"'; pos ends after the closing
// quote. Only \\ and \" are escapes; any other backslash stays as typed.
bool readQuoted(const QString& s, int& pos, QString& out)
{
    out.clear();
    // Starts one past the opening quote. If the text ends before a closing quote, false is
    // returned and out holds what was read so far.
    for (++pos; pos < s.size(); ++pos) {
        const QChar c = s[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        }
        // Example: "a\\b" yields a\b and "say \"hi\"" yields say "hi", but "C:\x" keeps its
        // backslash as C:\x.
        if (c == QLatin1Char('\\') && pos + 1 < s.size() &&
            (s[pos + 1] == QLatin1Char('\\') || s[pos + 1] == QLatin1Char('"'))) {
            ++pos;
        }
        out += s[pos];
    }
    return false;
}

// Each UTF-16 unit goes out low byte first, and two zero bytes are added as the terminating NUL,
// so "A" becomes 41,00,00,00.
std::vector<std::uint8_t> utf16le(const QString& s)
{
    std::vector<std::uint8_t> b;
    for (QChar c : s) {
        b.push_back(std::uint8_t(c.unicode() & 0xFF));
        b.push_back(std::uint8_t(c.unicode() >> 8));
    }
    b.push_back(0);
    b.push_back(0);
    return b;
}

// An odd byte count cannot form whole units and is refused. Trailing NULs, including the
// terminator that utf16le adds, are dropped, so 41,00,00,00 reads back as "A".
bool fromUtf16le(const std::vector<std::uint8_t>& b, QString& out)
{
    if (b.size() % 2)
        return false;
    out.clear();
    for (std::size_t i = 0; i + 1 < b.size(); i += 2)
        out += QChar(char16_t(b[i] | (b[i + 1] << 8)));
    while (out.endsWith(QChar(0)))
        out.chop(1);
    return true;
}

// Each byte becomes two lowercase hex digits, joined by commas: {0x0A, 0xFF} gives "0a,ff", and an
// empty vector gives an empty string.
QString hexData(const std::vector<std::uint8_t>& bytes)
{
    QStringList parts;
    for (std::uint8_t b : bytes)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(','));
}

} // namespace

// One key of the tree. Each node owns its subkeys through children, so erasing a child frees its
// whole subtree.
struct detail::RegNode {
    using Node = RegNode;
    QString name;
    std::vector<std::pair<QString, Value>> values;  // in the order written
    std::vector<std::unique_ptr<Node>> children;    // sorted without regard to case

    // A linear, case-insensitive search of the direct children; returns nullptr when no child
    // matches.
    Node* child(const QString& n) const
    {
        for (const auto& c : children)
            if (sameName(c->name, n))
                return c.get();
        return nullptr;
    }

    // Returns the existing child whatever its case, so no duplicates appear. Otherwise inserts a
    // new child before the first one that sorts after it, which keeps children sorted. Example:
    // with Alpha and gamma, Beta goes between them.
    Node* ensureChild(const QString& n)
    {
        if (Node* c = child(n))
            return c;
        auto at = std::find_if(children.begin(), children.end(), [&](const auto& c) {
            return c->name.compare(n, Qt::CaseInsensitive) > 0;
        });
        auto node = std::make_unique<Node>();
        node->name = n;
        return children.insert(at, std::move(node))->get();
    }

    // A name that matches without regard to case gets the new data but keeps its place and its
    // first spelling; a new name goes at the end.
    void setValue(const QString& n, const Value& v)
    {
        for (auto& [name, value] : values) {
            if (sameName(name, n)) {
                value = v;
                return;
            }
        }
        values.emplace_back(n, v);
    }
};

namespace {

using Node = detail::RegNode;

// Example: "\SOFTWARE\X\" gives HKEY_LOCAL_MACHINE, SOFTWARE, X. An empty key gives the root
// alone, which is how deleteKey recognises the root.
QStringList parts(const std::wstring& key)
{
    QStringList out{kRoot};
    for (const std::wstring& p : splitKey(key))
        out << q(p);
    return out;
}

// Walks down one name at a time and returns nullptr at the first missing name; an empty path
// returns top itself.
Node* find(Node& top, const QStringList& path)
{
    Node* n = &top;
    for (const QString& p : path) {
        n = n->child(p);
        if (!n)
            return nullptr;
    }
    return n;
}

// Works like find but creates each missing key on the way, so the returned node always exists.
Node* ensure(Node& top, const QStringList& path)
{
    Node* n = &top;
    for (const QString& p : path)
        n = n->ensureChild(p);
    return n;
}

// Turns the text after '=' into a Value or throws ParseError for that line. It reads three forms:
// a quoted string, dword: followed by one to eight hex digits, and hex data with an optional type
// number in parentheses.
Value parseData(QString data, int line)
{
    data = data.trimmed();
    auto bad = [line](const char* what) { return ParseError{line, QString::fromUtf8(what)}; };
    if (data.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        QString text;
        if (!readQuoted(data, pos, text))
            throw bad("una cadena no se cierra con comillas");
        if (!data.mid(pos).trimmed().isEmpty())
            throw bad("hay texto de más tras el valor");
        return Value::ofString(w(text));
    }
    // Example: dword:1f gives the integer 31; more than eight digits would not fit in 32 bits and
    // are refused.
    if (data.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QString digits = data.mid(6);
        const bool hexOnly = std::all_of(digits.begin(), digits.end(), [](QChar c) { return isxdigit(c.toLatin1()); });
        if (digits.isEmpty() || digits.size() > 8 || !hexOnly)
            throw bad("número dword no válido");
        return Value::ofInteger(digits.toUInt(nullptr, 16));
    }
    if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        // Plain hex: means Binary. In hex(N): the N is a hex type number, so hex(2): is an
        // expandable string and hex(7): keeps type 7 with its raw bytes.
        Value v;
        v.type = regtype::Binary;
        const int colon = data.indexOf(QLatin1Char(':'));
        if (colon < 0)
            throw bad("datos hex no válidos");
        const QString kind = data.left(colon);
        // kind is longer than "hex" only when a type in parentheses follows it.
        if (kind.size() > 3) {
            bool ok = false;
            if (!kind.startsWith(QLatin1String("hex("), Qt::CaseInsensitive) || !kind.endsWith(QLatin1Char(')')))
                throw bad("datos hex no válidos");
            v.type = kind.mid(4, kind.size() - 5).toUInt(&ok, 16);
            if (!ok)
                throw bad("tipo hex(..) no válido");
        }
        // Blanks are dropped so that lines joined by parse() and spaced lists such as "01, 02"
        // read the same; an empty list gives a value with no bytes.
        QString list = data.mid(colon + 1);
        list.remove(QLatin1Char(' '));
        list.remove(QLatin1Char('\t'));
        if (!list.isEmpty()) {
            for (const QString& b : list.split(QLatin1Char(','))) {
                bool ok = false;
                const uint n = b.toUInt(&ok, 16);
                // Each item must be one or two hex digits, so the empty item left by a trailing
                // comma, or a three-digit item, is refused.
                if (!ok || b.isEmpty() || b.size() > 2)
                    throw bad("datos hex no válidos");
                v.bytes.push_back(std::uint8_t(n));
            }
        }
        // String types are kept as text rather than bytes, matching how valueLine writes them.
        // Example: hex(2):41,00,00,00 gives the text A.
        if (v.type == regtype::String || v.type == regtype::ExpandString) {
            QString text;
            if (!fromUtf16le(v.bytes, text))
                throw bad("texto hex con un número impar de bytes");
            v.text = w(text);
            v.bytes.clear();
        } else if (v.type == regtype::Integer) {
            if (v.bytes.size() != 4)
                throw bad("número hex(4) sin cuatro bytes");
            v.number = std::uint32_t(v.bytes[0]) | std::uint32_t(v.bytes[1]) << 8 |
                       std::uint32_t(v.bytes[2]) << 16 | std::uint32_t(v.bytes[3]) << 24;
            v.bytes.clear();
        }
        return v;
    }
    // A lone "-" is how the export format deletes a value, and this file does not accept it.
    if (data == QLatin1String("-"))
        throw bad("borrar valores no es válido en este archivo");
    throw bad("tipo de valor desconocido");
}

// Builds a tree from the whole text and throws ParseError with the line number at the first bad
// line. After the header, a [path] line selects a key, created with its parents if missing. Value
// lines then set values in that key. A section that appears again later adds to the same key.
std::unique_ptr<Node> parse(const QString& text)
{
    auto top = std::make_unique<Node>();
    // Splitting on '\n' alone also handles CRLF files, because trimming each line removes the
    // '\r'.
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool header = false;
    Node* current = nullptr;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNo = i + 1;
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (!header) {
            if (line != kHeader && line != kOldHeader)
                throw ParseError{lineNo, QStringLiteral("falta la cabecera «%1»").arg(kHeader)};
            header = true;
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            if (line.startsWith(QLatin1String("[-")))
                throw ParseError{lineNo, QStringLiteral("borrar claves no es válido en este archivo")};
            if (!line.endsWith(QLatin1Char(']')))
                throw ParseError{lineNo, QStringLiteral("la clave no se cierra con «]»")};
            QStringList path;
            // Empty parts are dropped, so [A\\B\] names the same key as [A\B].
            for (const QString& p : line.mid(1, line.size() - 2).split(QLatin1Char('\\')))
                if (!p.isEmpty())
                    path << p;
            if (path.isEmpty())
                throw ParseError{lineNo, QStringLiteral("clave sin nombre")};
            current = ensure(*top, path);
            continue;
        }
        if (!line.startsWith(QLatin1Char('"')) && !line.startsWith(QLatin1Char('@')))
            throw ParseError{lineNo, QStringLiteral("se esperaba [clave] o \"nombre\"=valor")};
        if (!current)
            throw ParseError{lineNo, QStringLiteral("hay un valor fuera de toda clave")};
        QString name;
        int pos = 0;
        // @ is the key's default value and is kept with an empty name; valueLine writes an empty
        // name back as @.
        if (line.startsWith(QLatin1Char('@')))
            pos = 1;
        else if (!readQuoted(line, pos, name))
            throw ParseError{lineNo, QStringLiteral("un nombre no se cierra con comillas")};
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            throw ParseError{lineNo, QStringLiteral("se esperaba \"nombre\"=valor")};
        QString data = line.mid(pos + 1).trimmed();
        // Long hex data goes on across lines ending in a backslash.
        if (data.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
            while (data.endsWith(QLatin1Char('\\'))) {
                data.chop(1);
                if (++i >= lines.size())
                    throw ParseError{lineNo, QStringLiteral("los datos hex no terminan")};
                data += lines[i].trimmed();
            }
        }
        // setValue replaces an earlier value of the same name, so the last one in the file wins.
        current->setValue(name, parseData(data, lineNo));
    }
    return top;
}

// Formats one line in the form parseData reads back. Example: the integer 1 named Tipo gives
// "Tipo"=dword:00000001.
QString valueLine(const QString& name, const Value& v)
{
    const QString out = name.isEmpty() ? QStringLiteral("@=")
                                       : QLatin1Char('"') + escaped(name) + QStringLiteral("\"=");
    switch (v.type) {
    case regtype::String: {
        const QString text = q(v.text);
        // A line break or other control character cannot stand in a quoted
        // line, so such text goes as UTF-16 data, as the registry's own export does.
        const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
        if (plain)
            return out + QLatin1Char('"') + escaped(text) + QLatin1Char('"');
        return out + QStringLiteral("hex(1):") + hexData(utf16le(text));
    }
    // Expandable strings are always written as hex(2) UTF-16 data with a terminating NUL; a quoted
    // form would read back as a plain string.
    case regtype::ExpandString:
        return out + QStringLiteral("hex(2):") + hexData(utf16le(q(v.text)));
    case regtype::Integer:
        return out + QStringLiteral("dword:%1").arg(v.number, 8, 16, QLatin1Char('0'));
    case regtype::Binary:
        return out + QStringLiteral("hex:") + hexData(v.bytes);
    default:
        // Any other type keeps its number in hex together with its raw bytes, so type 7 is written
        // as hex(7):.
        return out + QStringLiteral("hex(%1):").arg(v.type, 0, 16) + hexData(v.bytes);
    }
}

// Appends the node's own section, then those of its subkeys depth first in sorted order. path is
// the full bracketed name, and each subkey adds a backslash and its own name.
void writeNode(QString& out, const Node& n, const QString& path, bool isRoot)
{
    // A root with no values of its own needs no section of its own.
    if (!isRoot || !n.values.empty()) {
        out += QStringLiteral("\n[%1]\n").arg(path);
        for (const auto& [name, value] : n.values)
            out += valueLine(name, value) + QLatin1Char('\n');
    }
    for (const auto& c : n.children)
        writeNode(out, *c, path + QLatin1Char('\\') + c->name, false);
}

} // namespace

FileStore::FileStore(const QString& path) : path_(path) {}

FileStore::~FileStore() = default;

// Declared [[noreturn]]; the error branches of load and save rely on it never returning.
void FileStore::fail(long code, const QString& text) const
{
    throw StoreError(code, w(text));
}

// A missing file gives an empty tree, so a store without a file reads as empty. Denied access
// throws AccessDenied; every other read, decode or parse problem throws BadStoreFile with a
// message that names the file.
std::unique_ptr<detail::RegNode> FileStore::load() const
{
    const QString shown = QDir::toNativeSeparators(path_);
    QFile f(path_);
    if (!f.exists())
        return std::make_unique<Node>();
    if (!f.open(QIODevice::ReadOnly)) {
        fail(f.error() == QFileDevice::PermissionsError ? errc::AccessDenied : errc::BadStoreFile,
             QStringLiteral("No se puede leer el archivo de conexiones «%1»: %2.")
                 .arg(shown, fileErrorText(f.error())));
    }
    // A profiles file holds a few kilobytes; a huge one is not ours and is
    // not read into memory whole.
    constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    // The limit is 16 * 1024 * 1024 = 16777216 bytes, checked before anything is read.
    if (f.size() > kMaxBytes) {
        fail(errc::BadStoreFile, QStringLiteral("El archivo de conexiones «%1» está dañado: mide %2 bytes, demasiado "
                                                "para ser un archivo de conexiones. No se modificará hasta que se "
                                                "corrija.")
                                     .arg(shown)
                                     .arg(f.size()));
    }
    // readAll can stop short on a read error, so the device error is checked afterwards.
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        fail(errc::BadStoreFile, QStringLiteral("No se puede leer el archivo de conexiones «%1»: %2.")
                                     .arg(shown, fileErrorText(f.error())));
    }
    QString text;
    // A file that starts with the UTF-16 little-endian byte-order mark FF FE is decoded as
    // UTF-16LE, with the mark skipped.
    if (bytes.startsWith("\xFF\xFE")) {
        // The registry editor itself exports UTF-16; such a file is read as well.
        auto decode = QStringDecoder(QStringDecoder::Utf16LE);
        text = decode(bytes.mid(2));
    } else {
        // A stateless decoder makes hasError() report any invalid sequence in this single call; a
        // UTF-8 byte-order mark is skipped when present.
        auto decode = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
        if (decode.hasError()) {
            fail(errc::BadStoreFile,
                 QStringLiteral("El archivo de conexiones «%1» está dañado: no es texto UTF-8 válido. "
                                "No se modificará hasta que se corrija.")
                     .arg(shown));
        }
    }
    // A ParseError carries only a line and a reason; the file path is added here.
    try {
        return parse(text);
    } catch (const ParseError& e) {
        fail(errc::BadStoreFile,
             QStringLiteral("El archivo de conexiones «%1» está dañado en la línea %2: %3. "
                            "No se modificará hasta que se corrija.")
                 .arg(shown)
                 .arg(e.line)
                 .arg(e.what));
    }
}

// The whole tree is turned into text in memory first. It is then written through QSaveFile, so the
// old file stays as it was until the new one is complete; any failure throws CantWrite or
// AccessDenied.
void FileStore::save(const detail::RegNode& top)
{
    QString text = kHeader + QLatin1Char('\n');
    // The top node's children are the root keys. writeNode is called with isRoot set for them, so
    // a root without values of its own gets no bracket line.
    for (const auto& root : top.children)
        writeNode(text, *root, root->name, true);

    const QString shown = QDir::toNativeSeparators(path_);
    const QString failed = QStringLiteral("No se pudo guardar el archivo de conexiones «%1»: %2. "
                                          "El archivo anterior se conservó sin cambios.");
    // Creates any missing folders of the path, which the first write needs.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        fail(errc::AccessDenied, failed.arg(shown, QStringLiteral("no se pudo crear su carpeta")));
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) {
        fail(f.error() == QFileDevice::PermissionsError ? errc::AccessDenied : errc::CantWrite,
             failed.arg(shown, fileErrorText(f.error())));
    }
    // The file is always written as UTF-8 without a byte-order mark, even when it was read as
    // UTF-16.
    const QByteArray bytes = text.toUtf8();
    // commit() alone reports success when its final flush fails and then puts
    // the truncated file in place, so the flush is checked first.
    const bool written = f.write(bytes) == bytes.size() && f.flush() && f.error() == QFileDevice::NoError;
    if (!written || !f.commit()) {
        const QFileDevice::FileError e = f.error();
        // cancelWriting discards the temporary file, so the previous file remains. A failure that
        // left no error code is reported as a write error.
        f.cancelWriting();
        fail(errc::CantWrite, failed.arg(shown, fileErrorText(e == QFileDevice::NoError ? QFileDevice::WriteError : e)));
    }
}

// Every query loads the whole file, so a damaged file makes queries throw as well.
bool FileStore::keyExists(const std::wstring& key)
{
    auto top = load();
    return find(*top, parts(key)) != nullptr;
}

// An existing key returns without saving, so the file is not rewritten when nothing changes.
void FileStore::createKey(const std::wstring& key)
{
    auto top = load();
    const QStringList path = parts(key);
    if (find(*top, path))
        return;
    ensure(*top, path);
    save(*top);
}

// Names come in the sorted order of children and with their stored spelling; a missing key gives
// an empty list.
std::vector<std::wstring> FileStore::subKeys(const std::wstring& key)
{
    auto top = load();
    std::vector<std::wstring> names;
    if (const Node* n = find(*top, parts(key)))
        for (const auto& c : n->children)
            names.push_back(w(c->name));
    return names;
}

// The root is refused before the file is read. An absent parent or key returns false without
// saving; otherwise erasing the node frees its values and its whole subtree.
bool FileStore::deleteKey(const std::wstring& key)
{
    const QStringList path = parts(key);
    if (path.size() < 2)  // the root itself
        fail(errc::AccessDenied, q(systemText(errc::AccessDenied)));
    auto top = load();
    Node* parent = find(*top, path.mid(0, path.size() - 1));
    if (!parent)
        return false;
    auto& kids = parent->children;
    auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& c) { return sameName(c->name, path.last()); });
    if (it == kids.end())
        return false;
    kids.erase(it);
    save(*top);
    return true;
}

// A missing key throws FileNotFound, as Store's contract asks, while a missing value in an
// existing key returns nothing.
std::optional<Value> FileStore::value(const std::wstring& key, const std::wstring& name)
{
    auto top = load();
    const Node* n = find(*top, parts(key));
    if (!n)
        fail(errc::FileNotFound, q(systemText(errc::FileNotFound)));
    const QString wanted = q(name);
    for (const auto& [vn, v] : n->values)
        if (sameName(vn, wanted))
            return v;
    return std::nullopt;
}

// Creates the key and its parents when missing, sets the value, then rewrites the whole file.
void FileStore::putValue(const std::wstring& key, const std::wstring& name, const Value& v)
{
    auto top = load();
    ensure(*top, parts(key))->setValue(q(name), v);
    save(*top);
}

} // namespace vx::profiles
