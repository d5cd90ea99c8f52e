/*
 * Turns a user's rows of Patient_Data..tbOPDUserSetting into the program's rights. The kRights
 * table maps each menu id to a main-window control, a yes/no property, both or neither. apply
 * looks an id up and switches the control through setMenu, which records the state and emits
 * menuSwitched; it also stores the property as "True" or "False" and sets the few session and
 * component flags handled by id. Load_UserSetting drives apply row by row and ends with
 * publishRights, which copies the properties that read "True" into the session's granted rights.
 * Initialize_Menu and reset give the starting state before a load.
 */
#include "users/clsUserSetting.h"

#include "components/Components.h"
#include "db/Connection.h"
#include "components/ComponentSet.h"
#include "core/Session.h"

namespace users {

// what() always gives the fixed component-failure text; the underlying message is kept apart in
// cause_.
UserSettingError::UserSettingError(const QString &cause)
    : std::runtime_error("clsUserSetting component failure"), cause_(cause)
{
}

namespace {

// One row of kRights; an entry with neither a control nor a property is acted on by its id in
// apply, and entry 59 sets both.
struct RightEntry {
    const char *id;
    const char *menu;       // control switched in the main window, or nullptr
    const char *property;   // property set, or nullptr
};

// What each menu id switches. Ids not listed have no effect.
const RightEntry kRights[] = {
    {"1", "mnuFile", nullptr},
    {"10", "mnuReceivableCharges", nullptr},
    {"13", "mnuEditName", nullptr},
    {"15", "mnu_Build_OPDPackage", nullptr},
    {"16", "mnuReports", nullptr},
    {"17", "mnuIndexes", nullptr},
    {"18", "mnuPhysician", nullptr},
    {"19", "mnuService", nullptr},
    {"20", "mnuDisease", nullptr},
    {"21", "mnu_Census_Report", nullptr},
    {"22", "OPDLogbook", nullptr},
    {"23", "mnuDailyCensusReport", nullptr},
    {"24", "mnuService_Report", nullptr},
    {"25", "mnuPerUnit_Report", nullptr},
    {"26", "mnuCensusReportPeriod", nullptr},
    {"27", "mnuCensusWithPHIC", nullptr},
    {"28", "mnuCensusCompany", nullptr},
    {"29", "mnuCensusPersonal", nullptr},
    {"30", "mnu_CausesofConsultation", nullptr},
    {"31", "mnuMonthlyDOHRep", nullptr},
    {"32", "mnuMonthlyOPDLogbook", nullptr},
    {"33", "mnuMonthlyReport", nullptr},
    {"34", "mnuMonthlyChiefComplaints", nullptr},
    {"35", "mnuMonthlyServices", nullptr},
    {"36", "mnuMonthlyPaymentCategory", nullptr},
    {"37", "mnuMonthlyGender", nullptr},
    {"38", "mnuMonthlyDoctors", nullptr},
    {"39", "mnuHMOLOAMonitoring", nullptr},
    {"40", "mnuMonthlyOPDCensusHMO", nullptr},
    {"41", "mnuDailyCensusPatientType", nullptr},
    {"42", "mnuPatientList", nullptr},
    {"43", "mnuReportOfActivities", nullptr},
    {"44", "mnuSummaryOfDemography", nullptr},
    {"45", "mnuMonthlyPhysicianIndex", nullptr},
    {"46", "mnuDOHReport", nullptr},
    {"47", "mnuDOHServices", nullptr},
    {"48", "mnuDOHConsultation", nullptr},
    {"49", "mnuOutPatientIndexCard", nullptr},
    {"50", "mnuAssessmentStatus", nullptr},
    {"51", "mnuMasterFileReport", nullptr},
    {"52", nullptr, "AllowTransaction"},
    {"55", nullptr, "AssesstmentEntry"},
    {"58", nullptr, "ViewPreviousCharges"},
    {"59", "cmdAssessmentStatus", "AssesstmentStatus"},
    {"61", "mnuOPDSettings", nullptr},
    {"62", nullptr, "NewRegistration"},
    {"63", nullptr, "EditRegistration"},
    {"66", nullptr, "ResultEntry"},
    {"68", nullptr, "DataSheet"},
    {"69", nullptr, "Certificate"},
    {"70", nullptr, "SendRequest"},
    {"71", nullptr, "NursesActivityRequest"},
    {"72", nullptr, "ViewResults"},
    {"73", nullptr, "VitalSigns"},
    {"74", nullptr, "NursesNotes"},
    {"75", nullptr, "PatientProfile"},
    {"76", nullptr, "ClinicalSummary"},
    {"77", nullptr, "ClinicalProcedures"},
    {"78", nullptr, nullptr},   // AssessmentDiscountRight (context)
    {"79", nullptr, "DischargeRegistration"},
    {"80", nullptr, "ViewSOA"},
    {"81", "mnuUserLogs", nullptr},
    {"82", nullptr, nullptr},   // ValidateUserOnTransaction (context)
    {"84", nullptr, "PreviousConsultation"},
    {"85", nullptr, "PatientPhoto"},
    {"86", nullptr, "PatientLabel"},
    {"87", nullptr, "PrintCard"},
    {"88", nullptr, "QueNumber"},
    {"89", nullptr, "EditAdmDateDcrDate"},
    {"90", nullptr, nullptr},   // master patient search: RegisterWithNewHospNum
    {"92", nullptr, nullptr},   // registration: AllowHMOTagging
    {"93", nullptr, "AllowCF4Entries"},
    {"94", nullptr, "AllowCF4OnRegistration"},
    {"95", nullptr, "AllowCF4RequireFieldsUponDischarge"},
};

const RightEntry *rightOf(const QString &menuId)
{
    // A linear scan over kRights comparing exact text, so " 16" or "016" find nothing and give
    // nullptr.
    for (const RightEntry &r : kRights)
        if (menuId == QLatin1String(r.id))
            return &r;
    return nullptr;
}

} // namespace

clsUserSetting::clsUserSetting(QObject *parent) : QObject(parent) {}

const QStringList &clsUserSetting::propertyNames()
{
    // The same names that the property fields of kRights set, built once.
    static const QStringList names = {
        QStringLiteral("NewRegistration"), QStringLiteral("EditRegistration"), QStringLiteral("DischargeRegistration"),
        QStringLiteral("AllowTransaction"), QStringLiteral("ResultEntry"), QStringLiteral("AssesstmentEntry"),
        QStringLiteral("AssesstmentStatus"), QStringLiteral("ViewPreviousCharges"), QStringLiteral("DataSheet"),
        QStringLiteral("Certificate"), QStringLiteral("PreviousConsultation"), QStringLiteral("PatientPhoto"),
        QStringLiteral("PatientLabel"), QStringLiteral("PrintCard"), QStringLiteral("QueNumber"),
        QStringLiteral("EditAdmDateDcrDate"), QStringLiteral("SendRequest"), QStringLiteral("NursesActivityRequest"),
        QStringLiteral("ViewResults"), QStringLiteral("VitalSigns"), QStringLiteral("NursesNotes"),
        QStringLiteral("PatientProfile"), QStringLiteral("ClinicalSummary"), QStringLiteral("ClinicalProcedures"),
        QStringLiteral("ViewSOA"), QStringLiteral("AllowCF4Entries"), QStringLiteral("AllowCF4OnRegistration"),
        QStringLiteral("AllowCF4RequireFieldsUponDischarge"),
    };
    return names;
}

QString clsUserSetting::defaultOf(const QString &name)
{
    static const QStringList emptyByDefault = {
        QStringLiteral("SendRequest"), QStringLiteral("NursesActivityRequest"), QStringLiteral("ViewResults"),
        QStringLiteral("NursesNotes"), QStringLiteral("PatientProfile"), QStringLiteral("ClinicalSummary"),
        QStringLiteral("ClinicalProcedures"),
    };
    // The seven listed names read as an empty text when never set and every other name reads as
    // "False"; property() falls back to this only for names missing from props_.
    return emptyByDefault.contains(name) ? QString() : QStringLiteral("False");
}

const QStringList &clsUserSetting::switchableMenus()
{
    // Built once on the first call from the controls of kRights, in table order, skipping the
    // three names below.
    static const QStringList menus = [] {
        QStringList list;
        for (const RightEntry &r : kRights) {
            if (!r.menu)
                continue;
            const QString name = QString::fromLatin1(r.menu);
            // "File" is enabled by the reset, "User Log" keeps its design state and the
            // assessment-status button is not a menu.
            if (name == QLatin1String("mnuFile") || name == QLatin1String("mnuUserLogs")
                || name == QLatin1String("cmdAssessmentStatus"))
                continue;
            list.append(name);
        }
        return list;
    }();
    return menus;
}

QString clsUserSetting::menuOf(const QString &menuId)
{
    const RightEntry *r = rightOf(menuId);
    // An unknown id and an entry without a control both give an empty text.
    return r && r->menu ? QString::fromLatin1(r->menu) : QString();
}

QString clsUserSetting::propertyOf(const QString &menuId)
{
    const RightEntry *r = rightOf(menuId);
    return r && r->property ? QString::fromLatin1(r->property) : QString();
}

void clsUserSetting::setMenu(const QString &control, bool enabled)
{
    // The state is stored before the signal so that a slot reading menuEnabled sees the new value.
    menus_.insert(control, enabled);
    emit menuSwitched(control, enabled);
}

void clsUserSetting::Initialize_Menu()
{
    // mnuUserLogs and cmdAssessmentStatus are not in the switchable list, so this leaves them as
    // they were.
    setMenu(QStringLiteral("mnuFile"), true);
    for (const QString &menu : switchableMenus())
        setMenu(menu, false);
}

void clsUserSetting::publishRights(core::Session &session) const
{
    // Cleared first so rights from an earlier load do not linger; only the exact text "True"
    // grants a right, while "False" and empty texts do not.
    session.rights.granted.clear();
    for (auto it = props_.cbegin(); it != props_.cend(); ++it)
        if (it.value() == QLatin1String("True"))
            session.rights.granted.insert(it.key());
}

void clsUserSetting::reset()
{
    // Nothing is emitted, so controls keep their current enabled state, and the session's granted
    // rights stay as they are until the next publish.
    props_.clear();
    menus_.clear();
}

void clsUserSetting::apply(const QString &menuId, bool on, core::Session &session, components::ComponentSet &components)
{
    const RightEntry *r = rightOf(menuId);
    // Ids not in kRights are ignored.
    if (!r)
        return;
    const QString id = QString::fromLatin1(r->id);
    // Id 1 enables File whatever its status and stops there, so a row for id 1 reading False never
    // disables File.
    if (id == QLatin1String("1")) {
        setMenu(QStringLiteral("mnuFile"), true);
        return;
    }
    // A row can switch a control and set a property at once, as id 59 does.
    if (r->menu)
        setMenu(QString::fromLatin1(r->menu), on);
    if (r->property)
        setProperty(QString::fromLatin1(r->property), on);

    // Ids 93 and 94 have also set their property above; a component flag is skipped when its
    // component pointer is null.
    if (id == QLatin1String("78")) {
        session.AssessmentDiscountRight = on;
    } else if (id == QLatin1String("82")) {
        session.ValidateUserOnTransaction = on;
    } else if (id == QLatin1String("90")) {
        if (components.FinderComponent)
            components.FinderComponent->setRegisterWithNewHospNum(on);
    } else if (id == QLatin1String("92")) {
        if (components.RegistrationComponent)
            components.RegistrationComponent->setAllowHMOTagging(on);
    } else if (id == QLatin1String("93")) {
        if (components.RegistrationComponent)
            components.RegistrationComponent->setAllowCF4Entries(on);
    } else if (id == QLatin1String("94")) {
        if (components.RegistrationComponent)
            components.RegistrationComponent->setAllowCF4OnRegistration(on);
    }
}

void clsUserSetting::Load_UserSetting(const QString &employeeCode)
{
    core::Session &session = core::session();
    // Checked here so that a missing connection reaches the caller as UserSettingError, the same
    // as a database failure.
    if (!session.hasConnection())
        throw UserSettingError(QStringLiteral("There is no database connection."));
    Load_UserSetting(session.connection(), session, components::installed(), employeeCode);
}

void clsUserSetting::Load_UserSetting(db::Connection &connection, core::Session &session,
                                      components::ComponentSet &components, const QString &employeeCode)
{
    try {
        db::Recordset rs = connection.openRecordset(
            QStringLiteral("Select * from Patient_Data..tbOPDUserSetting where EmployeeID = ? "
                           "order by cast(menuid as int) asc"),
            {employeeCode.trimmed()});
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const QString menuId = rs.field(QStringLiteral("menuid")).toString();
            const db::Field status = rs.field(QStringLiteral("Status"));
            // A null Status, or any text but "True", turns the right off.
            apply(menuId, !status.isNull() && status.toString() == QLatin1String("True"), session, components);
        }
    } catch (const db::DbError &e) {
        publishRights(session);
        throw UserSettingError(e.text());
    }
    publishRights(session);
    // settingsApplied is emitted only when every row was applied without error.
    emit settingsApplied();
}

clsUserSetting &userSetting()
{
    // A function-local static: created on the first call and shared by every caller.
    static clsUserSetting instance;
    return instance;
}

} // namespace users
