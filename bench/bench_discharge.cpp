// Closing a visit and finding a patient, through the station against the same work written by
// hand for SQLite on the same store:
//   discharge_with_pending_checks: one discharge of an open visit (the three pending checks,
//     the visit's discharge data and notes, the initial diagnosis and the audit row, committed);
//   master_search_last_name: the master patient search by a last-name prefix over the
//     million-visit demo's patients.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "core/Session.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "discharge/Discharge.h"
#include "patients/PatientRecords.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <sqlite3.h>

#include <stdexcept>

namespace {

// Times one committed discharge through the station against the same steps by hand, each on its
// own open visit. It then checks that the save counts agree and that both visits ended up with the
// same stored discharge.
void dischargeWithPendingChecks(const bench::Options &options)
{
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    // The station side records this employee code, and the hand-written statements write 'BENCH'
    // as a literal, so both sides store the same user.
    core::session().EmployeeCode = QStringLiteral("BENCH");
    bench::DirectSqlite direct(folder);

    // Two open visits of today with nothing pending: one for each side, so that neither finds
    // the other's rows.
    db::Recordset v = connection->openRecordset(QStringLiteral(
        "SELECT TOP 2 IDNum, HospNum FROM Patient_Data..tbOutPatient a WHERE DcrDate IS NULL AND OPDStatus <> 'R' "
        "AND NOT EXISTS (SELECT 1 FROM Station..tbNurseLogBook l WHERE l.idnum = a.IDNum) "
        "AND NOT EXISTS (SELECT 1 FROM Station..tbNurseCommunicationFile f WHERE f.idnum = a.IDNum) "
        "AND NOT EXISTS (SELECT 1 FROM Billing..tbcashassessment s WHERE s.Idnum = a.IDNum) ORDER BY AdmDate DESC"));
    if (v.recordCount() < 2)
        throw std::runtime_error("discharge_with_pending_checks: the demo has no two open visits without requests");
    // The station's visit comes from the first row.
    const QString idNum = v.field(0).toString(), hospNum = v.field(1).toString();
    // The baseline's visit comes from the second row.
    v.moveNext();
    const QByteArray directId = v.field(0).toString().toUtf8(), directHosp = v.field(1).toString().toUtf8();

    // The server's time is read once and used by both sides as the discharge time and the audit
    // stamp.
    db::Recordset nowRs = connection->openRecordset(QStringLiteral("select getdate()"));
    const QDateTime now = nowRs.field(0).toDateTime();
    // The loaded entry supplies the visit's current data, and the fields set below override it.
    const discharge::LoadedDischarge loaded = discharge::loadDischarge(*connection, hospNum, idNum, now);
    if (!loaded.found)
        throw std::runtime_error("discharge_with_pending_checks: the visit does not load");
    discharge::DischargeEntry entry = loaded.entry;
    // Classification 8 matches the '8' the hand-written UPDATE writes.
    entry.classification = 8;
    // These four texts are the same literals the baseline binds to the notes statement, so the
    // final comparison can match them.
    entry.chiefComplaints = QStringLiteral("PATIENT'S COUGH AND FEVER");
    entry.initialDiagnosis = QStringLiteral("ACUTE UPPER RESPIRATORY INFECTION");
    entry.findings = QStringLiteral("CLEAR BREATH SOUNDS");
    entry.medications = QStringLiteral("PARACETAMOL 500MG");
    entry.discharge = now;

    // The same work by hand: the three checks, the visit, the notes (history row added when
    // missing), the initial diagnosis, and an audit row drawn from the chain's head.
    const QByteArray exam("SELECT LineID FROM tbNurseCommunicationFile WHERE idnum = ?1 AND ifnull(RecordStatus, '') = '' LIMIT 1");
    // Only cash assessments of the 'OP' department count as pending.
    const QByteArray cash("SELECT LineID FROM tbcashassessment WHERE Idnum = ?1 AND DepartmentID = 'OP' "
                          "AND ifnull(RecordStatus, '') = '' LIMIT 1");
    // The ltrim makes a status of blanks count as empty.
    const QByteArray log("SELECT LogID FROM tbNurseLogBook WHERE idnum = ?1 AND ltrim(ifnull(RecordStatus, '')) = '' LIMIT 1");
    // The old values before the update. Only OPDStatus, column 0, is used, as the "from" side of
    // the audit changes.
    const QByteArray before("SELECT OPDStatus, DcrDate, OPClassification, ReasonOfReferral, ReferredFrom, ServiceID1, "
                            "ServiceID2, ServiceID3, ServiceID4, ServiceID5, DoctorID1, DoctorID2, DoctorID3, DoctorID4, "
                            "DoctorID5, HospNum FROM tbOutPatient WHERE IDNum = ?1");
    // ?2 is used for both the discharge date and the entry date. RETURNING gives the statement a
    // row, so run() reports 1 when the visit was updated.
    const QByteArray visit("UPDATE tbOutPatient SET OPDStatus = 'E', DcrDate = ?2, OPClassification = '8', "
                           "ReasonOfReferral = '', ReferredFrom = '', DischargedBy = 'BENCH', DischargeEntryDate = ?2 "
                           "WHERE IDNum = ?1 RETURNING IDNum");
    // Inserts a history row only when the visit has none; otherwise it returns no rows.
    const QByteArray history("INSERT INTO tbOutPatientHistory (IdNum, HospNum) SELECT ?1, ?2 "
                             "WHERE NOT EXISTS (SELECT 1 FROM tbOutPatientHistory WHERE IdNum = ?1) RETURNING IdNum");
    const QByteArray notes("UPDATE tbOutPatientHistory SET Findings = ?2, Medications = ?3, ChiefComplaints = ?4, "
                           "AdmDiagnosis = ?5, UserID = 'BENCH', UpdateDate = ?6 WHERE IdNum = ?1 RETURNING IdNum");
    // Moves the chain's sequence on by one and returns the new sequence with the previous row's
    // hash.
    const QByteArray head("UPDATE tbAuditChain SET LastSeq = LastSeq + 1 WHERE ChainID = 1 RETURNING LastSeq, LastHash");
    // ?3 is bound to both RecordKey and IDNum. AuditID is the sequence just drawn from the chain's
    // head.
    const QByteArray audit("INSERT INTO tbAuditTrail (AuditID, AuditDate, UserID, Workstation, Action, TableName, RecordKey, "
                           "HospNum, IDNum, Changes, PrevHash, RowHash) VALUES (?1, ?2, 'BENCH', 'BENCH', 'Out-patient discharged', "
                           "'Patient_Data..tbOutPatient', ?3, ?4, ?3, ?5, ?6, ?7) RETURNING AuditID");
    // Makes the new row's hash the chain's head for the next audit row.
    const QByteArray chain("UPDATE tbAuditChain SET LastHash = ?1 WHERE ChainID = 1 RETURNING ChainID");
    // Millisecond precision, used as the discharge date, the entry date, the update date and the
    // audit date.
    const QByteArray stamp = now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toUtf8();

    // These counters add up over all repeats, so the check below compares totals.
    int stationSaved = 0, directSaved = 0;
    const auto [t, d] = bench::medianMsPair(
        options.repeats,
        [&] {
            const discharge::DischargeOutcome o = discharge::saveDischarge(*connection, entry, QStringLiteral("BENCH"), now, false);
            stationSaved += o.saved ? 1 : 0;
        },
        [&] {
            // BEGIN IMMEDIATE takes the write lock at the start. The COMMIT runs whether or not
            // anything was saved.
            bench::execSql(direct.handle(), "BEGIN IMMEDIATE");
            // Each check has LIMIT 1, so the sum is the number of kinds of pending work, from 0 to
            // 3.
            int pending = direct.run(exam, {directId}) + direct.run(cash, {directId}) + direct.run(log, {directId});
            // The checks don't look at the visit's own status, so on this side every repeat saves
            // the discharge again.
            if (pending == 0) {
                const QList<QStringList> old = direct.rows(before, {directId});
                direct.run(visit, {directId, stamp});
                direct.run(history, {directId, directHosp});
                direct.run(notes, {directId, "CLEAR BREATH SOUNDS", "PARACETAMOL 500MG", "PATIENT'S COUGH AND FEVER",
                                   "ACUTE UPPER RESPIRATORY INFECTION", stamp});
                const QList<QStringList> seq = direct.rows(head, {});
                // For example, an old status X gives
                // {"DcrDate":[null,"<stamp>"],"OPDStatus":["X","E"]}.
                const QByteArray changes = "{\"DcrDate\":[null,\"" + stamp + "\"],\"OPDStatus\":[\"" + old.value(0).value(0).toUtf8() + "\",\"E\"]}";
                // The new hash is the SHA-256, in hex, of the previous hash followed by the
                // changes and the stamp. Each audit row therefore depends on the one before it.
                const QByteArray hash = QCryptographicHash::hash(seq.value(0).value(1).toUtf8() + changes + stamp,
                                                                 QCryptographicHash::Sha256).toHex();
                direct.run(audit, {seq.value(0).value(0).toUtf8(), stamp, directId, directHosp, changes,
                                   seq.value(0).value(1).toUtf8(), hash});
                direct.run(chain, {hash});
                ++directSaved;
            }
            bench::execSql(direct.handle(), "COMMIT");
        });
    // A zero count fails too, so the comparison cannot pass with nothing saved.
    if (stationSaved == 0 || stationSaved != directSaved)
        throw std::runtime_error(qPrintable(QStringLiteral("discharge_with_pending_checks: %1 saves through the station, %2 directly")
                                                .arg(stationSaved).arg(directSaved)));
    // Both visits hold the same discharge.
    const QByteArray check("SELECT o.OPDStatus, o.OPClassification, o.DischargedBy, h.Findings, h.Medications, h.ChiefComplaints, "
                           "h.AdmDiagnosis FROM tbOutPatient o JOIN tbOutPatientHistory h ON h.IdNum = o.IDNum WHERE o.IDNum = ?1");
    // Both visits must hold the same status, classification, user and notes. The dates are not
    // part of the comparison.
    if (direct.rows(check, {idNum.toUtf8()}) != direct.rows(check, {directId}))
        throw std::runtime_error("discharge_with_pending_checks: the station's discharge differs from the baseline's");
    bench::report(QStringLiteral("discharge_with_pending_checks"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}},
                  t / d);
}

