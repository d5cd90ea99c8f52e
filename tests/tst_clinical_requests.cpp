// Sending clinical requests: the checks of a pick, the exam amount, the orders a pick makes, the
// batch save under one transaction number with its audit row (all or nothing, also when killed,
// and distinct numbers from several stations at once), the pending rule and cancelling one
// request. Most run on the demo hospital.

#include "clinical/ClinicalVisit.h"
#include "clinical/RequestChecks.h"
#include "clinical/RequestSave.h"
#include "clinical/RequestStatus.h"
#include "clinical/frmDepartmentPick.h"
#include "clinical/frmFinal.h"
#include "clinical/frmRemarks.h"
#include "components/ComponentSet.h"
#include "components/WardOrdersComponent.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"
#include "support/ChildStations.h"
#include "support/ReportFiles.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace clinical;
using testsupport::TestDatabase;

namespace {

// Exercises the sending of clinical requests end to end with Qt Test on the demo hospital
// database. Pure decision functions such as decidePick, checkBatch, makeOrder and removeOrder are
// fed hand-built orders. Functions that read or write the database, such as readPickFacts,
// examAmount, saveRequests and cancelRequest, run on a connection. Tests that only read, or whose
// writes are refused, share the demo_ database opened once. Tests whose saves change data open
// their own TestDatabase. The helpers at the top build visits, catalogue entries, request details,
// priced demo orders and batches, which the tests combine. The same binary also serves as a child
// station: main hands control to childSaves when runChildStation claims the arguments, and the
// reliability tests start such children to kill a save midway or to run four stations at once.
struct Visit {
    QString idNum, hospNum;
};

// The demo's open visits of today, in visit order (the first has the pending CBC and x-ray).
QList<Visit> openVisits(db::Connection &c)
{
    QList<Visit> out;
    // Open visits are those admitted from today's date on (getdate() converted to a mm/dd/yyyy
    // string), with no OPD status, no ER number and no billing date. Ordering by IDNum keeps each
    // index stable between calls, so tests can rely on positions: 0 is the visit with the pending
    // CBC, and 6 is the one cleared by the laboratory.
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE AdmDate >= convert(varchar(10), getdate(), 101) "
        "AND isnull(OPDStatus, '') = '' AND isnull(ERNum, '') = '' AND BillingDate IS NULL ORDER BY IDNum"));
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toString(), rs.field(1).toString()});
    return out;
}

// Returns the first column of the first row, or -1 when the query yields no row. A deleted counter
// row therefore reads as -1 instead of throwing.
qlonglong scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    db::Recordset rs = c.openRecordset(sql, params);
    return rs.eof() ? -1 : rs.field(0).toInt();
}

// The description defaults to the code, so exam("LB", "FBS") carries "FBS" as its description.
// Messages that name an exam, such as the zero-amount refusal, show this description.
CatalogueEntry exam(const QString &department, const QString &code, const QString &description = {},
                    const QString &section = {})
{
    CatalogueEntry e = catalogueEntry(description.isEmpty() ? code : description, department, section, code);
    // Set again after catalogueEntry so the entry holds exactly this description, whatever
    // catalogueEntry does with its first argument.
    e.description = description.isEmpty() ? code : description;
    return e;
}

// The defaults are stat "N", specimen "0", and transplant and dialysis "0", as a dialog leaves
// them with no specimen. Tests pass "SER" to give a laboratory exam a serum specimen.
RequestDetails details(const QString &specimen = QStringLiteral("0"), const QString &remarks = {},
                       const QString &reason = {})
{
    RequestDetails d;
    d.stat = QStringLiteral("N");
    d.specimen = specimen;
    d.remarks = remarks;
    d.procedureReason = reason;
    d.transplant = QStringLiteral("0");
    d.dialysis = QStringLiteral("0");
    return d;
}

// The listed exams of the demo other than neurology, with their amounts for class A: up to
// `count` orders.
QList<RequestOrder> demoOrders(db::Connection &c, int count)
{
    QList<RequestOrder> out;
    // TOP (?) binds `count`. The LEFT JOIN finds a lab section only for LB rows, and other
    // departments get '' through isnull. Ordering by RevenueID then ItemID makes every call return
    // the same first `count` exams, so LB exams come before US and XR.
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT top (?) l.RevenueID, l.ItemID, l.Description, isnull(x.LabSectionID, '') FROM Billing..tbBillExamListing l "
        "LEFT JOIN Build_File..tbcoLabExam x ON l.RevenueID = 'LB' AND x.LabExamID = l.ItemID "
        "WHERE l.RevenueID NOT IN ('NE', 'MD', 'PH', 'CS') ORDER BY l.RevenueID, l.ItemID"),
        {count});
    // A default-constructed pricing prices at class A. rateClassesDiffer shows this rate differs
    // from SA.
    const ExamPricing pricing;
    for (; !rs.eof(); rs.moveNext()) {
        const CatalogueEntry e = exam(rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString(),
                                      rs.field(3).toString());
        // Only laboratory exams get the "SER" specimen; every other department gets "0". Each
        // amount is read from the catalogue at the time the order is built.
        out.append(makeOrder(e, details(e.department == QLatin1String("LB") ? QStringLiteral("SER") : QStringLiteral("0")),
                             examAmount(c, pricing, e.department, e.code)));
    }
    return out;
}

// doctorId "0" with a name is the free-text doctor, as the window test sends it. The apostrophe in
// the default name is stored unchanged, as saveTwoDepartmentsUnderOneNumber checks.
RequestBatch batchOf(const Visit &v, const QList<RequestOrder> &orders, const QString &doctor = QStringLiteral("DR. O'BRIEN"))
{
    RequestBatch b;
    b.hospNum = v.hospNum;
    b.idNum = v.idNum;
    b.orders = orders;
    b.doctorId = QStringLiteral("0");
    b.doctorName = doctor;
    return b;
}

// Picks an exam in the window, answering its request-detail dialog with a procedure reason.
bool pickInWindow(frmFinal &w, const CatalogueEntry &entry, const QString &reason = QStringLiteral("PATIENT'S COUGH"))
{
    bool dialogSeen = false;
    // pickExam blocks inside the modal request-detail dialog. This zero-delay timer runs once that
    // dialog's event loop turns, finds the dialog as the active modal widget, fills the reason and
    // confirms it.
    QTimer::singleShot(0, [&] {
        if (auto *dialog = qobject_cast<frmRemarks *>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            dialog->procedureReasonBox()->setText(reason);
            dialog->enter();
        }
    });
    const bool picked = w.pickExam(entry);
    // Both conditions must hold. A pick that succeeds without showing the dialog still counts as a
    // failure here.
    return picked && dialogSeen;
}

// Searches the window's own catalogue for the department. A default entry comes back when the code
// is absent, which is why callers compare the returned code before using it.
CatalogueEntry listed(const frmFinal &w, const QString &department, const QString &code)
{
    for (const CatalogueEntry &e : w.catalogues().of(department))
        if (e.code == code)
            return e;
    return {};
}

