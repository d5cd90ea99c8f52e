/*
 * Loads, checks and saves the result entry of one out-patient visit. loadResultEntry reads the
 * visit, its history and its profile in one query, with the catalogue names joined in, into a
 * ResultEntryData. The form edits that data. saveResultEntry validates it, reloads the stored
 * visit for the audit's before-image, and writes it back through two procedures and three updates
 * in one transaction, committed only after the audit row. The smaller functions hold the age text,
 * the edit right, the service sex and age rule, and the ICD catalogue lookup and its warnings.
 */
#include "ResultEntry.h"

#include "core/Audit.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

namespace discharge {

namespace {

// Every column read through here comes back trimmed; a null column gives an empty string.
QString field(const db::Recordset &rs, const QString &name)
{
    return rs.field(name).toString().trimmed();
}

// Blank or all-space text is written as SQL null; any other text is written trimmed.
QVariant orNull(const QString &text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed());
}

// A null or unreadable stored time gives the fallback instead, so the form always has a time to
// show.
QDateTime timeOr(const db::Recordset &rs, const QString &name, const QDateTime &fallback)
{
    const QDateTime d = rs.field(name).toDateTime();
    return d.isValid() ? d : fallback;
}

// The order of these columns is the order of ResultEntryData::profile and of the profile
// parameters passed to sp_AOPD_InsertUpdateOutProfile, so the three must change together.
const char *const kProfileColumns[8] = {"PEHEENT", "PEChestLung", "PECVS", "PEabdomen",
                                        "Others",  "Management",  "PertinentLab", "PresentIllness"};

// Builds the audit snapshot: the five service and doctor codes and the four diagnosis codes,
// trimmed, and the four note texts. saveResultEntry records one snapshot of the stored row and one
// of the entry being saved.
QVariantMap auditFields(const ResultEntryData &e)
{
    QVariantMap m;
    for (int i = 0; i < 5; ++i) {
        m.insert(QStringLiteral("ServiceID%1").arg(i + 1), e.services[i].code.trimmed());
        m.insert(QStringLiteral("DoctorID%1").arg(i + 1), e.doctorCodes[i].trimmed());
    }
    for (int i = 0; i < 4; ++i)
        m.insert(QStringLiteral("DiagnosisID%1").arg(i + 1), e.icdCodes[i].trimmed());
    m.insert(QStringLiteral("AdmDiagnosis"), e.initialDiagnosis.text);
    m.insert(QStringLiteral("Findings"), e.findings.text);
    m.insert(QStringLiteral("Medications"), e.medication.text);
    m.insert(QStringLiteral("Remarks"), e.remarks.text);
    return m;
}

} // namespace

// A blank hospital number returns "" without a query.
QString latestOutPatientVisit(db::Connection &connection, const QString &hospNum)
{
    if (hospNum.trimmed().isEmpty())
        return {};
    // isnull makes a visit with no OPDStatus count as not revoked. Visits sharing the newest
    // AdmDate are ordered by the highest IDNum.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select top 1 IDNum from Patient_Data..tbOutPatient where HospNum = ? and isnull(OPDStatus, '') <> 'R' "
                       "order by AdmDate desc, IDNum desc"),
        {hospNum.trimmed()});
    return rs.eof() ? QString() : rs.field(0).toString().trimmed();
}

