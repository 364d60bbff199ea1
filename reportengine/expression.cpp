/*
 * Parses report expressions into a tree of Node values with a recursive-descent Parser, then
 * evaluates that tree against an ExpressionContext, which resolves field and variable references.
 * Precedence runs from loosest to tightest: OR, AND, NOT, comparisons, + and -, * and /, unary
 * minus, and finally primaries (parentheses, quoted text, numbers, calls and references).
 * Aggregate calls are never computed in the tree. Parsing appends an AggregateDef to the caller's
 * vector, the node keeps its index, and the context must return the value through
 * aggregate(index). TextTemplate splits text holding [expression] pieces into
 * literal-plus-expression segments once, and renders them through displayText.
 */
#include "expression.h"

#include "data/formats.h"

#include <QDateTime>
#include <cmath>

namespace vx::reportengine {

// One tree node; op decides which fields matter: value for Const, dataset and name for Ref, name
// and args for Call, args for operators, and aggregate for Aggregate.
struct Node {
    enum Op { Const, Ref, Neg, Not, Add, Sub, Mul, Div, Eq, Ne, Lt, Le, Gt, Ge, And, Or, Call, Aggregate };
    Op op = Const;
    QVariant value;
    QString dataset;  // Ref: qualifier; Call: unused
    QString name;     // Ref: field or variable; Call: function, upper case
    std::vector<NodePtr> args;
    // Stays -1 unless op is Aggregate, where it indexes the AggregateDef vector given to
    // Expression::parse.
    int aggregate = -1;
};

// Only integer and floating types count, so text holding digits is not numeric; for example "5" +
// 1 takes the concatenation path in eval and gives "51".
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

namespace {

// A format counts as numeric unless it holds d, m, y or h in either case: "#,##0.00" is numeric,
// "dd.mm.yyyy" is not. displayText uses this to choose between number and date formatting.
bool isNumberFormat(const QString& f)
{
    for (QChar c : f) {
        const QChar l = c.toLower();
        if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h'))
            return false;
    }
    return true;
}

bool isDateLike(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QDate || t == QMetaType::QDateTime || t == QMetaType::QTime;
}

// Invalid and null are false, bools are used as they are, and numbers are true when nonzero. Text
// is false when it is empty after trimming or is N, 0, FALSE or NO in any case, so "S" or "yes" is
// true.
bool truthy(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumeric(v)) return v.toDouble() != 0;
    const QString s = v.toString().trimmed().toUpper();
    return !s.isEmpty() && s != QLatin1String("N") && s != QLatin1String("0") && s != QLatin1String("FALSE") && s != QLatin1String("NO");
}

// Whole doubles become qlonglong so they print without the double path: 6/2 yields integer 3,
// while 7/2 stays 3.5. The 9e15 bound stays below 2^53, where doubles still hold every integer
// exactly.
QVariant number(double d)
{
    if (std::fabs(d) < 9e15 && d == std::floor(d))
        return QVariant(qlonglong(d));
    return QVariant(d);
}

// Numbers compare by value and dates or times through QVariant::compare, where unordered counts as
// equal. Anything else compares displayed text case-sensitively, so 10 against "9" compares "10"
// with "9" and comes out less.
int compareValues(const QVariant& a, const QVariant& b)
{
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (isDateLike(a) && isDateLike(b)) {
        const auto c = QVariant::compare(a, b);
        return c == QPartialOrdering::Less ? -1 : c == QPartialOrdering::Greater ? 1 : 0;
    }
    return QString::compare(displayText(a), displayText(b));
}

// Each parseX method handles one precedence level and calls the next tighter one, and pos_ is the
// shared cursor. s_ is a reference, so the text must outlive the parser.
class Parser {
public:
    Parser(const QString& s, std::vector<AggregateDef>* aggs) : s_(s), aggs_(aggs) {}

    // Text left over after a whole expression is an error: "a b" fails with sobra "b".
    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        skipSpace();
        if (pos_ < s_.size())
            fail(QStringLiteral("sobra \"%1\"").arg(s_.mid(pos_)));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& why) { throw ExpressionError{why}; }