// Child: saves batches of `count` orders (30 when killed mid-save) for one visit until killed or
// `saves` done.
int childSaves(const QString &mode, const QString &folder, int index, int saves)
{
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // Each child writes under its own employee code, CHILD<index>. The parent groups and filters
    // the saved rows by UserID using that code.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    const QList<Visit> visits = openVisits(*c);
    // Children beyond the number of open visits wrap around with the modulo. With seven visits,
    // index 9 uses visit 2.
    const Visit v = visits.at(index % visits.size());
    // The "kill" mode saves 30 orders per batch, so a kill is likely to land inside a save. Any
    // other mode saves 3.
    const QList<RequestOrder> orders = demoOrders(*c, mode == QLatin1String("kill") ? 30 : 3);
    QTextStream out(stdout);
    // "ready" goes to stdout once setup is done, then the running count after each finished save,
    // so a reader of stdout can tell setup from saving.
    out << "ready" << Qt::endl;
    // A `saves` of zero or less loops until the process is killed.
    for (int n = 1; saves <= 0 || n <= saves; ++n) {
        saveRequests(*c, batchOf(v, orders), SaveSwitches{});
        out << n << Qt::endl;
    }
    return 0;
}

} // namespace

// demo_ is the shared demo database opened once for the whole run, and visits_ holds its open
// visits as read at start. c() is its connection, used by the tests that do not need a fresh copy.
class TestClinicalRequests : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> demo_;
    QList<Visit> visits_;
    db::Connection &c() { return demo_->connection(); }

