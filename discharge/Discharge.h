#pragma once

// Discharging an out-patient visit: what it holds, the checks before it may be saved, what is
// still pending for the visit, and the save itself (one transaction with its audit row).

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace db { class Connection; }

namespace discharge {

// "Patient Category" options, in their order, and the codes stored in OPDStatus.
QStringList categoryCaptions();
QString categoryCode(int category);            // 0 "E", 1 "D", 2 "A", anything else "M"
int categoryOf(const QString &opdStatus);      // -1 when the code is none of them
// "Classification" options 0..12; 7 is "Reffered".
QStringList classificationCaptions();
constexpr int kReferred = 7;
constexpr int kForAdmission = 2;

struct DischargeEntry {
    QString hospNum;
    QString idNum;
    // Patient (read-only).
    QString lastName, firstName, middleName, sex, age;
    QDate birthDate;
    // Admission information: the discharge date-time is invalid while the box is empty.
    QDateTime admission;
    QDateTime discharge;
    int category = 0;
    int classification = -1;   // -1: none chosen
    QString reasonOfReferral, referredFrom;
    QString chiefComplaints, initialDiagnosis, findings, medications;
    QStringList doctorCodes = QStringList(5), doctorNames = QStringList(5);
    QStringList serviceCodes = QStringList(5), serviceNames = QStringList(5);
};

// The visit as the discharge window opens it: patient, codes and names, notes, category and
// classification (a blank classification on a discharged visit reads as 0); the discharge
// date-time preset to `now`. `found` false when the visit is not the patient's.
struct LoadedDischarge {
    bool found = false;
    DischargeEntry entry;
};
LoadedDischarge loadDischarge(db::Connection &connection, const QString &hospNum, const QString &idNum,
                              const QDateTime &now);

// A discharge date-time is valid when it is a date, not before the admission and not after now.
bool dischargeDateValid(const QDateTime &discharge, const QDateTime &admission, const QDateTime &now);

// What keeps the visit from being discharged: its exam requests not yet taken by the department
// (Station..tbNurseCommunicationFile), its cash assessments not yet paid or revoked
// (Billing..tbcashassessment, out-patient department), its nurse log-book requests not yet
// processed or revoked (`clinical::pendingRequests`, the log book's one rule). Checked in that order.
enum class Pending { Nothing, ExamRequests, CashAssessments, Requests };
Pending pendingRequests(db::Connection &connection, const QString &idNum);
QString pendingMessage(Pending pending);

// What is missing before a discharge may be saved (the station's own texts), empty when nothing.
QString validateDischarge(const DischargeEntry &entry, const QDateTime &now);

// The outcome of a save: refused (nothing written, the reason in `refusal`) or saved.
struct DischargeOutcome {
    bool saved = false;
    QString refusal;
    bool admittingCommunicationSent = false;
};

// Saves the discharge in one transaction: the pending checks (unless `allowWithPending`, and
// only when a discharge date is given), the visit's discharge data and notes, the initial
// diagnosis, for "For Admission" dated today the admitting communication, and the audit row.
// Throws db::DbError on a failed statement (nothing is then written).
DischargeOutcome saveDischarge(db::Connection &connection, const DischargeEntry &entry, const QString &employeeCode,
                               const QDateTime &now, bool allowWithPending);

} // namespace discharge

namespace discharge {

// The name shown beside a doctor's code ("LAST ,FIRST") or a service's code; empty when the code
// is not on file. Throw db::DbError.
QString doctorNameOf(db::Connection &connection, const QString &code);
QString serviceNameOf(db::Connection &connection, const QString &code);

} // namespace discharge
