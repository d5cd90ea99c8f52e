// Cash assessments: the two pricing passes with the stat tick and the mark-up conditions, the
// discount, the rate banner's pace, item look-ups, the checks of a save, the numbered save with
// its audit row, the status list and the guarded revoke. A save killed part-way leaves all of its
// lines or none, stations saving at once never share a number, and a revoke racing a payment
// never revokes a paid assessment.
#include "assessment/AssessmentPricing.h"
#include "assessment/AssessmentStore.h"
#include "assessment/frmAssessStatus.h"
#include "assessment/frmAssessment.h"
#include "assessment/frmChargeSlipNo.h"
#include "charges/ChargeSlip.h"
#include "core/HospitalSettings.h"
#include "reports/ReportOutput.h"
#include "reports/ReportRunner.h"
#include "support/ReportFiles.h"
#include "support/ScriptedMessages.h"
#include "tst_mainwin_fixture.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "server/EmbeddedServer.h"
#include "support/ChildStations.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTextStream>
#include <QThread>
#include <QtTest>

using namespace assessment;
using charges::MarkUpCondition;
using db::Money;
using testsupport::TestDatabase;

namespace {

// A Friday morning: no weekend, not after five.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// Parses a decimal literal into Money, for example "104.15".
Money m(const char *text) { return Money::fromText(QString::fromLatin1(text)); }

// Builds an unpriced exam line from a price and a whole quantity. Only a non-empty lab section
// sets labAutoMarkUp, so lines without one never take the lab-section rules.
AssessmentLine examLine(const QString &dept, const QString &item, const char *price, int quantity,
                        const QString &section = {})
{
    AssessmentLine l;
    l.revenueId = dept;
    l.itemId = item;
    l.description = item;
    l.price = m(price);
    l.quantity = Money::fromInt(quantity);
    l.markUp.revenueId = dept;
    l.markUp.labSection = section;
    l.markUp.labAutoMarkUp = !section.isEmpty();
    return l;
}

// Every mark-up condition is allowed, with fixed rates: holiday 20, after five 10, weekend 10,
// weekend after five 15, holiday with weekend or after five 25, cap 30, stat 30, stat after five
// 40, stat weekend 45. allRevenues and labChemOnly decide which departments the after-five rate
// reaches.
AssessmentContext contextAt(const QDateTime &now, bool holiday = false, bool allRevenues = false, bool labChemOnly = true)
{
    AssessmentContext c;
    charges::MarkUpSettings &s = c.base.settings;
    s.hasRow = true;
    s.isAllowAfterFivePMRate = true;
    s.isAllowWeekendRate = true;
    s.isAllowNewOPStatRate = true;
    s.isAllowAfterFiveAllRevenues = allRevenues;
    s.isAllowAfterFiveLabChemOnly = labChemOnly;
    s.holidayRate = Money::fromInt(20);
    s.afterFiveRate = Money::fromInt(10);
    s.weekendRate = Money::fromInt(10);
    s.weekendAfterFiveRate = Money::fromInt(15);
    s.holidayAndWeekendRate = Money::fromInt(25);
    s.holidayAndAfterFiveRate = Money::fromInt(25);
    s.maxMarkUpRate = Money::fromInt(30);
    c.base.serverNow = now;
    c.base.holidayToday = holiday;
    c.isAssesmentMarkUp = true;
    c.opdStatRate = Money::fromInt(30);
    c.statAndAfterFiveRate = Money::fromInt(40);
    c.statAndWeekendRate = Money::fromInt(45);
    return c;
}

int scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    // Reads the first column of the current row as an int. The count and counter queries used with
    // it always return a row.
    return c.openRecordset(sql, params).field(0).toInt();
}

QString text(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    db::Recordset rs = c.openRecordset(sql, params);
    // No row gives an empty text; otherwise the value is trimmed.
    return rs.eof() ? QString() : rs.field(0).toString().trimmed();
}

// A visit of the demo, by offset.
QPair<QString, QString> someVisit(db::Connection &c, int offset = 0)
{
    // Ordering by IDNum makes an offset pick the same visit on every run and in every child
    // station.
    db::Recordset rs = c.openRecordset(QStringLiteral("SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
    // Moves `offset` rows forward, stopping early at the end of the set.
    for (int i = 0; i < offset && !rs.eof(); ++i)
        rs.moveNext();
    return {rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed()};
}

// The default name holds an apostrophe, so saves made from this header show whether values are
// bound.
AssessmentHeader headerFor(db::Connection &c, int offset, const QString &name = QStringLiteral("O'BRIEN, JOHN"))
{
    const auto visit = someVisit(c, offset);
    AssessmentHeader h;
    h.idNum = visit.first;
    h.hospNum = visit.second;
    h.patientName = name;
    h.doctorId = QStringLiteral("D001");
    h.doctorName = QStringLiteral("DR. REYES, ANA");
    h.employeeCode = core::session().EmployeeCode;
    return h;
}

// `count` priced exam lines of the demo's price list.
QList<AssessmentLine> demoLines(int count)
{
    // Each entry is department, item and price. The prices match the demo's price list, which is
    // why saveChecks only refuses once its "price" tweak changes one.
    static const char *const items[][3] = {{"LB", "CBC", "250"},  {"LB", "FBS", "150"},   {"LB", "UA", "120"},
                                           {"XR", "CXRPA", "350"}, {"XR", "KNEE", "500"},  {"US", "KUB", "1200"},
                                           {"HS", "ECG", "400"},   {"PA", "NEBU", "250"}};
    QList<AssessmentLine> out;
    // i % 8 cycles the table, so counts above eight repeat items.
    for (int i = 0; i < count; ++i)
        out << examLine(QString::fromLatin1(items[i % 8][0]), QString::fromLatin1(items[i % 8][1]), items[i % 8][2], 1);
    return out;
}

QString saveDemo(db::Connection &c, int offset, int lines)
{
    const AssessmentHeader h = headerFor(c, offset);
    const QList<AssessmentLine> l = demoLines(lines);
    StatOptions o;
    // Default StatOptions leave stat unticked, and kNow meets no rate condition, so each amount is
    // quantity × price. Returns the assessment number from saveAssessment.
    return saveAssessment(c, h, l, priceLines(l, o, contextAt(kNow)));
}

// Children: "save" saves `count` 8-line assessments (0: until killed); "race" is a pair of
// stations over the pending assessments "RACE1".."RACE<count>": index 0 revokes each, index 1
// pays each line by line, as a cashier would.
int childRun(const QString &mode, const QString &folder, int index, int count)
{
    // Each child opens its own connection on the folder, as a separate station. Its employee code
    // CHILD<index> later shows up as the UserID of its rows.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    QTextStream out(stdout);
    // The "race" pair only changes the statuses of rows the parent inserted; it never saves.
    if (mode == QLatin1String("race")) {
        for (int n = 1; n <= count; ++n) {
            const QString number = QStringLiteral("RACE%1").arg(n);
            if (index == 0) {
                // An odd assessment is revoked as soon as its payment has begun, so that the revoke
                // lands between the cashier's lines; an even one at once.
                if (n % 2 == 1) {
                    // Polls up to 2000 times with 0.5 ms pauses for the first paid line. If none
                    // appears, the loop ends and the revoke is tried anyway.
                    for (int wait = 0; wait < 2000; ++wait) {
                        if (c->openRecordset(QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment "
                                                            "WHERE AssessNum = ? AND RecordStatus = 'P'"),
                                             {number}).field(0).toInt() > 0)
                            break;
                        QThread::usleep(500);
                    }
                }
                // searchStatus matches a prefix, so RACE1 also finds RACE10 to RACE19. removeIf
                // keeps only the exact number.
                QList<StatusRow> rows = searchStatus(*c, number, QString(), QString());
                rows.removeIf([&](const StatusRow &r) { return r.assessNum != number; });
                if (rows.isEmpty())
                    return 2;
                // An empty result means revoked; otherwise it is the refusal text. One result line
                // is printed per assessment.
                const QString refused = revokeAssessment(*c, rows.first(), core::session().EmployeeCode);
                out << number << (refused.isEmpty() ? " revoked" : " refused") << Qt::endl;
            } else {
                // The cashier pays line by line, a few milliseconds apart.
                db::Recordset lines = c->openRecordset(
                    QStringLiteral("SELECT LineID FROM Billing..tbcashassessment WHERE AssessNum = ? ORDER BY LineID"), {number});
                QList<qlonglong> ids;
                // All line ids are read before the first update is made.
                for (; !lines.eof(); lines.moveNext())
                    ids << lines.field(0).toString().toLongLong();
                for (const qlonglong id : ids) {
                    // The isnull(RecordStatus, '') = '' guard pays only lines still pending, so a
                    // line already revoked stays revoked. The 3 ms pause leaves room for the
                    // revoke between lines.
                    c->execute(QStringLiteral("UPDATE Billing..tbcashassessment SET RecordStatus = 'P', ORNumber = ?, "
                                              "PaymentDate = getdate() WHERE LineID = ? AND isnull(RecordStatus, '') = ''"),
                               {QStringLiteral("OR%1").arg(n), id});
                    QThread::usleep(3000);
                }
            }
        }
        return 0;
    }
    // Printed before the saves begin; after it, each line of output is one saved number.
    out << "ready" << Qt::endl;
    // count <= 0 loops until the process is killed. The index doubles as the visit offset, so each
    // station saves on its own visit.
    for (int n = 1; count <= 0 || n <= count; ++n)
        out << saveDemo(*c, index, 8) << Qt::endl;
    return 0;
}

} // namespace

