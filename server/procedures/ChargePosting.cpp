// Posting charges: the billing lines of a charge slip, the requests it sends to the diagnostic
// departments, the stock card, the slip's discount details, remarks and unused package items,
// loyalty-card points, the cancellation of a charged item, and the lists of a visit's and a
// patient's charges.
//
// Every line is stamped with the server clock: the date a caller passes is accepted and not used.
// A call made inside the station's transaction runs in a savepoint of it, so a save's lines stand
// or fall together.

#include "server/Clock.h"
#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

QString stamp(ProcedureContext &ctx) { return toStorageText(ctx.now()); }

// A money or quantity argument as the decimal text it was sent as ("" reads as 0).
QString decimal(const QVariantList &a, int i)
{
    const QString t = args::text(a, i).trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    t.toDouble(&ok);
    if (!ok)
        ProcedureContext::raise(QStringLiteral("Argument %1 must be a number, not '%2'").arg(i + 1).arg(t));
    return t;
}

// The net of one item of a slip: its debits less its credits and reversals.
constexpr const char *kNetOfItem =
    "SELECT ifnull(sum(CASE WHEN upper(ifnull(DRCR, 'D')) = 'C' THEN -abs(Amount) ELSE Amount END), 0), "
    "ifnull(sum(CASE WHEN upper(ifnull(DRCR, 'D')) = 'C' THEN 0 ELSE Quantity END), 0) "
    "FROM tbBillOPDailyOut WHERE IDNum = ?1 AND RefNum = ?2 AND RevenueID = ?3 AND ItemID = ?4";

void insertBillingLine(ProcedureContext &ctx, const QVariantList &values)
{
    ctx.exec(QStringLiteral("INSERT INTO tbBillOPDailyOut (HospNum, IDNum, RefNum, RevenueID, ItemID, Description, Quantity, "
                            "Amount, DRCR, TransDate, UserID, RoomID, RequestDept, RequestDoctor, PackageID, CMCode) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"),
             values);
}

QString itemDescription(ProcedureContext &ctx, const QString &revenueId, const QString &itemId)
{
    return ctx.scalar(QStringLiteral("SELECT Description FROM tbBillExamListing WHERE RevenueID = ?1 AND ItemID = ?2"),
                      {revenueId, itemId})
        .toString();
}

struct DeptRequest {
    QString revenueId, type, hospNum, idNum, refNum, requestNum, itemId, quantity, amount, doctor, specimen, room,
        packageId, user;
};

void insertRequest(ProcedureContext &ctx, const DeptRequest &r)
{
    if (r.idNum.isEmpty() || r.refNum.isEmpty() || r.itemId.isEmpty())
        ProcedureContext::raise(QStringLiteral("A department request needs the admission number, the slip and the item"));
    ctx.exec(QStringLiteral("INSERT INTO tbOPDDeptRequest (RevenueID, RequestType, HospNum, IDNum, RefNum, RequestNum, ItemID, "
                            "Quantity, Amount, DoctorID, SpecimenID, RoomID, PackageID, UserID, TransDate, RequestStatus) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, '')"),
             {r.revenueId, r.type, r.hospNum, r.idNum, r.refNum, r.requestNum, r.itemId, r.quantity, r.amount, r.doctor,
              r.specimen, r.room, r.packageId, r.user, stamp(ctx)});
}

// STATION..sp_OPD_AppendCharging (18): HospNum, IDNum, ItemID, Amount, Quantity, date (not
// used), RevenueID, 'X', user, Description, 'O', DRCR 'D'/'C', room, requesting department,
// doctor, RefNum, '', package. A line needs the visit, the slip, a department and an amount
// above zero (a cancellation is Clinora_UpdateCharging's).
void appendCharging(ProcedureContext &ctx, const QVariantList &a)
{
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    const QString revenueId = requiredText(a, 6, QStringLiteral("department"));
    const QString refNum = requiredText(a, 15, QStringLiteral("charge slip"));
    const QString drcr = args::text(a, 11).trimmed().toUpper();
    if (drcr != QLatin1String("D") && drcr != QLatin1String("C"))
        ProcedureContext::raise(QStringLiteral("The line must be a debit (D) or a credit (C)"));
    const QString amount = decimal(a, 3);
    if (amount.toDouble() <= 0)
        ProcedureContext::raise(QStringLiteral("Can't Save Zero/Blank Amount..."));
    insertBillingLine(ctx, {args::text(a, 0).trimmed(), idNum, refNum, revenueId, args::text(a, 2).trimmed(),
                            args::text(a, 9).trimmed(), decimal(a, 4), amount, drcr, stamp(ctx), args::text(a, 8).trimmed(),
                            args::text(a, 12).trimmed(), args::text(a, 13).trimmed(), args::text(a, 14).trimmed(),
                            args::text(a, 17).trimmed(), QString()});
    ctx.setRowsAffected(1);
}

