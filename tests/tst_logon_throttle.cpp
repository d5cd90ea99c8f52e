// Log-on throttling on a fixed server clock: after three failures the next try waits (1, 2, 4 …
// seconds), the tenth failure within 15 minutes locks the id for 15 minutes (even the right
// password is refused), the state is shared by every station on the database, and the messages
// never tell an unknown id from a wrong password. The log-in dialog's component, the
// re-validation and the log-off window all count.

#include "support/TestDatabase.h"

#include "components/Logon.h"
#include "components/LogonThrottle.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "server/EmbeddedServer.h"
#include "users/UserAccounts.h"

#include <QApplication>
#include <QtTest>

using components::LogonAttempt;
using components::LogonPurpose;
using testsupport::TestDatabase;

namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30, 0));

LogonAttempt attempt(db::Connection &c, const QString &id, const QString &password,
                     LogonPurpose purpose = LogonPurpose::LogOn)
{
    return components::attemptLogon(c, id, password, TestDatabase::cipher(), purpose, purpose == LogonPurpose::LogOff);
}

int failuresOf(db::Connection &c, const QString &id)
{
    return int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbLogonFailure WHERE EmployeeID = ?"), {id})
                   .field(0)
                   .toInt());
}

} // namespace

class TestLogonThrottle : public QObject {
    Q_OBJECT

private slots:
    void delayGrows_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("two") << 2 << 0;
        QTest::newRow("three") << 3 << 1;
        QTest::newRow("four") << 4 << 2;
        QTest::newRow("six") << 6 << 8;
        QTest::newRow("nine") << 9 << 60;
        QTest::newRow("many") << 1000 << 60;
    }

    void delayGrows()
    {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        QCOMPARE(components::throttleDelaySeconds(failures), seconds);
    }

    // Three free failures, then each try waits out a growing delay; the tries refused for
    // waiting check nothing and record nothing.
    void triesWaitAfterThreeFailures()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(attempt(c, QStringLiteral("ADMIN"), QStringLiteral("wrong")).outcome, LogonAttempt::Refused);
        // At once: wait a second, even with the right password.
        LogonAttempt a = attempt(c, QStringLiteral("ADMIN"), QStringLiteral("admin"));
        QCOMPARE(a.outcome, LogonAttempt::Wait);
        QCOMPARE(a.waitSeconds, 1);
        QVERIFY(a.message().contains(QStringLiteral("Wait 1 second ")));
        QCOMPARE(failuresOf(c, QStringLiteral("ADMIN")), 3);
        // A second later the try is checked: wrong again, the next one waits 2 s.
        database.setClock(kNow.addSecs(1));
        QCOMPARE(attempt(c, QStringLiteral("ADMIN"), QStringLiteral("wrong")).outcome, LogonAttempt::Refused);
        database.setClock(kNow.addSecs(2));
        a = attempt(c, QStringLiteral("ADMIN"), QStringLiteral("admin"));
        QCOMPARE(a.outcome, LogonAttempt::Wait);
        QCOMPARE(a.waitSeconds, 1);
        database.setClock(kNow.addSecs(3));
        a = attempt(c, QStringLiteral("ADMIN"), QStringLiteral("admin"));
        QCOMPARE(a.outcome, LogonAttempt::Accepted);
        // A success clears the id's failures.
        QCOMPARE(failuresOf(c, QStringLiteral("ADMIN")), 0);
        QCOMPARE(attempt(c, QStringLiteral("ADMIN"), QStringLiteral("wrong")).outcome, LogonAttempt::Refused);
    }

    // The tenth failure within 15 minutes locks the id for 15 minutes: the right password is
    // refused until then, and accepted after.
    void tenthFailureLocksTheId()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QDateTime t = kNow;
        LogonAttempt a;
        for (int i = 1; i <= 10; ++i) {
            database.setClock(t);
            a = attempt(c, QStringLiteral("NURSE"), QStringLiteral("wrong"));
            QVERIFY2(a.outcome != LogonAttempt::Wait, qPrintable(QStringLiteral("failure %1 had to wait").arg(i)));
            t = t.addSecs(components::throttleDelaySeconds(i));
        }
        QCOMPARE(a.outcome, LogonAttempt::Locked);
        QVERIFY(a.lockedNow);
        QVERIFY(a.message().startsWith(components::logonmessages::Invalid));
        const QDateTime tenth = c.openRecordset(QStringLiteral("SELECT max(FailDate) FROM Patient_Data..tbLogonFailure")).field(0).toDateTime();
        QCOMPARE(a.lockedUntil, tenth.addSecs(15 * 60));

        database.setClock(tenth.addSecs(15 * 60 - 1));
        a = attempt(c, QStringLiteral("NURSE"), QStringLiteral("nurse"));
        QCOMPARE(a.outcome, LogonAttempt::Locked);
        QVERIFY(!a.lockedNow);
        QVERIFY(a.message().contains(QStringLiteral("locked")));
        QCOMPARE(failuresOf(c, QStringLiteral("NURSE")), 10);

        database.setClock(tenth.addSecs(15 * 60));
        QCOMPARE(attempt(c, QStringLiteral("NURSE"), QStringLiteral("nurse")).outcome, LogonAttempt::Accepted);
    }

    // Failures older than the window do not count.
    void oldFailuresAgeOut()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        for (int i = 0; i < 3; ++i)
            attempt(c, QStringLiteral("ADMIN"), QStringLiteral("wrong"));
        database.setClock(kNow.addSecs(15 * 60 + 1));
        QCOMPARE(attempt(c, QStringLiteral("ADMIN"), QStringLiteral("wrong")).outcome, LogonAttempt::Refused);
        // One failure in the window now: the next try need not wait.
        QCOMPARE(attempt(c, QStringLiteral("ADMIN"), QStringLiteral("admin")).outcome, LogonAttempt::Accepted);
    }

    // Failures a day old are removed with the next failure; the trail keeps them.
    void dayOldFailuresAreRemoved()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        attempt(c, QStringLiteral("GUESS1"), QStringLiteral("x"));
        attempt(c, QStringLiteral("GUESS2"), QStringLiteral("x"));
        database.setClock(kNow.addDays(1).addSecs(1));
        attempt(c, QStringLiteral("GUESS3"), QStringLiteral("x"));
        QCOMPARE(failuresOf(c, QStringLiteral("GUESS1")) + failuresOf(c, QStringLiteral("GUESS2")), 0);
        QCOMPARE(failuresOf(c, QStringLiteral("GUESS3")), 1);
        QCOMPARE(int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Log-on failed'"))
                         .field(0).toInt()), 3);
    }

    // An unknown id is throttled and locked exactly as a known one, with the same messages.
    void unknownIdLooksLikeWrongPassword()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QStringList known, unknown;
        QDateTime t = kNow;
        for (int i = 1; i <= 11; ++i) {
            database.setClock(t);
            known << attempt(c, QStringLiteral("ADMIN"), QStringLiteral("wrong")).message();
            unknown << attempt(c, QStringLiteral("NOBODY"), QStringLiteral("wrong")).message();
            t = t.addSecs(components::throttleDelaySeconds(i));
        }
        QCOMPARE(unknown, known);
        QCOMPARE(known.first(), components::logonmessages::Invalid);
    }

    // Another station on the same database sees the same failures: a second connection is refused
    // as the first, and failures made on both add up.
    void stationsShareTheThrottle()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        auto other = database.openConnection();
        attempt(database.connection(), QStringLiteral("ADMIN"), QStringLiteral("wrong"));
        attempt(*other, QStringLiteral("admin"), QStringLiteral("wrong"));
        attempt(database.connection(), QStringLiteral("Admin "), QStringLiteral("wrong"));
        QCOMPARE(attempt(*other, QStringLiteral("ADMIN"), QStringLiteral("admin")).outcome, LogonAttempt::Wait);
    }

    // The log-in, the re-validation and the log-off all count towards the same lock.
    void everyPasswordPromptCounts()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        components::StationLogon logon(database.logonOptions());
        QCOMPARE(logon.tryLogIn(QStringLiteral("NURSE"), QStringLiteral("wrong")), components::logonmessages::Invalid);
        QVERIFY(!logon.connected());
        QString validated;
        QCOMPARE(logon.tryValidate(QStringLiteral("NURSE"), QStringLiteral("wrong"), validated), components::logonmessages::Invalid);
        QVERIFY(!users::logOffAccepted(c, TestDatabase::cipher(), QStringLiteral("NURSE"), QStringLiteral("wrong")));
        QCOMPARE(failuresOf(c, QStringLiteral("NURSE")), 3);
        const QString waiting = logon.tryLogIn(QStringLiteral("NURSE"), QStringLiteral("nurse"));
        QVERIFY2(waiting.contains(QStringLiteral("Wait")), qPrintable(waiting));
        QVERIFY(!logon.connected());
        // The component's own connection reads the server clock it opened with: move it too.
        static_cast<db::EmbeddedBackend &>(logon.sqlconnection()->backend()).server().clock().setFixed(kNow.addSecs(1));
        QCOMPARE(logon.tryLogIn(QStringLiteral("NURSE"), QStringLiteral("nurse")), QString());
        QVERIFY(logon.connected());
    }

    // A server that cannot record the attempt refuses the log-on rather than letting it through
    // unrecorded.
    void unrecordableAttemptIsRefused()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        database.connection().execute(QStringLiteral("DELETE FROM Patient_Data..tbAuditChain"));
        components::StationLogon logon(database.logonOptions());
        const QString refused = logon.tryLogIn(QStringLiteral("ADMIN"), QStringLiteral("admin"));
        QVERIFY2(refused.contains(QStringLiteral("cannot be checked or recorded")), qPrintable(refused));
        QVERIFY(!logon.connected());
    }

    // Two thousand wrong passwords in a row: only the first three are checked.
    void aBurstOfGuessesChecksOnlyThree()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        int checked = 0;
        for (int i = 0; i < 2000; ++i)
            checked += attempt(c, QStringLiteral("ADMIN"), QStringLiteral("guess%1").arg(i)).outcome == LogonAttempt::Refused;
        QCOMPARE(checked, 3);
        QCOMPARE(failuresOf(c, QStringLiteral("ADMIN")), 3);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestLogonThrottle test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logon_throttle.moc"
