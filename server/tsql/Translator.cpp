/*
 * Turns a T-SQL statement, or a batch of them, into a Translation: SQL text for SQLite with its
 * parameter count and whether it returns rows, or, for transaction commands and procedure calls, a
 * description without SQL. translate splits a batch and renumbers each statement's parameters;
 * translateOne takes each statement through a fixed order: refusal of SQLite spellings,
 * checkStatement, name resolution, flat rewrites, nesting into Nodes, the Rewriter and write. The
 * Rewriter works from the innermost parentheses out, so each Node's VType, the kind of value it
 * yields, is known when its own level decides between concatenation, addition, date arithmetic,
 * reading text as a date-time and COLLATE TSQL. Every refusal throws TranslateError at once, so
 * the first fault found ends the translation.
 */
#include "server/tsql/Translator.h"

#include "server/tsql/Parser.h"
#include "server/tsql/Tokenizer.h"

#include <QHash>

#include <QSet>

#include <vector>

// The statement is tokenized, three-part names are resolved and the statement-level rewrites
// (DELETE without FROM, UPDATE alias … FROM) are done on the flat token list; then the tokens are
// nested by parentheses and each parenthesis level is rewritten on its own: function calls,
// TOP, `+` chains and LIKE ranges.

namespace server::tsql {

namespace {

using Type = Token::Type;

// The message is thrown as it stands, with no character position added.
[[noreturn]] void fail(const QString &message)
{
    throw TranslateError(message);
}

const QSet<QString> &keywords()
{
    // Built once on first use; the words are lower-case and are matched against lower-cased token
    // text. NULL and END are in the set, but isSeparator and isOperand treat them as values.
    static const QSet<QString> words = [] {
        QSet<QString> s;
        for (const char *w : {"select", "from", "where", "and", "or", "not", "in", "exists", "values", "as", "on",
                              "join", "inner", "outer", "cross", "full", "left", "right", "into", "set", "update",
                              "delete", "insert", "case", "when", "then", "else", "end", "between", "like", "is",
                              "null", "union", "all", "distinct", "top", "order", "by", "group", "having", "with",
                              "over", "partition", "asc", "desc", "escape", "any", "some", "exec", "execute",
                              "default", "percent", "ties", "collate", "except", "intersect", "declare", "if",
                              "begin", "create", "drop", "alter", "truncate", "print", "while", "return", "merge",
                              "grant", "revoke", "use", "table", "procedure", "primary", "key", "references",
                              "apply", "pivot", "unpivot", "output", "goto", "fetch", "offset", "limit", "cursor",
                              "open", "close", "deallocate", "commit", "rollback", "transaction", "tran", "save",
                              "raiserror", "throw", "waitfor", "break", "continue", "distributed", "dbcc",
                              "backup", "restore", "kill", "checkpoint", "bulk", "go", "readtext", "writetext",
                              "updatetext", "setuser", "shutdown", "reconfigure", "identity_insert", "else"})
            s.insert(QString::fromLatin1(w));
        return s;
    }();
    return words;
}

bool isKeyword(const Token &t)
{
    // Only plain identifiers are keywords, so a bracketed [select] can still serve as a name.
    return t.type == Type::Identifier && keywords().contains(t.text.toLower());
}

// SQLite spellings the station must never send: code that runs here must also run on the server.
void refuseSqliteOnly(const QList<Token> &tokens)
{
    for (int i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens.at(i);
        // The first Invalid token's message is thrown, so the earliest foreign word in the
        // statement is the one reported.
        if (t.type == Type::Invalid)
            fail(t.value);
        const bool call = i + 1 < tokens.size() && tokens.at(i + 1).isPunct('(');
        // After AS, date, time or datetime names a type, as in CAST(x AS time(3)), and not the
        // SQLite function of that name.
        const bool afterAs = i > 0 && tokens.at(i - 1).is("as");
        if (t.type == Type::Operator) {
            if (t.text == QLatin1String("||"))
                fail(QStringLiteral("'||' is SQLite syntax; concatenate with +"));
            if (t.text == QLatin1String("==") || t.text == QLatin1String("<<") || t.text == QLatin1String(">>"))
                fail(QStringLiteral("Operator '%1' is SQLite syntax").arg(t.text));
            if (t.text == QLatin1String("^") || t.text == QLatin1String("!"))
                fail(QStringLiteral("Operator '%1' is not supported").arg(t.text));
            continue;
        }
        if (t.type != Type::Identifier)
            continue;
        const QString w = t.text.toLower();
        static const QSet<QString> always = {
            QStringLiteral("limit"), QStringLiteral("offset"), QStringLiteral("ifnull"), QStringLiteral("strftime"),
            QStringLiteral("julianday"), QStringLiteral("substr"), QStringLiteral("instr"), QStringLiteral("printf"),
            QStringLiteral("group_concat"), QStringLiteral("typeof"), QStringLiteral("glob"), QStringLiteral("pragma"),
            QStringLiteral("attach"), QStringLiteral("detach"), QStringLiteral("autoincrement"),
            QStringLiteral("returning"), QStringLiteral("regexp"), QStringLiteral("notnull"),
            QStringLiteral("vacuum"), QStringLiteral("unixepoch"), QStringLiteral("randomblob"),
            QStringLiteral("zeroblob"), QStringLiteral("total_changes"), QStringLiteral("last_insert_rowid")};
        if (always.contains(w))
            fail(QStringLiteral("'%1' is SQLite syntax, not T-SQL").arg(t.text));
        if ((w == QLatin1String("datetime") || w == QLatin1String("date") || w == QLatin1String("time")) && call
            && !afterAs)
            fail(QStringLiteral("'%1(' is a SQLite function, not T-SQL").arg(t.text));
        // ISNULL without '(' is the postfix test "x ISNULL", not T-SQL's two-argument function.
        if (w == QLatin1String("isnull") && !call)
            fail(QStringLiteral("Postfix 'ISNULL' is SQLite syntax; write IS NULL"));
        if (w == QLatin1String("insert") && i + 1 < tokens.size() && tokens.at(i + 1).is("or"))
            fail(QStringLiteral("'INSERT OR …' is SQLite syntax"));
        if (w == QLatin1String("replace") && i + 1 < tokens.size() && tokens.at(i + 1).is("into"))
            fail(QStringLiteral("'REPLACE INTO' is SQLite syntax"));
        if (w == QLatin1String("declare"))
            fail(QStringLiteral("'DECLARE' is not supported"));
        for (const char *kw : {"apply", "pivot", "unpivot", "merge", "cursor", "fetch", "waitfor", "raiserror",
                               "throw", "goto", "output"}) {
            if (w == QLatin1String(kw))
                fail(QStringLiteral("'%1' is not supported").arg(t.text.toUpper()));
        }
    }
}

// --- Three-part names ---------------------------------------------------------------------------------

bool isNamePart(const Token &t)
{
    // Quoted names and keywords are not accepted as parts of a dotted name.
    return (t.type == Type::Identifier && !isKeyword(t)) || t.type == Type::Bracketed;
}

// Length of a three-part name starting at i (db..x or db.schema.x), or 0.
int threePartLength(const QList<Token> &t, int i)
{
    // "Lab..tbExam" is 4 tokens and needs the first dot to touch the database name;
    // "Lab.dbo.tbExam" is 5. A two-part alias.column gives 0 and is left alone.
    const int n = int(t.size());
    if (i + 3 < n && isNamePart(t.at(i)) && t.at(i + 1).isPunct('.') && t.at(i + 2).isPunct('.')
        && isNamePart(t.at(i + 3)) && !t.at(i + 1).spaceBefore)
        return 4;
    if (i + 4 < n && isNamePart(t.at(i)) && t.at(i + 1).isPunct('.') && isNamePart(t.at(i + 2))
        && t.at(i + 3).isPunct('.') && isNamePart(t.at(i + 4)))
        return 5;
    return 0;
}

void resolveNames(QList<Token> &t, const Catalog &catalog)
{
    for (int i = 0; i < t.size(); ++i) {
        // A token right after a '.' is the middle or end of a name already handled, so it never
        // starts one.
        if (i > 0 && t.at(i - 1).isPunct('.'))
            continue;
        const int len = threePartLength(t, i);
        if (len == 0) {
            // dbo.fn_x( : a server function named with its owner only.
            if (i + 3 < t.size() && t.at(i).is("dbo") && t.at(i + 1).isPunct('.') && isNamePart(t.at(i + 2))
                && t.at(i + 3).isPunct('(')) {
                if (!catalog.isFunction(t.at(i + 2).value))
                    fail(QStringLiteral("Unknown function 'dbo.%1'").arg(t.at(i + 2).value));
                // The three tokens "dbo . name" become one lower-case identifier; the '(' that
                // follows stays where it is.
                Token r = t.at(i + 2);
                r.type = Type::Identifier;
                r.text = r.value.toLower();
                r.spaceBefore = t.at(i).spaceBefore;
                t.erase(t.begin() + i, t.begin() + i + 3);
                t.insert(i, r);
            }
            continue;
        }
        // A dot right after a three-part name would make it four-part, which is refused.
        if (i + len < t.size() && t.at(i + len).isPunct('.'))
            fail(QStringLiteral("Four-part name starting '%1' is not supported").arg(t.at(i).value));
        const QString db = t.at(i).value;
        const QString object = t.at(i + len - 1).value;
        if (!catalog.hasDatabase(db))
            fail(QStringLiteral("Unknown database '%1'").arg(db));
        // After INTO, "db..t (" opens the table's column list, not a function call.
        const bool call = i + len < t.size() && t.at(i + len).isPunct('(') && !(i > 0 && t.at(i - 1).is("into"));
        Token r;
        if (call) {
            if (!catalog.isFunction(object))
                fail(QStringLiteral("Unknown function '%1..%2'").arg(db, object));
            r.type = Type::Identifier;
            r.text = object.toLower();
            r.value = r.text;
        } else {
            // Both parts are lower-cased for the catalogue; an empty result means no such object
            // and gives the UnknownObject error.
            const QString name = catalog.objectName(db.toLower(), object.toLower());
            if (name.isEmpty())
                throw TranslateError(QStringLiteral("Invalid object name '%1..%2'.").arg(db, object),
                                     TranslateError::UnknownObject);
            // A Raw token carries the local name as written, which may hold dots; later steps take
            // its last dotted part as the table's own name.
            r = Token::raw(name);
        }
        r.position = t.at(i).position;
        r.spaceBefore = t.at(i).spaceBefore;
        // A view read across databases has another name here; when FROM or JOIN gives it no alias,
        // its own name becomes one, so that `LaboratoryExams.Code` still finds it.
        Token alias;
        if (!call && r.text.section(QLatin1Char('.'), -1) != object.toLower() && i > 0
            && (t.at(i - 1).is("from") || t.at(i - 1).is("join"))) {
            // Example: "FROM Lab..LaboratoryExams WHERE" is followed by a keyword, so it is not
            // aliased and the local name is followed by the token LaboratoryExams.
            const bool aliased = i + len < t.size() && (isNamePart(t.at(i + len)) || t.at(i + len).is("as"));
            if (!aliased)
                alias = t.at(i + len - 1);
        }
        // The len tokens of the dotted name collapse into one, with the alias, if any, inserted
        // after it behind a blank.
        t.erase(t.begin() + i, t.begin() + i + len);
        t.insert(i, r);
        if (alias.isName()) {
            alias.spaceBefore = true;
            t.insert(i + 1, alias);
        }
    }
}

// --- Statement-level rewrites on the flat tokens -------------------------------------------------------

// Index of the first token at parenthesis depth 0 that is the keyword `word`, from `from`.
int findTop(const QList<Token> &t, const char *word, int from = 0)
{
    int depth = 0;
    // Parentheses are counted so that a FROM or WHERE inside a subquery is never found; -1 means
    // absent.
    for (int i = from; i < t.size(); ++i) {
        if (t.at(i).isPunct('('))
            ++depth;
        else if (t.at(i).isPunct(')'))
            --depth;
        else if (depth == 0 && t.at(i).is(word))
            return i;
    }
    return -1;
}

bool sameName(const Token &a, const Token &b)
{
    // Compares bare names, without brackets or quotes and ignoring case, so [A] matches a.
    return a.isName() && b.isName() && a.value.compare(b.value, Qt::CaseInsensitive) == 0;
}

// Drops `alias.` before column names in t[from, to).
void dropQualifier(QList<Token> &t, const Token &alias, int from, int to)
{
    for (int i = from; i + 2 < to && i + 2 < t.size(); ++i) {
        // The alias must not itself follow a '.', so only a leading qualifier is removed.
        if (sameName(t.at(i), alias) && t.at(i + 1).isPunct('.') && (i == 0 || !t.at(i - 1).isPunct('.'))) {
            const bool space = t.at(i).spaceBefore;
            // The qualifier's spacing passes to the column, so "SET a.x" becomes "SET x", and `to`
            // shrinks by the two removed tokens so the range still ends at the same place.
            t.erase(t.begin() + i, t.begin() + i + 2);
            t[i].spaceBefore = space;
            to -= 2;
        }
    }
}

Token punctToken(char c)
{
    Token t;
    t.type = Type::Punct;
    t.text = QString(QLatin1Char(c));
    t.value = t.text;
    return t;
}

// UPDATE a SET … FROM <table> a WHERE …  and  DELETE a FROM <table> a WHERE …
// become  UPDATE <table> SET … WHERE …  /  DELETE FROM <table> WHERE … with `a.` dropped.
void rewriteAliasedWrite(QList<Token> &t, bool isUpdate)
{
    const int fromAt = findTop(t, "from", isUpdate ? 0 : 2);
    if (fromAt < 0)
        return;
    const Token alias = t.at(1);
    int end = findTop(t, "where", fromAt);
    if (end < 0)
        end = int(t.size());
    QList<Token> fromClause = t.mid(fromAt + 1, end - fromAt - 1);
    // A FROM of one to three tokens: "t", "t a" or "t AS a"; three tokens without AS leave an
    // empty token, which never matches a name.
    if (!fromClause.isEmpty() && fromClause.size() <= 3) {
        const Token table = fromClause.at(0);
        Token tableAlias = table;
        if (fromClause.size() == 3 && fromClause.at(1).is("as"))
            tableAlias = fromClause.at(2);
        else if (fromClause.size() == 2)
            tableAlias = fromClause.at(1);
        else if (fromClause.size() != 1)
            tableAlias = Token();
        // A bare "FROM t" also matches when the last dotted part of t equals the alias, as when
        // the alias is the table's own name.
        const bool aliasMatches = sameName(tableAlias, alias)
            || (fromClause.size() == 1 && table.value.section(QLatin1Char('.'), -1)
                                                  .compare(alias.value, Qt::CaseInsensitive) == 0);
        // Example: UPDATE a SET x = 1 FROM tbX a WHERE a.id = 2 becomes UPDATE tbX SET x = 1 WHERE
        // id = 2; the DELETE form gives DELETE FROM tbX WHERE id = 2.
        if (aliasMatches && (table.type == Type::Raw || table.isName())) {
            Token target = table;
            target.spaceBefore = true;
            QList<Token> out;
            if (isUpdate) {
                out << t.at(0) << target;
                out << t.mid(2, fromAt - 2);
            } else {
                Token from = t.at(fromAt);
                out << t.at(0) << from << target;
            }
            out << t.mid(end);
            t = out;
            dropQualifier(t, tableAlias, 2, int(t.size()));
            return;
        }
    }
    if (!fromClause.isEmpty() && !isUpdate) {
        // DELETE a FROM t a JOIN … : the rows of t that the join finds, by rowid.
        Token target;
        // The target is the table whose alias (after an optional AS, a non-keyword name) or, with
        // no alias, whose own last name part equals the DELETE's alias.
        for (int k = 0; k < fromClause.size(); ++k) {
            const Token &x = fromClause.at(k);
            if (x.type != Type::Raw && !x.isName())
                continue;
            int a = k + 1;
            if (a < fromClause.size() && fromClause.at(a).is("as"))
                ++a;
            const bool aliased = a < fromClause.size() && fromClause.at(a).isName() && !isKeyword(fromClause.at(a));
            if ((aliased && sameName(fromClause.at(a), alias))
                || (!aliased && x.value.section(QLatin1Char('.'), -1).compare(alias.value, Qt::CaseInsensitive) == 0)) {
                target = x;
                break;
            }
        }
        if (target.type == Type::Raw || target.isName()) {
            target.spaceBefore = true;
            QList<Token> out;
            // Example: DELETE a FROM tbX a JOIN tbY b ON a.k = b.k WHERE b.z = 1 becomes DELETE
            // FROM tbX WHERE rowid IN (SELECT a.rowid FROM tbX a JOIN tbY b ON a.k = b.k WHERE b.z
            // = 1).
            out << t.at(0) << Token::raw(QStringLiteral("FROM")) << target
                << Token::raw(QStringLiteral("WHERE rowid IN")) << punctToken('(') << Token::raw(QStringLiteral("SELECT"))
                << Token::raw(alias.text + QStringLiteral(".rowid")) << t.at(fromAt) << fromClause << t.mid(end)
                << punctToken(')');
            t = out;
            return;
        }
    }
    if (fromClause.size() > 3 && isUpdate) {
        // UPDATE a SET … FROM t a [INNER] JOIN u b ON c [JOIN …] WHERE w
        //   → UPDATE t AS a SET … FROM u b [JOIN …] WHERE (c) AND (w)
        const Token table = fromClause.at(0);
        int k = 1;
        if (fromClause.at(k).is("as"))
            ++k;
        Token tableAlias = table;
        // A non-keyword name after the table, with or without AS, is its alias; otherwise the
        // table's own name stands for it.
        if (k < fromClause.size() && fromClause.at(k).isName() && !isKeyword(fromClause.at(k)))
            tableAlias = fromClause.at(k++);
        const bool aliasMatches = sameName(tableAlias, alias)
            || table.value.section(QLatin1Char('.'), -1).compare(alias.value, Qt::CaseInsensitive) == 0;
        QList<Token> rest = fromClause.mid(k);
        QList<Token> others, condition;
        bool ok = aliasMatches && !rest.isEmpty();
        // With a comma join, everything after the comma stays in FROM and the WHERE is kept
        // unchanged.
        if (ok && rest.first().isPunct(',')) {
            others = rest.mid(1);
        } else if (ok && (rest.first().is("join") || (rest.first().is("inner") && rest.size() > 1 && rest.at(1).is("join")))) {
            const int joinEnd = rest.first().is("join") ? 1 : 2;
            const int onAt = findTop(rest, "on", joinEnd);
            if (onAt < 0) {
                ok = false;
            } else {
                others = rest.mid(joinEnd, onAt - joinEnd);
                int condEnd = int(rest.size());
                int depth = 0;
                // The ON condition ends at the next join word at its own parenthesis depth, so a
                // later JOIN and its condition stay in FROM.
                for (int i = onAt + 1; i < rest.size(); ++i) {
                    if (rest.at(i).isPunct('('))
                        ++depth;
                    else if (rest.at(i).isPunct(')'))
                        --depth;
                    else if (depth == 0 && (rest.at(i).is("join") || rest.at(i).is("inner") || rest.at(i).is("left")
                                            || rest.at(i).is("right") || rest.at(i).is("cross") || rest.at(i).is("full"))) {
                        condEnd = i;
                        break;
                    }
                }
                condition = rest.mid(onAt + 1, condEnd - onAt - 1);
                others += rest.mid(condEnd);
            }
        } else {
            ok = false;
        }
        if (ok && !others.isEmpty()) {
            QList<Token> out;
            Token target = table;
            target.spaceBefore = true;
            out << t.at(0) << target << Token::raw(QStringLiteral("AS")) << tableAlias;
            // SET: the target's alias before a column that is set is dropped.
            QList<Token> sets = t.mid(2, fromAt - 2);
            // Example: UPDATE a SET a.x = b.y FROM tbX a JOIN tbY b ON a.k = b.k WHERE b.z = 1
            // becomes UPDATE tbX AS a SET x = b.y FROM tbY b WHERE (a.k = b.k) AND (b.z = 1).
            for (int i = 1; i + 2 < sets.size(); ++i) {
                if ((sets.at(i - 1).is("set") || sets.at(i - 1).isPunct(',')) && sameName(sets.at(i), tableAlias)
                    && sets.at(i + 1).isPunct('.')) {
                    // Removing twice at i takes out the alias and then the '.' that moved into its
                    // place.
                    sets.removeAt(i);
                    sets.removeAt(i);
                }
            }
            out << sets << t.at(fromAt) << others;
            const QList<Token> where = t.mid(end);
            if (!condition.isEmpty()) {
                out << Token::raw(QStringLiteral("WHERE")) << punctToken('(') << condition << punctToken(')');
                if (!where.isEmpty())
                    out << Token::raw(QStringLiteral("AND")) << punctToken('(') << where.mid(1) << punctToken(')');
            } else {
                out << where;
            }
            t = out;
            return;
        }
    }
    fail(isUpdate ? QStringLiteral("UPDATE … FROM with this join is not supported: the updated table must come first, "
                                   "joined with JOIN or ','")
                  : QStringLiteral("DELETE … FROM with more than one table or another alias is not supported"));
}

void rewriteStatement(QList<Token> &t)
{
    if (t.isEmpty())
        return;
    // "DELETE tbX WHERE …" gets a FROM inserted; "DELETE a FROM …" goes to the aliased rewrite.
    if (t.at(0).is("delete")) {
        if (t.size() > 1 && t.at(1).is("top"))
            fail(QStringLiteral("DELETE TOP is not supported"));
        if (t.size() > 1 && !t.at(1).is("from")) {
            if (findTop(t, "from", 2) >= 0) {
                rewriteAliasedWrite(t, false);
            } else {
                // Built as an Identifier rather than a Raw token, so later searches such as
                // is("from") still find it.
                Token from;
                from.type = Type::Identifier;
                from.text = QStringLiteral("FROM");
                from.value = from.text;
                from.spaceBefore = true;
                t.insert(1, from);
            }
        }
    } else if (t.at(0).is("update")) {
        if (t.size() > 1 && t.at(1).is("top"))
            fail(QStringLiteral("UPDATE TOP is not supported"));
        if (findTop(t, "from") >= 0) {
            rewriteAliasedWrite(t, true);
        } else if (t.size() > 2 && t.at(1).type == Type::Raw) {
            // UPDATE db..tbX SET tbX.col = …: the table's own name before a column is dropped.
            Token own = t.at(1);
            own.type = Type::Identifier;
            // Compared by value, so the table's own name is the last dotted part of its local
            // name: in UPDATE Lab..tbX SET tbX.col = 1 the "tbX." before col is dropped between
            // SET and WHERE.
            own.value = own.text.section(QLatin1Char('.'), -1);
            const int setAt = findTop(t, "set");
            int whereAt = findTop(t, "where");
            if (whereAt < 0)
                whereAt = int(t.size());
            if (setAt > 0)
                dropQualifier(t, own, setAt, whereAt);
        }
    } else if (t.at(0).is("select")) {
        if (findTop(t, "into") >= 0)
            fail(QStringLiteral("SELECT … INTO is not supported"));
    }
}

bool isBitLiteral(const Token &t, int &bit)
{
    if (t.type != Type::String)
        return false;
    // Only 'true' and 'false' count, in any case and with blanks around them ignored; for any
    // other text, bit is left as it was.
    const QString v = t.value.trimmed().toLower();
    if (v == QLatin1String("true"))
        bit = 1;
    else if (v == QLatin1String("false"))
        bit = 0;
    else
        return false;
    return true;
}

// bitcol = 'true' → bitcol = 1 (SQL Server converts the text to a bit).
void rewriteBitLiterals(QList<Token> &t, const Catalog &catalog)
{
    auto isCmp = [](const Token &x) {
        return x.isOp("=") || x.isOp("<>") || x.isOp("!=");
    };
    for (int i = 0; i + 2 < t.size(); ++i) {
        int bit = 0;
        // Only the text and type change, so the token is written as 1 or 0 while its value still
        // holds the text.
        if (t.at(i).isName() && !isKeyword(t.at(i)) && catalog.isBitColumn(t.at(i).value) && isCmp(t.at(i + 1))
            && isBitLiteral(t.at(i + 2), bit)) {
            t[i + 2].type = Type::Number;
            t[i + 2].text = QString::number(bit);
        } else if (isBitLiteral(t.at(i), bit) && isCmp(t.at(i + 1)) && t.at(i + 2).isName()
                   && !isKeyword(t.at(i + 2)) && catalog.isBitColumn(t.at(i + 2).value)
                   && !(i + 3 < t.size() && t.at(i + 3).isPunct('.'))) {
            t[i].type = Type::Number;
            t[i].text = QString::number(bit);
        }
    }
}

// --- Procedure calls ------------------------------------------------------------------------------------

bool isArgStart(const Token &t)
{
    // The tokens that can begin a procedure argument; without EXEC they tell "name args" apart
    // from other statements.
    return t.type == Type::String || t.type == Type::Number || t.type == Type::Parameter || t.is("null")
        || t.isOp("-") || t.isOp("+") || t.is("default");
}

// "name args" text: returns true and fills `out` when the statement is a procedure call.
bool parseProcedure(const QList<Token> &t, const Catalog &catalog, Translation &out)
{
    if (t.isEmpty())
        return false;
    int i = 0;
    const bool exec = t.at(0).is("exec") || t.at(0).is("execute");
    if (exec)
        i = 1;
    if (i >= t.size())
        fail(QStringLiteral("EXEC without a procedure name"));

    QString db;
    QString name;
    // "EXEC Lab..spX 1, 'a', ?" gives the procedure lab..spx with arguments 1, 'a' and parameter
    // 0; a name without a database becomes "..name".
    int len = threePartLength(t, i);
    if (len) {
        db = t.at(i).value;
        name = t.at(i + len - 1).value;
    } else if (isNamePart(t.at(i))) {
        len = 1;
        name = t.at(i).value;
    } else {
        if (exec)
            fail(QStringLiteral("EXEC needs a procedure name"));
        return false;
    }
    int j = i + len;
    // Without EXEC, the name must end the statement or be followed by an argument, and a keyword
    // never counts, so "SELECT 1" is not a call.
    if (!exec && j < t.size() && !isArgStart(t.at(j)))
        return false;
    if (!exec && len == 1 && (t.size() > 1 && !isArgStart(t.at(1))))
        return false;
    if (!exec && len == 1 && isKeyword(t.at(0)))
        return false;
    if (!db.isEmpty() && !catalog.hasDatabase(db))
        fail(QStringLiteral("Unknown database '%1'").arg(db));

    out.kind = Translation::Kind::Procedure;
    out.procedure = (db + QStringLiteral("..") + name).toLower();
    out.returnsRows = false;

    while (j < t.size()) {
        ProcArg arg;
        const Token &a = t.at(j);
        int sign = 1;
        // A sign applies only to a number: "-5" gives -5, while "- ?" fails.
        if (a.isOp("-") || a.isOp("+")) {
            sign = a.isOp("-") ? -1 : 1;
            ++j;
            if (j >= t.size() || t.at(j).type != Type::Number)
                fail(QStringLiteral("Procedure argument: a sign must be followed by a number"));
        }
        const Token &v = t.at(j);
        if (v.type == Type::String) {
            arg.literal = v.value;
        } else if (v.type == Type::Number) {
            bool ok = false;
            // Whole numbers stay integers; "1.5", "1e3" and digits too long for a qlonglong are
            // read as doubles.
            const qlonglong n = v.text.toLongLong(&ok);
            if (ok)
                arg.literal = n * sign;
            else
                arg.literal = v.text.toDouble() * sign;
        } else if (v.type == Type::Parameter) {
            arg.kind = ProcArg::Kind::Parameter;
            arg.parameter = v.parameter;
        } else if (v.is("null")) {
            arg.literal = QVariant();
        } else if (v.is("default")) {
            fail(QStringLiteral("DEFAULT as a procedure argument is not supported"));
        } else {
            fail(QStringLiteral("Procedure argument '%1' must be a quoted text, a number, Null or ?").arg(v.text));
        }
        out.args.append(arg);
        ++j;
        if (j < t.size()) {
            // Arguments must be separated by commas, and a trailing comma fails.
            if (!t.at(j).isPunct(','))
                fail(QStringLiteral("Procedure arguments must be separated by commas (at '%1')").arg(t.at(j).text));
            ++j;
            if (j >= t.size())
                fail(QStringLiteral("Procedure call ends with a comma"));
        }
    }
    return true;
}

// --- Nested form ----------------------------------------------------------------------------------------

enum class VType { Unknown, String, Number, Date };

// A Group holds the nodes inside one pair of parentheses, and its tok is the '(' token. A Call
// holds a function's arguments with their commas. type is what is known of the value the node
// yields.
struct Node {
    enum class Kind { Tok, Group, Call } kind = Kind::Tok;
    Token tok;              // Tok: the token; Call: the function name
    QList<Node> items;      // Group and Call: what stands inside the parentheses
    VType type = VType::Unknown;

