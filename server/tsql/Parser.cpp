/*
 * Turns one T-SQL statement's token list into a checked and rewritten token list, and separately
 * finds where each statement of a batch begins. `checkStatement` needs three steps in a fixed
 * order: `Parser::statement` consumes every token and builds the tree, `Walker::statement`
 * resolves and types it while recording edits by original token index, and `Walker::apply` emits
 * the new list. The parser owns every node, query and core through its deques, so it must outlive
 * the walk. Any failure leaves as a `TranslateError` carrying SQL Server's error number and
 * message, and no partial list is returned.
 */
#include "server/tsql/Parser.h"

#include "server/tsql/Translator.h"
#include "server/tsql/Values.h"

#include <QHash>
#include <QSet>

#include <deque>
#include <memory>
#include <vector>

// A statement is parsed into a tree (queries, table sources, expressions) by T-SQL's grammar; the
// tree is then walked with the scopes of its queries: every table and column is resolved with the
// catalogue and every expression gets SQL Server's type. Where the types ask for it, the walk
// records edits of the token list (a literal replaced by its converted value, an expression
// wrapped in a runtime function), which are applied at the end.

namespace server::tsql {

namespace {

using Type = Token::Type;
using Kind = SqlType::Kind;

// The single exit for every parse and check error; being noreturn, it can end a function that must
// return a value, as `dataType` does.
[[noreturn]] void raise(int number, const QString &message)
{
    throw TranslateError(message, number);
}

// Words SQL Server reserves: never a column or an alias unless bracketed.
bool isReservedWord(const QString &lower)
{
    // The set is built once, on the first call, and holds lower-case words only, so callers must
    // lower-case the word first.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w : {"add", "all", "alter", "and", "any", "as", "asc", "begin", "between", "by", "case",
                              "check", "close", "collate", "commit", "constraint", "create", "cross", "current",
                              "current_timestamp", "declare", "default", "delete", "desc", "distinct", "drop", "else",
                              "end", "escape", "except", "exec", "execute", "exists", "fetch", "for", "foreign",
                              "from", "full", "goto", "grant", "group", "having", "if", "in", "index", "inner",
                              "insert", "intersect", "into", "is", "join", "key", "left", "like", "merge", "not",
                              "null", "of", "on", "open", "option", "or", "order", "outer", "over", "percent",
                              "pivot", "primary", "print", "proc", "procedure", "references", "return", "revoke",
                              "right", "rollback", "select", "set", "some", "table", "then", "to", "top", "tran",
                              "transaction", "truncate", "union", "unique", "unpivot", "update", "use", "values",
                              "when", "where", "while", "with"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words.contains(lower);
}

// --- The tree -----------------------------------------------------------------------------------------

struct Query;

// One node type for every expression form; which fields matter depends on `k`. `kids` holds the
// operands in order: two for Cmp, Bin and Logic; value, low, high for Between; the tested value
// and then the list items for In; value, pattern and an optional escape for Like; the value and
// then CONVERT's optional style for Cast.
struct Node {
    enum K { Lit, Param, Col, Unary, Bin, Cmp, Logic, Not, Between, In, Like, IsNull, Exists, Case, Call, Cast, Sub,
             Paren, Global, Word };
    K k = Lit;
    // The Walker places its edits before `first` and after `last`, so a wrap encloses exactly this
    // range of tokens.
    int first = 0, last = 0;   // token range, inclusive
    // Stays -1 for nodes without an operator; `requireValue` then points its error at `first`
    // instead.
    int op = -1;               // the operator's or the function name's token
    QString name;              // Call: lower-case function; Col: column; Global: @@name; Word: the word
    QString qual;              // Col: qualifier
    std::vector<Node *> kids;
    Query *sub = nullptr;
    bool neg = false;
    bool distinct = false;
    bool star = false;
    bool searched = false;     // CASE WHEN <condition>
    bool nullLiteral = false;
    SqlType type;              // Cast: the target; otherwise what the walk computed

    // Separates search conditions from values, so the parser can refuse `a = b` where a value is
    // wanted and `x + 1` where a condition is. A Paren takes the answer of its only child, so `(a
    // = b)` still counts as a condition.
    bool boolean() const
    {
        switch (k) {
        case Cmp: case Logic: case Not: case Between: case In: case Like: case IsNull: case Exists:
            return true;
        case Paren:
            return kids.at(0)->boolean();
        default:
            return false;
        }
    }
};

// A table source: either a named table, whose name was written with one or three parts, or a
// derived table held in `sub`. `sqliteName` and `columns` are filled by the walk. When `columns`
// is empty the columns are unknown, and name lookups then treat the source as possibly holding any
// column.
struct Source {
    int first = 0, last = 0;
    QString database, object;  // object as written
    QString sqliteName;
    QString alias;
    Query *sub = nullptr;
    std::optional<QList<Column>> columns;
};

// One select-list entry: `*`, `q.*` (in `starQual`), `alias = expr` (with `eqTok` set), or `expr
// [AS] alias`. The token indexes let the walk remove `alias =` and write `AS [alias]` after the
// expression.
struct Item {
    Node *expr = nullptr;
    bool star = false;
    QString starQual;
    int aliasTok = -1;
    int eqTok = -1;            // SELECT alias = expr
    QString alias;
};

// One SELECT of a possibly compound query. `ons` gathers the ON conditions of all its joins in the
// order they appear; they are not paired with the sources they follow.
struct Core {
    int first = 0;
    std::vector<Item> items;
    Node *top = nullptr;
    std::vector<Source> from;
    std::vector<Node *> ons;
    Node *where = nullptr;
    std::vector<Node *> groupBy;
    Node *having = nullptr;
};

// The cores of a compound query, in order. The UNION, EXCEPT or INTERSECT keyword and any ALL are
// skipped rather than kept, and `orderBy` applies to the whole query.
struct Query {
    std::vector<Core *> cores;
    std::vector<Node *> orderBy;
};

// One `SET col = value`: `colTok` is the last name part's token, `qual` is the part before it, if
// any, and `eq` is the `=` token that the walk hints as an assignment.
struct Assignment {
    int colTok = -1;
    QString qual, column;
    int eq = -1;
    Node *value = nullptr;
};

// The parsed statement. Which members are filled depends on `k`: `target` for INSERT, UPDATE and
// DELETE, `rows` or `query` for INSERT, and `sets` for UPDATE only.
struct Statement {
    enum K { Select, Insert, Update, Delete } k = Select;
    Query *query = nullptr;                 // SELECT, or INSERT … SELECT
    Source target;                          // INSERT, UPDATE, DELETE
    std::vector<std::pair<QString, int>> insertColumns;
    std::vector<std::vector<Node *>> rows;  // INSERT … VALUES
    std::vector<Assignment> sets;
    std::vector<Source> from;
    std::vector<Node *> ons;
    Node *where = nullptr;
};

// --- Parsing ------------------------------------------------------------------------------------------

constexpr int kMaxDepth = 200;   // recursion of the parser (signs, NOTs, sub-queries)

// A recursive-descent parser over the token list, with `pos_` as its only cursor. It never
// backtracks; look-ahead uses the offset argument of `kw` and `punct`. Each Node, Query and Core
// lives in its own `unique_ptr`, so raw pointers into the tree stay valid while the deques grow
// and until the Parser is destroyed.
class Parser {
public:
    explicit Parser(const QList<Token> &tokens) : t_(tokens) {}

    Statement statement();

private:
    // An index outside the list yields a shared empty Token, so look-ahead past the end compares
    // false instead of reading out of range.
    const Token &tok(int i) const
    {
        static const Token end;
        return i >= 0 && i < t_.size() ? t_.at(i) : end;
    }
    const Token &cur() const { return tok(pos_); }
    bool atEnd() const { return pos_ >= t_.size(); }
    // Tests the token `k` places ahead of the cursor without moving it.
    bool kw(const char *w, int k = 0) const { return tok(pos_ + k).is(w); }
    bool punct(char c, int k = 0) const { return tok(pos_ + k).isPunct(c); }
    bool accept(const char *w)
    {
        if (!kw(w))
            return false;
        ++pos_;
        return true;
    }
    void expectWord(const char *w)
    {
        if (!accept(w))
            syntaxError(pos_);
    }
    void expectPunct(char c)
    {
        if (!punct(c))
            syntaxError(pos_);
        ++pos_;
    }

public:
    // Points the message at token `i`, or at the last token when `i` is past the end. A string
    // token shows its value rather than its quoted text. Error 102, as SQL Server reports it.
    [[noreturn]] void syntaxError(int i) const
    {
        const Token &near = i < t_.size() ? tok(i) : tok(int(t_.size()) - 1);
        const QString text = near.type == Type::String ? near.value : near.text;
        raise(102, QStringLiteral("Incorrect syntax near '%1'.").arg(text));
    }

private:
    // A plain name: an identifier that is not reserved, [bracketed] or "quoted".
    bool isName(const Token &x) const
    {
        // Bracketed and quoted names count as names even when the word inside is reserved. A plain
        // identifier starting with `@` is refused.
        if (x.type == Type::Bracketed || x.type == Type::Quoted)
            return true;
        return x.type == Type::Identifier && !isReservedWord(x.text.toLower()) && !x.text.startsWith(QLatin1Char('@'));
    }

    // Every node is registered in `nodes_` at creation, so the caller never frees it.
    Node *make(Node::K k, int first, int last)
    {
        nodes_.push_back(std::make_unique<Node>());
        Node *n = nodes_.back().get();
        n->k = k;
        n->first = first;
        n->last = last;
        return n;
    }
    Query *makeQuery()
    {
        queries_.push_back(std::make_unique<Query>());
        return queries_.back().get();
    }
    Core *makeCore()
    {
        cores_.push_back(std::make_unique<Core>());
        return cores_.back().get();
    }

    // A scope guard on the nesting depth: the constructor raises NestedTooDeeply past `kMaxDepth`
    // (200) levels, and the destructor undoes the count even when a raise unwinds through it.
    // `orExpr`, `notExpr`, `unary` and `query` each take one, so deep parentheses, chains of signs
    // or NOTs, and nested sub-queries all count.
    struct Depth {
        Parser &p;
        explicit Depth(Parser &parser) : p(parser)
        {
            if (++p.depth_ > kMaxDepth)
                raise(TranslateError::NestedTooDeeply, nestedTooDeeplyMessage());
        }
        ~Depth() { --p.depth_; }
    };

public:
    Query *query();
    Node *condition();     // a search condition: must be boolean
    Node *value();         // a value expression: must not be boolean

private:
    void queryTerm(Query *q);
    Core *core();
    void item(Core *c);
    void sources(std::vector<Source> &out, std::vector<Node *> &ons);
    void joined(std::vector<Source> &out, std::vector<Node *> &ons);
    Source source();
    void hints();
    bool atHints() const;
    QString alias(int *at = nullptr);
    Node *orExpr();
    Node *andExpr();
    Node *notExpr();
    Node *predicate();
    Node *additive();
    Node *multiplicative();
    // The operator at `op` between two values.
    Node *binary(Node *l, int op, Node *r);
    Node *unary();
    Node *primary();
    Node *call(const QString &name, int nameTok, bool serverFunction);
    Node *caseExpr();
    SqlType dataType();
    Node *requireBoolean(Node *n);
    Node *requireValue(Node *n);
    std::vector<Node *> orderBy();
    void checkArity(const QString &name, int count, int nameTok);

