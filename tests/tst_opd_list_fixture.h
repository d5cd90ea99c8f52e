/*
 * Builds test data in a TestDatabase that starts empty with its clock at fixtureNow(). Each helper
 * sends one parameterized INSERT over the same connection. patient() and visit() fill columns the
 * tests do not vary with fixed values. grant() inserts a right and then reloads NURSE's settings
 * from the database. standard() inserts fixed keys, so it belongs on the fresh database of a new
 * Fixture.
 */
#pragma once

// A small out-patient fixture on a fresh embedded database, shared by the list and registration
// tests: services, addresses, users, patients and visits in every state the list tells apart,
// with the server clock fixed.

#include "db/Connection.h"
#include "server/EmbeddedServer.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"
#include "components/ComponentSet.h"
#include "core/Session.h"
#include "users/clsUserSetting.h"

#include <QDateTime>
#include <QList>
#include <QTest>

#include <memory>

namespace opdtest {

// The server clock of the fixture: 10 March 2026, 10:00.
inline QDateTime fixtureNow() { return QDateTime(QDate(2026, 3, 10), QTime(10, 0)); }

struct Fixture {
    // Created empty with its clock at fixtureNow(); setNow() can move that clock later in a test.
    testsupport::TestDatabase database{testsupport::TestDatabase::Empty, fixtureNow()};

    // QVERIFY2 returns from the constructor when the check fails, so the failure is recorded but
    // the object is still built.
    Fixture() { QVERIFY2(database.isValid(), qPrintable(database.error())); }

    db::Connection &c() { return database.connection(); }
    server::EmbeddedServer &server() { return database.server(); }
    void setNow(const QDateTime &moment) { database.setClock(moment); }

    void exec(const QString &sql, const db::Params &params = {}) { c().execute(sql, params); }

    // Sex is always 'M', FileNum is "F-" plus the hospital number, and AccountNum equals it. For
    // example, H001 gets F-H001 and account H001. Null zip, card and birth arguments are passed as
    // they are.
    void patient(const QString &hospNum, const QString &last, const QString &first, const QString &middle,
                 const QVariant &zip = QVariant(), const QVariant &card = QVariant(), const QVariant &birth = QVariant())
    {
        exec(QStringLiteral("INSERT INTO Patient_Data..tbMaster (HospNum, LastName, FirstName, MiddleName, ZipCode, CardNumber, FileNum, AccountNum, BirthDate, Sex) "
                            "VALUES (?,?,?,?,?,?,?,?,?,'M')"),
             {hospNum, last, first, middle, zip, card, QStringLiteral("F-") + hospNum, hospNum, birth});
    }

    // Aggregate filled by brace lists in member order. For example, {V002, H002, time, {}, {}, {},
    // S2} leaves dcrDate, status and erNum null or empty and sets service1 to S2. Left out,
    // service1 stays S1.
    struct Visit {
        QString idNum, hospNum;
        QDateTime admDate;
        QVariant dcrDate = QVariant();
        QString status = QString();
        QVariant erNum = QVariant();
        QVariant service1 = QStringLiteral("S1"), service2 = QVariant(), service3 = QVariant();
        QVariant billing = QVariant();
        QVariant lateCharges = QVariant();
        QVariant account = QVariant();
        QVariant patientType = QVariant();
    };
    void visit(const Visit &v)
    {
        // UserID is always NURSE. A null account falls back to the visit's hospital number, which
        // matches the AccountNum that patient() writes.
        exec(QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, DcrDate, OPDStatus, ERNum, ServiceID1, ServiceID2, ServiceID3, "
                            "BillingDate, LateCharges, AccountNum, PatientTypeCombo, UserID) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,'NURSE')"),
             {v.idNum, v.hospNum, v.admDate, v.dcrDate, v.status, v.erNum, v.service1, v.service2, v.service3, v.billing, v.lateCharges,
              v.account.isNull() ? QVariant(v.hospNum) : v.account, v.patientType});
    }
    void vitalSigns(const QString &idNum)
    {
        // Every call stores the same readings, so only the presence of a row differs between
        // visits.
        exec(QStringLiteral("INSERT INTO Station..tbNurseVitalSigns (IdNum, BP, Temperature, PulseRate, RespRate) VALUES (?, '120/80', '36.5', '80', '18')"),
             {idNum});
    }

    // Gives user NURSE the right named by a user-settings property and loads NURSE's settings.
    void grant(users::clsUserSetting &settings, const QString &property)
    {
        // Tries menu ids 1 to 399 and stops at the first one whose property name matches. A
        // property with no id in that range fails the test.
        QString menuId;
        for (int id = 1; id < 400 && menuId.isEmpty(); ++id)
            if (users::clsUserSetting::propertyOf(QString::number(id)) == property)
                menuId = QString::number(id);
        QVERIFY2(!menuId.isEmpty(), qPrintable(property));
        exec(QStringLiteral("INSERT INTO Patient_Data..tbOPDUserSetting (EmployeeID, menuid, Status) VALUES ('NURSE', ?, 'True')"), {menuId});
        // Settings are loaded after the insert, so the new right is part of what NURSE gets.
        settings.Load_UserSetting(c(), core::session(), components::installed(), QStringLiteral("NURSE"));
    }

