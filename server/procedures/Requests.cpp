// The procedures of sending clinical requests: the pending and processed-today look-ups, the
// laboratory profiles, the exam amount, the nurse log book and its communication file, the stat
// requests, cancelling a request and the departments' direct charging.
//
// "Pending" is one rule everywhere: a log-book row of the visit whose RecordStatus is blank or
// null. A cancelled request is marked 'R' and counts neither as pending nor as processed.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

const QString kPending = QStringLiteral("ifnull(RecordStatus, '') IN ('', ' ')");

// The departments whose requests are medicines and supplies: they never reach the communication
// file and are never charged from here.
bool isStockDepartment(const QString &department)
{
    return department == QLatin1String("PH") || department == QLatin1String("CS");
}

// STATION..Nurse_CheckExamStatus admission number, exam code, department: Requestdate of each
// pending request of the exam for the visit, oldest first; no row when none is pending.
void checkExamStatus(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT Requestdate, RequestNum FROM tbNurseLogBook "
                              "WHERE idnum = ?1 AND ItemID = ?2 AND RevenueID = ?3 AND %1 ORDER BY Requestdate, LogID")
                   .arg(kPending),
               {args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed()});
}

// STATION..Nurse_CheckExam_Posted admission number, exam code, department: ProcessDate of each
// request of the exam that the department processed today (server date), latest first.
void checkExamPosted(ProcedureContext &ctx, const QVariantList &a)
{
    const QDateTime now = ctx.now();
    ctx.select(QStringLiteral("SELECT ProcessDate FROM tbNurseLogBook "
                              "WHERE idnum = ?1 AND ItemID = ?2 AND RevenueID = ?3 "
                              "AND ifnull(RecordStatus, '') NOT IN ('', ' ', 'R') "
                              "AND ProcessDate >= ?4 AND ProcessDate <= ?5 ORDER BY ProcessDate DESC"),
               {args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed(), dayStart(now),
                dayEnd(now)});
}

// STATION..sp_Nurse_Get_ProfileList exam code: the member exams of a laboratory profile
// (ExamID, ExamName, ProfileID, ProfileName); no row when the code is not a profile.
void profileList(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT p.ExamID, ifnull(m.Description, p.ExamID) AS ExamName, p.ProfileID, "
                              "ifnull(h.Description, p.ProfileID) AS ProfileName "
                              "FROM tbCoLabProfile p "
                              "LEFT JOIN tbBillExamListing m ON m.RevenueID = 'LB' AND m.ItemID = p.ExamID "
                              "LEFT JOIN tbBillExamListing h ON h.RevenueID = 'LB' AND h.ItemID = p.ProfileID "
                              "WHERE p.ProfileID = ?1 ORDER BY p.ExamID"),
               {args::text(a, 0).trimmed()});
}

// The price-list column of a rate class; an unknown class reads RateA.
QString rateColumn(const QString &rateClass)
{
    const QString c = rateClass.trimmed().toUpper();
    static const QStringList known{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                   QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H"),
                                   QStringLiteral("I"), QStringLiteral("SA")};
    return QStringLiteral("Rate") + (known.contains(c) ? c : QStringLiteral("A"));
}

// STATION..Nurse_GetExamAmount department, rate class, exam code: Amount, the exam's price for
// the class (0 when the class has none); no row for an exam not in the department's listing.
void examAmount(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT ifnull(%1, 0) AS Amount FROM tbBillExamListing WHERE RevenueID = ?1 AND ItemID = ?2")
                   .arg(rateColumn(args::text(a, 1))),
               {args::text(a, 0).trimmed(), args::text(a, 2).trimmed()});
}

