// The out-patient list statement on a large history: the list's own statement builder through the
// station's connection (T-SQL, translated by the embedded server, values bound) against the best hand-written SQLite query on
// the same files, run directly.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "db/Connection.h"
#include "outpatients/OutPatientListQuery.h"
#include "server/Catalog.h"
#include "server/EmbeddedServer.h"

#include <QDir>

#include <sqlite3.h>

#include <stdexcept>

namespace {

// The same rows written by hand for SQLite: the open visits.
const char *const directOpen = " AND o.DcrDate IS NULL ";
const char *const directLastName = " AND m.LastName >= ?1 AND m.LastName < ?2 AND m.LastName LIKE ?1 || '%' ";

void opdList(const bench::Options &options)
{
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);

    // The list's own statements (mode "A": visits not discharged, any date), built as the window does.
    const outpatients::ListStatement all = outpatients::buildListStatement({});
    outpatients::ListFilters nameFilter;
    // A common surname prefix of the demo's patients.
    const QString prefix = connection->openRecordset(QStringLiteral("select top 1 LastName from Patient_Data..tbMaster order by HospNum"))
                               .field(0).toString().left(3);
    nameFilter.lastName = prefix;
    const outpatients::ListStatement byName = outpatients::buildListStatement(nameFilter);

    int stationRows = 0, directRows = 0;
    const auto [tAll, dAll] = bench::medianMsPair(
        options.repeats, [&] { stationRows = outpatients::runListStatement(*connection, all).recordCount(); },
        [&] { directRows = direct.run(QByteArray(bench::directListSelect) + directOpen + bench::directListOrder, {}); });
    if (stationRows != directRows)
        throw std::runtime_error(qPrintable(QStringLiteral("opd_list: %1 rows through the station, %2 directly").arg(stationRows).arg(directRows)));
    bench::report(QStringLiteral("opd_list_all"), {{QStringLiteral("station"), tAll}, {QStringLiteral("sqlite"), dAll}}, tAll / dAll);

    const QByteArray lo = prefix.toUpper().toUtf8();
    QByteArray hi = lo;
    hi[hi.size() - 1] = char(hi.at(hi.size() - 1) + 1);
    const auto [tName, dName] = bench::medianMsPair(
        options.repeats, [&] { stationRows = outpatients::runListStatement(*connection, byName).recordCount(); },
        [&] { directRows = direct.run(QByteArray(bench::directListSelect) + directOpen + directLastName + bench::directListOrder, {lo, hi}); });
    if (stationRows != directRows)
        throw std::runtime_error(qPrintable(QStringLiteral("opd_list by name: %1 rows through the station, %2 directly").arg(stationRows).arg(directRows)));
    bench::report(QStringLiteral("opd_list_lastname"), {{QStringLiteral("station"), tName}, {QStringLiteral("sqlite"), dName}}, tName / dName);
}

bench::Registration registration(QStringLiteral("opd_list"),
                                 QStringLiteral("out-patient list statement (mode A, no filter and a last-name prefix) vs hand-written SQLite"),
                                 opdList);

} // namespace
