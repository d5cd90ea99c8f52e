// Closing an out-patient visit: result entry (services, doctors, diagnoses, notes and the
// physical-examination profile), discharge, the admitting communication, and the module's
// mark-up settings.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

// Empty text reads as null, so that an empty code box clears its column.
QVariant textOrNull(const QVariantList &a, int i)
{
    const QString t = args::text(a, i).trimmed();
    return t.isEmpty() ? QVariant() : QVariant(t);
}

// Whether the visit exists, belongs to the patient and is not revoked. A call for any other
// visit writes nothing, as an UPDATE that finds no row; the station checks the visit itself.
bool isOpenVisit(ProcedureContext &ctx, const QString &hospNum, const QString &idNum)
{
    const ResultSet rs = ctx.query(QStringLiteral("SELECT HospNum, OPDStatus FROM tbOutPatient WHERE IDNum = ?1"), {idNum});
    return !rs.rows.isEmpty() && rs.rows.first().value(0).toString().trimmed() == hospNum
           && rs.rows.first().value(1).toString().trimmed() != QLatin1String("R");
}

// Adds the visit's history row when it has none.
void ensureHistoryRow(ProcedureContext &ctx, const QString &hospNum, const QString &idNum)
{
    ctx.exec(QStringLiteral("INSERT INTO tbOutPatientHistory (IdNum, HospNum) SELECT ?1, ?2 "
                            "WHERE NOT EXISTS (SELECT 1 FROM tbOutPatientHistory WHERE IdNum = ?1)"),
             {idNum, hospNum});
}

// PATIENT_DATA..OPD_UpdateOPDHistory hospital number, admission number, category (E, D, A, M),
// service codes 1-5, doctor codes 1-5, findings, medications, chief complaints, admission
// date-time, discharge date-time (null: not discharged), classification (the station sends
// "0".."12"), reason of referral, referred from, employee: the visit's discharge data, and its
// history row's notes.
void updateOpdHistory(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = requiredText(a, 0, QStringLiteral("hospital number"));
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    const QString category = args::text(a, 2).trimmed().toUpper();
    if (category.size() != 1 || !QStringLiteral("EDAM").contains(category))
        ProcedureContext::raise(QStringLiteral("The patient category must be E, D, A or M"));
    const QString classification = args::text(a, 18).trimmed();
    if (!isOpenVisit(ctx, hospNum, idNum)) {
        ctx.setRowsAffected(0);
        return;
    }
    const QDateTime admDate = args::dateTime(a, 16);
    const bool discharged = !args::isNull(a, 17) && !args::text(a, 17).trimmed().isEmpty();
    QDateTime dcrDate;
    if (discharged) {
        dcrDate = args::dateTime(a, 17);
        if (!dcrDate.isValid())
            ProcedureContext::raise(QStringLiteral("The discharge date is not a date"));
        if (admDate.isValid() && dcrDate < admDate)
            ProcedureContext::raise(QStringLiteral("The discharge date lies before the admission date"));
    }
    const QString employee = args::text(a, 21).trimmed();
    ctx.exec(QStringLiteral("UPDATE tbOutPatient SET OPDStatus = ?2, DcrDate = ?3, ServiceID1 = ?4, ServiceID2 = ?5, "
                            "ServiceID3 = ?6, ServiceID4 = ?7, ServiceID5 = ?8, DoctorID1 = ?9, DoctorID2 = ?10, "
                            "DoctorID3 = ?11, DoctorID4 = ?12, DoctorID5 = ?13, AdmDate = coalesce(?14, AdmDate), "
                            "OPClassification = ?15, ReasonOfReferral = ?16, ReferredFrom = ?17, "
                            "DischargedBy = CASE WHEN ?3 IS NULL THEN NULL ELSE ?18 END, "
                            "DischargeEntryDate = CASE WHEN ?3 IS NULL THEN NULL ELSE ?19 END WHERE IDNum = ?1"),
             {idNum, category, discharged ? QVariant(dcrDate) : QVariant(), textOrNull(a, 3), textOrNull(a, 4),
              textOrNull(a, 5), textOrNull(a, 6), textOrNull(a, 7), textOrNull(a, 8), textOrNull(a, 9),
              textOrNull(a, 10), textOrNull(a, 11), textOrNull(a, 12),
              admDate.isValid() ? QVariant(admDate) : QVariant(), classification, args::text(a, 19),
              args::text(a, 20), employee, ctx.now()});
    ensureHistoryRow(ctx, hospNum, idNum);
    ctx.exec(QStringLiteral("UPDATE tbOutPatientHistory SET Findings = ?2, Medications = ?3, ChiefComplaints = ?4, "
                            "UserID = ?5, UpdateDate = ?6 WHERE IdNum = ?1"),
             {idNum, args::text(a, 13), args::text(a, 14), args::text(a, 15), employee, ctx.now()});
    ctx.setRowsAffected(1);
}