    const QList<Token> &t_;
    int pos_ = 0;
    int depth_ = 0;
    std::deque<std::unique_ptr<Node>> nodes_;
    std::deque<std::unique_ptr<Query>> queries_;
    std::deque<std::unique_ptr<Core>> cores_;

    friend class Walker;
};

// Error 4145 names the token at the cursor, or the node's last token once the input is used up.
Node *Parser::requireBoolean(Node *n)
{
    if (!n->boolean()) {
        const int at = pos_ < t_.size() ? pos_ : n->last;
        const Token &near = tok(at);
        raise(4145, QStringLiteral("An expression of non-boolean type specified in a context where a condition is "
                                   "expected, near '%1'.")
                        .arg(near.type == Type::String ? near.value : near.text));
    }
    return n;
}

// For `a = b` used as a value the error points at `=`; for a node without an operator it points at
// its first token.
Node *Parser::requireValue(Node *n)
{
    if (n->boolean())
        syntaxError(n->op >= 0 ? n->op : n->first);
    return n;
}

Node *Parser::condition()
{
    return requireBoolean(orExpr());
}

Node *Parser::value()
{
    return requireValue(orExpr());
}

// The lowest precedence level, left-associative: `a OR b OR c` becomes `(a OR b) OR c`. Both sides
// are checked to be conditions only after the right side has been parsed.
Node *Parser::orExpr()
{
    Depth d(*this);
    Node *l = andExpr();
    while (kw("or")) {
        const int op = pos_++;
        Node *r = andExpr();
        requireBoolean(l);
        requireBoolean(r);
        Node *n = make(Node::Logic, l->first, r->last);
        n->op = op;
        n->name = QStringLiteral("or");
        n->kids = {l, r};
        l = n;
    }
    return l;
}

// AND binds tighter than OR because each of its operands comes from `notExpr`, and `orExpr` calls
// this function for each of its own operands.
Node *Parser::andExpr()
{
    Node *l = notExpr();
    while (kw("and")) {
        const int op = pos_++;
        requireBoolean(l);
        Node *r = notExpr();
        requireBoolean(r);
        Node *n = make(Node::Logic, l->first, r->last);
        n->op = op;
        n->name = QStringLiteral("and");
        n->kids = {l, r};
        l = n;
    }
    return l;
}

// Recurses so that `NOT NOT x` nests two Not nodes; each level counts toward the depth limit.
Node *Parser::notExpr()
{
    Depth d(*this);
    if (kw("not")) {
        const int op = pos_++;
        Node *e = notExpr();
        requireBoolean(e);
        Node *n = make(Node::Not, op, e->last);
        n->op = op;
        n->kids = {e};
        return n;
    }
    return predicate();
}

// An `=` that the tokenizer already hinted as an assignment is not a comparison. The set also
// holds SQL Server's `!<` and `!>`.
bool isComparisonOp(const Token &x)
{
    if (x.type != Type::Operator || x.hint == Token::Hint::Assign)
        return false;
    static const QSet<QString> ops = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                      QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                      QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>")};
    return ops.contains(x.text);
}

// Parses at most one comparison or one BETWEEN, IN, LIKE or IS NULL test around the additive
// expressions. EXISTS must enclose a SELECT directly.
Node *Parser::predicate()
{
    if (kw("exists")) {
        const int first = pos_++;
        expectPunct('(');
        if (!kw("select"))
            syntaxError(pos_);
        Query *q = query();
        expectPunct(')');
        Node *n = make(Node::Exists, first, pos_ - 1);
        n->op = first;
        n->sub = q;
        return n;
    }
    Node *l = additive();
    if (isComparisonOp(cur())) {
        const int op = pos_++;
        requireValue(l);
        Node *r = additive();
        requireValue(r);
        Node *n = make(Node::Cmp, l->first, r->last);
        n->op = op;
        n->name = tok(op).text;
        n->kids = {l, r};
        return n;
    }
    bool neg = false;
    int notTok = -1;
    // NOT is taken here only when BETWEEN, IN or LIKE follows, so a NOT in any other place is left
    // for `notExpr`.
    if (kw("not") && (kw("between", 1) || kw("in", 1) || kw("like", 1))) {
        notTok = pos_++;
        neg = true;
    }
    if (kw("between")) {
        const int op = pos_++;
        requireValue(l);
        Node *lo = additive();
        requireValue(lo);
        expectWord("and");
        Node *hi = additive();
        requireValue(hi);
        Node *n = make(Node::Between, l->first, hi->last);
        n->op = op;
        n->neg = neg;
        n->kids = {l, lo, hi};
        return n;
    }
    // The node's range is first the tested value only; `last` moves to the closing parenthesis
    // once the list or sub-query has been read. A list holds value expressions only.
    if (kw("in")) {
        const int op = pos_++;
        requireValue(l);
        expectPunct('(');
        Node *n = make(Node::In, l->first, l->last);
        n->op = op;
        n->neg = neg;
        n->kids = {l};
        if (kw("select")) {
            n->sub = query();
        } else {
            for (;;) {
                n->kids.push_back(value());
                if (!punct(','))
                    break;
                ++pos_;
            }
        }
        expectPunct(')');
        n->last = pos_ - 1;
        return n;
    }
    if (kw("like")) {
        const int op = pos_++;
        requireValue(l);
        Node *pattern = additive();
        requireValue(pattern);
        Node *n = make(Node::Like, l->first, pattern->last);
        n->op = op;
        n->neg = neg;
        n->kids = {l, pattern};
        if (accept("escape")) {
            Node *e = additive();
            n->kids.push_back(requireValue(e));
            n->last = e->last;
        }
        return n;
    }
    if (neg)
        syntaxError(notTok);
    // The node ends on the NULL token, which is consumed after the node is made; `neg` marks IS
    // NOT NULL.
    if (kw("is")) {
        const int op = pos_++;
        requireValue(l);
        const bool isNot = accept("not");
        if (!kw("null"))
            syntaxError(pos_);
        Node *n = make(Node::IsNull, l->first, pos_);
        ++pos_;
        n->op = op;
        n->neg = isNot;
        n->kids = {l};
        return n;
    }
    return l;
}

// `+`, `-`, `&` and `|` share one level, left-associative: `a - b + c` becomes `(a - b) + c`.
Node *Parser::additive()
{
    Node *l = multiplicative();
    while (cur().type == Type::Operator
           && (cur().isOp("+") || cur().isOp("-") || cur().isOp("&") || cur().isOp("|"))) {
        const int op = pos_++;
        requireValue(l);
        l = binary(l, op, multiplicative());
    }
    return l;
}

Node *Parser::binary(Node *l, int op, Node *r)
{
    requireValue(r);
    Node *n = make(Node::Bin, l->first, r->last);
    n->op = op;
    n->name = tok(op).text;
    n->kids = {l, r};
    return n;
}

// Binds tighter than `additive`, because each of its operands comes from `unary`.
Node *Parser::multiplicative()
{
    Node *l = unary();
    while (cur().isOp("*") || cur().isOp("/") || cur().isOp("%")) {
        const int op = pos_++;
        requireValue(l);
        l = binary(l, op, unary());
    }
    return l;
}

// Prefix signs recurse, so `- -1` nests two Unary nodes around the literal.
Node *Parser::unary()
{
    Depth d(*this);
    if (cur().isOp("-") || cur().isOp("+") || cur().isOp("~")) {
        const int op = pos_++;
        Node *e = unary();
        requireValue(e);
        Node *n = make(Node::Unary, op, e->last);
        n->op = op;
        n->name = tok(op).text;
        n->kids = {e};
        return n;
    }
    return primary();
}

// Functions the server knows, with their least and most arguments.
const QHash<QString, std::pair<int, int>> &builtins()
{
    static const QHash<QString, std::pair<int, int>> f = {
        {QStringLiteral("isnull"), {2, 2}},      {QStringLiteral("getdate"), {0, 0}},
        {QStringLiteral("host_name"), {0, 0}},   {QStringLiteral("dateadd"), {3, 3}},
        {QStringLiteral("datepart"), {2, 2}},    {QStringLiteral("datediff"), {3, 3}},
        {QStringLiteral("datename"), {2, 2}},    {QStringLiteral("year"), {1, 1}},
        {QStringLiteral("month"), {1, 1}},       {QStringLiteral("day"), {1, 1}},
        {QStringLiteral("right"), {2, 2}},       {QStringLiteral("left"), {2, 2}},
        {QStringLiteral("len"), {1, 1}},         {QStringLiteral("charindex"), {2, 3}},
        {QStringLiteral("substring"), {3, 3}},   {QStringLiteral("upper"), {1, 1}},
        {QStringLiteral("lower"), {1, 1}},       {QStringLiteral("ltrim"), {1, 1}},
        {QStringLiteral("rtrim"), {1, 1}},       {QStringLiteral("replace"), {3, 3}},
        {QStringLiteral("count"), {1, 1}},       {QStringLiteral("sum"), {1, 1}},
        {QStringLiteral("avg"), {1, 1}},         {QStringLiteral("min"), {1, 1}},
        {QStringLiteral("max"), {1, 1}},         {QStringLiteral("coalesce"), {2, 64}},
        {QStringLiteral("nullif"), {2, 2}},      {QStringLiteral("abs"), {1, 1}},
        {QStringLiteral("round"), {2, 3}},       {QStringLiteral("ceiling"), {1, 1}},
        {QStringLiteral("floor"), {1, 1}},       {QStringLiteral("stuff"), {4, 4}},
        {QStringLiteral("replicate"), {2, 2}},   {QStringLiteral("space"), {1, 1}},
        {QStringLiteral("char"), {1, 1}},        {QStringLiteral("ascii"), {1, 1}},
        {QStringLiteral("datalength"), {1, 1}},  {QStringLiteral("iif"), {3, 3}},
        {QStringLiteral("scope_identity"), {0, 0}}};
    return f;
}

// These functions take a date-part word such as `dd` as their first argument instead of an
// expression.
bool isDatePartFunction(const QString &name)
{
    return name == QLatin1String("dateadd") || name == QLatin1String("datepart")
        || name == QLatin1String("datediff") || name == QLatin1String("datename");
}

// Unknown names pass unchecked. The message uses the name as written: `LEFT(x)` raises "requires 2
// argument(s)", and `charindex` with four arguments raises "requires 2 to 3 arguments".
void Parser::checkArity(const QString &name, int count, int nameTok)
{
    const auto it = builtins().constFind(name);
    if (it == builtins().constEnd())
        return;
    if (count < it->first || count > it->second) {
        const QString written = tok(nameTok).text;
        if (it->first == it->second)
            raise(174, QStringLiteral("The %1 function requires %2 argument(s).").arg(written).arg(it->first));
        raise(174, QStringLiteral("The %1 function requires %2 to %3 arguments.").arg(written).arg(it->first).arg(it->second));
    }
}

// Reads a type name with an optional `(a[, b])`, where MAX gives `a` = 0. Worked cases: `varchar`
// gives text(30), `varchar(max)` and `text` give text(0), `char(10)` gives text(10), `decimal`
// gives decimal(18,0), and `numeric(10,2)` gives decimal(10,2). All integer sizes map to Int, and
// date, smalldatetime and datetime2 map to DateTime. Any other name raises 243.
SqlType Parser::dataType()
{
    if (cur().type != Type::Identifier)
        syntaxError(pos_);
    const int at = pos_++;
    const QString name = tok(at).text.toLower();
    int a = -1, b = -1;
    if (punct('(')) {
        ++pos_;
        if (cur().type == Type::Number)
            a = cur().text.toInt();
        else if (cur().is("max"))
            a = 0;
        else
            syntaxError(pos_);
        ++pos_;
        if (punct(',')) {
            ++pos_;
            if (cur().type != Type::Number)
                syntaxError(pos_);
            b = cur().text.toInt();
            ++pos_;
        }
        expectPunct(')');
    }
    static const QSet<QString> texts = {QStringLiteral("varchar"), QStringLiteral("char"), QStringLiteral("nvarchar"),
                                        QStringLiteral("nchar"), QStringLiteral("text"), QStringLiteral("ntext")};
    if (texts.contains(name))
        return SqlType::text(a < 0 ? (name.endsWith(QLatin1String("text")) ? 0 : 30) : a);
    if (name == QLatin1String("int") || name == QLatin1String("integer") || name == QLatin1String("bigint")
        || name == QLatin1String("smallint") || name == QLatin1String("tinyint"))
        return SqlType::of(Kind::Int);
    if (name == QLatin1String("bit"))
        return SqlType::of(Kind::Bit);
    if (name == QLatin1String("decimal") || name == QLatin1String("numeric")) {
        const int p = a > 0 ? a : 18;
        const int s = b >= 0 ? b : 0;
        if (p > 38 || s > p)
            raise(2750, QStringLiteral("Column or parameter #0: Specified column precision %1 is greater than the "
                                       "maximum precision of 38.").arg(p));
        return SqlType::decimal(p, s);
    }
    if (name == QLatin1String("money") || name == QLatin1String("smallmoney"))
        return SqlType::of(Kind::Money);
    if (name == QLatin1String("float") || name == QLatin1String("real"))
        return SqlType::of(Kind::Float);
    if (name == QLatin1String("datetime") || name == QLatin1String("smalldatetime") || name == QLatin1String("date")
        || name == QLatin1String("datetime2"))
        return SqlType::of(Kind::DateTime);
    raise(243, QStringLiteral("Type %1 is not a defined system type.").arg(tok(at).text));
}

// Parses the argument list, with `pos_` on `(`. CAST and CONVERT both become Cast nodes with the
// target in `type`; CONVERT's style, if given, is the second kid. For IIF the first argument must
// be a condition. `count(*)` sets `star`, and DISTINCT or ALL is accepted only for the five
// aggregates. `serverFunction` skips the arity check for names that are not plain built-ins.
Node *Parser::call(const QString &name, int nameTok, bool serverFunction)
{
    // pos_ is at '('
    const int open = pos_++;
    Node *n = make(Node::Call, nameTok, open);
    n->op = nameTok;
    n->name = name;
    if (name == QLatin1String("cast")) {
        n->k = Node::Cast;
        n->kids.push_back(value());
        expectWord("as");
        n->type = dataType();
    } else if (name == QLatin1String("convert")) {
        n->k = Node::Cast;
        n->type = dataType();
        expectPunct(',');
        n->kids.push_back(value());
        if (punct(',')) {
            ++pos_;
            n->kids.push_back(value());
        }
    } else if (isDatePartFunction(name)) {
        if (!(cur().type == Type::Identifier || cur().type == Type::String))
            syntaxError(pos_);
        // The date part becomes a Word node holding the lower-cased word; a quoted part such as
        // `'dd'` is accepted as well.
        Node *w = make(Node::Word, pos_, pos_);
        w->name = (cur().type == Type::String ? cur().value : cur().text).toLower();
        ++pos_;
        n->kids.push_back(w);
        while (punct(',')) {
            ++pos_;
            n->kids.push_back(value());
        }
        checkArity(name, int(n->kids.size()), nameTok);
    } else if (name == QLatin1String("iif")) {
        n->kids.push_back(condition());
        expectPunct(',');
        n->kids.push_back(value());
        expectPunct(',');
        n->kids.push_back(value());
    } else if (!punct(')')) {
        const bool aggregate = name == QLatin1String("count") || name == QLatin1String("sum")
            || name == QLatin1String("avg") || name == QLatin1String("min") || name == QLatin1String("max");
        if (aggregate && cur().isOp("*") && name == QLatin1String("count")) {
            n->star = true;
            ++pos_;
        } else {
            if (aggregate && (kw("distinct") || kw("all")))
                n->distinct = tok(pos_++).is("distinct");
            for (;;) {
                n->kids.push_back(value());
                if (!punct(','))
                    break;
                ++pos_;
            }
        }
        if (!serverFunction)
            checkArity(name, n->star ? 1 : int(n->kids.size()), nameTok);
    } else if (!serverFunction) {
        checkArity(name, 0, nameTok);
    }
    expectPunct(')');
    n->last = pos_ - 1;
    return n;
}

// Kids are laid out as the operand (or null), then WHEN/THEN pairs, then ELSE (or null), so their
// count is always even. `CASE x WHEN 1 THEN 'a' ELSE 'b' END` gives [x, 1, 'a', 'b']; the searched
// form `CASE WHEN c THEN 'a' END` gives [null, c, 'a', null].
Node *Parser::caseExpr()
{
    const int first = pos_++;
    Node *n = make(Node::Case, first, first);
    n->op = first;
    Node *operand = nullptr;
    if (!kw("when"))
        operand = value();
    n->searched = operand == nullptr;
    n->kids.push_back(operand);   // kids: operand (or null), then when/then pairs, then else (or null)
    if (!kw("when"))
        syntaxError(pos_);
    while (accept("when")) {
        // In the simple form each WHEN is a value compared with the operand; in the searched form
        // it must be a condition.
        n->kids.push_back(operand ? value() : condition());
        expectWord("then");
        n->kids.push_back(value());
    }
    Node *otherwise = nullptr;
    if (accept("else"))
        otherwise = value();
    n->kids.push_back(otherwise);
    expectWord("end");
    n->last = pos_ - 1;
    return n;
}

// Literal types come from the token's text. A string of n characters is text(max(1, n)), so `''`
// is text(1). A number with an exponent is Float. `12.50` is decimal(4,2): four digits, two after
// the point. An integer above 2147483647, or one too long for a 64-bit value, is decimal(digits,
// 0), so `3000000000` is decimal(10,0).
Node *Parser::primary()
{
    const Token &x = cur();
    const int at = pos_;
    switch (x.type) {
    case Type::String: {
        ++pos_;
        Node *n = make(Node::Lit, at, at);
        n->type = SqlType::text(std::max<int>(1, int(x.value.size())));
        return n;
    }
    case Type::Number: {
        ++pos_;
        Node *n = make(Node::Lit, at, at);
        if (x.text.contains(QLatin1Char('e')) || x.text.contains(QLatin1Char('E'))) {
            n->type = SqlType::of(Kind::Float);
        } else if (x.text.contains(QLatin1Char('.'))) {
            const QString digits = QString(x.text).remove(QLatin1Char('.'));
            const int scale = int(x.text.size() - x.text.indexOf(QLatin1Char('.')) - 1);
            n->type = SqlType::decimal(std::max<int>(int(digits.size()), 1), scale);
        } else {
            bool ok = false;
            const qlonglong v = x.text.toLongLong(&ok);
            n->type = ok && v <= 2147483647LL ? SqlType::of(Kind::Int) : SqlType::decimal(int(x.text.size()), 0);
        }
        return n;
    }
    case Type::Parameter:
        ++pos_;
        return make(Node::Param, at, at);
    case Type::Punct:
        if (x.isPunct('(')) {
            ++pos_;
            if (kw("select")) {
                Query *q = query();
                expectPunct(')');
                Node *n = make(Node::Sub, at, pos_ - 1);
                n->sub = q;
                return n;
            }
            Node *e = orExpr();
            expectPunct(')');
            Node *n = make(Node::Paren, at, pos_ - 1);
            n->kids = {e};
            return n;
        }
        syntaxError(at);
    case Type::Identifier: {
        const QString w = x.text.toLower();
        if (w == QLatin1String("null")) {
            ++pos_;
            Node *n = make(Node::Lit, at, at);
            n->nullLiteral = true;
            return n;
        }
        if (w == QLatin1String("case"))
            return caseExpr();
        if (w == QLatin1String("current_timestamp")) {
            ++pos_;
            Node *n = make(Node::Call, at, at);
            n->op = at;
            n->name = w;
            return n;
        }
        // Only `@@rowcount` and `@@identity` are known; any other `@@name` raises 137 as an
        // undeclared variable.
        if (w.startsWith(QLatin1String("@@"))) {
            ++pos_;
            if (w != QLatin1String("@@rowcount") && w != QLatin1String("@@identity"))
                raise(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(x.text));
            Node *n = make(Node::Global, at, at);
            n->name = w;
            return n;
        }
        // LEFT and RIGHT are reserved for joins, so they count as functions only when `(` follows
        // directly.
        if ((w == QLatin1String("left") || w == QLatin1String("right")) && punct('(', 1)) {
            ++pos_;
            return call(w, at, false);
        }
        if (isReservedWord(w))
            syntaxError(at);
        break;
    }
    case Type::Bracketed:
    case Type::Quoted:
        break;
    default:
        syntaxError(at);
    }

    // A name of one to four parts (db..x, db.dbo.x, alias.column), or a function call.
    QStringList parts;
    QList<int> partToks;
    for (;;) {
        if (!isName(cur()))
            syntaxError(pos_);
        parts << cur().value;
        partToks << pos_;
        ++pos_;
        if (!punct('.'))
            break;
        ++pos_;
        while (punct('.')) {   // db..name
            parts << QString();
            partToks << pos_ - 1;
            ++pos_;
        }
        if (parts.size() >= 4)
            syntaxError(pos_);
    }
    if (punct('(')) {
        const QString name = parts.last().toLower();
        // A call counts as built-in only when it has one part, is listed in `builtins`, and was
        // written as a plain identifier; so `[len](x)` and `dbo.len(x)` pass here unchecked and
        // are judged later in `callType`.
        const bool builtin = parts.size() == 1 && builtins().contains(name) && tok(at).type == Type::Identifier;
        Node *n = call(name, at, !builtin);
        n->first = at;
        n->op = partToks.last();
        n->qual = parts.size() > 1 ? parts.first() : QString();
        return n;
    }
    // The last part is the column and the part before it is the qualifier: `dbo.t.col` gives
    // qualifier `t`. An empty column or qualifier, as in `db..col`, is a syntax error.
    Node *n = make(Node::Col, at, pos_ - 1);
    n->op = partToks.last();
    n->name = parts.last();
    if (parts.size() >= 2)
        n->qual = parts.at(parts.size() - 2);
    if (n->name.isEmpty() || (parts.size() >= 2 && n->qual.isEmpty()))
        syntaxError(pos_ - 1);
    return n;
}


// --- Queries and statements ---------------------------------------------------------------------------

Query *Parser::query()
{
    Depth d(*this);
    Query *q = makeQuery();
    queryTerm(q);
    while (kw("union") || kw("except") || kw("intersect")) {
        ++pos_;
        accept("all");
        queryTerm(q);
    }
    if (kw("order") && kw("by", 1)) {
        pos_ += 2;
        q->orderBy = orderBy();
    }
    return q;
}

void Parser::queryTerm(Query *q)
{
    if (punct('(')) {
        ++pos_;
        Query *inner = query();
        expectPunct(')');
        for (Core *c : inner->cores)
            q->cores.push_back(c);
        return;
    }
    q->cores.push_back(core());
}

// ASC and DESC are skipped; only the expressions are kept for the walk.
std::vector<Node *> Parser::orderBy()
{
    std::vector<Node *> out;
    for (;;) {
        out.push_back(value());
        if (kw("asc") || kw("desc"))
            ++pos_;
        if (!punct(','))
            break;
        ++pos_;
    }
    return out;
}

// Reads the clauses in SQL Server's fixed order. DISTINCT and ALL are skipped. TOP takes a
// parenthesised value or a bare number or parameter, and PERCENT is accepted without being kept.
// WITH TIES and SELECT … INTO raise 102.
Core *Parser::core()
{
    if (!kw("select"))
        syntaxError(pos_);
    Core *c = makeCore();
    c->first = pos_++;
    if (kw("all") || kw("distinct"))
        ++pos_;
    if (kw("top")) {
        ++pos_;
        if (punct('(')) {
            const int open = pos_++;
            Node *e = value();
            expectPunct(')');
            c->top = make(Node::Paren, open, pos_ - 1);
            c->top->kids = {e};
        } else if (cur().type == Type::Number || cur().type == Type::Parameter) {
            c->top = primary();
        } else {
            syntaxError(pos_);
        }
        accept("percent");
        if (kw("with") && kw("ties", 1))
            raise(102, QStringLiteral("TOP … WITH TIES is not supported"));
    }
    for (;;) {
        item(c);
        if (!punct(','))
            break;
        ++pos_;
    }
    if (kw("into"))
        raise(102, QStringLiteral("SELECT … INTO is not supported"));
    if (accept("from"))
        sources(c->from, c->ons);
    if (accept("where"))
        c->where = condition();
    if (kw("group") && kw("by", 1)) {
        pos_ += 2;
        for (;;) {
            c->groupBy.push_back(value());
            if (!punct(','))
                break;
            ++pos_;
        }
    }
    if (accept("having"))
        c->having = condition();
    return c;
}

// After AS a name or a string must follow; without AS the alias is optional and an empty result
// means none. The token's value is returned, so brackets and quotes are already removed. `at`,
// when given, receives the alias token's index.
QString Parser::alias(int *at)
{
    if (accept("as")) {
        if (!(isName(cur()) || cur().type == Type::String))
            syntaxError(pos_);
    } else if (!(isName(cur()) || cur().type == Type::String)) {
        return QString();
    }
    if (at)
        *at = pos_;
    return tok(pos_++).value;
}

// The `alias = expr` form is tested before any expression is parsed, because `value()` would
// otherwise read `alias = expr` as a comparison and refuse it as a value. The alias may be a name
// or a string.
void Parser::item(Core *c)
{
    Item it;
    if (cur().isOp("*")) {
        it.star = true;
        ++pos_;
        c->items.push_back(it);
        return;
    }
    if (isName(cur()) && punct('.', 1) && tok(pos_ + 2).isOp("*")) {
        it.star = true;
        it.starQual = cur().value;
        pos_ += 3;
        c->items.push_back(it);
        return;
    }
    // alias = expression
    if ((isName(cur()) || cur().type == Type::String) && tok(pos_ + 1).isOp("=")) {
        it.aliasTok = pos_;
        it.alias = cur().value;
        it.eqTok = pos_ + 1;
        pos_ += 2;
        it.expr = value();
        c->items.push_back(it);
        return;
    }
    it.expr = value();
    int at = -1;
    it.alias = alias(&at);
    it.aliasTok = at;
    c->items.push_back(it);
}

void Parser::sources(std::vector<Source> &out, std::vector<Node *> &ons)
{
    for (;;) {
        joined(out, ons);
        if (!punct(','))
            break;
        ++pos_;
    }
}

// A `(` that does not open a SELECT starts a nested join group whose sources are flattened into
// `out`. Every join except CROSS JOIN needs an ON condition, which is added to `ons`.
void Parser::joined(std::vector<Source> &out, std::vector<Node *> &ons)
{
    if (punct('(') && !kw("select", 1)) {
        ++pos_;
        joined(out, ons);
        expectPunct(')');
    } else {
        out.push_back(source());
    }
    for (;;) {
        bool cross = false;
        if (kw("join")) {
            ++pos_;
        } else if (kw("inner") && kw("join", 1)) {
            pos_ += 2;
        } else if ((kw("left") || kw("right") || kw("full")) && (kw("join", 1) || (kw("outer", 1) && kw("join", 2)))) {
            pos_ += kw("outer", 1) ? 3 : 2;
        } else if (kw("cross") && kw("join", 1)) {
            pos_ += 2;
            cross = true;
        } else {
            return;
        }
        if (punct('(') && !kw("select", 1)) {
            ++pos_;
            joined(out, ons);
            expectPunct(')');
        } else {
            out.push_back(source());
        }
        if (!cross) {
            expectWord("on");
            ons.push_back(condition());
        }
    }
}

// Looks ahead without moving: only a parenthesised, comma-separated list of known lock hints
// counts. `(nolock)` and `(nolock, rowlock)` pass; a list with any other word does not, so the
// parenthesis is left to whatever follows.
bool Parser::atHints() const
{
    if (!punct('('))
        return false;
    int i = pos_ + 1;
    static const QSet<QString> words = {
        QStringLiteral("nolock"), QStringLiteral("readuncommitted"), QStringLiteral("readcommitted"),
        QStringLiteral("rowlock"), QStringLiteral("updlock"), QStringLiteral("holdlock"), QStringLiteral("readpast"),
        QStringLiteral("tablock"), QStringLiteral("tablockx"), QStringLiteral("paglock"), QStringLiteral("xlock"),
        QStringLiteral("nowait"), QStringLiteral("serializable"), QStringLiteral("repeatableread")};
    for (;;) {
        if (tok(i).type != Type::Identifier || !words.contains(tok(i).text.toLower()))
            return false;
        ++i;
        if (tok(i).isPunct(')'))
            return true;
        if (!tok(i).isPunct(','))
            return false;
        ++i;
    }
}

// Skips the hints without keeping them; `atHints` has already checked the list, so the loop stops
// on its `)`.
void Parser::hints()
{
    // pos_ at '(' of a hint list that atHints() accepted
    while (!punct(')'))
        ++pos_;
    ++pos_;
}

// A derived table must have an alias. A named table must be written with one or three parts; with
// three parts the middle one must be `dbo` or empty, as in `db..t`. Lock hints may come before or
// after the alias, with or without WITH.
Source Parser::source()
{
    Source s;
    s.first = pos_;
    if (punct('(')) {
        ++pos_;
        if (!kw("select"))
            syntaxError(pos_);
        s.sub = query();
        expectPunct(')');
        s.alias = alias();
        if (s.alias.isEmpty())
            syntaxError(pos_);
        s.last = pos_ - 1;
        return s;
    }
    QStringList parts;
    for (;;) {
        if (!isName(cur()))
            syntaxError(pos_);
        parts << cur().value;
        ++pos_;
        if (!punct('.'))
            break;
        ++pos_;
        while (punct('.')) {
            parts << QString();
            ++pos_;
        }
        if (parts.size() >= 4)
            raise(102, QStringLiteral("Four-part name starting '%1' is not supported").arg(parts.first()));
    }
    // A two-part name such as `dbo.t` raises 208, so a bare table or the `db.dbo.t` form is
    // needed.
    if (parts.size() == 2)
        raise(208, QStringLiteral("Invalid object name '%1'.").arg(parts.join(QLatin1Char('.'))));
    s.object = parts.last();
    if (parts.size() == 3)
        s.database = parts.first();
    if (parts.size() == 3 && parts.at(1).compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0 && !parts.at(1).isEmpty())
        raise(208, QStringLiteral("Invalid object name '%1'.").arg(parts.join(QLatin1Char('.'))));
    if (kw("with") && punct('(', 1)) {
        ++pos_;
        if (!atHints())
            syntaxError(pos_);
        hints();
    } else if (atHints()) {
        hints();
    }
    s.alias = alias();
    if (kw("with") && punct('(', 1)) {
        ++pos_;
        if (!atHints())
            syntaxError(pos_);
        hints();
    } else if (atHints()) {
        hints();
    }
    s.last = pos_ - 1;
    return s;
}

// Parses exactly one statement, and any token left over is a syntax error. The INSERT and UPDATE
// targets may not have an alias. A DELETE target may have one, but `DELETE FROM t a FROM …` is
// refused.
Statement Parser::statement()
{
    Statement st;
    if (kw("select") || punct('(')) {
        st.k = Statement::Select;
        st.query = query();
    } else if (accept("insert")) {
        st.k = Statement::Insert;
        accept("into");
        st.target = source();
        if (!st.target.alias.isEmpty())
            syntaxError(st.target.last);
        if (punct('(')) {
            ++pos_;
            for (;;) {
                if (!isName(cur()))
                    syntaxError(pos_);
                st.insertColumns.push_back({cur().value, pos_});
                ++pos_;
                if (!punct(','))
                    break;
                ++pos_;
            }
            expectPunct(')');
        }
        if (accept("values")) {
            for (;;) {
                expectPunct('(');
                std::vector<Node *> row;
                for (;;) {
                    if (kw("default"))
                        raise(102, QStringLiteral("DEFAULT in VALUES is not supported"));
                    row.push_back(value());
                    if (!punct(','))
                        break;
                    ++pos_;
                }
                expectPunct(')');
                st.rows.push_back(row);
                if (!punct(','))
                    break;
                ++pos_;
            }
        } else if (kw("select") || punct('(')) {
            st.query = query();
        } else {
            syntaxError(pos_);
        }
    } else if (accept("update")) {
        st.k = Statement::Update;
        if (kw("top"))
            raise(102, QStringLiteral("UPDATE TOP is not supported"));
        st.target = source();
        if (!st.target.alias.isEmpty())
            syntaxError(st.target.last);
        expectWord("set");
        // Each target column may be qualified (`t.col`); only the last two parts are kept. The `=`
        // must be an operator token.
        for (;;) {
            Assignment a;
            if (!isName(cur()))
                syntaxError(pos_);
            QStringList parts;
            for (;;) {
                if (!isName(cur()))
                    syntaxError(pos_);
                parts << cur().value;
                a.colTok = pos_++;
                if (!punct('.'))
                    break;
                ++pos_;
            }
            a.column = parts.last();
            if (parts.size() > 1)
                a.qual = parts.at(parts.size() - 2);
            if (!cur().isOp("="))
                syntaxError(pos_);
            a.eq = pos_++;
            a.value = value();
            st.sets.push_back(a);
            if (!punct(','))
                break;
            ++pos_;
        }
        if (accept("from"))
            sources(st.from, st.ons);
        if (accept("where"))
            st.where = condition();
    } else if (accept("delete")) {
        st.k = Statement::Delete;
        if (kw("top"))
            raise(102, QStringLiteral("DELETE TOP is not supported"));
        accept("from");
        st.target = source();
        if (!st.target.alias.isEmpty() && kw("from", 0))
            syntaxError(st.target.last);
        if (accept("from"))
            sources(st.from, st.ons);
        if (accept("where"))
            st.where = condition();
    } else {
        syntaxError(pos_);
    }
    if (!atEnd())
        syntaxError(pos_);
    return st;
}

// --- Names, types and the edits they ask for ----------------------------------------------------------

struct Scope {
    // Chains to the enclosing query's scope so a correlated sub-query can name outer columns;
    // lookups search the innermost scope first.
    std::vector<Source *> sources;
    const Scope *outer = nullptr;
};

// Tokens written by the walk have `spaceBefore` set, so they stay apart from their neighbours when
// printed; the value equals the text.
Token wordToken(const QString &text, Type type = Type::Identifier)
{
    Token t;
    t.type = type;
    t.text = text;
    t.value = text;
    t.spaceBefore = true;
    return t;
}

Token punctToken(char c)
{
    return wordToken(QString(QLatin1Char(c)), Type::Punct);
}

Token numberToken(const QString &text)
{
    return wordToken(text, Type::Number);
}

// Records edits keyed by the index of an original token: tokens to put before or after it, a
// replacement list, removal, and a new hint. Nothing changes until `apply`. Because `wrap`
// prepends, a wrap recorded later at the same first token lands outside an earlier one.
class Walker {
public:
    Walker(const QList<Token> &tokens, const Catalog &catalog) : t_(tokens), catalog_(catalog) {}

