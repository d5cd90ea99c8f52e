// Exams requested by code: the look-up, the amount by rate class, the checks shared with the
// clinical window's picks (same exam on the grid, already ordered, pending, processed today),
// the laboratory profiles against this grid and the orders, removing a line with its profile
// rows by every way, "&Accept" into the orders and the search buttons' cash-basis flag. Also the
// window driven through its grid.

#include "clinical/ExamEntry.h"
#include "clinical/frmFinal.h"
#include "clinical/frmRequest.h"
#include "clinical/ClinicalHooks.h"
#include "StationWiringOrders.h"
#include "support/ScriptedMessages.h"
#include "components/LookupComponent.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "orders/ItemEntryGridUi.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace clinical;
using testsupport::TestDatabase;

namespace {

// Only the two "pending" rows of checksOfAnEntry use this visit; every other test works on the
// free visit found at start-up.
const QString kPendingVisit = QStringLiteral("00000007B");   // the demo's pending CBC and chest x-ray

// Picks the lowest IDNum among outpatient visits admitted today or later that have no OPD status,
// no billing date and no nurse log book row, and returns an empty string when none qualifies.
QString freeVisit(db::Connection &c)
{
    // isnull(o.OPDStatus, '') = '' lets a NULL status and an empty one both count as "no status".
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT top 1 o.IDNum FROM Patient_Data..tbOutPatient o WHERE o.AdmDate >= convert(varchar(10), getdate(), 101) "
        "AND isnull(o.OPDStatus, '') = '' AND o.BillingDate IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM Station..tbNurseLogBook l WHERE l.idnum = o.IDNum) ORDER BY o.IDNum"));
    // An empty recordset gives an empty string, which initTestCase turns into a failed start for
    // the whole run.
    return rs.eof() ? QString() : rs.field(0).toString();
}

// Builds one order as if the clinical window already held it: STAT "N" and a fixed amount of
// 100.00, whatever the catalogue prices are.
RequestOrder order(const QString &department, const QString &code)
{
    // Code and description are overwritten right after the look-up, so the order carries exactly
    // the code passed in, whatever catalogueEntry filled in.
    CatalogueEntry e = catalogueEntry(code, department, QString(), code);
    e.code = code;
    e.description = code;
    RequestDetails d;
    d.stat = QStringLiteral("N");
    return makeOrder(e, d, QStringLiteral("100.00"));
}

// Scripted replies for the grid: any pick list takes its first row (or -1 when the list is empty),
// and every question is answered with repeat, which defaults to yes.
ExamEntryAsk answers(bool repeat = true)
{
    ExamEntryAsk a;
    a.choose = [](const QList<CatalogueEntry> &rows, const QString &) { return rows.isEmpty() ? -1 : 0; };
    a.ask = [repeat](const Message &) { return repeat; };
    return a;
}

// Lists the exam code of each line in grid order; an emptied line still shows up as an empty
// string, which the profile test relies on.
QStringList codes(const ExamEntryLines &lines)
{
    QStringList out;
    for (const ExamLine &l : lines.lines())
        out << l.exam.code;
    return out;
}

} // namespace

// All test functions share one demo database and one free visit, so any test that writes a
// cash-basis flag on that visit resets it to NULL before it ends.
class TestExamEntry : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> demo_;
    // Set once in initTestCase and never changed afterwards.
    QString visit_;
    db::Connection &c() { return demo_->connection(); }

