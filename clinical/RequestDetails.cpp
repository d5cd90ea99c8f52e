/*
 * Prepares and completes the request-detail dialog. prepareRequestDetails reads the visit's
 * transplant and dialysis codes and, for laboratory exams, the specimens and the stat rule.
 * checkRequestDetails validates the dialog's input, and enterRequestDetails writes the chosen
 * codes back and returns the details as stored. The helpers map between the stored "0"/"1"/"2"
 * codes and the box texts.
 */
#include "clinical/RequestDetails.h"

#include "db/Connection.h"
#include "db/Recordset.h"

namespace clinical {

QList<SpecimenChoice> labExamSpecimens(db::Connection &connection, const QString &examId)
{
    QList<SpecimenChoice> out;
    // Both specimen readers trim code and description; this one keeps the procedure's order, while
    // specimenChoices sorts by specimen name.
    db::Recordset rs = connection.callProcedure(QStringLiteral("STATION..sp_Nurse_GetLabExam_Specimen"), {examId.trimmed()});
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(QStringLiteral("Code")).toString().trimmed(),
                    rs.field(QStringLiteral("Description")).toString().trimmed()});
    return out;
}

QList<SpecimenChoice> specimenChoices(db::Connection &connection, const QString &itemId)
{
    QList<SpecimenChoice> out;
    // The left join keeps a specimen link even when its specimen row is missing, and that entry
    // then has an empty description.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("Select A.SpecimenID, B.Specimen from Build_File..tbcoLabSpecimenExam A "
                       "Left Outer Join Build_File..tbcoLabSpecimen B on A.SpecimenID = B.SpecimenID "
                       "where A.LabExamID = ? order by Specimen"),
        {itemId.trimmed()});
    for (; !rs.eof(); rs.moveNext())
        out.append({rs.field(QStringLiteral("SpecimenID")).toString().trimmed(),
                    rs.field(QStringLiteral("Specimen")).toString().trimmed()});
    return out;
}

StatRule statRule(const QString &stat, int dayOfWeek, const QString &after5)
{
    // Stat is compared trimmed and upper-cased, so "y " counts as Y. Y and N give fixed rules. Any
    // other value, blank included, gives a rule whose last element is true after 17:00 or on
    // datepart day 7. Example: stat '' at 18:00 on day 3 gives {true, true, true}.
    const QString s = stat.trimmed().toUpper();
    if (s == QLatin1String("Y"))
        return {false, true, true};
    if (s == QLatin1String("N"))
        return {true, false, false};
    return {true, true, after5.trimmed().toUpper() == QLatin1String("T") || dayOfWeek == 7};
}

StatRule labStatRule(db::Connection &connection, const QString &examId)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("Select isnull(stat,'') AS Stat, datepart(dw,GETDATE()) as DayofWeek, case "
                       "When convert(varchar(10),getdate(),101) +' 17:00:00' >= GEtDATE() then 'F' "
                       "When convert(varchar(10),getdate(),101) +' 17:00:00' < GEtDATE() then 'T' "
                       "END AS 'AFter5' from BUILD_FILE..tbcoLabExam Where LabexamID = ?"),
        {examId.trimmed()});
    // An unknown exam gives a default-constructed StatRule.
    if (rs.eof())
        return {};
    return statRule(rs.field(QStringLiteral("Stat")).toString(), rs.field(QStringLiteral("DayofWeek")).toInt(),
                    rs.field(QStringLiteral("AFter5")).toString());
}

// Box text that matches no choice keeps the current code, so an empty or unrecognised box leaves
// the stored value as it is.
QString transplantCode(const QString &boxText, const QString &current)
{
    if (boxText == QLatin1String("Non-Transplant"))
        return QStringLiteral("0");
    if (boxText == QLatin1String("Transplant"))
        return QStringLiteral("1");
    return current;
}

QString dialysisCode(const QString &boxText, const QString &current)
{
    if (boxText == QLatin1String("None"))
        return QStringLiteral("0");
    if (boxText == QLatin1String("Pre-Dialysis"))
        return QStringLiteral("1");
    if (boxText == QLatin1String("Post-Dialysis"))
        return QStringLiteral("2");
    return current;
}

QString transplantBoxText(const QString &code)
{
    // Any code but "1", blank included, shows as Non-Transplant.
    return code.trimmed() == QLatin1String("1") ? QStringLiteral("Transplant") : QStringLiteral("Non-Transplant");
}

QString dialysisBoxText(const QString &code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("1"))
        return QStringLiteral("Pre-Dialysis");
    if (c == QLatin1String("2"))
        return QStringLiteral("Post-Dialysis");
    return QStringLiteral("None");
}

