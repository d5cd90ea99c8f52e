// The out-patient list's searches through the station's statement builder (T-SQL, translated by
// the embedded server, values bound) against the best hand-written SQLite query on the same
// files, run directly; and filling and colouring the list's 500 rows against the query time.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "db/Connection.h"
#include "outpatients/OutPatientListModel.h"
#include "outpatients/OutPatientListQuery.h"
#include "server/Catalog.h"
#include "server/Clock.h"
#include "server/EmbeddedServer.h"

#include <QDir>

#include <sqlite3.h>

#include <stdexcept>

namespace {

struct Case {
    QString name;
    outpatients::ListFilters filters;
    QByteArray directWhere;
    QList<QByteArray> directParams;
};

QByteArray storage(const QDateTime &moment) { return server::toStorageText(moment).toUtf8(); }

void opdSearch(const bench::Options &options)
{
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);

    // Values of the demo to search for: an open visit's patient and number, a zip code, a service,
    // and the day of the newest discharged visit.
    db::Recordset open = connection->openRecordset(QStringLiteral(
        "SELECT top 1 o.HospNum, o.IDNum, m.LastName, m.ZipCode, o.ServiceID1 FROM Patient_Data..tbOutPatient o "
        "JOIN Patient_Data..tbMaster m ON o.HospNum = m.HospNum WHERE o.DcrDate is null and o.OPDStatus <> 'R' "
        "and isnull(o.ERNum,'') = '' and isnull(m.ZipCode,'') <> '' and o.ServiceID1 is not null ORDER BY o.AdmDate desc"));
    if (open.eof())
        throw std::runtime_error("opd_search: the demo has no open visit");
    const QString hospNum = open.field(QStringLiteral("HospNum")).toString();
    const QString idNum = open.field(QStringLiteral("IDNum")).toString();
    const QString prefix = open.field(QStringLiteral("LastName")).toString().left(3);
    const QString zip = open.field(QStringLiteral("ZipCode")).toString();
    const QString service = open.field(QStringLiteral("ServiceID1")).toString();
    const QDate dischargedDay = connection->openRecordset(QStringLiteral(
        "SELECT top 1 AdmDate FROM Patient_Data..tbOutPatient WHERE DcrDate is not null ORDER BY AdmDate desc")).field(0).toDate();

    const QByteArray lo = prefix.toUpper().toUtf8();
    QByteArray hi = lo;
    hi[hi.size() - 1] = char(hi.at(hi.size() - 1) + 1);

    QList<Case> cases;
    const char *const openOnly = " AND o.DcrDate IS NULL ";
    auto add = [&cases](const QString &name, const outpatients::ListFilters &f, const QByteArray &where, const QList<QByteArray> &params) {
        cases.append({name, f, where, params});
    };
    outpatients::ListFilters f;
    add(QStringLiteral("all"), f, openOnly, {});
    f.lastName = prefix;
    add(QStringLiteral("lastname"), f, QByteArray(openOnly) + " AND m.LastName >= ?1 AND m.LastName < ?2 AND m.LastName LIKE ?1 || '%' ", {lo, hi});
    f = {};
    f.hospNum = hospNum;
    add(QStringLiteral("hospnum"), f, QByteArray(openOnly) + " AND o.HospNum = ?1 ", {hospNum.toUtf8()});
    f = {};
    f.admissionNumber = idNum;
    add(QStringLiteral("admission"), f, QByteArray(openOnly) + " AND o.IDNum = ?1 ", {idNum.toUtf8()});
    f = {};
    f.zipCode = zip;
    add(QStringLiteral("locale"), f, QByteArray(openOnly) + " AND (ifnull(m.ZipCode,'') = '' OR m.ZipCode = ?1) ", {zip.toUtf8()});
    f = {};
    f.serviceId = service;
    add(QStringLiteral("service"), f,
        QByteArray(openOnly) + " AND (o.ServiceID1 = ?1 OR o.ServiceID2 = ?1 OR o.ServiceID3 = ?1 OR o.ServiceID4 = ?1 OR o.ServiceID5 = ?1) ",
        {service.toUtf8()});
    f = {};
    f.discharged = true;
    f.regDate = dischargedDay.toString(QStringLiteral("MM/dd/yyyy"));
    add(QStringLiteral("discharged_day"), f, " AND o.AdmDate >= ?1 AND o.AdmDate < ?2 AND o.DcrDate IS NOT NULL ",
        {storage(QDateTime(dischargedDay, QTime(0, 0))), storage(QDateTime(dischargedDay.addDays(1), QTime(0, 0)))});

    double allQueryMs = 0;
    db::Recordset allRows;
    for (const Case &c : cases) {
        const outpatients::ListStatement st = outpatients::buildListStatement(c.filters);
        int stationRows = 0, directRows = 0;
        db::Recordset last;
        const QByteArray sql = QByteArray(bench::directListSelect) + c.directWhere + bench::directListOrder;
        const auto [t, d] = bench::medianMsPair(
            options.repeats,
            [&] {
                last = outpatients::runListStatement(*connection, st);
                stationRows = last.recordCount();
            },
            [&] { directRows = direct.run(sql, c.directParams); });
        if (stationRows != directRows)
            throw std::runtime_error(qPrintable(QStringLiteral("opd_search %1: %2 rows through the station, %3 directly")
                                                    .arg(c.name).arg(stationRows).arg(directRows)));
        bench::report(QStringLiteral("opd_search_%1").arg(c.name),
                      {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}}, t / d);
        if (c.name == QLatin1String("all")) {
            allQueryMs = t;
            allRows = last;
        }
    }

    // Filling the list's model with the rows of the unfiltered search and colouring them, in one
    // pass, against the time of that search.
    outpatients::OutPatientListModel model;
    model.setColumns(outpatients::loadedColumns());
    const double fill = bench::medianMs(options.repeats, [&] {
        model.setRows(outpatients::listRows(allRows));
        model.colourRows();
    });
    if (model.rowCount() != allRows.recordCount())
        throw std::runtime_error("opd_search: the list holds a different number of rows");
    bench::report(QStringLiteral("opd_search_fill_colour"),
                  {{QStringLiteral("fill"), fill}, {QStringLiteral("query"), allQueryMs}},
                  fill / allQueryMs);
}

bench::Registration registration(QStringLiteral("opd_search"),
                                 QStringLiteral("out-patient list searches through the statement builder vs hand-written SQLite; "
                                                "filling and colouring 500 rows vs the query"),
                                 opdSearch);

} // namespace
