#pragma once

// A package's used items as assessment lines. No widgets.

#include "assessment/AssessmentPricing.h"
#include "charges/Packages.h"

#include <QList>

namespace assessment {

// The line of a used item: its package amount stands (never marked up), the price shows amount /
// quantity, and it carries its specimen and laboratory section.
AssessmentLine assessmentLineOf(const charges::PackageItem &item);

// Posts the used items into the lines: the blank lines at the end are filled first (the first line
// when it is the only one), the rest appended (a package is not held to the 8-line limit).
// Returns the lines posted.
int postIntoAssessment(QList<AssessmentLine> &lines, const QList<charges::PackageItem> &used);

} // namespace assessment
