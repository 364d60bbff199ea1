/*
 * Gives each test an empty temporary folder and a FileStore on registry.reg inside it, with
 * helpers to put or read that file's raw bytes.
 */
#pragma once

#include "profiles/filestore.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

#include "../support/qtprint.h"

// A registry file in a fresh folder, and a store over it.
class RegFile : public ::testing::Test {
protected:
    QString path() const { return dir_.filePath(QStringLiteral("registry.reg")); }

    void put(const QByteArray& content)
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QByteArray contents() const
    {
        QFile f(path());
        // A missing file reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before store_, so the folder exists when store_ is built from path().
    QTemporaryDir dir_;
    vx::profiles::FileStore store_{path()};
};
