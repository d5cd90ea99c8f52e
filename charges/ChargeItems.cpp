/*
 * Reads what the charge grid needs from the database: the visit's rate sources, departments, items
 * with their prices, stock on hand, charges already entered, discount types, package stock
 * components and doctor fees. It also checks what the clerk types. ChargeVisit::load runs first
 * and decides which rate sources apply. ItemLookup keeps a reference to that visit, so the visit
 * must outlive the lookup; its find method picks a branch by department, and only exact look-ups
 * run the full priceService chain. Typed numbers pass through plainNumber before readQuantity or
 * readPrice narrow them further.
 */
#include "charges/ChargeItems.h"

#include "components/LookupComponent.h"
#include "db/Connection.h"
#include "db/Recordset.h"

namespace charges {

using db::Money;

// Fills a visit from tbOutPatient by IDNum; with no row it returns found=false and the default
// class "A". An empty hospNum argument is taken from the row. The three account checks need a
// non-empty account number, and each check counts as true when its procedure returns any row at
// all, whatever the values.
ChargeVisit ChargeVisit::load(db::Connection &connection, const QString &hospNum, const QString &idNum,
                              const RateSwitches &switches)
{
    ChargeVisit v;
    v.hospNum = hospNum.trimmed();
    v.idNum = idNum.trimmed();
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT HospNum, isnull(AccountNum, '') AS AccountNum, isnull(Veldana, 0) AS Veldana "
                       "FROM Patient_Data..tbOutPatient WHERE IDNum = ?"),
        {v.idNum});
    if (rs.eof())
        return v;
    v.found = true;
    if (v.hospNum.isEmpty())
        v.hospNum = rs.field(QStringLiteral("HospNum")).toString().trimmed();
    v.accountNum = rs.field(QStringLiteral("AccountNum")).toString().trimmed();
    // Veldana pricing needs both the hospital switch and the patient's flag; a null column reads
    // as 0 through isnull.
    v.veldana = switches.isAllowVeldana && rs.field(QStringLiteral("Veldana")).toBool();
    if (v.accountNum.isEmpty())
        return v;
    // Any row makes the visit an HMO account: "SA" with the socialized switch on, "H" with it off;
    // without a row rateClass stays "A".
    if (!connection.callProcedure(QStringLiteral("Patient_Data..SP_AOPD_CheckCompanyAccount"), {v.accountNum}).eof())
        v.rateClass = switches.isAllowSocializeHMORate ? QStringLiteral("SA") : QStringLiteral("H");
    // The specialised-company check runs only with its switch on, while the veterans' check below
    // runs for every visit with an account.
    if (switches.isAllowSpecializedCompanyRate)
        v.specializedCompany =
            !connection.callProcedure(QStringLiteral("Build_File..spBuild_CanAddItems"), {v.accountNum}).eof();
    v.veteran = !connection.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_CheckVAAccount"), {v.accountNum}).eof();
    return v;
}

// The code is trimmed and must be one to three characters, otherwise nullopt is returned without a
// query. The procedure is called in mode "1" and only the first row is read. Its code is
// upper-cased, so the fixed comparisons in this file ("PH", "CS", "MD", "LB", "AU") see upper
// case.
std::optional<Department> findDepartment(db::Connection &connection, const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty() || c.size() > 3)
        return std::nullopt;
    db::Recordset rs = connection.callProcedure(QStringLiteral("STATION..sp_AOPD_SearchRevenue"), {QStringLiteral("1"), c});
    if (rs.eof())
        return std::nullopt;
    Department d;
    d.code = rs.field(QStringLiteral("RevenueID")).toString().trimmed().toUpper();
    d.name = rs.field(QStringLiteral("Revenue")).toString().trimmed();
    d.locationId = rs.field(QStringLiteral("LocationID")).toString().trimmed();
    d.searchInventory = rs.field(QStringLiteral("SearchInventory")).toBool();
    return d;
}

// The SearchInventory flag or the code PH or CS is enough, so PH and CS are stock departments even
// with the flag off.
bool isStockDepartment(const Department &department)
{
    return department.searchInventory || department.code == QLatin1String("PH") || department.code == QLatin1String("CS");
}