    void skipSpace()
    {
        while (pos_ < s_.size() && s_[pos_].isSpace()) ++pos_;
    }

    // Matches case-insensitively after skipping spaces and moves the cursor only on a match, so a
    // failed eat can be followed by another try.
    bool eat(const QString& tok)
    {
        skipSpace();
        if (s_.mid(pos_, tok.size()).compare(tok, Qt::CaseInsensitive) != 0)
            return false;
        // Words must end where the next identifier would not continue them.
        if (tok[0].isLetter()) {
            const int end = pos_ + tok.size();
            if (end < s_.size() && (s_[end].isLetterOrNumber() || s_[end] == QLatin1Char('_')))
                return false;
        }
        pos_ += tok.size();
        return true;
    }

    NodePtr binary(Node::Op op, NodePtr a, NodePtr b)
    {
        auto n = std::make_shared<Node>();
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // Loops build left-associative trees: a OR b OR c becomes Or(Or(a, b), c).
    NodePtr parseOr()
    {
        NodePtr l = parseAnd();
        while (eat(QStringLiteral("OR"))) l = binary(Node::Or, l, parseAnd());
        return l;
    }
    NodePtr parseAnd()
    {
        NodePtr l = parseNot();
        while (eat(QStringLiteral("AND"))) l = binary(Node::And, l, parseNot());
        return l;
    }
    // NOT binds looser than comparisons, so NOT a = b means NOT (a = b); recursion allows NOT NOT
    // a.
    NodePtr parseNot()
    {
        if (eat(QStringLiteral("NOT"))) {
            auto n = std::make_shared<Node>();
            n->op = Node::Not;
            n->args = {parseNot()};
            return n;
        }
        return parseCompare();
    }
    NodePtr parseCompare()
    {
        NodePtr l = parseSum();
        for (;;) {
            // Two-character operators are tried first so "<=" is not read as "<" followed by a
            // stray "=".
            if (eat(QStringLiteral("<>"))) l = binary(Node::Ne, l, parseSum());
            else if (eat(QStringLiteral("<="))) l = binary(Node::Le, l, parseSum());
            else if (eat(QStringLiteral(">="))) l = binary(Node::Ge, l, parseSum());
            else if (eat(QStringLiteral("<"))) l = binary(Node::Lt, l, parseSum());
            else if (eat(QStringLiteral(">"))) l = binary(Node::Gt, l, parseSum());
            else if (eat(QStringLiteral("="))) l = binary(Node::Eq, l, parseSum());
            else return l;
        }
    }
    NodePtr parseSum()
    {
        NodePtr l = parseProduct();
        for (;;) {
            if (eat(QStringLiteral("+"))) l = binary(Node::Add, l, parseProduct());
            else if (eat(QStringLiteral("-"))) l = binary(Node::Sub, l, parseProduct());
            else return l;
        }
    }
    NodePtr parseProduct()
    {
        NodePtr l = parseUnary();
        for (;;) {
            if (eat(QStringLiteral("*"))) l = binary(Node::Mul, l, parseUnary());
            else if (eat(QStringLiteral("/"))) l = binary(Node::Div, l, parseUnary());
            else return l;
        }
    }
    // Unary minus binds tighter than * and /, so -2*3 is (-2)*3; recursion lets "--2" give 2.
    NodePtr parseUnary()
    {
        if (eat(QStringLiteral("-"))) {
            auto n = std::make_shared<Node>();
            n->op = Node::Neg;
            n->args = {parseUnary()};
            return n;
        }
        return parsePrimary();
    }

    QString identifier()
    {
        skipSpace();
        const int start = pos_;
        while (pos_ < s_.size() && (s_[pos_].isLetterOrNumber() || s_[pos_] == QLatin1Char('_'))) ++pos_;
        return s_.mid(start, pos_ - start);
    }

    NodePtr parsePrimary()
    {
        skipSpace();
        if (pos_ >= s_.size())
            fail(QStringLiteral("falta un valor al final"));
        const QChar c = s_[pos_];
        if (eat(QStringLiteral("("))) {
            NodePtr n = parseOr();
            if (!eat(QStringLiteral(")"))) fail(QStringLiteral("falta \")\""));
            return n;
        }
        // Either quote kind opens text, and a doubled quote inside stands for one: 'it''s' yields
        // it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ++pos_;
            QString text;
            for (;;) {
                if (pos_ >= s_.size()) fail(QStringLiteral("falta cerrar el texto"));
                if (s_[pos_] == c) {
                    if (pos_ + 1 < s_.size() && s_[pos_ + 1] == c) { text += c; pos_ += 2; continue; }
                    ++pos_;
                    break;
                }
                text += s_[pos_++];
            }
            auto n = std::make_shared<Node>();
            n->value = text;
            return n;
        }
        if (c.isDigit()) {
            const int start = pos_;
            while (pos_ < s_.size() && (s_[pos_].isDigit() || s_[pos_] == QLatin1Char('.'))) ++pos_;
            bool ok = false;
            const double d = s_.mid(start, pos_ - start).toDouble(&ok);
            if (!ok) fail(QStringLiteral("número mal escrito"));
            auto n = std::make_shared<Node>();
            n->value = number(d);
            return n;
        }
        const QString first = identifier();
        if (first.isEmpty())
            fail(QStringLiteral("no se esperaba \"%1\"").arg(c));
        skipSpace();
        // A name followed by "(" is a call, and spaces may come between them. Upper-casing the
        // name makes sum(x) and SUM(x) the same.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('(')) {
            ++pos_;
            std::vector<NodePtr> args;
            if (!eat(QStringLiteral(")"))) {
                do args.push_back(parseOr());
                while (eat(QStringLiteral(",")));
                if (!eat(QStringLiteral(")"))) fail(QStringLiteral("falta \")\" tras los argumentos de %1").arg(first));
            }
            return call(first.toUpper(), std::move(args));
        }
        auto n = std::make_shared<Node>();
        n->op = Node::Ref;
        // A dot after the first name makes it the qualifier: Pedidos.Importe gives dataset Pedidos
        // and name Importe.
        if (pos_ < s_.size() && s_[pos_] == QLatin1Char('.')) {
            ++pos_;
            n->dataset = first;
            n->name = identifier();
            if (n->name.isEmpty()) fail(QStringLiteral("falta el campo tras \"%1.\"").arg(first));
        } else {
            n->name = first;
        }
        return n;
    }

    // Aggregates are moved out of the tree into aggs_, and any other name must be one of the known
    // functions or parsing fails.
    NodePtr call(const QString& f, std::vector<NodePtr> args)
    {
        static const QStringList aggregates{QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                            QStringLiteral("MIN"), QStringLiteral("MAX")};
        auto n = std::make_shared<Node>();
        if (aggregates.contains(f)) {
            // A null vector means the caller allows no aggregates in this expression.
            if (!aggs_) fail(QStringLiteral("%1 sólo puede usarse en pies y en el resumen").arg(f));
            AggregateDef def;
            def.function = f;
            std::size_t used = 0;
            // COUNT takes no value, so its optional band is args[0]; the others take the value
            // first. SUM(Importe, 'Grupo') sets argument Importe and band Grupo, and further
            // arguments are not read.
            if (f != QLatin1String("COUNT")) {
                if (args.empty()) fail(QStringLiteral("%1 necesita un valor").arg(f));
                def.argument = args[0];
                used = 1;
            }
            if (args.size() > used) {
                const NodePtr& band = args[used];
                if (band->op != Node::Const) fail(QStringLiteral("la banda de %1 va entre comillas").arg(f));
                def.band = band->value.toString();
            }
            n->op = Node::Aggregate;
            // The index is the position in the vector, so several parses sharing one vector get
            // distinct indices.
            n->aggregate = int(aggs_->size());
            aggs_->push_back(def);
            return n;
        }
        static const QStringList known{QStringLiteral("IIF"), QStringLiteral("FMT"), QStringLiteral("UPPER"),
                                       QStringLiteral("LOWER"), QStringLiteral("TRIM"), QStringLiteral("DATE"),
                                       QStringLiteral("NOW"), QStringLiteral("STR"), QStringLiteral("ROUND")};
        if (!known.contains(f))
            fail(QStringLiteral("función desconocida %1").arg(f));
        n->op = Node::Call;
        n->name = f;
        n->args = std::move(args);
        return n;
    }

    const QString& s_;
    std::vector<AggregateDef>* aggs_;
    int pos_ = 0;
};

