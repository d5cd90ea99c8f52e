/*
 * Turns a package's used items into assessment lines and adds them to the entry grid's lines,
 * dropping trailing unentered lines first.
 */
#include "assessment/PackagePosting.h"

namespace assessment {

AssessmentLine assessmentLineOf(const charges::PackageItem &item)
{
    AssessmentLine l;
    l.revenueId = item.revenueId;
    l.itemId = item.code;
    l.description = item.description;
    l.locationId = item.locationId;
    l.specimenId = item.specimenId;
    l.stockItem = item.stockItem();
    l.markUp.revenueId = item.revenueId;
    l.markUp.labSection = item.labSection;
    l.price = item.unitAmount();
    // A quantity of zero or below shows as 1, while typedAmount keeps the package amount.
    l.quantity = item.quantity <= db::Money() ? db::Money::fromInt(1) : item.quantity;
    l.typedAmount = item.amount;
    l.fromPackage = true;
    return l;
}

int postIntoAssessment(QList<AssessmentLine> &lines, const QList<charges::PackageItem> &used)
{
    if (used.isEmpty())
        return 0;
    // The blank lines at the end (the row being typed into) are filled first.
    while (!lines.isEmpty() && !lines.last().isEntered())
        lines.removeLast();
    for (const charges::PackageItem &i : used)
        lines.append(assessmentLineOf(i));
    return int(used.size());
}

} // namespace assessment
