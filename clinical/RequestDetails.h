#pragma once

// The request-detail dialog's and the specimen dialog's logic: the specimens of a laboratory
// exam, whether it may be stat, the checks of "Enter", and storing the visit's transplant and
// dialysis status. What the dialogs produce is returned to their caller as a value.

#include <QList>
#include <QString>

namespace db { class Connection; }

namespace clinical {

struct SpecimenChoice {
    QString code;
    QString description;
};

// STATION..sp_Nurse_GetLabExam_Specimen.
QList<SpecimenChoice> labExamSpecimens(db::Connection &connection, const QString &examId);
// The specimen dialog's choices (Build_File..tbcoLabSpecimenExam with the specimen names).
QList<SpecimenChoice> specimenChoices(db::Connection &connection, const QString &itemId);

// Which of "Routine" and "Stat" may be chosen, and which is chosen first.
struct StatRule {
    bool routineEnabled = true;
    bool statEnabled = true;
    bool statSelected = false;
    bool operator==(const StatRule &o) const
    {
        return routineEnabled == o.routineEnabled && statEnabled == o.statEnabled && statSelected == o.statSelected;
    }
};
// From the exam's stat flag ("Y" stat only, "N" routine only, anything else free), the server's
// weekday (7 = Saturday) and whether it is past 17:00:00 ("T").
StatRule statRule(const QString &stat, int dayOfWeek, const QString &after5);
// Reads the flag, the weekday and the hour from the server for a laboratory exam.
StatRule labStatRule(db::Connection &connection, const QString &examId);

// The transplant and dialysis codes and the texts of their boxes.
QString transplantCode(const QString &boxText, const QString &current);   // "Non-Transplant" 0, "Transplant" 1
QString dialysisCode(const QString &boxText, const QString &current);     // "None" 0, "Pre-Dialysis" 1, "Post-Dialysis" 2
QString transplantBoxText(const QString &code);   // "Non-Transplant" / "Transplant"
QString dialysisBoxText(const QString &code);     // "None" / "Pre-Dialysis" / "Post-Dialysis"
QString transplantText(const QString &code);      // "Non_Transplant" / "Transplant"

struct VisitOtherInfo {
    QString transplant = QStringLiteral("0");
    QString dialysis = QStringLiteral("0");
};
// The visit's stored status (PATIENT_DATA..tbPatient2; none or null reads "0").
VisitOtherInfo loadOtherInfo(db::Connection &connection, const QString &idNum);

// What the request-detail dialog opens with for one exam of one visit.
struct RequestDetailsSetup {
    bool laboratory = false;
    QList<SpecimenChoice> specimens;
    bool multipleSpecimens = false;
    QString specimenCode;          // "0" none; "" while several and none chosen
    QString specimenText;          // "None", the one specimen's name, or ""
    StatRule stat;
    VisitOtherInfo otherInfo;      // this visit's, never another visit's
};
RequestDetailsSetup prepareRequestDetails(db::Connection &connection, const QString &idNum, const QString &examId,
                                          const QString &deptId);

// What the dialog returns.
struct RequestDetails {
    QString stat;                  // "Y" stat, "N" routine
    QString remarks;
    QString specimen;
    QString transplant;            // "0"/"1"
    QString dialysis;              // "0"/"1"/"2"
    bool amPickUp = false;
    QString procedureReason;       // trimmed
    QString transplantText, dialysisText;
};

// What the user entered.
struct RequestDetailsInput {
    QString deptId;
    bool stat = false;
    QString remarks;
    QString specimen;
    bool multipleSpecimens = false;
    QString transplantBox, dialysisBox;
    bool amPickUp = false;
    QString procedureReason;
};

// The checks of "Enter": the message that keeps the dialog open, empty when it may close.
QString checkRequestDetails(const RequestDetailsInput &input);

// "Enter": stores the visit's transplant and dialysis status (STATION..sp_Nurse_Update_OtherInfo),
// reads it back, and returns the request's details. Throws db::DbError.
RequestDetails enterRequestDetails(db::Connection &connection, const QString &idNum, const RequestDetailsInput &input,
                                   const VisitOtherInfo &current);

// Typing in the remarks and procedure-reason boxes: an apostrophe becomes "`", letters upper case.
QString filterRemarksText(const QString &typed);

} // namespace clinical
