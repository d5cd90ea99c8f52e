// The visit's clinical record: the results of each department and the laboratory table, the
// band checks of the vital signs, readings added, corrected and deleted with their audit rows and
// log, the nurses' notes, the patient profile with the master's allergies, and the clinical
// summary. Free text with apostrophes is stored as typed. A save killed part-way keeps its change
// and its audit row together, and several stations saving at once keep one chain.

#include "clinical/ClinicalRecord.h"
#include "clinical/ClinicalSummary.h"
#include "clinical/frmFinal.h"
#include "clinical/frmRecordTabs.h"
#include "components/FinderComponent.h"
#include "components/WardResultsComponent.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "reports/ReportRunner.h"
#include "support/ReportFiles.h"
#include "support/ScriptedMessages.h"
#include "support/ChildStations.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QtTest>

using namespace clinical;
using testsupport::TestDatabase;

namespace {

// Fixed clock handed to TestDatabase. Tests that build their database with it expect server-side
// times to equal it: a reading's takenAt, or a note saved with no date. Tests that build the
// database without it run on the real clock.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// Returns (IDNum, HospNum) of the outpatient visit at position offset in IDNum order. Different
// offsets give tests, and each child station, different visits: child i and the parent's
// someVisit(*c, i) land on the same row. The skip loop stops early at eof.
QPair<QString, QString> someVisit(db::Connection &c, int offset = 0)
{
    // The ORDER BY makes the offset stable across connections and processes, which the parent's
    // checks on the children's visits depend on.
    db::Recordset rs = c.openRecordset(QStringLiteral("SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
    for (int i = 0; i < offset && !rs.eof(); ++i)
        rs.moveNext();
    // first is the visit's IDNum and second the patient's HospNum. The record functions take them
    // as (second, first).
    return {rs.field(0).toString(), rs.field(1).toString()};
}

// Reads the first column of the first row as an int, for the count(*) queries below. params bind
// to the ? placeholders in order.
int scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return int(c.openRecordset(sql, params).field(0).toInt());
}

// Counts audit rows whose Action matches exactly. Tests expect a fresh demo database to hold none
// of the actions they count, so the count equals the number of saves made in the test.
int auditCount(db::Connection &c, const QString &action)
{
    return scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = ?"), {action});
}

// Builds a reading with pulse 80 and respiration 18 fixed, so only blood pressure, temperature and
// remarks vary between callers.
VitalSignReading reading(const QString &bp, const QString &temperature, const QString &remarks = {})
{
    VitalSignReading r;
    r.bloodPressure = bp;
    r.temperature = temperature;
    r.pulseRate = QStringLiteral("80");
    r.respiratoryRate = QStringLiteral("18");
    r.remarks = remarks;
    return r;
}

// Child: adds (and every other time deletes) readings of one visit ("vitals"), or saves the
// visit's profile with the save's number in its brief history and the first allergy
// ("profile"), until killed or `count` done.
int childSaves(const QString &mode, const QString &folder, int index, int count)
{
    // Each child process opens its own connection to the same embedded database folder as the
    // parent. Concurrent and killed saves therefore come from separate connections.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // Gives each child its own employee code (CHILD0, CHILD1, ...). The session is process-wide,
    // and its EmployeeCode is what ends up as a reading's encoder.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    // Child index picks the visit, so with four stations every child writes to a different visit.
    const auto visit = someVisit(*c, index);
    // Run until killed, the profile's saves go on numbering from the saves of the runs before.
    const int before = count <= 0 ? auditCount(*c, QStringLiteral("Patient profile saved")) : 0;
    QTextStream out(stdout);
    // Printed once setup is done and before any save, so whoever reads stdout can tell setup
    // finished from saves begun.
    out << "ready" << Qt::endl;
    // With count = 10 this runs n = 1..10. With count = 0 it runs from before + 1 with no end.
    for (int n = before + 1; count <= 0 || n <= count; ++n) {
        if (mode == QLatin1String("profile")) {
            PatientProfile p;
            // The first allergy cycles F1..F7 by n % 7 + 1 (n = 8 gives F2), and the second stays
            // M1. The killed-save test checks the first allergy against the audited save number
            // the same way.
            p.allergies = {QStringLiteral("F%1").arg(n % 7 + 1), QStringLiteral("M1")};
            // Past history cycles "1".."18" by n % 18 + 1; n = 18 gives "1".
            p.pastHistory = {QString::number(n % 18 + 1)};
            // The save number goes into the brief history so the parent can see which save last
            // committed. The apostrophe also checks that text is stored as typed.
            p.briefHistory = QStringLiteral("SAVE %1 OF THE PATIENT'S PROFILE").arg(n);
            savePatientProfile(*c, visit.second, visit.first, p);
            // Printed only after the save returns, so a printed n means save n finished.
            out << n << Qt::endl;
            continue;
        }
        // Temperature runs 37.0 to 37.9 by n % 10. The remark with its apostrophe is what the
        // parent counts to find the readings still kept.
        const qint64 number = addVitalSign(*c, visit.second, visit.first,
                                           reading(QStringLiteral("120/80"), QStringLiteral("37.%1").arg(n % 10),
                                                   QStringLiteral("PATIENT'S BP STABLE")));
        // Even n deletes the reading just added. For count = 10 that is 10 adds, 5 deletes (n = 2,
        // 4, ..., 10) and 5 kept, matching the parent's Stations * Saves / 2.
        if (n % 2 == 0)
            deleteVitalSign(*c, visit.second, visit.first, number, QStringLiteral("ER"));
        // Printed after the add and, on even n, after the delete as well.
        out << n << Qt::endl;
    }
    return 0;
}

} // namespace

// Each private slot is a test. A slot ending in _data supplies the rows QFETCH reads in the slot
// of the same name.
class TestClinicalRecord : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. It resets the process-wide session code because the vital-signs test
    // expects the encoder to read ADMIN.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // ---- Band checks -----------------------------------------------------------------------
    void vitalSignBands_data()
    {
        // kind selects the check (bp, temp, resp, anything else is pulse). a is the value, or the
        // systolic for bp. b is the diastolic for bp only.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        // The enum is stored as int in the data table and compared as int below.
        const int ok = int(VitalCheck::Ok), ask = int(VitalCheck::Ask), invalid = int(VitalCheck::Invalid);
        QTest::newRow("bp normal") << "bp" << "120" << "80" << ok;
        QTest::newRow("bp systolic high") << "bp" << "201" << "80" << ask;
        // 200 is Ok while 201 asks, so the systolic upper bound is inclusive.
        QTest::newRow("bp systolic 200") << "bp" << "200" << "80" << ok;
        // A systolic of 69 asks for confirmation rather than being refused.
        QTest::newRow("bp systolic low") << "bp" << "69" << "60" << ask;
        // A diastolic of 49 asks.
        QTest::newRow("bp diastolic low") << "bp" << "120" << "49" << ask;
        QTest::newRow("bp diastolic high") << "bp" << "210" << "151" << ask;
        // A diastolic above the systolic is Invalid, a stronger result than Ask.
        QTest::newRow("bp diastolic above systolic") << "bp" << "90" << "120" << invalid;
        // 36.5 asks while 37 is Ok, so the lower temperature bound lies between them.
        QTest::newRow("temperature 36.5 asks") << "temp" << "36.5" << "" << ask;
        QTest::newRow("temperature 37") << "temp" << "37" << "" << ok;
        // 42.1 asks.
        QTest::newRow("temperature 42.1") << "temp" << "42.1" << "" << ask;
        // 101 asks while 100 is Ok, so the respiratory upper bound is inclusive at 100.
        QTest::newRow("respiration 101") << "resp" << "101" << "" << ask;
        QTest::newRow("respiration 100") << "resp" << "100" << "" << ok;
        // Pulse asks at 49 and at 111, and is Ok at 72.
        QTest::newRow("pulse 49") << "pulse" << "49" << "" << ask;
        QTest::newRow("pulse 111") << "pulse" << "111" << "" << ask;
        QTest::newRow("pulse 72") << "pulse" << "72" << "" << ok;
        // An empty pulse is Ok: an unfilled field is not flagged.
        QTest::newRow("empty pulse") << "pulse" << "" << "" << ok;
    }

