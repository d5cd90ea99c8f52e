// The clinical record's procedures: the results of the heart station, rehabilitation, nuclear
// medicine and the pulmonary unit, the radiology result inquiry, the laboratory results in
// tabular form, the nurses' notes, the patient's personal information, the medicines posted to a
// visit and the patient's consultations. They only read.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

namespace server::procedures {

namespace {

QString admission(const QVariantList &a)
{
    return requiredText(a, 0, QStringLiteral("admission number"));
}

// STATION..Nurse_GetHrt admission number: the heart station's results, oldest first.
void heartResults(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT ifnull(TransNum, '') AS [Trans. No], ifnull(Examination, '') AS Examination, "
                              "ResultDate AS [Result Date], ifnull(Form, '') AS FORM, ifnull(AttendingDr, '') AS AttendingDr, "
                              "ifnull(Cardiologist, '') AS Cardiologist, ifnull(Interpretation, '') AS Interpretation "
                              "FROM tbHeartResult WHERE IDNum = ?1 ORDER BY ResultDate, ResultID"),
               {admission(a)});
}

// STATION..Nurse_GetPT admission number: the rehabilitation results, oldest first.
void rehabResults(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT ifnull(RefNum, '') AS RefNum, ifnull(RequestNum, '') AS RequestNum, "
                              "ResultDate, ifnull(Result, '') AS RESULT, ifnull(InitialEvaluation, '') AS INITIALEVALUATION, "
                              "ifnull(Endorsement, '') AS ENDORSEMENT FROM tbRehabResult WHERE IDNum = ?1 "
                              "ORDER BY ResultDate, ResultID"),
               {admission(a)});
}

// The imaging results of one kind, oldest first (the nine columns of the imaging grids).
void imagingResults(ProcedureContext &ctx, const QVariantList &a, const QString &kind)
{
    ctx.select(QStringLiteral("SELECT ifnull(TransNum, '') AS [Trans. No], ifnull(Examination, '') AS Examination, "
                              "TransDate AS [Trans. Date], ResultDate AS [Result Date], ifnull(Radiologist, '') AS Radiologist, "
                              "ifnull(FileNum, '') AS [File No.], ifnull(RoomID, '') AS Room, ifnull(Remarks, '') AS Remarks, "
                              "ifnull(Interpretation, '') AS Interpretation "
                              "FROM tbImagingResult WHERE IDNum = ?1 AND Kind = ?2 ORDER BY ResultDate, ResultID"),
               {admission(a), kind});
}

// STATION..spNurse_Get_RadioResultInquiry kind, Trans. No: kind "2" x-ray, "3" ultrasound,
// "1" CT (not the kinds of GetResults); the department codes XR, US and CT are taken too.
// Another kind is refused.
void radioResultInquiry(ProcedureContext &ctx, const QVariantList &a)
{
    const QString kind = args::text(a, 0).trimmed();
    const QString transNum = requiredText(a, 1, QStringLiteral("Trans. No"));
    QString imaging;
    if (kind == QLatin1String("2") || kind.compare(QLatin1String("XR"), Qt::CaseInsensitive) == 0)
        imaging = QStringLiteral("XR");
    else if (kind == QLatin1String("3") || kind.compare(QLatin1String("US"), Qt::CaseInsensitive) == 0)
        imaging = QStringLiteral("US");
    else if (kind == QLatin1String("1") || kind.compare(QLatin1String("CT"), Qt::CaseInsensitive) == 0)
        imaging = QStringLiteral("CT");
    else
        ProcedureContext::raise(QStringLiteral("The result kind must be 1 (CT), 2 (x-ray) or 3 (ultrasound)"));
    ctx.select(QStringLiteral("SELECT ifnull(Examination, '') AS Examination, ifnull(RoomID, '') AS RoomID, TransDate AS Transdate, "
                              "ifnull(Radiologist, '') AS Radiologist, ifnull(FileNum, '') AS FileNum, "
                              "ifnull(Radiologist2, '') AS Radiologist2, ifnull(Remarks, '') AS Remarks, "
                              "ifnull(XraySectionID, '') AS XraySectionID, ifnull(Interpretation, '') AS Interpretation "
                              "FROM tbImagingResult WHERE Kind = ?1 AND TransNum = ?2 ORDER BY ResultID"),
               {imaging, transNum});
}

// STATION..sp_Nurse_GetPatient_LabResult_MaxCol admission number: maxcol, the days from the first
// result day to the last, both counted; StartDate, the first result day (no row without results).
void labResultMaxCol(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT CAST(julianday(date(max(ResultDate))) - julianday(date(min(ResultDate))) AS INTEGER) + 1 AS maxcol, "
                              "date(min(ResultDate)) AS StartDate FROM tbLabResult WHERE IDNum = ?1 AND ResultDate IS NOT NULL "
                              "HAVING count(*) > 0"),
               {admission(a)});
}

