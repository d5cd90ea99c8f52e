#pragma once

#include <QSet>
#include <QString>

#include <functional>

namespace db { class Connection; }

namespace core {

// The logged-in user's rights by name (the user-settings properties such as "NewRegistration"),
// as the user's settings were last loaded.
struct UserRights {
    QSet<QString> granted;
    bool has(const QString &name) const { return granted.contains(name); }
};

// Who works at this station in this run, and where: the logged-in employee, the station's
// codes, the workstation's module location, the run-wide rights other windows consult, and the
// shared database connection (owned by the log-on component). No password is kept.
struct Session {
    QString EmployeeCode;     // the log-on component's after log-in (a re-validation may change it)
    QString StationCode;      // "OPD"
    QString StationName;      // "Clinora"
    QString RevenueID;        // "OP"
    QString OPDLocation;      // "Settings"/"OPDLocation", trimmed, upper case

    UserRights rights;
    // Rights of the logged-in user that are not menus (menu ids 78 and 82).
    bool AssessmentDiscountRight = false;
    bool ValidateUserOnTransaction = false;

    // The clerk's choice on the out-patient list: print a queue number after registering.
    bool PrintQueueNo = false;

    // The shared connection; throws db::DbError (NotOpen) when nobody is logged in.
    db::Connection &connection() const;
    bool hasConnection() const;
    // Where the connection comes from (the log-on component sets it; empty: none).
    std::function<db::Connection *()> connectionSource;
};

// The session of this run.
Session &session();

} // namespace core
