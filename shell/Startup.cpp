/*
 * Runs the station's start-up. Main creates the log-on component and shows its log-in, and calls
 * run only after a connected log-in. run creates the suite components in a fixed order, hands them
 * the log-on connection, and fills the hospital settings through the loaders, each of which reads
 * the first row of one statement into fields. Failures travel as exceptions: loaders throw
 * db::DbError, a component that cannot be created throws StartupEnded after its own message, and
 * Main catches each kind, reports it once, sets the exit code and closes the splash. Progress text
 * is kept both as a newest-first log for the splash and as an ordered list of lines.
 */
#include "shell/Startup.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "core/MessageService.h"
#include "core/Settings.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace shell {

SplashView::~SplashView() = default;

namespace {

// Ends the start-up sequence after its failure has been reported.
struct StartupEnded {};

// Packs the number, the text and the failing statement into a db::DbError, so Main's DbError
// handler reports it like any database error. Being [[noreturn]], it can end an if without an
// else.
[[noreturn]] void fail(int number, const QString &description, const QString &statement = {})
{
    db::ErrorInfo info;
    info.number = number;
    info.description = description;
    info.source = QStringLiteral("Clinora");
    info.statement = statement;
    throw db::DbError(info);
}

// Every column is wrapped in isnull with 0 or an empty string, so a null comes back as false or
// empty text and needs no check. top 1 keeps the result to a single row.
const QString HospitalFlagsSql = QStringLiteral(
    "Select top 1 isnull(ClientName,'') as ClientName, isnull(IsHMORate,0) isHMORate, isnull(IsOPDstatRate,0) IsOPDstatRate, "
    "isnull(IsAllowOPDShowLabSpecimen,0) IsAllowOPDShowLabSpecimen, isnull(IsAllowOPDChargeChangePrice,0) IsAllowOPDChargeChangePrice, "
    "isnull(isAllowOPDRegisterInpatient,0) isAllowOPDRegisterInpatient, isnull(IsAllowOPDCheckLabSection,0) IsAllowOPDCheckLabSection, "
    "isnull(IsAllowOPDAssessmentRateG,0) IsAllowOPDAssessmentRateG, isnull(isAllowVeldana,0) isAllowVeldana, "
    "isnull(isAllowOPDSearchBarangay,0) isAllowOPDSearchBarangay, Isnull(isAllowOPDSearchCardNumber,0) isAllowOPDSearchCardNumber, "
    "isnull(IsAllowOPDMABRate,0) IsAllowOPDMABRate, isnull(IsAllowOPDUpdateHMOLOA,0) IsAllowOPDUpdateHMOLOA, "
    "IsNull(IsAllowOPDExportReport,0) IsAllowOPDExportReport, IsNull(IsAllowOPDSearchDocBySched,0) IsAllowOPDSearchDocBySched, "
    "IsNull(IsAllowOPDPatientClass,0) IsAllowOPDPatientClass, IsNull(IsAllowOPDShowDiscount,0) IsAllowOPDShowDiscount, isnull(isAllowOPDPayCode,0) isAllowOPDPayCode, "
    "isnull(isAllowMultipleRequest,0) isAllowMultipleRequest, isnull(allowEndConsultation,0) allowEndConsultation, "
    "isnull(isAllowOPFileNumbering,0) isAllowOPFileNumbering, isnull(isAllowCreateNewIDnum,0)isAllowCreateNewIDnum, isnull(isAllowSpecializedCompanyRate,0)isAllowSpecializedCompanyRate,"
    "isnull(isAllowAssessmentDiscount, 0)isAllowAssessmentDiscount,isnull(AllowZeroOnHand,0)AllowZeroOnHand from Patient_Data..tbHospitalInfo");

// The first four columns have no isnull, which is why LoadOPDSettings checks them for null before
// reading. The last three are wrapped. Without top 1 every row is returned, and the loader reads
// only the first.
const QString OPDSettingsSql = QStringLiteral(
    "Select isAllowRequestChargeOnCashPatient,isAllowPromptApprovalNumEntry,isAllowCodeIncVitalSigns,isAllowDischargeWithPending,"
    "ISNULL(IsAllowSendClearance,0) isAllowSendClearance,ISNULL(IsAllowSysandPathExamForm,0) IsAllowSysandPathExamForm,"
    "ISNULL(isAllowValidationOnChargingEntries,0) isAllowValidationOnChargingEntries  from patient_data..tbopd_settings");

// The two weekend markup dates and the isAssesmentMarkUp and isPostChargeMarkUp columns are not
// wrapped in isnull. The dates are kept as raw variants by the loader.
const QString MarkupSettingsSql = QStringLiteral(
    "Select isnull(isAllowAfterFivePMRate, 0)isAllowAfterFivePMRate, isnull(isAllowHolidayRate,0)isAllowHolidayRate, "
    "isnull(isAllowNewOPStatRate,0) isAllowNewOPStatRate, isnull(isAllowWeekendRate,0) isAllowWeekendRate, isnull(isAllowAfterFiveLabChemOnly,0) isAllowAfterFiveLabChemOnly, "
    "isnull(isAllowAfterFiveAllRevenues, 0) isAllowAfterFiveAllRevenues, dtWeekendStartMarkup,  dtWeekendEndMarkup, isAssesmentMarkUp, isPostChargeMarkUp, "
    "isnull(isAllowHomeService,0) isAllowHomeService,isnull(isAllowSocializeHMORate,0)isAllowSocializeHMORate from Patient_data..tbOPD_settings");

// Four time columns from the first hospital row; the loader keeps them as text, exactly as stored.
const QString StatTimeWindowsSql = QStringLiteral(
    "Select top 1 OPDWeekendStatTimeStart, OPDWeekendStatTimeEnd, OPDHolidayStatTimeStart, OPDHolidayStatTimeEnd from Patient_Data..tbHospitalInfo");

// Shortens the repeated lookup of a column by its ASCII name and reads it through the field's own
// toBool conversion.
bool flag(const db::Recordset &rs, const char *column)
{
    return rs.field(QString::fromLatin1(column)).toBool();
}

} // namespace

