/*
 * Patient-record work on the patient database: checking whether a patient's name may be changed
 * and then changing it, validating new names, searching the master patient list, reading an
 * old-account balance, and listing a patient's consultations and confinements. Each function runs
 * stored procedures or parameterised statements on the caller's connection. The helper questions
 * and checks only build messages, and an empty string means nothing to ask. changeName repeats the
 * name validation itself. It writes the new name, a user-update row and an audit entry inside one
 * transaction, committed only when every check passes.
 */
#include "PatientRecords.h"

#include "core/Audit.h"
#include "db/Connection.h"
#include "db/Recordset.h"
#include "db/Transaction.h"

namespace patients {

namespace {

// Field i as trimmed text. The history and search readers use it for every text column.
QString text(const db::Recordset &rs, int i)
{
    return rs.field(i).toString().trimmed();
}

// Trimmed, upper-cased names keyed by column, used as the before and after values of the audit
// entry.
QVariantMap nameFields(const PatientNames &n)
{
    return {{QStringLiteral("LastName"), n.lastName.trimmed().toUpper()},
            {QStringLiteral("FirstName"), n.firstName.trimmed().toUpper()},
            {QStringLiteral("MiddleName"), n.middleName.trimmed().toUpper()}};
}

// Copies the rows in recordset order and advances its own copy of the recordset. Columns 0–1 are
// trimmed, 2–4 are read as date-times, and 5–6 are kept untrimmed.
QList<HistoryRow> historyRows(db::Recordset rs)
{
    QList<HistoryRow> out;
    for (; !rs.eof(); rs.moveNext())
        out.append({text(rs, 0), text(rs, 1), rs.field(2).toDateTime(), rs.field(3).toDateTime(), rs.field(4).toDateTime(),
                    rs.field(5).toString(), rs.field(6).toString()});
    return out;
}

} // namespace

// Refusals come in this order: no registration, more than one registration, the one registration's
// DcrDate is not today or its PatientType is not "O", and no master record. Only when none applies
// is allowed set and current filled from the master record.
NameEditCheck checkNameEditable(db::Connection &connection, const QString &hospNum, const QDate &today)
{
    NameEditCheck check;
    // Normalised once, so the lookups and the refusal texts use the same upper-case number.
    const QString number = hospNum.trimmed().toUpper();
    db::Recordset rs = connection.callProcedure(
        QStringLiteral("Patient_Data..sp_AOPD_Search_Inpatient_And_Outpatient_Registration"), {number});
    if (rs.eof()) {
        check.refusal = QStringLiteral("Hospital # %1 was never an outpatient.").arg(number);
        return check;
    }
    // More than one row means several registrations of either kind. The checks below can then read
    // the single row at the cursor.
    if (rs.recordCount() > 1) {
        check.refusal = QStringLiteral("Hospital # %1 has already been admitted more than once before either as an outpatient "
                                       "or an inpatient. You must go to the MEDICAL RECORDS department if you really want to "
                                       "change the patient's name.")
                            .arg(number);
        return check;
    }
    if (rs.field(QStringLiteral("DcrDate")).toDate() != today
        || rs.field(QStringLiteral("PatientType")).toString().trimmed().toUpper() != QLatin1String("O")) {
        check.refusal = QStringLiteral("You can only change names of outpatient admitted today.");
        return check;
    }
    db::Recordset master = connection.callProcedure(QStringLiteral("Patient_Data..sp_aopd_search_tbmaster"),
                                                    {number, QString(), QString(), QStringLiteral("4")});
    if (master.eof()) {
        check.refusal = QStringLiteral("Hospital number does not exist.");
        return check;
    }
    check.allowed = true;
    // The number is upper-cased here, but the names keep the case they have in the master record.
    check.current = {master.field(QStringLiteral("HospNum")).toString().trimmed().toUpper(),
                     master.field(QStringLiteral("LastName")).toString().trimmed(),
                     master.field(QStringLiteral("FirstName")).toString().trimmed(),
                     master.field(QStringLiteral("MiddleName")).toString().trimmed()};
    return check;
}

// Returns the message and the index of the offending part (0 last, 1 first, 2 middle). An empty
// message means the names pass. Double spaces are looked for in the untrimmed text, and a blank
// middle name is allowed.
NameProblem validateNewNames(const PatientNames &names)
{
    if (names.lastName.trimmed().isEmpty())
        return {QStringLiteral("Last name cannot be left blank."), 0};
    if (names.firstName.trimmed().isEmpty())
        return {QStringLiteral("First name cannot be left blank."), 1};
    const QString parts[3] = {names.lastName, names.firstName, names.middleName};
    for (int i = 0; i < 3; ++i) {
        if (parts[i].contains(QLatin1String("  ")))
            return {QStringLiteral("Double spaces are not allowed."), i};
    }
    return {};
}

// Asks only when an existing middle name would be dropped.
QString middleNameQuestion(const PatientNames &current, const PatientNames &wanted)
{
    if (!current.middleName.trimmed().isEmpty() && wanted.middleName.trimmed().isEmpty())
        return QStringLiteral("The patient's name has a middle name. Are you sure you don't want to retain this ?");
    return QString();
}

// Uses the first suffix in list order found after a space. For example, "CRUZ III" already
// contains " II", so the question names II. "SANTOS IVAN" matches " IV".
QString suffixQuestion(const QString &newLastName)
{
    const QString last = newLastName.toUpper();
    for (const char *suffix : {"JR", "SR", "II", "III", "IV"}) {
        if (last.contains(QStringLiteral(" ") + QString::fromLatin1(suffix)))
            return QStringLiteral("It is imperative that you place %1 at the patient's first name. Is this correct ?")
                .arg(QString::fromLatin1(suffix));
    }
    return QString();
}

// Each refusal returns without committing the transaction.
NameChange changeName(db::Connection &connection, const PatientNames &current, const PatientNames &wanted,
                      const QString &employeeCode)
{
    NameChange out;
    const NameProblem problem = validateNewNames(wanted);
    if (!problem.message.isEmpty()) {
        out.refusal = problem.message;
        return out;
    }
    const QString hospNum = current.hospNum.trimmed().toUpper();
    const QString last = wanted.lastName.trimmed().toUpper();
    const QString first = wanted.firstName.trimmed().toUpper();
    const QString middle = wanted.middleName.trimmed().toUpper();
    // Compared in normalised form, so a change of case or spacing alone counts as unchanged. The
    // duplicate-name search is then skipped, but the name procedure, the update row and the audit
    // entry are still written.
    const bool changed = last != current.lastName.trimmed().toUpper() || first != current.firstName.trimmed().toUpper()
                         || middle != current.middleName.trimmed().toUpper();
    db::Transaction transaction(connection);
    db::Recordset master = connection.openRecordset(
        QStringLiteral("select count(*) from Patient_Data..tbMaster where HospNum = ?"), {hospNum});
    // The number must match exactly one master row.
    if (master.field(0).toInt() != 1) {
        out.refusal = QStringLiteral("Hospital number does not exist.");
        return out;
    }
    if (changed) {
        db::Recordset same = connection.callProcedure(QStringLiteral("Patient_Data..sp_aopd_search_duplicate_name"),
                                                      {last, first, middle});
        for (; !same.eof(); same.moveNext()) {
            // Rows carrying the patient's own number are skipped, and any other number refuses the
            // change.
            if (same.field(QStringLiteral("HospNum")).toString().trimmed().toUpper() != hospNum) {
                out.refusal = QStringLiteral("There is already another patient with exactly the same name as the one you entered.");
                return out;
            }
        }
    }
    connection.callProcedure(QStringLiteral("Patient_Data..sp_aopd_change_name"), {last, first, middle, hospNum});
    // The old names go in trimmed, in their stored case, and the new names go in upper case. For
    // example, from Cruz/Juan/"" to CRUZ/JUAN/PEDRO the remark is "NAME CHANGED FROM Cruz, Juan
    // TO CRUZ, JUAN PEDRO". An empty old middle name leaves the double space.
    connection.execute(QStringLiteral("insert into Patient_Data..tbAdmUserUpdates (HospNum, IDNum, TransDate, UserID, Remarks) "
                                      "values (?, null, getdate(), ?, ?)"),
                       {hospNum, employeeCode.trimmed(),
                        QStringLiteral("NAME CHANGED FROM %1, %2 %3 TO %4, %5 %6")
                            .arg(current.lastName.trimmed(), current.firstName.trimmed(), current.middleName.trimmed(), last,
                                 first, middle)
                            .trimmed()});
    core::audit(connection, QStringLiteral("Patient name changed"), QStringLiteral("Patient_Data..tbMaster"), hospNum,
                nameFields(current), nameFields(wanted), {hospNum, QString()});
    transaction.commit();
    out.saved = true;
    return out;
}

// Builds "year.MM.DD", adding the month only when it is 1–12 and the day only after a valid month
// and when it is 1–31. For example, (1985, 3, 7) gives "1985.03.07", (1985, 0, 7) gives "1985",
// and a year of 0 or less gives "". The day is not checked against the month's length.
QString birthText(int year, int month, int day)
{
    if (year <= 0)
        return QString();
    QString out = QString::number(year);
    if (month >= 1 && month <= 12) {
        out += QStringLiteral(".") + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        if (day >= 1 && day <= 31)
            out += QStringLiteral(".") + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
    }
    return out;
}

QString nameLabelProblem(const QString &name)
{
    // Padding with spaces lets a label at either end match. " II" and " IV" have no trailing
    // space, so "III" and a later word such as "IVAN" also match.
    const QString padded = QStringLiteral(" ") + name.trimmed().toUpper() + QStringLiteral(" ");
    for (const char *label : {" JR ", " SR ", " II", " IV"}) {
        if (padded.contains(QString::fromLatin1(label)))
            return QStringLiteral("Please enter labels like Jr, Sr, II, VI or the like in the patient's firstname...");
    }
    return QString();
}

// True when the procedure returns at least one row.
bool knownName(db::Connection &connection, const QString &name)
{
    return !connection.callProcedure(QStringLiteral("Patient_Data..sp_Adm_ValidateLastName"), {name.trimmed()}).eof();
}

QList<MasterRow> searchMaster(db::Connection &connection, const MasterSearch &s)
{
    QList<MasterRow> out;
    db::Recordset rs = connection.callProcedure(
        QStringLiteral("Patient_Data..sp_Adm_MasterPatientSearch"),
        {s.lastName.trimmed(), s.firstName.trimmed(), s.middleName.trimmed(), s.sex.trimmed(), s.hospNum.trimmed(),
         birthText(s.birthYear, s.birthMonth, s.birthDay), s.ageFrom, s.ageTo});
    for (; !rs.eof(); rs.moveNext()) {
        // Column 3 is read as a date and placed last, after the text of columns 0–2 and 4–8.
        out.append({text(rs, 0), text(rs, 1), text(rs, 2), text(rs, 4), text(rs, 5), text(rs, 6), text(rs, 7), text(rs, 8),
                    rs.field(3).toDate()});
    }
    return out;
}

QString unpaidBill(db::Connection &connection, const QString &hospNum)
{
    db::Recordset rs = connection.callProcedure(QStringLiteral("PATIENT_DATA..sp_Adm_ComputePatientsOldAccounts"),
                                                {hospNum.trimmed()});
    // With no row the balance is "0.00". Otherwise the Amount field is passed on as text, without
    // formatting.
    return rs.eof() ? QStringLiteral("0.00") : rs.field(QStringLiteral("Amount")).toString().trimmed();
}

// Looks the visit up by its ID number, and no row gives a default HistoryPatient. Any sex other
// than "M", including the empty value when the left join finds no master row, is reported as "F".
HistoryPatient historyPatient(db::Connection &connection, const QString &idNum)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("select a.HospNum, b.LastName, b.FirstName, b.MiddleName, a.Age, b.BirthDate, b.Sex "
                       "from Patient_Data..tbOutPatient a left join Patient_Data..tbMaster b on a.HospNum = b.HospNum "
                       "where a.IDNum = ?"),
        {idNum.trimmed()});
    if (rs.eof())
        return {};
    return {text(rs, 0), text(rs, 1), text(rs, 2), text(rs, 3), text(rs, 4),
            text(rs, 6).toUpper() == QLatin1String("M") ? QStringLiteral("M") : QStringLiteral("F"), rs.field(5).toDate()};
}

