#pragma once

namespace server {
class ProcedureRegistry;

// Each group of procedures adds itself here; ProcedureRegistry's constructor calls every one.
namespace procedures {
void registerShell(ProcedureRegistry &registry);        // start-up, main window, shared procedures
void registerUsers(ProcedureRegistry &registry);        // user rights, log-off, user updates
void registerOutPatients(ProcedureRegistry &registry);  // out-patient list and registration
void registerReports(ProcedureRegistry &registry);      // report procedures
void registerOutPatientList(ProcedureRegistry &registry);  // patient photo store
void registerClinical(ProcedureRegistry &registry);     // clinical window and its dialogs
void registerCharges(ProcedureRegistry &registry);      // charge grid: rates and entered charges
void registerRecord(ProcedureRegistry &registry);       // the visit's clinical record
void registerChargePosting(ProcedureRegistry &registry);  // charge save, cancel, cards, department requests
void registerRequests(ProcedureRegistry &registry);     // clinical requests: log book, checks, cancelling
void registerAssessments(ProcedureRegistry &registry);  // cash assessments: lines, status, revoke
void registerVisitClosing(ProcedureRegistry &registry);  // result entry, discharge, mark-up settings
void registerPatientRecords(ProcedureRegistry &registry); // name change, master search, registrations
void registerPackages(ProcedureRegistry &registry);      // packages, credit memos, room-class rates
void registerFunctions();                               // scalar server functions
}
} // namespace server
