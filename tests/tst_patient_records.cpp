// The patient's master record: who may be renamed, the new names' checks, the rename with its
// duplicate check, user-update record and audit row (apostrophes kept), the master search by
// name prefix, number, birth text and age, and the registration history listing each
// confinement once. Renames killed part-way or run by several stations keep name, record and
// audit row together.

#include "patients/PatientRecords.h"
#include "patients/frmPatientRecords.h"
#include "support/ScriptedMessages.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/ChildStations.h"
#include "support/TestDatabase.h"
#include "support/ReportFiles.h"
#include "reports/ConnectionProvider.h"
#include "reports/ReportEngine.h"

#include <QDir>

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTextStream>
#include <QtTest>

using namespace patients;
using testsupport::TestDatabase;

namespace {

// Fixed clock for every test: TestDatabase is built with it, renamablePatient writes it as the
// discharge time, and eligibility judges against its date. So "today" is 2024-03-15 and
// "yesterday" is kNow.addDays(-1).
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// Runs a one-value query and reads the first column of the current row as an int. The tests use it
// for count(*) checks, such as the number of audit rows a rename left.
int scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return int(c.openRecordset(sql, params).field(0).toInt());
}

// A patient of the master file with a single registration, the `offset`-th, made eligible:
// its only visit discharged today.
QString renamablePatient(db::Connection &c, int offset = 0)
{
    // Candidates are master patients with exactly one out-patient row and no in-patient row,
    // ordered by HospNum. The same offset therefore names the same patient on every connection, so
    // childSaves with index i and the checks in severalStationsRenameAtOnce with i meet on one
    // patient.
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT m.HospNum FROM Patient_Data..tbMaster m WHERE "
        "(SELECT count(*) FROM Patient_Data..tbOutPatient o WHERE o.HospNum = m.HospNum) = 1 "
        "AND NOT EXISTS (SELECT 1 FROM Patient_Data..tbPatient p WHERE p.HospNum = m.HospNum) ORDER BY m.HospNum"));
    // Steps past the first offset candidates; offset 2 returns the third HospNum in order.
    for (int i = 0; i < offset && !rs.eof(); ++i)
        rs.moveNext();
    const QString hospNum = rs.field(0).toString();
    // Writes today's discharge and status 'E' on the patient's single visit, the state
    // checkNameEditable allows. The update leaves the candidate query's conditions untouched, so a
    // later call with the same offset returns this patient again.
    c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET DcrDate = ?, OPDStatus = 'E' WHERE HospNum = ?"),
              {kNow, hospNum});
    return hospNum;
}

// Reads the four names in PatientNames order (number, last, first, middle). isnull turns a NULL
// first or middle name into an empty string, so tests can compare against plain strings.
PatientNames namesOf(db::Connection &c, const QString &hospNum)
{
    db::Recordset rs = c.openRecordset(
        QStringLiteral("SELECT HospNum, LastName, isnull(FirstName, ''), isnull(MiddleName, '') FROM Patient_Data..tbMaster WHERE HospNum = ?"),
        {hospNum});
    return {rs.field(0).toString(), rs.field(1).toString(), rs.field(2).toString(), rs.field(3).toString()};
}

// Child: renames its patient again and again, the save's number in the first name.
int childSaves(const QString &, const QString &folder, int index, int count)
{
    // Each child opens its own connection to the database folder, so saves from several processes
    // meet only in the database.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // The employee code is per child, so its user-update and audit rows carry CHILD0, CHILD1 and
    // so on.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    const QString hospNum = renamablePatient(*c, index);
    // With count ≤ 0 the child runs until stopped and resumes numbering after the audit rows
    // already there: with 3 earlier rename rows the next first name is "RENAMED 4". A kill test
    // can thus read the audit count and expect the same number in the first name. With count > 0
    // numbering starts at 1.
    const int before = count <= 0 ? scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE HospNum = ? AND Action = 'Patient name changed'"),
                                           {hospNum})
                                  : 0;
    QTextStream out(stdout);
    // "ready" goes out before the first save, then each finished save's number, one per line.
    out << "ready" << Qt::endl;
    for (int n = before + 1; count <= 0 || n <= count; ++n) {
        const PatientNames current = namesOf(*c, hospNum);
        PatientNames wanted = current;
        // The apostrophe in the last name goes through every save. The index keeps the stations'
        // names apart, so the duplicate-name check never refuses one station because of another.
        wanted.lastName = QStringLiteral("O'HARA-%1").arg(index);
        wanted.firstName = QStringLiteral("RENAMED %1").arg(n);
        const NameChange change = changeName(*c, current, wanted, core::session().EmployeeCode);
        // A refused save ends the child with code 2 and the refusal text on stderr.
        if (!change.saved) {
            QTextStream(stderr) << change.refusal << Qt::endl;
            return 2;
        }
        // Printed only after changeName has returned saved.
        out << n << Qt::endl;
    }
    return 0;
}

} // namespace

