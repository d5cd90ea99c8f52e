// Reports on a large history. The station's side is everything a clerk waits for: the report's
// data filled through the station's connection (T-SQL, translated by the embedded server), laid
// out and written to PDF. The baseline is the best hand-written SQLite query of the same rows,
// prepared once; the report's rows are compared with it cell by cell. The goal is at most 2.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "db/Connection.h"
#include "db/Recordset.h"
#include "reports/ConnectionProvider.h"
#include "reports/ReportEngine.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "server/Clock.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QString reportFile(const QString &name)
{
    // The report files the program finds (Reports beside it in the build tree), whatever the
    // current folder.
    return QDir(reports::reportsFolderFor(QCoreApplication::applicationDirPath())).filePath(name);
}

QByteArray storage(const QDate &day) { return server::toStorageText(QDateTime(day, QTime(0, 0))).toUtf8(); }

// A visit's admission date as convert(varchar(10), d, 101) writes it.
#define DIRECT_DATE_101(col) "substr(" col ",6,2) || '/' || substr(" col ",9,2) || '/' || substr(" col ",1,4)"

struct Baseline {
    QByteArray sql;
    QList<QByteArray> params;
};

void benchReport(const bench::Options &options, const QString &benchName, const QString &file,
                 const QVariantList &params, const Baseline &baseline)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QTextStream(stderr) << benchName << ": skipped, rendering needs a QGuiApplication\n";
        return;
    }
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);
    reports::ConnectionProvider provider(*connection);
    auto report = reports::Report::load(reportFile(file));
    report->setHospital(QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"));
    report->setParameters(params);

    // The report's rows are the hand-written query's rows.
    const reports::DataSourceDef &source = report->definition().sources.first();
    QVariantList bound;
    for (const auto &a : source.arguments)
        bound.append(a.name.isEmpty() ? a.literal : report->parameter(a.name));
    bench::requireSameRows(benchName, connection->openRecordset(source.sql, bound), direct.rows(baseline.sql, baseline.params));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    int pages = 0, rows = 0;
    // Timed alternately, so that both see the same machine.
    const auto [query, render] = bench::medianMsPair(
        options.repeats, [&] { rows = direct.run(baseline.sql, baseline.params); },
        [&] {
            // As the station writes a report: filled, laid out and written a page at a time.
            reports::PagedReport paged;
            reports::renderReport(*report, provider, paged);
            reports::writePdf(paged, pdf);
            pages = paged.pageCount();
        });
    // The report's query alone through the station's connection, its rows read forward and
    // dropped (not part of the ratio): what the T-SQL translation and the embedded server cost.
    struct Drop : db::RowSink {
        void beginSet(const QStringList &) override {}
        void row(QVariantList &&) override {}
    } drop;
    const double stationQuery = bench::medianMs(options.repeats, [&] { connection->readForward(source.sql, drop, bound); });
    // The PDF file alone, from pages laid out once (not part of the ratio).
    const reports::ReportDocument laidOut = reports::layoutReport(report->definition(), report->fill(provider));
    const double writeOnly = bench::medianMs(options.repeats, [&] { reports::writePdf(laidOut, pdf); });
    QTextStream(stderr) << benchName << ": " << rows << " rows, " << pages << " pages\n";
    bench::report(benchName,
                  {{QStringLiteral("sqlite"), query}, {QStringLiteral("render_pdf"), render},
                   {QStringLiteral("station_query"), stationQuery}, {QStringLiteral("pdf_only"), writeOnly}},
                  render / query);
}

// The last full month and the busiest recent day of the history.
struct Dates {
    QDate monthFirst;
    QDate monthLast;
    QDate day;
};

Dates pickDates(const bench::Options &options)
{
    auto connection = db::Connection::open(QStringLiteral("embedded:") + bench::demoFolder(options));
    db::Recordset rs = connection->openRecordset(QStringLiteral("SELECT max(AdmDate) AS Last FROM Patient_Data..tbOutPatient"));
    const QDate last = rs.eof() ? QDate::currentDate() : rs.field(QStringLiteral("Last")).toDate();
    Dates d;
    d.monthFirst = QDate(last.year(), last.month(), 1).addMonths(-1);
    d.monthLast = d.monthFirst.addMonths(1).addDays(-1);
    d.day = d.monthLast;
    return d;
}

QString usDate(const QDate &d) { return d.toString(QStringLiteral("MM/dd/yyyy")); }

