/*
 * Builds the station's main MDI window: a header with the patient-list button and the user frame,
 * a holiday banner, the MDI area, the menus and a status bar with a clock. Menu items are QActions
 * named after their control; they run through runGuarded, which refuses an item whose own or any
 * enclosing menu's action is disabled. Feature windows are not built here: each command calls a
 * callback in hooks_, and when that callback is empty it shows a "not available" message instead.
 * MDIForm_Load runs the startup sequence and, on any failure, locks everything but File > Exit
 * until a later load succeeds. A single window instance is kept in a QPointer and handed out by
 * showMainWindow and mainWindow.
 */
#include "shell/frmMain.h"

#include "components/ComponentSet.h"
#include "components/Components.h"
#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/Version.h"
#include "db/Connection.h"
#include "shell/SharedProcedures.h"
#include "shell/Startup.h"
#include "shell/frmAbout.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QList>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace shell {

namespace {

// The one window slot shared by showMainWindow and mainWindow. Because it is a QPointer, it reads
// null once the window, deleted on close through WA_DeleteOnClose, is gone, and the next
// showMainWindow then builds a new window.
QPointer<frmMain> &theMainWindow()
{
    static QPointer<frmMain> window;
    return window;
}

// The log-out picture: a door with an arrow leaving it.
QPixmap logOutPicture()
{
    // On the 28x28 transparent canvas, the light rectangle spanning x 4 to 17 is the door, and the
    // three orange lines form an arrowhead meeting at (25,14) with a shaft starting inside the
    // door at x 11.
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 230, 230), 2));
    p.drawRect(4, 3, 13, 22);
    p.setPen(QPen(QColor(255, 120, 90), 3));
    p.drawLine(11, 14, 25, 14);
    p.drawLine(20, 9, 25, 14);
    p.drawLine(20, 19, 25, 14);
    return pixmap;
}

// A label that acts like a picture box: it reports clicks.
class ClickableLabel : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty; a click then does nothing.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Fires only for a left-button release that lands inside the label, so dragging off the
        // label before releasing cancels the click; the base handler runs in every case.
        if (event->button() == Qt::LeftButton && onClick && rect().contains(event->position().toPoint()))
            onClick();
        QLabel::mouseReleaseEvent(event);
    }
};

// The same conversion the About window uses; integer division turns 200 twips into 13 pixels.
constexpr int kTwipsPerPixel = 15;

} // namespace

// buildHeader must run after setCentralWidget because it appends to centralWidget()'s layout,
// which puts the header above the banner and the MDI area. The holiday timer is only created here;
// MDIForm_Load starts it.
frmMain::frmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Tolvan - Clinora"));
    // Closing deletes the window, which is why theMainWindow holds a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    buildHeader();

    // Hidden until evaluateHolidayBanner finds that today is a holiday.
    pbHoliday_ = new QFrame(central);
    pbHoliday_->setObjectName(QStringLiteral("pbHoliday"));
    pbHoliday_->setAutoFillBackground(true);
    pbHoliday_->setStyleSheet(QStringLiteral("#pbHoliday { background-color: #1E4FB4; }"));
    auto *bannerLayout = new QHBoxLayout(pbHoliday_);
    bannerLayout->setContentsMargins(12, 4, 12, 4);
    lblHoliday_ = new QLabel(pbHoliday_);
    lblHoliday_->setObjectName(QStringLiteral("lblHoliday"));
    lblHoliday_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14pt;"));
    lblHoliday_->setAlignment(Qt::AlignCenter);
    bannerLayout->addWidget(lblHoliday_);
    pbHoliday_->hide();
    layout->addWidget(pbHoliday_);

    // Added with stretch 1, so the MDI area takes all the height the header and banner leave.
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName(QStringLiteral("MDIClient"));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(mdi_, 1);

    buildMenus();
    buildStatusBar();

    timerHoliday_ = new QTimer(this);
    timerHoliday_->setObjectName(QStringLiteral("TimerHoliday"));
    timerHoliday_->setInterval(60000);
    connect(timerHoliday_, &QTimer::timeout, this, &frmMain::TimerHoliday_Timer);
}

frmMain::~frmMain() = default;