// The select list and joins are built in loops and spliced in at %1 and %2. Each of the five
// services and doctors gets its own aliased left join (s1..s5, d1..d5), and each of the four
// diagnoses one on the ICD catalogue (i1..i4). A code not on file then gives an empty name instead
// of dropping the row.
std::optional<ResultEntryData> loadResultEntry(db::Connection &connection, const QString &hospNum,
                                               const QString &idNum, const QDateTime &now)
{
    QString columns;
    QString joins;
    for (int i = 1; i <= 5; ++i) {
        columns += QStringLiteral(", a.ServiceID%1, isnull(s%1.Service, '') AS Service%1, a.ServDateStart%1, a.ServDateEnd%1, "
                                  "a.DoctorID%1, isnull(d%1.LastName, '') AS DoctorLast%1, isnull(d%1.FirstName, '') AS DoctorFirst%1")
                       .arg(i);
        joins += QStringLiteral(" left join Build_File..tbCoService s%1 on s%1.ServiceID = a.ServiceID%1"
                                " left join Build_File..tbCoDoctor d%1 on d%1.DoctorID = a.DoctorID%1")
                     .arg(i);
    }
    // Only history diagnoses 1 to 4 are read. The ICD description comes back as Icd1..Icd4.
    for (int i = 1; i <= 4; ++i) {
        columns += QStringLiteral(", b.DiagnosisID%1, isnull(i%1.Description, '') AS Icd%1").arg(i);
        joins += QStringLiteral(" left join Build_File..tbCoICD i%1 on i%1.ICDCode = b.DiagnosisID%1").arg(i);
    }
    for (const char *c : kProfileColumns)
        columns += QStringLiteral(", isnull(p.%1, '') AS %1").arg(QString::fromLatin1(c));
    // The query matches on both IDNum and HospNum, so an admission number of another patient
    // returns no row and the function gives nullopt.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select m.LastName, m.FirstName, m.MiddleName, m.Sex, m.BirthDate, isnull(a.Age, m.Age) AS Age, "
                       "isnull(m.HouseStreet, '') AS HouseStreet, isnull(m.Barangay, '') AS Barangay, "
                       "isnull(m.Province, '') AS Province, a.AdmDate, isnull(a.Remarks, '') AS Remarks, "
                       "a.RemarksDateTime, a.RemarksDateTimeEnd, a.CauseofConsultationid1, a.CauseofConsultationid2, "
                       "a.CauseofConsultationid3, isnull(b.AdmDiagnosis, '') AS AdmDiagnosis, "
                       "b.AdmDiagnosisDateTime, b.AdmDiagnosisDateTimeEnd, isnull(b.Findings, '') AS Findings, "
                       "b.FindingsDateTime, b.FindingsDateTimeEnd, isnull(b.Medications, '') AS Medications, "
                       "b.MedicationsDateTime, b.MedicationsDateTimeEnd%1 "
                       "from Patient_Data..tbOutPatient a join Patient_Data..tbMaster m on m.HospNum = a.HospNum "
                       "left join Patient_Data..tbOutPatientHistory b on b.IdNum = a.IDNum "
                       "left join Patient_Data..tbOutPatientProfile p on p.IdNum = a.IDNum%2 "
                       "where a.IDNum = ? and a.HospNum = ?")
            .arg(columns, joins),
        {idNum.trimmed(), hospNum.trimmed()});
    if (rs.eof())
        return std::nullopt;
    ResultEntryData e;
    e.hospNum = hospNum.trimmed();
    e.idNum = idNum.trimmed();
    e.lastName = field(rs, QStringLiteral("LastName"));
    e.firstName = field(rs, QStringLiteral("FirstName"));
    e.middleName = field(rs, QStringLiteral("MiddleName"));
    e.sex = field(rs, QStringLiteral("Sex"));
    // The parts are joined even when empty, so a patient with no address shows " , ".
    e.address = field(rs, QStringLiteral("HouseStreet")) + QStringLiteral(" ") + field(rs, QStringLiteral("Barangay"))
                + QStringLiteral(", ") + field(rs, QStringLiteral("Province"));
    const QDate birth = rs.field(QStringLiteral("BirthDate")).toDate();
    // A stored 01/01/1900 is treated like a null birth date, so ageText never counts years from
    // it.
    e.birthDate = (birth.isValid() && birth != QDate(1900, 1, 1)) ? birth : QDate();
    e.age = ageText(field(rs, QStringLiteral("Age")), e.birthDate, now.date());
    e.admissionDate = rs.field(QStringLiteral("AdmDate")).toDateTime();
    // A service without a stored start or end time is shown as 23:59:59 today. Notes without times
    // default to `now` itself.
    const QDateTime endOfDay(now.date(), QTime(23, 59, 59));
    for (int i = 0; i < 5; ++i) {
        ServiceRow &s = e.services[i];
        s.code = field(rs, QStringLiteral("ServiceID%1").arg(i + 1));
        s.name = field(rs, QStringLiteral("Service%1").arg(i + 1));
        s.start = timeOr(rs, QStringLiteral("ServDateStart%1").arg(i + 1), endOfDay);
        s.end = timeOr(rs, QStringLiteral("ServDateEnd%1").arg(i + 1), endOfDay);
        e.doctorCodes[i] = field(rs, QStringLiteral("DoctorID%1").arg(i + 1));
        const QString last = field(rs, QStringLiteral("DoctorLast%1").arg(i + 1));
        // The name reads "LAST, FIRST" only when the doctor's last name was found. An unknown
        // doctor code leaves the name empty.
        e.doctorNames[i] = last.isEmpty() ? QString() : last + QStringLiteral(", ") + field(rs, QStringLiteral("DoctorFirst%1").arg(i + 1));
    }
    for (int i = 0; i < 4; ++i) {
        e.icdCodes[i] = field(rs, QStringLiteral("DiagnosisID%1").arg(i + 1));
        e.icdDescriptions[i] = field(rs, QStringLiteral("Icd%1").arg(i + 1));
    }
    // Note texts are kept as stored, untrimmed, unlike the codes read through field().
    auto note = [&](const char *text, const char *start, const char *end) {
        return DatedNote{rs.field(QString::fromLatin1(text)).toString(), timeOr(rs, QString::fromLatin1(start), now),
                         timeOr(rs, QString::fromLatin1(end), now)};
    };
    e.initialDiagnosis = note("AdmDiagnosis", "AdmDiagnosisDateTime", "AdmDiagnosisDateTimeEnd");
    e.findings = note("Findings", "FindingsDateTime", "FindingsDateTimeEnd");
    e.medication = note("Medications", "MedicationsDateTime", "MedicationsDateTimeEnd");
    e.remarks = note("Remarks", "RemarksDateTime", "RemarksDateTimeEnd");
    for (int i = 0; i < 3; ++i)
        e.causes[i] = field(rs, QStringLiteral("CauseofConsultationid%1").arg(i + 1));
    // Profile texts are also kept untrimmed. Index i matches kProfileColumns[i].
    for (int i = 0; i < 8; ++i)
        e.profile[i] = rs.field(QString::fromLatin1(kProfileColumns[i])).toString();
    return e;
}