private slots:
    // Aborts the whole run if the demo database can't be opened or if no free visit exists today.
    void initTestCase()
    {
        demo_ = std::make_unique<TestDatabase>(TestDatabase::Demo);
        QVERIFY2(demo_->isValid(), qPrintable(demo_->error()));
        visit_ = freeVisit(c());
        QVERIFY(!visit_.isEmpty());
    }

    // Runs before each test function, so every test starts as the same employee.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // typed may differ from the expected code: "hbsag" is matched regardless of case and "SKULL
    // AP" by name. The unknown class "Q" is priced like "A", so HBSAG costs 350.00 there against
    // 438.00 under "H". The section column is empty in every row.
    void amountByRateClass_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rateClass");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("section");
        QTest::newRow("laboratory, A") << "LB" << "PROTIME" << "A" << "PROTIME" << "450.00" << "";
        QTest::newRow("laboratory, SA") << "LB" << "HBA1C" << "SA" << "HBA1C" << "1020.00" << "";
        QTest::newRow("laboratory, H") << "LB" << "hbsag" << "H" << "HBSAG" << "438.00" << "";
        QTest::newRow("unknown class reads A") << "LB" << "HBSAG" << "Q" << "HBSAG" << "350.00" << "";
        QTest::newRow("x-ray by name") << "XR" << "SKULL AP" << "A" << "SKULL" << "600.00" << "";
        QTest::newRow("ultrasound, SA") << "US" << "TVS" << "SA" << "TVS" << "1560.00" << "";
    }
    void amountByRateClass()
    {
        QFETCH(QString, department);
        QFETCH(QString, typed);
        QFETCH(QString, rateClass);
        QFETCH(QString, code);
        QFETCH(QString, amount);
        QFETCH(QString, section);
        QList<RequestOrder> orders;
        QList<ProfileMember> profile;
        ExamPricing pricing;
        pricing.rateClass = rateClass;
        pricing.veteran = true;   // never applied to exams by code
        // The boolean is allowMultiple (same position as in checksOfAnEntry). Orders and profile
        // lists are passed by reference, so the grid can change them.
        ExamEntryLines lines(c(), department, visit_, pricing, true, orders, profile);
        const ExamEntryResult r = lines.enterCode(0, typed, answers());
        // On failure the refusal text, if any, is printed in place of a bare "not accepted".
        QVERIFY2(r.accepted, qPrintable(r.refusal ? r.refusal->text : QStringLiteral("not accepted")));
        QVERIFY(r.needsDetails);
        QCOMPARE(lines.line(0).exam.code, code);
        QCOMPARE(lines.line(0).exam.department, department);
        QCOMPARE(lines.line(0).amount, amount);
        QCOMPARE(lines.cellText(0, 3), QStringLiteral("1"));
        QCOMPARE(lines.cellText(0, 6), QStringLiteral("N"));
        // Laboratory lines take their section from the exam record, so only a non-empty value is
        // required. The other departments must match the row's value, which is empty here.
        if (department != QLatin1String("LB"))
            QCOMPARE(lines.line(0).exam.section, section);
        else
            QVERIFY(!lines.line(0).exam.section.isEmpty());
    }

    // refusal is compared by prefix only. An empty refusal means the code must be accepted. Only
    // the pending check differs between the two pending rows, where allowMultiple = true lets CBC
    // through.
    void checksOfAnEntry_data()
    {
        QTest::addColumn<QString>("visit");
        QTest::addColumn<bool>("allowMultiple");
        QTest::addColumn<QStringList>("onGrid");
        QTest::addColumn<QStringList>("ordered");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<QString>("refusal");   // empty: accepted
        QTest::newRow("same exam on the grid") << "" << true << QStringList{"HBSAG"} << QStringList{} << "HBSAG" << true
                                               << "Can't Request the Same Examination!";
        QTest::newRow("already ordered") << "" << true << QStringList{} << QStringList{"HBSAG"} << "HBSAG" << true
                                         << "Examination is already in the Orders List!";
        QTest::newRow("pending") << kPendingVisit << false << QStringList{} << QStringList{} << "CBC" << true
                                 << "The same exam had been requested at...";
        QTest::newRow("pending, multiple allowed") << kPendingVisit << true << QStringList{} << QStringList{} << "CBC" << true << "";
        QTest::newRow("other exam") << "" << true << QStringList{"HBSAG"} << QStringList{"FBS"} << "PROTIME" << true << "";
        QTest::newRow("removed order asked again") << "" << true << QStringList{} << QStringList{} << "FBS" << true << "";
    }
    // Orders come from ordered, the grid is filled from onGrid with a new line appended after
    // each, and typed goes on the row right after them.
    void checksOfAnEntry()
    {
        QFETCH(QString, visit);
        QFETCH(bool, allowMultiple);
        QFETCH(QStringList, onGrid);
        QFETCH(QStringList, ordered);
        QFETCH(QString, typed);
        QFETCH(bool, repeat);
        QFETCH(QString, refusal);
        QList<RequestOrder> orders;
        for (const QString &code : ordered)
            orders << order(QStringLiteral("LB"), code);
        QList<ProfileMember> profile;
        // Rows with an empty visit fall back to the free visit.
        ExamEntryLines lines(c(), QStringLiteral("LB"), visit.isEmpty() ? visit_ : visit, ExamPricing(), allowMultiple, orders,
                             profile);
        int row = 0;
        for (const QString &code : onGrid) {
            QVERIFY(lines.enterCode(row++, code, answers()).accepted);
            QVERIFY(lines.appendLine());
        }
        // repeat is the answer to every question the entry asks; all current rows pass true.
        const ExamEntryResult r = lines.enterCode(row, typed, answers(repeat));
        QCOMPARE(r.accepted, refusal.isEmpty());
        if (!refusal.isEmpty()) {
            QVERIFY(r.refusal);
            QVERIFY2(r.refusal->text.startsWith(refusal), qPrintable(r.refusal->text));
            // A refusal leaves the row blank rather than removing it, so the row index stays
            // valid.
            QVERIFY(lines.line(row).isEmpty());   // the refused line is emptied
        } else {
            QCOMPARE(lines.line(row).exam.code, typed);
        }
    }

    // A laboratory profile (CBC includes PLT) against this grid and the clinical window's orders.
    void profiles()
    {
        QList<RequestOrder> orders;
        QList<ProfileMember> clinicalProfile;
        ExamEntryLines lines(c(), QStringLiteral("LB"), visit_, ExamPricing(), true, orders, clinicalProfile);

        // A member on a line: the profile takes the line out and keeps its own line without details.
        QVERIFY(lines.enterCode(0, QStringLiteral("PLT"), answers()).accepted);
        QVERIFY(lines.appendLine());
        // CBC removes the PLT line outright (codes shows a single entry) and records PLT in the
        // profile list. A notice is raised, and no details are asked for in this case.
        ExamEntryResult r = lines.enterCode(1, QStringLiteral("CBC"), answers());
        QVERIFY(r.accepted);
        QVERIFY(!r.needsDetails);
        QCOMPARE(r.notices.size(), 1);
        QVERIFY(r.notices.first().text.contains(QLatin1String("in the ORDER LIST is included in this Profile(")));
        QCOMPARE(codes(lines), QStringList{QStringLiteral("CBC")});
        QCOMPARE(lines.profileList().size(), 1);
        QCOMPARE(lines.profileList().first().examId, QStringLiteral("PLT"));

        // The member typed while its profile is on the grid is refused.
        QVERIFY(lines.appendLine());
        r = lines.enterCode(1, QStringLiteral("PLT"), answers());
        QVERIFY(!r.accepted);
        QVERIFY(r.refusal && r.refusal->text.startsWith(QLatin1String("This Exam ")));

        // F3 on the profile's line (the first line is emptied) takes its profile rows with it.
        lines.removeLine(0, true);
        QVERIFY(lines.profileList().isEmpty());
        QVERIFY(lines.enterCode(1, QStringLiteral("PLT"), answers()).accepted);

        // "&Delete" on a profile line as well.
        QVERIFY(lines.appendLine());
        QVERIFY(lines.enterCode(2, QStringLiteral("CBC"), answers()).accepted);
        QVERIFY(lines.profileList().isEmpty() == false);
        QCOMPARE(codes(lines), (QStringList{QString(), QStringLiteral("CBC")}));   // PLT went with the profile
        // The false flag is the "&Delete" path; it also clears the profile rows.
        lines.removeLine(1, false);
        QVERIFY(lines.profileList().isEmpty());
    }

    // Unlike profiles(), the member here sits in the clinical window's orders, not on the grid.
    // Only the laboratory member is removed from them, and the x-ray order is left as it was.
    void profileTakesMembersOutOfTheOrders()
    {
        QList<RequestOrder> orders{order(QStringLiteral("LB"), QStringLiteral("PLT")), order(QStringLiteral("XR"), QStringLiteral("CXRPA"))};
        QList<ProfileMember> clinicalProfile;
        ExamEntryLines lines(c(), QStringLiteral("LB"), visit_, ExamPricing(), true, orders, clinicalProfile);
        const ExamEntryResult r = lines.enterCode(0, QStringLiteral("CBC"), answers());
        QVERIFY(r.accepted);
        QVERIFY(r.needsDetails);
        // removedOrders reports which order codes were taken out of the shared list at entry time,
        // before any "&Accept".
        QCOMPARE(r.removedOrders, QStringList{QStringLiteral("PLT")});
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.first().exam.code, QStringLiteral("CXRPA"));

        // The member is refused against the clinical window's profile list after "&Accept".
        RequestDetails d;
        d.stat = QStringLiteral("Y");
        d.remarks = QStringLiteral("PATIENT'S FASTING");
        d.specimen = QStringLiteral("SER");
        // Details must be set before accept(); the checks below expect them copied into the new
        // order unchanged.
        lines.setDetails(0, d);
        // accept() appends CBC after the remaining x-ray order, priced 250.00 under the default
        // ExamPricing. It also moves the profile member into the clinical window's profile list.
        lines.accept();
        QCOMPARE(orders.size(), 2);
        QCOMPARE(orders.last().exam.code, QStringLiteral("CBC"));
        QCOMPARE(orders.last().exam.department, QStringLiteral("LB"));
        QCOMPARE(orders.last().amount, QStringLiteral("250.00"));
        QCOMPARE(orders.last().details.stat, QStringLiteral("Y"));
        QCOMPARE(orders.last().details.remarks, QStringLiteral("PATIENT'S FASTING"));
        QCOMPARE(orders.last().details.specimen, QStringLiteral("SER"));
        QCOMPARE(clinicalProfile.size(), 1);
        // A fresh grid over the same lists has no lines of its own, so the refusal can only come
        // from clinicalProfile.
        ExamEntryLines again(c(), QStringLiteral("LB"), visit_, ExamPricing(), true, orders, clinicalProfile);
        const ExamEntryResult member = again.enterCode(0, QStringLiteral("PLT"), answers());
        QVERIFY(!member.accepted);
        QVERIFY(member.refusal && member.refusal->text.startsWith(QLatin1String("This Exam ")));
    }

    // For an x-ray line, a specimen given in the details doesn't reach the grid: cell 5 stays
    // empty and cell 8 reads "0", while the procedure reason shows in cell 12.
    void xrayLinesHaveNoSpecimen()
    {
        QList<RequestOrder> orders;
        QList<ProfileMember> profile;
        ExamEntryLines lines(c(), QStringLiteral("XR"), visit_, ExamPricing(), true, orders, profile);
        QVERIFY(lines.enterCode(0, QStringLiteral("KNEE"), answers()).accepted);
        RequestDetails d;
        d.stat = QStringLiteral("N");
        d.specimen = QStringLiteral("SER");
        d.procedureReason = QStringLiteral("FALL");
        lines.setDetails(0, d);
        QCOMPARE(lines.cellText(0, 8), QStringLiteral("0"));
        QCOMPARE(lines.cellText(0, 5), QString());
        QCOMPARE(lines.cellText(0, 12), QStringLiteral("FALL"));
    }

    // The look-up component's exam listings (18, 27, 29) give the record of their department.
    void examListings_data()
    {
        QTest::addColumn<int>("listing");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("choose");        // -2: no pick list shown
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("member");    // the listing's description member
        QTest::addColumn<QString>("rateSA");
        QTest::newRow("laboratory by code") << 18 << "hbsag" << -2 << "LABExamRecord" << "HBSAG" << "LabExam" << "420.0000";
        QTest::newRow("ultrasound by name") << 27 << "TRANSV" << 0 << "UltraSoundRecord" << "TVS" << "UltraExam" << "1560.0000";
        QTest::newRow("x-ray cancelled") << 29 << "SK" << -1 << "XRayExamRecord" << "" << "XrayExam" << "";
        QTest::newRow("x-ray code of the laboratory") << 29 << "CBC" << -2 << "XRayExamRecord" << "" << "XrayExam" << "";
    }
    // SearchListing must succeed exactly when a code is expected. listed records whether a pick
    // list was shown at all.
    void examListings()
    {
        QFETCH(int, listing);
        QFETCH(QString, typed);
        QFETCH(int, choose);
        QFETCH(QString, record);
        QFETCH(QString, code);
        QFETCH(QString, member);
        QFETCH(QString, rateSA);
        components::StationLookup lookup;
        lookup.setConnection(&c());
        bool listed = false;
        // The chooser ignores the rows and headers it is given and returns the row's fixed choice.
        lookup.setChooser([&](const QList<components::Record> &, const QStringList &, const QStringList &, const QString &) {
            listed = true;
            return choose;
        });
        // A laboratory code typed into the x-ray listing (29) finds nothing and shows no pick
        // list.
        QCOMPARE(lookup.SearchListing(typed, listing), !code.isEmpty());
        QCOMPARE(listed, choose != -2);
        // The record is read even after a failed search; its ResultCode must then be empty.
        const components::Record r = lookup.record(record);
        QCOMPARE(r.text(QStringLiteral("ResultCode")), code);
        if (code.isEmpty())
            return;
        QVERIFY(!r.text(member).isEmpty());
        QCOMPARE(db::Money::fromVariant(r.value(QStringLiteral("RateSA"))).toString(4), rateSA);
        // Only the laboratory listing is also checked for a section.
        if (listing == 18)
            QVERIFY(!r.text(QStringLiteral("LabSectionID")).isEmpty());
    }

    // Each department has its own flag column. NULL ("never set") and 1 let the search through,
    // and 0 refuses it.
    void searchButtonsFollowTheCashBasisFlag_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QVariant>("flag");
        QTest::addColumn<bool>("refused");
        QTest::newRow("laboratory, never set") << "LB" << QVariant() << false;
        QTest::newRow("laboratory, 0") << "LB" << QVariant(0) << true;
        QTest::newRow("x-ray, 1") << "XR" << QVariant(1) << false;
        QTest::newRow("x-ray, 0") << "XR" << QVariant(0) << true;
        QTest::newRow("ultrasound, 0") << "US" << QVariant(0) << true;
    }
    void searchButtonsFollowTheCashBasisFlag()
    {
        QFETCH(QString, department);
        QFETCH(QVariant, flag);
        QFETCH(bool, refused);
        // LB maps to OkeyLab, XR to OkeyXray, and any other department to OkeyUltra.
        const QString column = department == QLatin1String("LB") ? QStringLiteral("OkeyLab")
                               : department == QLatin1String("XR") ? QStringLiteral("OkeyXray")
                                                                   : QStringLiteral("OkeyUltra");
        // exec returns an empty string on success, so any error text fails the comparison.
        QCOMPARE(demo_->exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET %1 = ? WHERE IDNum = ?").arg(column),
                             {flag, visit_}),
                 QString());
        const std::optional<Message> m = examSearchRefusal(c(), visit_, department);
        QCOMPARE(bool(m), refused);
        if (m)
            QVERIFY(m->text.contains(QLatin1String("cash basis")));
        // Resetting to NULL keeps later tests on this visit from being refused.
        QCOMPARE(demo_->exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET %1 = NULL WHERE IDNum = ?").arg(column), {visit_}),
                 QString());
    }

    // The clinical window's search button: refused on cash basis, otherwise the window opens and
    // what it accepts reaches the orders grid.
    void searchButtonOpensTheWindow()
    {
        // Captures the messages the window shows, so the refusal text can be read back from
        // last().
        testsupport::ScriptedMessages messages;
        frmFinal w(c());
        // setVisit needs the hospital number as well, read from the visit's own row.
        db::Recordset rs = c().openRecordset(QStringLiteral("SELECT HospNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {visit_});
        QVERIFY(w.setVisit(rs.field(0).toString(), visit_));
        // With OkeyXray at 0, openRequestEntry must refuse and show a cash-basis message.
        QCOMPARE(demo_->exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET OkeyXray = 0 WHERE IDNum = ?"), {visit_}), QString());
        QVERIFY(!w.openRequestEntry(QStringLiteral("XR")));
        QVERIFY(messages.last().text.contains(QLatin1String("cash basis")));
        QCOMPARE(demo_->exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET OkeyXray = NULL WHERE IDNum = ?"), {visit_}), QString());
        QString caption;
        // The single-shot timer fires inside the modal loop that openRequestEntry starts. If no
        // frmRequest is the active modal widget, it does nothing and the checks below fail.
        QTimer::singleShot(0, [&] {
            auto *r = qobject_cast<frmRequest *>(QApplication::activeModalWidget());
            if (!r)
                return;
            caption = r->windowTitle();
            // Supplying the details directly means no details dialog opens inside the modal
            // window.
            r->setDetailsProvider([](const CatalogueEntry &) {
                RequestDetails d;
                d.stat = QStringLiteral("N");
                d.procedureReason = QStringLiteral("FALL");
                return std::optional<RequestDetails>(d);
            });
            r->grid()->editor()->setText(QStringLiteral("SKULL"));
            r->grid()->pressEnter();
            r->acceptLines();
        });
        // 600.00 matches the x-ray rate for SKULL under class "A" in amountByRateClass.
        QVERIFY(w.openRequestEntry(QStringLiteral("XR")));
        QCOMPARE(caption, QStringLiteral("Xray Request Entry"));
        QCOMPARE(w.orders().size(), 1);
        QCOMPARE(w.orders().first().exam.code, QStringLiteral("SKULL"));
        QCOMPARE(w.orders().first().exam.department, QStringLiteral("XR"));
        QCOMPARE(w.orders().first().amount, QStringLiteral("600.00"));
    }

    // F6 and F7 of the clinical window open the pharmacy and central-supply windows.
    void pharmacyAndSupplyKeysOpenTheirWindows_data()
    {
        // The window enum goes through the data table as an int and is cast back in the test.
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("pharmacy") << int(ClinicalWindow::PharmacyRequest) << "frmPHEntry" << "Pharmacy Request Entry";
        QTest::newRow("central supply") << int(ClinicalWindow::SupplyRequest) << "frmCSREntry" << "Central Supply Request Entry";
    }
    void pharmacyAndSupplyKeysOpenTheirWindows()
    {
        QFETCH(int, window);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        // The opened windows get their connection from the session, so it is pointed at this
        // test's database before wiring and cleared at the end.
        core::session().connectionSource = [this] { return &c(); };
        app::wireOrderWindows();
        QString opened, title;
        // Records the name and title of whatever modal widget opened, then closes it so
        // openClinicalWindow can return.
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w)
                return;
            opened = w->objectName();
            title = w->windowTitle();
            w->close();
        });
        // Only the visit's IDNum is filled in the key; the other fields are empty.
        QVERIFY(openClinicalWindow(ClinicalWindow(window), ClinicalVisitKey{QString(), visit_, QString(), QString(), QString()}, nullptr));
        QCOMPARE(opened, name);
        QCOMPARE(title, caption);
        core::session().connectionSource = {};
    }

    // The window through its grid: Enter on codes, F3, the total, "&Accept".
    void windowThroughItsGrid()
    {
        QList<RequestOrder> orders;
        QList<ProfileMember> profile;
        frmRequest w(c(), QStringLiteral("LB"), visit_, ExamPricing(), orders, profile);
        w.setAsk(answers());
        int dialogs = 0;
        w.setDetailsProvider([&](const CatalogueEntry &) {
            ++dialogs;
            RequestDetails d;
            d.stat = QStringLiteral("N");
            d.remarks = QStringLiteral("O'NEIL");
            return std::optional<RequestDetails>(d);
        });
        // The caption follows the department passed to the window.
        QCOMPARE(w.windowTitle(), QStringLiteral("Laboratory Request Entry"));
        orders::ItemEntryGrid *g = w.grid();
        g->editor()->setText(QStringLiteral("HBSAG"));
        g->pressEnter();
        // After an accepted Enter the cursor moves to the next row's code column.
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(g->currentColumn(), 1);
        g->editor()->setText(QStringLiteral("PROTIME"));
        g->pressEnter();
        QCOMPARE(dialogs, 2);
        // 800.00 is 350.00 for HBSAG plus 450.00 for PROTIME, the class "A" amounts from
        // amountByRateClass under the default ExamPricing.
        QCOMPARE(w.totalBox()->text(), QStringLiteral("800.00"));
        // The remark with an apostrophe reaches the grid cell unchanged, and later the order too.
        QCOMPARE(g->cell(0, 7), QStringLiteral("O'NEIL"));
        g->moveTo(0, 1);
        emit g->deleteLine(0);   // F3 empties the first line
        QCOMPARE(w.totalBox()->text(), QStringLiteral("450.00"));
        // Only non-empty lines become orders, so the emptied line adds nothing.
        w.acceptLines();
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders.first().exam.code, QStringLiteral("PROTIME"));
        QCOMPARE(orders.first().details.remarks, QStringLiteral("O'NEIL"));
    }
};

// The test main builds the application object that the modal windows in these tests need.
QTEST_MAIN(TestExamEntry)
#include "tst_exam_entry.moc"
