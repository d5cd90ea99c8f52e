#pragma once

#include "server/Clock.h"
#include "server/ResultSet.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

struct sqlite3;

namespace server {

class EmbeddedServer;

// What a procedure or a server function sees: the server's SQLite connection (all databases
// attached: write "tbOutPatient"), the server clock, and the results it returns.
// Procedures are written against SQLite directly; the T-SQL translator is not involved.
class ProcedureContext {
public:
    ProcedureContext(EmbeddedServer &server, QList<ResultSet> &results, qint64 &rowsAffected)
        : server_(server), results_(results), rowsAffected_(rowsAffected) {}

    // Runs one SQLite statement with ?1… parameters; the rows come back typed as the server
    // returns them to the station (date-times as QDateTime, money as decimal text).
    ResultSet query(const QString &sql, const QVariantList &params = {});
    // Runs one SQLite write; returns the rows it changed.
    qint64 exec(const QString &sql, const QVariantList &params = {});
    // The first column of the first row, or a null QVariant.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    // Appends a row set to what the call returns (the station reads the first).
    void addResult(ResultSet set) { results_.append(std::move(set)); }
    // Runs a query and returns its rows to the caller.
    void select(const QString &sql, const QVariantList &params = {}) { addResult(query(sql, params)); }
    void setRowsAffected(qint64 n) { rowsAffected_ = n; }

    QDateTime now() const;
    QString hostName() const;
    EmbeddedServer &server() { return server_; }

    // Refuses the call: the station sees error 50000 with this message.
    [[noreturn]] static void raise(const QString &message);

private:
    EmbeddedServer &server_;
    QList<ResultSet> &results_;
    qint64 &rowsAffected_;
};

// Arguments come as the station sent them: text, whole numbers, decimals, date-times or null.
// These read them leniently, as SQL Server converts a quoted argument to the parameter's type.
namespace args {
QString text(const QVariantList &a, int i);                // null and missing read as ""
qlonglong integer(const QVariantList &a, int i);           // "", null and non-numbers read as 0
double number(const QVariantList &a, int i);
QDateTime dateTime(const QVariantList &a, int i);          // mm/dd/yyyy [hh:mm:ss [AM|PM]], ISO, QDateTime; invalid when empty
bool isNull(const QVariantList &a, int i);
}

using Procedure = std::function<void(ProcedureContext &, const QVariantList &args)>;

// Every stored procedure of the embedded server, by "database..name" in lower case.
class ProcedureRegistry {
public:
    static ProcedureRegistry &instance();

    void add(const QString &fullName, Procedure procedure);
    // Finds "db..name"; a name given without a database ("..name") matches when only one
    // database has it.
    const Procedure *find(const QString &fullName) const;
    QStringList names() const { return procedures_.keys(); }

private:
    ProcedureRegistry();
    QHash<QString, Procedure> procedures_;
};

// Scalar server functions (fn_GetEmployeeName, …), registered on each connection the server opens.
using ScalarFunction = std::function<QVariant(ProcedureContext &, const QVariantList &args)>;
struct ServerFunction {
    QString name;        // bare lower-case name
    int argumentCount;   // -1 for any
    ScalarFunction function;
    // Instead of `function`: a SQLite query with ?1… for the arguments whose first column of the
    // first row is the answer (null when it finds no row). It runs as a prepared statement on the
    // row being read, without going through Qt values: for functions called once per listed row.
    QString sql = {};
};
QList<ServerFunction> &serverFunctions();

} // namespace server
