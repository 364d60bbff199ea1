/*
 * Tests FileStore, a registry store kept in a text file in the registry editor's export format.
 * They cover how it reads values written by hand or by other programs, how it writes them, how
 * names compare and how it fails. Reading accepts CRLF or LF, a UTF-16 file with a byte-order
 * mark, comments, repeated sections and hex lists split over lines. Writing puts parent keys in as
 * empty sections, keeps sections it does not use, and leaves the old file whole when a save fails.
 * Errors come as StoreError with a code and a message, and a damaged file is reported by line and
 * never rewritten.
 */
#include "regfile.h"

#include "profiles/systemstore.h"

#include <QDir>
#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace vx::profiles;

namespace {

// The profile key most tests use, written without a leading backslash or the hive that prefixes it
// in the file.
const std::wstring kLocal = L"SOFTWARE\\Kordalis\\Conexiones\\Local";

// Turns the store's wide strings into QString for comparison with the expectations.
QString text(const std::wstring& s) { return QString::fromStdWString(s); }

// Values as another program or a person may have written them.
struct ReadCase {
    const char* name;
    const char* content;  // everything after the header line
    const wchar_t* value;
    // The value as readString returns it, whatever type it has in the file.
    const char* asText;
};

class ReadsExportFormat : public RegFile, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadsExportFormat, ReadsTheValueAsText)
{
    const ReadCase& c = GetParam();
    // The header ends in CRLF plus a blank line, while several cases use LF after it, so mixed
    // endings must be accepted.
    put(QByteArray("Windows Registry Editor Version 5.00\r\n\r\n") + c.content);
    EXPECT_EQ(text(store_.readString(kLocal, c.value)), QString::fromUtf8(c.asText));
}

// A dword reads as decimal digits, so 0000000a gives "10". Binary and hex(2) values read as text.
// A trailing backslash continues a hex list on the next line. Lines starting with ";" are
// comments. Repeated sections for one key merge, and a later value replaces an earlier one even
// when its name differs in case.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadsExportFormat,
    ::testing::Values(
        ReadCase{"escapedString",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\r\n"
                 "\"Directorio de datos\"=\"C:\\\\Kordalis datos\\\\\"\r\n",
                 L"Directorio de datos", "C:\\Kordalis datos\\"},
        ReadCase{"quoteInString",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
                 "\"Nombre del servidor\"=\"srv \\\"norte\\\"\"\n",
                 L"Nombre del servidor", "srv \"norte\""},
        ReadCase{"dwordAsDigits",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
                 "\"Tipo de acceso\"=dword:0000000a\n",
                 L"Tipo de acceso", "10"},
        ReadCase{"binaryAsCharacters",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
                 "\"Puerto\"=hex:33,30,35,30,00\n",
                 L"Puerto", "3050"},
        ReadCase{"hexSpreadOverLines",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
                 "\"Puerto\"=hex:33,30,\\\n  35,30\n",
                 L"Puerto", "3050"},
        ReadCase{"expandableString",
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
                 "\"Directorio de datos\"=hex(2):25,00,41,00,25,00,00,00\n",
                 L"Directorio de datos", "%A%"},
        ReadCase{"sectionsMergeAndLastValueWins",
                 "; comentario\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
                 "\"Puerto\"=\"1\"\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Remota]\n"
                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
                 "\"PUERTO\"=\"3051\"\n",
                 L"Puerto", "3051"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegFile, ReadsAFileExportedAsUtf16)
{
    const QString body = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Conexión Taller]\r\n"
                                        "\"Puerto\"=\"3050\"\r\n");
    // FF FE marks UTF-16 little-endian; the body's UTF-16 code units follow as they lie in memory,
    // two bytes each.
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(body.utf16()), body.size() * 2);
    put(bytes);
    // The accented key name must survive the decoding.
    EXPECT_EQ(store_.subKeys(L"SOFTWARE\\Kordalis\\Conexiones"), std::vector<std::wstring>{L"Conexión Taller"});
}

