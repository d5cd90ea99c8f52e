// Out-patient packages, cash credit memos and the other-department exam list: a package's items
// and amounts, the refusals of "Accept " that leave no package state, posting into the charge and
// assessment grids and saving them with the package; the credit memo's lines and figures, its
// numbered save, the refusals that write nothing, and under kill -9 and several stations an item
// credited at most once with numbers shared with the assessments never given twice; the exams of
// a department without its own pick list, the one clicked being the one ordered.
#include "assessment/AssessmentStore.h"
#include "assessment/CreditMemo.h"
#include "assessment/PackagePosting.h"
#include "assessment/frmAssessment.h"
#include "assessment/frmCashCM.h"
#include "charges/ChargeSave.h"
#include "charges/Packages.h"
#include "charges/frmCharge.h"
#include "charges/frmPackage.h"
#include "clinical/OtherDepartment.h"
#include "clinical/frmFinal.h"
#include "clinical/frmOtherDepartment.h"
#include "clinical/frmRemarks.h"
#include "components/ComponentSet.h"
#include "components/WardOrdersComponent.h"
#include "reports/frmReportViewer.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "support/ChildStations.h"
#include "support/ReportFiles.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

using namespace charges;
using db::Money;
using testsupport::TestDatabase;

namespace {

// Passed to every TestDatabase that takes a clock, so the server time is fixed; memoFor's date
// text "03/15/2024" is this same day.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));   // a Friday morning

// Turns a Latin-1 literal such as "0.5" or "35" into Money, so the data rows and item() can be
// written as plain C strings.
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }

// Reads column 0 of the recordset's current, first row as an int; the tests use it for count(*)
// queries and for reading the single counter row.
int scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return c.openRecordset(sql, params).field(0).toInt();
}

