// The "Request Status" tab's report labels: the diet list, the day's census and discharges, and
// the medicines and supplies posted to a visit. Each fills from bound values and shows only its
// own rows; names with apostrophes print as written.

#include "clinical/RequestStatus.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "reports/ReportRunner.h"
#include "support/ReportFiles.h"
#include "support/TestDatabase.h"

#include <QtTest>

using namespace clinical;
using testsupport::TestDatabase;

namespace {

// Fixed clock for the report tests. The demo database is created with it and statusReportCall
// receives it, so 15 March 2024 shows up in the expected arguments both as "2024/03/15" and as
// "03/15/2024".
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// Flattens the runner's current report into one string, with each cell's text on its own line, so
// callers can test for a phrase with contains(). With no current report it returns an empty
// string, which makes every "shown" check fail and print nothing after its message.
QString filledText()
{
    auto report = reports::ReportRunner::instance().current();
    if (!report)
        return {};
    const reports::FilledReport filled = reports::ReportRunner::instance().fill(*report);
    QString text;
    for (const reports::StreamBlock &block : filled.blocks)
        for (const reports::StreamCell &cell : block.cells)
            text += cell.text + QLatin1Char('\n');
    return text;
}

} // namespace

class TestStatusReports : public QObject {
    Q_OBJECT

private slots:
    // Runs before every data row, so each row starts with the session user set to ADMIN whatever
    // an earlier row did.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // The expected StatusReportCall for each report kind: the stored procedure and its arguments,
    // the report file, the values handed to that file, and the caption. An empty procedure name
    // with an empty list means no procedure is expected. The medicines and supplies rows expect an
    // empty caption.
    void callsOfTheLabels_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QVariantList>("procedureArgs");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("caption");
        const QVariantList none;
        // The last diet-list value is the station name passed to the call, "OUT-PATIENT", followed
        // by " - Diet List".
        QTest::newRow("diet list") << int(StatusReport::DietList) << "" << none << "Diet_List.Rpt"
                                   << QVariantList{"OPD", "CO", "ADDR", "OUT-PATIENT - Diet List"} << "Diet List";
        // The census procedure takes the date year first and the code "OPD", which is not one of
        // the call's arguments. The report value repeats the same date month first.
        QTest::newRow("census") << int(StatusReport::Census) << "PATIENT_DATA..sp_Adm_CensusByStation"
                                << QVariantList{"2024/03/15", "OPD"} << "CensusByStation_PSH.rpt"
                                << QVariantList{"03/15/2024"} << "Census Report by Station";
        QTest::newRow("discharges") << int(StatusReport::DischargesForTheDay) << "STATION..Nurse_dischargeList"
                                    << QVariantList{"OPD", "03/15/2024"} << "NurseDischargeReport.rpt"
                                    << QVariantList{"OUT-PATIENT", "CO", "ADDR"} << "Discharged List";
        // Both posted-item reports get only the visit number. It is expected as "V1", without the
        // spaces the call is given.
        QTest::newRow("medicines") << int(StatusReport::PostedMedicines) << "" << none << "Posted Medicines.RPT"
                                   << QVariantList{"V1"} << "";
        QTest::newRow("supplies") << int(StatusReport::PostedSupplies) << "" << none << "Posted Supplies.RPT"
                                  << QVariantList{"V1"} << "";
    }

    void callsOfTheLabels()
    {
        QFETCH(int, report);
        QFETCH(QString, procedure);
        QFETCH(QVariantList, procedureArgs);
        QFETCH(QString, file);
        QFETCH(QVariantList, values);
        QFETCH(QString, caption);
        // The visit is passed as " V1 ", so the rows expecting "V1" in their values check that the
        // surrounding spaces are dropped.
        const StatusReportCall call = statusReportCall(StatusReport(report), QStringLiteral(" V1 "), kNow,
                                                       QStringLiteral("OUT-PATIENT"), QStringLiteral("CO"), QStringLiteral("ADDR"));
        QCOMPARE(call.procedure, procedure);
        QCOMPARE(call.procedureArgs, procedureArgs);
        QCOMPARE(call.file, file);
        QCOMPARE(call.values, values);
        QCOMPARE(call.caption, caption);
    }

    // Each report, prepared and filled on the demo hospital, shows the row made for it and not the
    // rows that belong elsewhere.
    void reportsShowTheirOwnRows_data()
    {
        // shown lists text the filled report must contain; hidden lists text it must not contain.
        QTest::addColumn<int>("report");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // The diet name carries an apostrophe and must print as stored. The diet given to the
        // other visit must not print.
        QTest::newRow("diet list") << int(StatusReport::DietList) << QStringList{"PATIENT'S OWN DIET", "OUT-PATIENT - Diet List"}
                                   << QStringList{"GONE HOME DIET"};
        QTest::newRow("census") << int(StatusReport::Census) << QStringList{"TODAY1"} << QStringList{"YESTERDAY1"};
        QTest::newRow("discharges") << int(StatusReport::DischargesForTheDay) << QStringList{"TODAY1", "OUT-PATIENT"}
                                    << QStringList{"YESTERDAY1"};
        // Each posted-item report must show only its own revenue kind for this visit. The
        // medicines report therefore excludes the CS gauze pad and also the tablet posted to the
        // other visit.
        QTest::newRow("medicines") << int(StatusReport::PostedMedicines) << QStringList{"PATIENT'S TABLET"}
                                   << QStringList{"GAUZE PAD", "OTHER VISIT'S TABLET"};
        QTest::newRow("supplies") << int(StatusReport::PostedSupplies) << QStringList{"GAUZE PAD"}
                                  << QStringList{"PATIENT'S TABLET", "OTHER VISIT'S TABLET"};
    }

    void reportsShowTheirOwnRows()
    {
        QFETCH(int, report);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        // A fresh demo database for each row, clocked at kNow, so the rows inserted below never
        // meet those of another data row.
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Both visits added below belong to the first existing outpatient. The reports can
        // therefore tell them apart only by visit number and dates.
        const QString hosp = c.openRecordset(QStringLiteral("SELECT top 1 HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum")).field(0).toString();
        const QString visit = QStringLiteral("TODAY1"), old = QStringLiteral("YESTERDAY1");
        const QString add = QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, DcrDate, OPDStatus) VALUES (?, ?, ?, ?, '')");
        // TODAY1 is admitted at 09:30 on the 15th with no discharge. YESTERDAY1 is admitted at
        // 10:30 on the 14th and discharged ten minutes later.
        c.execute(add, {visit, hosp, kNow.addSecs(-3600), QVariant()});
        c.execute(add, {old, hosp, kNow.addDays(-1), kNow.addDays(-1).addSecs(600)});
        // The doubled quote is the SQL escape, so the stored name is PATIENT'S OWN DIET.
        c.execute(QStringLiteral("INSERT INTO Build_File..tbCoDiet (DietID, Diet) VALUES ('ZZ1', 'PATIENT''S OWN DIET'), ('ZZ2', 'GONE HOME DIET')"));
        c.execute(QStringLiteral("INSERT INTO Patient_Data..tbPatient2 (IDNum, DietID) VALUES (?, 'ZZ1'), (?, 'ZZ2')"), {visit, old});
        // Only the discharges row discharges TODAY1, at 10:29, one minute before kNow. The other
        // rows keep it open.
        if (report == int(StatusReport::DischargesForTheDay))
            c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET DcrDate = ? WHERE IDNum = ?"), {kNow.addSecs(-60), visit});
        c.execute(QStringLiteral("INSERT INTO Inventory..tbInvMaster (ItemID, ItemName, Unit, RevenueID) VALUES "
                                 "('ZM1', 'PATIENT''S TABLET', 'TAB', 'PH'), ('ZS1', 'GAUZE PAD', 'PC', 'CS'), "
                                 "('ZM2', 'OTHER VISIT''S TABLET', 'TAB', 'PH')"));
        // Every posting is quantity 2, amount 10, reference R1 by ADMIN at kNow. Only the visit
        // and the revenue kind differ between the three rows.
        const QString stock = QStringLiteral("INSERT INTO Inventory..tbInvStockcard (IDNum, HospNum, ItemID, RevenueID, RefNum, Quantity, "
                                             "Amount, TransDate, UserID) VALUES (?, ?, ?, ?, 'R1', 2, 10, ?, 'ADMIN')");
        c.execute(stock, {visit, hosp, QStringLiteral("ZM1"), QStringLiteral("PH"), kNow});
        c.execute(stock, {visit, hosp, QStringLiteral("ZS1"), QStringLiteral("CS"), kNow});
        c.execute(stock, {old, hosp, QStringLiteral("ZM2"), QStringLiteral("PH"), kNow});

        reports::ReportRunner::instance().setReportsFolder(testsupport::reportFiles());
        reports::ReportRunner::instance().setConnection(&c);
        // The guard releases the report and clears the runner's connection whenever the function
        // leaves, including after a failed check. It is declared after database, so it is
        // destroyed first, and the runner stops pointing at the connection before that connection
        // goes away.
        const auto restore = qScopeGuard([] {
            reports::ReportRunner::instance().release();
            reports::ReportRunner::instance().setConnection(nullptr);
        });
        const StatusReportCall call = statusReportCall(StatusReport(report), visit, kNow, QStringLiteral("OUT-PATIENT"),
                                                       QStringLiteral("CO"), QStringLiteral("ADDR"));
        // The call's procedure runs first. Then the report file is prepared with the call's
        // values, and filledText reads whatever the runner now holds as current.
        prepareStatusReport(c, call);
        reports::PrepareReport(call.file, call.values);
        const QString text = filledText();
        for (const QString &s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing:\n") + text));
        for (const QString &s : hidden)
            QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" printed:\n") + text));
    }
};

QTEST_MAIN(TestStatusReports)
#include "tst_status_reports.moc"
