#pragma once

// The suite's components that the station drives: one abstract contract each, with the members
// the station calls. Members keep the names the station calls them by.
//
// Configuration members that start-up sets (connections, names, paths, the log-on component)
// are kept by every implementation, built or not, because start-up configures all of them.
// A behaviour member of a component whose built-in implementation has not been written yet
// throws ComponentError naming the component and the member: never a made-up answer.

#include "db/Recordset.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <stdexcept>

class QWidget;

namespace db { class Connection; }

namespace components {

// A failure inside a component. `number` follows the numbers the station's error reports show:
// 438 for a member the component does not offer yet, 429 for a component that cannot be created.
class ComponentError : public std::runtime_error {
public:
    ComponentError(int number, const QString &description);
    int number() const { return number_; }
    QString description() const { return description_; }

private:
    int number_;
    QString description_;
};

namespace errors {
constexpr int MemberNotAvailable = 438;
constexpr int CannotCreate = 429;
}

// Throws ComponentError(438) "<progId>.<member> is not available in this version of the station."
[[noreturn]] void notAvailable(const QString &progId, const char *member);

// A late-bound data object of a component: named values (names compare without regard to case)
// and named child objects, such as a visit's Patient or OPDHistory.
class Record {
public:
    bool isEmpty() const { return values_.isEmpty() && children_.isEmpty(); }
    bool has(const QString &name) const { return values_.contains(name.toLower()); }
    QVariant value(const QString &name) const { return values_.value(name.toLower()); }
    QString text(const QString &name) const { return value(name).toString(); }
    Record child(const QString &name) const;
    void set(const QString &name, const QVariant &value) { values_.insert(name.toLower(), value); }
    void setChild(const QString &name, const Record &child);
    void clear() { values_.clear(); children_.clear(); }

private:
    QHash<QString, QVariant> values_;
    QHash<QString, std::shared_ptr<Record>> children_;
};

class Component {
public:
    virtual ~Component();
    // The ProgID the component was created by ("UserLogon.clsLogonUser").
    QString progId() const { return progId_; }
    void setProgId(const QString &progId) { progId_ = progId; }

protected:
    [[noreturn]] void notAvailable(const char *member) const { components::notAvailable(progId_, member); }

private:
    QString progId_;
};

class LogonUser;

// Log-on component (UserLogon.clsLogonUser): the log-in, the user's identity and the one
// database connection of the station.
class LogonUser : public Component {
public:
    virtual void setPasswordDeptCode(const QString &code) = 0;
    virtual QString PasswordDeptCode() const = 0;
    // Shows the log-in dialog (modal); returns once the user has logged in or given up.
    virtual void showmain() = 0;
    virtual bool connected() const = 0;
    // The open connection after a log-in, the same object for the whole run; nullptr before.
    virtual db::Connection *sqlconnection() const = 0;
    virtual QString EmployeeCode() const = 0;
    virtual void setEmployeeCode(const QString &code) = 0;
    virtual QString EmployeeName() const = 0;
    virtual QString Password() const = 0;
    // The database log-on that reports use.
    virtual QString ServerName() const = 0;
    virtual QString UserId() const = 0;
    virtual QString serverpassword() const = 0;
    virtual QString Database() const = 0;
    // Asks a user to confirm who they are; returns the employee code of whoever did (also
    // written into `employeeCode`), or an empty text when the prompt was cancelled. With
    // `allowOtherUser` false only `employeeCode` itself may confirm.
    virtual QString ValidateUserID(QString &employeeCode, bool allowOtherUser = true) = 0;
    // True when the user may open the settings and rights windows.
    virtual bool CheckUserSettings() = 0;
    // The hospital logo; a null image when none is configured.
    virtual QImage logo() const = 0;
};

// Code look-up (LookupForms.clsLookup).
class Lookup : public Component {
public:
    void setMTS_Server(const QString &server) { mtsServer_ = server; }
    QString MTS_Server() const { return mtsServer_; }
    void setSearchMode(bool on) { searchMode_ = on; }
    bool SearchMode() const { return searchMode_; }
    void setConnection(db::Connection *connection) { connection_ = connection; }
    db::Connection *Connection() const { return connection_; }
    void setCompanyName(const QString &name) { companyName_ = name; }
    QString CompanyName() const { return companyName_; }
    void setOtherSectionID(const QString &id) { otherSectionId_ = id; }
    QString OtherSectionID() const { return otherSectionId_; }
    // Prepares the listing record objects.
    virtual void Initialize_Classes() { initialized_ = true; }

