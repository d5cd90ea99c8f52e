#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

namespace server {

// One materialised result of a statement or a procedure: column names in order and the rows.
// Values are QVariant: null, qlonglong, double, QString, QByteArray, QDateTime (date-time columns
// and date-time expressions), or QString with a fixed number of decimals (money and decimal columns).
struct ResultSet {
    QStringList columns;
    QList<QVariantList> rows;
};

// What one call to the server returns: the row sets in order (none for INSERT/UPDATE/DELETE)
// and the number of rows the last write touched (-1 when the call wrote nothing).
struct ExecResult {
    QList<ResultSet> sets;
    qint64 rowsAffected = -1;
};

// Receives the row sets of a call as they are read: each set's column names, then its rows. A
// statement's rows reach it one at a time, never all held; a procedure's sets (which the
// procedure builds) when the procedure is done.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void beginSet(const QStringList &columns) = 0;
    virtual void row(QVariantList &&values) = 0;
};

// Every failure of the embedded server. `number` follows SQL Server's message numbers where one
// fits (208 unknown object, 2812 unknown procedure, 102 syntax, 1205 busy/deadlock, 50000 raised
// by a procedure); `message` names what failed.
class ServerError : public std::runtime_error {
public:
    ServerError(int number, const QString &message)
        : std::runtime_error(message.toStdString()), number_(number), message_(message) {}
    int number() const { return number_; }
    QString message() const { return message_; }

private:
    int number_;
    QString message_;
};

namespace errors {
constexpr int Syntax = 102;           // a construct the translator refuses or cannot parse
constexpr int NestedTooDeeply = 191;  // a statement nested deeper than the server accepts
constexpr int UnknownObject = 208;    // table or view that does not exist
constexpr int UnknownProcedure = 2812;
constexpr int Busy = 1205;            // another station holds the lock past the timeout
constexpr int Constraint = 2627;      // key or constraint violation
constexpr int Raised = 50000;         // a procedure refused its arguments
constexpr int Internal = 50001;       // storage error
constexpr int RowNotFound = 50002;    // compare-and-set found nothing to update
}

} // namespace server
