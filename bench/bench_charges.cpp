// The charge grid's pricing through the station (T-SQL translated by the embedded server,
// values bound, rows materialised, the pricing engine on top) against the same statements
// hand-written for SQLite and prepared once, on the same store:
//
//   charge_entry_20_lines  entering a 20-line charge on a visit with every rate source and every
//                          mark-up switch on: per line the item look-up and its rate statements,
//                          and a pricing pass after the look-up and after the quantity (each pass
//                          reads the settings with the server time, and the holiday, once);
//   charge_item_lookup     one item looked up by its code in the laboratory's listing.
//
// The baseline runs only the statements; the station's figure includes all its own work.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "charges/ChargeGrid.h"
#include "charges/ChargeItems.h"
#include "components/LookupComponent.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace {

using charges::ChargeGrid;
using charges::ChargeVisit;
using charges::Department;
using charges::ItemLookup;

// One exam to charge: its revenue code and its item code, read once from the listing and bound as
// the two keys of every per-line statement of the baseline.
struct Item {
    QString revenue, item;
};

// The first look-up a line makes is among the other revenues. A null Status counts as active, and
// LIMIT 1 caps the result at one row. The constants 'Y', 0 and '' pad the row to the same trailing
// three columns kExam returns: fixed rate, patient card and section.
const QByteArray kOther = "SELECT otherRevenueid, otherRevenue, Amount, 'Y', 0, '' FROM tbcootherrevenue "
                          "WHERE othersectionid = ?1 AND ifnull(Status, 'A') = 'A' AND otherRevenueid = ?2 LIMIT 1";
// The item's row in the exam listing with its rate columns. A null FixRate reads as 'Y' and a null
// IsPatientCard reads as 0, so the row shape never depends on missing values.
const QByteArray kExam = "SELECT e.ItemID, e.Description, e.RateA, e.RateB, e.RateC, e.RateD, e.RateE, e.RateF, e.RateG, "
                         "e.RateH, e.RateI, e.RateSA, ifnull(e.FixRate, 'Y'), ifnull(e.IsPatientCard, 0), '' "
                         "FROM tbBillExamListing e WHERE e.RevenueID = ?1 AND ifnull(e.Status, 'A') = 'A' AND e.ItemID = ?2 LIMIT 1";
// This is kExam plus the laboratory section from tbcoLabExam. The LEFT JOIN keeps items that have
// no laboratory row, and those get an empty section. It is used for 'LB' lines and for the single
// CBC look-up below.
const QByteArray kLabExam = "SELECT e.ItemID, e.Description, e.RateA, e.RateB, e.RateC, e.RateD, e.RateE, e.RateF, e.RateG, "
                            "e.RateH, e.RateI, e.RateSA, ifnull(e.FixRate, 'Y'), ifnull(e.IsPatientCard, 0), "
                            "ifnull(x.LabSectionID, '') FROM tbBillExamListing e LEFT JOIN tbcoLabExam x ON x.LabExamID = e.ItemID "
                            "WHERE e.RevenueID = ?1 AND ifnull(e.Status, 'A') = 'A' AND e.ItemID = ?2 LIMIT 1";
// Another of the line's rate statements; a missing RateF reads as 0.
const QByteArray kRateF = "SELECT ifnull(RateF, 0) FROM tbBillExamListing WHERE RevenueID = ?1 AND ItemID = ?2";
// The account's company rate for the item. Like kVaRate, it is keyed by account, revenue and item.
const QByteArray kCompany = "SELECT RateA FROM tbCoCompanyRates WHERE AccountNum = ?1 AND RevenueID = ?2 AND ItemID = ?3";
// Run only for laboratory lines; a missing flag reads as 'N'.
const QByteArray kAutoMarkUp = "SELECT ifnull(Automarkup, 'N') FROM tbcoLabExam WHERE LabExamID = ?1";
// Only rows that carry a VARate are returned, so this statement's row count (0 or more) decides
// which price the baseline expects.
const QByteArray kVaRate = "SELECT VARate FROM tbCoCompanyRates WHERE AccountNum = ?1 AND RevenueID = ?2 AND ItemID = ?3 "
                           "AND VARate IS NOT NULL";