QString transplantText(const QString &code)
{
    // Same mapping as transplantBoxText, but the non-transplant text is spelled with an
    // underscore; enterRequestDetails uses this one for the order's text.
    return code.trimmed() == QLatin1String("1") ? QStringLiteral("Transplant") : QStringLiteral("Non_Transplant");
}

VisitOtherInfo loadOtherInfo(db::Connection &connection, const QString &idNum)
{
    VisitOtherInfo info;
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select transplantID, dialysisID from PATIENT_DATA..tbPatient2 where idnum = ?"), {idNum.trimmed()});
    // With no tbPatient2 row, info is returned default-constructed; a row with blank codes gives
    // "0" for each.
    if (rs.eof())
        return info;
    const QString t = rs.field(QStringLiteral("transplantID")).toString().trimmed();
    const QString d = rs.field(QStringLiteral("dialysisID")).toString().trimmed();
    info.transplant = t.isEmpty() ? QStringLiteral("0") : t;
    info.dialysis = d.isEmpty() ? QStringLiteral("0") : d;
    return info;
}

RequestDetailsSetup prepareRequestDetails(db::Connection &connection, const QString &idNum, const QString &examId,
                                          const QString &deptId)
{
    RequestDetailsSetup setup;
    setup.otherInfo = loadOtherInfo(connection, idNum);
    // Other-info is loaded for every department, but specimens and the stat rule only for LB.
    setup.laboratory = deptId.trimmed() == QLatin1String("LB");
    if (!setup.laboratory)
        return setup;
    setup.specimens = labExamSpecimens(connection, examId);
    // Two or more specimens leave the choice to the dialog, and checkRequestDetails enforces that
    // one is chosen. None gives code "0" with text None, and exactly one is preselected.
    if (setup.specimens.size() >= 2) {
        setup.multipleSpecimens = true;
    } else if (setup.specimens.isEmpty()) {
        setup.specimenCode = QStringLiteral("0");
        setup.specimenText = QStringLiteral("None");
    } else {
        setup.specimenCode = setup.specimens.first().code;
        setup.specimenText = setup.specimens.first().description;
    }
    setup.stat = labStatRule(connection, examId);
    return setup;
}

QString checkRequestDetails(const RequestDetailsInput &input)
{
    static const QStringList needReason{QStringLiteral("XR"), QStringLiteral("US"), QStringLiteral("CT"),
                                        QStringLiteral("MM"), QStringLiteral("WC")};
    // The procedure-reason check comes first, so input that fails both reports only the reason. An
    // empty result means the input passes.
    if (needReason.contains(input.deptId.trimmed()) && input.procedureReason.trimmed().isEmpty())
        return QStringLiteral("Please fill up procedure reason.");
    // A laboratory exam with several specimens is not sent without one.
    if (input.multipleSpecimens && input.specimen.trimmed().isEmpty())
        return QStringLiteral("Please select a specimen.");
    return {};
}

RequestDetails enterRequestDetails(db::Connection &connection, const QString &idNum, const RequestDetailsInput &input,
                                   const VisitOtherInfo &current)
{
    RequestDetails out;
    out.stat = input.stat ? QStringLiteral("Y") : QStringLiteral("N");
    out.remarks = input.remarks;
    out.specimen = input.specimen;
    const QString transplant = transplantCode(input.transplantBox, current.transplant);
    const QString dialysis = dialysisCode(input.dialysisBox, current.dialysis);
    // The codes are written before the details are built and then read back, so the returned
    // transplant and dialysis are what tbPatient2 holds after the update.
    connection.callProcedure(QStringLiteral("STATION..sp_Nurse_Update_OtherInfo"),
                             {idNum.trimmed(), transplant, dialysis, QStringLiteral("I")});
    const VisitOtherInfo stored = loadOtherInfo(connection, idNum);
    out.transplant = stored.transplant;
    out.dialysis = stored.dialysis;
    out.transplantText = transplantText(stored.transplant);
    out.dialysisText = dialysisBoxText(stored.dialysis);
    out.amPickUp = input.amPickUp;
    out.procedureReason = input.procedureReason.trimmed();
    return out;
}

QString filterRemarksText(const QString &typed)
{
    // Apostrophes become backticks and the text is upper-cased; for example, "pt's arm" gives
    // "PT`S ARM".
    QString out = typed;
    out.replace(QLatin1Char('\''), QLatin1Char('`'));
    return out.toUpper();
}

} // namespace clinical
