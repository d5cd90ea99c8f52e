/*
 * Registers out-patient visits and edits them, from a lookup of the patient to the rows written in
 * one database transaction. RegistrationStore holds every query: it loads patients and visits,
 * lists the services, doctors and accounts, checks a registration against the module's required
 * entries, draws new numbers and writes the patient, visit, change-log and audit rows.
 * frmRegistration is the form, and its data() merges what was typed over the registration it
 * opened with. RegistrationComponent finds the connection and user and runs the form in a loop
 * until a save succeeds or the user cancels. It also keeps the last saved registration for
 * LastRegistered().
 */
#include "components/RegistrationComponent.h"

#include "components/ComponentFactory.h"
#include "components/FinderComponent.h"
#include "components/PhotoComponent.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "core/Audit.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "db/Transaction.h"

#include <QHash>

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace components {

namespace {

// Title of the information boxes that trySave shows when a check fails.
const QString kTitle = QStringLiteral("Registration");

// Reads a column by name as trimmed text, so padded values from fixed-width columns compare and
// display without trailing blanks.
QString text(const db::Recordset &rs, const char *name)
{
    return rs.field(QString::fromLatin1(name)).toString().trimmed();
}

// Turns blank or all-blank text into a null QVariant, so optional columns get NULL and not an
// empty string, and stores the trimmed text otherwise.
QVariant orNull(const QString &s)
{
    return s.trimmed().isEmpty() ? QVariant() : QVariant(s.trimmed());
}

// Age in whole years as text, or empty when either date is invalid or the birth lies after today.
// Someone born on the 20th of a month and checked on the 19th of the same month 24 years later
// gets 24 - 1 = 23.
QString ageText(const QDate &birth, const QDate &today)
{
    if (!birth.isValid() || !today.isValid() || birth > today)
        return QString();
    int years = today.year() - birth.year();
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --years;
    return QString::number(years);
}

// A registration's fields as they are stored (names and address upper case), for the audit
// trail and the recorded changes.
QVariantMap storedFields(const RegistrationData &d)
{
    // A blank account falls back to the hospital number, as registerVisit and updateVisit store
    // it, so a change between blank and the hospital number does not count as a change.
    const QString account = d.accountNum.trimmed().isEmpty() ? d.hospNum.trimmed() : d.accountNum.trimmed();
    return {
        {QStringLiteral("LastName"), d.lastName.trimmed().toUpper()},
        {QStringLiteral("FirstName"), d.firstName.trimmed().toUpper()},
        {QStringLiteral("MiddleName"), d.middleName.trimmed().toUpper()},
        {QStringLiteral("Sex"), d.sex.trimmed()},
        {QStringLiteral("BirthDate"), d.birthDate.isValid() ? d.birthDate.toString(QStringLiteral("MM/dd/yyyy")) : QString()},
        {QStringLiteral("CivilStatus"), d.civilStatus.trimmed().toUpper()},
        {QStringLiteral("HouseStreet"), d.houseStreet.trimmed().toUpper()},
        {QStringLiteral("Town"), d.town.trimmed().toUpper()},
        {QStringLiteral("Province"), d.province.trimmed().toUpper()},
        {QStringLiteral("ZipCode"), d.zipCode.trimmed()},
        {QStringLiteral("TelNo"), d.telNo.trimmed()},
        {QStringLiteral("ServiceID"), d.serviceId.trimmed()},
        {QStringLiteral("DoctorID"), d.doctorId.trimmed()},
        {QStringLiteral("AccountNum"), account},
        {QStringLiteral("PatientType"), QString::number(d.patientType)},
    };
}

// "Field: old -> new; …" of the fields that differ, by field name.
QString changedFieldsText(const QVariantMap &before, const QVariantMap &after)
{
    // Keys are taken from after only. A key missing from before reads as empty, so with an empty
    // before map every non-blank field is listed. QVariantMap iterates in key order, so the parts
    // come out sorted by field name.
    QStringList parts;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const QString was = before.value(it.key()).toString();
        const QString now = it.value().toString();
        if (was != now)
            parts << QStringLiteral("%1: %2 -> %3").arg(it.key(), was.isEmpty() ? QStringLiteral("(blank)") : was,
                                                       now.isEmpty() ? QStringLiteral("(blank)") : now);
    }
    return parts.join(QStringLiteral("; "));
}

// Always throws a DbError with NotOpen. It is called wherever activeConnection() returns null, and
// the caller's flow never goes past it.
[[noreturn]] void noConnection()
{
    db::ErrorInfo info;
    info.number = db::errors::NotOpen;
    info.description = QStringLiteral("PatientRegistration.clsRegister: there is no open database connection.");
    info.source = QStringLiteral("PatientRegistration.clsRegister");
    throw db::DbError(info);
}

} // namespace

// ---- RegistrationStore --------------------------------------------------------------------------

