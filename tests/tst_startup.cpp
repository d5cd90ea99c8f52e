// Start-up: the sequence and its order, the loaders of the hospital settings, the log-on
// component and its dialogs, the other built-in components, and the workstation's location.

#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include "components/BuiltinComponents.h"
#include "components/ComponentFactory.h"
#include "components/Logon.h"
#include "components/LogonCheck.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "core/Settings.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "shell/Startup.h"
#include "shell/frmModuleLocation.h"
#include "shell/frmSplash.h"
#include "server/EmbeddedServer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using components::ComponentFactory;
using shell::Startup;
using testsupport::ScriptedMessages;
using testsupport::TestDatabase;
namespace progids = components::progids;

namespace {

// A Wednesday afternoon.
const QDateTime kNow(QDate(2026, 3, 18), QTime(14, 30, 0));

// Records what start-up does with its splash window, in order, into a shared event list.
class RecordingSplash : public shell::SplashView {
public:
    // Keeps a reference to the caller's event list rather than a copy. Each test declares the list
    // before the splash, so the list outlives every call made on the splash.
    explicit RecordingSplash(QStringList &events) : events_(events) {}
    // Sets `shown`, which `closeSplash` checks, so a close is recorded only after a show.
    void showSplash() override { events_.append(QStringLiteral("splash shown")); shown = true; }
    void setLog(const QString &log) override { lastLog = log; }
    void closeSplash() override
    {
        // Records "splash closed" at most once, and only after a show. A second close, or a close
        // with no show, leaves the event list unchanged. `closed` is still set either way, so a
        // test can check that closing was asked for even when nothing was recorded.
        if (shown && !closed)
            events_.append(QStringLiteral("splash closed"));
        closed = true;
    }
    // Holds only the most recent full log text the start-up handed over, so tests compare the
    // final state of the splash log.
    QString lastLog;
    bool shown = false;
    bool closed = false;

private:
    QStringList &events_;
};

// Runs `act` on the visible top-level widget named `name` as soon as the event loop shows it
// (a modal dialog's own loop included).
void whenShown(const QString &name, std::function<void(QWidget *)> act, int triesLeft = 200)
{
    QTimer::singleShot(triesLeft == 200 ? 0 : 10, [=] {
        // Acts on the first widget whose object name matches and that is visible. A hidden widget
        // left over from an earlier test with the same name is skipped.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible()) {
                act(w);
                return;
            }
        }
        // The lambda captured `name`, `act` and the count by value, so the retry still works after
        // the outer call has returned.
        if (triesLeft > 0)
            whenShown(name, act, triesLeft - 1);
    });
}

// A null `id` leaves the user-name box as it is, which the locked validation dialog needs. An
// empty but non-null `id` still overwrites the box. The password is always written, and the button
// is found by its object name and clicked.
void fillAndPress(QWidget *dialog, const QString &id, const QString &password, const QString &button)
{
    if (!id.isNull())
        dialog->findChild<QLineEdit *>(QStringLiteral("txtUserName"))->setText(id);
    dialog->findChild<QLineEdit *>(QStringLiteral("txtPassword"))->setText(password);
    dialog->findChild<QPushButton *>(button)->click();
}

// Lists, in the exact order and with repeats, the prog ids that a full start-up is expected to
// create through the factory. Lookup appears three times, BrandList three times, and KeyFilter and
// DrugCatalog twice each, for 26 entries. The list is compared as a whole, so any change in
// creation order fails the comparison.
QStringList startupProgIds()
{
    return {progids::Logon,
            progids::Lookup, progids::IcdLookup, progids::Finder, progids::Lookup, progids::LabViewer,
            progids::DrugCatalog, progids::BrandList, progids::KeyFilter, progids::Lookup, progids::KeyFilter,
            progids::Statement, progids::Imaging, progids::Photo,
            progids::Services, progids::LabelPrinter, progids::ScriptShell, progids::ClaimForm,
            progids::DrugCatalog, progids::BrandList,
            progids::Registration,
            progids::BrandList,
            progids::WardOrders, progids::WardOrderResults, progids::WardStayResults, progids::WardStay};
}

} // namespace

// Qt Test runs the private slots in declaration order, calling `init` before and `cleanup` after
// each test function and each data row. The tests share process-wide state: the component factory,
// the session, the hospital settings and the installed components. `init` puts these back so one
// test's changes do not leak into the next.
class tst_Startup : public QObject {
    Q_OBJECT

    ComponentFactory &factory() { return ComponentFactory::instance(); }

    // Runs start-up on `database` with a scripted log-in, recording events.
    Startup::Outcome runStartup(TestDatabase &database, QStringList &events, RecordingSplash &splash,
                                Startup **keep = nullptr, const QString &user = QStringLiteral("ADMIN"),
                                const QString &password = QStringLiteral("admin"))
    {
        // Giving the log-on options both a user and a password lets the log-on go ahead without
        // typing into the dialog. Both `refusedScriptedLogInEnds` and the success paths rely on
        // this. The options must be set before the `Startup` is built, since start-up creates the
        // log-on component from the factory.
        factory().setLogonOptions(database.logonOptions(user, password));
        // Static, so the `Startup` stays alive after this method returns and a pointer handed out
        // through `keep` stays valid for later checks of `progressLines` or `exitCode`. Each call
        // destroys the previous instance.
        static std::unique_ptr<Startup> startup;
        startup = std::make_unique<Startup>(components::installed(), core::session(), core::hospitalSettings(), factory());
        startup->setSplash(&splash);
        // Both callbacks hold a reference to the calling test's local event list. They are only
        // meaningful while that test is running.
        startup->showMainWindow = [&events] { events.append(QStringLiteral("main window")); };
        startup->showModuleLocation = [&events] { events.append(QStringLiteral("module location")); };
        if (keep)
            *keep = startup.get();
        // Blocks until start-up has finished, then returns whether it is running, was not logged
        // in, or failed.
        return startup->Main();
    }

private slots:
    void initTestCase()
    {
        // Loads the settings store once for the whole run. The check that follows makes sure it is
        // in test scope before any test writes a location or connection text into it.
        core::settings::initialise();
        QVERIFY(core::settings::isTestScope());
    }

    void init()
    {
        // Clears the installed component instances, puts back any built-in creator a test
        // unregistered, and empties the record of created prog ids. `created()` then lists only
        // the current test's creations.
        components::resetStation();
        factory().restoreBuiltins();
        factory().clearCreated();
        // Empty log-on options, so a test that wants a scripted log-in must set its own.
        factory().setLogonOptions({});
        // A non-empty location, so start-up does not ask for one unless a test blanks it, as
        // `moduleLocationWhenEmpty` does.
        core::settings::setOpdLocation(QStringLiteral("OPD MAIN"));
    }

