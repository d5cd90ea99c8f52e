#include "bench/DirectSqlite.h"

#include "server/Catalog.h"
#include "server/EmbeddedServer.h"

#include <QDir>

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

const char *const directListSelect =
    "SELECT o.HospNum, o.IDNum, "
    " rtrim(ifnull(m.LastName,'')) || ', ' || rtrim(ifnull(m.FirstName,'')) || '  ' || rtrim(ifnull(m.MiddleName,'')), "
    " substr(o.AdmDate,6,2) || '/' || substr(o.AdmDate,9,2) || '/' || substr(o.AdmDate,1,4) || "
    "   printf('%2d:%s%s', (CAST(substr(o.AdmDate,12,2) AS INTEGER) + 11) % 12 + 1, substr(o.AdmDate,15,2), "
    "          CASE WHEN CAST(substr(o.AdmDate,12,2) AS INTEGER) < 12 THEN 'AM' ELSE 'PM' END), "
    " m.AccountNum, o.BillingDate, o.ExpirationDate, o.OPDStatus, m.FileNum, s.Service, "
    " p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName, "
    " CASE WHEN EXISTS (SELECT 1 FROM tbNurseVitalSigns v WHERE v.Idnum = o.IDNum "
    "   AND trim(ifnull(v.BP,'')) NOT IN ('', '/') AND trim(ifnull(v.Temperature,'')) <> '' "
    "   AND trim(ifnull(v.PulseRate,'')) <> '' AND trim(ifnull(v.RespRate,'')) <> '') THEN '1' ELSE '0' END "
    "FROM tbOutPatient o "
    " LEFT JOIN tbMaster m ON o.HospNum = m.HospNum "
    " LEFT JOIN tbCoService s ON o.ServiceID1 = s.ServiceID "
    " LEFT JOIN tbPasswordMaster p ON o.UserID = p.EmployeeID "
    "WHERE o.OPDStatus <> 'R' AND ifnull(o.ERNum,'') = '' ";
const char *const directListOrder = " ORDER BY o.AdmDate DESC LIMIT 500";

DirectSqlite::DirectSqlite(const QString &folder)
{
    const QByteArray path = server::EmbeddedServer::storePath(folder).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open sqlite");
    server::registerTsqlCollation(db_);
}

DirectSqlite::~DirectSqlite() { sqlite3_close(db_); }

int DirectSqlite::run(const QByteArray &sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, params[i].constData(), int(params[i].size()), SQLITE_STATIC);
    int rows = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rows;
}

} // namespace bench
