#pragma once

#include "server/Catalog.h"
#include "server/tsql/Tokenizer.h"

#include <QList>

namespace server::tsql {

// The front end of a statement (SELECT, INSERT, UPDATE, DELETE): parses the tokens by T-SQL's
// grammar into a tree, resolves tables and columns with the catalogue, types every expression
// as SQL Server does and refuses what SQL Server refuses (TranslateError with its number).
//
// It returns the statement's tokens with SQL Server's type rules written in as calls of the
// server's runtime functions (a date text compared with or written to a date-time becomes the
// stored form, a text added to a number becomes a number, money and decimals are computed
// exactly, division checks for zero, values written to a column are converted to its type), and
// with hints on columns and operators that tell the rewriter what it used to guess.
QList<Token> checkStatement(const QList<Token> &tokens, const Catalog &catalog);

// Where a batch of several statements divides: the index of each statement's first token.
// Statements end with ';' or where the next begins (T-SQL needs no separator).
QList<int> statementStarts(const QList<Token> &tokens);

} // namespace server::tsql