// ---- Loaders -------------------------------------------------------------------------------

void LoadHospitalInfo(db::Connection &connection, core::HospitalSettings &settings)
{
    // GetDate() makes CurDate come from the server's clock rather than the workstation's.
    const QString sql = QStringLiteral("Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo");
    db::Recordset rs = connection.openRecordset(sql);
    // An empty table is fatal: fail throws, so run stops before any later step, and Main reports
    // the error together with this statement.
    if (rs.recordCount() == 0)
        fail(db::errors::NoCurrentRecord,
             QStringLiteral("The hospital information is missing: Patient_Data..tbHospitalInfo has no row."), sql);
    // Only the first row is read; any further rows are ignored.
    rs.moveFirst();
    settings.HospitalID = rs.field(QStringLiteral("HospitalID")).toString();
    settings.Company = rs.field(QStringLiteral("Company")).toString();
    settings.Address1 = rs.field(QStringLiteral("Address1")).toString();
    settings.CurDate = rs.field(QStringLiteral("CurDate")).toDateTime();
    settings.MTSServerName = rs.field(QStringLiteral("MTSServerName")).toString();
    settings.TINNO = rs.field(QStringLiteral("TINNO")).toString();   // a null reads as empty text
}

// Returns ClientName so the caller can branch on the client. When there is no row, only ClientName
// is cleared; every switch keeps whatever value it had before.
QString LoadHospitalFlags(db::Connection &connection, core::HospitalSettings &settings)
{
    db::Recordset rs = connection.openRecordset(HospitalFlagsSql);
    if (rs.recordCount() > 0) {
        rs.moveFirst();
        settings.ClientName = rs.field(QStringLiteral("ClientName")).toString();
        // The column is looked up by the alias the statement gives it (isHMORate), not by the
        // table's column name.
        settings.isHMORate = flag(rs, "isHMORate");
        settings.IsOPDstatRate = flag(rs, "IsOPDstatRate");
        settings.IsAllowOPDShowLabSpecimen = flag(rs, "IsAllowOPDShowLabSpecimen");
        settings.IsAllowOPDChargeChangePrice = flag(rs, "IsAllowOPDChargeChangePrice");
        settings.IsAllowOPDCheckLabSection = flag(rs, "IsAllowOPDCheckLabSection");
        settings.IsAllowOPDAssessmentRateG = flag(rs, "IsAllowOPDAssessmentRateG");
        settings.isAllowVeldana = flag(rs, "isAllowVeldana");
        settings.IsAllowOPDExportReport = flag(rs, "IsAllowOPDExportReport");
        settings.IsAllowOPDShowDiscount = flag(rs, "IsAllowOPDShowDiscount");
        settings.isAllowMultipleRequest = flag(rs, "isAllowMultipleRequest");
        settings.isAllowSpecializedCompanyRate = flag(rs, "isAllowSpecializedCompanyRate");
        settings.isAllowAssessmentDiscount = flag(rs, "isAllowAssessmentDiscount");
        settings.AllowZeroOnHand = flag(rs, "AllowZeroOnHand");
        settings.isAllowOPDSearchCardNumber = flag(rs, "isAllowOPDSearchCardNumber");
    } else {
        // An empty ClientName fails the "KLN" test in run, so the stat time windows are not
        // loaded.
        settings.ClientName.clear();
    }
    return settings.ClientName;
}

