/*
 * Adapts the station's db::Connection to the report engine's DataProvider. Each query or procedure
 * call runs through the connection, its recordset becomes a DataTable, and any db::DbError is
 * thrown again as a ReportError with the same description. Forward reads hand rows straight to the
 * report's sink. readOnly holds one db::ReadOnlySection for as long as it is switched on.
 */
#include "reports/ConnectionProvider.h"

#include "db/Connection.h"

#include <exception>

namespace reports {

namespace {

// Takes the recordset's column names and rows into a table of the engine's own type.
DataTable toTable(const db::Recordset &set)
{
    DataTable t;
    t.columns = set.columns();
    t.rows = set.rows();
    return t;
}

} // namespace

DataTable ConnectionProvider::query(const QString &sql, const QVariantList &params)
{
    try {
        return toTable(connection_.openRecordset(sql, params));
    } catch (const db::DbError &e) {
        throw ReportError(e.description());
    }
}

DataTable ConnectionProvider::callProcedure(const QString &name, const QVariantList &args)
{
    try {
        return toTable(connection_.callProcedure(name, args));
    } catch (const db::DbError &e) {
        throw ReportError(e.description());
    }
}

void ConnectionProvider::queryForward(const QString &sql, const QVariantList &params, db::RowSink &sink)
{
    // What the report's side throws while it reads (a cancel, an error in the report) is given
    // back as it was, not as a failure of the connection.
    struct Relay : db::RowSink {
        db::RowSink &to;
        std::exception_ptr failure;
        explicit Relay(db::RowSink &t) : to(t) {}
        // Keeps whatever the report's sink throws before letting it go on, so the catch below can
        // tell the sink's own failure from the connection's.
        void beginSet(const QStringList &columns) override
        {
            try {
                to.beginSet(columns);
            } catch (...) {
                failure = std::current_exception();
                throw;
            }
        }
        void row(QVariantList &&values) override
        {
            try {
                to.row(std::move(values));
            } catch (...) {
                failure = std::current_exception();
                throw;
            }
        }
    } relay(sink);
    try {
        connection_.readForward(sql, relay, params);
    } catch (const db::DbError &e) {
        // The sink threw during the read, so its own exception is thrown in place of the DbError.
        // Without a recorded failure, the error is the connection's and becomes a ReportError.
        if (relay.failure)
            std::rethrow_exception(relay.failure);
        throw ReportError(e.description());
    }
}

void ConnectionProvider::readOnly(bool on)
{
    // Switching off ends the section by destroying it.
    if (!on) {
        readOnly_.reset();
        return;
    }
    // Switching on while a section is held keeps that one rather than opening a second.
    if (readOnly_)
        return;
    try {
        readOnly_ = std::make_unique<db::ReadOnlySection>(connection_);
    } catch (const db::DbError &e) {
        throw ReportError(e.description());
    }
}

} // namespace reports
