#pragma once

#include "data/sqlobserver.h"

#include <QString>
#include <QStringList>
#include <mutex>

namespace vx::test {

// A statement a test puts together itself, to look at what was stored, is
// not the program's: what is sent on this thread while one lives is not
// recorded.
class OwnSql {
public:
    OwnSql() { ++depth(); }
    ~OwnSql() { --depth(); }
    OwnSql(const OwnSql&) = delete;
    OwnSql& operator=(const OwnSql&) = delete;
    static bool active() { return depth() > 0; }

private:
    static int& depth()
    {
        thread_local int d = 0;
        return d;
    }
};

// Keeps every SQL text the data layer sends to the server while it lives,
// to prove that what a person types only ever travels as a parameter.
class SqlRecorder {
public:
    SqlRecorder()
    {
        id_ = vx::data::addSqlObserver([this](const QString& sql) {
            if (OwnSql::active())
                return;
            std::lock_guard<std::mutex> lock(mutex_);
            texts_ << sql;
        });
    }
    ~SqlRecorder() { vx::data::removeSqlObserver(id_); }
    SqlRecorder(const SqlRecorder&) = delete;
    SqlRecorder& operator=(const SqlRecorder&) = delete;

    QStringList texts()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    // The texts that hold the marker, whatever its case.
    QStringList containing(const QString& marker)
    {
        QStringList found;
        for (const QString& t : texts())
            if (t.contains(marker, Qt::CaseInsensitive))
                found << t;
        return found;
    }

private:
    std::mutex mutex_;
    QStringList texts_;
    int id_ = 0;
};

} // namespace vx::test
