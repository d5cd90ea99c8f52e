// Charge pricing: the rate class, every rate source of a visit, the mark-up conditions at their
// boundaries on the server clock, the combined rates, rounding to the cent, the discount, card
// points, edit sequences that must end where pricing the final grid from scratch ends, and what
// the clerk may type.

#include "charges/ChargeGrid.h"
#include "charges/ChargeItems.h"
#include "charges/Pricing.h"
#include "components/LookupComponent.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/TestDatabase.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace charges;
using db::Money;
using testsupport::TestDatabase;

namespace {

// The text must be one Money::parse accepts, since the returned optional is dereferenced without a
// check; every caller here passes a literal amount.
Money m(const char *text) { return *Money::parse(QString::fromLatin1(text)); }

// The demo's own settings: after-five for every revenue, weekend, post-charge mark-up; holiday
// 20, after five 10, weekend 10, weekend + after five 15, holiday + weekend 25, holiday + after
// five 25, all three 30.
MarkUpSettings demoSettings()
{
    MarkUpSettings s;
    s.hasRow = true;
    s.isAllowAfterFivePMRate = true;
    s.isAllowAfterFiveAllRevenues = true;
    s.isAllowWeekendRate = true;
    // Both isAllowNewOPStatRate and isPostChargeMarkUp must stay on for any mark-up at all:
    // noMarkUp turns each one off alone and expects the plain base price.
    s.isAllowNewOPStatRate = true;
    s.isPostChargeMarkUp = true;
    // Each weekend start is later than its end, so the window wraps past midnight and covers times
    // at or after the start or at or before the end; the condition rows count both Saturday
    // 13:00:00 and 06:00:00 as inside.
    s.weekendStart = QStringLiteral("13:00:00");
    s.weekendEnd = QStringLiteral("06:00:00");
    s.weekendStart2 = QStringLiteral("08:00:00");
    s.weekendEnd2 = QStringLiteral("07:00:00");
    // Rates are whole percentages: 104.15 at 10 gives 114.565, rounded to 114.57; at 30 it gives
    // 135.395, rounded to 135.40.
    s.holidayRate = Money::fromInt(20);
    s.afterFiveRate = Money::fromInt(10);
    s.weekendRate = Money::fromInt(10);
    s.weekendAfterFiveRate = Money::fromInt(15);
    s.holidayAndWeekendRate = Money::fromInt(25);
    s.holidayAndAfterFiveRate = Money::fromInt(25);
    s.maxMarkUpRate = Money::fromInt(30);
    return s;
}

ChargeLine serviceLine(const QString &revenue, const QString &item, Money base, Money quantity = Money::fromInt(1))
{
    ChargeLine l;
    l.revenueId = revenue;
    l.itemId = item;
    // The save refusal messages are built from this description, such as I1 EXAM for item I1.
    l.description = item + QStringLiteral(" EXAM");
    l.basePrice = base;
    l.quantity = quantity;
    // The mark-up key carries the line's own revenue, so the condition is decided for that
    // revenue; lab section and auto mark-up stay at their defaults until a test sets them.
    l.markUp.revenueId = revenue;
    return l;
}

// Text not in exactly this pattern gives an invalid QDateTime, so every moment in the tests is
// written out to the second.
QDateTime at(const char *text) { return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

Money rateOf(db::Connection &c, const QString &column, const QString &revenue, const QString &item)
{
    // The column name is spliced into the statement, so only the fixed rate column names of the
    // test rows are passed here; revenue and item go as bound parameters.
    db::Recordset rs = c.openRecordset(QStringLiteral("SELECT %1 FROM Billing..tbBillExamListing WHERE RevenueID = ? AND ItemID = ?").arg(column),
                                       {revenue, item});
    // An item with no listing row reads as a default Money rather than failing.
    return rs.eof() ? Money() : rs.field(0).toMoney();
}

} // namespace

// Runs against one demo database made for the whole test case; tests that move the server clock
// set it back to the weekday morning when they finish, so later tests price at that moment.
class TestChargePricing : public QObject {
    Q_OBJECT

private:
    // Wednesday 4 March 2026, 10:00: no holiday, no weekend, before five.
    std::unique_ptr<TestDatabase> db_;

private slots:
    void initTestCase()
    {
        // The server clock starts fixed at a weekday morning, where no mark-up condition holds.
        db_ = std::make_unique<TestDatabase>(TestDatabase::Demo, at("2026-03-04 10:00:00"));
        // Every later test uses db_, so a failed setup stops the run and reports the database's
        // own error text.
        QVERIFY2(db_->isValid(), qPrintable(db_->error()));
    }

    void rateMember_data()
    {
        QTest::addColumn<QString>("rateClass");
        QTest::addColumn<QString>("member");
        // Each known rate class maps to the member named Rate followed by the class.
        const char *known[] = {"A", "B", "C", "D", "E", "H", "I", "SA"};
        for (const char *k : known)
            QTest::newRow(k) << QString::fromLatin1(k) << QStringLiteral("Rate") + QString::fromLatin1(k);
        // A lower-case class with a trailing space still maps to RateH, so the class is matched
        // after trimming and ignoring case.
        QTest::newRow("lower case h") << QStringLiteral("h ") << QStringLiteral("RateH");
        // Anything not known falls back to RateA, including F and empty; the Veldana column RateF
        // is reached by another route, as rateSources shows.
        QTest::newRow("unknown Z") << QStringLiteral("Z") << QStringLiteral("RateA");
        QTest::newRow("F is not a class") << QStringLiteral("F") << QStringLiteral("RateA");
        QTest::newRow("empty") << QString() << QStringLiteral("RateA");
    }
    void rateMember()
    {
        QFETCH(QString, rateClass);
        QFETCH(QString, member);
        QCOMPARE(charges::rateMember(rateClass), member);
    }