// A non-blank stored age wins over the birth date.
QString ageText(const QString &storedAge, const QDate &birthDate, const QDate &today)
{
    if (!storedAge.trimmed().isEmpty())
        return storedAge.trimmed();
    if (!birthDate.isValid() || birthDate > today)
        return QStringLiteral("0");
    int years = today.year() - birthDate.year();
    // The birthday this year is taken as the first of the birth month plus day-1 days, so a 29
    // February birthday falls on 1 March in other years. Example: born 2000-02-29, today
    // 2023-02-28: years is 23, but 1 March 2023 is later than today, so the text is "22".
    if (QDate(today.year(), birthDate.month(), 1).addDays(birthDate.day() - 1) > today)
        --years;
    return QString::number(std::max(years, 0));
}

// "True" is compared trimmed and ignoring case, so " true " also enables Save.
bool mayEditResults(bool loaded, const QString &viewResults)
{
    return loaded && viewResults.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The code is read as a whole number, so "016" is service 16. A code that is not a number, such as
// "9A", is always accepted. The checks run in order and the first match wins. A male patient is
// refused services 9 and 16 before any age check. Service 13 is refused at any age above 0, and 14
// above 15. Service 16 below age 15 only asks for confirmation.
ServiceRule checkServiceForSexAndAge(const QString &serviceCode, const QString &sex, int age)
{
    bool numeric = false;
    const int code = serviceCode.trimmed().toInt(&numeric);
    if (!numeric)
        return ServiceRule::Accepted;
    if ((code == 9 || code == 16) && sex.trimmed().toUpper() == QLatin1String("M"))
        return ServiceRule::MaleRefused;
    if (code == 13 && age > 0)
        return ServiceRule::NewbornRefused;
    if (code == 14 && age > 15)
        return ServiceRule::PediatricsRefused;
    if (code == 16 && age < 15)
        return ServiceRule::AskObstetric;
    return ServiceRule::Accepted;
}

// Accepted gives an empty message.
QString serviceRuleMessage(ServiceRule rule)
{
    switch (rule) {
    case ServiceRule::MaleRefused: return QStringLiteral("Cannot use this service for male patient...");
    case ServiceRule::NewbornRefused: return QStringLiteral("Patient's age indicates that Newborn is not a valid service...");
    case ServiceRule::PediatricsRefused:
        return QStringLiteral("Patient's age indicates that Pediatrics is not a valid service...");
    case ServiceRule::AskObstetric:
        return QStringLiteral("Patient's age indicates that this is a Pediatric case. Are you sure this is an obsteric case?");
    case ServiceRule::Accepted: break;
    }
    return QString();
}

std::optional<IcdCode> findIcdCode(db::Connection &connection, const QString &code)
{
    // A catalogue entry with no AllowAsPrimary counts as "Y", so it may stand as primary. Sex and
    // AllowAsPrimary are upper-cased for the comparisons in icdWarning.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select ICDCode, Description, isnull(Sex, '') AS Sex, isnull(AllowAsPrimary, 'Y') AS AllowAsPrimary "
                       "from Build_File..tbCoICD where ICDCode = ?"),
        {code.trimmed()});
    if (rs.eof())
        return std::nullopt;
    return IcdCode{field(rs, QStringLiteral("ICDCode")), field(rs, QStringLiteral("Description")),
                   field(rs, QStringLiteral("Sex")).toUpper(), field(rs, QStringLiteral("AllowAsPrimary")).toUpper()};
}