TEST_F(RegFile, WritesTheExportFormatAndReadsItBack)
{
    // Outer backslashes and a quote in the key name: the written section drops the outer
    // backslashes and keeps the quote as it is.
    const std::wstring key = L"\\Software\\Kordalis\\Conexiones\\Conexión \"Taller\"\\";
    store_.writeInteger(key, L"Tipo de acceso", 1);
    store_.writeString(key, L"Directorio de datos", L"C:\\Kordalis datos\\");
    // A string holding a line break is written as hex(1) rather than quoted; the readback below
    // checks that it round-trips.
    store_.writeString(key, L"Notas", L"línea uno\nlínea dos");
    // An empty value name is the key's default value, written as @.
    store_.writeString(key, L"", L"predeterminado");

    // Each missing parent key becomes its own empty section after a blank line, and backslashes
    // inside quoted strings are doubled.
    EXPECT_EQ(QString::fromUtf8(contents()),
              QStringLiteral("Windows Registry Editor Version 5.00\n"
                             "\n[HKEY_LOCAL_MACHINE\\Software]\n"
                             "\n[HKEY_LOCAL_MACHINE\\Software\\Kordalis]\n"
                             "\n[HKEY_LOCAL_MACHINE\\Software\\Kordalis\\Conexiones]\n"
                             "\n[HKEY_LOCAL_MACHINE\\Software\\Kordalis\\Conexiones\\Conexión \"Taller\"]\n"
                             "\"Tipo de acceso\"=dword:00000001\n"
                             "\"Directorio de datos\"=\"C:\\\\Kordalis datos\\\\\"\n"
                             "\"Notas\"=hex(1):6c,00,ed,00,6e,00,65,00,61,00,20,00,75,00,6e,00,6f,00,0a,00,"
                             "6c,00,ed,00,6e,00,65,00,61,00,20,00,64,00,6f,00,73,00,00,00\n"
                             "@=\"predeterminado\"\n"));

    // A second store on the same path must read what the first wrote, with key and value names in
    // other case.
    FileStore again(path());
    const std::wstring read = L"SOFTWARE\\KORDALIS\\CONEXIONES\\CONEXIÓN \"TALLER\"";
    EXPECT_EQ(again.readInteger(read, L"TIPO DE ACCESO"), 1u);
    EXPECT_EQ(text(again.readString(read, L"directorio de datos")), QStringLiteral("C:\\Kordalis datos\\"));
    EXPECT_EQ(text(again.readString(read, L"Notas")), QStringLiteral("línea uno\nlínea dos"));
    EXPECT_EQ(text(again.readString(read, L"")), QStringLiteral("predeterminado"));
}

TEST_F(RegFile, NamesMatchWithoutRegardToCaseAndKeepTheirFirstSpelling)
{
    store_.writeString(kLocal, L"Puerto", L"3050");
    // Same key and value in other case: the value is replaced, and both names keep their first
    // spelling, Local and Puerto.
    store_.writeString(L"software\\kordalis\\conexiones\\LOCAL", L"PUERTO", L"3051");

    EXPECT_EQ(store_.subKeys(L"SOFTWARE\\Kordalis\\Conexiones"), std::vector<std::wstring>{L"Local"});
    EXPECT_EQ(text(store_.readString(kLocal, L"puerto")), QStringLiteral("3051"));
    EXPECT_TRUE(QString::fromUtf8(contents()).contains(QStringLiteral("\"Puerto\"=\"3051\"")));
    // deleteKey accepts outer backslashes and any case. It returns true once, then false when the
    // key is already gone.
    EXPECT_TRUE(store_.deleteKey(L"\\SOFTWARE\\KORDALIS\\CONEXIONES\\local\\"));
    EXPECT_FALSE(store_.keyExists(kLocal));
    EXPECT_FALSE(store_.deleteKey(kLocal));
}

TEST_F(RegFile, EnumeratesSubkeysAlphabeticallyWhateverTheFileOrder)
{
    // Sections in reverse order, plus one key created after loading; subKeys must return them
    // sorted, not in file or creation order.
    put("Windows Registry Editor Version 5.00\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\taller]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Bodega]\n");
    store_.createKey(L"SOFTWARE\\Kordalis\\Conexiones\\Matriz");
    EXPECT_EQ(store_.subKeys(L"SOFTWARE\\Kordalis\\Conexiones"),
              (std::vector<std::wstring>{L"Bodega", L"Local", L"Matriz", L"taller"}));
}

TEST_F(RegFile, KeepsWhatItDoesNotUseWhenItRewritesTheFile)
{
    // A section under another hive, holding a value type the store cannot read, must come back
    // unchanged after a write elsewhere.
    put("Windows Registry Editor Version 5.00\n"
        "[HKEY_CURRENT_USER\\Software\\Otro]\n"
        "\"Lista\"=hex(7):61,00,00,00,00,00\n");
    store_.writeString(kLocal, L"Puerto", L"3050");
    const QString written = QString::fromUtf8(contents());
    EXPECT_TRUE(written.contains(QStringLiteral("[HKEY_CURRENT_USER\\Software\\Otro]\n"
                                                "\"Lista\"=hex(7):61,00,00,00,00,00\n")))
        << written.toStdString();
}

