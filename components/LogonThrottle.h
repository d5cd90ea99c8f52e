#pragma once

// Log-on throttling, shared by every station on the database: failed log-ons are rows of
// Patient_Data..tbLogonFailure with the server's time, by employee id as typed. The log-in, the
// re-validation prompt and the log-off window all check passwords through attemptLogon, and
// each attempt (accepted or failed) leaves an audit row in the same transaction.

#include "components/LogonCheck.h"

#include <QDateTime>
#include <QString>

namespace db { class Connection; }

namespace components {

struct ThrottleRules {
    int freeFailures = 3;       // failures before the next try has to wait
    int maxDelaySeconds = 60;   // the longest wait between tries
    int lockFailures = 10;      // failures within the window that lock the id
    int windowMinutes = 15;     // the window failures are counted in
    int lockMinutes = 15;       // how long a locked id stays locked
};

// The wait before the next try after `failures` failures within the window: none up to
// freeFailures, then 1, 2, 4, 8 … seconds, at most maxDelaySeconds.
int throttleDelaySeconds(int failures, const ThrottleRules &rules = {});

enum class LogonPurpose { LogOn, Validate, LogOff };

struct LogonAttempt {
    enum Outcome {
        Accepted,
        Refused,        // blank, unknown id or wrong password: one message for all
        Wait,           // too soon after the last failure: nothing was checked
        Locked,         // the id is locked: nothing was checked (or this failure locked it)
    } outcome = Refused;
    int waitSeconds = 0;
    QDateTime lockedUntil;     // server time
    bool lockedNow = false;    // this failure locked the id
    QString storedId;          // on acceptance: the id as the password table spells it
    bool unknownId = false;    // refused: no such id (for the log only, never for the dialogs)

    bool accepted() const { return outcome == Accepted; }
    // What the dialogs show; empty when accepted. Never tells an unknown id from a wrong password.
    QString message() const;
};

// Checks an id and password as checkLogon does, throttled: refused without a check while the id
// waits or is locked; a failure is recorded (and audited), a success clears the id's failures
// (and is audited), each in one transaction. With `exactId` the id must be typed as the table
// spells it (the log-off window's rule). Throws db::DbError when the tables cannot be read or
// written (nothing is then recorded, and the caller refuses the log-on).
LogonAttempt attemptLogon(db::Connection &connection, const QString &employeeId, const QString &password,
                          const CipherSettings &cipher, LogonPurpose purpose, bool exactId = false,
                          const ThrottleRules &rules = {});

} // namespace components
