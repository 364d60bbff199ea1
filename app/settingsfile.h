#pragma once

#include <QString>

namespace vx::app {

// ConfigDorva.ini beside the program, section CONEXION: the user name of the
// last successful login and the index of its profile. Never a password.
class SettingsFile {
public:
    explicit SettingsFile(QString path) : path_(std::move(path)) {}

    QString path() const { return path_; }
    bool exists() const;

    struct Values {
        QString user = QStringLiteral("SYSDBA");
        int profileIndex = 0;
    };
    // Missing keys and values that are not numbers read as the defaults.
    // Returns false, with a Spanish reason, when the file cannot be read.
    bool read(Values& values, QString* problem) const;
    // Returns false, with a Spanish reason, when the file cannot be written.
    // A file that could not be read is left alone rather than replaced.
    bool write(const Values& values, QString* problem) const;

private:
    QString path_;
};

} // namespace vx::app
