#pragma once

#include "data/sqlobserver.h"

#include <QString>
#include <QStringList>
#include <mutex>

namespace vx::test {

// Keeps every SQL text the data layer sends to the server while it lives,
// to prove that what a person types only ever travels as a parameter.
class SqlRecorder {
public:
    SqlRecorder()
    {
        id_ = vx::data::addSqlObserver([this](const QString& sql) {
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
