// Saving, listing and printing charges on the demo with its visit history, the station against
// the same rows written and read by hand-written SQLite on the same store:
//
//   charge_save_20_lines   a 20-line slip (5 laboratory, 3 x-ray, 1 pulmonary, 1 endoscopy,
//                          1 heart-station exams, 5 medicines, 4 supplies) with a discount and a
//                          card, until commit; the baseline writes the same rows (counter, billing,
//                          stock card and stock on hand, department requests with the two unit
//                          counters, discount details, card points, remarks) in one transaction
//                          with statements prepared once (it writes no audit row);
//   charge_receivable_200  the list of a visit with 200 charged lines (Opd_List_AllCharges,
//                          what frmReceivableCharges shows) against its query;
//   charge_slip_pdf        a 20-line slip filled, laid out and written as a PDF, against its
//                          query.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "charges/ChargeSave.h"
#include "charges/ChargeSlip.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "reports/ReportRunner.h"
#include "tests/support/MixedCharge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <stdexcept>

namespace {

using db::Money;

// A statement prepared once and run with text parameters.
class Prepared {
public:
    // A failed prepare throws from the constructor, so the destructor never runs for that object.
    Prepared(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("charge_save baseline: ") + sqlite3_errmsg(db));
    }
    ~Prepared() { sqlite3_finalize(stmt_); }
    // SQLITE_TRANSIENT makes SQLite copy each parameter, so the callers' temporary byte arrays may
    // go away. Any rows are stepped past, then the statement is reset and its bindings cleared for
    // the next call.
    void run(const QList<QByteArray> &params)
    {
        for (int i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt_, i + 1, params[i].constData(), int(params[i].size()), SQLITE_TRANSIENT);
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
        }
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // Returns the first column of the first row, or 0 when the statement yields no row.
    qint64 scalar(const QList<QByteArray> &params)
    {
        for (int i = 0; i < params.size(); ++i)
            sqlite3_bind_text(stmt_, i + 1, params[i].constData(), int(params[i].size()), SQLITE_TRANSIENT);
        qint64 v = 0;
        if (sqlite3_step(stmt_) == SQLITE_ROW)
            v = sqlite3_column_int64(stmt_, 0);
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        return v;
    }

private:
    sqlite3_stmt *stmt_ = nullptr;
};

QByteArray u8(const QString &s) { return s.toUtf8(); }
// Money as text with two decimals, the form every amount is bound in.
QByteArray m(Money v) { return v.toString(2).toUtf8(); }

// The rows of a slip that both sides write, in a fixed order, for comparing cell by cell.
const QByteArray kSlipRows =
    "SELECT RevenueID, ItemID, Description, Quantity, Amount, DRCR FROM tbBillOPDailyOut WHERE RefNum = ?1 "
    "UNION ALL SELECT RevenueID, ItemID, '', Quantity, Amount, 'S' FROM tbInvStockcard WHERE RefNum = ?1 "
    "UNION ALL SELECT RevenueID, ItemID, RequestType, Quantity, Amount, 'R' FROM tbOPDDeptRequest WHERE RefNum = ?1 "
    "ORDER BY 6, 1, 2";

