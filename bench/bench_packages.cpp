// Out-patient packages and cash credit memos through the station against the same work
// hand-written for SQLite, prepared once, on the same store:
//
//   package_post_12_items   loading the 12-item package OPD04, its "Accept " with the stock check
//                           of its two stock items, and posting it into a charge grid (one
//                           pricing pass: the settings with the server time and today's holiday);
//                           the baseline runs the items query, the two stock look-ups and the two
//                           pricing statements;
//   credit_memo_save_10     saving a credit memo of 10 items: the advice number drawn from the
//                           counter row the assessments share, ten guarded advice rows and the
//                           audit row, in one transaction; the baseline writes the same rows
//                           (counter, ten guarded inserts, chain head and audit row) in one
//                           transaction.
//
// Rows are compared cell by cell before the ratio is printed.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "assessment/CreditMemo.h"
#include "charges/ChargeGrid.h"
#include "charges/Packages.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "server/Clock.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>

namespace {

// Its columns are shaped so its rows can be compared cell by cell with the station's package-items
// procedure. The baseline reads index 1 (code) and index 6 (location). Ordering by rowid keeps the
// items in insertion order.
const QByteArray kItems =
    "SELECT '' AS Pic, i.ExamID AS Code, i.RevenueID AS Revenue, ifnull(i.Description, '') AS Description, "
    "i.Quantity AS Qty, ifnull(i.Amount, 0) AS Amt, ifnull(i.LocationID, '') AS Location, '1' AS State, "
    "ifnull(i.SpecimenID, '') AS Specimen, ifnull(i.LabSectionID, '') AS LabSection, i.PackageID, "
    "ifnull((SELECT r.ItemName FROM tbCoRevenueCode r WHERE r.RevenueID = i.RevenueID), '') AS Department "
    "FROM tbCoAdmPackage_Items i WHERE i.PackageID = ?1 ORDER BY i.rowid";
// Gives no row when the item is not stocked at that location, and 0 when `OnHand` is null.
const QByteArray kStock = "SELECT ifnull(OnHand, 0) FROM tbinvent WHERE ItemID = ?1 AND LocationID = ?2";
// Reads the time from SQLite's local clock with milliseconds, then the first settings row, as one
// statement.
const QByteArray kSettings =
    "SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime') AS ServerTime, ifnull(isAllowAfterFivePMRate, 0), "
    "ifnull(isAllowAfterFiveAllRevenues, 0), ifnull(isAllowAfterFiveLabChemOnly, 0), ifnull(isAllowWeekendRate, 0), "
    "ifnull(isAllowNewOPStatRate, 0), ifnull(isPostChargeMarkUp, 0), dtWeekendStartMarkup, dtWeekendEndMarkup, "
    "dtWeekendStartMarkup2, dtWeekendEndMarkup2, ifnull(HolidayRate, 0), ifnull(AfterFivePmRate, 0), ifnull(WeekendRate, 0), "
    "ifnull(WeekendAfterFive, 0), ifnull(HolidayAndWeekend, 0), ifnull(HolidayAndAfterFivePmRate, 0), "
    "ifnull(MaxMarkupRate, 0) FROM tbOPD_settings LIMIT 1";
// Fixed holidays match on month and day (characters 6–10 of a yyyy-MM-dd text, bound as "MM-dd").
// The others match on the full date (the first ten characters, bound as "yyyy-MM-dd").
const QByteArray kHoliday =
    "SELECT HolidayName, ifnull(HolidayGreeting, '') AS HolidayGreeting, HolidayDate FROM tbcoHolidays "
    "WHERE (ifnull(isFixed, 0) <> 0 AND substr(HolidayDate, 6, 5) = ?1) OR (ifnull(isFixed, 0) = 0 AND "
    "substr(HolidayDate, 1, 10) = ?2) ORDER BY HolidayDate, HolidayID";

// Builds a fresh default demo in a temporary folder that is removed on return; `options.visits`
// and the surname option are not used here.
void postPackage(const bench::Options &options)
{
    QTemporaryDir dir;
    {
        server::EmbeddedServer srv(dir.path());
        server::createDemo(srv, server::DemoOptions());
    }
    auto connection = db::Connection::open(QStringLiteral("embedded:") + dir.path());
    db::Connection &c = *connection;
    bench::DirectSqlite direct(dir.path());
    const QString package = QStringLiteral("OPD04");

    int posted = 0;
    charges::GridTotals totals;
    // A new grid per run, so every run posts into an empty grid; `posted` and `totals` keep the
    // last run's figures for the check after timing.
    auto station = [&] {
        charges::ChargeGrid grid([&c] { return charges::PricingContext::read(c); });
        const charges::PackageChoice choice = charges::acceptPackage(c, package, charges::packageItems(c, package), true);
        if (!choice.accepted())
            throw std::runtime_error("package_post: the package was refused: " + choice.refusal.toStdString());
        posted = charges::postIntoChargeGrid(grid, choice.used);
        totals = grid.totals();
    };
    // Only items with a location get a stock look-up, then one settings read and one holiday read
    // for today.
    auto baseline = [&] {
        const QList<QStringList> items = direct.rows(kItems, {package.toUtf8()});
        for (const QStringList &i : items)
            if (!i.at(6).isEmpty())
                direct.run(kStock, {i.at(1).toUtf8(), i.at(6).toUtf8()});
        direct.run(kSettings, {});
        const QDate today = QDate::currentDate();
        direct.run(kHoliday, {today.toString(QStringLiteral("MM-dd")).toUtf8(), today.toString(QStringLiteral("yyyy-MM-dd")).toUtf8()});
    };
    // Ten times the requested repeats: with the default 15 that is 150 timed rounds of each side.
    const auto [t, d] = bench::medianMsPair(options.repeats * 10, station, baseline);
    // Checked after timing, on the last station run: 12 items totalling 6,520.00.
    if (posted != 12 || totals.total != db::Money::fromInt(6520))
        throw std::runtime_error("package_post: the grid does not hold the package's 12 items at 6,520.00");
    bench::requireSameRows(QStringLiteral("package_post_12_items"),
                           c.callProcedure(QStringLiteral("STATION..sp_Get_ADMPackage_Items"), {package}),
                           direct.rows(kItems, {package.toUtf8()}));
    bench::report(QStringLiteral("package_post_12_items"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}}, t / d);
}

