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
        throw db::DbError(info);
    }
    return *connection;
}

} // namespace core
