/*
 * Decides and records each log-on or re-validation attempt for an employee id. attemptLogon runs
 * inside one transaction: it reads the server's clock, refuses a locked id, or one still inside
 * its back-off delay, without checking the password, and otherwise checks it through checkLogon.
 * It then either clears the id's failures or records one more, writing an audit entry either way.
 * throttleDelaySeconds gives the back-off from the failure count, and LogonAttempt::message turns
 * the outcome into the text the dialogs show.
 */
#include "components/LogonThrottle.h"

#include "components/Logon.h"
#include "core/Audit.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <QLocale>

#include <stdexcept>

namespace components {

namespace {

const QString PasswordTable = QStringLiteral("Password..tbPasswordMain");

// Maps the purpose and the result to the action name written to the audit trail.
QString actionOf(LogonPurpose purpose, bool accepted)
{
    switch (purpose) {
    case LogonPurpose::LogOn: return accepted ? QStringLiteral("Log-on") : QStringLiteral("Log-on failed");
    case LogonPurpose::Validate:
        return accepted ? QStringLiteral("User validated") : QStringLiteral("User validation failed");
    case LogonPurpose::LogOff: return accepted ? QStringLiteral("Log-off") : QStringLiteral("Log-off failed");
    }
    return {};
}

} // namespace

int throttleDelaySeconds(int failures, const ThrottleRules &rules)
{
    if (failures < rules.freeFailures)
        return 0;
    // Example: with freeFailures 3, four failures give step 1 and a delay of two seconds, and six
    // give eight seconds, always capped at maxDelaySeconds.
    const int step = failures - rules.freeFailures;
    // From step 30 on, the cap is returned directly, which keeps the shift small.
    if (step >= 30)
        return rules.maxDelaySeconds;
    return std::min<qint64>(qint64(1) << step, rules.maxDelaySeconds);
}

QString LogonAttempt::message() const
{
    switch (outcome) {
    case Accepted: return {};
    case Refused: return logonmessages::Invalid;
    case Wait:
        return QStringLiteral("Too many failed attempts for this employee ID. Wait %1 second%2 and try again.")
            .arg(waitSeconds)
            .arg(waitSeconds == 1 ? QString() : QStringLiteral("s"));
    case Locked: {
        const QString locked = QStringLiteral("This employee ID is locked after too many failed attempts. Try again after %1.")
                                   .arg(QLocale::c().toString(lockedUntil, QStringLiteral("hh:mm:ss AP")));
        // When this very attempt caused the lock, the refusal text comes first, so the user also
        // learns the password was wrong.
        return lockedNow ? logonmessages::Invalid + QStringLiteral("\n\n") + locked : locked;
    }
    }
    return logonmessages::Invalid;
}

LogonAttempt attemptLogon(db::Connection &connection, const QString &employeeId, const QString &password,
                          const CipherSettings &cipher, LogonPurpose purpose, bool exactId, const ThrottleRules &rules)
{
    if (!cipher.isValid())
        throw std::invalid_argument("The password cipher's key and seed are not configured.");
    LogonAttempt attempt;
    // Blanks guess nothing: refused without a record.
    if (employeeId.trimmed().isEmpty() || password.trimmed().isEmpty())
        return attempt;
    // The id is upper-cased and cut to 50 characters, so failure rows and lookups for one id share
    // a key whatever case is typed.
    const QString id = employeeId.trimmed().toUpper().left(50);

    db::Transaction transaction(connection);
    // The server's clock, not the workstation's, dates every failure, so stations with different
    // clocks count alike.
    const QDateTime now = connection.openRecordset(QStringLiteral("SELECT GETDATE()")).field(0).toDateTime();
    // The id's last failure, and the failures within the window that ends with it: when they
    // reach the lock count the id stays locked until lockMinutes after that failure (tries made
    // while locked are not recorded, so it is the failure that locked it).
    const QDateTime last = connection.openRecordset(
        QStringLiteral("SELECT max(FailDate) FROM Patient_Data..tbLogonFailure WHERE EmployeeID = ?"), {id}).field(0).toDateTime();
    if (last.isValid() && now < last.addSecs(60 * rules.lockMinutes)) {
        const int burst = int(connection.openRecordset(
            QStringLiteral("SELECT count(*) FROM Patient_Data..tbLogonFailure WHERE EmployeeID = ? AND FailDate > ? AND FailDate <= ?"),
            {id, last.addSecs(-60 * rules.windowMinutes), last}).field(0).toInt());
        if (burst >= rules.lockFailures) {
            attempt.outcome = LogonAttempt::Locked;
            attempt.lockedUntil = last.addSecs(60 * rules.lockMinutes);
            return attempt;
        }
    }
    const int count = int(connection.openRecordset(
        QStringLiteral("SELECT count(*) FROM Patient_Data..tbLogonFailure WHERE EmployeeID = ? AND FailDate > ?"),
        {id, now.addSecs(-60 * rules.windowMinutes)}).field(0).toInt());
    // The delay runs from the last failure: a delay of 4 seconds with 2,500 ms elapsed gives (4000
    // - 2500 + 999) / 1000 = 2 seconds of wait, rounded up.
    if (const int delay = throttleDelaySeconds(count, rules); delay > 0 && last.isValid()) {
        const qint64 waited = last.msecsTo(now);
        if (waited < qint64(delay) * 1000) {
            attempt.outcome = LogonAttempt::Wait;
            attempt.waitSeconds = int((qint64(delay) * 1000 - waited + 999) / 1000);
            return attempt;
        }
    }

    QString storedId;
    // checkLogon is given the id as typed and trims it itself.
    const LogonResult checked = checkLogon(connection, employeeId, password, cipher, &storedId);
    attempt.unknownId = checked == LogonResult::UnknownUser;
    bool accepted = checked == LogonResult::Accepted;
    // With exactId, the typed id must equal the stored spelling exactly, including case and
    // spaces.
    if (accepted && exactId && employeeId != storedId)
        accepted = false;
    if (accepted) {
        // A success wipes the id's whole failure history, so both the back-off and the lock start
        // afresh.
        connection.execute(QStringLiteral("DELETE FROM Patient_Data..tbLogonFailure WHERE EmployeeID = ?"), {id});
        core::auditAs(connection, storedId, actionOf(purpose, true), PasswordTable, storedId);
        transaction.commit();
        attempt.outcome = LogonAttempt::Accepted;
        attempt.storedId = storedId;
        return attempt;
    }
    // Failures older than a day no longer count for anything (the audit trail keeps them): they
    // go, so that guessed ids cannot grow the table without end.
    connection.execute(QStringLiteral("DELETE FROM Patient_Data..tbLogonFailure WHERE FailDate < ?"), {now.addDays(-1)});
    // The failure row goes in before the commit, so the counts of the next attempt include it.
    connection.execute(QStringLiteral("INSERT INTO Patient_Data..tbLogonFailure (EmployeeID, FailDate, Workstation) VALUES (?, ?, ?)"),
                       {id, now, core::workstationName()});
    core::auditAs(connection, id, actionOf(purpose, false), PasswordTable, id, {},
                  {{QStringLiteral("Failures"), count + 1}});
    transaction.commit();
    // count holds the failures before this one; for example, with a lockFailures of 5, the fifth
    // failure in the window locks the id at once, for lockMinutes from now.
    if (count + 1 >= rules.lockFailures) {
        attempt.outcome = LogonAttempt::Locked;
        attempt.lockedNow = true;
        attempt.lockedUntil = now.addSecs(60 * rules.lockMinutes);
    }
    return attempt;
}

} // namespace components