QVariant eval(const Node& n, ExpressionContext& ctx);

// Arguments are evaluated only when arg asks, and missing ones are invalid QVariants. IIF
// therefore evaluates only the branch it returns.
QVariant callFunction(const Node& n, ExpressionContext& ctx)
{
    auto arg = [&](std::size_t i) { return i < n.args.size() ? eval(*n.args[i], ctx) : QVariant(); };
    const QString& f = n.name;
    if (f == QLatin1String("IIF")) return truthy(arg(0)) ? arg(1) : arg(2);
    if (f == QLatin1String("FMT")) return displayText(arg(0), arg(1).toString());
    if (f == QLatin1String("UPPER")) return displayText(arg(0)).toUpper();
    if (f == QLatin1String("LOWER")) return displayText(arg(0)).toLower();
    if (f == QLatin1String("TRIM")) return displayText(arg(0)).trimmed();
    if (f == QLatin1String("STR")) return displayText(arg(0));
    if (f == QLatin1String("DATE")) return QDate::currentDate();
    if (f == QLatin1String("NOW")) return QDateTime::currentDateTime();
    // Rounds to arg(1) decimals, which may be negative: ROUND(1234, -2) uses p = 0.01, rounds
    // 12.34 to 12 and returns integer 1200. With no second argument it rounds to a whole number.
    if (f == QLatin1String("ROUND")) {
        const double p = std::pow(10.0, arg(1).toInt());
        return number(std::round(arg(0).toDouble() * p) / p);
    }
    return {};
}

