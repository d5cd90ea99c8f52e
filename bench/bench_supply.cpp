// Medicine and supply requests through the station against the same statements hand-written for
// SQLite and prepared once, on the same store (the long demo's stock master of about 4 000
// items): an item looked up by its code, a search by name over the whole master (the pick
// list), and a 40-line request saved (its request numbers, the log-book rows and the audit row,
// in one transaction). The rows read or written are compared.
//
// The requests are written on one visit of the history and kept: the data folder grows by 80
// log-book rows per timed run.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Money.h"
#include "db/Recordset.h"
#include "orders/SupplyRequest.h"

#include <QDateTime>

#include <stdexcept>

namespace {

// Local time as text to the millisecond, the form the direct inserts store in Requestdate and
// AuditDate.
QByteArray storeTime(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();
}

void fail(const QString &what)
{
    // std::runtime_error copies the message, so the temporary from qPrintable may end after
    // construction.
    throw std::runtime_error(qPrintable(what));
}

// An item as the station read it, in the baseline's columns and form.
QStringList itemRow(const orders::StockItem &i)
{
    // The columns follow itemSql's select list. Status maps to "I" or "A" as ifnull(m.Status, 'A')
    // does.
    return {i.code, i.name, i.genericName, i.inactive ? QStringLiteral("I") : QStringLiteral("A"), i.priceIn.toString(4),
            i.priceOut.toString(4), i.onHand.toString(4)};
}

QList<QStringList> sameForm(QList<QStringList> rows)
{
    // Columns 4 to 6 (prices and on-hand) are read as Money and rewritten with four decimals, as
    // itemRow does. This way SQLite's stored text compares equal to the station's reading of the
    // same figure.
    for (QStringList &r : rows)
        for (int c : {4, 5, 6})
            r[c] = db::Money::fromText(r.value(c)).toString(4);
    return rows;
}

void supply(const bench::Options &options)
{
    // The demo folder is kept across runs; both access paths below open this same folder.
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);
    core::session().EmployeeCode = QStringLiteral("BENCH");

    const orders::SupplySettings ph = orders::supplySettings(orders::SupplyKind::Pharmacy);
    orders::SupplyCatalog catalog(*connection, ph);
    const int masterSize = direct.rows("SELECT count(*) FROM tbInvMaster", {}).value(0).value(0).toInt();
    // The timings are only meaningful on the long demo's master, so smaller stores stop the
    // benchmark.
    if (masterSize < 4000)
        fail(QStringLiteral("supply_requests: the demo's stock master has %1 items, not the long demo's").arg(masterSize));

    // ---- Look-up by code ---------------------------------------------------------------------
    const QByteArray itemSql("SELECT m.ItemID, m.ItemName, ifnull(m.GenericName, ''), ifnull(m.Status, 'A'), "
                             "ifnull(m.SellingPriceIn, 0), ifnull(m.SellingPriceOut, 0), ifnull(s.OnHand, 0) FROM tbInvMaster m "
                             "LEFT JOIN tbinvent s ON s.ItemID = m.ItemID AND s.LocationID = '20' "
                             "WHERE m.ItemID = ?1 AND m.RevenueID = ?2 LIMIT 1");
    const QStringList codes{QStringLiteral("PM02001"), QStringLiteral("PM00458"), QStringLiteral("PH0004"),
                            QStringLiteral("PM03998")};
    // Each timed run looks up the four codes (the figures are per look-up).
    int found = 0;
    // Each of the repeats × 10 runs looks up all four codes.
    const auto [codeStation4, codeDirect4] = bench::medianMsPair(
        options.repeats * 10,
        [&] {
            for (const QString &code : codes)
                found += catalog.findItem(code) ? 1 : 0;
        },
        [&] {
            for (const QString &code : codes)
                found += direct.run(itemSql, {code.toUtf8(), "PH"});
        });
    // Per look-up: for example, 0.8 ms for a run of four gives 0.2 ms.
    const double codeStation = codeStation4 / codes.size(), codeDirect = codeDirect4 / codes.size();
    // The check runs after the timing. The station must find each code, SQLite must return exactly
    // one row, and the two rows must match column for column.
    for (const QString &code : codes) {
        const std::optional<orders::StockItem> item = catalog.findItem(code);
        const QList<QStringList> expected = sameForm(direct.rows(itemSql, {code.toUtf8(), "PH"}));
        if (!item || expected.size() != 1 || itemRow(*item) != expected.first())
            fail(QStringLiteral("supply_lookup_code: %1 differs").arg(code));
    }
    bench::report(QStringLiteral("supply_lookup_code"), {{QStringLiteral("station"), codeStation}, {QStringLiteral("sqlite"), codeDirect}},
                  codeStation / codeDirect);

