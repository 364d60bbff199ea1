/*
 * Tests the connection-profile layer over a registry file store. Each test writes through
 * ConnectionProfiles, or puts raw text with the RegFile fixture, then checks both the file's text
 * and what the profiles read back. Profile names match without regard to case and keep the
 * spelling they were first written with. Empty, blank or backslashed names are refused before the
 * file is touched. Database strings are built from the profile's access type, server, port and
 * data folder, and the parameterised cases pin how each of those values changes the result.
 */
#include "regfile.h"

#include "profiles/connectionprofiles.h"

using namespace vx::profiles;

namespace {

// Every hand-written file starts with this line; the store reports a file without it as damaged.
const QByteArray kHeader = "Windows Registry Editor Version 5.00\n";

// Builds the profiles over the fixture's store_, so each write lands in the temporary file that
// put() and contents() work on.
class Profiles : public RegFile {
protected:
    // Base classes are built before members, so store_ already exists when it is bound here.
    ConnectionProfiles profiles_{store_};
};

TEST_F(Profiles, WritesTheFiveValuesInOrderWithTheirTypes)
{
    ProfileValues local;  // a new profile's values: local, so no server
    profiles_.write(QStringLiteral("Conexión Taller"), local);

    // endsWith, because the parent keys come first in the file as empty sections. The five values
    // must follow in this order, the access type and protocol as dwords and the rest as quoted
    // strings.
    EXPECT_TRUE(QString::fromUtf8(contents()).endsWith(
        QStringLiteral("[HKEY_LOCAL_MACHINE\\Software\\Kordalis\\Conexiones\\Conexión Taller]\n"
                       "\"Tipo de acceso\"=dword:00000001\n"
                       "\"Protocolo\"=dword:00000000\n"
                       "\"Directorio de datos\"=\"C:\\\\Kordalis datos\\\\\"\n"
                       "\"Nombre del servidor\"=\"\"\n"
                       "\"Puerto\"=\"3050\"\n")))
        << contents().toStdString();
    EXPECT_EQ(profiles_.names(), QStringList{QStringLiteral("Conexión Taller")});
}

TEST_F(Profiles, SavingAnExistingNameOverwritesItsValues)
{
    profiles_.write(QStringLiteral("Local"), ProfileValues{});
    ProfileValues remote;
    remote.accessType = 0;
    remote.protocol = 2;
    remote.serverName = QStringLiteral("servidor");
    remote.port = QString();
    // The same name in other case updates the existing profile in place, and names() keeps the
    // first spelling "Local".
    profiles_.write(QStringLiteral("LOCAL"), remote);

    EXPECT_EQ(profiles_.names(), QStringList{QStringLiteral("Local")});
    EXPECT_EQ(profiles_.readNumber(QStringLiteral("Local"), kTipoDeAcceso), 0u);
    EXPECT_EQ(profiles_.readNumber(QStringLiteral("Local"), kProtocolo), 2u);
    EXPECT_EQ(profiles_.readText(QStringLiteral("Local"), kNombreDelServidor), QStringLiteral("servidor"));
    // An empty port string is written and read back as empty, not dropped.
    EXPECT_EQ(profiles_.readText(QStringLiteral("Local"), kPuerto), QString());
}

TEST_F(Profiles, NoFileOrNoProfilesKeyMeansNoProfiles)
{
    // With no file yet there is no key at all, so names() is empty rather than an error.
    EXPECT_TRUE(profiles_.names().isEmpty());
    // A file whose keys stop above the profiles key also gives no names.
    put(kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis]\n\"X\"=\"1\"\n");
    EXPECT_TRUE(profiles_.names().isEmpty());
}

// One profile's value lines and the two database strings they must produce.
struct TargetCase {
    const char* name;
    const char* values;  // the profile's value lines
    const char* config;
    const char* company;  // for the company "TALLER"
};

class DatabaseStrings : public Profiles, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(DatabaseStrings, FollowTheProfile)
{
    const TargetCase& c = GetParam();
    // The section is named "P" and is read below as "p" and "P", so lookup ignores case.
    put(kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\P]\n" + c.values);
    EXPECT_EQ(profiles_.configDatabase(QStringLiteral("p")), QString::fromUtf8(c.config));
    EXPECT_EQ(profiles_.companyDatabase(QStringLiteral("P"), QStringLiteral("TALLER")), QString::fromUtf8(c.company));
}

