#pragma once

#include "server/Catalog.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>
#include <vector>

namespace server::tsql {

// One argument of a procedure call: a literal written in the text ('abc', 12, 1.5E+2, Null) or a
// bound parameter (`?`), by its 0-based position among the statement's parameters.
struct ProcArg {
    enum class Kind { Literal, Parameter };
    Kind kind = Kind::Literal;
    QVariant literal;    // QString, qlonglong, double, or null
    int parameter = -1;
};

struct Translation {
    // Batch: several statements in one text, each in `statements`. Transaction: BEGIN TRAN,
    // COMMIT or ROLLBACK (`command` "begin", "commit" or "rollback").
    enum class Kind { Statement, Procedure, Batch, Transaction };
    Kind kind = Kind::Statement;

    // Statement: SQLite text. Parameters are written ?1, ?2, … in the order of the `?` of the
    // T-SQL text, so that an expression the translator repeats reuses the same value.
    QString sql;
    int parameterCount = 0;
    bool returnsRows = false;      // SELECT (or a VALUES-less query) rather than a write

    // Procedure: "database..name" in lower case ("patient_data..sp_aopd_getusermenu"); a call
    // without a database is "..name".
    QString procedure;
    QList<ProcArg> args;

    // A statement of a batch: its first parameter among the batch's.
    int parameterOffset = 0;
    std::vector<Translation> statements;
    QString command;
};

// How deeply parentheses (sub-queries, function calls, expressions) may nest in a statement.
// Deeper statements are refused with SQL Server's error 191.
constexpr int kMaxNesting = 32;

// Thrown for SQLite-only syntax (named in the message), a construct the translator cannot
// translate (named), or text it cannot tokenize.
class TranslateError : public std::runtime_error {
public:
    // SQL Server's message numbers: 102 for what the translator refuses or cannot parse, 191 for
    // a statement nested too deeply, 208 for a table named in a database that does not hold it.
    static constexpr int Syntax = 102;
    static constexpr int NestedTooDeeply = 191;
    static constexpr int UnknownObject = 208;

    explicit TranslateError(const QString &message, int number = Syntax)
        : std::runtime_error(message.toStdString()), message_(message), number_(number) {}
    QString message() const { return message_; }
    int number() const { return number_; }

private:
    QString message_;
    int number_;
};

// SQL Server's text of error 191.
QString nestedTooDeeplyMessage();

// Translates one T-SQL statement as the station sends it into what the embedded server runs.
Translation translate(const QString &tsql, const Catalog &catalog);

} // namespace server::tsql
