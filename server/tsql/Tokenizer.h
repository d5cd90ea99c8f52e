#pragma once

#include <QList>
#include <QString>

namespace server::tsql {

// One lexical token of a T-SQL statement. Blanks and comments are not tokens; `spaceBefore`
// remembers whether any stood before the token.
struct Token {
    enum class Type {
        Identifier,   // plain name or keyword: SELECT, tbMaster, isnull
        Bracketed,    // [Hospital #], text kept with its brackets
        Quoted,       // "double-quoted name", text kept with its quotes
        String,       // 'text'; `value` holds the text with '' unescaped
        Number,       // 12, 1.5, 1.5E+2
        Parameter,    // ? ; `parameter` is its 0-based position among the statement's `?`
        Operator,     // + - * / % = <> != < > <= >= ! ~ & | ^ ||
        Punct,        // ( ) , . ;
        Raw,          // text made by the translator, written out as it stands
        Invalid       // text that is not T-SQL; `value` says why
    };

    Type type = Type::Raw;
    QString text;          // as written (strings: with quotes and '' kept)
    QString value;         // strings: the unescaped text; names: the bare name
    int parameter = -1;
    int position = 0;      // offset in the statement
    bool spaceBefore = false;
    // What the front end learned of the token from the statement's tree: a column's type, an
    // operator's meaning. The rewriter reads it where it used to guess.
    enum class Hint : quint8 { None, Text, Number, Date, Concat, Add, Assign };
    Hint hint = Hint::None;

    bool isIdent() const { return type == Type::Identifier; }
    bool isName() const { return type == Type::Identifier || type == Type::Bracketed || type == Type::Quoted; }
    // Case-insensitive test for a plain identifier or keyword.
    bool is(const char *word) const;
    bool isPunct(char c) const { return type == Type::Punct && text.size() == 1 && text.at(0) == QLatin1Char(c); }
    bool isOp(const char *op) const { return type == Type::Operator && text == QLatin1String(op); }

    static Token raw(const QString &text);
    static Token string(const QString &value);
};

// Splits a statement into tokens. Throws TranslateError for an unclosed string, bracket or
// comment. Words that only other dialects use (`x` $x :x @x #x {…}) become Invalid tokens, so
// that the translator can report the first fault of the statement.
QList<Token> tokenize(const QString &text);

// Writes a string value as a T-SQL/SQLite literal with its apostrophes doubled.
QString quoteString(const QString &value);

} // namespace server::tsql
