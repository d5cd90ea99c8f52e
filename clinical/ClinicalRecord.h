#pragma once
// The visit's clinical record: the results of every department, the vital-sign readings, the
// nurses' notes and the patient profile. Plain functions over a connection; the tabs of frmFinal
// and the vital-signs window call them and hold no SQL.

#include "db/Recordset.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace db { class Connection; }

namespace clinical {

// ---- Results -----------------------------------------------------------------------------------

// The departments of the "&View  Results" tab, in the order of its inner strip.
enum class ResultDepartment { Xray, Ultrasound, CtScan, Laboratory, Heart, Rehabilitation, Nuclear, Pulmonary };

// The tab's title of a department.
QString resultDepartmentTitle(ResultDepartment department);
// The kind code of the imaging results table ("XR", "US", "CT", "NU", "PA"); empty for the
// laboratory, the heart station and rehabilitation.
QString imagingKind(ResultDepartment department);

// One imaging (or heart station) result of a visit.
struct ImagingResult {
    qint64 resultId = 0;
    QString transNum, examination, radiologist, radiologist2, interpretation, fileNum, roomId, remarks, form;
    QDateTime transDate, resultDate;
    // Heart station: the cardiologist's and the attending doctor's names for the codes in
    // radiologist and radiologist2.
    QString radiologistName, radiologist2Name;
};

// The doctor's name as the results show it, "DR. " + first name + " " + last name, found through
// the look-up's doctor listing; the code itself when no active doctor has it; empty for no code.
QString doctorDisplayName(db::Connection &connection, const QString &code);

// The report a heart station result prints: only a FORM "A" result prints, the adult report
// above 14 years of age (the age read as a number), the pediatric one otherwise; empty: nothing.
QString heartReportFor(const QString &form, const QString &age);

// One laboratory result.
struct LabResult {
    QString requestNum, examCode, examName, section, result, normalValue, reference;
    QDateTime resultDate;
};

// One rehabilitation result.
struct RehabResult {
    QString refNum, requestNum, result, initialEvaluation, endorsement;
    QDateTime resultDate;
};

// The visit's results of an imaging department (x-ray, ultrasound, CT, nuclear, pulmonary) or of
// the heart station, oldest first.
QList<ImagingResult> loadImagingResults(db::Connection &connection, const QString &idNum, ResultDepartment department);
// The visit's laboratory results by section, exam and result time.
QList<LabResult> loadLabResults(db::Connection &connection, const QString &idNum);
QList<RehabResult> loadRehabResults(db::Connection &connection, const QString &idNum);

// The laboratory results in tabular form: one row per section and exam, one column per day from
// the first result day to the last; a second result of the same exam on the same day is appended
// after ", ".
struct LabTable {
    QDate firstDay;
    QList<QDate> days;   // every day from the first result day to the last
    struct Row {
        QString section, examCode, examName, normalValue;
        QStringList cells;   // one per day
        QList<QPair<QDateTime, double>> points;   // the numeric results, for the graph
    };
    QList<Row> rows;
    // Days with no result in any row (their columns are hidden).
    QList<int> emptyDays() const;
};
LabTable buildLabTable(const QList<LabResult> &results);

// The section colours of the laboratory grid (red-tinted blood chemistry …); invalid for a
// section not in the table.
struct Rgb { int r = -1, g = -1, b = -1; bool isValid() const { return r >= 0; } };
Rgb labSectionColour(const QString &section);

// ---- Vital signs -------------------------------------------------------------------------------

// The band check of a reading as it is typed: Ok, Ask ("Is this Entry Correct ?") or Invalid
// ("INVALID ENTRY!").
enum class VitalCheck { Ok, Ask, Invalid };
VitalCheck checkBloodPressure(const QString &systolic, const QString &diastolic);
VitalCheck checkTemperature(const QString &temperature);
VitalCheck checkRespiratoryRate(const QString &rate);
VitalCheck checkPulseRate(const QString &rate);
// Keeps the digits, "." and "/" of a typed value.
QString vitalSignText(const QString &typed);

struct VitalSignReading {
    qint64 transNum = 0;       // 0 for a new reading
    QString bloodPressure;     // "sys/dia"
    QString temperature, pulseRate, respiratoryRate, o2sat, remarks;
    QDateTime start, end;      // invalid: the server's time
    QString encoder;
    QDateTime takenAt;         // as stored
    bool isEmpty() const;
};

// The visit's readings, newest first.
QList<VitalSignReading> loadVitalSigns(db::Connection &connection, const QString &idNum);
VitalSignReading loadVitalSign(db::Connection &connection, qint64 transNum);
// Adds a reading (one transaction with its audit row) and returns its number. Throws
// db::DbError when nothing was saved.
qint64 addVitalSign(db::Connection &connection, const QString &hospNum, const QString &idNum, VitalSignReading reading);
// Corrects a stored reading of the visit (with its audit row). Throws when the reading is not
// the visit's or is gone.
void updateVitalSign(db::Connection &connection, const QString &hospNum, const QString &idNum, const VitalSignReading &reading);
// Deletes a reading of the visit, logs 'DELETE VITAL SIGNS: <number>' in the station's log and
// writes the audit row, all in one transaction. Throws when the reading is not the visit's or is
// gone: nothing is then logged.
void deleteVitalSign(db::Connection &connection, const QString &hospNum, const QString &idNum, qint64 transNum,
                     const QString &stationId);

// ---- Nurses' notes -----------------------------------------------------------------------------

struct NurseNote {
    qint64 noteId = 0;
    QDateTime date;
    QString shift, notes, userId;
};
QList<NurseNote> loadNurseNotes(db::Connection &connection, const QString &idNum);
// Saves a note with its audit row; the date is the server's when `date` is invalid. Throws
// db::DbError ("No Data to Save?" when the text is empty).
qint64 saveNurseNote(db::Connection &connection, const QString &hospNum, const QString &idNum, const QDateTime &date,
                     const QString &shift, const QString &notes, const QString &stationId);

// ---- Patient profile ---------------------------------------------------------------------------

struct PatientProfile {
    QStringList allergies;          // at most five codes: F1-F7, M1-M3, O1-O2
    QStringList pastHistory;        // PH1-4: "1"-"18"
    QStringList personalSocial;     // PSH1-3: "1"-"3"
    QStringList familyHistory;      // FH1-4: "1"-"8"
    QString briefHistory;
    QStringList examination;        // nine boxes: skin, head and neck, thorax, abdomen, extremities,
                                    // lymph nodes, genitalia, rectal, neurological
    bool stored = false;            // the visit has a profile row
};
inline constexpr int kMaxAllergies = 5;
inline constexpr int kMaxHistory = 4;
QStringList examinationTitles();
// The profile of the visit with the allergies of the patient master.
PatientProfile loadPatientProfile(db::Connection &connection, const QString &hospNum, const QString &idNum);
// Saves the allergies into the patient master and the profile of the visit in one transaction
// with its audit row. Throws db::DbError; refuses more than five allergies or four history ticks.
void savePatientProfile(db::Connection &connection, const QString &hospNum, const QString &idNum,
                        const PatientProfile &profile);

} // namespace clinical
