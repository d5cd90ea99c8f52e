// The embedded server's procedures and server functions of the shell, user rights, the
// out-patient list and the reports: each called as the station calls it, against a small
// fixture written into a fresh server.

#include "server/EmbeddedServer.h"
#include "server/Procedures.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using server::EmbeddedServer;
using server::ExecResult;
using server::ResultSet;
using server::ServerError;

namespace {

// The server clock is fixed to this moment in init, so "today" in every procedure is 2024-03-15.
const QDateTime kNow(QDate(2024, 3, 15), QTime(14, 5, 0));

// The server's text form of a date-time; addVisit writes admission, discharge and expiration dates
// through it.
QString stored(const QDateTime &t)
{
    return server::toStorageText(t);
}

// Returns a column's values as strings in row order. A column that is not there gives a one-item
// list naming it, so a comparison fails with a readable value rather than an index error.
QStringList columnOf(const ResultSet &rs, const QString &column)
{
    const int i = int(rs.columns.indexOf(column));
    QStringList out;
    if (i < 0)
        return {QStringLiteral("<no column %1>").arg(column)};
    for (const QVariantList &row : rs.rows)
        out << row.value(i).toString();
    return out;
}

} // namespace

class TestProcedures : public QObject {
    Q_OBJECT

private:
    QTemporaryDir template_;   // freshly created databases, copied for each test
    // Each test's copy of the template databases. cleanup resets server_ first, so the server lets
    // go of the files before the folder is removed.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<EmbeddedServer> server_;

    EmbeddedServer &db() { return *server_; }

    // Calls a procedure as the station sends it, "name ?, ?, …" with the arguments bound. Until
    // the T-SQL translator is in the build, the registry is called directly, the way the
    // server dispatches a call.
    ExecResult call(const QString &name, const QVariantList &args = {})
    {
        // One "?" per argument: two arguments give "name ?, ?", none give the bare name.
        QStringList marks;
        for (int i = 0; i < args.size(); ++i)
            marks << QStringLiteral("?");
        const QString text = marks.isEmpty() ? name : name + QLatin1Char(' ') + marks.join(QStringLiteral(", "));
        try {
            return db().execute(text, args);
        } catch (const ServerError &e) {
            // Any other server error is the procedure's own and goes to the caller.
            if (!e.message().contains(QLatin1String("translator is not built in")))
                throw;
        }
        // The registry is keyed in lower case, as everyProcedureIsRegistered shows, so
        // "Patient_Data..SP_X" is looked up as "patient_data..sp_x".
        const server::Procedure *procedure = server::ProcedureRegistry::instance().find(name.toLower());
        if (!procedure)
            throw ServerError(server::errors::UnknownProcedure, QStringLiteral("Could not find stored procedure '%1'.").arg(name));
        ExecResult result;
        // Each direct call runs inside a savepoint, so a procedure that throws part-way leaves no
        // rows or tables behind; refusedCallWritesNothing relies on this.
        db().exec(QStringLiteral("SAVEPOINT test_call"));
        try {
            // The context appends result sets and adds affected rows into result as the procedure
            // runs.
            server::ProcedureContext ctx(db(), result.sets, result.rowsAffected);
            (*procedure)(ctx, args);
        } catch (...) {
            // In SQLite, ROLLBACK TO undoes the work but keeps the savepoint open, so RELEASE must
            // follow before the error is passed on.
            db().exec(QStringLiteral("ROLLBACK TO test_call"));
            db().exec(QStringLiteral("RELEASE test_call"));
            throw;
        }
        db().exec(QStringLiteral("RELEASE test_call"));
        return result;
    }

    // The first result set, or an empty one when the procedure returns none.
    ResultSet rows(const QString &name, const QVariantList &args = {})
    {
        const ExecResult r = call(name, args);
        return r.sets.isEmpty() ? ResultSet() : r.sets.first();
    }

    // The message of the error a call raises; empty when it succeeds.
    QString failure(const QString &name, const QVariantList &args)
    {
        // Any other exception passes through, so only server refusals turn into messages.
        try {
            call(name, args);
        } catch (const ServerError &e) {
            return e.message();
        }
        return QString();
    }

    // extra fills the remaining columns by position: Sex (default "M"), AccountNum (default the
    // hospital number), FileNum (default "F-" plus the number), CardNumber, ZipCode, HouseStreet,
    // Barangay, Town, Province. A position not given is stored as NULL; {"M", "ACC1", "F-1",
    // "5551"} gives card number 5551.
    void addPatient(const QString &hosp, const QString &last, const QString &first, const QString &middle,
                    const QVariantList &extra = {})
    {
        db().exec(QStringLiteral("INSERT INTO tbMaster (HospNum, LastName, FirstName, MiddleName, Sex, "
                                 "AccountNum, FileNum, CardNumber, ZipCode, HouseStreet, Barangay, Town, Province) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)"),
                  QVariantList{hosp, last, first, middle, extra.value(0, QStringLiteral("M")), extra.value(1, hosp),
                               extra.value(2, QStringLiteral("F-") + hosp), extra.value(3), extra.value(4),
                               extra.value(5), extra.value(6), extra.value(7), extra.value(8)});
    }