// A LocationID read from the revenue row wins; otherwise CS falls back to "21" and every other
// code to "20", so a PH row with an empty location gives "20".
QString stockLocation(const Department &department)
{
    if (!department.locationId.isEmpty())
        return department.locationId;
    return department.code == QLatin1String("CS") ? QStringLiteral("21") : QStringLiteral("20");
}

// Each applicable step overwrites basePrice, so the last source that applies wins: a visit with
// both the Veldana and the veteran flag ends at the veterans' rate. The record column is chosen
// from rateClass through rateMember. Veldana replaces the price outright, even with 0 when no row
// comes back.
void ItemLookup::priceService(ChargeLine &line, const components::Record &record)
{
    // 1. the rate of the visit's class
    line.basePrice = Money::fromVariant(record.value(rateMember(visit_.rateClass)));
    // 2. the Veldana rate
    if (visit_.veldana) {
        db::Recordset rs = connection_.callProcedure(QStringLiteral("Patient_data..spOPD_Get_RateF"),
                                                     {line.revenueId, line.itemId});
        line.basePrice = rs.eof() ? Money() : rs.field(QStringLiteral("rateF")).toMoney();
    }
    // 3. the rate agreed with a specialised company, when there is one
    if (visit_.specializedCompany) {
        db::Recordset rs = connection_.callProcedure(QStringLiteral("Build_File..spBuild_GetItemRate"),
                                                     {visit_.accountNum, line.revenueId, line.itemId});
        const Money rate = rs.eof() ? Money() : rs.field(QStringLiteral("RateA")).toMoney();
        // A zero or missing agreed rate keeps the earlier price; for example a class rate of 500
        // and an agreed rate of 0 leave 500.
        if (!rate.isZero())
            line.basePrice = rate;
    }
    // 4. what decides the mark-up of a laboratory exam
    line.markUp.revenueId = line.revenueId;
    // Only laboratory lines get the section and the auto-mark-up flag; other departments carry
    // just revenueId in markUp.
    if (line.revenueId == QLatin1String("LB")) {
        line.markUp.labSection = record.text(QStringLiteral("LabSectionID"));
        db::Recordset rs = connection_.callProcedure(QStringLiteral("Build_file..spBuild_ValidateLabAutoMarkUp"),
                                                     {line.itemId});
        // The flag is true only when the trimmed Automarkup value equals "Y" in any case; no row
        // gives false.
        line.markUp.labAutoMarkUp =
            !rs.eof() && rs.field(QStringLiteral("Automarkup")).toString().trimmed().compare(QLatin1String("Y"), Qt::CaseInsensitive) == 0;
    }
    // 5. the veterans' rate: an item without one is priced 0 and the save refuses it
    if (visit_.veteran) {
        db::Recordset rs = connection_.callProcedure(QStringLiteral("PATIENT_DATA..spAOPD_GetVARate"),
                                                     {visit_.accountNum, line.revenueId, line.itemId, QString()});
        // A row with a null VARate counts the same as no row: the price becomes 0 and
        // vaWithoutRate is set.
        const bool has = !rs.eof() && !rs.field(QStringLiteral("VARate")).isNull();
        line.basePrice = has ? rs.field(QStringLiteral("VARate")).toMoney() : Money();
        line.vaWithoutRate = !has;
    }
}