    // Shows the pick list of `listing` filtered by `filter`; true when a row was chosen.
    virtual bool SearchListing(const QString &filter, int listing) { (void)filter; (void)listing; notAvailable("SearchListing"); }
    virtual bool Cancelled() const { notAvailable("Cancelled"); }
    // The chosen row as the record object of its listing ("DoctorRecord", "ServiceRecord", …).
    virtual Record record(const QString &recordName) const { (void)recordName; notAvailable("record"); }
    Record AddressRecord() const { return record(QStringLiteral("AddressRecord")); }
    Record DoctorRecord() const { return record(QStringLiteral("DoctorRecord")); }
    Record ServiceRecord() const { return record(QStringLiteral("ServiceRecord")); }
    Record CivilStatusRecord() const { return record(QStringLiteral("CivilStatusRecord")); }
    Record DosageRecord() const { return record(QStringLiteral("DosageRecord")); }
    Record RTSExamRecord() const { return record(QStringLiteral("RTSExamRecord")); }

protected:
    QString mtsServer_, companyName_, otherSectionId_;
    bool searchMode_ = false;
    bool initialized_ = false;
    db::Connection *connection_ = nullptr;
};

// ICD-10 look-up (DiagnosisCodes.clsIcdLookup).
class IcdLookup : public Component {
public:
    void setActiveConnection(db::Connection *connection) { connection_ = connection; }
    db::Connection *ActiveConnection() const { return connection_; }
    // `kind` is "Diagnosis" or "Procedure"; true when a code was chosen.
    virtual bool ValidateICDCode(const QString &code, const QString &kind) { (void)code; (void)kind; notAvailable("ValidateICDCode"); }
    // The chosen code: ICDCode, Description, Sex, AllowAsPrimary.
    virtual Record clsICD() const { notAvailable("clsICD"); }

protected:
    db::Connection *connection_ = nullptr;
};

// A visit of the master patient search (clsOutPatient, reached through patientclass).
class OutPatientClass {
public:
    virtual ~OutPatientClass();
    virtual bool OpenOutPatient(const QString &admissionNumber, const QString &hospitalNumber) = 0;
    virtual QDateTime AdmissionDate() const = 0;
    virtual QVariant dischargeDate() const = 0;     // 0 when not discharged
    virtual Record Patient() const = 0;             // LastName, FirstName, MiddleName, Sex, Age, …
    virtual QString Account() const = 0;
    virtual Record OPDHistory() const = 0;          // ChiefComplaint, Diagnosis1, HowAdmitted
    virtual Record Doctor1() const = 0;             // CompleteName
    virtual QString HospitalNumber() const = 0;
    virtual QString IdNumber() const = 0;
    // Runs a statement on the finder's connection (values bound) and returns its rows.
    virtual db::Recordset ExecuteCommand(const QString &statement, const QVariantList &params = {}) = 0;
};

// Master patient search (PatientFinder.clsFinder).
class PatientFinder : public Component {
public:
    void setEXEName(const QString &name) { exeName_ = name; }
    QString EXEName() const { return exeName_; }
    void setRegisterWithNewHospNum(bool on) { registerWithNewHospNum_ = on; }
    bool RegisterWithNewHospNum() const { return registerWithNewHospNum_; }
    // Takes the connection to search on; true when it is open and ready.
    virtual bool InitConnection(db::Connection *connection, const QString &extra);
    db::Connection *connection() const { return connection_; }

