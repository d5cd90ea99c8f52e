#pragma once

// A patient's master record: changing the patient's name, the master patient search, and the
// registration history (consultations and confinements).

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace db { class Connection; }

namespace patients {

// ---- Name edit ---------------------------------------------------------------------------------

struct PatientNames {
    QString hospNum, lastName, firstName, middleName;
};

// Whether a hospital number's name may be changed here: it must have exactly one registration,
// an out-patient visit discharged on `today` (the server's date), and a master record.
struct NameEditCheck {
    bool allowed = false;
    QString refusal;          // the station's message when not allowed
    PatientNames current;
};
NameEditCheck checkNameEditable(db::Connection &connection, const QString &hospNum, const QDate &today);

// The first problem with the new names (blank last or first name, double spaces), empty when
// none; `field` 0 last, 1 first, 2 middle.
struct NameProblem {
    QString message;
    int field = -1;
};
NameProblem validateNewNames(const PatientNames &names);
// The question to ask before saving, empty when none: a dropped middle name, or a suffix (JR,
// SR, II, III, IV) in the last name.
QString middleNameQuestion(const PatientNames &current, const PatientNames &wanted);
QString suffixQuestion(const QString &newLastName);

// Changes the patient's names (upper case) in one transaction: the duplicate check when a name
// changed (refusal in the result), the change, the user-update record and the audit row.
// Throws db::DbError on a failed statement.
struct NameChange {
    bool saved = false;
    QString refusal;
};
NameChange changeName(db::Connection &connection, const PatientNames &current, const PatientNames &wanted,
                      const QString &employeeCode);

// ---- Master patient search ----------------------------------------------------------------------

struct MasterSearch {
    QString lastName, firstName, middleName, sex, hospNum;
    int birthYear = 0, birthMonth = 0, birthDay = 0;
    int ageFrom = 0, ageTo = 0;
};
// "yyyy", "yyyy.mm" or "yyyy.mm.dd" from the parts given (month 1-12, day 1-31; others left out).
QString birthText(int year, int month, int day);

// A suffix typed into a last or middle name ("SANTOS JR"): the message, empty when none.
QString nameLabelProblem(const QString &name);
// Whether some patient already has the text as last or middle name (the spelling check).
bool knownName(db::Connection &connection, const QString &name);

struct MasterRow {
    QString hospNum, patientName, sex, age, address, lastName, firstName, middleName;
    QDate birthDate;
};
QList<MasterRow> searchMaster(db::Connection &connection, const MasterSearch &search);
// What the patient still owes from earlier visits, "0.00" when nothing.
QString unpaidBill(db::Connection &connection, const QString &hospNum);

// ---- Registration history -----------------------------------------------------------------------

struct HistoryPatient {
    QString hospNum, lastName, firstName, middleName, age, sex;
    QDate birthDate;
};
struct HistoryRow {
    QString hospNum, idNum;
    QDateTime admDate, dcrDate, billingDate;
    QString initialDiagnosis, finalDiagnosis;
};
HistoryPatient historyPatient(db::Connection &connection, const QString &idNum);
// The patient's out-patient visits, newest first.
QList<HistoryRow> consultations(db::Connection &connection, const QString &hospNum);
// The patient's confinements that have discharge instructions or medications, each once,
// newest first.
QList<HistoryRow> confinements(db::Connection &connection, const QString &hospNum);

} // namespace patients
