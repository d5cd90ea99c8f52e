// The cash assessment's windows wired to their commands: the out-patient list's "Assessment
// Entry" and "Assessment Status", the clinical window's "CASH ASSESSMENT ENTRY" and the main
// window's "Assessment Status".

#include "assessment/frmAssessment.h"
#include "clinical/ClinicalHooks.h"
#include "core/Session.h"
#include "outpatients/OpdCommands.h"
#include "shell/frmMain.h"

namespace app {

// Registers the assessment windows' openers with the out-patient list and the clinical window, and
// fills the main window's status hook; stationHooks calls it on the hooks it is building, before
// returning them.
void wireAssessments(shell::MainWindowHooks &hooks)
{
    // The list's entry passes the visit's hospital number, admission number and name. It leaves
    // empty the fourth field, which the clinical opener fills from its doctor id, and passes false
    // where the clinical opener passes true.
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::CashAssessment,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          assessment::showAssessmentWindow(
                                              core::session().connection(),
                                              {visit.hospNum, visit.admissionNumber, visit.patientName, QString()},
                                              false, parent);
                                      });
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::AssessmentStatus,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          assessment::showAssessmentStatus(core::session().connection(),
                                                                           visit.admissionNumber, parent);
                                      });
    clinical::setClinicalWindowOpener(clinical::ClinicalWindow::CashAssessment,
                                      [](const clinical::ClinicalVisitKey &visit, QWidget *parent) {
                                          assessment::showAssessmentWindow(
                                              core::session().connection(),
                                              {visit.hospNum, visit.idNum, visit.patientName, visit.doctorId}, true,
                                              parent);
                                      });
    // This opens the same status window as the list's, but keyed by whatever search text the main
    // window gives rather than by a visit's admission number.
    hooks.openAssessmentStatus = [](QWidget *parent, const QString &search) {
        assessment::showAssessmentStatus(core::session().connection(), search, parent);
    };
}

} // namespace app
