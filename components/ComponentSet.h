#pragma once

#include <QString>

#include <memory>

namespace components {

class LogonUser;
class Lookup;
class IcdLookup;
class PatientFinder;
class Registration;
class ResultViewer;
class DrugItem;
class DrugPickList;
class KeyFilter;
class AccountStatement;
class ImagingLookup;
class PhotoCapture;
class SharedServices;
class LabelPrinter;
class ScriptHost;
class ClaimEntry;
class WardOrders;
class WardOrderResults;
class WardStayResults;
class WardStay;

// The suite components of this run, by instance name, as start-up creates them.
struct ComponentSet {
    // The log-on component; it owns the shared connection, which the session reads through it.
    std::shared_ptr<LogonUser> LogonComponent;
    std::shared_ptr<Lookup> LookupComponent1;
    std::shared_ptr<Lookup> LookupComponent2;
    std::shared_ptr<Lookup> LookupComponent3;
    std::shared_ptr<IcdLookup> IcdComponent;
    std::shared_ptr<PatientFinder> FinderComponent;
    std::shared_ptr<Registration> RegistrationComponent;
    std::shared_ptr<ResultViewer> LabViewerComponent;
    std::shared_ptr<DrugItem> DrugCatalogComponent;
    std::shared_ptr<DrugPickList> DrugListComponent1;
    std::shared_ptr<DrugPickList> DrugListComponent2;
    std::shared_ptr<KeyFilter> KeyFilterComponent;
    std::shared_ptr<AccountStatement> StatementComponent;
    std::shared_ptr<ImagingLookup> ImagingComponent;
    std::shared_ptr<PhotoCapture> PhotoComponent;
    std::shared_ptr<SharedServices> ServicesComponent;
    std::shared_ptr<ScriptHost> ScriptShell;
    std::shared_ptr<ClaimEntry> ClaimFormComponent;
    std::shared_ptr<WardOrders> WardOrdersComponent;
    std::shared_ptr<WardOrderResults> WardResultsComponent;
    std::shared_ptr<WardStayResults> WardStayResultsComponent;
    std::shared_ptr<WardStay> WardStayComponent;

    // Puts `logon` in its slot and makes its connection the session's.
    void setLogon(std::shared_ptr<LogonUser> logon);
};

// The components of this run.
ComponentSet &installed();

// The employee working at the station: the log-on component's code (a re-validation or a
// log-off may change it), else the session's.
QString currentEmployeeCode();

// Back to the state before start-up: every component released (the log-on component, which owns
// the connection, last), the session and the hospital settings cleared.
void resetStation();

} // namespace components