QStringList RegistrationStore::sameNameAndBirthDate(const RegistrationData &d, const QString &exceptHospNum)
{
    // With no birth date or last name there is nothing to match on, so no possible duplicates are
    // reported and no query runs.
    if (!d.birthDate.isValid() || d.lastName.trimmed().isEmpty())
        return {};
    // The birth date is matched as the half-open day from midnight to the next midnight, so a
    // stored time of day does not hide a match. Excluding exceptHospNum keeps a patient from
    // matching their own row; for a new patient it is blank.
    db::Recordset rs = c_.openRecordset(
        // Names are kept in upper case; the values are upper-cased so that the blank-name test
        // through isnull() compares the same on every server.
        QStringLiteral("SELECT HospNum FROM Patient_Data..tbMaster WHERE LastName = ? AND upper(isnull(FirstName,'')) = ? "
                       "AND upper(isnull(MiddleName,'')) = ? AND BirthDate >= ? AND BirthDate < ? AND HospNum <> ? ORDER BY HospNum"),
        {d.lastName.trimmed().toUpper(), d.firstName.trimmed().toUpper(), d.middleName.trimmed().toUpper(), QDateTime(d.birthDate, QTime(0, 0)),
         QDateTime(d.birthDate.addDays(1), QTime(0, 0)), exceptHospNum.trimmed()});
    // Returns every matching hospital number in ascending order, for the message in runDialog.
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << text(rs, "HospNum");
    return out;
}

QStringList RegistrationStore::requiredEntries()
{
    // Only entries with Status 1 are returned, in EntryID order; validate matches them by their
    // letters alone.
    db::Recordset rs = c_.openRecordset(
        QStringLiteral("SELECT Entry FROM Patient_Data..tbOPDReqEntrySettings WHERE Status = 1 ORDER BY EntryID"));
    QStringList out;
    for (; !rs.eof(); rs.moveNext())
        out << text(rs, "Entry");
    return out;
}

namespace {

// A person's name holds letters (of any alphabet, with their accents), blanks, hyphens,
// apostrophes, periods and commas ("O'NEIL", "DELA CRUZ-REYES", "MA. LUISA"), and at least one
// letter: no digits, signs, symbols, pictures or control characters.
bool isPersonName(const QString &name)
{
    // Set by the first letter. Combining marks count only after a letter, so a name cannot start
    // with a lone accent.
    bool letter = false;
    for (const QChar c : name) {
        if (c.isLetter()) {
            letter = true;
            continue;
        }
        if (c.isMark() && letter)
            continue;
        if (c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('\'') || c == QLatin1Char('.')
            || c == QLatin1Char(','))
            continue;
        // Any other character, digits and symbols included, rejects the whole name at once.
        return false;
    }
    // A name of only blanks or punctuation, such as "-", has no letter and fails.
    return letter;
}

// No one living was born more than this many years ago.
constexpr int kOldestAge = 130;

} // namespace

// Returns the first problem found as a message for the user, or an empty string when the
// registration may be saved. The checks run in a fixed order: names, dates and service always,
// then the entries listed in required. The caller passes the list that requiredEntries() returned.
QString RegistrationStore::validate(const RegistrationData &d, const QStringList &required)
{
    if (d.lastName.trimmed().isEmpty())
        return QStringLiteral("Please enter the patient's last name.");
    if (d.firstName.trimmed().isEmpty())
        return QStringLiteral("Please enter the patient's first name.");
    // Lengths are counted in QChar units of the trimmed text. The limit matches the 50-character
    // default of nameBox.
    if (d.lastName.trimmed().size() > 50 || d.firstName.trimmed().size() > 50 || d.middleName.trimmed().size() > 50)
        return QStringLiteral("A name may have at most 50 letters.");
    const struct {
        const QString &text;
        const char *field;
    } names[] = {{d.lastName, "last name"}, {d.firstName, "first name"}, {d.middleName, "middle name"}};
    for (const auto &n : names) {
        // A blank middle name passes. Each name is checked after trimming, so outer blanks never
        // reach isPersonName.
        if (!n.text.trimmed().isEmpty() && !isPersonName(n.text.trimmed()))
            return QStringLiteral("The %1 may hold only letters, blanks, hyphens, apostrophes, periods and commas.")
                .arg(QString::fromLatin1(n.field));
    }
    if (d.birthDate.isValid() && d.birthDate > QDate::currentDate())
        return QStringLiteral("The birth date lies in the future.");
    // The cut-off moves with the current date: a birth date more than kOldestAge years back is
    // refused as a probable typing error.
    if (d.birthDate.isValid() && d.birthDate < QDate::currentDate().addYears(-kOldestAge))
        return QStringLiteral("The birth date is more than %1 years ago: please check it.").arg(kOldestAge);
    if (d.serviceId.trimmed().isEmpty())
        return QStringLiteral("Please choose the service.");
    // The module's required entries are matched by their stored texts ("BIRTH DATE",
    // "ATTENDING DOCTOR", …), blanks and letter case aside.
    auto letters = [](const QString &text) {
        QString out;
        for (const QChar c : text) {
            if (c.isLetter())
                out += c.toUpper();
        }
        return out;
    };
    QStringList requiredKeys;
    for (const QString &entry : required)
        requiredKeys << letters(entry);
    // True when any spelling this check accepts is among the required keys. For example,
    // needs("Doctor") gives key "DOCTOR", whose aliases are "ATTENDINGDOCTOR" and "DOCTOR". A key
    // with no entry in the table stands for itself.
    auto needs = [&](const char *entry) {
        static const QHash<QString, QStringList> aliases{
            {QStringLiteral("DOCTOR"), {QStringLiteral("ATTENDINGDOCTOR"), QStringLiteral("DOCTOR")}},
            {QStringLiteral("ADDRESS"), {QStringLiteral("ADDRESS")}},
            {QStringLiteral("BIRTHDATE"), {QStringLiteral("BIRTHDATE")}},
            {QStringLiteral("CIVILSTATUS"), {QStringLiteral("CIVILSTATUS")}},
            {QStringLiteral("SEX"), {QStringLiteral("SEX")}},
            {QStringLiteral("CONTACTNUMBER"), {QStringLiteral("CONTACTNUMBER"), QStringLiteral("TELEPHONENUMBER")}}};
        const QString key = letters(QString::fromLatin1(entry));
        for (const QString &name : aliases.value(key, {key})) {
            if (requiredKeys.contains(name))
                return true;
        }
        return false;
    };
    // Sex and doctor come from combo data, which holds codes without blanks, so they are tested
    // without trimming.
    if (needs("Sex") && d.sex.isEmpty())
        return QStringLiteral("Please choose the patient's sex.");
    if (needs("BirthDate") && !d.birthDate.isValid())
        return QStringLiteral("Please enter the patient's birth date (mm/dd/yyyy).");
    if (needs("Doctor") && d.doctorId.isEmpty())
        return QStringLiteral("Please choose the doctor.");
    // Either part of the address is enough: the check fails only when both house/street and town
    // are blank.
    if (needs("Address") && d.houseStreet.trimmed().isEmpty() && d.town.trimmed().isEmpty())
        return QStringLiteral("Please enter the patient's address.");
    if (needs("CivilStatus") && d.civilStatus.trimmed().isEmpty())
        return QStringLiteral("Please enter the patient's civil status.");
    if (needs("ContactNumber") && d.telNo.trimmed().isEmpty())
        return QStringLiteral("Please enter the patient's contact number.");
    return QString();
}