// Access type 1 gives LOCALHOST and ignores the server name. A port "3050" adds "/3050" after the
// host, and the data folder is followed by System/CONFIG.FDB or the company name plus .fdb. Access
// type 0, even stored as the text "0", uses the server name. Any other type, such as 7, counts as
// local. An empty, absent or unreadable port leaves out the "/port" part.
INSTANTIATE_TEST_SUITE_P(
    Profiles, DatabaseStrings,
    ::testing::Values(
        TargetCase{"localWithPort",
                   "\"Tipo de acceso\"=dword:00000001\n\"Puerto\"=\"3050\"\n"
                   "\"Nombre del servidor\"=\"ignorado\"\n\"Directorio de datos\"=\"C:\\\\Kordalis datos\\\\\"\n",
                   "LOCALHOST/3050:C:\\Kordalis datos\\System/CONFIG.FDB",
                   "LOCALHOST/3050:C:\\Kordalis datos\\TALLER.fdb"},
        TargetCase{"remote",
                   "\"Tipo de acceso\"=dword:00000000\n\"Puerto\"=\"3051\"\n"
                   "\"Nombre del servidor\"=\"srv01\"\n\"Directorio de datos\"=\"D:\\\\datos\\\\\"\n",
                   "srv01/3051:D:\\datos\\System/CONFIG.FDB", "srv01/3051:D:\\datos\\TALLER.fdb"},
        TargetCase{"remoteTypeStoredAsText",
                   "\"Tipo de acceso\"=\"0\"\n\"Nombre del servidor\"=\"srv01\"\n\"Directorio de datos\"=\"/d/\"\n",
                   "srv01:/d/System/CONFIG.FDB", "srv01:/d/TALLER.fdb"},
        TargetCase{"anyOtherTypeIsLocal",
                   "\"Tipo de acceso\"=dword:00000007\n\"Puerto\"=\"\"\n\"Directorio de datos\"=\"/d/\"\n",
                   "LOCALHOST:/d/System/CONFIG.FDB", "LOCALHOST:/d/TALLER.fdb"},
        TargetCase{"unreadablePortIsNoPort",
                   "\"Tipo de acceso\"=dword:00000001\n\"Puerto\"=hex(7):00,00\n\"Directorio de datos\"=\"/d/\"\n",
                   "LOCALHOST:/d/System/CONFIG.FDB", "LOCALHOST:/d/TALLER.fdb"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a data folder, or with no such profile, no string can be built, and both calls throw
// StoreError.
TEST_F(Profiles, ADatabaseStringNeedsTheDataFolder)
{
    put(kHeader + "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\P]\n\"Tipo de acceso\"=dword:00000001\n");
    EXPECT_THROW(profiles_.configDatabase(QStringLiteral("P")), StoreError);
    EXPECT_THROW(profiles_.configDatabase(QStringLiteral("Ausente")), StoreError);
}

// An empty name would address the profiles key itself: deleting it would take
// every profile with it.
struct NameCase {
    const char* name;
    const char* profile;
    // The exact text checkName returns and the thrown error carries.
    const char* reason;
};

class UnusableName : public Profiles, public ::testing::WithParamInterface<NameCase> {};

TEST_P(UnusableName, IsRefusedAndNothingIsWrittenOrDeleted)
{
    const NameCase& c = GetParam();
    profiles_.write(QStringLiteral("Local"), ProfileValues{});
    // Taken after a valid profile exists, so the final comparison proves a refused name neither
    // removes that profile nor rewrites the file.
    const QByteArray before = contents();

    EXPECT_EQ(ConnectionProfiles::checkName(QString::fromUtf8(c.profile)), QString::fromUtf8(c.reason));
    // remove reports a bad name by returning false, not by throwing.
    EXPECT_FALSE(profiles_.remove(QString::fromUtf8(c.profile)));
    try {
        profiles_.write(QString::fromUtf8(c.profile), ProfileValues{});
        FAIL() << "no error";
    } catch (const StoreError& e) {
        // write throws InvalidData with the same text that checkName gives.
        EXPECT_EQ(e.code(), errc::InvalidData);
        EXPECT_EQ(QString::fromStdWString(e.message()), QString::fromUtf8(c.reason));
    }
    EXPECT_EQ(contents(), before);
}

// Blanks count as empty. Any backslash, even alone, is refused.
INSTANTIATE_TEST_SUITE_P(
    Names, UnusableName,
    ::testing::Values(NameCase{"empty", "", "Escriba el nombre de la conexión."},
                      NameCase{"blanks", "   ", "Escriba el nombre de la conexión."},
                      NameCase{"backslashOnly", "\\", "El nombre de la conexión no puede contener el carácter «\\»."},
                      NameCase{"nested", "Local\\Sub", "El nombre de la conexión no puede contener el carácter «\\»."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Profiles, RemoveDeletesTheProfileWithItsValues)
{
    profiles_.write(QStringLiteral("Local"), ProfileValues{});
    profiles_.write(QStringLiteral("Remota"), ProfileValues{});
    // Removal ignores case; a second removal finds nothing and returns false.
    EXPECT_TRUE(profiles_.remove(QStringLiteral("local")));
    EXPECT_FALSE(profiles_.remove(QStringLiteral("Local")));
    EXPECT_EQ(profiles_.names(), QStringList{QStringLiteral("Remota")});
    // The section itself is gone from the file, not only from names().
    EXPECT_FALSE(QString::fromUtf8(contents()).contains(QStringLiteral("Conexiones\\Local")));
}

} // namespace
