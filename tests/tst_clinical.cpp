// The clinical procedures window of a visit, its request-detail and specimen dialogs and the
// department search: the catalogue lines and their item data, the refusals of each command, the
// re-targeting of the window to another visit, the dialogs' checks and the search's keys. Most
// run on the demo hospital, whose visits of today carry every refusal.

#include "clinical/ClinicalVisit.h"
#include "clinical/DepartmentSearch.h"
#include "clinical/RequestDetails.h"
#include "clinical/StatementOfAccount.h"
#include "clinical/frmFinal.h"
#include "clinical/frmRemarks.h"
#include "clinical/frmSearch.h"
#include "components/ComponentSet.h"
#include "components/WardOrdersComponent.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "outpatients/OpdCommands.h"
#include "outpatients/frmSearchOPD.h"
#include "app/StationWiring.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "server/EmbeddedServer.h"
#include "support/ReportFiles.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"
#include "tst_mainwin_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace clinical;
using testsupport::TestDatabase;

namespace {

// The demo's open visits of today, in visit order: 0 has pending requests and a diet, 2 a
// discharge notice, 3 is cleared by the emergency room, 4 under cash basis for pharmacy and
// supplies, 5 under the patient's medicine (transplant, post-dialysis), 6 cleared by the
// laboratory.
struct DemoVisit {
    QString idNum, hospNum;
};

QList<DemoVisit> openVisits(db::Connection &c)
{
    QList<DemoVisit> out;
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE AdmDate >= convert(varchar(10), getdate(), 101) "
        "AND isnull(OPDStatus, '') = '' AND isnull(ERNum, '') = '' AND BillingDate IS NULL ORDER BY IDNum"));
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toString(), rs.field(1).toString()});
    return out;
}

QString billedVisit(db::Connection &c)
{
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT top 1 IDNum FROM Patient_Data..tbOutPatient WHERE BillingDate IS NOT NULL AND DcrDate IS NULL ORDER BY IDNum DESC"));
    return rs.eof() ? QString() : rs.field(0).toString();
}

const QString kRequests = QStringLiteral("If you have requests to make, notify the Billing staff immediately for further instructions.....");
const QString kCharges = QStringLiteral("If you have charges to make, notify the Billing staff immediately for further instructions.....");

} // namespace

class TestClinical : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> demo_;
    QList<DemoVisit> visits_;

    db::Connection &c() { return demo_->connection(); }

