/*
 * Loads out-patient packages and their items from stored procedures, splits the clerk's selection
 * into used and unused items with an optional on-hand stock check, and fills in laboratory
 * specimen and section. Used items then become charge lines whose amount is fixed by the package,
 * and unused items become PackageComponent records for the save. The used list that acceptPackage
 * returns is the one completeLaboratoryItems edits in place and postIntoChargeGrid posts.
 * packageItemListed lets the save confirm that a posted line still matches a row of its package.
 */
#include "charges/Packages.h"

#include "db/Connection.h"
#include "db/Recordset.h"

using db::Money;

namespace charges {

Money PackageItem::unitAmount() const
{
    if (quantity <= Money())
        return amount;
    // amount × Scale / quantity in ten-thousandths, rounded half away from zero.
    const __int128 num = static_cast<__int128>(amount.units()) * Money::Scale;
    const __int128 den = quantity.units();
    __int128 q = num / den;
    const __int128 r = num % den;
    // The remainder is doubled and compared with the divisor, so an exact half rounds away from
    // zero; for 100.00 over quantity 3 the quotient is 333333 ten-thousandths with a remainder
    // under half, giving 33.3333.
    if ((r < 0 ? -r : r) * 2 >= den)
        q += (num < 0) ? -1 : 1;
    return Money::fromUnits(static_cast<qint64>(q));
}

QList<AdmPackage> listPackages(db::Connection &connection)
{
    QList<AdmPackage> out;
    // Columns are read by position as code, description and gross.
    for (db::Recordset rs = connection.callProcedure(QStringLiteral("STATION..sp_Get_AdmPackages"), {10}); !rs.eof(); rs.moveNext())
        out.append({rs.field(0).toString().trimmed(), rs.field(1).toString().trimmed(), rs.field(2).toMoney()});
    return out;
}

QList<PackageItem> packageItems(db::Connection &connection, const QString &packageId)
{
    QList<PackageItem> out;
    db::Recordset rs = connection.callProcedure(QStringLiteral("STATION..sp_Get_ADMPackage_Items"), {packageId.trimmed()});
    for (; !rs.eof(); rs.moveNext()) {
        PackageItem i;
        // Column 0 is not read; columns 1 to 10 map to the item's fields by position.
        i.code = rs.field(1).toString().trimmed();
        i.revenueId = rs.field(2).toString().trimmed();
        i.description = rs.field(3).toString().trimmed();
        i.quantity = rs.field(4).toMoney();
        i.amount = rs.field(5).toMoney();
        i.locationId = rs.field(6).toString().trimmed();
        // Any status other than "2", a blank one included, counts as used.
        i.used = rs.field(7).toString().trimmed() != QLatin1String("2");
        i.specimenId = rs.field(8).toString().trimmed();
        i.labSection = rs.field(9).toString().trimmed();
        i.packageId = rs.field(10).toString().trimmed();
        out.append(i);
    }
    return out;
}

PackageChoice acceptPackage(db::Connection &connection, const QString &packageId, const QList<PackageItem> &items,
                            bool allowZeroOnHand)
{
    PackageChoice choice;
    for (const PackageItem &i : items)
        (i.used ? choice.used : choice.unused).append(i);
    // With nothing used, the unused list is cleared too, so a refusal carries no package state
    // into the save.
    if (choice.used.isEmpty()) {
        choice.refusal = QStringLiteral("Please select Package Items!");
        choice.title = QStringLiteral("Message");
        choice.unused.clear();
        return choice;
    }
    if (allowZeroOnHand) {
        for (const PackageItem &i : std::as_const(choice.used)) {
            if (!i.stockItem())
                continue;
            // Each used stock item is checked alone at its own location; two items of one code at
            // one location are not summed.
            db::Recordset rs = connection.openRecordset(
                QStringLiteral("SELECT isnull(OnHand, 0) FROM INVENTORY..tbinvent WHERE ItemID = ? AND LocationID = ?"),
                {i.code, i.locationId});
            // A missing inventory row counts as zero on hand, so such an item is refused whenever
            // its quantity is above zero.
            const Money onHand = rs.eof() ? Money() : rs.field(0).toMoney();
            if (onHand < i.quantity) {
                // The stock refusal is a fresh choice with no used or unused items and no package
                // id.
                PackageChoice refused;
                refused.refusal = QStringLiteral("%1 has %2 stock/s left. The system can't process the specified item.")
                                      .arg(i.description, onHand.toString(0));
                refused.title = QStringLiteral("Message");
                return refused;
            }
        }
    }
    choice.packageId = packageId.trimmed();
    return choice;
}

void completeLaboratoryItems(db::Connection &connection, QList<PackageItem> &used,
                             const std::function<QString(const QString &examId)> &chooseSpecimen)
{
    for (PackageItem &i : used) {
        // Only laboratory revenue lines, matched case-insensitively, are changed; other items keep
        // what the package gave.
        if (i.revenueId.compare(QLatin1String("LB"), Qt::CaseInsensitive) != 0)
            continue;
        if (chooseSpecimen) {
            const QString specimen = chooseSpecimen(i.code).trimmed();
            if (!specimen.isEmpty())
                i.specimenId = specimen;
        }
        // The section lookup runs only when the package left it blank, and leaves it blank when
        // the exam is not on file.
        if (i.labSection.trimmed().isEmpty()) {
            db::Recordset rs = connection.openRecordset(
                QStringLiteral("SELECT isnull(LabSectionID, '') AS LabSectionID FROM Build_File..tbcoLabExam WHERE LabExamID = ?"), {i.code});
            if (!rs.eof())
                i.labSection = rs.field(0).toString().trimmed();
        }
    }
}

ChargeLine chargeLineOf(const PackageItem &item)
{
    ChargeLine l;
    l.revenueId = item.revenueId;
    l.itemId = item.code;
    l.description = item.description;
    l.locationId = item.locationId;
    l.specimenId = item.specimenId;
    l.packageId = item.packageId;
    l.stockItem = item.stockItem();
    l.markUp.revenueId = item.revenueId;
    l.markUp.labSection = item.labSection;
    // Both unit prices show the unit share while typedAmount holds the package amount, so pricing
    // keeps that amount as the gross with no mark-up or discount: 100.00 over quantity 3 shows
    // 33.3333 a unit and still charges 100.00.
    l.basePrice = item.unitAmount();
    l.typedUnitPrice = item.unitAmount();
    l.typedAmount = item.amount;
    l.quantity = item.quantity <= Money() ? Money::fromInt(1) : item.quantity;
    return l;
}

PackageComponent unusedComponentOf(const PackageItem &item)
{
    PackageComponent c;
    c.revenueId = item.revenueId;
    // The summary code is filled with the revenue id.
    c.summaryCode = item.revenueId;
    c.itemId = item.code;
    c.locationId = item.locationId;
    c.packageId = item.packageId;
    c.quantity = item.quantity;
    c.amount = item.amount;
    return c;
}

int postIntoChargeGrid(ChargeGrid &grid, const QList<PackageItem> &used)
{
    QList<ChargeLine> lines;
    for (const PackageItem &i : used)
        lines.append(chargeLineOf(i));
    grid.appendLines(lines);
    // The count is of the items passed in, not of rows the grid reports.
    return int(lines.size());
}

bool packageItemListed(db::Connection &connection, const QString &packageId, const QString &revenueId,
                       const QString &itemId, Money quantity, Money amount)
{
    // The package lists whole quantities; an item of quantity 0 is posted as one unit.
    if (quantity.units() % Money::Scale != 0)
        return false;
    // A fractional quantity has already failed without a query. Quantity 2 binds 2 for both
    // quantity parameters, while quantity 1 binds 1 and 0; the amount is bound as two-decimal text
    // such as "100.00".
    const qlonglong whole = quantity.units() / Money::Scale;
    return !connection
                .openRecordset(QStringLiteral("SELECT isnull(a.RevenueID, '') AS RevenueID FROM BUILD_FILE..tbCoAdmPackage_Items a "
                                              "WHERE a.RevenueID = ? AND a.ExamID = ? AND a.Amount = ? AND a.PackageID = ? "
                                              "AND (a.Quantity = ? OR a.Quantity = ?)"),
                               {revenueId.trimmed(), itemId.trimmed(), amount.toString(2), packageId.trimmed(), whole,
                                whole == 1 ? 0 : whole})
                .isEmpty();
}

} // namespace charges
