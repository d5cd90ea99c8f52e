// The patient's record: registrations of a hospital number, the master look-up, the duplicate
// name check, the name change, and the master patient search.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

#include "server/Clock.h"

#include <algorithm>

namespace server::procedures {

namespace {

// Patient_Data..sp_AOPD_Search_Inpatient_And_Outpatient_Registration hospital number: every
// registration of the patient, out-patient ('O') and in-patient ('I'), revoked out-patient visits
// left out: IDNum, AdmDate, DcrDate, PatientType, newest first.
void searchRegistrations(ProcedureContext &ctx, const QVariantList &a)
{
    const QString hospNum = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral("SELECT IDNum, AdmDate, DcrDate, PatientType FROM ("
                              "SELECT IDNum, AdmDate, DcrDate, 'O' AS PatientType FROM tbOutPatient "
                              "WHERE HospNum = ?1 AND OPDStatus <> 'R' "
                              "UNION ALL SELECT IDNum, AdmDate, DcrDate, 'I' AS PatientType FROM tbPatient WHERE HospNum = ?1) "
                              "ORDER BY AdmDate DESC, IDNum DESC"),
               {hospNum});
}

// Patient_Data..sp_aopd_search_tbmaster hospital number, last, first, mode: mode '4' finds the
// patient by hospital number (LastName, FirstName, MiddleName, HospNum).
void searchMaster(ProcedureContext &ctx, const QVariantList &a)
{
    const QString mode = args::text(a, 3).trimmed();
    if (mode != QLatin1String("4"))
        ProcedureContext::raise(QStringLiteral("The search mode must be 4"));
    ctx.select(QStringLiteral("SELECT LastName, FirstName, MiddleName, HospNum FROM tbMaster WHERE HospNum = ?1"),
               {args::text(a, 0).trimmed()});
}

// Patient_Data..sp_aopd_search_duplicate_name last, first, middle: the patients whose names are
// exactly these (blanks around them and letter case ignored): HospNum and the names.
void searchDuplicateName(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT HospNum, LastName, FirstName, MiddleName FROM tbMaster "
                              "WHERE LastName = ?1 AND ifnull(FirstName, '') = ?2 AND ifnull(MiddleName, '') = ?3 "
                              "ORDER BY HospNum"),
               {args::text(a, 0).trimmed().toUpper(), args::text(a, 1).trimmed().toUpper(),
                args::text(a, 2).trimmed().toUpper()});
}

// Patient_Data..sp_aopd_change_name last, first, middle, hospital number: the patient's new
// names, stored in upper case. A last and a first name are required; an unknown number changes
// nothing.
void changeName(ProcedureContext &ctx, const QVariantList &a)
{
    const QString last = requiredText(a, 0, QStringLiteral("last name")).toUpper();
    const QString first = requiredText(a, 1, QStringLiteral("first name")).toUpper();
    const QString middle = args::text(a, 2).trimmed().toUpper();
    const QString hospNum = requiredText(a, 3, QStringLiteral("hospital number"));
    ctx.setRowsAffected(ctx.exec(QStringLiteral("UPDATE tbMaster SET LastName = ?1, FirstName = ?2, MiddleName = ?3 WHERE HospNum = ?4"),
                                 {last, first, middle.isEmpty() ? QVariant() : QVariant(middle), hospNum}));
}