private slots:
    void initTestCase()
    {
        demo_ = std::make_unique<TestDatabase>(TestDatabase::Demo);
        QVERIFY2(demo_->isValid(), qPrintable(demo_->error()));
        QVERIFY(mainwin::logIn(*demo_, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        components::installed().WardOrdersComponent = std::make_shared<components::BuiltinWardOrders>();
        visits_ = openVisits(c());
        QVERIFY(visits_.size() >= 7);
    }

    void init()
    {
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("SendRequest"),
                                          QStringLiteral("NursesActivityRequest"), QStringLiteral("ViewResults"),
                                          QStringLiteral("ViewSOA")};
        core::hospitalSettings().isHMORate = false;
    }

    // ---- Catalogue lines -----------------------------------------------------------------------

    void catalogueLine_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("line");
        const QString d = QStringLiteral("Complete blood count").leftJustified(50);
        QTest::newRow("lab, 1-char code") << "COMPLETE BLOOD COUNT" << "LB" << "H" << "C" << d + "LBH     C";
        QTest::newRow("lab, 2-char code") << "COMPLETE BLOOD COUNT" << "LB" << "H" << "UA" << d + "LBH    UA";
        QTest::newRow("lab, 3-char code") << "COMPLETE BLOOD COUNT" << "LB" << "2" << "CBC" << d + "LB2   CBC";
        QTest::newRow("lab, 4-char code") << "COMPLETE BLOOD COUNT" << "LB" << "2" << "CREA" << d + "LB2  CREA";
        QTest::newRow("lab, 5-char code") << "COMPLETE BLOOD COUNT" << "LB" << "2" << "LIPID" << d + "LB2  LIPID";
        QTest::newRow("lab, 6-char code, long section") << "COMPLETE BLOOD COUNT" << "LB" << "SERO" << "DENGUE"
                                                        << d + "LBSERODENGUE";
        QTest::newRow("x-ray, 6-char code") << "CHEST PA" << "XR" << "" << "CXRAPL"
                                            << QStringLiteral("Chest pa").leftJustified(50) + "XR CXRAPL";
        QTest::newRow("heart, code starting with a digit") << "2D ECHOCARDIOGRAPHY" << "HS" << "" << "2DECHO"
                                                           << QStringLiteral("2d echocardiography").leftJustified(50) + "HS 2DECHO";
        const QString long45 = QStringLiteral("A").repeated(45);
        QTest::newRow("45 characters: cut and five blanks") << long45 + "XYZ" << "XR" << "" << "KNEE"
                                                            << "A" + QStringLiteral("a").repeated(44) + "     XR KNEE";
        const QString long44 = QStringLiteral("B").repeated(44);
        QTest::newRow("44 characters: padded to 50") << long44 << "US" << "" << "WAB"
                                                     << ("B" + QStringLiteral("b").repeated(43)).leftJustified(50) + "US  WAB";
    }

    void catalogueLine()
    {
        QFETCH(QString, description);
        QFETCH(QString, department);
        QFETCH(QString, section);
        QFETCH(QString, code);
        QFETCH(QString, line);
        const CatalogueEntry e = catalogueEntry(description, department, section, code);
        QCOMPARE(e.text, line);
        QCOMPARE(e.text.mid(50, 2), department);   // the department always starts in column 51
        QCOMPARE(e.department, department);
        QCOMPARE(e.code, code);                    // never cut out of the text
        QCOMPARE(e.section, department == QLatin1String("LB") ? section : QString());
    }

    void demoCataloguesCarryExactCodes()
    {
        const Catalogues cat = loadCatalogues(c());
        auto codes = [&cat](const QString &dept) {
            QStringList out;
            for (const CatalogueEntry &e : cat.of(dept)) {
                out << e.code;
                if (e.department != dept)
                    return QStringList{QStringLiteral("wrong department on ") + e.code};
            }
            return out;
        };
        const QStringList lab = codes(QStringLiteral("LB"));
        QVERIFY(lab.contains(QStringLiteral("LIPID")));
        QVERIFY(lab.contains(QStringLiteral("DENGUE")));
        QVERIFY(!lab.contains(QStringLiteral("PROTIME")));   // not common: only through the search windows
        QVERIFY(!lab.contains(QStringLiteral("HBA1C")));
        QVERIFY(codes(QStringLiteral("HS")).contains(QStringLiteral("2DECHO")));   // not common, still listed
        QVERIFY(codes(QStringLiteral("NU")).contains(QStringLiteral("BONESCAN")));
        QVERIFY(!cat.byDepartment.contains(QStringLiteral("NE")));
        for (const CatalogueEntry &e : cat.of(QStringLiteral("LB"))) {
            if (e.code == QLatin1String("DENGUE")) {
                QCOMPARE(e.section, QStringLiteral("S"));
                QVERIFY(e.text.startsWith(QStringLiteral("Dengue ns1 antigen")));
            }
        }
        QVERIFY(!cat.others.isEmpty());
        for (const CatalogueEntry &e : cat.others)
            QCOMPARE(e.text.left(5), e.code + QStringLiteral(" - "));
    }

    // ---- Refusals ------------------------------------------------------------------------------

    void refusals_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("visit");   // index into the open visits; -1 the billed visit
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QString>("refusal");
        const QString cash = QStringLiteral("The patient's account has been placed under cash basis for ( %1 Charges ) by the "
                                            "Billing Officer. Please refer to Billing Department for further instructions.");
        const QString closed = QStringLiteral("The patient's account has already been closed . ") + kCharges;
        QTest::newRow("pharmacy, open visit") << int(Command::Pharmacy) << 1 << QStringList() << QString();
        QTest::newRow("pharmacy, cash basis") << int(Command::Pharmacy) << 4 << QStringList() << cash.arg("Pharmacy");
        QTest::newRow("F6, cash basis") << int(Command::PharmacyKey) << 4 << QStringList() << cash.arg("Pharmacy");
        QTest::newRow("supplies, cash basis") << int(Command::CentralSupply) << 4 << QStringList() << cash.arg("Central Supply");
        QTest::newRow("F7, cash basis") << int(Command::CentralSupplyKey) << 4 << QStringList() << cash.arg("Central Supply");
        QTest::newRow("pharmacy, patient's medicine") << int(Command::Pharmacy) << 5
                                                      << QStringList{"Records indicate that this Patient is under patients medicine."}
                                                      << QString();
        QTest::newRow("F6 skips the medicine notice") << int(Command::PharmacyKey) << 5 << QStringList() << QString();
        QTest::newRow("pharmacy, account closed") << int(Command::Pharmacy) << -1 << QStringList() << closed;
        QTest::newRow("F7, account closed") << int(Command::CentralSupplyKey) << -1 << QStringList() << closed;
        QTest::newRow("post charges, discharge notice") << int(Command::PostCharges) << 2 << QStringList()
                                                        << "A discharge order has already been sent to Billing Department. " + kCharges;
        QTest::newRow("post charges, cleared by ER") << int(Command::PostCharges) << 3 << QStringList()
                                                     << "Patient is already cleared by (ER Department). " + kCharges;
        QTest::newRow("post charges, open visit") << int(Command::PostCharges) << 1 << QStringList() << QString();
        QTest::newRow("pharmacy not cleared by ER") << int(Command::Pharmacy) << 3 << QStringList() << QString();
    }

    void refusals()
    {
        QFETCH(int, command);
        QFETCH(int, visit);
        QFETCH(QStringList, notices);
        QFETCH(QString, refusal);
        const QString id = visit < 0 ? billedVisit(c()) : visits_.at(visit).idNum;
        QVERIFY(!id.isEmpty());
        const Decision d = decide(Command(command), readVisitFacts(c(), id, Command(command)));
        QStringList shown;
        for (const Message &m : d.notices)
            shown << m.text;
        QCOMPARE(shown, notices);
        QCOMPARE(d.refusal.text, refusal);
        QCOMPARE(d.opens, refusal.isEmpty());
        if (!refusal.isEmpty())
            QCOMPARE(d.refusal.title, QStringLiteral("Message"));
    }

    void refusalsOfRightsClearanceAndPending_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("cleared");
        QTest::addColumn<bool>("right");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("statement without the right") << int(Command::StatementOfAccount) << "" << false << 0
                                                     << "You dont have rights to view the patient's statement of account.";
        QTest::newRow("statement with the right") << int(Command::StatementOfAccount) << "" << true << 0 << "";
        QTest::newRow("clearance with pending requests") << int(Command::SendClearance) << "" << true << 2
                                                         << "You can`t send discharge order at this time.There are still pending requests.";
        QTest::newRow("clearance, nothing pending") << int(Command::SendClearance) << "" << true << 0 << "";
        QTest::newRow("pharmacy cleared") << int(Command::Pharmacy) << "PH" << true << 0
                                          << "Patient is already cleared by (Pharmacy Department). " + kRequests;
        QTest::newRow("supplies cleared") << int(Command::CentralSupply) << "CS" << true << 0
                                          << "Patient is already cleared by (Central Supply Department). " + kRequests;
        QTest::newRow("F6 has no cleared test") << int(Command::PharmacyKey) << "PH" << true << 0 << "";
    }

    void refusalsOfRightsClearanceAndPending()
    {
        QFETCH(int, command);
        QFETCH(QString, cleared);
        QFETCH(bool, right);
        QFETCH(int, pending);
        QFETCH(QString, refusal);
        VisitFacts facts;
        if (!cleared.isEmpty())
            facts.clearedDepartments.insert(cleared);
        facts.viewSoaRight = right;
        facts.pendingRequests = pending;
        const Decision d = decide(Command(command), facts);
        QCOMPARE(d.refusal.text, refusal);
        QCOMPARE(d.opens, refusal.isEmpty());
        if (!d.opens)
            QCOMPARE(d.reloadStatus, !cleared.isEmpty());   // a cleared department reloads the status
    }

    // ---- Server procedures ---------------------------------------------------------------------

    void clearedDepartment_data()
    {
        QTest::addColumn<int>("visit");
        QTest::addColumn<QString>("department");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("ER clearance") << 3 << "ER" << true;
        QTest::newRow("another department of that visit") << 3 << "LB" << false;
        QTest::newRow("laboratory clearance") << 6 << "LB" << true;
        QTest::newRow("clearance without a date") << 6 << "XR" << false;
        QTest::newRow("never cleared") << 1 << "ER" << false;
    }

    void clearedDepartment()
    {
        QFETCH(int, visit);
        QFETCH(QString, department);
        QFETCH(bool, cleared);
        QCOMPARE(departmentCleared(c(), visits_.at(visit).idNum, department), cleared);
    }

    void otherInfoIsStoredForThisVisitOnly()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QList<DemoVisit> v = openVisits(db.connection());
        // Visit 5 is a transplant patient on post-dialysis; visit 1 has no row yet.
        RequestDetailsSetup a = prepareRequestDetails(db.connection(), v.at(5).idNum, QStringLiteral("CBC"), QStringLiteral("LB"));
        QCOMPARE(a.otherInfo.transplant, QStringLiteral("1"));
        QCOMPARE(a.otherInfo.dialysis, QStringLiteral("2"));
        RequestDetailsSetup b = prepareRequestDetails(db.connection(), v.at(1).idNum, QStringLiteral("CBC"), QStringLiteral("LB"));
        QCOMPARE(b.otherInfo.transplant, QStringLiteral("0"));
        QCOMPARE(b.otherInfo.dialysis, QStringLiteral("0"));

        RequestDetailsInput in;
        in.deptId = QStringLiteral("LB");
        in.transplantBox = QStringLiteral("Transplant");
        in.dialysisBox = QStringLiteral("Pre-Dialysis");
        in.specimen = QStringLiteral("BLD");
        in.procedureReason = QStringLiteral("  FOLLOW-UP  ");
        const RequestDetails r = enterRequestDetails(db.connection(), v.at(1).idNum, in, b.otherInfo);
        QCOMPARE(r.transplant, QStringLiteral("1"));
        QCOMPARE(r.dialysis, QStringLiteral("1"));
        QCOMPARE(r.transplantText, QStringLiteral("Transplant"));
        QCOMPARE(r.dialysisText, QStringLiteral("Pre-Dialysis"));
        QCOMPARE(r.procedureReason, QStringLiteral("FOLLOW-UP"));
        QCOMPARE(r.stat, QStringLiteral("N"));
        // Stored: the row was added for visit 1, visit 5 is untouched.
        QCOMPARE(loadOtherInfo(db.connection(), v.at(1).idNum).dialysis, QStringLiteral("1"));
        QCOMPARE(loadOtherInfo(db.connection(), v.at(5).idNum).dialysis, QStringLiteral("2"));
        // The text with an underscore that the first "Enter" leaves keeps the stored code.
        in.transplantBox = QStringLiteral("Non_Transplant");
        in.dialysisBox = QStringLiteral("None");
        const RequestDetails again = enterRequestDetails(db.connection(), v.at(1).idNum, in, loadOtherInfo(db.connection(), v.at(1).idNum));
        QCOMPARE(again.transplant, QStringLiteral("1"));
        QCOMPARE(again.dialysis, QStringLiteral("0"));
        // Codes outside the lists are refused and nothing changes.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db.connection().callProcedure(QStringLiteral("STATION..sp_Nurse_Update_OtherInfo"),
                                                                            {v.at(1).idNum, QStringLiteral("7"), QStringLiteral("0"), QStringLiteral("I")}));
        QCOMPARE(loadOtherInfo(db.connection(), v.at(1).idNum).transplant, QStringLiteral("1"));
    }

    void searchRevenue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("code prefix") << "LB" << QStringList{"LB"};
        QTest::newRow("name prefix, any case") << "laborat" << QStringList{"LB"};
        QTest::newRow("trailing blanks") << "LB   " << QStringList{"LB"};
        QTest::newRow("an apostrophe is text") << "O'" << QStringList();
        QTest::newRow("a wildcard is text") << "%" << QStringList();
        QTest::newRow("nothing") << "ZZZ" << QStringList();
    }

    void searchRevenue()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        QStringList found;
        for (const DepartmentRow &r : searchDepartments(c(), text))
            found << r.code;
        QCOMPARE(found, codes);
        QCOMPARE(countDepartments(c(), text), int(codes.size()));
    }

    void searchRevenueModes()
    {
        const QList<DepartmentRow> all = searchDepartments(c(), QString());
        QVERIFY(all.size() > 5);
        QStringList names;
        for (const DepartmentRow &r : all)
            names << r.name;
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(names, sorted);
        QCOMPARE(countDepartments(c(), QString()), int(all.size()));
        RevenueCode code;
        QVERIFY(findRevenueCode(c(), QStringLiteral("PH"), &code));
        QCOMPARE(code.revenueId, QStringLiteral("PH"));
        QVERIFY(!code.revenue.isEmpty());
        QVERIFY(!findRevenueCode(c(), QStringLiteral("P"), nullptr));   // exact only
        QVERIFY_THROWS_EXCEPTION(db::DbError, c().callProcedure(QStringLiteral("STATION..sp_AOPD_SearchRevenue"),
                                                                {QStringLiteral("9"), QString()}));
    }

    // ---- Request status ------------------------------------------------------------------------

    void requestStatusKinds()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QString id = openVisits(db.connection()).first().idNum;
        // The demo's visit 0 has two pending requests; one is processed and has its result.
        QCOMPARE(components::wardRequests(db.connection(), id, QStringLiteral("2")).recordCount(), 2);
        QCOMPARE(components::wardRequests(db.connection(), id, QStringLiteral("1")).recordCount(), 0);
        QVERIFY(db.exec(QStringLiteral("UPDATE Station..tbNurseLogBook SET RecordStatus = 'P', ProcessBy = 'LABTECH', "
                                       "ProcessDate = getdate() WHERE idnum = ? AND ItemID = 'CBC'"), {id}).isEmpty());
        QVERIFY(db.exec(QStringLiteral("UPDATE Station..tbNurseCommunicationFile SET RecordStatus = 'P', ResultDate = getdate() "
                                       "WHERE idnum = ? AND ItemID = 'CBC'"), {id}).isEmpty());
        components::BuiltinWardOrders orders(&db.connection());
        const RequestStatus status = loadRequestStatus(orders, QString(), id);
        QCOMPARE(status.pending.rows.size(), 1);
        QCOMPARE(status.processed.rows.size(), 1);
        QCOMPARE(status.withResults.rows.size(), 1);
        QCOMPARE(status.processed.headers.size(), 13);
        QCOMPARE(status.processed.rows.first().value(1), QStringLiteral("COMPLETE BLOOD COUNT"));
        QCOMPARE(status.processed.rows.first().value(5), QStringLiteral("CBC"));
        QCOMPARE(status.processed.rows.first().value(8), QStringLiteral("LABTECH"));
        QCOMPARE(status.pending.rows.first().value(5), QStringLiteral("CXRPA"));
        // A request taken back is in no list.
        QVERIFY(db.exec(QStringLiteral("UPDATE Station..tbNurseLogBook SET RecordStatus = 'R' WHERE idnum = ? AND ItemID = 'CXRPA'"),
                        {id}).isEmpty());
        const RequestStatus after = loadRequestStatus(orders, QString(), id);
        QVERIFY(after.pending.isEmpty());
        QCOMPARE(after.pending.headers.size(), 6);   // the short header of an empty answer
        QCOMPARE(after.processed.rows.size(), 1);
        QVERIFY_THROWS_EXCEPTION(components::ComponentError, components::wardRequests(db.connection(), id, QStringLiteral("9")));
    }

    // ---- Request-detail dialog -----------------------------------------------------------------

    void statRule_data()
    {
        QTest::addColumn<QString>("stat");
        QTest::addColumn<int>("dayOfWeek");
        QTest::addColumn<QString>("after5");
        QTest::addColumn<bool>("routine");
        QTest::addColumn<bool>("statEnabled");
        QTest::addColumn<bool>("statSelected");
        QTest::newRow("stat only") << "Y" << 3 << "F" << false << true << true;
        QTest::newRow("routine only, even on a Saturday evening") << "N" << 7 << "T" << true << false << false;
        QTest::newRow("free, weekday morning") << "" << 3 << "F" << true << true << false;
        QTest::newRow("free, after five") << "" << 3 << "T" << true << true << true;
        QTest::newRow("free, Saturday") << "" << 7 << "F" << true << true << true;
    }

    void statRule()
    {
        QFETCH(QString, stat);
        QFETCH(int, dayOfWeek);
        QFETCH(QString, after5);
        QFETCH(bool, routine);
        QFETCH(bool, statEnabled);
        QFETCH(bool, statSelected);
        QCOMPARE(clinical::statRule(stat, dayOfWeek, after5), (StatRule{routine, statEnabled, statSelected}));
    }

    void requestDetailChecks_data()
    {
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("specimen");
        QTest::addColumn<QString>("message");
        const QString reason = QStringLiteral("Please fill up procedure reason.");
        for (const char *d : {"XR", "US", "CT", "MM", "WC"})
            QTest::newRow(qPrintable(QStringLiteral("%1 without a reason").arg(d))) << d << "  " << false << "0" << reason;
        QTest::newRow("x-ray with a reason") << "XR" << "FALL" << false << "0" << "";
        QTest::newRow("laboratory without a reason") << "LB" << "" << false << "BLD" << "";
        QTest::newRow("several specimens, none chosen") << "LB" << "" << true << "" << "Please select a specimen.";
        QTest::newRow("several specimens, one chosen") << "LB" << "" << true << "PLS" << "";
    }

    void requestDetailChecks()
    {
        QFETCH(QString, dept);
        QFETCH(QString, reason);
        QFETCH(bool, multiple);
        QFETCH(QString, specimen);
        QFETCH(QString, message);
        RequestDetailsInput in;
        in.deptId = dept;
        in.procedureReason = reason;
        in.multipleSpecimens = multiple;
        in.specimen = specimen;
        QCOMPARE(checkRequestDetails(in), message);
    }

    void specimens_data()
    {
        QTest::addColumn<QString>("exam");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("one specimen") << "FBS" << false << "SER" << "SERUM";
        QTest::newRow("no specimen") << "FA" << false << "0" << "None";
        QTest::newRow("two specimens") << "CBC" << true << "" << "";
        QTest::newRow("five-character code") << "LIPID" << false << "SER" << "SERUM";
    }

    void specimens()
    {
        QFETCH(QString, exam);
        QFETCH(bool, multiple);
        QFETCH(QString, code);
        QFETCH(QString, text);
        const RequestDetailsSetup s = prepareRequestDetails(c(), visits_.at(1).idNum, exam, QStringLiteral("LB"));
        QCOMPARE(s.multipleSpecimens, multiple);
        QCOMPARE(s.specimenCode, code);
        QCOMPARE(s.specimenText, text);
        frmSpecimenEntry dialog(c());
        dialog.setItemID(exam);
        dialog.load();
        QCOMPARE(dialog.Morethan1(), multiple);
        QCOMPARE(dialog.SelectedSpecimenID(), multiple || code == QLatin1String("0") ? QString() : code);
        if (multiple) {
            dialog.choose(1);
            QCOMPARE(dialog.SelectedSpecimenID(), s.specimens.at(1).code);
        }
    }

    void remarksDialogReturnsWhatWasChosen()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QString id = openVisits(db.connection()).at(1).idNum;
        testsupport::ScriptedMessages messages;
        {
            frmRemarks dialog(db.connection(), id, QStringLiteral("CBC"), QStringLiteral("LB"));
            QVERIFY(dialog.load());
            QVERIFY(dialog.specimenGrid()->isVisibleTo(&dialog));   // two specimens: the grid is offered
            QVERIFY(!dialog.routineOption()->isEnabled());          // CBC is stat only
            QVERIFY(dialog.statOption()->isChecked());
            dialog.enter();
            QCOMPARE(messages.texts(), QStringList{"Please select a specimen."});
            QVERIFY(!dialog.result());
            dialog.chooseSpecimen(0);   // by name: PLASMA, WHOLE BLOOD
            QTest::keyClicks(dialog.remarksBox(), QStringLiteral("pt's own"));
            QCOMPARE(dialog.remarksBox()->text(), QStringLiteral("PT`S OWN"));
            dialog.dialysisBox()->setCurrentText(QStringLiteral("Post-Dialysis"));
            dialog.enter();
            QVERIFY(dialog.result());
            QCOMPARE(dialog.result()->stat, QStringLiteral("Y"));
            QCOMPARE(dialog.result()->specimen, QStringLiteral("PLS"));
            QCOMPARE(dialog.result()->remarks, QStringLiteral("PT`S OWN"));
            QCOMPARE(dialog.result()->dialysis, QStringLiteral("2"));
            const QString file = qEnvironmentVariable("CLINORA_GRAB");
            if (!file.isEmpty())
                QVERIFY(dialog.grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-remarks.png"))));
        }
        {
            // The next dialog of this visit opens with what was stored; AM pick-up forces routine.
            frmRemarks dialog(db.connection(), id, QStringLiteral("UA"), QStringLiteral("LB"));
            QVERIFY(dialog.load());
            QCOMPARE(dialog.dialysisBox()->currentText(), QStringLiteral("Post-Dialysis"));
            dialog.amPickUpBox()->setChecked(true);
            QVERIFY(!dialog.statOption()->isEnabled());
            QVERIFY(dialog.routineOption()->isChecked());
            QCOMPARE(dialog.remarksBox()->text(), QStringLiteral("In AM PICK UP"));
            dialog.enter();
            QVERIFY(dialog.result());
            QVERIFY(dialog.result()->amPickUp);
            QCOMPARE(dialog.result()->stat, QStringLiteral("N"));
            QCOMPARE(dialog.result()->specimen, QStringLiteral("URN"));
        }
        {
            messages.clear();
            frmRemarks dialog(db.connection(), id, QStringLiteral("CXRPA"), QStringLiteral("XR"));
            QVERIFY(dialog.load());
            dialog.enter();
            QCOMPARE(messages.texts(), QStringList{"Please fill up procedure reason."});
            QVERIFY(!dialog.result());
            dialog.procedureReasonBox()->setText(QStringLiteral("FALL"));
            dialog.enter();
            QVERIFY(dialog.result());
            QCOMPARE(dialog.result()->specimen, QStringLiteral("0"));
        }
    }

    // ---- The window ----------------------------------------------------------------------------

    void windowLoadsTheVisit()
    {
        testsupport::ScriptedMessages messages;
        frmFinal w(c());
        const DemoVisit v = visits_.at(0);
        QSignalSpy loaded(&w, &frmFinal::visitLoaded);
        QVERIFY(w.setVisit(v.hospNum, v.idNum));
        QVERIFY(loaded.wait(2000));
        QVERIFY(w.header().found);
        QVERIFY(!w.header().patientName.isEmpty());
        QCOMPARE(w.header().room, QStringLiteral("OPD"));
        QVERIFY(w.header().discharged.isEmpty());
        QVERIFY(w.doctor().text.startsWith(QStringLiteral("DR. ")));
        QCOMPARE(w.RateClass(), QStringLiteral("A"));
        QCOMPARE(w.requestStatus().pending.rows.size(), 2);
        QVERIFY(w.statusGrid(1)->isEnabled());
        QVERIFY(!w.statusGrid(0)->isEnabled());
        QCOMPARE(w.list(QStringLiteral("LB"))->count(), w.catalogues().of(QStringLiteral("LB")).size());
        w.runCommand(NextPatient::ChangeDiet);
        QCOMPARE(w.diet(), QStringLiteral("REGULAR DIET"));
        QCOMPARE(messages.count(), 0);
    }

    void windowRefusesAndReportsFailures()
    {
        testsupport::ScriptedMessages messages;
        frmFinal w(c());
        QVERIFY(w.setVisit(visits_.at(2).hospNum, visits_.at(2).idNum));
        w.loadPatientInformation();
        w.runCommand(NextPatient::PostCharges);
        QCOMPARE(messages.texts(), QStringList{"A discharge order has already been sent to Billing Department. " + kCharges});
        messages.clear();
        core::session().rights.granted.remove(QStringLiteral("ViewSOA"));
        w.statementOfAccountKey();
        QCOMPARE(messages.texts(), QStringList{"You dont have rights to view the patient's statement of account."});
        messages.clear();
        mainwin::whenModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        w.dischargeNoticeKey();   // then the read-only discharge order, closed with its one button
        QCOMPARE(messages.texts().value(0), QStringLiteral("Discharge notice for OPD is disabled"));
        QCOMPARE(messages.titles().value(0), QStringLiteral("STOP"));

        // A failing statement is reported and the window goes on.
        messages.clear();
        TestDatabase broken(TestDatabase::Demo);
        QVERIFY2(broken.isValid(), qPrintable(broken.error()));
        broken.server().exec(QStringLiteral("DROP TABLE tbNurseDischargeNotice"));
        frmFinal w2(broken.connection());
        const QList<DemoVisit> v = openVisits(broken.connection());
        QVERIFY(w2.setVisit(v.at(1).hospNum, v.at(1).idNum));
        w2.runCommand(NextPatient::PostCharges);
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.last().title, QStringLiteral("Message"));
        QVERIFY(messages.last().text.startsWith(QStringLiteral("Post Charges Nursing  ")));
    }

    void retargetingReloadsEverything()
    {
        testsupport::ScriptedMessages messages;
        core::hospitalSettings().isHMORate = true;
        core::hospitalSettings().isAllowSocializeHMORate = false;
        frmFinal w(c());
        // Visit A: the first company visit of today (HMO rate), visit B a personal one.
        db::Recordset rs = c().openRecordset(QStringLiteral(
            "SELECT top 1 o.IDNum, o.HospNum FROM Patient_Data..tbOutPatient o INNER JOIN Build_File..tbCoCompany c "
            "ON c.AccountNum = o.AccountNum WHERE o.AdmDate >= convert(varchar(10), getdate(), 101) AND c.IsHMO = 1 ORDER BY o.IDNum"));
        QVERIFY(!rs.eof());
        const DemoVisit a{rs.field(0).toString(), rs.field(1).toString()};
        const DemoVisit b = visits_.at(0);
        QVERIFY(w.setVisit(a.hospNum, a.idNum));
        w.loadPatientInformation();
        QCOMPARE(w.RateClass(), QStringLiteral("H"));
        const QString nameA = w.header().patientName;
        w.appendOrder(w.catalogues().of(QStringLiteral("LB")).first(), RequestDetails{});
        QCOMPARE(w.orders().size(), 1);

        // The same visit again keeps its picks and asks nothing.
        QVERIFY(w.setVisit(a.hospNum, a.idNum));
        QCOMPARE(w.orders().size(), 1);
        QCOMPARE(messages.count(), 0);

        // Unsaved orders: asked first; No keeps visit A with its order.
        messages.answer(core::MsgAnswer::No);
        QVERIFY(!w.setVisit(b.hospNum, b.idNum));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(w.idNum(), a.idNum);
        QCOMPARE(w.orders().size(), 1);

        messages.answer(core::MsgAnswer::Yes);
        QVERIFY(w.setVisit(b.hospNum, b.idNum));
        QVERIFY(w.orders().isEmpty());
        QCOMPARE(w.RateClass(), QStringLiteral("A"));
        QVERIFY(w.flags().LoadLabResults);
        w.loadPatientInformation();
        QCOMPARE(w.idNum(), b.idNum);
        QVERIFY(w.header().patientName != nameA);
        QCOMPARE(w.RateClass(), QStringLiteral("A"));
        QCOMPARE(w.requestStatus().pending.rows.size(), 2);
        QCOMPARE(w.catalogueReads(), 1);   // the catalogues are read once per window

        // A tab's flag is cleared when the tab is chosen, and set again for the next visit.
        w.tabs()->setCurrentIndex(2);
        w.resultTabs()->setCurrentIndex(3);
        QVERIFY(!w.flags().LoadLabResults);
        QVERIFY(w.setVisit(a.hospNum, a.idNum));   // no orders: nothing asked
        QCOMPARE(messages.count(), 2);
        QVERIFY(w.flags().LoadLabResults);
    }

    void rightsSwitchTabs()
    {
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("ViewResults")};
        frmFinal w(c());
        QVERIFY(!w.tabs()->isTabEnabled(0));
        QVERIFY(w.tabs()->isTabEnabled(2));
        QVERIFY(!w.tabs()->isTabEnabled(1));
    }

    void statementOfAccountValues()
    {
        const QString id = billedVisit(c());
        db::Recordset rs = c().openRecordset(QStringLiteral("SELECT HospNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {id});
        const StatementValues v = statementValues(c(), rs.field(0).toString(), id, QStringLiteral("MAIN ST"), QStringLiteral("ADMIN"));
        QCOMPARE(v.report.size(), 16);
        QCOMPARE(v.report.at(0).toString(), id);
        QCOMPARE(v.report.at(1).toString(), QStringLiteral("MAIN ST"));
        QCOMPARE(v.report.at(15).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(v.hospitalBill, QVariantList{id});
        QCOMPARE(v.medicalFee.size(), 2);
        QVERIFY(v.medicalFee.at(1).toDouble() > 0);
        auto &runner = reports::ReportRunner::instance();
        runner.setReportsFolder(testsupport::reportFiles());
        runner.setConnection(&c());

        // F11 in the window shows the ledger in the viewer.
        {
            testsupport::ScriptedMessages messages;
            frmFinal w(c());
            QVERIFY(w.setVisit(rs.field(0).toString(), id));
            QString caption;
            mainwin::whenModal([&caption](QWidget *modal) {
                caption = modal->windowTitle();
                modal->close();
            });
            w.statementOfAccountKey();
            QCOMPARE(messages.texts(), QStringList());
            QCOMPARE(caption, QStringLiteral("Patient Ledger"));
        }

        // The report and its two sub-reports prepare on BILLING and fill.
        prepareStatementOfAccount(c(), rs.field(0).toString(), id, QStringLiteral("MAIN ST"), QStringLiteral("ADMIN"));
        QVERIFY(runner.current());
        const reports::FilledReport f = runner.fill(*runner.current());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("soa.pdf"));
        reports::writePdf(reports::layoutReport(runner.current()->definition(), f), pdf);
        const QString text = testsupport::pdfText(pdf);
        QVERIFY2(text.contains(QLatin1String("PATIENT LEDGER BY DEPARTMENT")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("SUMMARY OF HOSPITAL BILL")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("PROFESSIONAL FEES")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("BIOGESIC 500MG TAB")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("Hospital bill: ") + QString::number(v.medicalFee.at(1).toDouble(), 'f', 2)), qPrintable(text));
        runner.release();
        runner.setConnection(nullptr);
    }

    // ---- Department search ---------------------------------------------------------------------

    void departmentSearchKeys()
    {
        testsupport::ScriptedMessages messages;
        {
            frmSearch w(c());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grid()->rowCount() > 5);
            QTest::keyClicks(w.searchBox(), QStringLiteral("lb"));
            QCOMPARE(w.searchBox()->text(), QStringLiteral("LB"));
            QCOMPARE(w.grid()->rowCount(), 1);
            QTest::keyClick(w.searchBox(), Qt::Key_Return);
            QVERIFY(w.Valid());
            QCOMPARE(w.ResultCode(), QStringLiteral("LB"));
        }
        {
            frmSearch w(c());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::keyClicks(w.searchBox(), QStringLiteral("O'"));
            QCOMPARE(w.grid()->rowCount(), 0);
            QVERIFY(!w.selectButton()->isEnabled());
            QTest::keyClick(w.searchBox(), Qt::Key_Return);   // nothing to pick
            QVERIFY(w.isVisible());
            QVERIFY(!w.Valid());
            QTest::keyClick(w.searchBox(), Qt::Key_Escape);
            QVERIFY(!w.isVisible());
            QVERIFY(!w.Valid());
        }
        {
            frmSearch w(c());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::keyClick(w.searchBox(), Qt::Key_Down);   // into the grid; moving copies the name
            QTest::keyClick(w.grid(), Qt::Key_Down);
            const QString second = w.grid()->item(1, 0)->text();
            QCOMPARE(w.searchBox()->text(), second);
            QCOMPARE(w.grid()->rowCount(), countDepartments(c(), QString()));   // no new search
            QTest::keyClick(w.grid(), Qt::Key_Return);
            QVERIFY(w.Valid());
            QCOMPARE(w.ResultCode(), w.grid()->item(1, 1)->text());
        }
        QCOMPARE(messages.count(), 0);
    }

    // ---- From the list -------------------------------------------------------------------------

    void transactionsOpensTheWindow()
    {
        testsupport::ScriptedMessages messages;
        core::hospitalSettings().isAllowRequestChargeOnCashPatient = true;
        app::stationHooks();   // wires "Transactions"
        users::clsUserSetting settings;
        outpatients::frmSearchOPD list(c(), core::session().rights);
        list.setReportType(QStringLiteral("C"));
        list.Form_Load();
        list.findChild<QLineEdit *>(QStringLiteral("txtSearch(2)"))->setText(visits_.at(0).idNum);
        list.Load_Patient();
        list.openPanel(0);
        list.runCommand(1);
        frmFinal *w = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<frmFinal *>(top))
                w = f;
        QVERIFY(w);
        QCOMPARE(w->idNum(), visits_.at(0).idNum);
        QSignalSpy loaded(w, &frmFinal::visitLoaded);
        QVERIFY(loaded.wait(2000));
        QVERIFY(!w->header().patientName.isEmpty());
        const QString file = qEnvironmentVariable("CLINORA_GRAB");
        if (!file.isEmpty())
            QVERIFY(w->grab().save(file));
        QVERIFY(!w->grab().isNull());
        messages.answer(core::MsgAnswer::Yes);
        QVERIFY(w->exitWindow());
        QCOMPARE(messages.texts(), QStringList{"Do you want to Exit?"});
        outpatients::setVisitWindowOpener(outpatients::VisitWindow::ClinicalProcedures, nullptr);
    }
};

QTEST_MAIN(TestClinical)
#include "tst_clinical.moc"
