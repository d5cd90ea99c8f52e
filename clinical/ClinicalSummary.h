#pragma once
// The clinical summary of a patient: the confinements and consultations, and the formatted
// summary of one of them (identification, admission, medicines and the imaging findings). It only
// reads; the visit open in the clinical window is never touched.

#include <QDateTime>
#include <QList>
#include <QString>

namespace db { class Connection; }

namespace clinical {

// One confinement (in-patient admission) or consultation (out-patient visit, its number ending
// in "B").
struct Confinement {
    QString idNum;
    QDateTime admitted, discharged;
    QString room;           // "ER/OPD" for an out-patient visit
    bool outPatient = false;
};

// The patient's confinements and consultations, newest first.
QList<Confinement> loadConfinements(db::Connection &connection, const QString &hospNum);

// What the summary shows of one confinement.
struct ClinicalSummary {
    QString hospNum, idNum, patientName, sex, age, birthDate, address, birthPlace, nationality, religion,
        civilStatus, spouse, father, mother, room;
    bool found = false;   // the confinement was found
    QDateTime admitted, discharged;
    QString attendingDoctor, admittingDoctor, admittingDiagnosis, finalDiagnosis, chiefComplaints;
    struct Medicine {
        QDateTime date;
        QString name;
        double quantity = 0;
        QString unit;
    };
    QList<Medicine> medicines;
    struct Finding {
        QString kind;   // "XR", "US", "CT"
        QDateTime date;
        QString examination, interpretation, radiologist;
    };
    QList<Finding> findings;
};

ClinicalSummary loadClinicalSummary(db::Connection &connection, const QString &hospNum, const QString &idNum);

// The summary as rich text for the tab's rtbClinical: the hospital's name and address centred,
// "Clinical Summary", the identification block, the admission block, the medicines and the
// x-ray, ultrasound and CT findings, each under its heading. Every value is escaped.
QString clinicalSummaryHtml(const ClinicalSummary &summary, const QString &company, const QString &address);

} // namespace clinical
