// The windows that close a visit and keep the patient's record: result entry and discharge from
// the out-patient list, the registration history, the patient-name editor, and the module's
// mark-up and required-entry settings from the main window.

#include "StationWiring.h"

#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "discharge/frmDischargeEntry.h"
#include "discharge/frmResultEntry.h"
#include "outpatients/OpdCommands.h"
#include "outpatients/frmSearchOPD.h"
#include "patients/frmPatientRecords.h"
#include "settings/frmOPDsettings.h"
#include "shell/Startup.h"

namespace app {

namespace {

// The list shows a visit's new state once its window saved.
void reloadList(QWidget *parent)
{
    if (auto *list = qobject_cast<outpatients::frmSearchOPD *>(parent))
        list->Load_Patient();
}

} // namespace

void wireVisitClosing(shell::MainWindowHooks &hooks)
{
    using outpatients::VisitKey;
    using outpatients::VisitWindow;
    outpatients::setVisitWindowOpener(VisitWindow::ResultEntry, [](const VisitKey &visit, QWidget *parent) {
        if (discharge::showResultEntryWindow(core::session().connection(), visit.hospNum, visit.admissionNumber, parent))
            reloadList(parent);
    });
    outpatients::setVisitWindowOpener(VisitWindow::Discharge, [](const VisitKey &visit, QWidget *parent) {
        if (discharge::showDischargeWindow(core::session().connection(), visit.hospNum, visit.admissionNumber, parent)) {
            if (auto *list = qobject_cast<outpatients::frmSearchOPD *>(parent))
                list->visitDischarged();
        }
    });
    outpatients::setVisitWindowOpener(VisitWindow::RegistrationHistory, [](const VisitKey &visit, QWidget *parent) {
        patients::frmPreviousConsultations window(core::session().connection(), visit.admissionNumber, visit.hospNum, parent);
        window.exec();
    });
    hooks.openEditNames = [](QWidget *parent) {
        patients::frmEditName window(core::session().connection(), parent);
        window.exec();
    };
    hooks.openModuleSettings = [](QWidget *parent) {
        db::Connection &connection = core::session().connection();
        settings::frmOPDsettings window(connection, parent);
        if (!window.load())
            return;
        if (window.exec() == QDialog::Accepted) {
            // The next charge prices with the settings just saved.
            try {
                shell::LoadMarkupSettings(connection, core::hospitalSettings());
            } catch (const std::exception &e) {
                core::showError(QStringLiteral("The new mark-up settings could not be read back."), e, parent);
            }
        }
    };
    hooks.openRequiredEntrySettings = [](QWidget *parent) {
        settings::FrmReqEntrySettings window(core::session().connection(), parent);
        if (window.load())
            window.exec();
    };
}

} // namespace app