class TestAssessment : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, undoing the employee code a test or headerFor may have
    // relied on.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // ---- The fixed-percentage pass ------------------------------------------------------------
    void statMarkUp_data()
    {
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("statCell");
        QTest::addColumn<bool>("stat");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("checkSection");
        QTest::addColumn<QString>("amount");
        // Each line is two at 100: 200 plain, 260 at the default 30 %, 300 with the VRT client's
        // 50 %.
        QTest::newRow("x-ray ticked 30 %") << "XR" << "" << "N" << true << "" << false << "260.00";
        QTest::newRow("x-ray ticked VRT 50 %") << "XR" << "" << "N" << true << "VRT" << false << "300.00";
        QTest::newRow("x-ray unticked") << "XR" << "" << "N" << false << "" << false << "200.00";
        // With the section check on, section H is marked up, but section C only when its stat cell
        // already says Y. With the check off, C is marked up like any other line.
        QTest::newRow("lab section H, section check on") << "LB" << "H" << "N" << true << "" << true << "260.00";
        QTest::newRow("lab section C, check on, cell N") << "LB" << "C" << "N" << true << "" << true << "200.00";
        QTest::newRow("lab section C, check on, cell Y") << "LB" << "C" << "Y" << true << "" << true << "260.00";
        QTest::newRow("lab section C, check off") << "LB" << "C" << "N" << true << "" << false << "260.00";
        QTest::newRow("lab section C, VRT") << "LB" << "C" << "N" << true << "VRT" << true << "300.00";
    }

    void statMarkUp()
    {
        QFETCH(QString, dept);
        QFETCH(QString, section);
        QFETCH(QString, statCell);
        QFETCH(bool, stat);
        QFETCH(QString, client);
        QFETCH(bool, checkSection);
        QFETCH(QString, amount);
        // Price 100 and quantity 2, so 200 before any mark-up, with the row's lab section.
        AssessmentLine line = examLine(dept, QStringLiteral("X1"), "100", 2, section);
        line.statCell = statCell;
        StatOptions o;
        o.stat = stat;
        o.clientName = client;
        o.checkLabSection = checkSection;
        // Compared as two-decimal text, so the rounding of the pass is checked too.
        QCOMPARE(assessment::statMarkUp(line, o).amount.toString(2), amount);
    }

    void typedAmountsStand_data()
    {
        QTest::addColumn<QString>("dept");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("settingsDriven");
        QTest::newRow("doctor's fee, fixed pass") << "MD" << false << false;
        QTest::newRow("doctor's fee, settings pass") << "MD" << false << true;
        QTest::newRow("direct amount, fixed pass") << "MS" << true << false;
        QTest::newRow("direct amount, settings pass") << "MS" << true << true;
    }

    void typedAmountsStand()
    {
        QFETCH(QString, dept);
        QFETCH(bool, direct);
        QFETCH(bool, settingsDriven);
        AssessmentLine line;
        line.revenueId = dept;
        // A direct amount has no item id; the doctor's fee keeps a doctor code as its item.
        line.itemId = direct ? QString() : QStringLiteral("D001");
        line.directAmount = direct;
        line.typedAmount = m("750.50");
        StatOptions o;
        o.stat = true;
        // A Saturday evening that is also a holiday, with stat ticked, meets every condition at
        // once. The typed 750.50 must still stand in both passes.
        AssessmentContext c = contextAt(QDateTime(QDate(2024, 3, 16), QTime(18, 0)), true);
        c.isAssesmentMarkUp = settingsDriven;
        const QList<PricedAssessmentLine> p = priceLines({line}, o, c);
        QCOMPARE(p.first().amount.toString(2), QStringLiteral("750.50"));
        // The line counts as priced from its typed amount alone, without a list price.
        QVERIFY(line.isPriced());
    }

    // ---- The settings-driven pass -------------------------------------------------------------
    void assessmentMarkUp_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("holiday");
        QTest::addColumn<bool>("allRevenues");
        QTest::addColumn<QString>("dept");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("stat");
        QTest::addColumn<QString>("amount");
        const QDateTime friday(QDate(2024, 3, 15), QTime(10, 30));
        const QDateTime fridayLate(QDate(2024, 3, 15), QTime(17, 30));
        const QDateTime saturday(QDate(2024, 3, 16), QTime(10, 0));
        // Lines of two at 100. The unticked conditions add their rate on one unit, once per line:
        // weekend 200 + 10 = 210, holiday 200 + 20 = 220.
        QTest::newRow("no condition, unticked") << friday << false << false << "XR" << "" << false << "200.00";
        QTest::newRow("weekend unticked: once per line") << saturday << false << true << "XR" << "" << false << "210.00";
        QTest::newRow("holiday unticked") << friday << true << false << "XR" << "" << false << "220.00";
        // With after five limited to lab sections, an x-ray line keeps 200. Lab section 2 gets
        // 210, and so does the x-ray line once all revenues are allowed.
        QTest::newRow("after five, x-ray, lab-only: keeps q x p")
            << fridayLate << false << false << "XR" << "" << false << "200.00";
        QTest::newRow("after five, lab section 2") << fridayLate << false << false << "LB" << "2" << false << "210.00";
        QTest::newRow("after five, all revenues, x-ray") << fridayLate << false << true << "XR" << "" << false << "210.00";
        // Ticked, the rate is taken on the whole amount: stat 30 % gives 260, stat after five 40 %
        // gives 280, stat weekend 45 % gives 290.
        QTest::newRow("ticked, no condition: stat rate") << friday << false << false << "XR" << "" << true << "260.00";
        QTest::newRow("ticked, after five") << fridayLate << false << true << "XR" << "" << true << "280.00";
        QTest::newRow("ticked, weekend") << saturday << false << true << "XR" << "" << true << "290.00";
        // On a holiday the ticked line is held to the cap of 30 %, so 260.
        QTest::newRow("ticked, holiday: maximum rate") << friday << true << false << "XR" << "" << true << "260.00";
    }

    void assessmentMarkUp()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, holiday);
        QFETCH(bool, allRevenues);
        QFETCH(QString, dept);
        QFETCH(QString, section);
        QFETCH(bool, stat);
        QFETCH(QString, amount);
        const AssessmentLine line = examLine(dept, QStringLiteral("X1"), "100", 2, section);
        const AssessmentContext c = contextAt(now, holiday, allRevenues);
        const PricedAssessmentLine p = assessment::assessmentMarkUp(line, stat, c);
        QCOMPARE(p.amount.toString(2), amount);
        // The settings pass writes the stat cell from the tick: Y when ticked, N otherwise.
        QCOMPARE(p.statCell, stat ? QStringLiteral("Y") : QStringLiteral("N"));
        // Pricing again from the same inputs gives the same figure.
        QCOMPARE(assessment::assessmentMarkUp(line, stat, c).amount, p.amount);
    }

    void passFollowsTheSettings()
    {
        // 104.15 at 30 %: unit 135.40 (rounded once), three of them 406.20; the settings pass at
        // its stat rate of 30 gives the same, the fixed pass with 10 % does not.
        AssessmentLine line = examLine(QStringLiteral("XR"), QStringLiteral("X1"), "104.15", 3);
        StatOptions o;
        o.stat = true;
        o.percent = Money::fromInt(10);
        AssessmentContext c = contextAt(kNow);
        // The settings pass with its stat rate of 30 ignores the 10 % of the options.
        QCOMPARE(priceLines({line}, o, c).first().amount.toString(2), QStringLiteral("406.20"));
        c.isAssesmentMarkUp = false;
        // The fixed pass at 10 %: unit 104.15 becomes 114.565 and rounds to 114.57, so three of
        // them give 343.71.
        QCOMPARE(priceLines({line}, o, c).first().amount.toString(2), QStringLiteral("343.71"));
        c.isAssesmentMarkUp = true;
        // With the new-OP stat rate disallowed, the figure is the fixed pass's 343.71 again, even
        // though the settings pass is switched on.
        c.base.settings.isAllowNewOPStatRate = false;
        QCOMPARE(priceLines({line}, o, c).first().amount.toString(2), QStringLiteral("343.71"));
    }

    // ---- Discount and totals ------------------------------------------------------------------
    void discountIsTakenBeforeMarkUp()
    {
        // Two x-rays at 100, marked up to 260 by the ticked fixed pass. One special lab exam at
        // 850, marked up to 1105.
        QList<AssessmentLine> lines{examLine(QStringLiteral("XR"), QStringLiteral("CXRPA"), "100", 2),
                                    examLine(QStringLiteral("LB"), QStringLiteral("HBA1C"), "850", 1, QStringLiteral("2"))};
        lines[1].specialLab = true;
        AssessmentLine fee;
        fee.revenueId = QStringLiteral("MD");
        fee.itemId = QStringLiteral("D001");
        fee.typedAmount = m("500");
        // A doctor's fee with a typed 500 and no price.
        lines << fee;
        StatOptions o;
        o.stat = true;
        AssessmentContext c = contextAt(kNow);
        c.isAssesmentMarkUp = false;
        QList<PricedAssessmentLine> p = priceLines(lines, o, c);
        // The rate callback answers 20 for any key. The discount is then taken on the unmarked
        // 200, not on the 260.
        applyDiscount(lines, p, [](const QString &) { return Money::fromInt(20); });
        QCOMPARE(p.at(0).discount.toString(2), QStringLiteral("40.00"));   // of 200, not of 260
        QCOMPARE(p.at(0).discountRate.toString(0), QStringLiteral("20"));
        QCOMPARE(p.at(1).discount, Money());   // special exam
        QCOMPARE(p.at(2).discount, Money());   // doctor's fee
        // Applying the discount a second time must leave the figures as they were, not take 20 %
        // again.
        applyDiscount(lines, p, [](const QString &) { return Money::fromInt(20); });   // again: unchanged
        const AssessmentTotals t = totals(p);
        QCOMPARE(t.gross.toString(2), QStringLiteral("1865.00"));   // 260 + 1105 + 500
        // Net is gross less the single 40.00 discount.
        QCOMPARE(t.net.toString(2), QStringLiteral("1825.00"));
    }

    // ---- The rate banner ----------------------------------------------------------------------
    void bannerAsksAtMostOnceASecond()
    {
        qint64 now = 0;
        int reads = 0;
        // The banner takes a reader of the message and a clock in milliseconds. The ticks from 0
        // to 900 share one read; the tick at 1000 reads again.
        RateBanner banner([&] { ++reads; return QStringLiteral("After 5PM Rate is activated."); }, [&] { return now; });
        for (; now < 1000; now += 100)   // ten ticks of a 100 ms timer
            QCOMPARE(banner.text(), QStringLiteral("After 5PM Rate is activated."));
        QCOMPARE(reads, 1);
        now = 1000;
        banner.text();
        QCOMPARE(reads, 2);
    }

    void bannerMessages_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("holiday");
        QTest::addColumn<QString>("message");
        // A plain Friday morning has no condition and gives an empty banner. A holiday after five
        // names both rates in one message.
        QTest::newRow("none") << kNow << false << "";
        QTest::newRow("after five") << QDateTime(QDate(2024, 3, 15), QTime(17, 30)) << false << "After 5PM Rate is activated.";
        QTest::newRow("weekend") << QDateTime(QDate(2024, 3, 16), QTime(9, 0)) << false << "Weekend Rate is activated.";
        QTest::newRow("holiday after five") << QDateTime(QDate(2024, 3, 15), QTime(18, 0)) << true
                                            << "Holiday Rate and After 5PM Rate are activated.";
    }

    void bannerMessages()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, holiday);
        QFETCH(QString, message);
        // The condition is worked out from the context first, and the text is built from it.
        QCOMPARE(bannerMessage(bannerCondition(contextAt(now, holiday))), message);
    }

    // ---- Look-ups -----------------------------------------------------------------------------
    void departmentsAndItems()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        AssessmentLine line;
        // findDepartment fills the line's description and its direct-amount flag from the
        // department. Laboratory asks for an item; MS takes a typed amount.
        QVERIFY(findDepartment(c, QStringLiteral("LB"), &line).found);
        QCOMPARE(line.description, QStringLiteral("LABORATORY"));
        QVERIFY(!line.directAmount);
        AssessmentLine direct;
        QVERIFY(findDepartment(c, QStringLiteral("MS"), &direct).found);
        QVERIFY(direct.directAmount);
        // An unknown code with no line to fill finds nothing and offers no candidates.
        const DepartmentAnswer none = findDepartment(c, QStringLiteral("ZZ"), nullptr);
        QVERIFY(!none.found);
        QCOMPARE(none.searchCount, 0);
        // An empty code offers more than one candidate.
        QVERIFY(findDepartment(c, QString(), nullptr).searchCount > 1);   // the search window opens

        EntrySwitches sw;
        // The item look-up fills the item id, the list price and the lab section from the price
        // list.
        ItemAnswer a = lookUpItem(c, sw, line, QStringLiteral("CBC"), {});
        QVERIFY2(a.filled, qPrintable(a.message));
        QCOMPARE(line.itemId, QStringLiteral("CBC"));
        QCOMPARE(line.price.toString(2), QStringLiteral("250.00"));
        QCOMPARE(line.markUp.labSection, QStringLiteral("H"));

        AssessmentLine second;
        findDepartment(c, QStringLiteral("LB"), &second);
        // A code already among the given lines is refused, and so is an unknown one, each with its
        // own message.
        QCOMPARE(lookUpItem(c, sw, second, QStringLiteral("CBC"), {line}).message, QStringLiteral("Exam already selected."));
        QCOMPARE(lookUpItem(c, sw, second, QStringLiteral("NOSUCH"), {line}).message, QStringLiteral("Invalid Code"));
        // A prefix offers the candidates once.
        const ItemAnswer several = lookUpItem(c, sw, second, QStringLiteral("C"), {line});
        // A prefix may match several items or just one, so the test accepts candidates or a filled
        // line.
        QVERIFY(several.candidates.size() >= 1 || several.filled);

        // RateG when the switch asks for it.
        sw.rateG = true;
        AssessmentLine g;
        findDepartment(c, QStringLiteral("XR"), &g);
        QVERIFY(lookUpItem(c, sw, g, QStringLiteral("CXRPA"), {}).filled);
        // With rateG on, the line's price equals the item's RateG column read directly.
        QCOMPARE(g.price, Money::fromText(text(c, QStringLiteral("SELECT RateG FROM Billing..tbBillExamListing WHERE ItemID = 'CXRPA'"))));

        AssessmentLine fee;
        findDepartment(c, QStringLiteral("MD"), &fee);
        QVERIFY(lookUpItem(c, sw, fee, QStringLiteral("D001"), {}).filled);
        // A doctor's fee line is described as "(PF) " followed by the doctor's name.
        QVERIFY2(fee.description.startsWith(QStringLiteral("(PF) DR. ")), qPrintable(fee.description));
    }

    void stockIsCheckedForTheLinesOwnItem()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Two different pharmacy items: the first is set to 5 on hand, the other to 500.
        const QString item = text(c, QStringLiteral("SELECT top 1 ItemID FROM Inventory..tbInvMaster WHERE RevenueID = 'PH' ORDER BY ItemID"));
        const QString other = text(c, QStringLiteral("SELECT top 1 ItemID FROM Inventory..tbInvMaster WHERE RevenueID = 'PH' AND ItemID <> ? ORDER BY ItemID"), {item});
        QVERIFY(database.exec(QStringLiteral("UPDATE Inventory..tbinvent SET OnHand = 5 WHERE ItemID = ?"), {item}).isEmpty());
        QVERIFY(database.exec(QStringLiteral("UPDATE Inventory..tbinvent SET OnHand = 500 WHERE ItemID = ?"), {other}).isEmpty());
        EntrySwitches sw;
        sw.allowZeroOnHand = true;
        AssessmentLine first, second;
        findDepartment(c, QStringLiteral("PH"), &first);
        findDepartment(c, QStringLiteral("PH"), &second);
        QVERIFY(lookUpItem(c, sw, first, item, {}).filled);
        // The second line is looked up last. The stock check of the first line must still use its
        // own item's 5, not the other item's 500.
        QVERIFY(lookUpItem(c, sw, second, other, {first}).filled);   // the last item searched
        QVERIFY(stockRefusal(c, sw, first, Money::fromInt(5)).isEmpty());
        // Five units fit the stock; six are refused with the remaining count.
        QVERIFY(stockRefusal(c, sw, first, Money::fromInt(6)).contains(QStringLiteral("Remaining stock is 5")));
    }

    // ---- "Stat" when the window opens -------------------------------------------------------
    void statOnOpening_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("stat");
        const QDateTime friday(QDate(2024, 3, 15), QTime(10, 30));
        const QDateTime saturday(QDate(2024, 3, 16), QTime(10, 30));
        const QDateTime sunday(QDate(2024, 3, 17), QTime(10, 30));
        // On an ordinary client, a weekday opens without stat and either weekend day opens with
        // it. For VRT only Sunday does.
        QTest::newRow("weekday") << friday << "" << false;
        QTest::newRow("saturday") << saturday << "" << true;
        QTest::newRow("sunday") << sunday << "" << true;
        QTest::newRow("VRT saturday") << saturday << "VRT" << false;
        QTest::newRow("VRT sunday") << sunday << "VRT" << true;
        // For KLN, the two times passed to statOnOpening bound its day: 10:30 on a Sunday is not
        // stat, while 22:00 and 06:00 on a weekday are.
        QTest::newRow("KLN sunday, inside its window") << sunday << "KLN" << false;
        QTest::newRow("KLN weekday night") << QDateTime(QDate(2024, 3, 15), QTime(22, 0)) << "KLN" << true;
        QTest::newRow("KLN weekday early") << QDateTime(QDate(2024, 3, 15), QTime(6, 0)) << "KLN" << true;
        // A fixed holiday falls on its month and day in any year.
        QTest::newRow("fixed holiday") << QDateTime(QDate(2025, 6, 12), QTime(10, 0)) << "" << true;
        QTest::newRow("holiday of another day") << QDateTime(QDate(2025, 6, 13), QTime(10, 0)) << "" << false;
    }

    void statOnOpening()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, client);
        QFETCH(bool, stat);
        // An empty database whose server clock is fixed to the row's time, which is the time
        // statOnOpening reads.
        TestDatabase database(TestDatabase::Empty, now);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // The holiday table is cleared, so the single fixed holiday inserted next is the only one
        // known.
        QVERIFY(database.exec(QStringLiteral("DELETE FROM Build_File..tbcoHolidays")).isEmpty());
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbcoHolidays (HolidayName, HolidayDate, isFixed) "
                                             "VALUES ('INDEPENDENCE DAY', '2019-06-12', 1)")).isEmpty());
        QCOMPARE(assessment::statOnOpening(database.connection(), client, QStringLiteral("20:00:00"), QStringLiteral("07:00:00")),
                 stat);
    }

    // ---- Checks of a save ---------------------------------------------------------------------
    void saveChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("doctor");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("tweak");
        QTest::addColumn<QString>("message");
        // A name of only a comma has no last name. A doctor code that is empty or unknown is
        // refused, while "0" stands for a doctor typed as free text and passes.
        QTest::newRow("only a comma") << "," << "D001" << 2 << "" << "Please enter the patient's lastname.";
        QTest::newRow("no doctor") << "DOE, JANE" << "" << 2 << "" << "Please enter patient's requesting doctor";
        QTest::newRow("unknown doctor") << "DOE, JANE" << "NOPE" << 2 << "" << "Please enter patient's requesting doctor";
        QTest::newRow("free-text doctor") << "DOE, JANE" << "0" << 2 << "" << "";
        // No lines at all is a blank assessment.
        QTest::newRow("blank assessment") << "DOE, JANE" << "D001" << 0 << ""
                                          << "Can't Save a Blank Assessment!! Enter a Assessment first.....";
        QTest::newRow("no quantity") << "DOE, JANE" << "D001" << 2 << "noquantity" << "Please enter the quantity for the exam FBS.";
        QTest::newRow("price changed") << "DOE, JANE" << "D001" << 2 << "price" << "Please enter correct Department or item code!";
        QTest::newRow("direct amount passes") << "DOE, JANE" << "D001" << 2 << "direct" << "";
        QTest::newRow("doctor's fee passes") << "DOE, JANE" << "D001" << 2 << "fee" << "";
    }

    void saveChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, doctor);
        QFETCH(int, lines);
        QFETCH(QString, tweak);
        QFETCH(QString, message);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        AssessmentHeader h = headerFor(c, 0, name);
        h.doctorId = doctor;
        QList<AssessmentLine> l = demoLines(lines);
        if (tweak == QLatin1String("noquantity"))
            l[1].quantity = Money();
        // A price that differs from the price list is refused as a wrong department or item code.
        if (tweak == QLatin1String("price"))
            l[0].price = m("1.00");
        if (tweak == QLatin1String("direct") || tweak == QLatin1String("fee")) {
            AssessmentLine extra;
            extra.revenueId = tweak == QLatin1String("fee") ? QStringLiteral("MD") : QStringLiteral("MS");
            extra.itemId = tweak == QLatin1String("fee") ? QStringLiteral("D001") : QString();
            extra.description = QStringLiteral("MISCELLANEOUS");
            extra.directAmount = tweak == QLatin1String("direct");
            extra.typedAmount = m("75");
            l << extra;
            // The typed extra line has no item or no price, yet passes the blank-field check.
            QVERIFY(blankFieldRefusal(l).ok());
        }
        const QList<PricedAssessmentLine> p = priceLines(l, StatOptions(), contextAt(kNow));
        // An empty message means the save may go ahead.
        QCOMPARE(saveRefusal(c, EntrySwitches(), true, h, l, p).message, message);
    }

    void blankFields()
    {
        QList<AssessmentLine> l = demoLines(1);
        // A line without an item id is a blank field.
        l[0].itemId.clear();
        QCOMPARE(blankFieldRefusal(l).message, QStringLiteral("Please fill in the blank fields!"));
    }

    void validationErrorIsARefusal()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QList<AssessmentLine> l = demoLines(1);
        AssessmentHeader h = headerFor(c, 0);
        h.packageId = QStringLiteral("EXEC01");
        // Dropping the package items table makes the check's query for the package fail. The
        // DbError comes out of saveRefusal as an exception, not as a message.
        database.server().exec(QStringLiteral("DROP TABLE tbCoAdmPackage_Items"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveRefusal(c, EntrySwitches(), true, h, l, priceLines(l, {}, contextAt(kNow))));
    }

    // ---- The save -----------------------------------------------------------------------------
    void saveWritesEveryLineUnderTheNextNumber()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Sets the counter, so the number saved is "OP" followed by 1523 and the counter moves on
        // to 1524.
        QVERIFY(database.exec(QStringLiteral("UPDATE Billing..tbAssessmentNum SET AssessmentNum = 1523")).isEmpty());
        AssessmentHeader h = headerFor(c, 1);
        // Doctor "0" is taken as a free-text doctor, and the name carries its own apostrophe.
        h.doctorId = QStringLiteral("0");
        h.doctorName = QStringLiteral("DR. D'ANGELO");
        h.discount = true;
        h.discountType = QStringLiteral("SC");
        QList<AssessmentLine> l = demoLines(2);
        AssessmentLine direct;
        direct.revenueId = QStringLiteral("MS");
        direct.description = QStringLiteral("MISCELLANEOUS");
        direct.directAmount = true;
        direct.typedAmount = m("75");
        l << direct;
        QList<PricedAssessmentLine> p = priceLines(l, StatOptions(), contextAt(kNow));
        // The discount rates for the "SC" type are read from the database for these lines.
        applyDiscount(l, p, readDiscountRates(c, h.discountType, l));
        QCOMPARE(saveAssessment(c, h, l, p), QStringLiteral("OP1523"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT AssessmentNum FROM Billing..tbAssessmentNum")), 1524);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE AssessNum = 'OP1523' "
                                          "AND isnull(RecordStatus, '') = ''")), 3);
        // Values bound: one apostrophe each.
        QCOMPARE(text(c, QStringLiteral("SELECT top 1 PatientName FROM Billing..tbcashassessment WHERE AssessNum = 'OP1523'")),
                 QStringLiteral("O'BRIEN, JOHN"));
        QCOMPARE(text(c, QStringLiteral("SELECT top 1 DoctorName FROM Billing..tbcashassessment WHERE AssessNum = 'OP1523'")),
                 QStringLiteral("DR. D'ANGELO"));
        // The direct amount is saved under its department; the discount of 20 % of 250 is kept.
        QCOMPARE(text(c, QStringLiteral("SELECT Amount FROM Billing..tbcashassessment WHERE AssessNum = 'OP1523' AND ItemID = 'MS'")),
                 QStringLiteral("75.0000"));
        QCOMPARE(text(c, QStringLiteral("SELECT DiscountAmount FROM Billing..tbcashassessment WHERE AssessNum = 'OP1523' AND ItemID = 'CBC'")),
                 QStringLiteral("50.0000"));
        // Exactly one audit row per save, keyed by the assessment number.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Assessment saved' "
                                          "AND RecordKey = 'OP1523'")), 1);
        // The status list has one row per line, so this number shows three rows, each pending.
        QList<StatusRow> rows = statusOfVisit(c, h.idNum);
        rows.removeIf([](const StatusRow &r) { return r.assessNum != QLatin1String("OP1523"); });
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.first().status, QStringLiteral("PENDING"));
        QCOMPARE(rows.first().assessNum, QStringLiteral("OP1523"));
    }

    void failedSaveLeavesNothing()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const int counter = scalar(c, QStringLiteral("SELECT AssessmentNum FROM Billing..tbAssessmentNum"));
        const int before = scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment"));
        AssessmentHeader h = headerFor(c, 0);
        QList<AssessmentLine> l = demoLines(3);
        // A revenue id of a single space is refused by the server at the third line.
        l[2].revenueId = QString(QChar(' '));   // the server refuses the third line
        l[2].itemId = QStringLiteral("X");
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveAssessment(c, h, l, priceLines(l, {}, contextAt(kNow))));
        // Neither the first two lines, nor the counter step, nor an audit row remain after the
        // refusal.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment")), before);
        QCOMPARE(scalar(c, QStringLiteral("SELECT AssessmentNum FROM Billing..tbAssessmentNum")), counter);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Assessment saved'")), 0);
    }

    // ---- Status, revoke and slips -------------------------------------------------------------
    void demoHasEveryState()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The demo's assessment OP1 gives the visit, whose lines are in all three states.
        const QString idNum = text(c, QStringLiteral("SELECT top 1 Idnum FROM Billing..tbcashassessment WHERE AssessNum = 'OP1'"));
        QSet<QString> states;
        for (const StatusRow &r : statusOfVisit(c, idNum))
            states << (r.pending() ? QStringLiteral("pending") : r.revoked() ? QStringLiteral("revoked") : QStringLiteral("paid"));
        QCOMPARE(states, (QSet<QString>{QStringLiteral("pending"), QStringLiteral("revoked"), QStringLiteral("paid")}));
        // The filters: a reference prefix and a part of the description.
        QVERIFY(!searchStatus(c, QStringLiteral("OP1"), idNum, QString()).isEmpty());
        // Exactly one line of the visit has CHEST in its description. It is paid, so its status
        // shows a payment date, and its OR number is kept.
        const QList<StatusRow> chest = searchStatus(c, QString(), idNum, QStringLiteral("CHEST"));
        QCOMPARE(chest.size(), 1);
        QVERIFY(chest.first().status.contains(QLatin1Char('/')));   // paid: its payment date
        QCOMPARE(chest.first().orNumber, QStringLiteral("OR000101"));
        QVERIFY(searchStatus(c, QStringLiteral("OP9"), idNum, QString()).isEmpty());
        // A pattern character is taken as typed.
        QVERIFY(searchStatus(c, QStringLiteral("%"), idNum, QString()).isEmpty());
    }

    void revoke_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("revoked");
        // Only a wholly pending assessment is revoked. A paid one, one already revoked, or one
        // with a single paid line is refused.
        QTest::newRow("pending") << "" << true;
        QTest::newRow("paid") << "P" << false;
        QTest::newRow("already revoked") << "R" << false;
        QTest::newRow("one line paid") << "line" << false;
    }

    void revoke()
    {
        QFETCH(QString, state);
        QFETCH(bool, revoked);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Saves three demo lines on the third visit under a fresh number.
        const QString number = saveDemo(c, 2, 3);
        // "line" pays only the line with the highest LineID and leaves the other two pending.
        if (state == QLatin1String("line"))
            QVERIFY(database.exec(QStringLiteral("UPDATE Billing..tbcashassessment SET RecordStatus = 'P' WHERE LineID = "
                                                 "(SELECT max(LineID) FROM Billing..tbcashassessment WHERE AssessNum = ?)"),
                                  {number}).isEmpty());
        else if (!state.isEmpty())
            QVERIFY(database.exec(QStringLiteral("UPDATE Billing..tbcashassessment SET RecordStatus = ? WHERE AssessNum = ?"),
                                  {state, number}).isEmpty());
        QList<StatusRow> rows = searchStatus(c, number, QString(), QString());
        // Keeps the exact number, since the search matches a prefix.
        rows.removeIf([&](const StatusRow &r) { return r.assessNum != number; });
        QVERIFY(!rows.isEmpty());
        const QString refused = revokeAssessment(c, rows.first(), QStringLiteral("ADMIN"));
        QCOMPARE(refused.isEmpty(), revoked);
        const int revokedLines = scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE AssessNum = ? "
                                                          "AND RecordStatus = 'R' AND RevokedBy = 'ADMIN'"), {number});
        // Either all three lines are revoked, each with the employee who revoked, or none is. The
        // audit row follows the same outcome.
        QCOMPARE(revokedLines, revoked ? 3 : 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Assessment revoked'")),
                 revoked ? 1 : 0);
    }

    void slipChoice_data()
    {
        QTest::addColumn<bool>("discountSwitch");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("report");
        // The assessment slip needs both the discount switch and the right. Otherwise the charge
        // slip's reprint report is used.
        QTest::newRow("discount switch and right") << true << true << "\\Reports\\AssessmentSlipNew.RPT";
        QTest::newRow("switch, no right") << true << false << "\\Reports\\ChargeSlipNew_Reprint.RPT";
        QTest::newRow("no switch") << false << true << "\\Reports\\ChargeSlipNew_Reprint.RPT";
    }

    void slipChoice()
    {
        QFETCH(bool, discountSwitch);
        QFETCH(bool, right);
        QFETCH(QString, report);
        const SlipChoice s = chooseSlip(QStringLiteral("OP7"), QStringLiteral("ID1"), discountSwitch, right,
                                        QStringLiteral("H"), QStringLiteral("A"), QStringLiteral("ADMIN"));
        QCOMPARE(s.report, report);
        QCOMPARE(s.title, QStringLiteral("Clinora Cost Center Slip OP7"));
        if (s.assessmentSlip)
            QCOMPARE(s.values.size(), 6);
    }

    void reprintRowsAreTheAssessmentsLines()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString number = saveDemo(c, 0, 3);
        // A leftover row of the same user that must not survive the preparation.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Reports..tbChargeSlip (UserID, Code) VALUES ('ADMIN', 'OLD')")).isEmpty());
        // Returns the number of rows written: one per saved line, with the old row gone. The code
        // of each row is department then item, as in LBCBC.
        QCOMPARE(prepareReprintRows(c, number, QStringLiteral("ADMIN")), 3);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Reports..tbChargeSlip WHERE UserID = 'ADMIN'")), 3);
        QCOMPARE(text(c, QStringLiteral("SELECT Particular FROM Reports..tbChargeSlip WHERE UserID = 'ADMIN' AND Code = 'LBCBC'")),
                 QStringLiteral("COMPLETE BLOOD COUNT"));
    }

    void reprintWithoutTheDiscountLayoutPrintsTheAssessmentsLines()
    {
        // Without the assessment slip, the assessment prints through the charge slip's reprint:
        // its lines are the assessment's own, not the (absent) posted charges of that number.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        auto &runner = reports::ReportRunner::instance();
        runner.setReportsFolder(testsupport::reportFiles());
        runner.setConnection(&c);
        // The guard detaches the connection from the shared runner even when a QVERIFY returns
        // early.
        const auto release = qScopeGuard([] { reports::ReportRunner::instance().setConnection(nullptr); });
        const QString number = saveDemo(c, 0, 3);
        const QString idNum = text(c, QStringLiteral("SELECT TOP 1 Idnum FROM Billing..tbcashassessment WHERE AssessNum = ?"), {number});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("reprint.pdf"));
        // Writes the reprint of the saved number straight to the PDF file.
        charges::writeChargeSlipPdf(c, number, idNum, true, QStringLiteral("N"), pdf);
        // Released before the PDF is read back.
        runner.release();
        const QString printed = testsupport::pdfText(pdf);
        QVERIFY2(printed.contains(QLatin1String("REPRINT")), qPrintable(printed));
        QVERIFY2(printed.contains(QLatin1String("COMPLETE BLOOD COUNT")), qPrintable(printed));
        QVERIFY2(printed.contains(QStringLiteral("Charge Slip #: ") + number), qPrintable(printed));
    }

    // ---- The windows, as a clerk uses them --------------------------------------------------
    void cashPatientAssessedPrintedFoundAndRevoked()
    {
        // Friday after five, the demo's settings-driven pass (after five for all revenues at 10 %,
        // stat after five at 40 %).
        TestDatabase database(TestDatabase::Demo, QDateTime(QDate(2024, 3, 15), QTime(17, 30)));
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        core::HospitalSettings &h = core::hospitalSettings();
        // The global settings are copied, and the guard puts them back when the test ends or
        // fails.
        const core::HospitalSettings saved = h;
        const auto restore = qScopeGuard([saved] { core::hospitalSettings() = saved; });
        h.isAllowNewOPStatRate = true;
        h.isAssesmentMarkUp = true;
        h.isAllowAssessmentDiscount = true;
        h.Company = QStringLiteral("DEMO GENERAL HOSPITAL");
        h.IsAllowOPDShowLabSpecimen = true;
        auto &runner = reports::ReportRunner::instance();
        runner.setReportsFolder(testsupport::reportFiles());
        runner.setConnection(&c);
        const auto release = qScopeGuard([] { reports::ReportRunner::instance().setConnection(nullptr); });
        // From here on, message boxes are recorded and answered by default instead of shown.
        testsupport::ScriptedMessages messages;
        const auto visit = someVisit(c, 3);

        // The trailing true opens the cash window, whose title is checked next. The patient is
        // given by hospital number, visit, name and doctor code.
        frmAssessment w(c, {visit.second, visit.first, QStringLiteral("DELA CRUZ, JUAN"), QStringLiteral("D001")}, true);
        QCOMPARE(w.windowTitle(), QStringLiteral("CASH ASSESSMENT ENTRY"));
        QVERIFY(w.txtDoctor->text().startsWith(QStringLiteral("DR. ")));
        // enterCell stands for typing into a cell. Department, then code, then quantity fill and
        // reprice the line.
        w.enterCell(0, frmAssessment::Dept, QStringLiteral("XR"));
        w.enterCell(0, frmAssessment::Code, QStringLiteral("CXRPA"));
        w.enterCell(0, frmAssessment::Quantity, QStringLiteral("2"));
        w.enterCell(1, frmAssessment::Dept, QStringLiteral("LB"));
        w.enterCell(1, frmAssessment::Code, QStringLiteral("FBS"));
        w.enterCell(1, frmAssessment::Quantity, QStringLiteral("1"));
        w.enterCell(2, frmAssessment::Dept, QStringLiteral("MS"));
        w.enterCell(2, frmAssessment::Amount, QStringLiteral("75"));
        // None of the entries raised a message.
        QCOMPARE(messages.texts(), QStringList());
        // 2 × 350 + 35, 150 + 15, 75 as typed.
        QCOMPARE(w.txtGross->text(), QStringLiteral("975.00"));
        QCOMPARE(w.grdTable->item(0, frmAssessment::Amount)->text(), QStringLiteral("735.00"));
        // Ticking stat reprices every line at the stat-after-five rate of 40 %.
        w.chkStat->click();
        // Stat after five: 2 × 490, 210, 75.
        QCOMPARE(w.txtGross->text(), QStringLiteral("1265.00"));
        QCOMPARE(w.grdTable->item(0, frmAssessment::Stat)->text(), QStringLiteral("Y"));
        // Again: nothing accumulates.
        w.reprice();
        QCOMPARE(w.txtGross->text(), QStringLiteral("1265.00"));

        QString viewer;
        // The save opens a print viewer as a modal. The hook records its title and closes it, so
        // the save can return.
        mainwin::whenModal([&viewer](QWidget *modal) {
            viewer = modal->windowTitle();
            modal->close();
        });
        // The save passes with no message and shows the charge slip viewer.
        QVERIFY(w.save(true));
        QCOMPARE(messages.texts(), QStringList());
        QCOMPARE(viewer, QStringLiteral("Print ChargeSlip"));
        const QString number = w.savedNumber();
        QVERIFY(number.startsWith(QStringLiteral("OP")));
        // The exam's only specimen is saved with its line.
        QCOMPARE(text(c, QStringLiteral("SELECT SpecimenID FROM Billing..tbcashassessment WHERE AssessNum = ? AND ItemID = 'FBS'"),
                      {number}),
                 QStringLiteral("SER"));

        // The slip shows the lines and the total due.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            // Fills the assessment slip with its six values, lays it out and writes it as PDF.
            reports::PrepareReport(QStringLiteral("\\Reports\\AssessmentSlipNew.RPT"),
                                   {number, visit.first, QStringLiteral("Clinora Cost Center Slip ") + number,
                                    h.Company, QStringLiteral("MAIN ST"), QStringLiteral("ADMIN")});
            const reports::FilledReport f = runner.fill(*runner.current());
            QTemporaryDir dir;
            const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
            reports::writePdf(reports::layoutReport(runner.current()->definition(), f), pdf);
            runner.release();
            const QString text = testsupport::pdfText(pdf);
            QVERIFY2(text.contains(QStringLiteral("Clinora Cost Center Slip ") + number), qPrintable(text));
            QVERIFY2(text.contains(QLatin1String("CHEST PA")), qPrintable(text));
            QVERIFY2(text.contains(QLatin1String("FASTING BLOOD SUGAR")), qPrintable(text));
            // The total due printed with a thousands separator.
            QVERIFY2(text.contains(QLatin1String("1,265.00")), qPrintable(text));
        }

        // The status window finds it and revokes it; a paid assessment is refused.
        frmAssessStatus status(c, visit.first);
        // Shown, so that the enabled state of its buttons can be checked.
        status.show();
        int row = -1;
        // Finds the row of the saved number among the visit's rows.
        for (int i = 0; i < status.rows().size(); ++i)
            if (status.rows().at(i).assessNum == number)
                row = i;
        QVERIFY(row >= 0);
        status.grdTable->selectRow(row);
        // A pending assessment can be revoked from the window.
        QVERIFY(status.cmdRevoke->isEnabled());
        status.revoke();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Assessment has been revoked.")});
        // All three lines end revoked.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE AssessNum = ? AND RecordStatus = 'R'"),
                        {number}),
                 3);
        // Cleared, so the next check sees only the refusal.
        messages.clear();
        // Puts the lines back to pending, then pays them all.
        QVERIFY(database.exec(QStringLiteral("UPDATE Billing..tbcashassessment SET RecordStatus = '', RevokedBy = NULL "
                                             "WHERE AssessNum = ?"), {number}).isEmpty());
        QVERIFY(database.exec(QStringLiteral("UPDATE Billing..tbcashassessment SET RecordStatus = 'P', ORNumber = 'OR9', "
                                             "PaymentDate = getdate() WHERE AssessNum = ?"), {number}).isEmpty());
        // The refresh rereads the rows, so the row is selected again afterwards.
        status.refresh();
        for (int i = 0; i < status.rows().size(); ++i)
            if (status.rows().at(i).assessNum == number)
                status.grdTable->selectRow(i);
        // A paid assessment disables revoke and shows the credit memo button.
        QVERIFY(!status.cmdRevoke->isEnabled());
        QVERIFY(!status.cmdCreditMemo->isHidden());
        // Calling revoke directly, past the disabled button, is still refused, and the lines stay
        // paid.
        status.revoke();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral(
                                       "Can not proceed,either assessment is already revoked or assessment already paid.")});
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE AssessNum = ? AND RecordStatus = 'P'"),
                        {number}),
                 3);
        status.hide();
    }

    void eightLinesUnlessZar_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("messages");
        // Any other client stops at eight rows and warns once. ZAR adds a ninth blank row and says
        // nothing.
        QTest::newRow("any client") << "" << 8 << QStringList{QStringLiteral("Data entry is limited to 8 items only.")};
        QTest::newRow("ZAR") << "ZAR" << 9 << QStringList();
    }

    void eightLinesUnlessZar()
    {
        QFETCH(QString, client);
        QFETCH(int, rows);
        QFETCH(QStringList, messages);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        core::HospitalSettings &h = core::hospitalSettings();
        const core::HospitalSettings saved = h;
        const auto restore = qScopeGuard([saved] { core::hospitalSettings() = saved; });
        h.ClientName = client;
        testsupport::ScriptedMessages scripted;
        const auto visit = someVisit(database.connection(), 2);
        // false opens the ordinary entry window, titled "Assessment Entry" instead of the cash
        // title.
        frmAssessment w(database.connection(), {visit.second, visit.first, QStringLiteral("DOE, JANE"), QStringLiteral("D001")},
                        false);
        QCOMPARE(w.windowTitle(), QStringLiteral("Assessment Entry"));
        // Eight typed amounts of 10 under MS give 80.00 either way.
        for (int i = 0; i < 8; ++i) {
            w.enterCell(i, frmAssessment::Dept, QStringLiteral("MS"));
            w.enterCell(i, frmAssessment::Amount, QStringLiteral("10"));
        }
        QCOMPARE(w.grdTable->rowCount(), rows);
        QCOMPARE(scripted.texts(), messages);
        QCOMPARE(w.txtGross->text(), QStringLiteral("80.00"));
    }

    void numberWindowShowsTheNumber()
    {
        // The number is passed with surrounding spaces and shown trimmed, in a 60-point font.
        frmChargeSlipNo w(QStringLiteral(" OP1523 "));
        QCOMPARE(w.windowTitle(), QStringLiteral("Charge Slip"));
        QCOMPARE(w.lblChargeSlip->text(), QStringLiteral("OP1523"));
        QCOMPARE(w.lblChargeSlip->font().pointSize(), 60);
    }

    // ---- Killed and concurrent saves ----------------------------------------------------------
    void killedSaveLeavesAllLinesOrNone()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Five rounds in one database: each kills a saving station part-way, then checks what it
        // left.
        for (int round = 0; round < 5; ++round) {
            const QString killed = testsupport::killStationMidSave(QStringLiteral("save"), database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
            // A fresh connection reads what the killed station left behind.
            auto c = database.openConnection();
            // No assessment of the killed station (CHILD0) has other than its eight lines.
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM (SELECT AssessNum FROM Billing..tbcashassessment "
                                               "WHERE UserID = 'CHILD0' GROUP BY AssessNum HAVING count(*) <> 8) x")),
                     0);
            // Every saved number has exactly one audit row, and the audit chain still verifies.
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT AssessNum) FROM Billing..tbcashassessment WHERE UserID = 'CHILD0'")),
                     scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Assessment saved'")));
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
        }
    }

    void severalStationsNeverShareANumber()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        constexpr int Stations = 4;
        constexpr int Saves = 50;
        // Each child takes its own index, hence its own CHILD employee code and its own visit, and
        // saves 50 times at the same moment as the others.
        const QString ran = testsupport::runStations(QStringLiteral("save"), database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        // 4 × 50 = 200 distinct numbers over 1600 lines, with 200 audit rows.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT AssessNum) FROM Billing..tbcashassessment WHERE UserID LIKE 'CHILD%'")),
                 Stations * Saves);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE UserID LIKE 'CHILD%'")),
                 Stations * Saves * 8);
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Assessment saved'")),
                 Stations * Saves);
        const db::AuditVerification chain = db::verifyAuditTrail(*c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }

    void revokeRacingAPaymentNeverRevokesAPaidAssessment()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        constexpr int Assessments = 60;
        // Sixty assessments RACE1 to RACE60, each with four pending lines on the visit RACEVISIT.
        for (int n = 1; n <= Assessments; ++n)
            for (int line = 0; line < 4; ++line)
                QVERIFY(database.exec(QStringLiteral("INSERT INTO Billing..tbcashassessment (AssessNum, DepartmentID, Idnum, "
                                                     "RevenueID, ItemID, Quantity, Amount) VALUES (?, 'OP', 'RACEVISIT', 'XR', ?, 1, 100)"),
                                      {QStringLiteral("RACE%1").arg(n), QStringLiteral("I%1").arg(line)}).isEmpty());
        // Two stations: index 0 revokes each assessment, index 1 pays each one line by line.
        const QString ran = testsupport::runStations(QStringLiteral("race"), database.folder(), 2, Assessments);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        // Every assessment ends wholly paid or wholly revoked, never both.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM (SELECT AssessNum FROM Billing..tbcashassessment "
                                           "WHERE Idnum = 'RACEVISIT' GROUP BY AssessNum "
                                           "HAVING sum(CASE WHEN RecordStatus = 'R' THEN 1 ELSE 0 END) > 0 "
                                           "AND sum(CASE WHEN RecordStatus = 'P' THEN 1 ELSE 0 END) > 0) x")),
                 0);
        // No line is left pending. A revoke that comes first leaves the cashier's guard nothing to
        // pay, and a refused revoke leaves every line for the cashier.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Billing..tbcashassessment WHERE Idnum = 'RACEVISIT' "
                                           "AND isnull(RecordStatus, '') = ''")),
                 0);
        // Both outcomes happened: payments that won over a revoke, and revokes that came first.
        QVERIFY(scalar(*c, QStringLiteral("SELECT count(DISTINCT AssessNum) FROM Billing..tbcashassessment "
                                          "WHERE Idnum = 'RACEVISIT' AND RecordStatus = 'P'")) > 0);
        QVERIFY(scalar(*c, QStringLiteral("SELECT count(DISTINCT AssessNum) FROM Billing..tbcashassessment "
                                          "WHERE Idnum = 'RACEVISIT' AND RecordStatus = 'R'")) > 0);
        // Each revoked assessment has exactly one audit row.
        QCOMPARE(scalar(*c, QStringLiteral("SELECT count(DISTINCT AssessNum) FROM Billing..tbcashassessment "
                                           "WHERE Idnum = 'RACEVISIT' AND RecordStatus = 'R'")),
                 scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Assessment revoked'")));
    }
};

int main(int argc, char *argv[])
{
    // When the process was started as a child station, childRun runs and its result is the exit
    // code, before any QApplication exists.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childRun))
        return *child;
    // Only the parent process builds the application and runs the tests.
    QApplication app(argc, argv);
    TestAssessment test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_assessment.moc"
