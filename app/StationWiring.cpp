/*
 * Builds the hooks the main window uses to open other subsystems' windows, and registers the
 * openers behind the out-patient list's and the clinical window's commands. stationHooks first
 * registers the clinical, charge and vital-signs openers, then those of wireChargeLists and
 * wireOrderWindows. It then fills its own hooks and lets wireAssessments and wireVisitClosing add
 * theirs before returning the set. The patient-list hooks and the receivable-charges hook share
 * one guarded pointer to the out-patient list, so they all see the same instance and see none once
 * it has been closed. Most windows are modal dialogs run with exec() on the stack, and failures
 * are shown with core::showError rather than thrown to the caller.
 */
#include "StationWiring.h"
#include "StationWiringOrders.h"

#include "charges/frmCharge.h"
#include "charges/frmPreviousCharges.h"
#include "clinical/ClinicalHooks.h"
#include "clinical/frmFinal.h"
#include "clinical/frmRecordTabs.h"
#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "outpatients/LabelPrintingUi.h"
#include "outpatients/OpdCommands.h"
#include "outpatients/OutPatientListModel.h"
#include "outpatients/frmSearchOPD.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportOptions.h"
#include "reports/frmReportViewer.h"
#include "shell/frmModuleLocation.h"
#include "users/UserAccounts.h"
#include "users/UserMenusUi.h"
#include "users/clsUserSetting.h"
#include "users/frmAuditTrail.h"
#include "users/frmLogOff.h"
#include "users/frmUserSetting.h"
#include "users/frmUserUpdate.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace app {

// The cash assessment's windows (app/StationAssessments.cpp).
void wireAssessments(shell::MainWindowHooks &hooks);

namespace {

// Applies the menu rights to the window, resets the menus and loads the employee's settings. It
// returns an empty string on success. When loading throws, it returns a message such as "Bad login
// (5, Setup)" for a description "Bad login", number 5 and source "Setup", followed by the cause on
// the next line.
QString loadUserMenus(QWidget *window, const QString &employeeCode)
{
    users::clsUserSetting &settings = users::userSetting();
    users::applyMenuRights(settings, window);
    settings.Initialize_Menu();
    try {
        settings.Load_UserSetting(employeeCode);
    } catch (const users::UserSettingError &e) {
        return e.description() + QStringLiteral(" (") + QString::number(e.number()) + QStringLiteral(", ") + e.source()
            + QStringLiteral(")\n") + e.cause();
    }
    return {};
}

// Returns true only when the log-off window ended the program. Otherwise it resets the charge-slip
// counter of the employee who is current after the window closed, shows any failure of that reset
// without stopping the log-off, and returns false.
bool logOff(QWidget *parent)
{
    users::frmLogOff window(parent);
    window.exec();
    if (window.programEnded())
        return true;
    try {
        users::resetChargeSlipCounter(core::session().connection(), components::currentEmployeeCode());
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to reset the user's charge-slip counter."), e, parent);
    }
    return false;
}

// Fills the ListDoctors report with no parameters and shows it; an exception from either step is
// shown to the user instead of escaping.
void showActiveDoctors(QWidget *parent)
{
    try {
        reports::PrepareReport(QStringLiteral("\\Reports\\ListDoctors.rpt"), {});
        reports::ShowReport(false, QStringLiteral("List OF Active Doctors"), false, parent);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("Unable to show the list of active doctors."), e, parent);
    }
}

// "View Previous  Charges " of the out-patient list: the patient's charges from this station.
void wireChargeLists()
{
    // Each command opens one modal window, which is discarded when it closes.
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::PreviousCharges,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          charges::frmPreviousCharges window(core::session().connection(), visit.hospNum,
                                                                             visit.admissionNumber, parent);
                                          window.exec();
                                      });
    // "Print Card", " Patient Label" and "Print Queue No." (also after a registration with
    // "Auto Print Queue No.").
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::PrintCard,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          // Besides the visit, the card needs the hospital's ID
                                          // from the loaded hospital settings.
                                          outpatients::printCardWithComponent(visit.hospNum, visit.admissionNumber,
                                                                              core::hospitalSettings().HospitalID, parent);
                                      });
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::PatientLabel,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          outpatients::printLabelWithComponent(visit.hospNum, visit.admissionNumber,
                                                                               visit.admDate, parent);
                                      });
    // The queue slip is looked up by admission number alone; the hospital number is not passed.
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::QueueNumber,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          outpatients::printQueueSlip(core::session().connection(), visit.admissionNumber, parent);
                                      });
}

} // namespace