// When the settings table has no row, all seven switches keep their previous values.
void LoadOPDSettings(db::Connection &connection, core::HospitalSettings &settings)
{
    db::Recordset rs = connection.openRecordset(OPDSettingsSql);
    if (rs.recordCount() == 0)
        return;
    rs.moveFirst();
    // The first four columns come without a null guard: a null there is a broken settings row.
    for (const char *column : {"isAllowRequestChargeOnCashPatient", "isAllowPromptApprovalNumEntry",
                               "isAllowCodeIncVitalSigns", "isAllowDischargeWithPending"}) {
        // All four columns are checked before anything is assigned. For example, a null in the
        // third column throws with that column's name and leaves every switch untouched.
        if (rs.field(QString::fromLatin1(column)).isNull())
            fail(94, QStringLiteral("Invalid use of Null: patient_data..tbopd_settings.%1 is null.").arg(QString::fromLatin1(column)),
                 OPDSettingsSql);
    }
    settings.isAllowRequestChargeOnCashPatient = flag(rs, "isAllowRequestChargeOnCashPatient");
    settings.isAllowPromptApprovalNumEntry = flag(rs, "isAllowPromptApprovalNumEntry");
    settings.isAllowCodeIncVitalSigns = flag(rs, "isAllowCodeIncVitalSigns");
    settings.isAllowDischargeWithPending = flag(rs, "isAllowDischargeWithPending");
    settings.IsAllowSendClearance = flag(rs, "isAllowSendClearance");
    settings.IsAllowSysAndPathExamForm = flag(rs, "IsAllowSysandPathExamForm");
    settings.isAllowValidationOnChargingEntries = flag(rs, "isAllowValidationOnChargingEntries");
}

// When there is no row, every markup switch and both weekend dates keep their previous values.
void LoadMarkupSettings(db::Connection &connection, core::HospitalSettings &settings)
{
    db::Recordset rs = connection.openRecordset(MarkupSettingsSql);
    if (rs.recordCount() == 0)
        return;
    rs.moveFirst();
    settings.isAllowAfterFivePMRate = flag(rs, "isAllowAfterFivePMRate");
    settings.isAllowHolidayRate = flag(rs, "isAllowHolidayRate");
    settings.isAllowNewOPStatRate = flag(rs, "isAllowNewOPStatRate");
    settings.isAllowWeekendRate = flag(rs, "isAllowWeekendRate");
    settings.isAllowAfterFiveLabChemOnly = flag(rs, "isAllowAfterFiveLabChemOnly");
    settings.isAllowAfterFiveAllRevenues = flag(rs, "isAllowAfterFiveAllRevenues");
    // value() keeps the raw variant, so a null in the table stays distinguishable from a real
    // date.
    settings.dtWeekendStartMarkup = rs.field(QStringLiteral("dtWeekendStartMarkup")).value();
    settings.dtWeekendEndMarkup = rs.field(QStringLiteral("dtWeekendEndMarkup")).value();
    settings.isAssesmentMarkUp = flag(rs, "isAssesmentMarkUp");
    settings.isPostChargeMarkUp = flag(rs, "isPostChargeMarkUp");
    settings.isAllowHomeService = flag(rs, "isAllowHomeService");
    settings.isAllowSocializeHMORate = flag(rs, "isAllowSocializeHMORate");
}