class TestPatientRecords : public QObject {
    Q_OBJECT

private slots:
    // Each test starts with the session's employee code set to ADMIN, the user the rename checks
    // look for.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // Each row names a setup that breaks one condition of an eligible patient and a fragment of
    // the expected refusal; an empty fragment means the edit is allowed.
    void eligibility_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("discharged today") << "today" << "";
        QTest::newRow("discharged yesterday") << "yesterday" << "You can only change names of outpatient admitted today.";
        QTest::newRow("still open") << "open" << "You can only change names of outpatient admitted today.";
        // A second out-patient registration and an earlier confinement both count as more than one
        // admission.
        QTest::newRow("second registration") << "twice" << "has already been admitted more than once";
        QTest::newRow("confined before") << "inpatient" << "has already been admitted more than once";
        QTest::newRow("unknown number") << "unknown" << "was never an outpatient.";
    }

    void eligibility()
    {
        QFETCH(QString, setup);
        QFETCH(QString, refusal);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // Every setup starts from an eligible patient, discharged today with a single visit.
        QString hospNum = renamablePatient(c);
        if (setup == QLatin1String("yesterday"))
            c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET DcrDate = ? WHERE HospNum = ?"), {kNow.addDays(-1), hospNum});
        if (setup == QLatin1String("open"))
            c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET DcrDate = NULL WHERE HospNum = ?"), {hospNum});
        if (setup == QLatin1String("twice"))
            c.execute(QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus) VALUES ('X1', ?, ?, 'E')"),
                      {hospNum, kNow.addDays(-30)});
        if (setup == QLatin1String("inpatient"))
            c.execute(QStringLiteral("INSERT INTO Patient_Data..tbPatient (IDNum, HospNum, AdmDate) VALUES ('X2', ?, ?)"),
                      {hospNum, kNow.addDays(-30)});
        if (setup == QLatin1String("unknown"))
            hospNum = QStringLiteral("99999999");
        const NameEditCheck check = checkNameEditable(c, hospNum, kNow.date());
        QCOMPARE(check.allowed, refusal.isEmpty());
        // QString::contains with an empty fragment is true, so allowed rows pass this check
        // whatever the refusal holds.
        QVERIFY2(check.refusal.contains(refusal), qPrintable(check.refusal));
        if (check.allowed)
            QCOMPARE(check.current.hospNum, hospNum);
    }

    // field is the index of the box with the problem: 0 last, 1 first, 2 middle, -1 when there is
    // none.
    void newNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        QTest::newRow("complete") << QStringList{"DELA CRUZ", "JUAN", "SANTOS"} << "" << -1;
        // A last name of one blank counts as blank, while an empty middle name is accepted.
        QTest::newRow("blank last") << QStringList{" ", "JUAN", ""} << "Last name cannot be left blank." << 0;
        QTest::newRow("blank first") << QStringList{"CRUZ", "", ""} << "First name cannot be left blank." << 1;
        QTest::newRow("double space in first") << QStringList{"CRUZ", "JUAN  PAOLO", ""} << "Double spaces are not allowed." << 1;
        QTest::newRow("double space in middle") << QStringList{"CRUZ", "JUAN", "DE  LA"} << "Double spaces are not allowed." << 2;
    }

    void newNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, message);
        QFETCH(int, field);
        // The hospital number is left empty; only the three names are checked.
        const NameProblem p = validateNewNames({QString(), names.at(0), names.at(1), names.at(2)});
        QCOMPARE(p.message, message);
        QCOMPARE(p.field, field);
    }

    void questions_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "SANTOS" << "";
        // A JR or Roman-numeral suffix in the last name brings up a question; a plain surname
        // gives an empty string.
        QTest::newRow("jr") << "SANTOS JR" << "It is imperative that you place JR at the patient's first name. Is this correct ?";
        QTest::newRow("iii") << "SANTOS III" << "It is imperative that you place II at the patient's first name. Is this correct ?";
        QTest::newRow("iv") << "SANTOS IV" << "It is imperative that you place IV at the patient's first name. Is this correct ?";
    }

    void questions()
    {
        QFETCH(QString, last);
        QFETCH(QString, expected);
        QCOMPARE(suffixQuestion(last), expected);
        // A question is asked when the first argument has a middle name and the second has none;
        // with none on either side there is nothing to ask.
        QVERIFY(!middleNameQuestion({{}, {}, {}, QStringLiteral("REYES")}, {{}, {}, {}, QString()}).isEmpty());
        QVERIFY(middleNameQuestion({{}, {}, {}, QString()}, {{}, {}, {}, QString()}).isEmpty());
    }

    // The rename stores upper-case names with their apostrophes, records the change for the
    // user-update viewer and in the audit trail; a name another patient has is refused.
    void rename()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString hospNum = renamablePatient(c);
        const PatientNames current = namesOf(c, hospNum);
        // Lower-case input, with an apostrophe and an inner space.
        const NameChange done = changeName(c, current, {hospNum, QStringLiteral("o'neil"), QStringLiteral("mary ann"), QString()},
                                           QStringLiteral("ADMIN"));
        QVERIFY2(done.saved, qPrintable(done.refusal));
        const PatientNames now = namesOf(c, hospNum);
        QCOMPARE(now.lastName, QStringLiteral("O'NEIL"));
        QCOMPARE(now.firstName, QStringLiteral("MARY ANN"));
        // The change is recorded once for the user-update viewer, under the user passed to
        // changeName.
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAdmUserUpdates WHERE HospNum = ? AND UserID = 'ADMIN'"),
                        {hospNum}),
                 1);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Patient name changed' AND HospNum = ?"),
                        {hospNum}),
                 1);
        // Another patient may not take exactly that name; saving unchanged names is no duplicate.
        const QString other = renamablePatient(c, 1);
        // Offset 1 is a different patient, because the first patient still meets the candidate
        // query after its rename. Giving this patient the first one's new names must be refused.
        const NameChange refused = changeName(c, namesOf(c, other), {other, QStringLiteral("O'NEIL"), QStringLiteral("MARY ANN"), QString()},
                                              QStringLiteral("ADMIN"));
        QVERIFY(!refused.saved);
        QCOMPARE(refused.refusal, QStringLiteral("There is already another patient with exactly the same name as the one you entered."));
        QVERIFY(changeName(c, now, now, QStringLiteral("ADMIN")).saved);
        // The audit chain still verifies after one saved rename, one refusal and one unchanged
        // save.
        const db::AuditVerification chain = db::verifyAuditTrail(c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }

    // Suffix labels are refused in any case and anywhere as a separate word ("SANTOS SR DELA").
    // Letters that only begin a word, as in "JRUIZ", are not refused.
    void nameLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "SANTOS" << false;
        QTest::newRow("jr") << "santos jr" << true;
        QTest::newRow("sr inside") << "SANTOS SR DELA" << true;
        QTest::newRow("iii") << "SANTOS III" << true;
        QTest::newRow("iv") << "SANTOS IV" << true;
        QTest::newRow("word starting with jr") << "JRUIZ" << false;
    }

    void nameLabels()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        // A non-empty problem text means the name is refused.
        QCOMPARE(!nameLabelProblem(name).isEmpty(), refused);
    }

    void spellingCheck()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const PatientNames someone = namesOf(c, renamablePatient(c));
        // An existing last name is found although asked for in lower case.
        QVERIFY(knownName(c, someone.lastName.toLower()));
        QVERIFY(!knownName(c, QStringLiteral("XQZWY")));
        // Text that looks like SQL is compared as a name and matches nothing.
        QVERIFY(!knownName(c, QStringLiteral("' OR 1=1 --")));
    }

    // Year, month and day join with dots and zero-padded parts. A month of 0 or outside 1–12 drops
    // month and day, so 1980/13/5 gives "1980"; a year of 0 gives an empty text.
    void birthTexts_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QString>("expected");
        QTest::newRow("year only") << 1980 << 0 << 0 << "1980";
        QTest::newRow("month 13 left out") << 1980 << 13 << 5 << "1980";
        QTest::newRow("year and month") << 1980 << 7 << 0 << "1980.07";
        QTest::newRow("full") << 1980 << 7 << 9 << "1980.07.09";
        QTest::newRow("none") << 0 << 7 << 9 << "";
    }

    void birthTexts()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QString, expected);
        QCOMPARE(birthText(year, month, day), expected);
    }

    // Fixture: T1 ZAPATA ANA born 1990-06-01, T2 ZAPANTA born 2013-12-01, T3 ZAP'OLE born 1950, T4
    // CRUZ ANA born 1990-06-01. On 2024-03-15 T1 is 33 (June birthday not yet reached) and T2 is
    // 10, so only T1 falls in 30–40 and only T2 in 10–10. Birth year 1990 also fits T4, but CRUZ
    // fails the "ZAP" prefix.
    void masterSearch_data()
    {
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("hospNum");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("ageFrom");
        QTest::addColumn<int>("ageTo");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("last name prefix") << "ZAP" << "" << "" << 0 << 0 << 0 << QStringList{"T1", "T2", "T3"};
        QTest::newRow("prefix with apostrophe") << "ZAP'" << "" << "" << 0 << 0 << 0 << QStringList{"T3"};
        QTest::newRow("first name too") << "ZAPATA" << "ANA" << "" << 0 << 0 << 0 << QStringList{"T1"};
        // The "%" is matched as a character, and no name starts with "ZAP%".
        QTest::newRow("wildcard taken literally") << "ZAP%" << "" << "" << 0 << 0 << 0 << QStringList{};
        QTest::newRow("by number") << "" << "" << "T2" << 0 << 0 << 0 << QStringList{"T2"};
        QTest::newRow("birth year") << "ZAP" << "" << "" << 1990 << 0 << 0 << QStringList{"T1"};
        QTest::newRow("age between") << "ZAP" << "" << "" << 0 << 30 << 40 << QStringList{"T1"};
        QTest::newRow("age equal") << "ZAP" << "" << "" << 0 << 10 << 10 << QStringList{"T2"};
    }

    void masterSearch()
    {
        QFETCH(QString, last);
        QFETCH(QString, first);
        QFETCH(QString, hospNum);
        QFETCH(int, year);
        QFETCH(int, ageFrom);
        QFETCH(int, ageTo);
        QFETCH(QStringList, expected);
        // An empty database, so only the four rows below can match.
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // exec returns the error text, empty on success; the doubled quote stores ZAP'OLE.
        QCOMPARE(database.exec(QStringLiteral(
                     "INSERT INTO Patient_Data..tbMaster (HospNum, LastName, FirstName, Sex, BirthDate) VALUES "
                     "('T1', 'ZAPATA', 'ANA', 'F', '1990-06-01'), ('T2', 'ZAPANTA', 'BEN', 'M', '2013-12-01'), "
                     "('T3', 'ZAP''OLE', 'CY', 'M', '1950-01-01'), ('T4', 'CRUZ', 'ANA', 'F', '1990-06-01')")),
                 QString());
        MasterSearch s;
        s.lastName = last;
        s.firstName = first;
        s.hospNum = hospNum;
        s.birthYear = year;
        s.ageFrom = ageFrom;
        s.ageTo = ageTo;
        QStringList got;
        for (const MasterRow &r : searchMaster(database.connection(), s))
            got << r.hospNum;
        // Sorted because the search's own order is not under test.
        got.sort();
        QCOMPARE(got, expected);
    }

    // A confinement with two instructions and three medications is listed once; one with
    // neither is not listed.
    void confinementsOnce()
    {
        // I1 has two instructions and three medications, I2 none, I3 one medication.
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        QCOMPARE(database.exec(QStringLiteral(
                     "INSERT INTO Patient_Data..tbPatient (IDNum, HospNum, AdmDate) VALUES ('I1', 'H1', '2023-01-01'), "
                     "('I2', 'H1', '2023-06-01'), ('I3', 'H1', '2023-09-01')")),
                 QString());
        QCOMPARE(database.exec(QStringLiteral(
                     "INSERT INTO Station..tbNurseDischargeInstructions (IDNum, Instructions) VALUES ('I1', 'REST'), ('I1', 'DIET')")),
                 QString());
        QCOMPARE(database.exec(QStringLiteral(
                     "INSERT INTO Station..tbNurseDischargeMedications (idnum, Medication) VALUES ('I1', 'A'), ('I1', 'B'), ('I1', 'C'), ('I3', 'D')")),
                 QString());
        QStringList got;
        for (const HistoryRow &r : confinements(database.connection(), QStringLiteral("H1")))
            got << r.idNum;
        // A plain join would give I1 six times. The listing has it once, puts the September
        // confinement first, and leaves I2 out.
        QCOMPARE(got, (QStringList{"I3", "I1"}));
    }

    // The history's two printouts fill from the chosen consultation or confinement.
    void historyPrintouts()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        db::Recordset v = c.openRecordset(QStringLiteral("SELECT TOP 1 IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
        const QString idNum = v.field(0).toString(), hospNum = v.field(1).toString();
        // Removes any history the demo data has for the visit, so the report finds exactly one.
        c.execute(QStringLiteral("DELETE FROM Patient_Data..tbOutPatientHistory WHERE IdNum = ?"), {idNum});
        c.execute(QStringLiteral("INSERT INTO Patient_Data..tbOutPatientHistory (IdNum, HospNum, Findings) VALUES (?, ?, ?)"),
                  {idNum, hospNum, QStringLiteral("PATIENT'S FINDINGS")});
        reports::ConnectionProvider provider(c);
        auto consultation = reports::Report::load(QDir(testsupport::reportFiles()).filePath(QStringLiteral("PreviousConsultations.rpt")));
        // The consultation report takes the visit number, then the hospital number.
        consultation->setParameters({idNum, hospNum});
        const reports::DataTable visit = consultation->fill(provider).data.value(QStringLiteral("visit"));
        QCOMPARE(visit.rows.size(), 1);
        QCOMPARE(visit.rows.first().value(visit.column(QStringLiteral("Findings"))).toString(), QStringLiteral("PATIENT'S FINDINGS"));

        // A confinement for the same patient, 90 days before kNow, with two instructions and two
        // medications.
        c.execute(QStringLiteral("INSERT INTO Patient_Data..tbPatient (IDNum, HospNum, AdmDate) VALUES ('I1', ?, ?)"), {hospNum, kNow.addDays(-90)});
        c.execute(QStringLiteral("INSERT INTO Station..tbNurseDischargeInstructions (IDNum, Instructions) VALUES ('I1', 'REST'), ('I1', 'LOW-SALT DIET')"));
        c.execute(QStringLiteral("INSERT INTO Station..tbNurseDischargeMedications (idnum, Medication, Dosage) VALUES ('I1', 'AMLODIPINE', '5MG OD'), ('I1', 'ASPIRIN', '80MG OD')"));
        auto sheet = reports::Report::load(QDir(testsupport::reportFiles()).filePath(QStringLiteral("DischargeInstructions_MedicationSheetNew.rpt")));
        // The sheet takes the confinement number, then the hospital name and address.
        sheet->setParameters({QStringLiteral("I1"), QStringLiteral("HOSPITAL"), QStringLiteral("ADDRESS")});
        const reports::DataTable lines = sheet->fill(provider).data.value(QStringLiteral("lines"));
        QStringList got;
        for (const QVariantList &row : lines.rows)
            got << row.value(lines.column(QStringLiteral("Line"))).toString();
        // Instructions come before medications, each in the order inserted.
        QCOMPARE(got, (QStringList{"REST", "LOW-SALT DIET", "AMLODIPINE", "ASPIRIN"}));
    }

    // As a clerk would: the name is corrected in the editor, with a suffix question answered,
    // and the patient is found under the new name in the master search.
    void nameCorrectedAndFoundInMasterSearch()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const QString hospNum = renamablePatient(c);
        // Scripted answers are handed out in order to the editor's questions, and texts() keeps
        // every message shown.
        testsupport::ScriptedMessages messages;
        patients::frmEditName editor(c);
        // The number is typed in lower case and still found.
        QVERIFY(editor.findPatient(hospNum.toLower()));
        editor.newNameBox(0)->setText(QStringLiteral("DE'VERA JR"));
        editor.newNameBox(1)->setText(QStringLiteral("MIGUEL"));
        editor.newNameBox(2)->setText(QString());
        messages.answer(core::MsgAnswer::Yes);   // drop the middle name
        messages.answer(core::MsgAnswer::No);    // "JR" belongs in the first name
        // With "No" to the suffix question the save stops, and the names in the database are
        // unchanged.
        QVERIFY(!editor.save());
        QCOMPARE(namesOf(c, hospNum).firstName == QLatin1String("MIGUEL"), false);
        editor.newNameBox(0)->setText(QStringLiteral("DE'VERA"));
        // Without the suffix only the middle-name question remains, answered Yes.
        messages.answer(core::MsgAnswer::Yes);
        QVERIFY(editor.save());
        QCOMPARE(messages.texts().last(), QStringLiteral("Patient's name was updated."));
        QCOMPARE(namesOf(c, hospNum).lastName, QStringLiteral("DE'VERA"));

        patients::frmMasterSearch search(c);
        // A lower-case prefix with an apostrophe finds the stored upper-case name.
        search.setLastName(QStringLiteral("de'v"));
        QCOMPARE(search.search(), 1);
        QVERIFY(search.choose(0));
        QCOMPARE(search.SelectedHospNum(), hospNum);
        QCOMPARE(search.PickedLastName(), QStringLiteral("DE'VERA"));
        // Row 5 is past the single result, so the choice is refused with a message.
        QVERIFY(!search.choose(5));
        QCOMPARE(messages.texts().last(), QStringLiteral("You must choose a name from the list"));
    }

    void killedRenameKeepsNameAndAuditTogether()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Each of five rounds kills a station mid-save on the same database, so every round also
        // checks what the earlier kills left.
        for (int round = 0; round < 5; ++round) {
            const QString killed = testsupport::killStationMidSave(QStringLiteral("rename"), database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
            auto c = database.openConnection();
            // Offset 0 is the patient childSaves picks for index 0.
            const QString hospNum = renamablePatient(*c, 0);
            // The audit rows count the renames that completed; the user-update rows must match
            // that count one for one.
            const int saved = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE HospNum = ? AND Action = 'Patient name changed'"),
                                     {hospNum});
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAdmUserUpdates WHERE HospNum = ?"), {hospNum}), saved);
            // In childSaves' open-ended mode the first name carries the earlier audit count plus
            // one. A whole save therefore leaves "RENAMED n" beside n audit rows; a name ahead of
            // or behind the count would mean a part-saved rename.
            if (saved > 0)
                QCOMPARE(namesOf(*c, hospNum).firstName, QStringLiteral("RENAMED %1").arg(saved));
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
        }
    }

    void severalStationsRenameAtOnce()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // Four stations each save eight renames of their own patient at the same time.
        constexpr int Stations = 4;
        constexpr int Saves = 8;
        const QString ran = testsupport::runStations(QStringLiteral("rename"), database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        for (int i = 0; i < Stations; ++i) {
            // Offset i is the patient station i renamed.
            const QString hospNum = renamablePatient(*c, i);
            QCOMPARE(namesOf(*c, hospNum).lastName, QStringLiteral("O'HARA-%1").arg(i));
            // Each station's last save is what remains, and each of its eight saves left one
            // user-update row.
            QCOMPARE(namesOf(*c, hospNum).firstName, QStringLiteral("RENAMED %1").arg(Saves));
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAdmUserUpdates WHERE HospNum = ?"), {hospNum}), Saves);
        }
        // The audit chain stays whole although four processes appended to it at once.
        const db::AuditVerification chain = db::verifyAuditTrail(*c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }
};

int main(int argc, char *argv[])
{
    // The same executable is started again as a child station. runChildStation then returns
    // childSaves' exit code and the tests are not run.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    // A QApplication, since the editor and search forms are widgets.
    QApplication app(argc, argv);
    TestPatientRecords test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_patient_records.moc"