// The settings row with the server's local time and every mark-up switch and rate. The baseline
// runs it once per pricing pass, which makes two runs per line.
const QByteArray kSettings = "SELECT datetime('now', 'localtime'), isAllowAfterFivePMRate, isAllowAfterFiveAllRevenues, "
                             "isAllowAfterFiveLabChemOnly, isAllowWeekendRate, isAllowNewOPStatRate, isPostChargeMarkUp, "
                             "dtWeekendStartMarkup, dtWeekendEndMarkup, dtWeekendStartMarkup2, dtWeekendEndMarkup2, HolidayRate, "
                             "AfterFivePmRate, WeekendRate, WeekendAfterFive, HolidayAndWeekend, HolidayAndAfterFivePmRate, "
                             "MaxMarkupRate FROM tbOPD_settings LIMIT 1";
// ?1 is today's MM-dd and ?2 is today's yyyy-MM-dd. A fixed holiday matches on characters 6 to 10
// of its date, the month and day of a yyyy-MM-dd text. A moving holiday matches on the first 10
// characters, the full day.
const QByteArray kHoliday = "SELECT HolidayName, ifnull(HolidayGreeting, ''), HolidayDate FROM tbcoHolidays "
                            "WHERE (ifnull(isFixed, 0) <> 0 AND substr(HolidayDate, 6, 5) = ?1) "
                            "OR (ifnull(isFixed, 0) = 0 AND substr(HolidayDate, 1, 10) = ?2) ORDER BY HolidayDate, HolidayID";

