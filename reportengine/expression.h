#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace vx::reportengine {

// What an expression can see while a report is prepared: report variables,
// the current rows of the queries, the page number and the like.
class ExpressionContext {
public:
    virtual ~ExpressionContext() = default;
    // `dataset` is empty for a bare name. Sets *found to false when nothing has it.
    virtual QVariant lookup(const QString& dataset, const QString& name, bool* found) = 0;
    // The running value of an aggregate (SUM, COUNT...) by its id.
    virtual QVariant aggregate(int id) = 0;
};

struct ExpressionError {
    QString reason;
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

// One aggregate met while compiling: SUM(expr), COUNT(), AVG(expr), MIN(expr),
// MAX(expr), optionally naming the data band whose rows it runs over as a
// last argument in quotes.
struct AggregateDef {
    QString function;  // upper case
    NodePtr argument;  // null for COUNT
    QString band;
};

class Expression {
public:
    Expression() = default;
    // Throws ExpressionError. Aggregates are allowed only when `aggregates` is given.
    static Expression parse(const QString& text, std::vector<AggregateDef>* aggregates = nullptr);
    static Expression fromRoot(NodePtr root)
    {
        Expression e;
        e.root_ = std::move(root);
        return e;
    }
    QVariant evaluate(ExpressionContext& ctx) const;
    bool isNull() const { return !root_; }
    const NodePtr& root() const { return root_; }

private:
    NodePtr root_;
};

// A text with expressions in square brackets: "Folio: [Orden.FOLIO]".
class TextTemplate {
public:
    static TextTemplate compile(const QString& text, std::vector<AggregateDef>* aggregates = nullptr);
    // Every expression's value through `format` (or the default for its type).
    QString render(ExpressionContext& ctx, const QString& format) const;
    // The value of a text that is exactly one expression (numbers for exports).
    QVariant singleValue(ExpressionContext& ctx) const;
    bool isConstant() const;

private:
    struct Segment {
        QString literal;
        Expression expr;
    };
    std::vector<Segment> segments_;
};

bool isNumeric(const QVariant& v);
// How a value reads in a report when its object has no format of its own.
QString displayText(const QVariant& v, const QString& format = {});

} // namespace vx::reportengine