// STATION..Nurse_AppendNurseLogBook, read by its number of values. Both forms begin alike:
//  0 hospital number, 1 admission number, 2 patient type, 3 item code, 4 amount, 5 quantity,
//  6 dosage, 7 section, 8 request date, 9 department, 10 doctor id, 11 (unused), 12 user,
//  13 remarks, 14 description, 15 station.
// The 30 values of a clinical request go on: 16 stat, 17 generic flag, 18 specimen,
//  19 transplant, 20 dialysis, 21 AM pick-up, 22 doctor's name, 23 (unused),
//  24 procedure reason, 25-28 (unused), 29 the batch's transaction number (above 0).
// The 18 values of a medicine or supply request: 16 "Y" (pharmacy) or "N" (supplies), 17 the
//  generic flag ("1" a line requested by generic name, "0" a brand or a supply); such a row has
//  no transaction number.
// Writes one pending log-book row with a request number of its own (drawn from
// tbNurseLastNumber) and, for every department but pharmacy and supplies, its pending
// communication-file row. Returns RequestNum. The request date is the server's time.
void appendNurseLogBook(ProcedureContext &ctx, const QVariantList &a)
{
    const bool clinical = a.size() == 30;
    if (!clinical && a.size() != 18)
        ProcedureContext::raise(QStringLiteral("Nurse_AppendNurseLogBook takes 30 or 18 values, not %1").arg(a.size()));
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    const QString code = requiredText(a, 3, QStringLiteral("item code"));
    const QString department = requiredText(a, 9, QStringLiteral("department"));
    auto number = [&](int i, const QString &what) {
        bool ok = false;
        const double v = args::text(a, i).trimmed().toDouble(&ok);
        if (!ok)
            ProcedureContext::raise(QStringLiteral("The %1 must be a number").arg(what));
        return v;
    };
    const double amount = number(4, QStringLiteral("amount"));
    const double quantity = number(5, QStringLiteral("quantity"));
    const qlonglong transNum = clinical ? args::integer(a, 29) : 0;
    if (clinical && transNum <= 0)
        ProcedureContext::raise(QStringLiteral("The transaction number must be above 0"));

    // A missing counter row fails the request; it is never numbered from nothing.
    if (ctx.exec(QStringLiteral("UPDATE tbNurseLastNumber SET RequestNum = RequestNum + 1")) == 0)
        ProcedureContext::raise(QStringLiteral("The request number counter (Station..tbNurseLastNumber) has no row"));
    const QString requestNum = ctx.scalar(QStringLiteral("SELECT max(RequestNum) FROM tbNurseLastNumber")).toString();
    const QDateTime now = ctx.now();
    const QString hospNum = args::text(a, 0).trimmed();
    const QString description = args::text(a, 14).trimmed();
    const QString user = args::text(a, 12).trimmed();
    auto at = [&](int i) { return clinical ? args::text(a, i).trimmed() : QString(); };
    ctx.exec(QStringLiteral("INSERT INTO tbNurseLogBook (Hospnum, idnum, PatientType, ItemID, RevenueID, SectionID, "
                            "Description, Amount, Quantity, Dosage, Requestdate, DoctorID, DoctorName, UserID, Remarks, "
                            "StationID, Stat, SpecimenID, TransplantID, DialysisID, AMPickup, ProcedureReason, IsGeneric, "
                            "TransNum, RequestNum, RecordStatus) VALUES "
                            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
                            "?21, ?22, ?23, ?24, ?25, ' ')"),
             {hospNum, idNum, args::text(a, 2).trimmed(), code, department, args::text(a, 7).trimmed(), description, amount,
              quantity, args::text(a, 6).trimmed(), now, args::text(a, 10).trimmed(), at(22), user, args::text(a, 13),
              args::text(a, 15).trimmed(), at(16), at(18), at(19), at(20), at(21),
              clinical ? args::text(a, 24) : QString(), args::text(a, 17).trimmed(),
              transNum > 0 ? QVariant(transNum) : QVariant(), requestNum});
    if (!isStockDepartment(department)) {
        ctx.exec(QStringLiteral("INSERT INTO tbNurseCommunicationFile (Hospnum, idnum, ItemID, RevenueID, Description, "
                                "Amount, Quantity, RequestDate, RequestNum, UserID, RecordStatus) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, NULL)"),
                 {hospNum, idNum, code, department, description, amount, quantity, now, requestNum, user});
    }
    ResultSet r;
    r.columns = {QStringLiteral("RequestNum")};
    r.rows = {{requestNum}};
    ctx.addResult(r);
    ctx.setRowsAffected(1);
}

