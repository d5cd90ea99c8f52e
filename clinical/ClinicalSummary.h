#pragma once
// The clinical summary of a patient: the confinements and consultations, and the formatted
// summary of one of them (identification, admission, medicines and the imaging findings). It only
// reads; the visit open in the clinical window is never touched.

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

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

// The progress of a long read, 0 to 100, told as it goes.
using SummaryProgress = std::function<void(int percent)>;

// The share of `done` records out of `count`, as a whole percent from 0 to 100 (100 when there is
// nothing to read); placed between `from` and `to` when the records are one stage of a longer read.
int progressPercent(qint64 done, qint64 count, int from = 0, int to = 100);

// `progress`, when given, hears the identification and the visit read (to 25), then each medicine
// (to 60) and each finding (to 100).
ClinicalSummary loadClinicalSummary(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                    const SummaryProgress &progress = {});

// The summary as rich text for the tab's rtbClinical: the hospital's name and address centred,
// "Clinical Summary", the identification block, the admission block, the medicines and the
// x-ray, ultrasound and CT findings, each under its heading. Every value is escaped.
QString clinicalSummaryHtml(const ClinicalSummary &summary, const QString &company, const QString &address);

} // namespace clinical
