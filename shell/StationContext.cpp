/*
 * Keeps one process-wide StationContext, built on first use by instance(). reset clears every
 * field back to its defaults but keeps the log-on component until last. connection and
 * hasConnection both reach the database through the log-on component's sqlconnection.
 */
#include "shell/StationContext.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "db/Error.h"

namespace shell {

StationContext &StationContext::instance()
{
    // A function-local static is constructed on the first call, and every later call returns that
    // same object.
    static StationContext context;
    return context;
}

void StationContext::reset()
{
    // The log-on component owns the connection the others use: release it last.
    auto logon = std::move(LogonComponent);
    *this = StationContext();
    // Released only after the assignment has dropped every other component, so none of them
    // outlives the connection.
    logon.reset();
}

bool StationContext::hasConnection() const
{
    // Unlike connection(), this also requires the connection to be open, so connection() can
    // return one that is closed.
    return LogonComponent && LogonComponent->sqlconnection() != nullptr
        && LogonComponent->sqlconnection()->isOpen();
}

db::Connection &StationContext::connection() const
{
    db::Connection *connection = LogonComponent ? LogonComponent->sqlconnection() : nullptr;
    if (!connection) {
        db::ErrorInfo info;
        info.number = db::errors::NotOpen;
        info.description = QStringLiteral("Operation is not allowed when the object is closed: nobody is logged in, so there is no database connection.");
        info.source = QStringLiteral("Connection");
        throw db::DbError(info);
    }
    return *connection;
}

} // namespace shell
