#pragma once

struct sqlite3;

namespace server {
class EmbeddedServer;
}

namespace server::tsql {
// Registers the SQLite functions that translated statements call (tsql_getdate, tsql_convert, …).
void registerRuntimeFunctions(sqlite3 *db, server::EmbeddedServer *server);
}