// Three branches, tried in this order: MD searches the doctor listing, a stock department queries
// the inventory master, and any other department goes through its exam listings. limit caps the
// rows of each query; exact asks for the typed code itself.
QList<ItemChoice> ItemLookup::find(const Department &department, const QString &text, bool exact, int limit)
{
    QList<ItemChoice> out;
    const QString code = text.trimmed();
    if (department.code == QLatin1String("MD")) {
        const QList<components::Record> rows = components::searchListing(connection_, components::listings::Doctor, code, limit);
        for (const components::Record &r : rows) {
            const QString id = r.text(QStringLiteral("ResultCode"));
            // The doctor listing may return other matches, so an exact look-up drops each row
            // whose ResultCode differs from the code, ignoring case.
            if (exact && id.compare(code, Qt::CaseInsensitive) != 0)
                continue;
            ItemChoice c;
            c.code = id;
            c.description = QStringLiteral("DR. ") + r.text(QStringLiteral("FirstName")) + QLatin1Char(' ')
                            + r.text(QStringLiteral("LastName"));
            c.line.revenueId = department.code;
            c.line.itemId = id;
            c.line.description = c.description;
            // Doctor lines are given no price here; variablePrice lets the clerk type one.
            c.line.variablePrice = true;
            c.line.markUp.revenueId = department.code;
            out << c;
        }
        return out;
    }
    if (isStockDepartment(department)) {
        const QString location = stockLocation(department);
        QString sql = QStringLiteral("SELECT top %1 m.ItemID, m.ItemName, isnull(m.SellingPriceOut, 0) AS SellingPriceOut, "
                                     "isnull(m.SellingPriceIn, 0) AS SellingPriceIn "
                                     "FROM Inventory..tbInvMaster m WHERE isnull(m.Status, 'A') = 'A' AND m.RevenueID = ? ")
                          .arg(exact ? 1 : qMax(1, limit));
        QVariantList params{department.code};
        if (exact) {
            sql += QStringLiteral("AND m.ItemID = ?");
            params << code;
        } else {
            QString like;
            // Wraps the LIKE wildcards %, _ and [ in brackets so they match literally, and the
            // trailing % makes a prefix match; "A_1" becomes "A[_]1%".
            for (const QChar ch : code)
                like += (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('['))
                            ? QLatin1Char('[') + QString(ch) + QLatin1Char(']')
                            : QString(ch);
            like += QLatin1Char('%');
            sql += QStringLiteral("AND (m.ItemID LIKE ? OR m.ItemName LIKE ? OR m.GenericName LIKE ?) ORDER BY m.ItemName, m.ItemID");
            // The same pattern is bound three times, for the item code, the item name and the
            // generic name.
            params << like << like << like;
        }
        db::Recordset rs = connection_.openRecordset(sql, params);
        for (; !rs.eof(); rs.moveNext()) {
            ItemChoice c;
            c.code = rs.field(0).toString().trimmed();
            c.description = rs.field(1).toString().trimmed();
            c.line.revenueId = department.code;
            c.line.itemId = c.code;
            c.line.description = c.description;
            c.line.locationId = location;
            c.line.stockItem = true;
            // SellingPriceOut becomes the line's base price; SellingPriceIn is kept beside the
            // line in the choice.
            c.line.basePrice = rs.field(2).toMoney();
            c.sellingPriceIn = rs.field(3).toMoney();
            c.line.markUp.revenueId = department.code;
            out << c;
        }
        return out;
    }
    // The department's other-revenue items first (AU has none), then its exam listing.
    QList<int> listingsToTry;
    const int own = components::examListingOf(department.code);
    if (department.code != QLatin1String("AU"))
        listingsToTry << components::listings::OtherRevenue;
    // The department's own listing is added only when it differs from other revenue, so no listing
    // is searched twice.
    if (own != components::listings::OtherRevenue)
        listingsToTry << own;
    for (const int listing : listingsToTry) {
        const QList<components::Record> rows =
            components::searchExamListing(connection_, listing, code, department.code, exact, limit);
        for (const components::Record &r : rows) {
            ItemChoice c;
            c.code = r.text(QStringLiteral("ResultCode"));
            c.description = r.text(QStringLiteral("Description"));
            c.line.revenueId = department.code;
            c.line.itemId = c.code;
            c.line.description = c.description;
            // Only FixRate "N" opens the price for typing; any other value keeps it fixed.
            c.line.variablePrice = r.text(QStringLiteral("FixRate")) == QLatin1String("N");
            c.line.patientCard = r.value(QStringLiteral("IsPatientCard")).toBool();
            // Exact look-ups get the full pricing chain with its procedure calls; a pick list
            // shows only the class rate, so it costs no procedure call per row.
            if (exact)
                priceService(c.line, r);
            else
                c.line.basePrice = Money::fromVariant(r.value(rateMember(visit_.rateClass)));   // shown in the pick list
            out << c;
        }
        // An exact hit in other revenue ends the search before the exam listing; with no hit the
        // next listing is tried.
        if (exact && !out.isEmpty())
            break;
    }
    return out;
}

Money stockOnHand(db::Connection &connection, const QString &itemId, const QString &locationId)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT isnull(OnHand, 0) AS OnHand FROM Inventory..tbinvent WHERE ItemID = ? AND LocationID = ?"),
        {itemId.trimmed(), locationId.trimmed()});
    // No stock row, or a null OnHand through isnull, gives zero.
    return rs.eof() ? Money() : rs.field(0).toMoney();
}