// Inserts through SELECT so the guards can refuse a line. A row is written only if a paid ('P')
// assessment line matches the number, revenue and item (a null item counts as ''), and no advice
// exists for that line yet. A refusal changes no rows, which the baseline checks with
// `sqlite3_changes`.
const QByteArray kAdvise =
    "INSERT INTO tbCashCMAdvise (AdviseNum, AssessNum, AssessLineID, RevenueID, ItemID, PatientName, StatusValue, UnitAmount, "
    "Quantity, Amount, Status, UserID, TransDate) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, CAST(?8 AS REAL), CAST(?9 AS REAL), "
    "CAST(?10 AS REAL), '2', ?11, ?12 WHERE EXISTS (SELECT 1 FROM tbcashassessment c WHERE c.LineID = ?3 AND c.AssessNum = ?2 "
    "AND c.RevenueID = ?4 AND ifnull(c.ItemID, '') = ?5 AND c.RecordStatus = 'P') "
    "AND NOT EXISTS (SELECT 1 FROM tbCashCMAdvise m WHERE m.AssessLineID = ?3)";

// Builds its own default demo in a temporary folder and sets the session's employee code, so the
// station side has a user to record.
void saveMemo(const bench::Options &options)
{
    QTemporaryDir dir;
    {
        server::EmbeddedServer srv(dir.path());
        server::createDemo(srv, server::DemoOptions());
    }
    auto connection = db::Connection::open(QStringLiteral("embedded:") + dir.path());
    db::Connection &c = *connection;
    core::session().EmployeeCode = QStringLiteral("BENCH");
    bench::DirectSqlite direct(dir.path());
    sqlite3 *db = direct.handle();
    // Applies only to the direct handle, so each baseline COMMIT waits for a full sync.
    bench::execSql(db, "PRAGMA synchronous=FULL");

    // Paid assessments of ten lines each, for every run of both sides.
    const int runs = options.repeats + 2;
    // The two sides share one counter and each call uses up one assessment. `medianMsPair` makes
    // repeats+1 calls per side: a warm-up plus the timed runs. The 2 × (repeats + 2) assessments
    // cover that: 34 for 15 repeats, of which 32 are used. All inserts are committed in one
    // transaction.
    bench::execSql(db, "BEGIN");
    // Each assessment has ten paid lines: nine of quantity 1 at 250, and the tenth of quantity 3
    // at 100.
    for (int n = 0; n < 2 * runs; ++n)
        for (int i = 0; i < 10; ++i)
            direct.run("INSERT INTO tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, PatientName, RevenueID, ItemID, "
                       "Quantity, Amount, RecordStatus, ORNumber, PaymentDate) VALUES (?1, 'OP', 'BENCHV', 'H1', 'DOE, JANE', "
                       "'LB', ?2, ?3, ?4, 'P', 'OR1', '2024-03-15 10:00:00.000')",
                       {"PAID" + QByteArray::number(n), "I" + QByteArray::number(i), i == 9 ? "3" : "1", i == 9 ? "100" : "250"});
    bench::execSql(db, "COMMIT");

    // The warm-up calls station then baseline, and so does each round, so the station gets PAID0,
    // PAID2, … and the baseline PAID1, PAID3, …; no assessment is credited twice.
    int next = 0;
    QString stationAdvice, directAdvice;
    // The date, patient and receipt number match the inserted assessments.
    auto memoOf = [](int n) {
        return assessment::CreditMemoFor{QStringLiteral("PAID%1").arg(n), QStringLiteral("03/15/2024"), QStringLiteral("DOE, JANE"),
                                         QStringLiteral("OR1")};
    };
    // Every line is selected, so each memo credits all ten lines.
    auto station = [&] {
        const assessment::CreditMemoFor memo = memoOf(next++);
        QList<assessment::CreditMemoLine> lines = assessment::creditMemoLines(c, memo);
        for (auto &l : lines)
            l.selected = true;
        stationAdvice = assessment::saveCreditMemo(c, memo, lines, QStringLiteral("BENCH"));
    };
    auto baseline = [&] {
        const QByteArray assess = "PAID" + QByteArray::number(next++);
        const QList<QStringList> lines = direct.rows(
            "SELECT LineID, RevenueID, ItemID, Quantity, Amount FROM tbcashassessment WHERE AssessNum = ?1 AND RecordStatus = 'P' "
            "ORDER BY LineID",
            {assess});
        // IMMEDIATE takes the write lock before the counter is read, so the number drawn cannot be
        // drawn twice.
        bench::execSql(db, "BEGIN IMMEDIATE");
        direct.run("UPDATE tbAssessmentNum SET CMAdvisenum = CMAdvisenum + 1", {});
        // The number drawn is the value before the increment: a counter at 5 becomes 6 and gives
        // "OP5".
        const QByteArray number = "OP" + QByteArray::number(direct.rows("SELECT CMAdvisenum FROM tbAssessmentNum", {})
                                                                .first().first().toLongLong() - 1);
        const QByteArray now = server::toStorageText(QDateTime::currentDateTime()).toUtf8();
        for (const QStringList &l : lines) {
            const db::Money quantity = db::Money::fromText(l.at(3));
            const db::Money amount = db::Money::fromText(l.at(4));
            // A `PackageItem` is used only to derive the unit amount from quantity and amount,
            // written with four decimals.
            charges::PackageItem share;
            share.quantity = quantity;
            share.amount = amount;
            direct.run(kAdvise, {number, assess, l.at(0).toUtf8(), l.at(1).toUtf8(), l.at(2).toUtf8(), "DOE, JANE", "03/15/2024",
                                 share.unitAmount().toString(4).toUtf8(), quantity.toString(2).toUtf8(),
                                 amount.toString(2).toUtf8(), "BENCHD", now});
            if (sqlite3_changes(db) != 1)
                throw std::runtime_error("credit_memo_save: the baseline's line was refused");
        }
        // The audit chain is advanced: the sequence is incremented and read back with the previous
        // hash. The new hash is SHA-256 (hex) of the advice number followed by that previous hash.
        // The audit row stores both hashes, and the new hash becomes the chain head. A row's
        // PrevHash is the head it was chained onto.
        direct.run("UPDATE tbAuditChain SET LastSeq = LastSeq + 1 WHERE ChainID = 1", {});
        const QList<QStringList> head = direct.rows("SELECT LastSeq, LastHash FROM tbAuditChain WHERE ChainID = 1", {});
        const QByteArray hash = QCryptographicHash::hash(number + head.first().value(1).toUtf8(), QCryptographicHash::Sha256).toHex();
        direct.run("INSERT INTO tbAuditTrail (AuditID, AuditDate, UserID, Workstation, Action, TableName, RecordKey, HospNum, "
                   "IDNum, Changes, PrevHash, RowHash) VALUES (?1, ?2, 'BENCHD', 'bench', 'Credit memo saved', "
                   "'Billing..tbCashCMAdvise', ?3, '', '', '{}', ?4, ?5)",
                   {head.first().first().toUtf8(), now, number, head.first().value(1).toUtf8(), hash});
        direct.run("UPDATE tbAuditChain SET LastHash = ?1 WHERE ChainID = 1", {hash});
        bench::execSql(db, "COMMIT");
        directAdvice = QString::fromUtf8(number);
    };
    const auto [t, d] = bench::medianMsPair(options.repeats, station, baseline);
    // The two last advices hold the same items at the same figures.
    const QByteArray compare = "SELECT RevenueID, ItemID, PatientName, StatusValue, printf('%.4f', UnitAmount), Quantity, Amount, Status "
                               "FROM tbCashCMAdvise WHERE AdviseNum = ?1 ORDER BY LineID";
    // The last advice of each side covers a different assessment with the same ten-line pattern.
    // Unit amounts are compared at four decimals. The count check stops two empty results from
    // passing as equal.
    if (direct.rows(compare, {stationAdvice.toUtf8()}) != direct.rows(compare, {directAdvice.toUtf8()})
        || direct.rows(compare, {stationAdvice.toUtf8()}).size() != 10)
        throw std::runtime_error("credit_memo_save: the station's advice differs from the baseline's");
    bench::report(QStringLiteral("credit_memo_save_10"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}}, t / d);
}

// Constructed during static initialisation, so both benchmarks are in `entries()` before `main`
// reads it.
bench::Registration postRegistration(QStringLiteral("package_post"),
                                     QStringLiteral("loading a 12-item package and posting it into the charge grid"), postPackage);
bench::Registration memoRegistration(QStringLiteral("credit_memo_save"),
                                     QStringLiteral("saving a 10-item cash credit memo with its number and audit row"), saveMemo);

} // namespace