    void statement(Statement &st);
    QList<Token> apply() const;

private:
    // Edits
    void wrap(const Node *n, const QString &function, const QList<Token> &extra = {})
    {
        // The two prepends run in reverse, so the result reads `function (` followed by any
        // earlier insertions.
        before_[n->first].prepend(punctToken('('));
        before_[n->first].prepend(wordToken(function));
        QList<Token> &a = after_[n->last];
        for (const Token &x : extra) {
            a.append(punctToken(','));
            a.append(x);
        }
        a.append(punctToken(')'));
    }
    // f(left, right[, extra]) in place of `left op right`.
    void wrapBinary(const Node *n, const QString &function, const QList<Token> &extra = {})
    {
        wrap(n, function, extra);
        // The operator's token becomes a comma: `a / b` is written `tsql_div ( a , b )`.
        replace_[n->op] = {punctToken(',')};
    }
    void replaceToken(int i, const QList<Token> &with) { replace_[i] = with; }
    // True when any token in the range carries an edit; `core` uses it to decide whether a column
    // needs its written text as a name.
    bool edited(int first, int last) const
    {
        for (int k = first; k <= last; ++k)
            if (before_.contains(k) || after_.contains(k) || replace_.contains(k) || removed_.contains(k))
                return true;
        return false;
    }
    void hint(int i, Token::Hint h) { hints_[i] = h; }