    virtual OutPatientClass &patientclass() { notAvailable("patientclass"); }
    // The current visit: BillingDate, Room, AttendingDoctor1, Age, OkeyLab, OkeyXray, OkeyUltra, …
    virtual Record Admission() const { notAvailable("Admission"); }
    virtual void RefreshAdmission() { notAvailable("Admission.Refresh"); }
    virtual bool LoadPatient(const QString &hospitalNumber) { (void)hospitalNumber; notAvailable("PatientMaster.LoadPatient"); }
    virtual Record PatientMaster() const { notAvailable("PatientMaster"); }
    virtual bool ValidatePatient(const QString &hospitalNumber) { (void)hospitalNumber; notAvailable("ValidatePatient"); }
    virtual bool ValidateAdmission(const QString &admissionNumber) { (void)admissionNumber; notAvailable("ValidateAdmission"); }

protected:
    QString exeName_;
    bool registerWithNewHospNum_ = false;
    db::Connection *connection_ = nullptr;
};

// What a registration made: the patient's hospital number, the visit's admission number and the
// patient's last name as saved.
struct RegisteredVisit {
    QString hospNum;
    QString admissionNumber;
    QString lastName;
};

// Registration dialog and its logic (PatientRegistration.clsRegister). The owner form is only the
// parent of its dialogs; what was registered is handed back (AlreadyRegistered, LastRegistered).
class Registration : public Component {
public:
    void TolvanUser(LogonUser *logon) { logon_ = logon; }
    void setMyClassRegistration(Registration *self) { myClass_ = self; }
    void setEXEPath(const QString &path) { exePath_ = path; }
    QString EXEPath() const { return exePath_; }
    void setEXEName(const QString &name) { exeName_ = name; }
    QString EXEName() const { return exeName_; }
    void setStationN(const QString &station) { stationN_ = station; }
    QString StationN() const { return stationN_; }
    void setOwnerForm(QWidget *owner) { owner_ = owner; }
    QWidget *OwnerForm() const { return owner_; }
    void setAllowHMOTagging(bool on) { allowHmoTagging_ = on; }
    void setAllowCF4Entries(bool on) { allowCf4Entries_ = on; }
    void setAllowCF4OnRegistration(bool on) { allowCf4OnRegistration_ = on; }
    void setmvarHospNum(const QString &number) { hospNum_ = number; }
    QString mvarHospNum() const { return hospNum_; }
    void setmvarAdmissionNumber(const QString &number) { admissionNumber_ = number; }
    QString mvarAdmissionNumber() const { return admissionNumber_; }
    void setblnPrintQueueNo(bool on) { printQueueNo_ = on; }