// STATION..Clinora_UpdateCharging (14, or 13 without the package): HospNum, IDNum, ItemID,
// amount, quantity, date (not used), RevenueID, user, 'O', 'C', room, RefNum, cmcode[, package].
// Cancels what is left of the item on the slip with one negative row and answers Cancelled 1; an
// item whose net is already 0 is left as it is and the answer is Cancelled 0, so that two cancels
// of one item reverse it once (the caller tells the clerk it was already cancelled).
void updateCharging(ProcedureContext &ctx, const QVariantList &a)
{
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    const QString itemId = args::text(a, 2).trimmed();
    const QString revenueId = requiredText(a, 6, QStringLiteral("department"));
    const QString refNum = requiredText(a, 11, QStringLiteral("charge slip"));
    const ResultSet net = ctx.query(QString::fromLatin1(kNetOfItem), {idNum, refNum, revenueId, itemId});
    const double left = net.rows.value(0).value(0).toDouble();
    auto answer = [&ctx](int cancelled) {
        ResultSet r;
        r.columns = {QStringLiteral("Cancelled")};
        r.rows.append(QVariantList{cancelled});
        ctx.addResult(r);
    };
    if (left <= 0.00005) {
        answer(0);
        ctx.setRowsAffected(0);
        return;
    }
    const QString description = ctx.scalar(QStringLiteral("SELECT Description FROM tbBillOPDailyOut WHERE IDNum = ?1 AND RefNum = ?2 "
                                                          "AND RevenueID = ?3 AND ItemID = ?4 ORDER BY LineID LIMIT 1"),
                                           {idNum, refNum, revenueId, itemId})
                                    .toString();
    insertBillingLine(ctx, {args::text(a, 0).trimmed(), idNum, refNum, revenueId, itemId, description,
                            -net.rows.value(0).value(1).toDouble(), -left, QStringLiteral("D"), stamp(ctx),
                            args::text(a, 7).trimmed(), args::text(a, 10).trimmed(), QString(), QString(),
                            args::text(a, 13).trimmed(), args::text(a, 12).trimmed()});
    answer(1);
    ctx.setRowsAffected(1);
}

// STATION..sp_Clinora_Charges IDNum, ItemID, RefNum, RevenueID: Amount, what is left of the
// item on the slip (billing and stock card).
void clinoraCharges(ProcedureContext &ctx, const QVariantList &a)
{
    const QVariantList key = {args::text(a, 0).trimmed(), args::text(a, 2).trimmed(), args::text(a, 3).trimmed(),
                              args::text(a, 1).trimmed()};
    ctx.select(QStringLiteral("SELECT (SELECT ifnull(sum(CASE WHEN upper(ifnull(DRCR, 'D')) = 'C' THEN -abs(Amount) ELSE Amount END), 0) "
                              "FROM tbBillOPDailyOut WHERE IDNum = ?1 AND RefNum = ?2 AND RevenueID = ?3 AND ItemID = ?4) + "
                              "(SELECT ifnull(sum(Amount), 0) FROM tbInvStockcard WHERE IDNum = ?1 AND RefNum = ?2 "
                              "AND RevenueID = ?3 AND ItemID = ?4) AS Amount"),
               key);
}

// station..sp_OPD_ArCode RevenueID: cmcode, the department's credit-memo code.
void arCode(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT CMCode AS cmcode FROM tbCoRevenueCode WHERE RevenueID = ?1"), {args::text(a, 0).trimmed()});
}

