// The laboratory result viewer (one exam, or a whole charge slip, of the visit), the heart
// station's doctor names, the clinical summary's progress and the requesting doctor's search.

#include "clinical/ClinicalRecord.h"
#include "clinical/ClinicalSummary.h"
#include "clinical/DoctorLookup.h"
#include "components/LookupComponent.h"
#include "components/ComponentSet.h"
#include "clinical/frmFinal.h"
#include "clinical/frmRecordTabs.h"
#include "clinical/frmRemarks.h"
#include "components/WardOrdersComponent.h"
#include "support/ScriptedMessages.h"
#include "clinical/LabResultViewer.h"
#include "components/Components.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "reports/ReportRunner.h"
#include "support/ReportFiles.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QProgressBar>
#include <QTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace clinical;
using testsupport::TestDatabase;

namespace {

// A fixed instant that is handed to TestDatabase and written as the ResultDate of every inserted
// row, so each run of these tests works with the same date and time.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// The text of the current report once filled.
QString filledText()
{
    // With no current report there is nothing to fill, so the caller gets an empty string and
    // every later "contains" check on it fails with that empty text as the message.
    auto report = reports::ReportRunner::instance().current();
    if (!report)
        return {};
    const reports::FilledReport filled = reports::ReportRunner::instance().fill(*report);
    // Each cell's text is followed by a newline, block by block and cell by cell. The tests only
    // search this text with contains(), so layout does not matter, but the newline keeps two
    // neighbouring cells from joining into a false match.
    QString text;
    for (const reports::StreamBlock &block : filled.blocks)
        for (const reports::StreamCell &cell : block.cells)
            text += cell.text + QLatin1Char('\n');
    return text;
}

// The viewer's properties as set, read back.
struct PeekViewer : components::ResultViewer {
    // Gives the test read access to the protected properties_, so it can see what
    // setLabViewerProperties stored without calling Show_Results.
    const components::Record &properties() const { return properties_; }
};

// A viewer that keeps what each Show_Results was given.
struct RecordingViewer : components::ResultViewer {
    // Each Show_Results call appends one copy of the properties as they were at that moment. The
    // window test then checks the calls in order: the per-exam button's call first, the per-slip
    // button's call second.
    QList<components::Record> shown;
    void Show_Results() override { shown.append(properties_); }
};

// Builds the property record a visit would hand to the viewer. The hospital, visit and room values
// are padded with blanks, so the tests show that labViewerCall trims them: " V1 " comes back as
// "V1". The patient's name keeps its apostrophe and comma.
components::Record viewerProperties(bool perExam, const QString &slip, const QString &request)
{
    PeekViewer viewer;
    const LabViewerVisit visit{QStringLiteral(" H1 "), QStringLiteral(" V1 "), QStringLiteral(" 201 "),
                               QStringLiteral("O'NEIL, ANA"), QStringLiteral("34"), QStringLiteral("F"),
                               QStringLiteral("ADMIN")};
    setLabViewerProperties(viewer, visit, slip, request, perExam);
    return viewer.properties();
}

} // namespace