void frmMain::buildHeader()
{
    auto *header = new QFrame(centralWidget());
    header->setObjectName(QStringLiteral("picHeader"));
    header->setAutoFillBackground(true);
    header->setStyleSheet(QStringLiteral("#picHeader { background-color: #3C3C3C; } "
                                         "#picHeader QLabel { color: white; }"));
    auto *row = new QHBoxLayout(header);
    // The user frame sits 200 twips from the right edge.
    row->setContentsMargins(12, 6, 200 / kTwipsPerPixel, 6);
    row->setSpacing(10);

    auto *heading = new QLabel(QStringLiteral("CLINORA"), header);
    heading->setObjectName(QStringLiteral("lblDefaultDeptDesc"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(22);
    heading->setFont(headingFont);
    row->addWidget(heading);
    row->addSpacing(20);

    cmdPatientList_ = new QPushButton(QStringLiteral("&Patient List"), header);
    cmdPatientList_->setObjectName(QStringLiteral("cmdPatientList"));
    cmdPatientList_->setToolTip(QStringLiteral("Patient List"));
    // The button takes no focus, so clicking it leaves keyboard focus in the active MDI child.
    cmdPatientList_->setFocusPolicy(Qt::NoFocus);
    connect(cmdPatientList_, &QPushButton::clicked, this, &frmMain::openPatientList);
    row->addWidget(cmdPatientList_);

    // Never shown: the user's settings only switch it, and the out-patient list's "Assessment
    // Status" command runs its action.
    cmdAssessmentStatus_ = new QPushButton(QStringLiteral("&Assessment Status"), header);
    // Kept enabled while hidden, because cmdAssessmentStatus_Click and runMenu refuse to act only
    // when it is disabled.
    cmdAssessmentStatus_->setObjectName(QStringLiteral("cmdAssessmentStatus"));
    cmdAssessmentStatus_->setToolTip(QStringLiteral("Cash Assessment"));
    cmdAssessmentStatus_->setVisible(false);
    connect(cmdAssessmentStatus_, &QPushButton::clicked, this, &frmMain::cmdAssessmentStatus_Click);
    row->addWidget(cmdAssessmentStatus_);
    row->addStretch(1);

    auto *fraUser = new QFrame(header);
    fraUser->setObjectName(QStringLiteral("fraUser"));
    auto *user = new QHBoxLayout(fraUser);
    user->setContentsMargins(0, 0, 0, 0);
    user->setSpacing(8);
    auto *imgLogOut = new ClickableLabel(fraUser);
    // Kept as a plain widget pointer so lockToExit can disable the log-out picture along with the
    // header buttons.
    imgLogOut_ = imgLogOut;
    imgLogOut->setObjectName(QStringLiteral("imgLogOut"));
    imgLogOut->setToolTip(QStringLiteral("Log Out"));
    imgLogOut->setPixmap(logOutPicture());
    imgLogOut->setCursor(Qt::PointingHandCursor);
    // Takes the same path as File > LogOff, so it does nothing while the window is locked to Exit.
    imgLogOut->onClick = [this] { logOff(); };
    user->addWidget(imgLogOut);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    lblWelcome_ = new QLabel(fraUser);
    lblWelcome_->setObjectName(QStringLiteral("lblWelcome"));
    QFont welcomeFont = lblWelcome_->font();
    welcomeFont.setBold(true);
    lblWelcome_->setFont(welcomeFont);
    texts->addWidget(lblWelcome_);
    auto *location = new QHBoxLayout;
    lblLocationCaption_ = new QLabel(QStringLiteral("Location :"), fraUser);
    lblLocationCaption_->setObjectName(QStringLiteral("lblLocation(0)"));
    lblLocation_ = new QLabel(fraUser);
    lblLocation_->setObjectName(QStringLiteral("lblLocation(1)"));
    location->setSpacing(6);
    location->addWidget(lblLocationCaption_);
    location->addWidget(lblLocation_);
    location->addStretch(1);
    texts->addLayout(location);
    user->addLayout(texts);
    row->addWidget(fraUser);

    // Relies on the central layout being the QVBoxLayout built in the constructor.
    static_cast<QVBoxLayout *>(centralWidget()->layout())->addWidget(header);
}

void frmMain::buildStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("sbStatusBar"));
    statusPanel_ = new QLabel(bar);
    statusPanel_->setObjectName(QStringLiteral("sbStatusBar(1)"));
    clockPanel_ = new QLabel(bar);
    clockPanel_->setObjectName(QStringLiteral("sbStatusBar(2)"));
    clockPanel_->setMinimumWidth(90);
    clockPanel_->setAlignment(Qt::AlignCenter);
    bar->addWidget(statusPanel_, 1);
    bar->addPermanentWidget(clockPanel_);
    setStatusBar(bar);

    // Shows hours and minutes in 12-hour form, such as "3:07 PM". The one-second interval lets a
    // new minute appear within a second, and the first direct call fills the panel before the
    // timer fires.
    auto tick = [this] { clockPanel_->setText(QTime::currentTime().toString(QStringLiteral("h:mm AP"))); };
    tick();
    clockTimer_ = new QTimer(this);
    clockTimer_->setInterval(1000);
    connect(clockTimer_, &QTimer::timeout, this, tick);
    clockTimer_->start();
}

// The action belongs to its menu and carries the control name, which is how runMenu, lockToExit
// and applySeaFarer find it with findChild. An item with an empty run gets no handler, so
// triggering it does nothing and only its visibility or enabled state can be switched.
QAction *frmMain::addItem(QMenu *menu, const QString &caption, const QString &control, std::function<void()> run,
                          bool visible)
{
    auto *action = new QAction(caption, menu);
    action->setObjectName(control);
    action->setVisible(visible);
    menu->addAction(action);
    if (run)
        connect(action, &QAction::triggered, this, [this, action, run] { runGuarded(action, run); });
    return action;
}