// STATION..sp_Nurse_SaveStatRequest exam, specimen, section, user, stat, station, date: one
// stat-request row of the user.
void saveStatRequest(ProcedureContext &ctx, const QVariantList &a)
{
    if (a.size() != 7)
        ProcedureContext::raise(QStringLiteral("sp_Nurse_SaveStatRequest takes 7 values, not %1").arg(a.size()));
    const QString user = requiredText(a, 3, QStringLiteral("user"));
    QDateTime at = args::dateTime(a, 6);
    if (!at.isValid())
        at = ctx.now();
    ctx.exec(QStringLiteral("INSERT INTO tbNurse_StatRequest (UserID, ItemID, SpecimenID, SectionID, Stat, StationID, "
                            "RequestDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
             {user, args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed(),
              args::text(a, 4).trimmed(), args::text(a, 5).trimmed(), at});
    ctx.setRowsAffected(1);
}

// STATION..sp_Nurse_Revoke_Request request number, user: the pending request of that number is
// taken back ('R', by whom and when) in the log book and the communication file. Returns Revoked,
// the log-book rows taken back (0 when the request is no longer pending). An empty number is
// refused: it never takes back every request without one.
void revokeRequest(ProcedureContext &ctx, const QVariantList &a)
{
    const QString requestNum = requiredText(a, 0, QStringLiteral("request number"));
    const QString user = requiredText(a, 1, QStringLiteral("user"));
    const QDateTime now = ctx.now();
    const qint64 changed = ctx.exec(QStringLiteral("UPDATE tbNurseLogBook SET RecordStatus = 'R', ProcessDate = ?2, "
                                                   "ProcessBy = ?3 WHERE RequestNum = ?1 AND %1")
                                        .arg(kPending),
                                    {requestNum, now, user});
    ctx.exec(QStringLiteral("UPDATE tbNurseCommunicationFile SET RecordStatus = 'R', ProcessDate = ?2 "
                            "WHERE RequestNum = ?1 AND %1")
                 .arg(kPending),
             {requestNum, now});
    ResultSet r;
    r.columns = {QStringLiteral("Revoked")};
    r.rows = {{changed}};
    ctx.addResult(r);
    ctx.setRowsAffected(changed);
}

// Direct charging of one department: each pending request of the visit in that department that
// has no reference number yet gets one (drawn from tbNurseLastNumber) and its billing line; a
// request already charged is never charged again.
void chargeDepartment(ProcedureContext &ctx, const QString &idNum, const QString &user, const QString &department)
{
    const ResultSet rows = ctx.query(QStringLiteral("SELECT LogID, Hospnum, ItemID, Description, Quantity, Amount, DoctorID, "
                                                    "RequestNum FROM tbNurseLogBook WHERE idnum = ?1 AND RevenueID = ?2 "
                                                    "AND %1 AND ifnull(ReferenceNum, '') = '' ORDER BY LogID")
                                         .arg(kPending),
                                     {idNum, department});
    if (rows.rows.isEmpty())
        return;
    if (ctx.exec(QStringLiteral("UPDATE tbNurseLastNumber SET ReferenceNum = ReferenceNum + 1")) == 0)
        ProcedureContext::raise(QStringLiteral("The reference number counter (Station..tbNurseLastNumber) has no row"));
    const QString reference =
        department + ctx.scalar(QStringLiteral("SELECT max(ReferenceNum) FROM tbNurseLastNumber")).toString();
    const QDateTime now = ctx.now();
    for (const QVariantList &r : rows.rows) {
        ctx.exec(QStringLiteral("INSERT INTO tbBillOPDailyOut (HospNum, IDNum, RefNum, RevenueID, ItemID, Description, "
                                "Quantity, Amount, DRCR, TransDate, UserID, RoomID, RequestDept, RequestDoctor) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'D', ?9, ?10, 'OPD', 'OPD', ?11)"),
                 {r.at(1), idNum, reference, department, r.at(2), r.at(3), r.at(4), r.at(5), now, user, r.at(6)});
        ctx.exec(QStringLiteral("UPDATE tbNurseLogBook SET ReferenceNum = ?2 WHERE LogID = ?1"), {r.at(0), reference});
        ctx.exec(QStringLiteral("UPDATE tbNurseCommunicationFile SET ReferenceNum = ?3 WHERE idnum = ?1 AND RequestNum = ?2"),
                 {idNum, r.at(7), reference});
    }
    ctx.setRowsAffected(rows.rows.size());
}

Procedure departmentCharging(const QString &department)
{
    return [department](ProcedureContext &ctx, const QVariantList &a) {
        chargeDepartment(ctx, requiredText(a, 0, QStringLiteral("admission number")), args::text(a, 1).trimmed(),
                         department);
    };
}

} // namespace

void registerRequests(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("station..nurse_checkexamstatus"), checkExamStatus);
    registry.add(QStringLiteral("station..nurse_checkexam_posted"), checkExamPosted);
    registry.add(QStringLiteral("station..sp_nurse_get_profilelist"), profileList);
    registry.add(QStringLiteral("station..nurse_getexamamount"), examAmount);
    registry.add(QStringLiteral("station..nurse_appendnurselogbook"), appendNurseLogBook);
    registry.add(QStringLiteral("station..sp_nurse_savestatrequest"), saveStatRequest);
    registry.add(QStringLiteral("station..sp_nurse_revoke_request"), revokeRequest);
    registry.add(QStringLiteral("laboratory..lab_nursecharging2"), departmentCharging(QStringLiteral("LB")));
    registry.add(QStringLiteral("station..sp_nurse_save_xrcharging"), departmentCharging(QStringLiteral("XR")));
    registry.add(QStringLiteral("station..sp_nurse_save_uscharging"), departmentCharging(QStringLiteral("US")));
    registry.add(QStringLiteral("station..sp_nurse_save_ctcharging"), departmentCharging(QStringLiteral("CT")));
    registry.add(QStringLiteral("station..sp_nurse_save_hscharging"), departmentCharging(QStringLiteral("HS")));
}

} // namespace server::procedures
