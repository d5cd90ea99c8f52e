#pragma once

#include <QDate>
#include <QMainWindow>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMdiArea;
class QMenu;
class QPushButton;
class QTimer;

namespace shell {

// What the main window opens that lives in other subsystems. Each is set by the program
// (app/StationWiring.cpp) or by tests; an unset one shows that the window is not part of this
// build, through the message service. The main window knows no subsystem but through these.
struct MainWindowHooks {
    // Shows the out-patient list as a child of `area` (FormType "Edit", ReportType "A"), or brings
    // the existing one forward; returns it.
    std::function<QWidget *(QMdiArea *area)> openPatientList;
    // Rows in the out-patient list (0 when it is not open).
    std::function<int()> patientListRowCount;
    // The second column (admission number) of the list's selected row.
    std::function<QString()> selectedAdmissionNumber;
    std::function<void(QWidget *parent)> openReceivableCharges;             // modal
    std::function<void(QWidget *parent)> openEditNames;                     // modal
    std::function<void(QWidget *parent)> openModuleSettings;                // modal
    std::function<void(QWidget *parent)> openRequiredEntrySettings;
    std::function<void(QWidget *parent, const QString &search)> openAssessmentStatus;   // modal
    // Switches the window's menus to the user's rights (every switchable menu off, then the
    // user's rows); returns what failed, empty when they were applied.
    std::function<QString(QWidget *window, const QString &employeeCode)> loadUserMenus;
    std::function<void(QWidget *parent)> openUserSettings;                  // modal
    std::function<void(QWidget *parent)> openUserUpdates;                   // modal
    std::function<void(QWidget *parent)> openAuditTrail;                    // modal; module-settings right
    // The log-off window; true when it ended the program.
    std::function<bool(QWidget *parent)> logOff;
    // The module-location window; `onSaved` runs the main window's load sequence again.
    std::function<void(QWidget *parent, std::function<void()> onSaved)> openModuleLocation;
    // A report-options window: `window` names it ("Day", "Period", "Month", "PhysicianIndex",
    // "ServiceIndex", "DiseaseIndex", "ServiceCensus", "Income"), `type` is the report type it
    // gets, `modal` how it is shown, `offerExport` whether its report may be exported.
    std::function<void(QWidget *parent, const QString &window, const QString &type, bool modal, bool offerExport)>
        openReportWindow;
    // Runs "\Reports\ListDoctors.rpt" in the viewer.
    std::function<void(QWidget *parent)> showActiveDoctors;
    // Ends the program (default: closes the main window and leaves the event loop).
    std::function<void()> endProgram;
    // Today's date for the holiday banner's date check (default: the workstation's date).
    std::function<QDate()> today;
};

// The station's main window: a multiple-document frame with the header band, the holiday
// banner, the status bar with its clock and the menu bar. Menus, buttons and labels carry their
// control names as object names.
class frmMain : public QMainWindow {
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    MainWindowHooks &hooks() { return hooks_; }
    QMdiArea *mdiArea() const { return mdi_; }

    // The load sequence: seafarer check, the user's menus, caption, show, holiday banner, the
    // user's name, the out-patient list, the location labels. Run again after the module
    // location is saved. Failures are reported and end the sequence.
    void MDIForm_Load();
    // The caption: "Tolvan - Clinora v" + major.minor.revision.
    static QString caption();

    // The holiday banner: evaluated now, and by the 60 000 ms timer when the date has changed.
    void evaluateHolidayBanner();
    void TimerHoliday_Timer();
    QTimer *holidayTimer() const { return timerHoliday_; }
    bool holidayBannerUp() const { return bannerUp_; }
    QString holidayDate() const { return holidayDate_; }   // "MM/dd/yyyy" of the last evaluation

    // The action of a menu item or button by its control name, refused when the user's rights
    // disable it (the item, or a menu above it). Returns false when refused or unknown.
    bool runMenu(const QString &control);
    // True when `action` and every menu above it are enabled.
    static bool rightAllows(const QAction *action);

    // The actions, each checking the same right as its menu item.
    void openPatientList();
    void cmdAssessmentStatus_Click();
    void logOff();

    // The seafarers' report menus ("PEME Reports", "OMP Report") follow the hospital's switch.
    void applySeaFarer();
    // Shows the window maximised the first time, afterwards as the logged-in user left it.
    void showAsLeft();
    // True after a load failed before the user's menus were applied: only File > Exit works.
    bool lockedToExit() const { return lockedToExit_; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildHeader();
    void buildMenus();
    void buildStatusBar();
    QAction *addItem(QMenu *menu, const QString &caption, const QString &control, std::function<void()> run,
                     bool visible = true);
    QMenu *addMenu(QMenu *parentMenu, const QString &caption, const QString &control, bool visible = true);
    void addReport(QMenu *menu, const QString &caption, const QString &control, const QString &window,
                   const QString &type, bool modal = true, bool exportable = false);
    void openReport(const QString &caption, const QString &window, const QString &type, bool modal, bool exportable);
    void notAvailable(const QString &what);
    void runGuarded(QAction *action, const std::function<void()> &run);
    QDate today() const;

    void mnuReceivableCharges_Click();
    void mnuEditName_Click();
    void mnuUser_Click();
    void mnuUserUpdates_Click();
    void mnuAuditTrail_Click();
    void mnuOPDSettings_Click();
    void mnuModuleLocation_Click();
    void mnuReqEntrySettings_Click();
    void mnuAbout_Click();
    void mnuActiveDoctors_Click();
    bool checkUserSettings();
    // A load that cannot apply the user's rights leaves only File > Exit, and says so.
    void failLoad(const QString &what, const QString &details);
    void lockToExit();
    void unlock();

    MainWindowHooks hooks_;
    QMdiArea *mdi_ = nullptr;
    QFrame *pbHoliday_ = nullptr;
    QLabel *lblHoliday_ = nullptr;
    QLabel *lblWelcome_ = nullptr;
    QLabel *lblLocationCaption_ = nullptr;
    QLabel *lblLocation_ = nullptr;
    QPushButton *cmdPatientList_ = nullptr;
    QPushButton *cmdAssessmentStatus_ = nullptr;
    QLabel *clockPanel_ = nullptr;
    QLabel *statusPanel_ = nullptr;
    QTimer *timerHoliday_ = nullptr;
    QTimer *clockTimer_ = nullptr;
    QString holidayDate_;
    bool bannerUp_ = false;
    QWidget *imgLogOut_ = nullptr;
    bool lockedToExit_ = false;
    QList<QPointer<QObject>> locked_;
};

// Creates the station's one main window, runs its load sequence (which shows it maximised) and
// returns it. The window deletes itself when it closes. Later calls return the same window.
frmMain *showMainWindow(const MainWindowHooks &hooks = {});
// The main window of the run, or nullptr.
frmMain *mainWindow();

} // namespace shell