// One failing read: the key and value to read, whether to read it as a number, and the error code
// and message expected.
struct BadValueCase {
    const char* name;
    const wchar_t* key;
    const wchar_t* value;
    bool asNumber;
    long code;
    const char* message;
};

class BadValue : public RegFile, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(BadValue, FailsWithTheSystemsText)
{
    const BadValueCase& c = GetParam();
    // Lista has a type readString refuses and Puerto holds text that is no number, so one file
    // serves every case.
    put("Windows Registry Editor Version 5.00\n"
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
        "\"Lista\"=hex(7):61,00,00,00,00,00\n"
        "\"Puerto\"=\"30a\"\n");
    try {
        if (c.asNumber)
            store_.readInteger(c.key, c.value);
        else
            store_.readString(c.key, c.value);
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(text(e.message()), QString::fromUtf8(c.message));
    }
}

// A missing value and an unreadable type share CantRead. A missing key gives FileNotFound with the
// system's text. Text that is no number, read as an integer, gives InvalidData naming the value
// and its text.
INSTANTIATE_TEST_SUITE_P(
    Reads, BadValue,
    ::testing::Values(
        BadValueCase{"missingValue", L"SOFTWARE\\Kordalis\\Conexiones\\Local", L"Protocolo", false,
                     errc::CantRead, "No se puede leer la clave del Registro configurada."},
        BadValueCase{"unreadableType", L"SOFTWARE\\Kordalis\\Conexiones\\Local", L"Lista", false,
                     errc::CantRead, "No se puede leer la clave del Registro configurada."},
        BadValueCase{"missingKey", L"SOFTWARE\\Kordalis\\Conexiones\\Otra", L"Puerto", false,
                     errc::FileNotFound, "El sistema no puede encontrar el archivo especificado."},
        BadValueCase{"textThatIsNoNumber", L"SOFTWARE\\Kordalis\\Conexiones\\Local", L"Puerto", true,
                     errc::InvalidData, "El valor «Puerto» no contiene un número: «30a»."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegFile, WritesOnlyStringsAndIntegers)
{
    try {
        // The binary value is refused before any save, so the file, absent before, still does not
        // exist.
        store_.write(kLocal, L"Datos", Value::ofBinary({1, 2}));
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), errc::CantWrite);
        EXPECT_EQ(text(e.message()), QStringLiteral("No se puede escribir en la clave del Registro configurada."));
    }
    EXPECT_FALSE(QFile::exists(path()));
}

// A damaged file's bytes and the part of the message that must name the fault.
struct CorruptCase {
    const char* name;
    QByteArray content;
    const char* detail;  // the part of the message that says what is wrong
};

class CorruptFile : public RegFile, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(CorruptFile, IsReportedAndNeverRewritten)
{
    const CorruptCase& c = GetParam();
    put(c.content);
    // Runs one operation and expects BadStoreFile, with a message that starts with the file's path
    // and contains the case's detail.
    auto expectError = [&](const std::function<void()>& op) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.code(), errc::BadStoreFile);
            const QString m = text(e.message());
            EXPECT_TRUE(m.startsWith(QStringLiteral("El archivo de conexiones «%1» está dañado").arg(path())))
                << m.toStdString();
            EXPECT_TRUE(m.contains(QString::fromUtf8(c.detail))) << m.toStdString();
        }
    };
    // A read, a write and a delete must all refuse the damaged file; the last check shows none of
    // them rewrote it.
    expectError([&] { store_.subKeys(L"SOFTWARE\\Kordalis\\Conexiones"); });
    expectError([&] { store_.writeString(kLocal, L"Puerto", L"3050"); });
    expectError([&] { store_.deleteKey(kLocal); });
    EXPECT_EQ(contents(), c.content);
}

