#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace db { class Connection; }
namespace core { struct Session; }
namespace components { struct ComponentSet; }

namespace users {

// A failure of Load_UserSetting, raised to the caller as the station reports object errors.
class UserSettingError : public std::runtime_error {
public:
    explicit UserSettingError(const QString &cause);
    static constexpr qint64 Number = 0x80040064;   // object-error base + 100
    qint64 number() const { return Number; }
    QString source() const { return QStringLiteral("prjClinora.clsUserSetting.Load_UserSetting"); }
    QString description() const { return QStringLiteral("clsUserSetting component failure"); }
    QString cause() const { return cause_; }   // what actually failed, for the log

private:
    QString cause_;
};

// The user's rights for the run: which of the main window's menus are enabled, the yes/no
// properties the other windows read when they open ("True" / "False"), two context flags and
// the flags of the master patient search and registration components.
//
// One instance for the program (userSetting()). Menus are named by their control names and
// switched in their enabled state only, never in their visibility: each switch is kept here
// (menuEnabled()) and announced (menuSwitched), and the window that owns the menus applies it
// (users/UserMenusUi.h). The properties that read "True" become the session's rights.
class clsUserSetting : public QObject {
    Q_OBJECT

public:
    explicit clsUserSetting(QObject *parent = nullptr);

    // Enables "File" and disables every switchable menu.
    void Initialize_Menu();
    // Applies the rows of Patient_Data..tbOPDUserSetting of `employeeCode` in numeric order of
    // menuid. No rows: nothing changes. Throws UserSettingError; menus switched before the
    // failure keep their new state.
    void Load_UserSetting(const QString &employeeCode);
    // The same on an explicit connection, session and components (tests, tools).
    void Load_UserSetting(db::Connection &connection, core::Session &session, components::ComponentSet &components,
                          const QString &employeeCode);

    // Back to the state at program start (every property as never set, no menu recorded).
    void reset();

    // ---- Properties, "True" or "False" (an empty text where never set for the seven clinical
    // tabs); every reader treats anything but "True" as off. --------------------------------------
    QString NewRegistration() const { return prop("NewRegistration"); }
    QString EditRegistration() const { return prop("EditRegistration"); }
    QString DischargeRegistration() const { return prop("DischargeRegistration"); }
    QString AllowTransaction() const { return prop("AllowTransaction"); }
    QString ResultEntry() const { return prop("ResultEntry"); }
    QString AssesstmentEntry() const { return prop("AssesstmentEntry"); }
    QString AssesstmentStatus() const { return prop("AssesstmentStatus"); }
    QString ViewPreviousCharges() const { return prop("ViewPreviousCharges"); }
    QString DataSheet() const { return prop("DataSheet"); }
    QString Certificate() const { return prop("Certificate"); }
    QString PreviousConsultation() const { return prop("PreviousConsultation"); }
    QString PatientPhoto() const { return prop("PatientPhoto"); }
    QString PatientLabel() const { return prop("PatientLabel"); }
    QString PrintCard() const { return prop("PrintCard"); }
    QString QueNumber() const { return prop("QueNumber"); }
    QString EditAdmDateDcrDate() const { return prop("EditAdmDateDcrDate"); }
    QString SendRequest() const { return prop("SendRequest"); }
    QString NursesActivityRequest() const { return prop("NursesActivityRequest"); }
    QString ViewResults() const { return prop("ViewResults"); }
    QString VitalSigns() const { return prop("VitalSigns"); }
    QString NursesNotes() const { return prop("NursesNotes"); }
    QString PatientProfile() const { return prop("PatientProfile"); }
    QString ClinicalSummary() const { return prop("ClinicalSummary"); }
    QString ClinicalProcedures() const { return prop("ClinicalProcedures"); }
    QString ViewSOA() const { return prop("ViewSOA"); }
    QString AllowCF4Entries() const { return prop("AllowCF4Entries"); }
    QString AllowCF4OnRegistration() const { return prop("AllowCF4OnRegistration"); }
    QString AllowCF4RequireFieldsUponDischarge() const { return prop("AllowCF4RequireFieldsUponDischarge"); }

    // Any property by its name; true only when it reads "True".
    QString property(const QString &name) const { return props_.value(name, defaultOf(name)); }
    bool isOn(const QString &name) const { return property(name) == QLatin1String("True"); }
    static const QStringList &propertyNames();

    // ---- Menus -----------------------------------------------------------------------------
    // The menus Initialize_Menu disables (every switchable one but "User Log").
    static const QStringList &switchableMenus();
    // The menu (control name) that `menuId` switches, or an empty text when it switches none
    // (1 gives "mnuFile"); the match is on the exact text, so "64 " matches nothing.
    static QString menuOf(const QString &menuId);
    // The property that `menuId` sets, or an empty text.
    static QString propertyOf(const QString &menuId);
    // The last state given to a menu here; `fallback` when none was given.
    bool menuEnabled(const QString &control, bool fallback = false) const { return menus_.value(control, fallback); }
    bool hasMenuState(const QString &control) const { return menus_.contains(control); }

signals:
    // After Load_UserSetting has applied a user's rows (also when it changed nothing).
    void settingsApplied();
    // A menu or button (by control name) was switched on or off.
    void menuSwitched(const QString &control, bool enabled);

private:
    QString prop(const char *name) const { return property(QString::fromLatin1(name)); }
    static QString defaultOf(const QString &name);
    void publishRights(core::Session &session) const;
    void setMenu(const QString &control, bool enabled);
    void setProperty(const QString &name, bool on) { props_.insert(name, on ? QStringLiteral("True") : QStringLiteral("False")); }
    void apply(const QString &menuId, bool on, core::Session &session, components::ComponentSet &components);

    QHash<QString, QString> props_;
    QHash<QString, bool> menus_;
};

// The one instance for the run.
clsUserSetting &userSetting();

} // namespace users
