// Discharging an out-patient visit: the checks before the save, what counts as pending, the
// values stored (apostrophes included), the admitting communication, a failed statement rolling
// the whole discharge back, and saves killed part-way or run by several stations at once.

#include "discharge/Discharge.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Recordset.h"
#include "support/ChildStations.h"
#include "support/TestDatabase.h"
#include "server/EmbeddedServer.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QtTest>

using namespace discharge;
using testsupport::TestDatabase;

namespace {

// The test databases and every save use this moment as the present; openVisit's filter keeps
// visits from the day before it onwards.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

// Reads the first column of the first row as an int, which suits count statements.
int scalar(db::Connection &c, const QString &sql, const QVariantList &params = {})
{
    return int(c.openRecordset(sql, params).field(0).toInt());
}

// An open visit of today with nothing pending, the `offset`-th by number.
QPair<QString, QString> openVisit(db::Connection &c, int offset = 0)
{
    // Picks visits that are not revoked, were admitted from the day before kNow on, and have no
    // log-book, communication or cash-assessment row, so nothing is pending. Ordering by IDNum
    // makes an offset pick the same visit every time, and each child station, by its index, a
    // different one.
    db::Recordset rs = c.openRecordset(QStringLiteral(
        "SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient a WHERE OPDStatus <> 'R' AND AdmDate >= '2024-03-14' "
        "AND NOT EXISTS (SELECT 1 FROM Station..tbNurseLogBook l WHERE l.idnum = a.IDNum) "
        "AND NOT EXISTS (SELECT 1 FROM Station..tbNurseCommunicationFile f WHERE f.idnum = a.IDNum) "
        "AND NOT EXISTS (SELECT 1 FROM Billing..tbcashassessment s WHERE s.Idnum = a.IDNum) ORDER BY IDNum"));
    // Skips `offset` rows, stopping early at the end of the set.
    for (int i = 0; i < offset && !rs.eof(); ++i)
        rs.moveNext();
    // Returns the visit number first and the hospital number second.
    return {rs.field(0).toString(), rs.field(1).toString()};
}

// Loads the visit as the discharge window does, then replaces the classification. An open visit
// loads -1, which validation refuses with its classification message.
DischargeEntry entryFor(db::Connection &c, const QPair<QString, QString> &visit, const QDateTime &now = kNow)
{
    const LoadedDischarge loaded = loadDischarge(c, visit.second, visit.first, now);
    DischargeEntry e = loaded.entry;
    e.classification = 8;
    return e;
}

QDateTime admissionOf(db::Connection &c, const QString &idNum)
{
    return c.openRecordset(QStringLiteral("SELECT AdmDate FROM Patient_Data..tbOutPatient WHERE IDNum = ?"), {idNum})
        .field(0).toDateTime();
}

// Child: discharges its own visit again and again, each save with its number in the findings,
// until killed or `count` done.
int childSaves(const QString &, const QString &folder, int index, int count)
{
    // Each child opens its own connection on the shared folder, as a separate station would.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // The employee code carries the child's index, so each child's audit rows can be counted
    // apart.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    const auto visit = openVisit(*c, index);
    // When count is zero or less the child saves until killed, and numbering continues after the
    // audit rows already on its visit. The kill test relies on the last kept findings number
    // matching the audit count across rounds; with a count, numbering starts at 1.
    const int before = count <= 0 ? scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE IDNum = ?"),
                                           {visit.first})
                                  : 0;
    QTextStream out(stdout);
    // Writes "ready" before the first save, then each finished save's number on its own line.
    out << "ready" << Qt::endl;
    for (int n = before + 1; count <= 0 || n <= count; ++n) {
        // The entry is reloaded before every save, so each save starts from what the last one
        // stored.
        DischargeEntry e = entryFor(*c, visit);
        e.findings = QStringLiteral("SAVE %1: PATIENT'S FEVER GONE").arg(n);
        // Pending items are not allowed through, so a refusal here ends the child with exit code 2
        // and the refusal on stderr.
        const DischargeOutcome o = saveDischarge(*c, e, core::session().EmployeeCode, kNow, false);
        if (!o.saved) {
            QTextStream(stderr) << o.refusal << Qt::endl;
            return 2;
        }
        out << n << Qt::endl;
    }
    return 0;
}

} // namespace