// Builds a fresh demo store, turns every mark-up switch on, and times 20 lines of charge entry
// through the station against the baseline. It then requires both sides to give the same prices,
// and finally times one item look-up by code the same way.
void chargeEntry(const bench::Options &options)
{
    // QTemporaryDir deletes the folder when it goes out of scope, so the store lives only for this
    // run.
    QTemporaryDir dir;
    {
        // The inner block destroys the server as soon as the demo is created, before the folder is
        // opened again by the connection and the direct handle.
        server::EmbeddedServer srv(dir.path());
        server::createDemo(srv, server::DemoOptions());
    }
    // Statements through this connection are T-SQL with database prefixes, such as Patient_Data..
    // . The direct handle's statements name the tables bare.
    auto connection = db::Connection::open(QStringLiteral("embedded:") + dir.path());
    db::Connection &c = *connection;
    // Every mark-up switch on.
    c.execute(QStringLiteral("UPDATE Patient_Data..tbOPD_settings SET isAllowAfterFivePMRate = 1, isAllowAfterFiveAllRevenues = 1, "
                             "isAllowAfterFiveLabChemOnly = 1, isAllowWeekendRate = 1, isAllowNewOPStatRate = 1, isPostChargeMarkUp = 1"));
    // This opens the same folder the connection uses, so both sides read the same rows.
    bench::DirectSqlite direct(dir.path());

    QList<Item> items;
    // The ORDER BY fixes which 20 exams are picked and their order, so line i is the same item in
    // both runs.
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT top 20 RevenueID, ItemID FROM Billing..tbBillExamListing WHERE RevenueID IN ('LB', 'XR', 'US', 'CT', 'HS') "
        "ORDER BY RevenueID, ItemID"));
    for (; !rs.eof(); rs.moveNext())
        items.append({rs.field(0).toString(), rs.field(1).toString()});
    // The loops below index 20 lines, and the price lists are compared position by position.
    if (items.size() != 20)
        throw std::runtime_error("charge_entry: the demo has fewer than 20 exams");
    // One Department per revenue code, fetched outside the timed runs. The result of
    // findDepartment is dereferenced without a check, so every picked revenue code must have a
    // department.
    QHash<QString, Department> departments;
    for (const Item &i : items)
        if (!departments.contains(i.revenue))
            departments.insert(i.revenue, *charges::findDepartment(c, i.revenue));

    // A visit priced by every rate source: Veldana, a specialised company and the veterans' rates.
    ChargeVisit visit;
    // No visit is loaded from the store, so found is set by hand. The account is the key the
    // company and VA rate statements are bound to.
    visit.found = true;
    visit.accountNum = QStringLiteral("VA001");
    visit.veldana = true;
    visit.specializedCompany = true;
    visit.veteran = true;
    const QByteArray account = visit.accountNum.toUtf8();

    QStringList stationPrices, directPrices;
    // Each repeat builds a new grid and a new look-up, so nothing cached from an earlier repeat
    // carries over. The grid is given a callback that reads the pricing context from the
    // connection.
    auto station = [&] {
        ChargeGrid grid([&c] { return charges::PricingContext::read(c); });
        ItemLookup lookup(c, visit);
        for (int i = 0; i < items.size(); ++i) {
            // Only the first choice is used, and the list is assumed to be non-empty for every
            // picked item.
            const QList<charges::ItemChoice> found = lookup.find(departments.value(items[i].revenue), items[i].item, true);
            grid.setItem(i, found.first().line);
            grid.setQuantity(i, db::Money::fromInt(1 + i % 3));
        }
        // The list is cleared on each repeat, so after timing it holds the last run's prices only.
        stationPrices.clear();
        for (int i = 0; i < grid.rowCount(); ++i)
            stationPrices << grid.line(i).basePrice.toString(2);
    };
    // The statements run in the order the station's docstring describes per line: look-up, rate
    // statements, then two pricing passes.
    auto baseline = [&] {
        directPrices.clear();
        // The date is taken on each run, so the holiday keys follow the clock even if a run
        // crosses midnight.
        const QDate today = QDate::currentDate();
        const QByteArray monthDay = today.toString(QStringLiteral("MM-dd")).toUtf8();
        const QByteArray date = today.toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        for (const Item &i : items) {
            const QByteArray rev = i.revenue.toUtf8(), item = i.item.toUtf8();
            direct.run(kOther, {rev, item});
            direct.run(rev == "LB" ? kLabExam : kExam, {rev, item});
            direct.run(kRateF, {rev, item});
            direct.run(kCompany, {account, rev, item});
            if (rev == "LB")
                direct.run(kAutoMarkUp, {item});
            // run returns the number of rows, so va is 0 when the account has no VA rate for the
            // item.
            const int va = direct.run(kVaRate, {account, rev, item});
            for (int pass = 0; pass < 2; ++pass) {
                direct.run(kSettings, {});
                direct.run(kHoliday, {monthDay, date});
            }
            // With the veteran visit, the expected base price is the VA rate when one exists and
            // 0.00 otherwise, formatted to two decimals like the station's.
            if (va == 0)
                directPrices << QStringLiteral("0.00");
            else
                directPrices << db::Money::fromText(direct.rows(kVaRate, {account, rev, item}).first().first()).toString(2);
        }
    };
    // The first value is the station's median in milliseconds over the repeats and the second is
    // the baseline's.
    const auto [t, d] = bench::medianMsPair(options.repeats, station, baseline);
    if (stationPrices != directPrices)
        throw std::runtime_error("charge_entry: the station's prices differ from the baseline's");
    // The last figure is the ratio of station time to baseline time.
    bench::report(QStringLiteral("charge_entry_20_lines"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}}, t / d);

    // One look-up by code in the laboratory's listing.
    QList<components::Record> found;
    int directRows = 0;
    // A single look-up is short, so it is repeated 20 times as often as the charge entry.
    const auto [lt, ld] = bench::medianMsPair(
        options.repeats * 20,
        [&] { found = components::searchExamListing(c, components::listings::LabExam, QStringLiteral("CBC"), QString(), true); },
        [&] { directRows = direct.run(kLabExam, {"LB", "CBC"}); });
    // Both sides must return exactly one row for CBC.
    if (found.size() != 1 || directRows != 1)
        throw std::runtime_error("charge_item_lookup: the look-up did not find CBC");
    // Column 1 is the description and column 14 is the laboratory section, matched against the
    // station record's fields of those names.
    const QStringList row = direct.rows(kLabExam, {"LB", "CBC"}).first();
    if (row.at(1) != found.first().text(QStringLiteral("Description")) || row.at(14) != found.first().text(QStringLiteral("LabSectionID")))
        throw std::runtime_error("charge_item_lookup: the rows differ");
    bench::report(QStringLiteral("charge_item_lookup"), {{QStringLiteral("station"), lt}, {QStringLiteral("sqlite"), ld}}, lt / ld);
}

// Binds the bench name and its description to chargeEntry.
bench::Registration registration(QStringLiteral("charges"),
                                 QStringLiteral("charge grid pricing vs its statements on SQLite: a 20-line charge with every "
                                                "rate source and mark-up switch on (goal 2), one item look-up by code (goal 1.5)"),
                                 chargeEntry);

} // namespace
