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
    l.quantity = item.quantity <= db::Money() ? db::Money::fromInt(1) : item.quantity;
    l.typedAmount = item.amount;
    l.fromPackage = true;
    return l;
}

int postIntoAssessment(QList<AssessmentLine> &lines, const QList<charges::PackageItem> &used)
{
    int from = 0;
    if (used.isEmpty())
        return 0;
    if (lines.size() == 1 && !lines.first().isEntered()) {
        lines[0] = assessmentLineOf(used.first());
        from = 1;
    }
    for (int i = from; i < used.size(); ++i)
        lines.append(assessmentLineOf(used.at(i)));
    return int(used.size());
}

} // namespace assessment
