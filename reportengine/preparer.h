#pragma once

#include "expression.h"
#include "prepared.h"
#include "template.h"

#include <map>
#include <memory>

namespace vx::data {
class Database;
class Query;
class Transaction;
}

namespace vx::reportengine {

struct PrepareError {
    QString reason;
};

// Lays a template out into pages. Its queries run on the given connection in
// a read-only transaction of their own, so that the report shows what is
// committed and never changes anything.
class Preparer : public ExpressionContext {
public:
    Preparer(const Report& report, data::Database* db);
    ~Preparer() override;

    // Throws PrepareError with a Spanish reason.
    void run(PreparedReport& out);

    QVariant lookup(const QString& dataset, const QString& name, bool* found) override;
    QVariant aggregate(int id) override;

private:
    struct Source;
    struct Aggregate;
    struct Compiled;

    void compile();
    Source& source(const QString& name);
    void openSource(Source& s);
    bool fetch(Source& s);

    void printDataBand(const Band& band);
    void printBand(const Band& band, bool repeated = false);
    void buildItems(const Band& band, std::vector<PageItem>& items, double* height);
    void startPage();
    void finishPage();
    void accumulate(const Band& dataBand);
    void resetAggregates(const QString& band);
    std::vector<const Band*> bandsOwnedBy(const QString& owner, BandKind kind) const;

    const Report& report_;
    data::Database* db_;
    std::unique_ptr<data::Transaction> tr_;
    std::map<QString, std::unique_ptr<Source>> sources_;
    std::vector<Source*> active_;
    std::vector<AggregateDef> aggregateDefs_;
    std::vector<std::unique_ptr<Aggregate>> aggregates_;
    std::map<const ReportObject*, std::unique_ptr<Compiled>> compiled_;
    std::map<const Band*, std::unique_ptr<Expression>> conditions_;
    std::vector<const Band*> reprint_;

    PreparedReport* out_ = nullptr;
    PreparedPage page_;
    int pageNo_ = 0;
    double y_ = 0;
    bool pageHasBody_ = false;
    bool inPageBand_ = false;
    qint32 row_ = 0;
    const Band* pageHeader_ = nullptr;
    const Band* pageFooter_ = nullptr;
    const Band* title_ = nullptr;
    const Band* summary_ = nullptr;
};

} // namespace vx::reportengine
