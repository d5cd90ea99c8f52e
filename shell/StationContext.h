#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>

namespace db { class Connection; }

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
}

namespace shell {

// The one process-wide record of the station: who is logged in, the suite components, the
// hospital information and the module's switches. Start-up fills it; every window reads it.
// Text fields are empty and switches false until start-up sets them. Fields read from a database
// column carry the column's name.
struct StationContext {
    // The one instance for the run.
    static StationContext &instance();
    // Back to the state before start-up (components released, every field cleared).
    void reset();

    // The log-on component's shared connection; throws db::DbError (NotOpen) before log-in.
    db::Connection &connection() const;
    bool hasConnection() const;

    // ---- Suite components, by instance name --------------------------------------------------
    std::shared_ptr<components::LogonUser> LogonComponent;
    std::shared_ptr<components::Lookup> LookupComponent1;
    std::shared_ptr<components::Lookup> LookupComponent2;
    std::shared_ptr<components::Lookup> LookupComponent3;
    std::shared_ptr<components::IcdLookup> IcdComponent;
    std::shared_ptr<components::PatientFinder> FinderComponent;
    std::shared_ptr<components::Registration> RegistrationComponent;
    std::shared_ptr<components::ResultViewer> LabViewerComponent;
    std::shared_ptr<components::DrugItem> DrugCatalogComponent;
    std::shared_ptr<components::DrugPickList> DrugListComponent1;
    std::shared_ptr<components::DrugPickList> DrugListComponent2;
    std::shared_ptr<components::KeyFilter> KeyFilterComponent;
    std::shared_ptr<components::KeyFilter> KeyFilterComponent2;      // created, not used afterwards
    std::shared_ptr<components::AccountStatement> StatementComponent;
    std::shared_ptr<components::ImagingLookup> ImagingComponent;
    std::shared_ptr<components::PhotoCapture> PhotoComponent;
    std::shared_ptr<components::SharedServices> ServicesComponent;
    std::shared_ptr<components::LabelPrinter> StartupLabelPrinter;     // created, not used afterwards
    std::shared_ptr<components::ScriptHost> ScriptShell;
    std::shared_ptr<components::ClaimEntry> ClaimFormComponent;
    std::shared_ptr<components::WardOrders> WardOrdersComponent;
    std::shared_ptr<components::WardOrderResults> WardResultsComponent;
    std::shared_ptr<components::WardStayResults> WardStayResultsComponent;
    std::shared_ptr<components::WardStay> WardStayComponent;

    // ---- Identity and station ----------------------------------------------------------------
    QString EmployeeCode;     // read from the log-on component after log-in; the component's stays live
    QString Password;         // the log-in password, read once; nothing consults it
    QString StationCode;      // "OPD"
    QString StationName;      // "Clinora"
    QString RevenueID;        // "OP"

    // ---- Hospital information (first row of Patient_Data..tbHospitalInfo) --------------------
    QString HospitalID;
    QString Company;
    QString Address1;
    QDateTime CurDate;        // the server's GetDate(); refreshed by RefreshServerDate
    QString MTSServerName;
    QString TINNO;

    // ---- Client and hospital switches (LoadHospitalFlags) ------------------------------------
    QString ClientName;
    bool isHMORate = false;
    bool IsOPDstatRate = false;
    bool IsAllowOPDShowLabSpecimen = false;
    bool IsAllowOPDChargeChangePrice = false;
    bool IsAllowOPDCheckLabSection = false;
    bool IsAllowOPDAssessmentRateG = false;
    bool isAllowVeldana = false;
    bool IsAllowOPDExportReport = false;
    bool IsAllowOPDShowDiscount = false;
    bool isAllowMultipleRequest = false;
    bool isAllowSpecializedCompanyRate = false;
    bool isAllowAssessmentDiscount = false;
    bool AllowZeroOnHand = false;
    // Selected with them and kept; no window consults these.
    bool IsAllowOPDPatientClass = false;
    bool isAllowOPDSearchBarangay = false;
    bool isAllowOPDSearchCardNumber = false;
    bool IsAllowOPDMABRate = false;
    bool IsAllowOPDUpdateHMOLOA = false;
    bool IsAllowOPDSearchDocBySched = false;
    bool isAllowOPDRegisterInpatient = false;
    bool isAllowOPDPayCode = false;
    bool allowEndConsultation = false;
    bool isAllowOPFileNumbering = false;
    bool isAllowCreateNewIDnum = false;

    // ---- Module switches (LoadOPDSettings) ---------------------------------------------------
    bool isAllowRequestChargeOnCashPatient = false;
    bool isAllowPromptApprovalNumEntry = false;
    bool isAllowCodeIncVitalSigns = false;
    bool isAllowDischargeWithPending = false;
    bool IsAllowSendClearance = false;
    bool IsAllowSysAndPathExamForm = false;
    bool isAllowValidationOnChargingEntries = false;

    // ---- Mark-up switches (LoadMarkupSettings) -----------------------------------------------
    bool isAllowAfterFivePMRate = false;
    bool isAllowWeekendRate = false;
    bool isAllowAfterFiveLabChemOnly = false;
    bool isAllowAfterFiveAllRevenues = false;
    bool isAllowNewOPStatRate = false;
    bool isAssesmentMarkUp = false;
    bool isPostChargeMarkUp = false;
    bool isAllowSocializeHMORate = false;
    // Selected with them and kept; the mark-up checks read the weekend windows afresh.
    bool isAllowHolidayRate = false;
    bool isAllowHomeService = false;
    QVariant dtWeekendStartMarkup;
    QVariant dtWeekendEndMarkup;

    // ---- Stat time windows, client KLN only (LoadStatTimeWindows), text as stored ------------
    QString OPDWeekendStatTimeStart;
    QString OPDWeekendStatTimeEnd;
    QString OPDHolidayStatTimeStart;
    QString OPDHolidayStatTimeEnd;

    // ---- Refreshed later in the run (ReloadHospitalCharging) ---------------------------------
    bool Bygeneric = false;
    bool IsNursePrint = false;
    bool IsLBDirectCharging = false;
    bool IsXRDirectCharging = false;
    bool IsUSDirectCharging = false;
    bool IsCTDirectCharging = false;
    bool IsHSDirectCharging = false;
    QString ChargingAddress1;   // the second copy of Address1 that the charging reload keeps

    // ---- Holiday check ------------------------------------------------------------------------
    bool IsHolidayToday = false;
    QString HolidayName;
    QString HolidayGreeting;

    // ---- Per-user registry value --------------------------------------------------------------
    QString OPDLocation;        // "Settings"/"OPDLocation", trimmed, upper case

    // ---- Run-time values that windows set and read --------------------------------------------
    bool SeaFarer = false;
    QString StockLocation;
    bool PrintQueueNo = false;
    bool ValidateUserOnTransaction = false;
    bool AssessmentDiscountRight = false;
    QDateTime ServerDateTime;
    QString SelectedHospNum;
    QString PickedLastName;
    bool ChargeWindowOpen = false;
    bool ExportableReport = false;
    QString SelectedPackageID;

    // Left by the request-details dialog for the window that opened it.
    QString RequestStat;
    QString RequestRemarks;
    QString RequestSpecimen;
    QString RequestTransplant;
    QString RequestDialysis;
    bool RequestAMPickUp = false;
    QString RequestProcedureRemarks;
    QString TransplantText;
    QString DialysisText;
    bool MultipleSpecimens = false;
    QString SelectedSpecimenID;
};

// Shorthand for StationContext::instance().
inline StationContext &station() { return StationContext::instance(); }

} // namespace shell
