/*
 * Turns typed department and item codes into cash assessment lines, checks and saves the
 * assessment, and then reads, reprints and revokes it. findDepartment starts a line with its
 * department, and lookUpItem or takeItem fill it. Both go through exactItem and fill, which price
 * the item at the cash rate and refuse duplicates and items without stock. saveRefusal runs the
 * checks that come before saveAssessment, which writes each priced line under one drawn number,
 * with an audit row, inside one transaction. Status rows come from one procedure in modes "3" and
 * "4"; prepareReprintRows and revokeAssessment build on them.
 */
#include "assessment/AssessmentStore.h"

#include "charges/ChargeItems.h"
#include "charges/Packages.h"
#include "clinical/DepartmentSearch.h"
#include "core/Audit.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/Transaction.h"
#include "shell/SharedProcedures.h"

#include <algorithm>

namespace assessment {

using db::Money;

namespace {

// Codes of the medicine and supply departments, built once. Their lines always search inventory,
// and their refusals use the medicine wording.
const QStringList &medicineDepartments()
{
    static const QStringList codes{QStringLiteral("DA"), QStringLiteral("RS"), QStringLiteral("DZ"), QStringLiteral("MN"),
                                   QStringLiteral("LC"), QStringLiteral("LM"), QStringLiteral("UR")};
    return codes;
}

// A doctor's fee is looked up under department "MD" instead of its own revenue id. Inventory is
// searched when the line asks for it or its department is a medicine department.
charges::Department departmentOf(const AssessmentLine &line)
{
    charges::Department d;
    d.code = line.isDoctorFee() ? QStringLiteral("MD") : line.revenueId;
    d.locationId = line.locationId;
    d.searchInventory = line.searchInventory || medicineDepartments().contains(line.revenueId);
    return d;
}

// Built on the first call and shared by every item lookup in this file.
const charges::ChargeVisit &cashVisit()
{
    // A cash patient is priced at the listing's own rate: no class, company or veterans' rates.
    static const charges::ChargeVisit visit = [] {
        charges::ChargeVisit v;
        v.rateClass = QStringLiteral("A");
        v.found = true;
        return v;
    }();
    return visit;
}

// Gives "(PF) DR. LAST, FIRST" for a doctor's fee line, or "" when the doctor is missing. Unlike
// doctorName it has no middle name and does not trim the id.
QString doctorFeeText(db::Connection &connection, const QString &doctorId)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT LastName, isnull(FirstName, '') AS FirstName FROM Build_File..tbCoDoctor WHERE DoctorID = ?"),
        {doctorId});
    if (rs.eof())
        return QString();
    return QStringLiteral("(PF) DR. ") + rs.field(0).toString().trimmed() + QStringLiteral(", ")
           + rs.field(1).toString().trimmed();
}

// A candidate as an assessment line of the same department (not priced by the visit yet).
AssessmentLine candidateLine(const AssessmentLine &line, const charges::ItemChoice &choice)
{
    // The line is copied so its department fields (revenueId, locationId, markUp, directAmount)
    // carry over. Only the item's code, text, base price and flags are replaced, and a doctor's
    // fee is never variable-price.
    AssessmentLine c = line;
    c.itemId = choice.code;
    c.description = choice.description;
    c.price = choice.line.basePrice;
    c.stockItem = choice.line.stockItem;
    c.variablePrice = choice.line.variablePrice && !line.isDoctorFee();
    return c;
}

// Both department and code are compared case-insensitively, so "lab"/"cbc" matches "LAB"/"CBC".
bool sameItem(const AssessmentLine &a, const AssessmentLine &b)
{
    return a.revenueId.compare(b.revenueId, Qt::CaseInsensitive) == 0 && a.itemId.compare(b.itemId, Qt::CaseInsensitive) == 0;
}

// The first matching case decides the message: medicine department, then stock item, then exam.
QString duplicateMessage(const AssessmentLine &line)
{
    if (medicineDepartments().contains(line.revenueId))
        return QStringLiteral("Can't charge the same Medicine/Supply !");
    if (line.stockItem)
        return QStringLiteral("Supply already selected.");
    return QStringLiteral("Exam already selected.");
}

