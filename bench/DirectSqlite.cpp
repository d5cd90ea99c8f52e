/*
 * Gives the benchmarks their SQLite baseline: a handle opened straight on the embedded server's
 * store, statements cached by their SQL text, and helpers to run, read back, explain and compare
 * queries. statement prepares or resets a cached statement and binds text parameters; run and rows
 * step it and reset it afterwards, so the next call with the same SQL reuses it. directListQuery
 * assembles the out-patient list from fixed pieces, and requireSameRows checks the station's
 * recordset against the baseline's rows, cell by cell, through cellText.
 */
#include "bench/DirectSqlite.h"

#include "server/Catalog.h"
#include "server/EmbeddedServer.h"

#include <QDir>
#include <QDateTime>

#include "db/Recordset.h"

#include <sqlite3.h>

#include <stdexcept>

namespace bench {

// The list's columns in the station's order and form: the admission date as "MM/dd/yyyy" and the
// time as SQL Server's style 100 writes it ("  2:05PM").
const char *const directListColumns =
    "SELECT o.HospNum, o.IDNum, "
    " rtrim(ifnull(m.LastName,'')) || ', ' || rtrim(ifnull(m.FirstName,'')) || '  ' || rtrim(ifnull(m.MiddleName,'')), "
    " substr(o.AdmDate,6,2) || '/' || substr(o.AdmDate,9,2) || '/' || substr(o.AdmDate,1,4) || "
    "   printf(' %2d:%s%s', (CAST(substr(o.AdmDate,12,2) AS INTEGER) + 11) % 12 + 1, substr(o.AdmDate,15,2), "
    "          CASE WHEN CAST(substr(o.AdmDate,12,2) AS INTEGER) < 12 THEN 'AM' ELSE 'PM' END), "
    " m.AccountNum, o.BillingDate, o.ExpirationDate, o.OPDStatus, m.FileNum, s.Service, "
    " p.LastName || ', ' || p.FirstName || ' ' || p.MiddleName, "
    " CASE WHEN EXISTS (SELECT 1 FROM tbNurseVitalSigns v WHERE v.Idnum = o.IDNum "
    "   AND trim(ifnull(v.BP,'')) NOT IN ('', '/') AND trim(ifnull(v.Temperature,'')) <> '' "
    "   AND trim(ifnull(v.PulseRate,'')) <> '' AND trim(ifnull(v.RespRate,'')) <> '') THEN '1' ELSE '0' END ";
const char *const directListJoins =
    " LEFT JOIN tbCoService s ON o.ServiceID1 = s.ServiceID "
    " LEFT JOIN tbPasswordMaster p ON o.UserID = p.EmployeeID ";
const char *const directListBase = " WHERE o.OPDStatus <> 'R' AND ifnull(o.ERNum,'') = '' ";
const char *const directListOrder = " ORDER BY o.AdmDate DESC LIMIT 500";

// The pieces go in a fixed order: the columns, the FROM chosen by `order`, the two left joins, the
// base WHERE, the caller's conditions, then the order and limit. Non-empty conditions must
// therefore continue the WHERE, starting with AND. The time column turns the stored hour into
// 12-hour form: hour 14 gives (14 + 11) % 12 + 1 = 2 with PM, and hour 0 gives 12 with AM.
QByteArray directListQuery(DirectOrder order, const QByteArray &conditions)
{
    QByteArray from;
    switch (order) {
    case DirectOrder::Planner:
        from = " FROM tbOutPatient o LEFT JOIN tbMaster m ON o.HospNum = m.HospNum ";
        break;
    case DirectOrder::VisitsFirst:
        // CROSS JOIN keeps SQLite's planner from reordering the two tables, so the table named
        // first drives the loop. The ON clause still makes it an inner join.
        from = " FROM tbOutPatient o CROSS JOIN tbMaster m ON o.HospNum = m.HospNum ";
        break;
    case DirectOrder::PatientsFirst:
        from = " FROM tbMaster m CROSS JOIN tbOutPatient o ON o.HospNum = m.HospNum ";
        break;
    }
    // The whole text is also the cache key in statement, so each order and set of conditions gets
    // its own prepared statement.
    return QByteArray(directListColumns) + from + directListJoins + directListBase + conditions + directListOrder;
}

DirectSqlite::DirectSqlite(const QString &folder)
{
    const QByteArray path = server::EmbeddedServer::storePath(folder).toUtf8();
    // Opened read-write without SQLITE_OPEN_CREATE, so a missing store fails here with an
    // exception instead of creating an empty database.
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open sqlite");
    // Registered right after opening, so every statement prepared later on this handle can use the
    // TSQL collation.
    server::registerTsqlCollation(db_);
    // The page cache the station's server uses.
    sqlite3_exec(db_, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
}

DirectSqlite::~DirectSqlite()
{
    // Each cached statement is finalized before the close, because sqlite3_close will not close a
    // handle that still has unfinalized statements.
    for (sqlite3_stmt *stmt : std::as_const(statements_))
        sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

sqlite3_stmt *DirectSqlite::statement(const QByteArray &sql, const QList<QByteArray> &params)
{
    // A reference into the cache: a new key inserts a null entry, which the prepare then fills. On
    // failure the entry is removed, so a null statement never stays cached under that SQL.
    sqlite3_stmt *&stmt = statements_[sql];
    if (!stmt) {
        if (sqlite3_prepare_v3(db_, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
            statements_.remove(sql);
            throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql.toStdString());
        }
    } else {
        sqlite3_reset(stmt);
    }
    // Bindings from the previous use are cleared, so any parameter the caller leaves out binds as
    // NULL instead of keeping an old value.
    sqlite3_clear_bindings(stmt);
    for (int i = 0; i < params.size(); ++i)
        sqlite3_bind_text(stmt, i + 1, params[i].constData(), int(params[i].size()), SQLITE_STATIC);
    return stmt;
}

int DirectSqlite::run(const QByteArray &sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *stmt = statement(sql, params);
    int rows = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // Each column is fetched as text and thrown away, so the baseline pays the text conversion
        // a grid would.
        for (int c = 0; c < columns; ++c)
            sqlite3_column_text(stmt, c);
        ++rows;
    }
    // Reset after the last row, so the statement holds no read transaction open between calls.
    sqlite3_reset(stmt);
    return rows;
}

QList<QStringList> DirectSqlite::rows(const QByteArray &sql, const QList<QByteArray> &params)
{
    sqlite3_stmt *stmt = statement(sql, params);
    QList<QStringList> out;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            // The length is read after sqlite3_column_text, so it is the byte count of the UTF-8
            // text just fetched. A NULL cell gives a null pointer, which becomes a null QString.
            row.append(text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)) : QString());
        }
        out.append(row);
    }
    sqlite3_reset(stmt);
    return out;
}

