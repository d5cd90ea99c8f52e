#pragma once

#include "db/Error.h"
#include "db/Money.h"
#include "db/Recordset.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace db {

using Params = QVariantList;

// What a connection talks through: the embedded server or an ODBC data source.
class Backend {
public:
    virtual ~Backend() = default;
    // Runs one statement, handing its row sets to `sink` as they are read; returns the rows
    // affected (-1 unknown).
    virtual qint64 run(const QString &sql, const Params &params, RowSink &sink) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void setTimeout(int seconds) = 0;
    virtual QString serverName() const = 0;     // for messages: folder or server
    virtual bool isOpen() const = 0;
    // Refuses every write while on (the embedded server); false when the backend cannot.
    virtual bool setReadOnly(bool on) { (void)on; return false; }
};

// The station's one shared database connection.
//
// Every value travels as a bound parameter: statement texts carry `?` where a value goes and
// never a value spliced into them. Values are QString, integers, bool, db::Money, QDateTime,
// QDate or a null QVariant(). Date-times come back as QDateTime and money as exact decimal text
// (read it with Field::toMoney()).
//
// Failures throw DbError and are also kept in errors() until the next call.
class Connection {
public:
    // "embedded:<folder>" or "odbc:<ODBC connection string>". Throws DbError when it cannot open.
    static std::unique_ptr<Connection> open(const QString &connectionText);
    explicit Connection(std::unique_ptr<Backend> backend, QString connectionText);
    ~Connection();

    // A statement that returns rows (or a procedure that does): the first row set.
    Recordset openRecordset(const QString &sql, const Params &params = {});
    // A statement run for its effect; returns the rows it changed (-1 when unknown).
    qint64 execute(const QString &sql, const Params &params = {});
    // A stored procedure by its three-part name ("Patient_Data..sp_AOPD_GetUserMenu") with its
    // arguments in order, each bound. Returns its first row set (empty when it returns none).
    Recordset callProcedure(const QString &name, const Params &args = {});
    // Every row set of a statement or procedure.
    QList<Recordset> openRecordsets(const QString &sql, const Params &params = {});
    // Every row set of a statement, handed to `sink` row by row as it is read, none kept: for
    // callers that read forward once (printing, exporting, filling a report). Returns the rows
    // affected (-1 unknown). Rows handed over before a failure stay handed over.
    qint64 readForward(const QString &sql, RowSink &sink, const Params &params = {});

    void beginTrans();
    void commitTrans();
    void rollbackTrans();   // does nothing when no transaction is open
    bool inTransaction() const { return inTransaction_; }

    // Draws the next number of a shared counter atomically: adds one to `column` of the rows of
    // `table` that match `where` (bound `whereParams`) and returns the new value. Inside the
    // caller's transaction when one is open, else in one of its own, so that two stations never
    // draw the same number. `table`, `column` and `where` are the program's own text.
    qlonglong drawNextNumber(const QString &table, const QString &column,
                             const QString &where = {}, const Params &whereParams = {});

    void setCommandTimeout(int seconds);
    int commandTimeout() const { return commandTimeout_; }

    const QList<ErrorInfo> &errors() const { return errors_; }
    void clearErrors() { errors_.clear(); }

    QString connectionText() const { return connectionText_; }
    // The connection text with any password masked, for messages and logs.
    QString displayText() const;
    QString serverName() const;
    bool isEmbedded() const { return connectionText_.startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive); }
    bool isOpen() const;
    Backend &backend() { return *backend_; }

private:
    void logFailure(const ErrorInfo &info) const;
    qint64 runChecked(const QString &sql, const Params &params, RowSink &sink);
    std::unique_ptr<Backend> backend_;
    QString connectionText_;
    QList<ErrorInfo> errors_;
    int commandTimeout_ = 30;
    bool inTransaction_ = false;
};

// The text with every password of an ODBC connection string masked ("PWD=****"), whatever its
// quoting: plain up to ";", braced ("{a;b}}c}") or quoted; for messages and logs
// (db/ConnectionText.h reads and rewrites the password).
QString maskPassword(const QString &connectionText);

} // namespace db