// Three timed comparisons on the shared demo folder: a 20-line save, the receivable list of a
// 200-line visit, and a slip written to PDF. Each checks the two sides' rows and throws on a
// difference before reporting.
void chargeSave(const bench::Options &options)
{
    // The demo folder is made once and reused, so rows from earlier runs stay in it. Each
    // comparison reads back only its own slips, by their numbers.
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    db::Connection &c = *connection;
    if (c.openRecordset(QStringLiteral("SELECT count(*) FROM Station..tbOPDDeptRequest")).isEmpty())
        throw std::runtime_error("charge_save: the demo has no department request table");
    core::session().EmployeeCode = QStringLiteral("BENCH");
    core::hospitalSettings().ClientName.clear();
    // A points value of 100 matches the baseline's points statement, which divides by 100 and
    // keeps the remainder.
    c.execute(QStringLiteral("UPDATE Billing..tbCardSettings SET PointsValue = 100"));
    // The visit with the highest IDNum takes the timed slips.
    const db::Recordset visitRow = c.openRecordset(QStringLiteral("SELECT TOP 1 IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum DESC"));
    const QString idNum = visitRow.field(0).toString(), hospNum = visitRow.field(1).toString();
    const charges::ChargeSaveRequest request = testsupport::mixedCharge(c, hospNum, idNum, {}, true, QStringLiteral("BENCH-CARD"));
    if (request.lines.size() != 20)
        throw std::runtime_error("charge_save: the demo has too few items for a 20-line slip");

    bench::DirectSqlite direct(folder);
    sqlite3 *db = direct.handle();
    // Waits up to 30 seconds for a lock, because the station's connection writes to the same store
    // between baseline runs.
    bench::execSql(db, "PRAGMA busy_timeout = 30000");
    // Each counter statement returns the value before its increment: a stored 500 becomes 501,
    // returns 500, and gives slip C500V.
    Prepared counter(db, "UPDATE tbOPDChargeSlip SET ChargeSlip = ChargeSlip + 1 RETURNING ChargeSlip - 1");
    Prepared pulmo(db, "UPDATE tbPulmoSlip SET RequestNum = RequestNum + 1 RETURNING RequestNum - 1");
    Prepared endo(db, "UPDATE tbEndoSlip SET requestnum = requestnum + 1 RETURNING requestnum - 1");
    Prepared billing(db, "INSERT INTO tbBillOPDailyOut (HospNum, IDNum, RefNum, RevenueID, ItemID, Description, Quantity, Amount, DRCR, "
                         "TransDate, UserID, RoomID, RequestDept, RequestDoctor, PackageID) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), ?10, 'ER/OPD', 'OPD', ?11, '')");
    Prepared stock(db, "INSERT INTO tbInvStockcard (HospNum, IDNum, ItemID, LocationID, RevenueID, RefNum, PackageID, Quantity, UnitCost, "
                       "Amount, DiscountRate, TransDate, UserID, TransType, Remarks) VALUES (?1, ?2, ?3, ?4, ?5, ?6, '', ?7, ?8, ?8, ?9, "
                       "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), ?10, 'ISS', 'ER/OPD')");
    // The parameters are bound by number, so ?3, the quantity, is the third value even though it
    // appears first in the text.
    Prepared onHand(db, "UPDATE tbinvent SET OnHand = ifnull(OnHand, 0) - ?3 WHERE ItemID = ?1 AND LocationID = ?2");
    Prepared requestRow(db, "INSERT INTO tbOPDDeptRequest (RevenueID, RequestType, HospNum, IDNum, RefNum, RequestNum, ItemID, Quantity, "
                            "Amount, DoctorID, SpecimenID, RoomID, PackageID, UserID, TransDate, RequestStatus) VALUES (?1, ?2, ?3, ?4, ?5, ?6, "
                            "?7, ?8, ?9, ?10, '', 'ER/OPD', '', ?11, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), '')");
    Prepared detail(db, "INSERT INTO tbOPDDiscountDetails (IDNum, RefNum, RevenueID, ItemID, Quantity, Amount, UnitPrice, DiscountAmount, "
                        "LocationID, TransDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");
    // Worked case: an amount of 250 with OddPoints 30 adds CAST(280 / 100) = 2 to Points and sets
    // OddPoints to 280 % 100 = 80.
    Prepared points(db, "UPDATE tbCardHeader SET Points = ifnull(Points, 0) + CAST((?2 + ifnull(OddPoints, 0)) / 100 AS INTEGER), "
                        "OddPoints = CAST(round(?2 + ifnull(OddPoints, 0)) AS INTEGER) % 100 WHERE CardNumber = ?1");
    Prepared pointsRow(db, "INSERT INTO tbCardTransaction (CardNumber, HospNum, IDNum, RefNum, RevenueID, ItemID, Amount, Points, UserID, "
                           "TransDate, Status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), 'A')");
    // OR REPLACE replaces a conflicting remarks row instead of failing the transaction.
    Prepared remarks(db, "INSERT OR REPLACE INTO tbOPDChargeRemarks (IDNum, RefNum, Remarks, TransDate) "
                         "VALUES (?1, ?2, ?3, strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'))");

    QString stationSlip, directSlip;
    auto station = [&] { stationSlip = charges::saveCharges(c, request).refNum; };
    auto baseline = [&] {
        // The write lock is taken before the counter is read, so the number and every row belong
        // to one transaction.
        bench::execSql(db, "BEGIN IMMEDIATE");
        const QByteArray ref = "C" + QByteArray::number(counter.scalar({})) + "V";
        const QByteArray h = u8(hospNum), id = u8(idNum), user = "BENCH", doctor = u8(request.doctorId), card = "BENCH-CARD";
        for (int i = 0; i < request.lines.size(); ++i) {
            const charges::ChargeLine &l = request.lines[i];
            const charges::PricedLine &p = request.priced.lines[i];
            const QByteArray rev = u8(l.revenueId), item = u8(l.itemId), qty = m(l.quantity), gross = m(p.gross);
            // Stock lines write a stock card row and lower stock on hand. Other lines write a
            // department request and a debit billing row. Every line then gets a discount detail,
            // and card lines add points and a card transaction.
            if (l.stockItem) {
                stock.run({h, id, item, u8(l.locationId), rev, ref, qty, gross, m(request.discount.ratePercent), user});
                onHand.run({item, u8(l.locationId), qty});
            } else {
                QByteArray number;
                // Only PA and EY lines draw a request number from their own counters; other
                // requests keep it empty.
                if (rev == "PA")
                    number = QByteArray::number(pulmo.scalar({}));
                else if (rev == "EY")
                    number = QByteArray::number(endo.scalar({}));
                const QByteArray type = rev == "XR" ? "2" : rev == "LB" ? "O" : rev == "HS" ? "O" : "O";
                // HS and LB requests are written with an empty doctor.
                requestRow.run({rev, type, h, id, ref, number, item, qty, gross, rev == "HS" || rev == "LB" ? QByteArray() : doctor, user});
                billing.run({h, id, ref, rev, item, u8(l.description), qty, gross, "D", user, doctor});
            }
            detail.run({id, ref, rev, item, qty, gross, m(p.unitPrice), m(p.discount), u8(l.locationId)});
            if (l.patientCard) {
                points.run({card, m(p.amount)});
                pointsRow.run({card, h, id, ref, rev, item, m(p.amount), user});
            }
        }
        // After the lines, one credit row (DRCR 'C') carries the slip's total discount. The
        // discount type is its revenue code and its item code is empty.
        billing.run({h, id, ref, u8(request.discount.type), "", u8(request.discountDescription), "1.00",
                     m(request.priced.totals.discount), "C", user, doctor});
        remarks.run({id, ref, u8(request.remarks)});
        bench::execSql(db, "COMMIT");
        directSlip = QString::fromUtf8(ref);
    };
    const auto [t, d] = bench::medianMsPair(options.repeats, station, baseline);
    // The same rows on both sides (descriptions of the stock lines and request kinds aside).
    const QList<QStringList> mine = direct.rows(kSlipRows, {u8(stationSlip)});
    // For the 11 exams and 9 stock items: 11 billing rows, 11 requests, 9 stock cards and the
    // discount's credit row make 32.
    const QList<QStringList> theirs = direct.rows(kSlipRows, {u8(directSlip)});
    if (mine.size() != 32 || theirs.size() != 32)
        throw std::runtime_error("charge_save: a slip does not have its 32 rows");
    // Rows are paired by position after the ORDER BY on kind, revenue and item, so both slips must
    // sort the same way.
    for (int i = 0; i < mine.size(); ++i)
        for (int col : {0, 1, 3, 4, 5})
            if (mine[i][col] != theirs[i][col])
                throw std::runtime_error(QStringLiteral("charge_save: row %1 column %2 differs: %3 / %4")
                                             .arg(i).arg(col).arg(mine[i][col], theirs[i][col]).toStdString());
    bench::report(QStringLiteral("charge_save_20_lines"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}}, t / d);

    // A visit with 200 lines: ten slips of twenty.
    const db::Recordset other = c.openRecordset(QStringLiteral("SELECT TOP 1 IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
    const QString listId = other.field(0).toString(), listHosp = other.field(1).toString();
    const charges::ChargeSaveRequest twenty = testsupport::mixedCharge(c, listHosp, listId, {}, false);
    // Billing and stock-card rows are counted together, the two tables the list unions.
    const qint64 have = c.openRecordset(QStringLiteral("SELECT count(*) FROM Billing..tbBillOPDailyOut WHERE IDNum = ?"), {listId}).field(0).toInt()
        + c.openRecordset(QStringLiteral("SELECT count(*) FROM Inventory..tbInvStockcard WHERE IDNum = ?"), {listId}).field(0).toInt();
    // Worked case: with 45 rows already, saves run at n = 45, 65, …, 185, eight slips in all. On a
    // reused folder already past 200, none run.
    for (qint64 n = have; n < 200; n += 20)
        charges::saveCharges(c, twenty);
    // The list's sixteen columns, as the window reads them.
    const QByteArray kList =
        "SELECT RevenueID, ItemID, Description, Quantity, Amount, RefNum, PackageCode, TransDate, LocationID, "
        "PackageMarker, DRCR, UserID, RequestDoctor, LineID, PackageID, RoomID FROM ("
        "SELECT b.RevenueID, b.ItemID, b.Description, b.Quantity, "
        "CASE WHEN upper(ifnull(b.DRCR, 'D')) = 'C' THEN -abs(b.Amount) ELSE b.Amount END AS Amount, "
        "b.RefNum, ifnull(b.PackageID, '') AS PackageCode, b.TransDate, "
        "ifnull((SELECT r.LocationID FROM tbCoRevenueCode r WHERE r.RevenueID = b.RevenueID "
        "AND ifnull(r.SearchInventory, 0) <> 0), '') AS LocationID, "
        "CASE WHEN ifnull(b.PackageID, '') <> '' THEN 'P' ELSE '' END AS PackageMarker, "
        "ifnull(b.DRCR, 'D') AS DRCR, b.UserID, b.RequestDoctor, b.LineID, ifnull(b.PackageID, '') AS PackageID, "
        "b.RoomID, 0 AS Src FROM tbBillOPDailyOut b WHERE b.IDNum = ?1 AND b.HospNum = ?2 "
        "UNION ALL SELECT s.RevenueID, s.ItemID, ifnull(m.ItemName, s.ItemID), s.Quantity, s.Amount, s.RefNum, "
        "ifnull(s.PackageID, ''), s.TransDate, ifnull(s.LocationID, ''), "
        "CASE WHEN ifnull(s.PackageID, '') <> '' THEN 'P' ELSE '' END, 'D', s.UserID, '', s.SequenceNumber, "
        "ifnull(s.PackageID, ''), s.Remarks, 1 FROM tbInvStockcard s LEFT JOIN tbInvMaster m ON m.ItemID = s.ItemID "
        "WHERE s.IDNum = ?1 AND s.HospNum = ?2) ORDER BY TransDate, Src, LineID";
    db::Recordset listed;
    int directRows = 0;
    const auto [lt, ld] = bench::medianMsPair(
        options.repeats,
        [&] { listed = c.callProcedure(QStringLiteral("STATION..Opd_List_AllCharges"), {listHosp, listId, QStringLiteral("OPD")}); },
        [&] { directRows = direct.run(kList, {u8(listId), u8(listHosp)}); });
    // The station's list must have at least 200 rows and as many as the baseline's.
    if (listed.recordCount() < 200 || listed.recordCount() != directRows)
        throw std::runtime_error("charge_receivable: the lists differ in length");
    // Texts cell by cell; quantities and amounts by value (the station formats them by their type).
    const QList<QStringList> directList = direct.rows(kList, {u8(listId), u8(listHosp)});
    // Only revenue, item, description and reference number are compared as text, picked by the
    // same indexes on the station's side.
    QList<QStringList> directTexts;
    for (const QStringList &r : directList)
        directTexts.append({r[0], r[1], r[2], r[5]});
    bench::requireSameRows(QStringLiteral("charge_receivable_200"), listed, directTexts, {0, 1, 2, 5});
    // Row i is matched with row i, so both lists rely on the ORDER BY TransDate, Src, LineID
    // order.
    for (int i = 0; i < directList.size(); ++i)
        if (db::Money::fromVariant(listed.value(i, 3)) != Money::fromText(directList[i][3])
            || db::Money::fromVariant(listed.value(i, 4)) != Money::fromText(directList[i][4]))
            throw std::runtime_error(QStringLiteral("charge_receivable_200: row %1 differs in quantity or amount").arg(i).toStdString());
    bench::report(QStringLiteral("charge_receivable_200"), {{QStringLiteral("station"), lt}, {QStringLiteral("sqlite"), ld}}, lt / ld);

    // The slip to PDF against its lines' query.
    reports::ReportRunner &runner = reports::ReportRunner::instance();
    runner.setConnection(&c);
    runner.setReportsFolder(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Reports")));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("slip.pdf"));
    // The slip's lines are the debit billing rows that have an item code, followed by the stock
    // rows. For the timed slip that is 11 plus 9 = 20; the discount's credit row is left out.
    const QByteArray kSlip =
        "SELECT b.RevenueID, b.ItemID, b.Description, b.Quantity, b.Amount, b.LineID AS Seq, 0 AS Src FROM tbBillOPDailyOut b "
        "WHERE b.RefNum = ?1 AND b.IDNum = ?2 AND ifnull(b.DRCR, 'D') = 'D' AND b.ItemID <> '' "
        "UNION ALL SELECT s.RevenueID, s.ItemID, ifnull(m.ItemName, s.ItemID), s.Quantity, s.Amount, s.SequenceNumber, 1 "
        "FROM tbInvStockcard s LEFT JOIN tbInvMaster m ON m.ItemID = s.ItemID WHERE s.RefNum = ?1 AND s.IDNum = ?2 ORDER BY Src, Seq";
    int slipRows = 0;
    // Each run rewrites the PDF at the same path.
    const auto [pt, pd] = bench::medianMsPair(
        options.repeats, [&] { charges::writeChargeSlipPdf(c, stationSlip, idNum, false, QStringLiteral("Y"), pdf); },
        [&] { slipRows = direct.run(kSlip, {u8(stationSlip), u8(idNum)}); });
    // Throws unless the query found 20 lines and the PDF file is not empty.
    if (slipRows != 20 || QFileInfo(pdf).size() == 0)
        throw std::runtime_error("charge_slip_pdf: the slip has not its 20 lines");
    bench::report(QStringLiteral("charge_slip_pdf"), {{QStringLiteral("station"), pt}, {QStringLiteral("sqlite"), pd}}, pt / pd);
}

// The goals in the description are not checked; the benchmark throws only when rows differ and
// otherwise just reports the ratios.
bench::Registration registration(QStringLiteral("charge_save"),
                                 QStringLiteral("saving a 20-line mixed charge with a discount and a card (goal 2), the receivable "
                                                "list of a 200-line visit (goal 1.5), a 20-line slip to PDF (goal 2), each against "
                                                "hand-written SQLite on the same store"),
                                 chargeSave);

} // namespace