QList<EnteredCharge> enteredCharges(db::Connection &connection, const QString &hospNum, const QString &idNum)
{
    QList<EnteredCharge> out;
    // The keys are trimmed and sent with "OPD"; columns are read by position, 0 to 6 and then 8.
    db::Recordset rs = connection.callProcedure(QStringLiteral("STATION..Opd_List_AllCharges"),
                                                {hospNum.trimmed(), idNum.trimmed(), QStringLiteral("OPD")});
    for (; !rs.eof(); rs.moveNext()) {
        EnteredCharge c;
        c.revenueId = rs.field(0).toString().trimmed();
        c.itemId = rs.field(1).toString().trimmed();
        c.description = rs.field(2).toString().trimmed();
        c.quantity = rs.field(3).toMoney();
        c.amount = rs.field(4).toMoney();
        c.refNum = rs.field(5).toString().trimmed();
        c.packageId = rs.field(6).toString().trimmed();
        c.locationId = rs.field(8).toString().trimmed();
        out << c;
    }
    return out;
}

namespace {

// A plain decimal number: digits with at most one point, at most two decimals, no sign, no
// separators.
std::optional<Money> plainNumber(const QString &text, QString *message)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *message = QStringLiteral("Please enter a number.");
        return std::nullopt;
    }
    // The 15-character cap is checked before the scan, so overlong input is refused even when it
    // is all digits.
    if (t.size() > 15) {
        *message = QStringLiteral("The number is too long.");
        return std::nullopt;
    }
    int points = 0, decimals = 0, digits = 0;
    for (const QChar c : t) {
        if (c == QLatin1Char('.')) {
            ++points;
        } else if (c.isDigit() && c.unicode() < 128) {
            ++digits;
            if (points)
                ++decimals;
        } else if (c == QLatin1Char('-')) {
            *message = QStringLiteral("The number must not be negative.");
            return std::nullopt;
        } else {
            *message = QStringLiteral("\"%1\" is not a number.").arg(t.left(40));
            return std::nullopt;
        }
    }
    // Input such as "." or "1.2.3" fails here: either it has no digit or it has more than one
    // point.
    if (points > 1 || digits == 0) {
        *message = QStringLiteral("\"%1\" is not a number.").arg(t.left(40));
        return std::nullopt;
    }
    // "1.234" has three decimals and is refused; "1." has none and passes.
    if (decimals > 2) {
        *message = QStringLiteral("At most two decimals are allowed.");
        return std::nullopt;
    }
    const std::optional<Money> m = Money::parse(t);
    // The upper bound 99999999 is checked after parsing, and a parse failure gets the same
    // message.
    if (!m || *m > Money::fromInt(99999999))
        *message = QStringLiteral("The number is too large.");
    if (!m || *m > Money::fromInt(99999999))
        return std::nullopt;
    return m;
}

} // namespace

// Narrows plainNumber: a negative message becomes the zero message, zero is refused, and anything
// above 99999 is refused. "0.00" passes plainNumber but fails here, and "100000" fails the upper
// bound. value stays empty whenever message is set.
Reading readQuantity(const QString &text)
{
    Reading r;
    const std::optional<Money> m = plainNumber(text, &r.message);
    if (!m) {
        if (r.message.contains(QLatin1String("negative")))
            r.message = QStringLiteral("Quantity should be greater than Zero!");
        return r;
    }
    if (*m <= Money()) {
        r.message = QStringLiteral("Quantity should be greater than Zero!");
        return r;
    }
    if (*m > Money::fromInt(99999)) {
        r.message = QStringLiteral("The quantity is too large.");
        return r;
    }
    r.value = m;
    return r;
}

// Zero is accepted; value and message come straight from plainNumber.
Reading readPrice(const QString &text)
{
    Reading r;
    r.value = plainNumber(text, &r.message);
    return r;
}