    // The standard data set of the list tests.
    void standard()
    {
        exec(QStringLiteral("INSERT INTO Patient_Data..tbHospitalInfo (HospitalID, Company, Address1) VALUES ('H1', 'FIXTURE HOSPITAL', 'MAIN STREET')"));
        exec(QStringLiteral("INSERT INTO Build_File..tbCoService (ServiceID, Service, Status) VALUES ('S1','MEDICINE','A'),('S2','PEDIATRICS','A'),('S3','SURGERY','A')"));
        exec(QStringLiteral("INSERT INTO Build_File..tbCoAddress (Address, Province, ZipCode) VALUES ('MANILA','METRO MANILA','1000'),('QUEZON CITY','METRO MANILA','1100')"));
        exec(QStringLiteral("INSERT INTO Build_File..tbCoDoctor (DoctorID, LastName, FirstName, Status) VALUES ('D1','REYES','JOSE','A')"));
        // NURSE is the only user and has department 18; every visit row names NURSE.
        exec(QStringLiteral("INSERT INTO Password..tbPasswordMaster (EmployeeID, LastName, FirstName, MiddleName, DepartmentID) VALUES ('NURSE','CRUZ','ANA','B','18')"));
        patient(QStringLiteral("H001"), QStringLiteral("SANTOS"), QStringLiteral("MARIA"), QStringLiteral("LOPEZ"), QStringLiteral("1000"));
        patient(QStringLiteral("H002"), QStringLiteral("SANCHEZ"), QStringLiteral("PEDRO"), QString(), QStringLiteral("1100"), QStringLiteral("12345"));
        // H003 has a null zip, while H004 below has an empty one, so the two cases stay apart.
        patient(QStringLiteral("H003"), QStringLiteral("DELA SANTOS"), QStringLiteral("JUAN"), QString(), QVariant());
        // The last names of H004 and H005 contain an apostrophe and a percent sign.
        patient(QStringLiteral("H004"), QStringLiteral("O'BRIEN"), QStringLiteral("KATE"), QString(), QStringLiteral(""));
        patient(QStringLiteral("H005"), QStringLiteral("100% CRUZ"), QStringLiteral("LIZA"), QString(), QStringLiteral("1100"));
        patient(QStringLiteral("H006"), QStringLiteral("GARCIA"), QStringLiteral("ROSA"), QString(), QStringLiteral("1100"));
        const QDateTime today = fixtureNow();
        visit({QStringLiteral("V001"), QStringLiteral("H001"), today.addSecs(-3600)});                         // 09:00 today
        // Service S2 is the seventh brace value, so it lands in service1.
        visit({QStringLiteral("V002"), QStringLiteral("H002"), today.addSecs(-1800), {}, {}, {}, QStringLiteral("S2")});
        Visit v3{QStringLiteral("V003"), QStringLiteral("H003"), today.addDays(-3)};
        v3.service3 = QStringLiteral("S3");
        visit(v3);                                                                                            // S3 only as the third service
        visit({QStringLiteral("V004"), QStringLiteral("H004"), today.addSecs(-600)});
        visit({QStringLiteral("V005"), QStringLiteral("H005"), today.addSecs(-300)});
        // Admitted half a second before midnight on the 9th and discharged at 08:00 on the 10th,
        // the fixture day.
        Visit dis{QStringLiteral("V006"), QStringLiteral("H006"), QDateTime(QDate(2026, 3, 9), QTime(23, 59, 59, 500))};
        dis.dcrDate = QDateTime(QDate(2026, 3, 10), QTime(8, 0));
        visit(dis);                                                                                           // discharged, registered on the 9th
        // A second, older visit of H001, discharged the same day.
        Visit dis2{QStringLiteral("V007"), QStringLiteral("H001"), QDateTime(QDate(2026, 3, 8), QTime(8, 0))};
        dis2.dcrDate = QDateTime(QDate(2026, 3, 8), QTime(12, 0));
        visit(dis2);                                                                                          // discharged, the 8th
        // 08:00 today with status R; every other visit leaves the status empty.
        Visit rev{QStringLiteral("V008"), QStringLiteral("H002"), today.addSecs(-7200)};
        rev.status = QStringLiteral("R");
        visit(rev);                                                                                           // revoked
        // 09:59 today, the latest admission, and the only visit with an emergency room number.
        Visit er{QStringLiteral("V009"), QStringLiteral("H006"), today.addSecs(-60)};
        er.erNum = QStringLiteral("ER-1");
        visit(er);                                                                                            // emergency room
        // Only V001 gets a vital-signs row.
        vitalSigns(QStringLiteral("V001"));
    }
};

} // namespace opdtest