// Walks the out-patient visits in IDNum order and skips `offset` rows, stopping early at eof, so
// each test can take its own visit; both fields come back trimmed.
QPair<QString, QString> someVisit(db::Connection &c, int offset = 0)
{
    // ORDER BY keeps the same offset naming the same visit in every fresh demo database.
    db::Recordset rs = c.openRecordset(QStringLiteral("SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
    for (int i = 0; i < offset && !rs.eof(); ++i)
        rs.moveNext();
    return {rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed()};
}

// Builds a package item whose description is its code and whose package id is "PK", the id
// acceptRefusalsLeaveNoPackage passes to acceptPackage; the location is empty unless given.
PackageItem item(const char *code, const char *dept, const char *quantity, const char *amount, const char *location = "")
{
    PackageItem i;
    i.code = QString::fromLatin1(code);
    i.revenueId = QString::fromLatin1(dept);
    i.description = i.code;
    i.quantity = m(quantity);
    i.amount = m(amount);
    i.locationId = QString::fromLatin1(location);
    // Every item made here belongs to "PK", whatever package the test later accepts it under.
    i.packageId = QStringLiteral("PK");
    return i;
}

// A paid assessment of `lines` lines (100.00 × quantity 1, the last one of quantity 3 at 90.00).
void insertPaid(TestDatabase &database, const QString &number, int lines)
{
    // Lines get ItemIDs I0, I1, …; only the last one is 3 × at 90.00, so three lines total 100 +
    // 100 + 90 = 290.00, the figure memoSlipPrints looks for. Status 'P' with an OR number makes
    // each line a paid one.
    for (int i = 0; i < lines; ++i)
        QCOMPARE(database.exec(QStringLiteral("INSERT INTO Billing..tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, "
                                              "PatientName, RevenueID, ItemID, Quantity, Amount, RecordStatus, ORNumber, PaymentDate) "
                                              "VALUES (?, 'OP', 'CMVISIT', 'H1', 'DOE, JANE', 'XR', ?, ?, ?, 'P', 'OR1', getdate())"),
                               {number, QStringLiteral("I%1").arg(i), i == lines - 1 ? 3 : 1, i == lines - 1 ? 90 : 100}),
                 QString());
}

// A picture of a window for whoever wants to look at it (CLINORA_GRAB_DIR).
void grab(QWidget &w, const QString &name)
{
    // Without the variable nothing is shown or written, so ordinary runs open no windows.
    const QString dir = qEnvironmentVariable("CLINORA_GRAB_DIR");
    if (dir.isEmpty())
        return;
    // Showing the window and processing events lets it lay out and paint before grab() takes its
    // picture.
    w.show();
    QApplication::processEvents();
    // The file is named after `name`, so each call site writes its own PNG in the folder.
    w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")), "PNG");
}

assessment::CreditMemoFor memoFor(const QString &number)
{
    // The OR number "OR1" matches the one insertPaid writes, and the patient name matches the
    // inserted rows.
    return {number, QStringLiteral("03/15/2024"), QStringLiteral("DOE, JANE"), QStringLiteral("OR1")};
}

// Every open line of the assessment ticked, or those from `from` to `to`.
QList<assessment::CreditMemoLine> ticked(db::Connection &c, const QString &number, int from = 0, int to = 1 << 20)
{
    // The lines are read fresh from the database on each call, so their states show any memo saved
    // since, including one saved by another connection.
    QList<assessment::CreditMemoLine> lines = assessment::creditMemoLines(c, memoFor(number));
    // Each line in range is ticked whatever its state; saveCreditMemo decides what a ticked line
    // allows. With `from` past the last line, as with 5 on three lines, nothing is ticked.
    for (int i = 0; i < lines.size(); ++i)
        lines[i].selected = i >= from && i <= to;
    return lines;
}

// The visit is picked by `offset`, and the employee code is taken from the session, so the saves
// of a child station carry its CHILD code.
assessment::AssessmentHeader assessmentHeader(db::Connection &c, int offset)
{
    const auto visit = someVisit(c, offset);
    assessment::AssessmentHeader h;
    h.idNum = visit.first;
    h.hospNum = visit.second;
    h.patientName = QStringLiteral("DOE, JANE");
    h.doctorId = QStringLiteral("D001");
    // A child station has set the session code to CHILD<index> before it calls this, which is what
    // the counter test counts by UserID.
    h.employeeCode = core::session().EmployeeCode;
    return h;
}

// Saves one assessment of two laboratory lines, CBC and FBS, at 100.00 × 1, priced without stat,
// and returns the number it was given; the counter test counts two rows per save.
QString saveTwoLineAssessment(db::Connection &c, int offset)
{
    QList<assessment::AssessmentLine> lines;
    for (const char *code : {"CBC", "FBS"}) {
        assessment::AssessmentLine l;
        l.revenueId = QStringLiteral("LB");
        l.itemId = QString::fromLatin1(code);
        l.description = l.itemId;
        l.price = Money::fromInt(100);
        l.quantity = Money::fromInt(1);
        lines << l;
    }
    // The lines are priced here and handed over together with the lines, the same pair the
    // assessment tests pass to saveAssessment.
    return assessment::saveAssessment(c, assessmentHeader(c, offset), lines,
                                      assessment::priceLines(lines, assessment::StatOptions(), assessment::AssessmentContext()));
}

// Children.
//   "memo":    credits the assessments KILL1, KILL2, … one whole memo each (0: until killed).
//   "double":  credits lines 0-6 (index 0) or 3-9 (index 1) of DUP1..DUP<count>: the two overlap.
//   "counter": an even index saves two-line assessments, an odd one credits CNT<index>_1.. .
int childRun(const QString &mode, const QString &folder, int index, int count)
{
    // Each child opens its own connection to the shared embedded folder, so the stations write to
    // one database through separate connections.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // The memo test counts advices by UserID 'CHILD0', and the counter test counts rows whose
    // UserID is LIKE 'CHILD%'.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    QTextStream out(stdout);
    if (mode == QLatin1String("memo")) {
        // Written to stdout before any save; each advice number saved afterwards follows on a line
        // of its own.
        out << "ready" << Qt::endl;
        // Memos credit whole assessments in order: begin after the ones already credited.
        const int first = c->openRecordset(QStringLiteral("SELECT count(DISTINCT AssessNum) FROM Billing..tbCashCMAdvise "
                                                          "WHERE AssessNum LIKE 'KILL%'"))
                              .field(0)
                              .toInt()
                          + 1;
        // With count <= 0 the loop has no upper bound: it ends only when the next KILL assessment
        // has no lines or the process is killed.
        for (int n = first; count <= 0 || n <= count; ++n) {
            const QString number = QStringLiteral("KILL%1").arg(n);
            const QList<assessment::CreditMemoLine> lines = ticked(*c, number);
            // An assessment number with no lines means the inserted series has run out.
            if (lines.isEmpty())
                break;
            // Credited by an earlier station: the next one.
            if (std::none_of(lines.begin(), lines.end(), [](const assessment::CreditMemoLine &l) { return l.open(); }))
                continue;
            // Every open line is ticked, so each memo credits the assessment whole; the advice
            // number is printed on a line of its own.
            out << assessment::saveCreditMemo(*c, memoFor(number), lines, core::session().EmployeeCode) << Qt::endl;
        }
        return 0;
    }
    // The other modes make exactly `count` attempts. A refusal is caught per attempt, so one
    // refused memo does not end the run.
    for (int n = 1; n <= count; ++n) {
        try {
            if (mode == QLatin1String("double")) {
                const QString number = QStringLiteral("DUP%1").arg(n);
                assessment::saveCreditMemo(*c, memoFor(number), index == 0 ? ticked(*c, number, 0, 6) : ticked(*c, number, 3, 9),
                                           core::session().EmployeeCode);
            } else if (index % 2 == 0) {
                // Uses the station index as the visit offset, so the two even stations save
                // against different visits.
                saveTwoLineAssessment(*c, index);
            } else {
                // Only odd stations get here, and the parent inserted CNT1_n and CNT3_n for them,
                // one two-line paid assessment per save.
                const QString number = QStringLiteral("CNT%1_%2").arg(index).arg(n);
                assessment::saveCreditMemo(*c, memoFor(number), ticked(*c, number), core::session().EmployeeCode);
            }
        } catch (const assessment::CreditMemoRefused &) {
            // A refusal is reported and the loop goes on; any other exception leaves childRun.
            out << "refused" << Qt::endl;
        }
    }
    return 0;
}

} // namespace

// Each private slot is one test. Most build a fresh demo database, so the tests share no data,
// only the global session, settings and report runner, which they restore.
class TestPackages : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Every test starts as ADMIN. The memo saves and the audit checks go by this code.
        core::session().EmployeeCode = QStringLiteral("ADMIN");
    }

    // ---- Packages --------------------------------------------------------------------------------
    void packagesAndTheirItems()
    {
        // The demo data holds the packages, stock, visits and credit memo that the following tests
        // rely on.
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        const QList<AdmPackage> packages = listPackages(database.connection());
        QStringList codes;
        for (const AdmPackage &p : packages)
            codes << p.code;
        // The four demo packages come back in code order.
        QCOMPARE(codes, (QStringList{"OPD01", "OPD02", "OPD03", "OPD04"}));
        // OPD04's gross, 6520.00, is also the sum the item amounts must reach below.
        QCOMPARE(packages.at(3).gross, Money::fromInt(6520));
        const QList<PackageItem> items = packageItems(database.connection(), QStringLiteral("OPD04"));
        // OPD04 has twelve items, and each loads as used.
        QCOMPARE(items.size(), 12);
        Money sum;
        for (const PackageItem &i : items) {
            QVERIFY(i.used);
            QCOMPARE(i.packageId, QStringLiteral("OPD04"));
            sum += i.amount;
        }
        // The items' amounts are for their whole quantities: they add up to the package's gross.
        QCOMPARE(sum, packages.at(3).gross);
        // Item 10, PH0008, is the multi-unit medicine at location 20 that packageChargedAndSaved
        // issues from stock.
        QCOMPARE(items.at(10).code, QStringLiteral("PH0008"));
        QCOMPARE(items.at(10).quantity, Money::fromInt(3));
        QCOMPARE(items.at(10).locationId, QStringLiteral("20"));
        QCOMPARE(items.at(0).specimenId, QStringLiteral("BLD"));
        QCOMPARE(items.at(0).labSection, QStringLiteral("H"));
        // An unknown package code gives an empty list.
        QVERIFY(packageItems(database.connection(), QStringLiteral("NONE")).isEmpty());
    }

    // A laboratory item the package gives no section takes its exam's.
    void laboratoryItemsTakeTheirSection()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // FBS is a laboratory item without a section; CXRPA is an x-ray item the laboratory step
        // leaves alone.
        QList<PackageItem> used{item("FBS", "LB", "1", "150"), item("CXRPA", "XR", "1", "350")};
        // With an empty chooser no specimen is set; FBS only takes section "2" from its exam.
        completeLaboratoryItems(database.connection(), used, {});
        QCOMPARE(used.at(0).labSection, QStringLiteral("2"));
        QCOMPARE(used.at(0).specimenId, QString());
        QCOMPARE(used.at(1).labSection, QString());
        // The chooser is asked only for laboratory items, so the x-ray line stays without a
        // specimen.
        completeLaboratoryItems(database.connection(), used, [](const QString &) { return QStringLiteral("SER"); });
        QCOMPARE(used.at(0).specimenId, QStringLiteral("SER"));
        QCOMPARE(used.at(1).specimenId, QString());
    }

    // The unit is the amount over the quantity, to four places: 100 / 3 = 33.3333, 200 / 3 =
    // 66.6667 (rounded up), 1 / 60 = 0.0167. A quantity of 0 leaves the unit equal to the whole
    // amount.
    void itemAmountsStandForTheWholeQuantity_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("unit");
        QTest::newRow("300 for 3") << "3" << "300" << "100.0000";
        QTest::newRow("100 for 3") << "3" << "100" << "33.3333";
        QTest::newRow("200 for 3") << "3" << "200" << "66.6667";
        QTest::newRow("35 for 10") << "10" << "35" << "3.5000";
        QTest::newRow("1 for 60") << "60" << "1" << "0.0167";
        QTest::newRow("quantity 0") << "0" << "250" << "250.0000";
    }

    void itemAmountsStandForTheWholeQuantity()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        QFETCH(QString, unit);
        PackageItem i = item("X", "LB", quantity.toLatin1(), amount.toLatin1());
        // unitAmount() derives the figure shown; the item's amount itself stays the whole-quantity
        // amount.
        QCOMPARE(i.unitAmount().toString(4), unit);
        // Posted into a charge grid with the after-five mark-up and a discount on: the line's
        // amount stays the package's, to the cent, and is not discounted.
        ChargeGrid grid([] {
            PricingContext c;
            c.settings.hasRow = true;
            c.settings.isAllowAfterFivePMRate = true;
            c.settings.afterFiveRate = Money::fromInt(10);
            c.serverNow = QDateTime(QDate(2024, 3, 15), QTime(19, 0));
            return c;
        });
        // A 20 discount under "SC" is set on the grid; the package line must come through it
        // unchanged.
        grid.setDiscount({true, QStringLiteral("SC"), Money::fromInt(20)});
        // postIntoChargeGrid returns how many lines it posted, one per item.
        QCOMPARE(postIntoChargeGrid(grid, {i}), 1);
        QCOMPARE(grid.priced(0).amount, Money::fromText(amount));
        QCOMPARE(grid.totals().total, Money::fromText(amount));
        // The grid's unit price is the same derived figure as the item's, e.g. 3.5000 for 35 over
        // 10.
        QCOMPARE(grid.priced(0).unitPrice.toString(4), unit);
        // In an assessment with "Stat" ticked: the same.
        QList<assessment::AssessmentLine> lines{assessment::AssessmentLine()};
        QCOMPARE(assessment::postIntoAssessment(lines, {i}), 1);
        QCOMPARE(lines.size(), 1);
        assessment::StatOptions stat;
        stat.stat = true;
        const auto priced = assessment::priceLines(lines, stat, assessment::AssessmentContext());
        QCOMPARE(priced.at(0).amount, Money::fromText(amount));
    }

    void acceptRefusalsLeaveNoPackage_data()
    {
        QTest::addColumn<QList<bool>>("used");
        QTest::addColumn<bool>("needStock");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("posted");
        // No item is used, so acceptance refuses before any stock is checked.
        QTest::newRow("every item unused") << QList<bool>{false, false, false} << true << "Please select Package Items!" << 0;
        // PH0010 is used and stock is required, so the refusal names its description and stock
        // count, and nothing is posted.
        QTest::newRow("short of stock") << QList<bool>{true, true, true} << true
                                        << "TETANUS TOXOID 0.5ML AMP has 0 stock/s left. The system can't process the specified item."
                                        << 0;
        // The stockless PH0010 is left out, so its stock is not checked and the other two items
        // post.
        QTest::newRow("short item unused") << QList<bool>{true, true, false} << true << "" << 2;
        // Without the stock check all three items post, PH0010 included.
        QTest::newRow("stock not needed") << QList<bool>{true, true, true} << false << "" << 3;
    }

    void acceptRefusalsLeaveNoPackage()
    {
        QFETCH(QList<bool>, used);
        QFETCH(bool, needStock);
        QFETCH(QString, refusal);
        QFETCH(int, posted);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // PH0001 10 at location 20 has stock; PH0010 (tetanus toxoid) has none.
        QList<PackageItem> items{item("CBC", "LB", "1", "250"), item("PH0001", "PH", "10", "35", "20"),
                                 item("PH0010", "PH", "1", "95", "20")};
        // The refusal text uses the description, not the code, so the description is set to the
        // name expected above.
        items[2].description = QStringLiteral("TETANUS TOXOID 0.5ML AMP");
        for (int i = 0; i < items.size(); ++i)
            items[i].used = used.at(i);
        // acceptPackage returns the choice with its refusal text; an accepted choice is expected
        // exactly when items are to be posted.
        const PackageChoice choice = acceptPackage(c, QStringLiteral("PK"), items, needStock);
        QCOMPARE(choice.refusal, refusal);
        QCOMPARE(choice.accepted(), posted > 0);

        // The charge window posts only an accepted choice, and keeps the unused items with it.
        core::HospitalSettings &h = core::hospitalSettings();
        // The settings are global: they are copied here and put back by the scope guard, even if a
        // check fails.
        const core::HospitalSettings saved = h;
        const auto restore = qScopeGuard([saved] { core::hospitalSettings() = saved; });
        // Zero-on-hand is turned off so the charge window applies its own stock rule to the posted
        // medicine.
        h.AllowZeroOnHand = false;
        testsupport::ScriptedMessages messages;
        // Visit offset 1, so this window does not share a visit with tests that take offset 0.
        const auto visit = someVisit(c, 1);
        frmCharge w(c, visit.second, visit.first, QStringLiteral("DOE, JANE"), QStringLiteral("D001"));
        QCOMPARE(w.postPackage(choice), posted);
        QCOMPARE(w.grid().rowCount(), posted);
        // A refused choice leaves no unused items. An accepted one keeps every item it did not
        // post, e.g. 3 - 2 = 1 when PH0010 was left out.
        QCOMPARE(w.unusedPackageItems().size(), posted > 0 ? 3 - posted : 0);
        // The assessment window records the package only with its posted items.
        assessment::frmAssessment a(c, {visit.second, visit.first, QStringLiteral("DOE, JANE"), QStringLiteral("D001")}, false);
        QCOMPARE(a.postPackage(choice), posted);
        QCOMPARE(a.selectedPackageID(), posted > 0 ? QStringLiteral("PK") : QString());
        // Gross is 250 + 35 = 285.00 with two items and 285 + 95 = 380.00 with all three; a
        // refused choice leaves "0.00".
        QCOMPARE(a.txtGross->text().isEmpty() ? QString() : a.txtGross->text(),
                 posted == 0 ? QStringLiteral("0.00") : posted == 2 ? QStringLiteral("285.00") : QStringLiteral("380.00"));
    }

    void packageWindowChoosesTogglesAndAccepts()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        core::HospitalSettings &h = core::hospitalSettings();
        const core::HospitalSettings saved = h;
        const auto restore = qScopeGuard([saved] { core::hospitalSettings() = saved; });
        // Zero-on-hand is allowed, so nothing in OPD01 is held back for stock when the window
        // accepts it.
        h.AllowZeroOnHand = true;
        testsupport::ScriptedMessages messages;
        frmOPDPackage w(database.connection(), QStringLiteral("Post Charges"));
        // The window lists the four demo packages, and Accept stays off until one is chosen.
        QCOMPARE(w.mshflexPackage->rowCount(), 4);
        QVERIFY(!w.cmdAccept->isEnabled());
        // Toggling before a package is chosen only brings up the empty-grid message.
        w.toggleItem(0);
        QCOMPARE(messages.texts(), QStringList{"You have selected an empty grid. Please select a package from the list."});
        w.choosePackage(0);   // OPD01
        // Choosing OPD01 fills its four items and shows its 900.00 gross.
        QCOMPARE(w.lblGross->text(), QStringLiteral("Gross: 900.00"));
        QCOMPARE(w.mshflexPackageItems->rowCount(), 4);
        QVERIFY(w.cmdAccept->isEnabled());
        // A toggle flips the item's used flag and marks its row with ✘.
        w.toggleItem(1);
        QVERIFY(!w.items().at(1).used);
        QCOMPARE(w.mshflexPackageItems->item(1, 0)->text(), QStringLiteral("✘"));
        grab(w, QStringLiteral("package-window"));
        // With the specimen entry on, the laboratory items take the specimen chosen.
        h.IsAllowOPDShowLabSpecimen = true;
        QStringList asked;
        w.setSpecimenChooser([&asked](const QString &exam) {
            asked << exam;
            return QStringLiteral("PLS");
        });
        QVERIFY(w.acceptItems());
        // Only CBC is asked for: it is the one used laboratory item, since UA was toggled off.
        QCOMPARE(asked, QStringList{"CBC"});
        QCOMPARE(w.choice().used.first().specimenId, QStringLiteral("PLS"));
        QCOMPARE(w.choice().packageId, QStringLiteral("OPD01"));
        // Three items are posted; UA stays with the choice as unused.
        QCOMPARE(w.choice().used.size(), 3);
        QCOMPARE(w.choice().unused.size(), 1);
        QCOMPARE(w.choice().unused.first().code, QStringLiteral("UA"));

        // Posted into the charge window: the medicine's ten tablets at 3.50 for 35.00.
        const auto visit = someVisit(database.connection(), 1);
        frmCharge charge(database.connection(), visit.second, visit.first, QStringLiteral("DOE, JANE"), QStringLiteral("D001"));
        // Only the three used items are posted into the charge grid.
        QCOMPARE(charge.postPackage(w.choice()), 3);
        const QTableWidget *g = charge.entryGrid();
        QCOMPARE(g->item(2, frmCharge::ColItem)->text(), QStringLiteral("PH0001"));
        QCOMPARE(g->item(2, frmCharge::ColQuantity)->text(), QStringLiteral("10"));
        // The unit price shown is 35.00 / 10 = 3.50, and the amount is the package's 35.00.
        QCOMPARE(g->item(2, frmCharge::ColUnitPrice)->text(), QStringLiteral("3.50"));
        QCOMPARE(g->item(2, frmCharge::ColAmount)->text(), QStringLiteral("35.00"));
        // The total covers the three posted items only, not the 900.00 gross.
        QCOMPARE(charge.totalText(), QStringLiteral("635.00"));
        grab(charge, QStringLiteral("package-charge"));
        // And into the assessment window.
        assessment::frmAssessment a(database.connection(), {visit.second, visit.first, QStringLiteral("DOE, JANE"), QStringLiteral("D001")},
                                    false);
        QCOMPARE(a.postPackage(w.choice()), 3);
        // The assessment grid shows the same package amount as the charge grid.
        QCOMPARE(a.grdTable->item(2, assessment::frmAssessment::Amount)->text(), QStringLiteral("35.00"));
        QCOMPARE(a.txtGross->text(), QStringLiteral("635.00"));
        grab(a, QStringLiteral("package-assessment"));
    }

    // A package posted into the charge grid is saved with the slip: every line with the package,
    // the medicine issued from stock, the unused item recorded; the check of the hospitals that
    // validate entries passes multi-unit items at their package amounts and refuses a line whose
    // amount is not the package's.
    void packageChargedAndSaved()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QList<PackageItem> items = packageItems(c, QStringLiteral("OPD04"));
        // UA is left unused, so it goes into the unused list and not into the grid.
        items[1].used = false;   // UA
        // Stock is required: PH0008 at location 20 must have stock for the choice to be accepted.
        const PackageChoice choice = acceptPackage(c, QStringLiteral("OPD04"), items, true);
        QVERIFY(choice.accepted());
        // A default pricing context: no after-five rate and no discount.
        ChargeGrid grid([] { return PricingContext(); });
        postIntoChargeGrid(grid, choice.used);
        const auto visit = someVisit(c, 2);
        ChargeVisit v;
        v.hospNum = visit.second;
        v.idNum = visit.first;
        // -1 means no line failed the check.
        QCOMPARE(firstInvalidLine(c, v, grid.lines()), -1);
        QList<ChargeLine> wrong = grid.lines();
        // Row 10 is PH0008, whose package amount is 20.00 for 3; a typed 21.00 makes that row the
        // first invalid one.
        wrong[10].typedAmount = m("21");   // PH0008 3 for 20.00 in the package
        QCOMPARE(firstInvalidLine(c, v, wrong), 10);
        wrong = grid.lines();
        // Raising the quantity while the amount stays the package's also fails, so the check
        // compares quantity and amount together.
        wrong[10].quantity = Money::fromInt(5);   // more tablets for the same amount
        QCOMPARE(firstInvalidLine(c, v, wrong), 10);

        ChargeSaveRequest request;
        request.hospNum = visit.second;
        request.idNum = visit.first;
        request.doctorId = QStringLiteral("D001");
        request.lines = grid.lines();
        for (int i = 0; i < grid.rowCount(); ++i)
            request.priced.lines << grid.priced(i);
        request.priced.totals = grid.totals();
        // The unused item travels with the save request as a component, not as a charge line.
        for (const PackageItem &u : choice.unused)
            request.unusedPackageItems << unusedComponentOf(u);
        const ChargeSaveResult saved = saveCharges(c, request);
        // Eleven lines are saved: the twelve items less UA.
        QCOMPARE(saved.lines, 11);
        // The total is the gross less UA's 120.00.
        QCOMPARE(saved.total, Money::fromInt(6520 - 120));
        // Of the eleven lines, nine rows of the daily out-patient table carry OPD04.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut WHERE RefNum = ? AND PackageID = 'OPD04'"),
                        {saved.refNum}),
                 9);
        db::Recordset stock = c.openRecordset(QStringLiteral("SELECT Quantity, Amount, PackageID FROM Inventory..tbInvStockcard "
                                                             "WHERE RefNum = ? AND ItemID = 'PH0008'"),
                                              {saved.refNum});
        QVERIFY(!stock.eof());
        // The issue's amount is read from the stock card.
        const Money issued = stock.field(1).toMoney();
        // Either sign is accepted for the issue; its size must be PH0008's package amount of
        // 20.00.
        QCOMPARE(issued < Money() ? -issued : issued, Money::fromInt(20));
        QCOMPARE(stock.field(2).toString().trimmed(), QStringLiteral("OPD04"));
        // The unused UA is written once, under the slip and the package.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbOPDPackageItemsUnused WHERE RefNum = ? AND ItemID = 'UA' "
                                          "AND PackageID = 'OPD04'"),
                        {saved.refNum}),
                 1);
    }

    // Through the charge window: the unused item is recorded with the slip; a package whose posted
    // lines were all deleted again leaves no unused items behind.
    void chargeWindowRecordsUnusedItemsOfPostedPackagesOnly()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QList<PackageItem> items = packageItems(c, QStringLiteral("OPD01"));
        items[1].used = false;   // UA
        // Stock is not required, and UA is unused, so three items are posted.
        const PackageChoice choice = acceptPackage(c, QStringLiteral("OPD01"), items, false);
        testsupport::ScriptedMessages messages;
        const auto visit = someVisit(c, 3);
        // Counts the rows of the unused-items table written under one slip number.
        auto unusedOf = [&c](const QString &slip) {
            return scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbOPDPackageItemsUnused WHERE RefNum = ?"), {slip});
        };
        // The first pass saves the posted package. The second deletes its lines and saves a typed
        // line instead.
        for (const bool deleteThem : {false, true}) {
            frmCharge w(c, visit.second, visit.first, QStringLiteral("DOE, JANE"), QStringLiteral("D001"));
            // The slip printer and card chooser are stubbed, so saveAndPrint runs without a
            // printer or a dialog.
            w.setSlipPrinter([](const QString &, bool, const QString &) {});
            w.setCardChooser([] { return QString(); });
            QCOMPARE(w.postPackage(choice), 3);
            if (deleteThem) {
                for (int i = 0; i < 3; ++i) {
                    // Each deletion asks for confirmation. One Yes is queued per row, and row 0 is
                    // deleted each time because the rows move up.
                    messages.answer(core::MsgAnswer::Yes);
                    w.deleteRow(0);
                }
                QCOMPARE(w.grid().rowCount(), 0);
                // With the grid empty, a typed KNEE line gives the slip something to save.
                QVERIFY(w.enterCell(0, frmCharge::ColDept, QStringLiteral("XR")));
                QVERIFY(w.enterCell(0, frmCharge::ColItem, QStringLiteral("KNEE")));
                QVERIFY(w.enterCell(0, frmCharge::ColQuantity, QStringLiteral("1")));
            }
            QVERIFY2(w.saveAndPrint(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
            // Once its lines are gone the package counts as not posted, so its unused UA is not
            // written.
            QCOMPARE(unusedOf(w.lastSlip()), deleteThem ? 0 : 1);
            // After the save, the window no longer holds any unused items.
            QVERIFY(w.unusedPackageItems().isEmpty());
        }
    }

    // The same package into an assessment: saved with the package id, its multi-unit item at
    // its package amount, and the validation passes it.
    void packageAssessedAndSaved()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QList<PackageItem> items = packageItems(c, QStringLiteral("OPD01"));
        // Every OPD01 item stays used and no stock is checked, so all four items are posted.
        const PackageChoice choice = acceptPackage(c, QStringLiteral("OPD01"), items, false);
        QList<assessment::AssessmentLine> lines{assessment::AssessmentLine()};
        assessment::postIntoAssessment(lines, choice.used);
        // The blank line is filled and three lines are added, one per item.
        QCOMPARE(lines.size(), 4);
        // Posted after a typed line, the package fills the blank row being typed into.
        QList<assessment::AssessmentLine> typedFirst{lines.at(0), assessment::AssessmentLine()};
        typedFirst[0].fromPackage = false;
        // The one item goes into the blank second row, so no row is added.
        QCOMPARE(assessment::postIntoAssessment(typedFirst, {choice.used.first()}), 1);
        QCOMPARE(typedFirst.size(), 2);
        QVERIFY(typedFirst.at(1).fromPackage);
        assessment::AssessmentHeader header = assessmentHeader(c, 2);
        // The package id goes on the header; the lines saved from the package carry it.
        header.packageId = choice.packageId;
        const auto priced = assessment::priceLines(lines, assessment::StatOptions(), assessment::AssessmentContext());
        // The same flag value is passed to saveRefusal throughout this test; ok() means the lines
        // pass validation.
        QVERIFY(assessment::saveRefusal(c, {}, true, header, lines, priced).ok());
        const QString number = assessment::saveAssessment(c, header, lines, priced);
        // PH0001 is saved at its package amount of 35.00, not at the unit price times the
        // quantity.
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT Amount FROM Billing..tbcashassessment WHERE AssessNum = ? AND ItemID = 'PH0001'"),
                                 {number})
                     .field(0)
                     .toMoney(),
                 Money::fromInt(35));
        // All four package lines are saved with OPD01.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE AssessNum = ? AND PackageID = 'OPD01'"),
                        {number}),
                 4);

        // A line typed beside the package is checked against the price list, not the package, and
        // is saved without the package.
        assessment::AssessmentLine typed;
        typed.revenueId = QStringLiteral("XR");
        typed.itemId = QStringLiteral("KNEE");
        typed.description = QStringLiteral("KNEE AP-LATERAL");
        typed.price = Money::fromInt(500);
        typed.quantity = Money::fromInt(1);
        lines << typed;
        const auto pricedWithTyped = assessment::priceLines(lines, assessment::StatOptions(), assessment::AssessmentContext());
        // The typed KNEE line at its listed 500.00 passes next to the package lines.
        QVERIFY(assessment::saveRefusal(c, {}, true, header, lines, pricedWithTyped).ok());
        lines.last().price = Money::fromInt(499);   // not the listed price
        // At 499.00 the refusal points at line index 4, the typed line; the package lines before
        // it still pass.
        QCOMPARE(assessment::saveRefusal(c, {}, true, header, lines,
                                         assessment::priceLines(lines, assessment::StatOptions(), assessment::AssessmentContext()))
                     .line,
                 4);
        // The price is put back, so pricedWithTyped again matches the lines it is saved with.
        lines.last().price = Money::fromInt(500);
        const QString second = assessment::saveAssessment(c, header, lines, pricedWithTyped);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE AssessNum = ? AND PackageID = 'OPD01'"),
                        {second}),
                 4);
        // KNEE is saved with an empty or null PackageID, while the four package lines keep OPD01.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE AssessNum = ? AND ItemID = 'KNEE' "
                                          "AND isnull(PackageID, '') = ''"),
                        {second}),
                 1);
    }

    // ---- Credit memos -------------------------------------------------------------------------
    void creditFigures_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("sentQuantity");
        // The unit is the amount over the quantity: 90 / 3 = 30.0000.
        QTest::newRow("90 for 3") << "3" << "90" << "30.0000" << "3.00";
        QTest::newRow("100 for 3") << "3" << "100" << "33.3333" << "3.00";
        // A zero-quantity line, a fee, is sent as 1.00 with the whole amount as its unit.
        QTest::newRow("quantity 0 (a fee)") << "0" << "500" << "500.0000" << "1.00";
        // A fractional quantity is kept: 75 / 0.5 = 150.0000 per unit, 0.50 sent.
        QTest::newRow("half a unit") << "0.5" << "75" << "150.0000" << "0.50";
    }

    void creditFigures()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        QFETCH(QString, unit);
        QFETCH(QString, sentQuantity);
        assessment::CreditMemoLine l;
        l.quantity = Money::fromText(quantity);
        l.amount = Money::fromText(amount);
        const assessment::CreditFigures f = assessment::creditFigures(l);
        QCOMPARE(f.unit.toString(4), unit);
        QCOMPARE(f.quantity.toString(2), sentQuantity);
        // The credited amount is the line's amount unchanged, whatever the unit rounds to.
        QCOMPARE(f.amount, Money::fromText(amount));
    }

    void demoMemoLinesAndTheirStates()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The demo advice table names an assessment whose four lines are in different states.
        const QString number = c.openRecordset(QStringLiteral("SELECT top 1 AssessNum FROM Billing..tbCashCMAdvise")).field(0).toString();
        const QList<assessment::CreditMemoLine> lines = assessment::creditMemoLines(c, memoFor(number));
        QStringList states;
        for (const auto &l : lines)
            states << l.state;
        // State "1" is processed, "2" is pending and "0" is open; the checks below use these
        // states.
        QCOMPARE(states, (QStringList{"1", "2", "0", "0"}));
        QCOMPARE(lines.at(0).description, QStringLiteral("KNEE AP-LATERAL"));
        // A pending line carries the advice it is pending under.
        QCOMPARE(lines.at(1).adviseNum, QStringLiteral("OP2"));
        QVERIFY(lines.at(0).processed() && lines.at(1).pending() && lines.at(2).open());
    }

    void memoSavedNumberedAndAudited()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Three paid lines are inserted: I0 and I1 at 100.00, and I2 at 90.00 for 3.
        insertPaid(database, QStringLiteral("OPX1"), 3);
        // The counter is read before the save so the number given out can be checked against it.
        const int counter = scalar(c, QStringLiteral("SELECT CMAdvisenum FROM Billing..tbAssessmentNum"));
        const QString advice = assessment::saveCreditMemo(c, memoFor(QStringLiteral("OPX1")), ticked(c, QStringLiteral("OPX1"), 1, 2),
                                                          QStringLiteral("ADMIN"));
        // The advice is "OP" followed by the counter's value before the save, e.g. OP5 from 5, and
        // the counter then reads 6.
        QCOMPARE(advice, QStringLiteral("OP%1").arg(counter));
        QCOMPARE(scalar(c, QStringLiteral("SELECT CMAdvisenum FROM Billing..tbAssessmentNum")), counter + 1);
        db::Recordset rs = c.openRecordset(QStringLiteral("SELECT ItemID, UnitAmount, Quantity, Amount, Status, UserID, PatientName "
                                                          "FROM Billing..tbCashCMAdvise WHERE AdviseNum = ? ORDER BY LineID"),
                                           {advice});
        QCOMPARE(rs.field(0).toString(), QStringLiteral("I1"));
        rs.moveNext();
        QCOMPARE(rs.field(0).toString(), QStringLiteral("I2"));
        // I2's unit is 90 / 3 = 30.00, with quantity 3 and amount 90.00, as in creditFigures.
        QCOMPARE(rs.field(1).toMoney(), Money::fromInt(30));
        QCOMPARE(rs.field(2).toMoney(), Money::fromInt(3));
        QCOMPARE(rs.field(3).toMoney(), Money::fromInt(90));
        // The saved lines carry status "2", the pending state the lines read back with.
        QCOMPARE(rs.field(4).toString(), QStringLiteral("2"));
        QCOMPARE(rs.field(5).toString(), QStringLiteral("ADMIN"));
        QCOMPARE(rs.field(6).toString(), QStringLiteral("DOE, JANE"));
        rs.moveNext();
        QVERIFY(rs.eof());
        // One audit row is written per memo, keyed by the advice number.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Credit memo saved' "
                                          "AND RecordKey = ?"),
                        {advice}),
                 1);
        // The lines now read as pending.
        const auto after = assessment::creditMemoLines(c, memoFor(QStringLiteral("OPX1")));
        // Only the ticked lines became pending; I0 is still open.
        QVERIFY(after.at(0).open() && after.at(1).pending() && after.at(2).pending());
    }

    // The nine-value call (without the line) credits the patient's newest paid line of the item
    // that has no advice, and nothing once none is left.
    void nineValueCallCreditsAnOpenLineOnce()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Both assessments have an I0 line, so two lines are open for the item.
        insertPaid(database, QStringLiteral("OPX1"), 2);
        insertPaid(database, QStringLiteral("OPX2"), 2);
        // The procedure gets nine values and no line id; the advice is "CM9".
        const QVariantList call{QStringLiteral("XR"), QStringLiteral("CM9"), QStringLiteral("03/15/2024"), QStringLiteral("DOE, JANE"),
                                QStringLiteral("I0"), QStringLiteral("100.00"), QStringLiteral("1"), QStringLiteral("100.00"),
                                QStringLiteral("ADMIN")};
        QStringList saved;
        // The first two calls each credit one I0 and return "1"; the third finds none left and
        // returns "0".
        for (int i = 0; i < 3; ++i)
            saved << c.callProcedure(QStringLiteral("BILLING..spCash_SaveCMAdvise"), call).field(0).toString();
        QCOMPARE(saved, (QStringList{"1", "1", "0"}));
        // OPX2 was inserted after OPX1, so the first line under CM9 being OPX2's means the newest
        // paid line was credited first.
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT top 1 AssessNum FROM Billing..tbCashCMAdvise WHERE AdviseNum = 'CM9' "
                                                "ORDER BY LineID"))
                     .field(0)
                     .toString(),
                 QStringLiteral("OPX2"));
    }

    // Each refusal writes nothing and gives out no number.
    void memoRefusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing ticked") << "none" << "Please select item(s) to Process Cash Credit Memo!";
        QTest::newRow("no counter row") << "counter"
                                        << "The credit memo cannot be numbered: the counter row of BILLING..tbAssessmentNum is "
                                           "missing. Nothing was saved; please call the system administrator.";
        QTest::newRow("credited by another station") << "stale"
                                                     << "X-RAY (I2) has already been credited or is no longer a paid item. No "
                                                        "credit memo was saved; the list is read again.";
        QTest::newRow("payment taken back") << "unpaid"
                                            << "X-RAY (I2) has already been credited or is no longer a paid item. No "
                                               "credit memo was saved; the list is read again.";
    }

    void memoRefusalsWriteNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        insertPaid(database, QStringLiteral("OPX1"), 3);
        // For "none", ticking starts at 5 on three lines, so nothing is ticked; every other fault
        // ticks all three lines.
        QList<assessment::CreditMemoLine> lines = ticked(c, QStringLiteral("OPX1"), fault == QLatin1String("none") ? 5 : 0);
        if (fault == QLatin1String("counter"))
            QCOMPARE(database.exec(QStringLiteral("DELETE FROM Billing..tbAssessmentNum")), QString());
        if (fault == QLatin1String("stale")) {
            // A second connection credits I2 first, so the lines read above are out of date when
            // this save runs.
            auto other = database.openConnection();
            assessment::saveCreditMemo(*other, memoFor(QStringLiteral("OPX1")), ticked(*other, QStringLiteral("OPX1"), 2, 2),
                                       QStringLiteral("OTHER"));
        }
        // Clearing the status takes I2 out of the paid lines after it was read as open.
        if (fault == QLatin1String("unpaid"))
            QCOMPARE(database.exec(QStringLiteral("UPDATE Billing..tbcashassessment SET RecordStatus = '' WHERE ItemID = 'I2' "
                                                  "AND AssessNum = 'OPX1'")),
                     QString());
        // The counter is not read when its row has been deleted.
        const int counter = fault == QLatin1String("counter") ? 0 : scalar(c, QStringLiteral("SELECT CMAdvisenum FROM Billing..tbAssessmentNum"));
        const int advices = scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbCashCMAdvise"));
        const int audits = scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail"));
        try {
            assessment::saveCreditMemo(c, memoFor(QStringLiteral("OPX1")), lines, QStringLiteral("ADMIN"));
            // Reaching this line means no refusal was thrown, which fails the test.
            QFAIL("the credit memo was saved");
        } catch (const assessment::CreditMemoRefused &e) {
            QCOMPARE(e.message(), message);
        }
        // The refused save must leave no transaction open on the connection.
        QVERIFY(!c.inTransaction());
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbCashCMAdvise")), advices);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail")), audits);
        // The counter stays as it was, so a refused memo uses up no number.
        if (fault != QLatin1String("counter"))
            QCOMPARE(scalar(c, QStringLiteral("SELECT CMAdvisenum FROM Billing..tbAssessmentNum")), counter);
    }

    void memoWindowTicksSavesAndPrints()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The demo assessment whose lines read processed, pending, open, open.
        const QString number = c.openRecordset(QStringLiteral("SELECT top 1 AssessNum FROM Billing..tbCashCMAdvise")).field(0).toString();
        testsupport::ScriptedMessages messages;
        assessment::frmCashCM w(c, memoFor(number));
        QStringList printed;
        // The stub records each print as status|advice, so reprints and new slips can be told
        // apart.
        w.setSlipPrinter([&](const QString &status, const QString &advice) { printed << status + QLatin1Char('|') + advice; });
        QCOMPARE(w.mshFlexCashCM->rowCount(), 4);
        QCOMPARE(w.lblPatient[0]->text(), QStringLiteral("DOE, JANE"));
        // Clicking a processed line ticks nothing and prints nothing.
        w.clickLine(0);   // processed: nothing
        QVERIFY(!w.lines().at(0).selected);
        QVERIFY(printed.isEmpty());
        // Clicking a pending line reprints its advice, OP2, and does not tick it.
        w.clickLine(1);   // pending: its reprint
        QCOMPARE(printed, QStringList{"03/15/2024|OP2"});
        // Saving with nothing ticked is refused with the message checked below.
        QVERIFY(!w.saveAndPrint());
        QCOMPARE(messages.texts(), QStringList{"Please select item(s) to Process Cash Credit Memo!"});
        w.clickLine(2);
        // A second click on the same open line unticks it.
        w.clickLine(3);
        w.clickLine(3);   // ticked and unticked again
        QVERIFY(w.lines().at(2).selected && !w.lines().at(3).selected);
        grab(w, QStringLiteral("credit-memo"));
        QVERIFY(w.saveAndPrint());
        // The new memo takes the next number the demo counter gives, OP3.
        QCOMPARE(w.savedAdvice(), QStringLiteral("OP3"));
        QCOMPARE(messages.texts().last(), QStringLiteral("Item(s) Successfully Saved!"));
        QCOMPARE(printed.last(), QStringLiteral("03/15/2024|OP3"));
        // A successful save also closes the dialog as accepted.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbCashCMAdvise WHERE AdviseNum = 'OP3' AND ItemID = 'FBS'")), 1);
    }

    void memoSlipPrints()
    {
        // Reading the PDF's text needs pdftotext, so the test is skipped without it.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        insertPaid(database, QStringLiteral("OPX1"), 3);
        // All three lines are ticked, so the memo totals 290.00.
        const QString advice = assessment::saveCreditMemo(c, memoFor(QStringLiteral("OPX1")), ticked(c, QStringLiteral("OPX1")),
                                                          QStringLiteral("ADMIN"));
        // The runner is global: it gets this connection, and the scope guard clears the connection
        // again even if a check fails.
        auto &runner = reports::ReportRunner::instance();
        runner.setReportsFolder(testsupport::reportFiles());
        runner.setConnection(&c);
        const auto release = qScopeGuard([] { reports::ReportRunner::instance().setConnection(nullptr); });
        // The report gets the memo's date and advice number.
        reports::PrepareReport(QStringLiteral("\\Reports\\") + assessment::creditMemoReport(), {QStringLiteral("03/15/2024"), advice});
        const reports::FilledReport f = runner.fill(*runner.current());
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("cm.pdf"));
        // The filled report is laid out and written as a PDF in a temporary folder, then read back
        // as text.
        reports::writePdf(reports::layoutReport(runner.current()->definition(), f), pdf);
        runner.release();
        const QString text = testsupport::pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("CASH CREDIT MEMO")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Advice No.: ") + advice), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("DOE, JANE")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("290.00")), qPrintable(text));   // 100 + 100 + 90
    }

    // ---- Killed and concurrent memo saves ------------------------------------------------------
    void killedMemoSaveLeavesAllLinesOrNone()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // 300 assessments of ten lines each give the child more than it can credit before it is
        // killed.
        for (int n = 1; n <= 300; ++n)
            insertPaid(database, QStringLiteral("KILL%1").arg(n), 10);
        int savedBefore = 0;
        for (int round = 0; round < 5; ++round) {
            // Each round starts a "memo" child, kills it in the middle of a save and reports any
            // problem; the next child starts after the assessments already credited.
            const QString killed = testsupport::killStationMidSave(QStringLiteral("memo"), database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
            auto c = database.openConnection();
            // Every advice holds its ten lines; each one has its audit row; no line twice.
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM (SELECT AdviseNum FROM Billing..tbCashCMAdvise "
                                               "WHERE UserID = 'CHILD0' GROUP BY AdviseNum HAVING count(*) <> 10) x")),
                     0);
            // Each saved advice has exactly one audit row, so no memo was saved without its audit
            // or the other way round.
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT AdviseNum) FROM Billing..tbCashCMAdvise WHERE UserID = 'CHILD0'")),
                     scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Credit memo saved'")));
            // No assessment line has been credited by more than one advice.
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM (SELECT AssessLineID FROM Billing..tbCashCMAdvise "
                                               "GROUP BY AssessLineID HAVING count(*) > 1) x")),
                     0);
            // The audit trail's chain must still verify after the kills.
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
            // Keeps the count of the last round for the check after the loop.
            savedBefore = scalar(*c, QStringLiteral("SELECT count(DISTINCT AdviseNum) FROM Billing..tbCashCMAdvise WHERE UserID = 'CHILD0'"));
        }
        // The killed stations did save memos before they were killed.
        QVERIFY(savedBefore > 0);
    }

    void twoStationsCreditAnItemOnce()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // One assessment for each of the two stations' saves; 40 of them.
        constexpr int Assessments = 40;
        for (int n = 1; n <= Assessments; ++n)
            insertPaid(database, QStringLiteral("DUP%1").arg(n), 10);
        // Two "double" stations run at once, each making 40 attempts.
        const QString ran = testsupport::runStations(QStringLiteral("double"), database.folder(), 2, Assessments);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        // The two memos of an assessment overlap on lines 3-6. A station that read the lines after
        // the other's save credits only what is still open; one that read them before is refused
        // whole. Either way no line is credited twice, and the first memo of each is saved whole.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM (SELECT AssessLineID FROM Billing..tbCashCMAdvise "
                                           "GROUP BY AssessLineID HAVING count(*) > 1) x")),
                 0);
        const int credited = scalar(*c, QStringLiteral("SELECT count(*) FROM Billing..tbCashCMAdvise WHERE AssessNum LIKE 'DUP%'"));
        // Each assessment has at least the first memo's seven lines credited and at most all ten,
        // so the total lies between 280 and 400.
        QVERIFY2(credited >= Assessments * 7 && credited <= Assessments * 10, qPrintable(QString::number(credited)));
        // Each assessment's lines 3-6 (credited by either station) are all credited.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Billing..tbCashCMAdvise WHERE AssessNum LIKE 'DUP%' "
                                           "AND ItemID IN ('I3', 'I4', 'I5', 'I6')")),
                 Assessments * 4);
        // Refused memos leave no audit row: there is one audit row per saved advice.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Credit memo saved'")),
                 scalar(*c, QStringLiteral("SELECT count(DISTINCT AdviseNum) FROM Billing..tbCashCMAdvise WHERE AssessNum LIKE 'DUP%'")));
    }

    void assessmentAndMemoNumbersFromOneRowNeverRepeat()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        constexpr int Stations = 4;
        constexpr int Saves = 30;
        // Only the odd stations, 1 and 3, credit memos, so CNT assessments are inserted for those
        // two only.
        for (int station = 1; station < Stations; station += 2)
            for (int n = 1; n <= Saves; ++n)
                insertPaid(database, QStringLiteral("CNT%1_%2").arg(station).arg(n), 2);
        // Four stations run at once: stations 0 and 2 save assessments while 1 and 3 save memos,
        // and all take numbers from one counter row.
        const QString ran = testsupport::runStations(QStringLiteral("counter"), database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        // 2 × 30 = 60 assessment numbers, none of them repeated.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT AssessNum) FROM Billing..tbcashassessment WHERE UserID LIKE 'CHILD%'")),
                 Stations / 2 * Saves);
        // Each save has two lines, so there are 120 rows.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE UserID LIKE 'CHILD%'")),
                 Stations / 2 * Saves * 2);
        // Likewise 60 memo numbers, none repeated, and 120 credited lines.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT AdviseNum) FROM Billing..tbCashCMAdvise WHERE UserID LIKE 'CHILD%'")),
                 Stations / 2 * Saves);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Billing..tbCashCMAdvise WHERE UserID LIKE 'CHILD%'")),
                 Stations / 2 * Saves * 2);
        // The audit chain must still verify after the concurrent saves.
        const db::AuditVerification chain = db::verifyAuditTrail(*c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }

    // ---- Other departments --------------------------------------------------------------------
    void otherDepartmentExamsAndAmounts()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // ER counts as an other-revenue department; HS and LB do not.
        QVERIFY(clinical::isOtherRevenueDepartment(QStringLiteral("ER")));
        QVERIFY(!clinical::isOtherRevenueDepartment(QStringLiteral("HS")));
        QVERIFY(!clinical::isOtherRevenueDepartment(QStringLiteral("LB")));
        const QList<clinical::CatalogueEntry> er = clinical::otherDepartmentExams(c, QStringLiteral("ER"));
        QStringList texts;
        for (const auto &e : er)
            texts << e.text;
        // Each entry's text is the code and the description joined by " - ".
        QCOMPARE(texts, (QStringList{"ER01 - EMERGENCY ROOM FEE", "ER02 - MINOR SUTURING", "ER03 - WOUND DRESSING"}));
        // The inactive item is not listed.
        QCOMPARE(clinical::otherDepartmentExams(c, QStringLiteral("MS")).size(), 1);
        // An unknown department lists no exams.
        QVERIFY(clinical::otherDepartmentExams(c, QStringLiteral("ZZ")).isEmpty());
        clinical::ExamPricing cash;
        // The cash rate for ER02 is 800.00; an unknown item gives an empty string.
        QCOMPARE(clinical::otherDepartmentAmount(c, cash, QStringLiteral("ER"), QStringLiteral("ER02")), QStringLiteral("800.00"));
        QCOMPARE(clinical::otherDepartmentAmount(c, cash, QStringLiteral("ER"), QStringLiteral("NOPE")), QString());
        clinical::ExamPricing veteran;
        veteran.veteran = true;
        veteran.accountNum = QStringLiteral("VA001");
        // A veteran with an account number gets ER02 at 0.00.
        QCOMPARE(clinical::otherDepartmentAmount(c, veteran, QStringLiteral("ER"), QStringLiteral("ER02")), QStringLiteral("0.00"));
    }

    // A clerk orders an emergency-room item from the list in the clinical window and sends it:
    // the order carries the item ticked, its room-class rate and the list's name, and the request
    // is saved pending.
    void otherDepartmentExamOrderedAndSent()
    {
        // No fixed clock here: the visit query below compares against the server's current date.
        TestDatabase db(TestDatabase::Demo);
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        db::Connection &c = db.connection();
        // The built-in ward-orders component handles the sending; the scope guard uninstalls it
        // even if a check fails.
        components::installed().WardOrdersComponent = std::make_shared<components::BuiltinWardOrders>(&c);
        const auto release = qScopeGuard([] { components::installed().WardOrdersComponent.reset(); });
        testsupport::ScriptedMessages messages;
        // These rights are granted in the session so the clinical window allows ordering and
        // sending.
        core::session().rights.granted = {QStringLiteral("ClinicalProcedures"), QStringLiteral("SendRequest"),
                                          QStringLiteral("NursesActivityRequest")};
        // Today's open visits: no OPD status, no ER number and not yet billed.
        db::Recordset open = c.openRecordset(QStringLiteral(
            "SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE AdmDate >= convert(varchar(10), getdate(), 101) "
            "AND isnull(OPDStatus, '') = '' AND isnull(ERNum, '') = '' AND BillingDate IS NULL ORDER BY IDNum"));
        // moveNext moves from the first open visit to the second.
        open.moveNext();   // the second open visit of today
        const QString idNum = open.field(0).toString(), hospNum = open.field(1).toString();
        clinical::frmFinal w(c);
        QVERIFY(w.setVisit(hospNum, idNum));
        w.loadPatientInformation();
        // The ER list opens with its three exams, its title taken from the department.
        clinical::frmOtherDepartment *list = w.openOtherDepartment(QStringLiteral("ER"), false);
        QVERIFY(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("ER DEPARTMENT"));
        QCOMPARE(list->list()->count(), 3);
        bool dialogSeen = false;
        // Ticking opens the remarks dialog modally. A zero-time shot runs inside that dialog's
        // event loop, enters a reason and confirms it, so toggle() can return.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<clinical::frmRemarks *>(QApplication::activeModalWidget())) {
                dialogSeen = true;
                dialog->procedureReasonBox()->setText(QStringLiteral("LACERATION"));
                dialog->enter();
            }
        });
        // Row 1 is ER02; after the remark it is ordered at its 800.00 rate under the list name
        // "listOtherRev".
        list->toggle(1);
        QVERIFY(dialogSeen);
        QCOMPARE(w.orders().size(), 1);
        QCOMPARE(w.orders().first().exam.code, QStringLiteral("ER02"));
        QCOMPARE(w.orders().first().amount, QStringLiteral("800.00"));
        QCOMPARE(w.orders().first().list, QStringLiteral("listOtherRev"));
        QCOMPARE(list->list()->item(1)->checkState(), Qt::Checked);
        // Opened again, the list shows what is ordered; unticking takes it out, ticking orders again.
        list = w.openOtherDepartment(QStringLiteral("ER"), false);
        QCOMPARE(list->list()->item(1)->checkState(), Qt::Checked);
        // Unticking removes the order without asking for a remark.
        list->toggle(1);
        QVERIFY(w.orders().isEmpty());
        // The remarks dialog is confirmed again, this time without typing a reason.
        QTimer::singleShot(0, [&] {
            if (auto *dialog = qobject_cast<clinical::frmRemarks *>(QApplication::activeModalWidget()))
                dialog->enter();
        });
        list->toggle(2);
        QCOMPARE(w.orders().size(), 1);
        QCOMPARE(w.orders().first().exam.code, QStringLiteral("ER03"));

        reports::ReportRunner::instance().setReportsFolder(testsupport::reportFiles());
        reports::ReportRunner::instance().setConnection(&c);
        const auto releaseRunner = qScopeGuard([] { reports::ReportRunner::instance().setConnection(nullptr); });
        // Sending opens a modal report viewer. This timer closes it every 20 ms so sendRequests
        // can return.
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *viewer = qobject_cast<reports::frmReportViewer *>(QApplication::activeModalWidget()))
                viewer->close();
        });
        closer.start();
        // The earlier messages are cleared, so only those from sending are checked.
        messages.clear();
        QVERIFY(w.sendRequests(QStringLiteral("0"), QStringLiteral("DR. O'BRIEN")));
        closer.stop();
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(QLatin1Char('\n'))));
        bool pending = false;
        // The request is saved pending for ER03 under the ER department.
        for (const clinical::PendingRequest &r : clinical::pendingRequests(c, idNum))
            pending = pending || (r.code == QLatin1String("ER03") && r.department == QLatin1String("ER"));
        QVERIFY(pending);
    }

    // The exam ordered is the one whose line was ticked, also after a refused tick and in any
    // order; unticking takes that exam out.
    void theLineTickedIsTheExamOrdered_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("ordered");
        // Rows 0 and 2 are ticked in turn, ordering ER01 and then ER03.
        QTest::newRow("in order") << QList<int>{0, 2} << QStringList{"ER01", "ER03"};
        // The click on row 1 (ER02) is refused; rows 2 and 0 still order their own exams, in click
        // order.
        QTest::newRow("after a refusal") << QList<int>{1, 2, 0} << QStringList{"ER03", "ER01"};
        // Row 2 is ticked, row 0 ticked, then row 2 unticked, leaving only ER01.
        QTest::newRow("untick") << QList<int>{2, 0, 2} << QStringList{"ER01"};
    }

    void theLineTickedIsTheExamOrdered()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, ordered);
        // The exams are built in memory, so the window is tested without a database.
        const QList<clinical::CatalogueEntry> exams{
            {QStringLiteral("ER01 - EMERGENCY ROOM FEE"), QStringLiteral("ER"), {}, QStringLiteral("ER01"), QStringLiteral("EMERGENCY ROOM FEE")},
            {QStringLiteral("ER02 - MINOR SUTURING"), QStringLiteral("ER"), {}, QStringLiteral("ER02"), QStringLiteral("MINOR SUTURING")},
            {QStringLiteral("ER03 - WOUND DRESSING"), QStringLiteral("ER"), {}, QStringLiteral("ER03"), QStringLiteral("WOUND DRESSING")}};
        QStringList orders;
        // ER02 is pending: its tick is refused.
        clinical::frmOtherDepartment w(
            QStringLiteral("Emergency"), exams,
            [&](const clinical::CatalogueEntry &e) {
                if (e.code == QLatin1String("ER02"))
                    return false;
                orders << e.code;
                return true;
            },
            [&](const clinical::CatalogueEntry &e) { orders.removeAll(e.code); });
        // The title passed in is upper-cased and given " DEPARTMENT".
        QCOMPARE(w.windowTitle(), QStringLiteral("EMERGENCY DEPARTMENT"));
        for (int row : clicks)
            w.toggle(row);
        grab(w, QStringLiteral("other-department"));
        QCOMPARE(orders, ordered);
        // The lines stay where they were; the refused one is unticked in place.
        QCOMPARE(w.list()->item(1)->text(), QStringLiteral("ER02 - MINOR SUTURING"));
        QCOMPARE(w.list()->item(1)->checkState(), Qt::Unchecked);
        // A line is ticked exactly when its exam is in the expected orders.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(w.list()->item(i)->checkState() == Qt::Checked, ordered.contains(exams.at(i).code));
    }
};

int main(int argc, char *argv[])
{
    // When started as a child station, runChildStation runs childRun and its exit code is
    // returned; otherwise it gives nothing and the tests run.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childRun))
        return *child;
    // The widget tests need a QApplication, which is created only in the test process.
    QApplication app(argc, argv);
    TestPackages test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_packages.moc"