    void cleanup()
    {
        // Repeats the reset after each test, so a test that stopped early after unregistering a
        // creator does not leave it missing for the next one.
        components::resetStation();
        factory().restoreBuiltins();
    }

    // ---- The sequence ----------------------------------------------------------------------

    void startupRunsInOrder()
    {
        // A demo database whose server clock reads `kNow`. The later checks of `CurDate` and the
        // shared services depend on this.
        TestDatabase database(TestDatabase::Demo, kNow);
        // Stops the test with the database's own error text if the demo database could not be
        // built.
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // The by-generic switch is on in the database, yet start-up makes the by-brand list.
        QCOMPARE(database.exec(QStringLiteral("UPDATE Patient_Data..tbHospitalInfo SET Bygeneric = 1")), QString());
        // Collects the messages start-up would show, so the test can read their text, count and
        // icon afterwards.
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        Startup *startup = nullptr;

        // The start-up pointer handed out here is used below for its progress lines and log.
        QCOMPARE(runStartup(database, events, splash, &startup), Startup::Outcome::Running);
        // A clean start-up shows no message at all.
        QCOMPARE(messages.texts(), QStringList());

        // The progress lines in the order start-up reports them, one per step.
        const QStringList expectedLines = {
            QStringLiteral("CF4 Entries"), QStringLiteral("Setting Webcam."), QStringLiteral("Getting Hospital Info."),
            QStringLiteral("LookupForms."), QStringLiteral("RSearcher."), QStringLiteral("Registration DLL."),
            QStringLiteral("Registration DLL Set User."), QStringLiteral("Drug List."), QStringLiteral("Nurse Activity."),
            QStringLiteral("Init Patient Search (PatientFinder.dll). "), QStringLiteral("Init Drug."),
            QStringLiteral("Init Drug List."), QStringLiteral("OPD Settings."), QStringLiteral("Markup Settings.")};
        QCOMPARE(startup->progressLines(), expectedLines);
        // Newest line on top, CR LF between lines, as the splash window was last given it.
        QStringList newestFirst = expectedLines;
        // The splash log puts the newest line first and ends every line, the last included, with
        // CR LF. For lines "A" then "B" the log reads "B\r\nA\r\n".
        std::reverse(newestFirst.begin(), newestFirst.end());
        QCOMPARE(splash.lastLog, newestFirst.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        // The start-up's own copy of the log must equal the last text it passed to the splash.
        QCOMPARE(startup->progressLog(), splash.lastLog);

        // Compares the creation order against the full list, repeats included.
        QCOMPARE(factory().created(), startupProgIds());
        // The main window comes up before the splash window closes; the location is set.
        QCOMPARE(events, (QStringList{QStringLiteral("splash shown"), QStringLiteral("main window"),
                                      QStringLiteral("splash closed")}));
        // These values are what the demo database and the ADMIN log-on are expected to produce in
        // the session.
        QCOMPARE(core::session().StationCode, QStringLiteral("OPD"));
        QCOMPARE(core::session().StationName, QStringLiteral("Clinora"));
        QCOMPARE(core::session().RevenueID, QStringLiteral("OP"));
        QCOMPARE(core::session().EmployeeCode, QStringLiteral("ADMIN"));
        // The station keeps no copy of the password: the session has none.
        QVERIFY(!core::hospitalSettings().Company.isEmpty());
        // The server clock of the test database, not the workstation's.
        QCOMPARE(core::hospitalSettings().CurDate, kNow);
        // Start-up sets the command timeout on the session's connection, not on a separate one.
        QCOMPARE(core::session().connection().commandTimeout(), 120);
        QCOMPARE(core::session().OPDLocation, QStringLiteral("OPD MAIN"));
        // Even with `Bygeneric` set to 1 in the database, the second drug list is created as the
        // non-generic one.
        QVERIFY(components::installed().DrugListComponent2 && !components::installed().DrugListComponent2->isGeneric());
        QVERIFY(!core::hospitalSettings().Bygeneric);   // only the charging reload reads it
        // Every instance is in place and the configured ones carry their configuration.
        QVERIFY(components::installed().LookupComponent1 && components::installed().LookupComponent2 && components::installed().LookupComponent3 && components::installed().IcdComponent && components::installed().FinderComponent
                && components::installed().RegistrationComponent && components::installed().LabViewerComponent && components::installed().DrugCatalogComponent && components::installed().DrugListComponent1
                && components::installed().KeyFilterComponent && components::installed().PhotoComponent && components::installed().ServicesComponent && components::installed().ClaimFormComponent
                && components::installed().WardOrdersComponent && components::installed().WardResultsComponent && components::installed().WardStayResultsComponent && components::installed().WardStayComponent
                && components::installed().ScriptShell && components::installed().StatementComponent && components::installed().ImagingComponent);
        // Each configured instance gets the company name read from the hospital settings.
        QCOMPARE(components::installed().LookupComponent1->CompanyName(), core::hospitalSettings().Company);
        QVERIFY(components::installed().LookupComponent1->SearchMode());
        // Compares addresses, so the lookup must hold the session's own connection object rather
        // than another connection.
        QCOMPARE(components::installed().LookupComponent1->Connection(), &core::session().connection());
        QCOMPARE(components::installed().RegistrationComponent->StationN(), QStringLiteral("OPD"));
        QCOMPARE(components::installed().FinderComponent->EXEName(), QStringLiteral("OPD"));
        QCOMPARE(components::installed().FinderComponent->connection(), &core::session().connection());
        // The second drug list is given the connection text, not the object, so only the text is
        // compared.
        QCOMPARE(components::installed().DrugListComponent2->connectionText(), core::session().connection().connectionText());
        QCOMPARE(components::installed().ImagingComponent->RevenueID(), QStringLiteral("OP"));
        QCOMPARE(components::installed().ClaimFormComponent->ActiveConnection(), &core::session().connection());
    }

    void moduleLocationWhenEmpty_data()
    {
        // Each row gives the stored location and whether start-up is expected to ask for one.
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("asked");
        QTest::newRow("empty") << QString() << true;
        // Blanks count as empty, since the stored location is trimmed.
        QTest::newRow("blanks only") << QStringLiteral("   ") << true;
        QTest::newRow("set") << QStringLiteral("ER") << false;
    }

    void moduleLocationWhenEmpty()
    {
        QFETCH(QString, location);
        QFETCH(bool, asked);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Set after `init`, overriding its default location for this row.
        core::settings::setOpdLocation(location);
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        QCOMPARE(runStartup(database, events, splash), Startup::Outcome::Running);
        QStringList expected = {QStringLiteral("splash shown"), QStringLiteral("main window"), QStringLiteral("splash closed")};
        // When asked, the location window comes after "splash closed", so the splash is gone by
        // the time the question appears.
        if (asked)
            expected.append(QStringLiteral("module location"));
        QCOMPARE(events, expected);
    }

    void cancelledLogInEndsWithNoOtherWindow()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Builds `Startup` by hand rather than through `runStartup`, which always supplies a
        // password. With only a user name, the log-on shows its dialog.
        factory().setLogonOptions(database.logonOptions(QStringLiteral("ADMIN")));   // no password: the dialog
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        Startup startup(components::installed(), core::session(), core::hospitalSettings(), factory());
        startup.setSplash(&splash);
        startup.showMainWindow = [&events] { events.append(QStringLiteral("main window")); };
        startup.showModuleLocation = [&events] { events.append(QStringLiteral("module location")); };
        bool dialogSeen = false;
        // Queued before `Main` because `Main` blocks inside the dialog's modal loop. The timer
        // then fires within that loop.
        whenShown(QStringLiteral("frmLogin"), [&](QWidget *dialog) {
            dialogSeen = true;
            // The dialog comes up with the user name from the options already filled in.
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("txtUserName"))->text(), QStringLiteral("ADMIN"));
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });

        // A cancelled log-on ends start-up before the splash is shown. The event list stays empty,
        // no message appears and only the log-on component was created.
        QCOMPARE(startup.Main(), Startup::Outcome::NotLoggedIn);
        QVERIFY(dialogSeen);
        QCOMPARE(events, QStringList());
        QCOMPARE(messages.count(), 0);
        QCOMPARE(factory().created(), QStringList{progids::Logon});
        // No connection is left in the session after a cancelled log-on.
        QVERIFY(!core::session().hasConnection());
    }

    void refusedScriptedLogInEnds()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        // A wrong password on the scripted path ends start-up with exactly one "invalid" message.
        QCOMPARE(runStartup(database, events, splash, nullptr, QStringLiteral("ADMIN"), QStringLiteral("wrong")),
                 Startup::Outcome::NotLoggedIn);
        QCOMPARE(messages.texts(), QStringList{components::logonmessages::Invalid});
        // Start-up ends before showing its splash.
        QCOMPARE(events, QStringList());
    }

    void componentThatCannotBeCreated_data()
    {
        // Each row names a component to make uncreatable, part of the message text expected, and
        // the exit code `Startup` should report.
        QTest::addColumn<QString>("progId");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("exitCode");
        // Through CreateComponent: its own message, nothing else.
        QTest::newRow("photo") << progids::Photo
                               << QStringLiteral("Can not create object PhotoCapture.clsPhotoCapture.  Register this DLL.  ") << 2;
        // The message comes from the factory when start-up creates the component through
        // `CreateComponent`. Such failures exit with 2.
        QTest::newRow("registration") << progids::Registration
                                      << QStringLiteral("Can not create object PatientRegistration.clsRegister.  Register this DLL.  ") << 2;
        // Created without the factory's message: an ordinary start-up failure with its number.
        QTest::newRow("services") << progids::Services << QStringLiteral("Error 429") << 1;
    }

    void componentThatCannotBeCreated()
    {
        QFETCH(QString, progId);
        QFETCH(QString, message);
        QFETCH(int, exitCode);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Removes the creator, so asking the factory for this prog id fails. `cleanup` and the
        // next `init` put it back.
        factory().unregister(progId);
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        Startup *startup = nullptr;
        QCOMPARE(runStartup(database, events, splash, &startup), Startup::Outcome::Failed);
        // Services failures are reported like any other start-up error and exit with 1.
        // Factory-reported failures exit with 2.
        QCOMPARE(startup->exitCode(), exitCode);
        // Exactly one message, whichever path failed.
        QCOMPARE(messages.count(), 1);
        QVERIFY2(messages.last().text.contains(message), qPrintable(messages.last().text));
        QVERIFY(!events.contains(QStringLiteral("main window")));
        // The splash is closed even though start-up failed and no main window was shown.
        QVERIFY(splash.closed);
    }

    void missingHospitalInfoEndsStartup()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Leaves the hospital information table with no row, which start-up needs in order to go
        // on.
        QCOMPARE(database.exec(QStringLiteral("DELETE FROM Patient_Data..tbHospitalInfo")), QString());
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        Startup *startup = nullptr;
        QCOMPARE(runStartup(database, events, splash, &startup), Startup::Outcome::Failed);
        QCOMPARE(messages.count(), 1);
        const QString text = messages.last().text;
        // The message carries the error number and names the table.
        QVERIFY2(text.contains(QStringLiteral("3021")) && text.contains(QStringLiteral("tbHospitalInfo")), qPrintable(text));
        QCOMPARE(messages.last().icon, core::MsgIcon::Critical);
        // The last progress line shows the step at which start-up stopped.
        QCOMPARE(startup->progressLines().last(), QStringLiteral("Getting Hospital Info."));
        // The splash was shown and then closed, with no main window in between.
        QCOMPARE(events, (QStringList{QStringLiteral("splash shown"), QStringLiteral("splash closed")}));
    }

    // ---- The loaders -----------------------------------------------------------------------

    void hospitalSwitchReadsNonZeroAsTrue_data()
    {
        // How a stored switch value is expected to be read: null and zero give false, and any
        // other number gives true, negative ones included.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("null") << QVariant() << false;
        QTest::newRow("zero") << QVariant(0) << false;
        QTest::newRow("one") << QVariant(1) << true;
        QTest::newRow("large") << QVariant(255) << true;
        QTest::newRow("negative") << QVariant(-1) << true;
    }

    void hospitalSwitchReadsNonZeroAsTrue()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // The `?` placeholders are bound in order to the values in the list. `exec` returns an
        // empty string on success.
        QCOMPARE(database.exec(QStringLiteral("UPDATE Patient_Data..tbHospitalInfo SET IsHMORate = ?, AllowZeroOnHand = ?, ClientName = ?"),
                               {stored, stored, QStringLiteral("VRT")}),
                 QString());
        // Each flag is preset to the opposite of the expected value, so a pass proves the loader
        // wrote it rather than leaving it as it was.
        core::hospitalSettings().isHMORate = !expected;
        core::hospitalSettings().AllowZeroOnHand = !expected;
        // The loader returns the client name it read, besides storing it.
        QCOMPARE(shell::LoadHospitalFlags(database.connection(), core::hospitalSettings()), QStringLiteral("VRT"));
        QCOMPARE(core::hospitalSettings().isHMORate, expected);
        QCOMPARE(core::hospitalSettings().AllowZeroOnHand, expected);
        QCOMPARE(core::hospitalSettings().ClientName, QStringLiteral("VRT"));
    }

    void loadersWithoutRowKeepTheirValues()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Both settings rows are removed, so every loader below finds no row.
        QCOMPARE(database.exec(QStringLiteral("DELETE FROM Patient_Data..tbHospitalInfo")), QString());
        QCOMPARE(database.exec(QStringLiteral("DELETE FROM Patient_Data..tbOPD_settings")), QString());
        // Every field is preset to a value that the empty table must not overwrite, except
        // `ClientName`.
        core::hospitalSettings().ClientName = QStringLiteral("KLN");
        core::hospitalSettings().isAllowVeldana = true;
        core::hospitalSettings().isAllowDischargeWithPending = true;
        core::hospitalSettings().isAllowWeekendRate = true;
        core::hospitalSettings().OPDHolidayStatTimeEnd = QStringLiteral("06:00:00");
        core::hospitalSettings().Company = QStringLiteral("Kept");
        // With no row, the flag loader returns an empty client name.
        QCOMPARE(shell::LoadHospitalFlags(database.connection(), core::hospitalSettings()), QString());
        shell::LoadOPDSettings(database.connection(), core::hospitalSettings());
        shell::LoadMarkupSettings(database.connection(), core::hospitalSettings());
        shell::LoadStatTimeWindows(database.connection(), core::hospitalSettings());
        shell::ReloadHospitalCharging(database.connection(), core::hospitalSettings());
        // Of all the preset fields, only the client name changes without a row. It becomes empty,
        // matching the empty string returned above.
        QCOMPARE(core::hospitalSettings().ClientName, QString());   // the client code alone becomes empty
        QVERIFY(core::hospitalSettings().isAllowVeldana);
        QVERIFY(core::hospitalSettings().isAllowDischargeWithPending);
        QVERIFY(core::hospitalSettings().isAllowWeekendRate);
        QCOMPARE(core::hospitalSettings().OPDHolidayStatTimeEnd, QStringLiteral("06:00:00"));
        QCOMPARE(core::hospitalSettings().Company, QStringLiteral("Kept"));
    }

    void settingsLoadersReadTheirSwitches()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Covers each way a switch can be stored: 1, 0, NULL and a larger value (7). NULL is
        // expected to read as false and 7 as true.
        QCOMPARE(database.exec(QStringLiteral(
                     "UPDATE Patient_Data..tbOPD_settings SET isAllowDischargeWithPending = 1, isAllowCodeIncVitalSigns = 0, "
                     "IsAllowSendClearance = NULL, isAllowValidationOnChargingEntries = 7, isAllowWeekendRate = 1, "
                     "isAllowAfterFivePMRate = NULL, isPostChargeMarkUp = 1, isAllowSocializeHMORate = 0")),
                 QString());
        // Preset to true, so the test proves that NULL in the table writes false rather than
        // leaving the field untouched.
        core::hospitalSettings().IsAllowSendClearance = true;
        core::hospitalSettings().isAllowAfterFivePMRate = true;
        shell::LoadOPDSettings(database.connection(), core::hospitalSettings());
        shell::LoadMarkupSettings(database.connection(), core::hospitalSettings());
        QVERIFY(core::hospitalSettings().isAllowDischargeWithPending);
        QVERIFY(!core::hospitalSettings().isAllowCodeIncVitalSigns);
        QVERIFY(!core::hospitalSettings().IsAllowSendClearance);
        QVERIFY(core::hospitalSettings().isAllowValidationOnChargingEntries);
        QVERIFY(core::hospitalSettings().isAllowWeekendRate);
        QVERIFY(!core::hospitalSettings().isAllowAfterFivePMRate);
        QVERIFY(core::hospitalSettings().isPostChargeMarkUp);
        QVERIFY(!core::hospitalSettings().isAllowSocializeHMORate);
    }

    void nullInAnUnguardedModuleSwitchEndsStartup_data()
    {
        // The four columns whose loader reads them without a null guard.
        QTest::addColumn<QString>("column");
        QTest::newRow("charge on cash patient") << QStringLiteral("isAllowRequestChargeOnCashPatient");
        QTest::newRow("approval number") << QStringLiteral("isAllowPromptApprovalNumEntry");
        QTest::newRow("vital signs colour") << QStringLiteral("isAllowCodeIncVitalSigns");
        QTest::newRow("discharge with pending") << QStringLiteral("isAllowDischargeWithPending");
    }

    void nullInAnUnguardedModuleSwitchEndsStartup()
    {
        QFETCH(QString, column);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // The schema keeps these four from null; a settings table written by another program
        // may not. Stand in for one without the constraint.
        server::EmbeddedServer &embedded = database.server();
        // Commands sent through the embedded server act on the same database that
        // `database.connection()` reads.
        embedded.exec(QStringLiteral("DROP TABLE tbOPD_settings"));
        embedded.exec(QStringLiteral(
            "CREATE TABLE tbOPD_settings (isAllowRequestChargeOnCashPatient BIT, isAllowPromptApprovalNumEntry BIT, "
            "isAllowCodeIncVitalSigns BIT, isAllowDischargeWithPending BIT, IsAllowSendClearance BIT, "
            "IsAllowSysandPathExamForm BIT, isAllowValidationOnChargingEntries BIT)"));
        embedded.exec(QStringLiteral("INSERT INTO tbOPD_settings VALUES (1, 1, 1, 1, NULL, NULL, NULL)"));
        // The column name comes only from the data table above, and is set to NULL in the single
        // row.
        embedded.exec(QStringLiteral("UPDATE tbOPD_settings SET %1 = NULL").arg(column));

        // Calls the loader directly first, to show that the null itself throws error number 94 and
        // that the description names the column.
        try {
            shell::LoadOPDSettings(database.connection(), core::hospitalSettings());
            QFAIL("a null switch was read");
        } catch (const db::DbError &e) {
            QCOMPARE(e.number(), 94);
            QVERIFY2(e.description().contains(column), qPrintable(e.description()));
        }

        // Created after the direct call, so the count below holds only the start-up's own
        // messages.
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        Startup *startup = nullptr;
        QCOMPARE(runStartup(database, events, splash, &startup), Startup::Outcome::Failed);
        // A null switch is an ordinary start-up failure, exiting with 1 rather than 2.
        QCOMPARE(startup->exitCode(), 1);
        QCOMPARE(messages.count(), 1);
        QVERIFY2(messages.last().text.contains(QStringLiteral("Error 94")), qPrintable(messages.last().text));
        // Start-up stops at the OPD settings step.
        QCOMPARE(startup->progressLines().last(), QStringLiteral("OPD Settings."));
        QVERIFY(!events.contains(QStringLiteral("main window")));
    }

    void splashShowsTheNewestLineOnTop()
    {
        // A real splash window, checked to be frameless, unlike `RecordingSplash`.
        shell::frmSplash splash;
        QCOMPARE(splash.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        Startup startup(components::installed(), core::session(), core::hospitalSettings(), factory());
        startup.setSplash(&splash);
        splash.showSplash();
        // Each progress line goes to the top of the splash log.
        startup.ShowStartupProgress(QStringLiteral("first"));
        startup.ShowStartupProgress(QStringLiteral("second"));
        auto *log = splash.findChild<QPlainTextEdit *>(QStringLiteral("txtLog"));
        QVERIFY(log);
        // Only the first two lines are compared, so line breaks after the last entry do not affect
        // the result.
        QCOMPARE(log->toPlainText().split(QLatin1Char('\n')).mid(0, 2), (QStringList{QStringLiteral("second"), QStringLiteral("first")}));
        // The start-up's own log uses CR LF between lines, as the recording splash test also
        // expects.
        QCOMPARE(startup.progressLog(), QStringLiteral("second\r\nfirst\r\n"));
        splash.closeSplash();
        QVERIFY(!splash.isVisible());
    }

    void statTimeWindowsOnlyForKln_data()
    {
        // The windows load only for the exact client code "KLN"; lowercase "kln" counts as another
        // client.
        QTest::addColumn<QString>("client");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("KLN") << QStringLiteral("KLN") << true;
        QTest::newRow("other client") << QStringLiteral("VRT") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("other letter case") << QStringLiteral("kln") << false;
    }

    void statTimeWindowsOnlyForKln()
    {
        QFETCH(QString, client);
        QFETCH(bool, loaded);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // All four window times are stored in every row, so only the client code decides whether
        // they are loaded.
        QCOMPARE(database.exec(QStringLiteral(
                     "UPDATE Patient_Data..tbHospitalInfo SET ClientName = ?, OPDWeekendStatTimeStart = ?, "
                     "OPDWeekendStatTimeEnd = ?, OPDHolidayStatTimeStart = ?, OPDHolidayStatTimeEnd = ?"),
                                 {client, QStringLiteral("08:00:00"), QStringLiteral("17:00:00"),
                                  QStringLiteral("07:30:00"), QStringLiteral("12:00:00")}),
                 QString());
        ScriptedMessages messages;
        QStringList events;
        RecordingSplash splash(events);
        QCOMPARE(runStartup(database, events, splash), Startup::Outcome::Running);
        // The client name is read back as stored, whether or not the windows load.
        QCOMPARE(core::hospitalSettings().ClientName, client);
        const QStringList windows = {core::hospitalSettings().OPDWeekendStatTimeStart, core::hospitalSettings().OPDWeekendStatTimeEnd, core::hospitalSettings().OPDHolidayStatTimeStart,
                                     core::hospitalSettings().OPDHolidayStatTimeEnd};
        if (loaded)
            QCOMPARE(windows, (QStringList{QStringLiteral("08:00:00"), QStringLiteral("17:00:00"),
                                           QStringLiteral("07:30:00"), QStringLiteral("12:00:00")}));
        else
            QCOMPARE(windows, (QStringList{QString(), QString(), QString(), QString()}));
    }

    void reloadHospitalChargingReadsTheSwitches()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // `IsNursePrint` is stored as NULL and preset to true below, so reading it as false shows
        // that NULL counts as off. `Address1` is changed in the table but not expected to be read.
        QCOMPARE(database.exec(QStringLiteral(
                     "UPDATE Patient_Data..tbHospitalInfo SET Bygeneric = 1, IsNursePrint = NULL, IsLBDirectCharging = 1, "
                     "IsXRDirectCharging = 0, Company = ?, Address1 = ?"),
                               {QStringLiteral("ST. JUDE HOSPITAL"), QStringLiteral("1 MAIN ST")}),
                 QString());
        core::hospitalSettings().IsNursePrint = true;
        core::hospitalSettings().Address1 = QStringLiteral("FIRST COPY");
        // The charging reload reads `Bygeneric`, the print and direct-charging switches, and
        // `Company`.
        shell::ReloadHospitalCharging(database.connection(), core::hospitalSettings());
        QVERIFY(core::hospitalSettings().Bygeneric);
        QVERIFY(!core::hospitalSettings().IsNursePrint);
        QVERIFY(core::hospitalSettings().IsLBDirectCharging);
        QVERIFY(!core::hospitalSettings().IsXRDirectCharging);
        QCOMPARE(core::hospitalSettings().Company, QStringLiteral("ST. JUDE HOSPITAL"));
        // `Address1` keeps the value it had before the reload.
        QCOMPARE(core::hospitalSettings().Address1, QStringLiteral("FIRST COPY"));
    }

    void refreshServerDateFallsBackToTheWorkstation()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // With a connection and a hospital row, the date comes from the server clock: here `kNow`.
        core::RefreshServerDate(&database.connection(), core::hospitalSettings());
        QCOMPARE(core::hospitalSettings().CurDate, kNow);

        // The fallback date is today on the workstation at midnight.
        const QDateTime today(QDate::currentDate(), QTime(0, 0));
        QCOMPARE(database.exec(QStringLiteral("DELETE FROM Patient_Data..tbHospitalInfo")), QString());
        // With no hospital row, the server gives no date, so the workstation's date is used.
        core::RefreshServerDate(&database.connection(), core::hospitalSettings());
        QCOMPARE(core::hospitalSettings().CurDate, today);

        core::hospitalSettings().CurDate = kNow;
        // A null connection also falls back to the workstation's date. `CurDate` is first set back
        // to `kNow` so the change can be seen.
        core::RefreshServerDate(nullptr, core::hospitalSettings());
        QCOMPARE(core::hospitalSettings().CurDate, today);
    }

    // ---- The log-on component --------------------------------------------------------------

    void logOnCheck_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("expected");
        // The results are stored as `int` because the data column is `int`. They are cast back for
        // the comparison in `logOnCheck`.
        const int accepted = int(components::LogonResult::Accepted);
        const int wrong = int(components::LogonResult::WrongPassword);
        const int unknown = int(components::LogonResult::UnknownUser);
        QTest::newRow("right password") << QStringLiteral("ADMIN") << QStringLiteral("admin") << accepted;
        // The id and password are trimmed before checking, and the id matches whatever its letter
        // case. The password's letter case matters.
        QTest::newRow("blanks around the password") << QStringLiteral(" ADMIN ") << QStringLiteral(" admin ") << accepted;
        QTest::newRow("id in another letter case") << QStringLiteral("admin") << QStringLiteral("admin") << accepted;
        QTest::newRow("wrong password") << QStringLiteral("ADMIN") << QStringLiteral("nurse") << wrong;
        QTest::newRow("password in another letter case") << QStringLiteral("ADMIN") << QStringLiteral("Admin") << wrong;
        QTest::newRow("another user's password") << QStringLiteral("NURSE") << QStringLiteral("admin") << wrong;
        QTest::newRow("unknown user") << QStringLiteral("NOBODY") << QStringLiteral("admin") << unknown;
        // An id holding quotes matches no user and is reported as unknown.
        QTest::newRow("quote in the id") << QStringLiteral("X' OR '1'='1") << QStringLiteral("admin") << unknown;
    }

    void logOnCheck()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(int, expected);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QString storedId;
        // On success, `storedId` receives the id as kept in the user table. For example, " ADMIN "
        // and "admin" both come back as "ADMIN".
        QCOMPARE(int(components::checkLogon(database.connection(), id, password, TestDatabase::cipher(), &storedId)), expected);
        if (expected == int(components::LogonResult::Accepted))
            QCOMPARE(storedId, id.trimmed().toUpper());
    }

    void logInDialog_data()
    {
        // Each row lists id and password pairs typed in turn, the messages expected in order, and
        // whether a connection results.
        QTest::addColumn<QStringList>("attempts");   // id, password pairs typed in turn
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("connected");
        QTest::newRow("right at once") << QStringList{QStringLiteral("NURSE"), QStringLiteral("nurse")} << QStringList() << true;
        QTest::newRow("wrong then right")
            << QStringList{QStringLiteral("NURSE"), QStringLiteral("wrong"), QStringLiteral("NURSE"), QStringLiteral("nurse")}
            << QStringList{components::logonmessages::Invalid} << true;
        // "GHOST" gives "invalid", then a null password gives "blank password". With no pairs
        // left, Cancel is pressed.
        QTest::newRow("unknown user, then blank password, then cancel")
            << QStringList{QStringLiteral("GHOST"), QStringLiteral("nurse"), QStringLiteral("NURSE"), QString()}
            << QStringList{components::logonmessages::Invalid, components::logonmessages::BlankPassword} << false;
        // A blank id is refused before any password check, and the dialog stays open until Cancel.
        QTest::newRow("blank id") << QStringList{QString(), QStringLiteral("nurse")}
                                  << QStringList{components::logonmessages::BlankId} << false;
    }

    void logInDialog()
    {
        QFETCH(QStringList, attempts);
        QFETCH(QStringList, messages);
        QFETCH(bool, connected);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        ScriptedMessages scripted;
        // Options without a user or password, so `showmain` always opens the dialog.
        components::StationLogon logon(database.logonOptions());
        // Each attempt is typed once the previous one has been answered; then Cancel if still open.
        std::function<void(int)> attempt = [&](int index) {
            whenShown(QStringLiteral("frmLogin"), [&, index](QWidget *dialog) {
                if (index + 1 < attempts.size()) {
                    // A null id is turned into an empty string because `fillAndPress` skips a null
                    // id. An empty string clears the box, so a blank id is really typed.
                    fillAndPress(dialog, attempts.at(index).isNull() ? QStringLiteral("") : attempts.at(index),
                                 attempts.at(index + 1), QStringLiteral("cmdOK"));
                    // A dialog still shown after OK means the attempt was refused, so the next
                    // pair is queued. An accepted log-on hides the dialog and ends the chain.
                    if (dialog->isVisible())
                        attempt(index + 2);
                } else {
                    // Reached when no full pair is left: the dialog is closed with Cancel.
                    dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
                }
            });
        };
        attempt(0);
        // Blocks in the dialog's modal loop while the queued attempts run.
        logon.showmain();
        QCOMPARE(scripted.texts(), messages);
        QCOMPARE(logon.connected(), connected);
        // A connection object exists exactly when the log-on is connected.
        QCOMPARE(logon.sqlconnection() != nullptr, connected);
        if (connected) {
            // The logged-in user's details come from the user table.
            QCOMPARE(logon.EmployeeCode(), QStringLiteral("NURSE"));
            QCOMPARE(logon.EmployeeName(), QStringLiteral("SANTIAGO, ROWENA"));
            // The password given to the dialog is kept on the log-on object.
            QCOMPARE(logon.Password(), QStringLiteral("nurse"));
            QVERIFY(!logon.CheckUserSettings());   // a ward nurse holds no settings right
        }
    }

    void logInDialogByEnter_data()
    {
        // Same rows as `logInDialog`, but each entry is ended with Enter instead of a button.
        QTest::addColumn<QStringList>("attempts");   // id, password pairs typed in turn, each ended by Enter
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("connected");
        QTest::newRow("right at once") << QStringList{QStringLiteral("NURSE"), QStringLiteral("nurse")} << QStringList() << true;
        QTest::newRow("wrong then right")
            << QStringList{QStringLiteral("NURSE"), QStringLiteral("wrong"), QStringLiteral("NURSE"), QStringLiteral("nurse")}
            << QStringList{components::logonmessages::Invalid} << true;
        QTest::newRow("blank password")
            << QStringList{QStringLiteral("NURSE"), QString()} << QStringList{components::logonmessages::BlankPassword} << false;
    }

    void logInDialogByEnter()
    {
        QFETCH(QStringList, attempts);
        QFETCH(QStringList, messages);
        QFETCH(bool, connected);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        ScriptedMessages scripted;
        components::StationLogon logon(database.logonOptions());
        // Starts true and turns false if any Enter in the id box shows a message or fails to move
        // focus to the password box.
        bool movedOn = true;
        // Enter in the id box moves to the password box and answers nothing; Enter in the
        // password box tries once and gives one answer.
        std::function<void(int)> attempt = [&](int index) {
            whenShown(QStringLiteral("frmLogin"), [&, index](QWidget *dialog) {
                auto *id = dialog->findChild<QLineEdit *>(QStringLiteral("txtUserName"));
                auto *password = dialog->findChild<QLineEdit *>(QStringLiteral("txtPassword"));
                // No full pair left: close the dialog as in `logInDialog`.
                if (index + 1 >= attempts.size()) {
                    dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
                    return;
                }
                // The message count before this attempt, so a message caused by Enter in the id
                // box can be detected.
                const int before = int(scripted.count());
                // Cleared first, because a refused attempt leaves the earlier text in the box.
                id->clear();
                id->setFocus();
                QTest::keyClicks(id, attempts.at(index));
                QTest::keyClick(id, Qt::Key_Return);
                // Checked straight after Enter in the id box: no new message and focus on the
                // password box.
                movedOn = movedOn && scripted.count() == before && dialog->focusWidget() == password;
                password->clear();
                QTest::keyClicks(password, attempts.at(index + 1));
                // Enter in the password box makes one log-on try, as OK would.
                QTest::keyClick(password, Qt::Key_Return);
                // A visible dialog means this try was refused, so the next pair is queued.
                if (dialog->isVisible())
                    attempt(index + 2);
            });
        };
        attempt(0);
        logon.showmain();
        // The focus move must have held for every attempt typed.
        QVERIFY(movedOn);
        QCOMPARE(scripted.texts(), messages);
        QCOMPARE(logon.connected(), connected);
    }

    void settingsRightComesFromTheUsersRights()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // ADMIN holds the settings right in the demo data and NURSE does not.
        QVERIFY(components::hasSettingsRight(database.connection(), QStringLiteral("ADMIN")));
        QVERIFY(!components::hasSettingsRight(database.connection(), QStringLiteral("NURSE")));
        // Granting right 61 to NURSE is what makes the check pass, so the check reads that right
        // from the user's rights.
        database.setRight(QStringLiteral("NURSE"), 61, true);
        QVERIFY(components::hasSettingsRight(database.connection(), QStringLiteral("NURSE")));
        // An unknown user has no rights and so no settings right.
        QVERIFY(!components::hasSettingsRight(database.connection(), QStringLiteral("NOBODY")));
    }

    void logOnWithoutCipherSettingsRefuses()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        components::LogonOptions options = database.logonOptions(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        // Only the cipher key is removed. The user and password are still correct.
        options.cipherKey.clear();
        components::StationLogon logon(options);
        // `tryLogIn` returns the failure text, and that text names the missing CipherKey setting.
        const QString failure = logon.tryLogIn(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        QVERIFY2(failure.contains(QStringLiteral("CipherKey")), qPrintable(failure));
        QVERIFY(!logon.connected());
    }

    void validateUserID()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        ScriptedMessages scripted;
        components::StationLogon logon(database.logonOptions(QStringLiteral("ADMIN"), QStringLiteral("admin")));
        // With a user and password in the options, `showmain` logs in without typing into the
        // dialog.
        logon.showmain();
        QVERIFY(logon.connected());

        // Another user confirms: their code comes back, also through the argument.
        QString code = QStringLiteral("ADMIN");
        // Queued before `ValidateUserID`, which blocks in the validation dialog.
        whenShown(QStringLiteral("frmValidateUser"), [](QWidget *dialog) {
            fillAndPress(dialog, QStringLiteral("NURSE"), QStringLiteral("nurse"), QStringLiteral("cmdOK"));
        });
        // Any other user may confirm, and their code is returned.
        QCOMPARE(logon.ValidateUserID(code), QStringLiteral("NURSE"));
        QCOMPARE(code, QStringLiteral("NURSE"));

        // Locked to the given user: a wrong password is refused, then cancel gives no code.
        code = QStringLiteral("ADMIN");
        // With the second argument false, the id box is read-only and locked to the given user.
        whenShown(QStringLiteral("frmValidateUser"), [](QWidget *dialog) {
            QVERIFY(dialog->findChild<QLineEdit *>(QStringLiteral("txtUserName"))->isReadOnly());
            // A null id leaves the locked box alone. NURSE's password is wrong for ADMIN, so OK is
            // refused and the dialog stays open for the Cancel that follows.
            fillAndPress(dialog, QString(), QStringLiteral("nurse"), QStringLiteral("cmdOK"));
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
        // A cancelled check returns an empty code and leaves the argument as it was.
        QCOMPARE(logon.ValidateUserID(code, false), QString());
        QCOMPARE(code, QStringLiteral("ADMIN"));
        QCOMPARE(scripted.texts(), QStringList{components::logonmessages::Invalid});
        // Validation does not change who is logged in.
        QCOMPARE(logon.EmployeeCode(), QStringLiteral("ADMIN"));
    }

    // ---- Other built-in components ---------------------------------------------------------

    void keyFilterUpperCasesLetters_data()
    {
        // Each row gives a key code and the code expected after filtering.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // Lowercase letters become uppercase. Uppercase letters, digits, the apostrophe, backspace
        // and zero are left as they are.
        QTest::newRow("a") << int('a') << int('A');
        QTest::newRow("z") << int('z') << int('Z');
        QTest::newRow("A stays") << int('A') << int('A');
        QTest::newRow("digit stays") << int('7') << int('7');
        QTest::newRow("apostrophe stays") << int('\'') << int('\'');
        // n with tilde becomes its uppercase form, so letters beyond plain ASCII are covered too.
        QTest::newRow("n with tilde") << 0xF1 << 0xD1;
        QTest::newRow("backspace") << 8 << 8;
        QTest::newRow("zero") << 0 << 0;
    }

    void keyFilterUpperCasesLetters()
    {
        QFETCH(int, key);
        QFETCH(int, expected);
        components::BuiltinKeyFilter filter;
        int code = key;
        // `AllUppers` both returns the new code and writes it back through its argument.
        QCOMPARE(filter.AllUppers(code), expected);
        QCOMPARE(code, expected);
    }

    void scriptShellTabMovesTheFocus()
    {
        // A window holding three boxes. Tab order follows the order they were created.
        QWidget window;
        auto *first = new QLineEdit(&window);
        auto *second = new QLineEdit(&window);
        auto *third = new QLineEdit(&window);
        first->move(0, 0);
        second->move(0, 30);
        third->move(0, 60);
        window.show();
        window.activateWindow();
        // Focus moves only inside the active window, so the test waits until the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        // Retries until focus has actually arrived, since focus changes can go through the event
        // loop.
        QTRY_COMPARE(QApplication::focusWidget(), first);

        components::BuiltinScriptHost shell;
        // `SendKeys` acts on whichever widget has focus.
        shell.SendKeys(QStringLiteral("{Tab}"));
        QCOMPARE(QApplication::focusWidget(), second);
        // A repeat count of 1 gives one Tab, and the key name's letter case does not matter.
        shell.SendKeys(QStringLiteral("{TAB 1}"));
        QCOMPARE(QApplication::focusWidget(), third);
        // A leading "+" adds Shift, so Shift+Tab moves focus back.
        shell.SendKeys(QStringLiteral("+{Tab}"));
        QCOMPARE(QApplication::focusWidget(), second);
        // Plain characters are typed into the focused box.
        shell.SendKeys(QStringLiteral("ab"));
        QCOMPARE(second->text(), QStringLiteral("ab"));
        // A key name in braces that is not recognised throws rather than being typed.
        QVERIFY_THROWS_EXCEPTION(components::ComponentError, shell.SendKeys(QStringLiteral("{NOSUCHKEY}")));
    }

    void sharedServicesReadTheServerClock()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // A log-on already connected as ADMIN, handed to the factory for the components it
        // creates.
        auto scripted = std::make_shared<components::StationLogon>(database.logonOptions(QStringLiteral("ADMIN"), QStringLiteral("admin")));
        scripted->showmain();
        factory().setLogon(scripted);
        // `createAs` creates the component by prog id and returns it as the named type.
        auto services = factory().createAs<components::SharedServices>(progids::Services);
        // The time comes from the database server, which is fixed at `kNow`.
        QCOMPARE(services->GetCurrentDateTime(), kNow);
        // Without a log-on there is no connection to ask.
        factory().setLogon({});
        QVERIFY_THROWS_EXCEPTION(db::DbError, services->GetCurrentDateTime());
    }

    void unbuiltMembersNameThemselves()
    {
        auto lookup = factory().createAs<components::Lookup>(progids::Lookup);
        // Setters and getters of configuration work even on a component whose other members are
        // not built.
        lookup->setCompanyName(QStringLiteral("Kept"));   // configuration is kept
        QCOMPARE(lookup->CompanyName(), QStringLiteral("Kept"));
        try {
            lookup->SearchListing(QStringLiteral("SMITH"), 25);   // an exam listing, not built yet
            QFAIL("an unbuilt member answered");
        } catch (const components::ComponentError &e) {
            // An unbuilt member throws error 438, and the description names the prog id and
            // member.
            QCOMPARE(e.number(), 438);
            QVERIFY2(e.description().contains(QStringLiteral("LookupForms.clsLookup.SearchListing")), qPrintable(e.description()));
        }
        auto claim = factory().createAs<components::ClaimEntry>(progids::ClaimForm);
        // The claim form's unbuilt members throw the same way.
        QVERIFY_THROWS_EXCEPTION(components::ComponentError, claim->ValidateRequirements());
    }

    void addedModulesSurviveRestore()
    {
        // A module's creators stay registered when tests put the built-ins back.
        static int registrations = 0;
        // `addRegistration` runs the registration at once, hence the count of 1.
        factory().addRegistration([](ComponentFactory &f) {
            ++registrations;
            f.registerCreator(QStringLiteral("Test.clsModuleLookup"),
                              [](ComponentFactory &) -> std::unique_ptr<components::Component> {
                                  return std::make_unique<components::Lookup>();
                              });
        });
        QCOMPARE(registrations, 1);
        // Prog ids match whatever their letter case: one removed in lowercase is no longer
        // registered under its mixed-case name.
        factory().unregister(QStringLiteral("test.clsmodulelookup"));
        QVERIFY(!factory().isRegistered(QStringLiteral("Test.clsModuleLookup")));
        // Restoring the built-ins runs added registrations again, hence the count of 2.
        factory().restoreBuiltins();
        QCOMPARE(registrations, 2);
        auto created = factory().createAs<components::Lookup>(QStringLiteral("TEST.CLSMODULELOOKUP"));
        // The created component reports its prog id in the letter case it was asked for.
        QCOMPARE(created->progId(), QStringLiteral("TEST.CLSMODULELOOKUP"));
        // Asking for the registered id as a type that does not match what its creator makes throws
        // `ComponentError`.
        QVERIFY_THROWS_EXCEPTION(components::ComponentError, factory().createAs<components::KeyFilter>(QStringLiteral("Test.clsModuleLookup")));
    }

    // ---- The workstation's location --------------------------------------------------------

    void locationIsTrimmedUpperCase()
    {
        // Locations are stored trimmed and upper-cased: "  er triage " becomes "ER TRIAGE".
        core::settings::setOpdLocation(QStringLiteral("  er triage "));
        QCOMPARE(core::settings::opdLocation(), QStringLiteral("ER TRIAGE"));
        // A null location clears the setting.
        core::settings::setOpdLocation(QString());
        QCOMPARE(core::settings::opdLocation(), QString());
        // The connection text is stored trimmed.
        core::settings::setConfiguredConnectionText(QStringLiteral(" embedded:/srv/opd "));
        QCOMPARE(core::settings::configuredConnectionText(), QStringLiteral("embedded:/srv/opd"));
        // The folder is the text after the "embedded:" prefix. Any other kind of connection text
        // gives an empty folder.
        QCOMPARE(core::settings::embeddedFolder(core::settings::configuredConnectionText()), QStringLiteral("/srv/opd"));
        QCOMPARE(core::settings::embeddedFolder(QStringLiteral("odbc:DSN=opd")), QString());
        // Cleared so later tests see no configured connection text.
        core::settings::setConfiguredConnectionText(QString());
    }

    void moduleLocationWindowSaves()
    {
        core::settings::setOpdLocation(QStringLiteral("OLD"));
        int reloads = 0;
        // The window's `onSaved` callback is expected to run once per save.
        shell::frmModuleLocation window;
        window.onSaved = [&reloads] { ++reloads; };
        window.show();
        auto *box = window.findChild<QLineEdit *>(QStringLiteral("txtLocation"));
        // The box opens with the stored location.
        QCOMPARE(box->text(), QStringLiteral("OLD"));
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, QStringLiteral("2nd floor "));
        // Letters are upper-cased as they are typed, but the trailing space is kept until saving.
        QCOMPARE(box->text(), QStringLiteral("2ND FLOOR "));
        window.findChild<QPushButton *>(QStringLiteral("cmdSave"))->click();
        // Saving trims the text and stores it in both the settings and the session, then calls
        // `onSaved` once and hides the window.
        QCOMPARE(core::settings::opdLocation(), QStringLiteral("2ND FLOOR"));
        QCOMPARE(core::session().OPDLocation, QStringLiteral("2ND FLOOR"));
        QCOMPARE(reloads, 1);
        QVERIFY(!window.isVisible());
    }

    void cipherSettingsComeFromTheEmbeddedFolder()
    {
        // An empty test database, whose embedded folder holds the cipher settings.
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QString error;
        // For an embedded connection text, the key and seed are read from that folder. On failure
        // the reason is written to `error`.
        const components::CipherSettings cipher = core::settings::cipherSettings(database.connectionText(), &error);
        QVERIFY2(cipher.isValid(), qPrintable(error));
        QCOMPARE(cipher.key, TestDatabase::cipher().key);
        QCOMPARE(cipher.seed, TestDatabase::cipher().seed);
        // Another connection: the station's own settings, which hold none here.
        const components::CipherSettings none = core::settings::cipherSettings(QStringLiteral("odbc:DSN=nowhere"), &error);
        QVERIFY(!none.isValid());
        QVERIFY(error.contains(QStringLiteral("CipherKey")));
        // A seed written with the "&H" prefix is read as hexadecimal: AB is 10×16+11 = 171. Plain
        // digits are decimal, and anything unreadable gives -1.
        QCOMPARE(core::settings::parseSeed(QStringLiteral("&HAB")), 171);
        QCOMPARE(core::settings::parseSeed(QStringLiteral("73")), 73);
        QCOMPARE(core::settings::parseSeed(QStringLiteral("x")), -1);
    }
};

// Builds the application object and runs every slot in order. The `.moc` include supplies the
// meta-object code for a `Q_OBJECT` class defined in this source file.
QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"
