#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct sqlite3;

namespace bench {

// The baseline of the list benchmarks: the embedded server's files opened straight with SQLite
// (the TSQL collation registered, nothing translated), and queries written by hand for it.
class DirectSqlite {
public:
    explicit DirectSqlite(const QString &folder);
    ~DirectSqlite();
    DirectSqlite(const DirectSqlite &) = delete;
    DirectSqlite &operator=(const DirectSqlite &) = delete;

    // Runs the query, reading every column of every row as text, as a grid would; returns the rows.
    int run(const QByteArray &sql, const QList<QByteArray> &params);

private:
    sqlite3 *db_ = nullptr;
};

// The out-patient list's columns, joins and base condition written by hand for SQLite (the
// vital-signs column as a subquery); callers add their conditions and `directListOrder`.
extern const char *const directListSelect;
extern const char *const directListOrder;

} // namespace bench