// Patient_data..opd_autorecompute_discount RefNum, IDNum, amount: when an item of a discounted
// slip is cancelled, gives back the discount that item had (a debit on the discount type), so
// that the slip's discount follows its remaining lines. The item's discount is the one recorded
// for a line of that gross amount; without details, the slip's discount rate of its gross.
void recomputeDiscount(ProcedureContext &ctx, const QVariantList &a)
{
    const QString refNum = requiredText(a, 0, QStringLiteral("charge slip"));
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    const QString amount = decimal(a, 2);
    const ResultSet credit = ctx.query(QStringLiteral("SELECT RevenueID, Description, HospNum, ifnull(sum(Amount), 0) FROM tbBillOPDailyOut "
                                                      "WHERE IDNum = ?1 AND RefNum = ?2 AND upper(DRCR) = 'C' AND Amount > 0 "
                                                      "GROUP BY RevenueID, Description, HospNum"),
                                       {idNum, refNum});
    if (credit.rows.isEmpty())
        return;
    QVariant give = ctx.scalar(QStringLiteral("SELECT DiscountAmount FROM tbOPDDiscountDetails WHERE IDNum = ?1 AND RefNum = ?2 "
                                              "AND Amount = ?3 ORDER BY LineID LIMIT 1"),
                               {idNum, refNum, amount});
    if (give.isNull()) {
        give = ctx.scalar(QStringLiteral("SELECT round(?3 * ?4 / nullif((SELECT sum(Amount) FROM tbBillOPDailyOut WHERE IDNum = ?1 "
                                         "AND RefNum = ?2 AND upper(ifnull(DRCR, 'D')) = 'D' AND Amount > 0 AND ItemID <> ''), 0), 2)"),
                          {idNum, refNum, amount, credit.rows.first().value(3)});
    }
    if (give.isNull() || give.toDouble() <= 0)
        return;
    const QVariantList &c = credit.rows.first();
    insertBillingLine(ctx, {c.value(2), idNum, refNum, c.value(0), QString(), c.value(1), 1, give, QStringLiteral("D"), stamp(ctx),
                            QString(), QString(), QString(), QString(), QString(), QString()});
}

// Patient_Data..SP_AOPD_CheckCompanyPatientCard IDNum: a row (CardNumber, Points, OddPoints)
// when the visit's patient holds an active loyalty card.
void checkPatientCard(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT m.CardNumber, ifnull(c.Points, 0) AS Points, ifnull(c.OddPoints, 0) AS OddPoints "
                              "FROM tbOutPatient o JOIN tbMaster m ON m.HospNum = o.HospNum "
                              "LEFT JOIN tbCardHeader c ON c.CardNumber = m.CardNumber "
                              "WHERE o.IDNum = ?1 AND ifnull(m.CardNumber, '') <> '' AND ifnull(c.Status, 'A') = 'A'"),
               {args::text(a, 0).trimmed()});
}

// Patient_Data..sp_AOPD_GetCardHolder card: the holder of the card (HospNum, PatientName) and
// the card's points; no row for a card nobody holds.
void cardHolder(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT m.HospNum, %1 AS PatientName, ifnull(c.Points, 0) AS Points, ifnull(c.OddPoints, 0) AS OddPoints "
                              "FROM tbMaster m LEFT JOIN tbCardHeader c ON c.CardNumber = m.CardNumber "
                              "WHERE m.CardNumber = ?1 AND ?1 <> '' LIMIT 1")
                   .arg(personNameSql(QStringLiteral("m.LastName"), QStringLiteral("m.FirstName"), QStringLiteral("m.MiddleName"))),
               {args::text(a, 0).trimmed()});
}

