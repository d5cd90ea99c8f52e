// Cash assessments: a new line, the status list of a visit or a search, the revoke of a pending
// assessment, and the slip's print rows.
//
// An assessment is the set of Billing..tbcashassessment lines under one AssessNum. Its lines are
// pending while RecordStatus is null or '', paid once the cashier marks them 'P' (with ORNumber
// and PaymentDate), revoked once marked 'R'. Payment and revoke each change every pending line of
// the assessment in one statement that also checks that no line is in the other state, so a
// payment and a revoke arriving together leave the assessment wholly paid or wholly revoked.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

// The text of an amount argument: a plain decimal number, "" reading as 0. Refuses anything else,
// so that a line is never stored with an amount the station did not mean.
QString amountText(const QVariantList &a, int i, const QString &what)
{
    const QString t = args::text(a, i).trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    t.toDouble(&ok);
    if (!ok)
        ProcedureContext::raise(what + QStringLiteral(" must be a number"));
    return t;
}

// Patient_Data..spPatient_data_AssessmentNew with the 16 values of one line: assessment number,
// patient name, ItemID, RevenueID, quantity, amount, DepartmentID ('OP'), user, IDNum, HospNum,
// doctor code, doctor name, specimen, package, discount type, discount amount. The line is
// pending; TransDate is the server's time.
void assessmentNew(ProcedureContext &ctx, const QVariantList &a)
{
    const QString number = requiredText(a, 0, QStringLiteral("The assessment number"));
    const QString revenueId = requiredText(a, 3, QStringLiteral("The department"));
    const QString idNum = requiredText(a, 8, QStringLiteral("The admission number"));
    const QString quantity = amountText(a, 4, QStringLiteral("The quantity"));
    const QString amount = amountText(a, 5, QStringLiteral("The amount"));
    const QString discount = amountText(a, 15, QStringLiteral("The discount amount"));
    QString department = args::text(a, 6).trimmed();
    if (department.isEmpty())
        department = QStringLiteral("OP");
    ctx.exec(QStringLiteral(
                 "INSERT INTO tbcashassessment (AssessNum, DepartmentID, Idnum, HospNum, PatientName, RevenueID, ItemID, "
                 "Quantity, Amount, DoctorID, DoctorName, SpecimenID, PackageID, DiscountType, DiscountAmount, UserID, "
                 "TransDate, RecordStatus) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, CAST(?8 AS REAL), CAST(?9 AS REAL), ?10, ?11, ?12, ?13, ?14, "
                 "CAST(?15 AS REAL), ?16, ?17, NULL)"),
             {number, department, idNum, args::text(a, 9).trimmed(), args::text(a, 1).trimmed(), revenueId,
              args::text(a, 2).trimmed(), quantity, amount, args::text(a, 10).trimmed(), args::text(a, 11).trimmed(),
              args::text(a, 12).trimmed(), args::text(a, 13).trimmed(), args::text(a, 14).trimmed(), discount,
              args::text(a, 7).trimmed(), ctx.now()});
    ctx.setRowsAffected(1);
}

// The description of an assessment line `c`: the exam listing's, the stock master's, the doctor's
// ("(PF) DR. LAST, FIRST") or the department's name.
const char *const kLineDescription =
    "coalesce((SELECT x.Description FROM tbBillExamListing x WHERE x.RevenueID = c.RevenueID AND x.ItemID = c.ItemID), "
    "(SELECT m.ItemName FROM tbInvMaster m WHERE m.ItemID = c.ItemID AND c.RevenueID NOT IN ('MD', 'RD')), "
    "(SELECT '(PF) DR. ' || d.LastName || ', ' || ifnull(d.FirstName, '') FROM tbCoDoctor d "
    " WHERE d.DoctorID = c.ItemID AND c.RevenueID IN ('MD', 'RD')), "
    "(SELECT r.ItemName FROM tbCoRevenueCode r WHERE r.RevenueID = c.RevenueID), '')";

// The status columns, in the order the status window relies on: 1 LineID (the line's key),
// 2 PatientName, 3 HospNum, 4 Description, 5 AssessNum, 6 Amount, 7 Status ("PENDING",
// "REVOKED", or the payment date "mm/dd/yyyy" of a paid line), 8 ORNumber, 9 RevenueID,
// 10 ItemID, 11 IDNum.
QString statusSelect()
{
    return QStringLiteral(
               "SELECT c.LineID, ifnull(c.PatientName, '') AS PatientName, ifnull(c.HospNum, '') AS HospNum, "
               "%1 AS Description, c.AssessNum, c.Amount, "
               "CASE WHEN ifnull(c.RecordStatus, '') = '' THEN 'PENDING' WHEN c.RecordStatus = 'R' THEN 'REVOKED' "
               "ELSE ifnull(substr(c.PaymentDate, 6, 2) || '/' || substr(c.PaymentDate, 9, 2) || '/' || "
               "substr(c.PaymentDate, 1, 4), 'PAID') END AS Status, "
               "ifnull(c.ORNumber, '') AS ORNumber, c.RevenueID, ifnull(c.ItemID, '') AS ItemID, c.Idnum AS IDNum "
               "FROM tbcashassessment c ")
        .arg(QLatin1String(kLineDescription));
}