QVariant eval(const Node& n, ExpressionContext& ctx)
{
    switch (n.op) {
    case Node::Const:
        return n.value;
    case Node::Ref: {
        bool found = true;
        // The context clears found for unknown names, so a misspelt reference fails when
        // evaluated, not when parsed.
        QVariant v = ctx.lookup(n.dataset, n.name, &found);
        if (!found)
            throw ExpressionError{n.dataset.isEmpty() ? QStringLiteral("no existe \"%1\"").arg(n.name)
                                                      : QStringLiteral("no existe \"%1.%2\"").arg(n.dataset, n.name)};
        return v;
    }
    case Node::Neg:
        return number(-eval(*n.args[0], ctx).toDouble());
    case Node::Not:
        return !truthy(eval(*n.args[0], ctx));
    // C++ && and || short-circuit, so the right side is neither evaluated nor able to throw when
    // the left side decides.
    case Node::And:
        return truthy(eval(*n.args[0], ctx)) && truthy(eval(*n.args[1], ctx));
    case Node::Or:
        return truthy(eval(*n.args[0], ctx)) || truthy(eval(*n.args[1], ctx));
    case Node::Call:
        return callFunction(n, ctx);
    case Node::Aggregate:
        return ctx.aggregate(n.aggregate);
    default:
        break;
    }
    // Every op left here is binary, and both sides are evaluated before the operator runs.
    const QVariant a = eval(*n.args[0], ctx);
    const QVariant b = eval(*n.args[1], ctx);
    switch (n.op) {
    case Node::Add:
        // Addition is numeric when each side is a number or null and at least one is a number;
        // null counts as 0, so null + 5 gives 5. Otherwise it concatenates display texts: "Nº " +
        // 5 gives "Nº 5", and two nulls give an empty string.
        if ((isNumeric(a) || a.isNull()) && (isNumeric(b) || b.isNull()) && (isNumeric(a) || isNumeric(b)))
            return number(a.toDouble() + b.toDouble());
        return displayText(a) + displayText(b);
    case Node::Sub: return number(a.toDouble() - b.toDouble());
    case Node::Mul: return number(a.toDouble() * b.toDouble());
    // Division by zero yields a null value, which displays as empty, instead of an infinity.
    case Node::Div: return b.toDouble() == 0 ? QVariant() : number(a.toDouble() / b.toDouble());
    case Node::Eq: return compareValues(a, b) == 0;
    case Node::Ne: return compareValues(a, b) != 0;
    case Node::Lt: return compareValues(a, b) < 0;
    case Node::Le: return compareValues(a, b) <= 0;
    case Node::Gt: return compareValues(a, b) > 0;
    case Node::Ge: return compareValues(a, b) >= 0;
    default: return {};
    }
}

} // namespace

