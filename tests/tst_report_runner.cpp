// The report runner on the demo hospital: the shipped report files filled from the embedded
// server, the one current report, the one-shot export offer, the viewer, and clinora-report.

#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include "support/ReportFiles.h"

#include <QtTest>

using namespace reports;
using testsupport::ScriptedMessages;
using testsupport::TestDatabase;
using testsupport::pdfText;
using testsupport::reportFiles;

namespace {

// Fixed clock for the whole run: the demo database is built with it and init copies it into
// CurDate, so the logbook's "March 10, 2026" and the export name's "03102026" (MMddyyyy of
// 2026-03-10) both follow from it.
const QDateTime Now(QDate(2026, 3, 10), QTime(16, 30));



// Gathers one column's cell text from every Row block of the filled stream, in stream order,
// skipping all other kinds of block.
QStringList rowTexts(const FilledReport &f, int column)
{
    QStringList out;
    for (const auto &b : f.blocks)
        if (b.kind == StreamBlock::Row)
            out.append(b.cells.value(column).text);
    return out;
}

// Runs `check` on the viewer once it is shown, then closes it.
void whenViewerShows(std::function<void(frmReportViewer &)> check)
{
    // A zero-delay timer fires only once an event loop runs, and here that is the loop ShowReport
    // enters while the viewer is open, so check sees the shown viewer rather than running before
    // it exists.
    QTimer::singleShot(0, [check] {
        // The active modal widget is tried first; if the viewer is not modal, the visible
        // top-level viewer is used instead, and when several are visible the last one listed wins.
        auto *viewer = qobject_cast<frmReportViewer *>(QApplication::activeModalWidget());
        if (!viewer) {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *v = qobject_cast<frmReportViewer *>(w); v && v->isVisible())
                    viewer = v;
        }
        // With no viewer found, check never runs, so the caller's flags keep their starting values
        // and the test's own QVERIFY after ShowReport reports the failure.
        if (!viewer)
            return;
        check(*viewer);
        // Rejecting the viewer ends its loop so ShowReport returns and the test goes on.
        viewer->reject();
    });
}

} // namespace

// All test functions share one demo database and the ReportRunner singleton: initTestCase wires
// them together once, init resets hospital settings and the current report before each function,
// and cleanupTestCase unwires them in reverse order.
class TestReportRunner : public QObject {
    Q_OBJECT

private:
    // Created in initTestCase and destroyed in cleanupTestCase only after the runner's connection
    // pointer has been cleared.
    std::unique_ptr<TestDatabase> database_;
    // Scratch folder used as the working directory, so exports written under a bare file name and
    // clinora-report's outputs land here and vanish with it.
    QTemporaryDir work_;
    // Working directory before the run, put back in cleanupTestCase.
    QString oldCurrent_;

private slots:
    void initTestCase()
    {
        database_ = std::make_unique<TestDatabase>(TestDatabase::Demo, Now);
        QVERIFY2(database_->isValid(), qPrintable(database_->error()));
        ReportRunner::instance().setReportsFolder(reportFiles());
        // The runner keeps a pointer to the database's connection, so it must be cleared before
        // database_ is reset.
        ReportRunner::instance().setConnection(&database_->connection());
        oldCurrent_ = QDir::currentPath();
        // The export offer writes into QDir::current(), which the exportOffer test checks by that
        // same path.
        QDir::setCurrent(work_.path());
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(oldCurrent_);
        // Clearing the connection before reset() keeps the runner from holding a pointer to a
        // destroyed connection.
        ReportRunner::instance().setConnection(nullptr);
        ReportRunner::instance().release();
        database_.reset();
    }

    void init()
    {
        core::hospitalSettings().Company = QStringLiteral("DEMO GENERAL HOSPITAL");
        core::hospitalSettings().Address1 = QStringLiteral("1 Hospital Road");
        // Several tests turn the export right on; resetting it here keeps one test's setting from
        // reaching the next.
        core::hospitalSettings().IsAllowOPDExportReport = false;
        core::hospitalSettings().CurDate = Now;
        // Drops any report a previous test prepared, so each test starts with no current report.
        ReportRunner::instance().release();
    }