// Patient_Data..spOPD_AssessmentStatus
//   '3', admission number: the out-patient assessment lines of the visit;
//   '4', reference number, admission number, description: the lines of the visit (every visit when
//        the admission number is empty) whose assessment number begins with the reference number
//        and whose description contains the description.
// Newest assessment first, lines in the order they were written.
void assessmentStatus(ProcedureContext &ctx, const QVariantList &a)
{
    const QString mode = args::text(a, 0).trimmed();
    static const QString order = QStringLiteral(" ORDER BY c.TransDate DESC, c.AssessNum DESC, c.LineID");
    if (mode == QLatin1String("3")) {
        // Built once: the statement text is the key of the server's prepared statements.
        static const QString ofVisit = statusSelect() + QStringLiteral("WHERE c.Idnum = ?1 AND c.DepartmentID = 'OP'") + order;
        ctx.select(ofVisit, {args::text(a, 1).trimmed()});
        return;
    }
    if (mode == QLatin1String("4")) {
        const QString reference = args::text(a, 1).trimmed();
        const QString idNum = args::text(a, 2).trimmed();
        const QString description = args::text(a, 3).trimmed();
        QString contains = description;
        contains = prefixPattern(contains);
        contains.prepend(QLatin1Char('%'));
        ctx.select(statusSelect()
                       + QStringLiteral("WHERE c.DepartmentID = 'OP' AND (?1 = '' OR c.Idnum = ?1) "
                                        "AND c.AssessNum LIKE ?2 ESCAPE '\\' "
                                        "AND (?3 = '' OR %1 LIKE ?4 ESCAPE '\\')")
                             .arg(QLatin1String(kLineDescription))
                       + order,
                   {idNum, prefixPattern(reference), description, contains});
        return;
    }
    ProcedureContext::raise(QStringLiteral("The status mode must be 3 or 4"));
}

// BILLING..spAssess_Revoke line key, assessment number, department, user: revokes every line of
// the pending assessment the line belongs to, in one statement that changes nothing when any line
// of it is paid or none is pending. Returns one row, Revoked: the lines revoked, 0 when the
// assessment was no longer pending (a payment that landed first always wins).
void assessRevoke(ProcedureContext &ctx, const QVariantList &a)
{
    const qlonglong lineId = args::integer(a, 0);
    const QString number = requiredText(a, 1, QStringLiteral("The assessment number"));
    const QString user = requiredText(a, 3, QStringLiteral("The user"));
    const qint64 changed = ctx.exec(
        QStringLiteral("UPDATE tbcashassessment SET RecordStatus = 'R', RevokedBy = ?3, RevokedDate = ?4 "
                       "WHERE AssessNum = ?2 AND ifnull(RecordStatus, '') = '' "
                       "AND EXISTS (SELECT 1 FROM tbcashassessment k WHERE k.LineID = ?1 AND k.AssessNum = ?2) "
                       "AND NOT EXISTS (SELECT 1 FROM tbcashassessment p WHERE p.AssessNum = ?2 "
                       "AND ifnull(p.RecordStatus, '') NOT IN ('', 'R'))"),
        {lineId, number, user, ctx.now()});
    ctx.select(QStringLiteral("SELECT ?1 AS Revoked"), {changed});
    ctx.setRowsAffected(changed);
}

// Hemodialysis..spKidney_GlobalDumpChargeSlip code, particular, quantity, price, amount, user: one
// print row of the user's slip in Reports..tbChargeSlip.
void dumpChargeSlip(ProcedureContext &ctx, const QVariantList &a)
{
    const QString user = requiredText(a, 5, QStringLiteral("The user"));
    ctx.exec(QStringLiteral("INSERT INTO tbChargeSlip (UserID, Code, Particular, Quantity, Price, Amount) "
                            "VALUES (?1, ?2, ?3, CAST(?4 AS REAL), CAST(?5 AS REAL), CAST(?6 AS REAL))"),
             {user, args::text(a, 0).trimmed(), args::text(a, 1).trimmed(),
              amountText(a, 2, QStringLiteral("The quantity")), amountText(a, 3, QStringLiteral("The price")),
              amountText(a, 4, QStringLiteral("The amount"))});
    ctx.setRowsAffected(1);
}

} // namespace

void registerAssessments(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("patient_data..sppatient_data_assessmentnew"), assessmentNew);
    registry.add(QStringLiteral("patient_data..spopd_assessmentstatus"), assessmentStatus);
    registry.add(QStringLiteral("billing..spassess_revoke"), assessRevoke);
    registry.add(QStringLiteral("hemodialysis..spkidney_globaldumpchargeslip"), dumpChargeSlip);
}

} // namespace server::procedures
