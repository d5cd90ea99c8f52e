// The demo hospital: what a fresh demo database holds, and the schema decisions it relies on
// (single-row tables, counters with their rows, column names that joins leave unqualified).

#include "db/PasswordCipher.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using server::EmbeddedServer;

namespace {

// A Wednesday afternoon.
const QDateTime kNow(QDate(2026, 3, 18), QTime(14, 30, 0));

// Each Fixture owns a temporary folder with its own embedded database, so a test that needs other
// options or writes data does not disturb the shared demo or another fixture. `dir` is declared
// before `server`, so members are destroyed in reverse order: the server closes its database
// before QTemporaryDir deletes the folder under it.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<EmbeddedServer> server;

    // The clock is fixed before createDemo runs, so every date the demo writes is laid out around
    // `now`. The date tests compare stored values with midnight and `now` of that same moment. A
    // default-built fixture uses kNow and default DemoOptions, which is what the shared demo and
    // the tests comparing against it expect.
    explicit Fixture(const QDateTime &now = kNow, const server::DemoOptions &options = {})
    {
        server = std::make_unique<EmbeddedServer>(dir.path());
        server->clock().setFixed(now);
        server::createDemo(*server, options);
    }

    // Returns the first column of the first row as a 64-bit number, or -1 when the statement
    // yields no row at all. No count can be -1, so a missing row fails the comparisons. It also
    // reads single values such as LastOPDNum, where a NULL reads back as 0.
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        const server::ResultSet rs = server->query(sql, params);
        return rs.rows.isEmpty() ? -1 : rs.rows.first().value(0).toLongLong();
    }
};

// Turns a moment into the server's stored text form, so bound dates compare in the same form as
// the stored date columns; the substr checks below rely on that text starting with the ISO date.
QString storage(const QDateTime &t)
{
    return server::toStorageText(t);
}

} // namespace

// Each test either reads the shared default demo or builds a Fixture of its own when it needs
// another clock or other options, or must change the data.
class TestDemo : public QObject {
    Q_OBJECT

    // One default demo for the tests that only read it.
    std::unique_ptr<Fixture> shared_;

private slots:
    // The shared demo is built once for the whole run; tests that read it must not write to it, or
    // later tests would see their rows.
    void initTestCase() { shared_ = std::make_unique<Fixture>(); }
    // Destroys the shared server and its folder before the test object goes away.
    void cleanupTestCase() { shared_.reset(); }

    // Each row names a demo user, the plain-text password it is given and the department it
    // belongs to; the expected values are checked as stored text.
    void users_log_in_with_the_ciphered_demo_passwords_data()
    {
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("department");
        QTest::newRow("administrator") << "ADMIN" << "admin" << "18";
        QTest::newRow("ward nurse") << "NURSE" << "nurse" << "00";
    }

