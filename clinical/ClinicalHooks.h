#pragma once

// The windows the clinical procedures window opens that other modules own. Each module
// registers the function that shows its window for a visit; until it does, the clinical window
// says which window the command opens.

#include <QString>

#include <functional>

class QWidget;

namespace clinical {

struct ClinicalVisitKey {
    QString hospNum;
    QString idNum;
    QString patientName;
    QString doctorId;     // the attending doctor
    QString rateClass;
};

enum class ClinicalWindow {
    PharmacyRequest,       // frmPHEntry
    SupplyRequest,         // frmCSREntry
    Charges,               // frmCharge, "POST CHARGES"
    CashAssessment,        // frmAssessment, "CASH ASSESSMENT ENTRY"
};

using ClinicalWindowOpener = std::function<void(const ClinicalVisitKey &visit, QWidget *parent)>;

void setClinicalWindowOpener(ClinicalWindow window, ClinicalWindowOpener opener);
bool hasClinicalWindowOpener(ClinicalWindow window);
// The name of the window ("the pharmacy request window", …).
QString clinicalWindowName(ClinicalWindow window);
// Opens the window; false when no module registered it (the caller says which window it is).
bool openClinicalWindow(ClinicalWindow window, const ClinicalVisitKey &visit, QWidget *parent);

} // namespace clinical
