#pragma once

#include "sqlrecorder.h"
#include "data/database.h"
#include "data/transaction.h"
#include "testserver.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

// A brand-new, empty database of its own for each test, dropped afterwards;
// group names the folder it lives in under the test server's work area.
class FreshDb : public ::testing::Test {
protected:
    explicit FreshDb(QString group = QStringLiteral("data")) : group_(std::move(group)) {}

    void SetUp() override
    {
        dir = vx::test::TestServer::freshDir(group_);
        db = std::make_unique<vx::data::Database>(QStringLiteral("IBDatabase1"));
        db->setDatabaseName(vx::test::TestServer::dbString(dir + QStringLiteral("t.fdb")));
        db->addParam(QStringLiteral("user_name=SYSDBA"));
        db->addParam(QStringLiteral("password=") + vx::test::TestServer::password());
        db->create();
    }
    void TearDown() override
    {
        db.reset();
        // SetUp may have failed before choosing a folder: never remove "" (the current one).
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }
    void ddl(const char* sql)
    {
        vx::test::OwnSql own;
        db->executeImmediate(QString::fromUtf8(sql));
    }

    QString dir;
    std::unique_ptr<vx::data::Database> db;

private:
    QString group_;
};