// Newest visit first. Through the left join, a visit without a history row still appears, with
// empty diagnosis and findings.
QList<HistoryRow> consultations(db::Connection &connection, const QString &hospNum)
{
    return historyRows(connection.openRecordset(
        QStringLiteral("select a.HospNum, a.IDNum, a.AdmDate, a.DcrDate, a.BillingDate, b.AdmDiagnosis, b.Findings "
                       "from Patient_Data..tbOutPatient a left join Patient_Data..tbOutPatientHistory b on a.IDNum = b.IdNum "
                       "where a.HospNum = ? order by a.AdmDate desc"),
        {hospNum.trimmed()}));
}

// Only in-patient stays with recorded discharge instructions or discharge medications are listed,
// newest first.
QList<HistoryRow> confinements(db::Connection &connection, const QString &hospNum)
{
    return historyRows(connection.openRecordset(
        QStringLiteral("select a.HospNum, a.IDNum, a.AdmDate, a.DcrDate, a.BillingDate, b.AdmDiagnosis, b.FinalDiagnosis "
                       "from Patient_Data..tbPatient a left join Patient_Data..tbPatientHistory b on a.IDNum = b.IDNum "
                       "where a.HospNum = ? and (exists (select 1 from Station..tbNurseDischargeInstructions c where c.IDNum = a.IDNum) "
                       "or exists (select 1 from Station..tbNurseDischargeMedications d where d.idnum = a.IDNum)) "
                       "order by a.AdmDate desc"),
        {hospNum.trimmed()}));
}

} // namespace patients