// Patient_Data..sp_Adm_MasterPatientSearch last, first, middle, sex, hospital number, birth text,
// age from, age to: the master's patients whose names begin with the given texts, of that sex,
// that hospital number, born in that year ("yyyy"), month ("yyyy.mm") or day ("yyyy.mm.dd"), and
// of an age in the range (both 0: any). At most 500 rows, by name: HospNum, Patient Name, Sex,
// Birth Date, Age, Address, LastName, FirstName, MiddleName.
void masterPatientSearch(ProcedureContext &ctx, const QVariantList &a)
{
    const QString last = args::text(a, 0).trimmed().toUpper();
    const QString first = args::text(a, 1).trimmed().toUpper();
    const QString middle = args::text(a, 2).trimmed().toUpper();
    const QString sex = args::text(a, 3).trimmed().toUpper();
    const QString hospNum = args::text(a, 4).trimmed();
    const QString birth = args::text(a, 5).trimmed();
    const qlonglong ageFrom = args::integer(a, 6);
    const qlonglong ageTo = args::integer(a, 7);
    if (last.isEmpty() && first.isEmpty() && hospNum.isEmpty() && birth.isEmpty())
        ProcedureContext::raise(QStringLiteral("Give a name, a hospital number or a birth date to search for"));
    QStringList where;
    QVariantList params;
    auto add = [&](const QString &condition, const QVariant &value) {
        params << value;
        where << QString(condition).replace(QLatin1String("?"), QStringLiteral("?%1").arg(params.size()));
    };
    if (!last.isEmpty()) {
        // The names that begin with the text (letter case aside, as the column compares) lie
        // between it and it followed by the highest character: the name index finds them.
        add(QStringLiteral("LastName >= ?"), last);
        add(QStringLiteral("LastName < ?"), last + QChar(0xFFFF));
    }
    if (!first.isEmpty())
        add(QStringLiteral("FirstName LIKE ? ESCAPE '\\'"), prefixPattern(first));
    if (!middle.isEmpty())
        add(QStringLiteral("MiddleName LIKE ? ESCAPE '\\'"), prefixPattern(middle));
    if (sex == QLatin1String("M") || sex == QLatin1String("F"))
        add(QStringLiteral("Sex = ?"), sex);
    if (!hospNum.isEmpty())
        add(QStringLiteral("HospNum = ?"), hospNum);
    if (!birth.isEmpty())
        add(QStringLiteral("replace(substr(BirthDate, 1, 10), '-', '.') LIKE ? ESCAPE '\\'"), prefixPattern(birth));
    if (ageFrom > 0 || ageTo > 0) {
        // Aged from..to today: born after the day (to + 1) years ago, and on or before the day
        // `from` years ago.
        const QDate today = ctx.now().date();
        add(QStringLiteral("BirthDate > ?"), toStorageText(dayEnd(QDateTime(today.addYears(-int(std::max(ageFrom, ageTo)) - 1), QTime()))));
        add(QStringLiteral("BirthDate <= ?"), toStorageText(dayEnd(QDateTime(today.addYears(-int(std::min(ageFrom, ageTo))), QTime()))));
    }
    // The chosen patients' numbers first, in order, then their columns: the names and the
    // address are put together for the rows listed only.
    const QString order = QStringLiteral("LastName, FirstName, MiddleName, HospNum");
    ctx.select(QStringLiteral("SELECT m.HospNum, %1 AS [Patient Name], ifnull(m.Sex, '') AS Sex, m.BirthDate AS [Birth Date], "
                              "ifnull(m.Age, '') AS Age, trim(ifnull(m.HouseStreet, '') || ' ' || ifnull(m.Barangay, '') || ' ' || "
                              "ifnull(m.Town, '') || ', ' || ifnull(m.Province, '')) AS Address, m.LastName, "
                              "ifnull(m.FirstName, '') AS FirstName, ifnull(m.MiddleName, '') AS MiddleName "
                              "FROM (SELECT HospNum FROM tbMaster WHERE %2 ORDER BY %3 LIMIT 500) k "
                              "JOIN tbMaster m ON m.HospNum = k.HospNum ORDER BY m.LastName, m.FirstName, m.MiddleName, m.HospNum")
                   .arg(personNameSql(QStringLiteral("m.LastName"), QStringLiteral("m.FirstName"), QStringLiteral("m.MiddleName")),
                        where.join(QStringLiteral(" AND ")), order),
               params);
}

// PATIENT_DATA..sp_Adm_ComputePatientsOldAccounts hospital number: what the patient still owes
// from earlier visits (unpaid cash assessments): Amount.
void oldAccounts(ProcedureContext &ctx, const QVariantList &a)
{
    ctx.select(QStringLiteral("SELECT printf('%.2f', ifnull(sum(Amount), 0)) AS Amount FROM tbcashassessment "
                              "WHERE HospNum = ?1 AND ifnull(RecordStatus, '') = '' AND ifnull(ORNumber, '') = ''"),
               {args::text(a, 0).trimmed()});
}

// Patient_Data..sp_Adm_ValidateLastName text: a row (Name) when some patient of the master has
// the text as last name, or else as middle name (letter case aside); none for a name never seen.
void validateLastName(ProcedureContext &ctx, const QVariantList &a)
{
    const QString name = args::text(a, 0).trimmed();
    ctx.select(QStringLiteral("SELECT ?1 AS Name WHERE ?1 <> '' AND (EXISTS (SELECT 1 FROM tbMaster WHERE LastName = ?1) "
                              "OR EXISTS (SELECT 1 FROM tbMaster WHERE MiddleName = ?1))"),
               {name});
}

} // namespace

void registerPatientRecords(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("patient_data..sp_adm_validatelastname"), validateLastName);
    registry.add(QStringLiteral("patient_data..sp_aopd_search_inpatient_and_outpatient_registration"), searchRegistrations);
    registry.add(QStringLiteral("patient_data..sp_aopd_search_tbmaster"), searchMaster);
    registry.add(QStringLiteral("patient_data..sp_aopd_search_duplicate_name"), searchDuplicateName);
    registry.add(QStringLiteral("patient_data..sp_aopd_change_name"), changeName);
    registry.add(QStringLiteral("patient_data..sp_adm_masterpatientsearch"), masterPatientSearch);
    registry.add(QStringLiteral("patient_data..sp_adm_computepatientsoldaccounts"), oldAccounts);
}

} // namespace server::procedures