// Billing..sp_AOPD_PostCardPoints card, HospNum, IDNum, RefNum, RevenueID, ItemID, amount, user:
// the points the amount earns with the card's carried remainder, added to the card in one
// statement (points = whole part of (amount + remainder) / value, the remainder what is left of
// the rounded sum), and the movement. No points value (or 0) posts nothing.
void postCardPoints(ProcedureContext &ctx, const QVariantList &a)
{
    const QString card = requiredText(a, 0, QStringLiteral("card number"));
    const QString amount = decimal(a, 6);
    const qlonglong value = ctx.scalar(QStringLiteral("SELECT CAST(ifnull(max(PointsValue), 0) AS INTEGER) FROM tbCardSettings")).toLongLong();
    if (value <= 0)
        return;
    ctx.exec(QStringLiteral("INSERT INTO tbCardHeader (CardNumber, HospNum, Points, OddPoints, Status) "
                            "SELECT ?1, ?2, 0, 0, 'A' WHERE NOT EXISTS (SELECT 1 FROM tbCardHeader WHERE CardNumber = ?1)"),
             {card, args::text(a, 1).trimmed()});
    const ResultSet before = ctx.query(QStringLiteral("SELECT ifnull(OddPoints, 0) FROM tbCardHeader WHERE CardNumber = ?1"), {card});
    const QString sum = QStringLiteral("(?2 + ifnull(OddPoints, 0))");
    ctx.exec(QStringLiteral("UPDATE tbCardHeader SET Points = ifnull(Points, 0) + CAST(%1 / ?3 AS INTEGER), "
                            "OddPoints = CAST(round(%1) AS INTEGER) % ?3 WHERE CardNumber = ?1")
                 .arg(sum),
             {card, amount, value});
    const double total = amount.toDouble() + before.rows.value(0).value(0).toDouble();
    const qlonglong points = qlonglong(total / double(value));
    ctx.exec(QStringLiteral("INSERT INTO tbCardTransaction (CardNumber, HospNum, IDNum, RefNum, RevenueID, ItemID, Amount, Points, "
                            "OddPoints, UserID, TransDate, Status) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, OddPoints, ?9, ?10, 'A' "
                            "FROM tbCardHeader WHERE CardNumber = ?1"),
             {card, args::text(a, 1).trimmed(), args::text(a, 2).trimmed(), args::text(a, 3).trimmed(), args::text(a, 4).trimmed(),
              args::text(a, 5).trimmed(), amount, points, args::text(a, 7).trimmed(), stamp(ctx)});
}

// Patient_Data..sp_AOPD_Insert_CancelCardTransaction RefNum, RevenueID, ItemID, user: takes back
// the points the item earned on the slip (once: what is left of them).
void cancelCardTransaction(ProcedureContext &ctx, const QVariantList &a)
{
    const QVariantList key = {args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed()};
    const ResultSet earned = ctx.query(QStringLiteral("SELECT CardNumber, HospNum, IDNum, sum(Points) FROM tbCardTransaction "
                                                      "WHERE RefNum = ?1 AND RevenueID = ?2 AND ItemID = ?3 GROUP BY CardNumber, HospNum, IDNum"),
                                       key);
    for (const QVariantList &row : earned.rows) {
        const double points = row.value(3).toDouble();
        if (points <= 0)
            continue;
        ctx.exec(QStringLiteral("UPDATE tbCardHeader SET Points = ifnull(Points, 0) - ?2 WHERE CardNumber = ?1"), {row.value(0), points});
        ctx.exec(QStringLiteral("INSERT INTO tbCardTransaction (CardNumber, HospNum, IDNum, RefNum, RevenueID, ItemID, Amount, Points, "
                                "UserID, TransDate, Status) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, ?7, ?8, ?9, 'C')"),
                 {row.value(0), row.value(1), row.value(2), key.value(0), key.value(1), key.value(2), -points,
                  args::text(a, 3).trimmed(), stamp(ctx)});
    }
}

// PATIENT_DATA..sp_AOPD_SaveChargeRemarks IDNum, RefNum, remarks: the slip's remarks, as typed.
void saveChargeRemarks(ProcedureContext &ctx, const QVariantList &a)
{
    const QString idNum = requiredText(a, 0, QStringLiteral("admission number"));
    const QString refNum = requiredText(a, 1, QStringLiteral("charge slip"));
    ctx.exec(QStringLiteral("INSERT OR REPLACE INTO tbOPDChargeRemarks (IDNum, RefNum, Remarks, TransDate) VALUES (?1, ?2, ?3, ?4)"),
             {idNum, refNum, args::text(a, 2), stamp(ctx)});
}