class TestDischarge : public QObject {
    Q_OBJECT

private slots:
    // The session is global, so its employee code is reset to ADMIN before each test.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // Each row names the change made to a valid entry and the refusal expected; an empty
    // expectation means the entry is accepted.
    void validation_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("complete") << "" << "";
        QTest::newRow("no patient loaded") << "nolast" << "Can't Save Incomplete Data!!!";
        QTest::newRow("no classification") << "noclass" << "Please Indicate the OPD Classification of the Patient !";
        QTest::newRow("referred without reason") << "refnoreason" << "Please Indicate the Reason of Referral!";
        QTest::newRow("referred without institution") << "refnofrom" << "Please Indicate from where the Patient was referred!";
        QTest::newRow("referred complete") << "refok" << "";
        QTest::newRow("discharged tomorrow") << "tomorrow" << "Invalid discharge date!";
        QTest::newRow("discharged before admission") << "beforeadm" << "Invalid discharge date!";
        QTest::newRow("discharged today later than admission") << "todaylate" << "";
        QTest::newRow("for admission without date") << "admnodate" << "Invalid discharge date!";
        QTest::newRow("consultation without date") << "nodate" << "";
    }

    // The starting entry is valid: a last name, classification 0, admitted at 8:00 on kNow's day
    // and discharged at kNow. Each change breaks or adjusts one field only.
    void validation()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        DischargeEntry e;
        e.lastName = QStringLiteral("O'NEIL");
        e.classification = 0;
        e.admission = QDateTime(kNow.date(), QTime(8, 0));
        e.discharge = kNow;
        if (change == QLatin1String("nolast")) e.lastName.clear();
        if (change == QLatin1String("noclass")) e.classification = -1;
        if (change.startsWith(QLatin1String("ref"))) {
            e.classification = kReferred;
            e.reasonOfReferral = change == QLatin1String("refnoreason") ? QString() : QStringLiteral("NO CT SCAN");
            // A referral source of only blanks must count as missing, so the check trims the text.
            e.referredFrom = change == QLatin1String("refnofrom") ? QStringLiteral("  ") : QStringLiteral("ST. LUKE'S");
        }
        if (change == QLatin1String("tomorrow")) e.discharge = kNow.addDays(1);
        if (change == QLatin1String("beforeadm")) e.discharge = e.admission.addDays(-1);
        // 10:29 is one minute before kNow and after the 8:00 admission, so it is accepted.
        if (change == QLatin1String("todaylate")) e.discharge = QDateTime(kNow.date(), QTime(10, 29));
        // A visit going for admission needs a discharge date, while an empty date on a
        // consultation is accepted.
        if (change == QLatin1String("admnodate")) { e.category = kForAdmission; e.discharge = {}; }
        if (change == QLatin1String("nodate")) e.discharge = {};
        QCOMPARE(validateDischarge(e, kNow), expected);
    }

    void categoryCodes_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("code");
        QTest::newRow("consultation") << 0 << "E";
        QTest::newRow("death") << 1 << "D";
        QTest::newRow("admission") << 2 << "A";
        QTest::newRow("dama") << 3 << "M";
    }

    // Both directions are checked, so the code and the number must map back to each other.
    void categoryCodes()
    {
        QFETCH(int, category);
        QFETCH(QString, code);
        QCOMPARE(categoryCode(category), code);
        QCOMPARE(categoryOf(code), category);
    }

    // Each kind of pending row stops the discharge with its own message and writes nothing;
    // processed, revoked or paid rows do not; the module switch lets it through.
    void pendingStopsDischarge_data()
    {
        // Each template inserts one pending-capable row for the visit, with %1 filled by the
        // RecordStatus literal. NULL, '' and ' ' must count as pending; 'P' and 'R' must not.
        QTest::addColumn<QString>("insert");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QString>("refusal");
        const QString exam = QStringLiteral("INSERT INTO Station..tbNurseCommunicationFile (Hospnum, idnum, ItemID, RevenueID, RecordStatus) VALUES (?, ?, 'CBC', 'LB', %1)");
        const QString cash = QStringLiteral("INSERT INTO Billing..tbcashassessment (AssessNum, DepartmentID, HospNum, Idnum, RecordStatus) VALUES ('T1', 'OP', ?, ?, %1)");
        const QString log = QStringLiteral("INSERT INTO Station..tbNurseLogBook (Hospnum, idnum, ItemID, RecordStatus) VALUES (?, ?, 'CBC', %1)");
        QTest::newRow("nothing") << QString() << false << QString();
        QTest::newRow("exam pending") << exam.arg("NULL") << false << pendingMessage(Pending::ExamRequests);
        QTest::newRow("exam pending blank") << exam.arg("''") << false << pendingMessage(Pending::ExamRequests);
        QTest::newRow("exam processed") << exam.arg("'P'") << false << QString();
        QTest::newRow("assessment pending") << cash.arg("NULL") << false << pendingMessage(Pending::CashAssessments);
        QTest::newRow("assessment revoked") << cash.arg("'R'") << false << QString();
        QTest::newRow("log book pending") << log.arg("' '") << false << pendingMessage(Pending::Requests);
        QTest::newRow("log book revoked") << log.arg("'R'") << false << QString();
        // The same pending exam with the module switch on must not stop the discharge.
        QTest::newRow("pending allowed") << exam.arg("NULL") << true << QString();
    }

    // One refusal leaves the visit open and adds no audit row; a save sets DcrDate and adds
    // exactly one audit row.
    void pendingStopsDischarge()
    {
        QFETCH(QString, insert);
        QFETCH(bool, allow);
        QFETCH(QString, refusal);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = openVisit(c);
        QVERIFY(!visit.first.isEmpty());
        if (!insert.isEmpty())
            QCOMPARE(database.exec(insert, {visit.second, visit.first}), QString());
        const int audits = scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail"));
        const DischargeOutcome o = saveDischarge(c, entryFor(c, visit), QStringLiteral("ADMIN"), kNow, allow);
        QCOMPARE(o.refusal, refusal);
        QCOMPARE(o.saved, refusal.isEmpty());
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient WHERE IDNum = ? AND DcrDate IS NOT NULL"),
                        {visit.first}),
                 refusal.isEmpty() ? 1 : 0);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail")), audits + (refusal.isEmpty() ? 1 : 0));
    }

    // An empty discharge date saves the data, leaves the visit open and skips the pending checks.
    void emptyDateSkipsPendingChecks()
    {
        // With an empty discharge date, the pending request inserted here, whose status is left
        // NULL, must not stop the save. The complaints still reach the history table and DcrDate
        // stays NULL.
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = openVisit(c);
        QCOMPARE(database.exec(QStringLiteral("INSERT INTO Station..tbNurseCommunicationFile (Hospnum, idnum, ItemID) VALUES (?, ?, 'CBC')"),
                               {visit.second, visit.first}),
                 QString());
        DischargeEntry e = entryFor(c, visit);
        e.discharge = {};
        e.chiefComplaints = QStringLiteral("COUGH");
        QVERIFY(saveDischarge(c, e, QStringLiteral("ADMIN"), kNow, false).saved);
        db::Recordset rs = c.openRecordset(
            QStringLiteral("SELECT a.DcrDate, b.ChiefComplaints FROM Patient_Data..tbOutPatient a "
                           "JOIN Patient_Data..tbOutPatientHistory b ON b.IdNum = a.IDNum WHERE a.IDNum = ?"),
            {visit.first});
        QVERIFY(rs.field(0).isNull());
        QCOMPARE(rs.field(1).toString(), QStringLiteral("COUGH"));
    }

    // Every typed text is stored as typed, and the window reloads it.
    void savedValuesRoundTrip()
    {
        // Apostrophes, quotes and SQL-like text must be stored exactly as typed and come back
        // unchanged through loadDischarge. The reload also fills the service name from the code.
        // The save adds one audit row with its action text, and the audit chain still verifies.
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = openVisit(c);
        DischargeEntry e = entryFor(c, visit);
        e.category = 3;
        e.classification = kReferred;
        e.reasonOfReferral = QStringLiteral("NEEDS DR. O'BRIEN'S CARE");
        e.referredFrom = QStringLiteral("ST. JUDE'S CLINIC");
        e.chiefComplaints = QStringLiteral("PATIENT'S CHEST PAIN");
        e.initialDiagnosis = QStringLiteral("R/O ANGINA; 'UNSTABLE'");
        e.findings = QStringLiteral("ECG: NORMAL SINUS; ') DROP TABLE x; --");
        e.medications = QStringLiteral("ASPIRIN 80MG O.D.");
        e.doctorCodes = QStringList{QStringLiteral("D001"), QStringLiteral("D002"), {}, {}, {}};
        e.serviceCodes = QStringList{QStringLiteral("07"), QStringLiteral("01"), {}, {}, {}};
        // The discharge lies before kNow on the same day, so the date check accepts it.
        e.discharge = QDateTime(kNow.date(), QTime(10, 15));
        QVERIFY(saveDischarge(c, e, QStringLiteral("ADMIN"), kNow, false).saved);
        const LoadedDischarge back = loadDischarge(c, visit.second, visit.first, kNow);
        QVERIFY(back.found);
        QCOMPARE(back.entry.category, 3);
        QCOMPARE(back.entry.classification, kReferred);
        QCOMPARE(back.entry.reasonOfReferral, e.reasonOfReferral);
        QCOMPARE(back.entry.referredFrom, e.referredFrom);
        QCOMPARE(back.entry.chiefComplaints, e.chiefComplaints);
        QCOMPARE(back.entry.initialDiagnosis, e.initialDiagnosis);
        QCOMPARE(back.entry.findings, e.findings);
        QCOMPARE(back.entry.medications, e.medications);
        QCOMPARE(back.entry.doctorCodes.mid(0, 2), (QStringList{"D001", "D002"}));
        QCOMPARE(back.entry.serviceCodes.value(0), QStringLiteral("07"));
        QCOMPARE(back.entry.serviceNames.value(0), QStringLiteral("CARDIOLOGY"));
        QVERIFY(back.entry.serviceCodes.value(2).isEmpty());
        // Only DcrDate is compared; it must hold the discharge moment exactly.
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT DcrDate, DischargedBy FROM Patient_Data..tbOutPatient WHERE IDNum = ?"),
                                 {visit.first}).field(0).toDateTime(),
                 e.discharge);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE Action = 'Out-patient discharged' AND IDNum = ?"),
                        {visit.first}),
                 1);
        const db::AuditVerification chain = db::verifyAuditTrail(c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }

    // A revoked visit, or a visit of another patient, is not discharged: the save is refused and
    // writes nothing.
    void foreignOrRevokedVisitIsRefused_data()
    {
        QTest::addColumn<bool>("revoked");
        QTest::newRow("revoked") << true;
        QTest::newRow("another patient's number") << false;
    }

    // The entry is loaded while the visit is still valid. The visit is then revoked, or the
    // entry's hospital number is changed, so saveDischarge must throw DbError rather than return a
    // refusal. In both cases the visit stays open.
    void foreignOrRevokedVisitIsRefused()
    {
        QFETCH(bool, revoked);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = openVisit(c);
        DischargeEntry e = entryFor(c, visit);
        if (revoked)
            c.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET OPDStatus = 'R' WHERE IDNum = ?"), {visit.first});
        else
            e.hospNum = QStringLiteral("99999999");
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveDischarge(c, e, QStringLiteral("ADMIN"), kNow, false));
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient WHERE IDNum = ? AND DcrDate IS NULL"),
                        {visit.first}),
                 1);
    }

    // A blank classification on a discharged visit opens as "Adm. and Dcr."; an open one as none.
    void blankClassificationOnDischargedVisit()
    {
        // An open visit loads classification -1. Once discharged with a blank OPClassification it
        // loads 0, and a hospital number that does not match the visit finds nothing.
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = openVisit(c);
        QCOMPARE(loadDischarge(c, visit.second, visit.first, kNow).entry.classification, -1);
        QCOMPARE(database.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET DcrDate = ?, OPClassification = '' WHERE IDNum = ?"),
                               {kNow, visit.first}),
                 QString());
        QCOMPARE(loadDischarge(c, visit.second, visit.first, kNow).entry.classification, 0);
        QVERIFY(!loadDischarge(c, QStringLiteral("NOPE"), visit.first, kNow).found);
    }

    void admittingCommunication_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<int>("expected");
        QTest::newRow("for admission today") << kForAdmission << 0 << 1;
        QTest::newRow("for admission yesterday") << kForAdmission << 1 << 0;
        QTest::newRow("consultation today") << 0 << 0 << 0;
    }

    // Admission is moved three days back, so a discharge one day ago still falls after it and
    // passes the date check. Only a for-admission discharge dated today sends the communication,
    // seen both in the outcome flag and in one row under the saving user.
    void admittingCommunication()
    {
        QFETCH(int, category);
        QFETCH(int, daysAgo);
        QFETCH(int, expected);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = openVisit(c);
        QCOMPARE(database.exec(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET AdmDate = ? WHERE IDNum = ?"),
                               {kNow.addDays(-3), visit.first}),
                 QString());
        DischargeEntry e = entryFor(c, visit);
        e.category = category;
        e.discharge = kNow.addDays(-daysAgo);
        const DischargeOutcome o = saveDischarge(c, e, QStringLiteral("ADMIN"), kNow, false);
        QVERIFY2(o.saved, qPrintable(o.refusal));
        QCOMPARE(o.admittingCommunicationSent, expected == 1);
        QCOMPARE(scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbERAdmittingCommunication WHERE IDNum = ? AND UserID = 'ADMIN'"),
                        {visit.first}),
                 expected);
    }

    // A statement failing after the first write rolls the whole discharge back: visit, notes and
    // audit row stay as they were, and no transaction is left open.
    void failedStatementRollsBack()
    {
        // A trigger makes the last insert of the discharge fail. The save must throw, and a second
        // connection, seeing only committed data, must find the visit open, no new findings and
        // the same audit count.
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const auto visit = openVisit(c);
        // The admitting communication, written last, is refused by the store.
        database.server().exec(QStringLiteral("CREATE TRIGGER tgRefuse BEFORE INSERT ON tbERAdmittingCommunication "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        const int audits = scalar(c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail"));
        DischargeEntry e = entryFor(c, visit);
        e.category = kForAdmission;
        e.findings = QStringLiteral("SHOULD NOT STAY");
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveDischarge(c, e, QStringLiteral("ADMIN"), kNow, false));
        // A separate connection sees only what was committed, so it tells a rollback from changes
        // still pending on the first connection.
        auto other = database.openConnection();
        QCOMPARE(scalar(*other, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient WHERE IDNum = ? AND DcrDate IS NULL"),
                        {visit.first}),
                 1);
        QCOMPARE(scalar(*other, QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatientHistory WHERE Findings = 'SHOULD NOT STAY'")), 0);
        QCOMPARE(scalar(*other, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail")), audits);
        // Another station can write at once: nothing was left open.
        other->execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET Remarks = 'X' WHERE IDNum = ?"), {visit.first});
    }

    // Five rounds each kill a child station part-way through its endless saves. Afterwards the
    // visit's findings and its audit rows must agree: no audit row means no "SAVE" findings, and
    // otherwise the findings carry the number equal to the audit count. So a save is kept whole or
    // not at all.
    void killedDischargeKeepsVisitAndAuditTogether()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        for (int round = 0; round < 5; ++round) {
            // The helper returns an empty string when the child was started and killed as planned,
            // and error text otherwise.
            const QString killed = testsupport::killStationMidSave(QStringLiteral("discharge"), database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));
            auto c = database.openConnection();
            const auto visit = openVisit(*c, 0);
            const int saved = scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE IDNum = ?"), {visit.first});
            // isnull over max gives an empty string when the visit has no history row yet.
            const QString findings = c->openRecordset(QStringLiteral("SELECT isnull(max(Findings), '') FROM Patient_Data..tbOutPatientHistory WHERE IdNum = ?"),
                                                      {visit.first}).field(0).toString();
            if (saved == 0)
                QVERIFY(!findings.startsWith(QLatin1String("SAVE ")));
            else
                QCOMPARE(findings, QStringLiteral("SAVE %1: PATIENT'S FEVER GONE").arg(saved));
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
        }
    }

    // Four child stations save eight times each on their own visits at once. Each visit must end
    // with exactly eight audit rows from its own user and the last save's findings, and the audit
    // chain must still verify after the interleaved writes.
    void severalStationsDischargeAtOnce()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        constexpr int Stations = 4;
        constexpr int Saves = 8;
        const QString ran = testsupport::runStations(QStringLiteral("discharge"), database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        for (int i = 0; i < Stations; ++i) {
            const auto visit = openVisit(*c, i);
            QCOMPARE(scalar(*c, QStringLiteral("SELECT count(*) FROM Patient_Data..tbAuditTrail WHERE IDNum = ? AND UserID = ?"),
                            {visit.first, QStringLiteral("CHILD%1").arg(i)}),
                     Saves);
            QCOMPARE(c->openRecordset(QStringLiteral("SELECT Findings FROM Patient_Data..tbOutPatientHistory WHERE IdNum = ?"),
                                      {visit.first}).field(0).toString(),
                     QStringLiteral("SAVE %1: PATIENT'S FEVER GONE").arg(Saves));
        }
        const db::AuditVerification chain = db::verifyAuditTrail(*c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
    }
};

// When the process is started as a child station, runChildStation runs childSaves and main returns
// its exit code before any test runs; otherwise the tests run as usual.
int main(int argc, char *argv[])
{
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    QCoreApplication app(argc, argv);
    TestDischarge test;
    // Records the source path so QTest can locate files relative to this source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_discharge.moc"