// The exact item of the line's department, priced as the assessment prices it.
std::optional<AssessmentLine> exactItem(db::Connection &connection, const EntrySwitches &switches,
                                        const AssessmentLine &line, const QString &code)
{
    // An exact search that keeps at most one choice.
    charges::ItemLookup lookup(connection, cashVisit());
    const QList<charges::ItemChoice> found = lookup.find(departmentOf(line), code, true, 1);
    if (found.isEmpty())
        return std::nullopt;
    const charges::ItemChoice &choice = found.first();
    AssessmentLine out = candidateLine(line, choice);
    // The choice's markup is taken, but its revenueId is forced to the line's department.
    out.markUp = choice.line.markUp;
    out.markUp.revenueId = line.revenueId;
    // A doctor's fee gets the doctor's text and zero price and quantity, and it skips the RateG
    // and laboratory reads.
    if (line.isDoctorFee()) {
        out.description = doctorFeeText(connection, out.itemId);
        out.price = Money();
        out.quantity = Money();
        return out;
    }
    // RateG replaces the base price only for non-stock items with the switch on. Without a listing
    // row the base price stays.
    if (switches.rateG && !out.stockItem) {
        db::Recordset rs = connection.openRecordset(
            QStringLiteral("SELECT isnull(RateG, 0) AS RateG FROM Billing..tbBillExamListing WHERE RevenueID = ? AND ItemID = ?"),
            {line.revenueId, out.itemId});
        if (!rs.eof())
            out.price = rs.field(0).toMoney();
    }
    // With no laboratory row, specialLab is false. A lab section already on the markup is kept,
    // not overwritten.
    if (out.isLaboratory()) {
        db::Recordset rs = connection.openRecordset(
            QStringLiteral("SELECT isnull(isSpecial, 0) AS isSpecial, isnull(LabSectionID, '') AS LabSectionID "
                           "FROM Build_file..tbcoLabExam WHERE LabExamID = ?"),
            {out.itemId});
        out.specialLab = !rs.eof() && rs.field(0).toBool();
        if (!rs.eof() && out.markUp.labSection.isEmpty())
            out.markUp.labSection = rs.field(1).toString().trimmed();
    }
    return out;
}

// Refuses a duplicate before any stock read. Returns "" on success, after the line has taken the
// item.
QString fill(db::Connection &connection, const EntrySwitches &switches, AssessmentLine &line,
             const AssessmentLine &item, const QList<AssessmentLine> &others)
{
    for (const AssessmentLine &o : others)
        if (sameItem(o, item))
            return duplicateMessage(item);
    // Only with the switch on, any stock item with zero or negative stock is refused. The location
    // is the department's stock location when it searches inventory, otherwise the item's own
    // locationId.
    if (item.stockItem && switches.allowZeroOnHand) {
        const Money onHand = charges::stockOnHand(connection, item.itemId, departmentOf(item).searchInventory
                                                                               ? charges::stockLocation(departmentOf(item))
                                                                               : item.locationId);
        if (onHand <= Money())
            return item.description + QStringLiteral(" has ") + onHand.toDisplay(0)
                   + QStringLiteral(" stock left. The system can't process the specified item.");
    }
    // The clerk's quantity is kept because the item carries the candidate's quantity (zero for a
    // doctor's fee).
    const Money quantity = line.quantity;
    line = item;
    line.quantity = quantity;
    return QString();
}

} // namespace

// When the code is unknown or has no revenueId, the answer gives only how many departments a
// search would list, and the line is left untouched. A null line just tests the code.
DepartmentAnswer findDepartment(db::Connection &connection, const QString &code, AssessmentLine *line)
{
    DepartmentAnswer answer;
    clinical::RevenueCode rc;
    if (!clinical::findRevenueCode(connection, code.trimmed(), &rc) || rc.revenueId.isEmpty()) {
        answer.searchCount = clinical::countDepartments(connection, code.trimmed());
        return answer;
    }
    answer.found = true;
    // A fresh line, so item fields left from an earlier department are cleared.
    AssessmentLine l;
    l.revenueId = rc.revenueId.toUpper();
    l.description = rc.revenue;
    l.withItems = rc.withItems;
    l.searchInventory = rc.searchInventory;
    l.locationId = rc.locationId;
    l.markUp.revenueId = l.revenueId;
    l.directAmount = isDirectAmountDepartment(l.revenueId, l.withItems, l.searchInventory);
    if (line)
        *line = l;
    return answer;
}