// PATIENT_DATA..sp_ER_Save_Admitting_Communication hospital number, admission number, employee:
// tells the in-patient side that the visit was sent for admission. A visit has one open
// communication: a second call renews its date and sender.
void saveAdmittingCommunication(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = requiredText(a, 0, QStringLiteral("hospital number"));
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    if (!isOpenVisit(ctx, hospNum, idNum)) {
        ctx.setRowsAffected(0);
        return;
    }
    const QString employee = args::text(a, 2).trimmed();
    const qint64 renewed = ctx.exec(QStringLiteral("UPDATE tbERAdmittingCommunication SET UserID = ?2, TransDate = ?3 "
                                                   "WHERE IDNum = ?1 AND ifnull(Status, '') = ''"),
                                    {idNum, employee, ctx.now()});
    if (renewed == 0)
        ctx.exec(QStringLiteral("INSERT INTO tbERAdmittingCommunication (HospNum, IDNum, UserID, TransDate, Status) "
                                "VALUES (?1, ?2, ?3, ?4, '')"),
                 {hospNum, idNum, employee, ctx.now()});
    ctx.setRowsAffected(1);
}

// Patient_Data..sp_AOPD_UpdateOPDHistory hospital number, admission number, service 1, doctor 1,
// diagnoses 1-3, findings, medications, remarks, causes of consultation 1-3: the result entry's
// first service and doctor, remarks and causes on the visit; diagnoses and notes on its history
// row (added when missing, updated otherwise).
void updateResultHistory(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = requiredText(a, 0, QStringLiteral("hospital number"));
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    if (!isOpenVisit(ctx, hospNum, idNum)) {
        ctx.setRowsAffected(0);
        return;
    }
    ctx.exec(QStringLiteral("UPDATE tbOutPatient SET ServiceID1 = ?2, DoctorID1 = ?3, Remarks = ?4, "
                            "CauseofConsultationid1 = ?5, CauseofConsultationid2 = ?6, CauseofConsultationid3 = ?7 "
                            "WHERE IDNum = ?1"),
             {idNum, textOrNull(a, 2), textOrNull(a, 3), args::text(a, 9), textOrNull(a, 10), textOrNull(a, 11),
              textOrNull(a, 12)});
    ensureHistoryRow(ctx, hospNum, idNum);
    ctx.exec(QStringLiteral("UPDATE tbOutPatientHistory SET DiagnosisID1 = ?2, DiagnosisID2 = ?3, DiagnosisID3 = ?4, "
                            "Findings = ?5, Medications = ?6, UpdateDate = ?7 WHERE IdNum = ?1"),
             {idNum, textOrNull(a, 4), textOrNull(a, 5), textOrNull(a, 6), args::text(a, 7), args::text(a, 8), ctx.now()});
    ctx.setRowsAffected(1);
}

// Patient_Data..sp_AOPD_InsertUpdateOutProfile hospital number, admission number, HEENT, chest and
// lungs, cardio-vascular, abdomen, others, management, laboratory, present illness, remarks,
// status: the visit's physical-examination profile, one row per visit.
void upsertOutProfile(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = requiredText(a, 0, QStringLiteral("hospital number"));
    const QString idNum = requiredText(a, 1, QStringLiteral("admission number"));
    if (!isOpenVisit(ctx, hospNum, idNum)) {
        ctx.setRowsAffected(0);
        return;
    }
    ctx.exec(QStringLiteral("INSERT INTO tbOutPatientProfile (IdNum, HospNum) SELECT ?1, ?2 "
                            "WHERE NOT EXISTS (SELECT 1 FROM tbOutPatientProfile WHERE IdNum = ?1)"),
             {idNum, hospNum});
    ctx.exec(QStringLiteral("UPDATE tbOutPatientProfile SET PEHEENT = ?2, PEChestLung = ?3, PECVS = ?4, PEabdomen = ?5, "
                            "Others = ?6, Management = ?7, PertinentLab = ?8, PresentIllness = ?9, Remarks = ?10, "
                            "Status = ?11 WHERE IdNum = ?1"),
             {idNum, args::text(a, 2), args::text(a, 3), args::text(a, 4), args::text(a, 5), args::text(a, 6),
              args::text(a, 7), args::text(a, 8), args::text(a, 9), args::text(a, 10), args::text(a, 11).left(1)});
    ctx.setRowsAffected(1);
}

