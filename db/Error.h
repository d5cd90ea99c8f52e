#pragma once

#include <QList>
#include <QString>

#include <stdexcept>

namespace db {

// One entry of the connection's error list: the number and description the server or driver
// gave, where it came from, and the statement that failed.
struct ErrorInfo {
    int number = 0;
    QString description;
    QString source;      // "Embedded server", "ODBC", "Connection"
    QString statement;   // the statement text (values are never in it: they are bound)
};

// Thrown by every failing call of the database layer. what() reads
// "<description> [<number>] in: <statement>".
class DbError : public std::runtime_error {
public:
    explicit DbError(ErrorInfo info);
    const ErrorInfo &info() const { return info_; }
    int number() const { return info_.number; }
    QString description() const { return info_.description; }
    QString statement() const { return info_.statement; }
    QString text() const;   // description, number and statement, for a message box

private:
    ErrorInfo info_;
};

namespace errors {
constexpr int ConnectionFailed = 17;       // the server could not be reached or refused the log-in
constexpr int ConnectionLost = 10054;      // the connection broke during a call
constexpr int NotOpen = 3704;              // the connection is closed
constexpr int RowNotFound = -2147217864;   // "Row cannot be located for updating"
constexpr int Transaction = 3251;          // commit or rollback without a transaction, or nested begin
constexpr int FieldNotFound = 3265;        // "Item cannot be found in the collection…"
constexpr int NoCurrentRecord = 3021;      // EOF or BOF
}

} // namespace db
