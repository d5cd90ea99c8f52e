// The out-patient list's searches. The station's side is measured twice: the list's own statement
// (T-SQL, translated by the embedded server, values bound, rows read into a record set), and the
// clerk's whole wait after pressing Search: that statement, the rows made into the list's cells,
// the sort, the colouring, and one paint of the grid. The
// baseline is the best hand-written SQLite query for the same rows: each search's plausible forms
// are timed and the fastest kept, each prepared once. The rows are compared cell by cell.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "db/Connection.h"
#include "outpatients/OutPatientListModel.h"
#include "outpatients/OutPatientListQuery.h"
#include "server/Clock.h"

#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <QTextStream>

#include <limits>
#include <stdexcept>

namespace {

using bench::DirectOrder;

struct Case {
    QString name;
    outpatients::ListFilters filters;
    QByteArray conditions;                 // for the hand-written forms
    QList<QByteArray> params;
    QList<DirectOrder> forms;              // the join orders worth trying for these rows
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

    // A name prefix as a range of the name index (the server's collation ignores case) and as
    // the LIKE the search means.
    const QByteArray lo = prefix.toUpper().toUtf8();
    QByteArray hi = lo;
    hi[hi.size() - 1] = char(hi.at(hi.size() - 1) + 1);

    const QByteArray openOnly = " AND o.DcrDate IS NULL ";
    const QList<DirectOrder> anyOrder = {DirectOrder::Planner, DirectOrder::VisitsFirst, DirectOrder::PatientsFirst};
    QList<Case> cases;
    outpatients::ListFilters f;
    cases.append({QStringLiteral("all"), f, openOnly, {}, {DirectOrder::Planner, DirectOrder::VisitsFirst}});
    f.lastName = prefix;
    cases.append({QStringLiteral("lastname"), f,
                  openOnly + " AND m.LastName >= ?1 AND m.LastName < ?2 AND m.LastName LIKE ?1 || '%' ", {lo, hi}, anyOrder});
    f = {};
    f.hospNum = hospNum;
    cases.append({QStringLiteral("hospnum"), f, openOnly + " AND o.HospNum = ?1 ", {hospNum.toUtf8()}, anyOrder});
    f = {};
    f.admissionNumber = idNum;
    cases.append({QStringLiteral("admission"), f, openOnly + " AND o.IDNum = ?1 ", {idNum.toUtf8()},
                  {DirectOrder::Planner, DirectOrder::VisitsFirst}});
    f = {};
    f.zipCode = zip;
    cases.append({QStringLiteral("locale"), f, openOnly + " AND (ifnull(m.ZipCode,'') = '' OR m.ZipCode = ?1) ",
                  {zip.toUtf8()}, {DirectOrder::Planner, DirectOrder::VisitsFirst}});
    f = {};
    f.serviceId = service;
    cases.append({QStringLiteral("service"), f,
                  openOnly + " AND (o.ServiceID1 = ?1 OR o.ServiceID2 = ?1 OR o.ServiceID3 = ?1 OR o.ServiceID4 = ?1 OR o.ServiceID5 = ?1) ",
                  {service.toUtf8()}, {DirectOrder::Planner, DirectOrder::VisitsFirst}});
    f = {};
    f.discharged = true;
    f.regDate = dischargedDay.toString(QStringLiteral("MM/dd/yyyy"));
    cases.append({QStringLiteral("discharged_day"), f, " AND o.AdmDate >= ?1 AND o.AdmDate < ?2 AND o.DcrDate IS NOT NULL ",
                  {storage(QDateTime(dischargedDay, QTime(0, 0))), storage(QDateTime(dischargedDay.addDays(1), QTime(0, 0)))},
                  {DirectOrder::Planner, DirectOrder::VisitsFirst}});

    // The list as the window shows it: the model in a grid of the window's size.
    outpatients::OutPatientListModel model;
    model.setColumns(outpatients::loadedColumns());
    QTableView view;
    view.setModel(&model);
    view.resize(1280, 640);
    view.horizontalHeader()->setStretchLastSection(true);
    view.show();

    for (const Case &c : cases) {
        const outpatients::ListStatement st = outpatients::buildListStatement(c.filters);
        db::Recordset rows;

        // The fastest hand-written form that gives the station's rows.
        rows = outpatients::runListStatement(*connection, st);
        QByteArray best;
        double bestMs = std::numeric_limits<double>::max();
        for (DirectOrder order : c.forms) {
            const QByteArray sql = bench::directListQuery(order, c.conditions);
            bench::requireSameRows(QStringLiteral("opd_search_%1").arg(c.name), rows, direct.rows(sql, c.params));
            const double ms = bench::medianMs(std::max(3, options.repeats / 3), [&] { direct.run(sql, c.params); });
            if (ms < bestMs) {
                bestMs = ms;
                best = sql;
            }
        }

        // The query alone, and the whole wait, each against the best form.
        const auto [query, baseline] = bench::medianMsPair(
            options.repeats, [&] { rows = outpatients::runListStatement(*connection, st); },
            [&] { direct.run(best, c.params); });
        const double wait = bench::medianMs(options.repeats, [&] {
            rows = outpatients::runListStatement(*connection, st);
            model.setRows(outpatients::listRows(rows));
            model.sortBy(outpatients::sortColumnFor(outpatients::ColAdmissionNumber), Qt::DescendingOrder);
            model.colourRows();
            view.grab();
        });
        bench::requireSameRows(QStringLiteral("opd_search_%1").arg(c.name), rows, direct.rows(best, c.params));
        if (model.rowCount() != rows.recordCount())
            throw std::runtime_error("opd_search: the list holds a different number of rows");
        bench::report(QStringLiteral("opd_search_%1").arg(c.name),
                      {{QStringLiteral("station"), query}, {QStringLiteral("sqlite"), baseline}}, query / baseline);
        bench::report(QStringLiteral("opd_search_%1_wait").arg(c.name),
                      {{QStringLiteral("wait"), wait}, {QStringLiteral("sqlite"), baseline}}, wait / baseline);
    }
}

bench::Registration registration(QStringLiteral("opd_search"),
                                 QStringLiteral("out-patient list searches vs the best hand-written SQLite query: the statement "
                                                "(goal 1.3), and the clerk's whole wait (query, cells, sort, colours, paint)"),
                                 opdSearch);

} // namespace