// Patient_Data..sp_AOPD_SaveSeniorDiscountDetails IDNum, RefNum, RevenueID, ItemID, quantity,
// amount, unit price, discount amount, location.
void saveDiscountDetails(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.exec(QStringLiteral("INSERT INTO tbOPDDiscountDetails (IDNum, RefNum, RevenueID, ItemID, Quantity, Amount, UnitPrice, "
                            "DiscountAmount, LocationID, TransDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
             {requiredText(a, 0, QStringLiteral("admission number")), requiredText(a, 1, QStringLiteral("charge slip")),
              args::text(a, 2).trimmed(), args::text(a, 3).trimmed(), decimal(a, 4), decimal(a, 5), decimal(a, 6), decimal(a, 7),
              args::text(a, 8).trimmed(), stamp(ctx)});
}

// STATION..sp_Save_PackageItems_Unused IDNum, PackageID, RevenueID, ItemID, quantity, amount,
// location, user, RefNum.
void savePackageItemsUnused(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.exec(QStringLiteral("INSERT INTO tbOPDPackageItemsUnused (IDNum, PackageID, RevenueID, ItemID, Quantity, Amount, LocationID, "
                            "UserID, RefNum, TransDate) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"),
             {requiredText(a, 0, QStringLiteral("admission number")), args::text(a, 1).trimmed(), args::text(a, 2).trimmed(),
              args::text(a, 3).trimmed(), decimal(a, 4), decimal(a, 5), args::text(a, 6).trimmed(), args::text(a, 7).trimmed(),
              requiredText(a, 8, QStringLiteral("charge slip")), stamp(ctx)});
}

// Inventory..sp_Inv_AppendStockCard HospNum, IDNum, ItemID, RefNum, quantity, amount, user,
// location, RevenueID, package, discount rate, remarks: one stock-card line (a negative quantity
// and amount reverse an issue) and the location's stock on hand.
void appendStockCard(ProcedureContext &ctx, const QVariantList &a)
{
    const QString itemId = requiredText(a, 2, QStringLiteral("item"));
    const QString location = args::text(a, 7).trimmed();
    const QString quantity = decimal(a, 4);
    ctx.exec(QStringLiteral("INSERT INTO tbInvStockcard (HospNum, IDNum, ItemID, LocationID, RevenueID, RefNum, PackageID, Quantity, "
                            "UnitCost, Amount, DiscountRate, TransDate, UserID, TransType, Remarks) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, CASE WHEN ?8 <> 0 THEN round(?9 / ?8, 4) ELSE 0 END, ?9, ?10, ?11, ?12, "
                            "CASE WHEN ?8 < 0 THEN 'RET' ELSE 'ISS' END, ?13)"),
             {args::text(a, 0).trimmed(), requiredText(a, 1, QStringLiteral("admission number")), itemId, location,
              args::text(a, 8).trimmed(), requiredText(a, 3, QStringLiteral("charge slip")), args::text(a, 9).trimmed(), quantity,
              decimal(a, 5), decimal(a, 10), stamp(ctx), args::text(a, 6).trimmed(), args::text(a, 11)});
    ctx.exec(QStringLiteral("UPDATE tbinvent SET OnHand = ifnull(OnHand, 0) - ?3 WHERE ItemID = ?1 AND LocationID = ?2"),
             {itemId, location, quantity});
    ctx.setRowsAffected(1);
}

// laboratory..lab_appendlabmaster (17): HospNum, IDNum, ItemID, Amount, user, 'O', 'OPD', '',
// 'N', RefNum, Quantity, date (not used), '', '', '', SpecimenID, ''.
void labAppend(ProcedureContext &ctx, const QVariantList &a)
{
    insertRequest(ctx, {QStringLiteral("LB"), args::text(a, 5).trimmed(), args::text(a, 0).trimmed(), args::text(a, 1).trimmed(),
                        args::text(a, 9).trimmed(), QString(), args::text(a, 2).trimmed(), decimal(a, 10), decimal(a, 3), QString(),
                        args::text(a, 15).trimmed(), QString(), QString(), args::text(a, 4).trimmed()});
}

// Laboratory..Lab_Barcode_GetPrefix section: BarcodeID, the section's barcode prefix; no row
// for a section without one.
void labBarcodePrefix(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT BarcodeID FROM tbOPDLabBarcodePrefix WHERE LabSectionID = ?1"), {args::text(a, 0).trimmed()});
}

// LABORATORY..Lab_Barcode_Update barcode, RefNum, SpecimenID, section: the slip's laboratory
// requests of that specimen carry the barcode.
void labBarcodeUpdate(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.exec(QStringLiteral("UPDATE tbOPDDeptRequest SET Barcode = ?1 WHERE RefNum = ?2 AND RevenueID = 'LB' AND ifnull(SpecimenID, '') = ?3"),
             {args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed()});
}

// LABORATORY..Lab_Barcode_SaveMaster RefNum, IDNum, HospNum, barcode, ItemID, SpecimenID,
// section: the barcoded exam.
void labBarcodeSaveMaster(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.exec(QStringLiteral("INSERT INTO tbOPDLabBarcode (RefNum, IDNum, HospNum, Barcode, ItemID, SpecimenID, LabSectionID, TransDate) "
                            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
             {args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed(), args::text(a, 3).trimmed(),
              args::text(a, 4).trimmed(), args::text(a, 5).trimmed(), args::text(a, 6).trimmed(), stamp(ctx)});
}

// The imaging departments post their own billing line with their request.
void postImaging(ProcedureContext &ctx, const DeptRequest &r)
{
    insertRequest(ctx, r);
    if (r.amount.toDouble() <= 0)
        ProcedureContext::raise(QStringLiteral("Can't Save Zero/Blank Amount..."));
    insertBillingLine(ctx, {r.hospNum, r.idNum, r.refNum, r.revenueId, r.itemId, itemDescription(ctx, r.revenueId, r.itemId),
                            r.quantity, r.amount, QStringLiteral("D"), stamp(ctx), r.user, r.room, QStringLiteral("OPD"), r.doctor,
                            r.packageId, QString()});
}

// RADIOLOGY..spRadio_SaveOutCharge (39): type ('1' CT, '2' XR, '3' US, '7' NU), IDNum, ItemID,
// Quantity, Amount, HospNum, doctor, user, RefNum, room, 10 × '', RevenueID, 17 × '', package.
void radioSaveOutCharge(ProcedureContext &ctx, const QVariantList &a)
{
    postImaging(ctx, {args::text(a, 20).trimmed(), args::text(a, 0).trimmed(), args::text(a, 5).trimmed(), args::text(a, 1).trimmed(),
                      args::text(a, 8).trimmed(), QString(), args::text(a, 2).trimmed(), decimal(a, 3), decimal(a, 4),
                      args::text(a, 6).trimmed(), QString(), args::text(a, 9).trimmed(), args::text(a, 38).trimmed(),
                      args::text(a, 7).trimmed()});
}

// RADIOLOGY..spOB_SaveOutCharge (21): IDNum, ItemID, Quantity, Amount, HospNum, doctor, user,
// RefNum, room, 10 × '', RevenueID, package.
void obSaveOutCharge(ProcedureContext &ctx, const QVariantList &a)
{
    postImaging(ctx, {args::text(a, 19).trimmed(), QStringLiteral("WC"), args::text(a, 4).trimmed(), args::text(a, 0).trimmed(),
                      args::text(a, 7).trimmed(), QString(), args::text(a, 1).trimmed(), decimal(a, 2), decimal(a, 3),
                      args::text(a, 5).trimmed(), QString(), args::text(a, 8).trimmed(), args::text(a, 20).trimmed(),
                      args::text(a, 6).trimmed()});
}

// Radiology..spMRI_SaveOutRequest (18): IDNum, ItemID, Quantity, Amount, HospNum, doctor, user,
// RefNum, room, 7 × 0, '', RevenueID. The billing line is the charging statement's.
void mriSaveOutRequest(ProcedureContext &ctx, const QVariantList &a)
{
    insertRequest(ctx, {args::text(a, 17).trimmed(), QStringLiteral("MI"), args::text(a, 4).trimmed(), args::text(a, 0).trimmed(),
                        args::text(a, 7).trimmed(), QString(), args::text(a, 1).trimmed(), decimal(a, 2), decimal(a, 3),
                        args::text(a, 5).trimmed(), QString(), args::text(a, 8).trimmed(), QString(), args::text(a, 6).trimmed()});
}

// Radiology..spMammo_SaveRequest (10): IDNum, HospNum, RefNum, ItemID, Amount, doctor, 'O',
// room, '', user.
void mammoSaveRequest(ProcedureContext &ctx, const QVariantList &a)
{
    insertRequest(ctx, {QStringLiteral("MM"), QStringLiteral("MM"), args::text(a, 1).trimmed(), args::text(a, 0).trimmed(),
                        args::text(a, 2).trimmed(), QString(), args::text(a, 3).trimmed(), QStringLiteral("1"), decimal(a, 4),
                        args::text(a, 5).trimmed(), QString(), args::text(a, 7).trimmed(), QString(), args::text(a, 9).trimmed()});
}

// Cardio..sp_HrtAddOPDRequest (11): HospNum, IDNum, ItemID, Amount, '', 'O', RefNum, user,
// Quantity, 'HS', 'N'.
void heartAddRequest(ProcedureContext &ctx, const QVariantList &a)
{
    insertRequest(ctx, {QStringLiteral("HS"), args::text(a, 5).trimmed(), args::text(a, 0).trimmed(), args::text(a, 1).trimmed(),
                        args::text(a, 6).trimmed(), QString(), args::text(a, 2).trimmed(), decimal(a, 8), decimal(a, 3), QString(),
                        QString(), QString(), QString(), args::text(a, 7).trimmed()});
}

// CLINICAL_AREA..sp_PulmoAddRequest (18): HospNum, IDNum, request number, ItemID, Amount,
// doctor, 'O', RefNum, user, request number, '', Quantity, '0', RevenueID, '', '', '', ''.
void pulmoAddRequest(ProcedureContext &ctx, const QVariantList &a)
{
    insertRequest(ctx, {args::text(a, 13).trimmed(), args::text(a, 6).trimmed(), args::text(a, 0).trimmed(), args::text(a, 1).trimmed(),
                        args::text(a, 7).trimmed(), requiredText(a, 2, QStringLiteral("request number")), args::text(a, 3).trimmed(),
                        decimal(a, 11), decimal(a, 4), args::text(a, 5).trimmed(), QString(), QString(), QString(),
                        args::text(a, 8).trimmed()});
}

// CLINICAL_AREA..sp_Endo_AddRequest (15): RevenueID, HospNum, IDNum, request number, ItemID,
// Amount, doctor, 'O', RefNum, user, request number, '', Amount, '0', RevenueID.
void endoAddRequest(ProcedureContext &ctx, const QVariantList &a)
{
    insertRequest(ctx, {args::text(a, 0).trimmed(), args::text(a, 7).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed(),
                        args::text(a, 8).trimmed(), requiredText(a, 3, QStringLiteral("request number")), args::text(a, 4).trimmed(),
                        QStringLiteral("1"), decimal(a, 5), args::text(a, 6).trimmed(), QString(), QString(), QString(),
                        args::text(a, 9).trimmed()});
}

// The pulmonary and endoscopy counters, drawn in one statement each: the number given is the
// counter's value before the increment.
void drawCounter(ProcedureContext &ctx, const QString &table, const QString &column)
{
    ctx.exec(QStringLiteral("UPDATE %1 SET %2 = %2 + 1").arg(table, column));
    ctx.select(QStringLiteral("SELECT %2 - 1 AS RequestNum FROM %1").arg(table, column));
}

// Patient_data..spOPD_CheckIfWithResult IDNum, RefNum, RevenueID, ItemID: RequestStatus of the
// item's department request ('Y' or 'W' = with a result); no row when it sent none.
void checkIfWithResult(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT ifnull(RequestStatus, '') AS RequestStatus FROM tbOPDDeptRequest WHERE IDNum = ?1 AND RefNum = ?2 "
                              "AND RevenueID = ?3 AND ItemID = ?4 ORDER BY RequestStatus DESC LIMIT 1"),
               {args::text(a, 0).trimmed(), args::text(a, 1).trimmed(), args::text(a, 2).trimmed(), args::text(a, 3).trimmed()});
}