// The period's visits by their admission date (the AdmDate index), grouped by day and service.
const bench::Registration censusBench(
    QStringLiteral("report_census"),
    QStringLiteral("Monthly OPD census to PDF against the best hand-written query of its rows"),
    [](const bench::Options &options) {
        const Dates d = pickDates(options);
        const Baseline b{
            "SELECT " DIRECT_DATE_101("o.AdmDate") ", ifnull(s.Service, 'UNASSIGNED'), "
            " sum(CASE WHEN ifnull(o.ERNum, '') <> '' THEN 0 ELSE 1 END), sum(CASE WHEN ifnull(o.ERNum, '') <> '' THEN 1 ELSE 0 END), count(*) "
            "FROM tbOutPatient o LEFT JOIN tbCoService s ON s.ServiceID = o.ServiceID1 "
            "WHERE o.AdmDate >= ?1 AND o.AdmDate < ?2 AND o.OPDStatus <> 'R' "
            "GROUP BY substr(o.AdmDate, 1, 10), ifnull(s.Service, 'UNASSIGNED') ORDER BY min(o.AdmDate), 2",
            {storage(d.monthFirst), storage(d.monthLast.addDays(1))}};
        benchReport(options, QStringLiteral("report_census"), QStringLiteral("OPDCensus.rpt"),
                    {usDate(d.monthFirst), usDate(d.monthLast), QStringLiteral("1")}, b);
    });

// The day's visits by admission date, each joined to its patient, service and doctor by key.
const char *const kLogbook =
    "SELECT o.AdmDate, " DIRECT_DATE_101("o.AdmDate") ", o.IDNum, o.HospNum, "
    " m.LastName || ', ' || ifnull(m.FirstName, '') || ' ' || ifnull(m.MiddleName, ''), ifnull(m.Sex, ''), ifnull(o.Age, ''), "
    " CASE WHEN ifnull(o.ERNum, '') <> '' THEN 'ER' ELSE 'OPD' END, ifnull(s.Service, ''), "
    " ifnull(d.LastName || ', ' || ifnull(d.FirstName, ''), ''), "
    " CASE WHEN o.OPDStatus = 'R' THEN 'REVOKED' WHEN o.DcrDate IS NOT NULL THEN 'DISCHARGED' ELSE '' END "
    "FROM tbOutPatient o JOIN tbMaster m ON m.HospNum = o.HospNum LEFT JOIN tbCoService s ON s.ServiceID = o.ServiceID1 "
    " LEFT JOIN tbCoDoctor d ON d.DoctorID = o.DoctorID1 "
    "WHERE o.AdmDate >= ?1 AND o.AdmDate < ?2 ORDER BY o.AdmDate, o.IDNum";

const bench::Registration logbookBench(
    QStringLiteral("report_logbook"),
    QStringLiteral("Daily OPD logbook to PDF against the best hand-written query of its rows"),
    [](const bench::Options &options) {
        const Dates d = pickDates(options);
        benchReport(options, QStringLiteral("report_logbook"), QStringLiteral("DailyOPDLogbook.rpt"), {usDate(d.day)},
                    {kLogbook, {storage(d.day), storage(d.day.addDays(1))}});
    });

const bench::Registration monthlyLogbookBench(
    QStringLiteral("report_logbook_month"),
    QStringLiteral("Monthly OPD logbook (a month of visits, thousands of pages) to PDF against the best hand-written query"),
    [](const bench::Options &options) {
        const Dates d = pickDates(options);
        benchReport(options, QStringLiteral("report_logbook_month"), QStringLiteral("MonthlyOPDLogbook.rpt"),
                    {usDate(d.monthFirst), usDate(d.monthLast)}, {kLogbook, {storage(d.monthFirst), storage(d.monthLast.addDays(1))}});
    });

// The month's patients (from their visits by admission date) who share last name, first name
// and birth date with another patient, found through the (LastName, FirstName, BirthDate) index.
const bench::Registration duplicatesBench(
    QStringLiteral("report_duplicates"),
    QStringLiteral("Duplicate-records report for a month to PDF against the best hand-written query"),
    [](const bench::Options &options) {
        const Dates d = pickDates(options);
        const Baseline b{
            "SELECT m.LastName || ', ' || ifnull(m.FirstName, ''), m.HospNum, ifnull(m.MiddleName, ''), m.BirthDate, ifnull(m.Town, '') "
            "FROM tbMaster m WHERE m.HospNum IN (SELECT o.HospNum FROM tbOutPatient o WHERE o.AdmDate >= ?1 AND o.AdmDate < ?2) "
            " AND (EXISTS (SELECT 1 FROM tbMaster m2 WHERE m2.LastName = m.LastName AND m2.FirstName = m.FirstName "
            "   AND m2.BirthDate = m.BirthDate AND m2.HospNum <> m.HospNum) "
            "  OR (ifnull(m.FirstName, '') = '' AND EXISTS (SELECT 1 FROM tbMaster m2 WHERE m2.LastName = m.LastName "
            "   AND ifnull(m2.FirstName, '') = '' AND m2.BirthDate = m.BirthDate AND m2.HospNum <> m.HospNum))) "
            "ORDER BY m.LastName, m.FirstName, m.BirthDate, m.HospNum",
            {storage(d.monthFirst), storage(d.monthLast.addDays(1))}};
        benchReport(options, QStringLiteral("report_duplicates"), QStringLiteral("DuplicateRecordsReport.rpt"),
                    {usDate(d.monthFirst), usDate(d.monthLast)}, b);
    });

} // namespace