    void pathsAsCallersWriteThem_data()
    {
        QTest::addColumn<QString>("given");
        QTest::newRow("program folder and backslashes") << QStringLiteral("C:\\Program Files\\Clinora\\Reports\\ListDoctors.rpt");
        QTest::newRow("\\Reports\\ prefix") << QStringLiteral("\\Reports\\ListDoctors.rpt");
        QTest::newRow("bare name") << QStringLiteral("ListDoctors.rpt");
        QTest::newRow("other case") << QStringLiteral("\\Reports\\LISTDOCTORS.RPT");
    }

    void pathsAsCallersWriteThem()
    {
        QFETCH(QString, given);
        // Every spelling must map to the one file in the configured reports folder, named with the
        // folder's own case.
        QCOMPARE(ReportRunner::instance().resolvePath(given), QDir(reportFiles()).filePath(QStringLiteral("ListDoctors.rpt")));
    }

    void listOfActiveDoctorsReadsTheDoctorTable()
    {
        auto &runner = ReportRunner::instance();
        runner.PrepareReport(QStringLiteral("\\Reports\\ListDoctors.rpt"), {});
        QVERIFY(runner.current());
        // The hospital name comes from the Company setting that init writes.
        QCOMPARE(runner.current()->hospitalName(), QStringLiteral("DEMO GENERAL HOSPITAL"));
        const FilledReport f = runner.fill(*runner.current());
        // Doctors with a null Status count as active, through isnull(Status, 'A').
        const db::Recordset expected = database_->connection().openRecordset(
            QStringLiteral("SELECT DoctorID FROM Build_File..tbCoDoctor WHERE isnull(Status, 'A') = 'A'"));
        // Guards against an empty demo table, which would make the count comparison pass with
        // nothing listed.
        QVERIFY(expected.recordCount() > 0);
        // Column 0 of the report holds the doctor code; the counts must match and the first active
        // doctor's code must be among the rows.
        QStringList codes = rowTexts(f, 0);
        QCOMPARE(codes.size(), expected.recordCount());
        QVERIFY(codes.contains(expected.field(QStringLiteral("DoctorID")).toString()));
    }

