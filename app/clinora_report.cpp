// clinora-report: renders any station report without a window, for scheduled end-of-day and
// month-end reports.
//
//   clinora-report --connect CONN --report NAME.rpt [--param VALUE ...] --pdf OUT.pdf | --xlsx OUT.xlsx
//
// Parameter values go to the report's parameter fields in order, as the station passes them.
// Exit status: 0 written, 1 the report failed (unknown file, bad parameter, failing query,
// unwritable output), 2 a usage error.

#include "core/Settings.h"
#include "core/Version.h"
#include "db/Connection.h"
#include "db/Log.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

// Parses and checks the options and loads the report, then either lists its parameters or renders
// it. To render, it opens the connection, sets the hospital heading, the database and the
// parameters, and writes the PDF, the spreadsheet or both. It returns 0 on success, 1 when any
// step throws and 2 on a usage error.
int main(int argc, char *argv[])
{
    // Rendering needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clinora-report"));
    QCoreApplication::setApplicationVersion(core::version());
    core::settings::initialise();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Renders a Clinora report to PDF or to an Excel spreadsheet (.xlsx) without a window."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption connect(QStringLiteral("connect"), QStringLiteral("embedded:<folder> or odbc:<connection string>"),
                               QStringLiteral("CONN"));
    QCommandLineOption report(QStringLiteral("report"), QStringLiteral("The report file, e.g. ListDoctors.rpt (looked up in the Reports folder)."),
                              QStringLiteral("NAME.rpt"));
    QCommandLineOption param(QStringLiteral("param"), QStringLiteral("The next parameter value, in the report's order (repeatable; dates mm/dd/yyyy)."),
                             QStringLiteral("VALUE"));
    QCommandLineOption pdf(QStringLiteral("pdf"), QStringLiteral("Write the report to this PDF file."), QStringLiteral("OUT.pdf"));
    QCommandLineOption xlsx(QStringLiteral("xlsx"), QStringLiteral("Write the report to this spreadsheet."), QStringLiteral("OUT.xlsx"));
    QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Run the report on this database (default Patient_Data)."),
                                QStringLiteral("NAME"));
    QCommandLineOption folder(QStringLiteral("reports-dir"), QStringLiteral("The folder of report files (default: Reports beside the program, else the installed report files)."),
                              QStringLiteral("DIR"));
    QCommandLineOption describe(QStringLiteral("describe"), QStringLiteral("List the report's parameters and sub-reports, and render nothing."));
    parser.addOptions({connect, report, param, pdf, xlsx, database, folder, describe});
    // QCommandLineParser::process handles --help and --version and exits on an unknown option
    // before any check below.
    parser.process(app);
    core::settings::installLog(QStringLiteral("clinora-report"));

    if (!parser.isSet(report)) {
        err << "clinora-report: --report is required\n";
        return 2;
    }
    // With --describe nothing is rendered, so neither --connect nor an output file is required.
    if (!parser.isSet(describe)) {
        if (!parser.isSet(connect)) {
            err << "clinora-report: --connect is required\n";
            return 2;
        }
        if (!parser.isSet(pdf) && !parser.isSet(xlsx)) {
            err << "clinora-report: give --pdf OUT.pdf or --xlsx OUT.xlsx\n";
            return 2;
        }
    }
    // A bare value, such as 42 written without --param, stops the run rather than being taken as a
    // parameter.
    if (!parser.positionalArguments().isEmpty()) {
        err << "clinora-report: unexpected argument \"" << parser.positionalArguments().first()
            << "\" (parameter values go after --param)\n";
        return 2;
    }

    auto &runner = reports::ReportRunner::instance();
    if (parser.isSet(folder))
        runner.setReportsFolder(QFileInfo(parser.value(folder)).absoluteFilePath());
    const QString reportName = parser.value(report);

    try {
        auto rpt = reports::Report::load(runner.resolvePath(reportName));
        // Parameters are numbered from 1, in the order in which --param values fill them; the run
        // ends here without opening a connection.
        if (parser.isSet(describe)) {
            const auto &def = rpt->definition();
            out << def.fileName << ": " << def.title << '\n';
            for (int i = 0; i < def.parameters.size(); ++i)
                out << "  --param " << (i + 1) << ": " << def.parameters[i].name << " ("
                    << reports::paramTypeName(def.parameters[i].type) << ")\n";
            for (const auto &s : def.subreports)
                out << "  sub-report " << s->subreportName << '\n';
            return 0;
        }

        // The values stay text, in the order given.
        QVariantList values;
        for (const QString &v : parser.values(param))
            values.append(v);
        // Only surplus values are reported, and the run goes on; fewer values than parameters are
        // not checked here.
        if (values.size() > rpt->parameterCount())
            err << "clinora-report: " << rpt->name() << " takes " << rpt->parameterCount()
                << " parameter(s); the extra values are ignored\n";

        // An ODBC text may leave its password out of the command line: CLINORA_ODBC_PASSWORD or
        // the desktop's secret store gives it.
        const QString connectionText =
            core::settings::completeConnectionText(parser.value(connect), {}).value_or(parser.value(connect));
        // When completeConnectionText yields nothing, the text from the command line is used as it
        // stands.
        auto connection = db::Connection::open(connectionText);
        // The runner keeps a plain pointer to a connection that ends with this try block, so both
        // the success exit and the failure exit clear it.
        runner.setConnection(connection.get());

        // The hospital's name and address head most reports.
        try {
            // Only a database error is caught here, and the report is still rendered without the
            // heading; an empty table leaves the heading unset.
            db::Recordset info = connection->openRecordset(
                QStringLiteral("Select top 1 Company, Address1 from Patient_Data..tbHospitalInfo"));
            if (!info.eof())
                rpt->setHospital(info.field(QStringLiteral("Company")).toString(),
                                 info.field(QStringLiteral("Address1")).toString());
        } catch (const db::DbError &e) {
            err << "clinora-report: the hospital's name and address could not be read (" << e.description()
                << "); the report goes on without them\n";
        }
        rpt->setDatabase(parser.isSet(database) ? parser.value(database) : QStringLiteral("Patient_Data"));
        rpt->setParameters(values);

        // Both outputs may be asked for in one run; the PDF is written first.
        if (parser.isSet(pdf)) {
            // Laid out and written a page at a time: a year's logbook holds about one page.
            reports::PagedReport paged;
            runner.render(*rpt, paged);
            QElapsedTimer timer;
            // The timer starts after rendering, so the logged milliseconds cover only the PDF
            // write.
            timer.start();
            reports::writePdf(paged, parser.value(pdf));
            qCInfo(lcReports).noquote() << QStringLiteral("Report %1: %2 page(s) written to %3 in %4 ms")
                                               .arg(rpt->name()).arg(paged.pageCount())
                                               .arg(QDir::toNativeSeparators(parser.value(pdf))).arg(timer.elapsed());
            // One page prints as "1 page", and any other count as "pages".
            out << "Wrote " << QDir::toNativeSeparators(parser.value(pdf)) << " (" << paged.pageCount() << " page"
                << (paged.pageCount() == 1 ? "" : "s") << ")\n";
        }
        if (parser.isSet(xlsx)) {
            // The spreadsheet is built from runner.fill's result, not from the paged layout made
            // for the PDF.
            reports::writeXlsx(runner.fill(*rpt), parser.value(xlsx));
            out << "Wrote " << QDir::toNativeSeparators(parser.value(xlsx)) << '\n';
        }
        runner.setConnection(nullptr);
        return 0;
    } catch (const reports::ReportError &e) {
        // Report errors print their own message; database and other errors are prefixed with the
        // report's name, and every failure exits with 1.
        err << "clinora-report: " << e.message() << '\n';
    } catch (const db::DbError &e) {
        err << "clinora-report: " << reportName << ": cannot connect: " << e.description() << '\n';
    } catch (const std::exception &e) {
        err << "clinora-report: " << reportName << ": " << e.what() << '\n';
    }
    runner.setConnection(nullptr);
    return 1;
}
