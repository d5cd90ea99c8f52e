/*
 * Holds the run's Session and HospitalSettings as function-local statics and resolves the shared
 * connection through the session's connectionSource callback. RefreshServerDate fills CurDate from
 * the server's clock. It falls back to the workstation's date so that callers never see an
 * exception or an invalid date.
 */
#include "core/Session.h"

#include "core/HospitalSettings.h"
#include "db/Connection.h"
#include "db/Error.h"

namespace core {

Session &session()
{
    static Session current;
    return current;
}

HospitalSettings &hospitalSettings()
{
    static HospitalSettings settings;
    return settings;
}

bool Session::hasConnection() const
{
    // An empty callback, or one returning null, means no connection. This check also demands an
    // open one, whereas connection() below only rejects null.
    db::Connection *connection = connectionSource ? connectionSource() : nullptr;
    return connection && connection->isOpen();
}

db::Connection &Session::connection() const
{
    db::Connection *connection = connectionSource ? connectionSource() : nullptr;
    if (!connection) {
        db::ErrorInfo info;
        info.number = db::errors::NotOpen;
        info.description = QStringLiteral("Operation is not allowed when the object is closed: nobody is logged in, so there is no database connection.");
        info.source = QStringLiteral("Connection");
        // Reported as a DbError with NotOpen, so callers handle "not logged in" like any failed
        // statement.
        throw db::DbError(info);
    }
    return *connection;
}

void RefreshServerDate(db::Connection *connection, core::HospitalSettings &settings)
{
    QDateTime serverDate;
    if (connection) {
        try {
            db::Recordset rs = connection->openRecordset(
                QStringLiteral("Select GetDate() As CurDate from patient_Data..tbHospitalInfo"));
            if (rs.recordCount() > 0) {
                rs.moveFirst();
                serverDate = rs.field(QStringLiteral("CurDate")).toDateTime();
            }
        } catch (const std::exception &) {
            // Any failure is swallowed, which is what keeps this function from throwing.
            serverDate = QDateTime();
        }
    }
    // The fallback is today's date at midnight, for example 00:00 of the workstation's current
    // day.
    settings.CurDate = serverDate.isValid() ? serverDate : QDateTime(QDate::currentDate(), QTime(0, 0));
}

void RefreshServerDate()
{
    core::Session &session = core::session();
    // hasConnection() is checked first, so connection() is only called when it cannot throw.
    RefreshServerDate(session.hasConnection() ? &session.connection() : nullptr, core::hospitalSettings());
}

} // namespace core