// run calls this only when ClientName is "KLN"; for any other client these four fields stay as
// they were.
void LoadStatTimeWindows(db::Connection &connection, core::HospitalSettings &settings)
{
    db::Recordset rs = connection.openRecordset(StatTimeWindowsSql);
    if (rs.recordCount() == 0)
        return;
    rs.moveFirst();
    settings.OPDWeekendStatTimeStart = rs.field(QStringLiteral("OPDWeekendStatTimeStart")).toString();
    settings.OPDWeekendStatTimeEnd = rs.field(QStringLiteral("OPDWeekendStatTimeEnd")).toString();
    settings.OPDHolidayStatTimeStart = rs.field(QStringLiteral("OPDHolidayStatTimeStart")).toString();
    settings.OPDHolidayStatTimeEnd = rs.field(QStringLiteral("OPDHolidayStatTimeEnd")).toString();
}

void LoadSeaFarer(db::Connection &connection, core::HospitalSettings &settings)
{
    db::Recordset rs = connection.openRecordset(QStringLiteral("Select SeaFarer from Patient_Data..tbhospitalInfo"));
    // The && short-circuits, so the field is never read when there is no row; in that case
    // SeaFarer becomes false. The field is read at the recordset's position right after opening,
    // without moveFirst.
    settings.SeaFarer = rs.recordCount() > 0 && rs.field(QStringLiteral("SeaFarer")).toBool();
}

void ReloadHospitalCharging(db::Connection &connection, core::HospitalSettings &settings)
{
    db::Recordset rs = connection.openRecordset(QStringLiteral("Select * from PATIENT_DATA..tbHospitalInfo"));
    // When there is no row, Company, MTSServerName and every charging switch keep their previous
    // values.
    if (rs.recordCount() == 0)
        return;
    rs.moveFirst();
    settings.IsNursePrint = false;
    settings.Company = rs.field(QStringLiteral("Company")).toString();
    settings.Bygeneric = flag(rs, "Bygeneric");
    settings.MTSServerName = rs.field(QStringLiteral("MTSServerName")).toString();
    settings.IsNursePrint = flag(rs, "IsNursePrint");
    settings.IsLBDirectCharging = flag(rs, "IsLBDirectCharging");
    settings.IsXRDirectCharging = flag(rs, "IsXRDirectCharging");
    settings.IsUSDirectCharging = flag(rs, "IsUSDirectCharging");
    settings.IsCTDirectCharging = flag(rs, "IsCTDirectCharging");
    settings.IsHSDirectCharging = flag(rs, "IsHSDirectCharging");
}

// ---- The start-up sequence -----------------------------------------------------------------

Startup::Startup(components::ComponentSet &components, core::Session &session, core::HospitalSettings &settings,
                 components::ComponentFactory &factory)
    : components_(components), session_(session), settings_(settings), factory_(factory)
{
}

Startup::~Startup() = default;