// Draws numbers from the named counter column until one is not yet used in table.key, and returns
// it. The number is zero-padded to width and the suffix is appended: 123 with width 8 and suffix
// "B" gives "00000123B". rightJustified does not cut longer numbers. Column, table and key are
// joined into the SQL text, so callers pass fixed names only. After 1000 numbers that are all
// taken it throws RowNotFound.
QString RegistrationStore::drawUnique(const char *column, const char *table, const char *key, int width, const char *suffix)
{
    // The counter may lag numbers written by other programs: skip any that is taken.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const qlonglong n = c_.drawNextNumber(QStringLiteral("Patient_Data..tbAdmLastNumber"), QString::fromLatin1(column));
        const QString number = QString::number(n).rightJustified(width, QLatin1Char('0')) + QString::fromLatin1(suffix);
        const db::Recordset rs = c_.openRecordset(
            QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(QString::fromLatin1(key), QString::fromLatin1(table)), {number});
        if (rs.isEmpty())
            return number;
    }
    db::ErrorInfo info{db::errors::RowNotFound, QStringLiteral("No free number could be drawn from %1.").arg(QString::fromLatin1(column)),
                       QStringLiteral("PatientRegistration.clsRegister"), QString()};
    throw db::DbError(info);
}

void RegistrationStore::registerVisit(RegistrationData &d, const QString &userId)
{
    // Works on a copy, and d receives the numbers only after the commit returns, so a throw leaves
    // the caller's data as it was.
    RegistrationData out = d;
    {
        db::Transaction transaction(c_);
        // The server clock, not the workstation's, sets the age and the expiry date, so every
        // client computes them the same way.
        const QDateTime now = c_.openRecordset(QStringLiteral("select GETDATE() AS Tdate")).field(0).toDateTime();
        // A blank hospital number means a new patient. A master row is created under a freshly
        // drawn 8-digit number, with that number also used as its account.
        if (out.hospNum.trimmed().isEmpty()) {
            out.hospNum = drawUnique("LastHospNum", "Patient_Data..tbMaster", "HospNum", 8, "");
            c_.execute(QStringLiteral(
                           "INSERT INTO Patient_Data..tbMaster (HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, Age, "
                           "CivilStatus, AccountNum, HouseStreet, Town, Province, ZipCode, TelNo) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                       {out.hospNum, out.lastName.trimmed().toUpper(), out.firstName.trimmed().toUpper(),
                        out.middleName.trimmed().toUpper(), orNull(out.sex),
                        out.birthDate.isValid() ? QVariant(QDateTime(out.birthDate, QTime(0, 0))) : QVariant(),
                        orNull(ageText(out.birthDate, now.date())), orNull(out.civilStatus.toUpper()), out.hospNum,
                        orNull(out.houseStreet.toUpper()), orNull(out.town.toUpper()), orNull(out.province.toUpper()),
                        orNull(out.zipCode), orNull(out.telNo)});
        } else if (c_.openRecordset(QStringLiteral("SELECT HospNum FROM Patient_Data..tbMaster WHERE HospNum = ?"), {out.hospNum}).isEmpty()) {
            // An existing hospital number must have a master row, or no visit is written for it.
            db::ErrorInfo info{db::errors::RowNotFound, QStringLiteral("There is no patient %1.").arg(out.hospNum),
                               QStringLiteral("PatientRegistration.clsRegister"), QString()};
            throw db::DbError(info);
        }
        // Out-patient numbers end in "B".
        out.admissionNumber = drawUnique("LastOPDNum", "Patient_Data..tbOutPatient", "IDNum", 8, "B");
        // A personal account is stored as the patient's own hospital number; loadVisit turns it
        // back into a blank.
        const QString account = out.accountNum.trimmed().isEmpty() ? out.hospNum : out.accountNum.trimmed();
        c_.execute(QStringLiteral(
                       "INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, ExpirationDate, OPDStatus, PatientType, ServiceID1, DoctorID1, "
                       "UserID, AccountNum, PatientTypeCombo, Age, RoomID) VALUES (?,?,GetDate(),?,'','O',?,?,?,?,?,?,'ER/OPD')"),
                   // The visit stays open for edits to the end of the next day.
                   {out.admissionNumber, out.hospNum, QDateTime(now.date().addDays(1), QTime(23, 59, 59)), orNull(out.serviceId), orNull(out.doctorId), orNull(userId), account,
                    out.patientType, orNull(ageText(out.birthDate, now.date()))});
        // The audit row has no before fields, and is linked to both the hospital and the admission
        // number.
        core::auditAs(c_, userId, QStringLiteral("Registration added"), QStringLiteral("Patient_Data..tbOutPatient"),
                      out.admissionNumber, {}, storedFields(out), {out.hospNum, out.admissionNumber});
        // Every insert and the audit above happen before this commit, so they are saved together
        // or not at all.
        transaction.commit();
    }
    d = out;
}

