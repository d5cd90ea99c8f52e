#pragma once

// Result entry of an out-patient visit: services with their times, doctors, ICD-10 diagnoses,
// dated notes and the physical-examination profile; the services' sex and age rule and the
// diagnoses' warnings; the save in one transaction with its audit row.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace db { class Connection; }

namespace discharge {

struct ServiceRow {
    QString code, name;
    QDateTime start, end;
    // A row counts when both its code and its name are filled in.
    bool filled() const { return !code.trimmed().isEmpty() && !name.trimmed().isEmpty(); }
};

struct DatedNote {
    QString text;
    QDateTime start, end;
    bool filled() const { return !text.trimmed().isEmpty(); }
};

struct ResultEntryData {
    QString hospNum, idNum;
    // Header (read-only).
    QString lastName, firstName, middleName, sex, address, age;
    QDate birthDate;           // invalid when unknown (null or 01/01/1900)
    QDateTime admissionDate;
    std::array<ServiceRow, 5> services;
    std::array<QString, 5> doctorCodes, doctorNames;
    std::array<QString, 4> icdCodes, icdDescriptions;
    DatedNote initialDiagnosis, findings, medication, remarks;
    std::array<QString, 3> causes;
    // Profile: HEENT, chest and lungs, cardio-vascular, abdomen, others, management, laboratory,
    // present illness.
    std::array<QString, 8> profile;
};

// The patient's latest out-patient visit that was not revoked ("" when there is none): the visit
// result entry turns to when the master search hands a patient back.
QString latestOutPatientVisit(db::Connection &connection, const QString &hospNum);

// Loads the visit for result entry; nullopt when it is not an out-patient visit of the patient.
// Times missing from the store default to `now`.
std::optional<ResultEntryData> loadResultEntry(db::Connection &connection, const QString &hospNum,
                                               const QString &idNum, const QDateTime &now);

// Whole years from the birth date to `today` (0 for no date or one in the future); the stored
// age when it is not blank.
QString ageText(const QString &storedAge, const QDate &birthDate, const QDate &today);

// "&Save" is enabled only when the visit loaded and the user may view results ("True").
bool mayEditResults(bool loaded, const QString &viewResults);

// The services' sex and age rule (codes read as whole numbers): 9 and 16 are obstetric, 13
// newborn care, 14 pediatrics.
enum class ServiceRule { Accepted, MaleRefused, NewbornRefused, PediatricsRefused, AskObstetric };
ServiceRule checkServiceForSexAndAge(const QString &serviceCode, const QString &sex, int age);
QString serviceRuleMessage(ServiceRule rule);

// An ICD-10 code of the catalogue.
struct IcdCode {
    QString code, description, sex, allowAsPrimary;
};
std::optional<IcdCode> findIcdCode(db::Connection &connection, const QString &code);
// The one warning a diagnosis gets (sex first, then "not as primary" for the first diagnosis);
// empty when none. Warnings never block.
QString icdWarning(const IcdCode &icd, const QString &patientSex, bool primary);

// What keeps the entry from being saved (a service or doctor given twice); empty when nothing.
QString validateResultEntry(const ResultEntryData &entry);

// Saves the entry in one transaction: history and visit (first service and doctor, diagnoses,
// notes, remarks, causes), profile, initial diagnosis and fourth diagnosis, the other services
// and doctors, every service and note time (null for an empty row), and the audit row. Throws
// db::DbError; nothing is written then.
void saveResultEntry(db::Connection &connection, const ResultEntryData &entry);

} // namespace discharge
