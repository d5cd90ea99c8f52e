// Out-patient packages, cash credit memos and the room-class rate of the other departments.
//
// A package (Build_File..tbCoAdmPackage, PackageType 10) lists its items in tbCoAdmPackage_Items;
// an item's Amount is the amount of the item's whole quantity (PH0001 10 × at 35.00 is 35.00 for
// the ten), so posting gives a unit of Amount / Quantity and a line amount of Amount exactly.
//
// A credit memo advice (Billing..tbCashCMAdvise) credits one line of a paid assessment. An advice
// is pending ('2') until the cashier processes it ('1'). A line is credited at most once: the save
// inserts only while the line is paid and has no advice, in one statement, and a unique index on
// the line backs it.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

// STATION..sp_Get_AdmPackages type: the active packages of the type, by code.
// Columns: Code, Description, gross.
void admPackages(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT PackageID AS Code, Description, Amount AS gross FROM tbCoAdmPackage "
                              "WHERE PackageType = ?1 AND ifnull(Status, 'A') = 'A' ORDER BY PackageID"),
               {args::integer(a, 0)});
}

// STATION..sp_Get_ADMPackage_Items code: the package's items in the order they were listed.
// Columns by position: 1 picture (''), 2 Code, 3 Revenue, 4 Description, 5 Qty, 6 Amt (for the
// whole quantity), 7 Location, 8 state ('1' selected), 9 Specimen, 10 LabSection, 11 PackageID,
// 12 Department (the revenue department's name).
void admPackageItems(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral(
                   "SELECT '' AS Pic, i.ExamID AS Code, i.RevenueID AS Revenue, ifnull(i.Description, '') AS Description, "
                   "i.Quantity AS Qty, ifnull(i.Amount, 0) AS Amt, ifnull(i.LocationID, '') AS Location, '1' AS State, "
                   "ifnull(i.SpecimenID, '') AS Specimen, ifnull(i.LabSectionID, '') AS LabSection, i.PackageID, "
                   "ifnull((SELECT r.ItemName FROM tbCoRevenueCode r WHERE r.RevenueID = i.RevenueID), '') AS Department "
                   "FROM tbCoAdmPackage_Items i WHERE i.PackageID = ?1 ORDER BY i.rowid"),
               {args::text(a, 0).trimmed()});
}

// Patient_Data..spOPD_GetRoomClassRate department, item: the item's Amount in the other
// revenues of the department (active items only); no row when it has none.
void roomClassRate(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT Amount FROM tbcootherrevenue WHERE othersectionid = ?1 AND otherRevenueid = ?2 "
                              "AND ifnull(Status, 'A') = 'A'"),
               {args::text(a, 0).trimmed(), args::text(a, 1).trimmed()});
}

// PATIENT_DATA..sp_AOPD_Get_CreditMemo_Details assessment number, department ('OP'), status
// value: the paid lines of the assessment. Columns by position (from 0): 0 LineID, 1 picture
// (''), 2 RevenueID, 3 ItemID, 4 Description, 5 Quantity, 6 Amount, 7 credit-memo state ("0"
// open, "1" processed by the cashier, "2" pending), 8 selection (''), 9 advice number.
void creditMemoDetails(ProcedureContext &ctx, const QVariantList &a)
{
    QString department = args::text(a, 1).trimmed();
    if (department.isEmpty())
        department = QStringLiteral("OP");
    ctx.select(QStringLiteral(
                   "SELECT c.LineID, '' AS Pic, c.RevenueID, ifnull(c.ItemID, '') AS ItemID, "
                   "coalesce((SELECT x.Description FROM tbBillExamListing x WHERE x.RevenueID = c.RevenueID AND x.ItemID = c.ItemID), "
                   "(SELECT m.ItemName FROM tbInvMaster m WHERE m.ItemID = c.ItemID), "
                   "(SELECT r.ItemName FROM tbCoRevenueCode r WHERE r.RevenueID = c.RevenueID), '') AS Description, "
                   "ifnull(c.Quantity, 0) AS Quantity, ifnull(c.Amount, 0) AS Amount, "
                   "CASE WHEN m.AdviseNum IS NULL THEN '0' WHEN m.Status = '1' THEN '1' ELSE '2' END AS CMStatus, "
                   "'' AS Selected, ifnull(m.AdviseNum, '') AS AdviseNum "
                   "FROM tbcashassessment c LEFT JOIN tbCashCMAdvise m ON m.AssessLineID = c.LineID "
                   "WHERE c.AssessNum = ?1 AND c.DepartmentID = ?2 AND c.RecordStatus = 'P' ORDER BY c.LineID"),
               {args::text(a, 0).trimmed(), department});
}