    // Every kind other than bp, temp and resp falls through to the pulse check.
    void vitalSignBands()
    {
        QFETCH(QString, kind);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        VitalCheck got = VitalCheck::Ok;
        if (kind == QLatin1String("bp"))
            got = checkBloodPressure(a, b);
        else if (kind == QLatin1String("temp"))
            got = checkTemperature(a);
        else if (kind == QLatin1String("resp"))
            got = checkRespiratoryRate(a);
        else
            got = checkPulseRate(a);
        // Compared as ints so a failure prints both numbers.
        QCOMPARE(int(got), expected);
    }

    void typedVitalSignsKeepDigitsDotAndSlash()
    {
        // Every character except digits, dot and slash is dropped: "12a0/8x0" becomes "120/80".
        QCOMPARE(vitalSignText(QStringLiteral("12a0/8x0")), QStringLiteral("120/80"));
        // The comma goes too and nothing is rebuilt, so "37,5.c" becomes "375.". That text is what
        // the band checks would then read.
        QCOMPARE(vitalSignText(QStringLiteral("37,5.c")), QStringLiteral("375."));
    }

    // ---- Laboratory table ------------------------------------------------------------------
    void labTableSpansEveryDayAndJoinsSameDayResults()
    {
        // Builds a time in March 2024 from a day and an hour.
        auto at = [](int day, int hour) { return QDateTime(QDate(2024, 3, day), QTime(hour, 0)); };
        // Two FBS results on day 1 (08:00 and 20:00), one FBS on day 5, and a non-numeric HGB on
        // day 3. Only the first FBS carries a normal value.
        const QList<LabResult> results = {
            {QStringLiteral("1"), QStringLiteral("FBS"), QStringLiteral("FBS"), QStringLiteral("BLOOD CHEMISTRY"), QStringLiteral("5.1"), QStringLiteral("3.9-6.1"), QStringLiteral("S1"), at(1, 8)},
            {QStringLiteral("1"), QStringLiteral("FBS"), QStringLiteral("FBS"), QStringLiteral("BLOOD CHEMISTRY"), QStringLiteral("6.3"), QString(), QStringLiteral("S1"), at(1, 20)},
            {QStringLiteral("2"), QStringLiteral("FBS"), QStringLiteral("FBS"), QStringLiteral("BLOOD CHEMISTRY"), QStringLiteral("5.5"), QString(), QStringLiteral("S2"), at(5, 8)},
            {QStringLiteral("2"), QStringLiteral("HGB"), QStringLiteral("HEMOGLOBIN"), QStringLiteral("HEMATOLOGY"), QStringLiteral("POSITIVE"), QString(), QStringLiteral("S2"), at(3, 9)},
        };
        const LabTable table = buildLabTable(results);
        // One column per calendar day from the first result to the last, inclusive. The 1st to the
        // 5th makes 5, even though days 2 and 4 have no result.
        QCOMPARE(table.days.size(), 5);   // from the 1st to the 5th: later days keep their column
        // One row per exam, so FBS and HGB give 2 rows whatever their requests.
        QCOMPARE(table.rows.size(), 2);
        // Results of the same day are joined with ", " in time order: 5.1 from 08:00, then 6.3
        // from 20:00.
        QCOMPARE(table.rows[0].cells[0], QStringLiteral("5.1, 6.3"));
        // The cell index is the day's offset from the first day, so the 5th is index 4.
        QCOMPARE(table.rows[0].cells[4], QStringLiteral("5.5"));
        // The row takes the normal value from the result that has one. The later empty ones do not
        // blank it.
        QCOMPARE(table.rows[0].normalValue, QStringLiteral("3.9-6.1"));
        // Each numeric FBS value becomes a graph point, three in all.
        QCOMPARE(table.rows[0].points.size(), 3);
        QCOMPARE(table.rows[1].cells[2], QStringLiteral("POSITIVE"));
        // "POSITIVE" is not numeric, so HGB has no points.
        QVERIFY(table.rows[1].points.isEmpty());
        // emptyDays lists the column indexes where no row has a value: the 2nd is 1 and the 4th is
        // 3.
        QCOMPARE(table.emptyDays(), (QList<int>{1, 3}));
        // With no results there are no day columns at all.
        QVERIFY(buildLabTable({}).days.isEmpty());
    }