// Lines are counted from 1. A backslash just before the closing quote escapes it, so the string
// runs on unclosed. A section starting with a minus sign is refused. A byte that is not valid
// UTF-8 fails the whole file.
INSTANTIATE_TEST_SUITE_P(
    Files, CorruptFile,
    ::testing::Values(
        CorruptCase{"noHeader", "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n",
                    "línea 1: falta la cabecera «Windows Registry Editor Version 5.00»"},
        CorruptCase{"truncatedString",
                    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\K]\n\"Puerto\"=\"30",
                    "línea 4: una cadena no se cierra con comillas"},
        CorruptCase{"singleBackslashesEatTheQuote",
                    "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n"
                    "\"Directorio de datos\"=\"C:\\Kordalis datos\\\"\n",
                    "línea 3: una cadena no se cierra con comillas"},
        CorruptCase{"badDword",
                    "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S]\n\"T\"=dword:1g\n",
                    "línea 3: número dword no válido"},
        CorruptCase{"valueOutsideAKey", "Windows Registry Editor Version 5.00\n\"T\"=\"1\"\n",
                    "línea 2: hay un valor fuera de toda clave"},
        CorruptCase{"unclosedKey", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\S\n",
                    "línea 2: la clave no se cierra con «]»"},
        CorruptCase{"deletionLine", "Windows Registry Editor Version 5.00\n[-HKEY_LOCAL_MACHINE\\S]\n",
                    "línea 2: borrar claves no es válido en este archivo"},
        CorruptCase{"notUtf8", "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Conexi\xf3n]\n",
                    "no es texto UTF-8 válido"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lowers the largest file this process may write, so the temporary file of a
// save cannot be completed (even for root), and restores it afterwards.
class FileSizeLimit {
public:
    // Keeps the old limit and the old SIGXFSZ handler. Ignoring the signal makes a write past the
    // limit fail instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Puts back the limit and then the handler, undoing the constructor.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(RegFile, AFailedSaveLeavesTheOldFileWhole)
{
    // Twenty keys make the file larger than 1500 bytes, so a 1024-byte limit must cut the next
    // save short.
    for (int i = 0; i < 20; ++i)
        store_.writeString(L"SOFTWARE\\Kordalis\\Conexiones\\Sucursal " + std::to_wstring(i), L"Puerto", L"3050");
    const QByteArray before = contents();
    ASSERT_GT(before.size(), 1500);

    try {
        // The limit lives only in the try block, so it is lifted before contents() reads the file
        // back.
        FileSizeLimit limit(1024);
        store_.writeString(kLocal, L"Puerto", L"3050");
        FAIL() << "no error";
    } catch (const StoreError& e) {
        EXPECT_EQ(e.code(), errc::CantWrite);
        EXPECT_EQ(text(e.message()),
                  QStringLiteral("No se pudo guardar el archivo de conexiones «%1»: error de escritura. "
                                 "El archivo anterior se conservó sin cambios.")
                      .arg(path()));
    }
    EXPECT_EQ(contents(), before);
    // Only the registry file remains; no partly written file is left in the folder.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("registry.reg")});
}

TEST_F(RegFile, AMissingFileIsAnEmptyStoreCreatedWithItsFolderOnFirstWrite)
{
    // A path whose folders do not exist yet.
    FileStore nested(dir_.filePath(QStringLiteral("etc/vexaro/registry.reg")));
    EXPECT_TRUE(nested.subKeys(L"SOFTWARE\\Kordalis\\Conexiones").empty());
    EXPECT_FALSE(nested.keyExists(kLocal));
    // The first write must create both folders and the file, as the fresh store below proves by
    // reading the value.
    nested.writeInteger(kLocal, L"Tipo de acceso", 1);
    EXPECT_EQ(FileStore(nested.path()).readInteger(kLocal, L"Tipo de acceso"), 1u);
}

// Saves VEXARO_REGISTRY_FILE before each test and puts it back after, so a test may change it
// freely.
class EnvironmentVariable : public RegFile {
protected:
    void SetUp() override { saved_ = qgetenv("VEXARO_REGISTRY_FILE"); }
    void TearDown() override { qputenv("VEXARO_REGISTRY_FILE", saved_); }
    QByteArray saved_;
};

TEST_F(EnvironmentVariable, PointsTheSystemStoreElsewhere)
{
    // With the variable set, the system store writes this test's file, as the fixture's store_
    // reading the value proves.
    qputenv("VEXARO_REGISTRY_FILE", path().toUtf8());
    EXPECT_EQ(registryFilePath(), path());
    openSystemStore()->writeString(kLocal, L"Puerto", L"3050");
    EXPECT_EQ(text(store_.readString(kLocal, L"Puerto")), QStringLiteral("3050"));

    // An empty variable counts as unset, and the default path is used.
    qputenv("VEXARO_REGISTRY_FILE", QByteArray());
    EXPECT_EQ(registryFilePath(), QStringLiteral("/etc/vexaro/registry.reg"));
}

} // namespace
