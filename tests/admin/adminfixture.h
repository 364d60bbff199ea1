#pragma once

#include "sqlrecorder.h"
#include "admin/mechanics.h"
#include "admin/password.h"
#include "admin/preferences.h"
#include "data/query.h"
#include "data/session.h"
#include "data/transaction.h"
#include "modalwatcher.h"
#include "testserver.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

// A company of its own for each test and the three windows, created as the
// start-up creates them; a test may change the company before logging in.
class AdminTest : public ::testing::Test {
protected:
    void SetUp() override { company = std::make_unique<vx::test::TestCompany>(); }

    void TearDown() override
    {
        modalWatch.stop();
        fmMecanicos.reset();
        fmPreferencias.reset();
        fmContrasena.reset();
        session.reset();
        company.reset();
    }

    void start(const QString& user = QStringLiteral("SYSDBA"), const QString& password = QString())
    {
        session = std::make_unique<vx::data::Session>();
        company->login(*session, user, password);
        fmMecanicos = std::make_unique<vx::admin::TfmMecanicos>(*session);
        fmPreferencias = std::make_unique<vx::admin::TfmPreferencias>(*session);
        fmContrasena = std::make_unique<vx::admin::TfmContrasena>(*session);
    }

    // Runs a statement on the company as SYSDBA, committed at once.
    void execute(const QString& sql)
    {
        vx::test::OwnSql own;
        company->connect()->executeImmediate(sql);
    }

    // What another workstation sees: committed rows only.
    QVariant committed(const QString& sql)
    {
        vx::test::OwnSql own;
        auto db = company->connect();
        vx::data::Transaction tr(*db, QStringLiteral("otraEstacion"));
        tr.start();
        const QVariant v = vx::data::selectValue(tr, sql);
        tr.commit();
        return v;
    }

    // Runs `act` on the next modal window that shows; nothing when none does.
    void onNextModal(std::function<void(QWidget*)> act) { modalWatch.onNextModal(std::move(act)); }

    std::unique_ptr<vx::test::TestCompany> company;
    std::unique_ptr<vx::data::Session> session;
    std::unique_ptr<vx::admin::TfmMecanicos> fmMecanicos;
    std::unique_ptr<vx::admin::TfmPreferencias> fmPreferencias;
    std::unique_ptr<vx::admin::TfmContrasena> fmContrasena;
    vx::test::ModalWatcher modalWatch;
};