// PATIENT_DATA..sp_AOPD_ListPreviousCharges HospNum, station ('OPD'): the patient's charges
// posted from the out-patient station over all visits, newest slip first: 1 Dept., 2 Item,
// 3 description, 4 QTY, 5 Amount (a credit negative), 6 ChargeSlip #, 7 IDNum, 8 TransDate.
// Medicines and supplies come from the stock card.
void listPreviousCharges(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral(
                   "SELECT '' AS Blank, RevenueID AS Dept, ItemID AS Item, Description, Quantity AS QTY, Amount, RefNum AS ChargeSlip, "
                   "IDNum, TransDate FROM ("
                   "SELECT b.RevenueID, b.ItemID, b.Description, b.Quantity, "
                   "CASE WHEN upper(ifnull(b.DRCR, 'D')) = 'C' THEN -abs(b.Amount) ELSE b.Amount END AS Amount, b.RefNum, b.IDNum, "
                   "b.TransDate, b.LineID AS Seq, 0 AS Src FROM tbBillOPDailyOut b WHERE b.HospNum = ?1 AND b.RoomID = 'ER/OPD' "
                   "UNION ALL SELECT s.RevenueID, s.ItemID, ifnull(m.ItemName, s.ItemID), s.Quantity, s.Amount, s.RefNum, s.IDNum, "
                   "s.TransDate, s.SequenceNumber, 1 FROM tbInvStockcard s LEFT JOIN tbInvMaster m ON m.ItemID = s.ItemID "
                   "WHERE s.HospNum = ?1 AND s.Remarks = 'ER/OPD') "
                   "WHERE ?2 = 'OPD' ORDER BY TransDate DESC, RefNum, Src, Seq"),
               {hospNum, args::text(a, 1).trimmed().toUpper()});
}

} // namespace