void RegistrationStore::updateVisit(const RegistrationData &d, const QString &userId)
{
    // The read of the stored registration, both updates, the change log and the audit all run in
    // this one transaction. The commit comes last, after the block.
    db::Transaction transaction(c_);
    {
        // The registration as stored, read inside the transaction: the changes are against it.
        RegistrationData stored;
        // When no stored visit is found, before stays empty, so every non-blank field shows as
        // changed in the remarks and the audit.
        const bool found = loadVisit(d.admissionNumber, stored);
        const QVariantMap before = found ? storedFields(stored) : QVariantMap();
        const QVariantMap after = storedFields(d);
        c_.execute(QStringLiteral("UPDATE Patient_Data..tbMaster SET LastName = ?, FirstName = ?, MiddleName = ?, Sex = ?, BirthDate = ?, "
                                  "CivilStatus = ?, HouseStreet = ?, Town = ?, Province = ?, ZipCode = ?, TelNo = ? WHERE HospNum = ?"),
                   {d.lastName.trimmed().toUpper(), d.firstName.trimmed().toUpper(), d.middleName.trimmed().toUpper(), orNull(d.sex),
                    d.birthDate.isValid() ? QVariant(QDateTime(d.birthDate, QTime(0, 0))) : QVariant(),
                    orNull(d.civilStatus.toUpper()), orNull(d.houseStreet.toUpper()), orNull(d.town.toUpper()),
                    orNull(d.province.toUpper()), orNull(d.zipCode), orNull(d.telNo), d.hospNum});
        const QString account = d.accountNum.trimmed().isEmpty() ? d.hospNum : d.accountNum.trimmed();
        // The visit is matched by admission and hospital number together. A pair that does not
        // belong together updates nothing and is reported below.
        const qint64 n = c_.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET ServiceID1 = ?, DoctorID1 = ?, AccountNum = ?, "
                                                   "PatientTypeCombo = ? WHERE IDNum = ? AND HospNum = ?"),
                                    {orNull(d.serviceId), orNull(d.doctorId), account, d.patientType, d.admissionNumber, d.hospNum});
        // The master row was already updated above; throwing here skips the commit.
        if (n == 0) {
            db::ErrorInfo info{db::errors::RowNotFound, QStringLiteral("There is no visit %1 of patient %2.").arg(d.admissionNumber, d.hospNum),
                               QStringLiteral("PatientRegistration.clsRegister"), QString()};
            throw db::DbError(info);
        }
        const QString changed = changedFieldsText(before, after);
        // The trailing trim drops the blank left by an empty middle name.
        QString remarks = QStringLiteral("Registration edited: %1, %2 %3")
                              .arg(d.lastName.trimmed().toUpper(), d.firstName.trimmed().toUpper(), d.middleName.trimmed().toUpper())
                              .trimmed();
        if (!changed.isEmpty())
            remarks += QStringLiteral(". ") + changed;
        // The remarks are cut to 2000 characters, and a blank user is logged as "?".
        c_.execute(QStringLiteral("INSERT INTO Patient_Data..tbAdmUserUpdates (HospNum, IDNum, TransDate, UserID, Remarks) VALUES (?,?,GetDate(),?,?)"),
                   {d.hospNum, d.admissionNumber, userId.isEmpty() ? QStringLiteral("?") : userId, remarks.left(2000)});
        core::auditAs(c_, userId, QStringLiteral("Registration edited"), QStringLiteral("Patient_Data..tbOutPatient"),
                      d.admissionNumber, before, after, {d.hospNum, d.admissionNumber});
    }
    transaction.commit();
}

// Returns false and leaves d untouched when the patient is not found. Only patient fields are set,
// so visit fields already in d stay as they were.
bool RegistrationStore::loadPatient(const QString &hospNum, RegistrationData &d)
{
    db::Recordset rs = c_.openRecordset(
        QStringLiteral("SELECT HospNum, LastName, FirstName, MiddleName, Sex, BirthDate, CivilStatus, HouseStreet, Town, Province, ZipCode, TelNo "
                       "FROM Patient_Data..tbMaster WHERE HospNum = ?"),
        {hospNum.trimmed()});
    if (rs.eof())
        return false;
    d.hospNum = text(rs, "HospNum");
    d.lastName = text(rs, "LastName");
    d.firstName = text(rs, "FirstName");
    d.middleName = text(rs, "MiddleName");
    d.sex = text(rs, "Sex");
    // Only the date part of the stored birth date is kept; a NULL value gives an invalid QDate.
    d.birthDate = rs.field(QStringLiteral("BirthDate")).toDate();
    d.civilStatus = text(rs, "CivilStatus");
    d.houseStreet = text(rs, "HouseStreet");
    d.town = text(rs, "Town");
    d.province = text(rs, "Province");
    d.zipCode = text(rs, "ZipCode");
    d.telNo = text(rs, "TelNo");
    return true;
}