// "HH:MM:SS" of a picker's time text ("14:05", "2:05:00 PM", "02:05 PM"…); refuses anything else.
QString clockText(const QString &text, const QString &what)
{
    const QString t = text.trimmed().toUpper();
    for (const char *form : {"H:mm:ss", "H:mm", "h:mm:ss AP", "h:mm AP", "h:mm:ssAP", "h:mmAP"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(form));
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm:ss"));
    }
    ProcedureContext::raise(QStringLiteral("The %1 is not a time of day").arg(what));
}

// A rate box's text as a whole percentage 0..1000; an empty box reads 0.
int rateValue(const QString &text, const QString &what)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < 0 || v > 1000)
        ProcedureContext::raise(QStringLiteral("The %1 must be a whole number from 0 to 1000").arg(what));
    return v;
}

// Patient_Data..OPD_SaveOPDSettings: the mark-up settings, 22 values in this order: stat,
// holiday, after-five, weekend, chemistry-only and all-revenues switches ("1"/"0"); stat,
// holiday, after-five, weekend, maximum, stat-and-after-five, stat-and-weekend,
// holiday-and-weekend, holiday-and-after-five, after-five-and-weekend rates; Saturday start and
// end; assessment and post-charge switches; Sunday start and end. Writes only these columns of
// the module's single settings row (adding the row when there is none).
void saveOpdSettings(ProcedureContext &ctx, const QVariantList &a)
{
    auto flag = [&a](int i) {
        const QString t = args::text(a, i).trimmed();
        if (t != QLatin1String("0") && t != QLatin1String("1"))
            ProcedureContext::raise(QStringLiteral("Switch %1 must be 1 or 0").arg(i + 1));
        return t.toInt();
    };
    const QStringList rateNames = {QStringLiteral("stat rate"), QStringLiteral("holiday rate"),
                                   QStringLiteral("after-five rate"), QStringLiteral("weekend rate"),
                                   QStringLiteral("maximum rate"), QStringLiteral("stat and after-five rate"),
                                   QStringLiteral("stat and weekend rate"), QStringLiteral("holiday and weekend rate"),
                                   QStringLiteral("holiday and after-five rate"),
                                   QStringLiteral("after-five and weekend rate")};
    QVariantList values;
    for (int i = 0; i < 6; ++i)
        values << flag(i);
    for (int i = 0; i < 10; ++i)
        values << rateValue(args::text(a, 6 + i), rateNames.at(i));
    values << clockText(args::text(a, 16), QStringLiteral("Saturday start")) << clockText(args::text(a, 17), QStringLiteral("Saturday end"))
           << flag(18) << flag(19) << clockText(args::text(a, 20), QStringLiteral("Sunday start"))
           << clockText(args::text(a, 21), QStringLiteral("Sunday end"));
    if (ctx.scalar(QStringLiteral("SELECT count(*) FROM tbOPD_settings")).toInt() == 0)
        ctx.exec(QStringLiteral("INSERT INTO tbOPD_settings DEFAULT VALUES"));
    ctx.exec(QStringLiteral("UPDATE tbOPD_settings SET isAllowNewOPStatRate = ?1, isAllowHolidayRate = ?2, "
                            "isAllowAfterFivePMRate = ?3, isAllowWeekendRate = ?4, isAllowAfterFiveLabChemOnly = ?5, "
                            "isAllowAfterFiveAllRevenues = ?6, OPDStatRate = ?7, HolidayRate = ?8, AfterFivePmRate = ?9, "
                            "WeekendRate = ?10, MaxMarkupRate = ?11, StatAndAfterFivePmRate = ?12, StatAndWeekendRate = ?13, "
                            "HolidayAndWeekend = ?14, HolidayAndAfterFivePmRate = ?15, WeekendAfterFive = ?16, "
                            "dtWeekendStartMarkup = ?17, dtWeekendEndMarkup = ?18, isAssesmentMarkUp = ?19, "
                            "isPostChargeMarkUp = ?20, dtWeekendStartMarkup2 = ?21, dtWeekendEndMarkup2 = ?22"),
             values);
    ctx.setRowsAffected(1);
}

} // namespace

void registerVisitClosing(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("patient_data..opd_updateopdhistory"), updateOpdHistory);
    registry.add(QStringLiteral("patient_data..sp_er_save_admitting_communication"), saveAdmittingCommunication);
    registry.add(QStringLiteral("patient_data..sp_aopd_updateopdhistory"), updateResultHistory);
    registry.add(QStringLiteral("patient_data..sp_aopd_insertupdateoutprofile"), upsertOutProfile);
    registry.add(QStringLiteral("patient_data..opd_saveopdsettings"), saveOpdSettings);
}

} // namespace server::procedures
