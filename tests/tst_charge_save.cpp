// Saving and cancelling charges: what a slip writes to each table, the checks that refuse a save
// before anything is written, rollback on failure, discounts, card points, and cancellations.
//
// The kill and load tests run this program again as a child ("--child <mode> <folder> …").

#include "charges/ChargeSave.h"
#include "charges/ChargeSlip.h"
#include "reports/ReportRunner.h"
#include "core/Audit.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "support/ChildStations.h"
#include "support/ReportFiles.h"
#include "support/MixedCharge.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QTextStream>

using charges::ChargedItem;
using charges::ChargeRefused;
using charges::ChargeSaveRequest;
using db::Money;
using testsupport::ChargeMix;
using testsupport::TestDatabase;

namespace {

// Every TestDatabase in this file is built with this clock, and eachDepartmentWritesItsTables
// compares the saved TransDate with it, so a save has to stamp the database's time and not the
// test machine's.
const QDateTime kNow(QDate(2026, 3, 11), QTime(10, 15));

// Picks the visit at position offset in IDNum order and returns it as (IDNum, HospNum). Saving
// child stations pass their index so that each charges a visit of its own. If offset runs past the
// last visit, the loop stops at eof rather than reading further.
QPair<QString, QString> someVisit(db::Connection &c, int offset = 0)
{
    // Sorting by IDNum makes a given offset name the same visit on every connection, including
    // those opened by the child processes.
    db::Recordset rs = c.openRecordset(QStringLiteral("SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
    for (int i = 0; i < offset && !rs.eof(); ++i)
        rs.moveNext();
    return {rs.field(0).toString(), rs.field(1).toString()};
}

// Reads the first column of the first row. The value goes through toInt before it is widened,
// which is enough for the counts and the slip counter read here.
qlonglong scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return c.openRecordset(sql, params).field(0).toInt();
}

// Money counterpart of scalar, used for sums, single amounts and on-hand quantities.
Money money(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return c.openRecordset(sql, params).field(0).toMoney();
}

// Row counts per slip in the three tables a save can write: billing lines, stock-card lines and
// department requests.
qlonglong billingRows(db::Connection &c, const QString &refNum)
{
    return scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut WHERE RefNum = ?"), {refNum});
}
qlonglong stockRows(db::Connection &c, const QString &refNum)
{
    return scalar(c, QStringLiteral("SELECT count(*) FROM Inventory..tbInvStockcard WHERE RefNum = ?"), {refNum});
}
qlonglong requestRows(db::Connection &c, const QString &refNum)
{
    return scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbOPDDeptRequest WHERE RefNum = ?"), {refNum});
}
// The slip's net: debits less credits, a cancellation being a negative debit.
Money slipNet(db::Connection &c, const QString &refNum)
{
    // Billing credits are always subtracted whatever sign they are stored with, while debits are
    // added as stored, so a negative cancellation debit lowers the net. Stock-card amounts are
    // added as stored. isnull turns an empty table into 0, so a slip with rows in only one table
    // still sums. For example, a 500 debit and a 50 credit give 450, and a later −500 cancellation
    // gives −50.
    return money(c, QStringLiteral("SELECT isnull(sum(CASE WHEN DRCR = 'C' THEN -abs(Amount) ELSE Amount END), 0) "
                                   "FROM Billing..tbBillOPDailyOut WHERE RefNum = ?"),
                 {refNum})
        + money(c, QStringLiteral("SELECT isnull(sum(Amount), 0) FROM Inventory..tbInvStockcard WHERE RefNum = ?"), {refNum});
}

// Turns a department code into a mix with exactly one line of that department. An unknown code
// leaves every count at zero. eachDepartmentWritesItsTables checks for one line, so that case
// would fail there. The last argument is false here; the discount tests pass true to get a
// discounted slip.
ChargeSaveRequest oneLine(db::Connection &c, const QPair<QString, QString> &visit, const char *dept)
{
    ChargeMix mix{0, 0, 0, 0, 0, 0, 0};
    const QString d = QString::fromLatin1(dept);
    if (d == QLatin1String("LB")) mix.lab = 1;
    else if (d == QLatin1String("XR")) mix.xray = 1;
    else if (d == QLatin1String("PA")) mix.pulmonary = 1;
    else if (d == QLatin1String("EY")) mix.endoscopy = 1;
    else if (d == QLatin1String("HS")) mix.heart = 1;
    else if (d == QLatin1String("PH")) mix.medicines = 1;
    else if (d == QLatin1String("CS")) mix.supplies = 1;
    return testsupport::mixedCharge(c, visit.second, visit.first, mix, false);
}

// Rebuilds the ChargedItem that cancelCharge needs from what was saved. It takes the first debit
// billing row of the revenue, so the slip's discount credit line is never picked. Medicines and
// supplies have no billing row, so the query falls back to the first stock-card row and also takes
// its LocationID. Columns 0–4 are in the same order in both queries, so the shared reads below
// work for either table.
ChargedItem itemOf(db::Connection &c, const QString &refNum, const QString &revenueId)
{
    ChargedItem item;
    db::Recordset rs = c.openRecordset(QStringLiteral("SELECT TOP 1 HospNum, IDNum, ItemID, Quantity, Amount FROM Billing..tbBillOPDailyOut "
                                                      "WHERE RefNum = ? AND RevenueID = ? AND DRCR = 'D' ORDER BY LineID"),
                                       {refNum, revenueId});
    // An empty billing result means a stock-only department. The stock-card query adds column 5
    // for the location.
    if (rs.isEmpty()) {
        rs = c.openRecordset(QStringLiteral("SELECT TOP 1 HospNum, IDNum, ItemID, Quantity, Amount, LocationID FROM Inventory..tbInvStockcard "
                                            "WHERE RefNum = ? AND RevenueID = ? ORDER BY SequenceNumber"),
                             {refNum, revenueId});
        item.locationId = rs.field(5).toString();
    }
    item.hospNum = rs.field(0).toString();
    item.idNum = rs.field(1).toString();
    item.itemId = rs.field(2).toString();
    item.quantity = rs.field(3).toMoney();
    item.amount = rs.field(4).toMoney();
    item.refNum = refNum;
    item.revenueId = revenueId;
    return item;
}

// Counts audit rows by their action text. The tests check "Charge saved" and "Charge cancelled" to
// prove that each save or cancel is audited exactly once.
int auditCount(db::Connection &c, const QString &action)
{
    return int(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = ?"), {action}));
}

// ---- Child stations -------------------------------------------------------------------------

int childSaves(const QString &mode, const QString &folder, int index, int count)
{
    // Each child process opens its own connection to the embedded database in the folder its
    // parent created, so its writes compete with those of other processes.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // Rows are stamped with this code, and the parent tests find a child's slips with UserID LIKE
    // 'CHILD%'. It must be set before the first save.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    QTextStream out(stdout);
    // Cancel mode: every station cancels the lab item of the newest slip (highest LineID). In
    // twoStationsCancelOneItemOnce that is the single slip the parent saved.
    if (mode == QLatin1String("cancel")) {
        // Every station cancels the same item of the first slip.
        const QString refNum = c->openRecordset(QStringLiteral("SELECT TOP 1 RefNum FROM Billing..tbBillOPDailyOut ORDER BY LineID DESC"))
                                   .field(0)
                                   .toString();
        const ChargedItem item = itemOf(*c, refNum, QStringLiteral("LB"));
        // Printed once setup is done and before the first save or cancel, so the parent can tell
        // preparation apart from the work itself.
        out << "ready" << Qt::endl;
        for (int n = 0; n < count; ++n) {
            // Losing the race to another station, or a repeat of this station's own cancel, is
            // refused with the "already cancelled" message, which is expected. Any other refusal
            // is rethrown so that the station exits with a failure.
            try {
                charges::cancelCharge(*c, item);
            } catch (const ChargeRefused &e) {
                if (e.message() != QLatin1String("You have already Cancelled this item!"))
                    throw std::runtime_error(e.message().toStdString());
            }
        }
        return 0;
    }
    // "save": 20-line slips on a visit of this station's own; "points": one-line slips for one card.
    const auto visit = someVisit(*c, mode == QLatin1String("points") ? 0 : index);
    const ChargeSaveRequest request = mode == QLatin1String("points")
        ? testsupport::mixedCharge(*c, visit.second, visit.first, ChargeMix{1, 0, 0, 0, 0, 0, 0}, false, QStringLiteral("CARD-1"))
        : testsupport::mixedCharge(*c, visit.second, visit.first);
    out << "ready" << Qt::endl;
    // A count of zero or less keeps saving until the process is stopped, which is how a station
    // can be killed part-way through a save.
    for (int n = 0; count <= 0 || n < count; ++n)
        out << charges::saveCharges(*c, request).refNum << Qt::endl;
    return 0;
}

} // namespace

// Each test builds a fresh demo TestDatabase at kNow. The shared state between tests is the
// session, the hospital settings and the report runner, and init resets only the first two.
class TestChargeSave : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test. clientMayLeaveTheDoctorEmpty sets a client name that changes the
    // doctor check, and tests that save as ADMIN expect that code, so both are reset here.
    void init()
    {
        core::session().EmployeeCode = QStringLiteral("ADMIN");
        core::hospitalSettings().ClientName = QString();
    }

    // ---- What a slip writes ----------------------------------------------------------------
    void eachDepartmentWritesItsTables_data()
    {
        // Expected row counts per department for a one-line slip: each exam department writes one
        // billing line and one request, and medicines and supplies write a single stock-card line.
        QTest::addColumn<QString>("dept");
        QTest::addColumn<int>("billing");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("stock");
        QTest::newRow("laboratory") << "LB" << 1 << 1 << 0;
        QTest::newRow("x-ray posts its own billing line") << "XR" << 1 << 1 << 0;
        QTest::newRow("pulmonary") << "PA" << 1 << 1 << 0;
        QTest::newRow("endoscopy") << "EY" << 1 << 1 << 0;
        QTest::newRow("heart station") << "HS" << 1 << 1 << 0;
        QTest::newRow("medicine: stock card only") << "PH" << 0 << 0 << 1;
        QTest::newRow("supply: stock card only") << "CS" << 0 << 0 << 1;
    }

    void eachDepartmentWritesItsTables()
    {
        QFETCH(QString, dept);
        QFETCH(int, billing);
        QFETCH(int, requests);
        QFETCH(int, stock);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // oneLine takes a C string, so the fetched code is converted back to Latin-1.
        const ChargeSaveRequest request = oneLine(c, visit, dept.toLatin1().constData());
        QCOMPARE(request.lines.size(), 1);
        const charges::ChargeSaveResult saved = charges::saveCharges(c, request);
        QCOMPARE(billingRows(c, saved.refNum), billing);
        QCOMPARE(requestRows(c, saved.refNum), requests);
        QCOMPARE(stockRows(c, saved.refNum), stock);
        // Whatever tables the line went to, the amounts saved must net to the priced total.
        QCOMPARE(slipNet(c, saved.refNum), request.priced.totals.total);
        // Stamped with the server clock, on the visit.
        const QString table = stock ? QStringLiteral("Inventory..tbInvStockcard") : QStringLiteral("Billing..tbBillOPDailyOut");
        db::Recordset row = c.openRecordset(QStringLiteral("SELECT TransDate, IDNum, HospNum FROM %1 WHERE RefNum = ?").arg(table), {saved.refNum});
        QCOMPARE(row.field(0).toDateTime(), kNow);
        QCOMPARE(row.field(1).toString(), visit.first);
        QCOMPARE(row.field(2).toString(), visit.second);
        // One audit row for the whole slip, not one per line.
        QCOMPARE(auditCount(c, QStringLiteral("Charge saved")), 1);
    }

    void laboratorySpecimensAreBarcodedWhenTheHospitalAsks_data()
    {
        // The barcode is expected only when the setting is on. A section prefix, when one is
        // configured, is put in front of it.
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("setting off") << false << "";
        QTest::newRow("section with a prefix") << true << "HE";
        QTest::newRow("section without one") << true << "";
    }

    void laboratorySpecimensAreBarcodedWhenTheHospitalAsks()
    {
        QFETCH(bool, on);
        QFETCH(QString, prefix);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // hospitalSettings is global and init does not reset this flag, so the test switches it
        // off again right after the save.
        core::hospitalSettings().IsAllowOPDShowLabSpecimen = on;
        ChargeSaveRequest request = oneLine(c, someVisit(c), "LB");
        request.lines[0].specimenId = QStringLiteral("BLD");
        request.lines[0].markUp.labSection = QStringLiteral("H");
        // The prefix row for section H is inserted only in the prefixed case. Without it the
        // barcode must carry no prefix.
        if (!prefix.isEmpty())
            c.execute(QStringLiteral("INSERT INTO Station..tbOPDLabBarcodePrefix (LabSectionID, BarcodeID) VALUES ('H', ?)"), {prefix});
        const QString refNum = charges::saveCharges(c, request).refNum;
        core::hospitalSettings().IsAllowOPDShowLabSpecimen = false;
        // Expected barcode is prefix, then slip number, then specimen: "HE" + "C123V" + "BLD"
        // gives "HEC123VBLD", and without a prefix it is "C123VBLD".
        const QString barcode = prefix + refNum + QStringLiteral("BLD");
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbOPDLabBarcode WHERE RefNum = ? AND Barcode = ?"), {refNum, barcode}),
                 on ? 1 : 0);
        // The department request carries the same barcode. isnull maps a missing one to an empty
        // string so that the setting-off case compares equal to QString().
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT isnull(Barcode, '') FROM Station..tbOPDDeptRequest WHERE RefNum = ?"), {refNum})
                     .field(0).toString(),
                 on ? barcode : QString());
    }

    void slipNumberIsTheCounterBeforeItsIncrement()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Sets the counter to 123. The first save must take 123 as its number and leave 124, so
        // the number is read before the counter is raised.
        c.execute(QStringLiteral("UPDATE Patient_Data..tbOPDChargeSlip SET ChargeSlip = 123"));
        const auto visit = someVisit(c);
        QCOMPARE(charges::saveCharges(c, oneLine(c, visit, "LB")).refNum, QStringLiteral("C123V"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT ChargeSlip FROM Patient_Data..tbOPDChargeSlip")), 124);
        QCOMPARE(charges::saveCharges(c, oneLine(c, visit, "LB")).refNum, QStringLiteral("C124V"));
    }

    void mixedSlipWritesEveryRowOnce()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        const ChargeSaveRequest request = testsupport::mixedCharge(c, visit.second, visit.first);
        // The default mix has 20 lines. The counts below follow from that mix.
        QCOMPARE(request.lines.size(), 20);
        const charges::ChargeSaveResult saved = charges::saveCharges(c, request);
        QCOMPARE(saved.lines, 20);
        // 11 exams and the discount credit line; 9 stock lines; 11 requests; a detail per line.
        QCOMPARE(billingRows(c, saved.refNum), 12);
        QCOMPARE(stockRows(c, saved.refNum), 9);
        QCOMPARE(requestRows(c, saved.refNum), 11);
        // Every line gets a discount detail row, stock lines included, so there are 20 even though
        // only 12 billing rows exist.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDDiscountDetails WHERE RefNum = ?"), {saved.refNum}), 20);
        // Debits carry the gross, one credit the discount: the slip nets gross − discount.
        QCOMPARE(money(c, QStringLiteral("SELECT Amount FROM Billing..tbBillOPDailyOut WHERE RefNum = ? AND DRCR = 'C'"), {saved.refNum}),
                 request.priced.totals.discount);
        QCOMPARE(slipNet(c, saved.refNum), request.priced.totals.gross - request.priced.totals.discount);
        QCOMPARE(saved.total, request.priced.totals.total);
        // The credit line written above is what marks the slip as discounted.
        QVERIFY(charges::slipDiscounted(c, saved.refNum, visit.first));
        // The pulmonary and endoscopy requests carry their unit's numbers.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Station..tbOPDDeptRequest WHERE RefNum = ? AND RevenueID IN ('PA', 'EY') "
                                          "AND RequestNum <> ''"),
                        {saved.refNum}),
                 2);
        // The remarks are stored as typed.
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT Remarks FROM Patient_Data..tbOPDChargeRemarks WHERE RefNum = ?"), {saved.refNum})
                     .field(0)
                     .toString(),
                 QStringLiteral("PATIENT'S OWN REQUEST"));
        // The audit rows must still form an unbroken chain after a save.
        const db::AuditVerification chain = db::verifyAuditTrail(c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }

    void stockIssueLowersOnHandAndCancelRestoresIt()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        ChargeSaveRequest request = oneLine(c, visit, "PH");
        // Three units are issued, so on hand must drop by exactly 3.
        request.lines[0].quantity = Money::fromInt(3);
        // priced is computed from lines, so it has to be rebuilt after any line change. Otherwise
        // the save would carry amounts for the old quantity.
        request.priced = charges::priceGrid(request.lines, charges::PricingContext{}, request.discount);
        const QString item = request.lines[0].itemId;
        // On hand is read at location '20', the location whose figure this test expects the issue
        // to lower.
        const QString onHand = QStringLiteral("SELECT OnHand FROM Inventory..tbinvent WHERE ItemID = ? AND LocationID = '20'");
        const Money before = money(c, onHand, {item});
        const QString refNum = charges::saveCharges(c, request).refNum;
        QCOMPARE(money(c, onHand, {item}), before - Money::fromInt(3));
        charges::cancelCharge(c, itemOf(c, refNum, QStringLiteral("PH")));
        QCOMPARE(money(c, onHand, {item}), before);
        // The stock-card reversal nets the slip to zero as well as restoring on hand.
        QCOMPARE(slipNet(c, refNum), Money());
    }

    // ---- Refusals: nothing written ---------------------------------------------------------
    void refusedSaveWritesNothing_data()
    {
        // Each fault is matched with the exact message the refusal must carry. Both a doctor that
        // is not on file and the "0" placeholder are refused with the same text.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank charge") << "blank" << "Can't Save a Blank Charge!! Enter a Charge first.....";
        QTest::newRow("zero amount on a middle line") << "zero" << "Can't Save Zero/Blank Amount...";
        QTest::newRow("doctor not on file") << "doctor" << "Please enter patient's requesting doctor";
        QTest::newRow("no doctor") << "nodoctor" << "Please enter patient's requesting doctor";
        QTest::newRow("approval number blank") << "approval" << "Please enter Approval Number and click ok for verification.";
    }

    void refusedSaveWritesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        ChargeSaveRequest request = testsupport::mixedCharge(c, visit.second, visit.first);
        if (fault == QLatin1String("blank")) request.lines.clear();
        // A middle line (index 7) is zeroed so the check must look at every line, not just the
        // first or last.
        if (fault == QLatin1String("zero")) request.lines[7].basePrice = Money();
        if (fault == QLatin1String("doctor")) request.doctorId = QStringLiteral("NO-SUCH");
        if (fault == QLatin1String("nodoctor")) request.doctorId = QStringLiteral("0");
        if (fault == QLatin1String("approval")) request.approvalNum = QStringLiteral("  ");
        // Repriced so that the faulty lines reach the totals the save validates.
        request.priced = charges::priceGrid(request.lines, charges::PricingContext{}, request.discount);
        // The counter and billing row count are taken beforehand, so the checks after the refusal
        // can prove that no slip number was used and no line was written.
        const qlonglong counter = scalar(c, QStringLiteral("SELECT ChargeSlip FROM Patient_Data..tbOPDChargeSlip"));
        const qlonglong lines = scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut"));
        try {
            charges::saveCharges(c, request);
            QFAIL("the save was not refused");
        } catch (const ChargeRefused &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(scalar(c, QStringLiteral("SELECT ChargeSlip FROM Patient_Data..tbOPDChargeSlip")), counter);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut")), lines);
        QCOMPARE(auditCount(c, QStringLiteral("Charge saved")), 0);
    }

    void clientMayLeaveTheDoctorEmpty()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // With this client name a save without a doctor succeeds. init clears the name so
        // refusedSaveWritesNothing still sees the refusal.
        core::hospitalSettings().ClientName = QStringLiteral("SOBRIX");
        ChargeSaveRequest request = oneLine(c, someVisit(c), "LB");
        request.doctorId.clear();
        QVERIFY(!charges::saveCharges(c, request).refNum.isEmpty());
    }

    // A line the server refuses half-way through the slip: every row written before it goes, the
    // counter and the audit trail are as they were, and the same request saved again (once the
    // fault is mended) writes each line once.
    void failureHalfWayRollsBackAndRetryWritesOnce()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        ChargeSaveRequest request = testsupport::mixedCharge(c, visit.second, visit.first);
        const QString item = request.lines[10].itemId;   // the heart-station exam, after 10 written lines
        request.lines[10].itemId.clear();                 // its request is refused by the server
        request.priced = charges::priceGrid(request.lines, charges::PricingContext{}, request.discount);
        const qlonglong counter = scalar(c, QStringLiteral("SELECT ChargeSlip FROM Patient_Data..tbOPDChargeSlip"));
        // Every table a slip writes to. Each is counted before and after to show the failed
        // attempt left nothing behind in any of them.
        const char *const tables[] = {"Billing..tbBillOPDailyOut", "Inventory..tbInvStockcard", "Station..tbOPDDeptRequest",
                                      "Patient_Data..tbOPDDiscountDetails", "Patient_Data..tbOPDChargeRemarks"};
        QList<qlonglong> before;
        for (const char *table : tables)
            before << scalar(c, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
        // The server's refusal comes back as a DbError, and no transaction may remain open
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(db::DbError, charges::saveCharges(c, request));
        QVERIFY(!c.inTransaction());
        // The counter is unchanged, so the failed slip did not use up a number.
        QCOMPARE(scalar(c, QStringLiteral("SELECT ChargeSlip FROM Patient_Data..tbOPDChargeSlip")), counter);
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(tables[i]))), before.at(i));
        QCOMPARE(auditCount(c, QStringLiteral("Charge saved")), 0);
        // Restoring the item and saving the same request again must write each line exactly once.
        request.lines[10].itemId = item;
        const QString refNum = charges::saveCharges(c, request).refNum;
        QCOMPARE(billingRows(c, refNum), 12);
        QCOMPARE(stockRows(c, refNum), 9);
        // The table grew by exactly 12 in total, so no row from the failed attempt survived
        // alongside the retry.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut")), before.at(0) + 12);
    }

    void approvalNumberAndRemarksAreStoredVerbatim()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        ChargeSaveRequest request = oneLine(c, visit, "LB");
        // The approval number and the remarks contain quotes and SQL-like text. Both must come
        // back exactly as written, which requires them to be passed as values.
        request.approvalNum = QStringLiteral("LOA-1'; DROP TABLE x --");
        request.remarks = QStringLiteral("O'BRIEN'S \"URGENT\" 100%");
        const QString refNum = charges::saveCharges(c, request).refNum;
        // The approval number is stored on the visit, not on the slip. approvalNum is dereferenced
        // here because it is held in an optional-like wrapper.
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT HMOApprovalNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {visit.first})
                     .field(0)
                     .toString(),
                 *request.approvalNum);
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT Remarks FROM Patient_Data..tbOPDChargeRemarks WHERE RefNum = ?"), {refNum})
                     .field(0)
                     .toString(),
                 request.remarks);
    }

    // ---- Card points -----------------------------------------------------------------------
    void cardPointsCarryTheRemainder()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // At 100 per point, 250 earns 2 points with 50 left over. The second slip's 60 brings the
        // remainder to 110, so one more point is earned and 10 stays: 3 points and 10 odd.
        c.execute(QStringLiteral("UPDATE Billing..tbCardSettings SET PointsValue = 100"));
        const auto visit = someVisit(c);
        ChargeSaveRequest request = oneLine(c, visit, "LB");
        request.cardNumber = QStringLiteral("CARD-9");
        // A card line only earns points because cardNumber is also set.
        // noCardPresentedEarnsNothing covers the case without a card.
        request.lines[0].patientCard = true;
        request.lines[0].basePrice = Money::fromInt(250);
        request.priced = charges::priceGrid(request.lines, charges::PricingContext{}, request.discount);
        charges::saveCharges(c, request);
        const QString header = QStringLiteral("SELECT Points, OddPoints FROM Billing..tbCardHeader WHERE CardNumber = 'CARD-9'");
        QCOMPARE(c.openRecordset(header).field(0).toMoney(), Money::fromInt(2));
        QCOMPARE(c.openRecordset(header).field(1).toMoney(), Money::fromInt(50));
        request.lines[0].basePrice = Money::fromInt(60);
        request.priced = charges::priceGrid(request.lines, charges::PricingContext{}, request.discount);
        const QString refNum = charges::saveCharges(c, request).refNum;
        QCOMPARE(c.openRecordset(header).field(0).toMoney(), Money::fromInt(3));
        QCOMPARE(c.openRecordset(header).field(1).toMoney(), Money::fromInt(10));
        // Cancelling the second slip's exam takes its point back, once.
        charges::cancelCharge(c, itemOf(c, refNum, QStringLiteral("LB")));
        QCOMPARE(c.openRecordset(header).field(0).toMoney(), Money::fromInt(2));
    }

    void noCardPresentedEarnsNothing()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        ChargeSaveRequest request = oneLine(c, someVisit(c), "LB");
        // The line is card-eligible but no card number is given, so no card transaction may be
        // written.
        request.lines[0].patientCard = true;
        charges::saveCharges(c, request);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbCardTransaction")), 0);
    }

    // ---- Cancelling ------------------------------------------------------------------------
    void cancelAddsOneNegativeRowAndRefusesASecond()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Two lab lines, so after the first is cancelled the slip still has a positive line.
        const ChargeSaveRequest request = testsupport::mixedCharge(c, visit.second, visit.first, ChargeMix{2, 0, 0, 0, 0, 0, 0}, false);
        const QString refNum = charges::saveCharges(c, request).refNum;
        const ChargedItem item = itemOf(c, refNum, QStringLiteral("LB"));
        // An empty refusal means the item may be cancelled.
        QCOMPARE(charges::cancelRefusal(c, item), QString());
        charges::cancelCharge(c, item);
        // The original row stays; a negative row nets it.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut WHERE RefNum = ? AND ItemID = ? AND Amount < 0"),
                        {refNum, item.itemId}),
                 1);
        // Only the cancelled line's amount is taken off the slip's net.
        QCOMPARE(slipNet(c, refNum), request.priced.totals.total - item.amount);
        // The same check now refuses, and cancelCharge must refuse with the identical text, so a
        // caller can rely on either one.
        QCOMPARE(charges::cancelRefusal(c, item), QStringLiteral("You have already Cancelled this item!"));
        try {
            charges::cancelCharge(c, item);
            QFAIL("a second cancel went through");
        } catch (const ChargeRefused &e) {
            QCOMPARE(e.message(), QStringLiteral("You have already Cancelled this item!"));
        }
        QCOMPARE(auditCount(c, QStringLiteral("Charge cancelled")), 1);
        // The reversal procedure itself reverses nothing twice.
        const db::Recordset again = c.callProcedure(QStringLiteral("STATION..Clinora_UpdateCharging"),
                                                    {item.hospNum, item.idNum, item.itemId, item.amount.toString(2), QStringLiteral("1"),
                                                     QString(), item.revenueId, QStringLiteral("ADMIN"), QStringLiteral("O"),
                                                     QStringLiteral("C"), QStringLiteral("ER/OPD"), refNum, QString(), QString()});
        QCOMPARE(again.field(0).toInt(), 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut WHERE RefNum = ? AND ItemID = ? AND Amount < 0"),
                        {refNum, item.itemId}),
                 1);
        // The visit's list shows both rows and sums to the net.
        db::Recordset all = c.callProcedure(QStringLiteral("STATION..Opd_List_AllCharges"), {visit.second, visit.first, QStringLiteral("OPD")});
        Money sum;
        int rows = 0;
        for (; !all.eof(); all.moveNext()) {
            if (all.field(5).toString() != refNum)
                continue;
            sum += all.field(4).toMoney();
            ++rows;
        }
        QCOMPARE(rows, 3);
        QCOMPARE(sum, slipNet(c, refNum));
    }

    void examWithResultIsNotCancelled_data()
    {
        // Statuses Y and W both block a cancel with the same message. An empty status lets the
        // cancel go through.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("resulted") << "Y" << "You can't cancel exam with result.";
        QTest::newRow("result being written") << "W" << "You can't cancel exam with result.";
        QTest::newRow("pending") << "" << "";
    }

    void examWithResultIsNotCancelled()
    {
        QFETCH(QString, status);
        QFETCH(QString, message);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString refNum = charges::saveCharges(c, oneLine(c, someVisit(c), "XR")).refNum;
        // Sets the status the refusal check reads on the department request.
        c.execute(QStringLiteral("UPDATE Station..tbOPDDeptRequest SET RequestStatus = ? WHERE RefNum = ?"), {status, refNum});
        const ChargedItem item = itemOf(c, refNum, QStringLiteral("XR"));
        QCOMPARE(charges::cancelRefusal(c, item), message);
        if (message.isEmpty()) {
            charges::cancelCharge(c, item);
            QCOMPARE(slipNet(c, refNum), Money());
        } else {
            QVERIFY_THROWS_EXCEPTION(ChargeRefused, charges::cancelCharge(c, item));
            // A refused cancel leaves the slip at its single line's amount.
            QCOMPARE(slipNet(c, refNum), item.amount);
        }
    }

    void cancelOnADiscountedSlipGivesItsDiscountBack()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Three discounted lab lines.
        const ChargeSaveRequest request = testsupport::mixedCharge(c, visit.second, visit.first, ChargeMix{3, 0, 0, 0, 0, 0, 0}, true);
        const QString refNum = charges::saveCharges(c, request).refNum;
        const ChargedItem item = itemOf(c, refNum, QStringLiteral("LB"));
        charges::cancelCharge(c, item);
        // What is left is the other two lines, each less its own discount.
        const Money left = request.priced.lines[1].amount + request.priced.lines[2].amount;
        QCOMPARE(slipNet(c, refNum), left);
        // A cancellation is not a discount line: a slip without a discount stays undiscounted.
        const QString plain = charges::saveCharges(c, testsupport::mixedCharge(c, visit.second, visit.first, ChargeMix{2, 0, 0, 0, 0, 0, 0}, false)).refNum;
        // Cancelling on an undiscounted slip must not make slipDiscounted true, since a
        // cancellation is also a negative row.
        charges::cancelCharge(c, itemOf(c, plain, QStringLiteral("LB")));
        QVERIFY(!charges::slipDiscounted(c, plain, visit.first));
    }

    // ---- The slip ---------------------------------------------------------------------------
    void slipLayoutFollowsReprintAndDiscount_data()
    {
        // The flag is "Y" only for a new discounted slip. A reprint of a discounted slip keeps the
        // discount layout but passes "N", and a plain reprint has its own layout.
        QTest::addColumn<bool>("discountedSlip");
        QTest::addColumn<bool>("reprint");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("file");
        QTest::newRow("new slip") << false << false << "N" << "ChargeSlipNew.RPT";
        QTest::newRow("new discounted slip") << true << false << "Y" << "ChargeSlipNewDiscount.RPT";
        QTest::newRow("reprint") << false << true << "N" << "ChargeSlipNew_Reprint.RPT";
        QTest::newRow("reprint of a discounted slip") << true << true << "N" << "ChargeSlipNewDiscount.RPT";
    }

    void slipLayoutFollowsReprintAndDiscount()
    {
        QFETCH(bool, discountedSlip);
        QFETCH(bool, reprint);
        QFETCH(QString, flag);
        QFETCH(QString, file);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // ReportRunner is a singleton, so it is pointed at this test's connection and the report
        // files before any slip is written.
        reports::ReportRunner::instance().setConnection(&c);
        reports::ReportRunner::instance().setReportsFolder(testsupport::reportFiles());
        core::hospitalSettings().Company = QStringLiteral("ST. CLARE'S GENERAL HOSPITAL");
        const auto visit = someVisit(c);
        const ChargeSaveRequest request =
            testsupport::mixedCharge(c, visit.second, visit.first, ChargeMix{3, 1, 0, 0, 0, 2, 0}, discountedSlip);
        const QString refNum = charges::saveCharges(c, request).refNum;
        // A cancellation on the plain slip does not make it a discounted one.
        if (!discountedSlip)
            charges::cancelCharge(c, itemOf(c, refNum, QStringLiteral("LB")));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
        charges::writeChargeSlipPdf(c, refNum, visit.first, reprint, flag, pdf);
        // The layout is read from the report the runner last ran.
        QCOMPARE(QFileInfo(reports::ReportRunner::instance().current()->definition().fileName).fileName(), file);
        QVERIFY(QFileInfo(pdf).size() > 0);
        // Only the text checks need pdftotext. The layout and non-empty file checks above run
        // either way.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished());
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("ST. CLARE'S GENERAL HOSPITAL")), qPrintable(out));
        QVERIFY2(out.contains(charges::chargeSlipTitle(refNum)), qPrintable(out));
        QVERIFY2(out.contains(request.lines[0].description), qPrintable(out));
        QVERIFY2(out.contains(request.lines[5].description), qPrintable(out));   // a medicine, from the stock card
        if (discountedSlip)
            QVERIFY2(out.contains(request.priced.totals.total.toDisplay()), qPrintable(out));   // net amount due
    }

    // ---- Killed and concurrent stations ----------------------------------------------------
    void killedSaveLeavesWholeSlipsOnly()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // bench/charge_save_kill_and_load.sh runs it longer.
        const int rounds = qMax(10, qEnvironmentVariableIntValue("CLINORA_KILL_ROUNDS"));
        for (int round = 0; round < rounds; ++round) {
            // Each round kills a saving child partway through a save. A non-empty result is the
            // helper's error text.
            const QString killed = testsupport::killStationMidSave(QStringLiteral("save"), database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
            // A fresh connection each round reads only what the killed child committed.
            auto c = database.openConnection();
            // Every slip in any table is whole in every table, and each is audited once.
            db::Recordset slips = c->openRecordset(QStringLiteral(
                "SELECT RefNum FROM Billing..tbBillOPDailyOut WHERE UserID LIKE 'CHILD%' UNION SELECT RefNum FROM Inventory..tbInvStockcard "
                "WHERE UserID LIKE 'CHILD%' UNION SELECT RefNum FROM Station..tbOPDDeptRequest WHERE UserID LIKE 'CHILD%'"));
            for (; !slips.eof(); slips.moveNext()) {
                const QString refNum = slips.field(0).toString();
                QCOMPARE(billingRows(*c, refNum), 12);
                QCOMPARE(stockRows(*c, refNum), 9);
                QCOMPARE(requestRows(*c, refNum), 11);
                QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOPDDiscountDetails WHERE RefNum = ?"), {refNum}), 20);
            }
            // The audit rows must match the number of slips, so a killed save left neither an
            // unaudited slip nor an audit row without a slip.
            QCOMPARE(auditCount(*c, QStringLiteral("Charge saved")), slips.recordCount());
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
        }
        // A save after the kills writes its lines once under a new number.
        auto c = database.openConnection();
        const auto visit = someVisit(*c);
        // Uses the connection opened after the kill rounds. Its lines must be written once and
        // under a slip number not used by the killed stations.
        const QString refNum = charges::saveCharges(*c, testsupport::mixedCharge(*c, visit.second, visit.first)).refNum;
        QCOMPARE(billingRows(*c, refNum), 12);
        QCOMPARE(stockRows(*c, refNum), 9);
    }

    void fourStationsDrawDistinctNumbers()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        constexpr int Stations = 4;
        // At least 50 saves per station. The environment variable can raise this.
        const int Saves = qMax(50, qEnvironmentVariableIntValue("CLINORA_SAVES_PER_STATION"));
        const QString ran = testsupport::runStations(QStringLiteral("save"), database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        // Every child save must have drawn a different slip number: 4 stations × 50 saves gives
        // 200 distinct numbers.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT RefNum) FROM Billing..tbBillOPDailyOut WHERE UserID LIKE 'CHILD%'")), Stations * Saves);
        // Each slip is on one visit, and whole.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM (SELECT RefNum FROM Billing..tbBillOPDailyOut WHERE UserID LIKE 'CHILD%' GROUP BY RefNum "
                                           "HAVING count(DISTINCT IDNum) = 1 AND count(*) = 12) s")),
                 Stations * Saves);
        // Pulmonary and endoscopy request numbers must also be unique across all saves, one per
        // slip for each unit.
        for (const char *dept : {"PA", "EY"})
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT RequestNum) FROM Station..tbOPDDeptRequest WHERE RevenueID = ?"),
                            {QString::fromLatin1(dept)}),
                     Stations * Saves);
        QCOMPARE(auditCount(*c, QStringLiteral("Charge saved")), Stations * Saves);
    }

    void twoStationsCancelOneItemOnce()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        const QString refNum = charges::saveCharges(c, oneLine(c, visit, "LB")).refNum;
        // Two stations, each cancelling twice (a double-click).
        const QString ran = testsupport::runStations(QStringLiteral("cancel"), database.folder(), 2, 2);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto check = database.openConnection();
        // One negative row, a zero net and one audit row together show that only one cancellation
        // went through.
        QCOMPARE(scalar(*check, QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut WHERE RefNum = ? AND Amount < 0"), {refNum}), 1);
        QCOMPARE(slipNet(*check, refNum), Money());
        QCOMPARE(auditCount(*check, QStringLiteral("Charge cancelled")), 1);
    }

    void twoStationsEarningOnOneCardLoseNoPoints()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        c.execute(QStringLiteral("UPDATE Billing..tbCardSettings SET PointsValue = 100"));
        // Every exam is card-eligible, so each child's one-line slip earns points on CARD-1.
        c.execute(QStringLiteral("UPDATE Billing..tbBillExamListing SET IsPatientCard = 1"));
        const auto visit = someVisit(c);
        // The amount of one such slip, used to work out what 50 saves must earn in total.
        const Money amount = testsupport::mixedCharge(c, visit.second, visit.first, ChargeMix{1, 0, 0, 0, 0, 0, 0}, false).priced.totals.total;
        constexpr int Saves = 25;
        const QString ran = testsupport::runStations(QStringLiteral("points"), database.folder(), 2, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto check = database.openConnection();
        // Total earned across both stations, in whole currency units, with any fraction truncated.
        // For example, 250.00 × 50 saves gives 12500.
        const qint64 whole = amount.units() * 2 * Saves / Money::Scale;
        db::Recordset card = check->openRecordset(QStringLiteral("SELECT Points, OddPoints FROM Billing..tbCardHeader WHERE CardNumber = 'CARD-1'"));
        // Points × 100 plus the remainder must equal that total. A lost update on the shared card
        // header would leave it short, for example 125 points and 0 odd for 12500.
        QCOMPARE(card.field(0).toInt() * 100 + card.field(1).toInt(), whole);
        // One card transaction per save, so none of the 50 was dropped.
        QCOMPARE(scalar(*check, QStringLiteral("SELECT count(*) FROM Billing..tbCardTransaction WHERE CardNumber = 'CARD-1'")), 2 * Saves);
    }
};

int main(int argc, char *argv[])
{
    // When the arguments ask for a child station, childSaves runs and its exit code is returned
    // before any application object or test is created.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    QGuiApplication app(argc, argv);
    TestChargeSave test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_charge_save.moc"