void registerChargePosting(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("station..sp_opd_appendcharging"), appendCharging);
    registry.add(QStringLiteral("station..clinora_updatecharging"), updateCharging);
    registry.add(QStringLiteral("station..sp_clinora_charges"), clinoraCharges);
    registry.add(QStringLiteral("station..sp_opd_arcode"), arCode);
    registry.add(QStringLiteral("station..sp_save_packageitems_unused"), savePackageItemsUnused);
    registry.add(QStringLiteral("patient_data..opd_autorecompute_discount"), recomputeDiscount);
    registry.add(QStringLiteral("patient_data..sp_aopd_checkcompanypatientcard"), checkPatientCard);
    registry.add(QStringLiteral("patient_data..sp_aopd_getcardholder"), cardHolder);
    registry.add(QStringLiteral("patient_data..sp_aopd_insert_cancelcardtransaction"), cancelCardTransaction);
    registry.add(QStringLiteral("patient_data..sp_aopd_savechargeremarks"), saveChargeRemarks);
    registry.add(QStringLiteral("patient_data..sp_aopd_saveseniordiscountdetails"), saveDiscountDetails);
    registry.add(QStringLiteral("patient_data..spopd_checkifwithresult"), checkIfWithResult);
    registry.add(QStringLiteral("patient_data..sp_aopd_listpreviouscharges"), listPreviousCharges);
    registry.add(QStringLiteral("billing..sp_aopd_postcardpoints"), postCardPoints);
    registry.add(QStringLiteral("inventory..sp_inv_appendstockcard"), appendStockCard);
    registry.add(QStringLiteral("laboratory..lab_appendlabmaster"), labAppend);
    registry.add(QStringLiteral("laboratory..lab_barcode_getprefix"), labBarcodePrefix);
    registry.add(QStringLiteral("laboratory..lab_barcode_update"), labBarcodeUpdate);
    registry.add(QStringLiteral("laboratory..lab_barcode_savemaster"), labBarcodeSaveMaster);
    registry.add(QStringLiteral("radiology..spradio_saveoutcharge"), radioSaveOutCharge);
    registry.add(QStringLiteral("radiology..spob_saveoutcharge"), obSaveOutCharge);
    registry.add(QStringLiteral("radiology..spmri_saveoutrequest"), mriSaveOutRequest);
    registry.add(QStringLiteral("radiology..spmammo_saverequest"), mammoSaveRequest);
    registry.add(QStringLiteral("cardio..sp_hrtaddopdrequest"), heartAddRequest);
    registry.add(QStringLiteral("clinical_area..sp_pulmoaddrequest"), pulmoAddRequest);
    registry.add(QStringLiteral("clinical_area..sp_endo_addrequest"), endoAddRequest);
    registry.add(QStringLiteral("clinical_area..sp_pulmogetrequestnum"), [](ProcedureContext &ctx, const QVariantList &) {
        drawCounter(ctx, QStringLiteral("tbPulmoSlip"), QStringLiteral("RequestNum"));
    });
    registry.add(QStringLiteral("clinical_area..sp_endo_getrequestnum"), [](ProcedureContext &ctx, const QVariantList &) {
        drawCounter(ctx, QStringLiteral("tbEndoSlip"), QStringLiteral("requestnum"));
    });
}

} // namespace server::procedures