    static Node token(const Token &t)
    {
        Node n;
        n.tok = t;
        // A String token or a Text hint is tested first, so a hint can give a node the kind of
        // value the front end found for it.
        if (t.type == Type::String || t.hint == Token::Hint::Text)
            n.type = VType::String;
        else if (t.type == Type::Number || t.hint == Token::Hint::Number)
            n.type = VType::Number;
        else if (t.hint == Token::Hint::Date)
            n.type = VType::Date;
        return n;
    }
    bool isTok() const { return kind == Kind::Tok; }
    bool is(const char *w) const { return kind == Kind::Tok && tok.is(w); }
    bool isPunct(char c) const { return kind == Kind::Tok && tok.isPunct(c); }
    bool isOp(const char *o) const { return kind == Kind::Tok && tok.isOp(o); }
};

using Seq = QList<Node>;

// i is shared by reference, so each inner call continues where the text is and returns after
// consuming its ')', which is not stored. A ')' at the outer level, or a missing one at an inner
// level, fails.
Seq nest(const QList<Token> &t, int &i, bool inner)
{
    Seq out;
    while (i < t.size()) {
        const Token &tok = t.at(i);
        if (tok.isPunct('(')) {
            ++i;
            Node g;
            g.kind = Node::Kind::Group;
            g.tok = tok;
            g.items = nest(t, i, true);
            out.append(g);
            continue;
        }
        if (tok.isPunct(')')) {
            if (!inner)
                fail(QStringLiteral("Unmatched ')' (at character %1)").arg(tok.position + 1));
            ++i;
            return out;
        }
        out.append(Node::token(tok));
        ++i;
    }
    if (inner)
        fail(QStringLiteral("Missing ')'"));
    return out;
}

// Declared early because rewriteCall writes inlined arguments out as text.
void write(const Seq &seq, QString &out);

Node rawNode(const QString &text, VType type = VType::Unknown)
{
    Node n = Node::token(Token::raw(text));
    // A Raw token carries no hint, so Node::token gives it Unknown; the type is set here instead.
    n.type = type;
    return n;
}

Node callNode(const QString &name, const QList<Seq> &args, VType type)
{
    Node n;
    n.kind = Node::Kind::Call;
    n.tok = Token::raw(name);
    n.type = type;
    // Arguments are joined with comma nodes; callers that keep a call's own name use only the
    // resulting items.
    for (int i = 0; i < args.size(); ++i) {
        if (i > 0) {
            Token comma;
            comma.type = Type::Punct;
            comma.text = QStringLiteral(",");
            n.items.append(Node::token(comma));
        }
        n.items.append(args.at(i));
    }
    return n;
}

QList<Seq> splitArgs(const Seq &items)
{
    QList<Seq> args;
    // f() has no arguments; "f(a,)" gives an empty second argument, which expectArgs refuses.
    if (items.isEmpty())
        return args;
    Seq cur;
    for (const Node &n : items) {
        if (n.isPunct(',')) {
            args.append(cur);
            cur.clear();
        } else {
            cur.append(n);
        }
    }
    // Commas of deeper levels sit inside Group and Call nodes, so only this level's commas split.
    args.append(cur);
    return args;
}

// The runtime functions the front end writes into a statement for SQL Server's type rules, with
// the kind of value each gives.
const QHash<QString, VType> &internalFunctions()
{
    // rewriteCall looks a name up here only after its own list, so these calls pass through under
    // their own name and the value becomes the VType of the call.
    static const QHash<QString, VType> f = {
        {QStringLiteral("tsql_todatetime"), VType::Date}, {QStringLiteral("tsql_tonum"), VType::Number},
        {QStringLiteral("tsql_varchar"), VType::String},  {QStringLiteral("tsql_div"), VType::Number},
        {QStringLiteral("tsql_mod"), VType::Number},      {QStringLiteral("tsql_decadd"), VType::Number},
        {QStringLiteral("tsql_decsub"), VType::Number},   {QStringLiteral("tsql_decmul"), VType::Number},
        {QStringLiteral("tsql_decdiv"), VType::Number},   {QStringLiteral("tsql_decout"), VType::String},
        {QStringLiteral("tsql_decsum"), VType::Number},   {QStringLiteral("tsql_intavg"), VType::Number},
        {QStringLiteral("tsql_intadd"), VType::Number},   {QStringLiteral("tsql_intsub"), VType::Number},
        {QStringLiteral("tsql_intmul"), VType::Number},   {QStringLiteral("tsql_rowcount"), VType::Number}};
    return f;
}

// One Rewriter serves a whole statement: sequence recurses through Groups and, via argument,
// through each call's arguments.
class Rewriter {
public:
    explicit Rewriter(const Catalog &catalog) : catalog_(catalog) {}

