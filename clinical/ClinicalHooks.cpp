/*
 * Keeps one process-wide table that maps each ClinicalWindow value to the function showing that
 * window for a visit, so the clinical window can open windows that other modules own. A module
 * registers its function with setClinicalWindowOpener. openClinicalWindow then calls the stored
 * function, or returns false while none is registered so the caller can name the window with
 * clinicalWindowName.
 */
#include "clinical/ClinicalHooks.h"

#include <QHash>

namespace clinical {

namespace {
QHash<int, ClinicalWindowOpener> &openers()
{
    static QHash<int, ClinicalWindowOpener> table;
    return table;
}
} // namespace

void setClinicalWindowOpener(ClinicalWindow window, ClinicalWindowOpener opener)
{
    // An empty function unregisters the window rather than storing a callable that could not be
    // called.
    if (opener)
        openers().insert(int(window), std::move(opener));
    else
        openers().remove(int(window));
}

bool hasClinicalWindowOpener(ClinicalWindow window)
{
    return openers().contains(int(window));
}

QString clinicalWindowName(ClinicalWindow window)
{
    switch (window) {
    case ClinicalWindow::PharmacyRequest: return QStringLiteral("the pharmacy request window");
    case ClinicalWindow::SupplyRequest: return QStringLiteral("the central supply request window");
    case ClinicalWindow::Charges: return QStringLiteral("the charge window (POST CHARGES)");
    case ClinicalWindow::CashAssessment: return QStringLiteral("the cash assessment window (CASH ASSESSMENT ENTRY)");
    }
    return {};
}

bool openClinicalWindow(ClinicalWindow window, const ClinicalVisitKey &visit, QWidget *parent)
{
    const auto it = openers().constFind(int(window));
    if (it == openers().constEnd() || !it.value())
        return false;
    it.value()(visit, parent);
    return true;
}

} // namespace clinical