    void dailyLogbookToPdf()
    {
        // pdfText reads the PDF through pdftotext, so without it the text checks cannot run.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        // Earliest visit admitted on or after midnight of today, joined to the master for its last
        // name; its number and name must both show in the PDF.
        const db::Recordset visit = database_->connection().openRecordset(QStringLiteral(
            "SELECT top 1 o.IDNum, m.LastName FROM Patient_Data..tbOutPatient o INNER JOIN Patient_Data..tbMaster m "
            "ON m.HospNum = o.HospNum WHERE o.AdmDate >= ? ORDER BY o.AdmDate"), {QDateTime(Now.date(), QTime(0, 0))});
        QVERIFY2(!visit.eof(), "the demo has no visit today");
        auto &runner = ReportRunner::instance();
        // The report's one parameter is the date as MM/dd/yyyy text.
        runner.PrepareReport(QStringLiteral("\\Reports\\DailyOPDLogbook.rpt"), {Now.date().toString(QStringLiteral("MM/dd/yyyy"))});
        const FilledReport f = runner.fill(*runner.current());
        const QString pdf = work_.filePath(QStringLiteral("logbook.pdf"));
        // The filled data is laid out against the report's definition and then written as a PDF
        // into the scratch folder.
        writePdf(layoutReport(runner.current()->definition(), f), pdf);
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QLatin1String("DAILY OPD LOGBOOK")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("March 10, 2026")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("DEMO GENERAL HOSPITAL")), qPrintable(text));
        QVERIFY2(text.contains(visit.field(QStringLiteral("IDNum")).toString()), qPrintable(text));
        QVERIFY2(text.contains(visit.field(QStringLiteral("LastName")).toString()), qPrintable(text));
    }

    void badParameterIsTheCallersError()
    {
        auto &runner = ReportRunner::instance();
        try {
            // Month 13 and day 45 form no MM/dd/yyyy date, so PrepareReport must throw before
            // filling.
            runner.PrepareReport(QStringLiteral("\\Reports\\DailyOPDLogbook.rpt"), {QStringLiteral("13/45/2026")});
            QFAIL("a bad date was accepted");
        } catch (const ReportError &e) {
            // The error must name both the report file and the ReportDate parameter so a caller
            // can tell which argument was wrong.
            QVERIFY2(e.message().contains(QLatin1String("DailyOPDLogbook.rpt")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QLatin1String("ReportDate")), qPrintable(e.message()));
        }
    }

    // ---- the export offer ----

    void exportOffer_data()
    {
        // The prompt is expected only when the export right is on and the caller arms the offer,
        // and a file only when the answer is also yes.
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("exported");
        QTest::newRow("allowed, armed, yes") << true << true << true << true << true;
        QTest::newRow("allowed, armed, no") << true << true << false << true << false;
        QTest::newRow("allowed, not armed") << true << false << true << false << false;
        QTest::newRow("not allowed, armed") << false << true << true << false << false;
    }

    void exportOffer()
    {
        QFETCH(bool, allowed);
        QFETCH(bool, armed);
        QFETCH(bool, yes);
        QFETCH(bool, asked);
        QFETCH(bool, exported);
        core::hospitalSettings().IsAllowOPDExportReport = allowed;
        ScriptedMessages messages;
        // The scripted answer replies to the export prompt instead of a user.
        messages.answer(yes ? core::MsgAnswer::Yes : core::MsgAnswer::No);
        auto &runner = ReportRunner::instance();
        // The third argument arms the export offer for this one preparation.
        runner.PrepareReport(QStringLiteral("\\Reports\\ListDoctors.rpt"), {}, armed);
        QCOMPARE(messages.contains(QStringLiteral("Do you wish to export the report?")), asked);
        if (asked)
            QCOMPARE(messages.messages().first().title, QStringLiteral("Export Report to Disk"));
        // The exported name is the report title plus CurDate as MMddyyyy, in the current
        // directory, which initTestCase set to the scratch folder.
        const QString file = QDir::current().filePath(QStringLiteral("List of Active Doctors 03102026.xlsx"));
        QCOMPARE(QFileInfo::exists(file), exported);
        if (exported) {
            QCOMPARE(runner.lastExportFile(), file);
            QVERIFY(messages.contains(QStringLiteral("Report was successfully exported to ") + QDir::toNativeSeparators(file)));
            // Removed so the next data row's "no file" check is not satisfied by a leftover.
            QFile::remove(file);
        }
        // A report prepared without the offer is not offered.
        messages.clear();
        // The same report prepared without arming must show no message at all, even with the right
        // on.
        runner.PrepareReport(QStringLiteral("\\Reports\\ListDoctors.rpt"), {});
        QCOMPARE(messages.count(), 0);
    }

    void exportIsNotOfferedWhenTheReportFails()
    {
        core::hospitalSettings().IsAllowOPDExportReport = true;
        ScriptedMessages messages;
        // A missing report throws before any offer, so no prompt is shown although the right is on
        // and the offer armed.
        QVERIFY_THROWS_EXCEPTION(ReportError, ReportRunner::instance().PrepareReport(QStringLiteral("\\Reports\\NoSuch.rpt"), {}, true));
        QCOMPARE(messages.count(), 0);
    }

    void onDatabaseSetsNoHospitalTextsAndOffersNoExport()
    {
        core::hospitalSettings().IsAllowOPDExportReport = true;
        ScriptedMessages messages;
        auto &runner = ReportRunner::instance();
        // Preparing on a named database leaves the hospital name empty and never offers an export,
        // even with the right on.
        runner.PrepareReportOnDatabase(QStringLiteral("\\Reports\\ListDoctors.rpt"), QStringLiteral("BILLING"), {});
        QCOMPARE(runner.current()->hospitalName(), QString());
        QCOMPARE(runner.current()->database(), QStringLiteral("BILLING"));
        QCOMPARE(messages.count(), 0);
        // A database name carrying a semicolon and spaces is refused with a ReportError instead of
        // being used.
        QVERIFY_THROWS_EXCEPTION(ReportError, runner.PrepareReportOnDatabase(QStringLiteral("ListDoctors.rpt"),
                                                                              QStringLiteral("x; DROP TABLE y"), {}));
    }

    // ---- the viewer ----

    void showReportOpensTheViewerAndReleasesTheReport()
    {
        auto &runner = ReportRunner::instance();
        runner.PrepareReport(QStringLiteral("\\Reports\\ListDoctors.rpt"), {});
        bool seen = false;
        whenViewerShows([&](frmReportViewer &v) {
            seen = true;
            // The viewer's title is the title text passed to ShowReport, unchanged.
            QCOMPARE(v.windowTitle(), QStringLiteral("List OF Active Doctors"));
            QVERIFY(v.document().pageCount() >= 1);
            auto *tree = v.findChild<QWidget *>(QStringLiteral("tvGroupTree"));
            // ShowReport's first argument is false here, so the group tree must be hidden.
            QVERIFY(tree && !tree->isVisible());
            auto *toggle = v.findChild<QPushButton *>(QStringLiteral("cmdHide"));
            auto *print = v.findChild<QPushButton *>(QStringLiteral("cmdPrint"));
            QVERIFY(toggle && print);
            QCOMPARE(print->text(), QStringLiteral("PRINT"));
            QCOMPARE(toggle->text(), QStringLiteral("<<"));
            // The toggle flips its label between "<<" and ">>" and hides the print button while
            // showing ">>"; a second click restores both.
            toggle->click();
            QCOMPARE(toggle->text(), QStringLiteral(">>"));
            QVERIFY(!print->isVisible());
            toggle->click();
            QCOMPARE(toggle->text(), QStringLiteral("<<"));
            QVERIFY(print->isVisible());
            const QString xlsx = work_.filePath(QStringLiteral("viewer.xlsx"));
            // Export from the viewer must write a non-empty spreadsheet.
            v.exportTo(xlsx);
            QVERIFY(QFileInfo(xlsx).size() > 0);
        });
        // ShowReport blocks until whenViewerShows rejects the viewer, so seen is already set when
        // it returns.
        reports::ShowReport(false, QStringLiteral("List OF Active Doctors"), false);
        QVERIFY(seen);
        // Showing a report releases it, so a second ShowReport has nothing to show and must throw
        // rather than reuse the earlier report.
        QVERIFY(!runner.current());
        // Nothing prepared: nothing to show, never the report shown before.
        QVERIFY_THROWS_EXCEPTION(ReportError, reports::ShowReport(false, QStringLiteral("Again"), false));
    }

    void groupTreeWhenAsked()
    {
        auto &runner = ReportRunner::instance();
        runner.PrepareReport(QStringLiteral("\\Reports\\ListDoctors.rpt"), {});
        // Starts at -1 so the checks fail if the viewer callback never ran.
        int groups = -1;
        bool visible = false;
        whenViewerShows([&](frmReportViewer &v) {
            groups = int(v.document().groups.size());
            auto *tree = v.findChild<QWidget *>(QStringLiteral("tvGroupTree"));
            visible = tree && tree->isVisible();
        });
        // A true first argument asks for the group tree, which must then be visible and list at
        // least one group.
        reports::ShowReport(true, QStringLiteral("Doctors"), false);
        QVERIFY(groups > 0);
        QVERIFY(visible);
    }

    // ---- clinora-report ----

    void commandLine_data()
    {
        // Exit code 0 means success, 1 a report error described on stderr, and 2 a call with no
        // output option, where stderr mentions --pdf.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("census to PDF") << QStringList{"--report", "OPDCensus.rpt", "--param", "03/01/2026", "--param", "03/10/2026", "--pdf", "census.pdf"} << 0 << "";
        QTest::newRow("doctors to a spreadsheet") << QStringList{"--report", "ListDoctors.rpt", "--xlsx", "doctors.xlsx"} << 0 << "";
        QTest::newRow("unknown report") << QStringList{"--report", "NoSuchReport.rpt", "--pdf", "x.pdf"} << 1 << "\"NoSuchReport.rpt\" was not found";
        QTest::newRow("bad parameter") << QStringList{"--report", "DailyOPDLogbook.rpt", "--param", "31/31/2026", "--pdf", "x.pdf"} << 1 << "parameter \"ReportDate\"";
        QTest::newRow("failing query") << QStringList{"--report", "Broken.rpt", "--pdf", "x.pdf"} << 1 << "source \"rows\" failed";
        QTest::newRow("no output") << QStringList{"--report", "ListDoctors.rpt"} << 2 << "--pdf";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        // CLINORA_BIN_DIR is a compile-time definition naming where the tool is built; without the
        // binary the test is skipped.
        const QString program = QStringLiteral(CLINORA_BIN_DIR "/clinora-report");
        if (!QFileInfo::exists(program))
            QSKIP("clinora-report is not built");
        // A folder with the shipped files and one whose query names a table that is not there.
        QTemporaryDir folder;
        // The shipped files are copied into a temporary folder so Broken.rpt can be added without
        // touching the shipped one.
        for (const QString &f : QDir(reportFiles()).entryList(QDir::Files))
            QFile::copy(QDir(reportFiles()).filePath(f), folder.filePath(f));
        QFile broken(folder.filePath(QStringLiteral("Broken.rpt")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // A report whose only source selects from a table the demo lacks, so filling fails with
        // source "rows" failed.
        broken.write(R"json({"format": "clinora-report 1", "title": "Broken",
            "sources": [{"name": "rows", "sql": "SELECT x FROM Patient_Data..tbNoSuchTable"}],
            "layout": {"source": "rows", "columns": [{"title": "X", "field": "x"}]}})json");
        broken.close();
        QProcess p;
        p.setWorkingDirectory(work_.path());
        // The database's connection text and the temporary folder come first; each data row's
        // arguments are appended after them.
        p.start(program, QStringList{"--connect", database_->connectionText(), "--reports-dir", folder.path()} + arguments);
        // waitForFinished returns false after 120 s, which fails the row instead of hanging the
        // run.
        QVERIFY(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // On a wrong exit code the message shows the actual code and stderr.
        QVERIFY2(p.exitCode() == exitCode, qPrintable(QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(err)));
        if (!stderrHas.isEmpty())
            QVERIFY2(err.contains(stderrHas), qPrintable(err));
        if (exitCode == 0) {
            // In the success rows the output path is always the last argument, relative to the
            // scratch folder set as the tool's working directory.
            const QString out = arguments.value(arguments.size() - 1);
            QVERIFY(QFileInfo(work_.filePath(out)).size() > 0);
            // Only the census row writes a PDF, so only it is read back, and only when pdftotext
            // is installed.
            if (out.endsWith(QLatin1String(".pdf")) && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
                const QString text = pdfText(work_.filePath(out));
                QVERIFY2(text.contains(QLatin1String("OPD CENSUS")), qPrintable(text));
                QVERIFY2(text.contains(QLatin1String("GRAND TOTAL")), qPrintable(text));
            }
        }
    }
};

QTEST_MAIN(TestReportRunner)
#include "tst_report_runner.moc"
