// User rights: menu switching from a user's rows, the rights editor's reads and saves, the
// rights window, the log-off check and window, and the user-update search.

#include "components/Components.h"
#include "db/Connection.h"
#include "server/EmbeddedServer.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"
#include "tst_mainwin_fixture.h"
#include "users/UserMenusUi.h"
#include "users/clsUserSetting.h"
#include "users/frmLogOff.h"
#include "users/frmUserSetting.h"
#include "users/frmUserUpdate.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using testsupport::TestDatabase;
using users::clsUserSetting;

namespace {

// A stand-in for the main window: one action per switchable menu, and the assessment button.
class MenuHost : public QWidget {
public:
    // Builds one named QAction per menu in switchableMenus, plus mnuFile and mnuUserLogs, then a
    // named assessment button. Each object is given its name as its objectName, so action() and
    // the rights code can find it with findChild. No real menu is needed, because the tests read
    // only the enabled state.
    MenuHost()
    {
        QStringList names = clsUserSetting::switchableMenus();
        // mnuFile and mnuUserLogs are added on top of the switchable list because the tests check
        // them apart from it. The count in menuIdsSwitchMenusOnly expects mnuUserLogs to lie
        // outside switchableMenus.
        names << QStringLiteral("mnuFile") << QStringLiteral("mnuUserLogs");
        for (const QString &name : names) {
            // Parenting to the host deletes the action with it and makes it reachable by
            // findChild.
            auto *action = new QAction(name, this);
            action->setObjectName(name);
        }
        button = new QPushButton(this);
        button->setObjectName(QStringLiteral("cmdAssessmentStatus"));
        // Both extra actions start disabled, so finding them enabled afterwards can only come from
        // the settings load.
        action(QStringLiteral("mnuFile"))->setEnabled(false);
        action(QStringLiteral("mnuUserLogs"))->setEnabled(false);
    }
    // Returns nullptr when no child has that name, and the tests dereference the result directly.
    // Every name they look up must therefore be one the constructor created.
    QAction *action(const QString &name) const { return findChild<QAction *>(name); }
    // The cmdAssessmentStatus button starts enabled, as a new QPushButton is.
    // userWithoutRowsHasOnlyFile checks that it stays enabled when the user has no rows.
    QPushButton *button = nullptr;
};

// Inserts one raw row into tbOPDUserSetting without checking for an existing one, so repeated
// calls for the same user and id leave duplicate rows. The status is a QVariant, so a test can
// store any text, not only "True" or "False".
void addRow(TestDatabase &database, const QString &user, const QString &menuId, const QVariant &status)
{
    database.connection().execute(QStringLiteral("INSERT INTO Patient_Data..tbOPDUserSetting (EmployeeID, menuid, Status) VALUES (?, ?, ?)"),
                                  {user, menuId, status});
}

// Looks a table up by object name and returns nullptr when the window has none.
QTableWidget *grid(QWidget *window, const QString &name) { return window->findChild<QTableWidget *>(name); }

// Scans column 1 from the top and returns the first row whose text matches exactly, skipping cells
// without an item. It returns -1 when nothing matches, including for an empty table.
int rowOf(QTableWidget *table, const QString &code)
{
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, 1) && table->item(row, 1)->text() == code)
            return row;
    return -1;
}

} // namespace