// The QMenu object is named control plus "_menu", while its menuAction carries the bare control
// name. findChild<QAction *>(control) therefore finds the action that shows, hides, enables and
// disables the whole submenu.
QMenu *frmMain::addMenu(QMenu *parentMenu, const QString &caption, const QString &control, bool visible)
{
    QMenu *menu = parentMenu ? parentMenu->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(control + QStringLiteral("_menu"));
    menu->menuAction()->setObjectName(control);
    menu->menuAction()->setVisible(visible);
    return menu;
}

// The stripped caption is used only for the "not available" message; window and type are passed
// unchanged to the report callback.
void frmMain::addReport(QMenu *menu, const QString &caption, const QString &control, const QString &window,
                        const QString &type, bool modal, bool exportable)
{
    // The caption without its mnemonic marks; "&&" is a plain ampersand.
    QString plain = caption;
    // "&&" is parked as \x01 so that removing single '&'s spares it: "Monthly InPatient  (HMO &&
    // Company)" becomes "Monthly InPatient  (HMO & Company)", and "Summary of Demo&graphy" becomes
    // "Summary of Demography".
    plain.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    addItem(menu, caption, control,
            [this, plain, window, type, modal, exportable] { openReport(plain, window, type, modal, exportable); });
}

void frmMain::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("menuBar"));

    // ---- File ---------------------------------------------------------------------------
    QMenu *file = addMenu(nullptr, QStringLiteral("&File"), QStringLiteral("mnuFile"));
    QAction *patList = addItem(file, QStringLiteral("&Patient List"), QStringLiteral("mnuPatList"),
                               [this] { openPatientList(); });
    // F2 goes through runGuarded too, so it works only while this item and the File menu are
    // enabled.
    patList->setShortcut(QKeySequence(Qt::Key_F2));
    addItem(file, QStringLiteral("Receivable Charges"), QStringLiteral("mnuReceivableCharges"),
            [this] { mnuReceivableCharges_Click(); });
    addItem(file, QStringLiteral("Edit &Names"), QStringLiteral("mnuEditName"), [this] { mnuEditName_Click(); });
    addItem(file, QStringLiteral("Build OPD Package"), QStringLiteral("mnu_Build_OPDPackage"), {}, false);
    addItem(file, QStringLiteral("Assessment Status"), QStringLiteral("mnuAssessmentStatus"), {}, false);
    file->addSeparator();
    addItem(file, QStringLiteral("User Settings"), QStringLiteral("mnuUser"), [this] { mnuUser_Click(); });
    addItem(file, QStringLiteral("User Updates"), QStringLiteral("mnuUserUpdates"), [this] { mnuUserUpdates_Click(); });
    addItem(file, QStringLiteral("Audit Trail"), QStringLiteral("mnuAuditTrail"), [this] { mnuAuditTrail_Click(); });
    // Hidden and disabled. lockToExit skips disabled actions, so unlock never enables this one.
    QAction *userLog = addItem(file, QStringLiteral("User Log"), QStringLiteral("mnuUserLogs"), {}, false);
    userLog->setEnabled(false);
    addItem(file, QStringLiteral("Module Settings"), QStringLiteral("mnuOPDSettings"), [this] { mnuOPDSettings_Click(); });
    addItem(file, QStringLiteral("Module Location"), QStringLiteral("mnuModuleLocation"),
            [this] { mnuModuleLocation_Click(); });
    addItem(file, QStringLiteral("Required Entry Settings"), QStringLiteral("mnuReqEntrySettings"),
            [this] { mnuReqEntrySettings_Click(); });
    file->addSeparator();
    addItem(file, QStringLiteral("&LogOff"), QStringLiteral("mnuLogOff"), [this] { logOff(); });
    addItem(file, QStringLiteral("&About"), QStringLiteral("mnuAbout"), [this] { mnuAbout_Click(); });
    file->addSeparator();
    addItem(file, QStringLiteral("E&xit"), QStringLiteral("mnuExit"), [this] { close(); });

    // ---- Reports ------------------------------------------------------------------------
    QMenu *reportsMenu = addMenu(nullptr, QStringLiteral("Reports"), QStringLiteral("mnuReports"));
    // These strings travel as the report's window argument to openReportWindow, beside each item's
    // type code.
    const QString date = QStringLiteral("Day"), period = QStringLiteral("Period"), month = QStringLiteral("Month");

    QMenu *indexes = addMenu(reportsMenu, QStringLiteral("Indexes"), QStringLiteral("mnuIndexes"));
    addReport(indexes, QStringLiteral("&Physician"), QStringLiteral("mnuPhysician"), QStringLiteral("PhysicianIndex"), {});
    addReport(indexes, QStringLiteral("&Service"), QStringLiteral("mnuService"), QStringLiteral("ServiceIndex"), {});
    addReport(indexes, QStringLiteral("&Disease"), QStringLiteral("mnuDisease"), QStringLiteral("DiseaseIndex"), {});

    QMenu *census = addMenu(reportsMenu, QStringLiteral("Census"), QStringLiteral("mnu_Census_Report"));
    addReport(census, QStringLiteral("Daily OPD Logbook"), QStringLiteral("OPDLogbook"), date, QStringLiteral("A"));
    QMenu *daily = addMenu(census, QStringLiteral("Daily Census Report"), QStringLiteral("mnuDailyCensusReport"));
    addReport(daily, QStringLiteral("Personal"), QStringLiteral("mnuPersonal"), date, QStringLiteral("PER"));
    addReport(daily, QStringLiteral("With Company"), QStringLiteral("mnuWithCompany"), date, QStringLiteral("Comp"));
    addReport(daily, QStringLiteral("All Patient"), QStringLiteral("mnuAllDailyPatient"), date, QStringLiteral("OA"));
    addReport(daily, QStringLiteral("New Patient "), QStringLiteral("mnuNewPatient"), date, QStringLiteral("NewPatient"));
    addReport(census, QStringLiteral("Service Census Report"), QStringLiteral("mnuService_Report"),
              QStringLiteral("ServiceCensus"), {}, false);
    addItem(census, QStringLiteral("Per Unit Census Report"), QStringLiteral("mnuPerUnit_Report"), {}, false);
    QMenu *byPeriod = addMenu(census, QStringLiteral("Census Report by Period"), QStringLiteral("mnuCensusReportPeriod"));
    addItem(byPeriod, QStringLiteral("With PHIC"), QStringLiteral("mnuCensusWithPHIC"), {}, false);
    addReport(byPeriod, QStringLiteral("Company"), QStringLiteral("mnuCensusCompany"), period, QStringLiteral("E"));
    addReport(byPeriod, QStringLiteral("Personal"), QStringLiteral("mnuCensusPersonal"), period, QStringLiteral("F"));

    QMenu *stat = addMenu(reportsMenu, QStringLiteral("Statistical Report"), QStringLiteral("mnuStatisticalReport"));
    addReport(stat, QStringLiteral("Monthly Physician Index"), QStringLiteral("mnuMonthlyPhysicianIndex"), month,
              QStringLiteral("Monthly Physician Index"));
    addReport(stat, QStringLiteral("Monthly OPD Logbook"), QStringLiteral("mnuMonthlyOPDLogbook"), period, QStringLiteral("K"));
    QMenu *monthly = addMenu(stat, QStringLiteral("Monthly Report"), QStringLiteral("mnuMonthlyReport"));
    addReport(monthly, QStringLiteral("Diagnosis"), QStringLiteral("mnuMonthlyDiagnosis"), month, QStringLiteral("Monthly Diagnosis"));
    addReport(monthly, QStringLiteral("With PHIC"), QStringLiteral("mnuMonthlyWithPHIC"), period, QStringLiteral("D"));
    addReport(monthly, QStringLiteral("Chief Complaints"), QStringLiteral("mnuMonthlyChiefComplaints"), month,
              QStringLiteral("Monthly Chief Complaints"));
    addReport(monthly, QStringLiteral("Services"), QStringLiteral("mnuMonthlyServices"), month, QStringLiteral("Monthly Services"));
    addReport(monthly, QStringLiteral("Payment Category"), QStringLiteral("mnuMonthlyPaymentCategory"), month,
              QStringLiteral("Monthly Payment Category"));
    addReport(monthly, QStringLiteral("Gender"), QStringLiteral("mnuMonthlyGender"), month, QStringLiteral("Monthly Gender"));
    addReport(monthly, QStringLiteral("Doctors"), QStringLiteral("mnuMonthlyDoctors"), month, QStringLiteral("Monthly Doctors"));
    addReport(stat, QStringLiteral("Monthly DOH Report"), QStringLiteral("mnuMonthlyDOHRep"), period, QStringLiteral("J"));
    addReport(stat, QStringLiteral("Summary of Demo&graphy"), QStringLiteral("mnuSummaryOfDemography"), period, QStringLiteral("B"));
    addReport(stat, QStringLiteral("Sumary of HMO LOA Monitoring"), QStringLiteral("mnuHMOLOAMonitoring"), period, QStringLiteral("L"));
    addReport(stat, QStringLiteral("Monthly Report By Patient Type"), QStringLiteral("mnuMonthlyByPatientType"), month,
              QStringLiteral("DAILY CENCUS BY PATIENT TYPE"));
    addReport(stat, QStringLiteral("Monthly Report By Service"), QStringLiteral("mnuMonthlyByService"), month,
              QStringLiteral("DAILY CENCUS BY SERVICE"));
    addReport(stat, QStringLiteral("Monthly InPatient  (HMO && Company)"), QStringLiteral("mnuMonthlyInPatientHMO"), month,
              QStringLiteral("MONTHLY HMO & COMPANY"));
    // Hidden at design; the user's settings still switch them.
    addItem(stat, QStringLiteral("OPD Census HMO And Company"), QStringLiteral("mnuMonthlyOPDCensusHMO"), {}, false);
    addItem(stat, QStringLiteral("Daily Census by Patient Type"), QStringLiteral("mnuDailyCensusPatientType"), {}, false);
    addItem(stat, QStringLiteral("Doctor's Patient List"), QStringLiteral("mnuPatientList"), {}, false);
    // The whole DOH submenu is hidden through its menuAction, and its two items have no handlers.
    QMenu *doh = addMenu(stat, QStringLiteral("DOH Reports"), QStringLiteral("mnuDOHReport"), false);
    addItem(doh, QStringLiteral("Services Rendered"), QStringLiteral("mnuDOHServices"), {});
    addItem(doh, QStringLiteral("Causes of Consultation"), QStringLiteral("mnuDOHConsultation"), {});
    addItem(stat, QStringLiteral("Out Patient Index Card"), QStringLiteral("mnuOutPatientIndexCard"), {}, false);
    addItem(stat, QStringLiteral("Master File"), QStringLiteral("mnuMasterFileReport"), {}, false);

    QMenu *other = addMenu(reportsMenu, QStringLiteral("Other Reports"), QStringLiteral("mnuOtherReports"));
    addReport(other, QStringLiteral("Report of A&ctivities"), QStringLiteral("mnuReportOfActivities"), period, QStringLiteral("A"));
    addReport(other, QStringLiteral("Causes of Consultation Report"), QStringLiteral("mnu_CausesofConsultation"), period,
              QStringLiteral("C"));
    addReport(other, QStringLiteral("Daily OPD/LOA Monitoring of Transactions"), QStringLiteral("mnuLOAMonitoring"), date,
              QStringLiteral("B"));
    addReport(other, QStringLiteral("List of Revoked Registrations"), QStringLiteral("mnuRevokedRegistrations"), period,
              QStringLiteral("M"));
    addItem(other, QStringLiteral("List of Active Doctors"), QStringLiteral("mnuActiveDoctors"),
            [this] { mnuActiveDoctors_Click(); });

    QMenu *peme = addMenu(reportsMenu, QStringLiteral("PEME Reports"), QStringLiteral("mnuPEME"));
    // The PEME reports pass modal and exportable as true. This menu and the OMP item are shown or
    // hidden by applySeaFarer.
    addReport(peme, QStringLiteral("By Out Patient Number"), QStringLiteral("mnuPEMEByOPNumber"), period, QStringLiteral("PEN"), true, true);
    addReport(peme, QStringLiteral("By Name of Patient"), QStringLiteral("mnuPEMEByName"), period, QStringLiteral("PXN"), true, true);
    addReport(peme, QStringLiteral("By Company"), QStringLiteral("mnuPEMEByCompany"), period, QStringLiteral("PXC"), true, true);
    addReport(peme, QStringLiteral("By Number of Release Examinee"), QStringLiteral("mnuPEMEReleased"), period,
              QStringLiteral("PXR"), true, true);
    addReport(peme, QStringLiteral("By Number of Unfit Examinee"), QStringLiteral("mnuPEMEUnfit"), period,
              QStringLiteral("PXU"), true, true);
    addReport(reportsMenu, QStringLiteral("OMP Report"), QStringLiteral("menuOMP"), period, QStringLiteral("OMP"));

    QMenu *income = addMenu(reportsMenu, QStringLiteral("Income Report"), QStringLiteral("mnuIncomeReport"));
    // The income reports use the "Income" window with modal false.
    addReport(income, QStringLiteral("Detailed"), QStringLiteral("mnuIncomeDetailed"), QStringLiteral("Income"),
              QStringLiteral("Detailed"), false);
    addReport(income, QStringLiteral("Summarized"), QStringLiteral("mnuIncomeSummarized"), QStringLiteral("Income"),
              QStringLiteral("Summarized"), false);
    QMenu *package = addMenu(reportsMenu, QStringLiteral("Package Report"), QStringLiteral("mnuPackageReport"));
    addReport(package, QStringLiteral("Detailed"), QStringLiteral("mnuPackageDetailed"), period, QStringLiteral("O"));
    addReport(package, QStringLiteral("Summarized"), QStringLiteral("mnuPackageSummarized"), period, QStringLiteral("P"));
    addReport(reportsMenu, QStringLiteral("Duplicate Records Report"), QStringLiteral("mnuDuplicateRecords"), period,
              QStringLiteral("Q"));
}