QString DirectSqlite::plan(const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    // Not cached: the EXPLAIN statement is prepared here and finalized below on each call.
    const QByteArray explain = "EXPLAIN QUERY PLAN " + sql;
    if (sqlite3_prepare_v2(db_, explain.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db_));
    QStringList lines;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        lines.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3))));
    sqlite3_finalize(stmt);
    return lines.join(QLatin1Char('\n'));
}

QString cellText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    // Date-times get milliseconds and the store's separators, so they compare equal to the text
    // SQLite returns for the same column.
    if (value.metaType().id() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return value.toString();
}

void execSql(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases SQLite's buffer.
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error("baseline: " + message);
    }
}

void requireSameRows(const QString &benchmark, const db::Recordset &station, const QList<QStringList> &direct,
                     const QList<int> &columns)
{
    auto fail = [&](const QString &what) {
        throw std::runtime_error(qPrintable(QStringLiteral("%1: the station and the baseline differ: %2").arg(benchmark, what)));
    };
    const QList<QVariantList> &rows = station.rows();
    // Row counts are compared first, so the loop below can index both lists by the same r.
    if (rows.size() != direct.size())
        fail(QStringLiteral("%1 rows through the station, %2 directly").arg(rows.size()).arg(direct.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &d = direct.at(r);
        // Without a column list, every station column is compared, and the baseline row must have
        // the same width. With a list, its length sets the count, and baseline column c is matched
        // with station column columns[c].
        const int n = columns.isEmpty() ? int(rows.at(r).size()) : int(columns.size());
        if (d.size() != n)
            fail(QStringLiteral("%1 columns through the station, %2 directly").arg(n).arg(d.size()));
        for (int c = 0; c < n; ++c) {
            const int sc = columns.isEmpty() ? c : columns.at(c);
            const QString s = cellText(rows.at(r).value(sc));
            // Null and empty are told apart: a null station cell against an empty baseline text
            // fails, even though the two strings compare equal.
            if (s != d.at(c) || s.isNull() != d.at(c).isNull())
                fail(QStringLiteral("row %1, column %2 (%3): \"%4\" through the station, \"%5\" directly")
                         .arg(r).arg(c).arg(station.columns().value(sc), s, d.at(c)));
        }
    }
}

} // namespace bench