class TestRecordViews : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test, and before each data row, so a test that changes the session cannot
    // leave another user code behind. The window test expects UserId to be "ADMIN".
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // ---- Laboratory result viewer ------------------------------------------------------------
    void viewerCallPerExamAndPerSlip_data()
    {
        QTest::addColumn<bool>("perExam");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("directPrint");
        // Per exam, the request passed in as " R1 " must come back trimmed as "R1", and the report
        // goes straight to print.
        QTest::newRow("per exam: its request, printed at once") << true << "R1" << true;
        // Per slip, the request passed in is dropped to an empty value and the report is shown on
        // screen instead of printed.
        QTest::newRow("per charge slip: the whole slip, shown") << false << "" << false;
    }

    void viewerCallPerExamAndPerSlip()
    {
        QFETCH(bool, perExam);
        QFETCH(QString, request);
        QFETCH(bool, directPrint);
        // The request is always passed in as " R1 "; only perExam decides whether it reaches
        // values(1). Index 0 holds the slip, 2 the trimmed visit, 3 the hospital number, 4 the
        // name as written, 5 the room and 9 the station "ER".
        const LabViewerCall call = labViewerCall(viewerProperties(perExam, QStringLiteral("CS1"), QStringLiteral(" R1 ")));
        QCOMPARE(call.file, QStringLiteral("LaboratoryResult.rpt"));
        QCOMPARE(call.directPrint, directPrint);
        QCOMPARE(call.values.value(0).toString(), QStringLiteral("CS1"));
        QCOMPARE(call.values.value(1).toString(), request);
        QCOMPARE(call.values.value(2).toString(), QStringLiteral("V1"));
        QCOMPARE(call.values.value(3).toString(), QStringLiteral("H1"));
        QCOMPARE(call.values.value(4).toString(), QStringLiteral("O'NEIL, ANA"));
        QCOMPARE(call.values.value(5).toString(), QStringLiteral("201"));
        QCOMPARE(call.values.value(9).toString(), QStringLiteral("ER"));
    }

    void viewerRefusesWithoutVisitOrSlip_data()
    {
        QTest::addColumn<QString>("missing");
        // The field named in each row is overwritten with blanks only, which must count as
        // missing.
        QTest::newRow("no charge slip") << "CSNumber";
        QTest::newRow("no visit") << "IdNumber";
    }

    void viewerRefusesWithoutVisitOrSlip()
    {
        QFETCH(QString, missing);
        components::Record p = viewerProperties(false, QStringLiteral("CS1"), QString());
        // Blanks are not empty text, so this checks that labViewerCall trims before it tests for a
        // value and then throws ComponentError instead of returning a call.
        p.set(missing, QStringLiteral("  "));
        QVERIFY_THROWS_EXCEPTION(components::ComponentError, labViewerCall(p));
    }

    // The report prints the slip's results of this visit only (one request's when per exam), and
    // the patient's name as written.
    void viewerReportPrintsTheSlipOrTheExam_data()
    {
        QTest::addColumn<bool>("perExam");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // Per exam with request R1, only the FBS row of slip CS1 on visit V1 may print. The other
        // CS1 row, the CS2 row and the V2 row must all stay off the report.
        QTest::newRow("per exam") << true << QStringList{"SLIP ONE FBS"}
                                  << QStringList{"SLIP ONE HGB", "SLIP TWO", "OTHER VISIT"};
        // Per slip, both CS1 rows of visit V1 print. CS2 on the same visit and the V2 row do not
        // print, even though the V2 row has the same slip and request.
        QTest::newRow("per slip") << false << QStringList{"SLIP ONE FBS", "SLIP ONE HGB"}
                                  << QStringList{"SLIP TWO", "OTHER VISIT"};
    }

    void viewerReportPrintsTheSlipOrTheExam()
    {
        QFETCH(bool, perExam);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The charge slip is stored in the Reference column. The five placeholders take the visit,
        // request, exam code, exam name and date, in that order.
        const QString insert = QStringLiteral("INSERT INTO Station..tbLabResult (IDNum, RequestNum, LabExamID, ExamName, "
                                              "SectionName, ResultDate, Result, NormalValue, Reference) "
                                              "VALUES (?, ?, ?, ?, 'HEMATOLOGY', ?, '1', '0-1', ?)");
        c.execute(insert, {QStringLiteral("V1"), QStringLiteral("R1"), QStringLiteral("FBS"), QStringLiteral("SLIP ONE FBS"), kNow, QStringLiteral("CS1")});
        c.execute(insert, {QStringLiteral("V1"), QStringLiteral("R2"), QStringLiteral("HGB"), QStringLiteral("SLIP ONE HGB"), kNow, QStringLiteral("CS1")});
        c.execute(insert, {QStringLiteral("V1"), QStringLiteral("R3"), QStringLiteral("UA"), QStringLiteral("SLIP TWO"), kNow, QStringLiteral("CS2")});
        // This row differs from the first only in its visit, so it is printed only if the report
        // fails to filter by visit.
        c.execute(insert, {QStringLiteral("V2"), QStringLiteral("R1"), QStringLiteral("FBS"), QStringLiteral("OTHER VISIT"), kNow, QStringLiteral("CS1")});
        // ReportRunner is a single shared instance. The guard releases the report and detaches the
        // test connection on any exit, including a failed QVERIFY, so later tests do not inherit
        // this database.
        reports::ReportRunner::instance().setReportsFolder(testsupport::reportFiles());
        reports::ReportRunner::instance().setConnection(&c);
        const auto restore = qScopeGuard([] {
            reports::ReportRunner::instance().release();
            reports::ReportRunner::instance().setConnection(nullptr);
        });
        // The request is unpadded here. The report is prepared from exactly the file and values
        // the call produced.
        const LabViewerCall call = labViewerCall(viewerProperties(perExam, QStringLiteral("CS1"), QStringLiteral("R1")));
        reports::PrepareReport(call.file, call.values);
        const QString text = filledText();
        // The patient's name must print exactly as stored, apostrophe and comma included.
        QVERIFY2(text.contains(QStringLiteral("O'NEIL, ANA")), qPrintable(text));
        for (const QString &s : shown)
            QVERIFY2(text.contains(s), qPrintable(s + QStringLiteral(" missing:\n") + text));
        for (const QString &s : hidden)
            QVERIFY2(!text.contains(s), qPrintable(s + QStringLiteral(" printed:\n") + text));
    }

    // The laboratory tab as a nurse uses it: no row, no viewer; a chosen row hands its charge
    // slip (and its request, per exam) to the installed viewer; the tabular view turns them off.
    // The heart station names its doctors.
    void windowHandsTheRowToTheViewer()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Takes a visit that has a heart result and an outpatient row, so the heart tab later has
        // a row 0 to select and the window can open the visit.
        db::Recordset open = c.openRecordset(QStringLiteral("SELECT top 1 r.IDNum, o.HospNum FROM Station..tbHeartResult r "
                                                            "JOIN Patient_Data..tbOutPatient o ON o.IDNum = r.IDNum"));
        const QString idNum = open.field(0).toString(), hospNum = open.field(1).toString();
        // Collects the messages the window raises; the last check below reads them.
        testsupport::ScriptedMessages messages;
        // The rights are saved and then narrowed to the two this flow needs. The guard puts them
        // back and removes the recording viewer, so no later test sees either.
        const QSet<QString> rights = core::session().rights.granted;
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("ViewResults")};
        auto viewer = std::make_shared<RecordingViewer>();
        components::installed().LabViewerComponent = viewer;
        const auto restore = qScopeGuard([rights] {
            core::session().rights.granted = rights;
            components::installed().LabViewerComponent.reset();
        });
        frmFinal w(c);
        // The spy is created before setVisit so that a visitLoaded emitted during the call is not
        // missed. wait() allows the load up to three seconds.
        QSignalSpy loaded(&w, &frmFinal::visitLoaded);
        QVERIFY(w.setVisit(hospNum, idNum));
        QVERIFY(loaded.wait(3000));
        w.tabs()->setCurrentIndex(2);
        w.resultTabs()->setCurrentIndex(3);
        // Result tab 3 and resultsPanel(3) are the same panel, used here as the laboratory one.
        frmResultsPanel *lab = w.resultsPanel(3);
        QVERIFY(lab->grid()->rowCount() > 0);
        // Before any row is chosen, neither viewer button may be used.
        QVERIFY(!lab->perExamButton()->isEnabled());
        QVERIFY(!lab->perSlipButton()->isEnabled());
        const int row = lab->grid()->rowCount() - 1;
        // Choosing a cell is enough to enable the buttons; the last row is used.
        lab->grid()->setCurrentCell(row, 0);
        QVERIFY(lab->perExamButton()->isEnabled());
        // Column 0 holds the request number and column 7 the charge slip, which the viewer calls
        // must carry.
        const QString request = lab->grid()->item(row, 0)->text();
        const QString slip = lab->grid()->item(row, 7)->text();
        // One click per button, per exam first, so shown[0] is the per-exam call and shown[1] the
        // per-slip call.
        lab->perExamButton()->click();
        lab->perSlipButton()->click();
        QCOMPARE(viewer->shown.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const components::Record &p = viewer->shown.at(i);
            QCOMPARE(p.text(QStringLiteral("CSNumber")), slip);
            // The window passes the visit and hospital numbers trimmed, whatever padding the
            // database returns.
            QCOMPARE(p.text(QStringLiteral("IdNumber")), idNum.trimmed());
            QCOMPARE(p.text(QStringLiteral("HospitalNumber")), hospNum.trimmed());
            QCOMPARE(p.text(QStringLiteral("StationID")), QStringLiteral("ER"));
            QCOMPARE(p.text(QStringLiteral("UserId")), QStringLiteral("ADMIN"));
            QVERIFY(!p.text(QStringLiteral("PatientName")).isEmpty());
        }
        QCOMPARE(viewer->shown.at(0).text(QStringLiteral("RequestNum")), request);
        // These match directPrint in viewerCallPerExamAndPerSlip: per exam prints at once with its
        // request, per slip shows the whole slip with no request.
        QCOMPARE(viewer->shown.at(0).value(QStringLiteral("AutoPrint")).toBool(), true);
        QCOMPARE(viewer->shown.at(1).text(QStringLiteral("RequestNum")), QString());
        QCOMPARE(viewer->shown.at(1).value(QStringLiteral("AutoPrint")).toBool(), false);
        // The tabular view toggles. The first click turns the per-exam button off and the second
        // turns it back on, with the selected row still held.
        lab->tabularButton()->click();
        QVERIFY(!lab->perExamButton()->isEnabled());
        lab->tabularButton()->click();
        QVERIFY(lab->perExamButton()->isEnabled());

        w.resultTabs()->setCurrentIndex(4);
        frmResultsPanel *heart = w.resultsPanel(4);
        // Selecting row 0 of the heart panel fills lblDoctor with both doctors' names, and grid
        // column 4 shows the cardiologist's name rather than the code.
        heart->grid()->setCurrentCell(0, 0);
        const QString doctors = heart->findChild<QLabel *>(QStringLiteral("lblDoctor"))->text();
        QCOMPARE(doctors, QStringLiteral("ATTN. DOCTOR: DR. RAFAEL VILLANUEVA     CARDIOLOGIST: DR. ERNESTO MAGBANUA"));
        QCOMPARE(heart->grid()->item(0, 4)->text(), QStringLiteral("DR. ERNESTO MAGBANUA"));
        // Screenshots are taken only when CLINORA_GRAB names a file. Two files are derived from it
        // by replacing ".png" with "-viewer.png" and "-status.png".
        const QString file = qEnvironmentVariable("CLINORA_GRAB");
        if (!file.isEmpty()) {
            w.resize(1200, 760);
            w.resultTabs()->setCurrentIndex(3);
            QVERIFY(w.grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-viewer.png"))));
            w.tabs()->setCurrentIndex(1);
            QVERIFY(w.grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-status.png"))));
        }
        // (The request status has no ward component in this fixture; the viewer said nothing.)
        QVERIFY(!messages.texts().contains(QStringLiteral("The laboratory result could not be shown.")));
    }

    // The requesting-doctor box as the nurse uses it after "&Save": a name typed and Enter lists
    // the doctors, the one picked fills code and name; changing the code afterwards drops the
    // name, so a code is never sent with another doctor's name; Enter never sends the batch.
    void doctorBoxSearchesAndForgetsAStaleName()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Saving needs ward orders on the test connection. The lookup's chooser acts as the user:
        // it counts each list it is offered and picks the row coded D004, or returns -1 (list
        // closed) if there is none.
        components::installed().WardOrdersComponent = std::make_shared<components::BuiltinWardOrders>(&c);
        auto lookup = std::make_shared<components::StationLookup>();
        lookup->setConnection(&c);
        int listsShown = 0;
        lookup->setChooser([&](const QList<components::Record> &rows, const QStringList &, const QStringList &, const QString &) {
            ++listsShown;
            for (int i = 0; i < rows.size(); ++i)
                if (rows.at(i).text(QStringLiteral("ResultCode")) == QLatin1String("D004"))
                    return i;
            return -1;
        });
        components::installed().LookupComponent1 = lookup;
        // The rights are narrowed to those the save flow checks. The guard restores them and
        // uninstalls both components, even when a check fails.
        const QSet<QString> rights = core::session().rights.granted;
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("SendRequest"),
                                          QStringLiteral("NursesActivityRequest")};
        const auto restore = qScopeGuard([rights] {
            core::session().rights.granted = rights;
            components::installed().WardOrdersComponent.reset();
            components::installed().LookupComponent1.reset();
        });
        testsupport::ScriptedMessages messages;
        // Picks a visit admitted today that has no OPD status, no ER number and no billing date.
        // The cursor is moved once before reading, unlike the other queries here, which read the
        // row they open on.
        db::Recordset open = c.openRecordset(QStringLiteral(
            "SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE AdmDate >= convert(varchar(10), getdate(), 101) "
            "AND isnull(OPDStatus, '') = '' AND isnull(ERNum, '') = '' AND BillingDate IS NULL ORDER BY IDNum"));
        open.moveNext();
        frmFinal w(c);
        QVERIFY(w.setVisit(open.field(1).toString(), open.field(0).toString()));
        w.loadPatientInformation();
        // If the XR catalogue has no CXRPA entry, xray stays default-built and the pickExam check
        // below decides the test.
        CatalogueEntry xray;
        for (const CatalogueEntry &e : w.catalogues().of(QStringLiteral("XR")))
            if (e.code == QLatin1String("CXRPA"))
                xray = e;
        // pickExam opens the remarks dialog modally and blocks in its loop. A zero-delay timer
        // queued beforehand runs inside that loop, fills the procedure reason and confirms, so
        // pickExam can return.
        QTimer::singleShot(0, [] {
            if (auto *dialog = qobject_cast<frmRemarks *>(QApplication::activeModalWidget())) {
                dialog->procedureReasonBox()->setText(QStringLiteral("COUGH"));
                dialog->enter();
            }
        });
        QVERIFY(w.pickExam(xray));

        QString codeAfterPick, nameAfterPick, nameAfterEdit;
        bool boxSeen = false;
        // This runs inside the modal loop that saveOrders opens. The objectName check makes sure
        // it acts only on the requesting-doctor box. Return runs the search, the chooser picks
        // D004, a Backspace on the code must clear the name, and reject() cancels the box.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!box || box->objectName() != QLatin1String("pctRequestingDoctor"))
                return;
            boxSeen = true;
            auto *code = box->findChild<QLineEdit *>(QStringLiteral("txtDoctorID"));
            auto *name = box->findChild<QLineEdit *>(QStringLiteral("txtDoctor"));
            QTest::keyClicks(code, QStringLiteral("SALAZAR"));
            QTest::keyClick(code, Qt::Key_Return);
            codeAfterPick = code->text();
            nameAfterPick = name->text();
            code->setFocus();
            QTest::keyClick(code, Qt::Key_Backspace);
            nameAfterEdit = name->text();
            box->reject();
        });
        // The log-book count is taken before saving, so an unchanged count afterwards proves that
        // neither Enter nor the cancelled box sent the batch.
        const int sentBefore = int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook")).field(0).toInt());
        w.saveOrders();
        QVERIFY(boxSeen);
        // Enter looked the doctor up and sent nothing.
        QCOMPARE(int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook")).field(0).toInt()), sentBefore);
        // Exactly one list: Return searched once, and the Backspace edit searched nothing.
        QCOMPARE(listsShown, 1);
        QCOMPARE(codeAfterPick, QStringLiteral("D004"));
        QCOMPARE(nameAfterPick, QStringLiteral("DR. CORAZON SALAZAR"));
        QCOMPARE(nameAfterEdit, QString());
    }

    // ---- Heart station doctors ---------------------------------------------------------------
    void doctorNamesForCodes_data()
    {
        // doctorDisplayName returns a doctor's name for a whole code, matched after trimming and
        // regardless of case. Anything else, including a code's start, comes back unchanged.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("known code") << "D001" << "DR. RAFAEL VILLANUEVA";
        QTest::newRow("code typed in small letters, with blanks") << " d003 " << "DR. ERNESTO MAGBANUA";
        // "D00" begins several codes but names none, so it is returned as given.
        // searchRequestingDoctor instead lists the doctors for the same text.
        QTest::newRow("the start of several codes is no doctor") << "D00" << "D00";
        QTest::newRow("unknown code") << "X99" << "X99";
        // Empty input returns empty, not a lookup failure.
        QTest::newRow("no code") << "" << "";
    }

    void doctorNamesForCodes()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QCOMPARE(doctorDisplayName(database.connection(), code), shown);
    }

    // The echo reports print the doctors' names too; a code no doctor has prints as it is.
    void echoReportsNameTheDoctors_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cardiologist");
        QTest::addColumn<QString>("printed");
        // Both echo report files must replace the cardiologist code with the doctor's name.
        QTest::newRow("adult, known doctor") << "Exam_2DEcho_Adult.rpt" << "D003" << "Cardiologist: DR. ERNESTO MAGBANUA";
        QTest::newRow("pediatric, known doctor") << "Exam_2DEcho_Pedia.rpt" << "D003" << "Cardiologist: DR. ERNESTO MAGBANUA";
        // A code that matches no doctor prints as the code itself after "Cardiologist: ".
        QTest::newRow("adult, unknown code") << "Exam_2DEcho_Adult.rpt" << "X77" << "Cardiologist: X77";
    }

    void echoReportsNameTheDoctors()
    {
        QFETCH(QString, file);
        QFETCH(QString, cardiologist);
        QFETCH(QString, printed);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The first heart result is reused. Only its Cardiologist is changed, so the attending
        // doctor stays as in the fixture and the line checked below prints that doctor's name.
        db::Recordset r = c.openRecordset(QStringLiteral("SELECT top 1 ResultID, IDNum FROM Station..tbHeartResult"));
        const qint64 id = r.field(0).toInt();
        const QString visit = r.field(1).toString();
        c.execute(QStringLiteral("UPDATE Station..tbHeartResult SET Cardiologist = ? WHERE ResultID = ?"), {cardiologist, id});
        reports::ReportRunner::instance().setReportsFolder(testsupport::reportFiles());
        reports::ReportRunner::instance().setConnection(&c);
        const auto restore = qScopeGuard([] {
            reports::ReportRunner::instance().release();
            reports::ReportRunner::instance().setConnection(nullptr);
        });
        // The echo reports take the result ID and then the visit, in that order.
        reports::PrepareReport(file, {id, visit});
        const QString text = filledText();
        QVERIFY2(text.contains(printed), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Attending: DR. RAFAEL VILLANUEVA")), qPrintable(text));
    }

    void heartResultsCarryTheDoctorsNames()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString visit = c.openRecordset(QStringLiteral("SELECT top 1 IDNum FROM Station..tbHeartResult")).field(0).toString();
        // A second heart result for the same visit, with a known attending code and a cardiologist
        // code, "NOPE", that no doctor has.
        c.execute(QStringLiteral("INSERT INTO Station..tbHeartResult (IDNum, TransNum, Examination, ResultDate, Form, AttendingDr, "
                                 "Cardiologist, Interpretation) VALUES (?, '2', 'ECG', ?, 'B', 'D004', 'NOPE', '')"),
                  {visit, kNow});
        // The size of 2 assumes the fixture row is the visit's only other heart result, and that
        // it comes first. For heart results, radiologist2Name carries the attending doctor's name
        // and radiologistName the cardiologist's.
        const QList<ImagingResult> heart = loadImagingResults(c, visit, ResultDepartment::Heart);
        QCOMPARE(heart.size(), 2);
        QCOMPARE(heart.at(0).radiologist2Name, QStringLiteral("DR. RAFAEL VILLANUEVA"));
        QCOMPARE(heart.at(0).radiologistName, QStringLiteral("DR. ERNESTO MAGBANUA"));
        QCOMPARE(heart.at(1).radiologist2Name, QStringLiteral("DR. CORAZON SALAZAR"));
        // An unknown cardiologist code is kept as the displayed name.
        QCOMPARE(heart.at(1).radiologistName, QStringLiteral("NOPE"));
    }

    // ---- Clinical summary progress ------------------------------------------------------------
    void progressPercent_data()
    {
        QTest::addColumn<qint64>("done");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("percent");
        // The result is from plus done times (to - from) divided by count: 0 + 1*100/3 = 33.33,
        // which gives 33.
        QTest::newRow("first of three") << qint64(1) << qint64(3) << 0 << 100 << 33;
        QTest::newRow("last of three") << qint64(3) << qint64(3) << 0 << 100 << 100;
        // A count of zero means nothing to read, so the stage reports its end (100) instead of
        // dividing by zero.
        QTest::newRow("nothing to read is done") << qint64(0) << qint64(0) << 0 << 100 << 100;
        // The stage runs from 60 to 100: 60 + 1*40/2 = 80.
        QTest::newRow("one stage of a longer read") << qint64(1) << qint64(2) << 60 << 100 << 80;
        // done above count is held at the stage's end: 9 of 3 gives 60, not 25 + 3*35 = 130.
        QTest::newRow("past the end stays at the stage's end") << qint64(9) << qint64(3) << 25 << 60 << 60;
        // Both counts exceed int. 3e9 of 6e9 must still give 50, so the function must do its
        // arithmetic in 64 bits.
        QTest::newRow("a count beyond int") << qint64(3000000000) << qint64(6000000000) << 0 << 100 << 50;
    }

    void progressPercent()
    {
        QFETCH(qint64, done);
        QFETCH(qint64, count);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, percent);
        QCOMPARE(clinical::progressPercent(done, count, from, to), percent);
    }

    // A long history: the bar only moves forward and ends full, each medicine and finding a step.
    void summaryProgressMovesForwardToTheEnd()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        db::Recordset v = c.openRecordset(QStringLiteral("SELECT top 1 IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
        const QString idNum = v.field(0).toString(), hospNum = v.field(1).toString();
        // Twelve chest X-ray findings for one visit, with trans numbers 100 to 111, each dated one
        // day earlier than the last, give the summary a long history to read.
        for (int i = 0; i < 12; ++i)
            c.execute(QStringLiteral("INSERT INTO Station..tbImagingResult (IDNum, Kind, TransNum, Examination, ResultDate, "
                                     "Interpretation) VALUES (?, 'XR', ?, 'CHEST PA', ?, 'NO ACTIVE LUNG LESION')"),
                      {idNum, QString::number(100 + i), kNow.addDays(-i)});
        QList<int> seen;
        // The callback records every percentage the load reports, in order.
        const ClinicalSummary s = loadClinicalSummary(c, hospNum, idNum, [&seen](int p) { seen.append(p); });
        // At least twelve, since the fixture may already hold findings for this visit.
        QVERIFY(s.findings.size() >= 12);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.first(), 0);
        QCOMPARE(seen.last(), 100);
        for (int i = 1; i < seen.size(); ++i)
            QVERIFY2(seen.at(i) >= seen.at(i - 1), qPrintable(QStringLiteral("went back at step %1").arg(i)));
        // Every finding moved the bar on its own step.
        QVERIFY(seen.size() >= s.findings.size() + 3);
    }

    // The summary tab's bar, as a patient's list is shown and a summary composed: forward only,
    // full at the end.
    void summaryPanelBarFollowsTheRead()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString hospNum = c.openRecordset(QStringLiteral("SELECT top 1 HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum")).field(0).toString();
        // The panel is shown so that its progress bar is visible. The spy records every value
        // change from the list load and the summary read.
        frmSummaryPanel panel(c);
        panel.show();
        QSignalSpy values(panel.progressBar(), &QProgressBar::valueChanged);
        // Only the hospital number is given; the other five filters are left empty.
        panel.load({hospNum, QString(), QString(), QString(), QString(), QString()});
        QVERIFY(panel.grid()->rowCount() > 0);
        QCOMPARE(panel.progressBar()->value(), 100);
        // The index where the summary read's changes begin. The loop below starts one later, so
        // the bar dropping from the list's final 100 to the start of the new read is not counted
        // as going back.
        const int afterList = int(values.size());
        panel.view(0);
        QVERIFY(!panel.summary()->toPlainText().isEmpty());
        QCOMPARE(panel.progressBar()->value(), 100);
        // Composing the summary must move the bar again, not just leave it at 100.
        QVERIFY(values.size() > afterList);
        for (int i = afterList + 1; i < values.size(); ++i)
            QVERIFY2(values.at(i).at(0).toInt() >= values.at(i - 1).at(0).toInt(), qPrintable(QStringLiteral("went back at %1").arg(i)));
    }

    // ---- Requesting doctor ------------------------------------------------------------------
    // A code chooses its doctor without a list; a name lists the doctors it matches and the
    // chosen one comes back with its code; closing the list or text matching no one finds none.
    void requestingDoctorSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choose");   // the code the user picks from the list ("" closes it)
        QTest::addColumn<bool>("listShown");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        // A whole code, in any case, chooses its doctor without showing a list.
        QTest::newRow("exact code") << "D003" << "" << false << true << "D003" << "DR. ERNESTO MAGBANUA";
        QTest::newRow("code in small letters") << "d001" << "" << false << true << "D001" << "DR. RAFAEL VILLANUEVA";
        // A last name or a code's start always lists the matches; the chooser's pick returns with
        // both code and name.
        QTest::newRow("last name, picked") << "SALAZAR" << "D004" << true << true << "D004" << "DR. CORAZON SALAZAR";
        QTest::newRow("start of codes, picked") << "D00" << "D002" << true << true << "D002" << "DR. ISABEL DELA CRUZ";
        // Closing the list (-1) finds no doctor and leaves code and name empty.
        QTest::newRow("list closed") << "SALAZAR" << "" << true << false << "" << "";
        // Text that matches no one finds nothing and offers no list; blanks alone are treated the
        // same way.
        QTest::newRow("nobody matches") << "QQQ" << "" << false << false << "" << "";
        QTest::newRow("nothing typed") << "  " << "" << false << false << "" << "";
    }

    void requestingDoctorSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, choose);
        QFETCH(bool, listShown);
        QFETCH(bool, found);
        QFETCH(QString, code);
        QFETCH(QString, name);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        components::StationLookup lookup;
        lookup.setConnection(&database.connection());
        bool shown = false;
        // Returns the index of the row whose ResultCode equals choose, or -1 when choose is empty
        // or matches no row, which is how the list is closed.
        lookup.setChooser([&](const QList<components::Record> &rows, const QStringList &, const QStringList &, const QString &) {
            shown = true;
            for (int i = 0; i < rows.size(); ++i)
                if (rows.at(i).text(QStringLiteral("ResultCode")) == choose)
                    return i;
            return -1;
        });
        // The lookup is only asked to show a list when the typed text is not a whole code.
        const RequestingDoctor doctor = searchRequestingDoctor(lookup, typed);
        QCOMPARE(shown, listShown);
        QCOMPARE(doctor.found, found);
        QCOMPARE(doctor.code, code);
        QCOMPARE(doctor.name, name);
    }
};

// Builds the application object the widget tests need and runs each private slot, with its data
// rows, in turn. The moc include that follows is needed because Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestRecordViews)
#include "tst_record_views.moc"