// An empty result means acceptable. Only the length, whitespace, both quote characters and control
// characters are checked; other punctuation is accepted.
QString checkCode(const QString &text, int maxLength)
{
    const QString t = text.trimmed();
    if (t.size() > maxLength)
        return QStringLiteral("The code may have at most %1 characters.").arg(maxLength);
    for (const QChar c : t)
        if (c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('"') || c.category() == QChar::Other_Control)
            return QStringLiteral("The code may hold letters and digits only.");
    return QString();
}

// Same length guard as findDepartment. Any active revenue code matches here, not only the credit
// discount-group codes that discountTypes lists.
std::optional<DiscountType> findDiscountType(db::Connection &connection, const QString &code)
{
    const QString c = code.trimmed();
    if (c.isEmpty() || c.size() > 3)
        return std::nullopt;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT RevenueID, ItemName FROM Build_File..tbcoRevenueCode WHERE RevenueID = ? AND RecordStatus = 'A'"),
        {c});
    if (rs.eof())
        return std::nullopt;
    return DiscountType{rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed()};
}

// Discount types are the active codes with DRCR 'C' and LGRP 'D', ordered by name, with leading
// spaces trimmed from the description.
QList<DiscountType> discountTypes(db::Connection &connection)
{
    QList<DiscountType> out;
    db::Recordset rs = connection.openRecordset(QStringLiteral(
        "SELECT RevenueID, ltrim(ItemName) AS ItemDesc FROM Build_File..tbCoRevenueCode "
        "WHERE DRCR = 'C' AND LGRP = 'D' AND RecordStatus = 'A' ORDER BY ItemName"));
    for (; !rs.eof(); rs.moveNext())
        out << DiscountType{rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed()};
    return out;
}

} // namespace charges

namespace charges {

// Mode "0" with an empty code lists the departments; this result uses the columns Code and
// Department, and locationId and searchInventory stay at their defaults.
QList<Department> activeDepartments(db::Connection &connection)
{
    QList<Department> out;
    db::Recordset rs = connection.callProcedure(QStringLiteral("STATION..sp_AOPD_SearchRevenue"), {QStringLiteral("0"), QString()});
    for (; !rs.eof(); rs.moveNext()) {
        Department d;
        d.code = rs.field(QStringLiteral("Code")).toString().trimmed();
        d.name = rs.field(QStringLiteral("Department")).toString().trimmed();
        out << d;
    }
    return out;
}

} // namespace charges

namespace charges {

// The join tests only the revenue code, so when revenueId is not a package department no row joins
// and the list is empty. Components without a stock location are left out.
QList<PackageComponent> packageStockComponents(db::Connection &connection, const QString &revenueId,
                                               const QString &packageId)
{
    QList<PackageComponent> out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT c.RevenueID, isnull(c.SummaryCode, '') AS SummaryCode, c.ItemID, c.Quantity, "
                       "isnull(c.Amount, 0) AS Amount, c.LocationID, c.PackageID FROM Build_File..tbCoPackageItems c "
                       "INNER JOIN Build_File..tbCoRevenueCode r ON r.RevenueID = ? AND isnull(r.Ispackage, 0) = 1 "
                       "WHERE c.PackageID = ? AND isnull(c.LocationID, '') <> '' ORDER BY c.RevenueID, c.ItemID"),
        {revenueId.trimmed(), packageId.trimmed()});
    for (; !rs.eof(); rs.moveNext()) {
        PackageComponent p;
        p.revenueId = rs.field(0).toString().trimmed();
        p.summaryCode = rs.field(1).toString().trimmed();
        p.itemId = rs.field(2).toString().trimmed();
        p.quantity = rs.field(3).toMoney();
        p.amount = rs.field(4).toMoney();
        p.locationId = rs.field(5).toString().trimmed();
        p.packageId = rs.field(6).toString().trimmed();
        out << p;
    }
    return out;
}

} // namespace charges

namespace charges {

// Only rows with Status 1 are read, ordered by description.
QList<DoctorFee> doctorFees(db::Connection &connection, const QString &doctorId)
{
    QList<DoctorFee> out;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT Description, Amount FROM Build_File..tbCoDoctorBill WHERE DoctorID = ? AND Status = 1 "
                       "ORDER BY Description"),
        {doctorId.trimmed()});
    for (; !rs.eof(); rs.moveNext())
        out << DoctorFee{rs.field(0).toString().trimmed(), rs.field(1).toMoney()};
    return out;
}

} // namespace charges