// The sex warnings need both sexes known: a blank patient sex or a blank ICD sex gives no sex
// warning. Example: ICD sex "F" and patient "m" warns about female-only use.
QString icdWarning(const IcdCode &icd, const QString &patientSex, bool primary)
{
    const QString sex = patientSex.trimmed().toUpper();
    if (icd.sex == QLatin1String("F") && sex == QLatin1String("M"))
        return QStringLiteral("ICD Code %1 is only applied to female patients...").arg(icd.code);
    if (icd.sex == QLatin1String("M") && sex == QLatin1String("F"))
        return QStringLiteral("ICD code %1 is only applied to male patients...").arg(icd.code);
    if (primary && icd.allowAsPrimary != QLatin1String("Y"))
        return QStringLiteral("ICD Code %1 should not be used alone. It must always be used in addition to a dagger code. "
                              "Please enter the primary diagnosis first...")
            .arg(icd.code);
    return QString();
}

// Blank codes are never compared. All five services are checked against the earlier ones, but only
// the first three doctor codes are. The first repeat found gives the message.
QString validateResultEntry(const ResultEntryData &entry)
{
    for (int i = 0; i < 5; ++i) {
        const QString code = entry.services[i].code.trimmed();
        for (int j = 0; j < i && !code.isEmpty(); ++j) {
            if (entry.services[j].code.trimmed() == code)
                return QStringLiteral("Selected Services is already assigned to the patient");
        }
    }
    for (int i = 0; i < 3; ++i) {
        const QString code = entry.doctorCodes[i].trimmed();
        for (int j = 0; j < i && !code.isEmpty(); ++j) {
            if (entry.doctorCodes[j].trimmed() == code)
                return QStringLiteral("Selected Doctor is already assigned to the patient");
        }
    }
    return QString();
}