QString frmMain::caption()
{
    const QStringList parts = core::version().split(QLatin1Char('.'));
    const QString version = QStringList{parts.value(0, QStringLiteral("0")), parts.value(1, QStringLiteral("0")),
                                        parts.value(2, QStringLiteral("0"))}
                                .join(QLatin1Char('.'));
    return QStringLiteral("Tolvan - Clinora") + QStringLiteral(" v") + version;
}

// When hooks_.today is set, it supplies the date instead of the system clock; the banner check and
// its per-minute date comparison both read it.
QDate frmMain::today() const
{
    return hooks_.today ? hooks_.today() : QDate::currentDate();
}

// Must run after LoadSeaFarer has filled the hospital settings. "mnuPEME" is a submenu's action
// and "menuOMP" a report item; a name that is not found is skipped.
void frmMain::applySeaFarer()
{
    const bool seaFarer = core::hospitalSettings().SeaFarer;
    for (const char *name : {"mnuPEME", "menuOMP"})
        if (auto *action = findChild<QAction *>(QString::fromLatin1(name)))
            action->setVisible(seaFarer);
}

// Only menu-owned items and submenu actions are disabled. The File menu's own action and Exit stay
// enabled, so File > Exit is still reachable. A repeated call skips what is already disabled, so
// locked_ holds each object only once.
void frmMain::lockToExit()
{
    // Every item, menu and button but File and its "E&xit"; what was enabled is remembered, so
    // that a later load that succeeds gives it back before the user's rights switch the menus.
    const auto actions = findChildren<QAction *>();
    for (QAction *action : actions) {
        const QString name = action->objectName();
        if (name == QLatin1String("mnuFile") || name == QLatin1String("mnuExit") || !action->isEnabled())
            continue;
        // Selects actions parented by a QMenu or carrying a submenu; other actions found among the
        // children are left as they are.
        if (qobject_cast<QMenu *>(action->parent()) || action->menu()) {
            action->setEnabled(false);
            locked_.append(action);
        }
    }
    for (QWidget *w : std::initializer_list<QWidget *>{cmdPatientList_, cmdAssessmentStatus_, imgLogOut_}) {
        if (w->isEnabled()) {
            w->setEnabled(false);
            locked_.append(w);
        }
    }
    lockedToExit_ = true;
}