    VType sequence(Seq &seq);

private:
    void removeHints(Seq &seq);
    void collapseCalls(Seq &seq);
    void rewriteCall(Node &call);
    void applyTop(Seq &seq);
    VType applyChains(Seq &seq);
    void applyLike(Seq &seq);
    // An argument is rewritten as a sequence of its own: its calls, TOP, chains and LIKE,
    // returning its kind of value.
    VType argument(Seq &arg) { return sequence(arg); }

    const Catalog &catalog_;
};

bool isHintWord(const Node &n)
{
    if (!n.isTok() || n.tok.type != Type::Identifier)
        return false;
    static const QSet<QString> hints = {
        QStringLiteral("nolock"), QStringLiteral("readuncommitted"), QStringLiteral("readcommitted"),
        QStringLiteral("rowlock"), QStringLiteral("updlock"), QStringLiteral("holdlock"), QStringLiteral("readpast"),
        QStringLiteral("tablock"), QStringLiteral("tablockx"), QStringLiteral("paglock"), QStringLiteral("xlock"),
        QStringLiteral("nowait"), QStringLiteral("serializable"), QStringLiteral("repeatableread")};
    return hints.contains(n.tok.text.toLower());
}

void Rewriter::removeHints(Seq &seq)
{
    for (int i = 0; i < seq.size(); ++i) {
        const Node &g = seq.at(i);
        if (g.kind != Node::Kind::Group || g.items.isEmpty())
            continue;
        bool hints = true;
        for (int k = 0; k < g.items.size(); ++k) {
            const Node &x = g.items.at(k);
            // A hint group alternates hint words and commas; an even count would end in a comma
            // and is kept as it is.
            if (k % 2 == 0 ? !isHintWord(x) : !x.isPunct(',')) {
                hints = false;
                break;
            }
        }
        if (!hints || g.items.size() % 2 == 0)
            continue;
        // "tbX WITH (NOLOCK)" loses both WITH and the group; "tbX (NOLOCK)" loses the group. i
        // steps back so the node now at i is not skipped.
        if (i > 0 && seq.at(i - 1).is("with")) {
            seq.erase(seq.begin() + i - 1, seq.begin() + i + 1);
            i -= 2;
        } else if (i > 0 && seq.at(i - 1).isTok() && (seq.at(i - 1).tok.isName() || seq.at(i - 1).tok.type == Type::Raw)) {
            seq.removeAt(i);
            --i;
        }
    }
}

void Rewriter::collapseCalls(Seq &seq)
{
    for (int i = 0; i + 1 < seq.size(); ++i) {
        const Node &name = seq.at(i);
        const Node &group = seq.at(i + 1);
        if (!name.isTok() || name.tok.type != Type::Identifier || group.kind != Node::Kind::Group)
            continue;
        // LEFT and RIGHT are keywords but also text functions, so LEFT(x, 2) still becomes a call.
        if (isKeyword(name.tok) && !name.tok.is("left") && !name.tok.is("right"))
            continue;
        // After INTO a name with a group is a table with its column list; after '.', a name is not
        // made into a call.
        if (i > 0 && (seq.at(i - 1).is("into") || seq.at(i - 1).isPunct('.')))
            continue;
        Node call;
        call.kind = Node::Kind::Call;
        call.tok = name.tok;
        call.items = group.items;
        seq[i] = call;
        seq.removeAt(i + 1);
    }
}

VType Rewriter::sequence(Seq &seq)
{
    // Hints go first: otherwise "tbX (NOLOCK)" would become a call of tbX and be refused as an
    // unknown function.
    removeHints(seq);
    collapseCalls(seq);
    // Calls and Groups are rewritten first so their VType is set before this level's chains are
    // classified.
    for (int i = 0; i < seq.size(); ++i) {
        Node &n = seq[i];
        if (n.kind == Node::Kind::Call)
            rewriteCall(n);
        else if (n.kind == Node::Kind::Group)
            n.type = sequence(n.items);
    }
    // TOP goes before the chains because the LIMIT it writes counts as a separator and keeps the
    // count out of the last chain; LIKE goes last, after its operands are rewritten.
    applyTop(seq);
    const VType t = applyChains(seq);
    applyLike(seq);
    return t;
}

QString datePartName(const Node &n)
{
    if (!n.isTok() || (n.tok.type != Type::Identifier && n.tok.type != Type::String))
        fail(QStringLiteral("Date part expected"));
    // A date part may be a word or a text, such as month or 'month', and every synonym maps to one
    // abbreviation: yyyy gives yy, n gives mi.
    const QString p = (n.tok.type == Type::String ? n.tok.value : n.tok.text).toLower();
    static const QHash<QString, QString> parts = {
        {QStringLiteral("year"), QStringLiteral("yy")},     {QStringLiteral("yy"), QStringLiteral("yy")},
        {QStringLiteral("yyyy"), QStringLiteral("yy")},     {QStringLiteral("quarter"), QStringLiteral("qq")},
        {QStringLiteral("qq"), QStringLiteral("qq")},       {QStringLiteral("q"), QStringLiteral("qq")},
        {QStringLiteral("month"), QStringLiteral("mm")},    {QStringLiteral("mm"), QStringLiteral("mm")},
        {QStringLiteral("m"), QStringLiteral("mm")},        {QStringLiteral("dayofyear"), QStringLiteral("dy")},
        {QStringLiteral("dy"), QStringLiteral("dy")},       {QStringLiteral("y"), QStringLiteral("dy")},
        {QStringLiteral("day"), QStringLiteral("dd")},      {QStringLiteral("dd"), QStringLiteral("dd")},
        {QStringLiteral("d"), QStringLiteral("dd")},        {QStringLiteral("week"), QStringLiteral("wk")},
        {QStringLiteral("wk"), QStringLiteral("wk")},       {QStringLiteral("ww"), QStringLiteral("wk")},
        {QStringLiteral("weekday"), QStringLiteral("dw")},  {QStringLiteral("dw"), QStringLiteral("dw")},
        {QStringLiteral("w"), QStringLiteral("dw")},        {QStringLiteral("hour"), QStringLiteral("hh")},
        {QStringLiteral("hh"), QStringLiteral("hh")},       {QStringLiteral("minute"), QStringLiteral("mi")},
        {QStringLiteral("mi"), QStringLiteral("mi")},       {QStringLiteral("n"), QStringLiteral("mi")},
        {QStringLiteral("second"), QStringLiteral("ss")},   {QStringLiteral("ss"), QStringLiteral("ss")},
        {QStringLiteral("s"), QStringLiteral("ss")},        {QStringLiteral("millisecond"), QStringLiteral("ms")},
        {QStringLiteral("ms"), QStringLiteral("ms")}};
    const auto it = parts.constFind(p);
    if (it == parts.constEnd())
        fail(QStringLiteral("Unknown date part '%1'").arg(p));
    return it.value();
}

// Reads a type written as `varchar`, `varchar(10)`, `decimal(10,2)`: returns the lower-case name,
// and the length (or -1).
QString typeName(const Seq &type, int &length, int &scale)
{
    // "decimal(10,2)" gives decimal with length 10 and scale 2, "varchar(max)" gives length 0,
    // "int" gives -1 for both.
    length = -1;
    scale = -1;
    if (type.isEmpty() || type.size() > 2 || !type.at(0).isTok() || type.at(0).tok.type != Type::Identifier)
        fail(QStringLiteral("Data type expected in CONVERT/CAST"));
    const Node &n = type.at(0);
    if (type.size() == 1)
        return n.tok.text.toLower();
    if (type.at(1).kind == Node::Kind::Group) {
        const QList<Seq> a = splitArgs(type.at(1).items);
        if (a.size() >= 1 && a.size() <= 2 && a.at(0).size() == 1 && a.at(0).at(0).isTok()) {
            const Token &len = a.at(0).at(0).tok;
            if (len.type == Type::Number)
                length = len.text.toInt();
            else if (len.is("max"))
                length = 0;
            else
                fail(QStringLiteral("Type length expected in %1(…)").arg(n.tok.text));
            // The scale is read only when the second argument is a single number; otherwise it
            // stays -1.
            if (a.size() == 2 && a.at(1).size() == 1 && a.at(1).at(0).tok.type == Type::Number)
                scale = a.at(1).at(0).tok.text.toInt();
            return n.tok.text.toLower();
        }
    }
    fail(QStringLiteral("Data type expected in CONVERT/CAST"));
}

VType convertedType(const QString &type)
{
    static const QSet<QString> text = {QStringLiteral("varchar"), QStringLiteral("char"), QStringLiteral("nvarchar"),
                                       QStringLiteral("nchar"), QStringLiteral("text"), QStringLiteral("ntext")};
    static const QSet<QString> number = {
        QStringLiteral("int"), QStringLiteral("integer"), QStringLiteral("bigint"), QStringLiteral("smallint"),
        QStringLiteral("tinyint"), QStringLiteral("bit"), QStringLiteral("decimal"), QStringLiteral("numeric"),
        QStringLiteral("money"), QStringLiteral("smallmoney"), QStringLiteral("float"), QStringLiteral("real")};
    static const QSet<QString> date = {QStringLiteral("datetime"), QStringLiteral("smalldatetime"),
                                       QStringLiteral("date"), QStringLiteral("datetime2")};
    if (text.contains(type))
        return VType::String;
    if (number.contains(type))
        return VType::Number;
    if (date.contains(type))
        return VType::Date;
    // Any type outside the three lists, such as varbinary, is refused.
    fail(QStringLiteral("Conversion to '%1' is not supported").arg(type));
}

Seq numberSeq(int n)
{
    Token t;
    t.type = Type::Number;
    t.text = QString::number(n);
    return {Node::token(t)};
}

Seq nullSeq()
{
    return {rawNode(QStringLiteral("NULL"))};
}

Seq stringSeq(const QString &s)
{
    return {Node::token(Token::string(s))};
}

// The second argument of tsql_convert: the length of a text type (0 for max), the scale of a
// numeric one, or NULL.
Seq sizeArg(VType type, int length, int scale)
{
    // varchar(10) gives 10, varchar gives NULL, decimal(10,2) gives 2, int and datetime give NULL.
    if (type == VType::String)
        return length >= 0 ? numberSeq(length) : nullSeq();
    return scale >= 0 ? numberSeq(scale) : nullSeq();
}

void Rewriter::rewriteCall(Node &call)
{
    // The name is lower-cased. T-SQL functions become runtime functions named tsql_…, some keep
    // their own name with their arguments rewritten, IIF becomes CASE, and catalogue functions are
    // inlined or kept; each branch checks its argument count and sets the call's VType.
    const QString name = call.tok.text.toLower();
    QList<Seq> args = splitArgs(call.items);
    auto expectArgs = [&](int min, int max) {
        if (args.size() < min || args.size() > max)
            fail(QStringLiteral("Function %1 takes %2 argument(s), not %3")
                     .arg(call.tok.text, min == max ? QString::number(min) : QStringLiteral("%1 to %2").arg(min).arg(max))
                     .arg(args.size()));
        // Also refuses an empty argument, as in f(a,,b).
        for (const Seq &a : args)
            if (a.isEmpty())
                fail(QStringLiteral("Empty argument in %1(…)").arg(call.tok.text));
    };
    // Rewrites the arguments from `from` on and returns their kinds in order; date functions start
    // at 1 so that the date-part word is not rewritten as an expression.
    auto all = [&](int from = 0) {
        QList<VType> types;
        for (int i = from; i < args.size(); ++i)
            types << argument(args[i]);
        return types;
    };

    if (name == QLatin1String("isnull")) {
        expectArgs(2, 2);
        const QList<VType> t = all();
        // The type comes from the first argument when known, otherwise the second: isnull(col, '')
        // with col unknown is String.
        VType type = t.at(0) != VType::Unknown ? t.at(0) : t.at(1);
        call = callNode(QStringLiteral("ifnull"), args, type);
    } else if (name == QLatin1String("getdate")) {
        expectArgs(0, 0);
        call = callNode(QStringLiteral("tsql_getdate"), {}, VType::Date);
    } else if (name == QLatin1String("host_name")) {
        expectArgs(0, 0);
        call = callNode(QStringLiteral("host_name"), {}, VType::String);
    } else if (name == QLatin1String("convert")) {
        expectArgs(2, 3);
        int length, scale;
        // The type argument never passes through argument(), so decimal(10,2) is still a name and
        // a group here rather than a call.
        const QString type = typeName(args.at(0), length, scale);
        const VType vt = convertedType(type);
        argument(args[1]);
        Seq style = nullSeq();
        if (args.size() == 3) {
            argument(args[2]);
            style = args.at(2);
        }
        // CONVERT(varchar(10), d, 103) becomes tsql_convert('varchar', 10, 103, d); without a
        // style the third argument is NULL.
        call = callNode(QStringLiteral("tsql_convert"), {stringSeq(type), sizeArg(vt, length, scale), style, args.at(1)},
                        vt);
    } else if (name == QLatin1String("cast")) {
        int as = -1;
        // CAST is split at its last AS at this level, not at commas; an AS in first or last place,
        // or none, fails.
        for (int i = 0; i < call.items.size(); ++i)
            if (call.items.at(i).is("as"))
                as = i;
        if (as <= 0 || as == call.items.size() - 1)
            fail(QStringLiteral("CAST needs 'expression AS type'"));
        Seq value = call.items.mid(0, as);
        const Seq typeSeq = call.items.mid(as + 1);
        int length, scale;
        const QString type = typeName(typeSeq, length, scale);
        const VType vt = convertedType(type);
        argument(value);
        // CAST(x AS decimal(10,2)) becomes tsql_convert('decimal', 2, NULL, x).
        call = callNode(QStringLiteral("tsql_convert"), {stringSeq(type), sizeArg(vt, length, scale), nullSeq(), value},
                        vt);
    } else if (name == QLatin1String("dateadd")) {
        expectArgs(3, 3);
        const QString part = datePartName(args.at(0).at(0));
        // datePartName reads only the first node, so a date part of more than one node is refused
        // here.
        if (args.at(0).size() != 1)
            fail(QStringLiteral("Date part expected in DATEADD"));
        all(1);
        call = callNode(QStringLiteral("tsql_dateadd"), {stringSeq(part), args.at(1), args.at(2)}, VType::Date);
    } else if (name == QLatin1String("datepart")) {
        expectArgs(2, 2);
        const QString part = datePartName(args.at(0).at(0));
        if (args.at(0).size() != 1)
            fail(QStringLiteral("Date part expected in DATEPART"));
        all(1);
        call = callNode(QStringLiteral("tsql_datepart"), {stringSeq(part), args.at(1)}, VType::Number);
    } else if (name == QLatin1String("right") || name == QLatin1String("left")) {
        expectArgs(2, 2);
        all();
        call = callNode(QStringLiteral("tsql_") + name, args, VType::String);
    } else if (name == QLatin1String("len")) {
        expectArgs(1, 1);
        all();
        call = callNode(QStringLiteral("tsql_len"), args, VType::Number);
    } else if (name == QLatin1String("charindex")) {
        expectArgs(2, 3);
        all();
        call = callNode(QStringLiteral("tsql_charindex"), args, VType::Number);
    } else if (name == QLatin1String("substring")) {
        expectArgs(3, 3);
        all();
        call = callNode(QStringLiteral("tsql_substring"), args, VType::String);
    } else if (name == QLatin1String("upper") || name == QLatin1String("lower")) {
        // SQLite's own upper/lower change only ASCII letters: Ñ must change too.
        expectArgs(1, 1);
        all();
        call = callNode(QStringLiteral("tsql_") + name, args, VType::String);
    } else if (name == QLatin1String("ltrim") || name == QLatin1String("rtrim")) {
        expectArgs(1, 1);
        all();
        // Keeps its own name; callNode serves only to join the rewritten arguments with commas.
        call.items = callNode(QString(), args, VType::String).items;
        call.type = VType::String;
    } else if (name == QLatin1String("replace")) {
        // Finds the text without regard to case, as the server's collation does.
        expectArgs(3, 3);
        all();
        call = callNode(QStringLiteral("tsql_replace"), args, VType::String);
    } else if (name == QLatin1String("count") || name == QLatin1String("sum") || name == QLatin1String("avg")
               || name == QLatin1String("min") || name == QLatin1String("max")) {
        expectArgs(1, 1);
        Seq &a = args[0];
        VType t = VType::Unknown;
        // COUNT(*) is kept as it stands, and any other aggregate with * fails. A leading DISTINCT
        // or ALL is kept outside the rewritten expression.
        if (!(a.size() == 1 && a.at(0).isOp("*"))) {
            int from = 0;
            if (!a.isEmpty() && (a.at(0).is("distinct") || a.at(0).is("all")))
                from = 1;
            Seq inner = a.mid(from);
            if (inner.isEmpty())
                fail(QStringLiteral("Empty argument in %1(…)").arg(call.tok.text));
            t = argument(inner);
            a = a.mid(0, from) + inner;
        } else if (name != QLatin1String("count")) {
            fail(QStringLiteral("%1(*) is not valid").arg(call.tok.text));
        }
        call.items = callNode(QString(), args, VType::Unknown).items;
        // MIN and MAX yield their argument's kind; COUNT, SUM and AVG yield numbers.
        call.type = (name == QLatin1String("min") || name == QLatin1String("max")) ? t : VType::Number;
    } else if (name == QLatin1String("coalesce") || name == QLatin1String("nullif")) {
        if (name == QLatin1String("nullif"))
            expectArgs(2, 2);
        else
            expectArgs(2, 64);
        const QList<VType> t = all();
        call.items = callNode(QString(), args, VType::Unknown).items;
        // The type is the first known of the first two arguments.
        call.type = t.at(0) != VType::Unknown ? t.at(0) : t.at(1);
    } else if (name == QLatin1String("abs")) {
        expectArgs(1, 1);
        all();
        call.items = callNode(QString(), args, VType::Number).items;
        call.type = VType::Number;
    } else if (name == QLatin1String("round")) {
        // Exact: the value's decimal digits are rounded, not its binary approximation.
        expectArgs(2, 3);
        all();
        // The three-argument form goes to a runtime function of its own.
        call = callNode(args.size() == 2 ? QStringLiteral("tsql_round") : QStringLiteral("tsql_round3"), args,
                        VType::Number);
    } else if (name == QLatin1String("ceiling") || name == QLatin1String("floor")) {
        expectArgs(1, 1);
        all();
        call = callNode(QStringLiteral("tsql_") + name, args, VType::Number);
    } else if (name == QLatin1String("datediff")) {
        expectArgs(3, 3);
        const QString part = datePartName(args.at(0).at(0));
        if (args.at(0).size() != 1)
            fail(QStringLiteral("Date part expected in DATEDIFF"));
        all(1);
        call = callNode(QStringLiteral("tsql_datediff"), {stringSeq(part), args.at(1), args.at(2)}, VType::Number);
    } else if (name == QLatin1String("datename")) {
        expectArgs(2, 2);
        const QString part = datePartName(args.at(0).at(0));
        if (args.at(0).size() != 1)
            fail(QStringLiteral("Date part expected in DATENAME"));
        all(1);
        call = callNode(QStringLiteral("tsql_datename"), {stringSeq(part), args.at(1)}, VType::String);
    } else if (name == QLatin1String("year") || name == QLatin1String("month") || name == QLatin1String("day")) {
        expectArgs(1, 1);
        all();
        const QString part = name == QLatin1String("year") ? QStringLiteral("yy")
            : name == QLatin1String("month")               ? QStringLiteral("mm")
                                                           : QStringLiteral("dd");
        // YEAR(d) becomes tsql_datepart('yy', d).
        call = callNode(QStringLiteral("tsql_datepart"), {stringSeq(part), args.at(0)}, VType::Number);
    } else if (name == QLatin1String("stuff") || name == QLatin1String("replicate") || name == QLatin1String("space")
               || name == QLatin1String("char")) {
        // STUFF takes 4 arguments, REPLICATE 2, SPACE and CHAR 1.
        expectArgs(name == QLatin1String("stuff") ? 4 : name == QLatin1String("replicate") ? 2 : 1,
                   name == QLatin1String("stuff") ? 4 : name == QLatin1String("replicate") ? 2 : 1);
        all();
        call = callNode(QStringLiteral("tsql_") + name, args, VType::String);
    } else if (name == QLatin1String("ascii") || name == QLatin1String("datalength")) {
        expectArgs(1, 1);
        all();
        call = callNode(QStringLiteral("tsql_") + name, args, VType::Number);
    } else if (name == QLatin1String("scope_identity")) {
        expectArgs(0, 0);
        call = callNode(QStringLiteral("tsql_scope_identity"), {}, VType::Number);
    } else if (name == QLatin1String("iif")) {
        expectArgs(3, 3);
        const QList<VType> t = all();
        Node g;
        g.kind = Node::Kind::Group;
        // IIF(c, a, b) becomes the group (CASE WHEN c THEN a ELSE b END), with the type of a, or
        // of b when a's is unknown.
        g.items << rawNode(QStringLiteral("CASE WHEN")) << args.at(0) << rawNode(QStringLiteral("THEN")) << args.at(1)
                << rawNode(QStringLiteral("ELSE")) << args.at(2) << rawNode(QStringLiteral("END"));
        g.type = t.at(1) != VType::Unknown ? t.at(1) : t.at(2);
        g.tok.spaceBefore = call.tok.spaceBefore;
        call = g;
    } else if (const auto internal = internalFunctions().constFind(name); internal != internalFunctions().constEnd()) {
        // Written in by the front end for a type rule.
        all();
        call.items = callNode(QString(), args, internal.value()).items;
        call.tok.text = name;
        call.type = internal.value();
    } else if (catalog_.isFunction(name)) {
        all();
        const QString inlined = catalog_.inlineFunction(name);
        if (!inlined.isEmpty()) {
            // Written into the statement: it then runs in the statement's own plan.
            QString text = inlined;
            for (int k = 0; k < args.size(); ++k) {
                QString arg;
                write(args.at(k), arg);
                // Each {{k}} is replaced by argument k in parentheses: a body "{{1}} * 2" called
                // with a + b gives "(a + b) * 2".
                text.replace(QStringLiteral("{{%1}}").arg(k + 1), QLatin1Char('(') + arg + QLatin1Char(')'));
            }
            // A placeholder left over means the call had too few arguments.
            if (text.contains(QLatin1String("{{")))
                fail(QStringLiteral("Function '%1' needs more arguments").arg(call.tok.text));
            call = rawNode(text);
        } else {
            // A catalogue function that is not inlined keeps its call under the lower-cased name.
            call.items = callNode(QString(), args, VType::Unknown).items;
            call.tok.text = name;
        }
    } else {
        fail(QStringLiteral("Function '%1' is not supported").arg(call.tok.text));
    }
}

void Rewriter::applyTop(Seq &seq)
{
    for (int i = 0; i < seq.size(); ++i) {
        if (!seq.at(i).is("top"))
            continue;
        // TOP must follow SELECT, optionally with DISTINCT or ALL between them.
        int s = i - 1;
        if (s >= 0 && (seq.at(s).is("distinct") || seq.at(s).is("all")))
            --s;
        if (s < 0 || !seq.at(s).is("select"))
            fail(QStringLiteral("TOP is only supported right after SELECT"));
        if (i + 1 >= seq.size())
            fail(QStringLiteral("TOP needs a number"));
        Seq count;
        const Node &c = seq.at(i + 1);
        // The count is a number or ?, bare or alone in parentheses; a number with a '.' fails.
        if (c.isTok() && (c.tok.type == Type::Number || c.tok.type == Type::Parameter)) {
            count << c;
        } else if (c.kind == Node::Kind::Group && c.items.size() == 1 && c.items.at(0).isTok()
                   && (c.items.at(0).tok.type == Type::Number || c.items.at(0).tok.type == Type::Parameter)) {
            count << c.items.at(0);
        } else {
            fail(QStringLiteral("TOP needs a number or ?"));
        }
        if (count.at(0).tok.type == Type::Number && count.at(0).tok.text.contains(QLatin1Char('.')))
            fail(QStringLiteral("TOP needs a whole number"));
        const bool percent = i + 2 < seq.size() && seq.at(i + 2).is("percent");
        if (i + 3 < seq.size() && seq.at(i + 2).is("with") && seq.at(i + 3).is("ties"))
            fail(QStringLiteral("TOP … WITH TIES is not supported"));
        for (const Node &n : seq)
            if (n.is("union") || n.is("except") || n.is("intersect"))
                fail(QStringLiteral("TOP in a statement with UNION/EXCEPT/INTERSECT is not supported"));
        // "SELECT TOP 5 a FROM t ORDER BY a" becomes "SELECT a FROM t ORDER BY a LIMIT 5"; only
        // the first TOP of this level is handled.
        seq.erase(seq.begin() + i, seq.begin() + i + (percent ? 3 : 2));
        Node limit = rawNode(QStringLiteral("LIMIT"));
        count[0].tok.spaceBefore = true;
        if (percent) {
            // TOP n PERCENT: n per cent of the rows the query finds, rounded up.
            int orderAt = int(seq.size());
            // The last ORDER BY of the level marks where the counted query ends.
            for (int k = s; k + 1 < seq.size(); ++k)
                if (seq.at(k).is("order") && seq.at(k + 1).is("by"))
                    orderAt = k;
            Node body;
            body.kind = Node::Kind::Group;
            body.items = seq.mid(s, orderAt - s);
            Node g;
            g.kind = Node::Kind::Group;
            // With 10 PERCENT and 25 rows, the limit is ceiling(25 * 10 / 100.0) = ceiling(2.5) =
            // 3.
            g.items << rawNode(QStringLiteral("SELECT tsql_ceiling(count(*) *")) << count.at(0)
                    << rawNode(QStringLiteral("/ 100.0) FROM")) << body;
            seq << limit << g;
            return;
        }
        seq << limit << count.at(0);
        return;
    }
}

// Separators end an expression: keywords (but NULL), commas, comparisons.
bool isSeparator(const Node &n)
{
    if (!n.isTok())
        return false;
    const Token &t = n.tok;
    if (t.type == Type::Punct)
        return t.isPunct(',') || t.isPunct(';');
    if (t.type == Type::Operator) {
        static const QSet<QString> cmp = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                          QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                          QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>")};
        return cmp.contains(t.text);
    }
    // NULL is a value and END closes a CASE, so neither ends a chain; the LIMIT written by
    // applyTop does.
    if (t.type == Type::Identifier)
        return isKeyword(t) && !t.is("null") && !t.is("end");
    if (t.type == Type::Raw)
        return t.text == QLatin1String("LIMIT");
    return false;
}

bool isOperand(const Node &n)
{
    // Groups and Calls are single operands; operators and punctuation are not operands.
    if (n.kind != Node::Kind::Tok)
        return true;
    const Token &t = n.tok;
    switch (t.type) {
    case Type::Identifier:
        return !isKeyword(t) || t.is("null") || t.is("end");
    case Type::Bracketed:
    case Type::Quoted:
    case Type::String:
    case Type::Number:
    case Type::Parameter:
    case Type::Raw:
        return true;
    default:
        return false;
    }
}

struct Chain {
    int begin = 0;
    // A chain is one run of terms, such as a.x + 'k'.
    int end = 0;                 // exclusive
    QList<int> ops;              // indexes of the binary + and - that join the terms
};

QList<Chain> findChains(const Seq &seq)
{
    QList<Chain> chains;
    Chain cur;
    // Two operands in a row, as in "expr alias" or "END x", close the chain and start a new one.
    // '+' or '-' after an operand joins a term; other operators, and a leading sign, stay inside
    // the current term.
    bool expectOperand = true;
    bool open = false;
    auto close = [&](int at) {
        if (open) {
            cur.end = at;
            chains << cur;
        }
        cur = Chain();
        open = false;
    };
    // "a.x + 'k' = b" gives the chain [0, 5) with its operator at 3, then [6, 7).
    for (int i = 0; i < seq.size(); ++i) {
        const Node &n = seq.at(i);
        if (isSeparator(n)) {
            close(i);
            expectOperand = true;
            continue;
        }
        if (n.isTok() && n.tok.type == Type::Operator) {
            if ((n.tok.isOp("+") || n.tok.isOp("-")) && !expectOperand && open) {
                cur.ops << i;
            } else if (!open) {
                cur.begin = i;
                open = true;
            }
            expectOperand = true;
            continue;
        }
        if (n.isTok() && n.tok.isPunct('.')) {
            expectOperand = true;
            continue;
        }
        if (isOperand(n)) {
            if (!expectOperand)
                close(i);
            if (!open) {
                cur.begin = i;
                open = true;
            }
            expectOperand = false;
        }
    }
    close(int(seq.size()));
    return chains;
}

VType termType(const Seq &seq, int begin, int end)
{
    // A term of one operand (a dotted name counts as one) takes its type; others are numeric when
    // they hold * / % and unknown otherwise.
    int operands = 0;
    VType type = VType::Unknown;
    for (int i = begin; i < end; ++i) {
        const Node &n = seq.at(i);
        if (n.isOp("*") || n.isOp("/") || n.isOp("%"))
            return VType::Number;
        if (n.isPunct('.'))
            continue;
        // In "a.x" only a is counted, so a dotted name is one operand; "a * b" is numeric.
        if (isOperand(n) && !(i > begin && seq.at(i - 1).isPunct('.'))) {
            ++operands;
            type = n.type;
        }
    }
    return operands == 1 ? type : VType::Unknown;
}

// A column reference standing alone: name, alias.name or [name].
bool isPlainColumn(const Seq &seq, int begin, int end)
{
    if (end <= begin)
        return false;
    for (int i = begin; i < end; ++i) {
        const Node &n = seq.at(i);
        if (!n.isTok())
            return false;
        const bool name = n.tok.type == Type::Bracketed || n.tok.type == Type::Quoted
            || (n.tok.type == Type::Identifier && !isKeyword(n.tok));
        // Names and dots must alternate and the run must be of odd length: "a.b" qualifies, "'x'"
        // does not.
        if ((i - begin) % 2 == 0 ? !name : !n.tok.isPunct('.'))
            return false;
    }
    return (end - begin) % 2 == 1;
}

struct ChainInfo {
    VType type = VType::Unknown;
    bool concat = false;        // becomes a || chain
    bool add = false;           // becomes tsql_add(…)
    bool dateLike = false;      // text that may read as a date-time: a || chain or a CONVERT to text
    bool literal = false;       // a lone string literal
    bool dateAdd = false;       // date-time ± days: becomes tsql_adddays(…)
};

bool isComparison(const Node &n)
{
    static const QSet<QString> cmp = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("!="),
                                      QStringLiteral("<"),  QStringLiteral(">"),  QStringLiteral("<="),
                                      QStringLiteral(">="), QStringLiteral("!<"), QStringLiteral("!>")};
    // An '=' hinted Assign, as in SET col = …, is an assignment and not a comparison.
    return n.isTok() && n.tok.type == Type::Operator && n.tok.hint != Token::Hint::Assign && cmp.contains(n.tok.text);
}

VType Rewriter::applyChains(Seq &seq)
{
    // Three passes: classify each chain, mark the chains to wrap in tsql_datetext or follow with
    // COLLATE TSQL, then rewrite. The result is the chain's type only when this level holds
    // exactly one chain.
    const QList<Chain> chains = findChains(seq);
    QList<ChainInfo> info(chains.size());
    for (int c = 0; c < chains.size(); ++c) {
        const Chain &ch = chains.at(c);
        ChainInfo &ci = info[c];
        QList<int> bounds;
        // The sentinel begin-1 makes each term run from bounds[k]+1 to bounds[k+1]: a chain [0, 5)
        // with its operator at 3 gives [-1, 3, 5], so the terms are [0, 3) and [4, 5).
        bounds << ch.begin - 1 << ch.ops << ch.end;
        bool anyString = false, anyNumber = false, anyDate = false, anyMinus = false;
        for (int k = 0; k + 1 < bounds.size(); ++k) {
            const VType t = termType(seq, bounds.at(k) + 1, bounds.at(k + 1));
            anyString |= t == VType::String;
            anyNumber |= t == VType::Number;
            anyDate |= t == VType::Date;
        }
        for (int op : ch.ops)
            anyMinus |= seq.at(op).isOp("-");
        if (ch.ops.isEmpty()) {
            ci.type = termType(seq, ch.begin, ch.end);
            const Node &only = seq.at(ch.begin);
            ci.literal = ch.end - ch.begin == 1 && only.isTok() && only.tok.type == Type::String;
            // A lone CONVERT to a text is dateLike, because its text may be compared with a
            // date-time.
            ci.dateLike = ch.end - ch.begin == 1 && only.kind == Node::Kind::Call && ci.type == VType::String
                && only.tok.text == QLatin1String("tsql_convert");
            continue;
        }
        bool hintedConcat = !ch.ops.isEmpty(), hintedAdd = false;
        for (int op : ch.ops) {
            // Concatenation by hint needs every operator hinted Concat; one Add hint is enough for
            // addition.
            hintedConcat &= seq.at(op).tok.hint == Token::Hint::Concat;
            hintedAdd |= seq.at(op).tok.hint == Token::Hint::Add;
        }
        // Dates come first, then the front end's hints, then any text (where '-' fails), then the
        // unknown case. Examples: "d + 1" with d a date becomes tsql_adddays(d, 1, 1); "'Lab ' +
        // x" becomes "'Lab ' || x"; "a + b" of unknown kinds becomes tsql_add(a, b); "a - b" stays
        // numeric as written.
        if (anyDate) {
            // date-time ± a number of days
            ci.type = VType::Date;
            ci.dateAdd = true;
        } else if (hintedConcat) {
            ci.type = VType::String;
            ci.concat = true;
            ci.dateLike = true;
        } else if (hintedAdd) {
            ci.type = VType::Number;
        } else if (anyString) {
            if (anyMinus)
                fail(QStringLiteral("'-' between texts is not valid"));
            ci.type = VType::String;
            ci.concat = true;
            ci.dateLike = true;
        } else if (!anyNumber && !anyMinus) {
            ci.add = true;   // neither side known: the server adds numbers and joins texts
            // CASE, WHEN, THEN and ELSE end chains while END does not, so the chain would start
            // inside the CASE and tsql_add would cut it apart; a CASE in parentheses is one Group
            // operand.
            for (int i = ch.begin; i < ch.end; ++i)
                if (seq.at(i).is("end"))
                    fail(QStringLiteral("CASE … END + … of unknown type: put the CASE in parentheses"));
        } else {
            ci.type = VType::Number;
        }
    }

    // A text compared with something that is not a text is read as a date-time, as the server does.
    // A lone parameter on the other side may be a date-time or a text: both sides are read alike.
    std::vector<char> wrap(size_t(chains.size()), 0);
    // A dateLike side is wrapped unless the other side is a text. When the other side is a lone ?,
    // it is wrapped too, so both sides are read in the same way.
    auto compareWith = [&](int c, int other) {
        if (other < 0 || other >= chains.size() || info.at(other).type == VType::String)
            return;
        wrap[size_t(c)] = 1;
        const Chain &o = chains.at(other);
        if (o.end - o.begin == 1 && seq.at(o.begin).isTok() && seq.at(o.begin).tok.type == Type::Parameter)
            wrap[size_t(other)] = 1;
    };
    for (int c = 0; c < chains.size(); ++c) {
        if (!info.at(c).dateLike)
            continue;
        const Chain &ch = chains.at(c);
        // The neighbour must begin right after the comparison, with only the operator between
        // them.
        const bool nextStartsAfter = c + 1 < chains.size() && chains.at(c + 1).begin == ch.end + 1;
        const bool prevEndsBefore = c > 0 && chains.at(c - 1).end == ch.begin - 1;
        if (ch.end < seq.size() && (isComparison(seq.at(ch.end)) || seq.at(ch.end).is("between")) && nextStartsAfter)
            compareWith(c, c + 1);
        if (ch.begin > 0 && (isComparison(seq.at(ch.begin - 1)) || seq.at(ch.begin - 1).is("between"))
            && prevEndsBefore)
            compareWith(c, c - 1);
        // x BETWEEN a AND <this>
        if (ch.begin > 0 && seq.at(ch.begin - 1).is("and") && prevEndsBefore && c >= 2
            && chains.at(c - 1).begin > 0 && seq.at(chains.at(c - 1).begin - 1).is("between")
            && chains.at(c - 2).end == chains.at(c - 1).begin - 1)
            compareWith(c, c - 2);
    }

    // The server compares texts in its collation (case and trailing blanks ignored) even when
    // neither side is a column, as in isnull(RecordStatus,'') = ''. SQLite compares such
    // expressions byte by byte unless told, so the left side gets COLLATE TSQL. Numbers and
    // date-times compare the same either way.
    std::vector<char> collate(size_t(chains.size()), 0);
    for (int c = 0; c + 1 < chains.size(); ++c) {
        const Chain &ch = chains.at(c);
        // Only neighbouring chains joined directly by a comparison are looked at, and a plain
        // column on either side leaves the pair alone.
        if (ch.end >= seq.size() || !isComparison(seq.at(ch.end)) || chains.at(c + 1).begin != ch.end + 1)
            continue;
        const Chain &right = chains.at(c + 1);
        if (isPlainColumn(seq, ch.begin, ch.end) || isPlainColumn(seq, right.begin, right.end))
            continue;
        const VType lt = info.at(c).type, rt = info.at(c + 1).type;
        if (lt == VType::Number || lt == VType::Date || rt == VType::Number || rt == VType::Date)
            continue;
        // Example: tsql_upper(a) = 'X' becomes tsql_upper(a) COLLATE TSQL = 'X'.
        collate[size_t(c)] = 1;
    }

    // Rewrite from the last chain so that earlier indexes stay valid.
    for (int c = int(chains.size()) - 1; c >= 0; --c) {
        const Chain &ch = chains.at(c);
        const ChainInfo &ci = info.at(c);
        int end = ch.end;
        if (ci.concat) {
            for (int op : ch.ops) {
                // Each operator becomes a Raw "||" typed as an Operator, so operator tests still
                // see it.
                seq[op].tok = Token::raw(QStringLiteral("||"));
                seq[op].tok.type = Type::Operator;
            }
        } else if (ci.dateAdd) {
            QList<int> bounds;
            bounds << ch.begin - 1 << ch.ops << ch.end;
            Seq acc = seq.mid(ch.begin, bounds.at(1) - ch.begin);
            bool accDate = termType(seq, ch.begin, bounds.at(1)) == VType::Date;
            // Terms are folded from left to right: date ± n becomes tsql_adddays(date, n, ±1) and
            // n + date becomes tsql_adddays(date, n, 1). "d + 1 - 2" gives
            // tsql_adddays(tsql_adddays(d, 1, 1), 2, -1). Two number terms go through tsql_add, a
            // subtracted one as -(term), and other mixes throw error 206.
            for (int k = 1; k + 1 < bounds.size(); ++k) {
                const Seq term = seq.mid(bounds.at(k) + 1, bounds.at(k + 1) - bounds.at(k) - 1);
                const bool termDate = termType(seq, bounds.at(k) + 1, bounds.at(k + 1)) == VType::Date;
                const bool minus = seq.at(bounds.at(k)).isOp("-");
                const Seq sign = numberSeq(minus ? -1 : 1);
                if (accDate && !termDate) {
                    acc = Seq{callNode(QStringLiteral("tsql_adddays"), {acc, term, sign}, VType::Date)};
                } else if (!accDate && termDate && !minus) {
                    acc = Seq{callNode(QStringLiteral("tsql_adddays"), {term, acc, sign}, VType::Date)};
                    accDate = true;
                } else if (!accDate && !termDate) {
                    acc = Seq{callNode(QStringLiteral("tsql_add"), {acc, minus ? Seq{callNode(QStringLiteral("-"), {term}, VType::Number)} : term}, VType::Unknown)};
                } else {
                    throw TranslateError(QStringLiteral("Operand type clash: datetime is incompatible with datetime "
                                                        "in '%1'.").arg(minus ? QStringLiteral("-") : QStringLiteral("+")), 206);
                }
            }
            seq.erase(seq.begin() + ch.begin, seq.begin() + ch.end);
            seq.insert(ch.begin, acc.at(0));
            end = ch.begin + 1;
        } else if (ci.add) {
            QList<int> bounds;
            bounds << ch.begin - 1 << ch.ops << ch.end;
            Node acc;
            Seq left;
            for (int k = 0; k + 1 < bounds.size(); ++k) {
                const Seq term = seq.mid(bounds.at(k) + 1, bounds.at(k + 1) - bounds.at(k) - 1);
                if (k == 0) {
                    left = term;
                } else {
                    // "a + b + c" becomes tsql_add(tsql_add(a, b), c); only '+' reaches here
                    // because a '-' made the chain numeric.
                    acc = callNode(QStringLiteral("tsql_add"), {left, term}, VType::Unknown);
                    left = Seq{acc};
                }
            }
            seq.erase(seq.begin() + ch.begin, seq.begin() + ch.end);
            seq.insert(ch.begin, acc);
            end = ch.begin + 1;
        }
        if (wrap[size_t(c)]) {
            // Applied after the rewrite, so tsql_datetext wraps the whole rewritten chain, as in
            // tsql_datetext(a || b).
            const Seq inner = seq.mid(ch.begin, end - ch.begin);
            const Node w = callNode(QStringLiteral("tsql_datetext"), {inner}, VType::Date);
            seq.erase(seq.begin() + ch.begin, seq.begin() + end);
            seq.insert(ch.begin, w);
            end = ch.begin + 1;
        }
        if (collate[size_t(c)]) {
            // A side of several nodes is grouped first, so COLLATE covers all of it: "a || b = c"
            // becomes "(a || b) COLLATE TSQL = c".
            if (end - ch.begin > 1) {
                Node g;
                g.kind = Node::Kind::Group;
                g.items = seq.mid(ch.begin, end - ch.begin);
                g.type = ci.type;
                seq.erase(seq.begin() + ch.begin, seq.begin() + end);
                seq.insert(ch.begin, g);
                end = ch.begin + 1;
            }
            seq.insert(end, rawNode(QStringLiteral("COLLATE TSQL")));
        }
    }
    return chains.size() == 1 ? info.at(0).type : VType::Unknown;
}

bool isColumnNode(const Node &n)
{
    return n.isTok() && (n.tok.type == Type::Bracketed || n.tok.type == Type::Quoted
                         || (n.tok.type == Type::Identifier && !isKeyword(n.tok)));
}

void Rewriter::applyLike(Seq &seq)
{
    for (int k = 1; k < seq.size(); ++k) {
        if (!seq.at(k).is("like"))
            continue;
        // The column: name or qualifier.name, standing alone.
        int colBegin = k - 1;
        // The column must be a lone name, optionally after a name or Raw table and a '.'.
        if (!isColumnNode(seq.at(colBegin)))
            continue;
        if (colBegin >= 2 && seq.at(colBegin - 1).isPunct('.')) {
            if (!(isColumnNode(seq.at(colBegin - 2))
                  || (seq.at(colBegin - 2).isTok() && seq.at(colBegin - 2).tok.type == Type::Raw)))
                continue;
            colBegin -= 2;
        }
        if (colBegin > 0) {
            const Node &before = seq.at(colBegin - 1);
            // It must follow a separator, but not NOT, ESCAPE or LIKE, so "NOT col LIKE p" and a
            // column inside another LIKE's pattern are left alone.
            if (!isSeparator(before) || before.is("not") || before.is("escape") || before.is("like"))
                continue;
        }
        int end = k + 1;
        bool expectOperand = true;
        // The pattern runs over operands joined by operators until a separator or a second operand
        // in a row.
        while (end < seq.size()) {
            const Node &n = seq.at(end);
            if (isSeparator(n))
                break;
            if (isOperand(n)) {
                if (!expectOperand)
                    break;
                expectOperand = false;
            } else {
                expectOperand = true;
            }
            ++end;
        }
        if (end == k + 1)
            fail(QStringLiteral("LIKE needs a pattern"));
        // A LIKE with ESCAPE is left as written.
        if (end < seq.size() && seq.at(end).is("escape"))
            continue;
        const Seq column = seq.mid(colBegin, k - colBegin);
        const Seq pattern = seq.mid(k + 1, end - k - 1);
        Node g;
        g.kind = Node::Kind::Group;
        g.tok.spaceBefore = colBegin > 0;
        g.items << column << seq.at(k) << pattern;
        // "col LIKE 'ab%'" becomes "(col LIKE 'ab%' AND col >= tsql_like_lo('ab%') AND col <
        // tsql_like_hi('ab%'))"; the column and pattern are copied three times.
        g.items << rawNode(QStringLiteral("AND")) << column << rawNode(QStringLiteral(">="))
                << callNode(QStringLiteral("tsql_like_lo"), {pattern}, VType::String);
        g.items << rawNode(QStringLiteral("AND")) << column << rawNode(QStringLiteral("<"))
                << callNode(QStringLiteral("tsql_like_hi"), {pattern}, VType::String);
        g.items.first().tok.spaceBefore = false;
        // A LIKE that fills the whole level is already in parentheses, so the level's items are
        // replaced rather than nested again.
        if (colBegin == 0 && end == seq.size()) {
            seq = g.items;   // already in parentheses of its own
            return;
        }
        seq.erase(seq.begin() + colBegin, seq.begin() + end);
        seq.insert(colBegin, g);
        // The loop resumes after the new group.
        k = colBegin;
    }
}

// --- Output ---------------------------------------------------------------------------------------------

void write(const Seq &seq, QString &out);

void writeToken(const Token &t, QString &out)
{
    // Parameters are written by number from their index, so a pattern copied three times by
    // applyLike writes its ? as ?1 each time, still bound to the same value.
    if (t.type == Type::Parameter)
        out += QLatin1Char('?') + QString::number(t.parameter + 1);
    else
        out += t.text;
}

bool needsSpace(const QString &out)
{
    if (out.isEmpty())
        return false;
    const QChar last = out.back();
    // No blank at the start, after '(' or '.', or after a blank.
    return last != QLatin1Char('(') && last != QLatin1Char('.') && last != QLatin1Char(' ');
}

void writeNode(const Node &n, QString &out, bool glue)
{
    const bool space = !glue && needsSpace(out);
    switch (n.kind) {
    case Node::Kind::Tok:
        // Commas, dots and ')' are always written against the text before them.
        if (n.tok.isPunct(',') || n.tok.isPunct('.') || n.tok.isPunct(')')) {
            writeToken(n.tok, out);
            return;
        }
        if (space)
            out += QLatin1Char(' ');
        writeToken(n.tok, out);
        return;
    case Node::Kind::Group:
        if (space)
            out += QLatin1Char(' ');
        out += QLatin1Char('(');
        write(n.items, out);
        out += QLatin1Char(')');
        return;
    case Node::Kind::Call:
        if (space)
            out += QLatin1Char(' ');
        out += n.tok.text;
        out += QLatin1Char('(');
        write(n.items, out);
        out += QLatin1Char(')');
        return;
    }
}

// A sign that stands before its operand (-3, x * -1) is written against it.
bool isUnarySign(const Seq &seq, int i)
{
    const Node &n = seq.at(i);
    if (!(n.isOp("-") || n.isOp("+") || n.isOp("~")))
        return false;
    // A sign is unary at the start or after a non-operand: in "x * -1" the '-' follows '*', so
    // "-1" is written without a blank.
    return i == 0 || !isOperand(seq.at(i - 1));
}

void write(const Seq &seq, QString &out)
{
    // glue is set when the node before is a unary sign, so the sign and its operand are written
    // together.
    for (int i = 0; i < seq.size(); ++i)
        writeNode(seq.at(i), out, i > 0 && isUnarySign(seq, i - 1));
}

} // namespace