// Prepends the text so the newest line comes first. For example, "A" then "B" gives log_
// "B\r\nA\r\n", while lines_ holds A, B in the order shown.
void Startup::ShowStartupProgress(const QString &text)
{
    log_ = text + QStringLiteral("\r\n") + log_;
    lines_.append(text);
    if (splash_)
        splash_->setLog(log_);
    // Pumping events lets the splash repaint during the blocking start-up. User input is excluded,
    // so nothing can be clicked before start-up ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Its own message has already been shown here. StartupEnded is caught by Main without a second
// report, and exit code 2 tells this case apart from reported failures, which use 1.
void Startup::cannotCreate(const QString &progId)
{
    core::MsgBox(QStringLiteral("Can not create object ") + progId + QStringLiteral(".  Register this DLL.  "));
    exitCode_ = 2;
    throw StartupEnded{};
}

// Shows the error as a critical box and marks the run as failed with exit code 1. Main reads
// exitCode_ afterwards to choose Failed.
void Startup::report(int number, const QString &description)
{
    core::MsgBox(QStringLiteral("The station could not start.\n\nError %1: %2").arg(number).arg(description),
           core::MsgIcon::Critical, QStringLiteral("Clinora"));
    exitCode_ = 1;
}

Startup::Outcome Startup::Main()
{
    // Clearing the state first lets Main run a second time without carrying over the previous log
    // or exit code.
    exitCode_ = 0;
    log_.clear();
    lines_.clear();
    // Set only once the log-in has connected, so the final result can tell a cancelled log-in
    // apart from a completed run.
    bool loggedIn = false;
    try {
        // 1. The log-on component and its log-in dialog.
        components_.setLogon(CreateComponent<components::LogonUser>(components::progids::Logon));
        // The factory is given the log-on component before any other component is created through
        // it.
        factory_.setLogon(components_.LogonComponent);
        components_.LogonComponent->setPasswordDeptCode(QStringLiteral("18"));
        components_.LogonComponent->showmain();
        // 2. The station's constants.
        session_.StationCode = QStringLiteral("OPD");
        session_.StationName = QStringLiteral("Clinora");
        session_.RevenueID = QStringLiteral("OP");
        // 3. No log-in, no station.
        if (!components_.LogonComponent->connected())
            return Outcome::NotLoggedIn;
        loggedIn = true;
        run();
    } catch (const StartupEnded &) {
    } catch (const db::DbError &e) {
        report(e.number(), e.description());
    } catch (const components::ComponentError &e) {
        report(e.number(), e.description());
    } catch (const std::exception &e) {
        // Any other standard exception is reported under the number 5 with its what() text.
        report(5, QString::fromUtf8(e.what()));
    }
    // The splash is closed on failure as well. On success run has already closed it at step 19, so
    // closeSplash can be called twice.
    if (splash_)
        splash_->closeSplash();
    // The exit code outranks loggedIn: a failure after a successful log-in still returns Failed.
    if (exitCode_ != 0)
        return Outcome::Failed;
    return loggedIn ? Outcome::Running : Outcome::NotLoggedIn;
}

void Startup::run()
{
    using namespace components;
    ComponentSet &c = components_;

    // 4. The splash window, then who logged in.
    if (splash_)
        splash_->showSplash();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Read here and read again at step 16, so the value the log-on component holds at that later
    // point is the one kept.
    session_.EmployeeCode = c.LogonComponent->EmployeeCode();

    // 5. The components, in this order.
    c.LookupComponent1 = CreateComponent<Lookup>(progids::Lookup);
    c.IcdComponent = CreateComponent<IcdLookup>(progids::IcdLookup);
    c.FinderComponent = CreateComponent<PatientFinder>(progids::Finder);
    c.LookupComponent2 = CreateComponent<Lookup>(progids::Lookup);
    c.LabViewerComponent = CreateComponent<ResultViewer>(progids::LabViewer);
    c.DrugCatalogComponent = CreateComponent<DrugItem>(progids::DrugCatalog);
    c.DrugListComponent1 = CreateComponent<DrugPickList>(progids::BrandList);
    c.KeyFilterComponent = CreateComponent<KeyFilter>(progids::KeyFilter);
    c.LookupComponent3 = CreateComponent<Lookup>(progids::Lookup);
    CreateComponent<KeyFilter>(progids::KeyFilter);   // a second key filter, as the suite expects; unused
    c.StatementComponent = CreateComponent<AccountStatement>(progids::Statement);
    c.ImagingComponent = CreateComponent<ImagingLookup>(progids::Imaging);
    c.PhotoComponent = CreateComponent<PhotoCapture>(progids::Photo);
    // These without the factory's message: a failure is an ordinary start-up failure.
    c.ServicesComponent = factory_.createAs<SharedServices>(progids::Services);
    factory_.createAs<LabelPrinter>(progids::LabelPrinter);   // created to prove the printer is there; unused
    c.ScriptShell = factory_.createAs<ScriptHost>(progids::ScriptShell);
    c.ClaimFormComponent = factory_.createAs<ClaimEntry>(progids::ClaimForm);

    db::Connection &connection = session_.connection();

    // 6.
    ShowStartupProgress(QStringLiteral("CF4 Entries"));
    c.ClaimFormComponent->setActiveConnection(&connection);
    c.ServicesComponent->setEXEPath(programFolder_);

    // 7.
    ShowStartupProgress(QStringLiteral("Setting Webcam."));
    c.PhotoComponent->SetTolvanUser(c.LogonComponent.get());

    // 8.
    connection.setCommandTimeout(120);

    // 9.
    ShowStartupProgress(QStringLiteral("Getting Hospital Info."));
    // Must run before step 10, because the Lookup and Imaging setup reads MTSServerName and
    // Company, which this loader fills.
    LoadHospitalInfo(connection, settings_);

    // 10.
    ShowStartupProgress(QStringLiteral("LookupForms."));
    // MTSServerName and Company come from LoadHospitalInfo at step 9, so this step cannot be moved
    // ahead of it.
    c.LookupComponent1->setMTS_Server(settings_.MTSServerName);
    c.LookupComponent1->setSearchMode(true);
    c.LookupComponent1->Initialize_Classes();
    c.LookupComponent1->setConnection(&connection);
    c.LookupComponent1->setCompanyName(settings_.Company);
    c.IcdComponent->setActiveConnection(&connection);

    // 11.
    ShowStartupProgress(QStringLiteral("RSearcher."));
    c.ImagingComponent->Initialize_Classes();
    c.ImagingComponent->setInitConnection(&connection);
    // The hospital name passed here is the Company read at step 9.
    c.ImagingComponent->setHospital(settings_.Company);
    c.ImagingComponent->setRevenueID(QStringLiteral("OP"));

    // 12. The drug master again, and the second pick list. Bygeneric is not loaded yet at this
    // point (only the charging reload sets it), so this is the by-brand list.
    c.DrugCatalogComponent = CreateComponent<DrugItem>(progids::DrugCatalog);
    // Bygeneric is read here before ReloadHospitalCharging has set it, so the choice depends on
    // its value at this moment.
    c.DrugListComponent2 = CreateComponent<DrugPickList>(settings_.Bygeneric ? progids::GenericList : progids::BrandList);

    // 13.
    ShowStartupProgress(QStringLiteral("Registration DLL."));
    c.RegistrationComponent = CreateComponent<Registration>(progids::Registration);
    ShowStartupProgress(QStringLiteral("Registration DLL Set User."));
    c.RegistrationComponent->TolvanUser(c.LogonComponent.get());
    c.RegistrationComponent->setMyClassRegistration(c.RegistrationComponent.get());
    c.RegistrationComponent->setEXEPath(programFolder_);
    c.RegistrationComponent->setEXEName(QStringLiteral("OPD"));
    c.RegistrationComponent->setStationN(session_.StationCode);
    c.FinderComponent->setEXEName(QStringLiteral("OPD"));

    // 14.
    ShowStartupProgress(QStringLiteral("Drug List."));
    // Replaces the step-5 brand list in the set with a fresh instance.
    c.DrugListComponent1 = CreateComponent<DrugPickList>(progids::BrandList);

    // 15.
    ShowStartupProgress(QStringLiteral("Nurse Activity."));
    c.WardOrdersComponent = CreateComponent<WardOrders>(progids::WardOrders);
    c.WardResultsComponent = CreateComponent<WardOrderResults>(progids::WardOrderResults);
    c.WardStayResultsComponent = CreateComponent<WardStayResults>(progids::WardStayResults);
    c.WardStayComponent = CreateComponent<WardStay>(progids::WardStay);

    // 16.
    session_.EmployeeCode = c.LogonComponent->EmployeeCode();
    ShowStartupProgress(QStringLiteral("Init Patient Search (PatientFinder.dll). "));
    // Each init runs only if the one before it returned true. A false silently skips the rest of
    // the chain and raises no failure, and start-up continues at step 17.
    if (c.FinderComponent->InitConnection(&connection, QString())) {
        ShowStartupProgress(QStringLiteral("Init Drug."));
        if (c.DrugCatalogComponent->InitConnect(connection.connectionText())) {
            ShowStartupProgress(QStringLiteral("Init Drug List."));
            c.DrugListComponent2->InitConnection(connection.connectionText());
        }
    }

    // 17.
    ShowStartupProgress(QStringLiteral("OPD Settings."));
    // Must come before the ClientName test below, because that test reads the value this loader
    // sets.
    LoadHospitalFlags(connection, settings_);
    // May throw when one of the four unguarded columns is null, which ends start-up through Main's
    // DbError handler.
    LoadOPDSettings(connection, settings_);

    // 18.
    ShowStartupProgress(QStringLiteral("Markup Settings."));
    LoadMarkupSettings(connection, settings_);
    // The comparison is exact, so "kln" or "KLN " would not match and the windows would not load.
    if (settings_.ClientName == QLatin1String("KLN"))
        LoadStatTimeWindows(connection, settings_);

    // 19. The main window, then the splash closes.
    session_.OPDLocation = core::settings::opdLocation();
    // Each hook is optional. An unset std::function is skipped, so tests can run the whole
    // sequence without any windows.
    if (showMainWindow)
        showMainWindow();
    if (splash_)
        splash_->closeSplash();

    // 20. A workstation without a location is asked for one.
    if (core::settings::opdLocation().isEmpty() && showModuleLocation)
        showModuleLocation();
}

} // namespace shell
