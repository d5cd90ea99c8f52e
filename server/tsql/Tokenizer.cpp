/*
 * Turns a T-SQL statement's text into a flat list of tokens in one left-to-right pass, and
 * provides the small Token helpers the translator builds on. tokenize moves an index through the
 * text, and each branch of its loop consumes one lexical unit: a blank, comment, string, bracketed
 * or quoted name, number, word, parameter, punctuation mark or operator. Every kept unit goes
 * through the push lambda, which records its text, offset and whether blanks or comments stood
 * before it. Words of other dialects become Invalid tokens carrying a message. Unclosed strings,
 * names and comments, and any unknown character, throw TranslateError at once.
 */
#include "server/tsql/Tokenizer.h"

#include "server/tsql/Translator.h"

namespace server::tsql {

// Only plain identifiers match, so a bracketed [select] or quoted "select" never counts as the
// keyword even though its letters agree.
bool Token::is(const char *word) const
{
    return type == Type::Identifier && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A Raw token's text and value are the same composed text, and it is marked as preceded by blanks,
// like a word written apart from its neighbours.
Token Token::raw(const QString &text)
{
    Token t;
    t.type = Type::Raw;
    t.text = text;
    t.value = text;
    t.spaceBefore = true;
    return t;
}

// The value stays bare while the text is the quoted literal, so a value O'Neil gets the text
// 'O''Neil'.
Token Token::string(const QString &value)
{
    Token t;
    t.type = Type::String;
    t.value = value;
    t.text = quoteString(value);
    t.spaceBefore = true;
    return t;
}

// Each apostrophe is doubled and the whole is wrapped in apostrophes: it's becomes 'it''s'.
QString quoteString(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

namespace {

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

// '$', '#' and '@' may continue a word but cannot start one, so x$y is a single word while $x
// reaches the Invalid branches below.
bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#')
        || c == QLatin1Char('@');
}

// Offsets are 0-based but messages count from 1: an error at offset 0 reads "at character 1".
[[noreturn]] void fail(const QString &what, int pos)
{
    throw TranslateError(QStringLiteral("%1 (at character %2)").arg(what).arg(pos + 1));
}

// The word that starts at `pos` (for messages).
QString wordAt(const QString &s, int pos)
{
    // The first character is taken whatever it is, such as '@', '#', '$' or '?', and identifier
    // characters are added after it, so at "@name" the result is "@name".
    int end = pos + 1;
    while (end < s.size() && isIdentPart(s.at(end)))
        ++end;
    return s.mid(pos, end - pos);
}

} // namespace

QList<Token> tokenize(const QString &s)
{
    QList<Token> out;
    const int n = int(s.size());
    int i = 0;
    // Counts the '?' marks seen so far, so each Parameter gets its 0-based place among the
    // statement's parameters.
    int params = 0;
    // Set by blanks and comments and cleared by the next push, so each token records whether
    // anything stood between it and the token before.
    bool space = false;

    // Returns a reference to the token just appended, so callers can overwrite its value; the
    // reference is only used before the next append.
    auto push = [&](Token::Type type, int start, int end) -> Token & {
        Token t;
        t.type = type;
        t.text = s.mid(start, end - start);
        t.value = t.text;
        t.position = start;
        t.spaceBefore = space;
        space = false;
        out.append(t);
        return out.last();
    };

    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        // A word this dialect does not have: kept as one Invalid token.
        auto invalid = [&](const QString &why) {
            const QString word = wordAt(s, i);
            Token &t = push(Token::Type::Invalid, i, i + int(word.size()));
            t.value = why;
            i += int(word.size());
        };

        if (c.isSpace()) {
            space = true;
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // Stops before the newline, which the blank branch then reads on the next turn.
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            space = true;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            // Block comments nest in T-SQL.
            const int start = i;
            int depth = 0;
            while (i < n) {
                if (s.at(i) == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (s.at(i) == QLatin1Char('*') && i + 1 < n && s.at(i + 1) == QLatin1Char('/')) {
                    i += 2;
                    if (--depth == 0)
                        break;
                } else {
                    ++i;
                }
            }
            if (depth != 0)
                fail(QStringLiteral("Unclosed comment"), start);
            space = true;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            const int start = i++;
            QString value;
            for (;;) {
                if (i >= n)
                    fail(QStringLiteral("Unclosed quotation mark"), start);
                if (s.at(i) == QLatin1Char('\'')) {
                    // A doubled apostrophe is one apostrophe in the value, while the token's text
                    // keeps the raw form: 'it''s' gives the value it's.
                    if (i + 1 < n && s.at(i + 1) == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s.at(i++);
            }
            push(Token::Type::String, start, i).value = value;
            continue;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            const int start = i++;
            QString value;
            for (;;) {
                if (i >= n)
                    fail(c == QLatin1Char('[') ? QStringLiteral("Unclosed bracketed name")
                                               : QStringLiteral("Unclosed quoted name"), start);
                if (s.at(i) == close) {
                    // The closing character doubled stands for itself, so [a]]b] has the value
                    // a]b.
                    if (i + 1 < n && s.at(i + 1) == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s.at(i++);
            }
            push(c == QLatin1Char('[') ? Token::Type::Bracketed : Token::Type::Quoted, start, i).value = value;
            continue;
        }
        if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            const int start = i;
            // A hexadecimal literal is refused as a whole word.
            if (c == QLatin1Char('0') && (next == QLatin1Char('x') || next == QLatin1Char('X'))) {
                invalid(QStringLiteral("Binary literal %1 is not supported").arg(wordAt(s, i)));
                continue;
            }
            while (i < n && s.at(i).isDigit())
                ++i;
            if (i < n && s.at(i) == QLatin1Char('.')) {
                ++i;
                while (i < n && s.at(i).isDigit())
                    ++i;
            }
            // An exponent is consumed only when digits follow it, optionally after a sign:
            // "1.5E+2" is one number, but "1e" gives the number 1 and then the word e.
            if (i < n && (s.at(i) == QLatin1Char('e') || s.at(i) == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
                    ++j;
                if (j < n && s.at(j).isDigit()) {
                    i = j;
                    while (i < n && s.at(i).isDigit())
                        ++i;
                }
            }
            push(Token::Type::Number, start, i);
            continue;
        }
        if (isIdentStart(c)) {
            const int start = i;
            while (i < n && isIdentPart(s.at(i)))
                ++i;
            const QString word = s.mid(start, i - start);
            // The N is dropped without a token and i is left on the apostrophe, so the string
            // branch reads the text next.
            if (i < n && s.at(i) == QLatin1Char('\'') && (word == QLatin1String("N") || word == QLatin1String("n"))) {
                // N'…': a Unicode text, which every text here is.
                continue;
            }
            push(Token::Type::Identifier, start, i);
            continue;
        }
        switch (c.unicode()) {
        case '?': {
            if (next.isDigit()) {
                invalid(QStringLiteral("Numbered parameter %1 is SQLite syntax; write ?").arg(wordAt(s, i)));
                continue;
            }
            Token &t = push(Token::Type::Parameter, i, i + 1);
            // A bare '?' takes the next index: in "a = ? AND b = ?" the parameters are 0 and 1.
            t.parameter = params++;
            ++i;
            continue;
        }
        case '@':
            // @@ followed by a letter is one identifier that keeps both '@'; a lone @ or @name
            // becomes Invalid.
            if (next == QLatin1Char('@') && i + 2 < n && isIdentStart(s.at(i + 2))) {
                // @@ROWCOUNT, @@IDENTITY: the server's own values
                const int start = i;
                i += 2;
                while (i < n && isIdentPart(s.at(i)))
                    ++i;
                push(Token::Type::Identifier, start, i);
                continue;
            }
            invalid(QStringLiteral("Variable or named parameter %1 is not supported; bind values with ?")
                        .arg(wordAt(s, i)));
            continue;
        case '$':
        case ':':
            invalid(QStringLiteral("Named parameter %1 is SQLite syntax; write ?").arg(wordAt(s, i)));
            continue;
        case '#':
            invalid(QStringLiteral("Temporary table %1 is not supported").arg(wordAt(s, i)));
            continue;
        case '`': {
            // An unclosed backtick runs to the end of the text, with no error of its own.
            const int close = int(s.indexOf(QLatin1Char('`'), i + 1));
            Token &t = push(Token::Type::Invalid, i, close < 0 ? n : close + 1);
            t.value = QStringLiteral("Backtick-quoted name %1 is SQLite syntax; use [name]").arg(t.text);
            i = close < 0 ? n : close + 1;
            continue;
        }
        case '{':
        case '}':
            invalid(QStringLiteral("ODBC escape {...} is not supported"));
            continue;
        case '(':
        case ')':
        case ',':
        case '.':
        case ';':
            push(Token::Type::Punct, i, i + 1);
            ++i;
            continue;
        default:
            break;
        }
        // Two-character operators are tried before single ones, so "<=" is not split into "<" and
        // "="; the SQLite forms among them are kept as operators so that the translator can refuse
        // them by name.
        static const char *const twoChar[] = {"||", "<>", "!=", "<=", ">=", "!<", "!>", "==", "<<", ">>"};
        bool matched = false;
        for (const char *op : twoChar) {
            if (c == QLatin1Char(op[0]) && next == QLatin1Char(op[1])) {
                push(Token::Type::Operator, i, i + 2);
                i += 2;
                matched = true;
                break;
            }
        }
        if (matched)
            continue;
        // Anything not matched by now, such as a stray backslash, ends tokenizing with an error.
        if (QStringLiteral("+-*/%=<>&|^~!").contains(c)) {
            push(Token::Type::Operator, i, i + 1);
            ++i;
            continue;
        }
        fail(QStringLiteral("Unexpected character '%1'").arg(c), i);
    }
    return out;
}

} // namespace server::tsql
