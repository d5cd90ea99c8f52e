// The clinical window's procedures: department clearances, laboratory specimens, the visit's
// transplant and dialysis status, and the department (revenue code) search.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

// STATION..sp_Nurse_Check_ClearedDepartment admission number, department: the latest clearance
// of the department for the visit (ClearDate, ClearedBy, DepartmentID); no row when the
// department never cleared it. A cleared visit has a ClearDate.
void checkClearedDepartment(ProcedureContext &ctx, const QVariantList &a)
{
    const QString idNum = args::text(a, 0).trimmed();
    const QString department = args::text(a, 1).trimmed();
    ctx.select(QStringLiteral("SELECT ClearDate, ClearedBy, DepartmentID FROM tbNurseDeptClearance "
                              "WHERE IDNum = ?1 AND DepartmentID = ?2 "
                              "ORDER BY ClearDate IS NULL, ClearDate DESC, ClearanceID DESC LIMIT 1"),
               {idNum, department});
}

// STATION..sp_Nurse_GetLabExam_Specimen exam code: the specimens a laboratory exam can be taken
// from (Code, Description), by name.
void labExamSpecimens(ProcedureContext &ctx, const QVariantList &a)
{
    const QString exam = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral("SELECT e.SpecimenID AS Code, ifnull(s.Specimen, e.SpecimenID) AS Description "
                              "FROM tbcoLabSpecimenExam e LEFT JOIN tbcoLabSpecimen s ON s.SpecimenID = e.SpecimenID "
                              "WHERE e.LabExamID = ?1 ORDER BY Description, Code"),
               {exam});
}

// STATION..sp_Nurse_Update_OtherInfo admission number, transplant, dialysis, mode: stores the
// visit's transplant ("0"/"1") and dialysis ("0"/"1"/"2") status in tbPatient2, adding the
// visit's row when it has none. Other codes are refused.
void updateOtherInfo(ProcedureContext &ctx, const QVariantList &a)
{
    const QString idNum = requiredText(a, 0, QStringLiteral("admission number"));
    const QString transplant = args::text(a, 1).trimmed();
    const QString dialysis = args::text(a, 2).trimmed();
    if (transplant != QLatin1String("0") && transplant != QLatin1String("1"))
        ProcedureContext::raise(QStringLiteral("The transplant code must be 0 or 1"));
    if (dialysis != QLatin1String("0") && dialysis != QLatin1String("1") && dialysis != QLatin1String("2"))
        ProcedureContext::raise(QStringLiteral("The dialysis code must be 0, 1 or 2"));
    const qint64 changed = ctx.exec(QStringLiteral("UPDATE tbPatient2 SET transplantID = ?2, dialysisID = ?3 WHERE IDNum = ?1"),
                                    {idNum, transplant, dialysis});
    if (changed == 0)
        ctx.exec(QStringLiteral("INSERT INTO tbPatient2 (IDNum, transplantID, dialysisID) VALUES (?1, ?2, ?3)"),
                 {idNum, transplant, dialysis});
    ctx.setRowsAffected(1);
}

// STATION..sp_AOPD_SearchRevenue mode, text, over the active out-patient departments
// (OPDActive 'Y', debit, record status 'A'):
//   '0' the departments whose code or name begins with the text (all for an empty text),
//       by name: Department (the name shown), Code;
//   '1' the department whose code is the text: RevenueID, Revenue, WithItems, SearchInventory,
//       LocationID;
//   '2' how many departments mode '0' lists for the text: recCount.
// Matching ignores case and trailing blanks.
void searchRevenue(ProcedureContext &ctx, const QVariantList &a)
{
    const QString mode = args::text(a, 0).trimmed();
    const QString text = args::text(a, 1).trimmed();
    const QString active = QStringLiteral("ifnull(OPDActive, '') = 'Y' AND ifnull(DRCR, 'D') = 'D' "
                                          "AND ifnull(RecordStatus, 'A') = 'A'");
    const QString matches = QStringLiteral("(RevenueID LIKE ?1 ESCAPE '\\' OR ItemName LIKE ?1 ESCAPE '\\')");
    if (mode == QLatin1String("0")) {
        ctx.select(QStringLiteral("SELECT ItemName AS Department, RevenueID AS Code FROM tbCoRevenueCode "
                                  "WHERE %1 AND %2 ORDER BY ItemName, RevenueID")
                       .arg(active, matches),
                   {prefixPattern(text)});
    } else if (mode == QLatin1String("1")) {
        ctx.select(QStringLiteral("SELECT RevenueID, ItemName AS Revenue, ifnull(WithItems, 'N') AS WithItems, "
                                  "ifnull(SearchInventory, 0) AS SearchInventory, ifnull(LocationID, '') AS LocationID "
                                  "FROM tbCoRevenueCode WHERE %1 AND RevenueID = ?1")
                       .arg(active),
                   {text});
    } else if (mode == QLatin1String("2")) {
        ctx.select(QStringLiteral("SELECT count(*) AS recCount FROM tbCoRevenueCode WHERE %1 AND %2").arg(active, matches),
                   {prefixPattern(text)});
    } else {
        ProcedureContext::raise(QStringLiteral("The search mode must be 0, 1 or 2"));
    }
}

} // namespace

void registerClinical(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("station..sp_nurse_check_cleareddepartment"), checkClearedDepartment);
    registry.add(QStringLiteral("station..sp_nurse_getlabexam_specimen"), labExamSpecimens);
    registry.add(QStringLiteral("station..sp_nurse_update_otherinfo"), updateOtherInfo);
    registry.add(QStringLiteral("station..sp_aopd_searchrevenue"), searchRevenue);
}

} // namespace server::procedures