    // The condition a line is marked up under, from the settings, the server's moment and the
    // holiday: first match wins, the combined rate replaces the sum.
    void condition_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("holiday");
        QTest::addColumn<bool>("labChemOnly");   // after-five and weekend for qualifying lab exams only
        QTest::addColumn<QString>("revenue");
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("autoMarkUp");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("unit");       // 104.15 marked up

        const QString xr = QStringLiteral("XR"), lb = QStringLiteral("LB");
        // weekday after five
        QTest::newRow("weekday 17:00:00") << at("2026-03-04 17:00:00") << false << false << xr << QString() << false << "X" << "104.15";
        // 17:00:00 itself is not after five; one second later the 10 percent applies, 104.15
        // becoming 114.57.
        QTest::newRow("weekday 17:00:01") << at("2026-03-04 17:00:01") << false << false << xr << QString() << false << "2" << "114.57";
        QTest::newRow("weekday 23:59:59") << at("2026-03-04 23:59:59") << false << false << xr << QString() << false << "2" << "114.57";
        // Past midnight on a weekday the after-five mark-up no longer applies, so the base price
        // stands.
        QTest::newRow("after midnight") << at("2026-03-05 00:00:01") << false << false << xr << QString() << false << "X" << "104.15";
        // Saturday window 13:00:00 .. 06:00:00 (now >= start or now <= end)
        QTest::newRow("saturday 06:00:00 end") << at("2026-03-07 06:00:00") << false << false << xr << QString() << false << "3" << "114.57";
        QTest::newRow("saturday 06:00:01") << at("2026-03-07 06:00:01") << false << false << xr << QString() << false << "X" << "104.15";
        QTest::newRow("saturday 12:59:59") << at("2026-03-07 12:59:59") << false << false << xr << QString() << false << "X" << "104.15";
        QTest::newRow("saturday 13:00:00 start") << at("2026-03-07 13:00:00") << false << false << xr << QString() << false << "3" << "114.57";
        // Weekend with after five uses the combined 15 percent instead of 10 + 10: 104.15 x 1.15 =
        // 119.7725, so 119.77.
        QTest::newRow("saturday 17:00:01") << at("2026-03-07 17:00:01") << false << false << xr << QString() << false << "4" << "119.77";
        // Sunday window 08:00:00 .. 07:00:00
        QTest::newRow("sunday 07:00:00 end") << at("2026-03-08 07:00:00") << false << false << xr << QString() << false << "3" << "114.57";
        QTest::newRow("sunday 07:30:00") << at("2026-03-08 07:30:00") << false << false << xr << QString() << false << "X" << "104.15";
        QTest::newRow("sunday 08:00:00 start") << at("2026-03-08 08:00:00") << false << false << xr << QString() << false << "3" << "114.57";
        QTest::newRow("monday 05:00:00") << at("2026-03-09 05:00:00") << false << false << xr << QString() << false << "X" << "104.15";
        // holidays alone and combined
        QTest::newRow("holiday morning") << at("2026-03-04 10:00:00") << true << false << xr << QString() << false << "1" << "124.98";
        // Holiday with after five takes the combined 25 percent, not 20 + 10: 104.15 x 1.25 =
        // 130.1875, so 130.19.
        QTest::newRow("holiday after five") << at("2026-03-04 17:00:01") << true << false << xr << QString() << false << "6" << "130.19";
        QTest::newRow("holiday saturday") << at("2026-03-07 14:00:00") << true << false << xr << QString() << false << "5" << "130.19";
        // All three conditions together use the 30 percent maximum: 135.395 rounds to 135.40.
        QTest::newRow("holiday saturday after five") << at("2026-03-07 18:00:00") << true << false << xr << QString() << false << "7" << "135.40";
        // laboratory chemistry only: the exam must qualify, and the window is start <= now <= end
        QTest::newRow("lab only: chemistry after five") << at("2026-03-04 17:00:01") << false << true << lb << "2" << true << "2" << "114.57";
        QTest::newRow("lab only: hematology after five") << at("2026-03-04 17:00:01") << false << true << lb << "H" << true << "2" << "114.57";
        QTest::newRow("lab only: no auto mark-up") << at("2026-03-04 17:00:01") << false << true << lb << "2" << false << "X" << "104.15";
        QTest::newRow("lab only: other section") << at("2026-03-04 17:00:01") << false << true << lb << "C" << true << "X" << "104.15";
        // An X-ray line gets no after-five mark-up once that mark-up is limited to the laboratory.
        QTest::newRow("lab only: x-ray after five") << at("2026-03-04 17:00:01") << false << true << xr << QString() << false << "X" << "104.15";
        // The lab window here is 15:00:00 to 20:00:00 and is read as start <= now <= end, with no
        // wrap, so 14:00 falls outside.
        QTest::newRow("lab only: saturday 14:00 outside start..end") << at("2026-03-07 14:00:00") << false << true << lb << "2" << true << "X" << "104.15";
        QTest::newRow("lab only: x-ray saturday") << at("2026-03-07 14:00:00") << false << true << xr << QString() << false << "X" << "104.15";
    }
    void condition()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, holiday);
        QFETCH(bool, labChemOnly);
        QFETCH(QString, revenue);
        QFETCH(QString, section);
        QFETCH(bool, autoMarkUp);
        QFETCH(QString, code);
        QFETCH(QString, unit);
        // The context is built by hand rather than read from the server, so the row's moment and
        // holiday flag are the only inputs besides the settings.
        PricingContext c;
        c.settings = demoSettings();
        c.serverNow = now;
        c.holidayToday = holiday;
        if (labChemOnly) {
            c.settings.isAllowAfterFiveAllRevenues = false;
            c.settings.isAllowAfterFiveLabChemOnly = true;
            if (revenue == QLatin1String("LB")) {   // a lab window that excludes 14:00
                c.settings.weekendStart = QStringLiteral("15:00:00");
                c.settings.weekendEnd = QStringLiteral("20:00:00");
            }
        }
        ChargeLine line = serviceLine(revenue, QStringLiteral("E1"), m("104.15"));
        line.markUp.labSection = section;
        line.markUp.labAutoMarkUp = autoMarkUp;
        // Priced with an empty Discount and the default quantity of 1, so the amount has to equal
        // the unit price.
        const PricedLine p = priceLine(line, c, Discount());
        QCOMPARE(conditionCode(p.condition), code);
        QCOMPARE(p.unitPrice.toString(2), unit);
        QCOMPARE(p.amount, p.unitPrice);
    }

    // Switches off: no mark-up whatever the moment; a doctor's fee is never marked up.
    void noMarkUp_data()
    {
        QTest::addColumn<int>("what");
        QTest::newRow("post-charge mark-up off") << 0;
        QTest::newRow("new stat rate off") << 1;
        QTest::newRow("doctor's fee") << 2;
        QTest::newRow("after five off, weekday evening") << 3;
        QTest::newRow("weekend off, saturday afternoon") << 4;
    }
    void noMarkUp()
    {
        QFETCH(int, what);
        PricingContext c;
        c.settings = demoSettings();
        // Row 4 prices on a Saturday afternoon inside the weekend window; every other row prices
        // on a weekday at 18:00, after five, where XR would otherwise be marked up.
        c.serverNow = what == 4 ? at("2026-03-07 14:00:00") : at("2026-03-04 18:00:00");
        // Row 2 uses revenue MD for the doctor's fee; the others use XR.
        ChargeLine line = serviceLine(what == 2 ? QStringLiteral("MD") : QStringLiteral("XR"), QStringLiteral("E1"), m("500"));
        if (what == 0) c.settings.isPostChargeMarkUp = false;
        if (what == 1) c.settings.isAllowNewOPStatRate = false;
        if (what == 3) c.settings.isAllowAfterFivePMRate = false;
        if (what == 4) c.settings.isAllowWeekendRate = false;
        const PricedLine p = priceLine(line, c, Discount());
        // Each row turns off one switch alone, and that alone must leave the 500 base untouched.
        QCOMPARE(p.unitPrice, m("500"));
        QCOMPARE(p.amount, m("500"));
    }

    // One rounding per unit price and per discount, half away from zero, exact money.
    void rounding_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("amount");
        QTest::newRow("104.15 at 10%") << "104.15" << 10 << "1" << "114.57" << "114.57";
        // The quantity multiplies the already rounded unit price: 114.57 x 3 = 343.71, whereas
        // 104.15 x 3 x 1.1 = 343.695 would round to 343.70.
        QTest::newRow("104.15 at 10% x 3") << "104.15" << 10 << "3" << "114.57" << "343.71";
        // 0.05 x 1.1 = 0.055, rounded half away from zero to 0.06.
        QTest::newRow("0.05 at 10%: half up") << "0.05" << 10 << "1" << "0.06" << "0.06";
        QTest::newRow("0.15 at 10%: 0.165") << "0.15" << 10 << "1" << "0.17" << "0.17";
        // Rate 0 skips markedUpPrice, so the four-decimal base stays as it is and only the amount
        // rounds: 3.3333 x 3 = 9.9999, so 10.00.
        QTest::newRow("four-decimal base") << "3.3333" << 0 << "3" << "3.3333" << "10.00";
        // 114.57 x 0.5 = 57.285, rounded away from zero to 57.29.
        QTest::newRow("half quantity") << "114.57" << 0 << "0.5" << "114.57" << "57.29";
        // 999999.99 x 1.3 = 1299999.987 gives 1299999.99, and times 1000 no cent is lost, so the
        // money arithmetic stays exact at this size.
        QTest::newRow("large") << "999999.99" << 30 << "1000" << "1299999.99" << "1299999990.00";
    }
    void rounding()
    {
        QFETCH(QString, base);
        QFETCH(int, rate);
        QFETCH(QString, quantity);
        QFETCH(QString, unit);
        QFETCH(QString, amount);
        // A zero rate means no mark-up call, so the unit price is the parsed base itself.
        const Money u = rate ? markedUpPrice(*Money::parse(base), Money::fromInt(rate)) : *Money::parse(base);
        QCOMPARE(u, *Money::parse(unit));
        // The amount is compared as text with two decimals.
        QCOMPARE(lineAmount(*Money::parse(quantity), u).toString(2), amount);
    }

    // The discount is computed from the gross, however often it is applied; a typed amount stands.
    void discountIsComputedNotAccumulated()
    {
        PricingContext c;
        c.settings = demoSettings();
        c.serverNow = at("2026-03-04 17:30:00");
        // The lambda hands the grid a copy of this weekday 17:30 context, so every pass prices
        // after five at 10 percent.
        ChargeGrid grid([c] { return c; });
        grid.setItem(0, serviceLine(QStringLiteral("XR"), QStringLiteral("A"), m("104.15")));
        // Quantity 3 of the 114.57 unit price gives the 343.71 gross.
        grid.setQuantity(0, Money::fromInt(3));   // 343.71
        // The doctor's fee row starts with zero price and quantity, and its amount is typed
        // instead.
        ChargeLine md = serviceLine(QStringLiteral("MD"), QStringLiteral("D1"), Money(), Money());
        grid.setItem(1, md);
        grid.setTypedAmount(1, m("500"));
        Discount d;
        d.applied = true;
        d.type = QStringLiteral("SC");
        d.ratePercent = Money::fromInt(20);
        grid.setDiscount(d);
        grid.setDiscount(d);
        // A full reprice and a repeated Enter of the same quantity must both leave the figures
        // where they were.
        grid.reprice();
        grid.setQuantity(0, Money::fromInt(3));
        QCOMPARE(grid.priced(0).gross.toString(), QStringLiteral("343.71"));
        // 20 percent of 343.71 is 68.742, rounded to 68.74, leaving 274.97.
        QCOMPARE(grid.priced(0).discount.toString(), QStringLiteral("68.74"));
        QCOMPARE(grid.priced(0).amount.toString(), QStringLiteral("274.97"));
        QCOMPARE(grid.priced(1).amount.toString(), QStringLiteral("500.00"));
        // 274.97 + 500.00 = 774.97, and the grid's gross less its discount must equal that total.
        QCOMPARE(grid.totals().total.toString(), QStringLiteral("774.97"));
        QCOMPARE(grid.totals().gross - grid.totals().discount, grid.totals().total);
        // Adding a row reprices the grid but must not change the discounted row or the typed
        // amount.
        grid.setItem(2, serviceLine(QStringLiteral("LB"), QStringLiteral("CBC"), m("250")));
        QCOMPARE(grid.priced(1).amount.toString(), QStringLiteral("500.00"));
        QCOMPARE(grid.priced(0).amount.toString(), QStringLiteral("274.97"));
        // Switching the discount off brings row 0 back to its full gross.
        d.applied = false;
        grid.setDiscount(d);
        QCOMPARE(grid.priced(0).amount.toString(), QStringLiteral("343.71"));
    }

    // Each rate source of a visit gives the base price of a service line.
    void rateSources_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("veldana");
        QTest::addColumn<bool>("socialize");
        QTest::addColumn<QString>("revenue");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("expect");    // a rate column, or a figure
        QTest::addColumn<bool>("vaWithoutRate");
        QTest::newRow("cash: class A") << QString() << false << false << "XR" << "CXRPA" << "RateA" << false;
        QTest::newRow("HMO: class H") << "HMO001" << false << false << "XR" << "CXRPA" << "RateH" << false;
        QTest::newRow("HMO socialised: SA") << "HMO001" << false << true << "XR" << "CXRPA" << "RateSA" << false;
        // CO001 is an account of class C, and class C is not treated as an HMO, so the class rate
        // is RateA.
        QTest::newRow("company class C is not an HMO: A") << "CO001" << false << false << "XR" << "CXRAPL" << "RateA" << false;
        // A Veldana visit takes RateF even with no account.
        QTest::newRow("Veldana: RateF") << QString() << true << false << "LB" << "CBC" << "RateF" << false;
        // A company's agreed rate of 200.00 replaces the class rate; the next two rows show that
        // an agreed rate of zero, or none, leaves RateA.
        QTest::newRow("company rate") << "CO001" << false << false << "LB" << "CBC" << "200.00" << false;
        QTest::newRow("company rate zero keeps class rate") << "CO001" << false << false << "LB" << "FBS" << "RateA" << false;
        QTest::newRow("company without agreed rate") << "CO001" << false << false << "LB" << "UA" << "RateA" << false;
        // VA001's CBC rate of 150.00 is the same figure spAOPD_GetVARate returns in
        // veteransProcedures.
        QTest::newRow("veterans' rate") << "VA001" << false << false << "LB" << "CBC" << "150.00" << false;
        // A veterans' item with no rate prices at 0.00 and sets vaWithoutRate, which a save then
        // refuses.
        QTest::newRow("veterans' item without rate: 0") << "VA001" << false << false << "LB" << "FBS" << "0.00" << true;
        QTest::newRow("other revenue") << QString() << false << false << "ER" << "ER02" << "800.00" << false;
    }
    void rateSources()
    {
        QFETCH(QString, account);
        QFETCH(bool, veldana);
        QFETCH(bool, socialize);
        QFETCH(QString, revenue);
        QFETCH(QString, item);
        QFETCH(QString, expect);
        QFETCH(bool, vaWithoutRate);
        db::Connection &c = db_->connection();
        // A visit of its own with that account and flag.
        static int n = 0;
        const QString id = QStringLiteral("RS%1").arg(++n);
        // exec returns an empty string on success; any other text is an error and fails the
        // comparison.
        QCOMPARE(db_->exec(QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus, AccountNum, Veldana) "
                                          "VALUES (?, 'H0001', getdate(), '', ?, ?)"),
                           {id, account, veldana ? 1 : 0}),
                 QString());
        // Veldana and company rates are switched on for every row; only the socialised HMO switch
        // follows the row.
        RateSwitches sw;
        sw.isAllowVeldana = true;
        sw.isAllowSpecializedCompanyRate = true;
        sw.isAllowSocializeHMORate = socialize;
        const ChargeVisit visit = ChargeVisit::load(c, QStringLiteral("H0001"), id, sw);
        QVERIFY(visit.found);
        const std::optional<Department> dept = findDepartment(c, revenue);
        QVERIFY(dept);
        ItemLookup lookup(c, visit);
        // An exact search for the item must find exactly one choice.
        const QList<ItemChoice> found = lookup.find(*dept, item, true);
        QCOMPARE(found.size(), 1);
        // An expectation starting with Rate reads that column of the listing; any other is parsed
        // as a money figure.
        const Money want = expect.startsWith(QLatin1String("Rate")) ? rateOf(c, expect, revenue, item) : *Money::parse(expect);
        if (expect.startsWith(QLatin1String("Rate")))
            QVERIFY(want != rateOf(c, QStringLiteral("RateB"), revenue, item) || expect == QLatin1String("RateB"));
        QCOMPARE(found.first().line.basePrice.toString(), want.toString());
        QCOMPARE(found.first().line.vaWithoutRate, vaWithoutRate);
    }

    // The demo carries every rate source on visits of today.
    void demoRateSources()
    {
        db::Connection &c = db_->connection();
        RateSwitches sw;
        // The Veldana switch is read from the hospital info row, with null read as off, and the
        // demo must have it on.
        sw.isAllowVeldana = c.openRecordset(QStringLiteral("SELECT isnull(isAllowVeldana, 0) FROM Patient_Data..tbHospitalInfo")).field(0).toBool();
        sw.isAllowSpecializedCompanyRate = true;
        QVERIFY(sw.isAllowVeldana);
        // Only visits admitted from the start of the server's current date onward are read.
        db::Recordset rs = c.openRecordset(QStringLiteral(
            "SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE AdmDate >= convert(varchar(10), getdate(), 101) ORDER BY IDNum"));
        int veldana = 0, hmo = 0, company = 0, veteran = 0;
        for (; !rs.eof(); rs.moveNext()) {
            const ChargeVisit v = ChargeVisit::load(c, rs.field(1).toString(), rs.field(0).toString(), sw);
            // The flags add as 0 or 1 per visit, so each counter holds the number of visits of its
            // kind; one visit may count under more than one kind.
            veldana += v.veldana;
            hmo += v.rateClass == QLatin1String("H");
            company += v.specializedCompany;
            veteran += v.veteran;
        }
        QVERIFY(veldana > 0);
        QVERIFY(hmo > 0);
        QVERIFY(company > 0);
        QVERIFY(veteran > 0);
    }

    // A veterans' line without a rate is found wherever it stands.
    void vaLineWithoutRateAnyRow_data()
    {
        QTest::addColumn<int>("row");
        // Rows 0 to 3 put the flagged line first, in the middle and last.
        for (int r = 0; r < 4; ++r)
            QTest::newRow(qPrintable(QStringLiteral("row %1").arg(r))) << r;
    }
    void vaLineWithoutRateAnyRow()
    {
        QFETCH(int, row);
        QList<ChargeLine> lines;
        for (int i = 0; i < 4; ++i)
            lines << serviceLine(QStringLiteral("LB"), QStringLiteral("I%1").arg(i), m("100"));
        lines[row].vaWithoutRate = true;
        // The search returns the index of the flagged line, and -1 once no line is flagged.
        QCOMPARE(firstLineWithoutVaRate(lines), row);
        lines[row].vaWithoutRate = false;
        QCOMPARE(firstLineWithoutVaRate(lines), -1);
    }

    // What a save refuses, whatever the row of the offending line.
    void saveRefusal_data()
    {
        QTest::addColumn<int>("kind");   // 0 fine, 1 VA without rate, 2 zero amount, 3 nothing complete
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::newRow("three priced lines") << 0 << 0 << "";
        for (int r = 0; r < 3; ++r) {
            QTest::newRow(qPrintable(QStringLiteral("veterans' line without rate in row %1").arg(r)))
                << 1 << r << QStringLiteral("I%1 EXAM has no rate for the patient's veterans' account. Please remove it from the charge.").arg(r);
            QTest::newRow(qPrintable(QStringLiteral("zero price in row %1").arg(r)))
                << 2 << r << QStringLiteral("The amount of I%1 EXAM should be greater than Zero!").arg(r);
        }
        QTest::newRow("no quantities") << 3 << 0 << "There is no charge to save.";
    }
    void saveRefusal()
    {
        QFETCH(int, kind);
        QFETCH(int, row);
        QFETCH(QString, message);
        QList<ChargeLine> lines;
        for (int i = 0; i < 3; ++i)
            lines << serviceLine(QStringLiteral("LB"), QStringLiteral("I%1").arg(i), m("100"), kind == 3 ? Money() : Money::fromInt(1));
        if (kind == 1) {
            // This line has a zero price as well, yet the expected message is the veterans' one,
            // so that check comes before the zero-amount check.
            lines[row].vaWithoutRate = true;
            lines[row].basePrice = Money();
        }
        if (kind == 2)
            lines[row].basePrice = Money();
        PricingContext c;
        c.settings = demoSettings();
        c.serverNow = at("2026-03-04 10:00:00");
        // saveRefusal takes the lines and their priced grid together; an empty message means
        // nothing is refused.
        QCOMPARE(charges::saveRefusal(lines, priceGrid(lines, c, Discount())), message);
    }

    void cardPoints_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("remainder");
        QTest::addColumn<QString>("value");
        QTest::addColumn<qint64>("points");
        QTest::addColumn<QString>("newRemainder");
        // A point value of 0 posts no points and leaves the carried remainder as it was.
        QTest::newRow("value 0 posts nothing") << "500.00" << "3.00" << "0" << qint64(0) << "3.00";
        // Only whole points post: 250.40 at 1 gives 250 points, and the remainder comes back as
        // 0.00.
        QTest::newRow("one point a peso") << "250.40" << "0" << "1" << qint64(250) << "0.00";
        // The carried remainder is added first: 95 + 10 = 105, which at 50 gives 2 points with
        // 5.00 left over.
        QTest::newRow("carried remainder") << "95.00" << "10.00" << "50" << qint64(2) << "5.00";
        // 49.60 at 50 posts no points, and the expected remainder is 0.00.
        QTest::newRow("rounded remainder") << "49.60" << "0" << "50" << qint64(0) << "0.00";
    }
    void cardPoints()
    {
        QFETCH(QString, amount);
        QFETCH(QString, remainder);
        QFETCH(QString, value);
        QFETCH(qint64, points);
        QFETCH(QString, newRemainder);
        const CardPoints p = charges::cardPoints(*Money::parse(amount), *Money::parse(remainder), *Money::parse(value));
        QCOMPARE(p.points, points);
        QCOMPARE(p.remainder.toString(), newRemainder);
    }

    // The context of a pass comes from the server: its clock, its settings row and the holiday
    // of its date, asked again at every pass.
    void contextFollowsServerClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("code");
        QTest::newRow("weekday 17:00:00") << at("2026-03-04 17:00:00") << "X";
        QTest::newRow("weekday 17:00:01") << at("2026-03-04 17:00:01") << "2";
        QTest::newRow("saturday window start") << at("2026-03-07 13:00:00") << "3";
        QTest::newRow("saturday window end") << at("2026-03-07 06:00:00") << "3";
        QTest::newRow("saturday outside") << at("2026-03-07 09:00:00") << "X";
        QTest::newRow("sunday start") << at("2026-03-08 08:00:00") << "3";
        QTest::newRow("christmas morning") << at("2026-12-25 09:00:00") << "1";
        QTest::newRow("christmas evening") << at("2026-12-25 19:00:00") << "6";
        // The test holiday inserted below falls on this Saturday, so holiday, weekend and after
        // five all hold.
        QTest::newRow("holiday on a saturday evening") << at("2026-03-14 19:00:00") << "7";
    }
    void contextFollowsServerClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, code);
        // Sets the weekend windows on the server to the demoSettings values, because this test
        // reads its settings from the server.
        QCOMPARE(db_->exec(QStringLiteral("UPDATE Patient_Data..tbOPD_settings SET dtWeekendStartMarkup = '13:00:00', "
                                          "dtWeekendEndMarkup = '06:00:00', dtWeekendStartMarkup2 = '08:00:00', dtWeekendEndMarkup2 = '07:00:00'")),
                 QString());
        // The holiday row is inserted only when absent, so repeated data rows do not add it twice.
        db::Recordset h = db_->connection().openRecordset(QStringLiteral("SELECT count(*) FROM Build_File..tbcoHolidays WHERE HolidayName = 'TEST SATURDAY'"));
        if (h.field(0).toInt() == 0)
            QCOMPARE(db_->exec(QStringLiteral("INSERT INTO Build_File..tbcoHolidays (HolidayName, HolidayDate, isFixed) VALUES ('TEST SATURDAY', ?, 0)"),
                               {QDateTime(QDate(2026, 3, 14), QTime(0, 0))}),
                     QString());
        // read must take its moment from the server clock that setClock has just moved.
        db_->setClock(now);
        const PricingContext c = PricingContext::read(db_->connection());
        QCOMPARE(c.serverNow, now);
        // A plain XR item with no lab section and no auto mark-up.
        QCOMPARE(conditionCode(markUpCondition(c, MarkUpItem{QStringLiteral("XR"), {}, false})), code);
        // Back to the weekday morning for the tests that follow.
        db_->setClock(at("2026-03-04 10:00:00"));
    }

    // A station left running past a holiday's midnight stops charging the holiday.
    void holidayEndsAtMidnight()
    {
        // The grid reads a fresh context from the server at each pass, so a later setClock takes
        // effect at the next edit.
        ChargeGrid grid([this] { return PricingContext::read(db_->connection()); });
        db_->setClock(at("2026-12-30 23:59:58"));
        grid.setItem(0, serviceLine(QStringLiteral("XR"), QStringLiteral("A"), m("104.15")));
        // Just before midnight on a holiday evening both holiday and after five hold: 104.15 at 25
        // percent is 130.19.
        QCOMPARE(conditionCode(grid.priced(0).condition), QStringLiteral("6"));
        QCOMPARE(grid.priced(0).amount.toString(), QStringLiteral("130.19"));
        db_->setClock(at("2026-12-31 00:00:02"));
        // The quantity change is the pass that rereads the clock; past midnight the day is no
        // holiday and early morning is not after five, so 2 x 104.15 = 208.30.
        grid.setQuantity(0, Money::fromInt(2));
        QCOMPARE(conditionCode(grid.priced(0).condition), QStringLiteral("X"));
        QCOMPARE(grid.priced(0).amount.toString(), QStringLiteral("208.30"));
        db_->setClock(at("2026-03-04 10:00:00"));
    }

    // Random edit sequences end with the figures of pricing the final grid from scratch.
    void editSequencesMatchFromScratch()
    {
        db_->setClock(at("2026-03-07 18:30:00"));   // Saturday evening: weekend + after five
        db::Connection &c = db_->connection();
        // A bare visit marked found, with every other field at its default.
        ChargeVisit visit;
        visit.found = true;
        const Department xr = *findDepartment(c, QStringLiteral("XR"));
        const Department lb = *findDepartment(c, QStringLiteral("LB"));
        ItemLookup lookup(c, visit);
        QList<ItemChoice> pool = lookup.find(xr, QString(), false);
        // Each choice gets its base price from the first exact listing row for its code, so each
        // code must have at least one.
        for (ItemChoice &ch : pool)
            lookup.priceService(ch.line, components::searchExamListing(c, components::listings::XRayExam, ch.code, {}, true).first());
        QList<ItemChoice> labs = lookup.find(lb, QString(), false);
        for (ItemChoice &ch : labs)
            lookup.priceService(ch.line, components::searchExamListing(c, components::listings::LabExam, ch.code, {}, true).first());
        pool << labs;
        // More than five items give the random steps a choice.
        QVERIFY(pool.size() > 5);

        // A fixed seed makes every run repeat the same sequence of edits.
        QRandomGenerator rng(20260307);
        for (int run = 0; run < 60; ++run) {
            ChargeGrid grid([&c] { return PricingContext::read(c); });
            Discount d;
            for (int step = 0; step < 25; ++step) {
                // Seven operations: 0 and 1 add an item, 2 sets a quantity, 3 enters the same
                // quantity again, 4 sets a discount, 5 removes a row, 6 puts another item in a
                // row.
                const int op = int(rng.bounded(7));
                const int rows = grid.rowCount();
                const int row = rows ? int(rng.bounded(rows)) : 0;
                // An empty grid always adds, since every other operation needs a row.
                if (op <= 1 || rows == 0) {
                    const ItemChoice &ch = pool.at(int(rng.bounded(int(pool.size()))));
                    // An item already in the grid is not added again, so the grid never holds
                    // duplicates.
                    if (grid.findItem(ch.line.revenueId, ch.line.itemId) < 0)
                        grid.setItem(rows, ch.line);
                } else if (op == 2) {
                    grid.setQuantity(row, Money::fromInt(1 + rng.bounded(5)));
                } else if (op == 3) {
                    grid.setQuantity(row, grid.line(row).quantity);   // Enter again
                } else if (op == 4) {
                    d.applied = true;
                    d.type = QStringLiteral("SC");
                    // The discount rate is 5, 10, 15 or 20 percent.
                    d.ratePercent = Money::fromInt(qint64(5 * (1 + rng.bounded(4))));
                    grid.setDiscount(d);
                    grid.setDiscount(d);   // "&Save" twice
                } else if (op == 5) {
                    grid.removeRow(row);
                } else {
                    const ItemChoice &ch = pool.at(int(rng.bounded(int(pool.size()))));
                    // The target row is passed to findItem, and the replacement is made only when
                    // it returns a negative.
                    if (grid.findItem(ch.line.revenueId, ch.line.itemId, row) < 0)
                        grid.setItem(row, ch.line);   // another item looked up in the row
                }
            }
            // The final lines are priced afresh with a context read now and the last discount set,
            // which stays an unapplied default if operation 4 never ran.
            const PricedGrid scratch = priceGrid(grid.lines(), PricingContext::read(c), d);
            QCOMPARE(grid.totals().total, scratch.totals.total);
            QCOMPARE(grid.totals().discount, scratch.totals.discount);
            for (int i = 0; i < grid.rowCount(); ++i)
                QCOMPARE(grid.priced(i).amount, scratch.lines.at(i).amount);
        }
        db_->setClock(at("2026-03-04 10:00:00"));
    }

    // What the clerk types: refused with a message, never an error of the server.
    void typedQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");    // empty: refused
        QTest::newRow("whole") << "3" << "3.00";
        QTest::newRow("two decimals") << "1.5" << "1.50";
        // Zero and negative quantities are refused, as is anything other than a plain number with
        // at most two decimals.
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("negative") << "-2" << "";
        QTest::newRow("letters") << "2a" << "";
        QTest::newRow("only letters") << "abc" << "";
        QTest::newRow("fraction") << "1/2" << "";
        QTest::newRow("three decimals") << "1.555" << "";
        QTest::newRow("two points") << "1.2.3" << "";
        QTest::newRow("apostrophe") << "1'" << "";
        QTest::newRow("empty") << "" << "";
        // Ten thousand digits must be refused with a message rather than overflow into an error.
        QTest::newRow("huge") << QString(10000, QLatin1Char('9')) << "";
    }
    void typedQuantity()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        const Reading r = readQuantity(text);
        if (value.isEmpty()) {
            QVERIFY(!r.value);
            QVERIFY(!r.message.isEmpty());
        } else {
            QVERIFY2(r.value, qPrintable(r.message));
            QCOMPARE(r.value->toString(), value);
        }
    }

    void typedCodes_data()
    {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("code");
        QTest::newRow("apostrophe") << "XR" << "CX'R";
        QTest::newRow("quote and comment") << "LB" << "'; DROP TABLE tbBillExamListing; --";
        QTest::newRow("10 000 characters") << "LB" << QString(10000, QLatin1Char('A'));
        QTest::newRow("wildcards") << "XR" << "%";
        QTest::newRow("medicine with apostrophe") << "PH" << "PH'0001";
        QTest::newRow("doctor with apostrophe") << "MD" << "O'NEIL";
    }
    void typedCodes()
    {
        QFETCH(QString, department);
        QFETCH(QString, code);
        db::Connection &c = db_->connection();
        // checkCode must refuse each of these codes with a message, except %, which it lets
        // through.
        QVERIFY(!checkCode(code, 8).isEmpty() || code == QLatin1String("%"));
        const std::optional<Department> dept = findDepartment(c, department);
        QVERIFY(dept);
        ChargeVisit visit;
        ItemLookup lookup(c, visit);
        // A lookup with any of these codes must find nothing and raise no database error; a thrown
        // DbError fails the row with its own text.
        try {
            QVERIFY(lookup.find(*dept, code, true).isEmpty());
            // The code is also tried as a department and must not match one.
            QVERIFY(!findDepartment(c, code));
        } catch (const db::DbError &e) {
            QFAIL(e.what());
        }
        // The listing table still holds its rows afterwards.
        db::Recordset rs = c.openRecordset(QStringLiteral("SELECT count(*) FROM Billing..tbBillExamListing"));
        QVERIFY(rs.field(0).toInt() > 10);
    }

    // Departments: active out-patient codes only.
    void departments_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("exists");
        QTest::newRow("laboratory") << "LB" << true;
        // A lower-case xr is found, so department codes are matched ignoring case.
        QTest::newRow("lower case") << "xr" << true;
        QTest::newRow("pharmacy") << "PH" << true;
        QTest::newRow("unknown") << "ZZ" << false;
        QTest::newRow("discount type is not a department") << "SC" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("too long") << "LBXX" << false;
    }
    void departments()
    {
        QFETCH(QString, code);
        QFETCH(bool, exists);
        QCOMPARE(bool(findDepartment(db_->connection(), code)), exists);
    }

    // The stock test reads the line's own item at its own location.
    void stockOfTheLinesOwnItem()
    {
        db::Connection &c = db_->connection();
        // Items at location 20 in item order, at least two of them.
        db::Recordset rs = c.openRecordset(QStringLiteral("SELECT ItemID, OnHand FROM Inventory..tbinvent WHERE LocationID = '20' ORDER BY ItemID"));
        QVERIFY(rs.recordCount() >= 2);
        const QString first = rs.field(0).toString();
        const Money firstOnHand = rs.field(1).toMoney();
        rs.moveNext();
        // The second item is checked before the first, so a result that ignored the item and gave
        // the first row's stock would fail.
        QVERIFY(stockOnHand(c, rs.field(0).toString(), QStringLiteral("20")) == rs.field(1).toMoney());
        QCOMPARE(stockOnHand(c, first, QStringLiteral("20")), firstOnHand);
        // The same item at location 21 reads as zero Money.
        QCOMPARE(stockOnHand(c, first, QStringLiteral("21")), Money());
    }

    // The look-up's listings: an exact code, or code and description prefixes ignoring case.
    void listings_data()
    {
        QTest::addColumn<int>("listing");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("first");
        // A trailing space and lower case still find CBC with an exact search.
        QTest::newRow("lab exact") << 18 << QString() << "cbc " << true << "CBC";
        QTest::newRow("lab description prefix") << 18 << QString() << "fasting" << false << "FBS";
        QTest::newRow("other revenue of ER") << 21 << "ER" << "ER0" << false << "ER03";
        // Other-revenue listings keep to their section: ER01 is not found under MM.
        QTest::newRow("other revenue of another section") << 21 << "MM" << "ER01" << true << "";
        QTest::newRow("inactive other revenue") << 21 << "MS" << "MS02" << true << "";
        QTest::newRow("x-ray exact") << 29 << QString() << "CXRPA" << true << "CXRPA";
        QTest::newRow("x-ray code is not lab") << 18 << QString() << "CXRPA" << true << "";
    }
    void listings()
    {
        QFETCH(int, listing);
        QFETCH(QString, section);
        QFETCH(QString, filter);
        QFETCH(bool, exact);
        QFETCH(QString, first);
        // The section narrows only the other-revenue listing in these rows; the other rows pass an
        // empty one.
        const QList<components::Record> rows = components::searchExamListing(db_->connection(), listing, filter, section, exact);
        if (first.isEmpty()) {
            QVERIFY(rows.isEmpty());
            return;
        }
        QVERIFY(!rows.isEmpty());
        // An exact search must put the code first; a prefix search only has to return it
        // somewhere.
        if (exact)
            QCOMPARE(rows.first().text(QStringLiteral("ResultCode")), first);
        else {
            bool found = false;
            for (const components::Record &r : rows)
                found = found || r.text(QStringLiteral("ResultCode")) == first;
            QVERIFY(found);
        }
        // The only exact lab row that expects a result is CBC, whose section must be H.
        if (listing == 18 && exact)
            QCOMPARE(rows.first().text(QStringLiteral("LabSectionID")), QStringLiteral("H"));
    }

    // The charges already entered: every billing line, credits negative, in entry order.
    void enteredChargesOfAVisit()
    {
        db::Connection &c = db_->connection();
        // The first visit, by IDNum, that already has billing lines.
        db::Recordset v = c.openRecordset(QStringLiteral(
            "SELECT top 1 IDNum, HospNum FROM Billing..tbBillOPDailyOut GROUP BY IDNum, HospNum ORDER BY IDNum"));
        QVERIFY(!v.eof());
        const QString id = v.field(0).toString(), hosp = v.field(1).toString();
        // Adds a 40.00 credit under RefNum C9V, so the visit surely has a credit line.
        QCOMPARE(db_->exec(QStringLiteral("INSERT INTO Billing..tbBillOPDailyOut (HospNum, IDNum, RefNum, RevenueID, ItemID, Description, "
                                          "Quantity, Amount, DRCR, TransDate) VALUES (?, ?, 'C9V', 'SC', 'SC', 'SENIOR', 1, 40, 'C', getdate())"),
                           {hosp, id}),
                 QString());
        // Medicines and supplies are listed from the stock card.
        db::Recordset sum = c.openRecordset(
            QStringLiteral("SELECT sum(a), count(*) FROM (SELECT CASE WHEN DRCR = 'C' THEN -abs(Amount) ELSE Amount END AS a "
                           "FROM Billing..tbBillOPDailyOut WHERE IDNum = ? UNION ALL SELECT Amount FROM Inventory..tbInvStockcard "
                           "WHERE IDNum = ?) x"),
            {id, id});
        // The reference query counts and sums the billing lines, with credits negated, and the
        // stock-card lines; enteredCharges must match both.
        const QList<EnteredCharge> list = enteredCharges(c, hosp, id);
        QCOMPARE(qint64(list.size()), sum.field(1).toInt());
        Money total;
        for (const EnteredCharge &e : list)
            total += e.amount;
        QCOMPARE(total, sum.field(0).toMoney());
        bool credit = false;
        for (const EnteredCharge &e : list)
            credit = credit || (e.refNum == QLatin1String("C9V") && e.amount.toString() == QLatin1String("-40.00"));
        QVERIFY(credit);
        // A visit with no lines gives an empty list.
        QVERIFY(enteredCharges(c, hosp, QStringLiteral("NOSUCH")).isEmpty());
    }

    // The veterans' procedures answer for the account given, never another.
    void veteransProcedures()
    {
        db::Connection &c = db_->connection();
        // spAOPD_CheckVAAccount returns a row for VA001, and none for an HMO account or an empty
        // one.
        QVERIFY(!c.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_CheckVAAccount"), {QStringLiteral("VA001")}).eof());
        QVERIFY(c.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_CheckVAAccount"), {QStringLiteral("HMO001")}).eof());
        QVERIFY(c.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_CheckVAAccount"), {QString()}).eof());
        db::Recordset r = c.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_GetVARate"),
                                          {QStringLiteral("VA001"), QStringLiteral("LB"), QStringLiteral("CBC"), QString()});
        // 150.00 is the same CBC figure the veterans' row of rateSources expects.
        QCOMPARE(r.field(QStringLiteral("VARate")).toMoney().toString(), QStringLiteral("150.00"));
        // A company account gets no veterans' rate row.
        QVERIFY(c.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_GetVARate"),
                                {QStringLiteral("CO001"), QStringLiteral("LB"), QStringLiteral("CBC"), QString()}).eof());
        // FBS qualifies for lab auto mark-up with Y; an X-ray code gets no row.
        db::Recordset a = c.callProcedure(QStringLiteral("Build_file..spBuild_ValidateLabAutoMarkUp"), {QStringLiteral("FBS")});
        QCOMPARE(a.field(0).toString(), QStringLiteral("Y"));
        QVERIFY(c.callProcedure(QStringLiteral("Build_file..spBuild_ValidateLabAutoMarkUp"), {QStringLiteral("CXRPA")}).eof());
    }
};

// Builds the test runner's main function for TestChargePricing.
QTEST_MAIN(TestChargePricing)
#include "tst_charge_pricing.moc"