    // ---- Search by name over the whole master ------------------------------------------------
    // The prefix as ranges of the three indexed columns (names are upper case, the codes ASCII).
    const QByteArray searchSql("SELECT m.ItemID, m.ItemName, ifnull(m.GenericName, ''), ifnull(m.Status, 'A'), "
                               "ifnull(m.SellingPriceIn, 0), ifnull(m.SellingPriceOut, 0), ifnull(s.OnHand, 0) FROM tbInvMaster m "
                               "LEFT JOIN tbinvent s ON s.ItemID = m.ItemID AND s.LocationID = '20' "
                               "WHERE m.RevenueID = ?1 AND ifnull(m.Status, 'A') = 'A' "
                               "AND ((m.ItemName >= ?2 AND m.ItemName < ?3) OR (m.GenericName >= ?2 AND m.GenericName < ?3) "
                               "OR (m.ItemID >= ?2 AND m.ItemID < ?3)) "
                               "ORDER BY m.ItemName, m.ItemID LIMIT 200");
    auto bounds = [](const QString &prefix) {
        // The bounds make a half-open range [lo, hi) that holds every string starting with lo. The
        // last byte is raised by one: "BIO" gives "BIP", and "TRAMAPINE 1" gives "TRAMAPINE 2".
        // The three values bind to ?1 (department), ?2 and ?3.
        const QByteArray lo = prefix.toUpper().toUtf8();
        QByteArray hi = lo;
        hi[hi.size() - 1] = char(hi.at(hi.size() - 1) + 1);
        return QList<QByteArray>{"PH", lo, hi};
    };
    const QStringList names{QStringLiteral("AMLO"), QStringLiteral("TRAMAPINE 1"), QStringLiteral("BIO"), QStringLiteral("ZZZ")};
    // Each timed run makes the four searches (0 to 200 rows; the figures are per search).
    int listed = 0;
    // Each of the repeats × 5 runs makes all four searches.
    const auto [nameStation4, nameDirect4] = bench::medianMsPair(
        options.repeats * 5,
        [&] {
            for (const QString &name : names)
                listed += int(catalog.searchItems(name).size());
        },
        [&] {
            for (const QString &name : names)
                listed += direct.run(searchSql, bounds(name));
        });
    const double nameStation = nameStation4 / names.size(), nameDirect = nameDirect4 / names.size();
    for (const QString &name : names) {
        QList<QStringList> station;
        for (const orders::StockItem &i : catalog.searchItems(name))
            station << itemRow(i);
        // The lists are compared whole and in order. So the station must return the same rows,
        // sorted by name then code, and cut at the same count.
        if (station != sameForm(direct.rows(searchSql, bounds(name))))
            fail(QStringLiteral("supply_search_name: the items of \"%1\" differ").arg(name));
    }
    bench::report(QStringLiteral("supply_search_name"), {{QStringLiteral("station"), nameStation}, {QStringLiteral("sqlite"), nameDirect}},
                  nameStation / nameDirect);