ItemAnswer lookUpItem(db::Connection &connection, const EntrySwitches &switches, AssessmentLine &line,
                      const QString &text, const QList<AssessmentLine> &others)
{
    ItemAnswer answer;
    // Picks the refusal text from the line's department before anything is read.
    const QString notFound = medicineDepartments().contains(line.revenueId) ? QStringLiteral("Code Not Exists!")
                                                                             : QStringLiteral("Invalid Code");
    const QString code = text.trimmed();
    // Empty text skips the exact search and goes straight to the prefix search with "".
    if (!code.isEmpty()) {
        if (const auto item = exactItem(connection, switches, line, code)) {
            answer.message = fill(connection, switches, line, *item, others);
            answer.filled = answer.message.isEmpty();
            return answer;
        }
    }
    // One more try: the items whose code or description begins with the text (all for none).
    charges::ItemLookup lookup(connection, cashVisit());
    // The prefix search stops at 200 choices.
    const QList<charges::ItemChoice> found = lookup.find(departmentOf(line), code, false, 200);
    if (found.isEmpty()) {
        answer.message = notFound;
        return answer;
    }
    // A single choice goes through takeItem, which prices it again. Its message becomes the
    // answer's, with no candidates.
    if (found.size() == 1)
        return {takeItem(connection, switches, line, candidateLine(line, found.first()), others), {}, false};
    // With several choices the line is left unchanged and the message stays empty.
    for (const charges::ItemChoice &c : found)
        answer.candidates << candidateLine(line, c);
    return answer;
}

QString takeItem(db::Connection &connection, const EntrySwitches &switches, AssessmentLine &line,
                 const AssessmentLine &candidate, const QList<AssessmentLine> &others)
{
    // The chosen code is searched exactly again, so the line gets RateG, markup and laboratory
    // data, not the candidate's base price.
    const auto item = exactItem(connection, switches, line, candidate.itemId);
    if (!item)
        return medicineDepartments().contains(line.revenueId) ? QStringLiteral("Code Not Exists!")
                                                              : QStringLiteral("Invalid Code");
    return fill(connection, switches, line, *item, others);
}

QString stockRefusal(db::Connection &connection, const EntrySwitches &switches, const AssessmentLine &line,
                     Money quantity)
{
    // Returns "" when the switch is off, the line is not a stock item, or it has no item yet.
    if (!switches.allowZeroOnHand || !line.stockItem || line.itemId.isEmpty())
        return QString();
    const charges::Department d = departmentOf(line);
    // This always uses the department's stock location, unlike fill, which can use the item's
    // locationId.
    const Money onHand = charges::stockOnHand(connection, line.itemId, charges::stockLocation(d));
    // Equal is enough: with 5 on hand, a quantity of 5 passes and 6 is refused.
    if (quantity <= onHand)
        return QString();
    return QStringLiteral("There is no enough stock left for ") + line.description + QStringLiteral(". Remaining stock is ")
           + onHand.toDisplay(0) + QStringLiteral(". The system can't process the specified item.");
}

// The final trim drops the trailing space when the middle name is empty: "DR. LAST, FIRST "
// becomes "DR. LAST, FIRST".
QString doctorName(db::Connection &connection, const QString &doctorId)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT LastName, isnull(FirstName, '') AS FirstName, isnull(MiddleName, '') AS MiddleName "
                       "FROM Build_File..tbCoDoctor WHERE DoctorID = ?"),
        {doctorId.trimmed()});
    if (rs.eof())
        return QString();
    return (QStringLiteral("DR. ") + rs.field(0).toString().trimmed() + QStringLiteral(", ")
            + rs.field(1).toString().trimmed() + QLatin1Char(' ') + rs.field(2).toString().trimmed())
        .trimmed();
}

bool statOnOpening(db::Connection &connection, const QString &clientName, const QString &klnStart,
                   const QString &klnEnd)
{
    // The server's clock decides, not the workstation's.
    const QDateTime now = shell::ServerNow(connection);
    db::Recordset holidays = connection.openRecordset(
        QStringLiteral("SELECT HolidayDate FROM Build_File..tbcoHolidays WHERE isFixed = 1"));
    // Fixed holidays match on month and day only, in any year. Rows whose date is not valid are
    // skipped.
    for (; !holidays.eof(); holidays.moveNext()) {
        const QDate d = holidays.field(0).toDateTime().date();
        if (d.isValid() && d.month() == now.date().month() && d.day() == now.date().day())
            return true;
    }
    const QString client = clientName.trimmed().toUpper();
    const int day = now.date().dayOfWeek();
    // VRT returns here, so a Saturday is not stat for VRT.
    if (client == QLatin1String("VRT"))
        return day == Qt::Sunday;
    // For a client other than VRT and KLN, only the weekend counts; its weekdays end below as
    // false.
    if (day == Qt::Saturday || (day == Qt::Sunday && client != QLatin1String("KLN")))
        return true;
    // KLN reaches the time window on weekdays and Sundays. If either bound is blank, the answer is
    // false.
    if (client != QLatin1String("KLN") || klnStart.trimmed().isEmpty() || klnEnd.trimmed().isEmpty())
        return false;
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    // Fixed-width "HH:mm:ss" strings compare in time order, and the window wraps midnight. With
    // start "17:00:00" and end "08:00:00", 07:59 and 18:00 are stat, 12:00 is not.
    return time < klnEnd.trimmed() || time >= klnStart.trimmed();
}

