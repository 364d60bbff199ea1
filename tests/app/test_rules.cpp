/*
 * Unit tests for two helpers that need no database. connectErrorMessage turns a connection error's
 * text into the Spanish message shown to the user. SettingsFile reads and writes the user name and
 * chosen profile index in an ini file. The mapping cases are data-driven: each row gives an error
 * text and the exact message expected.
 */
#include "app/connecterrors.h"
#include "app/settingsfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vx::app;

// One row of the mapping table: the error text given and the message expected, both UTF-8.
struct MappingCase {
    const char* errorText;
    const char* message;
};

class ConnectErrorMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(ConnectErrorMapping, FirstKnownPhraseDecides)
{
    // Both sides are decoded as UTF-8 so the accented Spanish text compares exactly.
    EXPECT_EQ(connectErrorMessage(QString::fromUtf8(GetParam().errorText)), QString::fromUtf8(GetParam().message));
}

// An unmatched text gives the generic message with the original text after "Error: ". A text
// holding two known phrases maps by the earlier row of the table, not by where the phrase sits in
// the text: the network phrase comes first in the last case, yet the user message wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectErrorMapping,
    ::testing::Values(
        MappingCase{"Your user name and password are not defined. Ask your database administrator to set up a Firebird login.",
                    "El usuario o la contraseña no son válidos."},
        MappingCase{"Unable to complete network request to host \"127.0.0.1\".\n-Failed to establish a connection.",
                    "No se puede hacer contacto con el servidor."},
        MappingCase{"I/O error for file \"C:\\X\\System/CONFIG.FDB\"", "La carpeta de datos Kordalis no es válida."},
        // The wording of Firebird 3 for a file that is not there.
        MappingCase{"I/O error during \"open\" operation for file \"/no/System/CONFIG.FDB\"\n-Error while trying to open file",
                    "La carpeta de datos Kordalis no es válida."},
        MappingCase{"failed to load library fbclient", "No es posible cargar la librería fbclient.dll. \rIntente copiarla a la "
                                                       "carpeta del programa e intente nuevamente."},
        MappingCase{"Wrong or obsolete version", "La base de datos Kordalis no está convertida a Firebird 3.0.\rConvierta base "
                                                 "de datos e intente nuevamente."},
        MappingCase{"Unsupported on-disk structure for file X; found 11.2, support 12.0",
                    "La base de datos Kordalis no está convertida a Firebird 3.0.\rConvierta base de datos e intente nuevamente."},
        // The search is case-sensitive: other wording falls through to the generic message.
        MappingCase{"your user name and password are not defined",
                    "Ha ocurrido un error al intentarse conectar a la base de datos. \rError: your user name and password are not defined"},
        // Two phrases: the earlier row wins.
        MappingCase{"Unable to complete network request; Your user name and password are not defined",
                    "El usuario o la contraseña no son válidos."}));

class SettingsFileTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, so the ini file starts absent.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("ConfigDorva.ini")); }
    void writeRaw(const QByteArray& bytes)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(SettingsFileTest, RoundTripKeepsTheUserAsTyped)
{
    SettingsFile file(path());
    // write and read take an optional pointer for the problem text; these calls pass nullptr.
    ASSERT_TRUE(file.write({QStringLiteral("sysdba"), 2}, nullptr));
    SettingsFile::Values v;
    ASSERT_TRUE(file.read(v, nullptr));
    EXPECT_EQ(v.user, QStringLiteral("sysdba"));
    EXPECT_EQ(v.profileIndex, 2);
    QFile raw(path());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray text = raw.readAll();
    EXPECT_TRUE(text.contains("[CONEXION]"));
    // The raw file is searched in lower case, so "contras" may appear in no case at all.
    EXPECT_FALSE(text.toLower().contains("contras")) << "no password is ever stored";
}

TEST_F(SettingsFileTest, MissingKeysAndNonNumbersReadAsDefaults)
{
    // CONEXION=dos is not a number, and the user key is absent.
    writeRaw("[CONEXION]\nCONEXION=dos\n");
    SettingsFile::Values v;
    ASSERT_TRUE(SettingsFile(path()).read(v, nullptr));
    // A missing user reads as SYSDBA and a non-numeric profile index as 0.
    EXPECT_EQ(v.user, QStringLiteral("SYSDBA"));
    EXPECT_EQ(v.profileIndex, 0);
}

TEST_F(SettingsFileTest, AnUnreadableFileIsReportedAndNeverOverwritten)
{
    // A folder where the file should be cannot be read, even by root.
    ASSERT_TRUE(QDir().mkpath(path() + QStringLiteral("/dentro")));
    SettingsFile file(path());
    SettingsFile::Values v;
    QString problem;
    EXPECT_FALSE(file.read(v, &problem));
    EXPECT_FALSE(problem.isEmpty());
    // Writing over a folder fails and reports it; the folder and its contents stay.
    EXPECT_FALSE(file.write({QStringLiteral("otro"), 1}, &problem));
    EXPECT_TRUE(QDir(path() + QStringLiteral("/dentro")).exists());
}