private slots:
    void initTestCase()
    {
        demo_ = std::make_unique<TestDatabase>(TestDatabase::Demo);
        QVERIFY2(demo_->isValid(), qPrintable(demo_->error()));
        visits_ = openVisits(c());
        // At least seven visits are needed because the readPickFacts rows index visits up to 6.
        QVERIFY(visits_.size() >= 7);
    }

    // Runs before every test. Saved rows are checked for UserID 'ADMIN', so the code is reset to
    // that value each time.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // ---- The checks of a pick, as a table --------------------------------------------------------

    void decidePick_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("facts");        // 0 none, 1 cleared, 2 closed, 3 cash basis, 4 pending, 5 processed, 6 profile
        QTest::addColumn<QStringList>("ordered");
        QTest::addColumn<QString>("inProfile");   // a profile member already ordered through its profile
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("question");
        QTest::addColumn<QStringList>("removed");

        const QStringList none;
        // With no facts and nothing ordered, there is neither a refusal nor a question.
        QTest::newRow("free") << "LB" << "LIPID" << 0 << none << "" << "" << false << none;
        // A cleared patient is refused, and this is also the only row where decidePick expects
        // reloadStatus to be set.
        QTest::newRow("cleared") << "XR" << "CXRPA" << 1 << none << ""
                                 << "Patient is already cleared by (Xray Department). If you have requests to make, notify "
                                    "the Billing staff immediately for further instructions....."
                                 << false << none;
        QTest::newRow("closed") << "LB" << "FBS" << 2 << none << ""
                                << "The patient's account has already been closed . If you have charges to make, notify the "
                                   "Billing staff immediately for further instructions....."
                                << false << none;
        // The cash-basis text depends on the department. The x-ray text names the Billing Officer
        // and Billing Department, while the audiometry text on the next row names Credit &
        // Collection.
        QTest::newRow("cash basis x-ray") << "XR" << "CXRPA" << 3 << none << ""
                                          << "The patient's account has been placed under cash basis for ( Xray Charges ) by "
                                             "the Billing Officer. Please refer to Billing Department for further instructions."
                                          << false << none;
        QTest::newRow("cash basis audiometry") << "AU" << "PTA" << 3 << none << ""
                                               << "The patient's account has been placed under cash basis for ( Audiometry "
                                                  "Charges ) by the Credit & Collection Officer. Please refer to Credit & "
                                                  "Collection Department for further instructions."
                                               << false << none;
        // The date in the text is pendingSince exactly as decidePick sets it, trailing space
        // included. That trailing space is part of the three spaces before "and".
        QTest::newRow("pending") << "HS" << "2DECHO" << 4 << none << ""
                                 << "The same exam had been requested at...03/15/2026 09:00:00 AM   and it is Pending..." << false
                                 << none;
        // An exam processed today does not refuse the pick. It only raises a question.
        QTest::newRow("processed today asks") << "US" << "WAB" << 5 << none << "" << "" << true << none;
        // The refusal also applies when the duplicate is not the first order. Here DENGUE sits
        // second, after FBS.
        QTest::newRow("already ordered, other row") << "LB" << "DENGUE" << 0 << QStringList{"FBS", "DENGUE"} << ""
                                                    << "Examination is already in the Orders List!" << false << none;
        // Already being in the list wins over the processed-today question, so the question flag
        // stays false.
        QTest::newRow("processed and ordered refuses") << "US" << "WAB" << 5 << QStringList{"WAB"} << ""
                                                       << "Examination is already in the Orders List!" << false << none;
        // Picking the CBC profile while its member PLT is ordered removes PLT and keeps FBS. It
        // also yields one notice and adds the profile member.
        QTest::newRow("profile takes its member out") << "LB" << "CBC" << 6 << QStringList{"FBS", "PLT"} << "" << "" << false
                                                      << QStringList{"PLT"};
        // Picking PLT while it is already ordered through CBC's profile is refused, and the
        // refusal names both the member and the profile.
        QTest::newRow("member of an ordered profile") << "LB" << "PLT" << 0 << QStringList{"CBC"} << "PLT"
                                                      << "This Exam PLATELET COUNT is included in this Profile(COMPLETE BLOOD COUNT)"
                                                      << false << none;
        // An ordered code "2DECH" does not block "2DECHO", because the check compares whole codes
        // and not prefixes.
        QTest::newRow("long code is not cut") << "HS" << "2DECHO" << 0 << QStringList{"2DECH"} << "" << "" << false << none;
    }

    void decidePick()
    {
        QFETCH(QString, department);
        QFETCH(QString, code);
        QFETCH(int, facts);
        QFETCH(QStringList, ordered);
        QFETCH(QString, inProfile);
        QFETCH(QString, refusal);
        QFETCH(bool, question);
        QFETCH(QStringList, removed);

        PickFacts f;
        // The single facts number switches on one PickFacts field. 0 leaves all of them unset.
        f.cleared = facts == 1;
        f.accountClosed = facts == 2;
        f.cashBasis = facts == 3;
        if (facts == 4)
            f.pendingSince = QStringLiteral("03/15/2026 09:00:00 AM ");
        if (facts == 5)
            f.processedAt = QStringLiteral("03/15/2026 10:00:00 AM");
        const ProfileMember plt{QStringLiteral("PLT"), QStringLiteral("PLATELET COUNT"), QStringLiteral("CBC"),
                                QStringLiteral("COMPLETE BLOOD COUNT")};
        if (facts == 6)
            f.profile = {plt};
        QList<RequestOrder> orders;
        // Ordered exams are built in HS only when the pick is HS, and in LB otherwise. Each
        // duplicate row therefore compares codes within the picked department.
        for (const QString &o : ordered)
            orders.append(makeOrder(exam(department == QLatin1String("HS") ? QStringLiteral("HS") : QStringLiteral("LB"), o),
                                    details(), QStringLiteral("100.00")));
        QList<ProfileMember> profileList;
        // Only the emptiness of inProfile matters here. Any non-empty value gives a profile list
        // holding PLT under CBC.
        if (!inProfile.isEmpty())
            profileList = {plt};

        const PickDecision d = clinical::decidePick(exam(department, code), f, orders, profileList);
        QCOMPARE(d.refusal ? d.refusal->text : QString(), refusal);
        QCOMPARE(d.question.has_value(), question);
        QCOMPARE(d.removeCodes, removed);
        QCOMPARE(d.reloadStatus, facts == 1);
        // The notice and the added profile exist only when a member was removed, so they are
        // checked only then.
        if (!removed.isEmpty()) {
            QCOMPARE(d.notices.size(), 1);
            QCOMPARE(d.notices.first().text,
                     QStringLiteral("The Exam PLATELET COUNT in the ORDER LIST is included in this Profile(COMPLETE BLOOD COUNT)"));
            QCOMPARE(d.addProfile, QList<ProfileMember>{plt});
        }
    }

    // ---- What a pick reads -------------------------------------------------------------------------

    void readPickFacts_data()
    {
        QTest::addColumn<int>("visit");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("setup");        // a statement run first on the visit, "" none
        QTest::addColumn<bool>("allowMultiple");
        QTest::addColumn<bool>("cashBasis");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("cleared");

        // Visit 0 has the pending CBC (log book and communication file) and CXRPA (log book).
        QTest::newRow("pending laboratory exam") << 0 << "LB" << "CBC" << "" << false << false << true << false;
        // With multiple requests allowed, the same pending CBC is not reported.
        QTest::newRow("multiple requests skip the laboratory look-up") << 0 << "LB" << "CBC" << "" << true << false << false << false;
        // The x-ray on visit 0 has no request number but is still found as pending.
        QTest::newRow("pending x-ray without a request number") << 0 << "XR" << "CXRPA" << "" << false << false << true << false;
        // Visit 1 has null flags, which leave the pick unblocked.
        QTest::newRow("null cash-basis flags do not block") << 1 << "XR" << "CXRPA" << "" << false << false << false << false;
        // OkeyXray = 0 puts the x-ray under cash basis, while OkeyXray = 1 on the next row allows
        // it.
        QTest::newRow("x-ray flag 0 is cash basis")
            << 1 << "XR" << "CXRPA" << "UPDATE Patient_Data..tbOutPatient SET OkeyXray = 0 WHERE IDNum = ?" << false << true
            << false << false;
        QTest::newRow("x-ray flag 1 is allowed")
            << 1 << "XR" << "CXRPA" << "UPDATE Patient_Data..tbOutPatient SET OkeyXray = 1 WHERE IDNum = ?" << false << false
            << false << false;
        // For the women's center the flag is OkeyOB in tbPatient2, and 1 there means cash basis.
        // This is the opposite of OkeyXray.
        QTest::newRow("women's center under cash basis")
            << 2 << "WC" << "PAPS" << "UPDATE Patient_Data..tbPatient2 SET OkeyOB = 1 WHERE IDNum = ?" << false << true << false
            << false;
        // Visit 6 carries the laboratory clearance in the demo data.
        QTest::newRow("cleared by the laboratory") << 6 << "LB" << "FBS" << "" << false << false << false << true;
    }

    void readPickFacts()
    {
        QFETCH(int, visit);
        QFETCH(QString, department);
        QFETCH(QString, code);
        QFETCH(QString, setup);
        QFETCH(bool, allowMultiple);
        QFETCH(bool, cashBasis);
        QFETCH(bool, pending);
        QFETCH(bool, cleared);
        // Each row opens its own database because the setup statements change the visit's flags.
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const Visit v = openVisits(db.connection()).at(visit);
        if (!setup.isEmpty()) {
            // Makes sure the visit has a tbPatient2 row, created with OkeyOB 0, so a setup UPDATE
            // on tbPatient2 has a row to change. The x-ray rows do not read this table.
            db.exec(QStringLiteral("INSERT INTO Patient_Data..tbPatient2 (IDNum, OkeyOB) SELECT ?, 0 WHERE NOT EXISTS "
                                   "(SELECT 1 FROM Patient_Data..tbPatient2 WHERE IDNum = ?)"),
                    {v.idNum, v.idNum});
            // exec returns an empty string on success, so an error text makes the comparison fail
            // and shows up in the test output.
            QCOMPARE(db.exec(setup, {v.idNum}), QString());
        }
        const PickFacts f = clinical::readPickFacts(db.connection(), v.idNum, exam(department, code), allowMultiple);
        QCOMPARE(f.cashBasis, cashBasis);
        QCOMPARE(!f.pendingSince.isEmpty(), pending);
        QCOMPARE(f.cleared, cleared);
    }

    void profileAndProcessedToday()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const Visit v = openVisits(db.connection()).at(1);
        // Even with multiple requests allowed, the CBC pick still reports its one profile member,
        // PLT.
        PickFacts f = clinical::readPickFacts(db.connection(), v.idNum, exam(QStringLiteral("LB"), QStringLiteral("CBC")), true);
        QCOMPARE(f.profile.size(), 1);
        QCOMPARE(f.profile.first().examId, QStringLiteral("PLT"));
        QCOMPARE(f.profile.first().profileName, QStringLiteral("COMPLETE BLOOD COUNT"));
        QVERIFY(f.processedAt.isEmpty());
        // A request processed today, and one processed yesterday that must not count.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO Station..tbNurseLogBook (idnum, ItemID, RevenueID, RecordStatus, ProcessDate) "
                                        "VALUES (?, 'FBS', 'LB', 'P', getdate()), (?, 'BUN', 'LB', 'P', dateadd(day, -1, getdate()))"),
                         {v.idNum, v.idNum}),
                 QString());
        // FBS processed today sets processedAt and is not pending. BUN, processed yesterday,
        // leaves processedAt empty.
        f = clinical::readPickFacts(db.connection(), v.idNum, exam(QStringLiteral("LB"), QStringLiteral("FBS")), false);
        QVERIFY(!f.processedAt.isEmpty());
        QVERIFY(f.pendingSince.isEmpty());
        f = clinical::readPickFacts(db.connection(), v.idNum, exam(QStringLiteral("LB"), QStringLiteral("BUN")), false);
        QVERIFY(f.processedAt.isEmpty());
    }

    // ---- Amounts -------------------------------------------------------------------------------------

    void examAmount_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("rateClass");
        QTest::addColumn<QString>("expected");
        // Amounts come back as text with two decimals.
        QTest::newRow("LIPID as it stands") << "LB" << "LIPID" << "A" << "900.00";
        QTest::newRow("2DECHO as it stands") << "HS" << "2DECHO" << "A" << "3500.00";
        // A code cut to 2DECH finds no price and returns an empty string, which is not "0.00".
        QTest::newRow("cut code has no price") << "HS" << "2DECH" << "A" << "";
        // An unknown class Z falls back to the class A rate.
        QTest::newRow("unknown class reads A") << "XR" << "CXRPA" << "Z" << "350.00";
        // The lookup is keyed on both department and code, so LIPID under XR finds nothing.
        QTest::newRow("wrong department") << "XR" << "LIPID" << "A" << "";
    }

    void examAmount()
    {
        QFETCH(QString, department);
        QFETCH(QString, code);
        QFETCH(QString, rateClass);
        QFETCH(QString, expected);
        ExamPricing p;
        p.rateClass = rateClass;
        QCOMPARE(clinical::examAmount(c(), p, department, code), expected);
    }

    void rateClassesDiffer()
    {
        ExamPricing a, sa;
        sa.rateClass = QStringLiteral("SA");
        const db::Money rateA = db::Money::fromText(clinical::examAmount(c(), a, QStringLiteral("LB"), QStringLiteral("CBC")));
        const db::Money rateSA = db::Money::fromText(clinical::examAmount(c(), sa, QStringLiteral("LB"), QStringLiteral("CBC")));
        // RateSA is read straight from the listing. Both values go through Money, so their text
        // forms are comparable.
        const db::Money stored = db::Money::fromText(
            c().openRecordset(QStringLiteral("SELECT RateSA FROM Billing..tbBillExamListing WHERE RevenueID = 'LB' AND ItemID = 'CBC'"))
                .field(0)
                .toString());
        QCOMPARE(rateSA.toString(), stored.toString());
        QVERIFY(rateA.toString() != rateSA.toString());
    }

    void veteransRate()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // The company is marked IsVA, and its rate table gives FBS a VA rate of 99.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO Build_File..tbCoCompany (AccountNum, Company, Status, IsVA) "
                                        "VALUES ('VA01', 'VETERANS', 'A', 1)")),
                 QString());
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO Build_File..tbCoCompanyRates (AccountNum, RevenueID, ItemID, VARate) "
                                        "VALUES ('VA01', 'LB', 'FBS', 99)")),
                 QString());
        const ExamPricing p = loadExamPricing(db.connection(), QStringLiteral("VA01"), QStringLiteral("A"), false);
        QVERIFY(p.veteran);
        // The VA rate replaces the class A rate, so 99 is returned as "99.00".
        QCOMPARE(clinical::examAmount(db.connection(), p, QStringLiteral("LB"), QStringLiteral("FBS")), QStringLiteral("99.00"));
        // No VA rate prices the exam 0, and the save refuses it.
        const QString none = clinical::examAmount(db.connection(), p, QStringLiteral("LB"), QStringLiteral("CBC"));
        QCOMPARE(none, QStringLiteral("0.00"));
        const auto refusal = clinical::checkBatch({makeOrder(exam(QStringLiteral("LB"), QStringLiteral("CBC"), QStringLiteral("COMPLETE BLOOD COUNT")),
                                                   details(), none)});
        QVERIFY(refusal);
        QCOMPARE(refusal->text, QStringLiteral("Can not proceed with COMPLETE BLOOD COUNT having zero amount."));
    }

    // ---- Orders ----------------------------------------------------------------------------------------

    void makeOrderKeepsItsOwnValues_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("specimen");
        QTest::addColumn<QString>("stat");
        QTest::addColumn<QString>("list");
        QTest::newRow("laboratory keeps its specimen") << "LB" << "SER" << "N" << "lstListLaboratory";
        QTest::newRow("x-ray after a laboratory pick") << "XR" << "0" << "N" << "lstListXray";
        QTest::newRow("ultrasound") << "US" << "0" << "N" << "lstListUltra";
        QTest::newRow("heart station") << "HS" << "0" << "N" << "lstListHS";
        // Audiometry orders are stored without a stat value.
        QTest::newRow("audiometry has no stat") << "AU" << "0" << "" << "lstListAudio";
    }

    void makeOrderKeepsItsOwnValues()
    {
        QFETCH(QString, department);
        QFETCH(QString, specimen);
        QFETCH(QString, stat);
        QFETCH(QString, list);
        // The details as a dialog left them after a laboratory exam with a serum specimen.
        const RequestOrder o = makeOrder(exam(department, QStringLiteral("X1")), details(QStringLiteral("SER")), QStringLiteral("1"));
        QCOMPARE(o.details.specimen, specimen);
        QCOMPARE(o.details.stat, stat);
        QCOMPARE(o.list, list);
    }

    void removeOrderTakesItsProfile()
    {
        QList<RequestOrder> orders{makeOrder(exam(QStringLiteral("LB"), QStringLiteral("CBC")), details(), QStringLiteral("1")),
                                   makeOrder(exam(QStringLiteral("LB"), QStringLiteral("FBS")), details(), QStringLiteral("1"))};
        QList<ProfileMember> profile{{QStringLiteral("PLT"), QString(), QStringLiteral("CBC"), QString()}};
        // Removing FBS leaves the profile member alone, because PLT belongs to CBC through the
        // third field of ProfileMember.
        removeOrder(orders, profile, QStringLiteral("FBS"));
        QCOMPARE(orders.size(), 1);
        QCOMPARE(profile.size(), 1);
        // Removing CBC also drops PLT, the member it brought in.
        removeOrder(orders, profile, QStringLiteral("CBC"));
        QVERIFY(orders.isEmpty());
        QVERIFY(profile.isEmpty());
    }

    void checkBatch_data()
    {
        QTest::addColumn<QStringList>("amounts");   // one order per amount; "-" an empty first row
        QTest::addColumn<QString>("refusal");
        // No rows at all and a single default-constructed row give the same blank-request refusal.
        QTest::newRow("no rows") << QStringList{} << "Can't Save a Blank Request!! Enter a Request first.....";
        QTest::newRow("blank row") << QStringList{"-"} << "Can't Save a Blank Request!! Enter a Request first.....";
        // "900" without decimals counts as priced.
        QTest::newRow("priced") << QStringList{"350.00", "900"} << "";
        // An empty amount is treated as zero. The name comes from the description, so the second
        // order (i = 1) is "EXAM 2".
        QTest::newRow("empty amount") << QStringList{"350.00", ""} << "Can not proceed with EXAM 2 having zero amount.";
        QTest::newRow("0.00") << QStringList{"0.00"} << "Can not proceed with EXAM 1 having zero amount.";
        QTest::newRow("0") << QStringList{"12", "0"} << "Can not proceed with EXAM 2 having zero amount.";
    }

    void checkBatch()
    {
        QFETCH(QStringList, amounts);
        QFETCH(QString, refusal);
        QList<RequestOrder> orders;
        for (int i = 0; i < amounts.size(); ++i) {
            if (amounts.at(i) == QLatin1String("-")) {
                orders.append(RequestOrder{});
                continue;
            }
            orders.append(makeOrder(exam(QStringLiteral("LB"), QStringLiteral("E%1").arg(i + 1), QStringLiteral("EXAM %1").arg(i + 1)),
                                    details(), amounts.at(i)));
        }
        const auto r = clinical::checkBatch(orders);
        QCOMPARE(r ? r->text : QString(), refusal);
        // A name of spaces only counts as no doctor. value_or yields empty text when there is no
        // refusal.
        QCOMPARE(checkRequestingDoctor(QStringLiteral("  ")).value_or(Message{}).text,
                 QStringLiteral("You must fill in the Requesting Doctor First!"));
        QVERIFY(!checkRequestingDoctor(QStringLiteral("DR. O'BRIEN")));
    }

    // ---- The save ----------------------------------------------------------------------------------------

    void saveTwoDepartmentsUnderOneNumber()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        db::Connection &c = db.connection();
        const Visit v = openVisits(c).at(1);
        const ExamPricing p;
        // Remarks and reason both contain apostrophes, so the test can check how each one is
        // stored.
        RequestDetails lab = details(QStringLiteral("SER"), QStringLiteral("PATIENT'S FIRST VISIT"),
                                     QStringLiteral("RULE OUT PATIENT'S ANEMIA"));
        // The x-ray order shares these laboratory details, yet it is stored with specimen "0".
        lab.stat = QStringLiteral("Y");
        const QList<RequestOrder> orders{
            makeOrder(exam(QStringLiteral("LB"), QStringLiteral("LIPID"), QStringLiteral("LIPID PROFILE"), QStringLiteral("2")),
                      lab, clinical::examAmount(c, p, QStringLiteral("LB"), QStringLiteral("LIPID"))),
            makeOrder(exam(QStringLiteral("XR"), QStringLiteral("CXRPA"), QStringLiteral("CHEST PA")), lab,
                      clinical::examAmount(c, p, QStringLiteral("XR"), QStringLiteral("CXRPA"))),
            makeOrder(exam(QStringLiteral("HS"), QStringLiteral("2DECHO"), QStringLiteral("2D ECHOCARDIOGRAPHY")), details(),
                      clinical::examAmount(c, p, QStringLiteral("HS"), QStringLiteral("2DECHO")))};
        QVERIFY(!clinical::checkBatch(orders));
        QVERIFY(samePendingRequests(c, v.idNum, orders).isEmpty());
        // The counter before the save, read so the new number can be predicted.
        const qlonglong before = scalar(c, QStringLiteral("SELECT TransNum FROM Patient_Data..tbAdmLastNumber"));
        const SavedBatch saved = saveRequests(c, batchOf(v, orders), SaveSwitches{});
        // One transaction number covers the whole batch, whatever departments it spans. The
        // counter rises by exactly one, for example from 41 to 42.
        QCOMPARE(saved.transNum, before + 1);
        QCOMPARE(saved.requestNums.size(), 3);
        // Each order gets its own request number, with no repeats inside a batch.
        QCOMPARE(QSet<QString>(saved.requestNums.begin(), saved.requestNums.end()).size(), 3);

        // Ordering by LogID returns the rows in save order, which lines them up with requestNums.
        db::Recordset rs = c.openRecordset(
            QStringLiteral("SELECT ItemID, RevenueID, TransNum, DoctorID, DoctorName, SpecimenID, Remarks, ProcedureReason, "
                           "Stat, Amount, SectionID, UserID, RequestNum FROM Station..tbNurseLogBook WHERE idnum = ? ORDER BY LogID"),
            {v.idNum});
        QCOMPARE(rs.recordCount(), 3);
        QStringList codes;
        for (int i = 0; !rs.eof(); rs.moveNext(), ++i) {
            codes << rs.field(0).toString();
            QCOMPARE(rs.field(2).toInt(), saved.transNum);
            QCOMPARE(rs.field(3).toString(), QStringLiteral("0"));
            QCOMPARE(rs.field(4).toString(), QStringLiteral("DR. O'BRIEN"));
            QCOMPARE(rs.field(11).toString(), QStringLiteral("ADMIN"));
            QCOMPARE(rs.field(12).toString(), saved.requestNums.at(i));
        }
        QCOMPARE(codes, (QStringList{"LIPID", "CXRPA", "2DECHO"}));
        rs.moveFirst();
        QCOMPARE(rs.field(5).toString(), QStringLiteral("SER"));
        QCOMPARE(rs.field(6).toString(), QStringLiteral("PATIENT'S FIRST VISIT"));
        // The reason's apostrophe is stored as a backtick, while the remarks on the line above
        // keep the apostrophe.
        QCOMPARE(rs.field(7).toString(), QStringLiteral("RULE OUT PATIENT`S ANEMIA"));
        QCOMPARE(rs.field(8).toString(), QStringLiteral("Y"));
        QCOMPARE(rs.field(9).toMoney().toString(), QStringLiteral("900.00"));
        // The section "2" given to exam() reaches SectionID.
        QCOMPARE(rs.field(10).toString(), QStringLiteral("2"));
        rs.moveNext();
        QCOMPARE(rs.field(5).toString(), QStringLiteral("0"));   // the x-ray carries no laboratory specimen

        // Every exam reached its department, pending; the laboratory one its stat row.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseCommunicationFile WHERE idnum = ? "
                                          "AND isnull(RecordStatus, '') = ''"),
                        {v.idNum}),
                 3);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurse_StatRequest WHERE UserID = 'ADMIN' AND ItemID = 'LIPID'")), 1);
        QCOMPARE(pendingRequests(c, v.idNum).size(), 3);
        // Sending the same exams again is stopped by the pending check of "&Save".
        const QList<Message> pending = samePendingRequests(c, v.idNum, orders);
        QCOMPARE(pending.size(), 3);
        QCOMPARE(pending.first().text, QStringLiteral("Same procedure  LIPID PROFILE  is pending, Can not proceed request."));
        // The audit row, in the same transaction.
        db::Recordset a = c.openRecordset(QStringLiteral("SELECT RecordKey, IDNum, Changes FROM Patient_Data..tbAuditTrail "
                                                         "WHERE Action = 'Clinical requests sent'"));
        QCOMPARE(a.recordCount(), 1);
        QCOMPARE(a.field(0).toString(), QString::number(saved.transNum));
        QCOMPARE(a.field(1).toString(), v.idNum);
        QVERIFY(a.field(2).toString().contains(QStringLiteral("LB LIPID")));
    }

    void directChargingChargesOnce()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        db::Connection &c = db.connection();
        const Visit v = openVisits(c).at(1);
        SaveSwitches s;
        s.xrDirectCharging = true;
        s.lbDirectCharging = true;
        // 100 demo orders is enough to include CXRPA, FBS and WAB. The exact match of three guards
        // against that assumption failing.
        const QList<RequestOrder> orders = demoOrders(c, 100);
        QList<RequestOrder> some;
        for (const RequestOrder &o : orders)
            if (o.exam.code == QLatin1String("CXRPA") || o.exam.code == QLatin1String("FBS") || o.exam.code == QLatin1String("WAB"))
                some << o;
        QCOMPARE(some.size(), 3);
        saveRequests(c, batchOf(v, some), s);
        const QString charged = QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut WHERE IDNum = ? AND RequestDept = 'OPD'");
        // With both direct-charging switches on, the laboratory and x-ray orders are charged at
        // once, giving 2 of the 3.
        QCOMPARE(scalar(c, charged, {v.idNum}), 2);   // the ultrasound is not charged at once
        // A second batch charges only its own exam.
        saveRequests(c, batchOf(v, {some.first()}), s);
        QCOMPARE(scalar(c, charged, {v.idNum}), 3);
    }

    void failedSaveWritesNothing_data()
    {
        QTest::addColumn<QString>("breakIt");
        QTest::addColumn<QString>("message");
        // Deleting a counter row makes numbering fail. The expected text is the name of the
        // missing table.
        QTest::newRow("no transaction-number counter")
            << "DELETE FROM Patient_Data..tbAdmLastNumber" << "tbAdmLastNumber";
        QTest::newRow("no request-number counter")
            << "DELETE FROM Station..tbNurseLastNumber" << "tbNurseLastNumber";
        // An empty breakIt means the fourth order gets the amount "ABC" instead of a broken table.
        QTest::newRow("a row that is not a number") << "" << "The amount must be a number";
    }

    void failedSaveWritesNothing()
    {
        QFETCH(QString, breakIt);
        QFETCH(QString, message);
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        db::Connection &c = db.connection();
        const Visit v = openVisits(c).at(1);
        QList<RequestOrder> orders = demoOrders(c, 5);
        if (breakIt.isEmpty())
            orders[3].amount = QStringLiteral("ABC");
        else
            QCOMPARE(db.exec(breakIt), QString());
        // Packs three row counts into one number: log book × 1,000,000 + communication file ×
        // 1,000 + audit trail. For example, 12, 9 and 3 rows give 12009003. Any change in any of
        // the three shifts the total while each count stays below 1000.
        const QString counts = QStringLiteral(
            "SELECT (SELECT count(*) FROM Station..tbNurseLogBook) * 1000000 + (SELECT count(*) FROM Station..tbNurseCommunicationFile) * 1000 "
            "+ (SELECT count(*) FROM Patient_Data..tbAuditTrail)");
        const qlonglong before = scalar(c, counts);
        try {
            saveRequests(c, batchOf(v, orders), SaveSwitches{});
            QFAIL("the save went through");
        } catch (const db::DbError &e) {
            QVERIFY2(e.info().description.contains(message), qPrintable(e.info().description));
        }
        // A failed save must leave no transaction open.
        QVERIFY(!c.inTransaction());
        QCOMPARE(scalar(c, counts), before);
        // After the amount is corrected, the very same orders save, all five of them.
        if (breakIt.isEmpty()) {
            // Mended, the same orders go.
            orders[3].amount = QStringLiteral("100.00");
            QCOMPARE(saveRequests(c, batchOf(v, orders), SaveSwitches{}).requestNums.size(), 5);
        }
    }

    void logBookRefusals_data()
    {
        QTest::addColumn<int>("arity");
        QTest::addColumn<QString>("idNum");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("transNum");
        QTest::addColumn<QString>("message");
        // The procedure accepts only 30 or 18 values. This row uses 20, so every value is "X".
        QTest::newRow("20 values") << 20 << "X1" << "1" << "1" << "takes 30 or 18 values";
        QTest::newRow("no admission number") << 30 << " " << "1" << "1" << "admission number";
        // The amount is "1O0" with a letter O, which is not a number.
        QTest::newRow("amount not a number") << 30 << "X1" << "1O0" << "1" << "amount must be a number";
        QTest::newRow("transaction number 0") << 30 << "X1" << "100" << "0" << "transaction number";
    }

    void logBookRefusals()
    {
        QFETCH(int, arity);
        QFETCH(QString, idNum);
        QFETCH(QString, amount);
        QFETCH(QString, transNum);
        QFETCH(QString, message);
        QVariantList values;
        for (int i = 0; i < arity; ++i)
            values << QStringLiteral("X");
        // Only the 30-value form fills the checked slots: index 1 the visit, 4 the amount, 5 "1",
        // and 29 the transaction number.
        if (arity == 30) {
            values[1] = idNum;
            values[4] = amount;
            values[5] = QStringLiteral("1");
            values[29] = transNum;
        }
        const qlonglong before = scalar(c(), QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook"));
        try {
            c().callProcedure(QStringLiteral("STATION..Nurse_AppendNurseLogBook"), values);
            QFAIL("the row was written");
        } catch (const db::DbError &e) {
            QVERIFY2(e.info().description.contains(message), qPrintable(e.info().description));
        }
        // Every refusal must leave the log book row count unchanged.
        QCOMPARE(scalar(c(), QStringLiteral("SELECT count(*) FROM Station..tbNurseLogBook")), before);
    }

    void medicineRequestForm()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const QVariantList values{QStringLiteral("H1"), QStringLiteral("OP1"), QStringLiteral("O"), QStringLiteral("MED001"),
                                  QStringLiteral("25.00"), QStringLiteral("10"), QStringLiteral("500MG"), QStringLiteral(" "),
                                  QStringLiteral("03/15/2024 02:05:00 PM"), QStringLiteral("PH"), QStringLiteral("D001"),
                                  QStringLiteral(" "), QStringLiteral("NURSE"), QString(), QStringLiteral("PARACETAMOL 500MG TAB"),
                                  QStringLiteral("OPD"), QStringLiteral("Y"), QStringLiteral("0")};
        // The 18-value form writes a single log-book row, whose stored values are checked below.
        db.connection().callProcedure(QStringLiteral("STATION..Nurse_AppendNurseLogBook"), values);
        db::Recordset rs = db.connection().openRecordset(QStringLiteral(
            "SELECT Quantity, Dosage, IsGeneric, TransNum, isnull(RecordStatus, '') FROM Station..tbNurseLogBook WHERE idnum = 'OP1'"));
        QCOMPARE(rs.recordCount(), 1);
        QCOMPARE(rs.field(0).toInt(), 10);
        QCOMPARE(rs.field(1).toString(), QStringLiteral("500MG"));
        QCOMPARE(rs.field(2).toString(), QStringLiteral("0"));
        // This form leaves TransNum null and the status empty, and it writes no communication-file
        // row.
        QVERIFY(rs.field(3).isNull());
        QCOMPARE(rs.field(4).toString().trimmed(), QString());
        QCOMPARE(scalar(db.connection(), QStringLiteral("SELECT count(*) FROM Station..tbNurseCommunicationFile WHERE idnum = 'OP1'")), 0);
    }

    // ---- Cancelling ----------------------------------------------------------------------------------

    void cancelChangesThatRequestOnly()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        db::Connection &c = db.connection();
        const Visit v = openVisits(c).at(0);   // the demo's pending CBC and the x-ray without a number
        // Three new requests are added to visit 0's existing ones, and then only the second new
        // one is cancelled.
        const SavedBatch saved = saveRequests(c, batchOf(v, demoOrders(c, 3)), SaveSwitches{});
        const QString snapshot = QStringLiteral(
            "SELECT LogID, ItemID, isnull(RecordStatus, '') FROM Station..tbNurseLogBook WHERE idnum = ? ORDER BY LogID");
        // Snapshot of the visit's rows as "LogID ItemID status", used to show which rows the
        // cancel changed.
        auto rows = [&] {
            QStringList out;
            for (db::Recordset rs = c.openRecordset(snapshot, {v.idNum}); !rs.eof(); rs.moveNext())
                out << rs.field(0).toString() + QLatin1Char(' ') + rs.field(1).toString() + QLatin1Char(' ') + rs.field(2).toString();
            return out;
        };
        const QStringList before = rows();
        const int pendingBefore = pendingRequests(c, v.idNum).size();
        cancelRequest(c, v.hospNum, v.idNum, saved.requestNums.at(1));
        const QStringList after = rows();
        QCOMPARE(after.size(), before.size());
        int changed = 0;
        // Exactly one row may change, and its status must become R. Every other row must keep its
        // text.
        for (int i = 0; i < after.size(); ++i) {
            if (after.at(i) != before.at(i)) {
                ++changed;
                QVERIFY(after.at(i).endsWith(QLatin1String(" R")));
            }
        }
        QCOMPARE(changed, 1);
        QCOMPARE(pendingRequests(c, v.idNum).size(), pendingBefore - 1);
        // The cancelled request's communication-file row also turns R, and one audit row records
        // the cancel.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbNurseCommunicationFile WHERE RequestNum = ? AND RecordStatus = 'R'"),
                        {saved.requestNums.at(1)}),
                 1);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Request cancelled'")), 1);

        // An empty number (the demo's x-ray has one) and a request no longer pending are refused.
        for (const QString &number : {QString(), saved.requestNums.at(1)}) {
            try {
                cancelRequest(c, v.hospNum, v.idNum, number);
                QFAIL("cancelled");
            } catch (const db::DbError &) {
            }
            // Each refused cancel leaves the rows as they were and no transaction open.
            QCOMPARE(rows(), after);
            QVERIFY(!c.inTransaction());
        }
    }

    // ---- The window, as a clerk uses it ---------------------------------------------------------

    void windowPicksSavesAndCancels()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Installs the built-in ward-orders component on this connection for the window. It is
        // reset at the end of the test.
        components::installed().WardOrdersComponent = std::make_shared<components::BuiltinWardOrders>(&db.connection());
        // Captures every message box the window shows and gives scripted answers, so the test
        // never waits on a user.
        testsupport::ScriptedMessages messages;
        // These rights are granted so the window allows picking, sending and cancelling.
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("SendRequest"),
                                          QStringLiteral("NursesActivityRequest")};
        const Visit v = openVisits(db.connection()).at(1);
        frmFinal w(db.connection());
        QVERIFY(w.setVisit(v.hospNum, v.idNum));
        w.loadPatientInformation();

        // Laboratory, x-ray and a heart-station exam from its pick window.
        const CatalogueEntry lipid = listed(w, QStringLiteral("LB"), QStringLiteral("LIPID"));
        QCOMPARE(lipid.code, QStringLiteral("LIPID"));
        QVERIFY(pickInWindow(w, lipid));
        QVERIFY(pickInWindow(w, listed(w, QStringLiteral("XR"), QStringLiteral("CXRPA"))));
        // Opening the HS pick gives the window named frmHeart. Picking 2DECHO afterwards selects
        // it in that window's list.
        frmDepartmentPick *heart = w.openDepartmentPick(QStringLiteral("HS"), false);
        QVERIFY(heart);
        QCOMPARE(heart->objectName(), QStringLiteral("frmHeart"));
        QVERIFY(pickInWindow(w, listed(w, QStringLiteral("HS"), QStringLiteral("2DECHO"))));
        QCOMPARE(heart->list()->selectedItems().size(), 1);
        // The same exam again is refused.
        QVERIFY(!w.pickExam(lipid));
        QCOMPARE(messages.last().text, QStringLiteral("Examination is already in the Orders List!"));

        // In the grid, column 2 holds the code, 5 the amount, 9 the list name and 12 the specimen.
        auto *grid = w.findChild<QTableWidget *>(QStringLiteral("mshflexOrders"));
        QCOMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("LIPID"));
        QCOMPARE(grid->item(0, 5)->text(), QStringLiteral("900.00"));
        QCOMPARE(grid->item(1, 12)->text(), QStringLiteral("0"));   // no specimen on the x-ray
        QCOMPARE(grid->item(2, 9)->text(), QStringLiteral("lstListHS"));

        // A failed save keeps every order for a retry.
        QCOMPARE(db.exec(QStringLiteral("DELETE FROM Patient_Data..tbAdmLastNumber")), QString());
        messages.clear();
        QVERIFY(!w.sendRequests(QStringLiteral("0"), QStringLiteral("DR. O'BRIEN")));
        QCOMPARE(messages.last().title, QStringLiteral("Application Error"));
        QCOMPARE(w.orders().size(), 3);
        QVERIFY(!db.connection().inTransaction());
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("cmdSaveRequest"))->isEnabled());
        // The restored counter starts at 41, so the next batch is numbered 42, as checked below.
        QCOMPARE(db.exec(QStringLiteral("INSERT INTO Patient_Data..tbAdmLastNumber (TransNum, LastOPDNum, LastHospNum) VALUES (41, 0, 0)")),
                 QString());

        // No doctor, then the doctor typed as free text.
        messages.clear();
        QVERIFY(!w.sendRequests(QStringLiteral("0"), QString()));
        QCOMPARE(messages.texts(), QStringList{"You must fill in the Requesting Doctor First!"});
        // Points the report engine at the test report files and this connection, so the print that
        // follows a send can run.
        reports::ReportRunner::instance().setReportsFolder(testsupport::reportFiles());
        reports::ReportRunner::instance().setConnection(&db.connection());
        bool printed = false;
        QTimer closer;
        closer.setInterval(20);
        // The viewer opens modally and would block sendRequests. The timer checks every 20 ms for
        // an open viewer, closes it and records that it appeared.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *viewer = qobject_cast<reports::frmReportViewer *>(QApplication::activeModalWidget())) {
                printed = true;
                viewer->close();
            }
        });
        closer.start();
        messages.clear();
        QVERIFY(w.sendRequests(QStringLiteral("0"), QStringLiteral("DR. O'BRIEN")));
        closer.stop();
        // The engine is detached from the connection once printing is checked.
        reports::ReportRunner::instance().setConnection(nullptr);
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
        QVERIFY(printed);
        QCOMPARE(w.lastTransNum(), 42);
        QVERIFY(w.orders().isEmpty());
        // After a successful send, the grid keeps one blank row, and the heart-station pick window
        // is gone.
        QCOMPARE(grid->rowCount(), 1);   // the blank row
        QVERIFY(!w.departmentPick(QStringLiteral("HS")));
        QCOMPARE(w.requestStatus().pending.rows.size(), 3);
        // Column 5 of a pending row holds the exam code.
        QCOMPARE(w.requestStatus().pending.rows.first().value(5), QStringLiteral("LIPID"));

        // "&Save" with nothing picked.
        messages.clear();
        QVERIFY(!w.saveOrders());
        QCOMPARE(messages.texts(), QStringList{"Can't Save a Blank Request!! Enter a Request first....."});

        // Cancelling the x-ray: asked, and only that request goes.
        messages.clear();
        // A No answer leaves all three requests pending. A Yes cancels row 1, the x-ray, and
        // leaves LIPID and 2DECHO.
        messages.answer(core::MsgAnswer::No);
        QVERIFY(!w.cancelPendingRequest(1));
        QCOMPARE(w.requestStatus().pending.rows.size(), 3);
        messages.answer(core::MsgAnswer::Yes);
        QVERIFY(w.cancelPendingRequest(1));
        QCOMPARE(messages.texts().last(), QStringLiteral("Are you sure you want to Cancel this request?"));
        QCOMPARE(w.requestStatus().pending.rows.size(), 2);
        QCOMPARE(w.requestStatus().pending.rows.at(0).value(5), QStringLiteral("LIPID"));
        QCOMPARE(w.requestStatus().pending.rows.at(1).value(5), QStringLiteral("2DECHO"));
        // The processed-requests list of the status tab, through the report engine.
        reports::ReportRunner::instance().setConnection(&db.connection());
        printed = false;
        closer.start();
        // The processed-requests list also opens in the viewer, which the timer closes.
        w.findChild<QPushButton *>(QStringLiteral("cmdListOfProcessedRequests"))->click();
        closer.stop();
        reports::ReportRunner::instance().setConnection(nullptr);
        QVERIFY(printed);
        // Removes the installed component so later tests do not see it.
        components::installed().WardOrdersComponent.reset();
    }

    // The three grids read at once are the three kinds read one by one, row for row.
    void statusKindsAtOnce()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        db::Connection &c = db.connection();
        const Visit v = openVisits(c).at(0);
        const SavedBatch saved = saveRequests(c, batchOf(v, demoOrders(c, 6)), SaveSwitches{});
        // One processed with a result, one processed without, one cancelled.
        QCOMPARE(db.exec(QStringLiteral("UPDATE Station..tbNurseLogBook SET RecordStatus = 'P', ProcessDate = getdate() "
                                        "WHERE RequestNum IN (?, ?)"),
                         {saved.requestNums.at(0), saved.requestNums.at(1)}),
                 QString());
        QCOMPARE(db.exec(QStringLiteral("UPDATE Station..tbNurseCommunicationFile SET RecordStatus = 'P', ResultDate = getdate() "
                                        "WHERE RequestNum = ?"),
                         {saved.requestNums.at(0)}),
                 QString());
        // The third request is cancelled, so it counts in none of the three kinds.
        cancelRequest(c, v.hospNum, v.idNum, saved.requestNums.at(2));
        const components::WardRequestsByKind kinds = components::wardRequestsByKind(c, v.idNum);
        // Listed in the order of kinds "1", "2" and "3" that wardRequests is asked for in the
        // loop.
        const db::Recordset *atOnce[] = {&kinds.processed, &kinds.pending, &kinds.withResults};
        // Pending is 6 saved, minus 2 processed, minus 1 cancelled, which leaves 3, plus the
        // demo's CBC and x-ray, making 5.
        const int expected[] = {2, 5, 1};   // the pending include the demo's CBC and x-ray
        for (int k = 0; k < 3; ++k) {
            const db::Recordset one = components::wardRequests(c, v.idNum, QString::number(k + 1));
            QCOMPARE(atOnce[k]->columns(), one.columns());
            QCOMPARE(atOnce[k]->rows(), one.rows());
            QCOMPARE(one.recordCount(), expected[k]);
        }
    }

    // ---- Reliability -------------------------------------------------------------------------------

    void killedThirtyExamSaveIsAllOrNothing()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Six rounds each start a station that saves 30-order batches and kill it during a save.
        for (int round = 0; round < 6; ++round) {
            const QString problem = testsupport::killStationMidSave(QStringLiteral("kill"), db.folder());
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
        auto c = db.openConnection();
        // Every batch number has its 30 rows and its audit row, or nothing.
        db::Recordset rs = c->openRecordset(QStringLiteral(
            "SELECT TransNum, count(*) FROM Station..tbNurseLogBook WHERE UserID = 'CHILD0' GROUP BY TransNum"));
        QVERIFY(rs.recordCount() > 0);
        for (; !rs.eof(); rs.moveNext())
            QCOMPARE(rs.field(1).toInt(), 30);
        // Each surviving batch has exactly one audit row and 30 communication-file rows.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Clinical requests sent'")),
                 rs.recordCount());
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Station..tbNurseCommunicationFile WHERE UserID = 'CHILD0'")),
                 30 * rs.recordCount());
    }

    void fourStationsGetDistinctNumbers()
    {
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const qlonglong before = scalar(db.connection(), QStringLiteral("SELECT TransNum FROM Patient_Data..tbAdmLastNumber"));
        const QString problem = testsupport::runStations(QStringLiteral("load"), db.folder(), 4, 8);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        auto c = db.openConnection();
        db::Recordset rs = c->openRecordset(QStringLiteral(
            "SELECT TransNum, count(*), count(DISTINCT UserID), count(DISTINCT RequestNum) FROM Station..tbNurseLogBook "
            "WHERE UserID LIKE 'CHILD%' GROUP BY TransNum"));
        // The run yields 32 batches in total. Each number groups 3 rows from one station, with 3
        // distinct request numbers.
        QCOMPARE(rs.recordCount(), 32);
        for (; !rs.eof(); rs.moveNext()) {
            QCOMPARE(rs.field(1).toInt(), 3);   // one batch per number
            QCOMPARE(rs.field(2).toInt(), 1);
            QCOMPARE(rs.field(3).toInt(), 3);
        }
        // The counter rises once per batch, by 32, and the 96 request numbers, 32 × 3, are all
        // distinct.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT TransNum FROM Patient_Data..tbAdmLastNumber")), before + 32);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT RequestNum) FROM Station..tbNurseLogBook WHERE UserID LIKE 'CHILD%'")),
                 96);
    }
};

int main(int argc, char *argv[])
{
    // When the arguments mark a child run, the child's exit code is returned before any
    // QApplication or test is created.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    // The tests drive widgets, so a full QApplication is created.
    QApplication app(argc, argv);
    TestClinicalRequests test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clinical_requests.moc"