// Loads the visit and then its patient, and returns false if either is missing. In that case d may
// hold part of what was read.
bool RegistrationStore::loadVisit(const QString &admissionNumber, RegistrationData &d)
{
    db::Recordset rs = c_.openRecordset(
        QStringLiteral("SELECT IDNum, HospNum, ServiceID1, DoctorID1, AccountNum, isnull(PatientTypeCombo,0) AS PatientTypeCombo "
                       "FROM Patient_Data..tbOutPatient WHERE IDNum = ?"),
        {admissionNumber.trimmed()});
    if (rs.eof() || !loadPatient(text(rs, "HospNum"), d))
        return false;
    d.admissionNumber = text(rs, "IDNum");
    d.serviceId = text(rs, "ServiceID1");
    d.doctorId = text(rs, "DoctorID1");
    const QString account = text(rs, "AccountNum");
    // An account equal to the hospital number is the stored form of a personal account, so it
    // becomes blank again and the form shows PERSONAL.
    d.accountNum = account.compare(d.hospNum, Qt::CaseInsensitive) == 0 ? QString() : account;
    // A NULL patient type reads as 0 through isnull in the query.
    d.patientType = int(rs.field(QStringLiteral("PatientTypeCombo")).toInt());
    return true;
}

// Each pair is (ID, display text) for a combo box; a NULL status counts as active. The same holds
// for doctors and accounts.
QList<QPair<QString, QString>> RegistrationStore::services()
{
    QList<QPair<QString, QString>> out;
    db::Recordset rs = c_.openRecordset(QStringLiteral("SELECT ServiceID, Service FROM Build_File..tbCoService WHERE isnull(Status,'A') = 'A' ORDER BY Service"));
    for (; !rs.eof(); rs.moveNext())
        out.append({text(rs, "ServiceID"), text(rs, "Service")});
    return out;
}

QList<QPair<QString, QString>> RegistrationStore::doctors()
{
    QList<QPair<QString, QString>> out;
    db::Recordset rs = c_.openRecordset(QStringLiteral("SELECT DoctorID, LastName, FirstName FROM Build_File..tbCoDoctor WHERE isnull(Status,'A') = 'A' ORDER BY LastName, FirstName"));
    for (; !rs.eof(); rs.moveNext())
        out.append({text(rs, "DoctorID"), text(rs, "LastName") + QStringLiteral(", ") + text(rs, "FirstName")});
    return out;
}

QList<QPair<QString, QString>> RegistrationStore::accounts()
{
    QList<QPair<QString, QString>> out;
    db::Recordset rs = c_.openRecordset(QStringLiteral("SELECT AccountNum, Company FROM Build_File..tbCoCompany WHERE isnull(Status,'A') = 'A' ORDER BY Company"));
    for (; !rs.eof(); rs.moveNext())
        out.append({text(rs, "AccountNum"), text(rs, "Company")});
    return out;
}

// ---- The dialog -------------------------------------------------------------------------------

namespace {

// Creates an edit box with an object name and a length limit; the default of 50 matches the name
// limit in validate.
QLineEdit *nameBox(const char *objectName, int maxLength = 50)
{
    auto *box = new QLineEdit;
    box->setObjectName(QString::fromLatin1(objectName));
    box->setMaxLength(maxLength);
    box->setMinimumWidth(220);
    return box;
}

// A value that is not in the list, blank included, selects the first item, which is the blank
// entry (or PERSONAL for accounts).
void selectData(QComboBox *combo, const QString &value)
{
    const int i = combo->findData(value);
    combo->setCurrentIndex(i < 0 ? 0 : i);
}

} // namespace

