// Reports on a large history: the monthly census and the daily logbook rendered to PDF (filling,
// laying out and writing the file) against their data query alone, run on the same connection.
// The ratio is render / query; the goal is at most 2.

#include "bench/Bench.h"

#include "db/Connection.h"
#include "reports/ReportEngine.h"
#include "reports/ReportOutput.h"
#include "reports/ConnectionProvider.h"
#include "reports/ReportRunner.h"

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

void benchReport(const bench::Options &options, const QString &benchName, const QString &file,
                 const QVariantList &params)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QTextStream(stderr) << benchName << ": skipped, rendering needs a QGuiApplication\n";
        return;
    }
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    reports::ConnectionProvider provider(*connection);
    auto report = reports::Report::load(reportFile(file));
    report->setHospital(QStringLiteral("DEMO GENERAL HOSPITAL"), QStringLiteral("1 Hospital Road"));
    report->setParameters(params);

    // The baseline: the report's own data query with its values, alone.
    const reports::DataSourceDef &source = report->definition().sources.first();
    QVariantList bound;
    for (const auto &a : source.arguments)
        bound.append(a.name.isEmpty() ? a.literal : report->parameter(a.name));
    int rows = 0;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    int pages = 0;
    // Timed alternately, so that both see the same machine.
    const auto [query, render] = bench::medianMsPair(
        options.repeats, [&] { rows = connection->openRecordset(source.sql, bound).recordCount(); },
        [&] {
            const reports::FilledReport filled = report->fill(provider);
            const reports::ReportDocument doc = reports::layoutReport(report->definition(), filled);
            reports::writePdf(doc, pdf);
            pages = doc.pageCount();
        });
    // The PDF file alone, from pages laid out once (not part of the ratio).
    const reports::ReportDocument laidOut = reports::layoutReport(report->definition(), report->fill(provider));
    const double writeOnly = bench::medianMs(options.repeats, [&] { reports::writePdf(laidOut, pdf); });
    QTextStream(stderr) << benchName << ": " << rows << " rows, " << pages << " pages\n";
    bench::report(benchName,
                  {{QStringLiteral("query"), query}, {QStringLiteral("render_pdf"), render}, {QStringLiteral("pdf_only"), writeOnly}},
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

const bench::Registration censusBench(
    QStringLiteral("report_census"),
    QStringLiteral("Monthly OPD census to PDF against its query alone"),
    [](const bench::Options &options) {
        const Dates d = pickDates(options);
        benchReport(options, QStringLiteral("report_census"), QStringLiteral("OPDCensus.rpt"),
                    {d.monthFirst.toString(QStringLiteral("MM/dd/yyyy")), d.monthLast.toString(QStringLiteral("MM/dd/yyyy")), QStringLiteral("1")});
    });

const bench::Registration logbookBench(
    QStringLiteral("report_logbook"),
    QStringLiteral("Daily OPD logbook to PDF against its query alone"),
    [](const bench::Options &options) {
        const Dates d = pickDates(options);
        benchReport(options, QStringLiteral("report_logbook"), QStringLiteral("DailyOPDLogbook.rpt"),
                    {d.day.toString(QStringLiteral("MM/dd/yyyy"))});
    });

} // namespace
