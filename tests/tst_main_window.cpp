// The main window: its load sequence, the menus a user's rights allow (and the actions that
// refuse what the menus disable), the seafarer check, the holiday banner across date changes,
// the location labels, the module-location reload, log-off, the report items and the About window.

#include "app/StationWiring.h"
#include "core/Version.h"
#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "server/EmbeddedServer.h"
#include "core/Settings.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "shell/frmAbout.h"
#include "shell/frmMain.h"
#include "outpatients/frmSearchOPD.h"
#include "outpatients/OutPatientListQuery.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"
#include "tst_mainwin_fixture.h"
#include "users/clsUserSetting.h"
#include "users/frmUserSetting.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using testsupport::TestDatabase;
using shell::frmMain;

namespace {

// Drives the main window against an embedded demo database. Each test logs a user in, builds a
// frmMain, runs MDIForm_Load, then checks its menus, labels, messages and the Calls record. The
// window's hooks are the station's own, except that recorders replace the ones that open windows,
// count calls or end the program. LoadedWindow bundles the database, scripted messages, calls and
// window so a test can unpack them in one binding. stationClock reaches the embedded server's
// clock, which both the window's today hook and the holiday test read or move. The order matters:
// logIn must come before MDIForm_Load, which reads the logged-in user's rights, and whenModal is
// armed before running the menu item whose modal window it handles.
server::Clock &stationClock()
{
    // The cast holds here because every test that reaches this clock has logged in against a
    // TestDatabase. setFixed on the returned clock is what moves the date the holiday timer sees.
    return static_cast<db::EmbeddedBackend &>(core::session().connection().backend()).server().clock();
}

// Records what the recorder hooks were asked to do, so tests check counts and arguments instead of
// real windows. The hooks capture it by reference, so a Calls must outlive the window holding
// them; each test declares it before the window for that reason.
struct Calls {
    int patientList = 0;
    // An entry gains a fourth field, export, when the hook is told the report may be exported, as
    // in Period|PXC|modal|export.
    QStringList reports;          // "window|type|modal"
    int receivable = 0;
    int moduleLocation = 0;
    // Counts endProgram calls, so a log-off that would quit leaves the test process running and
    // can be checked.
    int ended = 0;
    QStringList assessment;
    // The after-save callback the window hands to openModuleLocation, kept so a test can run it
    // itself, as locationLabels does.
    std::function<void()> onSaved;
};

// A main window with hooks that record what it opens; the list is a real child window.
std::unique_ptr<frmMain> makeWindow(Calls &calls)
{
    // Keeps close() from deleting the window, so the unique_ptr stays its only owner even when a
    // test closes the window before it goes out of scope.
    auto window = std::make_unique<frmMain>();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The station's own hooks for the user's menus and windows, the recorders for the rest.
    window->hooks() = app::stationHooks();
    // h refers into the window's own hook set, so each assignment below replaces one of the
    // station hooks just copied in.
    shell::MainWindowHooks &h = window->hooks();
    // Shared by every copy of the lambda. As a QPointer it goes null if the sub-window is
    // destroyed, and the next call then makes a new one. While it lives, later calls only
    // reactivate it, which keeps the sub-window count at one.
    auto list = std::make_shared<QPointer<QMdiSubWindow>>();
    // Counts every call, including those that only bring the existing list forward. The
    // placeholder widget carries the real list's object name.
    h.openPatientList = [&calls, list](QMdiArea *area) -> QWidget * {
        ++calls.patientList;
        if (!*list) {
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("frmSearchOPD"));
            *list = area->addSubWindow(w);
            (*list)->show();
        }
        // Reached on every call, so a second call makes the same sub-window active instead of
        // adding one.
        area->setActiveSubWindow(*list);
        return (*list)->widget();
    };
    // Records instead of opening a report. The parent argument is ignored, and the modality and
    // export flags become text so a whole entry can be compared as one string.
    h.openReportWindow = [&calls](QWidget *, const QString &w, const QString &type, bool modal, bool offerExport) {
        calls.reports << w + QLatin1Char('|') + type + QLatin1Char('|') + (modal ? QStringLiteral("modal") : QStringLiteral("modeless"))
                + (offerExport ? QStringLiteral("|export") : QString());
    };
    h.openReceivableCharges = [&calls](QWidget *) { ++calls.receivable; };
    // Opens nothing; it only counts the call and keeps the callback for the test.
    h.openModuleLocation = [&calls](QWidget *, std::function<void()> onSaved) {
        ++calls.moduleLocation;
        calls.onSaved = onSaved;
    };
    h.openAssessmentStatus = [&calls](QWidget *, const QString &search) { calls.assessment << search; };
    // A fixed admission number, so what the assessment status button passes can be compared with a
    // known string.
    h.selectedAdmissionNumber = [] { return QStringLiteral("OP000123"); };
    h.endProgram = [&calls] { ++calls.ended; };
    // Today's date comes from the embedded server's clock, not the machine's, so fixing that clock
    // controls the holiday checks.
    h.today = [] { return stationClock().now().date(); };
    return window;
}

// The demo hospital with a user logged in, every message scripted, and the recording main window
// loaded for that user.
struct LoadedWindow {
    // Members are destroyed in reverse order. The window therefore goes first, before the calls
    // its hooks reference and before the database the session uses.
    TestDatabase database{TestDatabase::Demo};
    testsupport::ScriptedMessages messages;
    Calls calls;
    std::unique_ptr<frmMain> window;