// Null and invalid values give empty text and bools give Sí or No. A format applies only when its
// kind matches the value, so a number with a date format falls through to the default text.
// Doubles print with up to six decimals and trailing zeros removed: 2.50 gives "2.5", and 1e-7
// gives "0.000000", then "0.", then "0".
QString displayText(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("Sí") : QStringLiteral("No");
    if (!format.isEmpty()) {
        if (isNumeric(v) && isNumberFormat(format))
            return data::formatNumber(v.toDouble(), format);
        if (isDateLike(v) && !isNumberFormat(format))
            return data::formatDateTime(v, format);
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        QString s = QString::number(v.toDouble(), 'f', 6);
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        return s;
    }
    if (v.typeId() == QMetaType::QDateTime)
        return data::formatDateTime(v, QStringLiteral("dd.mm.yyyy hh:mm"));
    return data::formatValue(v, QString());
}

// Passing no aggregate vector makes any SUM, COUNT, AVG, MIN or MAX a parse error.
Expression Expression::parse(const QString& text, std::vector<AggregateDef>* aggregates)
{
    Expression e;
    Parser p(text, aggregates);
    e.root_ = p.parseAll();
    return e;
}

// A default-constructed Expression has no root and evaluates to an invalid QVariant.
QVariant Expression::evaluate(ExpressionContext& ctx) const
{
    return root_ ? eval(*root_, ctx) : QVariant();
}

// Collects literal characters until an unpaired "[" is found. Each segment then pairs the literal
// before it with the expression inside the brackets.
TextTemplate TextTemplate::compile(const QString& text, std::vector<AggregateDef>* aggregates)
{
    TextTemplate t;
    QString literal;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // "[[" prints a bracket.
        if (i + 1 < n && text[i + 1] == QLatin1Char('[')) {
            literal += c;
            i += 2;
            continue;
        }
        // A "]" inside quotes does not close the piece, so "[IIF(a, ']', '')]" is read whole.
        int j = i + 1;
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote) quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char(']')) {
                break;
            }
        }
        if (j >= n)
            throw ExpressionError{QStringLiteral("falta \"]\" tras \"%1\"").arg(text.mid(i, 30))};
        const QString inner = text.mid(i + 1, j - i - 1);
        Segment s;
        s.literal = literal;
        literal.clear();
        try {
            s.expr = Expression::parse(inner, aggregates);
        } catch (const ExpressionError& e) {
            // The bracketed text is added to the reason so the failing piece can be found in a
            // long template.
            throw ExpressionError{QStringLiteral("[%1]: %2").arg(inner, e.reason)};
        }
        t.segments_.push_back(s);
        i = j + 1;
    }
    // Trailing text becomes a last segment with no expression. Empty input still gets one empty
    // segment, so segments_ is never empty.
    if (!literal.isEmpty() || t.segments_.empty())
        t.segments_.push_back({literal, Expression()});
    return t;
}

QString TextTemplate::render(ExpressionContext& ctx, const QString& format) const
{
    QString out;
    for (const auto& s : segments_) {
        out += s.literal;
        if (!s.expr.isNull())
            out += displayText(s.expr.evaluate(ctx), format);
    }
    return out;
}

// Returns the raw typed value only when the template is exactly one "[expr]" with no text around
// it: "[Total]" qualifies, "Total: [Total]" gives an invalid QVariant.
QVariant TextTemplate::singleValue(ExpressionContext& ctx) const
{
    if (segments_.size() == 1 && segments_[0].literal.isEmpty() && !segments_[0].expr.isNull())
        return segments_[0].expr.evaluate(ctx);
    return {};
}

// True when no segment holds an expression, so render's output does not depend on the context.
bool TextTemplate::isConstant() const
{
    for (const auto& s : segments_)
        if (!s.expr.isNull()) return false;
    return true;
}

} // namespace vx::reportengine
