/*
 * Writes a charge slip and cancels single charged items. saveCharges first asks chargeSaveRefusal,
 * then, inside one transaction, draws the slip number and routes each complete line either to the
 * stock card or through LineWriter::service to its unit's procedures. It then adds discount
 * details, card points, one credit discount line, unused package items, remarks and the approval
 * number, audits the save and commits. firstInvalidLine re-prices lines through ItemLookup to find
 * prices that no longer match. cancelCharge repeats its refusal checks inside its own transaction
 * and reverses either the stock card or the charge row.
 */
#include "charges/ChargeSave.h"
#include "charges/Packages.h"

#include "core/Audit.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Transaction.h"

using db::Money;

namespace charges {

namespace {

// Amounts and quantities go to the procedures as text with two decimals.
QString money(Money m) { return m.toString(2); }

bool sameText(const QString &a, const char *b) { return a.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The imaging kinds of spRadio_SaveOutCharge.
QString radioType(const QString &revenueId)
{
    if (sameText(revenueId, "CT")) return QStringLiteral("1");
    if (sameText(revenueId, "XR")) return QStringLiteral("2");
    if (sameText(revenueId, "US")) return QStringLiteral("3");
    if (sameText(revenueId, "NU")) return QStringLiteral("7");
    // Other codes give an empty string, and service then falls through to its later branches.
    return {};
}

// n empty strings, used to fill positional parameters that are not set.
QVariantList blanks(int n) { return QVariantList(n, QString()); }

// Bundles what every write of one save needs; it holds references to the connection, the request
// and the slip reference, so it lives only within saveCharges.
struct LineWriter {
    db::Connection &c;
    const ChargeSaveRequest &r;
    const QString &refNum;
    // A copy of the session's employee code, also reused for card points and unused package items.
    const QString user;

    // The charging statement.
    void charge(const ChargeLine &l, Money amount, Money quantity, const QString &drcr, const QString &description) const
    {
        // Positional arguments in the procedure's order: the line's item, amount and quantity as
        // text, the DRCR passed in, the request's room, department and doctor, the slip reference
        // and the package id.
        c.callProcedure(QStringLiteral("STATION..sp_OPD_AppendCharging"),
                        {r.hospNum, r.idNum, l.itemId, money(amount), money(quantity), QString(), l.revenueId, QStringLiteral("X"),
                         user, description, QStringLiteral("O"), drcr, r.room, r.requestDept, r.doctorId, refNum, QString(),
                         l.packageId});
    }

    // Posts a stock-card row for the line at its location, with the discount rate sent as text.
    void stock(const ChargeLine &l, Money quantity, Money amount, Money discountRate) const
    {
        c.callProcedure(QStringLiteral("Inventory..sp_Inv_AppendStockCard"),
                        {r.hospNum, r.idNum, l.itemId, refNum, money(quantity), money(amount), user, l.locationId, l.revenueId,
                         l.packageId, money(discountRate), r.room});
    }

    // Picks the unit's procedures by the upper-cased revenue code. The unit procedures receive
    // quantity 1 when the line's quantity is zero or less. LB, PA, EY, HS and the general branch
    // also post a charging row through charge; WC and the imaging kinds of radioType post only to
    // their unit.
    void service(const ChargeLine &l, const PricedLine &p) const
    {
        const QString amount = money(p.gross);
        const QString quantity = money(l.quantity > Money() ? l.quantity : Money::fromInt(1));
        const QString dept = l.revenueId.trimmed().toUpper();
        if (dept == QLatin1String("LB")) {
            c.callProcedure(QStringLiteral("laboratory..lab_appendlabmaster"),
                            {r.hospNum, r.idNum, l.itemId, amount, user, QStringLiteral("O"), QStringLiteral("OPD"), QString(),
                             QStringLiteral("N"), refNum, quantity, QString(), QString(), QString(), QString(), l.specimenId, QString()});
            // The barcode is built and saved only when the hospital setting is on.
            if (core::hospitalSettings().IsAllowOPDShowLabSpecimen) {
                // The specimen's barcode: the section's prefix, the slip and the specimen.
                const QString section = l.markUp.labSection;
                const db::Recordset prefix = c.callProcedure(QStringLiteral("Laboratory..Lab_Barcode_GetPrefix"), {section});
                // With prefix "H", slip "C15V" and specimen "2" the barcode is "HC15V2"; an empty
                // prefix result leaves only the slip and the specimen.
                const QString barcode = (prefix.isEmpty() ? QString() : prefix.field(0).toString().trimmed()) + refNum + l.specimenId.trimmed();
                c.callProcedure(QStringLiteral("LABORATORY..Lab_Barcode_Update"), {barcode, refNum, l.specimenId, section});
                c.callProcedure(QStringLiteral("LABORATORY..Lab_Barcode_SaveMaster"),
                                {refNum, r.idNum, r.hospNum, barcode, l.itemId, l.specimenId, section});
            }
            charge(l, p.gross, l.quantity, QStringLiteral("D"), l.description);
        } else if (dept == QLatin1String("WC")) {
            QVariantList a = {r.idNum, l.itemId, quantity, amount, r.hospNum, r.doctorId, user, refNum, r.room};
            // Ten blanks fill the middle positions before the revenue code and the package id.
            a << blanks(10) << l.revenueId << l.packageId;
            c.callProcedure(QStringLiteral("RADIOLOGY..spOB_SaveOutCharge"), a);
        } else if (dept == QLatin1String("PA") || dept == QLatin1String("EY")) {
            // The unit's request number, drawn and advanced in one call inside this transaction.
            const bool pulmo = dept == QLatin1String("PA");
            // The number is the first field of the first row, and it is passed twice to the
            // add-request call.
            const QString number = c.callProcedure(pulmo ? QStringLiteral("CLINICAL_AREA..sp_pulmogetrequestnum")
                                                         : QStringLiteral("CLINICAL_AREA..sp_Endo_GetRequestNum"))
                                       .field(0)
                                       .toString();
            if (pulmo)
                c.callProcedure(QStringLiteral("CLINICAL_AREA..sp_PulmoAddRequest"),
                                {r.hospNum, r.idNum, number, l.itemId, amount, r.doctorId, QStringLiteral("O"), refNum, user, number,
                                 QString(), quantity, QStringLiteral("0"), l.revenueId, QString(), QString(), QString(), QString()});
            else
                c.callProcedure(QStringLiteral("CLINICAL_AREA..sp_Endo_AddRequest"),
                                {l.revenueId, r.hospNum, r.idNum, number, l.itemId, amount, r.doctorId, QStringLiteral("O"), refNum,
                                 user, number, QString(), amount, QStringLiteral("0"), l.revenueId});
            charge(l, p.gross, l.quantity, QStringLiteral("D"), l.description);
        } else if (const QString type = radioType(dept); !type.isEmpty()) {
            QVariantList a = {type, r.idNum, l.itemId, quantity, amount, r.hospNum, r.doctorId, user, refNum, r.room};
            a << blanks(10) << l.revenueId << blanks(17) << l.packageId;
            c.callProcedure(QStringLiteral("RADIOLOGY..spRadio_SaveOutCharge"), a);
        } else if (dept == QLatin1String("HS")) {
            c.callProcedure(QStringLiteral("Cardio..sp_HrtAddOPDRequest"),
                            {r.hospNum, r.idNum, l.itemId, amount, QString(), QStringLiteral("O"), refNum, user, quantity,
                             QStringLiteral("HS"), QStringLiteral("N")});
            charge(l, p.gross, l.quantity, QStringLiteral("D"), l.description);
        } else {
            // The general branch posts the charge first; MI and MM then also file a request with
            // their unit.
            charge(l, p.gross, l.quantity > Money() ? l.quantity : Money::fromInt(1), QStringLiteral("D"), l.description);
            if (dept == QLatin1String("MI")) {
                QVariantList a = {r.idNum, l.itemId, quantity, amount, r.hospNum, r.doctorId, user, refNum, r.room};
                // Seven zeros and one blank fill the positions before the revenue code.
                a << QVariantList(7, 0) << QString() << l.revenueId;
                c.callProcedure(QStringLiteral("Radiology..spMRI_SaveOutRequest"), a);
            } else if (dept == QLatin1String("MM")) {
                c.callProcedure(QStringLiteral("Radiology..spMammo_SaveRequest"),
                                {r.idNum, r.hospNum, refNum, l.itemId, amount, r.doctorId, QStringLiteral("O"), r.room, QString(), user});
            }
        }
    }
};

} // namespace

// Number 1234 gives "C1234V".
QString slipReference(qlonglong number) { return QStringLiteral("C%1V").arg(number); }

// Returns the first reason to refuse, or an empty string. Priced lines are matched to request
// lines by index. Only complete priced lines count, and any of them with an amount or gross of
// zero or less refuses at once. With no complete line at all, the blank-charge message is
// returned.
QString chargeSaveRefusal(db::Connection &connection, const ChargeSaveRequest &request)
{
    bool any = false;
    for (int i = 0; i < request.lines.size(); ++i) {
        const PricedLine p = request.priced.lines.value(i);
        if (!p.complete)
            continue;
        any = true;
        if (p.amount <= Money() || p.gross <= Money())
            return QStringLiteral("Can't Save Zero/Blank Amount...");
    }
    if (!any)
        return QStringLiteral("Can't Save a Blank Charge!! Enter a Charge first.....");
    // A line without a veterans' rate hands the message over to saveRefusal.
    if (const int va = firstLineWithoutVaRate(request.lines); va >= 0)
        return saveRefusal(request.lines, request.priced);
    const core::HospitalSettings &h = core::hospitalSettings();
    // For one configured client name the doctor check is skipped; otherwise the doctor must be
    // non-empty, not "0" and present in tbCoDoctor.
    if (!sameText(h.ClientName, "SOBRIX")) {
        const QString doctor = request.doctorId.trimmed();
        if (doctor.isEmpty() || doctor == QLatin1String("0")
            || connection.openRecordset(QStringLiteral("SELECT DoctorID FROM Build_File..tbCoDoctor WHERE DoctorID = ?"), {doctor}).isEmpty())
            return QStringLiteral("Please enter patient's requesting doctor");
    }
    // An approval number that is present but blank refuses the save; an absent one is not
    // required.
    if (request.approvalNum && request.approvalNum->trimmed().isEmpty())
        return QStringLiteral("Please enter Approval Number and click ok for verification.");
    return {};
}

// Returns the index of the first line whose item or price no longer holds, or -1. Lines posted
// from a package must be listed by it at the typed amount, or at quantity times base price.
// Incomplete lines, doctor fees, package headers, typed amounts and typed prices of variable items
// are not checked. Every other line is looked up again exactly and must come back with the same
// item and base price.
int firstInvalidLine(db::Connection &connection, const ChargeVisit &visit, const QList<ChargeLine> &lines)
{
    ItemLookup lookup(connection, visit);
    for (int i = 0; i < lines.size(); ++i) {
        const ChargeLine &l = lines.at(i);
        // A line posted from an out-patient package: the package lists it at its amount.
        if (l.isComplete() && !l.packageId.trimmed().isEmpty() && l.itemId.compare(l.packageId, Qt::CaseInsensitive) != 0) {
            if (!packageItemListed(connection, l.packageId, l.revenueId, l.itemId, l.quantity,
                                   l.typedAmount.value_or(lineAmount(l.quantity, l.basePrice))))
                return i;
            continue;
        }
        if (!l.isComplete() || l.isDoctorFee() || !l.packageId.trimmed().isEmpty() || l.typedAmount
            || (l.variablePrice && l.typedUnitPrice))
            continue;
        const std::optional<Department> department = findDepartment(connection, l.revenueId);
        if (!department)
            return i;
        const QList<ItemChoice> found = lookup.find(*department, l.itemId, true);
        bool same = false;
        for (const ItemChoice &choice : found)
            same = same || (choice.line.itemId.compare(l.itemId, Qt::CaseInsensitive) == 0 && choice.line.basePrice == l.basePrice);
        if (!same)
            return i;
    }
    return -1;
}

ChargeSaveResult saveCharges(db::Connection &connection, const ChargeSaveRequest &request)
{
    // Refusal is decided before the transaction opens, so a refused save writes nothing.
    if (const QString refused = chargeSaveRefusal(connection, request); !refused.isEmpty())
        throw ChargeRefused(refused, QStringLiteral("Post Charge"));

    db::Transaction transaction(connection);
    // The counter holds the next number to give.
    const qlonglong number = connection.drawNextNumber(QStringLiteral("Patient_Data..tbOPDChargeSlip"), QStringLiteral("ChargeSlip")) - 1;
    const QString refNum = slipReference(number);
    const LineWriter w{connection, request, refNum, core::session().EmployeeCode};

    ChargeSaveResult result;
    result.refNum = refNum;
    for (int i = 0; i < request.lines.size(); ++i) {
        const ChargeLine &l = request.lines.at(i);
        const PricedLine p = request.priced.lines.value(i);
        if (!p.complete)
            continue;
        // Stock items and any line with a location go to the stock card at the gross amount, with
        // the discount rate when a discount is applied; every other line goes through service.
        if (l.stockItem || !l.locationId.trimmed().isEmpty())
            w.stock(l, l.quantity, p.gross, request.discount.applied ? request.discount.ratePercent : Money());
        else
            w.service(l, p);
        // Discount details are saved per line only when the slip's discount is applied and the
        // line carries a positive discount.
        if (request.discount.applied && p.discount > Money())
            connection.callProcedure(QStringLiteral("Patient_Data..sp_AOPD_SaveSeniorDiscountDetails"),
                                     {request.idNum, refNum, l.revenueId, l.itemId, money(l.quantity), money(p.gross),
                                      money(p.unitPrice), money(p.discount), l.locationId});
        // Points need a card number, a patient-card item and an item id, and they are posted on
        // the net amount.
        if (!request.cardNumber.trimmed().isEmpty() && l.patientCard && !l.itemId.trimmed().isEmpty())
            connection.callProcedure(QStringLiteral("Billing..sp_AOPD_PostCardPoints"),
                                     {request.cardNumber.trimmed(), request.hospNum, request.idNum, refNum, l.revenueId, l.itemId,
                                      money(p.amount), w.user});
        // The result counts only complete lines and sums their net amounts.
        ++result.lines;
        result.total += p.amount;
    }
    // One credit line carries the slip's discount; the debit lines carry the gross amounts.
    if (request.discount.applied && request.priced.totals.discount > Money()) {
        // Only the revenue code is set on the credit line: the discount type, with quantity 1 and
        // the request's description, or the type code when that is empty.
        ChargeLine credit;
        credit.revenueId = request.discount.type;
        w.charge(credit, request.priced.totals.discount, Money::fromInt(1), QStringLiteral("C"),
                 request.discountDescription.isEmpty() ? request.discount.type : request.discountDescription);
    }
    // Unused package items are recorded under the same slip reference.
    for (const PackageComponent &u : request.unusedPackageItems)
        connection.callProcedure(QStringLiteral("STATION..sp_Save_PackageItems_Unused"),
                                 {request.idNum, u.packageId.trimmed(), u.revenueId.trimmed(), u.itemId.trimmed(), money(u.quantity),
                                  money(u.amount), u.locationId.trimmed(), w.user, refNum});
    connection.callProcedure(QStringLiteral("PATIENT_DATA..sp_AOPD_SaveChargeRemarks"), {request.idNum, refNum, request.remarks});
    // The approval number is written to the visit only when one was given; chargeSaveRefusal has
    // already refused a blank one.
    if (request.approvalNum)
        connection.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET HMOApprovalNum = ? WHERE IDNum = ?"),
                           {request.approvalNum->trimmed(), request.idNum});
    // Audited before the commit, inside the same transaction, with line count, total, discount and
    // card number.
    core::audit(connection, QStringLiteral("Charge saved"), QStringLiteral("Billing..tbBillOPDailyOut"), refNum, {},
                {{QStringLiteral("Lines"), result.lines}, {QStringLiteral("Total"), money(result.total)},
                 {QStringLiteral("Discount"), money(request.priced.totals.discount)},
                 {QStringLiteral("Card"), request.cardNumber.trimmed()}},
                {request.hospNum, request.idNum});
    transaction.commit();
    return result;
}

namespace {

// Three checks, in order. A negative row for the same key in either the billing or the stock-card
// table means the item is already cancelled. A result status of Y or W blocks the cancel. A
// remaining total of zero or less blocks it too. The key is doubled because both halves of the
// UNION bind the same four values.
QString cancelRefusalInside(db::Connection &c, const ChargedItem &item)
{
    const QVariantList key = {item.idNum, item.itemId, item.revenueId, item.refNum};
    if (!c.openRecordset(QStringLiteral("SELECT IDNum FROM Billing..tbBillOPDailyOut WHERE IDNum = ? AND ItemID = ? AND RevenueID = ? "
                                        "AND RefNum = ? AND Amount < 0 UNION ALL SELECT IDNum FROM Inventory..tbInvStockcard "
                                        "WHERE IDNum = ? AND ItemID = ? AND RevenueID = ? AND RefNum = ? AND Amount < 0"),
                         key + key)
             .isEmpty())
        return QStringLiteral("You have already Cancelled this item!");
    const db::Recordset status = c.callProcedure(QStringLiteral("Patient_data..spOPD_CheckIfWithResult"),
                                                 {item.idNum, item.refNum, item.revenueId, item.itemId});
    if (!status.isEmpty()) {
        const QString s = status.field(0).toString().trimmed().toUpper();
        if (s == QLatin1String("Y") || s == QLatin1String("W"))
            return QStringLiteral("You can't cancel exam with result.");
    }
    const db::Recordset left = c.callProcedure(QStringLiteral("STATION..sp_Clinora_Charges"),
                                               {item.idNum, item.itemId, item.refNum, item.revenueId});
    // No row from the total procedure lets the cancel pass.
    if (!left.isEmpty() && left.field(0).toMoney() <= Money())
        return QStringLiteral("Can't Cancel this Charges. The Total Amount is already Zero!");
    return {};
}

} // namespace

// Runs the same checks outside any transaction; cancelCharge repeats them inside its own.
QString cancelRefusal(db::Connection &connection, const ChargedItem &item) { return cancelRefusalInside(connection, item); }

// Any credit row with a positive amount on the slip means a discount was posted.
bool slipDiscounted(db::Connection &connection, const QString &refNum, const QString &idNum)
{
    // A cancellation is a negative row, never a discount.
    return !connection
                .openRecordset(QStringLiteral("SELECT TOP 1 LineID FROM Billing..tbBillOPDailyOut WHERE DRCR = 'C' AND Amount > 0 "
                                              "AND RefNum = ? AND IDNum = ?"),
                               {refNum.trimmed(), idNum.trimmed()})
                .isEmpty();
}

// The checks are repeated after the transaction opens, so the reads and the reversal run in the
// same transaction. Stock items are reversed on the stock card; other charges go through the
// charging update.
void cancelCharge(db::Connection &connection, const ChargedItem &item, const QString &room)
{
    db::Transaction transaction(connection);
    if (const QString refused = cancelRefusalInside(connection, item); !refused.isEmpty())
        throw ChargeRefused(refused, QStringLiteral("Message"));
    const QString user = core::session().EmployeeCode;
    const db::Recordset ar = connection.callProcedure(QStringLiteral("station..sp_OPD_ArCode"), {item.revenueId});
    // The AR code is the first field, or empty when the procedure returns no row.
    const QString cmcode = ar.isEmpty() ? QString() : ar.field(0).toString().trimmed();
    Money reversed;
    if (!item.locationId.trimmed().isEmpty()) {
        // What is left of the item on the stock card goes back.
        const db::Recordset left = connection.openRecordset(
            QStringLiteral("SELECT isnull(sum(Quantity), 0), isnull(sum(Amount), 0) FROM Inventory..tbInvStockcard "
                           "WHERE IDNum = ? AND ItemID = ? AND RevenueID = ? AND RefNum = ?"),
            {item.idNum, item.itemId, item.revenueId, item.refNum});
        // The sums net out earlier rows, so the reversal posts the negatives of what remains.
        // Issued 5 for 500 with 2 for 200 already returned leaves 3 and 300, posted as -3 and
        // -300.
        reversed = left.field(1).toMoney();
        connection.callProcedure(QStringLiteral("Inventory..sp_Inv_AppendStockCard"),
                                 {item.hospNum, item.idNum, item.itemId, item.refNum, money(-left.field(0).toMoney()), money(-reversed),
                                  user, item.locationId, item.revenueId, item.packageId, QStringLiteral("0"), room});
    } else {
        // When the slip carries a discount, it is recomputed for this item's amount before the
        // charge is reversed.
        if (slipDiscounted(connection, item.refNum, item.idNum))
            connection.callProcedure(QStringLiteral("Patient_data..opd_autorecompute_discount"), {item.refNum, item.idNum, money(item.amount)});
        const db::Recordset done = connection.callProcedure(QStringLiteral("STATION..Clinora_UpdateCharging"),
                                 {item.hospNum, item.idNum, item.itemId, money(item.amount), money(item.quantity), QString(),
                                  item.revenueId, user, QStringLiteral("O"), QStringLiteral("C"), room, item.refNum, cmcode,
                                  item.packageId});
        // A first field of 0 from the update is reported as already cancelled, which throws and
        // leaves the transaction uncommitted.
        if (!done.isEmpty() && done.field(0).toInt() == 0)
            throw ChargeRefused(QStringLiteral("You have already Cancelled this item!"), QStringLiteral("MESSAGE"));
        connection.callProcedure(QStringLiteral("Patient_Data..sp_AOPD_Insert_CancelCardTransaction"),
                                 {item.refNum, item.revenueId, item.itemId, user});
        // For a service charge, the whole item amount is what was reversed.
        reversed = item.amount;
    }
    // The audit key joins slip, revenue code and item with '/'.
    core::audit(connection, QStringLiteral("Charge cancelled"), QStringLiteral("Billing..tbBillOPDailyOut"),
                item.refNum + QLatin1Char('/') + item.revenueId + QLatin1Char('/') + item.itemId,
                {{QStringLiteral("Amount"), money(reversed)}}, {{QStringLiteral("Amount"), QStringLiteral("0.00")}},
                {item.hospNum, item.idNum});
    transaction.commit();
}

} // namespace charges