    // False when the demo could not be made or the log-in was refused.
    bool load(const QString &user, const QString &password)
    {
        // Log-in comes first because the load reads the logged-in user's rights and settings. On a
        // false return window stays null, and callers stop at their QVERIFY2.
        if (!database.isValid() || !mainwin::logIn(database, user, password))
            return false;
        window = makeWindow(calls);
        // Runs the whole load sequence, which calls openPatientList once on success.
        window->MDIForm_Load();
        return true;
    }
};

// Searches every descendant of w by object name and returns null when no QAction has that name.
QAction *action(QWidget *w, const QString &name) { return w->findChild<QAction *>(name); }

} // namespace

// Each private slot is one test. A slot ending in _data supplies rows to the slot of the same name
// without that suffix, and init runs before every test.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { core::settings::initialise(); }
    void init()
    {
        // Each test starts with no OPD location, so the location labels begin hidden;
        // locationLabels and grab set one themselves.
        core::settings::setOpdLocation(QString());
    }

    void loadShowsWhatTheUsersRightsAllow()
    {
        LoadedWindow loaded;
        // The database's error text is shown if the demo could not be built or the log-in failed.
        QVERIFY2(loaded.load(QStringLiteral("NURSE"), QStringLiteral("nurse")), qPrintable(loaded.database.error()));
        auto &[database, messages, calls, window] = loaded;
        // The load raised no message box.
        QCOMPARE(messages.count(), 0);

        // The project's version (of the build), not the number of the station this one replaces.
        QCOMPARE(window->windowTitle(), QStringLiteral("Tolvan - Clinora v" CLINORA_PROJECT_VERSION));
        QVERIFY(!window->windowTitle().endsWith(QLatin1String("8.0.72")));
        // The welcome label shows the employee name held by the installed log-on component.
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblWelcome"))->text(),
                 components::installed().LogonComponent->EmployeeName());
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblDefaultDeptDesc"))->text(), QStringLiteral("CLINORA"));
        // The assessment status button stays hidden for this user; assessmentStatusFollowsItsRight
        // shows it is gated by a right.
        QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("cmdAssessmentStatus"))->isVisible());
        // The load called openPatientList exactly once, and exactly one sub-window exists.
        QCOMPARE(calls.patientList, 1);
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);

        // Every switchable menu follows the nurse's rows.
        db::Recordset rows = database.connection().openRecordset(
            QStringLiteral("Select menuid, Status from Patient_Data..tbOPDUserSetting where EmployeeID = ?"), {QStringLiteral("NURSE")});
        // Maps each trimmed menu id to whether its Status column reads True. Ids with no row count
        // as off through value(id, false).
        QHash<QString, bool> on;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext())
            on.insert(rows.field(0).toString().trimmed(), rows.field(1).toString() == QLatin1String("True"));
        QVERIFY(action(window.get(), QStringLiteral("mnuFile"))->isEnabled());
        for (const QString &menu : users::clsUserSetting::switchableMenus()) {
            QString id;
            // Probes ids 1 to 99 for the one whose menu is this menu. If none maps, id stays
            // empty, on.value returns false, and the menu is expected to be disabled.
            for (int n = 1; n < 100 && id.isEmpty(); ++n)
                if (users::clsUserSetting::menuOf(QString::number(n)) == menu)
                    id = QString::number(n);
            QAction *a = action(window.get(), menu);
            QVERIFY2(a, qPrintable(menu));
            QCOMPARE(a->isEnabled(), on.value(id, false));
        }
        // Reports and its logbook are on for the nurse while Indexes is off, as the demo data sets
        // them.
        QVERIFY(action(window.get(), QStringLiteral("mnuReports"))->isEnabled());
        QVERIFY(action(window.get(), QStringLiteral("OPDLogbook"))->isEnabled());
        QVERIFY(!action(window.get(), QStringLiteral("mnuIndexes"))->isEnabled());
        // Hidden at design, whatever the rights.
        QVERIFY(!action(window.get(), QStringLiteral("mnuUserLogs"))->isVisible());
        QVERIFY(!action(window.get(), QStringLiteral("mnuPEME"))->isVisible());
        QVERIFY(!action(window.get(), QStringLiteral("menuOMP"))->isVisible());

        // F2 and the button bring the one list forward.
        QVERIFY(window->runMenu(QStringLiteral("mnuPatList")));
        QVERIFY(window->runMenu(QStringLiteral("cmdPatientList")));
        // Two more calls to the hook, still one sub-window, because the recorder reactivates the
        // existing one.
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(action(window.get(), QStringLiteral("mnuPatList"))->shortcut(), QKeySequence(Qt::Key_F2));

        // Items under a disabled menu refuse their action however they are reached.
        QVERIFY(action(window.get(), QStringLiteral("mnuPersonal"))->isEnabled());
        // runMenu returns true when the item ran; here the recorder received Day|PER|modal.
        QVERIFY(window->runMenu(QStringLiteral("mnuPersonal")));
        QCOMPARE(calls.reports, QStringList{QStringLiteral("Day|PER|modal")});
        // runMenu returns false for items under a menu the rights disable.
        QVERIFY(!window->runMenu(QStringLiteral("mnuPhysician")));
        QVERIFY(!window->runMenu(QStringLiteral("mnuCensusCompany")));
        // Triggering the QAction directly, as a key would, is refused too. The report list keeps
        // its one entry and no message appears.
        action(window.get(), QStringLiteral("mnuCensusCompany"))->trigger();
        QCOMPARE(calls.reports.size(), 1);
        QCOMPARE(messages.count(), 0);
    }

    void userWithoutRows()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // A user added with no rights rows of their own.
        database.addUser(QStringLiteral("CLERK"), QStringLiteral("clerk"), QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"), QStringLiteral("18"));
        QVERIFY(mainwin::logIn(database, QStringLiteral("CLERK"), QStringLiteral("clerk")));
        testsupport::ScriptedMessages messages;
        Calls calls;
        auto window = makeWindow(calls);
        window->MDIForm_Load();
        // File stays enabled without any rows, while every switchable menu is off.
        QVERIFY(action(window.get(), QStringLiteral("mnuFile"))->isEnabled());
        for (const QString &menu : users::clsUserSetting::switchableMenus())
            QVERIFY2(!action(window.get(), menu)->isEnabled(), qPrintable(menu));
        // Refused silently; the message count stays zero.
        QVERIFY(!window->runMenu(QStringLiteral("mnuReceivableCharges")));
        QVERIFY(!window->runMenu(QStringLiteral("mnuMonthlyGender")));
        QCOMPARE(messages.count(), 0);

        // "Module Settings" is one of the user's rights; the other settings windows are guarded
        // by the log-on component's check.
        QVERIFY(!window->runMenu(QStringLiteral("mnuOPDSettings")));
        // These two items do run, but the log-on component answers each with one Access Denied
        // warning titled Message. Clearing first makes each pass see only its own message.
        for (const char *item : {"mnuUser", "mnuReqEntrySettings"}) {
            messages.clear();
            QVERIFY(window->runMenu(QString::fromLatin1(item)));
            QCOMPARE(messages.texts(), QStringList{QStringLiteral("Access Denied!")});
            QCOMPARE(messages.last().title, QStringLiteral("Message"));
            QCOMPARE(messages.last().icon, core::MsgIcon::Warning);
        }
    }

    void seaFarer_data()
    {
        // The hospital's SeaFarer flag is off in one row and on in the other.
        QTest::addColumn<int>("seaFarer");
        QTest::newRow("off") << 0;
        QTest::newRow("on") << 1;
    }

    void seaFarer()
    {
        QFETCH(int, seaFarer);
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // The update comes before log-in so the load reads the new value. The test treats an empty
        // result from exec as success.
        QVERIFY(database.exec(QStringLiteral("UPDATE Patient_Data..tbHospitalInfo SET SeaFarer = ?"), {seaFarer}).isEmpty());
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        Calls calls;
        auto window = makeWindow(calls);
        window->MDIForm_Load();
        // The load copies the flag into hospitalSettings, and both PEME menus follow it.
        QCOMPARE(core::hospitalSettings().SeaFarer, seaFarer != 0);
        QCOMPARE(action(window.get(), QStringLiteral("mnuPEME"))->isVisible(), seaFarer != 0);
        QCOMPARE(action(window.get(), QStringLiteral("menuOMP"))->isVisible(), seaFarer != 0);
        if (seaFarer) {
            // A PEME report's window is told that its report may be exported.
            QVERIFY(window->runMenu(QStringLiteral("mnuPEMEByCompany")));
            QCOMPARE(calls.reports, QStringList{QStringLiteral("Period|PXC|modal|export")});
        }
    }

    void reportItems_data()
    {
        // Each row pairs a menu item with the entry its recorder should hold. An empty middle
        // field, as in PhysicianIndex||modal, means the item passes an empty type.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("opened");
        QTest::newRow("physician index") << "mnuPhysician" << "PhysicianIndex||modal";
        QTest::newRow("daily logbook") << "OPDLogbook" << "Day|A|modal";
        QTest::newRow("new patient") << "mnuNewPatient" << "Day|NewPatient|modal";
        QTest::newRow("service census") << "mnuService_Report" << "ServiceCensus||modeless";
        QTest::newRow("census by period, personal") << "mnuCensusPersonal" << "Period|F|modal";
        QTest::newRow("monthly physician index") << "mnuMonthlyPhysicianIndex" << "Month|Monthly Physician Index|modal";
        QTest::newRow("monthly logbook") << "mnuMonthlyOPDLogbook" << "Period|K|modal";
        QTest::newRow("monthly with PHIC") << "mnuMonthlyWithPHIC" << "Period|D|modal";
        QTest::newRow("monthly doctors") << "mnuMonthlyDoctors" << "Month|Monthly Doctors|modal";
        QTest::newRow("DOH") << "mnuMonthlyDOHRep" << "Period|J|modal";
        QTest::newRow("by patient type") << "mnuMonthlyByPatientType" << "Month|DAILY CENCUS BY PATIENT TYPE|modal";
        QTest::newRow("HMO and company") << "mnuMonthlyInPatientHMO" << "Month|MONTHLY HMO & COMPANY|modal";
        QTest::newRow("activities") << "mnuReportOfActivities" << "Period|A|modal";
        QTest::newRow("LOA monitoring") << "mnuLOAMonitoring" << "Day|B|modal";
        QTest::newRow("revoked") << "mnuRevokedRegistrations" << "Period|M|modal";
        QTest::newRow("income detailed") << "mnuIncomeDetailed" << "Income|Detailed|modeless";
        QTest::newRow("package summarized") << "mnuPackageSummarized" << "Period|P|modal";
        QTest::newRow("duplicates") << "mnuDuplicateRecords" << "Period|Q|modal";
    }

    void reportItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, opened);
        // Static, so the demo database is built once and reused by every data row; the log-in is
        // still repeated for each row.
        static std::unique_ptr<TestDatabase> database;
        if (!database) {
            database = std::make_unique<TestDatabase>(TestDatabase::Demo);
            QVERIFY2(database->isValid(), qPrintable(database->error()));
        }
        QVERIFY(mainwin::logIn(*database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        Calls calls;
        auto window = makeWindow(calls);
        window->MDIForm_Load();
        QVERIFY(window->runMenu(item));
        // Exactly one window was asked for, with the expected window kind, type and modality.
        QCOMPARE(calls.reports, QStringList{opened});
        QCOMPARE(messages.count(), 0);

    }

    void reportItemsOpenTheReportWindows()
    {
        LoadedWindow loaded;
        QVERIFY2(loaded.load(QStringLiteral("ADMIN"), QStringLiteral("admin")), qPrintable(loaded.database.error()));
        auto &[database, messages, calls, window] = loaded;
        // Only the report hook goes back to the station's, so the real report window opens and is
        // caught by whenModal.
        window->hooks().openReportWindow = app::stationHooks().openReportWindow;   // the station's own
        QString opened;
        // Runs when the modal window appears: it records the class name and closes the window so
        // that runMenu can return.
        mainwin::whenModal([&opened](QWidget *modal) {
            opened = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        QVERIFY(window->runMenu(QStringLiteral("mnuCensusPersonal")));
        // The item recorded as Period|F|modal in reportItems opens the station's period report
        // window.
        QCOMPARE(opened, QStringLiteral("reports::frmReportPeriod"));
        QCOMPARE(messages.count(), 0);
    }

    void receivableCharges()
    {
        LoadedWindow loaded;
        QVERIFY2(loaded.load(QStringLiteral("ADMIN"), QStringLiteral("admin")), qPrintable(loaded.database.error()));
        auto &[database, messages, calls, window] = loaded;
        int rows = 0;
        // The row count comes from this lambda, so the test can switch between an empty and a
        // filled list without touching the database.
        window->hooks().patientListRowCount = [&rows] { return rows; };
        QVERIFY(window->runMenu(QStringLiteral("mnuReceivableCharges")));
        // With zero rows the item still runs but shows No Records found. under the title ERROR,
        // and the charges window is not opened.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("No Records found.")});
        QCOMPARE(messages.last().title, QStringLiteral("ERROR"));
        QCOMPARE(calls.receivable, 0);
        rows = 3;
        // With three rows the charges window opens and no further message appears.
        QVERIFY(window->runMenu(QStringLiteral("mnuReceivableCharges")));
        QCOMPARE(calls.receivable, 1);
        QCOMPARE(messages.count(), 1);
    }

    void failedLoadLeavesOnlyExit_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("message");
        // Each row drops one table the load reads and names the message text that load is expected
        // to start with.
        QTest::newRow("the seafarer read fails") << "tbHospitalInfo" << "The hospital information could not be read";
        QTest::newRow("the rights load fails") << "tbOPDUserSetting" << "Your user rights could not be loaded";
    }

    void failedLoadLeavesOnlyExit()
    {
        QFETCH(QString, table);
        QFETCH(QString, message);
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        // Dropped after log-in, so the log-in succeeds and only MDIForm_Load meets the missing
        // table.
        database.server().exec(QStringLiteral("DROP TABLE ") + table);
        testsupport::ScriptedMessages messages;
        Calls calls;
        auto window = makeWindow(calls);
        window->MDIForm_Load();

        // One clear message, the window up, and no list.
        QCOMPARE(messages.count(), 1);
        QVERIFY2(messages.last().text.startsWith(message), qPrintable(messages.last().text));
        QVERIFY2(messages.last().text.contains(QLatin1String("Only File > Exit is available")), qPrintable(messages.last().text));
        QCOMPARE(messages.last().icon, core::MsgIcon::Critical);
        QVERIFY(window->isVisible());
        // The window reports the state in which only File > Exit works.
        QVERIFY(window->lockedToExit());
        // A failed load never opens the list.
        QCOMPARE(calls.patientList, 0);

        // Nothing but File > Exit can be reached, by the menus, the keys or the header.
        QVERIFY(action(window.get(), QStringLiteral("mnuFile"))->isEnabled());
        QVERIFY(action(window.get(), QStringLiteral("mnuExit"))->isEnabled());
        const auto actions = window->findChildren<QAction *>();
        // Every named action that sits in a menu or owns a submenu, apart from File and Exit, must
        // be refused by rightAllows. Unnamed actions are skipped because they cannot be reached by
        // name.
        for (QAction *a : actions) {
            const QString name = a->objectName();
            if (name.isEmpty() || name == QLatin1String("mnuFile") || name == QLatin1String("mnuExit"))
                continue;
            if (qobject_cast<QMenu *>(a->parent()) || a->menu())
                QVERIFY2(!frmMain::rightAllows(a), qPrintable(name));
        }
        // runMenu refuses each of these, including log-off, About and the assessment status
        // button.
        for (const char *control : {"mnuPatList", "cmdPatientList", "imgLogOut", "mnuLogOff", "mnuAbout",
                                    "mnuModuleLocation", "mnuUserUpdates", "OPDLogbook", "cmdAssessmentStatus"})
            QVERIFY2(!window->runMenu(QString::fromLatin1(control)), control);
        // Triggering F2's action and calling openPatientList directly are refused as well. There
        // is no list call, no report, and no message beyond the one from the load.
        action(window.get(), QStringLiteral("mnuPatList"))->trigger();   // what F2 does
        window->openPatientList();
        QCOMPARE(calls.patientList, 0);
        QVERIFY(calls.reports.isEmpty());
        QCOMPARE(messages.count(), 1);
        // Exit still runs.
        QVERIFY(window->runMenu(QStringLiteral("mnuExit")));
    }

    void assessmentStatusFromTheList()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        // A window on the stack with the station's own hooks, so the first sub-window is the real
        // outpatient list.
        frmMain window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.hooks() = app::stationHooks();
        window.MDIForm_Load();
        auto *list = qobject_cast<outpatients::frmSearchOPD *>(window.mdiArea()->subWindowList().first()->widget());
        QVERIFY(list);
        // The demo data gives the list at least one row to open a panel on.
        QVERIFY(list->model().rowCount() > 0);
        list->openPanel(0);
        QVERIFY(list->panelVisible());

        // The station's assessment status window opens for the chosen visit.
        QString caption, search;
        mainwin::whenModal([&caption, &search](QWidget *modal) {
            caption = modal->windowTitle();
            if (auto *box = modal->findChild<QLineEdit *>(QStringLiteral("txtSearch")))
                search = box->text();
            modal->close();
        });
        // The scripted OK answers the close confirmation that the command raises afterwards.
        messages.answer(core::MsgAnswer::OK);
        // On an open panel this command is expected to open the assessment status window for that
        // row's admission number, then close the panel once the confirmation is answered OK.
        list->runCommand(12);
        QCOMPARE(caption, QStringLiteral("Assessment Status"));
        QCOMPARE(search, list->model().cell(0, outpatients::ColAdmissionNumber));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Are you sure to close this form?")});
        QVERIFY(!list->panelVisible());

        // Given the window, it opens with the chosen visit's admission number.
        QStringList searched;
        // With the hook replaced, the same command on the second row hands that row's admission
        // number to the hook instead of opening a window.
        window.hooks().openAssessmentStatus = [&searched](QWidget *, const QString &search) { searched << search; };
        list->openPanel(1);
        list->runCommand(12);
        QCOMPARE(searched, QStringList{list->model().cell(1, outpatients::ColAdmissionNumber)});
    }

    void ampersandInAMenuCaption()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        frmMain window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        // No hooks are replaced, so the window runs with the hooks it was built with.
        window.MDIForm_Load();
        // "&&" shows one ampersand in the menu; the caption the item gives its window has one.
        QAction *item = action(&window, QStringLiteral("mnuMonthlyInPatientHMO"));
        // In QAction text && is a literal ampersand. Building a QAction from that text gives an
        // iconText with one ampersand, the caption the item hands its window.
        QCOMPARE(item->text(), QStringLiteral("Monthly InPatient  (HMO && Company)"));
        QCOMPARE(QAction(item->text()).iconText(), QStringLiteral("Monthly InPatient  (HMO & Company)"));
        QVERIFY(window.runMenu(QStringLiteral("mnuMonthlyInPatientHMO")));
        // The item runs, and the message quotes the caption with a single ampersand.
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Monthly InPatient  (HMO & Company) is not available in this version of the station.")});
    }

    void assessmentStatusFollowsItsRight()
    {
        LoadedWindow loaded;
        QVERIFY2(loaded.load(QStringLiteral("NURSE"), QStringLiteral("nurse")), qPrintable(loaded.database.error()));
        auto &[database, messages, calls, window] = loaded;
        // Refused both through runMenu and by calling the click handler directly, so the hook is
        // never reached.
        QVERIFY(!window->runMenu(QStringLiteral("cmdAssessmentStatus")));
        window->cmdAssessmentStatus_Click();
        QVERIFY(calls.assessment.isEmpty());

        // setRight changes only the database. MDIForm_Load must run again for the window to read
        // the new right.
        database.setRight(QStringLiteral("NURSE"), 59, true);
        window->MDIForm_Load();
        QVERIFY(window->runMenu(QStringLiteral("cmdAssessmentStatus")));
        // The button now passes the number returned by selectedAdmissionNumber.
        QCOMPARE(calls.assessment, QStringList{QStringLiteral("OP000123")});
        // The user setting read by the reload now holds the string True for this right.
        QCOMPARE(users::userSetting().AssesstmentStatus(), QStringLiteral("True"));
    }

    void holidayBannerAcrossADateChange()
    {
        // The station clock starts two minutes before midnight on the day before the holiday
        // inserted next.
        TestDatabase database(TestDatabase::Demo, QDateTime(QDate(2026, 11, 29), QTime(23, 58)));
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // A holiday dated the next day, so the load finds none for today.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbcoHolidays (HolidayName, HolidayGreeting, HolidayDate, isFixed) VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("BONIFACIO DAY"), QStringLiteral("MABUHAY"), QDateTime(QDate(2026, 11, 30), QTime(0, 0)), 0}).isEmpty());
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        Calls calls;
        auto window = makeWindow(calls);
        window->MDIForm_Load();
        auto *banner = window->findChild<QFrame *>(QStringLiteral("pbHoliday"));
        auto *label = window->findChild<QLabel *>(QStringLiteral("lblHoliday"));
        // A one-minute timer (60000 ms) drives the re-check.
        QCOMPARE(window->holidayTimer()->interval(), 60000);
        QVERIFY(window->holidayTimer()->isActive());
        QVERIFY(!window->holidayBannerUp());
        QVERIFY(banner->isHidden());
        // holidayDate keeps the last date checked, written as month/day/year.
        QCOMPARE(window->holidayDate(), QStringLiteral("11/29/2026"));

        // Same date: the tick re-evaluates nothing, even when a holiday appears.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbcoHolidays (HolidayName, HolidayGreeting, HolidayDate, isFixed) VALUES (?, ?, ?, ?)"),
                              {QStringLiteral("LATE ENTRY"), QString(), QDateTime(QDate(2026, 11, 29), QTime(0, 0)), 0}).isEmpty());
        // The timer slot is called directly instead of waiting a minute. The stored date still
        // equals today, so the row just added for today is not read and the banner stays hidden.
        window->TimerHoliday_Timer();
        QVERIFY(banner->isHidden());

        // Past midnight: the holiday goes up.
        stationClock().setFixed(QDateTime(QDate(2026, 11, 30), QTime(0, 0, 30)));
        window->TimerHoliday_Timer();
        QVERIFY(window->holidayBannerUp());
        QVERIFY(!banner->isHidden());
        // The label holds the holiday name followed by Today is; the greeting column does not
        // appear in it.
        QCOMPARE(label->text(), QStringLiteral("BONIFACIO DAY Today is"));
        // The stored date moves forward, so later ticks on this day skip the read again.
        QCOMPARE(window->holidayDate(), QStringLiteral("11/30/2026"));

        // The day after has no holiday: the banner comes down and holiday rates stop.
        stationClock().setFixed(QDateTime(QDate(2026, 12, 1), QTime(0, 1)));
        window->TimerHoliday_Timer();
        QVERIFY(!window->holidayBannerUp());
        QVERIFY(banner->isHidden());
        QCOMPARE(label->text(), QString());
        // The hospital-wide holiday flag is cleared as the banner comes down.
        QVERIFY(!core::hospitalSettings().IsHolidayToday);
        QCOMPARE(messages.count(), 0);
    }

    void locationLabels()
    {
        LoadedWindow loaded;
        QVERIFY2(loaded.load(QStringLiteral("ADMIN"), QStringLiteral("admin")), qPrintable(loaded.database.error()));
        auto &[database, messages, calls, window] = loaded;
        // The (0) label is the caption and the (1) label is the location text. Both are hidden
        // while no OPD location is set, which init guarantees.
        auto *caption = window->findChild<QLabel *>(QStringLiteral("lblLocation(0)"));
        auto *text = window->findChild<QLabel *>(QStringLiteral("lblLocation(1)"));
        QVERIFY(caption->isHidden() && text->isHidden());
        QCOMPARE(caption->text(), QStringLiteral("Location :"));

        // Saving the module location runs the load again: the labels and the rights are read
        // again and the list is brought forward, not opened twice.
        QVERIFY(window->runMenu(QStringLiteral("mnuModuleLocation")));
        QCOMPARE(calls.moduleLocation, 1);
        // The new location and a removed right are both written before onSaved runs, so the reload
        // must pick up both. mnuEditName is still enabled until then.
        core::settings::setOpdLocation(QStringLiteral("ER WING"));
        database.setRight(QStringLiteral("ADMIN"), 13, false);
        QVERIFY(action(window.get(), QStringLiteral("mnuEditName"))->isEnabled());
        // Runs the window's after-save step, as the location window would after saving.
        calls.onSaved();
        QVERIFY(!caption->isHidden() && !text->isHidden());
        QCOMPARE(text->text(), QStringLiteral("ER WING"));
        QVERIFY(!action(window.get(), QStringLiteral("mnuEditName"))->isEnabled());
        // A second call to the list hook, one from each load, yet still one sub-window.
        QCOMPARE(calls.patientList, 2);
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);
        QCOMPARE(messages.count(), 0);
    }

    void logOffResetsTheCounterWhenItReturns()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Two users get counters, so the test can show that only the logged-in user's counter is
        // touched.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO PATIENT_DATA..tbOPDChargeSlip (ChargeSlip, Counter, EmpId) VALUES (?, ?, ?)"),
                              {1, 7, QStringLiteral("ADMIN")}).isEmpty());
        QVERIFY(database.exec(QStringLiteral("INSERT INTO PATIENT_DATA..tbOPDChargeSlip (ChargeSlip, Counter, EmpId) VALUES (?, ?, ?)"),
                              {1, 4, QStringLiteral("NURSE")}).isEmpty());
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        Calls calls;
        auto window = makeWindow(calls);
        window->MDIForm_Load();
        // Reads one user's counter from the first row the query returns.
        auto counter = [&](const QString &user) {
            return database.connection().openRecordset(QStringLiteral("Select Counter from PATIENT_DATA..tbOPDChargeSlip where EmpId = ?"), {user}).field(0).toInt();
        };

        // Left with Esc: the program goes on and the user's counter is reset.
        bool seen = false;
        // Pressing Esc on the log-off dialog leaves it without logging off.
        mainwin::whenModal([&seen](QWidget *modal) {
            seen = modal->objectName() == QLatin1String("frmLogOff");
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QVERIFY(window->runMenu(QStringLiteral("imgLogOut")));
        QVERIFY(seen);
        QCOMPARE(calls.ended, 0);
        // The logged-in user's counter goes from 7 to 0, while the other user's stays at 4.
        QCOMPARE(counter(QStringLiteral("ADMIN")), 0LL);
        QCOMPARE(counter(QStringLiteral("NURSE")), 4LL);

        // A matching log-off ends the program.
        QVERIFY(database.exec(QStringLiteral("UPDATE PATIENT_DATA..tbOPDChargeSlip SET Counter = 9 WHERE EmpId = ?"), {QStringLiteral("ADMIN")}).isEmpty());
        // Entering the logged-in user's own name and password and pressing OK is a matching
        // log-off.
        mainwin::whenModal([](QWidget *modal) {
            modal->findChild<QLineEdit *>(QStringLiteral("txtUserName"))->setText(QStringLiteral("ADMIN"));
            modal->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(QStringLiteral("admin"));
            modal->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        });
        QVERIFY(window->runMenu(QStringLiteral("mnuLogOff")));
        QCOMPARE(calls.ended, 1);
        // The counter stays at 9, so a log-off that ends the program does not reset it.
        QCOMPARE(counter(QStringLiteral("ADMIN")), 9LL);
        QCOMPARE(messages.count(), 0);
    }

    void logOffLeftWithoutEndingKeepsTheSession_data()
    {
        // Each row names one way of leaving the log-off dialog without a matching log-off.
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Esc after typing another user") << "typed";
        QTest::newRow("the window closed") << "close";
        QTest::newRow("Close, then No") << "no";
    }

    void logOffLeftWithoutEndingKeepsTheSession()
    {
        QFETCH(QString, how);
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        for (const char *user : {"ADMIN", "NURSE"})
            QVERIFY(database.exec(QStringLiteral("INSERT INTO PATIENT_DATA..tbOPDChargeSlip (ChargeSlip, Counter, EmpId) VALUES (1, 5, ?)"),
                                  {QString::fromLatin1(user)}).isEmpty());
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        // Only the no row scripts an answer. Close raises a question that No turns down, and that
        // question is the one message counted at the end.
        if (how == QLatin1String("no"))
            messages.answer(core::MsgAnswer::No);
        Calls calls;
        auto window = makeWindow(calls);
        window->MDIForm_Load();
        const QString userName = window->findChild<QLabel *>(QStringLiteral("lblWelcome"))->text();
        // how is captured by value, because the callback runs later, inside runMenu.
        mainwin::whenModal([how](QWidget *modal) {
            if (how == QLatin1String("typed")) {
                // Another user's credentials are typed but never confirmed, so Esc still leaves
                // the session unchanged.
                QTest::keyClicks(modal->findChild<QLineEdit *>(QStringLiteral("txtUserName")), QStringLiteral("NURSE"));
                QTest::keyClicks(modal->findChild<QLineEdit *>(QStringLiteral("txtPassword")), QStringLiteral("nurse"));
            }
            if (how == QLatin1String("close"))
                modal->close();
            else if (how == QLatin1String("no")) {
                // Close asks the question answered No, and Esc then leaves.
                modal->findChild<QPushButton *>(QStringLiteral("cmdClose"))->click();
                QTest::keyClick(modal, Qt::Key_Escape);
            } else
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        QVERIFY(window->runMenu(QStringLiteral("mnuLogOff")));
        auto counter = [&](const QString &user) {
            return database.connection().openRecordset(QStringLiteral("Select Counter from PATIENT_DATA..tbOPDChargeSlip where EmpId = ?"), {user}).field(0).toInt();
        };
        // A return without ending the program: the user's charge-slip counter starts again …
        QCOMPARE(calls.ended, 0);
        // Both users started at 5; only the logged-in user's counter drops to 0.
        QCOMPARE(counter(QStringLiteral("ADMIN")), 0LL);
        // … and nothing else changes: the same user, the other users' counters, the list, the menus.
        QCOMPARE(components::currentEmployeeCode(), QStringLiteral("ADMIN"));
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblWelcome"))->text(), userName);
        QCOMPARE(counter(QStringLiteral("NURSE")), 5LL);
        QCOMPARE(window->mdiArea()->subWindowList().size(), 1);
        QVERIFY(action(window.get(), QStringLiteral("mnuReports"))->isEnabled());
        QVERIFY(!window->lockedToExit());
        // The no row expects its single question; the other rows expect no message at all.
        QCOMPARE(messages.count(), how == QLatin1String("no") ? 1 : 0);
    }

    void windowOpensMaximisedThenAsTheUserLeftIt()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        // Clearing the saved geometry makes the next load the user's first.
        core::settings::setWindowLayout(QStringLiteral("ADMIN"), QStringLiteral("MainWindow/Geometry"), {});
        testsupport::ScriptedMessages messages;
        Calls calls;
        {
            auto window = makeWindow(calls);
            window->MDIForm_Load();
            QVERIFY(window->isMaximized());   // the first time
            window->showNormal();
            window->setGeometry(40, 60, 900, 640);
            // QTRY_COMPARE waits for the window system to apply the resize before close saves it.
            QTRY_COMPARE(window->size(), QSize(900, 640));
            window->close();
        }
        {
            auto window = makeWindow(calls);
            window->MDIForm_Load();
            QVERIFY(!window->isMaximized());
            // Restored at the normal size saved when the window was closed.
            QCOMPARE(window->size(), QSize(900, 640));
            window->showMaximized();
            QTRY_VERIFY(window->isMaximized());
            window->close();
        }
        {
            auto window = makeWindow(calls);
            window->MDIForm_Load();
            // It was closed maximised last time, so it opens maximised again.
            QVERIFY(window->isMaximized());
        }
        QCOMPARE(messages.count(), 0);
    }

    void savingOwnRightsChangesTheMenusAtOnce()
    {
        LoadedWindow loaded;
        QVERIFY2(loaded.load(QStringLiteral("ADMIN"), QStringLiteral("admin")), qPrintable(loaded.database.error()));
        auto &[database, messages, calls, window] = loaded;
        QVERIFY(action(window.get(), QStringLiteral("mnuReports"))->isEnabled());

        // Inside the modal rights window: choose ADMIN in the users grid, click the menu row whose
        // id column reads 16 to flip it, then save.
        mainwin::whenModal([](QWidget *modal) {
            auto *rights = qobject_cast<users::frmUserSetting *>(modal);
            QVERIFY(rights);
            auto *usersGrid = modal->findChild<QTableWidget *>(QStringLiteral("grdUsers"));
            for (int row = 0; row < usersGrid->rowCount(); ++row)
                if (usersGrid->item(row, 1)->text() == QLatin1String("ADMIN"))
                    rights->chooseUser(row);
            auto *menus = modal->findChild<QTableWidget *>(QStringLiteral("grdMenu"));
            for (int row = 0; row < menus->rowCount(); ++row)
                if (menus->item(row, 1)->text() == QLatin1String("16"))
                    emit menus->cellClicked(row, 0);
            modal->findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        });
        // Saving the user's own rights disables Reports at once, without another MDIForm_Load.
        QVERIFY(window->runMenu(QStringLiteral("mnuUser")));
        QCOMPARE(messages.count(), 0);
        QVERIFY(!action(window.get(), QStringLiteral("mnuReports"))->isEnabled());
        QVERIFY(!window->runMenu(QStringLiteral("OPDLogbook")));
        QVERIFY(calls.reports.isEmpty());
        // Menus not flipped keep their state.
        QVERIFY(action(window.get(), QStringLiteral("mnuEditName"))->isEnabled());
    }

    void stationHooksOpenTheOutPatientListOnce()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        frmMain window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.hooks() = app::stationHooks();
        window.MDIForm_Load();
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        auto *list = window.mdiArea()->subWindowList().first()->widget();
        // The station opens its list with FormType Edit and ReportType A.
        QCOMPARE(list->property("FormType").toString(), QStringLiteral("Edit"));
        QCOMPARE(list->property("ReportType").toString(), QStringLiteral("A"));
        // The station's row-count hook reads the real list, which the demo data fills.
        QVERIFY(window.hooks().patientListRowCount() > 0);
        // Neither a second load nor F2's item adds a second list.
        window.MDIForm_Load();
        QVERIFY(window.runMenu(QStringLiteral("mnuPatList")));
        QCOMPARE(window.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(messages.count(), 0);
    }

    void aboutWindowScrollsItsCredits()
    {
        shell::frmAbout about;
        about.show();
        // Stopping the timer lets the test step the scroll itself through Timer1_Timer.
        about.timer()->stop();
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblVersion"))->text(),
                 about.windowTitle() + QStringLiteral(" v" CLINORA_PROJECT_VERSION));
        // The timer is set to a 1 ms interval.
        QCOMPARE(about.timer()->interval(), 1);
        const int start = about.credits()->y();
        for (int i = 0; i < 30; ++i)
            about.Timer1_Timer();
        // The expected shift is 30 * 25 / 15 = 750 / 15 = 50 pixels up from the starting y.
        QCOMPARE(about.credits()->y(), start - 30 * 25 / 15);
        // Once out of sight at the top it starts again below the bottom edge.
        bool wrapped = false;
        // Steps up to 2000 more ticks until y grows, which marks the wrap back below the bottom
        // edge.
        for (int i = 0; i < 2000 && !wrapped; ++i) {
            const int before = about.credits()->y();
            about.Timer1_Timer();
            // Only an increase in y counts as the wrap; every other tick moves the credits up.
            wrapped = about.credits()->y() > before;
            if (wrapped)
                QVERIFY(before + about.credits()->height() <= 2);   // within one step of leaving
        }
        QVERIFY(wrapped);
    }

    // Set CLINORA_GRAB to a file name to look at the window on a demo holiday.
    void grab()
    {
        const QString file = qEnvironmentVariable("CLINORA_GRAB");
        // Skipped unless the variable names a file.
        if (file.isEmpty())
            QSKIP("CLINORA_GRAB is not set");
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // GetDate() dates the holiday on the server's today, so the load puts the banner up.
        QVERIFY(database.exec(QStringLiteral("INSERT INTO Build_File..tbcoHolidays (HolidayName, HolidayGreeting, HolidayDate, isFixed) VALUES (?, ?, GetDate(), ?)"),
                              {QStringLiteral("HOSPITAL FOUNDATION DAY"), QStringLiteral("HAPPY FOUNDATION DAY!"), 0}).isEmpty());
        core::settings::setOpdLocation(QStringLiteral("OPD MAIN"));
        QVERIFY(mainwin::logIn(database, QStringLiteral("NURSE"), QStringLiteral("nurse")));
        Calls calls;
        auto window = makeWindow(calls);
        // The real list replaces the recorder so that it appears in the picture.
        window->hooks().openPatientList = app::stationHooks().openPatientList;
        window->resize(1100, 700);
        window->MDIForm_Load();
        window->showNormal();
        // Resized again after showNormal, because the load may have maximised the window.
        window->resize(1100, 700);
        // Gives the window time to lay out and paint before the grab.
        QTest::qWait(100);
        QVERIFY(window->grab().save(file));

        // The File menu and the Reports menu as the nurse's rights leave them.
        for (const char *menu : {"mnuFile_menu", "mnuReports_menu", "mnu_Census_Report_menu"}) {
            auto *m = window->findChild<QMenu *>(QString::fromLatin1(menu));
            QVERIFY(m);
            m->adjustSize();
            // Each menu is saved beside the main picture, with .png replaced by -name.png.
            QVERIFY(m->grab().save(QString(file).replace(QStringLiteral(".png"), QLatin1Char('-') + QString::fromLatin1(menu) + QStringLiteral(".png"))));
        }

        // The rights window on the user's own rights, beside it.
        users::frmUserSetting rights(window.get());
        auto *usersGrid = rights.findChild<QTableWidget *>(QStringLiteral("grdUsers"));
        for (int row = 0; row < usersGrid->rowCount(); ++row)
            if (usersGrid->item(row, 1)->text() == QLatin1String("NURSE"))
                rights.chooseUser(row);
        rights.show();
        QTest::qWait(50);
        QVERIFY(rights.grab().save(QString(file).replace(QStringLiteral(".png"), QStringLiteral("-rights.png"))));
    }
};

// Creates the application object and runs TestMainWindow's private slots, each _data slot feeding
// the test of the same name.
QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