Refusal blankFieldRefusal(const QList<AssessmentLine> &lines)
{
    // Lines without a description are skipped, and the first offending line's index is returned
    // with no title and no warning.
    for (int i = 0; i < lines.size(); ++i) {
        const AssessmentLine &l = lines.at(i);
        if (l.description.trimmed().isEmpty())
            continue;
        // A direct-amount line needs only its department, and any other line also needs an item
        // code.
        if (l.revenueId.trimmed().isEmpty() || (!l.directAmount && l.itemId.trimmed().isEmpty()))
            return {QStringLiteral("Please fill in the blank fields!"), QString(), false, i};
    }
    return {};
}

bool validateAssessmentItem(db::Connection &connection, const EntrySwitches &switches, const AssessmentLine &line)
{
    // The order matters: a direct amount passes first, then a doctor's fee needs only a valid
    // doctor code.
    if (line.directAmount)
        return true;
    if (line.isDoctorFee())
        return shell::IsDoctorCode(connection, line.itemId);
    const auto item = exactItem(connection, switches, line, line.itemId);
    if (!item)
        return false;
    // The price is compared with a fresh exact lookup that includes RateG. A variable-price item
    // only has to be found.
    return line.variablePrice || item->price == line.price;
}

bool validateAssessmentPackageItem(db::Connection &connection, const AssessmentLine &line, const QString &packageId)
{
    // The package's amount is for the item's whole quantity.
    const Money quantity = line.quantity.isZero() ? Money::fromInt(1) : line.quantity;
    // A package line with a typed amount is checked at that amount; any other line at quantity ×
    // price.
    const Money amount = line.fromPackage && line.typedAmount ? *line.typedAmount : charges::lineAmount(quantity, line.price);
    return charges::packageItemListed(connection, packageId, line.revenueId, line.itemId, quantity, amount);
}

namespace {

// The package a line belongs to: with lines posted from a package, only those; otherwise the
// header's package applies to every line.
QString packageOf(const AssessmentHeader &header, const QList<AssessmentLine> &lines, const AssessmentLine &line)
{
    // With header package "P1", line A from the package and line B not, A gets "P1" and B "". With
    // no package lines, every line gets "P1".
    const bool posted = std::any_of(lines.begin(), lines.end(), [](const AssessmentLine &l) { return l.fromPackage; });
    return !posted || line.fromPackage ? header.packageId.trimmed() : QString();
}

} // namespace

Refusal saveRefusal(db::Connection &connection, const EntrySwitches &switches, bool validateItems,
                    const AssessmentHeader &header, const QList<AssessmentLine> &lines,
                    const QList<PricedAssessmentLine> &priced)
{
    const QString title = QStringLiteral("Assessment");
    const QString name = header.patientName.trimmed();
    // A name that is only "," is refused like an empty one.
    if (name.isEmpty() || name == QLatin1String(","))
        return {QStringLiteral("Please enter the patient's lastname."), title, true, -1};
    const QString doctor = header.doctorId.trimmed();
    // Doctor "0" passes without a lookup, and any other id must be a known doctor code.
    if (doctor != QLatin1String("0") && (doctor.isEmpty() || !shell::IsDoctorCode(connection, doctor)))
        return {QStringLiteral("Please enter patient's requesting doctor"), title, true, -1};
    bool any = false;
    for (const AssessmentLine &l : lines)
        any = any || l.isPriced();
    if (!any)
        return {QStringLiteral("Can't Save a Blank Assessment!! Enter a Assessment first....."), QString(), true, 0};
    for (int i = 0; i < lines.size(); ++i) {
        const AssessmentLine &l = lines.at(i);
        if (!l.isEntered())
            continue;
        // Only with validateItems, a priced line in a package is checked against the package, and
        // any other line against the price lists.
        if (validateItems && l.isPriced()) {
            const QString package = packageOf(header, lines, l);
            const bool ok = package.isEmpty() ? validateAssessmentItem(connection, switches, l)
                                              : validateAssessmentPackageItem(connection, l, package);
            if (!ok)
                return {QStringLiteral("Please enter correct Department or item code!"), QString(), false, i};
        }
        // The priced list is indexed like the lines. A missing entry or an amount of zero or less
        // is refused.
        if (l.isPriced() && (i >= priced.size() || priced.at(i).amount <= Money()))
            return {QStringLiteral("Please enter the quantity for the exam ") + l.description + QStringLiteral("."), title,
                    true, i};
    }
    return {};
}

