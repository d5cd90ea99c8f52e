#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace db {
class Recordset;
}

namespace bench {

// The baseline of the benchmarks: the embedded server's store opened straight with SQLite (the
// TSQL collation registered, nothing translated), queries written by hand for it, each prepared
// once and reused, as a competent engineer's program would.
class DirectSqlite {
public:
    explicit DirectSqlite(const QString &folder);
    ~DirectSqlite();
    DirectSqlite(const DirectSqlite &) = delete;
    DirectSqlite &operator=(const DirectSqlite &) = delete;

    // Runs the query, reading every column of every row as text, as a grid would; returns the
    // number of rows. The statement is prepared on first use and kept.
    int run(const QByteArray &sql, const QList<QByteArray> &params);

    // The same, keeping the rows (a null cell is a null QString): for comparing, not timed.
    QList<QStringList> rows(const QByteArray &sql, const QList<QByteArray> &params);

    // SQLite's plan of the query, one line per step: for the comments and the checks.
    QString plan(const QByteArray &sql);

    sqlite3 *handle() const { return db_; }

private:
    sqlite3_stmt *statement(const QByteArray &sql, const QList<QByteArray> &params);

    sqlite3 *db_ = nullptr;
    QHash<QByteArray, sqlite3_stmt *> statements_;
};

// The text a cell of the station's result is compared by: date-times in the store's form
// ("yyyy-MM-dd hh:mm:ss.zzz"), a null as a null QString, the rest as their text.
QString cellText(const QVariant &value);

// Runs statements straight on a SQLite handle (a baseline's BEGIN, COMMIT and pragmas); throws
// std::runtime_error with SQLite's message.
void execSql(sqlite3 *db, const char *sql);

// Throws (naming the benchmark, the row and the column) unless the station's rows and the
// baseline's are the same, cell by cell, in the same order. `columns` picks the station's columns
// to compare, in the baseline's order (all, when empty).
void requireSameRows(const QString &benchmark, const db::Recordset &station, const QList<QStringList> &direct,
                     const QList<int> &columns = {});

// The out-patient list's columns, joins and base condition written by hand for SQLite (the
// vital-signs column as a subquery), with the caller's conditions and the list's order. The join
// order: SQLite's choice (the station's left join), or forced with CROSS JOIN, visits first (walk
// the open visits newest first, stop at 500) or patients first (the patients by an index, then
// their visits): for each search the benchmark times the forms that give its rows and keeps the
// fastest as the baseline.
enum class DirectOrder { Planner, VisitsFirst, PatientsFirst };
QByteArray directListQuery(DirectOrder order, const QByteArray &conditions);

} // namespace bench