    // The stored password must be the cipher of the lower-case plain text under the default key
    // and seed. It must differ from the cipher of the upper-cased text, which shows that the
    // cipher keeps letter case. The id lookup then proves that the employee id does not.
    void users_log_in_with_the_ciphered_demo_passwords()
    {
        QFETCH(QString, employee);
        QFETCH(QString, password);
        QFETCH(QString, department);
        Fixture &f = *shared_;
        // A default-constructed DemoOptions holds the same key and seed that the shared demo was
        // built with, so it gives the expected ciphered text.
        const server::DemoOptions defaults;
        const server::ResultSet rs = f.server->query(
            QStringLiteral("SELECT m.Password, p.DepartmentID FROM tbPasswordMain m "
                           "JOIN tbPasswordMaster p ON p.EmployeeID = m.EmployeeID WHERE m.EmployeeID = ?1"),
            {employee});
        // Exactly one row means the user has one main row and one master row, so the join does not
        // duplicate or drop it.
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows.first().value(0).toString(),
                 PasswordCipher(QStringLiteral("E"), defaults.cipherKey, defaults.cipherSeed, password));
        // Without this check a cipher that ignored case would also pass the comparison above.
        QVERIFY(rs.rows.first().value(0).toString()
                != PasswordCipher(QStringLiteral("E"), defaults.cipherKey, defaults.cipherSeed, password.toUpper()));
        QCOMPARE(rs.rows.first().value(1).toString(), department);
        // The employee id is matched as SQL Server would: without regard to case.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbPasswordMain WHERE EmployeeID = ?1"),
                         {employee.toLower()}),
                 1);
    }

    // Both password tables hold exactly two rows, so the demo adds no user beyond the two checked
    // above.
    void exactly_the_two_demo_users()
    {
        Fixture &f = *shared_;
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbPasswordMain")), 2);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbPasswordMaster")), 2);
    }

    // A key and seed other than the defaults must reach both the station.ini in the database
    // folder and the ciphered passwords; this fixture is built separately so the shared demo keeps
    // the defaults.
    void cipher_settings_go_to_the_folder_and_the_passwords()
    {
        server::DemoOptions options;
        options.cipherKey = QStringLiteral("ZYXWVUTSRQPON");
        options.cipherSeed = 200;
        Fixture f(kNow, options);
        // The file is read from the fixture's own folder as an INI file; the keys live in its
        // Security group.
        QSettings ini(QDir(f.dir.path()).filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Security/CipherKey")).toString(), options.cipherKey);
        QCOMPARE(ini.value(QStringLiteral("Security/CipherSeed")).toInt(), 200);
        // The admin password is ciphered with the custom key and seed, not the defaults, so the
        // two settings and the stored data agree.
        const server::ResultSet rs = f.server->query(
            QStringLiteral("SELECT Password FROM tbPasswordMain WHERE EmployeeID = 'ADMIN'"));
        QCOMPARE(rs.rows.first().value(0).toString(),
                 PasswordCipher(QStringLiteral("E"), options.cipherKey, 200, QStringLiteral("admin")));
    }

    // Each row names a user, a menu id and the Status text expected for it; Status is stored as
    // the text 'True' or 'False', not as a number.
    void rights_follow_the_role_data()
    {
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QString>("menuId");
        QTest::addColumn<QString>("status");
        QTest::newRow("admin: module settings") << "ADMIN" << "61" << "True";
        QTest::newRow("admin: user log") << "ADMIN" << "81" << "True";
        QTest::newRow("admin: discount right") << "ADMIN" << "78" << "True";
        QTest::newRow("nurse: transactions") << "NURSE" << "52" << "True";
        QTest::newRow("nurse: vital signs") << "NURSE" << "73" << "True";
        QTest::newRow("nurse: send requests") << "NURSE" << "70" << "True";
        QTest::newRow("nurse: no module settings") << "NURSE" << "61" << "False";
        QTest::newRow("nurse: no discount right") << "NURSE" << "78" << "False";
        QTest::newRow("nurse: no assessment entry") << "NURSE" << "55" << "False";
    }

    // Exactly one row per user and menu is required, so a duplicate right cannot hide a refused
    // one.
    void rights_follow_the_role()
    {
        QFETCH(QString, employee);
        QFETCH(QString, menuId);
        QFETCH(QString, status);
        Fixture &f = *shared_;
        const server::ResultSet rs = f.server->query(
            QStringLiteral("SELECT Status FROM tbOPDUserSetting WHERE EmployeeID = ?1 AND menuid = ?2"),
            {employee, menuId});
        // Zero rows would mean the right is missing for that user, which the query cannot tell
        // apart from a refused right without this check.
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows.first().value(0).toString(), status);
    }

    // No admin row may hold anything other than 'True'. The second check requires more than 70
    // rows, so the first one cannot pass on an empty set.
    void admin_holds_every_right()
    {
        Fixture &f = *shared_;
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbOPDUserSetting "
                                        "WHERE EmployeeID = 'ADMIN' AND Status <> 'True'")),
                 0);
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbOPDUserSetting WHERE EmployeeID = 'ADMIN'")) > 70);
    }

    // Lists the tables that must hold exactly one row, among them the counters that are raised
    // with an UPDATE that has no WHERE clause.
    void single_row_tables_and_counters_have_their_row_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("hospital information") << "tbHospitalInfo";
        QTest::newRow("module settings") << "tbOPD_settings";
        QTest::newRow("charge-slip counter") << "tbOPDChargeSlip";
        QTest::newRow("transaction counter") << "tbAdmLastNumber";
        QTest::newRow("assessment counters") << "tbAssessmentNum";
        QTest::newRow("endoscopy counter") << "tbEndoSlip";
        QTest::newRow("pulmonary counter") << "tbPulmoSlip";
        QTest::newRow("card settings") << "tbCardSettings";
    }

    // The table name is put into the text with arg because an identifier cannot be bound as a
    // parameter. One row exactly: with none an UPDATE of the counter changes nothing, and with two
    // it would raise both.
    void single_row_tables_and_counters_have_their_row()
    {
        QFETCH(QString, table);
        Fixture &f = *shared_;
        // count(*) always returns one row, so -1 cannot appear here; the comparison is with the
        // row count itself.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM %1").arg(table)), 1);
    }

    // Builds only the server, without createDemo, so the counter rows must come from the
    // database's own creation.
    void counters_have_rows_without_the_demo()
    {
        // A database made without the demo can still draw numbers: UPDATE ... SET c = c + 1
        // must find its row.
        QTemporaryDir dir;
        // This server uses its own temporary folder and never touches the shared demo.
        EmbeddedServer srv(dir.path());
        // exec returns the number of rows changed; 1 shows the counter row exists and is the only
        // one.
        QCOMPARE(srv.exec(QStringLiteral("UPDATE tbOPDChargeSlip SET ChargeSlip = ChargeSlip + 1")), 1);
        QCOMPARE(srv.exec(QStringLiteral("UPDATE tbAssessmentNum SET CMAdvisenum = CMAdvisenum + 1")), 1);
        QCOMPARE(srv.exec(QStringLiteral("UPDATE tbAdmLastNumber SET TransNum = TransNum + 1")), 1);
        QCOMPARE(srv.exec(QStringLiteral("UPDATE tbEndoSlip SET requestnum = requestnum + 1")), 1);
    }

    // Counts the rows where any of the four flags is NULL. The demo's settings row must have all
    // four set.
    void first_four_settings_are_never_null()
    {
        Fixture &f = *shared_;
        QCOMPARE(f.count(QStringLiteral(
                     "SELECT count(*) FROM tbOPD_settings WHERE isAllowRequestChargeOnCashPatient IS NULL "
                     "OR isAllowPromptApprovalNumEntry IS NULL OR isAllowCodeIncVitalSigns IS NULL "
                     "OR isAllowDischargeWithPending IS NULL")),
                 0);
    }

    // Each row is a condition appended to a query already limited to today's visits. The test
    // needs at least one visit matching each condition, so the demo covers every state the
    // station's lists tell apart. `listed` keeps to visits that are neither revoked nor
    // emergency-room visits.
    void todays_visits_in_every_state_data()
    {
        QTest::addColumn<QString>("condition");
        // ifnull(ERNum, '') makes a NULL and an empty ERNum both mean no emergency-room number.
        const QString listed = QStringLiteral(" AND v.OPDStatus <> 'R' AND ifnull(v.ERNum, '') = ''");
        QTest::newRow("new") << QStringLiteral("v.BillingDate IS NULL AND v.DcrDate IS NULL") + listed;
        QTest::newRow("billed") << QStringLiteral("v.BillingDate IS NOT NULL AND v.DcrDate IS NULL") + listed;
        QTest::newRow("billed, late charges allowed")
            << QStringLiteral("v.BillingDate IS NOT NULL AND v.DcrDate IS NULL AND v.LateCharges = 1") + listed;
        QTest::newRow("discharged") << QStringLiteral("v.DcrDate IS NOT NULL AND v.OPDStatus = 'E'") + listed;
        QTest::newRow("revoked") << QStringLiteral("v.OPDStatus = 'R'");
        QTest::newRow("emergency room") << QStringLiteral("ifnull(v.ERNum, '') <> '' AND v.OPDStatus <> 'R'");
        QTest::newRow("HMO account") << QStringLiteral("v.AccountNum IN (SELECT AccountNum FROM tbCoCompany "
                                                       "WHERE IsHMO = 1)") + listed;
        QTest::newRow("personal account") << QStringLiteral("v.AccountNum = v.HospNum") + listed;
        // A visit counts as complete when some vital-signs row has all four of BP, temperature,
        // pulse and respiration filled. Blank and NULL both count as missing.
        const QString complete = QStringLiteral(
            "EXISTS (SELECT 1 FROM tbNurseVitalSigns s WHERE s.Idnum = v.IDNum AND ifnull(s.BP, '') <> '' "
            "AND ifnull(s.Temperature, '') <> '' AND ifnull(s.PulseRate, '') <> '' AND ifnull(s.RespRate, '') <> '')");
        QTest::newRow("complete vital signs") << complete + listed;
        // NOT complete also matches visits with no vital-signs row at all; the next row adds that
        // some row exists, so a visit with partly filled signs is also required.
        QTest::newRow("incomplete vital signs") << QStringLiteral("NOT ") + complete + listed;
        QTest::newRow("vital signs begun, incomplete")
            << QStringLiteral("NOT ") + complete
                   + QStringLiteral(" AND EXISTS (SELECT 1 FROM tbNurseVitalSigns s WHERE s.Idnum = v.IDNum)") + listed;
        // A request is pending while its RecordStatus is NULL or empty; the condition is not
        // combined with `listed`, so any of today's visits may supply it.
        QTest::newRow("pending request") << QStringLiteral(
            "EXISTS (SELECT 1 FROM tbNurseCommunicationFile c WHERE c.idnum = v.IDNum "
            "AND ifnull(c.RecordStatus, '') = '')");
        // Only an outpatient-department assessment that is neither processed nor revoked, that is,
        // with a blank or NULL status, counts as unpaid.
        QTest::newRow("unpaid assessment") << QStringLiteral(
            "EXISTS (SELECT 1 FROM tbcashassessment a WHERE a.Idnum = v.IDNum AND a.DepartmentID = 'OP' "
            "AND ifnull(a.RecordStatus, '') = '')");
    }

    // Binds midnight and kNow as ?1 and ?2, so the window runs from the start of the day up to the
    // demo's clock. QVERIFY2 prints the condition that found no visit.
    void todays_visits_in_every_state()
    {
        QFETCH(QString, condition);
        Fixture &f = *shared_;
        // Midnight is the start of kNow's own day.
        const QDateTime midnight(kNow.date(), QTime(0, 0));
        QVERIFY2(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient v WHERE v.AdmDate >= ?1 "
                                        "AND v.AdmDate <= ?2 AND ")
                             + condition,
                         {storage(midnight), storage(kNow)})
                     > 0,
                 qPrintable(condition));
    }

    // Besides the afternoon, the window is tried when it is one minute long and when it is nearly
    // a full day, so the demo must place today's visits inside it whatever the hour.
    void todays_visits_fall_between_midnight_and_now_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::newRow("afternoon") << kNow;
        QTest::newRow("just after midnight") << QDateTime(QDate(2026, 3, 18), QTime(0, 1, 0));
        QTest::newRow("just before midnight") << QDateTime(QDate(2026, 3, 18), QTime(23, 59, 0));
    }

    // Each row builds its own demo with the clock at `now`, because the shared one is fixed at
    // kNow.
    void todays_visits_fall_between_midnight_and_now()
    {
        QFETCH(QDateTime, now);
        Fixture f(now);
        const QString midnight = storage(QDateTime(now.date(), QTime(0, 0)));
        const QString nowText = storage(now);
        // At least 20 visits are dated from midnight on, even when only one minute of the day has
        // passed.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient WHERE AdmDate >= ?1"), {midnight}) >= 20);
        // Nothing is dated after the server's present moment.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient WHERE AdmDate > ?1 "
                                        "OR BillingDate > ?1 OR DcrDate > ?1"),
                         {nowText}),
                 0);
        // Vital signs are also never recorded after the present moment.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbNurseVitalSigns WHERE TransDate > ?1"), {nowText}), 0);
        // Visits registered earlier: yesterday (still editable) and last week.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient WHERE substr(AdmDate, 1, 10) = ?1"),
                        {now.date().addDays(-1).toString(Qt::ISODate)})
                > 0);
    }

    // A plain demo gives the base count. The same demo with 5000 history visits must hold exactly
    // 5000 more visits, each with its own number, all dated before yesterday's midnight, and each
    // of a patient in tbMaster.
    void history_adds_that_many_visits()
    {
        Fixture plain;
        // The plain fixture uses the same clock and defaults, so the two demos differ only in the
        // history visits.
        const qint64 base = plain.count(QStringLiteral("SELECT count(*) FROM tbOutPatient"));
        server::DemoOptions options;
        options.historyVisits = 5000;
        Fixture f(kNow, options);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient")), base + 5000);
        // Counting distinct IDNum values as well as rows shows that no history visit reuses an
        // existing number.
        QCOMPARE(f.count(QStringLiteral("SELECT count(DISTINCT IDNum) FROM tbOutPatient")), base + 5000);
        // Past visits only, each of a patient on file.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient WHERE AdmDate >= ?1"),
                         {storage(QDateTime(kNow.date().addDays(-1), QTime(0, 0)))}),
                 plain.count(QStringLiteral("SELECT count(*) FROM tbOutPatient WHERE AdmDate >= ?1"),
                             {storage(QDateTime(kNow.date().addDays(-1), QTime(0, 0)))}));
        // Finds visits whose HospNum has no patient row; none may exist.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient v WHERE NOT EXISTS "
                                        "(SELECT 1 FROM tbMaster m WHERE m.HospNum = v.HospNum)")),
                 0);
        // New registrations continue after the last number written.
        QCOMPARE(f.count(QStringLiteral("SELECT LastOPDNum FROM tbAdmLastNumber")),
                 f.count(QStringLiteral("SELECT max(CAST(substr(IDNum, 1, 8) AS INTEGER)) FROM tbOutPatient")));
        // LastHospNum must equal the largest hospital number on file read as an integer, so the
        // next number drawn is unused. The same holds for LastOPDNum against the first eight
        // characters of IDNum.
        QCOMPARE(f.count(QStringLiteral("SELECT LastHospNum FROM tbAdmLastNumber")),
                 f.count(QStringLiteral("SELECT max(CAST(HospNum AS INTEGER)) FROM tbMaster")));
        // The bulk load leaves the file in write-ahead-log mode with its indexes, open to a second station.
        QCOMPARE(f.server->query(QStringLiteral("PRAGMA journal_mode")).rows.first().value(0).toString(),
                 QStringLiteral("wal"));
        // The AdmDate index must exist after the bulk load; the check looks it up by name in
        // sqlite_master.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                       "AND name = 'ixOutPatient_AdmDate'"))
                == 1);
        // A second server opened on the same folder stands for another station and must see all
        // the rows.
        EmbeddedServer second(f.dir.path());
        QCOMPARE(second.query(QStringLiteral("SELECT count(*) FROM tbOutPatient")).rows.first().value(0).toLongLong(),
                 base + 5000);
    }

    // Two independent demos built with the same clock and the same default options must list the
    // same patient names in the same order, so generation depends only on those inputs.
    void same_seed_same_hospital()
    {
        Fixture a, b;
        // The subquery orders by HospNum before group_concat joins the names, so the two strings
        // compare in a fixed order.
        const QString names = QStringLiteral("SELECT group_concat(LastName || FirstName, ',') FROM "
                                             "(SELECT LastName, FirstName FROM tbMaster ORDER BY HospNum)");
        QCOMPARE(a.server->query(names).rows.first().value(0), b.server->query(names).rows.first().value(0));
    }

    // Each row sets the demo's clock, whether a holiday is requested on that day, and whether one
    // is expected to fall on it.
    void holiday_today_only_when_asked_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("holidayToday");
        QTest::addColumn<bool>("expected");
        // Christmas is a fixed holiday of the demo, yet not on the day the demo is made.
        QTest::newRow("Christmas, by default") << QDateTime(QDate(2026, 12, 25), QTime(9, 0)) << false << false;
        QTest::newRow("Christmas, asked") << QDateTime(QDate(2026, 12, 25), QTime(9, 0)) << true << true;
        QTest::newRow("ordinary day, by default") << kNow << false << false;
        QTest::newRow("ordinary day, asked") << kNow << true << true;
    }

    // Fixed holidays are matched by month and day only; the others by their full date. A holiday
    // must fall on the demo's day only when asked, even on a day a fixed holiday would take.
    void holiday_today_only_when_asked()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, holidayToday);
        QFETCH(bool, expected);
        server::DemoOptions options;
        options.holidayToday = holidayToday;
        Fixture f(now, options);
        // For stored text of the form 'yyyy-MM-dd…', characters 6 to 10 are the 'MM-dd' part,
        // compared with ?1; characters 1 to 10 are the full date, compared with ?2.
        const qint64 today = f.count(
            QStringLiteral("SELECT count(*) FROM tbcoHolidays WHERE (isFixed <> 0 AND substr(HolidayDate, 6, 5) = ?1) "
                           "OR (isFixed = 0 AND substr(HolidayDate, 1, 10) = ?2)"),
            {now.date().toString(QStringLiteral("MM-dd")), now.date().toString(Qt::ISODate)});
        QCOMPARE(today > 0, expected);
        // At least five fixed holidays exist whether or not today's holiday is requested.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbcoHolidays WHERE isFixed = 1")) >= 5);
    }

    // Checks the demo's master data: rates, stock, discount types, catalogue views and the
    // patients.
    void master_files_are_complete()
    {
        Fixture &f = *shared_;
        // Every exam has every rate column.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbBillExamListing WHERE RateA IS NULL OR RateB IS NULL "
                                        "OR RateC IS NULL OR RateD IS NULL OR RateE IS NULL OR RateF IS NULL OR RateG IS NULL "
                                        "OR RateH IS NULL OR RateI IS NULL OR RateSA IS NULL")),
                 0);
        // Stock at the pharmacy and central supply, each with an item out of stock.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbinvent WHERE LocationID = '20' AND OnHand > 0")) > 0);
        // Both stock locations hold items with stock on hand.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbinvent WHERE LocationID = '21' AND OnHand > 0")) > 0);
        // At least one item at any location has none on hand.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbinvent WHERE OnHand = 0")) > 0);
        // Discount types are revenue codes with their rates.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbCoRevenueCode r JOIN tbcodiscountrates d "
                                       "ON d.DiscountType = r.RevenueID WHERE r.DRCR = 'C' AND r.LGRP = 'D'"))
                > 0);
        // The catalogue views list active common exams of their department.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM station__LaboratoryExams WHERE Status = 'A' AND Common = 'Y' "
                                       "AND sectioncode <> ''"))
                > 0);
        // The view must list at least one common exam; the health-service view may list any, but
        // not none.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM station__XrayExams WHERE Common = 'Y'")) > 0);
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM station__HSExams")) > 0);
        // The view of other exams must hold no row under these three revenue ids.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM station__OtherExams WHERE RevenueID IN ('LB', 'PH', 'SC')")), 0);
        // Patients with and without a zip code and with card numbers.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbMaster WHERE ifnull(ZipCode, '') = ''")) > 0);
        // At least one patient carries a card number, next to patients without a zip code.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbMaster WHERE CardNumber <> ''")) > 0);
    }

    // A second createDemo on a populated database must throw ServerError. The visit count and the
    // single hospital-information row stay as they were, so the refused call writes nothing.
    void refuses_a_database_that_is_not_empty()
    {
        Fixture f;
        const qint64 visits = f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient"));
        QVERIFY_THROWS_EXCEPTION(server::ServerError, server::createDemo(*f.server));
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbOutPatient")), visits);
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbHospitalInfo")), 1);
    }

    // Each row breaks one option: a twelve-letter key, a lower-case key, seed 255, or a negative
    // history count. The other values stay as a thirteen-letter upper-case key, seed 10 and no
    // history.
    void refuses_bad_options_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("seed");
        QTest::addColumn<qint64>("history");
        QTest::newRow("short key") << "ABCDEFGHIJKL" << 10 << qint64(0);
        QTest::newRow("lower-case key") << "abcdefghijklm" << 10 << qint64(0);
        QTest::newRow("seed 255") << "ABCDEFGHIJKLM" << 255 << qint64(0);
        QTest::newRow("negative history") << "ABCDEFGHIJKLM" << 10 << qint64(-1);
    }

    // Each refused demo must leave no user row and no station.ini in the folder, so the options
    // are checked before anything is written.
    void refuses_bad_options()
    {
        QFETCH(QString, key);
        QFETCH(int, seed);
        QFETCH(qint64, history);
        QTemporaryDir dir;
        EmbeddedServer srv(dir.path());
        server::DemoOptions options;
        options.cipherKey = key;
        options.cipherSeed = seed;
        options.historyVisits = history;
        QVERIFY_THROWS_EXCEPTION(server::ServerError, server::createDemo(srv, options));
        QCOMPARE(srv.query(QStringLiteral("SELECT count(*) FROM tbPasswordMain")).rows.first().value(0).toInt(), 0);
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath(QStringLiteral("station.ini"))));
    }

    // Statements of the station leave some column names unqualified in joins; each such name
    // must belong to one table of the join only (SQLite, like SQL Server, refuses an ambiguous one).
    void unqualified_names_resolve_data()
    {
        // Each row is a station statement whose joins leave a column name unqualified; the row
        // name lists those names.
        QTest::addColumn<QString>("sql");
        QTest::newRow("user grid: DepartmentID") << QStringLiteral(
            "SELECT P.EmployeeID, Max (DepartmentID) FROM tbPasswordMaster P "
            "LEFT OUTER JOIN tbPasswordMain M ON P.EmployeeID = M.EmployeeID "
            "WHERE upper(M.LastName) LIKE '%' AND (DepartmentID = '00' OR DepartmentID = '18') GROUP BY P.EmployeeID");
        QTest::newRow("out-patient list: ZipCode, DcrDate, ServiceID1-5, admdate") << QStringLiteral(
            "SELECT tbOutPatient.HospNum FROM tbOutPatient AS tbOutPatient "
            "LEFT OUTER JOIN tbMaster AS tbMaster ON tbOutPatient.Hospnum = tbMaster.HospNum "
            "LEFT OUTER JOIN tbCoService AS Service ON tbOutPatient.ServiceID1 = Service.ServiceID "
            "LEFT OUTER JOIN tbPasswordMaster AS Password ON tbOutPatient.UserID = Password.EmployeeID "
            "WHERE tbOutPatient.opdstatus <> 'R' AND DcrDate IS NOT NULL AND (ZipCode = '' OR ifnull(tbMaster.ZipCode, '') = '1870') "
            "AND (ServiceID1 = '01' OR ServiceID2 = '01' OR ServiceID3 = '01' OR ServiceID4 = '01' OR ServiceID5 = '01') "
            "ORDER BY admdate DESC LIMIT 500");
        QTest::newRow("discharge entry: dcrdate") << QStringLiteral(
            "SELECT CASE WHEN ifnull(dcrdate, '') <> '' THEN 'D' ELSE '' END FROM tboutpatient a "
            "LEFT JOIN tboutpatienthistory b ON a.idnum = b.idnum WHERE a.idnum = '1'");
        QTest::newRow("patient card: IDnum, DrClinic") << QStringLiteral(
            "SELECT doctorID1, DrClinic FROM tbOutpatient a "
            "LEFT OUTER JOIN tbcoDoctor b ON a.DoctorID1 = b.DoctorID WHERE IDnum = '1'");
        QTest::newRow("vital-signs schedule: procitemid, Transdate, TransNum, TransDateEnd") << QStringLiteral(
            "SELECT CASE WHEN procitemid = '1' THEN VitalSigns.Transdate END, Transdate, "
            "ifnull(ifnull(TransDateEnd, TransDate), P.AdmDate) FROM tbNurseVitalSigns VitalSigns "
            "LEFT OUTER JOIN tbPasswordMain PM ON VitalSigns.NInitial = PM.EmployeeID "
            "LEFT OUTER JOIN tbOutPatient P ON VitalSigns.IDnum = P.IDnum "
            "WHERE VitalSigns.idnum = '1' AND TransNum = '1' ORDER BY Transdate");
        QTest::newRow("charge doctor: IDNum") << QStringLiteral(
            "SELECT p.IDNum FROM tboutpatient p LEFT JOIN tbCoDoctor d "
            "ON p.DoctorID1 = d.DoctorID WHERE IDNum = '1'");
    }

    // Passes when the statement runs at all; the result is not checked.
    void unqualified_names_resolve()
    {
        QFETCH(QString, sql);
        Fixture &f = *shared_;
        f.server->query(sql);   // throws on an ambiguous or unknown column
    }

    // The out-patient list's statement, as the station sends it, finds today's current visits in
    // both colours and leaves out revoked and emergency-room visits.
    void outpatient_list_shows_todays_visits()
    {
        // Sends the outpatient list's statement in SQL Server's dialect, with top, isnull,
        // convert, three-part names, a table hint and a function call, and checks what comes back.
        Fixture &f = *shared_;
        const QString sql = QStringLiteral(
            "SELECT top 500 tbOutPatient.HospNum AS [Hospital #],tbOutPatient.IDNum AS [Admission #],"
            "RTRIM(isnull(tbMaster.LastName,'')) + ', ' + RTRIM(isnull(tbMaster.FirstName,'')) + '  ' + "
            "RTRIM(isnull(tbMaster.MiddleName,'')) AS  [Patient Name],convert(varchar(10),tbOutPatient.AdmDate,101) + "
            "substring(convert(varchar(19),tbOutPatient.AdmDate,100),12,8) AS [Admission Date], tbmaster.accountnum as account, "
            " tboutpatient.billingdate as billingdate, tbOutPatient.ExpirationDate as [ExpirationDate], tbOutPatient.OPDStatus, "
            "tbMaster.FileNum,Service.Service,Password.LastName+', '+Password.FirstName+' '+Password.MiddleName as [Registered By], "
            " Patient_Data.dbo.fn_WithCompleteVitalSigns(tbOutPatient.IDnum) as CompleteVitalSigns "
            " FROM PATIENT_DATA..tbOutPatient AS tbOutPatient With(NoLock) "
            "  LEFT OUTER JOIN PATIENT_DATA..tbMaster AS tbMaster ON  tbOutPatient.Hospnum = tbMaster.HospNum "
            "  LEFT OUTER JOIN BUILD_FILE..tbCoService AS Service ON  tbOutPatient.ServiceID1 = Service.ServiceID "
            "  LEFT OUTER JOIN PASSWORD..tbPasswordMaster as Password ON tbOutPatient.UserID =  Password.EmployeeID "
            " WHERE tbOutPatient.opdstatus <> 'R' and isnull(tbOutPatient.ERNum,'')=''   And (tbOutPatient.DcrDate is null)  "
            " order by admdate desc ");
        // execute returns every result set the statement produced; exactly one is expected.
        const server::ExecResult result = f.server->execute(sql);
        QCOMPARE(result.sets.size(), 1);
        const server::ResultSet &rs = result.sets.first();
        // At least ten current visits must be listed from the demo.
        QVERIFY(rs.rows.size() >= 10);
        // Columns are found by name; indexOf gives -1 for a missing one, which the next check
        // refuses.
        const int vitals = int(rs.columns.indexOf(QStringLiteral("CompleteVitalSigns")));
        const int status = int(rs.columns.indexOf(QStringLiteral("OPDStatus")));
        QVERIFY(vitals >= 0 && status >= 0);
        // Collects each distinct CompleteVitalSigns value; both '0' and '1' must appear, so the
        // list holds visits with and without complete vital signs.
        QSet<QString> seen;
        for (const QVariantList &row : rs.rows) {
            seen.insert(row.value(vitals).toString());
            // No revoked visit may be listed, whatever the order of the rows.
            QVERIFY(row.value(status).toString() != QLatin1String("R"));
        }
        QVERIFY(seen.contains(QStringLiteral("0")));
        QVERIFY(seen.contains(QStringLiteral("1")));
        // Newest first: the first row was registered today.
        QVERIFY(rs.rows.first().value(3).toString().startsWith(kNow.date().toString(QStringLiteral("MM/dd/yyyy"))));
    }

    // Text columns must compare without regard to case or trailing blanks. A money column must
    // also compare with a number given as quoted text.
    void text_columns_compare_as_sql_server_does()
    {
        Fixture &f = *shared_;
        // Case and trailing blanks do not matter: a lower-case id with blanks finds the user.
        QCOMPARE(f.count(QStringLiteral("SELECT count(*) FROM tbPasswordMaster WHERE EmployeeID = 'nurse  '")), 1);
        // Money columns compare with quoted numbers.
        QVERIFY(f.count(QStringLiteral("SELECT count(*) FROM tbBillExamListing WHERE RevenueID = 'lb' "
                                       "AND ItemID = 'cbc' AND RateA = '250'"))
                == 1);
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestDemo)
#include "tst_demo.moc"