QString nestedTooDeeplyMessage()
{
    return QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or break it up "
                          "into smaller queries.");
}

namespace {

Translation translateOne(QList<Token> tokens, const Catalog &catalog)
{
    // Trailing semicolons are dropped; any left inside fails, since a batch is split before this
    // point.
    while (!tokens.isEmpty() && tokens.last().isPunct(';'))
        tokens.removeLast();
    if (tokens.isEmpty())
        fail(QStringLiteral("Empty statement"));
    for (const Token &t : tokens)
        if (t.isPunct(';'))
            fail(QStringLiteral("Incorrect syntax near ';'."));

    // BEGIN TRAN[SACTION], COMMIT [TRAN[SACTION]], ROLLBACK [TRAN[SACTION]]
    const Token &head = tokens.first();
    const bool tranWord = tokens.size() == 2 && (tokens.at(1).is("tran") || tokens.at(1).is("transaction"));
    // "BEGIN TRAN", "COMMIT" and "ROLLBACK TRANSACTION" become Transaction commands named by their
    // lower-cased first word; BEGIN alone does not.
    if ((head.is("begin") && tranWord) || ((head.is("commit") || head.is("rollback")) && (tokens.size() == 1 || tranWord))) {
        Translation out;
        out.kind = Translation::Kind::Transaction;
        out.command = head.text.toLower();
        return out;
    }

    Translation out;
    // Counted before any rewrite, since later steps may copy parameter nodes.
    for (const Token &t : tokens)
        if (t.type == Type::Parameter)
            ++out.parameterCount;

    refuseSqliteOnly(tokens);
    if (parseProcedure(tokens, catalog, out))
        return out;

    const Token &first = tokens.first();
    if (!(first.is("select") || first.is("insert") || first.is("update") || first.is("delete") || first.is("with")
          || first.isPunct('(')))
        fail(QStringLiteral("Statement '%1' is not supported").arg(first.text));

    // "not less than" and "not greater than"
    for (Token &t : tokens) {
        // !< and !> become >= and <= before the statement is parsed.
        if (t.isOp("!<"))
            t.text = QStringLiteral(">=");
        else if (t.isOp("!>"))
            t.text = QStringLiteral("<=");
    }

    // Parsed by T-SQL's grammar, names and types resolved, type rules written in.
    tokens = checkStatement(tokens, catalog);

    resolveNames(tokens, catalog);
    rewriteStatement(tokens);
    rewriteBitLiterals(tokens, catalog);

    int i = 0;
    Seq seq = nest(tokens, i, false);
    Rewriter(catalog).sequence(seq);

    QString sql;
    write(seq, sql);
    out.kind = Translation::Kind::Statement;
    out.sql = sql;
    int f = 0;
    while (f < tokens.size() && tokens.at(f).isPunct('('))
        ++f;
    // The first token after any leading '(' decides whether rows come back.
    out.returnsRows = f < tokens.size() && (tokens.at(f).is("select") || tokens.at(f).is("with"));
    return out;
}

} // namespace