// STATION..sp_Nurse_GetPatient_LabResult_NormalValues admission number: the results by section,
// exam and result time.
void labResultNormalValues(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT ifnull(SectionName, '') AS Section, ifnull(ExamName, '') AS Exam, "
                              "ifnull(NormalValue, '') AS NormalValue, ifnull(LabExamID, '') AS LabExamID, "
                              "ResultDate AS Resultdate, ifnull(Result, '') AS Result "
                              "FROM tbLabResult WHERE IDNum = ?1 ORDER BY SectionName, ExamName, ResultDate, ResultID"),
               {admission(a)});
}

// STATION..Nurse_GetNotes admission number: the notes, newest first (a narrow first column).
void nurseNotes(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT NoteID AS [ ], Transdate AS [Date], ifnull(Dayshift, '') AS Shift, ifnull(UserID, '') AS Nurse "
                              "FROM tbNurseNotes WHERE IDNum = ?1 ORDER BY Transdate DESC, NoteID DESC"),
               {admission(a)});
}

// PATIENT_DATA..sp_AOPD_GetClinicPersonalInfo hospital number: the personal information of the
// clinical summary.
void clinicPersonalInfo(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hosp = requiredText(a, 0, QStringLiteral("hospital number"));
    ctx.select(QStringLiteral("SELECT trim(ifnull(HouseStreet, '') || ' ' || ifnull(Barangay, '') || ' ' || ifnull(Town, '') || ' ' "
                              "|| ifnull(Province, '')) AS Address, ifnull(BirthPlace, '') AS BirthPlace, "
                              "ifnull(Nationality, '') AS Nationality, ifnull(Religion, '') AS Religion, "
                              "ifnull(CivilStatus, '') AS CivilStatus, ifnull(Spouse, '') AS Spouse, ifnull(Father, '') AS Father, "
                              "ifnull(Mother, '') AS Mother FROM tbMaster WHERE HospNum = ?1"),
               {hosp});
}

// STATION..Nurse_GetPostedMedicines admission number: the medicines on the visit's stock card,
// reversals netted per item and day.
void postedMedicines(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT min(c.TransDate) AS [Date], ifnull(i.ItemName, c.ItemID) AS Medicine, "
                              "sum(c.Quantity) AS Quantity, ifnull(i.Unit, '') AS Unit "
                              "FROM tbInvStockcard c LEFT JOIN tbInvMaster i ON i.ItemID = c.ItemID WHERE c.IDNum = ?1 "
                              "GROUP BY c.ItemID, i.ItemName, i.Unit, substr(c.TransDate, 1, 10) HAVING sum(c.Quantity) <> 0 "
                              "ORDER BY 1, 2"),
               {admission(a)});
}

// Patient_data..sp_AOPD_LoadConsultation hospital number: the patient's consultations, newest
// first (six columns), the revoked left out.
void loadConsultation(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hosp = requiredText(a, 0, QStringLiteral("hospital number"));
    ctx.select(QStringLiteral("SELECT o.IDNum AS [Admission #], o.AdmDate AS [Date], o.DcrDate AS Discharged, "
                              "ifnull(s.Service, ifnull(o.ServiceID1, '')) AS Service, "
                              "ifnull(d.LastName, '') || CASE WHEN d.LastName IS NULL THEN '' ELSE ', ' END || ifnull(d.FirstName, '') AS Doctor, "
                              "ifnull(h.AdmDiagnosis, '') AS Diagnosis "
                              "FROM tbOutPatient o LEFT JOIN tbCoService s ON s.ServiceID = o.ServiceID1 "
                              "LEFT JOIN tbCoDoctor d ON d.DoctorID = o.DoctorID1 LEFT JOIN tbOutPatientHistory h ON h.IdNum = o.IDNum "
                              "WHERE o.HospNum = ?1 AND o.OPDStatus <> 'R' ORDER BY o.AdmDate DESC, o.IDNum DESC"),
               {hosp});
}

} // namespace

void registerRecord(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("station..nurse_gethrt"), heartResults);
    registry.add(QStringLiteral("station..nurse_getpt"), rehabResults);
    registry.add(QStringLiteral("station..nurse_getnuclear"),
                 [](ProcedureContext &ctx, const QVariantList &a) { imagingResults(ctx, a, QStringLiteral("NU")); });
    registry.add(QStringLiteral("station..nurse_getpulmo"),
                 [](ProcedureContext &ctx, const QVariantList &a) { imagingResults(ctx, a, QStringLiteral("PA")); });
    registry.add(QStringLiteral("station..spnurse_get_radioresultinquiry"), radioResultInquiry);
    registry.add(QStringLiteral("station..sp_nurse_getpatient_labresult_maxcol"), labResultMaxCol);
    registry.add(QStringLiteral("station..sp_nurse_getpatient_labresult_normalvalues"), labResultNormalValues);
    registry.add(QStringLiteral("station..nurse_getnotes"), nurseNotes);
    registry.add(QStringLiteral("patient_data..sp_aopd_getclinicpersonalinfo"), clinicPersonalInfo);
    registry.add(QStringLiteral("station..nurse_getpostedmedicines"), postedMedicines);
    registry.add(QStringLiteral("patient_data..sp_aopd_loadconsultation"), loadConsultation);
}

} // namespace server::procedures