    // ---- A 40-line request saved -------------------------------------------------------------
    db::Recordset v = connection->openRecordset(QStringLiteral(
        "SELECT top 1 o.IDNum, o.HospNum FROM Patient_Data..tbOutPatient o WHERE o.BillingDate IS NULL "
        "AND isnull(o.OPDStatus, '') = '' ORDER BY o.IDNum"));
    if (v.eof())
        fail(QStringLiteral("supply_request_save: the demo has no open visit"));
    const QString idNum = v.field(0).toString(), hospNum = v.field(1).toString();
    // Converted once, these are bound on every direct insert.
    const QByteArray id = idNum.toUtf8(), hosp = hospNum.toUtf8();
    orders::SupplyLines lines(ph, catalog, orders::SupplyContext{});
    {
        // The first 40 pharmacy items whose codes start with PM, in code order.
        db::Recordset rs = connection->openRecordset(
            QStringLiteral("SELECT top 40 ItemID FROM Inventory..tbInvMaster WHERE RevenueID = 'PH' AND ItemID LIKE 'PM%' ORDER BY ItemID"));
        for (int row = 0; !rs.eof(); rs.moveNext(), ++row) {
            // The quantity cycles from 1 to 7: row 0 gets 1, row 6 gets 7, row 7 gets 1 again.
            if (!lines.enterCode(row, rs.field(0).toString()).accepted || !lines.enterDosage(row, QStringLiteral("TID")).accepted
                || !lines.enterQuantity(row, QStringLiteral("%1").arg(1 + row % 7)).accepted)
                fail(QStringLiteral("supply_request_save: line %1 was refused").arg(row + 1));
            // The remark carries a quote character, which both paths must store unchanged.
            lines.enterRemarks(row, QStringLiteral("PATIENT'S OWN SUPPLY"));
            // A fresh row follows each entered line, so the next code goes into its own row. One
            // trailing row is left at the end, and the check below requires exactly the 40 entered
            // lines to count as complete.
            lines.appendLineAfter(row);
        }
    }
    orders::SupplyRequest request;
    request.hospNum = hospNum;
    request.idNum = idNum;
    request.doctorId = QStringLiteral("D001");
    request.stationCode = QStringLiteral("OPD");
    request.lines = lines.completeLines();
    if (request.lines.size() != 40)
        fail(QStringLiteral("supply_request_save: %1 complete lines, not 40").arg(request.lines.size()));