    virtual void Init() { notAvailable("Init"); }
    virtual void GetPatientAndRegister() { notAvailable("GetPatientAndRegister"); }
    virtual bool AlreadyRegistered() const { notAvailable("AlreadyRegistered"); }
    // The visit the last dialog saved (empty numbers when none was saved).
    virtual RegisteredVisit LastRegistered() const { notAvailable("LastRegistered"); }
    virtual void NewRegistration() { notAvailable("NewRegistration"); }
    virtual void setAdmissionNumber(const QString &number) { (void)number; notAvailable("AdmissionNumber"); }
    // The dialog's name boxes ("LastName", "FirstName", "MiddleName").
    virtual void setNameBox(const QString &box, const QString &text) { (void)box; (void)text; notAvailable("LastName/FirstName/MiddleName"); }
    virtual void Load_RegistrationReqEntries() { notAvailable("Load_RegistrationReqEntries"); }

protected:
    LogonUser *logon_ = nullptr;
    Registration *myClass_ = nullptr;
    QWidget *owner_ = nullptr;
    QString exePath_, exeName_, stationN_, hospNum_, admissionNumber_;
    bool allowHmoTagging_ = false, allowCf4Entries_ = false, allowCf4OnRegistration_ = false;
    bool printQueueNo_ = false;
};

// Laboratory result viewer (LabViewer.clsResultViewer): its properties are named values.
class ResultViewer : public Component {
public:
    // CSNumber, RequestNum, AutoPrint, HospitalNumber, IdNumber, RoomNumber, PatientName, Age,
    // Sex, Status, UserId, StationID.
    void setProperty(const QString &name, const QVariant &value) { properties_.set(name, value); }
    void setsqlconnection(db::Connection *connection) { connection_ = connection; }
    virtual void Show_Results() { notAvailable("Show_Results"); }

protected:
    Record properties_;
    db::Connection *connection_ = nullptr;
};

// The drug master's item (the Drug object of DrugCatalog.clsDrugItem).
class Drug {
public:
    virtual ~Drug();
    virtual bool SearchDrug(const QString &locationId, const QString &code) = 0;
    virtual QString DrugCode() const = 0;
    virtual QString DrugName() const = 0;
    // SellingPriceIn, SellingPriceOut, StockOnHand.
    virtual Record Invent() const = 0;
    // The stock-card posting, its arguments in the order the callers pass them.
    virtual void AppendStockCard(const QVariantList &arguments) = 0;
};

// Drug master (DrugCatalog.clsDrugItem).
class DrugItem : public Component {
public:
    // Takes the connection text of the shared connection; true when it can be used.
    virtual bool InitConnect(const QString &connectionText);
    QString connectionText() const { return connectionText_; }
    virtual components::Drug &Drug() { notAvailable("Drug"); }

protected:
    QString connectionText_;
};

// Drug pick list by brand or by generic name (DrugPicker.clsBrandList, DrugPicker.clsGenericList).
class DrugPickList : public Component {
public:
    virtual bool InitConnection(const QString &connectionText);
    QString connectionText() const { return connectionText_; }
    void setDrugsORCSR(bool drugs) { drugsOrCsr_ = drugs; }
    bool DrugsORCSR() const { return drugsOrCsr_; }
    bool isGeneric() const { return progId().endsWith(QLatin1String("clsGenericList"), Qt::CaseInsensitive); }
    // Shows the list for a stock location; returns the chosen item's code ("" when none).
    virtual QString ShowList(const QString &locationId, bool flag, const QString &filter) { (void)locationId; (void)flag; (void)filter; notAvailable("ShowList"); }

protected:
    QString connectionText_;
    bool drugsOrCsr_ = false;
};

// Key filter (InputFilter.clsKeyFilter).
class KeyFilter : public Component {
public:
    // Returns the key code with letters upper-cased, and writes it back into `keyCode`.
    virtual int AllUppers(int &keyCode) = 0;
};

// Statement of account (AccountStatement.clsStatement): created at start-up, not called.
class AccountStatement : public Component {};

// Imaging look-up (ImagingLookup.clsImagingLookup): configured at start-up, not called.
class ImagingLookup : public Component {
public:
    virtual void Initialize_Classes() { initialized_ = true; }
    void setInitConnection(db::Connection *connection) { connection_ = connection; }
    void setHospital(const QString &hospital) { hospital_ = hospital; }
    QString Hospital() const { return hospital_; }
    void setRevenueID(const QString &id) { revenueId_ = id; }
    QString RevenueID() const { return revenueId_; }

protected:
    db::Connection *connection_ = nullptr;
    QString hospital_, revenueId_;
    bool initialized_ = false;
};

// Patient photo (PhotoCapture.clsPhotoCapture).
class PhotoCapture : public Component {
public:
    void SetTolvanUser(LogonUser *logon) { logon_ = logon; }
    void setIdNumber(const QString &hospitalNumber) { idNumber_ = hospitalNumber; }
    QString IdNumber() const { return idNumber_; }
    void setSaveToDatabase(bool on) { saveToDatabase_ = on; }
    virtual void TakePhoto() { notAvailable("TakePhoto"); }
    virtual QImage GetPhoto() { notAvailable("GetPhoto"); }

protected:
    LogonUser *logon_ = nullptr;
    QString idNumber_;
    bool saveToDatabase_ = false;
};

// Shared services (SharedServices.clsServices).
class SharedServices : public Component {
public:
    void setEXEPath(const QString &path) { exePath_ = path; }
    QString EXEPath() const { return exePath_; }
    // The database server's current date and time.
    virtual QDateTime GetCurrentDateTime() = 0;

protected:
    QString exePath_;
};

// Patient card and barcode labels (BarcodeLabels.clsLabelPrinter).
class LabelPrinter : public Component {
public:
    void SetTolvanUser(LogonUser *logon) { logon_ = logon; }
    void setHospitalID(const QString &id) { hospitalId_ = id; }
    virtual void PrintPatientCard(const QStringList &listRow) { (void)listRow; notAvailable("PrintPatientCard"); }
    virtual void SetBarcodeType(const QString &type) { (void)type; notAvailable("SetBarcodeType"); }
    virtual void AutoGetPatientDetails(const QString &hospitalNumber, const QString &admissionNumber) { (void)hospitalNumber; (void)admissionNumber; notAvailable("AutoGetPatientDetails"); }
    virtual void Setline(int line, const QString &text) { (void)line; (void)text; notAvailable("Setline"); }
    virtual void PrintBarcodeValue(const QString &admissionNumber) { (void)admissionNumber; notAvailable("PrintBarcodeValue"); }

protected:
    LogonUser *logon_ = nullptr;
    QString hospitalId_;
};

// The platform's script host ("WScript.Shell").
class ScriptHost : public Component {
public:
    // Sends keys to the window that has the focus: "{Tab}", "+{Tab}", "{Enter}", "{Esc}", text.
    virtual void SendKeys(const QString &keys) = 0;
};

// CF4 claim-form entry (ClaimForm4.clsClaimEntry).
class ClaimEntry : public Component {
public:
    void setActiveConnection(db::Connection *connection) { connection_ = connection; }
    db::Connection *ActiveConnection() const { return connection_; }
    void setIdNum(const QString &admissionNumber) { idNum_ = admissionNumber; }
    void setStationID(const QString &station) { stationId_ = station; }
    void setTitle(const QString &title) { title_ = title; }
    void setEmployeeCode(const QString &code) { employeeCode_ = code; }
    virtual void showEntry() { notAvailable("showEntry"); }
    virtual bool ValidateRequirements() { notAvailable("ValidateRequirements"); }

protected:
    db::Connection *connection_ = nullptr;
    QString idNum_, stationId_, title_, employeeCode_;
};

// Ward-activity services (WardActivity.*): each answers a record set for a visit and a kind code.
class WardOrders : public Component {
public:
    virtual db::Recordset GetRequests(const QString &connectionText, const QString &admissionNumber, const QString &kind) { (void)connectionText; (void)admissionNumber; (void)kind; notAvailable("GetRequests"); }
};
class WardOrderResults : public Component {
public:
    virtual db::Recordset GetResults(const QString &connectionText, const QString &admissionNumber, const QString &kind) { (void)connectionText; (void)admissionNumber; (void)kind; notAvailable("GetResults"); }
};
class WardStayResults : public Component {
public:
    virtual db::Recordset GetConfinementResults(const QString &connectionText, const QString &admissionNumber, const QString &kind) { (void)connectionText; (void)admissionNumber; (void)kind; notAvailable("GetConfinementResults"); }
};
class WardStay : public Component {
public:
    // The patient's confinements: the hospital number and the admission date (mm/dd/yyyy) up to which they are listed.
    virtual db::Recordset GetConfinementPeriod(const QString &connectionText, const QString &hospitalNumber, const QString &admissionDate) { (void)connectionText; (void)hospitalNumber; (void)admissionDate; notAvailable("GetConfinementPeriod"); }
};

} // namespace components