    void heartReportByFormAndAge_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("report");
        // 15 is the youngest age that gets the adult report.
        QTest::newRow("adult") << "A" << "15" << "Exam_2DEcho_Adult.rpt";
        QTest::newRow("fourteen is pediatric") << "A" << "14" << "Exam_2DEcho_Pedia.rpt";
        // Lower-case form letters and an age padded with spaces and a "Y" unit are still read.
        QTest::newRow("age with its unit") << "a" << " 70 Y" << "Exam_2DEcho_Adult.rpt";
        // An empty age gets the pediatric report.
        QTest::newRow("no age") << "A" << "" << "Exam_2DEcho_Pedia.rpt";
        // Any form other than A returns an empty name, so nothing is printed.
        QTest::newRow("other form prints nothing") << "B" << "40" << "";
    }

    void heartReportByFormAndAge()
    {
        QFETCH(QString, form);
        QFETCH(QString, age);
        QFETCH(QString, report);
        QCOMPARE(heartReportFor(form, age), report);
    }

    void resultReportsFillWithApostrophes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::newRow("radiology") << "RadioResult.RPT" << "tbImagingResult";
        QTest::newRow("adult echo") << "Exam_2DEcho_Adult.rpt" << "tbHeartResult";
        QTest::newRow("pediatric echo") << "Exam_2DEcho_Pedia.rpt" << "tbHeartResult";
        QTest::newRow("laboratory") << "LaboratoryResult_InTabularFormat_Graph.rpt" << "tbLabResult";
    }

    // Stores an apostrophe in one result row, fills the matching report, and expects the text to
    // come back with a single apostrophe.
    void resultReportsFillWithApostrophes()
    {
        QFETCH(QString, file);
        QFETCH(QString, table);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The row with the lowest ResultID is used. The table name is spliced in with arg because
        // identifiers cannot be bound as parameters.
        db::Recordset r = c.openRecordset(QStringLiteral("SELECT top 1 ResultID, IDNum FROM Station..%1 ORDER BY ResultID").arg(table));
        const qint64 id = r.field(0).toInt();
        const QString visit = r.field(1).toString();
        // '' is SQL's escape for one apostrophe. Laboratory rows take the text in ExamName, and
        // the other tables in Interpretation.
        c.execute(QStringLiteral("UPDATE Station..%1 SET %2 = 'The patient''s result' WHERE ResultID = ?")
                      .arg(table, table == QLatin1String("tbLabResult") ? QStringLiteral("ExamName") : QStringLiteral("Interpretation")),
                  {id});
        // Points the singleton runner at the test report files and at this test's connection, so
        // the report's queries read this database.
        reports::ReportRunner::instance().setReportsFolder(testsupport::reportFiles());
        reports::ReportRunner::instance().setConnection(&c);
        // The guard is declared after database, so it is destroyed first. The runner drops its
        // pointer before the connection is closed, even when a QVERIFY returns early.
        const auto restore = qScopeGuard([] { reports::ReportRunner::instance().setConnection(nullptr); });
        // Each report gets its own parameter list. Lab takes the visit and an empty string. Heart
        // takes the result id, then the visit. Radiology takes the id, a section name, a user code
        // and the visit.
        const QVariantList values = table == QLatin1String("tbLabResult") ? QVariantList{visit, QString()}
                                  : table == QLatin1String("tbHeartResult") ? QVariantList{id, visit}
                                                                            : QVariantList{id, QStringLiteral("XRAY SECTION"), QStringLiteral("ADMIN"), visit};
        reports::PrepareReport(file, values);
        auto report = reports::ReportRunner::instance().current();
        QVERIFY(report);
        // The text of every cell in every block is joined with newlines, so a failed search prints
        // everything the report produced.
        const reports::FilledReport filled = reports::ReportRunner::instance().fill(*report);
        QString text;
        for (const reports::StreamBlock &block : filled.blocks)
            for (const reports::StreamCell &cell : block.cells)
                text += cell.text + QLatin1Char('\n');
        QVERIFY2(text.contains(QStringLiteral("The patient's result")), qPrintable(text));
        // Frees the current report before the next data row prepares its own.
        reports::ReportRunner::instance().release();
    }

    void sectionColours()
    {
        // BLOOD CHEMISTRY's colour has red 255, and CLINICAL MICROSCOPY's has green 128.
        QCOMPARE(labSectionColour(QStringLiteral("BLOOD CHEMISTRY")).r, 255);
        QCOMPARE(labSectionColour(QStringLiteral("CLINICAL MICROSCOPY")).g, 128);
        // A section with no colour of its own gets an invalid colour rather than a default.
        QVERIFY(!labSectionColour(QStringLiteral("PARASITOLOGY")).isValid());
    }

    // ---- Results of a visit ----------------------------------------------------------------
    void resultsOfEachDepartmentStayApart()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Two distinct visits, the first and second by IDNum. The second holds a decoy row.
        const auto visit = someVisit(c), other = someVisit(c, 1);
        // One imaging row for each of XR, US and CT, all on the same visit, with an apostrophe in
        // the interpretation.
        for (const char *kind : {"XR", "US", "CT"})
            c.execute(QStringLiteral("INSERT INTO Station..tbImagingResult (IDNum, Kind, TransNum, Examination, ResultDate, "
                                     "Interpretation, Radiologist) VALUES (?, ?, '7', ?, getdate(), ?, 'DR. RAY')"),
                      {visit.first, QString::fromLatin1(kind), QStringLiteral("EXAM %1").arg(QLatin1String(kind)),
                       QStringLiteral("The patient's lungs are clear")});
        // An XR row on the other visit proves that loaders filter by IDNum.
        c.execute(QStringLiteral("INSERT INTO Station..tbImagingResult (IDNum, Kind, TransNum, Examination, ResultDate) "
                                 "VALUES (?, 'XR', '7', 'OTHER VISIT', getdate())"),
                  {other.first});
        // One laboratory, one heart (form A) and one rehabilitation row follow, so each loader has
        // a row to find.
        c.execute(QStringLiteral("INSERT INTO Station..tbLabResult (IDNum, RequestNum, LabExamID, ExamName, SectionName, "
                                 "ResultDate, Result, NormalValue, Reference) VALUES (?, '5', 'FBS', 'FBS', 'BLOOD CHEMISTRY', getdate(), '5.4', '3.9-6.1', 'S9')"),
                  {visit.first});
        c.execute(QStringLiteral("INSERT INTO Station..tbHeartResult (IDNum, TransNum, Examination, ResultDate, Form) "
                                 "VALUES (?, '3', '2D ECHO', getdate(), 'A')"),
                  {visit.first});
        c.execute(QStringLiteral("INSERT INTO Station..tbRehabResult (IDNum, RefNum, ResultDate, Result, InitialEvaluation, Endorsement) "
                                 "VALUES (?, 'R1', getdate(), 'IMPROVED', 'PAIN', 'HOME EXERCISE')"),
                  {visit.first});

        // The Xray department selects only Kind XR, so one row comes back out of the three imaging
        // rows.
        const QList<ImagingResult> xray = loadImagingResults(c, visit.first, ResultDepartment::Xray);
        QCOMPARE(xray.size(), 1);
        QCOMPARE(xray[0].examination, QStringLiteral("EXAM XR"));
        QCOMPARE(xray[0].interpretation, QStringLiteral("The patient's lungs are clear"));
        // value(0) yields an empty result when nothing is found, so a miss fails the comparison
        // instead of crashing.
        QCOMPARE(loadImagingResults(c, visit.first, ResultDepartment::CtScan).value(0).examination, QStringLiteral("EXAM CT"));
        // No nuclear row was inserted, and the test expects none from the demo either.
        QVERIFY(loadImagingResults(c, visit.first, ResultDepartment::Nuclear).isEmpty());
        // Heart results come through the same imaging loader and carry their form.
        QCOMPARE(loadImagingResults(c, visit.first, ResultDepartment::Heart).value(0).form, QStringLiteral("A"));
        QCOMPARE(loadLabResults(c, visit.first).value(0).reference, QStringLiteral("S9"));
        QCOMPARE(loadRehabResults(c, visit.first).value(0).endorsement, QStringLiteral("HOME EXERCISE"));
        // The other visit sees only its own XR row, and none of the laboratory rows added here.
        QCOMPARE(loadImagingResults(c, other.first, ResultDepartment::Xray).size(), 1);
        QVERIFY(loadLabResults(c, other.first).isEmpty());
    }

    // ---- Vital signs -----------------------------------------------------------------------
    void readingAddedCorrectedAndDeletedWithAuditAndLog()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Offset 2 keeps this test on a visit the insert-heavy tests do not use.
        const auto visit = someVisit(c, 2);
        // The demo may already hold readings for this visit, so counts are taken relative to this
        // starting figure.
        const int before = int(loadVitalSigns(c, visit.first).size());

        // addVitalSign returns the new reading's number, which is later used to load, correct and
        // delete that row.
        const qint64 n = addVitalSign(c, visit.second, visit.first,
                                      reading(QStringLiteral("120/80"), QStringLiteral("37.2"), QStringLiteral("PATIENT'S BP STABLE")));
        QVERIFY(n > 0);
        QList<VitalSignReading> list = loadVitalSigns(c, visit.first);
        QCOMPARE(list.size(), before + 1);
        const VitalSignReading stored = loadVitalSign(c, n);
        QCOMPARE(stored.remarks, QStringLiteral("PATIENT'S BP STABLE"));
        QCOMPARE(stored.bloodPressure, QStringLiteral("120/80"));
        QCOMPARE(stored.encoder, QStringLiteral("ADMIN"));
        // The time comes from the database's clock, kNow, not from the test machine.
        QCOMPARE(stored.takenAt, kNow);   // the server's time
        QCOMPARE(auditCount(c, QStringLiteral("Vital signs added")), 1);

        // The correction keeps the loaded reading's number, which is how updateVitalSign finds the
        // row.
        VitalSignReading corrected = stored;
        corrected.temperature = QStringLiteral("38.0");
        updateVitalSign(c, visit.second, visit.first, corrected);
        QCOMPARE(loadVitalSign(c, n).temperature, QStringLiteral("38.0"));
        QCOMPARE(auditCount(c, QStringLiteral("Vital signs edited")), 1);

        deleteVitalSign(c, visit.second, visit.first, n, QStringLiteral("ER"));
        QCOMPARE(loadVitalSigns(c, visit.first).size(), before);
        // Delete writes a station log whose remark carries the reading number: n = 57 gives
        // "DELETE VITAL SIGNS: 57".
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbStationLogs WHERE Idnum = ? AND Remarks = ?"),
                        {visit.first, QStringLiteral("DELETE VITAL SIGNS: %1").arg(n)}),
                 1);
        QCOMPARE(auditCount(c, QStringLiteral("Vital signs deleted")), 1);
        // After the add, edit and delete, the audit chain must still verify from end to end.
        QVERIFY(db::verifyAuditTrail(c).ok);
    }

    void refusedSavesWriteNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("empty reading") << "empty";
        QTest::newRow("delete of a reading gone") << "delete-gone";
        QTest::newRow("delete of another visit's reading") << "delete-other";
        QTest::newRow("correction of another visit's reading") << "update-other";
    }

    // Each row makes one call that must throw and leave the readings, the station logs and the
    // audit trail exactly as counted beforehand.
    void refusedSavesWriteNothing()
    {
        QFETCH(QString, what);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c), other = someVisit(c, 1);
        // A reading on the other visit, which serves as the target of the cross-visit delete and
        // correction.
        const qint64 theirs = addVitalSign(c, other.second, other.first, reading(QStringLiteral("110/70"), QStringLiteral("37")));
        // Counts are taken after the other visit's reading is added, so only the refused call is
        // measured.
        const int readings = scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseVitalSigns"));
        const int logs = scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbStationLogs"));
        const int audits = scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail"));
        bool refused = false;
        try {
            if (what == QLatin1String("empty")) {
                VitalSignReading blank;
                // A blood pressure of only "/" with nothing else filled counts as an empty
                // reading.
                blank.bloodPressure = QStringLiteral("/");
                addVitalSign(c, visit.second, visit.first, blank);
            } else if (what == QLatin1String("delete-gone")) {
                // A number no reading has.
                deleteVitalSign(c, visit.second, visit.first, 999999, QStringLiteral("ER"));
            } else if (what == QLatin1String("delete-other")) {
                // theirs belongs to the other visit. Asking with this visit's numbers must be
                // refused.
                deleteVitalSign(c, visit.second, visit.first, theirs, QStringLiteral("ER"));
            } else {
                VitalSignReading r = reading(QStringLiteral("1/1"), QStringLiteral("1"));
                // A correction that names the other visit's reading while carrying this visit's
                // numbers.
                r.transNum = theirs;
                updateVitalSign(c, visit.second, visit.first, r);
            }
        } catch (const db::DbError &) {
            refused = true;
        }
        QVERIFY(refused);
        // A refusal must not leave a transaction open on the connection.
        QVERIFY(!c.inTransaction());
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseVitalSigns")), readings);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbStationLogs")), logs);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail")), audits);
        // The other visit's reading keeps its original blood pressure.
        QCOMPARE(loadVitalSign(c, theirs).bloodPressure, QStringLiteral("110/70"));
    }

    void failingAuditRollsTheReadingBack()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Added before the audit chain is broken, so the delete below has a real target.
        const qint64 n = addVitalSign(c, visit.second, visit.first, reading(QStringLiteral("120/80"), QStringLiteral("37")));
        const int readings = scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseVitalSigns"));
        // Without the chain's head no audit row can be written.
        c.execute(QStringLiteral("DELETE FROM Patient_Data..tbAuditChain"));
        // The add and the delete both need an audit row. With that write failing, both throw.
        QVERIFY_THROWS_EXCEPTION(db::DbError, addVitalSign(c, visit.second, visit.first, reading(QStringLiteral("130/85"), QStringLiteral("37"))));
        QVERIFY_THROWS_EXCEPTION(db::DbError, deleteVitalSign(c, visit.second, visit.first, n, QStringLiteral("ER")));
        QVERIFY(!c.inTransaction());
        // The count stays the same: the new reading was not kept and the old one was not removed.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseVitalSigns")), readings);
        // No station log exists for the visit, so the delete's log row went back with the failed
        // audit. This also expects the demo to hold none for it.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbStationLogs WHERE Idnum = ?"), {visit.first}), 0);
    }

    // ---- Notes and profile -----------------------------------------------------------------
    void noteKeepsItsApostrophesNewestFirst()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Text of only spaces is refused with DbError. {} is an empty date.
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveNurseNote(c, visit.second, visit.first, {}, QStringLiteral("AM"), QStringLiteral("  "), QStringLiteral("ER")));
        // A note dated an hour before kNow.
        saveNurseNote(c, visit.second, visit.first, kNow.addSecs(-3600), QStringLiteral("AM"), QStringLiteral("FIRST"), QStringLiteral("ER"));
        // An empty date is replaced by the server's time, kNow, as the check below shows.
        saveNurseNote(c, visit.second, visit.first, {}, QStringLiteral("PM"), QStringLiteral("PATIENT'S BP STABLE"), QStringLiteral("ER"));
        const QList<NurseNote> notes = loadNurseNotes(c, visit.first);
        // Two notes: the refused one left nothing behind.
        QCOMPARE(notes.size(), 2);
        // Newest first, so the PM note at kNow comes before the one from an hour earlier.
        QCOMPARE(notes[0].notes, QStringLiteral("PATIENT'S BP STABLE"));
        QCOMPARE(notes[0].shift, QStringLiteral("PM"));
        QCOMPARE(notes[0].date, kNow);
        // One audit row for each saved note, none for the refused one.
        QCOMPARE(auditCount(c, QStringLiteral("Nurse's note saved")), 2);
    }

    void profileSavesAllergiesIntoTheMaster()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        PatientProfile p;
        p.allergies = {QStringLiteral("F1"), QStringLiteral("M2")};
        p.pastHistory = {QStringLiteral("3"), QStringLiteral("18")};
        p.personalSocial = {QStringLiteral("2")};
        p.familyHistory = {QStringLiteral("8")};
        p.briefHistory = QStringLiteral("Patient's cough for 3 days");
        // Nine examination entries. The third carries an apostrophe to check it is stored as
        // typed.
        p.examination = QStringList(9, QStringLiteral("NORMAL"));
        p.examination[2] = QStringLiteral("Rales on the patient's left base");
        savePatientProfile(c, visit.second, visit.first, p);
        PatientProfile back = loadPatientProfile(c, visit.second, visit.first);
        // stored is set once the visit has a profile row.
        QVERIFY(back.stored);
        QCOMPARE(back.allergies, p.allergies);
        QCOMPARE(back.pastHistory, p.pastHistory);
        QCOMPARE(back.personalSocial, p.personalSocial);
        QCOMPARE(back.familyHistory, p.familyHistory);
        QCOMPARE(back.briefHistory, p.briefHistory);
        QCOMPARE(back.examination, p.examination);
        // Allergies are copied into the patient master too, in order: the second one lands in
        // Allergy2.
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT Allergy2 FROM Patient_Data..tbMaster WHERE HospNum = ?"), {visit.second}).field(0).toString(),
                 QStringLiteral("M2"));

        // A second save updates the one row.
        p.allergies = {QStringLiteral("O1")};
        savePatientProfile(c, visit.second, visit.first, p);
        QCOMPARE(loadPatientProfile(c, visit.second, visit.first).allergies, QStringList{QStringLiteral("O1")});
        // Two saves on one visit leave a single profile row but two audit rows.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseProfile WHERE IDNum = ?"), {visit.first}), 1);
        QCOMPARE(auditCount(c, QStringLiteral("Patient profile saved")), 2);

        PatientProfile tooMany = p;
        // Six allergies are refused, matching the five the window allows.
        tooMany.allergies = {"F1", "F2", "F3", "F4", "F5", "F6"};
        QVERIFY_THROWS_EXCEPTION(db::DbError, savePatientProfile(c, visit.second, visit.first, tooMany));
        tooMany = p;
        // Five past-history entries are refused.
        tooMany.pastHistory = {"1", "2", "3", "4", "5"};
        QVERIFY_THROWS_EXCEPTION(db::DbError, savePatientProfile(c, visit.second, visit.first, tooMany));
        // Both refused saves left the previous allergy list in place.
        QCOMPARE(loadPatientProfile(c, visit.second, visit.first).allergies, QStringList{QStringLiteral("O1")});
    }

    // ---- Clinical summary ------------------------------------------------------------------
    void summaryListsVisitsAndComposesOne()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Adds a past in-patient confinement for the same patient, dated 2020, in room 301-A.
        c.execute(QStringLiteral("INSERT INTO Patient_Data..tbPatient (IDNum, HospNum, AdmDate, DcrDate, RoomID) "
                                 "VALUES ('90000001', ?, '2020-01-05 08:00:00', '2020-01-09 10:00:00', '301-A')"),
                  {visit.second});
        c.execute(QStringLiteral("INSERT INTO Patient_Data..tbPatientHistory (IDNum, AdmDiagnosis, FinalDiagnosis) "
                                 "VALUES ('90000001', 'PNEUMONIA', 'COMMUNITY-ACQUIRED PNEUMONIA')"));
        // The interpretation holds <, >, & and an apostrophe, to test the HTML escaping below.
        c.execute(QStringLiteral("INSERT INTO Station..tbImagingResult (IDNum, Kind, Examination, ResultDate, Interpretation) "
                                 "VALUES ('90000001', 'XR', 'CHEST PA', '2020-01-05 10:00:00', 'Infiltrates <left> & the patient''s base')"));
        // At least the inserted confinement plus the open outpatient visit.
        const QList<Confinement> list = loadConfinements(c, visit.second);
        QVERIFY(list.size() >= 2);
        bool inPatient = false;
        // Each admission is no later than the one before it, so the newest comes first.
        for (int i = 1; i < list.size(); ++i)
            QVERIFY(list[i - 1].admitted >= list[i].admitted);
        for (const Confinement &k : list) {
            if (k.idNum == QLatin1String("90000001")) {
                inPatient = true;
                QVERIFY(!k.outPatient);
                QCOMPARE(k.room, QStringLiteral("301-A"));
            }
            // The test expects the outPatient flag exactly when the IDNum ends with 'B'.
            QCOMPARE(k.outPatient, k.idNum.endsWith(QLatin1Char('B')));
            // Outpatient visits show ER/OPD in place of a room.
            if (k.outPatient)
                QCOMPARE(k.room, QStringLiteral("ER/OPD"));
        }
        QVERIFY(inPatient);

        const ClinicalSummary s = loadClinicalSummary(c, visit.second, QStringLiteral("90000001"));
        QVERIFY(s.found);
        QCOMPARE(s.admittingDiagnosis, QStringLiteral("PNEUMONIA"));
        // The one x-ray row inserted for the confinement becomes its single finding.
        QCOMPARE(s.findings.size(), 1);
        // The hospital name and address go into the summary's heading. The name's apostrophe must
        // not break anything.
        const QString html = clinicalSummaryHtml(s, QStringLiteral("ST. JUDE'S"), QStringLiteral("MAIN ST"));
        QVERIFY(html.contains(QStringLiteral("Clinical Summary")));
        QVERIFY(html.contains(QStringLiteral("X-RAY FINDINGS")));
        // <, > and & are escaped, while the apostrophe stays as typed.
        QVERIFY(html.contains(QStringLiteral("Infiltrates &lt;left&gt; &amp; the patient's base")));
        QVERIFY(html.contains(QStringLiteral("301-A")));

        // An outpatient visit also yields a summary, with room ER/OPD and no admitting doctor.
        const ClinicalSummary opd = loadClinicalSummary(c, visit.second, visit.first);
        QVERIFY(opd.found);
        QCOMPARE(opd.room, QStringLiteral("ER/OPD"));
        QVERIFY(opd.admittingDoctor.isEmpty());
        // An unknown IDNum gives found == false rather than an exception.
        QVERIFY(!loadClinicalSummary(c, visit.second, QStringLiteral("NOSUCH")).found);
    }

    // ---- Components ------------------------------------------------------------------------
    void finderFindsConfinementsAndLoadsAllergies()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // HospNum of the demo in-patient 00000101.
        const QString hosp = c.openRecordset(QStringLiteral("SELECT HospNum FROM Patient_Data..tbPatient WHERE IDNum = '00000101'"))
                                 .field(0).toString();
        // Sets the master's allergies so ValidatePatient has known values to return.
        c.execute(QStringLiteral("UPDATE Patient_Data..tbMaster SET Allergy1 = 'F2', Allergy2 = 'M1' WHERE HospNum = ?"), {hosp});
        components::FinderComponent finder;
        QVERIFY(finder.InitConnection(&c, QString()));
        // ValidateAdmission loads the admission, and Admission().text reads its columns by name.
        QVERIFY(finder.ValidateAdmission(QStringLiteral("00000101")));
        QCOMPARE(finder.Admission().text(QStringLiteral("Room")), QStringLiteral("301-A"));
        QCOMPARE(finder.Admission().text(QStringLiteral("HospNum")), hosp);
        // An unknown admission returns false.
        QVERIFY(!finder.ValidateAdmission(QStringLiteral("99999999")));
        // ValidatePatient loads the master row by HospNum.
        QVERIFY(finder.ValidatePatient(hosp));
        QCOMPARE(finder.PatientMaster().text(QStringLiteral("Allergy1")), QStringLiteral("F2"));
        QCOMPARE(finder.PatientMaster().text(QStringLiteral("Allergy2")), QStringLiteral("M1"));
    }

    void wardResultsByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("1 x-ray") << "1" << "Examination" << "CHEST PA";
        QTest::newRow("2 ultrasound") << "2" << "Examination" << "WHOLE ABDOMEN";
        QTest::newRow("3 CT") << "3" << "Examination" << "CT CHEST";
        QTest::newRow("4 laboratory") << "4" << "Section Name" << "BLOOD CHEMISTRY";
    }

    void wardResultsByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(QString, value);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The visit of the first laboratory result, which the demo also gives imaging results.
        const QString id = c.openRecordset(QStringLiteral("SELECT top 1 IDNum FROM Station..tbLabResult ORDER BY ResultID")).field(0).toString();
        components::BuiltinWardOrderResults results(&c);
        db::Recordset rs = results.GetResults(QString(), id, kind);
        QVERIFY(!rs.eof());
        // Each kind returns its own column set: imaging kinds have Examination, and the laboratory
        // kind has Section Name.
        QCOMPARE(rs.field(column).toString(), value);
        // Kind 9 has no mapping and throws the component's own error type.
        QVERIFY_THROWS_EXCEPTION(components::ComponentError, results.GetResults(QString(), id, QStringLiteral("9")));
    }

    void confinementPeriodUpToTheAdmissionDate()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString hosp = c.openRecordset(QStringLiteral("SELECT HospNum FROM Patient_Data..tbPatient WHERE IDNum = '00000101'"))
                                 .field(0).toString();
        components::BuiltinWardStay stay(&c);
        // An empty date returns every confinement of the patient.
        db::Recordset all = stay.GetConfinementPeriod(QString(), hosp, QString());
        QVERIFY(all.recordCount() >= 2);
        // The first column's heading is checked exactly as the component returns it.
        QCOMPARE(all.columnName(0), QStringLiteral("Admision No."));
        // Sixty days before kNow, in MM/dd/yyyy form: 2024-03-15 gives "01/15/2024".
        const QString day = kNow.date().addDays(-60).toString(QStringLiteral("MM/dd/yyyy"));
        db::Recordset upTo = stay.GetConfinementPeriod(QString(), hosp, day);
        bool found = false;
        for (; !upTo.eof(); upTo.moveNext()) {
            // With a date given, no returned admission starts after it.
            QVERIFY(upTo.field(1).toDateTime().date() <= kNow.date().addDays(-60));
            // The 00000101 confinement starts on or before that day and must be listed.
            found = found || upTo.field(0).toString() == QLatin1String("00000101");
        }
        QVERIFY(found);
        components::BuiltinWardStayResults stayResults(&c);
        // X-ray results of one confinement, looked up by its IDNum.
        db::Recordset xray = stayResults.GetConfinementResults(QString(), QStringLiteral("00000101"), components::staykinds::Xray);
        QCOMPARE(xray.field(QStringLiteral("Examination")).toString(), QStringLiteral("CHEST PA"));
    }

    // ---- The window ------------------------------------------------------------------------
    void windowShowsResultsAndSavesTheRecord()
    {
        // Built without kNow, so getdate() is the real clock. The query below looks for a visit
        // opened today.
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Picks today's visit with no OPD status, no ER number and no billing date.
        db::Recordset open = c.openRecordset(QStringLiteral(
            "SELECT top 1 IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE AdmDate >= convert(varchar(10), getdate(), 101) "
            "AND isnull(OPDStatus, '') = '' AND isnull(ERNum, '') = '' AND BillingDate IS NULL ORDER BY IDNum"));
        const QString idNum = open.field(0).toString(), hospNum = open.field(1).toString();
        testsupport::ScriptedMessages messages;
        const QSet<QString> rights = core::session().rights.granted;
        // Grants exactly the rights every tab needs. The guard puts the old set back even if a
        // check fails.
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("ViewResults"),
                                          QStringLiteral("VitalSigns"), QStringLiteral("NursesNotes"),
                                          QStringLiteral("PatientProfile"), QStringLiteral("ClinicalSummary")};
        const auto restore = qScopeGuard([rights] { core::session().rights.granted = rights; });
        frmFinal w(c);
        // The spy exists before setVisit, so a visitLoaded emitted during the call is not missed.
        // wait covers a later emission.
        QSignalSpy loaded(&w, &frmFinal::visitLoaded);
        QVERIFY(w.setVisit(hospNum, idNum));
        QVERIFY(loaded.wait(3000));
        // Remembered so the end of the test can show that browsing the summary did not change the
        // open visit.
        const QString rate = w.RateClass();

        // Results: x-ray with its interpretation, the laboratory list and table.
        w.tabs()->setCurrentIndex(2);
        w.resultTabs()->setCurrentIndex(0);
        frmResultsPanel *xray = w.resultsPanel(0);
        QCOMPARE(xray->grid()->rowCount(), 1);
        // Printing stays disabled until a row is selected.
        QVERIFY(!xray->printButton()->isEnabled());
        xray->grid()->setCurrentCell(0, 0);
        QVERIFY(xray->printButton()->isEnabled());
        // The interpretation box shows the apostrophe as stored.
        QVERIFY(xray->findChild<QPlainTextEdit *>(QStringLiteral("txtInterp"))->toPlainText().contains(QStringLiteral("patient's")));
        w.resultTabs()->setCurrentIndex(3);
        frmResultsPanel *lab = w.resultsPanel(3);
        // The laboratory list shows 10 rows. The tabular view has 4 exam rows and 3 fixed columns
        // plus 3 day columns.
        QCOMPARE(lab->grid()->rowCount(), 10);
        QVERIFY(lab->tabularButton()->isEnabled());
        QCOMPARE(lab->tabular()->rowCount(), 4);
        QCOMPARE(lab->tabular()->columnCount(), 3 + 3);
        lab->tabularButton()->click();
        // After the click the button offers the way back to the list.
        QCOMPARE(lab->tabularButton()->text(), QStringLiteral("View Complete List"));
        // Opens the graph of the first tabular row.
        QWidget *graph = lab->showGraph(0);
        QVERIFY(graph);
        // When the variable names a .png file, screenshots are saved beside it with -lab, -graph
        // and -summary added.
        const QString file = qEnvironmentVariable("CLINORA_GRAB");
        if (!file.isEmpty()) {
            w.resize(1200, 760);
            QVERIFY(w.grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-lab.png"))));
            QVERIFY(graph->grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-graph.png"))));
        }
        graph->close();
        w.resultTabs()->setCurrentIndex(4);
        frmResultsPanel *heart = w.resultsPanel(4);
        QCOMPARE(heart->grid()->rowCount(), 1);
        heart->grid()->setCurrentCell(0, 0);
        // Nothing is saved here: the check is that selecting the row enables printing.
        QVERIFY(heart->printButton()->isEnabled());   // FORM "A" of a 70-year-old: the adult report
        w.resultTabs()->setCurrentIndex(6);
        // Results sub-tab 6 has no rows for this visit.
        QCOMPARE(w.resultsPanel(6)->grid()->rowCount(), 0);

        // Vital signs: a reading saved from the tab, corrected and deleted in the window.
        w.tabs()->setCurrentIndex(3);
        frmVitalSignsPanel *vitals = w.vitalSignsPanel();
        const int before = vitals->grid()->rowCount();
        vitals->box("txtBloodPressure0")->setText(QStringLiteral("120"));
        // With only the systolic typed, the save is refused and says why.
        QVERIFY(!vitals->save());
        QCOMPARE(messages.texts().last(), QStringLiteral("Can't Save Incomplete Vital Signs"));
        vitals->box("txtBloodPressure1")->setText(QStringLiteral("80"));
        vitals->box("txtTemperature")->setText(QStringLiteral("37.5"));
        QVERIFY(vitals->save());
        QCOMPARE(vitals->grid()->rowCount(), before + 1);
        // The new reading sits at the top, and column 1 shows the blood pressure as "120/80".
        QCOMPARE(vitals->grid()->item(0, 1)->text(), QStringLiteral("120/80"));
        {
            // A separate vital-signs window on the same visit reads the reading the tab just
            // saved.
            frmVitalSigns window(c, {hospNum, idNum, QString(), QString()});
            QCOMPARE(window.grid()->rowCount(), before + 1);
            window.editReading(0);
            // editReading loads row 0 for correction, and editing() returns its number.
            QVERIFY(window.editing() > 0);
            window.box("txtTemperature")->setText(QStringLiteral("38.1"));
            window.box("txtRemarks")->setText(QStringLiteral("PATIENT'S BP STABLE"));
            QVERIFY(window.save());
            QCOMPARE(messages.texts().last(), QStringLiteral("Vital signs successfully saved."));
            // Column 3 holds the temperature and column 7 the remarks.
            QCOMPARE(window.grid()->item(0, 3)->text(), QStringLiteral("38.1"));
            QCOMPARE(window.grid()->item(0, 7)->text(), QStringLiteral("PATIENT'S BP STABLE"));
            // The scripted Yes answers the delete confirmation.
            messages.answer(core::MsgAnswer::Yes);
            QVERIFY(window.deleteReading(0));
            QCOMPARE(messages.texts().last(), QStringLiteral("Deleted VitalSigns Successfully"));
            QCOMPARE(window.grid()->rowCount(), before);
        }

        // A note and the profile.
        w.tabs()->setCurrentIndex(4);
        frmNotesPanel *notes = w.notesPanel();
        notes->entry()->setPlainText(QStringLiteral("PATIENT'S BP STABLE"));
        QVERIFY(notes->save());
        // The first note of this visit fills one grid row.
        QCOMPARE(notes->grid()->rowCount(), 1);
        w.tabs()->setCurrentIndex(5);
        frmProfilePanel *profile = w.profilePanel();
        // Allergy boxes stay disabled until the panel is put into editing.
        QVERIFY(!profile->allergy(QStringLiteral("F1"))->isEnabled());
        profile->setEditing(true);
        for (const char *code : {"F1", "F2", "F3", "M1", "M2"})
            profile->allergy(QString::fromLatin1(code))->setChecked(true);
        // The sixth tick is undone with a message, leaving five.
        profile->allergy(QStringLiteral("O1"))->setChecked(true);   // a sixth is taken back
        QCOMPARE(messages.texts().last(), QStringLiteral("Choose only Five"));
        QVERIFY(!profile->allergy(QStringLiteral("O1"))->isChecked());
        profile->examination(0)->setText(QStringLiteral("Patient's skin is warm"));
        QVERIFY(profile->save());
        // The five ticked allergies reach the stored profile.
        QCOMPARE(loadPatientProfile(c, hospNum, idNum).allergies.size(), 5);

        // The summary lists the patient's visits and opens one without touching the visit open.
        w.tabs()->setCurrentIndex(6);
        frmSummaryPanel *summary = w.summaryPanel();
        QVERIFY(summary->grid()->rowCount() >= 1);
        QVERIFY(summary->viewButton()->isEnabled());
        // Views the grid's last row. Its summary opens in the panel's own view.
        summary->view(summary->grid()->rowCount() - 1);
        QVERIFY(summary->summary()->toPlainText().contains(QStringLiteral("Clinical Summary")));
        if (!file.isEmpty())
            QVERIFY(w.grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-summary.png"))));
        // The open visit, its rate class and its header survive viewing another visit's summary.
        QCOMPARE(w.idNum(), idNum);
        QCOMPARE(w.RateClass(), rate);
        QVERIFY(w.header().found);
    }

    // Grants clinical procedures and vital signs but not ViewResults or ClinicalSummary.
    void tabsWithoutTheRightAreNotRead()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // A visit that has laboratory results, so an empty grid can only come from the missing
        // right.
        const QString idNum = c.openRecordset(QStringLiteral("SELECT top 1 IDNum FROM Station..tbLabResult ORDER BY ResultID")).field(0).toString();
        const QString hospNum = c.openRecordset(QStringLiteral("SELECT HospNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {idNum}).field(0).toString();
        testsupport::ScriptedMessages messages;
        const QSet<QString> rights = core::session().rights.granted;
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("VitalSigns")};
        const auto restore = qScopeGuard([rights] { core::session().rights.granted = rights; });
        frmFinal w(c);
        QSignalSpy loaded(&w, &frmFinal::visitLoaded);
        QVERIFY(w.setVisit(hospNum, idNum));
        QVERIFY(loaded.wait(3000));
        w.tabs()->setCurrentIndex(2);
        w.resultTabs()->setCurrentIndex(3);
        QCOMPARE(w.resultsPanel(3)->grid()->rowCount(), 0);
        // The lab load flag stays set, so the empty grid comes from the missing right and not from
        // the flag.
        QVERIFY(w.flags().LoadLabResults);
        w.tabs()->setCurrentIndex(6);
        // Without the summary right, no confinements are listed.
        QCOMPARE(w.summaryPanel()->grid()->rowCount(), 0);
    }

    // ---- Procedures ------------------------------------------------------------------------
    void recordProcedures_data()
    {
        QTest::addColumn<QString>("procedure");
        // A value of "visit" in the value column means compare against the visit's IDNum.
        QTest::addColumn<QString>("argument");   // "visit", "patient" or a fixed value
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::newRow("heart station") << "STATION..Nurse_GetHrt" << "visit" << "FORM" << "A";
        QTest::newRow("rehabilitation") << "STATION..Nurse_GetPT" << "visit" << "ENDORSEMENT" << "HOME EXERCISES";
        QTest::newRow("lab days") << "STATION..sp_Nurse_GetPatient_LabResult_MaxCol" << "visit" << "maxcol" << "3";
        QTest::newRow("lab values") << "STATION..sp_Nurse_GetPatient_LabResult_NormalValues" << "visit" << "Section" << "BLOOD CHEMISTRY";
        QTest::newRow("personal info") << "PATIENT_DATA..sp_AOPD_GetClinicPersonalInfo" << "patient" << "Nationality" << "FILIPINO";
        QTest::newRow("consultations") << "Patient_data..sp_AOPD_LoadConsultation" << "patient" << "Admission #" << "visit";
    }

    void recordProcedures()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, argument);
        QFETCH(QString, column);
        QFETCH(QString, value);
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString id = c.openRecordset(QStringLiteral("SELECT top 1 IDNum FROM Station..tbLabResult ORDER BY ResultID")).field(0).toString();
        const QString hosp = c.openRecordset(QStringLiteral("SELECT HospNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {id}).field(0).toString();
        // Every procedure takes one argument: the visit's IDNum or the patient's HospNum.
        db::Recordset rs = c.callProcedure(procedure, {argument == QLatin1String("visit") ? id : hosp});
        QVERIFY(!rs.eof());
        // Trimmed because returned values may be padded.
        QCOMPARE(rs.field(column).toString().trimmed(), value == QLatin1String("visit") ? id : value);
    }

    void radioInquiryKindsDifferFromResultKinds()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Calls the inquiry with a kind and a fixed second argument, returning the Examination of
        // the first row.
        auto exam = [&c](const QString &kind) {
            return c.callProcedure(QStringLiteral("STATION..spNurse_Get_RadioResultInquiry"), {kind, QStringLiteral("1")})
                .field(QStringLiteral("Examination")).toString();
        };
        // These kinds are numbered differently from the ward results: here 2 is the chest x-ray
        // and 1 is the CT, while ward kind 1 is the x-ray.
        QCOMPARE(exam(QStringLiteral("2")), QStringLiteral("CHEST PA"));
        QCOMPARE(exam(QStringLiteral("3")), QStringLiteral("WHOLE ABDOMEN"));
        QCOMPARE(exam(QStringLiteral("1")), QStringLiteral("CT CHEST"));
        // Kind 4 makes the procedure raise an error.
        QVERIFY_THROWS_EXCEPTION(db::DbError, exam(QStringLiteral("4")));
    }

    // ---- Killed and concurrent saves -------------------------------------------------------
    void killedSaveKeepsReadingAndRowTogether_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("vital signs") << "vitals";
        QTest::newRow("patient profile") << "profile";
    }

    void killedSaveKeepsReadingAndRowTogether()
    {
        QFETCH(QString, mode);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Five rounds on the same database folder, so each round finds what the earlier kills
        // left.
        for (int round = 0; round < 5; ++round) {
            // Returns an empty string on success, otherwise a message that is printed on failure.
            const QString killed = testsupport::killStationMidSave(mode, database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
            // A fresh connection opened after the kill reads only what was committed.
            auto c = database.openConnection();
            if (mode == QLatin1String("profile")) {
                // The profile row, the master's allergies and the audit rows move together.
                const int saved = auditCount(*c, QStringLiteral("Patient profile saved"));
                const auto visit = someVisit(*c, 0);
                const PatientProfile p = loadPatientProfile(*c, visit.second, visit.first);
                // No audited save means no profile row either.
                if (saved == 0) {
                    QVERIFY(!p.stored);
                } else {
                    // The brief history names save number saved, so the last committed profile and
                    // its audit row went in together.
                    QCOMPARE(p.briefHistory, QStringLiteral("SAVE %1 OF THE PATIENT'S PROFILE").arg(saved));
                    // The first allergy follows the same save number: saved = 9 gives F3.
                    QCOMPARE(p.allergies.value(0), QStringLiteral("F%1").arg(saved % 7 + 1));
                }
                const db::AuditVerification chain = db::verifyAuditTrail(*c);
                QVERIFY2(chain.ok, qPrintable(chain.problem));
                continue;
            }
            // Counted across every round so far.
            const int added = auditCount(*c, QStringLiteral("Vital signs added"));
            const int deleted = auditCount(*c, QStringLiteral("Vital signs deleted"));
            const int logged = scalar(*c, QStringLiteral("SELECT count(*) FROM Station..tbStationLogs WHERE Remarks LIKE 'DELETE VITAL SIGNS: %'"));
            const int kept = scalar(*c, QStringLiteral("SELECT count(*) FROM Station..tbNurseVitalSigns WHERE Remarks = 'PATIENT''S BP STABLE'"));
            // Every audited delete has its log row. Added minus deleted equals the readings kept,
            // which expects the demo to hold none with this remark.
            QCOMPARE(deleted, logged);
            QCOMPARE(added - deleted, kept);
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
        }
    }

    void severalStationsSaveAtOnce_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("vital signs") << "vitals";
        QTest::newRow("patient profile") << "profile";
    }

    void severalStationsSaveAtOnce()
    {
        QFETCH(QString, mode);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Four child stations, each making ten saves on its own visit.
        constexpr int Stations = 4;
        constexpr int Saves = 10;
        // Returns an empty string when every station finished, otherwise the problem found.
        const QString ran = testsupport::runStations(mode, database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        if (mode == QLatin1String("profile")) {
            // 4 × 10 = 40 profile saves, each with its audit row.
            QCOMPARE(auditCount(*c, QStringLiteral("Patient profile saved")), Stations * Saves);
            for (int i = 0; i < Stations; ++i) {
                const auto visit = someVisit(*c, i);
                // Each station's visit ends with the brief history of its tenth save.
                QCOMPARE(loadPatientProfile(*c, visit.second, visit.first).briefHistory,
                         QStringLiteral("SAVE %1 OF THE PATIENT'S PROFILE").arg(Saves));
            }
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
            return;
        }
        QCOMPARE(auditCount(*c, QStringLiteral("Vital signs added")), Stations * Saves);
        // Each station deletes on even saves: 20 deletes, and 20 readings still carrying the
        // remark.
        QCOMPARE(auditCount(*c, QStringLiteral("Vital signs deleted")), Stations * Saves / 2);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Station..tbNurseVitalSigns WHERE Remarks = 'PATIENT''S BP STABLE'")),
                 Stations * Saves / 2);
        // Saves from all four stations must form one chain that verifies.
        const db::AuditVerification chain = db::verifyAuditTrail(*c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }
};

int main(int argc, char *argv[])
{
    // When the arguments mark this process as a child station, childSaves runs and its exit code
    // is returned. Otherwise the optional is empty and the tests run.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    // A QApplication is needed because the window tests create widgets. Child stations return
    // before reaching it.
    QApplication app(argc, argv);
    TestClinicalRecord test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clinical_record.moc"