// The text of an amount argument: a plain decimal number ("" reads as 0).
QString decimalText(const QVariantList &a, int i, const QString &what)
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

// BILLING..spCash_SaveCMAdvise RevenueID, advice number, status value, patient name, ItemID,
// unit amount, quantity, amount, user[, assessment number, assessment line]: one pending advice
// for the line. The station names the line; without it (the nine-value form) the line is the
// patient's newest paid line of that item with no advice. Saved only while the line is a paid
// line of that assessment, of that item, with no advice yet; returns one row, Saved: 1, or 0 when
// the line was refused (already credited, not paid, or not the item named).
void saveCMAdvise(ProcedureContext &ctx, const QVariantList &a)
{
    const QString revenueId = requiredText(a, 0, QStringLiteral("The department"));
    const QString advise = requiredText(a, 1, QStringLiteral("The advice number"));
    QString assessNum = args::text(a, 9).trimmed();
    qlonglong lineId = args::integer(a, 10);
    if (a.size() <= 9) {
        const ResultSet line = ctx.query(
            QStringLiteral("SELECT c.AssessNum, c.LineID FROM tbcashassessment c WHERE c.RevenueID = ?1 AND ifnull(c.ItemID, '') = ?2 "
                           "AND c.PatientName = ?3 AND c.RecordStatus = 'P' "
                           "AND NOT EXISTS (SELECT 1 FROM tbCashCMAdvise m WHERE m.AssessLineID = c.LineID) "
                           "ORDER BY c.LineID DESC LIMIT 1"),
            {revenueId, args::text(a, 4).trimmed(), args::text(a, 3).trimmed()});
        if (!line.rows.isEmpty()) {
            assessNum = line.rows.first().value(0).toString();
            lineId = line.rows.first().value(1).toLongLong();
        }
    } else if (assessNum.isEmpty()) {
        ProcedureContext::raise(QStringLiteral("The assessment number is required"));
    }
    const qint64 saved = ctx.exec(
        QStringLiteral("INSERT INTO tbCashCMAdvise (AdviseNum, AssessNum, AssessLineID, RevenueID, ItemID, PatientName, "
                       "StatusValue, UnitAmount, Quantity, Amount, Status, UserID, TransDate) "
                       "SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, CAST(?8 AS REAL), CAST(?9 AS REAL), CAST(?10 AS REAL), '2', ?11, ?12 "
                       "WHERE EXISTS (SELECT 1 FROM tbcashassessment c WHERE c.LineID = ?3 AND c.AssessNum = ?2 "
                       "AND c.RevenueID = ?4 AND ifnull(c.ItemID, '') = ?5 AND c.RecordStatus = 'P') "
                       "AND NOT EXISTS (SELECT 1 FROM tbCashCMAdvise m WHERE m.AssessLineID = ?3)"),
        {advise, assessNum, lineId, revenueId, args::text(a, 4).trimmed(), args::text(a, 3).trimmed(),
         args::text(a, 2).trimmed(), decimalText(a, 5, QStringLiteral("The unit amount")),
         decimalText(a, 6, QStringLiteral("The quantity")), decimalText(a, 7, QStringLiteral("The amount")),
         args::text(a, 8).trimmed(), ctx.now()});
    ctx.select(QStringLiteral("SELECT ?1 AS Saved"), {saved});
    ctx.setRowsAffected(saved);
}

} // namespace

void registerPackages(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("station..sp_get_admpackages"), admPackages);
    registry.add(QStringLiteral("station..sp_get_admpackage_items"), admPackageItems);
    registry.add(QStringLiteral("patient_data..spopd_getroomclassrate"), roomClassRate);
    registry.add(QStringLiteral("patient_data..sp_aopd_get_creditmemo_details"), creditMemoDetails);
    registry.add(QStringLiteral("billing..spcash_savecmadvise"), saveCMAdvise);
}

} // namespace server::procedures