QString saveAssessment(db::Connection &connection, const AssessmentHeader &header, const QList<AssessmentLine> &lines,
                       const QList<PricedAssessmentLine> &priced)
{
    // The number, every line and the audit row share this transaction, and the commit comes last.
    db::Transaction transaction(connection);
    // The counter holds the next number to give.
    const qlonglong next = connection.drawNextNumber(QStringLiteral("BILLING..tbAssessmentNum"), QStringLiteral("AssessmentNum"));
    // A drawn value of 1001 gives "OP1000".
    const QString number = QStringLiteral("OP") + QString::number(next - 1);
    QVariantList written;
    Money total;
    for (int i = 0; i < lines.size(); ++i) {
        const AssessmentLine &l = lines.at(i);
        if (!l.isPriced())
            continue;
        // A priced line without a priced entry is written with a default PricedAssessmentLine.
        const PricedAssessmentLine p = i < priced.size() ? priced.at(i) : PricedAssessmentLine();
        // A direct amount without an item code is saved with its department as the code.
        const QString code = l.directAmount && l.itemId.isEmpty() ? l.revenueId : l.itemId;
        // The discount is written only when the header's discount is ticked. The audit total sums
        // each amount minus its discount.
        const Money discount = header.discount ? p.discount : Money();
        connection.callProcedure(
            QStringLiteral("Patient_Data..spPatient_data_AssessmentNew"),
            {number, header.patientName.trimmed(), code, l.revenueId, l.quantity.toString(2), p.amount.toString(2),
             header.revenueId, header.employeeCode, header.idNum, header.hospNum, header.doctorId.trimmed(),
             header.doctorName.trimmed(), l.specimenId, packageOf(header, lines, l), header.discount ? header.discountType : QString(),
             discount.toString(2)});
        // The audit keeps one "REVENUE ITEM AMOUNT" text per written line.
        written << QStringLiteral("%1 %2 %3").arg(l.revenueId, code, p.amount.toString(2));
        total += p.amount - discount;
    }
    QVariantMap after{{QStringLiteral("AssessNum"), number},
                      {QStringLiteral("Lines"), written},
                      {QStringLiteral("PatientName"), header.patientName.trimmed()},
                      {QStringLiteral("Total"), total.toString(2)}};
    // The audit row is written inside the transaction, so it commits with the lines.
    core::audit(connection, QStringLiteral("Assessment saved"), QStringLiteral("Billing..tbcashassessment"), number, {},
                after, {header.hospNum, header.idNum});
    transaction.commit();
    return number;
}

SlipChoice chooseSlip(const QString &number, const QString &idNum, bool discountSwitch, bool discountRight,
                      const QString &company, const QString &address, const QString &employeeCode)
{
    SlipChoice c;
    c.title = QStringLiteral("Clinora Cost Center Slip ") + number;
    // The assessment slip needs both the switch and the right. The reprint path sets no values,
    // and the title is always set.
    c.assessmentSlip = discountSwitch && discountRight;
    if (c.assessmentSlip) {
        c.report = QStringLiteral("\\Reports\\AssessmentSlipNew.RPT");
        c.values = {number, idNum, c.title, company, address, employeeCode};
    } else {
        c.report = QStringLiteral("\\Reports\\ChargeSlipNew_Reprint.RPT");
    }
    return c;
}