void saveResultEntry(db::Connection &connection, const ResultEntryData &e)
{
    // A failed validation is thrown as a DbError with code 50000 before any transaction is opened,
    // so callers handle it like a failed statement.
    const QString problem = validateResultEntry(e);
    if (!problem.isEmpty())
        throw db::DbError({50000, problem, QStringLiteral("Result entry"), QString()});
    const QString hospNum = e.hospNum.trimmed();
    const QString idNum = e.idNum.trimmed();
    db::Transaction transaction(connection);
    // The stored visit is reloaded inside the transaction. It both proves the visit belongs to the
    // patient and provides the audit's before-image.
    const std::optional<ResultEntryData> before = loadResultEntry(connection, hospNum, idNum, QDateTime());
    if (!before)
        throw db::DbError({50000, QStringLiteral("Hosp. # (%1) was never an out-patient.").arg(hospNum),
                           QStringLiteral("Result entry"), QString()});
    // The procedure takes the first service and doctor, diagnoses 1 to 3, three notes and the
    // three causes, in this parameter order. The other services, doctors and the fourth diagnosis
    // are written by the updates below.
    connection.callProcedure(QStringLiteral("Patient_Data..sp_AOPD_UpdateOPDHistory"),
                             {hospNum, idNum, e.services[0].code.trimmed(), e.doctorCodes[0].trimmed(),
                              e.icdCodes[0].trimmed(), e.icdCodes[1].trimmed(), e.icdCodes[2].trimmed(), e.findings.text,
                              e.medication.text, e.remarks.text, e.causes[0].trimmed(), e.causes[1].trimmed(),
                              e.causes[2].trimmed()});
    // The parameters are hospital and admission numbers, the eight profile texts in
    // kProfileColumns order, then the two fixed values " " and "1".
    QVariantList profile{hospNum, idNum};
    for (const QString &p : e.profile)
        profile << p;
    profile << QStringLiteral(" ") << QStringLiteral("1");
    connection.callProcedure(QStringLiteral("Patient_Data..sp_AOPD_InsertUpdateOutProfile"), profile);
    connection.execute(QStringLiteral("update Patient_Data..tbOutPatientHistory set AdmDiagnosis = ?, DiagnosisID4 = ? "
                                      "where IdNum = ?"),
                       {e.initialDiagnosis.text, orNull(e.icdCodes[3]), idNum});
    // The placeholders run ServiceID2..5, DoctorID2..5, then a start and end time for services 1
    // to 5, the remarks times and IDNum, 21 in all. The list must keep this exact order.
    QVariantList visit;
    for (int i = 1; i < 5; ++i)
        visit << orNull(e.services[i].code);
    for (int i = 1; i < 5; ++i)
        visit << orNull(e.doctorCodes[i]);
    // A row counts only with both its code and name: otherwise its times are cleared.
    auto start = [](bool filled, const QDateTime &d) { return filled && d.isValid() ? QVariant(d) : QVariant(); };
    for (const ServiceRow &s : e.services)
        visit << start(s.filled(), s.start) << start(s.filled(), s.end);
    visit << start(e.remarks.filled(), e.remarks.start) << start(e.remarks.filled(), e.remarks.end) << idNum;
    connection.execute(
        QStringLiteral("update Patient_Data..tbOutPatient set ServiceID2 = ?, ServiceID3 = ?, ServiceID4 = ?, ServiceID5 = ?, "
                       "DoctorID2 = ?, DoctorID3 = ?, DoctorID4 = ?, DoctorID5 = ?, "
                       "ServDateStart1 = ?, ServDateEnd1 = ?, ServDateStart2 = ?, ServDateEnd2 = ?, "
                       "ServDateStart3 = ?, ServDateEnd3 = ?, ServDateStart4 = ?, ServDateEnd4 = ?, "
                       "ServDateStart5 = ?, ServDateEnd5 = ?, RemarksDateTime = ?, RemarksDateTimeEnd = ? "
                       "where IDNum = ?"),
        visit);
    connection.execute(
        QStringLiteral("update Patient_Data..tbOutPatientHistory set AdmDiagnosisDateTime = ?, AdmDiagnosisDateTimeEnd = ?, "
                       "FindingsDateTime = ?, FindingsDateTimeEnd = ?, MedicationsDateTime = ?, MedicationsDateTimeEnd = ? "
                       "where IdNum = ?"),
        {start(e.initialDiagnosis.filled(), e.initialDiagnosis.start), start(e.initialDiagnosis.filled(), e.initialDiagnosis.end),
         start(e.findings.filled(), e.findings.start), start(e.findings.filled(), e.findings.end),
         start(e.medication.filled(), e.medication.start), start(e.medication.filled(), e.medication.end), idNum});
    // The audit row is written inside the same transaction, so a failed audit also leaves the
    // visit unwritten.
    core::audit(connection, QStringLiteral("Result entry saved"), QStringLiteral("Patient_Data..tbOutPatientHistory"), idNum,
                before ? auditFields(*before) : QVariantMap{}, auditFields(e), {hospNum, idNum});
    // Commit is the last step: any exception thrown above leaves the transaction uncommitted.
    transaction.commit();
}

} // namespace discharge