shell::MainWindowHooks stationHooks()
{
    shell::MainWindowHooks hooks;
    // "Transactions" of the out-patient list: the clinical window of the visit.
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::ClinicalProcedures,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          clinical::showClinicalWindow(core::session().connection(), visit.hospNum,
                                                                       visit.admissionNumber, parent);
                                      });
    // "Post Charges" of the clinical window: the charge grid of that window's visit.
    clinical::setClinicalWindowOpener(clinical::ClinicalWindow::Charges,
                                      [](const clinical::ClinicalVisitKey &visit, QWidget *parent) {
                                          charges::showChargeWindow(core::session().connection(), visit.hospNum,
                                                                    visit.idNum, visit.patientName, visit.doctorId,
                                                                    parent);
                                      });
    // "Vital Signs" of the out-patient list: the visit's readings, for users with the right.
    outpatients::setVisitWindowOpener(outpatients::VisitWindow::VitalSigns,
                                      [](const outpatients::VisitKey &visit, QWidget *parent) {
                                          // The right is read from the session at each click, so
                                          // the check follows the rights of whoever is logged on
                                          // at that moment.
                                          if (!core::session().rights.has(QStringLiteral("VitalSigns"))) {
                                              core::MsgBox(QStringLiteral("You dont have rights to record vital signs."),
                                                           core::MsgIcon::Information, QStringLiteral("Vital Signs"),
                                                           core::MsgButtons::OK, parent);
                                              return;
                                          }
                                          // The fourth field of the key is left empty here, as in
                                          // the list's cash assessment opener.
                                          clinical::frmVitalSigns window(core::session().connection(),
                                                                         {visit.hospNum, visit.admissionNumber,
                                                                          visit.patientName, QString()},
                                                                         parent);
                                          window.exec();
                                      });
    wireChargeLists();
    app::wireOrderWindows();
    // Each hook below copies this shared pointer, so all of them watch one QPointer, which Qt sets
    // to null when the list is deleted.
    auto list = std::make_shared<QPointer<outpatients::frmSearchOPD>>();
    hooks.openPatientList = [list](QMdiArea *area) -> QWidget * {
        // A list is created only when none exists yet or the previous one was closed and deleted;
        // otherwise the existing one is reused.
        if (!*list) {
            outpatients::frmSearchOPD *created = outpatients::createOutPatientList();
            created->setFormType(QStringLiteral("Edit"));
            created->chargeWindowOpen = charges::chargeWindowOpen;
            // Closing the sub-window deletes the list, which nulls the shared QPointer so the next
            // call builds a fresh list.
            created->setAttribute(Qt::WA_DeleteOnClose);
            QMdiSubWindow *sub = area->addSubWindow(created);
            sub->showMaximized();
            *list = created;
        }
        // A new or an existing list is shown and made active in the same way. If the list's parent
        // is not an MDI sub-window, the cast yields null and this step is skipped.
        if (auto *sub = qobject_cast<QMdiSubWindow *>((*list)->parentWidget())) {
            sub->show();
            area->setActiveSubWindow(sub);
        }
        return *list;
    };
    // Returns zero when no list is open, so callers need not check for one.
    hooks.patientListRowCount = [list]() -> int { return *list ? (*list)->model().rowCount() : 0; };
    // Returns an empty string when no list is open; otherwise the list's current admission number.
    hooks.selectedAdmissionNumber = [list]() -> QString { return *list ? (*list)->AdmissionNumber() : QString(); };
    hooks.loadUserMenus = loadUserMenus;
    // Runs the settings dialog, then reapplies the seafarer menus only when the parent is the main
    // window; any other parent skips that step.
    hooks.openUserSettings = [](QWidget *parent) {
        users::frmUserSetting window(parent);
        window.exec();
        // The seafarers' menus stay as the hospital has them, whatever the rights say.
        if (auto *main = qobject_cast<shell::frmMain *>(parent))
            main->applySeaFarer();
    };
    hooks.openUserUpdates = [](QWidget *parent) {
        users::frmUserUpdate window(parent);
        window.exec();
    };
    hooks.openAuditTrail = [](QWidget *parent) {
        users::frmAuditTrail window(parent);
        window.exec();
    };
    hooks.logOff = logOff;
    // "Receivable Charges" of the main window: every charge of the list's selected visit.
    hooks.openReceivableCharges = [list](QWidget *parent) {
        // The number is trimmed so that a blank selection counts as none; with no list or no
        // selection the command does nothing.
        const QString idNum = *list ? (*list)->AdmissionNumber().trimmed() : QString();
        if (idNum.isEmpty())
            return;
        try {
            // If no out-patient row has this ID, the window still opens, with an empty hospital
            // number.
            const db::Recordset r = core::session().connection().openRecordset(
                QStringLiteral("SELECT HospNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {idNum});
            charges::frmReceivableCharges window(core::session().connection(), r.isEmpty() ? QString() : r.field(0).toString(),
                                                 idNum, parent);
            window.exec();
        } catch (const std::exception &e) {
            core::showError(QStringLiteral("Unable to open the receivable charges."), e, parent);
        }
    };
    // The fourth flag from the main window is accepted and ignored; only the window name, the type
    // and the export choice reach the report window.
    hooks.openReportWindow = [](QWidget *parent, const QString &window, const QString &type, bool, bool offerExport) {
        reports::openReportWindow(parent, window, type, offerExport);
    };
    hooks.showActiveDoctors = showActiveDoctors;
    // The caller's callback is moved into the window before it runs, so the window holds the only
    // copy.
    hooks.openModuleLocation = [](QWidget *parent, std::function<void()> onSaved) {
        shell::frmModuleLocation window(parent);
        window.onSaved = std::move(onSaved);
        window.exec();
    };
    // These two add their hooks to the same object, so they must run before it is returned by
    // value.
    wireAssessments(hooks);
    wireVisitClosing(hooks);
    return hooks;
}

} // namespace app
