// The charge grid's procedures: the Veldana rate, the veterans' accounts and rates, the automatic
// mark-up of laboratory exams and the list of the charges already entered for a visit.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

// Patient_data..spOPD_Get_RateF RevenueID, ItemID: rateF, the item's Veldana rate (RateF of the
// price list); no row for an item that is not listed.
void getRateF(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT ifnull(RateF, 0) AS rateF FROM tbBillExamListing WHERE RevenueID = ?1 AND ItemID = ?2"),
               {args::text(a, 0).trimmed(), args::text(a, 1).trimmed()});
}

// PATIENT_DATA..spAOPD_CheckVAAccount account: a row (AccountNum, Company) when the account is an
// active veterans' account.
void checkVaAccount(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT AccountNum, Company FROM tbCoCompany WHERE AccountNum = ?1 AND ?1 <> '' "
                              "AND ifnull(Status, 'A') = 'A' AND ifnull(IsVA, 0) <> 0"),
               {args::text(a, 0).trimmed()});
}

// PATIENT_DATA..spAOPD_GetVARate account, RevenueID, ItemID, location: VARate, the veterans' rate
// of the item for the account; no row when the item has none. The location is accepted and not
// used (the rates do not differ by location).
void getVaRate(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT VARate FROM tbCoCompanyRates WHERE AccountNum = ?1 AND RevenueID = ?2 "
                              "AND ItemID = ?3 AND VARate IS NOT NULL"),
               {args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed()});
}

// Build_file..spBuild_ValidateLabAutoMarkUp exam: Automarkup ('Y' marked up automatically) of the
// laboratory exam; no row for an exam that is not in the laboratory's list.
void validateLabAutoMarkUp(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT ifnull(Automarkup, 'N') AS Automarkup FROM tbcoLabExam WHERE LabExamID = ?1"),
               {args::text(a, 0).trimmed()});
}

// STATION..Opd_List_AllCharges HospNum, IDNum, 'OPD': every billing and stock-card line of the
// visit, oldest first, by position: 1 RevenueID, 2 ItemID, 3 Description, 4 Quantity, 5 Amount (a
// credit line negative, so that the column sums to the visit's net charges), 6 RefNum,
// 7 PackageID, 8 TransDate, 9 stock location (medicines and supplies), 10 package marker ('P'),
// 11 DRCR, 12 UserID, 13 requesting doctor, 14 LineID (a stock line's sequence number),
// 15 PackageID, 16 RoomID. A cancelled item shows as its own line and the negative line that
// cancelled it. Only the 'OPD' listing exists; any other kind lists nothing.
void listAllCharges(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = args::text(a, 0).trimmed();
    const QString idNum = args::text(a, 1).trimmed();
    const QString kind = args::text(a, 2).trimmed().toUpper();
    ctx.select(QStringLiteral(
                   "SELECT RevenueID, ItemID, Description, Quantity, Amount, RefNum, PackageCode, TransDate, LocationID, "
                   "PackageMarker, DRCR, UserID, RequestDoctor, LineID, PackageID, RoomID FROM ("
                   "SELECT b.RevenueID, b.ItemID, b.Description, b.Quantity, "
                   "CASE WHEN upper(ifnull(b.DRCR, 'D')) = 'C' THEN -abs(b.Amount) ELSE b.Amount END AS Amount, "
                   "b.RefNum, ifnull(b.PackageID, '') AS PackageCode, b.TransDate, "
                   "ifnull((SELECT r.LocationID FROM tbCoRevenueCode r WHERE r.RevenueID = b.RevenueID "
                   "AND ifnull(r.SearchInventory, 0) <> 0), '') AS LocationID, "
                   "CASE WHEN ifnull(b.PackageID, '') <> '' THEN 'P' ELSE '' END AS PackageMarker, "
                   "ifnull(b.DRCR, 'D') AS DRCR, b.UserID, b.RequestDoctor, b.LineID, ifnull(b.PackageID, '') AS PackageID, "
                   "b.RoomID, 0 AS Src "
                   "FROM tbBillOPDailyOut b WHERE b.IDNum = ?1 AND (?2 = '' OR b.HospNum = ?2) AND ?3 = 'OPD' "
                   "UNION ALL SELECT s.RevenueID, s.ItemID, ifnull(m.ItemName, s.ItemID), s.Quantity, s.Amount, s.RefNum, "
                   "ifnull(s.PackageID, ''), s.TransDate, ifnull(s.LocationID, ''), "
                   "CASE WHEN ifnull(s.PackageID, '') <> '' THEN 'P' ELSE '' END, 'D', s.UserID, '', s.SequenceNumber, "
                   "ifnull(s.PackageID, ''), s.Remarks, 1 "
                   "FROM tbInvStockcard s LEFT JOIN tbInvMaster m ON m.ItemID = s.ItemID "
                   "WHERE s.IDNum = ?1 AND (?2 = '' OR s.HospNum = ?2) AND ?3 = 'OPD') "
                   "ORDER BY TransDate, Src, LineID"),
               {idNum, hospNum, kind});
}

} // namespace

void registerCharges(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("patient_data..spopd_get_ratef"), getRateF);
    registry.add(QStringLiteral("patient_data..spaopd_checkvaaccount"), checkVaAccount);
    registry.add(QStringLiteral("patient_data..spaopd_getvarate"), getVaRate);
    registry.add(QStringLiteral("build_file..spbuild_validatelabautomarkup"), validateLabAutoMarkUp);
    registry.add(QStringLiteral("station..opd_list_allcharges"), listAllCharges);
}

} // namespace server::procedures