// Each slot opens its own TestDatabase, so rows written in one test are not seen in the next. The
// process-wide station components and shared user setting are reset before each one.
class TestUserSettings : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before any test function.
    void initTestCase() { core::settings::initialise(); }
    void init()
    {
        // Runs before every test function and every data row, so a menu binding or flag left on
        // the shared userSetting() by an earlier window test cannot leak into the next one.
        components::resetStation();
        users::userSetting().reset();
    }

    // ---- Menu switching -------------------------------------------------------------------
    void userWithoutRowsHasOnlyFile()
    {
        TestDatabase database;
        // A database that failed to open stops the test here, with its error text as the message.
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        MenuHost host;
        clsUserSetting settings;
        // Binds the settings object to the host's actions before the load, so the load can switch
        // them.
        users::applyMenuRights(settings, &host);
        core::Session context;
        components::ComponentSet components;
        // Initialize_Menu is called before the load, as in the other menu tests.
        // fileIsEnabledWhateverItsStatus shows that mnuFile ends up enabled even without this
        // call.
        settings.Initialize_Menu();
        // NOBODY has no rows in the fresh database, so the load runs over an empty result.
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("NOBODY"));

        QVERIFY(host.action(QStringLiteral("mnuFile"))->isEnabled());
        for (const QString &menu : clsUserSetting::switchableMenus()) {
            QVERIFY2(!host.action(menu)->isEnabled(), qPrintable(menu));
            QVERIFY2(!settings.menuEnabled(menu, true), qPrintable(menu));
        }
        QVERIFY(!host.action(QStringLiteral("mnuUserLogs"))->isEnabled());
        QVERIFY(host.button->isEnabled());   // only a row switches the button
        for (const QString &property : clsUserSetting::propertyNames())
            QVERIFY2(!settings.isOn(property), qPrintable(property));
        // With no rows the two properties read differently: NewRegistration reads "False" while
        // SendRequest stays an empty string.
        QCOMPARE(settings.NewRegistration(), QStringLiteral("False"));
        QCOMPARE(settings.SendRequest(), QString());
        // The context flags are cleared too, not only the menus and properties.
        QVERIFY(!context.ValidateUserOnTransaction);
        QVERIFY(!context.AssessmentDiscountRight);
    }

    void menuIdsSwitchMenusOnly_data()
    {
        // Each row pairs a menu id with the action that a "True" row for it must enable. The row
        // name is the id itself.
        QTest::addColumn<QString>("menuId");
        QTest::addColumn<QString>("menu");
        QTest::newRow("10") << "10" << "mnuReceivableCharges";
        QTest::newRow("16") << "16" << "mnuReports";
        QTest::newRow("22") << "22" << "OPDLogbook";
        QTest::newRow("27") << "27" << "mnuCensusWithPHIC";
        QTest::newRow("45") << "45" << "mnuMonthlyPhysicianIndex";
        QTest::newRow("51") << "51" << "mnuMasterFileReport";
        QTest::newRow("61") << "61" << "mnuOPDSettings";
        QTest::newRow("81") << "81" << "mnuUserLogs";
    }

    // One "True" row switches exactly its own menu, and the same id set to "False" switches it
    // back on a reload.
    void menuIdsSwitchMenusOnly()
    {
        QFETCH(QString, menuId);
        QFETCH(QString, menu);
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        MenuHost host;
        clsUserSetting settings;
        users::applyMenuRights(settings, &host);
        core::Session context;
        components::ComponentSet components;
        settings.Initialize_Menu();
        // Menu rights are read for user U1, so this row is the only one the load sees.
        addRow(database, QStringLiteral("U1"), menuId, QStringLiteral("True"));
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        QVERIFY(host.action(menu)->isEnabled());
        // Visibility is checked after the load; the existing comment states the rule.
        QVERIFY(host.action(menu)->isVisible());   // visibility is never switched
        int enabled = 0;
        for (const QString &other : clsUserSetting::switchableMenus())
            enabled += host.action(other)->isEnabled() ? 1 : 0;
        // For id 10 only mnuReceivableCharges is on, so the count is 1. For id 81 the enabled
        // action is mnuUserLogs, which is not in the switchable list, so the count is 0.
        QCOMPARE(enabled, menu == QLatin1String("mnuUserLogs") ? 0 : 1);

        // The same id with "False" disables it again.
        database.exec(QStringLiteral("UPDATE Patient_Data..tbOPDUserSetting SET Status = ? WHERE EmployeeID = ?"),
                      {QStringLiteral("False"), QStringLiteral("U1")});
        // The same settings object is loaded again. The action going off shows that a "False" row
        // actively disables it rather than leaving the earlier state in place.
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        QVERIFY(!host.action(menu)->isEnabled());
    }

    // Checks that mnuFile ends up enabled after a load whose only row gives id 1 the status
    // "False". This test skips Initialize_Menu.
    void fileIsEnabledWhateverItsStatus()
    {
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        MenuHost host;
        clsUserSetting settings;
        users::applyMenuRights(settings, &host);
        core::Session context;
        components::ComponentSet components;
        addRow(database, QStringLiteral("U1"), QStringLiteral("1"), QStringLiteral("False"));
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        QVERIFY(host.action(QStringLiteral("mnuFile"))->isEnabled());
    }

    void propertiesFromTheirIds_data()
    {
        // Each row pairs a menu id with the property name exactly as the class spells it, since
        // property() is looked up by that text.
        QTest::addColumn<QString>("menuId");
        QTest::addColumn<QString>("property");
        const QList<QPair<const char *, const char *>> table = {
            {"52", "AllowTransaction"}, {"55", "AssesstmentEntry"}, {"58", "ViewPreviousCharges"},
            {"59", "AssesstmentStatus"}, {"62", "NewRegistration"}, {"63", "EditRegistration"},
            {"66", "ResultEntry"}, {"68", "DataSheet"}, {"69", "Certificate"}, {"70", "SendRequest"},
            {"71", "NursesActivityRequest"}, {"72", "ViewResults"}, {"73", "VitalSigns"}, {"74", "NursesNotes"},
            {"75", "PatientProfile"}, {"76", "ClinicalSummary"}, {"77", "ClinicalProcedures"},
            {"79", "DischargeRegistration"}, {"80", "ViewSOA"}, {"84", "PreviousConsultation"},
            {"85", "PatientPhoto"}, {"86", "PatientLabel"}, {"87", "PrintCard"}, {"88", "QueNumber"},
            {"89", "EditAdmDateDcrDate"}, {"93", "AllowCF4Entries"}, {"94", "AllowCF4OnRegistration"},
            {"95", "AllowCF4RequireFieldsUponDischarge"},
        };
        // The structured binding splits each pair, and the id doubles as the data row's name.
        for (const auto &[id, property] : table)
            QTest::newRow(id) << QString::fromLatin1(id) << QString::fromLatin1(property);
    }

    // One "True" row sets its own property to exactly "True" and leaves every other property off.
    void propertiesFromTheirIds()
    {
        QFETCH(QString, menuId);
        QFETCH(QString, property);
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        clsUserSetting settings;
        core::Session context;
        components::ComponentSet components;
        addRow(database, QStringLiteral("U1"), menuId, QStringLiteral("True"));
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        QCOMPARE(settings.property(property), QStringLiteral("True"));
        for (const QString &other : clsUserSetting::propertyNames())
            if (other != property)
                QVERIFY2(!settings.isOn(other), qPrintable(other));

        // Every row's status becomes lower case with a trailing blank. The property then reads
        // "False" instead of keeping the "True" from the previous load.
        database.exec(QStringLiteral("UPDATE Patient_Data..tbOPDUserSetting SET Status = ?"), {QStringLiteral("true ")});
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        QCOMPARE(settings.property(property), QStringLiteral("False"));   // only "True" is on
    }

    // Checks six ids whose rows reach outside the class, into the session and into the finder and
    // registration components held in the ComponentSet.
    void contextAndComponentFlags()
    {
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        clsUserSetting settings;
        core::Session context;
        components::ComponentSet components;
        // The test keeps its own shared pointers to the components, so it can read their flags
        // after the load through the same objects the set holds.
        auto finder = std::make_shared<components::PatientFinder>();
        components.FinderComponent = finder;
        // The local subclass only adds read accessors for members of components::Registration,
        // which the load sets through the base type.
        struct Registration : components::Registration {
            bool hmo() const { return allowHmoTagging_; }
            bool cf4() const { return allowCf4Entries_; }
            bool cf4OnRegistration() const { return allowCf4OnRegistration_; }
        };
        auto registration = std::make_shared<Registration>();
        components.RegistrationComponent = registration;
        // Each of the six ids gets a "True" row, so one load should raise every flag checked
        // below.
        for (const char *id : {"78", "82", "90", "92", "93", "94"})
            addRow(database, QStringLiteral("U1"), QString::fromLatin1(id), QStringLiteral("True"));
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        QVERIFY(context.AssessmentDiscountRight);
        QVERIFY(context.ValidateUserOnTransaction);
        QVERIFY(finder->RegisterWithNewHospNum());
        QVERIFY(registration->hmo());
        QVERIFY(registration->cf4());
        QVERIFY(registration->cf4OnRegistration());
        // Id 93 also sets the AllowCF4Entries property, besides the registration component's flag.
        QCOMPARE(settings.AllowCF4Entries(), QStringLiteral("True"));

        // Every status is turned to "False", and the reload must clear each flag again rather than
        // keep it.
        database.exec(QStringLiteral("UPDATE Patient_Data..tbOPDUserSetting SET Status = ?"), {QStringLiteral("False")});
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        QVERIFY(!context.AssessmentDiscountRight);
        QVERIFY(!context.ValidateUserOnTransaction);
        QVERIFY(!finder->RegisterWithNewHospNum());
        QVERIFY(!registration->hmo());
        QVERIFY(!registration->cf4());
    }

    void idsWithoutEffect_data()
    {
        // Ids expected to switch nothing. "64 " keeps its trailing blank as stored data, and the
        // test expects that row to switch nothing either.
        QTest::addColumn<QString>("menuId");
        for (const char *id : {"2", "9", "11", "54", "56", "57", "60", "64 ", "67", "91", "96"})
            QTest::newRow(id) << QString::fromLatin1(id);
    }

    // A "True" row for any of these ids leaves every switchable menu disabled, every property off
    // and both context flags false.
    void idsWithoutEffect()
    {
        QFETCH(QString, menuId);
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        MenuHost host;
        clsUserSetting settings;
        users::applyMenuRights(settings, &host);
        core::Session context;
        components::ComponentSet components;
        settings.Initialize_Menu();
        addRow(database, QStringLiteral("U1"), menuId, QStringLiteral("True"));
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        for (const QString &menu : clsUserSetting::switchableMenus())
            QVERIFY2(!host.action(menu)->isEnabled(), qPrintable(menu));
        for (const QString &property : clsUserSetting::propertyNames())
            QVERIFY2(!settings.isOn(property), qPrintable(property));
        QVERIFY(!context.AssessmentDiscountRight && !context.ValidateUserOnTransaction);
    }

    void lastRowOfADuplicatedIdWins()
    {
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        clsUserSetting settings;
        core::Session context;
        components::ComponentSet components;
        // The rows are inserted in this order: id 62 is turned on and then off, and id 63 off and
        // then on.
        addRow(database, QStringLiteral("U1"), QStringLiteral("62"), QStringLiteral("True"));
        addRow(database, QStringLiteral("U1"), QStringLiteral("63"), QStringLiteral("False"));
        addRow(database, QStringLiteral("U1"), QStringLiteral("62"), QStringLiteral("False"));
        addRow(database, QStringLiteral("U1"), QStringLiteral("63"), QStringLiteral("True"));
        settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
        // The final values follow the later row for each id: 62 reads "False" and 63 reads "True".
        // The test relies on the rows being read in insertion order.
        QCOMPARE(settings.NewRegistration(), QStringLiteral("False"));
        QCOMPARE(settings.EditRegistration(), QStringLiteral("True"));
    }

    void failureIsRaisedAsTheClassError()
    {
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Dropping the table makes the load's query fail, so the error path below is reached.
        database.server().exec(QStringLiteral("DROP TABLE tbOPDUserSetting"));
        clsUserSetting settings;
        core::Session context;
        components::ComponentSet components;
        try {
            settings.Load_UserSetting(database.connection(), context, components, QStringLiteral("U1"));
            // Reached only if Load_UserSetting returned normally.
            QFAIL("no error raised");
        } catch (const users::UserSettingError &e) {
            // A failed load reaches the caller as UserSettingError carrying this fixed number,
            // source and description, not as the underlying database error.
            QCOMPARE(e.number(), qint64(0x80040064));
            QCOMPARE(e.source(), QStringLiteral("prjClinora.clsUserSetting.Load_UserSetting"));
            QCOMPARE(e.description(), QStringLiteral("clsUserSetting component failure"));
        }
    }

    // ---- The rights editor's reads and writes ---------------------------------------------
    void usersOfBothDepartmentsAreListed()
    {
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Three users in three department codes, "00", "18" and "07". Only the first two are
        // expected back.
        database.addUser(QStringLiteral("N1"), QStringLiteral("pw"), QStringLiteral("CRUZ"), QStringLiteral("ANA"), QStringLiteral("00"));
        database.addUser(QStringLiteral("O1"), QStringLiteral("pw"), QStringLiteral("REYES"), QStringLiteral("BEN"), QStringLiteral("18"));
        database.addUser(QStringLiteral("X1"), QStringLiteral("pw"), QStringLiteral("LIM"), QStringLiteral("CAL"), QStringLiteral("07"));
        const QList<users::SettingUser> list = users::loadSettingUsers(database.connection());
        QStringList ids;
        for (const users::SettingUser &u : list)
            ids << u.employeeId;
        // The ids are sorted before comparing, so the order loadSettingUsers returns does not
        // matter.
        ids.sort();
        QCOMPARE(ids, (QStringList{QStringLiteral("N1"), QStringLiteral("O1")}));
        for (const users::SettingUser &u : list) {
            QVERIFY(!u.name.isEmpty());
            // Every listed name must be non-empty and already upper case.
            QCOMPARE(u.name, u.name.toUpper());
        }
    }

    void savingStoresEveryRowInOneGo()
    {
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // U1 has no setting rows yet, but the test still expects a non-empty list of entries under
        // these arguments.
        const QList<users::MenuRight> before = users::loadUserMenu(c, QStringLiteral("U1"), QStringLiteral("F"), QStringLiteral("3"));
        QVERIFY(!before.isEmpty());
        QList<users::MenuRight> rows = before;
        for (int i = 0; i < rows.size(); ++i)
            rows[i].status = i == 0 ? QStringLiteral("1") : (i == 1 ? QStringLiteral("yes") : QStringLiteral("0"));
        // The user id is passed with blanks around it, and the reload under plain "U1" finds the
        // saved rows, so the id is trimmed before storing. The rows are wrapped in an outer list.
        users::saveUserRights(c, QStringLiteral(" U1 "), {rows});
        const QList<users::MenuRight> after = users::loadUserMenu(c, QStringLiteral("U1"), QStringLiteral("F"), QStringLiteral("3"));
        QCOMPARE(after.size(), rows.size());
        QCOMPARE(after[0].status, QStringLiteral("1"));
        QCOMPARE(after[1].status, QStringLiteral("0"));   // neither "1" nor "0" is saved as 0
        db::Recordset stored = c.openRecordset(QStringLiteral("Select Status from Patient_Data..tbOPDUserSetting where EmployeeID = ? and menuid = ?"),
                                               {QStringLiteral("U1"), after[0].code});
        // A status of "1" is written to the Status column as the text "True".
        QCOMPARE(stored.field(0).toString(), QStringLiteral("True"));

        // A failure part-way stores nothing.
        QList<users::MenuRight> broken = after;
        for (users::MenuRight &r : broken)
            r.status = QStringLiteral("0");
        // The appended row has an empty first field and is expected to make the save throw
        // db::DbError.
        broken.append({QString(), QStringLiteral("no id"), QStringLiteral("1")});
        QVERIFY_THROWS_EXCEPTION(db::DbError, users::saveUserRights(c, QStringLiteral("U1"), {broken}));
        // The first row still reads "1" after the failed save, although the same call set it to
        // "0". Rows written before the failing one are not kept.
        QCOMPARE(users::loadUserMenu(c, QStringLiteral("U1"), QStringLiteral("F"), QStringLiteral("3"))[0].status, QStringLiteral("1"));
    }

    // ---- The rights window ----------------------------------------------------------------
    void savingOwnRightsAppliesThemAtOnce()
    {
        // The Demo database is opened and ADMIN logged in, so the window has users and a current
        // session.
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        MenuHost host;
        // The shared userSetting() is bound to the host, and its one-argument Load_UserSetting is
        // used, so saving can reapply rights to these actions.
        users::applyMenuRights(users::userSetting(), &host);
        users::userSetting().Initialize_Menu();
        users::userSetting().Load_UserSetting(QStringLiteral("ADMIN"));
        QVERIFY(host.action(QStringLiteral("mnuReceivableCharges"))->isEnabled());

        testsupport::ScriptedMessages messages;
        users::frmUserSetting window;
        auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("sstUserSetting"));
        // The rights tab stays disabled until a user is chosen.
        QVERIFY(!tabs->isTabEnabled(1));
        QTableWidget *usersGrid = grid(&window, QStringLiteral("grdUsers"));
        const int admin = rowOf(usersGrid, QStringLiteral("ADMIN"));
        QVERIFY(admin >= 0);
        // Column 0 holds the 1-based row number, so row index 4 would show "5".
        QCOMPARE(usersGrid->item(admin, 0)->text(), QString::number(admin + 1));
        // Choosing a row enables the rights tab, moves to it and records the chosen employee as
        // the edited user.
        window.chooseUser(admin);
        QVERIFY(tabs->isTabEnabled(1));
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(window.editedUser(), QStringLiteral("ADMIN"));

        // Untick "Receivable Charges" (File tab) by a click in the picture column.
        QTableWidget *file = grid(&window, QStringLiteral("grdFile"));
        const int row = rowOf(file, QStringLiteral("10"));
        QVERIFY(row >= 0);
        // Column 3 of a rights grid holds the status, with "1" meaning ticked.
        QCOMPARE(file->item(row, 3)->text(), QStringLiteral("1"));
        emit file->cellClicked(row, 2);   // other columns do nothing
        QCOMPARE(file->item(row, 3)->text(), QStringLiteral("1"));
        // A click in column 0 flips the status from "1" to "0".
        emit file->cellClicked(row, 0);
        QCOMPARE(file->item(row, 3)->text(), QStringLiteral("0"));
        // The edited user is the logged-in one, so saving reapplies the rights to the bound menus
        // at once. Receivable Charges goes off while mnuEditName stays on, and no message is
        // shown.
        window.cmdSave_Click();
        QCOMPARE(messages.count(), 0);
        QVERIFY(!host.action(QStringLiteral("mnuReceivableCharges"))->isEnabled());
        QVERIFY(host.action(QStringLiteral("mnuEditName"))->isEnabled());

        // Going back to "Users" locks the rights tab again.
        tabs->setCurrentIndex(0);
        // Leaving for tab 0 disables the rights tab again.
        QVERIFY(!tabs->isTabEnabled(1));
    }

    void savingAnotherUsersRightsLeavesOwnMenus()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        MenuHost host;
        users::applyMenuRights(users::userSetting(), &host);
        users::userSetting().Initialize_Menu();
        users::userSetting().Load_UserSetting(QStringLiteral("ADMIN"));

        testsupport::ScriptedMessages messages;
        users::frmUserSetting window;
        QTableWidget *usersGrid = grid(&window, QStringLiteral("grdUsers"));
        // NURSE is chosen, so the save below writes rights for someone other than the logged-in
        // ADMIN.
        window.chooseUser(rowOf(usersGrid, QStringLiteral("NURSE")));
        // "Select All" on the File tab, cleared on the Reports tab; remembered per tab.
        auto *inner = window.findChild<QTabWidget *>(QStringLiteral("tabMenu"));
        auto *selectAll = window.findChild<QCheckBox *>(QStringLiteral("chkSelect"));
        // Inner tab 1 holds grdFile. Select All is ticked there, found unticked on tab 2, and
        // ticked again on returning to tab 1.
        inner->setCurrentIndex(1);
        selectAll->click();
        QVERIFY(selectAll->isChecked());
        inner->setCurrentIndex(2);
        QVERIFY(!selectAll->isChecked());
        inner->setCurrentIndex(1);
        QVERIFY(selectAll->isChecked());
        QTableWidget *file = grid(&window, QStringLiteral("grdFile"));
        // Ticking Select All set every row of the File grid to "1".
        for (int row = 0; row < file->rowCount(); ++row)
            QCOMPARE(file->item(row, 3)->text(), QStringLiteral("1"));

        // Remove ADMIN's own right in the database: a reload of ADMIN's rights would show it.
        database.setRight(QStringLiteral("ADMIN"), 13, false);
        window.cmdSave_Click();
        QCOMPARE(messages.count(), 0);
        // mnuEditName stays enabled, so saving another user's rights does not reload ADMIN's
        // menus, which would now drop the right removed above.
        QVERIFY(host.action(QStringLiteral("mnuEditName"))->isEnabled());
        // Every one of NURSE's rows under these arguments is expected to be saved ticked.
        const QList<users::MenuRight> nurse = users::loadUserMenu(database.connection(), QStringLiteral("NURSE"), QStringLiteral("A"), QStringLiteral("2"));
        for (const users::MenuRight &r : nurse)
            QCOMPARE(r.status, QStringLiteral("1"));
    }

    void usersOfOtherDepartmentsAreRefused()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        users::frmUserSetting window;
        QTableWidget *usersGrid = grid(&window, QStringLiteral("grdUsers"));
        // A row whose department changed since the list was read.
        usersGrid->item(0, 3)->setText(QStringLiteral("07"));
        window.chooseUser(0);
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Invalid User! Please verify your department!")});
        // A refused choice shows the department message and leaves the rights tab locked.
        QVERIFY(!window.findChild<QTabWidget *>(QStringLiteral("sstUserSetting"))->isTabEnabled(1));
    }

    void searchMarksTheFirstMatch()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        users::frmUserSetting window;
        // The window is shown so the grid has a laid-out viewport, which rowAt(0) below needs.
        window.show();
        auto *search = window.findChild<QLineEdit *>(QStringLiteral("txtSearch"));
        QTableWidget *usersGrid = grid(&window, QStringLiteral("grdUsers"));
        const int nurse = rowOf(usersGrid, QStringLiteral("NURSE"));
        // Lower-case typing ends up upper case in the box, and the first row containing the text
        // is marked.
        QTest::keyClicks(search, QStringLiteral("nur"));
        QCOMPARE(search->text(), QStringLiteral("NUR"));
        const QColor found(247, 216, 157);
        // Only columns 1 and 2 of the matching row take the highlight colour, and column 0 keeps
        // its own.
        QCOMPARE(usersGrid->item(nurse, 1)->background().color(), found);
        QCOMPARE(usersGrid->item(nurse, 2)->background().color(), found);
        QVERIFY(usersGrid->item(nurse, 0)->background().color() != found);
        // Clearing the box removes the highlight.
        search->clear();
        QVERIFY(usersGrid->item(nurse, 1)->background().color() != found);
        // Down moves to the grid with a whole row selected.
        QTest::keyClick(search, Qt::Key_Down);
        // rowAt(0) is the row at the top of the viewport, so Down makes the first visible row
        // current.
        QCOMPARE(usersGrid->currentRow(), usersGrid->rowAt(0));
    }

    // ---- Log-off --------------------------------------------------------------------------
    void logOffCheck_data()
    {
        // Each row gives an id, a password and whether logOffAccepted must accept them.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << "ADMIN" << "admin" << true;
        // Blanks around the password are ignored, while the password and the id are both matched
        // case-sensitively.
        QTest::newRow("blanks around the password") << "ADMIN" << " admin " << true;
        QTest::newRow("password in another case") << "ADMIN" << "Admin" << false;
        QTest::newRow("wrong password") << "ADMIN" << "nurse" << false;
        QTest::newRow("id in another case") << "admin" << "admin" << false;
        QTest::newRow("unknown id") << "NOBODY" << "admin" << false;
        QTest::newRow("empty") << "" << "" << false;
        // An id holding a quote and a comment marker is simply not matched.
        QTest::newRow("quote in the id") << "ADMIN' --" << "admin" << false;
    }

    void logOffCheck()
    {
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        database.addUser(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        // The test passes TestDatabase::cipher() into logOffAccepted, which returns a plain bool
        // compared against the expected outcome.
        QCOMPARE(users::logOffAccepted(database.connection(), TestDatabase::cipher(), id, password), accepted);
    }

    void logOffWindow()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        users::frmLogOff window;
        auto *id = window.findChild<QLineEdit *>(QStringLiteral("txtUserName"));
        auto *password = window.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        // Blank boxes are named, and the check still runs.
        window.cmdOK_Click();
        QCOMPARE(messages.texts(), (QStringList{QStringLiteral("Employee ID is blank."), QStringLiteral("Password is blank."),
                                                QStringLiteral("Invalid Username or Password")}));
        QCOMPARE(messages.last().icon, core::MsgIcon::Question);
        QVERIFY(!window.programEnded());

        messages.clear();
        // The password "NURSE" fails here, while "nurse" succeeds below, so password case matters.
        id->setText(QStringLiteral("NURSE"));
        password->setText(QStringLiteral("NURSE"));
        window.cmdOK_Click();
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("Invalid Username or Password")});
        QVERIFY(!window.programEnded());

        // "&Close" answered No keeps the window.
        messages.clear();
        // The scripted answer makes the exit question return No.
        messages.answer(core::MsgAnswer::No);
        window.cmdClose_Click();
        QCOMPARE(messages.last().text, QStringLiteral("Are you sure you want to exit the OUT-PATIENT REGISTRATION program ?"));
        QCOMPARE(messages.last().title, QStringLiteral("Verification"));
        QVERIFY(!window.programEnded());

        messages.clear();
        password->setText(QStringLiteral("nurse"));
        // A correct ID and password end the program without any message and make NURSE the
        // employee of the installed logon component.
        window.cmdOK_Click();
        QCOMPARE(messages.count(), 0);
        QVERIFY(window.programEnded());
        QCOMPARE(components::installed().LogonComponent->EmployeeCode(), QStringLiteral("NURSE"));
    }

    void logOffEnterMovesThroughTheBoxes()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        users::frmLogOff window;
        window.show();
        window.activateWindow();
        // The window must be active for the key events below to reach the focused boxes.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *id = window.findChild<QLineEdit *>(QStringLiteral("txtUserName"));
        auto *password = window.findChild<QLineEdit *>(QStringLiteral("txtPassword"));
        auto *ok = window.findChild<QPushButton *>(QStringLiteral("cmdOK"));
        id->setFocus();
        QTest::keyClicks(id, QStringLiteral("ADMIN"));
        // Return in the ID box moves focus to the password, Return there moves it to OK, and
        // Return on OK submits.
        QTest::keyClick(id, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), password);
        QTest::keyClicks(password, QStringLiteral("admin"));
        QTest::keyClick(password, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), ok);
        QVERIFY(!window.programEnded());
        QTest::keyClick(ok, Qt::Key_Return);
        QVERIFY(window.programEnded());
        QCOMPARE(messages.count(), 0);
    }

    void logOffCloseConfirmed()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        testsupport::ScriptedMessages messages;
        // The answer is scripted before the window is built, so the exit question returns Yes.
        messages.answer(core::MsgAnswer::Yes);
        users::frmLogOff window;
        window.cmdClose_Click();
        QVERIFY(window.programEnded());
        // Closing ends the program but keeps ADMIN as the logged-on employee, since no new logon
        // was made.
        QCOMPARE(components::installed().LogonComponent->EmployeeCode(), QStringLiteral("ADMIN"));
    }

    // ---- User updates ---------------------------------------------------------------------
    void searchTypes_data()
    {
        // Each row gives which of the three boxes are ticked and the search type expected for
        // them.
        QTest::addColumn<bool>("hosp");
        QTest::addColumn<bool>("id");
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("type");
        // The codes add up: hospital 1, user 2, ID 4. So hospital and ID give 5, hospital and user
        // 6, and ID and user 7, while no box or all three fall back to "1".
        QTest::newRow("hospital") << true << false << false << "1";
        QTest::newRow("user") << false << false << true << "2";
        QTest::newRow("id") << false << true << false << "4";
        QTest::newRow("hospital and id") << true << true << false << "5";
        QTest::newRow("hospital and user") << true << false << true << "6";
        QTest::newRow("id and user") << false << true << true << "7";
        QTest::newRow("none") << false << false << false << "1";
        QTest::newRow("all three") << true << true << true << "1";
    }

    void searchTypes()
    {
        QFETCH(bool, hosp);
        QFETCH(bool, id);
        QFETCH(bool, user);
        QFETCH(QString, type);
        // The type comes back as text, not as a number.
        QCOMPARE(users::userUpdateSearchType(hosp, id, user), type);
    }

    void userUpdateWindow()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QVERIFY(mainwin::logIn(database, QStringLiteral("ADMIN"), QStringLiteral("admin")));
        // Fixed base time. The three log rows are stamped 0, 5 and 10 minutes after it.
        const QDateTime at(QDate(2026, 3, 1), QTime(9, 30));
        auto add = [&](const QString &hosp, const QString &idNum, const QString &user, const QString &remarks, int minutes) {
            // The insert succeeds only if exec returns an empty result, as this check requires.
            QVERIFY(database.exec(QStringLiteral("INSERT INTO Patient_Data..tbAdmUserUpdates (HospNum, IDNum, TransDate, UserID, Remarks) VALUES (?, ?, ?, ?, ?)"),
                                  {hosp, idNum, at.addSecs(minutes * 60), user, remarks}).isEmpty());
        };
        add(QStringLiteral("H9001"), QStringLiteral("OP9001"), QStringLiteral("ADMIN"), QStringLiteral("LASTNAME: A -> B"), 0);
        add(QStringLiteral("H9001"), QStringLiteral("OP9002"), QStringLiteral("NURSE"), QStringLiteral("SEX: M -> F"), 5);
        add(QStringLiteral("H9002"), QStringLiteral("OP9003"), QStringLiteral("NURSE"), QStringLiteral("AGE: 3 -> 4"), 10);

        testsupport::ScriptedMessages messages;
        users::frmUserUpdate window;
        auto box = [&](const char *name) { return window.findChild<QLineEdit *>(QString::fromLatin1(name)); };
        auto check = [&](const char *name) { return window.findChild<QCheckBox *>(QString::fromLatin1(name)); };
        QTableWidget *log = grid(&window, QStringLiteral("grdLog"));
        // By default the hospital-number search is ticked. The ID box is disabled and greyed, and
        // log column 5 is hidden.
        QVERIFY(check("chkHospNum")->isChecked());
        QVERIFY(box("txtHospNum")->isEnabled());
        QVERIFY(!box("txtIDNum")->isEnabled());
        QCOMPARE(box("txtIDNum")->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
        QVERIFY(log->isColumnHidden(5));

        box("txtHospNum")->setText(QStringLiteral("H9001"));
        // H9001 matches two rows, and the newer one, OP9002 at 5 minutes, comes before OP9001 at 0
        // minutes.
        window.cmdSearch_Click();
        QCOMPARE(log->rowCount(), 2);
        QCOMPARE(log->item(0, 1)->text(), QStringLiteral("OP9002"));   // newest first
        auto *changes = window.findChild<QPlainTextEdit *>(QStringLiteral("txtChanges"));
        // The changes box shows the remarks of the current log row and follows it when the current
        // cell moves.
        QCOMPARE(changes->toPlainText(), QStringLiteral("SEX: M -> F"));
        log->setCurrentCell(1, 0);
        QCOMPARE(changes->toPlainText(), QStringLiteral("LASTNAME: A -> B"));

        // ID number and user: type "7".
        check("chkHospNum")->setChecked(false);
        check("chkIDNum")->setChecked(true);
        check("chkUserID")->setChecked(true);
        // With ID and user ticked, the window's searchType gives "7", matching the table above.
        QCOMPARE(window.searchType(), QStringLiteral("7"));
        box("txtIDNum")->setText(QStringLiteral("OP9003"));
        box("txtUserID")->setText(QStringLiteral("NURSE"));
        window.cmdSearch_Click();
        // Only the OP9003 row also has NURSE as its user, and its hospital number is H9002.
        QCOMPARE(log->rowCount(), 1);
        QCOMPARE(log->item(0, 0)->text(), QStringLiteral("H9002"));

        // A search without rows shows none of the earlier ones.
        box("txtUserID")->setText(QStringLiteral("ADMIN"));
        // ID OP9003 with user ADMIN matches nothing. The grid then holds a single blank row, not
        // zero rows, and none of the earlier results.
        window.cmdSearch_Click();
        QCOMPARE(log->rowCount(), 1);
        QVERIFY(!log->item(0, 0) || log->item(0, 0)->text().isEmpty());

        // New Search resets the boxes to the defaults and empties them, leaves the single blank
        // row, and no message is shown anywhere in this test.
        window.cmdNewSearch_Click();
        QVERIFY(check("chkHospNum")->isChecked() && !check("chkIDNum")->isChecked() && !check("chkUserID")->isChecked());
        QVERIFY(box("txtHospNum")->text().isEmpty() && box("txtIDNum")->text().isEmpty());
        QCOMPARE(log->rowCount(), 1);
        QCOMPARE(messages.count(), 0);
    }
};

// QTEST_MAIN supplies main() and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestUserSettings)
#include "tst_user_settings.moc"