    // Every visit is registered by U1 and expires 30 days after admission: a 2024-03-15 14:05
    // admission expires 2024-04-14 14:05. A null dcr is stored as NULL rather than as text.
    void addVisit(const QString &id, const QString &hosp, const QDateTime &adm, const QString &status = QString(),
                  const QVariant &dcr = QVariant(), const QString &service = QStringLiteral("MED"),
                  const QString &doctor = QStringLiteral("D1"), const QVariant &erNum = QVariant())
    {
        db().exec(QStringLiteral("INSERT INTO tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus, DcrDate, "
                                 "ServiceID1, DoctorID1, UserID, ERNum, ExpirationDate) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'U1', ?8, ?9)"),
                  {id, hosp, stored(adm), status, dcr.isNull() ? QVariant() : QVariant(stored(dcr.toDateTime())),
                   service, doctor, erNum, stored(adm.addDays(30))});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(template_.isValid());
        // Built and destroyed in this scope, so every database file exists and is closed before
        // init copies it.
        EmbeddedServer created(template_.path());   // creates every database once
    }

    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        const QDir from(template_.path());
        // Only the *.db files are copied, so each test gets the untouched template.
        for (const QString &file : from.entryList({QStringLiteral("*.db")}, QDir::Files))
            QVERIFY(QFile::copy(from.filePath(file), QDir(dir_->path()).filePath(file)));
        server_ = std::make_unique<EmbeddedServer>(dir_->path());
        // Throw-away databases: no need to wait for the disk on every write.
        server_->exec(QStringLiteral("PRAGMA synchronous = OFF"));
        server_->clock().setFixed(kNow);
        // Report procedures write their rows under the host name, so tests read back rows with
        // HostName 'WS1'.
        server_->setHostName(QStringLiteral("WS1"));
        // MED, PED and SUR are the services; addVisit uses MED unless told otherwise.
        db().exec(QStringLiteral("INSERT INTO tbCoService (ServiceID, Service) VALUES "
                                 "('MED', 'INTERNAL MEDICINE'), ('PED', 'PEDIATRICS'), ('SUR', 'SURGERY')"));
        // D1 has a middle name and D2 none, so both forms of the doctor name are exercised.
        db().exec(QStringLiteral("INSERT INTO tbCoDoctor (DoctorID, LastName, FirstName, MiddleName) VALUES "
                                 "('D1', 'REYES', 'ANA', 'CRUZ'), ('D2', 'SANTOS', 'JOSE', NULL)"));
        // U1 is in both the password master and main tables, while U2 is only in the main one,
        // which the employee-name function must fall back on.
        db().exec(QStringLiteral("INSERT INTO tbPasswordMaster (EmployeeID, LastName, FirstName, MiddleName, "
                                 "DepartmentID) VALUES ('U1', 'Dela Cruz', 'Maria', 'Lopez', '18')"));
        db().exec(QStringLiteral("INSERT INTO tbPasswordMain (EmployeeID, Password, LastName, FirstName) "
                                 "VALUES ('U1', 'X', 'Dela Cruz', 'Maria'), ('U2', 'Y', 'Ramos', 'Pedro')"));
    }

    void cleanup()
    {
        server_.reset();
        dir_.reset();
    }

    // ---- Argument readers --------------------------------------------------------------------

    void dateArguments_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QDateTime>("expected");   // invalid = not a date
        const QDateTime d(QDate(2024, 3, 5), QTime(0, 0));
        const QDateTime pm(QDate(2024, 3, 5), QTime(14, 5, 9));
        // Numbers separated by slashes read month first: "03/05/2024" is March 5.
        QTest::newRow("mm/dd/yyyy") << QVariant(QStringLiteral("03/05/2024")) << d;
        QTest::newRow("m/d/yyyy") << QVariant(QStringLiteral("3/5/2024")) << d;
        QTest::newRow("with PM") << QVariant(QStringLiteral("03/05/2024 02:05:09 PM")) << pm;
        // Two blanks between date and time read as one.
        QTest::newRow("two blanks") << QVariant(QStringLiteral("03/05/2024  02:05:09 PM")) << pm;
        // 12 AM is hour 0 and 12 PM is hour 12; 13 with PM is refused.
        QTest::newRow("12 AM is midnight") << QVariant(QStringLiteral("03/05/2024 12:00:00 AM")) << d;
        QTest::newRow("12 PM is noon") << QVariant(QStringLiteral("03/05/2024 12:00:00 PM"))
                                        << QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        QTest::newRow("24-hour") << QVariant(QStringLiteral("03/05/2024 14:05:09")) << pm;
        QTest::newRow("yyyy/mm/dd") << QVariant(QStringLiteral("2024/03/05")) << d;
        QTest::newRow("ISO") << QVariant(QStringLiteral("2024-03-05T14:05:09")) << pm;
        QTest::newRow("storage") << QVariant(QStringLiteral("2024-03-05 14:05:09.000")) << pm;
        // The "Mon dd yyyy h:mmAM" form carries minutes only.
        QTest::newRow("style 100") << QVariant(QStringLiteral("Mar  5 2024  2:05PM"))
                                   << QDateTime(QDate(2024, 3, 5), QTime(14, 5));
        QTest::newRow("typed") << QVariant(pm) << pm;
        // A bare time is dated 1900-01-01.
        QTest::newRow("time alone") << QVariant(QStringLiteral("17:00:00"))
                                    << QDateTime(QDate(1900, 1, 1), QTime(17, 0));
        QTest::newRow("empty") << QVariant(QString()) << QDateTime();
        QTest::newRow("null") << QVariant() << QDateTime();
        // Impossible calendar days and free words give an invalid date-time, not a rolled-over
        // day.
        QTest::newRow("no such day") << QVariant(QStringLiteral("02/30/2024")) << QDateTime();
        QTest::newRow("13 PM") << QVariant(QStringLiteral("03/05/2024 13:00:00 PM")) << QDateTime();
        QTest::newRow("words") << QVariant(QStringLiteral("yesterday")) << QDateTime();
    }

    void dateArguments()
    {
        QFETCH(QVariant, value);
        QFETCH(QDateTime, expected);
        // Reads argument 0 of the list.
        QCOMPARE(server::args::dateTime({value}, 0), expected);
    }

    void numberArguments_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("number");
        QTest::addColumn<qlonglong>("integer");
        // Empty, null and non-numeric text read as 0 for both readers.
        QTest::newRow("empty") << QVariant(QString()) << 0.0 << 0LL;
        QTest::newRow("null") << QVariant() << 0.0 << 0LL;
        QTest::newRow("blank padded") << QVariant(QStringLiteral(" 12 ")) << 12.0 << 12LL;
        // The integer reader drops the fraction toward zero: "12.7" gives 12 and "-3.5" gives -3.
        QTest::newRow("decimal truncates") << QVariant(QStringLiteral("12.7")) << 12.7 << 12LL;
        QTest::newRow("negative") << QVariant(QStringLiteral("-3.5")) << -3.5 << -3LL;
        QTest::newRow("exponent") << QVariant(QStringLiteral("1E-05")) << 1e-05 << 0LL;
        // Comma thousands separators and exponents are accepted: "1,234.50" is 1234.5.
        QTest::newRow("thousands") << QVariant(QStringLiteral("1,234.50")) << 1234.5 << 1234LL;
        QTest::newRow("bound number") << QVariant(qlonglong(7)) << 7.0 << 7LL;
        QTest::newRow("bound decimal") << QVariant(2.5) << 2.5 << 2LL;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 0.0 << 0LL;
    }

    void numberArguments()
    {
        QFETCH(QVariant, value);
        QFETCH(double, number);
        QFETCH(qlonglong, integer);
        QCOMPARE(server::args::number({value}, 0), number);
        QCOMPARE(server::args::integer({value}, 0), integer);
    }

    void textArguments()
    {
        // A null, an integer, a double, a string and a date-time at positions 0 to 4.
        const QVariantList a = {QVariant(), qlonglong(64), 2.0, QStringLiteral("U1"), kNow};
        QCOMPARE(server::args::text(a, 0), QString());
        QVERIFY(server::args::isNull(a, 0));
        QVERIFY(server::args::isNull(a, 9));   // missing reads as null
        QCOMPARE(server::args::text(a, 9), QString());
        QCOMPARE(server::args::text(a, 1), QStringLiteral("64"));
        // A whole double is written without a decimal part.
        QCOMPARE(server::args::text(a, 2), QStringLiteral("2"));
        QCOMPARE(server::args::text(a, 3), QStringLiteral("U1"));
        // A date-time is written in storage form with milliseconds.
        QCOMPARE(server::args::text(a, 4), QStringLiteral("2024-03-15 14:05:00.000"));
    }

    // ---- Holidays, company accounts and company rates -------------------------------------------

    void holidayToday_data()
    {
        // Each row gives the holiday's stored date and isFixed; today is 2024-03-15.
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("fixed");
        QTest::addColumn<bool>("holiday");
        // A fixed holiday matches on month and day in another year, while a movable one matches
        // only its exact date, so 2023-03-15 does not count.
        QTest::newRow("fixed, another year") << "2019-03-15 00:00:00.000" << 1 << true;
        QTest::newRow("fixed, another day") << "2024-03-16 00:00:00.000" << 1 << false;
        QTest::newRow("movable, today") << "2024-03-15 00:00:00.000" << 0 << true;
        QTest::newRow("movable, same day last year") << "2023-03-15 00:00:00.000" << 0 << false;
    }

    void holidayToday()
    {
        QFETCH(QString, date);
        QFETCH(int, fixed);
        QFETCH(bool, holiday);
        db().exec(QStringLiteral("INSERT INTO tbcoHolidays (HolidayName, HolidayGreeting, HolidayDate, isFixed) "
                                 "VALUES ('FOUNDATION DAY', 'Happy Foundation Day!', ?1, ?2)"),
                  {date, fixed});
        // Called with no arguments; the date comes from the server clock.
        const ResultSet rs = rows(QStringLiteral("Build_file..Build_GetHolidayToday"));
        // Only the first two columns are checked.
        QCOMPARE(rs.columns.mid(0, 2), (QStringList{"HolidayName", "HolidayGreeting"}));
        QCOMPARE(rs.rows.size(), holiday ? 1 : 0);
        if (holiday) {
            QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("FOUNDATION DAY"));
            QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("Happy Foundation Day!"));
        }
    }

    // In the fixture below, the company accounts are the active ones with rate class H or SA or
    // the IsHMO mark (HMO1, SA1, HMO2). CASH1, class A and unmarked, and OLD1, inactive, are not
    // company accounts. The specialised ones are the active accounts with IsSpecialized 1 (SA1 and
    // CASH1).
    void companyAccounts_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("company");
        QTest::addColumn<bool>("specialised");
        QTest::newRow("HMO rate class") << "HMO1" << true << false;
        // The id is matched without regard to case.
        QTest::newRow("SA rate class, lower case id") << "sa1" << true << true;
        QTest::newRow("marked HMO") << "HMO2" << true << false;
        QTest::newRow("cash rate class") << "CASH1" << false << true;
        QTest::newRow("inactive") << "OLD1" << false << false;
        QTest::newRow("unknown") << "NONE" << false << false;
        // An empty id matches nothing.
        QTest::newRow("empty") << "" << false << false;
    }

    void companyAccounts()
    {
        QFETCH(QString, account);
        QFETCH(bool, company);
        QFETCH(bool, specialised);
        db().exec(QStringLiteral(
            "INSERT INTO tbCoCompany (AccountNum, Company, RateClass, IsHMO, IsSpecialized, Status) VALUES "
            "('HMO1', 'HEALTH PLAN', 'H', 0, 0, 'A'), ('SA1', 'SHIPPING CO', 'SA', 0, 1, 'A'), "
            "('HMO2', 'CARE PLAN', 'B', 1, 0, 'A'), ('CASH1', 'FACTORY', 'A', 0, 1, 'A'), "
            "('OLD1', 'CLOSED PLAN', 'H', 1, 1, 'I')"));
        QCOMPARE(!rows(QStringLiteral("Patient_Data..SP_AOPD_CheckCompanyAccount"), {account}).rows.isEmpty(), company);
        QCOMPARE(!rows(QStringLiteral("Build_File..spBuild_CanAddItems"), {account}).rows.isEmpty(), specialised);
    }

    void companyItemRate()
    {
        db().exec(QStringLiteral("INSERT INTO tbCoCompanyRates (AccountNum, RevenueID, ItemID, RateA) VALUES "
                                 "('SA1', 'LB', 'CBC', 180), ('SA1', 'XR', 'CHEST', 350.5)"));
        // A rate is found by account, revenue and item together.
        ResultSet rs = rows(QStringLiteral("Build_File..spBuild_GetItemRate"), {"SA1", "LB", "CBC"});
        QCOMPARE(rs.columns, QStringList{"RateA"});
        QCOMPARE(rs.rows.size(), 1);
        QCOMPARE(rs.rows[0][0].toDouble(), 180.0);
        // All three keys are matched without regard to case.
        rs = rows(QStringLiteral("Build_File..spBuild_GetItemRate"), {"sa1", "xr", "chest"});
        QCOMPARE(rs.rows.value(0).value(0).toDouble(), 350.5);
        // No row comes back for an item without a rate, nor for another account's copy of the same
        // item.
        QVERIFY(rows(QStringLiteral("Build_File..spBuild_GetItemRate"), {"SA1", "LB", "FBS"}).rows.isEmpty());
        QVERIFY(rows(QStringLiteral("Build_File..spBuild_GetItemRate"), {"HMO1", "LB", "CBC"}).rows.isEmpty());
    }

    // ---- User rights ----------------------------------------------------------------------------

    void userMenuGroups_data()
    {
        // A group letter and level pick one tab of the menu; the menu bar has no letter and level
        // 1.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("someCodes");
        QTest::newRow("menu bar") << "" << "1" << QStringList{"1", "16"};
        QTest::newRow("file") << "A" << "2" << QStringList{"10", "13", "61"};
        QTest::newRow("reports") << "B" << "2" << QStringList{"17", "18", "45"};
        QTest::newRow("charging") << "E" << "2" << QStringList{"52", "55", "82"};
        QTest::newRow("icons") << "F" << "3" << QStringList{"62", "63", "93"};
        QTest::newRow("clinical") << "G" << "4" << QStringList{"70", "77", "80"};
    }

    void userMenuGroups()
    {
        QFETCH(QString, group);
        QFETCH(QString, level);
        QFETCH(QStringList, someCodes);
        // Arguments are user, group and level.
        const ResultSet rs = rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"U1", group, level});
        QCOMPARE(rs.columns, (QStringList{"Code", "Description", "Status"}));
        const QStringList codes = columnOf(rs, QStringLiteral("Code"));
        for (const QString &code : someCodes)
            QVERIFY2(codes.contains(code), qPrintable(code));
        // In menu-id order, all off for a user with no rows.
        for (int i = 1; i < codes.size(); ++i)
            QVERIFY(codes[i - 1].toInt() < codes[i].toInt());
        QVERIFY(!columnOf(rs, QStringLiteral("Status")).contains(QStringLiteral("1")));
        // Each menu id is listed under one tab only.
        const ResultSet other = rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"),
                                     {"U1", group == QLatin1String("G") ? "A" : "G", group == QLatin1String("G") ? "2" : "4"});
        for (const QString &code : columnOf(other, QStringLiteral("Code")))
            QVERIFY(!codes.contains(code));
    }

    // An unknown letter, or a known letter with the wrong level, returns no rows: letter and level
    // must match together.
    void userMenuUnknownTab()
    {
        QVERIFY(rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"U1", "Z", "9"}).rows.isEmpty());
        QVERIFY(rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"U1", "A", "1"}).rows.isEmpty());
    }

    // Saved with 1/0, read back as "True"/"False" by the settings loader and as "1"/"0" by
    // the rights editor.
    void userRightsRoundTrip()
    {
        // Arguments are user, menu id and status.
        const QString save = QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights");
        call(save, {"U1", "70", qlonglong(1)});
        call(save, {"U1", "72", qlonglong(0)});
        call(save, {"U1", "77", qlonglong(1)});

        ResultSet settings = db().query(QStringLiteral("SELECT menuid, Status FROM tbOPDUserSetting "
                                                       "WHERE EmployeeID = 'U1' ORDER BY CAST(menuid AS INT)"));
        // Stored as the text "True"/"False", ordered by the menu id read as a number.
        QCOMPARE(columnOf(settings, QStringLiteral("Status")), (QStringList{"True", "False", "True"}));

        // The user id is matched without regard to case.
        ResultSet menu = rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"u1", "G", "4"});
        const QStringList codes = columnOf(menu, QStringLiteral("Code"));
        const QStringList status = columnOf(menu, QStringLiteral("Status"));
        QCOMPARE(status[codes.indexOf("70")], QStringLiteral("1"));
        QCOMPARE(status[codes.indexOf("72")], QStringLiteral("0"));
        QCOMPARE(status[codes.indexOf("77")], QStringLiteral("1"));
        // A menu id never saved reads as off.
        QCOMPARE(status[codes.indexOf("71")], QStringLiteral("0"));

        // Turning one off again updates the row instead of adding one.
        call(save, {"U1", "70", qlonglong(0)});
        settings = db().query(QStringLiteral("SELECT Status FROM tbOPDUserSetting "
                                             "WHERE EmployeeID = 'U1' AND menuid = '70'"));
        QCOMPARE(columnOf(settings, QStringLiteral("Status")), QStringList{"False"});
        menu = rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"U1", "G", "4"});
        QCOMPARE(columnOf(menu, QStringLiteral("Status"))[codes.indexOf("70")], QStringLiteral("0"));

        // Another user's rights are apart.
        menu = rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"U2", "G", "4"});
        QVERIFY(!columnOf(menu, QStringLiteral("Status")).contains(QStringLiteral("1")));
    }

    // Text "1" is on; empty and null are off.
    void userRightsStatusValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("1") << QVariant(qlonglong(1)) << "True";
        QTest::newRow("0") << QVariant(qlonglong(0)) << "False";
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << "True";
        QTest::newRow("empty") << QVariant(QString()) << "False";
        QTest::newRow("null") << QVariant() << "False";
    }

    void userRightsStatusValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, stored);
        // Each row saves menu id 10, the only setting U1 has, so the first row read is that one.
        call(QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights"), {"U1", "10", value});
        QCOMPARE(db().query(QStringLiteral("SELECT Status FROM tbOPDUserSetting WHERE EmployeeID = 'U1'"))
                     .rows.value(0).value(0).toString(),
                 stored);
    }

    // Rows written by older programs: "64 " with a trailing blank, and a menu id twice.
    void userRightsExistingRows()
    {
        db().exec(QStringLiteral("INSERT INTO tbOPDUserSetting (EmployeeID, menuid, Status) VALUES "
                                 "('U1', '62 ', 'False'), ('U1', '63', 'True'), ('U1', '63', 'False')"));
        // Tab F at level 3 holds menus 62 and 63.
        ResultSet menu = rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"U1", "F", "3"});
        QStringList codes = columnOf(menu, QStringLiteral("Code"));
        QCOMPARE(columnOf(menu, QStringLiteral("Status"))[codes.indexOf("63")], QStringLiteral("0"));   // last row wins

        call(QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights"), {"U1", "62", qlonglong(1)});
        call(QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights"), {"U1", "63", qlonglong(1)});
        // Saving 62 and 63 updates the three old rows, including "62 " with its blank and both 63
        // rows, and adds none.
        QCOMPARE(db().query(QStringLiteral("SELECT count(*) FROM tbOPDUserSetting WHERE EmployeeID = 'U1'"))
                     .rows[0][0].toInt(),
                 3);
        menu = rows(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"U1", "F", "3"});
        codes = columnOf(menu, QStringLiteral("Code"));
        // The blank-padded row now reads on, so the saved menu id matched it despite the trailing
        // blank.
        QCOMPARE(columnOf(menu, QStringLiteral("Status"))[codes.indexOf("62")], QStringLiteral("1"));
        // Both 63 rows were set, so the row read for 63 says 1 whichever one wins.
        QCOMPARE(columnOf(menu, QStringLiteral("Status"))[codes.indexOf("63")], QStringLiteral("1"));
    }

    void userRightsRefusesMissingKeys()
    {
        const QString save = QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights");
        // An empty user id or a blank menu id is refused with an error naming the field.
        QVERIFY(failure(save, {"", "10", qlonglong(1)}).contains(QLatin1String("user id")));
        QVERIFY(failure(save, {"U1", " ", qlonglong(1)}).contains(QLatin1String("menu id")));
        // Neither refusal wrote a row.
        QCOMPARE(db().query(QStringLiteral("SELECT count(*) FROM tbOPDUserSetting")).rows[0][0].toInt(), 0);
        // Reading the menu for an empty user is refused too.
        QVERIFY(!failure(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {"", "A", "2"}).isEmpty());
    }

    // The name reads "Last, First Middle" in its stored case and is looked up without regard to
    // case; an unknown id or NULL gives NULL.
    void employeeName()
    {
        const ResultSet rs = db().query(QStringLiteral(
            "SELECT fn_getemployeename('U1'), fn_getemployeename('u2'), fn_getemployeename('NOBODY'), "
            "fn_getemployeename(NULL)"));
        QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("Dela Cruz, Maria Lopez"));
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("Ramos, Pedro"));   // only in the password table
        QVERIFY(rs.rows[0][2].isNull());
        QVERIFY(rs.rows[0][3].isNull());
    }

    // ---- User updates ---------------------------------------------------------------------------

    void userUpdates_data()
    {
        // type picks the filter: 1 hospital number, 2 user, 4 admission number, 5 hospital and
        // admission, 6 hospital and user, 7 admission and user.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("hosp");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("remarks");
        // Remarks come newest first: C (March 3) before A (March 1).
        QTest::newRow("1 hospital number") << "1" << "" << "H1" << "" << QStringList{"C", "A"};
        QTest::newRow("2 user") << "2" << "U2" << "" << "" << QStringList{"D", "B"};
        QTest::newRow("4 ID number") << "4" << "" << "" << "V2" << QStringList{"D", "B"};
        QTest::newRow("5 hospital and ID") << "5" << "" << "H1" << "V1" << QStringList{"C", "A"};
        QTest::newRow("6 hospital and user") << "6" << "U1" << "H1" << "" << QStringList{"C", "A"};
        // V2 was changed by U2 only, so U1 with V2 finds nothing.
        QTest::newRow("7 ID and user") << "7" << "U1" << "" << "V2" << QStringList{};
        // An empty hospital number with type 1 returns nothing, not every row.
        QTest::newRow("1 with the box empty") << "1" << "" << "" << "" << QStringList{};
    }

    void userUpdates()
    {
        QFETCH(QString, type);
        QFETCH(QString, user);
        QFETCH(QString, hosp);
        QFETCH(QString, id);
        QFETCH(QStringList, remarks);
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QStringLiteral("P"));
        addPatient(QStringLiteral("H2"), QStringLiteral("LIM"), QStringLiteral("ROSA"), QString());
        db().exec(QStringLiteral("INSERT INTO tbAdmUserUpdates (HospNum, IDNum, TransDate, UserID, Remarks) "
                                 "VALUES ('H1', 'V1', '2024-03-01 08:00:00.000', 'U1', 'A'), "
                                 "('H2', 'V2', '2024-03-02 08:00:00.000', 'U2', 'B'), "
                                 "('H1', 'V1', '2024-03-03 08:00:00.000', 'U1', 'C'), "
                                 "('H2', 'V2', '2024-03-04 08:00:00.000', 'U2', 'D')"));
        const ResultSet rs =
            rows(QStringLiteral("Patient_Data..Sp_Adm_SearchUserUpdates"), {"", "", user, hosp, type, id});
        QCOMPARE(rs.columns, (QStringList{"Hospital #", "Admission#", "Patient Name", "Transaction Date", "User Name",
                                          "Remarks"}));
        QCOMPARE(columnOf(rs, QStringLiteral("Remarks")), remarks);
    }

    void userUpdateColumns()
    {
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QStringLiteral("P"));
        db().exec(QStringLiteral("INSERT INTO tbAdmUserUpdates (HospNum, IDNum, TransDate, UserID, Remarks) "
                                 "VALUES ('H1', 'V1', '2024-03-01 08:30:00.000', 'U1', 'Name changed')"));
        const ResultSet rs =
            rows(QStringLiteral("Patient_Data..Sp_Adm_SearchUserUpdates"), {"", "", "", "H1", "1", ""});
        QCOMPARE(rs.rows.size(), 1);
        const QVariantList &r = rs.rows[0];
        QCOMPARE(r[0].toString(), QStringLiteral("H1"));
        QCOMPARE(r[1].toString(), QStringLiteral("V1"));
        // The patient name reads "LAST, FIRST MIDDLE".
        QCOMPARE(r[2].toString(), QStringLiteral("GARCIA, LUIS P"));
        QCOMPARE(r[3].toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
        // The user name is upper-cased, unlike the stored case fn_getemployeename returns.
        QCOMPARE(r[4].toString(), QStringLiteral("DELA CRUZ, MARIA LOPEZ"));
        QCOMPARE(r[5].toString(), QStringLiteral("Name changed"));

        // A period narrows the search; a type the viewer never sends is refused.
        QCOMPARE(rows(QStringLiteral("Patient_Data..Sp_Adm_SearchUserUpdates"),
                      {"03/02/2024", "03/31/2024", "", "H1", "1", ""})
                     .rows.size(),
                 0);
        // A period from March 1 to March 1 takes in 08:30 that day, so the end date covers the
        // whole day.
        QCOMPARE(rows(QStringLiteral("Patient_Data..Sp_Adm_SearchUserUpdates"),
                      {"03/01/2024", "03/01/2024", "", "H1", "1", ""})
                     .rows.size(),
                 1);
        // Type 3 is not one of the filters and is refused with a message naming the type.
        QVERIFY(failure(QStringLiteral("Patient_Data..Sp_Adm_SearchUserUpdates"), {"", "", "", "H1", "3", ""})
                    .contains(QLatin1String("type")));

        // A change recorded with the admission number only is found through its visit.
        addVisit(QStringLiteral("V7"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 2), QTime(9, 0)));
        db().exec(QStringLiteral("INSERT INTO tbAdmUserUpdates (HospNum, IDNum, TransDate, UserID, Remarks) "
                                 "VALUES (NULL, 'V7', '2024-03-02 09:10:00.000', 'U2', 'Service changed')"));
        const ResultSet byVisit =
            rows(QStringLiteral("Patient_Data..Sp_Adm_SearchUserUpdates"), {"", "", "", "h1", "1", ""});
        // Newest first: the March 2 service change comes before the March 1 name change, with the
        // hospital number given in lower case.
        QCOMPARE(columnOf(byVisit, QStringLiteral("Remarks")), (QStringList{"Service changed", "Name changed"}));
        QCOMPARE(byVisit.rows[0][0].toString(), QStringLiteral("H1"));
        QCOMPARE(byVisit.rows[0][2].toString(), QStringLiteral("GARCIA, LUIS P"));
        // U2 is only in the password main table yet still gets a name.
        QCOMPARE(byVisit.rows[0][4].toString(), QStringLiteral("RAMOS, PEDRO"));
    }

    // ---- Out-patient list look-ups --------------------------------------------------------------

    void searchAddressAndService()
    {
        db().exec(QStringLiteral("INSERT INTO tbCoAddress (Address, Province, ZipCode) VALUES "
                                 "('SAN ROQUE', 'LAGUNA', '4027'), ('CALAMBA', 'LAGUNA', '4028'), "
                                 "('SAN_X', 'CAVITE', '4100')"));
        // An empty text lists every address, sorted by name.
        ResultSet rs = rows(QStringLiteral("Build_File..global_SearchAddress"), {"", qlonglong(7)});
        QCOMPARE(rs.columns.mid(0, 2), (QStringList{"Address", "ZipCode"}));
        QCOMPARE(columnOf(rs, QStringLiteral("Address")), (QStringList{"CALAMBA", "SAN ROQUE", "SAN_X"}));
        // Zip codes stay with their addresses.
        QCOMPARE(columnOf(rs, QStringLiteral("ZipCode")), (QStringList{"4028", "4027", "4100"}));
        // The text is a prefix; its "_" is a plain character.
        rs = rows(QStringLiteral("Build_File..global_SearchAddress"), {"san_", qlonglong(7)});
        QCOMPARE(columnOf(rs, QStringLiteral("Address")), QStringList{"SAN_X"});

        // An inactive service is left out of the service search.
        db().exec(QStringLiteral("UPDATE tbCoService SET Status = 'I' WHERE ServiceID = 'SUR'"));
        rs = rows(QStringLiteral("Build_File..global_SearchService"), {"", qlonglong(3)});
        QCOMPARE(rs.columns, (QStringList{"Service", "serviceid"}));
        // Services are listed by name, each with its id.
        QCOMPARE(columnOf(rs, QStringLiteral("Service")), (QStringList{"INTERNAL MEDICINE", "PEDIATRICS"}));
        QCOMPARE(columnOf(rs, QStringLiteral("serviceid")), (QStringList{"MED", "PED"}));
    }

    void revokedOutPatients()
    {
        // H1 has account ACC1, file F-1 and card 5551.
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QStringLiteral("PEREZ"),
                   {"M", "ACC1", "F-1", "5551"});
        addPatient(QStringLiteral("H2"), QStringLiteral("GARCES"), QStringLiteral("ROSA"), QString());
        addPatient(QStringLiteral("H3"), QStringLiteral("LIM"), QStringLiteral("ANA"), QString());
        addVisit(QStringLiteral("V1"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 15), QTime(14, 5)), QStringLiteral("R"));
        addVisit(QStringLiteral("V2"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 14), QTime(9, 30)), QStringLiteral("R"));
        addVisit(QStringLiteral("V3"), QStringLiteral("H3"), QDateTime(QDate(2024, 3, 13), QTime(9, 30)), QStringLiteral("R"));
        addVisit(QStringLiteral("V4"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 13), QTime(8, 0)));   // not revoked
        // V5 is revoked but carries an ER number.
        addVisit(QStringLiteral("V5"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 12), QTime(8, 0)), QStringLiteral("R"),
                 QVariant(), QStringLiteral("MED"), QStringLiteral("D1"), QStringLiteral("ER1"));   // emergency room
        // V1 has all four vital signs.
        db().exec(QStringLiteral("INSERT INTO tbNurseVitalSigns (Idnum, BP, Temperature, PulseRate, RespRate) "
                                 "VALUES ('V1', '120/80', '36.5', '80', '18')"));

        const QString proc = QStringLiteral("patient_data..sp_AOPD_Search_RevokedOutPatients");
        // Arguments are a name or card text, a hospital number and an admission number; all empty
        // lists every matching visit.
        ResultSet rs = rows(proc, {"", "", ""});
        QCOMPARE(rs.columns, (QStringList{"Hospital #", "Admission #", "Patient Name", "Admission Date", "account",
                                          "billingdate", "ExpirationDate", "OPDStatus", "FileNum", "Service",
                                          "Registered By", "CompleteVitalSigns"}));
        // Only revoked visits without an ER number are listed: V4 is not revoked and V5 has an ER
        // number.
        QCOMPARE(columnOf(rs, QStringLiteral("Admission #")), (QStringList{"V1", "V2", "V3"}));   // newest first
        const QVariantList &r = rs.rows[0];
        QCOMPARE(r[0].toString(), QStringLiteral("H1"));
        // The name is "LAST, FIRST", two blanks, then the middle name.
        QCOMPARE(r[2].toString(), QStringLiteral("GARCIA, LUIS  PEREZ"));
        // Admission dates read "mm/dd/yyyy", two blanks, then a 12-hour time without a leading
        // zero.
        QCOMPARE(r[3].toString(), QStringLiteral("03/15/2024  2:05PM"));
        QCOMPARE(r[4].toString(), QStringLiteral("ACC1"));
        // billingdate is NULL for a visit without a bill.
        QVERIFY(r[5].isNull());
        // The expiration addVisit stored, 30 days after the admission.
        QCOMPARE(r[6].toDateTime(), QDateTime(QDate(2024, 4, 14), QTime(14, 5)));
        QCOMPARE(r[7].toString(), QStringLiteral("R"));
        QCOMPARE(r[8].toString(), QStringLiteral("F-1"));
        QCOMPARE(r[9].toString(), QStringLiteral("INTERNAL MEDICINE"));
        // U1, who registered every visit, in the stored case.
        QCOMPARE(r[10].toString(), QStringLiteral("Dela Cruz, Maria Lopez"));
        // V1 has full vital signs; V2 has none, so its flag is "0".
        QCOMPARE(r[11].toString(), QStringLiteral("1"));
        QCOMPARE(rs.rows[1][11].toString(), QStringLiteral("0"));
        QCOMPARE(rs.rows[1][3].toString(), QStringLiteral("03/14/2024  9:30AM"));

        // The text is a last-name prefix: "GARC" finds GARCIA and GARCES.
        QCOMPARE(columnOf(rows(proc, {"GARC", "", ""}), QStringLiteral("Admission #")), (QStringList{"V1", "V2"}));
        // The same box also matches the card number.
        QCOMPARE(columnOf(rows(proc, {"5551", "", ""}), QStringLiteral("Admission #")), QStringList{"V1"});   // card
        // The hospital number is matched without regard to case.
        QCOMPARE(columnOf(rows(proc, {"", "h2", ""}), QStringLiteral("Admission #")), QStringList{"V2"});
        QCOMPARE(columnOf(rows(proc, {"", "", "V3"}), QStringLiteral("Admission #")), QStringList{"V3"});
        // Filters combine, and GARCIA has no visit V2.
        QVERIFY(rows(proc, {"GARCIA", "", "V2"}).rows.isEmpty());
        QVERIFY(rows(proc, {"O'BRIEN", "", ""}).rows.isEmpty());   // an apostrophe is only a character
    }

    // A vital sign counts only when not blank, and a blood pressure of "/" alone counts as not
    // taken.
    void completeVitalSigns_data()
    {
        QTest::addColumn<QString>("bp");
        QTest::addColumn<QString>("temperature");
        QTest::addColumn<QString>("pulse");
        QTest::addColumn<QString>("resp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all taken") << "120/80" << "36.5" << "80" << "18" << "1";
        QTest::newRow("no pulse") << "120/80" << "36.5" << "" << "18" << "0";
        QTest::newRow("blank temperature") << "120/80" << "  " << "80" << "18" << "0";
        QTest::newRow("bare slash") << "/" << "36.5" << "80" << "18" << "0";
    }

    void completeVitalSigns()
    {
        QFETCH(QString, bp);
        QFETCH(QString, temperature);
        QFETCH(QString, pulse);
        QFETCH(QString, resp);
        QFETCH(QString, expected);
        db().exec(QStringLiteral("INSERT INTO tbNurseVitalSigns (Idnum, BP, Temperature, PulseRate, RespRate) "
                                 "VALUES ('V1', ?1, ?2, ?3, ?4)"),
                  {bp, temperature, pulse, resp});
        const ResultSet rs = db().query(QStringLiteral(
            "SELECT fn_withcompletevitalsigns('V1'), fn_withcompletevitalsigns('v1'), fn_withcompletevitalsigns('V9'), "
            "fn_withcompletevitalsigns(NULL)"));
        // The function returns the text "1" or "0", matching the visit id without regard to case;
        // an unknown or NULL id gives "0".
        QCOMPARE(rs.rows[0][0].toString(), expected);
        QCOMPARE(rs.rows[0][1].toString(), expected);
        QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("0"));
        QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("0"));
    }

    // Names read "LAST, FIRST MIDDLE", with no trailing blank when the middle name is NULL; an
    // unknown or empty id gives NULL.
    void doctorName()
    {
        const ResultSet rs = db().query(
            QStringLiteral("SELECT fn_getdrname('D1'), fn_getdrname('d2'), fn_getdrname('D9'), fn_getdrname('')"));
        QCOMPARE(rs.rows[0][0].toString(), QStringLiteral("REYES, ANA CRUZ"));
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("SANTOS, JOSE"));
        QVERIFY(rs.rows[0][2].isNull());
        QVERIFY(rs.rows[0][3].isNull());
    }

    // ---- Report preparation ---------------------------------------------------------------------

    void indexes_data()
    {
        // Each row gives the procedure, the IndexType it writes, the code searched, the name
        // written beside it, and the visits expected for March 1–10.
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("visits");
        QTest::newRow("physician, first doctor") << "Patient_Data..sp_AOPD_PhysicianIndex" << "P" << "D1"
                                                 << "REYES, ANA CRUZ" << QStringList{"V1", "V2"};
        // V3's doctor D2 is only in DoctorID5 and is found there, with the code given in lower
        // case.
        QTest::newRow("physician, fifth doctor") << "Patient_Data..sp_AOPD_PhysicianIndex" << "P" << "d2"
                                                 << "SANTOS, JOSE" << QStringList{"V3"};
        // V2 has PED as its first service and V3 as its fourth; both count.
        QTest::newRow("service, any of five") << "Patient_Data..sp_AOPD_ServiceIndex" << "S" << "PED"
                                              << "PEDIATRICS" << QStringList{"V2", "V3"};
        // J18.9 is V1's first diagnosis and V3's third.
        QTest::newRow("disease") << "Patient_Data..sp_AOPD_DiseaseIndex" << "D" << "J18.9" << "PNEUMONIA"
                                 << QStringList{"V1", "V3"};
    }

    void indexes()
    {
        QFETCH(QString, procedure);
        QFETCH(QString, type);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, visits);
        // H1 has a full address to be joined.
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QStringLiteral("P"),
                   {"M", "H1", "F1", QVariant(), QVariant(), "12 RIZAL ST", "SAN ROQUE", "CALAMBA", "LAGUNA"});
        addPatient(QStringLiteral("H2"), QStringLiteral("LIM"), QStringLiteral("ROSA"), QString(), {"F"});
        addVisit(QStringLiteral("V1"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
        // V2 is admitted at 23:59:59 on March 10, the period's last second.
        addVisit(QStringLiteral("V2"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 10), QTime(23, 59, 59)),
                 QString(), QVariant(), QStringLiteral("PED"));
        addVisit(QStringLiteral("V3"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)), QString(),
                 QVariant(), QStringLiteral("MED"), QStringLiteral("D3"));
        db().exec(QStringLiteral("UPDATE tbOutPatient SET ServiceID4 = 'PED', DoctorID5 = 'D2' "
                                 "WHERE IDNum = 'V3'"));
        // Outside the period, and revoked: never listed.
        addVisit(QStringLiteral("V4"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 11), QTime(0, 0)));
        // V5 is inside the period but revoked.
        addVisit(QStringLiteral("V5"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 2), QTime(8, 0)),
                 QStringLiteral("R"));
        db().exec(QStringLiteral("INSERT INTO tbCoICD (ICDCode, Description) VALUES ('J18.9', 'PNEUMONIA')"));
        // V4 and V5 also carry J18.9 and, below, doctor D1 and service PED. They match the D1, PED
        // and J18.9 codes, so only period and status keep them out.
        db().exec(QStringLiteral("INSERT INTO tbOutPatientHistory (IdNum, AdmDiagnosis, DiagnosisID1, "
                                 "DiagnosisID3) VALUES ('V1', 'COUGH AND FEVER', 'J18.9', NULL), "
                                 "('V3', 'PNEUMONIA, RIGHT', 'I10', 'J18.9'), ('V4', 'X', 'J18.9', NULL), "
                                 "('V5', 'X', 'J18.9', NULL)"));
        db().exec(QStringLiteral("UPDATE tbOutPatient SET DoctorID1 = 'D1', ServiceID1 = 'PED' "
                                 "WHERE IDNum IN ('V4', 'V5')"));

        // Another workstation's rows stay.
        db().setHostName(QStringLiteral("WS2"));
        // A full run under WS2, which the WS1 runs must leave in place.
        call(procedure, {"03/01/2024", "03/10/2024", code});
        db().setHostName(QStringLiteral("WS1"));
        call(procedure, {"01/01/2024", "01/31/2024", code});   // replaced by the next run
        // Same code and period again, so the WS1 rows are those of this run alone.
        call(procedure, {"03/01/2024", "03/10/2024", code});

        const ResultSet rs = db().query(
            QStringLiteral("SELECT IDNum, IndexCode, IndexName, DateFrom, DateTo, PatientName, ServiceID, Service, "
                           "DoctorID, DoctorName, Diagnosis, Address FROM tbOPDIndex "
                           "WHERE HostName = 'WS1' AND IndexType = ?1 ORDER BY AdmDate"),
            {type});
        QStringList ids = columnOf(rs, QStringLiteral("IDNum"));
        ids.sort();
        // Sorted because the order within an index is not checked.
        QCOMPARE(ids, visits);
        for (const QVariantList &r : rs.rows) {
            QCOMPARE(r[1].toString(), code);
            QCOMPARE(r[2].toString(), name);
            // DateFrom and DateTo hold the requested days at midnight, while a visit at 23:59:59
            // on the 10th still falls in the period.
            QCOMPARE(r[3].toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
            QCOMPARE(r[4].toDateTime(), QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
        }
        const int v1 = int(columnOf(rs, QStringLiteral("IDNum")).indexOf(QStringLiteral("V1")));
        // V1 appears only in the physician and disease indexes.
        if (v1 >= 0) {
            QCOMPARE(rs.rows[v1][5].toString(), QStringLiteral("GARCIA, LUIS P"));
            QCOMPARE(rs.rows[v1][10].toString(), QStringLiteral("COUGH AND FEVER"));
            // The address joins house and street, barangay, town and province with ", ".
            QCOMPARE(rs.rows[v1][11].toString(), QStringLiteral("12 RIZAL ST, SAN ROQUE, CALAMBA, LAGUNA"));
            // Service and doctor come from V1's first service and doctor, MED and D1.
            QCOMPARE(rs.rows[v1][7].toString(), QStringLiteral("INTERNAL MEDICINE"));
            QCOMPARE(rs.rows[v1][9].toString(), QStringLiteral("REYES, ANA CRUZ"));
        }
        // The WS2 rows are still there.
        QVERIFY(db().query(QStringLiteral("SELECT count(*) FROM tbOPDIndex WHERE HostName = 'WS2' "
                                          "AND IndexType = ?1"),
                           {type})
                    .rows[0][0]
                    .toInt()
                > 0);
    }

    void reportPeriodsAreChecked_data()
    {
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("message");
        // Each row gives a procedure, arguments it must refuse, and a fragment of the error.
        QTest::newRow("start after end") << "Patient_Data..sp_AOPD_ReportOfActivities"
                                         << QVariantList{"03/10/2024", "03/01/2024"} << "after the end date";
        QTest::newRow("no start") << "Patient_Data..sp_AOPD_PhysicianIndex" << QVariantList{"", "03/01/2024", "D1"}
                                  << "start date is required";
        // The month comes first, so "31/03/2024" has month 31 and is not a date.
        QTest::newRow("not a date") << "Patient_Data..sp_AOPD_ServiceIndex"
                                    << QVariantList{"03/01/2024", "31/03/2024", "MED"} << "not a valid date";
        // A blank code counts as no code.
        QTest::newRow("no code") << "Patient_Data..sp_AOPD_DiseaseIndex" << QVariantList{"03/01/2024", "03/31/2024", " "}
                                 << "ICD code is required";
        QTest::newRow("no census date") << "PATIENT_DATA..sp_Adm_CensusByStation" << QVariantList{"", "OPD"}
                                        << "census date is required";
        QTest::newRow("no discharge date") << "STATION..Nurse_dischargeList" << QVariantList{"OPD", "13/45/2024"}
                                           << "not a valid date";
        QTest::newRow("no admission number") << "BILLING..sp_OPD_ComputeHospitalBill" << QVariantList{""}
                                             << "admission number is required";
    }

    void reportPeriodsAreChecked()
    {
        QFETCH(QString, procedure);
        QFETCH(QVariantList, args);
        QFETCH(QString, message);
        const QString error = failure(procedure, args);
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void reportOfActivities()
    {
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QString());
        addPatient(QStringLiteral("H2"), QStringLiteral("LIM"), QStringLiteral("ROSA"), QString());
        // V0 falls in February, before the period, and makes H1 a returning patient.
        addVisit(QStringLiteral("V0"), QStringLiteral("H1"), QDateTime(QDate(2024, 2, 1), QTime(8, 0)));   // earlier
        addVisit(QStringLiteral("V1"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 1), QTime(8, 0)), QString(),
                 QDateTime(QDate(2024, 3, 1), QTime(11, 0)));
        addVisit(QStringLiteral("V2"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 2), QTime(8, 0)), QString(),
                 QVariant(), QStringLiteral("PED"));
        addVisit(QStringLiteral("V3"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 3), QTime(8, 0)),
                 QStringLiteral("R"));
        addVisit(QStringLiteral("V4"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 4), QTime(8, 0)), QString(),
                 QVariant(), QStringLiteral("MED"), QStringLiteral("D1"), QStringLiteral("ER9"));
        db().exec(QStringLiteral("INSERT INTO tbCoRevenueCode (RevenueID, ItemName) VALUES "
                                 "('LB', 'LABORATORY'), ('XR', 'X-RAY')"));
        db().exec(QStringLiteral("INSERT INTO tbBillOPDailyOut (IDNum, RevenueID, ItemID, Amount, DRCR, TransDate) "
                                 "VALUES ('V1', 'LB', 'CBC', 250, 'D', '2024-03-01 09:00:00.000'), "
                                 "('V2', 'LB', 'FBS', 150, 'D', '2024-03-02 09:00:00.000'), "
                                 "('V2', 'LB', 'FBS', -150, 'C', '2024-03-02 10:00:00.000'), "
                                 "('V1', 'XR', 'CHEST', 400, 'D', '2024-03-01 09:00:00.000'), "
                                 "('V0', 'XR', 'CHEST', 400, 'D', '2024-02-01 09:00:00.000')"));
        db().exec(QStringLiteral("INSERT INTO tbNurseLogBook (idnum, ItemID, RevenueID, Requestdate) VALUES "
                                 "('V1', 'CBC', 'LB', '2024-03-01 08:30:00.000'), ('V2', 'FBS', 'LB', "
                                 "'2024-03-02 08:30:00.000')"));

        // Arguments are the period's first and last day.
        call(QStringLiteral("Patient_Data..sp_AOPD_ReportOfActivities"), {"03/01/2024", "03/31/2024"});
        // A second run over the same period replaces the first.
        call(QStringLiteral("Patient_Data..sp_AOPD_ReportOfActivities"), {"03/01/2024", "03/31/2024"});   // rerun
        const ResultSet rs = db().query(QStringLiteral("SELECT Section, Activity, Count, Amount FROM tbOPDActivities "
                                                       "WHERE HostName = 'WS1' ORDER BY SortOrder"));
        QHash<QString, QPair<int, double>> got;
        for (const QVariantList &r : rs.rows)
            got.insert(r[0].toString() + QLatin1Char('/') + r[1].toString(), {r[2].toInt(), r[3].toDouble()});
        QCOMPARE(got.size(), rs.rows.size());   // a rerun does not add rows twice
        // Of the four March visits the counts are 2 out-patient consultations and 1 emergency
        // consultation (V4 is the only one with an ER number); V3 is counted below as revoked.
        QCOMPARE(got.value("Registrations/Out-patient consultations").first, 2);
        QCOMPARE(got.value("Registrations/Emergency room consultations").first, 1);
        // H2's first visit is in March, while H1 had one in February.
        QCOMPARE(got.value("Registrations/New patients").first, 1);   // H2
        QCOMPARE(got.value("Registrations/Returning patients").first, 1);   // H1
        // Only V1 has a discharge date, and only V3 is revoked.
        QCOMPARE(got.value("Registrations/Discharged").first, 1);
        QCOMPARE(got.value("Registrations/Revoked registrations").first, 1);
        QCOMPARE(got.value("Consultations by service/INTERNAL MEDICINE").first, 2);
        // PED counts V2 alone.
        QCOMPARE(got.value("Consultations by service/PEDIATRICS").first, 1);
        // Both log-book requests fall in March and are laboratory items.
        QCOMPARE(got.value("Requests by department/LABORATORY").first, 2);
        // Laboratory charges net to 250 + 150 − 150 = 250. X-ray counts only V1's 400, since V0's
        // charge is in February.
        QCOMPARE(got.value("Charges by department/LABORATORY").second, 250.0);
        QCOMPARE(got.value("Charges by department/X-RAY").second, 400.0);
    }

    void censusAndDischarges()
    {
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QString());
        addPatient(QStringLiteral("H2"), QStringLiteral("LIM"), QStringLiteral("ROSA"), QString());
        // V1 is an ordinary visit of the day. V2 was admitted the day before and discharged on the
        // 15th at 10:00; V3 is revoked and V4 is an ER visit.
        addVisit(QStringLiteral("V1"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 15), QTime(8, 0)));
        addVisit(QStringLiteral("V2"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 14), QTime(8, 0)), QStringLiteral("D"),
                 QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        addVisit(QStringLiteral("V3"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 15), QTime(9, 0)), QStringLiteral("R"));
        addVisit(QStringLiteral("V4"), QStringLiteral("H2"), QDateTime(QDate(2024, 3, 15), QTime(9, 0)), QString(),
                 QVariant(), QStringLiteral("MED"), QStringLiteral("D1"), QStringLiteral("ER1"));

        // Arguments are the census date, here in yyyy/mm/dd form, and the station.
        call(QStringLiteral("PATIENT_DATA..sp_Adm_CensusByStation"), {"2024/03/15", "OPD"});
        ResultSet rs = db().query(QStringLiteral("SELECT IDNum, PatientName, Status, Service, DoctorName, StationID, ReportDate "
                                                 "FROM tbCensusByStation WHERE HostName = 'WS1'"));
        // Only V1 is in the census: V2 (discharged at 10:00), V3 (revoked) and V4 (ER) are not.
        QCOMPARE(columnOf(rs, QStringLiteral("IDNum")), QStringList{"V1"});
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("GARCIA, LUIS"));
        QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("ACTIVE"));
        QCOMPARE(rs.rows[0][3].toString(), QStringLiteral("INTERNAL MEDICINE"));
        QCOMPARE(rs.rows[0][4].toString(), QStringLiteral("REYES, ANA CRUZ"));
        QCOMPARE(rs.rows[0][5].toString(), QStringLiteral("OPD"));
        // ReportDate is the census day at midnight.
        QCOMPARE(rs.rows[0][6].toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(0, 0)));

        // Arguments are the station, then the discharge date.
        call(QStringLiteral("STATION..Nurse_dischargeList"), {"OPD", "03/15/2024"});
        rs = db().query(QStringLiteral("SELECT IDNum, Status, Category, DcrDate FROM tbNurseDischargeList "
                                       "WHERE HostName = 'WS1'"));
        // V2, discharged that day, is the only entry.
        QCOMPARE(columnOf(rs, QStringLiteral("IDNum")), QStringList{"V2"});
        QCOMPARE(rs.rows[0][1].toString(), QStringLiteral("DISCHARGED"));
        QCOMPARE(rs.rows[0][2].toString(), QStringLiteral("D"));
        QCOMPARE(rs.rows[0][3].toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(10, 0)));

        // For a day with no discharges the run leaves no WS1 rows, so the host's earlier rows are
        // removed.
        call(QStringLiteral("STATION..Nurse_dischargeList"), {"OPD", "03/16/2024"});
        QCOMPARE(db().query(QStringLiteral("SELECT count(*) FROM tbNurseDischargeList WHERE HostName = 'WS1'"))
                     .rows[0][0]
                     .toInt(),
                 0);
    }

    void searchServices()
    {
        // Called with no arguments, it lists every service, SUR included.
        const ResultSet rs = rows(QStringLiteral("PATIENT_DATA..sp_AOPD_Search_Services"));
        QCOMPARE(rs.columns.value(0), QStringLiteral("Service"));
        // Each entry reads "ID - NAME", ordered by id.
        QCOMPARE(columnOf(rs, QStringLiteral("Service")),
                 (QStringList{"MED - INTERNAL MEDICINE", "PED - PEDIATRICS", "SUR - SURGERY"}));
    }

    void statementOfAccount()
    {
        db().exec(QStringLiteral("INSERT INTO tbCoCompany (AccountNum, Company, RateClass) "
                                 "VALUES ('HMO1', 'HEALTH PLAN', 'H')"));
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QStringLiteral("P"),
                   {"M", "HMO1", "F1", QVariant(), QVariant(), "12 RIZAL ST", "SAN ROQUE", "CALAMBA", "LAGUNA"});
        addVisit(QStringLiteral("V1"), QStringLiteral("H1"), QDateTime(QDate(2024, 3, 15), QTime(14, 5)), QString(),
                 QDateTime(QDate(2024, 3, 15), QTime(16, 30)));

        // Arguments are the hospital number and the admission number.
        ResultSet rs = rows(QStringLiteral("HEMODIALYSIS..sp_Hemo_PatientInfoForSOA"), {"H1", "V1"});
        QCOMPARE(rs.columns, (QStringList{"AccountNum", "PatientName", "Address1", "Address2", "Company", "HospNum",
                                          "AdmDate", "DcrDate", "RoomID", "RoomRate", "AdmTime", "DcrTime"}));
        QCOMPARE(rs.rows.size(), 1);
        const QVariantList &r = rs.rows[0];
        QCOMPARE(r[0].toString(), QStringLiteral("HMO1"));
        QCOMPARE(r[1].toString(), QStringLiteral("GARCIA, LUIS P"));
        QCOMPARE(r[2].toString(), QStringLiteral("12 RIZAL ST SAN ROQUE"));
        QCOMPARE(r[3].toString(), QStringLiteral("CALAMBA, LAGUNA"));
        // The company name comes through the patient's account.
        QCOMPARE(r[4].toString(), QStringLiteral("HEALTH PLAN"));
        QCOMPARE(r[6].toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(14, 5)));
        QCOMPARE(r[7].toDateTime(), QDateTime(QDate(2024, 3, 15), QTime(16, 30)));
        // The room reads "ER/OPD" for this out-patient visit.
        QCOMPARE(r[8].toString(), QStringLiteral("ER/OPD"));
        // Times are 12-hour with a leading zero: 14:05 becomes "02:05 PM".
        QCOMPARE(r[10].toString(), QStringLiteral("02:05 PM"));
        QCOMPARE(r[11].toString(), QStringLiteral("04:30 PM"));
        // A visit given with another patient's number is not returned.
        QVERIFY(rows(QStringLiteral("HEMODIALYSIS..sp_Hemo_PatientInfoForSOA"), {"H2", "V1"}).rows.isEmpty());
    }

    void hospitalBill_data()
    {
        QTest::addColumn<QString>("lines");   // billing lines (IDNum, ItemID, Amount, DRCR, RefNum)
        QTest::addColumn<QString>("stock");   // stock-card lines (IDNum, ItemID, Amount, RefNum)
        QTest::addColumn<QString>("bill");
        // With no lines the bill reads "0.00".
        QTest::newRow("no charges") << "" << "" << "0.00";
        // 250 + 100.50 = 350.50.
        QTest::newRow("charges") << "('V1', 'LB', 250, 'D', 'C1V'), ('V1', 'XR', 100.5, 'D', 'C1V')" << "" << "350.50";
        // The −250 credit cancels the charge.
        QTest::newRow("cancelled") << "('V1', 'LB', 250, 'D', 'C1V'), ('V1', 'LB', -250, 'C', 'C1V')" << "" << "0.00";
        // A credit line of 25 without an item takes the charge to 225.00.
        QTest::newRow("discount credit") << "('V1', 'LB', 250, 'D', 'C1V'), ('V1', '', 25, 'C', 'C1V')" << "" << "225.00";
        // Charges on V2 do not count towards V1.
        QTest::newRow("other visit") << "('V2', 'LB', 250, 'D', 'C1V')" << "" << "0.00";
        // Stock-card lines add to the bill: 100 + 45.25 − 10 = 135.25.
        QTest::newRow("medicines") << "('V1', 'MD', 100, 'D', 'C1V')" << "('V1', 'PCM', 45.25, 'C1V'), ('V1', 'PCM', -10, 'C2V')"
                                   << "135.25";
        // The same medicine billed and on the stock card with the same reference counts once: 100
        // + 45.25 = 145.25.
        QTest::newRow("medicine on the bill too") << "('V1', 'MD', 100, 'D', 'C1V'), ('V1', 'PCM', 45.25, 'D', 'C1V')"
                                                  << "('V1', 'PCM', 45.25, 'C1V')" << "145.25";
    }

    void hospitalBill()
    {
        QFETCH(QString, lines);
        QFETCH(QString, stock);
        QFETCH(QString, bill);
        // Only non-empty lists are inserted; an INSERT with no VALUES tuples is not valid SQL.
        if (!lines.isEmpty())
            db().exec(QStringLiteral("INSERT INTO tbBillOPDailyOut (IDNum, ItemID, Amount, DRCR, RefNum) VALUES ")
                      + lines);
        if (!stock.isEmpty())
            db().exec(QStringLiteral("INSERT INTO tbInvStockcard (IDNum, ItemID, Amount, RefNum) VALUES ") + stock);
        const ResultSet rs = rows(QStringLiteral("BILLING..sp_OPD_ComputeHospitalBill"), {"V1"});
        QCOMPARE(rs.columns, QStringList{"HospitalBill"});
        // The bill is text with two decimals.
        QCOMPARE(rs.rows.value(0).value(0).toString(), bill);
    }

    // ---- Dispatch -------------------------------------------------------------------------------

    void everyProcedureIsRegistered()
    {
        // Every name is in lower case, the form the registry is searched by.
        const QStringList names = {
            "build_file..build_getholidaytoday", "patient_data..sp_aopd_checkcompanyaccount",
            "build_file..spbuild_canadditems", "build_file..spbuild_getitemrate",
            "patient_data..sp_aopd_getusermenu", "patient_data..sp_aopd_saveuserrights",
            "patient_data..sp_adm_searchuserupdates", "build_file..global_searchaddress",
            "build_file..global_searchservice", "patient_data..sp_aopd_search_revokedoutpatients",
            "patient_data..sp_aopd_reportofactivities", "patient_data..sp_aopd_physicianindex",
            "patient_data..sp_aopd_serviceindex", "patient_data..sp_aopd_diseaseindex",
            "patient_data..sp_adm_censusbystation", "station..nurse_dischargelist",
            "patient_data..sp_aopd_search_services", "hemodialysis..sp_hemo_patientinfoforsoa",
            "billing..sp_opd_computehospitalbill"};
        for (const QString &name : names)
            QVERIFY2(server::ProcedureRegistry::instance().find(name), qPrintable(name));
    }

    void unknownProcedureIsNamed()
    {
        try {
            // Goes through the server's own dispatch rather than call(), so the server's error is
            // the one checked.
            db().execute(QStringLiteral("Patient_Data..sp_NoSuchThing ?"), {QStringLiteral("x")});
            QFAIL("the call did not fail");
        } catch (const ServerError &e) {
            // When execute is refused with that message, the test is skipped.
            if (e.message().contains(QLatin1String("translator is not built in")))
                QSKIP("The T-SQL translator is not in the build yet");
            // The error carries the unknown-procedure number and names the procedure.
            QCOMPARE(e.number(), server::errors::UnknownProcedure);
            QVERIFY2(e.message().contains(QLatin1String("sp_NoSuchThing"), Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    // Through the T-SQL text the station sends, literals and all.
    void stationCallText()
    {
        try {
            // Arguments are given as quoted and bare literals, with no "?" marks.
            db().execute(QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights 'U1','70',1"));
        } catch (const ServerError &e) {
            if (e.message().contains(QLatin1String("translator is not built in")))
                QSKIP("The T-SQL translator is not in the build yet");
            QFAIL(qPrintable(e.message()));
        }
        const ExecResult r = db().execute(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu 'U1', 'G', '4'"));
        QCOMPARE(r.sets.size(), 1);
        const ResultSet &rs = r.sets.first();
        QCOMPARE(columnOf(rs, QStringLiteral("Status"))[columnOf(rs, QStringLiteral("Code")).indexOf("70")],
                 QStringLiteral("1"));
        // There is no blank between the name and its first literal.
        const ExecResult revoked = db().execute(QStringLiteral("patient_data..sp_AOPD_Search_RevokedOutPatients'','',''"));
        QCOMPARE(revoked.sets.value(0).columns.value(0), QStringLiteral("Hospital #"));
    }

    // The functions as the station's own statements use them.
    void functionsInStationStatements()
    {
        // V1 has doctor D1 and no vital signs.
        addPatient(QStringLiteral("H1"), QStringLiteral("GARCIA"), QStringLiteral("LUIS"), QString());
        addVisit(QStringLiteral("V1"), QStringLiteral("H1"), kNow);
        ExecResult r;
        try {
            r = db().execute(QStringLiteral(
                "Select P.EmployeeID,  Upper(Patient_Data.dbo.fn_GetEmployeeName(P.EmployeeID)) as [Employee Name], "
                " Max (DepartmentID) From Password..tbPasswordMaster P  Left Outer Join Password..tbPasswordMain M "
                "on P.EmployeeID = M.EmployeeID Where Upper(M.LastName) like '' + '%' and (DepartmentID = '00' "
                "or DepartmentID = '18') GROUP BY p.EmployeeID"));
        } catch (const ServerError &e) {
            if (e.message().contains(QLatin1String("translator is not built in")))
                QSKIP("The T-SQL translator is not in the build yet");
            QFAIL(qPrintable(e.message()));
        }
        // The function is wrapped in Upper and called through its dbo-qualified name.
        QCOMPARE(columnOf(r.sets.value(0), QStringLiteral("Employee Name")), QStringList{"DELA CRUZ, MARIA LOPEZ"});

        r = db().execute(QStringLiteral("Select doctorID1,patient_data.dbo.fn_GetDrName(DoctorID1)as DrName,DrClinic "
                                        " From Patient_Data..tbOutpatient a Left Outer Join BUild_File..tbcoDoctor b "
                                        "on a.DoctorID1 = b.DoctorID Where IDnum =?"),
                         {QStringLiteral("V1")});
        QCOMPARE(columnOf(r.sets.value(0), QStringLiteral("DrName")), QStringList{"REYES, ANA CRUZ"});

        r = db().execute(QStringLiteral("SELECT top 500 tbOutPatient.IDNum AS [Admission #], "
                                        "Patient_Data.dbo.fn_WithCompleteVitalSigns(tbOutPatient.IDnum) as CompleteVitalSigns "
                                        "FROM PATIENT_DATA..tbOutPatient AS tbOutPatient With(NoLock) "
                                        "WHERE tbOutPatient.opdstatus <> 'R' order by admdate desc"));
        // V1 has no vital signs row, so its flag is "0".
        QCOMPARE(columnOf(r.sets.value(0), QStringLiteral("CompleteVitalSigns")), QStringList{"0"});
    }

    // A refused call leaves nothing behind.
    void refusedCallWritesNothing()
    {
        // The start date is after the end date, so the call is refused.
        QVERIFY(!failure(QStringLiteral("Patient_Data..sp_AOPD_PhysicianIndex"), {"03/01/2024", "02/01/2024", "D1"})
                     .isEmpty());
        // After the refused call, no table named tbOPDIndex exists in the database.
        QVERIFY(db().query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'tbOPDIndex'"))
                    .rows.isEmpty());
    }
};

// No QApplication is needed, because these tests use no widgets.
QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"