    void query(Query *q, const Scope *outer, bool topLevel, const std::vector<const Column *> *into = nullptr);
    void core(Core *c, const Scope *outer, bool topLevel, const std::vector<const Column *> *into);
    void resolveSources(std::vector<Source> &sources, const Scope *outer);
    void resolveSource(Source &s, const Scope *outer);
    SqlType expr(Node *n, const Scope &scope);
    SqlType column(Node *n, const Scope &scope);
    SqlType callType(Node *n, const Scope &scope);
    void compareTypes(Node *a, const SqlType &ta, Node *b, const SqlType &tb);
    void toNumber(Node *n, const SqlType &target);
    void toDateTime(Node *n);
    void into(Node *n, const SqlType &valueType, const Column &column, const QString &table);
    SqlType arithmetic(Node *n, SqlType l, SqlType r);
    QString tableLabel(const Source &s) const
    {
        return s.database.isEmpty() ? s.object : s.database + QStringLiteral(".dbo.") + s.object;
    }
    // Compares names case-insensitively; returns null both when the source's columns are unknown
    // and when no column matches.
    const Column *findColumn(const Source &s, const QString &name) const
    {
        if (!s.columns)
            return nullptr;
        for (const Column &c : *s.columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    // An alias hides the table's name: after `FROM t AS x`, the qualifier `t` does not match this
    // source.
    bool matches(const Source &s, const QString &qual) const
    {
        if (!s.alias.isEmpty())
            return s.alias.compare(qual, Qt::CaseInsensitive) == 0;
        return s.object.compare(qual, Qt::CaseInsensitive) == 0;
    }
    QString text(int i) const { return t_.at(i).type == Type::String ? t_.at(i).value : t_.at(i).text; }

    const QList<Token> &t_;
    const Catalog &catalog_;
    QHash<int, QList<Token>> before_, after_, replace_;
    QSet<int> removed_;
    QHash<int, Token::Hint> hints_;
    QString intoTable_;                         // INSERT … SELECT: the table written to
};

// For each original token: its `before_` tokens, then the token itself, its replacement or
// nothing, then its `after_` tokens. A removed token still emits its before and after tokens. A
// replacement's first token takes the original's spacing.
QList<Token> Walker::apply() const
{
    QList<Token> out;
    out.reserve(t_.size() + before_.size() * 2 + after_.size());
    for (int i = 0; i < t_.size(); ++i) {
        out += before_.value(i);
        if (removed_.contains(i)) {
        } else if (replace_.contains(i)) {
            QList<Token> r = replace_.value(i);
            if (!r.isEmpty())
                r.first().spaceBefore = t_.at(i).spaceBefore;
            out += r;
        } else {
            Token x = t_.at(i);
            x.hint = hints_.value(i, x.hint);
            out += x;
        }
        out += after_.value(i);
    }
    return out;
}

// A derived table's query is walked first, with the enclosing scope (not the sibling sources), and
// its columns are taken from its first core's items by alias or column name; an unnamed expression
// gives an empty name, and any `*` leaves the columns unknown. A named table is looked up in the
// catalogue.
void Walker::resolveSource(Source &s, const Scope *outer)
{
    if (s.sub) {
        query(s.sub, outer, false);
        // The derived table's columns: its first query's items, by alias or column name.
        std::vector<Column> cols;
        bool known = true;
        for (const Item &it : s.sub->cores.front()->items) {
            if (it.star) {
                known = false;
                break;
            }
            QString name = it.alias;
            if (name.isEmpty() && it.expr->k == Node::Col)
                name = it.expr->name;
            cols.push_back(Column{name, it.expr->type});
        }
        if (known)
            s.columns = QList<Column>(cols.begin(), cols.end());
        return;
    }
    if (!s.database.isEmpty()) {
        if (!catalog_.hasDatabase(s.database))
            raise(911, QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.")
                           .arg(s.database));
        s.sqliteName = catalog_.objectName(s.database, s.object);
        if (s.sqliteName.isEmpty())
            raise(208, QStringLiteral("Invalid object name '%1..%2'.").arg(s.database, s.object));
    } else {
        // Without a database, the SQLite name is simply the lower-cased object name.
        s.sqliteName = s.object.toLower();
    }
    s.columns = catalog_.columns(s.sqliteName);
    // A table without columns is an error only when the catalogue can look up columns; otherwise
    // its columns are left unknown and the walk continues.
    if (!s.columns && catalog_.hasColumnLookup())
        raise(208, QStringLiteral("Invalid object name '%1'.")
                       .arg(s.database.isEmpty() ? s.object : s.database + QStringLiteral("..") + s.object));
}

void Walker::resolveSources(std::vector<Source> &sources, const Scope *outer)
{
    for (Source &s : sources)
        resolveSource(s, outer);
}

// A qualified name is bound by the first source in any scope, inner to outer, whose alias or name
// matches: an unknown column list gives an unknown type, a missing column raises 207, and no match
// at all raises 4104. An unqualified name is searched one scope at a time: two sources holding it
// raise 209 (e.g. `id` in `FROM a, b` when both have `id`). When nothing is found and some
// source's columns are unknown, the type is unknown and outer scopes are not searched.
SqlType Walker::column(Node *n, const Scope &scope)
{
    const QString shown = n->qual.isEmpty() ? n->name : n->qual + QLatin1Char('.') + n->name;
    if (!n->qual.isEmpty()) {
        for (const Scope *s = &scope; s; s = s->outer) {
            for (const Source *src : s->sources) {
                if (!matches(*src, n->qual))
                    continue;
                if (!src->columns)
                    return SqlType();
                if (const Column *c = findColumn(*src, n->name))
                    return c->type;
                raise(207, QStringLiteral("Invalid column name '%1'.").arg(n->name));
            }
        }
        raise(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(shown));
    }
    for (const Scope *s = &scope; s; s = s->outer) {
        const Column *found = nullptr;
        bool unknown = false;
        for (const Source *src : s->sources) {
            if (!src->columns) {
                unknown = true;
                continue;
            }
            if (const Column *c = findColumn(*src, n->name)) {
                if (found)
                    raise(209, QStringLiteral("Ambiguous column name '%1'.").arg(n->name));
                found = c;
            }
        }
        if (found)
            return found->type;
        if (unknown)
            return SqlType();
    }
    raise(207, QStringLiteral("Invalid column name '%1'.").arg(n->name));
}

// The token hint for a column's name, so later stages know whether it holds text, a number or a
// date.
Token::Hint hintOf(const SqlType &t)
{
    if (t.isText())
        return Token::Hint::Text;
    if (t.isNumber())
        return Token::Hint::Number;
    if (t.isDateTime())
        return Token::Hint::Date;
    return Token::Hint::None;
}

// True for a quoted string literal only; NULL is a Lit node too, but has no string token.
bool isStringLiteral(const Node *n, const QList<Token> &t)
{
    return n->k == Node::Lit && !n->nullLiteral && t.at(n->first).type == Type::String;
}

// The kind a numeric operation or comparison converts to, by SQL Server's precedence.
SqlType higher(const SqlType &a, const SqlType &b)
{
    auto rank = [](Kind k) {
        switch (k) {
        case Kind::DateTime: return 6;
        case Kind::Float: return 5;
        case Kind::Money: return 4;
        case Kind::Decimal: return 3;
        case Kind::Int: return 2;
        case Kind::Bit: return 1;
        default: return 0;
        }
    };
    return rank(a.kind) >= rank(b.kind) ? a : b;
}

// A string literal is converted now, so a bad value raises its error at translation and the token
// becomes a number. Any other value is wrapped as `tsql_tonum(v, kind, precision, scale)` and
// converted row by row. Either way the node takes the target type.
void Walker::toNumber(Node *n, const SqlType &target)
{
    const SqlType to = target;
    if (isStringLiteral(n, t_)) {
        const QString v = t_.at(n->first).value;
        QString out;
        const ConversionResult r = convertTextToNumber(v, to, &out);
        if (r.number != 0)
            raise(r.number, r.message);
        replaceToken(n->first, {numberToken(out)});
        n->type = to;
        return;
    }
    wrap(n, QStringLiteral("tsql_tonum"),
         {Token::string(kindName(to)), numberToken(QString::number(to.precision)), numberToken(QString::number(to.scale))});
    n->type = to;
}

// A string literal is converted now and replaced by the stored text; anything else is wrapped in
// `tsql_todatetime` to convert when it runs.
void Walker::toDateTime(Node *n)
{
    if (isStringLiteral(n, t_)) {
        QString stored;
        const ConversionResult r = convertTextToDateTime(t_.at(n->first).value, &stored);
        if (r.number != 0)
            raise(r.number, r.message);
        replaceToken(n->first, {Token::string(stored)});
    } else {
        wrap(n, QStringLiteral("tsql_todatetime"));
    }
    n->type = SqlType::of(Kind::DateTime);
}

// A NULL literal on either side needs nothing. A date-time side makes a literal, a parameter or a
// text on the other side convert to a date-time. A number side makes a string literal, or a text,
// convert to the number's type; a Bit side converts nothing. Example: with `qty` an int, `qty =
// '5'` has `'5'` replaced by the number.
void Walker::compareTypes(Node *a, const SqlType &ta, Node *b, const SqlType &tb)
{
    if (a->nullLiteral || b->nullLiteral)
        return;
    if (ta.isDateTime() && !tb.isDateTime()) {
        if (isStringLiteral(b, t_) || b->k == Node::Param || tb.isText())
            toDateTime(b);
    } else if (tb.isDateTime() && !ta.isDateTime()) {
        if (isStringLiteral(a, t_) || a->k == Node::Param || ta.isText())
            toDateTime(a);
    } else if (ta.isNumber() && isStringLiteral(b, t_) && ta.kind != Kind::Bit) {
        toNumber(b, ta);
    } else if (tb.isNumber() && isStringLiteral(a, t_) && tb.kind != Kind::Bit) {
        toNumber(a, tb);
    } else if (ta.isText() && tb.isNumber() && tb.kind != Kind::Bit) {
        toNumber(a, tb);   // a text meets a number: the text converts, row by row
    } else if (tb.isText() && ta.isNumber() && ta.kind != Kind::Bit) {
        toNumber(b, ta);
    }
}

// Result type of + - * / % between two known numbers; records the exact decimal operation when
// the result is money or decimal.
SqlType Walker::arithmetic(Node *n, SqlType l, SqlType r)
{
    const QString &op = n->name;
    SqlType res = higher(l, r);
    // Bit op Bit computes as Int.
    if (res.kind == Kind::Bit)
        res = SqlType::of(Kind::Int);
    if (res.kind == Kind::Decimal) {
        const int s1 = l.isExactDecimal() ? l.scale : 0, s2 = r.isExactDecimal() ? r.scale : 0;
        const int p1 = l.isExactDecimal() ? l.precision : 10, p2 = r.isExactDecimal() ? r.precision : 10;
        int scale = std::max(s1, s2);
        if (op == QLatin1String("*"))
            scale = s1 + s2;
        else if (op == QLatin1String("/"))
            scale = std::max(6, s1 + p2 + 1);
        scale = std::min(scale, 12);
        res = SqlType::decimal(std::min(38, std::max(p1, p2) + 1 + scale), scale);
    }
    if (res.isExactDecimal()) {
        const QString scale = QString::number(res.scale);
        if (op == QLatin1String("+"))
            wrapBinary(n, QStringLiteral("tsql_decadd"), {numberToken(scale)});
        else if (op == QLatin1String("-"))
            wrapBinary(n, QStringLiteral("tsql_decsub"), {numberToken(scale)});
        else if (op == QLatin1String("*"))
            wrapBinary(n, QStringLiteral("tsql_decmul"), {numberToken(scale)});
        else if (op == QLatin1String("/"))
            wrapBinary(n, QStringLiteral("tsql_decdiv"), {numberToken(scale)});
        else if (op == QLatin1String("%"))
            wrapBinary(n, QStringLiteral("tsql_mod"));
        return res;
    }
    // Other numeric results: `/` and `%` are always routed through runtime functions, and Int `+`,
    // `-` and `*` through their integer forms; Float and Money `+`, `-` and `*` stay as written.
    if (op == QLatin1String("/"))
        wrapBinary(n, QStringLiteral("tsql_div"));
    else if (op == QLatin1String("%"))
        wrapBinary(n, QStringLiteral("tsql_mod"));
    else if (res.kind == Kind::Int && (op == QLatin1String("+") || op == QLatin1String("-") || op == QLatin1String("*")))
        wrapBinary(n, op == QLatin1String("+") ? QStringLiteral("tsql_intadd")
                      : op == QLatin1String("-") ? QStringLiteral("tsql_intsub") : QStringLiteral("tsql_intmul"));
    return res;
}

// Types the tree bottom-up and stores each result in `n->type`. An unknown SqlType stands for a
// type known only when the statement runs, such as a parameter. Kids are walked before their
// parent's edits are recorded, so their types are final when the parent decides.
SqlType Walker::expr(Node *n, const Scope &scope)
{
    SqlType type;
    switch (n->k) {
    case Node::Lit:
    case Node::Word:
        type = n->type;
        break;
    case Node::Param:
        break;
    case Node::Global:
        type = SqlType::of(Kind::Int);
        // `@@rowcount` and `@@identity` are replaced in place by calls with no arguments.
        replaceToken(n->first, {wordToken(n->name == QLatin1String("@@rowcount") ? QStringLiteral("tsql_rowcount")
                                                                                  : QStringLiteral("scope_identity")),
                                punctToken('('), punctToken(')')});
        break;
    case Node::Col:
        type = column(n, scope);
        if (const Token::Hint h = hintOf(type); h != Token::Hint::None)
            hint(n->op, h);
        break;
    case Node::Paren:
        type = expr(n->kids.at(0), scope);
        break;
    case Node::Unary: {
        Node *e = n->kids.at(0);
        type = expr(e, scope);
        // A sign before a string literal turns the literal into an Int, so `-'5'` is typed Int.
        if (isStringLiteral(e, t_))
            toNumber(e, SqlType::of(Kind::Int)), type = SqlType::of(Kind::Int);
        break;
    }
    case Node::Bin: {
        Node *l = n->kids.at(0), *r = n->kids.at(1);
        SqlType lt = expr(l, scope), rt = expr(r, scope);
        const QString &op = n->name;
        // `&` and `|` are typed Int with no conversion of their operands.
        if (op == QLatin1String("&") || op == QLatin1String("|")) {
            type = SqlType::of(Kind::Int);
            break;
        }
        // Any date-time side makes the result a date-time; a string literal on the other side
        // becomes a Float, the number of days.
        if (lt.isDateTime() || rt.isDateTime()) {
            // date-time ± days: the rewriter writes DATEADD
            if (lt.isDateTime() && isStringLiteral(r, t_))
                toNumber(r, SqlType::of(Kind::Float));
            if (rt.isDateTime() && isStringLiteral(l, t_))
                toNumber(l, SqlType::of(Kind::Float));
            type = SqlType::of(Kind::DateTime);
            break;
        }
        // Two texts joined: `'ab' + 'cd'` is text(4). A max length (0) on either side gives max,
        // and the sum is capped at 8000.
        if (op == QLatin1String("+") && lt.isText() && rt.isText()) {
            hint(n->op, Token::Hint::Concat);
            type = SqlType::text(lt.length == 0 || rt.length == 0 ? 0 : std::min(8000, lt.length + rt.length));
            break;
        }
        if (op == QLatin1String("+") && ((lt.isText() && isStringLiteral(l, t_) && !rt.known())
                                         || (rt.isText() && isStringLiteral(r, t_) && !lt.known()))) {
            type = SqlType::text(0);   // a text and an unknown: joined or added when it runs
            break;
        }
        // For `-`, `*`, `/` and `%`, or when a number takes part, each text or string literal
        // converts to the other side's number type, or to Int when that side is not a number.
        // Example: `'5' - '2'` converts both to Int and is written `tsql_intsub(5, 2)`.
        if (lt.isNumber() || rt.isNumber() || op != QLatin1String("+")) {
            // A text meets a number: the text converts to the number's type.
            if (lt.isText() || isStringLiteral(l, t_))
                toNumber(l, rt.isNumber() ? rt : SqlType::of(Kind::Int)), lt = l->type;
            if (rt.isText() || isStringLiteral(r, t_))
                toNumber(r, lt.isNumber() ? lt : SqlType::of(Kind::Int)), rt = r->type;
            if (op == QLatin1String("+"))
                hint(n->op, Token::Hint::Add);
            if (lt.isNumber() && rt.isNumber()) {
                type = arithmetic(n, lt, rt);
            } else {
                // One side's type is known only when it runs (a parameter, a column of a table
                // made later): division still checks for zero.
                if (op == QLatin1String("/"))
                    wrapBinary(n, QStringLiteral("tsql_div"));
                else if (op == QLatin1String("%"))
                    wrapBinary(n, QStringLiteral("tsql_mod"));
            }
        }
        break;
    }
    // The two sides are typed first, then `compareTypes` may convert one of them to the other's
    // type.
    case Node::Cmp: {
        Node *a = n->kids.at(0), *b = n->kids.at(1);
        const SqlType ta = expr(a, scope), tb = expr(b, scope);
        compareTypes(a, ta, b, tb);
        break;
    }
    case Node::Between: {
        Node *a = n->kids.at(0);
        const SqlType ta = expr(a, scope);
        // Both bounds are compared with the tested value, so each can convert on its own.
        for (int k = 1; k < 3; ++k) {
            Node *b = n->kids.at(k);
            const SqlType tb = expr(b, scope);
            compareTypes(a, ta, b, tb);
        }
        break;
    }
    case Node::In: {
        Node *a = n->kids.at(0);
        const SqlType ta = expr(a, scope);
        // Every list item is compared with the tested value; a sub-query is walked in the current
        // scope as its outer scope.
        for (size_t k = 1; k < n->kids.size(); ++k) {
            Node *b = n->kids.at(k);
            const SqlType tb = expr(b, scope);
            compareTypes(a, ta, b, tb);
        }
        if (n->sub)
            query(n->sub, &scope, false);
        break;
    }
    case Node::Like:
    case Node::IsNull:
    case Node::Logic:
    case Node::Not:
        for (Node *k : n->kids)
            expr(k, scope);
        break;
    case Node::Exists:
        query(n->sub, &scope, false);
        break;
    case Node::Sub:
        query(n->sub, &scope, false);
        // A scalar sub-query takes its single item's type; several items, or `*`, leave the type
        // unknown.
        if (n->sub->cores.front()->items.size() == 1 && !n->sub->cores.front()->items.front().star)
            type = n->sub->cores.front()->items.front().expr->type;
        break;
    // The type is that of the first THEN branch with a known type that is not a NULL literal, and
    // otherwise the ELSE branch's. The loop steps over WHEN/THEN pairs, using the even kid layout
    // described in `caseExpr`.
    case Node::Case: {
        const size_t count = n->kids.size();
        if (n->kids.front())
            expr(n->kids.front(), scope);
        for (size_t k = 1; k + 1 < count; k += 2) {
            expr(n->kids.at(k), scope);
            const SqlType branch = expr(n->kids.at(k + 1), scope);
            if (!type.known() && !n->kids.at(k + 1)->nullLiteral)
                type = branch;
        }
        if (Node *e = n->kids.back()) {
            const SqlType branch = expr(e, scope);
            if (!type.known())
                type = branch;
        }
        break;
    }
    case Node::Cast: {
        Node *v = n->kids.at(0);
        const SqlType vt = expr(v, scope);
        for (size_t k = 1; k < n->kids.size(); ++k)
            expr(n->kids.at(k), scope);
        type = n->type;
        // A string literal cast to a date or a number is checked now, so a bad value fails at
        // translation; the literal itself is left as written.
        if (type.isDateTime() && isStringLiteral(v, t_)) {
            QString stored;
            const ConversionResult r = convertTextToDateTime(t_.at(v->first).value, &stored);
            if (r.number != 0)
                raise(r.number, r.message);
        } else if (type.isNumber() && isStringLiteral(v, t_)) {
            QString out;
            const ConversionResult r = convertTextToNumber(t_.at(v->first).value, type, &out);
            if (r.number != 0)
                raise(r.number, r.message);
        }
        Q_UNUSED(vt);
        break;
    }
    case Node::Call:
        type = callType(n, scope);
        break;
    }
    n->type = type;
    return type;
}

// Arguments are typed first. A name not among the built-ins must be a function the catalogue
// knows, and its result is unknown; otherwise 195 is raised. A built-in written with a qualifier,
// such as `dbo.len(x)`, also raises 195.
SqlType Walker::callType(Node *n, const Scope &scope)
{
    const QString &f = n->name;
    std::vector<SqlType> a;
    for (Node *k : n->kids)
        a.push_back(expr(k, scope));
    auto arg = [&](size_t i) { return i < a.size() ? a.at(i) : SqlType(); };
    if (!builtins().contains(f) && f != QLatin1String("current_timestamp")) {
        if (!catalog_.isFunction(f))
            raise(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(t_.at(n->op).text));
        return SqlType();
    }
    if (!n->qual.isEmpty())
        raise(195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(t_.at(n->op).text));
    if (f == QLatin1String("current_timestamp")) {
        // CURRENT_TIMESTAMP is written as `getdate()`.
        replaceToken(n->first, {wordToken(QStringLiteral("getdate")), punctToken('('), punctToken(')')});
        return SqlType::of(Kind::DateTime);
    }
    if (f == QLatin1String("getdate"))
        return SqlType::of(Kind::DateTime);
    if (f == QLatin1String("dateadd"))
        return SqlType::of(Kind::DateTime);
    if (f == QLatin1String("host_name"))
        return SqlType::text(128);
    if (f == QLatin1String("isnull") || f == QLatin1String("nullif")) {
        // The first argument's type; the second converts to it: isnull(DcrDate, '') is a date-time.
        Node *second = n->kids.at(1);
        // A text or string second argument converts to a date-time when the first argument is a
        // date-time; a string literal converts to a non-Bit number type. The result is always the
        // first argument's type.
        if (arg(0).isDateTime() && !second->nullLiteral && !arg(1).isDateTime()
            && (isStringLiteral(second, t_) || arg(1).isText()))
            toDateTime(second);
        else if (arg(0).isNumber() && arg(0).kind != Kind::Bit && isStringLiteral(second, t_))
            toNumber(second, arg(0));
        return arg(0);
    }
    if (f == QLatin1String("coalesce")) {
        // The first argument with a known type that is not a NULL literal gives the result; with
        // none, the result is unknown.
        for (size_t i = 0; i < a.size(); ++i)
            if (a.at(i).known() && !n->kids.at(i)->nullLiteral)
                return a.at(i);
        return SqlType();
    }
    if (f == QLatin1String("iif"))
        return arg(1).known() ? arg(1) : arg(2);
    if (f == QLatin1String("datepart") || f == QLatin1String("datediff") || f == QLatin1String("year")
        || f == QLatin1String("month") || f == QLatin1String("day") || f == QLatin1String("len")
        || f == QLatin1String("charindex") || f == QLatin1String("ascii") || f == QLatin1String("datalength")
        || f == QLatin1String("count"))
        return SqlType::of(Kind::Int);
    if (f == QLatin1String("scope_identity"))
        return SqlType::decimal(38, 0);
    if (f == QLatin1String("sum")) {
        const SqlType t = arg(0);
        // A SUM over exact decimals, without DISTINCT, is renamed `tsql_decsum`, and the scale is
        // appended as a second argument: `sum(x)` with x decimal(9,2) becomes `tsql_decsum(x, 2)`.
        // A decimal sum widens to precision 38 with the same scale.
        if (t.isExactDecimal() && !n->distinct) {
            replaceToken(n->op, {wordToken(QStringLiteral("tsql_decsum"))});
            after_[n->kids.back()->last].append(punctToken(','));
            after_[n->kids.back()->last].append(numberToken(QString::number(t.scale)));
        }
        if (t.kind == Kind::Decimal)
            return SqlType::decimal(38, t.scale);
        if (t.kind == Kind::Bit)
            return SqlType::of(Kind::Int);
        return t;
    }
    if (f == QLatin1String("avg")) {
        const SqlType t = arg(0);
        // The average of Int or Bit values is wrapped in `tsql_intavg` and stays Int; a decimal
        // average keeps at least scale 6.
        if (t.kind == Kind::Int || t.kind == Kind::Bit) {
            wrap(n, QStringLiteral("tsql_intavg"));
            return SqlType::of(Kind::Int);
        }
        if (t.kind == Kind::Decimal)
            return SqlType::decimal(38, std::max(6, t.scale));
        return t;
    }
    if (f == QLatin1String("min") || f == QLatin1String("max") || f == QLatin1String("abs"))
        return arg(0);
    if (f == QLatin1String("round") || f == QLatin1String("ceiling") || f == QLatin1String("floor")) {
        SqlType t = arg(0);
        // A string literal argument becomes Float. CEILING and FLOOR of a decimal drop the scale
        // to 0; ROUND keeps it.
        if (isStringLiteral(n->kids.at(0), t_))
            toNumber(n->kids.at(0), SqlType::of(Kind::Float)), t = SqlType::of(Kind::Float);
        if (t.kind == Kind::Decimal && f != QLatin1String("round"))
            t = SqlType::decimal(t.precision, 0);
        return t;
    }
    // The text functions
    if (f == QLatin1String("space") || f == QLatin1String("replicate") || f == QLatin1String("stuff")
        || f == QLatin1String("replace") || f == QLatin1String("datename"))
        return SqlType::text(0);
    if (f == QLatin1String("char"))
        return SqlType::text(1);
    // These keep their first argument's text type when it is text, so `upper(name)` with name
    // varchar(20) stays text(20); otherwise text(0).
    if (f == QLatin1String("left") || f == QLatin1String("right") || f == QLatin1String("substring")
        || f == QLatin1String("upper") || f == QLatin1String("lower") || f == QLatin1String("ltrim")
        || f == QLatin1String("rtrim"))
        return arg(0).isText() ? arg(0) : SqlType::text(0);
    return SqlType();
}

// A value written to a column: converted to the column's type as SQL Server converts it.
void Walker::into(Node *n, const SqlType &vt, const Column &column, const QString &table)
{
    const SqlType &ct = column.type;
    if (n->nullLiteral || !ct.known())
        return;
    if (ct.isDateTime()) {
        if (!vt.isDateTime())
            toDateTime(n);
        return;
    }
    if (ct.isText()) {
        if (ct.length <= 0)
            return;
        if (isStringLiteral(n, t_)) {
            const QString v = t_.at(n->first).value;
            if (v.size() > ct.length) {
                if (v.mid(ct.length).trimmed().isEmpty()) {
                    replaceToken(n->first, {Token::string(v.left(ct.length))});
                    return;
                }
                raise(2628, QStringLiteral("String or binary data would be truncated in table '%1', column '%2'. "
                                           "Truncated value: '%3'.").arg(table, column.name, v.left(ct.length)));
            }
            return;
        }
        if (vt.isText() && vt.length > 0 && vt.length <= ct.length)
            return;
        if (vt.isNumber() || vt.isDateTime())
            return;
        wrap(n, QStringLiteral("tsql_varchar"), {numberToken(QString::number(ct.length)), Token::string(table),
                                                 Token::string(column.name)});
        return;
    }
    // A number column converts string literals now. A value of the same kind is left alone when,
    // for decimals, both its scale and its digits before the point fit: decimal(5,2) into
    // decimal(6,2) passes, decimal(7,2) into decimal(6,2) is wrapped. An Int literal is left alone
    // unless the column is Bit. Everything else is wrapped in `tsql_tonum`.
    if (ct.isNumber()) {
        if (isStringLiteral(n, t_)) {
            toNumber(n, ct);
            return;
        }
        if (vt.kind == ct.kind
            && (ct.kind != Kind::Decimal
                || (vt.scale <= ct.scale && vt.precision - vt.scale <= ct.precision - ct.scale)))
            return;
        if (n->k == Node::Lit && vt.kind == Kind::Int && ct.kind != Kind::Bit)
            return;
        wrap(n, QStringLiteral("tsql_tonum"), {Token::string(kindName(ct)), numberToken(QString::number(ct.precision)),
                                               numberToken(QString::number(ct.scale))});
    }
}

// Sources are resolved before anything names them; then TOP, the ON conditions, the items, WHERE,
// GROUP BY and HAVING are walked, in that order, in one scope over this core's sources. A `q.*`
// item must match one of those sources. `intoColumns` maps item i to the column that INSERT …
// SELECT writes it to.
void Walker::core(Core *c, const Scope *outer, bool topLevel, const std::vector<const Column *> *intoColumns)
{
    resolveSources(c->from, outer);
    Scope scope;
    scope.outer = outer;
    for (Source &s : c->from)
        scope.sources.push_back(&s);
    if (c->top)
        expr(c->top, scope);
    for (Node *on : c->ons)
        expr(on, scope);
    for (size_t i = 0; i < c->items.size(); ++i) {
        Item &it = c->items.at(i);
        if (it.star) {
            if (!it.starQual.isEmpty()) {
                bool found = false;
                for (const Source *s : scope.sources)
                    found |= matches(*s, it.starQual);
                if (!found)
                    raise(4104, QStringLiteral("The multi-part identifier \"%1\" could not be bound.").arg(it.starQual));
            }
            continue;
        }
        const SqlType t = expr(it.expr, scope);
        if (it.eqTok >= 0) {
            // alias = expression: written as expression AS alias
            removed_.insert(it.aliasTok);
            removed_.insert(it.eqTok);
            Token a = wordToken(QLatin1Char('[') + QString(it.alias).replace(QLatin1Char(']'), QLatin1String("]]"))
                                    + QLatin1Char(']'),
                                Type::Bracketed);
            a.value = it.alias;
            after_[it.expr->last].append(wordToken(QStringLiteral("AS")));
            after_[it.expr->last].append(a);
        }
        if (intoColumns && i < intoColumns->size() && intoColumns->at(i))
            into(it.expr, t, *intoColumns->at(i), intoTable_);
        else if (topLevel && t.isExactDecimal() && it.expr->k != Node::Col)
            wrap(it.expr, QStringLiteral("tsql_decout"), {numberToken(QString::number(t.scale))});
        // An expression without a name keeps the name of its text as written, not of the
        // runtime functions written into it.
        if (topLevel && it.alias.isEmpty() && it.expr->k != Node::Col && edited(it.expr->first, it.expr->last)) {
            QString name;
            for (int k = it.expr->first; k <= it.expr->last; ++k) {
                if (k > it.expr->first && t_.at(k).spaceBefore)
                    name += QLatin1Char(' ');
                name += t_.at(k).text;
            }
            Token a = wordToken(QLatin1Char('[') + name.replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']'),
                                Type::Bracketed);
            after_[it.expr->last].append(wordToken(QStringLiteral("AS")));
            after_[it.expr->last].append(a);
        }
    }
    if (c->where)
        expr(c->where, scope);
    for (Node *g : c->groupBy)
        expr(g, scope);
    if (c->having)
        expr(c->having, scope);
}

// Each core is walked with the same outer scope. ORDER BY is walked in the first core's scope only
// for a single-core query. Unqualified names that match a select-list alias and literal positions
// are skipped, and in a compound query every ORDER BY term is skipped.
void Walker::query(Query *q, const Scope *outer, bool topLevel, const std::vector<const Column *> *intoColumns)
{
    for (Core *c : q->cores)
        core(c, outer, topLevel, intoColumns);
    if (q->orderBy.empty())
        return;
    // ORDER BY names the select list's aliases, or the first query's columns.
    Core *first = q->cores.front();
    Scope scope;
    scope.outer = outer;
    for (Source &s : first->from)
        scope.sources.push_back(&s);
    for (Node *o : q->orderBy) {
        if (o->k == Node::Col && o->qual.isEmpty()) {
            bool alias = false;
            for (const Item &it : first->items)
                alias |= !it.star && it.alias.compare(o->name, Qt::CaseInsensitive) == 0;
            if (alias || q->cores.size() > 1)
                continue;
        }
        if (o->k == Node::Lit)
            continue;
        if (q->cores.size() > 1)
            continue;
        expr(o, scope);
    }
}

// SELECT is walked at the top level. INSERT resolves its target and pairs each value with a
// column, then lets `into` convert it. UPDATE and DELETE type their conditions and assignments in
// a scope holding the target and the FROM sources.
void Walker::statement(Statement &st)
{
    switch (st.k) {
    case Statement::Select:
        query(st.query, nullptr, true);
        return;
    case Statement::Insert: {
        resolveSource(st.target, nullptr);
        std::vector<const Column *> cols;
        const QString table = tableLabel(st.target);
        if (!st.insertColumns.empty()) {
            // With a column list, each listed name must exist when the target's columns are known
            // (207); an unknown column list leaves null entries, so those values are not
            // converted.
            for (const auto &[name, at] : st.insertColumns) {
                const Column *c = findColumn(st.target, name);
                if (!c && st.target.columns)
                    raise(207, QStringLiteral("Invalid column name '%1'.").arg(name));
                cols.push_back(c);
            }
        } else if (st.target.columns) {
            // Without a column list the values go to the columns in order (an identity column
            // has no value): when the counts differ, the store refuses the statement itself.
            for (const Column &c : *st.target.columns)
                cols.push_back(&c);
            const size_t values = !st.rows.empty() ? st.rows.front().size()
                : st.query ? st.query->cores.front()->items.size() : 0;
            // When the number of values differs from the number of columns, the list is cleared so
            // no value is converted against the wrong column.
            if (values != cols.size())
                cols.clear();
        }
        Scope empty;
        for (auto &row : st.rows) {
            // Each VALUES row must match the column list: fewer values raise 109, more values
            // raise 110.
            if (!st.insertColumns.empty() && row.size() != st.insertColumns.size())
                raise(row.size() < st.insertColumns.size() ? 109 : 110,
                      row.size() < st.insertColumns.size()
                          ? QStringLiteral("There are more columns in the INSERT statement than values specified in "
                                           "the VALUES clause. The number of values in the VALUES clause must match "
                                           "the number of columns specified in the INSERT statement.")
                          : QStringLiteral("There are fewer columns in the INSERT statement than values specified in "
                                           "the VALUES clause. The number of values in the VALUES clause must match "
                                           "the number of columns specified in the INSERT statement."));
            for (size_t i = 0; i < row.size(); ++i) {
                // Rows are typed in an empty scope, since no table is in scope inside VALUES.
                const SqlType vt = expr(row.at(i), empty);
                if (i < cols.size() && cols.at(i))
                    into(row.at(i), vt, *cols.at(i), table);
            }
        }
        if (st.query) {
            // Set before the walk so that `into` can name the table in its errors and wraps.
            intoTable_ = table;
            query(st.query, nullptr, false, &cols);
        }
        return;
    }
    case Statement::Update:
    case Statement::Delete: {
        resolveSources(st.from, nullptr);
        Scope scope;
        Source *target = nullptr;
        // With a FROM clause and a target written without a database, the target is the first FROM
        // source whose alias or name equals the written target: in `UPDATE x SET … FROM t x`, the
        // target is `t`. Otherwise the target is resolved on its own and put first in the scope.
        if (!st.from.empty() && st.target.database.isEmpty()) {
            for (Source &s : st.from)
                if (matches(s, st.target.object) && !target)
                    target = &s;
        }
        if (!target) {
            resolveSource(st.target, nullptr);
            target = &st.target;
            scope.sources.push_back(target);
        }
        for (Source &s : st.from)
            scope.sources.push_back(&s);
        for (Node *on : st.ons)
            expr(on, scope);
        const QString table = tableLabel(*target);
        for (Assignment &a : st.sets) {
            // The `=` of each assignment is hinted so that later stages do not take it for a
            // comparison.
            hint(a.eq, Token::Hint::Assign);
            const SqlType vt = expr(a.value, scope);
            // The qualifier must name the target's alias or its table name; otherwise 4104 is
            // raised.
            if (!a.qual.isEmpty() && !matches(*target, a.qual)
                && target->object.compare(a.qual, Qt::CaseInsensitive) != 0)
                raise(4104, QStringLiteral("The multi-part identifier \"%1.%2\" could not be bound.").arg(a.qual, a.column));
            // With unknown target columns an assignment cannot be checked or converted, so the
            // loop moves on.
            if (!target->columns)
                continue;
            const Column *c = findColumn(*target, a.column);
            if (!c)
                raise(207, QStringLiteral("Invalid column name '%1'.").arg(a.column));
            into(a.value, vt, *c, table);
        }
        if (st.where)
            expr(st.where, scope);
        return;
    }
    }
}

} // namespace

// The parser is a local that owns the tree, so it stays alive until the walk and `apply` are done.
// Any error raised on the way is thrown to the caller.
QList<Token> checkStatement(const QList<Token> &tokens, const Catalog &catalog)
{
    Parser parser(tokens);
    Statement st = parser.statement();
    Walker walker(tokens, catalog);
    walker.statement(st);
    return walker.apply();
}

// Finds where each statement of a batch begins when statements are not separated by semicolons,
// returning the index of each one's first token. Only keywords outside parentheses count. A `;`
// outside parentheses ends the current statement, and the next token starts a new one.
QList<int> statementStarts(const QList<Token> &t)
{
    QList<int> starts;
    int depth = 0;
    int begin = -1;            // first token of the current statement
    bool insertHasBody = false;
    auto startsWith = [&](const char *w) { return begin >= 0 && t.at(begin).is(w); };
    for (int i = 0; i < t.size(); ++i) {
        const Token &x = t.at(i);
        if (x.isPunct(';') && depth == 0) {
            begin = -1;
            continue;
        }
        if (begin < 0) {
            begin = i;
            insertHasBody = false;
            starts << i;
            // A statement may itself begin with `(`, so the depth must count it as well.
            if (x.isPunct('('))
                ++depth;
            continue;
        }
        if (x.isPunct('(')) {
            ++depth;
            continue;
        }
        if (x.isPunct(')')) {
            --depth;
            continue;
        }
        if (depth != 0 || x.type != Type::Identifier)
            continue;
        // `i` is past `begin`, which is at least 0, so the previous token always exists.
        const Token &prev = t.at(i - 1);
        bool next = false;
        if (x.is("insert") || x.is("update") || x.is("delete") || x.is("exec") || x.is("execute") || x.is("commit")
            || x.is("rollback") || (x.is("begin") && i + 1 < t.size() && (t.at(i + 1).is("tran") || t.at(i + 1).is("transaction")))) {
            // INSERT, UPDATE, DELETE, EXEC, COMMIT, ROLLBACK and BEGIN TRAN start a new statement,
            // except UPDATE or DELETE after ON, as in a foreign key's `ON DELETE`.
            next = !(x.is("delete") && prev.is("on")) && !(x.is("update") && prev.is("on"));
        } else if (x.is("select")) {
            // A SELECT after a set operator, after ALL or after `(` continues the current query.
            const bool continues = prev.is("union") || prev.is("all") || prev.is("except") || prev.is("intersect")
                || prev.isPunct('(');
            if (startsWith("insert"))
                next = insertHasBody && !continues;
            else
                next = !continues && !startsWith("begin");
            // Inside an INSERT, the first SELECT is its body and a later one starts anew: `INSERT
            // INTO t SELECT 1 SELECT 2` begins statements at INSERT and at the second SELECT.
            // After BEGIN TRAN, a SELECT never starts a new statement.
            if (startsWith("insert") && !insertHasBody && !continues) {
                insertHasBody = true;
                continue;
            }
        } else if (x.is("values") && startsWith("insert")) {
            // After VALUES the INSERT already has its body, so the next SELECT at this level
            // starts a new statement.
            insertHasBody = true;
        }
        if (next) {
            begin = i;
            insertHasBody = false;
            starts << i;
        }
    }
    return starts;
}

} // namespace server::tsql
