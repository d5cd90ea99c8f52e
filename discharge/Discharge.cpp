/*
 * Loads, checks and saves the discharge of an out-patient visit. loadDischarge reads the visit,
 * the patient and up to five doctor and service slots in one query. validateDischarge and
 * pendingRequests decide whether saveDischarge may go on; inside one Transaction it reads the
 * stored row as the audit's before-image, calls the update procedure, writes the diagnosis, may
 * send an admitting communication, audits the change and commits. The category index 0 to 3 is
 * stored as the status codes E, D, A and M.
 */
#include "Discharge.h"
#include "clinical/RequestChecks.h"

#include "core/Audit.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

namespace discharge {

namespace {

// Names are Latin-1 C strings; an unknown column throws DbError from Recordset::field.
QString text(const db::Recordset &rs, const char *field)
{
    return rs.field(QString::fromLatin1(field)).toString().trimmed();
}

// An invalid date-time is passed on as a null QVariant rather than as an invalid date.
QVariant dateOrNull(const QDateTime &d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariantMap auditFields(const DischargeEntry &e)
{
    // A negative category, which categoryOf gives for an unknown stored status, is written as an
    // empty OPDStatus instead of the "M" categoryCode would return.
    QVariantMap m{{QStringLiteral("OPDStatus"), e.category < 0 ? QString() : categoryCode(e.category)},
                  {QStringLiteral("DcrDate"), dateOrNull(e.discharge)},
                  {QStringLiteral("OPClassification"), QString::number(e.classification)},
                  {QStringLiteral("ReasonOfReferral"), e.reasonOfReferral},
                  {QStringLiteral("ReferredFrom"), e.referredFrom}};
    // value(i) yields an empty string for a missing slot, so fewer than five codes still fill all
    // ten keys.
    for (int i = 0; i < 5; ++i) {
        m.insert(QStringLiteral("ServiceID%1").arg(i + 1), e.serviceCodes.value(i).trimmed());
        m.insert(QStringLiteral("DoctorID%1").arg(i + 1), e.doctorCodes.value(i).trimmed());
    }
    return m;
}

} // namespace

QStringList categoryCaptions()
{
    return {QStringLiteral("Consultation"), QStringLiteral("D.O.A / Natural Death"), QStringLiteral("For Admission"),
            QStringLiteral("DAMA/HAMA")};
}

QString categoryCode(int category)
{
    // Any value outside 0 to 2, including -1, maps to "M".
    switch (category) {
    case 0: return QStringLiteral("E");
    case 1: return QStringLiteral("D");
    case 2: return QStringLiteral("A");
    default: return QStringLiteral("M");
    }
}

int categoryOf(const QString &opdStatus)
{
    // Inverse of categoryCode, ignoring case and blanks: " a " gives 2 and an unknown code gives
    // -1.
    return QStringList{QStringLiteral("E"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("M")}.indexOf(
        opdStatus.trimmed().toUpper());
}

QStringList classificationCaptions()
{
    // Thirteen captions at indices 0 to 12, the range loadDischarge and validateDischarge accept
    // for a classification.
    return {QStringLiteral("Adm. and Dcr."), QStringLiteral("Stayed > 24 hrs."), QStringLiteral("Expired"),
            QStringLiteral("HEMO"),          QStringLiteral("CIPD"),             QStringLiteral("CAPD"),
            QStringLiteral("APD"),           QStringLiteral("Reffered"),         QStringLiteral("Sent Home"),
            QStringLiteral("ESRD"),          QStringLiteral("Med. Cert."),       QStringLiteral("OWC"),
            QStringLiteral("Referral")};
}

LoadedDischarge loadDischarge(db::Connection &connection, const QString &hospNum, const QString &idNum,
                              const QDateTime &now)
{
    LoadedDischarge out;
    QString doctors, services;
    // Slot 1 adds DoctorID1, DoctorLast1, DoctorFirst1, ServiceID1 and Service1; the left joins
    // keep the visit row when a code matches no doctor or service, with empty names.
    for (int i = 1; i <= 5; ++i) {
        doctors += QStringLiteral(", a.DoctorID%1, isnull(d%1.LastName, '') AS DoctorLast%1, isnull(d%1.FirstName, '') AS DoctorFirst%1").arg(i);
        services += QStringLiteral(", a.ServiceID%1, isnull(s%1.Service, '') AS Service%1").arg(i);
    }
    QString joins;
    for (int i = 1; i <= 5; ++i)
        joins += QStringLiteral(" left join Build_File..tbCoDoctor d%1 on d%1.DoctorID = a.DoctorID%1"
                                " left join Build_File..tbCoService s%1 on s%1.ServiceID = a.ServiceID%1").arg(i);
    // The three pieces are substituted in one arg call, so text inside them is not scanned again
    // for markers; the two ? parameters bind idNum then hospNum, in the where clause's order.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select m.LastName, m.FirstName, m.MiddleName, m.Sex, m.BirthDate, isnull(a.Age, m.Age) AS Age, "
                       "a.AdmDate, a.DcrDate, a.OPDStatus, isnull(a.OPClassification, '') AS OPClassification, "
                       "isnull(a.ReasonOfReferral, '') AS ReasonOfReferral, isnull(a.ReferredFrom, '') AS ReferredFrom, "
                       "isnull(b.Findings, '') AS Findings, isnull(b.Medications, '') AS Medications, "
                       "isnull(b.ChiefComplaints, '') AS ChiefComplaints, isnull(b.AdmDiagnosis, '') AS AdmDiagnosis%1%2 "
                       "from Patient_Data..tbOutPatient a join Patient_Data..tbMaster m on m.HospNum = a.HospNum "
                       "left join Patient_Data..tbOutPatientHistory b on b.IdNum = a.IDNum%3 "
                       "where a.IDNum = ? and a.HospNum = ?")
            .arg(doctors, services, joins),
        {idNum.trimmed(), hospNum.trimmed()});
    // No such visit: found stays unset and the entry keeps its defaults.
    if (rs.eof())
        return out;
    out.found = true;
    DischargeEntry &e = out.entry;
    e.hospNum = hospNum.trimmed();
    e.idNum = idNum.trimmed();
    e.lastName = text(rs, "LastName");
    e.firstName = text(rs, "FirstName");
    e.middleName = text(rs, "MiddleName");
    e.sex = text(rs, "Sex");
    e.birthDate = rs.field(QStringLiteral("BirthDate")).toDate();
    e.age = text(rs, "Age");
    e.admission = rs.field(QStringLiteral("AdmDate")).toDateTime();
    // The proposed discharge is now, not the stored DcrDate; DcrDate only decides the
    // classification below.
    e.discharge = now;
    e.chiefComplaints = rs.field(QStringLiteral("ChiefComplaints")).toString();
    e.initialDiagnosis = rs.field(QStringLiteral("AdmDiagnosis")).toString();
    e.findings = rs.field(QStringLiteral("Findings")).toString();
    e.medications = rs.field(QStringLiteral("Medications")).toString();
    e.reasonOfReferral = rs.field(QStringLiteral("ReasonOfReferral")).toString();
    e.referredFrom = rs.field(QStringLiteral("ReferredFrom")).toString();
    // An unknown stored status falls back to category 0, Consultation.
    const int category = categoryOf(text(rs, "OPDStatus"));
    e.category = category < 0 ? 0 : category;
    bool numeric = false;
    // A stored classification is kept only when it is a number from 0 to 12; otherwise 0 when the
    // visit has a DcrDate, else the entry's default is left untouched.
    const int classification = text(rs, "OPClassification").toInt(&numeric);
    if (numeric && classification >= 0 && classification <= 12)
        e.classification = classification;
    else if (!rs.field(QStringLiteral("DcrDate")).isNull())
        e.classification = 0;
    for (int i = 0; i < 5; ++i) {
        e.doctorCodes[i] = rs.field(QStringLiteral("DoctorID%1").arg(i + 1)).toString().trimmed();
        const QString last = rs.field(QStringLiteral("DoctorLast%1").arg(i + 1)).toString().trimmed();
        // Shown as "Last ,First"; empty when the join found no doctor, even if a code is stored.
        e.doctorNames[i] = last.isEmpty() ? QString()
                                          : last + QStringLiteral(" ,") + rs.field(QStringLiteral("DoctorFirst%1").arg(i + 1)).toString().trimmed();
        e.serviceCodes[i] = rs.field(QStringLiteral("ServiceID%1").arg(i + 1)).toString().trimmed();
        e.serviceNames[i] = rs.field(QStringLiteral("Service%1").arg(i + 1)).toString().trimmed();
    }
    return out;
}

bool dischargeDateValid(const QDateTime &discharge, const QDateTime &admission, const QDateTime &now)
{
    // Against admission only the dates are compared, so a discharge at 09:00 on the day of a 10:00
    // admission passes; an invalid admission skips that check, and the discharge may not be later
    // than now.
    if (!discharge.isValid())
        return false;
    if (admission.isValid() && discharge.date() < admission.date())
        return false;
    return discharge <= now;
}

Pending pendingRequests(db::Connection &connection, const QString &idNum)
{
    const QString id = idNum.trimmed();
    // Checks run in order and the first hit is returned; top 1 only tests that a row exists, and a
    // null or blank RecordStatus counts as pending.
    db::Recordset exams = connection.openRecordset(
        QStringLiteral("select top 1 LineID from Station..tbNurseCommunicationFile "
                       "where idnum = ? and isnull(RecordStatus, '') = ''"),
        {id});
    if (!exams.eof())
        return Pending::ExamRequests;
    db::Recordset assessments = connection.openRecordset(
        QStringLiteral("select top 1 LineID from Billing..tbcashassessment "
                       "where Idnum = ? and DepartmentID = 'OP' and isnull(RecordStatus, '') = ''"),
        {id});
    if (!assessments.eof())
        return Pending::CashAssessments;
    // The log book's pending requests: the one rule the request status and the pick checks read.
    if (!clinical::pendingRequests(connection, id).isEmpty())
        return Pending::Requests;
    return Pending::Nothing;
}

QString pendingMessage(Pending pending)
{
    // Nothing yields an empty message, which callers read as no refusal.
    switch (pending) {
    case Pending::ExamRequests:
        return QStringLiteral("There are pending exam request, please cancel it first before discharging consultation.");
    case Pending::CashAssessments:
        return QStringLiteral("There are pending cash assesstment, please cancel it first before discharging consultation.");
    case Pending::Requests:
        return QStringLiteral("Records indicate that this Patient has pending requests! You can`t discharge this patient!");
    case Pending::Nothing:
        break;
    }
    return QString();
}

QString validateDischarge(const DischargeEntry &entry, const QDateTime &now)
{
    // Rules are checked in order and the first failing one's message is returned; an empty result
    // means the entry may be saved.
    if (entry.lastName.trimmed().isEmpty())
        return QStringLiteral("Can't Save Incomplete Data!!!");
    if (entry.classification < 0 || entry.classification > 12)
        return QStringLiteral("Please Indicate the OPD Classification of the Patient !");
    if (entry.classification == kReferred) {
        if (entry.reasonOfReferral.trimmed().isEmpty())
            return QStringLiteral("Please Indicate the Reason of Referral!");
        if (entry.referredFrom.trimmed().isEmpty())
            return QStringLiteral("Please Indicate from where the Patient was referred!");
    }
    // A set discharge date must pass dischargeDateValid; an unset one is refused only for the For
    // Admission category.
    if (entry.discharge.isValid() && !dischargeDateValid(entry.discharge, entry.admission, now))
        return QStringLiteral("Invalid discharge date!");
    if (entry.category == kForAdmission && !entry.discharge.isValid())
        return QStringLiteral("Invalid discharge date!");
    return QString();
}

DischargeOutcome saveDischarge(db::Connection &connection, const DischargeEntry &entry, const QString &employeeCode,
                               const QDateTime &now, bool allowWithPending)
{
    DischargeOutcome outcome;
    // A refusal is returned before any transaction is opened or any statement run.
    outcome.refusal = validateDischarge(entry, now);
    if (!outcome.refusal.isEmpty())
        return outcome;
    const QString hospNum = entry.hospNum.trimmed();
    const QString idNum = entry.idNum.trimmed();
    // When the connection already has a transaction open, this guard joins it and leaves commit
    // and rollback to its owner.
    db::Transaction transaction(connection);
    // Checked inside the transaction, so that a request another station saves meanwhile waits
    // for the discharge or stops it.
    if (entry.discharge.isValid() && !allowWithPending) {
        const Pending pending = pendingRequests(connection, idNum);
        if (pending != Pending::Nothing) {
            outcome.refusal = pendingMessage(pending);
            // Returning here lets the guard's destructor roll back the transaction it began.
            return outcome;
        }
    }
    DischargeEntry before;
    {
        db::Recordset rs = connection.openRecordset(
            QStringLiteral("select OPDStatus, DcrDate, isnull(OPClassification, '') AS OPClassification, "
                           "isnull(ReasonOfReferral, '') AS ReasonOfReferral, isnull(ReferredFrom, '') AS ReferredFrom, "
                           "ServiceID1, ServiceID2, ServiceID3, ServiceID4, ServiceID5, "
                           "DoctorID1, DoctorID2, DoctorID3, DoctorID4, DoctorID5 "
                           "from Patient_Data..tbOutPatient where IDNum = ? and HospNum = ?"),
            {idNum, hospNum});
        // A missing visit or one with status "R" throws DbError 50000; unwinding rolls the
        // transaction back.
        if (rs.eof() || text(rs, "OPDStatus") == QLatin1String("R"))
            throw db::DbError({50000, QStringLiteral("Admission %1 is not an open out-patient visit of hospital # %2.").arg(idNum, hospNum),
                               QStringLiteral("Discharge"), QString()});
        {
            before.category = categoryOf(text(rs, "OPDStatus"));
            before.discharge = rs.field(QStringLiteral("DcrDate")).toDateTime();
            // No range check here: blank or non-numeric text reads 0.
            before.classification = text(rs, "OPClassification").toInt();
            before.reasonOfReferral = rs.field(QStringLiteral("ReasonOfReferral")).toString();
            before.referredFrom = rs.field(QStringLiteral("ReferredFrom")).toString();
            for (int i = 0; i < 5; ++i) {
                // text takes a C string, so the built name is converted to Latin-1; the temporary
                // lives until the call returns.
                before.serviceCodes[i] = text(rs, QStringLiteral("ServiceID%1").arg(i + 1).toLatin1().constData());
                before.doctorCodes[i] = text(rs, QStringLiteral("DoctorID%1").arg(i + 1).toLatin1().constData());
            }
        }
    }
    // The order here is the procedure's parameter order, 22 values: hospital #, admission id,
    // status code, five services, five doctors, findings, medications, complaints, admission,
    // discharge, classification, two referral fields, employee code.
    QVariantList values{hospNum, idNum, categoryCode(entry.category)};
    for (int i = 0; i < 5; ++i)
        values << entry.serviceCodes.value(i).trimmed();
    for (int i = 0; i < 5; ++i)
        values << entry.doctorCodes.value(i).trimmed();
    values << entry.findings << entry.medications << entry.chiefComplaints << dateOrNull(entry.admission)
           << dateOrNull(entry.discharge) << QString::number(entry.classification)
           << (entry.classification == kReferred ? entry.reasonOfReferral : QString())
           << (entry.classification == kReferred ? entry.referredFrom : QString()) << employeeCode.trimmed();
    connection.callProcedure(QStringLiteral("PATIENT_DATA..OPD_UpdateOPDHistory"), values);
    // The initial diagnosis is not among the procedure's values, so it is written by its own
    // statement in the same transaction.
    connection.execute(QStringLiteral("update Patient_Data..tbOutPatientHistory set AdmDiagnosis = ? where IdNum = ?"),
                       {entry.initialDiagnosis, idNum});
    // Only a For Admission discharge dated today sends the admitting communication; one dated
    // yesterday saves without it.
    if (entry.category == kForAdmission && entry.discharge.isValid() && entry.discharge.date() == now.date()) {
        connection.callProcedure(QStringLiteral("PATIENT_DATA..sp_ER_Save_Admitting_Communication"),
                                 {hospNum, idNum, employeeCode.trimmed()});
        outcome.admittingCommunicationSent = true;
    }
    // The after-image blanks the referral fields unless the patient is referred, matching the
    // empty values sent to the procedure.
    DischargeEntry after = entry;
    if (after.classification != kReferred) {
        after.reasonOfReferral.clear();
        after.referredFrom.clear();
    }
    // The audit is written inside the transaction, so it commits or rolls back with the save.
    core::audit(connection,
                entry.discharge.isValid() ? QStringLiteral("Out-patient discharged") : QStringLiteral("Discharge data saved"),
                QStringLiteral("Patient_Data..tbOutPatient"), idNum, auditFields(before), auditFields(after),
                {hospNum, idNum});
    // A failed commit throws DbError after rolling back, so saved is never set for it.
    transaction.commit();
    outcome.saved = true;
    return outcome;
}

} // namespace discharge

namespace discharge {

QString doctorNameOf(db::Connection &connection, const QString &code)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select LastName, FirstName from Build_File..tbCoDoctor where DoctorID = ?"), {code.trimmed()});
    if (rs.eof())
        return QString();
    // Columns are read by position: 0 is LastName, 1 is FirstName; an unknown code gives an empty
    // name.
    return rs.field(0).toString().trimmed() + QStringLiteral(" ,") + rs.field(1).toString().trimmed();
}

QString serviceNameOf(db::Connection &connection, const QString &code)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select Service from Build_File..tbCoService where ServiceID = ?"), {code.trimmed()});
    // An unknown service code gives an empty name.
    return rs.eof() ? QString() : rs.field(0).toString().trimmed();
}

} // namespace discharge