namespace {

// Column order is fixed, and rows with fewer than 11 columns are dropped.
QList<StatusRow> statusRows(const db::Recordset &rs)
{
    // Straight from the rows: a list of a visit is read often and whole.
    QList<StatusRow> out;
    const QList<QVariantList> &rows = rs.rows();
    out.reserve(rows.size());
    for (const QVariantList &v : rows) {
        if (v.size() < 11)
            continue;
        StatusRow r;
        r.lineId = v.at(0).toLongLong();
        r.patientName = v.at(1).toString().trimmed();
        r.hospNum = v.at(2).toString().trimmed();
        r.description = v.at(3).toString().trimmed();
        r.assessNum = v.at(4).toString().trimmed();
        r.amount = Money::fromVariant(v.at(5));
        r.status = v.at(6).toString().trimmed();
        r.orNumber = v.at(7).toString().trimmed();
        r.revenueId = v.at(8).toString().trimmed();
        r.itemId = v.at(9).toString().trimmed();
        r.idNum = v.at(10).toString().trimmed();
        out << r;
    }
    return out;
}

} // namespace

int prepareReprintRows(db::Connection &connection, const QString &number, const QString &employeeCode)
{
    db::Transaction transaction(connection);
    // The user's earlier rows are cleared in the same transaction as the new ones.
    connection.execute(QStringLiteral("DELETE REPORTS..tbChargeSlip WHERE UserID = ?"), {employeeCode});
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT RevenueID, ItemID, isnull(Quantity, 0) AS Quantity, isnull(Amount, 0) AS Amount "
                       "FROM Billing..tbcashassessment WHERE AssessNum = ? AND isnull(RecordStatus, '') <> 'R' ORDER BY LineID"),
        {number});
    // Descriptions come from the mode "4" search on the number. When several rows match, the last
    // one wins, and without a match the particular stays "".
    QList<StatusRow> described = searchStatus(connection, number, QString(), QString());
    int n = 0;
    for (int i = 0; !rs.eof(); rs.moveNext(), ++i) {
        const QString revenueId = rs.field(0).toString().trimmed();
        const QString itemId = rs.field(1).toString().trimmed();
        const Money quantity = rs.field(2).toMoney();
        const Money amount = rs.field(3).toMoney();
        QString particular;
        for (const StatusRow &r : described)
            if (r.assessNum == number && r.revenueId == revenueId && r.itemId == itemId)
                particular = r.description;
        // The unit price the amount was made of (the amount itself for a fee or a direct amount).
        Money price = amount;
        if (!quantity.isZero())
            price = Money::fromUnits(qint64((__int128(amount.units()) * Money::Scale) / quantity.units()));
        connection.callProcedure(QStringLiteral("Hemodialysis..spKidney_GlobalDumpChargeSlip"),
                                 {revenueId + itemId, particular, quantity.toString(2), price.toString(2),
                                  amount.toString(2), employeeCode});
        // Counts each row written, which is the return value.
        ++n;
    }
    transaction.commit();
    return n;
}

QList<StatusRow> statusOfVisit(db::Connection &connection, const QString &idNum)
{
    // Mode "3" takes only the visit's id.
    return statusRows(connection.callProcedure(QStringLiteral("Patient_Data..spOPD_AssessmentStatus"),
                                               {QStringLiteral("3"), idNum.trimmed()}));
}

QList<StatusRow> searchStatus(db::Connection &connection, const QString &reference, const QString &idNum,
                              const QString &description)
{
    // Mode "4" takes the reference, the visit and the description, all trimmed.
    return statusRows(connection.callProcedure(QStringLiteral("Patient_Data..spOPD_AssessmentStatus"),
                                               {QStringLiteral("4"), reference.trimmed(), idNum.trimmed(),
                                                description.trimmed()}));
}

QString revokeAssessment(db::Connection &connection, const StatusRow &row, const QString &employeeCode)
{
    const QString refused = QStringLiteral("Can not proceed,either assessment is already revoked or assessment already paid.");
    db::Transaction transaction(connection);
    // The procedure's first field is read as the count of rows it revoked.
    db::Recordset rs = connection.callProcedure(QStringLiteral("BILLING..spAssess_Revoke"),
                                                {QString::number(row.lineId), row.assessNum, row.revenueId,
                                                 employeeCode.trimmed()});
    // Nothing revoked: paid or revoked meanwhile (the guard is in the statement itself).
    if (rs.eof() || rs.field(0).toInt() <= 0)
        return refused;
    // The audit row is written only after a revoke that changed something, and it records PENDING
    // to REVOKED.
    core::audit(connection, QStringLiteral("Assessment revoked"), QStringLiteral("Billing..tbcashassessment"), row.assessNum,
                {{QStringLiteral("Status"), QStringLiteral("PENDING")}}, {{QStringLiteral("Status"), QStringLiteral("REVOKED")}},
                {row.hospNum, row.idNum});
    transaction.commit();
    return QString();
}

} // namespace assessment