    const QByteArray logSql(
        "INSERT INTO tbNurseLogBook (Hospnum, idnum, PatientType, ItemID, RevenueID, SectionID, Description, Amount, "
        "Quantity, Dosage, Requestdate, DoctorID, DoctorName, UserID, Remarks, StationID, Stat, SpecimenID, TransplantID, "
        "DialysisID, AMPickup, ProcedureReason, IsGeneric, TransNum, RequestNum, RecordStatus) VALUES "
        "(?1, ?2, 'O', ?3, 'PH', '', ?4, ?5, ?6, ?7, ?8, 'D001', '', ?9, ?10, 'OPD', '', '', '', '', '', '', ?11, NULL, ?12, ' ')");
    const QByteArray trailSql("INSERT INTO tbAuditTrail (AuditID, AuditDate, UserID, Workstation, Action, TableName, RecordKey, "
                              "HospNum, IDNum, Changes, PrevHash, RowHash) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    QStringList stationNums, directNums;
    auto directSave = [&] {
        const QByteArray user("BENCHD");
        // BEGIN IMMEDIATE takes the write lock at once, so the counter and chain updates below run
        // inside a single transaction.
        direct.run("BEGIN IMMEDIATE", {});
        const QByteArray now = storeTime(QDateTime::currentDateTime());
        // Cleared on each run, so after timing it holds the last run's 40 numbers.
        directNums.clear();
        QStringList items;
        for (const orders::SupplyLine &l : request.lines) {
            // Each line bumps the counter and reads it back. A counter at 100 gives the request
            // numbers 101 to 140.
            direct.run("UPDATE tbNurseLastNumber SET RequestNum = RequestNum + 1", {});
            const QByteArray number = direct.rows("SELECT RequestNum FROM tbNurseLastNumber", {}).value(0).value(0).toUtf8();
            direct.run(logSql, {hosp, id, l.code.toUtf8(), l.description.toUtf8(), l.amount().toString(2).toUtf8(),
                                l.quantity.toUtf8(), l.dosage.toUtf8(), now, user, l.remarks.toUtf8(), l.genericFlag.toUtf8(),
                                number});
            directNums << QString::fromUtf8(number);
            items << l.code + QLatin1Char(' ') + l.quantity;
        }
        // The chain head advances by one. The new LastSeq becomes this audit row's id, and the old
        // LastHash becomes its previous hash.
        direct.run("UPDATE tbAuditChain SET LastSeq = LastSeq + 1 WHERE ChainID = 1", {});
        const QStringList head = direct.rows("SELECT LastSeq, LastHash FROM tbAuditChain WHERE ChainID = 1", {}).value(0);
        db::AuditRow row;
        row.id = head.value(0).toLongLong();
        row.prevHash = head.value(1);
        QDateTime at = QDateTime::currentDateTime();
        // Milliseconds are dropped before hashing, so the hashed date and the AuditDate stored
        // through storeTime(at) agree.
        at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
        row.date = at;
        row.userId = QString::fromUtf8(user);
        row.workstation = QStringLiteral("BENCH");
        row.action = QStringLiteral("Pharmacy requests sent");
        row.table = QStringLiteral("Station..tbNurseLogBook");
        // The audit row is keyed by the first request number of the batch.
        row.key = directNums.value(0);
        row.hospNum = hospNum;
        row.idNum = idNum;
        row.changes = db::auditChanges({}, {{QStringLiteral("Department"), QStringLiteral("PH")},
                                            {QStringLiteral("Items"), items.join(QStringLiteral(", "))},
                                            {QStringLiteral("RequestNum"), directNums.join(QStringLiteral(", "))}});
        row.rowHash = db::auditRowHash(row);
        direct.run(trailSql, {QByteArray::number(row.id), storeTime(at), user, "BENCH", row.action.toUtf8(), row.table.toUtf8(),
                              row.key.toUtf8(), hosp, id, row.changes.toUtf8(), row.prevHash.toUtf8(), row.rowHash.toUtf8()});
        // The head now holds this row's hash, so the next audit row chains to it.
        direct.run("UPDATE tbAuditChain SET LastHash = ?1 WHERE ChainID = 1", {row.rowHash.toUtf8()});
        direct.run("COMMIT", {});
    };
    const auto [saveStation, saveDirect] = bench::medianMsPair(
        options.repeats, [&] { stationNums = orders::saveSupplyRequest(*connection, ph, request).requestNums; }, directSave);
    // Both ways wrote the same rows for their last request.
    const QByteArray written("SELECT ItemID, RevenueID, Description, Amount, Quantity, Dosage, Remarks, IsGeneric, RecordStatus "
                             "FROM tbNurseLogBook WHERE idnum = ?1 AND RequestNum = ?2");
    // The i-th station number is paired with the i-th direct number. Each must select exactly one
    // row, and Amount and Quantity (columns 3 and 4) are normalised through Money before the rows
    // are compared.
    for (int i = 0; i < 40; ++i) {
        const QList<QStringList> s = direct.rows(written, {id, stationNums.value(i).toUtf8()});
        const QList<QStringList> d = direct.rows(written, {id, directNums.value(i).toUtf8()});
        auto money = [](QStringList r) {
            for (int c : {3, 4})
                r[c] = db::Money::fromText(r.value(c)).toString(4);
            return r;
        };
        if (s.size() != 1 || d.size() != 1 || money(s.first()) != money(d.first()))
            fail(QStringLiteral("supply_request_save: line %1 differs").arg(i + 1));
    }
    // The figures are per whole 40-line request, not per line.
    bench::report(QStringLiteral("supply_request_save_40"),
                  {{QStringLiteral("station"), saveStation}, {QStringLiteral("sqlite"), saveDirect}}, saveStation / saveDirect);
}

// The benchmark is registered under "supply_requests" and run through supply.
bench::Registration registration(QStringLiteral("supply_requests"),
                                 QStringLiteral("an item looked up by code, a name search over the stock master and a 40-line "
                                                "medicine request saved, through the station vs the same statements prepared once "
                                                "on SQLite"),
                                 supply);

} // namespace
