// Sending clinical requests through the station against the same statements hand-written for
// SQLite and prepared once, on the same store with its request history: a 30-exam batch saved
// (its pending checks, the transaction number, the log-book and communication-file rows, the
// laboratory's stat rows and the audit row, in one transaction), one pick (cleared, account,
// pending, processed today, profile and amount) and the three request-status grids of a visit.
//
// The batches are written on one visit of the history that was never closed, by both ways, and
// kept: the data folder grows by 60 log-book rows per timed run.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "clinical/ClinicalVisit.h"
#include "clinical/RequestChecks.h"
#include "clinical/RequestSave.h"
#include "components/WardOrdersComponent.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <QDateTime>

#include <stdexcept>

namespace {

// Dates are stored as text to the millisecond in year-month-day order, so text comparison on them
// follows time order.
QByteArray storeTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
}

// Turns a message into the runtime_error that ends the benchmark.
void fail(const QString &what)
{
    throw std::runtime_error(qPrintable(what));
}

// Three comparisons run in turn: the saved batch, one pick's reads, and the status grids. Each is
// timed against hand-written SQLite and checked after timing.
void requests(const bench::Options &options)
{
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);
    // The station side writes under this session employee code. The direct side writes under its
    // own user, BENCHD.
    core::session().EmployeeCode = QStringLiteral("BENCH");

    // A visit of the history that was never closed, with its requests still pending.
    db::Recordset v = connection->openRecordset(QStringLiteral(
        "SELECT top 1 o.IDNum, o.HospNum FROM Patient_Data..tbOutPatient o WHERE o.BillingDate IS NULL "
        "AND isnull(o.OPDStatus, '') = '' AND o.AdmDate < convert(varchar(10), getdate(), 101) "
        "AND EXISTS (SELECT 1 FROM Station..tbNurseLogBook l WHERE l.idnum = o.IDNum) ORDER BY o.IDNum"));
    // The visit must have no billing date, an empty status, an admission before today and at least
    // one log-book row. The lowest such number is taken, so repeated runs write on the same visit.
    if (v.eof())
        fail(QStringLiteral("clinical_requests: the demo has no open visit with requests"));
    // Kept both as text for the station calls and as UTF-8 bytes for the direct statements.
    const QString idNum = v.field(0).toString(), hospNum = v.field(1).toString();
    const QByteArray id = idNum.toUtf8(), hosp = hospNum.toUtf8();

    // ---- A 30-exam batch --------------------------------------------------------------------
    QList<clinical::RequestOrder> orders;
    {
        // The first 30 exams by revenue and item, leaving out MD, PH and CS. Only lab exams pick
        // up a section, and others get an empty one.
        db::Recordset rs = connection->openRecordset(QStringLiteral(
            "SELECT top 30 l.RevenueID, l.ItemID, l.Description, isnull(x.LabSectionID, '') FROM Billing..tbBillExamListing l "
            "LEFT JOIN Build_File..tbcoLabExam x ON l.RevenueID = 'LB' AND x.LabExamID = l.ItemID "
            "WHERE l.RevenueID NOT IN ('MD', 'PH', 'CS') ORDER BY l.RevenueID, l.ItemID"));
        const clinical::ExamPricing pricing;
        for (; !rs.eof(); rs.moveNext()) {
            // The description read from the listing replaces the one the catalogue entry was built
            // with.
            clinical::CatalogueEntry e = clinical::catalogueEntry(rs.field(2).toString(), rs.field(0).toString(),
                                                                  rs.field(3).toString(), rs.field(1).toString());
            e.description = rs.field(2).toString();
            clinical::RequestDetails d;
            d.stat = QStringLiteral("N");
            // Lab orders carry specimen SER and every other order carries 0. This value feeds the
            // stat rows written for lab orders only.
            d.specimen = e.department == QLatin1String("LB") ? QStringLiteral("SER") : QStringLiteral("0");
            d.transplant = d.dialysis = QStringLiteral("0");
            d.remarks = QStringLiteral("PATIENT'S REQUEST");
            // Each amount is priced once, before timing, through the station connection. Both
            // sides then write the same amount text.
            orders.append(clinical::makeOrder(e, d, clinical::examAmount(*connection, pricing, e.department, e.code)));
        }
    }
    // Fewer than 30 listed exams would make the two batches incomparable with the expected 30
    // rows.
    if (orders.size() != 30)
        fail(QStringLiteral("clinical_requests: the demo lists %1 exams, not 30").arg(orders.size()));
    // The batch the station saves on every timed run; the direct side writes the same orders row
    // by row.
    clinical::RequestBatch batch;
    batch.hospNum = hospNum;
    batch.idNum = idNum;
    batch.orders = orders;
    batch.doctorId = QStringLiteral("0");
    batch.doctorName = QStringLiteral("DR. O'BRIEN");

    // The direct counterpart of the station's pending check, run once per order outside the
    // transaction. Its result is discarded, as the station's is.
    const QByteArray pendingSql("SELECT IDnum, ItemID, RecordStatus FROM tbNurseCommunicationFile WHERE idnum = ?1 "
                                "AND ifnull(RecordStatus, '') = '' AND ItemID = ?2 AND RevenueID = ?3 LIMIT 1");
    // Quantity is fixed at 1, patient type at O and the station at OPD. RecordStatus is a single
    // space, which the pick and grid queries below count as pending.
    const QByteArray logSql(
        "INSERT INTO tbNurseLogBook (Hospnum, idnum, PatientType, ItemID, RevenueID, SectionID, Description, Amount, "
        "Quantity, Dosage, Requestdate, DoctorID, DoctorName, UserID, Remarks, StationID, Stat, SpecimenID, TransplantID, "
        "DialysisID, AMPickup, ProcedureReason, IsGeneric, TransNum, RequestNum, RecordStatus) VALUES "
        "(?1, ?2, 'O', ?3, ?4, ?5, ?6, ?7, 1, '', ?8, '0', ?9, ?10, ?11, 'OPD', ?12, ?13, '0', '0', '0', '', '0', ?14, ?15, ' ')");
    // The communication-file row starts with a NULL status and shares its request number with the
    // log-book row, which is the link the comparison counts.
    const QByteArray commSql(
        "INSERT INTO tbNurseCommunicationFile (Hospnum, idnum, ItemID, RevenueID, Description, Amount, Quantity, RequestDate, "
        "RequestNum, UserID, RecordStatus) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?8, ?9, NULL)");
    // Written only for LB orders, under the direct side's user.
    const QByteArray statSql("INSERT INTO tbNurse_StatRequest (UserID, ItemID, SpecimenID, SectionID, Stat, StationID, RequestDate) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, 'OPD', ?6)");
    // Twelve values. The last two chain this row to the previous audit row by hash.
    const QByteArray trailSql("INSERT INTO tbAuditTrail (AuditID, AuditDate, UserID, Workstation, Action, TableName, RecordKey, "
                              "HospNum, IDNum, Changes, PrevHash, RowHash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");

    // Each side's last transaction number selects the batch that is compared after timing.
    qlonglong stationTrans = 0, directTrans = 0;
    // Steps run in order: pending checks, then the write lock, then clearing this user's scratch
    // stat and charging rows. The transaction number is bumped and read next, then for each order
    // a request number, a log row, a communication row and, for lab orders, a stat row. The audit
    // row and the commit close the batch.
    auto directSave = [&] {
        const QByteArray user("BENCHD");
        for (const clinical::RequestOrder &o : orders)
            direct.run(pendingSql, {id, o.exam.code.toUtf8(), o.exam.department.toUtf8()});
        // BEGIN IMMEDIATE takes the write lock up front, so each counter read back after its
        // UPDATE is the value this batch just set.
        direct.run("BEGIN IMMEDIATE", {});
        // One timestamp is shared by every row of the batch.
        const QByteArray now = storeTime(QDateTime::currentDateTime());
        direct.run("DELETE FROM tbNurse_StatRequest WHERE UserID = ?1", {user});
        direct.run("DELETE FROM tbNurse_DepartmentCharging WHERE UserID = ?1", {user});
        direct.run("UPDATE tbAdmLastNumber SET TransNum = TransNum + 1", {});
        // The counter table is read as one row. With no row the value is empty and the number
        // becomes 0.
        const QByteArray trans = direct.rows("SELECT TransNum FROM tbAdmLastNumber", {}).value(0).value(0).toUtf8();
        directTrans = trans.toLongLong();
        QStringList codes, numbers;
        for (const clinical::RequestOrder &o : orders) {
            // Request numbers are consecutive within the batch: a counter at 500 gives the 30
            // orders 501 to 530.
            direct.run("UPDATE tbNurseLastNumber SET RequestNum = RequestNum + 1", {});
            const QByteArray number = direct.rows("SELECT RequestNum FROM tbNurseLastNumber", {}).value(0).value(0).toUtf8();
            const QByteArray code = o.exam.code.toUtf8(), dept = o.exam.department.toUtf8(),
                             desc = o.exam.description.toUtf8(), amount = o.amount.toUtf8();
            direct.run(logSql, {hosp, id, code, dept, o.exam.section.toUtf8(), desc, amount, now, "DR. O'BRIEN", user,
                                o.details.remarks.toUtf8(), o.details.stat.toUtf8(), o.details.specimen.toUtf8(), trans, number});
            direct.run(commSql, {hosp, id, code, dept, desc, amount, now, number, user});
            if (o.exam.department == QLatin1String("LB"))
                direct.run(statSql, {user, code, o.details.specimen.toUtf8(), o.exam.section.toUtf8(),
                                     o.details.stat.toUtf8(), now});
            // The request list records revenue and code, as in 'LB CODE', in order alongside the
            // request numbers. Both become the audit row's changes.
            codes << o.exam.department + QLatin1Char(' ') + o.exam.code;
            numbers << QString::fromUtf8(number);
        }
        // The audit row, chained as the station chains it.
        direct.run("UPDATE tbAuditChain SET LastSeq = LastSeq + 1 WHERE ChainID = 1", {});
        // Read after the increment, so LastSeq is the new row's id and LastHash is the previous
        // row's hash it links to.
        const QStringList head = direct.rows("SELECT LastSeq, LastHash FROM tbAuditChain WHERE ChainID = 1", {}).value(0);
        db::AuditRow row;
        row.id = head.value(0).toLongLong();
        row.prevHash = head.value(1);
        QDateTime at = QDateTime::currentDateTime();
        // Milliseconds are dropped before hashing, so the stored text ends in .000 and agrees with
        // the hashed date.
        at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
        row.date = at;
        row.userId = QString::fromUtf8(user);
        row.workstation = QStringLiteral("BENCH");
        row.action = QStringLiteral("Clinical requests sent");
        row.table = QStringLiteral("Station..tbNurseLogBook");
        row.key = QString::fromUtf8(trans);
        row.hospNum = hospNum;
        row.idNum = idNum;
        // An empty before-map records the batch as new values only.
        row.changes = db::auditChanges({}, {{QStringLiteral("TransNum"), directTrans},
                                            {QStringLiteral("Requests"), codes.join(QStringLiteral(", "))},
                                            {QStringLiteral("RequestNum"), numbers.join(QStringLiteral(", "))}});
        // Computed after every field is set, because the hash covers them.
        row.rowHash = db::auditRowHash(row);
        direct.run(trailSql, {QByteArray::number(row.id), storeTime(at), user, "BENCH", row.action.toUtf8(),
                              row.table.toUtf8(), trans, hosp, id, row.changes.toUtf8(), row.prevHash.toUtf8(),
                              row.rowHash.toUtf8()});
        // Advancing the chain head to this row's hash lets the next audit row link to it.
        direct.run("UPDATE tbAuditChain SET LastHash = ?1 WHERE ChainID = 1", {row.rowHash.toUtf8()});
        direct.run("COMMIT", {});
    };
    // Each timed run saves one batch on each side, so the store keeps growing as the header
    // states.
    const auto [saveStation, saveDirect] = bench::medianMsPair(
        options.repeats,
        [&] {
            (void)clinical::samePendingRequests(*connection, idNum, orders);
            // Default switches. The returned transaction number is kept to find the station's last
            // batch.
            stationTrans = clinical::saveRequests(*connection, batch, clinical::SaveSwitches{}).transNum;
        },
        directSave);
    // Both ways wrote the same rows for their last batch.
    const QByteArray written("SELECT ItemID, RevenueID, ifnull(SectionID, ''), Description, Amount, DoctorName, SpecimenID, Stat, "
                             "Remarks, RecordStatus, (SELECT count(*) FROM tbNurseCommunicationFile c WHERE c.RequestNum = l.RequestNum "
                             "AND c.idnum = l.idnum) FROM tbNurseLogBook l WHERE TransNum = ?1 ORDER BY LogID");
    // The comparison leaves out users, dates and transaction and request numbers, which
    // legitimately differ between the two sides. It orders both batches by LogID.
    const QList<QStringList> stationRows = direct.rows(written, {QByteArray::number(stationTrans)});
    const QList<QStringList> directRows = direct.rows(written, {QByteArray::number(directTrans)});
    // Exactly 30 rows, equal cell by cell, including each row's count of matching communication
    // rows.
    if (stationRows.size() != 30 || stationRows != directRows)
        fail(QStringLiteral("clinical_request_save: the batches differ (%1 rows through the station, %2 directly)")
                 .arg(stationRows.size())
                 .arg(directRows.size()));
    bench::report(QStringLiteral("clinical_request_save_30"),
                  {{QStringLiteral("station"), saveStation}, {QStringLiteral("sqlite"), saveDirect}}, saveStation / saveDirect);

    // ---- One pick ---------------------------------------------------------------------------
    clinical::CatalogueEntry lipid = clinical::catalogueEntry(QStringLiteral("LIPID PROFILE"), QStringLiteral("LB"),
                                                              QStringLiteral("2"), QStringLiteral("LIPID"));
    // Non-null clearance dates sort ahead of null ones, newest first, with ClearanceID breaking
    // ties.
    const QByteArray clearedSql("SELECT ClearDate, ClearedBy, DepartmentID FROM tbNurseDeptClearance WHERE IDNum = ?1 "
                                "AND DepartmentID = ?2 ORDER BY ClearDate IS NULL, ClearDate DESC, ClearanceID DESC LIMIT 1");
    const QByteArray accountSql("SELECT BillingDate FROM tbOutPatient WHERE IDNum = ?1");
    // A blank or single-space status counts as pending, oldest request first.
    const QByteArray pendingPickSql("SELECT Requestdate, RequestNum FROM tbNurseLogBook WHERE idnum = ?1 AND ItemID = ?2 "
                                    "AND RevenueID = ?3 AND ifnull(RecordStatus, '') IN ('', ' ') ORDER BY Requestdate, LogID");
    // Processed rows exclude blank and revoked statuses and are limited to today's bounds.
    const QByteArray postedSql("SELECT ProcessDate FROM tbNurseLogBook WHERE idnum = ?1 AND ItemID = ?2 AND RevenueID = ?3 "
                               "AND ifnull(RecordStatus, '') NOT IN ('', ' ', 'R') AND ProcessDate >= ?4 AND ProcessDate <= ?5 "
                               "ORDER BY ProcessDate DESC");
    // Members of the LIPID profile, each named from the exam listing when it has an entry there
    // and otherwise by its code.
    const QByteArray profileSql("SELECT p.ExamID, ifnull(m.Description, p.ExamID), p.ProfileID, ifnull(h.Description, p.ProfileID) "
                                "FROM tbCoLabProfile p LEFT JOIN tbBillExamListing m ON m.RevenueID = 'LB' AND m.ItemID = p.ExamID "
                                "LEFT JOIN tbBillExamListing h ON h.RevenueID = 'LB' AND h.ItemID = p.ProfileID "
                                "WHERE p.ProfileID = ?1 ORDER BY p.ExamID");
    // A missing rate reads as 0, but a missing listing row gives no row at all, which leaves the
    // direct amount empty.
    const QByteArray amountSql("SELECT ifnull(RateA, 0) FROM tbBillExamListing WHERE RevenueID = ?1 AND ItemID = ?2");
    const QDate today = QDate::currentDate();
    // Today runs from midnight to the last millisecond, in the same text form as the stored dates.
    const QByteArray dayFrom = storeTime(QDateTime(today, QTime(0, 0))), dayTo = storeTime(QDateTime(today, QTime(23, 59, 59, 999)));
    clinical::PickFacts facts;
    QString stationAmount;
    int directPending = 0;
    QString directAmount;
    const clinical::ExamPricing pricing;
    // Twenty times the usual repeats, since a single pick is short.
    const auto [pickStation, pickDirect] = bench::medianMsPair(
        options.repeats * 20,
        [&] {
            facts = clinical::readPickFacts(*connection, idNum, lipid, false);
            stationAmount = clinical::examAmount(*connection, pricing, lipid.department, lipid.code);
        },
        [&] {
            direct.run(clearedSql, {id, "LB"});
            direct.run(accountSql, {id});
            // Only the pending count and the amount are kept from the direct reads for the check
            // below.
            directPending = direct.run(pendingPickSql, {id, "LIPID", "LB"});
            direct.run(postedSql, {id, "LIPID", "LB", dayFrom, dayTo});
            direct.run(profileSql, {"LIPID"});
            directAmount = direct.rows(amountSql, {"LB", "LIPID"}).value(0).value(0);
        });
    // Pending must agree as present or absent on both sides. Both amounts are passed through
    // Money's text round trip before comparing, so format differences alone do not fail, and the
    // station amount must not be empty.
    if (facts.pendingSince.isEmpty() != (directPending == 0)
        || db::Money::fromText(stationAmount).toString() != db::Money::fromText(directAmount).toString() || stationAmount.isEmpty())
        fail(QStringLiteral("clinical_request_pick: the station read %1 / %2, directly %3 / %4")
                 .arg(facts.pendingSince, stationAmount)
                 .arg(directPending)
                 .arg(directAmount));
    bench::report(QStringLiteral("clinical_request_pick"),
                  {{QStringLiteral("station"), pickStation}, {QStringLiteral("sqlite"), pickDirect}}, pickStation / pickDirect);

    // ---- The three status grids of a visit with its history ---------------------------------
    db::Recordset hv = connection->openRecordset(QStringLiteral(
        "SELECT top 1 idnum FROM Station..tbNurseLogBook WHERE RecordStatus = 'P' ORDER BY LogID DESC"));
    // The visit with the newest processed log row. If none is processed, it falls back to the
    // batch's visit.
    const QString statusVisit = hv.eof() ? idNum : hv.field(0).toString();
    const QByteArray sv = statusVisit.toUtf8();
    // The station reads the three grids in one statement and splits the rows by their status.
    const QByteArray grids(
        "SELECT ifnull(l.Description, ''), l.Quantity, ifnull(l.RevenueID, ''), l.Requestdate, l.ItemID, ifnull(l.UserID, ''), "
        "ifnull(l.ProcessDate, c.ProcessDate), ifnull(l.ProcessBy, ''), c.ResultDate, '', ifnull(l.Remarks, ''), "
        "ifnull(l.RequestNum, ''), ifnull(l.RecordStatus, '') FROM tbNurseLogBook l LEFT JOIN tbNurseCommunicationFile c "
        "ON c.idnum = l.idnum AND c.ItemID = l.ItemID AND c.RequestNum = l.RequestNum "
        "WHERE l.idnum = ?1 AND ifnull(l.RecordStatus, '') <> 'R' ORDER BY l.Requestdate, l.LogID");
    // The grids are read through the ward-orders component on the same connection.
    components::BuiltinWardOrders wardOrders(connection.get());
    int gridStation = 0, gridDirect = 0;
    const auto [gridT, gridD] = bench::medianMsPair(
        options.repeats * 20,
        [&] {
            // A null string is passed as the first argument.
            const components::WardRequestsByKind st = wardOrders.GetRequestsByKind(QString(), statusVisit);
            // The station's grids overlap: rows with results appear twice, once in processed or
            // pending and again in withResults.
            gridStation = st.processed.recordCount() + st.pending.recordCount() + st.withResults.recordCount();
        },
        [&] { gridDirect = direct.run(grids, {sv}); });
    // Each row is in the processed or the pending grid, and in the results grid too when it has one.
    int withResults = 0;
    for (const QStringList &row : direct.rows(grids, {sv}))
        withResults += row.value(12).trimmed().isEmpty() || row.value(8).isNull() ? 0 : 1;
    // Added after timing, so the timed direct side only runs the one statement.
    gridDirect += withResults;
    // An empty visit would pass trivially, so at least one row is required.
    if (gridStation == 0 || gridStation != gridDirect)
        fail(QStringLiteral("clinical_request_status: %1 rows through the station, %2 directly").arg(gridStation).arg(gridDirect));
    bench::report(QStringLiteral("clinical_request_status"), {{QStringLiteral("station"), gridT}, {QStringLiteral("sqlite"), gridD}},
                  gridT / gridD);
}

// Registered at static initialisation under the name clinical_requests, running requests.
bench::Registration registration(QStringLiteral("clinical_requests"),
                                 QStringLiteral("a 30-exam request batch saved, one pick's checks and the three request-status "
                                                "grids through the station vs the same statements prepared once on SQLite"),
                                 requests);

} // namespace