// Times the master patient search by a three-letter last-name prefix through the station against a
// hand-written query. It then checks that both return the same patients in the same order.
void masterSearchLastName(const bench::Options &options)
{
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);
    // A prefix of a common surname of the demo.
    db::Recordset common = connection->openRecordset(QStringLiteral(
        "SELECT TOP 1 LastName FROM Patient_Data..tbMaster GROUP BY LastName ORDER BY count(*) DESC, LastName"));
    // The first three characters, or the whole name if it is shorter.
    const QString prefix = common.field(0).toString().left(3);
    // The inner select picks at most 500 keys in sort order within the range, and the join then
    // fetches their full rows. Column 1 is "Last, First Middle" with blank parts left out. Column
    // 6 is the bare last name.
    const QByteArray sql(
        "SELECT m.HospNum, m.LastName || CASE WHEN trim(ifnull(m.FirstName, '')) <> '' THEN ', ' || trim(m.FirstName) ELSE '' END "
        "|| CASE WHEN trim(ifnull(m.MiddleName, '')) <> '' THEN ' ' || trim(m.MiddleName) ELSE '' END, ifnull(m.Sex, ''), "
        "m.BirthDate, ifnull(m.Age, ''), trim(ifnull(m.HouseStreet, '') || ' ' || ifnull(m.Barangay, '') || ' ' || "
        "ifnull(m.Town, '') || ', ' || ifnull(m.Province, '')), m.LastName, ifnull(m.FirstName, ''), ifnull(m.MiddleName, '') "
        "FROM (SELECT HospNum FROM tbMaster WHERE LastName >= ?1 AND LastName < ?2 "
        "ORDER BY LastName, FirstName, MiddleName, HospNum LIMIT 500) k JOIN tbMaster m ON m.HospNum = k.HospNum "
        "ORDER BY m.LastName, m.FirstName, m.MiddleName, m.HospNum");
    // The half-open range [low, high) holds every name that starts with the upper-cased prefix.
    // For example, "SAN" runs from "SAN" up to "SAN" followed by U+FFFF.
    const QByteArray low = prefix.toUpper().toUtf8(), high = (prefix.toUpper() + QChar(0xFFFF)).toUtf8();
    // Only the last name is set for the search.
    patients::MasterSearch search;
    search.lastName = prefix;
    QList<patients::MasterRow> found;
    int directRows = 0;
    // The search is repeated four times as often as the discharge.
    const auto [t, d] = bench::medianMsPair(
        options.repeats * 4, [&] { found = patients::searchMaster(*connection, search); },
        [&] { directRows = direct.run(sql, {low, high}); });
    // The expected rows are read once, outside the timing.
    const QList<QStringList> expected = direct.rows(sql, {low, high});
    if (found.isEmpty() || found.size() != expected.size())
        throw std::runtime_error(qPrintable(QStringLiteral("master_search_last_name: %1 rows through the station, %2 directly")
                                                .arg(found.size()).arg(expected.size())));
    for (int i = 0; i < found.size(); ++i) {
        // Rows are compared in order on HospNum (column 0) and the last name (column 6).
        if (found.at(i).hospNum != expected.at(i).value(0) || found.at(i).lastName != expected.at(i).value(6))
            throw std::runtime_error(qPrintable(QStringLiteral("master_search_last_name: row %1 differs").arg(i)));
    }
    // The number of rows is reported alongside the two times.
    bench::report(QStringLiteral("master_search_last_name"),
                  {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}, {QStringLiteral("rows"), double(directRows)}},
                  t / d);
}

// Each bench is registered under its own name, separately from the search below.
bench::Registration discharge(QStringLiteral("discharge_with_pending_checks"),
                              QStringLiteral("one discharge with its pending checks and audit row, committed, through the "
                                             "station vs the same statements prepared once on SQLite"),
                              dischargeWithPendingChecks);
bench::Registration search(QStringLiteral("master_search_last_name"),
                           QStringLiteral("the master patient search by a last-name prefix through the station vs the same "
                                          "query prepared once on SQLite"),
                           masterSearchLastName);

} // namespace
