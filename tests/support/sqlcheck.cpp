/*
 * Fails any test whose data layer sent an SQL text outside the fixed set. A listener starts a new
 * recorder as each test starts. When the test ends, it takes the recorded texts, drops the
 * recorder and reports each unknown one. The fixed set joins the program's and the tests' literals
 * once, and savepoint statements pass by pattern.
 */
#include "sqlcheck.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>

namespace vx::test {

namespace {

const QSet<QString>& fixedTexts()
{
    // Built once, on first use, as a set, so a text held in both lists counts once.
    static const QSet<QString> texts = [] {
        QSet<QString> all;
        for (const auto* list : {&programSqlTexts(), &testSqlTexts()})
            for (const char* t : *list)
                all.insert(QString::fromUtf8(t));
        return all;
    }();
    return texts;
}

class FixedSqlCheck : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override { recorder_ = std::make_unique<SqlRecorder>(); }

    // Runs before the result printer, so a finding is part of the test's result.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        const QStringList sent = recorder_->texts();
        recorder_.reset();
        for (const QString& t : unknownSqlTexts(sent))
            ADD_FAILURE() << "SQL text that is none of the program's fixed texts:\n" << t.toStdString();
    }

private:
    std::unique_ptr<SqlRecorder> recorder_;
};

} // namespace

QStringList unknownSqlTexts(const QStringList& sent)
{
    // \A and \z anchor the whole text, so "SAVEPOINT SP_1" passes while a lowercase name or
    // trailing text does not.
    static const QRegularExpression savepoint(
        QStringLiteral("\\A(SAVEPOINT|RELEASE SAVEPOINT|ROLLBACK TO SAVEPOINT) [A-Z0-9_]+\\z"));
    QStringList unknown;
    for (const QString& t : sent)
        if (!fixedTexts().contains(t) && !savepoint.match(t).hasMatch() && !unknown.contains(t))
            unknown << t;
    return unknown;
}

void installFixedSqlCheck()
{
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    auto* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new FixedSqlCheck);
    // Release gives null when there is no default printer, and then only the check is appended.
    if (printer)
        listeners.Append(printer);
}

} // namespace vx::test
