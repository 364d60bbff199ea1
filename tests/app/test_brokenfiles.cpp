// The files the program reads beside itself, broken in the ways disks and
// people break them: empty, cut short, binary, or huge. Each gives a clear
// Spanish message (or reads as far as it is sound), never a crash, and is
// never replaced by the program.
#include "app/settingsfile.h"
#include "profiles/filestore.h"
#include "profiles/store.h"
#include "reportengine/reportengine.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

enum class Damage { Empty, Truncated, Binary, Huge };

const char* name(Damage d)
{
    switch (d) {
    case Damage::Empty: return "empty";
    case Damage::Truncated: return "truncated";
    case Damage::Binary: return "binary";
    case Damage::Huge: return "huge";
    }
    return "";
}

// Bytes that are no text: NULs, control bytes and bytes invalid in UTF-8.
QByteArray binaryBytes(int size)
{
    QByteArray b(size, '\0');
    quint32 x = 2463534242u;
    for (char& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 0xFF);
    }
    b[0] = '\0';
    b[1] = char(0xFF);
    return b;
}

// Fifty megabytes: text that starts like the file, then goes on and on.
QByteArray huge(const QByteArray& start)
{
    QByteArray b = start;
    b.reserve(50 * 1024 * 1024 + start.size());
    const QByteArray line = QByteArray(79, 'x') + '\n';
    while (b.size() < 50 * 1024 * 1024)
        b += line;
    return b;
}

struct FileKind {
    const char* file;
    QByteArray sound;  // a sound file, cut short for the truncated case
    // Runs what the program does with the file; returns the message the user
    // is shown, empty when the file read well.
    std::function<QString(const QString& path)> use;
};

QString useSettings(const QString& path)
{
    vx::app::SettingsFile file(path);
    vx::app::SettingsFile::Values v;
    QString problem;
    if (file.read(v, &problem)) {
        // Read well: the login writes it back whole.
        EXPECT_TRUE(file.write({QStringLiteral("ASESOR"), 1}, &problem)) << problem.toStdString();
        return {};
    }
    // The login's closing write must leave it alone.
    QString refused;
    EXPECT_FALSE(file.write({QStringLiteral("ASESOR"), 1}, &refused));
    EXPECT_FALSE(refused.isEmpty());
    return problem;
}

QString useProfiles(const QString& path)
{
    vx::profiles::FileStore store(path);
    const std::wstring key = L"SOFTWARE\\Kordalis\\Conexiones\\Local";
    try {
        store.subKeys(L"SOFTWARE\\Kordalis\\Conexiones");
    } catch (const vx::profiles::StoreError& e) {
        EXPECT_THROW(store.writeString(key, L"Puerto", L"3050"), vx::profiles::StoreError);
        return QString::fromStdWString(e.message());
    }
    return {};
}

QString useTemplate(const QString& path)
{
    vx::reportengine::ReportEngine engine;
    EXPECT_TRUE(engine.loadFromFile(path));
    if (!engine.loadError().isEmpty()) {
        EXPECT_TRUE(engine.report().bands.empty());
        EXPECT_TRUE(engine.fileName().isEmpty()) << "a later save must ask where, not replace the damaged file";
    }
    return engine.loadError();
}

struct Case {
    int kind;  // index into kinds()
    Damage damage;
    const char* expected;  // a part of the message; nullptr: reads without one
};

const std::vector<FileKind>& kinds()
{
    static const std::vector<FileKind> k = {
        {"ConfigDorva.ini", "[CONEXION]\nUSUARIO=ASESOR\nCONEXION=1\n", useSettings},
        {"Conexiones.reg",
         "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Kordalis\\Conexiones\\Local]\n"
         "\"Puerto\"=\"3050\"\n",
         useProfiles},
        {"Recepcion.fr3",
         "<?xml version=\"1.0\"?><report version=\"1\"><bands><band kind=\"MasterData\" name=\"x\"/></bands></report>",
         useTemplate},
    };
    return k;
}

const Case kCases[] = {
    // An empty or cut INI holds no damage: what it has is read, the rest is the defaults.
    {0, Damage::Empty, nullptr},
    {0, Damage::Truncated, nullptr},
    {0, Damage::Binary, "no es un archivo de texto"},
    {0, Damage::Huge, "demasiado grande"},
    // An empty profiles file is an empty store, as a missing one is.
    {1, Damage::Empty, nullptr},
    {1, Damage::Truncated, "no se cierra"},
    {1, Damage::Binary, "no es texto UTF-8 válido"},
    {1, Damage::Huge, "demasiado para ser un archivo de conexiones"},
    {2, Damage::Empty, ""},
    {2, Damage::Truncated, ""},
    {2, Damage::Binary, ""},
    {2, Damage::Huge, ""},
};

TEST(BrokenFiles, EachIsToldClearlyAndNeverReplaced)
{
    for (const Case& c : kCases) {
        const FileKind& k = kinds()[size_t(c.kind)];
        SCOPED_TRACE(std::string(k.file) + ", " + name(c.damage));
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(k.file));
        QByteArray bytes;
        switch (c.damage) {
        case Damage::Empty: break;
        case Damage::Truncated: bytes = k.sound.left(k.sound.size() * 2 / 3); break;
        case Damage::Binary: bytes = binaryBytes(4096); break;
        case Damage::Huge: bytes = huge(k.sound.left(k.sound.size() / 2)); break;
        }
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        const QString message = k.use(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        if (!c.expected) {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            continue;
        }
        EXPECT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << message.toStdString();
        EXPECT_TRUE(f.readAll() == bytes) << "the file was changed";
    }
}

} // namespace