// base_ keeps the registration the form opened with, so data() can return the fields that have no
// box, such as the hospital and admission numbers, unchanged.
frmRegistration::frmRegistration(RegistrationStore &store, const RegistrationData &d, bool editing, QWidget *parent)
    : QDialog(parent), store_(store), base_(d)
{
    setObjectName(QStringLiteral("frmRegistration"));
    setWindowTitle(editing ? QStringLiteral("Edit Registration") : QStringLiteral("New Registration"));

    txtLastName_ = nameBox("LastName");
    txtFirstName_ = nameBox("FirstName");
    txtMiddleName_ = nameBox("MiddleName");
    for (QLineEdit *box : {txtLastName_, txtFirstName_, txtMiddleName_}) {
        // Upper-cases names while typing and puts the cursor back where it was. textEdited fires
        // only for user edits, so setText here does not call this handler again.
        connect(box, &QLineEdit::textEdited, box, [box](const QString &t) {
            const int pos = box->cursorPosition();
            box->setText(t.toUpper());
            box->setCursorPosition(pos);
        });
    }
    cboSex_ = new QComboBox;
    cboSex_->setObjectName(QStringLiteral("cboSex"));
    // The first entry of each combo is blank, so "not chosen" stays possible and selectData has
    // something to fall back to.
    cboSex_->addItem(QString(), QString());
    cboSex_->addItem(QStringLiteral("MALE"), QStringLiteral("M"));
    cboSex_->addItem(QStringLiteral("FEMALE"), QStringLiteral("F"));
    txtBirthDate_ = nameBox("txtBirthDate", 10);
    txtBirthDate_->setPlaceholderText(QStringLiteral("mm/dd/yyyy"));
    txtCivilStatus_ = nameBox("txtCivilStatus", 15);
    txtHouseStreet_ = nameBox("txtHouseStreet", 100);
    txtTown_ = nameBox("txtTown", 60);
    txtProvince_ = nameBox("txtProvince", 60);
    txtZipCode_ = nameBox("txtZipCode", 10);
    txtTelNo_ = nameBox("txtTelNo", 30);

    cboService_ = new QComboBox;
    cboService_->setObjectName(QStringLiteral("cboService"));
    cboDoctor_ = new QComboBox;
    cboDoctor_->setObjectName(QStringLiteral("cboDoctor"));
    cboAccount_ = new QComboBox;
    cboAccount_->setObjectName(QStringLiteral("cboAccount"));
    cboPatientType_ = new QComboBox;
    cboPatientType_->setObjectName(QStringLiteral("cboPatientType"));
    cboService_->addItem(QString(), QString());
    cboDoctor_->addItem(QString(), QString());
    cboAccount_->addItem(QStringLiteral("PERSONAL"), QString());
    // If any list fails to load, a warning is shown and the form still opens with whatever entries
    // were added before the failure.
    try {
        for (const auto &s : store_.services())
            cboService_->addItem(s.second, s.first);
        for (const auto &s : store_.doctors())
            cboDoctor_->addItem(s.second, s.first);
        for (const auto &s : store_.accounts())
            cboAccount_->addItem(s.second, s.first);
    } catch (const db::DbError &e) {
        core::MsgBox(e.description(), core::MsgIcon::Warning, QStringLiteral("ERROR"), core::MsgButtons::OK, this);
    }
    cboPatientType_->addItem(QStringLiteral("CASH"), patienttypes::Cash);
    cboPatientType_->addItem(QStringLiteral("COMPANY / HMO"), patienttypes::Company);
    cboPatientType_->addItem(QStringLiteral("PERSONAL CHARGE"), patienttypes::PersonalCharge);

    // The group title shows the hospital number, or "(new)" for a patient not yet on file.
    auto *patient = new QGroupBox(QStringLiteral("Patient") + (d.hospNum.isEmpty() ? QStringLiteral(" (new)") : QStringLiteral(" ") + d.hospNum));
    auto *pf = new QFormLayout(patient);
    pf->addRow(QStringLiteral("Last Name:"), txtLastName_);
    pf->addRow(QStringLiteral("First Name:"), txtFirstName_);
    pf->addRow(QStringLiteral("Middle Name:"), txtMiddleName_);
    pf->addRow(QStringLiteral("Sex:"), cboSex_);
    pf->addRow(QStringLiteral("Birth Date:"), txtBirthDate_);
    pf->addRow(QStringLiteral("Civil Status:"), txtCivilStatus_);
    pf->addRow(QStringLiteral("House / Street:"), txtHouseStreet_);
    pf->addRow(QStringLiteral("Town:"), txtTown_);
    pf->addRow(QStringLiteral("Province:"), txtProvince_);
    pf->addRow(QStringLiteral("Zip Code:"), txtZipCode_);
    pf->addRow(QStringLiteral("Telephone:"), txtTelNo_);

    auto *visit = new QGroupBox(QStringLiteral("Visit") + (d.admissionNumber.isEmpty() ? QString() : QStringLiteral(" ") + d.admissionNumber));
    auto *vf = new QFormLayout(visit);
    vf->addRow(QStringLiteral("Service:"), cboService_);
    vf->addRow(QStringLiteral("Doctor:"), cboDoctor_);
    vf->addRow(QStringLiteral("Account:"), cboAccount_);
    vf->addRow(QStringLiteral("Patient Type:"), cboPatientType_);

    auto *cmdSave = new QPushButton(QStringLiteral("&Save"));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setDefault(true);
    auto *cmdCancel = new QPushButton(QStringLiteral("&Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Save runs the checks first; only a passing registration closes the dialog as accepted.
    connect(cmdSave, &QPushButton::clicked, this, &frmRegistration::trySave);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *columns = new QHBoxLayout;
    columns->addWidget(patient);
    columns->addWidget(visit, 0, Qt::AlignTop);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    txtLastName_->setText(d.lastName.toUpper());
    txtFirstName_->setText(d.firstName.toUpper());
    txtMiddleName_->setText(d.middleName.toUpper());
    selectData(cboSex_, d.sex);
    txtBirthDate_->setText(d.birthDate.isValid() ? d.birthDate.toString(QStringLiteral("MM/dd/yyyy")) : QString());
    txtCivilStatus_->setText(d.civilStatus);
    txtHouseStreet_->setText(d.houseStreet);
    txtTown_->setText(d.town);
    txtProvince_->setText(d.province);
    txtZipCode_->setText(d.zipCode);
    txtTelNo_->setText(d.telNo);
    selectData(cboService_, d.serviceId);
    selectData(cboDoctor_, d.doctorId);
    selectData(cboAccount_, d.accountNum);
    // An unknown patient type falls back to the first item, Cash.
    const int t = cboPatientType_->findData(d.patientType);
    cboPatientType_->setCurrentIndex(t < 0 ? 0 : t);
}

RegistrationData frmRegistration::data() const
{
    // Starts from base_ so the fields without boxes keep their values, then takes every shown
    // field from the form, trimmed.
    RegistrationData d = base_;
    d.lastName = txtLastName_->text().trimmed().toUpper();
    d.firstName = txtFirstName_->text().trimmed().toUpper();
    d.middleName = txtMiddleName_->text().trimmed().toUpper();
    d.sex = cboSex_->currentData().toString();
    // Parsed strictly as MM/dd/yyyy; anything else, blank included, gives an invalid date.
    d.birthDate = QDate::fromString(txtBirthDate_->text().trimmed(), QStringLiteral("MM/dd/yyyy"));
    d.civilStatus = txtCivilStatus_->text().trimmed();
    d.houseStreet = txtHouseStreet_->text().trimmed();
    d.town = txtTown_->text().trimmed();
    d.province = txtProvince_->text().trimmed();
    d.zipCode = txtZipCode_->text().trimmed();
    d.telNo = txtTelNo_->text().trimmed();
    d.serviceId = cboService_->currentData().toString();
    d.doctorId = cboDoctor_->currentData().toString();
    d.accountNum = cboAccount_->currentData().toString();
    d.patientType = cboPatientType_->currentData().toInt();
    return d;
}

bool frmRegistration::trySave()
{
    // Text in the box that does not parse is reported here, because validate cannot tell it apart
    // from an empty box, which may be allowed.
    if (!txtBirthDate_->text().trimmed().isEmpty() && !data().birthDate.isValid()) {
        core::MsgBox(QStringLiteral("Please enter the birth date as mm/dd/yyyy."), core::MsgIcon::Information, kTitle,
                      core::MsgButtons::OK, this);
        txtBirthDate_->setFocus();
        return false;
    }
    // required_ is the list set through setRequired before exec(); when it is empty, only the
    // checks that always apply run.
    const QString problem = store_.validate(data(), required_);
    if (!problem.isEmpty()) {
        core::MsgBox(problem, core::MsgIcon::Information, kTitle, core::MsgButtons::OK, this);
        return false;
    }
    accept();
    return true;
}

// ---- The component ----------------------------------------------------------------------------

RegistrationComponent::RegistrationComponent() = default;
// Prefers a connection set on the component, then the component's logon, then the factory's shared
// logon. It returns null when none is open.
RegistrationComponent::~RegistrationComponent() = default;

db::Connection *RegistrationComponent::activeConnection() const
{
    if (connection_)
        return connection_;
    if (logon_ && logon_->sqlconnection())
        return logon_->sqlconnection();
    if (auto logon = ComponentFactory::instance().logon())
        return logon->sqlconnection();
    return nullptr;
}

// The employee code comes from the same sources, with the session's code as the last resort.
QString RegistrationComponent::userId() const
{
    if (logon_)
        return logon_->EmployeeCode();
    if (auto logon = ComponentFactory::instance().logon())
        return logon->EmployeeCode();
    return core::session().EmployeeCode;
}

// Clears the patient and visit numbers, the name boxes and the last registration. The required
// entries and the connection are kept.
void RegistrationComponent::Init()
{
    alreadyRegistered_ = false;
    hospNum_.clear();
    admissionNumber_.clear();
    lastNameBox_.clear();
    firstNameBox_.clear();
    middleNameBox_.clear();
    lastSaved_ = RegistrationData();
}

// Box names match without regard to case; any other name throws MemberNotAvailable.
void RegistrationComponent::setNameBox(const QString &box, const QString &value)
{
    if (box.compare(QLatin1String("LastName"), Qt::CaseInsensitive) == 0)
        lastNameBox_ = value;
    else if (box.compare(QLatin1String("FirstName"), Qt::CaseInsensitive) == 0)
        firstNameBox_ = value;
    else if (box.compare(QLatin1String("MiddleName"), Qt::CaseInsensitive) == 0)
        middleNameBox_ = value;
    else
        throw ComponentError(errors::MemberNotAvailable, QStringLiteral("PatientRegistration.clsRegister has no name box %1.").arg(box));
}

// Throws when no connection is open, or passes on the store's DbError. requiredLoaded_ is set only
// after a successful read.
void RegistrationComponent::Load_RegistrationReqEntries()
{
    db::Connection *c = activeConnection();
    if (!c)
        noConnection();
    RegistrationStore store(*c);
    required_ = store.requiredEntries();
    requiredLoaded_ = true;
}

// Keeps the saved numbers, so a following NewRegistration edits this visit, and marks the
// registration for LastRegistered().
void RegistrationComponent::writeBack(const RegistrationData &d)
{
    hospNum_ = d.hospNum;
    admissionNumber_ = d.admissionNumber;
    lastSaved_ = d;
    alreadyRegistered_ = true;
}

// Returns an empty result unless the last dialog run saved a registration.
RegisteredVisit RegistrationComponent::LastRegistered() const
{
    if (!alreadyRegistered_)
        return {};
    return {lastSaved_.hospNum, lastSaved_.admissionNumber, lastSaved_.lastName};
}

// Returns true once a registration is saved and false when the user cancels. The required entries
// are read once per component. A failed read is treated as nothing extra required, and the next
// call tries again.
bool RegistrationComponent::runDialog(RegistrationData data, bool editing)
{
    db::Connection *c = activeConnection();
    if (!c)
        noConnection();
    RegistrationStore store(*c);
    if (!requiredLoaded_) {
        try {
            Load_RegistrationReqEntries();
        } catch (const db::DbError &) {
            required_.clear();   // without the settings row nothing extra is required
        }
    }
    // Each pass builds a new dialog from the latest data, so what was typed survives a refused
    // duplicate check or a failed save.
    for (;;) {
        frmRegistration dialog(store, data, editing, owner_);
        dialog.setRequired(required_);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        data = dialog.data();
        try {
            // Passing the registration's own hospital number keeps an edit, or a new visit of a
            // known patient, from matching itself.
            const QStringList same = store.sameNameAndBirthDate(data, data.hospNum);
            if (!same.isEmpty()) {
                const core::MsgAnswer answer = core::MsgBox(
                    QStringLiteral("A patient with the same name and birth date is already registered (Hospital # %1). "
                                   "Save this registration anyway?")
                        .arg(same.join(QStringLiteral(", "))),
                    core::MsgIcon::Question, QStringLiteral("Verification"), core::MsgButtons::YesNo, owner_);
                // Answering No reopens the form without saving.
                if (answer != core::MsgAnswer::Yes)
                    continue;   // back to the dialog with what was typed
            }
            if (editing)
                store.updateVisit(data, userId());
            else
                store.registerVisit(data, userId());
        } catch (const db::DbError &e) {
            core::MsgBox(QStringLiteral("The registration was not saved: %1").arg(e.description()), core::MsgIcon::Critical,
                          QStringLiteral("ERROR"), core::MsgButtons::OK, owner_);
            // A failed save is reported and the form reopens with the same entries. The
            // transaction has not committed, so nothing of it was saved.
            continue;
        }
        writeBack(data);
        return true;
    }
}

// Runs the patient finder first. A picked patient is loaded from the master table for a new visit;
// otherwise the names typed in the finder start a new patient. Cancelling the finder, or a picked
// patient who cannot be loaded, ends the call without a dialog.
void RegistrationComponent::GetPatientAndRegister()
{
    alreadyRegistered_ = false;
    // A finder set on the component is used as it is; otherwise a new one is made for this call
    // only.
    std::shared_ptr<FinderComponent> finder = finder_;
    if (!finder) {
        finder = std::make_shared<FinderComponent>();
        finder->setProgId(progids::Finder);
    }
    // The finder gets the active connection only when it has none yet.
    if (!finder->connection())
        finder->InitConnection(activeConnection(), QString());
    frmPatientFinder search(*finder, owner_);
    search.setNames(lastNameBox_, firstNameBox_, middleNameBox_);
    if (search.exec() != QDialog::Accepted)
        return;
    RegistrationData data;
    if (search.choice() == frmPatientFinder::Picked) {
        db::Connection *c = activeConnection();
        if (!c)
            noConnection();
        RegistrationStore store(*c);
        if (!store.loadPatient(search.picked().hospNum, data))
            return;
    } else {
        data.lastName = search.lastName();
        data.firstName = search.firstName();
        data.middleName = search.middleName();
    }
    runDialog(data, false);
}

// Chooses among three flows by the component's state: a set admission number edits that visit;
// otherwise a set hospital number starts a new visit for that patient; otherwise the name boxes
// start a new patient. A missing visit or patient shows "No Records Found." and opens no dialog.
void RegistrationComponent::NewRegistration()
{
    alreadyRegistered_ = false;
    db::Connection *c = activeConnection();
    if (!c)
        noConnection();
    RegistrationStore store(*c);
    RegistrationData data;
    if (!admissionNumber_.trimmed().isEmpty()) {
        // Edit of a registered visit.
        if (!store.loadVisit(admissionNumber_, data)) {
            core::MsgBox(QStringLiteral("No Records Found."), core::MsgIcon::Information, QStringLiteral("Message"),
                          core::MsgButtons::OK, owner_);
            return;
        }
        runDialog(data, true);
        return;
    }
    // A new visit: of a known patient, or of a new one with the names given.
    if (!hospNum_.trimmed().isEmpty() && !store.loadPatient(hospNum_, data)) {
        core::MsgBox(QStringLiteral("No Records Found."), core::MsgIcon::Information, QStringLiteral("Message"),
                      core::MsgButtons::OK, owner_);
        return;
    }
    // Only when no patient was loaded are the names taken from the name boxes.
    if (data.hospNum.isEmpty()) {
        data.lastName = lastNameBox_;
        data.firstName = firstNameBox_;
        data.middleName = middleNameBox_;
    }
    runDialog(data, false);
}

// Links each of the three program IDs to a creator that makes a new component of that kind on each
// call.
void registerOutPatientComponents(ComponentFactory &factory)
{
    factory.registerCreator(progids::Finder, [](ComponentFactory &) -> std::unique_ptr<Component> {
        return std::make_unique<FinderComponent>();
    });
    factory.registerCreator(progids::Registration, [](ComponentFactory &) -> std::unique_ptr<Component> {
        return std::make_unique<RegistrationComponent>();
    });
    factory.registerCreator(progids::Photo, [](ComponentFactory &) -> std::unique_ptr<Component> {
        return std::make_unique<PhotoComponent>();
    });
}

} // namespace components
