// Result entry: the services' sex and age rule, the diagnoses' warnings, the right to save,
// the values stored (times of empty rows cleared, apostrophes kept, a second save updating the
// same rows), a failing statement rolling every part back, and the window's save button.

#include "discharge/ResultEntry.h"
#include "discharge/frmResultEntry.h"
#include "discharge/frmDischargeEntry.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"
#include "server/EmbeddedServer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace discharge;
using testsupport::TestDatabase;

namespace {

// Fixed date for the age and visit checks: with today 2024-03-15, a birth on 2000-03-15 gives 24
// and one on 2000-03-16 gives 23.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// First field of the query's first row as an int; the tests use it for count(*) results.
int scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return int(c.openRecordset(sql, params).field(0).toInt());
}

// Lowest-numbered visit that is neither revoked ('R') nor discharged; returns (IDNum, HospNum), so
// callers pass .second as the hospital number and .first as the visit number.
QPair<QString, QString> someVisit(db::Connection &c)
{
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT TOP 1 IDNum, HospNum FROM Patient_Data..tbOutPatient WHERE OPDStatus <> 'R' AND DcrDate IS NULL ORDER BY IDNum"));
    return {rs.field(0).toString(), rs.field(1).toString()};
}

} // namespace

class TestResultEntry : public QObject {
    Q_OBJECT

private slots:
    // Every test runs as employee ADMIN.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    void serviceRule_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<int>("age");
        QTest::addColumn<int>("expected");
        // Enum values are compared as ints so the data table can hold them.
        const int ok = int(ServiceRule::Accepted);
        // Codes 09 and 16 refuse males, in either letter case; code 16 asks about a girl of 14 but
        // accepts a woman of 15; 13 accepts only age 0; 14 accepts up to 15; a non-numeric code is
        // always accepted.
        QTest::newRow("obstetric 9 male") << "09" << "M" << 30 << int(ServiceRule::MaleRefused);
        QTest::newRow("obstetric 9 female") << "09" << "F" << 30 << ok;
        QTest::newRow("obstetric 16 male") << "16" << "m" << 30 << int(ServiceRule::MaleRefused);
        QTest::newRow("obstetric 16 girl of 14") << "16" << "F" << 14 << int(ServiceRule::AskObstetric);
        QTest::newRow("obstetric 16 woman of 15") << "16" << "F" << 15 << ok;
        QTest::newRow("newborn at 0") << "13" << "F" << 0 << ok;
        QTest::newRow("newborn at 1") << "13" << "M" << 1 << int(ServiceRule::NewbornRefused);
        QTest::newRow("pediatrics at 15") << "14" << "M" << 15 << ok;
        QTest::newRow("pediatrics at 16") << "14" << "M" << 16 << int(ServiceRule::PediatricsRefused);
        QTest::newRow("ophthalmology male") << "11" << "M" << 40 << ok;
        QTest::newRow("code not a number") << "OB" << "M" << 40 << ok;
    }

    void serviceRule()
    {
        QFETCH(QString, code);
        QFETCH(QString, sex);
        QFETCH(int, age);
        QFETCH(int, expected);
        QCOMPARE(int(checkServiceForSexAndAge(code, sex, age)), expected);
    }

    // The demo's services fit the rule: a male patient may have every service but obstetrics.
    void demoServicesFitTheRule()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Recordset rs = database.connection().openRecordset(QStringLiteral("SELECT ServiceID, Service FROM Build_File..tbCoService"));
        for (; !rs.eof(); rs.moveNext()) {
            const QString name = rs.field(1).toString();
            // A service counts as obstetric here when its name contains "OB".
            const bool obstetric = name.contains(QLatin1String("OB")) || name.contains(QLatin1String("OBSTETRIC"));
            // For a 30-year-old male, refusal must match the obstetric flag in both directions:
            // every obstetric service refused, no other one.
            QCOMPARE(checkServiceForSexAndAge(rs.field(0).toString(), QStringLiteral("M"), 30) == ServiceRule::MaleRefused,
                     obstetric);
        }
    }

    void icdWarnings_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<bool>("primary");
        QTest::addColumn<QString>("expected");
        // A female-only code on a male, or a male-only one on a female, warns; a dagger-companion
        // code with an asterisk warns only when entered as primary.
        QTest::newRow("female code, male patient") << "O80" << "M" << true << "ICD Code O80 is only applied to female patients...";
        QTest::newRow("male code, female patient") << "N40" << "F" << false << "ICD code N40 is only applied to male patients...";
        QTest::newRow("male code, male patient") << "N40" << "M" << true << "";
        QTest::newRow("not as primary, first") << "G01*" << "F" << true
                                               << "ICD Code G01* should not be used alone. It must always be used in addition "
                                                  "to a dagger code. Please enter the primary diagnosis first...";
        QTest::newRow("not as primary, second") << "G01*" << "F" << false << "";
        QTest::newRow("plain code") << "J06.9" << "M" << true << "";
    }

    void icdWarnings()
    {
        QFETCH(QString, code);
        QFETCH(QString, sex);
        QFETCH(bool, primary);
        QFETCH(QString, expected);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Each code must exist in the demo's table, since the warning is built from the looked-up
        // row.
        const auto icd = findIcdCode(database.connection(), code);
        QVERIFY(icd.has_value());
        QCOMPARE(icdWarning(*icd, sex, primary), expected);
    }

    void ages_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<QString>("expected");
        // A stored age is returned as it stands; with none, the age comes from the birth date, and
        // an invalid or future birth date gives "0".
        QTest::newRow("stored wins") << "7" << QDate(2000, 1, 1) << "7";
        QTest::newRow("birthday passed") << "" << QDate(2000, 3, 15) << "24";
        QTest::newRow("birthday tomorrow") << "" << QDate(2000, 3, 16) << "23";
        QTest::newRow("no date") << "" << QDate() << "0";
        QTest::newRow("future") << "" << QDate(2025, 1, 1) << "0";
    }

    void ages()
    {
        QFETCH(QString, stored);
        QFETCH(QDate, birth);
        QFETCH(QString, expected);
        QCOMPARE(ageText(stored, birth, kNow.date()), expected);
    }

    void saveRight_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("viewResults");
        QTest::addColumn<bool>("expected");
        // Saving is allowed only when the entry is loaded and the right text is "True"; either
        // missing refuses it.
        QTest::newRow("loaded with right") << true << "True" << true;
        QTest::newRow("loaded without right") << true << "False" << false;
        QTest::newRow("not loaded") << false << "True" << false;
    }

    void saveRight()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, viewResults);
        QFETCH(bool, expected);
        QCOMPARE(mayEditResults(loaded, viewResults), expected);
    }

    void duplicates_data()
    {
        QTest::addColumn<QStringList>("services");
        QTest::addColumn<QStringList>("doctors");
        QTest::addColumn<QString>("expected");
        QTest::newRow("distinct") << QStringList{"01", "07"} << QStringList{"D001", "D002"} << "";
        QTest::newRow("service twice") << QStringList{"01", "", "01"} << QStringList{} << "Selected Services is already assigned to the patient";
        QTest::newRow("doctor twice in first three") << QStringList{} << QStringList{"D001", "", "D001"}
                                                     << "Selected Doctor is already assigned to the patient";
        // Doctors are compared only within the first three slots: D001 in slots 1, 4 and 5 gives
        // no message, and the two empty slots among the first three are not treated as duplicates.
        QTest::newRow("doctor again in row four") << QStringList{} << QStringList{"D001", "", "", "D001", "D001"} << "";
    }

    void duplicates()
    {
        QFETCH(QStringList, services);
        QFETCH(QStringList, doctors);
        QFETCH(QString, expected);
        // Codes fill fixed slots by index, so an empty string leaves a gap in that position rather
        // than shifting later entries.
        ResultEntryData e;
        for (int i = 0; i < services.size(); ++i)
            e.services[i].code = services.at(i);
        for (int i = 0; i < doctors.size(); ++i)
            e.doctorCodes[i] = doctors.at(i);
        QCOMPARE(validateResultEntry(e), expected);
    }

    // Everything entered comes back; a row with a code but no name and an empty note store no
    // times; a second save updates the same rows.
    void saveRoundTrip()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Arguments are hospital number, visit number and the current time; an empty result means
        // the visit could not be loaded.
        auto e = loadResultEntry(c, visit.second, visit.first, kNow);
        QVERIFY(e.has_value());
        const QDateTime start(kNow.date(), QTime(9, 0)), end(kNow.date(), QTime(9, 45));
        e->services[0] = {QStringLiteral("07"), QStringLiteral("CARDIOLOGY"), start, end};
        // This row has a code but no name, so the save treats it as empty and its start time,
        // ServDateStart2, must come back null.
        e->services[1] = {QStringLiteral("01"), QString(), start, end};   // no name: counts as empty
        e->doctorCodes = {QStringLiteral("D001"), QStringLiteral("D002"), {}, {}, {}};
        e->icdCodes = {QStringLiteral("I10"), QStringLiteral("E11.9"), {}, QStringLiteral("J06.9")};
        e->initialDiagnosis = {QStringLiteral("R/O PATIENT'S HYPERTENSION"), start, end};
        e->findings = {QStringLiteral("BP 150/90 'HIGH'"), start, end};
        // An empty medication note keeps its times from being stored; MedicationsDateTime must
        // stay null.
        e->medication = {QString(), start, end};
        e->remarks = {QStringLiteral("FOLLOW-UP IN 2 WEEKS"), start, end};
        e->profile[0] = QStringLiteral("ANICTERIC SCLERAE");
        // The apostrophes in these texts must be stored as typed.
        e->profile[7] = QStringLiteral("3 DAYS' HEADACHE");
        saveResultEntry(c, *e);
        e->findings.text = QStringLiteral("SECOND SAVE");
        // The second save must update the rows written by the first, not add new ones.
        saveResultEntry(c, *e);
        const auto back = loadResultEntry(c, visit.second, visit.first, kNow);
        QVERIFY(back.has_value());
        QCOMPARE(back->services[0].code, QStringLiteral("07"));
        QCOMPARE(back->services[0].start, start);
        QCOMPARE(back->services[0].end, end);
        QCOMPARE(back->icdCodes[0], QStringLiteral("I10"));
        QCOMPARE(back->icdCodes[3], QStringLiteral("J06.9"));
        // The description is looked up from the code, not saved from the entry.
        QCOMPARE(back->icdDescriptions[3], QStringLiteral("ACUTE UPPER RESPIRATORY INFECTION, UNSPECIFIED"));
        QCOMPARE(back->initialDiagnosis.text, e->initialDiagnosis.text);
        QCOMPARE(back->findings.text, QStringLiteral("SECOND SAVE"));
        QCOMPARE(back->profile[7], QStringLiteral("3 DAYS' HEADACHE"));
        QCOMPARE(back->doctorCodes[1], QStringLiteral("D002"));
        db::Recordset times = c.openRecordset(
            QStringLiteral("SELECT a.ServDateStart2, b.MedicationsDateTime, a.RemarksDateTime FROM Patient_Data..tbOutPatient a "
                           "JOIN Patient_Data..tbOutPatientHistory b ON b.IdNum = a.IDNum WHERE a.IDNum = ?"),
            {visit.first});
        QVERIFY(times.field(0).isNull());
        QVERIFY(times.field(1).isNull());
        QCOMPARE(times.field(2).toDateTime(), start);
        // After two saves there is still one history row and one profile row, while the audit
        // trail holds one entry per save.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatientHistory WHERE IdNum = ?"), {visit.first}), 1);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatientProfile WHERE IdNum = ?"), {visit.first}), 1);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Result entry saved' AND IDNum = ?"),
                        {visit.first}),
                 2);
    }

    // A failure in the last statement leaves nothing of the entry: history, profile, visit, audit.
    void failureRollsEverythingBack()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        auto e = loadResultEntry(c, visit.second, visit.first, kNow);
        QVERIFY(e.has_value());
        // The notes' times are written last: a history table without them fails that statement.
        database.server().exec(QStringLiteral("CREATE TRIGGER tgRefuse BEFORE UPDATE OF MedicationsDateTime ON tbOutPatientHistory "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        e->findings.text = QStringLiteral("MUST NOT STAY");
        e->profile[0] = QStringLiteral("MUST NOT STAY");
        e->doctorCodes[1] = QStringLiteral("D002");
        // The audit count before the save, so any audit row left behind by the failed save shows
        // up.
        const int audits = scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail"));
        // The database error must reach the caller and not be swallowed by the save.
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveResultEntry(c, *e));
        // Each part is checked separately: history findings, profile, the visit's second doctor
        // and the audit count.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatientHistory WHERE Findings = 'MUST NOT STAY'")), 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatientProfile WHERE PEHEENT = 'MUST NOT STAY'")), 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient WHERE IDNum = ? AND DoctorID2 = 'D002'"),
                        {visit.first}),
                 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail")), audits);
    }

    // The window enables "&Save" only with the right, and its save reaches the store.
    void windowSaveFollowsRight_data()
    {
        QTest::addColumn<QString>("viewResults");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("may view results") << "True" << true;
        QTest::newRow("may not") << "False" << false;
    }

    void windowSaveFollowsRight()
    {
        QFETCH(QString, viewResults);
        QFETCH(bool, enabled);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        testsupport::ScriptedMessages messages;
        // The fourth argument is the results right as text; the window uses it to decide whether
        // saving is allowed.
        frmResultEntry window(c, visit.second, visit.first, viewResults, false);
        QVERIFY(window.load());
        QCOMPARE(window.saveButton()->isEnabled(), enabled);
        // Note box 1 feeds the Findings column checked below.
        window.noteBox(1)->setPlainText(QStringLiteral("FROM THE WINDOW"));
        // Without the right, save returns false and nothing reaches the history table.
        QCOMPARE(window.save(), enabled);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatientHistory WHERE Findings = 'FROM THE WINDOW'")),
                 enabled ? 1 : 0);
    }

    // The patient the master search hands back is shown at their latest visit (a revoked one left
    // out); the patient already shown, or one never seen as an out-patient, changes nothing.
    void searchHandsThePatientBack_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("message");
        QTest::newRow("another patient") << "OTHER" << true << "";
        QTest::newRow("the same patient") << "SAME" << false << "";
        QTest::newRow("never an out-patient") << "NEVER" << false << "Hosp. # (NEVER) was never an out-patient.";
    }

    void searchHandsThePatientBack()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, changed);
        QFETCH(QString, message);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Another patient of the master with an older visit, a newer one and a newest revoked one.
        const QString other = c.openRecordset(QStringLiteral("SELECT TOP 1 HospNum FROM Patient_Data..tbMaster WHERE HospNum <> ? ORDER BY HospNum"),
                                              {visit.second}).field(0).toString();
        // The other patient gets an old visit, a newer one 400 days ahead and a newest one at 401
        // days that is revoked, so the expected latest visit is ZNEW1B.
        const QString add = QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus) VALUES (?, ?, ?, ?)");
        c.execute(add, {QStringLiteral("ZOLD1B"), other, kNow.addDays(-400), QString()});
        c.execute(add, {QStringLiteral("ZNEW1B"), other, kNow.addDays(400), QString()});
        c.execute(add, {QStringLiteral("ZREV1B"), other, kNow.addDays(401), QStringLiteral("R")});
        // The row label maps to the other patient, the one already shown, or, for NEVER, is passed
        // as a hospital number that has no visit.
        const QString hosp = chosen == QLatin1String("OTHER") ? other : chosen == QLatin1String("SAME") ? visit.second : chosen;
        testsupport::ScriptedMessages messages;
        frmResultEntry window(c, visit.second, visit.first, QStringLiteral("True"), false);
        QVERIFY(window.load());
        // openPatient returns whether the window switched; when it does not, the shown patient and
        // visit stay as loaded.
        QCOMPARE(window.openPatient(hosp), changed);
        QCOMPARE(window.hospNum(), changed ? other : visit.second);
        QCOMPARE(window.idNum(), changed ? QStringLiteral("ZNEW1B") : visit.first);
        // The loaded entry must belong to the visit the window now shows.
        QCOMPARE(window.entry().idNum, window.idNum());
        QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The discharge window as a clerk uses it: refused while an exam request is pending, then,
    // once the department took it, saved, and only then told so.
    void dischargeWindowRefusesWhilePending()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = someVisit(c);
        // Rows that could block or change the discharge are cleared first, then one exam request
        // with RecordStatus left unset is added.
        c.execute(QStringLiteral("DELETE FROM Station..tbNurseLogBook WHERE idnum = ?"), {visit.first});
        c.execute(QStringLiteral("DELETE FROM Billing..tbcashassessment WHERE Idnum = ?"), {visit.first});
        c.execute(QStringLiteral("DELETE FROM Station..tbNurseCommunicationFile WHERE idnum = ?"), {visit.first});
        c.execute(QStringLiteral("INSERT INTO Station..tbNurseCommunicationFile (Hospnum, idnum, ItemID, RevenueID) VALUES (?, ?, 'CBC', 'LB')"),
                  {visit.second, visit.first});
        testsupport::ScriptedMessages messages;
        frmDischargeEntry window(c, visit.second, visit.first, true, false);
        QVERIFY(window.load());
        // Classification 8 is used as a plain discharge; the referral case uses kReferred below.
        window.setClassification(8);
        window.notesBox(2)->setPlainText(QStringLiteral("PATIENT'S FEVER GONE"));
        // Enter in a code box moves on; it never presses "&Save".
        window.show();
        auto *doctor = window.findChild<QLineEdit *>(QStringLiteral("txtDoctor0"));
        QVERIFY(doctor);
        doctor->setFocus();
        // Return in the doctor box must neither show a message nor close the window.
        QTest::keyClick(doctor, Qt::Key_Return);
        QVERIFY(messages.texts().isEmpty());
        QVERIFY(window.isVisible());
        // While the request is pending, save refuses, shows the pending-request message and leaves
        // DcrDate null.
        QVERIFY(!window.save());
        QCOMPARE(messages.texts().value(0), QStringLiteral("There are pending exam request, please cancel it first before discharging consultation."));
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient WHERE IDNum = ? AND DcrDate IS NULL"), {visit.first}), 1);
        // RecordStatus 'P' marks the request as taken by the department, which lets the discharge
        // through.
        c.execute(QStringLiteral("UPDATE Station..tbNurseCommunicationFile SET RecordStatus = 'P' WHERE idnum = ?"), {visit.first});
        // The success message must be the second message, shown only after the save.
        QVERIFY(window.save());
        QCOMPARE(messages.texts().value(1), QStringLiteral("OPD Record was successfully discharged!"));
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient WHERE IDNum = ? AND DcrDate IS NOT NULL"), {visit.first}), 1);
        // The doubled apostrophe is SQL quoting; the stored text holds one apostrophe, as typed.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatientHistory WHERE IdNum = ? AND Findings = 'PATIENT''S FEVER GONE'"),
                        {visit.first}),
                 1);
        // A typed date that is no date is refused, not saved as "no discharge date".
        window.setDischargeDateText(QStringLiteral("13/45/2024"));
        // An unreadable date makes save return false with "Invalid discharge date!" rather than
        // saving with no date.
        QVERIFY(!window.save());
        QCOMPARE(messages.texts().last(), QStringLiteral("Invalid discharge date!"));
        // Switching away from "Reffered" empties the referral boxes.
        window.setClassification(kReferred);
        window.referralBox(0)->setText(QStringLiteral("X"));
        // Leaving the referral classification must empty the referral boxes.
        window.setClassification(0);
        QVERIFY(window.referralBox(0)->text().isEmpty());
    }
};

int main(int argc, char *argv[])
{
    // The tests build widgets, so a QApplication must exist before any test runs.
    QApplication app(argc, argv);
    TestResultEntry test;
    // Sets the source path QTest uses to locate test data relative to this file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_result_entry.moc"