Translation translate(const QString &tsql, const Catalog &catalog)
{
    // Depth is counted over the whole token list before nest or sequence recurses, so a too-deep
    // statement fails with NestedTooDeeply rather than running out of stack.
    QList<Token> tokens = tokenize(tsql);
    // Before anything walks the statement level by level: deeper nesting is refused, never
    // followed down to the end of the stack.
    int depth = 0;
    for (const Token &t : tokens) {
        if (t.isPunct('(')) {
            if (++depth > kMaxNesting)
                throw TranslateError(nestedTooDeeplyMessage(), TranslateError::NestedTooDeeply);
        } else if (t.isPunct(')')) {
            --depth;
        }
    }
    // Trailing semicolons go before the split, so "SELECT 1;" is a single statement.
    while (!tokens.isEmpty() && tokens.last().isPunct(';'))
        tokens.removeLast();
    if (tokens.isEmpty())
        fail(QStringLiteral("Empty statement"));
    const QList<int> starts = statementStarts(tokens);
    if (starts.size() <= 1)
        return translateOne(tokens, catalog);

    // A batch: each statement on its own, its parameters numbered from its first.
    Translation batch;
    batch.kind = Translation::Kind::Batch;
    int parameters = 0;
    for (int k = 0; k < starts.size(); ++k) {
        const int end = k + 1 < starts.size() ? starts.at(k + 1) : int(tokens.size());
        QList<Token> part = tokens.mid(starts.at(k), end - starts.at(k));
        // Indexes are shifted to start at 0 in each statement: in "UPDATE t SET a = ?; SELECT *
        // FROM t WHERE b = ?" the second ? becomes index 0, written ?1, with parameterOffset 1,
        // and the batch counts 2 parameters.
        const int offset = parameters;
        for (Token &t : part) {
            if (t.type == Type::Parameter) {
                t.parameter -= offset;
                ++parameters;
            }
        }
        Translation one = translateOne(part, catalog);
        // After the first statement, a procedure call needs EXEC.
        if (one.kind == Translation::Kind::Procedure && k > 0 && !(part.first().is("exec") || part.first().is("execute")))
            fail(QStringLiteral("Incorrect syntax near '%1'.").arg(part.first().text));
        one.parameterOffset = offset;
        batch.returnsRows |= one.returnsRows;
        batch.statements.push_back(std::move(one));
    }
    batch.parameterCount = parameters;
    return batch;
}

} // namespace server::tsql