// Runs at the start of every MDIForm_Load, so a reload after a failure starts from what was
// enabled before the lock, before the user's rights switch the menus again. Entries deleted in the
// meantime read null and are skipped by both casts.
void frmMain::unlock()
{
    for (const QPointer<QObject> &o : std::as_const(locked_)) {
        if (auto *action = qobject_cast<QAction *>(o.data()))
            action->setEnabled(true);
        else if (auto *w = qobject_cast<QWidget *>(o.data()))
            w->setEnabled(true);
    }
    locked_.clear();
    lockedToExit_ = false;
}

// Locks first, then sets the caption and shows the window, so the critical message appears over a
// visible frame with only Exit usable. The error text goes into the message's details.
void frmMain::failLoad(const QString &what, const QString &details)
{
    lockToExit();
    setWindowTitle(caption());
    showAsLeft();
    core::Message message;
    message.text = what + QStringLiteral(" Only File > Exit is available: close the station and start it again, or "
                                         "ask the system administrator to check the connection and your user settings.");
    message.icon = core::MsgIcon::Critical;
    message.title = QStringLiteral("Clinora");
    message.details = details;
    core::MessageService::instance().show(message, this);
}

// Returns at once while the window is visible, so restoring the layout happens only once per
// showing; showMainWindow's second call after MDIForm_Load is therefore harmless. The layout is
// stored per employee code by closeEvent.
void frmMain::showAsLeft()
{
    if (isVisible())
        return;
    // Maximised the first time; afterwards where and as large as this user left it.
    const QByteArray geometry = core::settings::windowLayout(components::currentEmployeeCode(), QStringLiteral("MainWindow/Geometry"));
    // Falls through to the maximised path when nothing is stored for this user or the stored bytes
    // cannot be restored.
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
        show();
        return;
    }
    // The screen's whole working area first: a display without a window manager does not
    // maximise by itself.
    if (QScreen *screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

// Can run more than once, from showMainWindow and from the module-location callback. Each failing
// step calls failLoad and returns, which skips the banner, the welcome text, the patient list and
// the location.
void frmMain::MDIForm_Load()
{
    unlock();
    try {
        // 1. Seafarer check.
        LoadSeaFarer(core::session().connection(), core::hospitalSettings());
        applySeaFarer();
    } catch (const db::DbError &e) {
        failLoad(QStringLiteral("The hospital information could not be read, so your menus were not loaded."), e.text());
        return;
    }

    // 2. The user's menus: until they are applied, only "File" is reachable.
    const auto &logon = components::installed().LogonComponent;
    // Without a loadUserMenus callback, step 2 is skipped and the menus stay as built. A non-empty
    // returned string marks failure and becomes the message's details.
    if (hooks_.loadUserMenus) {
        const QString failure = hooks_.loadUserMenus(this, components::currentEmployeeCode());
        if (!failure.isEmpty()) {
            failLoad(QStringLiteral("Your user rights could not be loaded, so your menus stay closed."), failure);
            return;
        }
    }

    // 3-4. Caption, then show and paint.
    setWindowTitle(caption());
    showAsLeft();
    // Lets the window paint before the database-bound holiday check and the opening of the patient
    // list.
    QCoreApplication::processEvents();

    // 5. The holiday banner.
    evaluateHolidayBanner();
    // Starts the minute timer only once; a later load re-evaluates the banner at once but leaves
    // the timer's cycle running.
    if (!timerHoliday_->isActive())
        timerHoliday_->start();

    // 6. Who is logged in.
    lblWelcome_->setText(logon ? logon->EmployeeName() : QString());

    // 7. The out-patient list.
    openPatientList();

    // 8. The workstation's location.
    const QString location = core::settings::opdLocation().trimmed();
    // A location that is blank or only spaces hides both the caption and the value.
    lblLocationCaption_->setVisible(!location.isEmpty());
    lblLocation_->setVisible(!location.isEmpty());
    lblLocation_->setText(location);
}

// Sets the banner from IsHolidayToday. If that throws a DbError, the error is shown, the banner is
// hidden and bannerUp_ becomes false.
void frmMain::evaluateHolidayBanner()
{
    // The date is recorded before the check, so even after a failed check the timer does not retry
    // until the date changes.
    holidayDate_ = today().toString(QStringLiteral("MM/dd/yyyy"));
    bool holiday = false;
    try {
        holiday = IsHolidayToday();
    } catch (const db::DbError &e) {
        core::MsgBox(e.text(), core::MsgIcon::Critical, {}, core::MsgButtons::OK, this);
    }
    if (holiday) {
        lblHoliday_->setText(core::hospitalSettings().HolidayName + QLatin1Char(' ') + QStringLiteral("Today is"));
        pbHoliday_->show();
    } else {
        lblHoliday_->clear();
        pbHoliday_->hide();
    }
    bannerUp_ = holiday;
}

// Runs every 60 seconds and re-evaluates the banner only on the first tick after the date string
// changes, which happens once a day.
void frmMain::TimerHoliday_Timer()
{
    if (today().toString(QStringLiteral("MM/dd/yyyy")) != holidayDate_)
        evaluateHolidayBanner();
}

// Refuses a null or disabled action, then checks every QMenu that contains it through that menu's
// own action, recursing upwards. For example, an item under Census > Daily Census Report is
// refused when the Census action is disabled, even if the item itself is enabled. The recursion
// stops at objects that are not QMenus, such as the menu bar. Visibility is not checked.
bool frmMain::rightAllows(const QAction *action)
{
    if (!action || !action->isEnabled())
        return false;
    const auto objects = action->associatedObjects();
    for (QObject *object : objects) {
        if (auto *menu = qobject_cast<QMenu *>(object))
            if (!rightAllows(menu->menuAction()))
                return false;
    }
    return true;
}

void frmMain::runGuarded(QAction *action, const std::function<void()> &run)
{
    // A shortcut or a direct call reaches an item whose menu the user may not open.
    if (!rightAllows(action))
        return;
    // Runs only after rightAllows accepts the action.
    run();
}

// Runs a menu item or header control by its object name and reports whether something ran. Header
// controls are matched first: "cmdPatientList" always returns true, even when openPatientList does
// nothing; "cmdAssessmentStatus" needs the button enabled. An item with no handler still returns
// true after trigger().
bool frmMain::runMenu(const QString &control)
{
    // While locked to Exit, every name but "mnuExit" is refused, and Exit still has to pass the
    // rights check below.
    if (lockedToExit_ && control != QLatin1String("mnuExit"))
        return false;
    if (control == QLatin1String("cmdPatientList")) {
        openPatientList();
        return true;
    }
    if (control == QLatin1String("cmdAssessmentStatus")) {
        if (!cmdAssessmentStatus_->isEnabled())
            return false;
        cmdAssessmentStatus_Click();
        return true;
    }
    if (control == QLatin1String("imgLogOut")) {
        logOff();
        return true;
    }
    QAction *action = findChild<QAction *>(control);
    // Submenu actions are refused, since triggering one would open no window.
    if (!action || !rightAllows(action) || action->menu())
        return false;
    action->trigger();
    return true;
}

void frmMain::notAvailable(const QString &what)
{
    core::MsgBox(what + QStringLiteral(" is not available in this version of the station."), core::MsgIcon::Information,
           QStringLiteral("Information"), core::MsgButtons::OK, this);
}

// Hands the MDI area to the callback so the list opens inside the frame. Without a callback it
// writes to the status panel instead of showing a dialog.
void frmMain::openPatientList()
{
    if (lockedToExit_)
        return;
    if (!hooks_.openPatientList) {
        statusPanel_->setText(QStringLiteral("The out-patient list is not available in this version of the station."));
        return;
    }
    hooks_.openPatientList(mdi_);
}

// Requires at least one row in the patient list. Without a row-count callback the count is 0, so
// "No Records found." appears even when the charges window exists.
void frmMain::mnuReceivableCharges_Click()
{
    const int rows = hooks_.patientListRowCount ? hooks_.patientListRowCount() : 0;
    if (rows <= 0) {
        core::MsgBox(QStringLiteral("No Records found."), core::MsgIcon::None, QStringLiteral("ERROR"), core::MsgButtons::OK, this);
        return;
    }
    if (hooks_.openReceivableCharges)
        hooks_.openReceivableCharges(this);
    else
        notAvailable(QStringLiteral("The receivable-charges window"));
}

void frmMain::mnuEditName_Click()
{
    if (hooks_.openEditNames)
        hooks_.openEditNames(this);
    else
        notAvailable(QStringLiteral("The patient name edit window"));
}

// Returns false in three cases: no logon component, a refused check (with an "Access Denied!"
// warning), or a DbError (with only the error shown). User settings, audit trail, module settings
// and required-entry settings pass through it; user updates, edit names and module location do
// not.
bool frmMain::checkUserSettings()
{
    bool allowed = false;
    try {
        allowed = components::installed().LogonComponent && components::installed().LogonComponent->CheckUserSettings();
    } catch (const db::DbError &e) {
        core::MsgBox(e.text(), core::MsgIcon::Critical, {}, core::MsgButtons::OK, this);
        return false;
    }
    if (!allowed)
        core::MsgBox(QStringLiteral("Access Denied!"), core::MsgIcon::Warning, QStringLiteral("Message"), core::MsgButtons::OK, this);
    return allowed;
}

void frmMain::mnuUser_Click()
{
    if (!checkUserSettings())
        return;
    if (hooks_.openUserSettings)
        hooks_.openUserSettings(this);
    else
        notAvailable(QStringLiteral("The user settings window"));
}

void frmMain::mnuUserUpdates_Click()
{
    if (hooks_.openUserUpdates)
        hooks_.openUserUpdates(this);
    else
        notAvailable(QStringLiteral("The user updates window"));
}

void frmMain::mnuAuditTrail_Click()
{
    // The trail shows every user's work: for those who may change the module's settings and rights.
    if (!checkUserSettings())
        return;
    if (hooks_.openAuditTrail)
        hooks_.openAuditTrail(this);
    else
        notAvailable(QStringLiteral("The audit trail window"));
}

void frmMain::mnuOPDSettings_Click()
{
    if (!checkUserSettings())
        return;
    if (hooks_.openModuleSettings)
        hooks_.openModuleSettings(this);
    else
        notAvailable(QStringLiteral("The module settings window"));
}

void frmMain::mnuReqEntrySettings_Click()
{
    if (!checkUserSettings())
        return;
    if (hooks_.openRequiredEntrySettings)
        hooks_.openRequiredEntrySettings(this);
    else
        notAvailable(QStringLiteral("The required-entry settings window"));
}

// The callback receives a function that reruns MDIForm_Load, so after a location change the whole
// sequence repeats: unlock, seafarer, menus, banner, patient list and location label.
void frmMain::mnuModuleLocation_Click()
{
    if (hooks_.openModuleLocation)
        hooks_.openModuleLocation(this, [this] { MDIForm_Load(); });
    else
        notAvailable(QStringLiteral("The module-location window"));
}

// exec blocks until OK; the dialog and its credits timer are destroyed on return.
void frmMain::mnuAbout_Click()
{
    frmAbout about(this);
    about.exec();
}

// The enabled check covers callers such as runMenu and the list's command, because the button
// itself is never visible. The search passed on is the selected admission number, or an empty
// string without that callback.
void frmMain::cmdAssessmentStatus_Click()
{
    if (!cmdAssessmentStatus_->isEnabled())
        return;
    const QString search = hooks_.selectedAdmissionNumber ? hooks_.selectedAdmissionNumber() : QString();
    if (hooks_.openAssessmentStatus)
        hooks_.openAssessmentStatus(this, search);
    else
        notAvailable(QStringLiteral("The assessment status window"));
}

// The caption is used only when no report callback exists.
void frmMain::openReport(const QString &caption, const QString &window, const QString &type, bool modal,
                         bool exportable)
{
    if (hooks_.openReportWindow)
        hooks_.openReportWindow(this, window, type, modal, exportable);
    else
        notAvailable(caption);
}

void frmMain::mnuActiveDoctors_Click()
{
    if (hooks_.showActiveDoctors)
        hooks_.showActiveDoctors(this);
    else
        notAvailable(QStringLiteral("The list of active doctors"));
}

// Nothing happens while locked to Exit. A false result from the logOff callback means the user
// stayed, so the window remains open. endProgram, when set, replaces closing the window and
// leaving the event loop with code 0.
void frmMain::logOff()
{
    if (lockedToExit_)
        return;
    if (!hooks_.logOff) {
        notAvailable(QStringLiteral("The log-off window"));
        return;
    }
    if (!hooks_.logOff(this))
        return;
    if (hooks_.endProgram) {
        hooks_.endProgram();
    } else {
        close();
        QCoreApplication::exit(0);
    }
}

// Closes every other visible top-level window except MDI sub-windows and the desktop, then stops
// both timers. The geometry is saved under the employee code only while the window is visible, so
// a window that was never shown leaves the stored layout untouched. The close is always accepted.
void frmMain::closeEvent(QCloseEvent *event)
{
    // Windows that are not children of the frame close with it.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w == this || !w->isVisible() || qobject_cast<QMdiSubWindow *>(w))
            continue;
        if (w->windowType() == Qt::Desktop)
            continue;
        w->close();
    }
    timerHoliday_->stop();
    clockTimer_->stop();
    if (isVisible())
        core::settings::setWindowLayout(components::currentEmployeeCode(), QStringLiteral("MainWindow/Geometry"), saveGeometry());
    event->accept();
}

// Creates the window on the first call, or after the previous one was closed and deleted, and
// installs the hooks only then; later calls keep the hooks already set. MDIForm_Load runs on every
// call, and showAsLeft afterwards does nothing when the load has already shown the window.
frmMain *showMainWindow(const MainWindowHooks &hooks)
{
    QPointer<frmMain> &window = theMainWindow();
    if (!window) {
        window = new frmMain;
        window->hooks() = hooks;
    }
    window->MDIForm_Load();
    window->showAsLeft();
    return window;
}

// Null before the first showMainWindow and again after the window is closed and deleted.
frmMain *mainWindow()
{
    return theMainWindow();
}

} // namespace shell
