// The audit trail: each audited save leaves one row with the values that changed, written in the
// save's transaction; the hash chain finds an edited, removed or reordered row (also through
// clinora-sql --verify-audit); a save killed part-way leaves the change and its row together or
// neither; several stations writing at once never fork the chain.
//
// The kill and load tests run this program again as a child ("--child <mode> <folder> …").

#include "support/ChildStations.h"
#include "support/TestDatabase.h"

#include "components/PhotoComponent.h"
#include "components/RegistrationComponent.h"
#include "core/Audit.h"
#include "core/Session.h"
#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/Transaction.h"
#include "server/EmbeddedServer.h"
#include "users/AuditTrailQuery.h"
#include "users/UserAccounts.h"
#include "users/frmAuditTrail.h"

#include <QDateEdit>
#include <QPlainTextEdit>

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

// Tests the audit trail end to end. Most tests build a fresh TestDatabase, either empty or with
// demo data, whose clock stands at kNow. They then drive real saves (log-ons, rights,
// registrations, photos) or call core::audit directly, read tbAuditTrail back through auditRows,
// and check the chain with db::verifyAuditTrail. The helpers in the anonymous namespace turn trail
// rows into Row values and pick before and after values out of their Changes JSON. They also
// count, for each kind of save, the committed changes against the audit rows. The kill and load
// tests hand childSaves to the station helpers, and main checks for that child mode before any
// test runs.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30, 0));

// One trail row as the tests read it. Its changes map each field name to a two-element [before,
// after] array.
struct Row {
    qint64 id = 0;
    QString user, action, table, key, hospNum, idNum;
    QJsonObject changes;
};

// Reads the trail oldest first by AuditID. The action is bound twice: `Action = ?` picks one kind,
// and `? = ''` is true for the default empty action, so a call without an action returns every
// row.
QList<Row> auditRows(db::Connection &c, const QString &action = {})
{
    db::Recordset rs = c.openRecordset(
        QStringLiteral("SELECT AuditID, UserID, Action, TableName, RecordKey, HospNum, IDNum, Changes "
                       "FROM Patient_Data..tbAuditTrail WHERE Action = ? OR ? = '' ORDER BY AuditID"),
        {action, action});
    QList<Row> rows;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        Row r;
        r.id = rs.field(0).toInt();
        r.user = rs.field(1).toString();
        r.action = rs.field(2).toString();
        r.table = rs.field(3).toString();
        r.key = rs.field(4).toString();
        r.hospNum = rs.field(5).toString();
        r.idNum = rs.field(6).toString();
        // A Changes text that is not valid JSON gives a null document, whose object() is empty, so
        // such a row shows no changed fields.
        r.changes = QJsonDocument::fromJson(rs.field(7).toString().toUtf8()).object();
        rows.append(r);
    }
    return rows;
}

// Sorted so a test can compare the names with a sorted expected list, whatever order the object
// yields.
QStringList changedFields(const Row &row)
{
    QStringList names = row.changes.keys();
    names.sort();
    return names;
}

// Index 1 of the field's [before, after] pair. A field the row lacks gives an empty array, and an
// empty array or a JSON null reads as an empty string, so a missing field and a null look the same
// here.
QString after(const Row &row, const QString &field) { return row.changes.value(field).toArray().at(1).toString(); }
// Index 0 of the pair. For a first photo save, whose before value is null, this returns an empty
// string.
QString before(const Row &row, const QString &field) { return row.changes.value(field).toArray().at(0).toString(); }

// A visit of the demo to edit: its admission and hospital number.
QPair<QString, QString> someVisit(db::Connection &c, int offset = 0)
{
    // Sorted by IDNum so a given offset always picks the same visit. Each child passes its own
    // index, so stations edit different visits.
    db::Recordset rs = c.openRecordset(QStringLiteral("SELECT IDNum, HospNum FROM Patient_Data..tbOutPatient ORDER BY IDNum"));
    // Stops early at eof instead of stepping past the end of the set.
    for (int i = 0; i < offset && !rs.eof(); ++i)
        rs.moveNext();
    return {rs.field(0).toString(), rs.field(1).toString()};
}

// Child: saves one kind of audited change again and again (`count` times, or until killed),
// printing "ready" first. `index` keeps the stations of one run apart.
int childSaves(const QString &mode, const QString &folder, int index, int count)
{
    // The child opens its own embedded connection to the folder the parent test created.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // Sets the session user for this station. The saves below that take a user name are also given
    // CHILD<index>, so every row this station writes can be counted per station.
    core::session().EmployeeCode = QStringLiteral("CHILD%1").arg(index);
    components::RegistrationStore store(*c);
    const auto visit = someVisit(*c, index);
    components::RegistrationData data;
    // Exits with 3 before printing ready when the visit cannot be loaded, so no saves happen.
    if (!store.loadVisit(visit.first, data))
        return 3;
    // Needed only by the logon mode, which checks passwords.
    const core::CipherSettings cipher = TestDatabase::cipher();
    // NURSE's rights are loaded once, tab by tab in rightsTabs order. The rights mode then toggles
    // one entry in memory and saves all the tabs each time.
    QList<QList<users::MenuRight>> tabs;
    for (const users::RightsTab &tab : users::rightsTabs())
        tabs.append(users::loadUserMenu(*c, QStringLiteral("NURSE"), QString::fromLatin1(tab.group), QString::fromLatin1(tab.level)));
    components::PhotoComponent photo;
    photo.setConnection(c.get());
    photo.setSaveToDatabase(true);
    photo.setIdNumber(visit.second);
    QTextStream out(stdout);
    // Printed only after setup, so every later line comes from the save loop. Qt::endl flushes, so
    // each line reaches the parent at once.
    out << "ready" << Qt::endl;
    // A count of zero or less keeps saving until the process is killed.
    for (int n = 1; count <= 0 || n <= count; ++n) {
        if (mode == QLatin1String("edits")) {
            // Setting telNo to the save number makes each save differ from the one before, so
            // every edit commits a change and writes a row.
            data.telNo = QString::number(n);
            store.updateVisit(data, QStringLiteral("CHILD%1").arg(index));
        } else if (mode == QLatin1String("register")) {
            components::RegistrationData fresh;
            fresh.lastName = QStringLiteral("KILLTEST");
            fresh.firstName = QStringLiteral("P%1N%2").arg(index).arg(n);
            // Uses the loaded visit's service, or the first service offered when that is empty.
            fresh.serviceId = data.serviceId.isEmpty() ? store.services().first().first : data.serviceId;
            store.registerVisit(fresh, QStringLiteral("CHILD%1").arg(index));
        } else if (mode == QLatin1String("rights")) {
            // Always toggles the first right of the second tab. Each save switches exactly that
            // one right, so its stored Status can be checked against the last audit row.
            users::MenuRight &right = tabs[1][0];
            right.status = right.status == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
            users::saveUserRights(*c, QStringLiteral("NURSE"), tabs);
        } else if (mode == QLatin1String("photo")) {
            // The red channel is n % 256 and the green comes from the station index, so two saves
            // in a row never store the same picture or the same hash.
            QImage picture(8, 8, QImage::Format_RGB32);
            picture.fill(QColor::fromRgb(n % 256, index * 40, 0));
            photo.storePhoto(picture);
        } else if (mode == QLatin1String("logon")) {
            // A new id each time: each is its first failure, so the throttle never holds it back.
            components::attemptLogon(*c, QStringLiteral("P%1N%2").arg(index).arg(n), QStringLiteral("wrong"), cipher,
                                     components::LogonPurpose::LogOn);
        } else {
            // Exits with 2 on an unknown mode without saving anything.
            return 2;
        }
        // Prints the number of each save once the call has returned.
        out << n << Qt::endl;
    }
    return 0;
}

// The rows of `action` and the changes that must each have one: for every kind of save, the
// count of its changes committed and whether the last audit row agrees with what is stored.
struct SaveCheck {
    // Count of committed changes, read from the table the save writes to.
    int changes = 0;
    // Audit rows of the matching action.
    int rows = 0;
    // Stays true for modes that check nothing and when there are no rows.
    bool lastAgrees = true;
    // Text for the failure message when lastAgrees is false.
    QString detail;
};

// Counts the changes a mode committed and the rows it audited. For rights and photo it checks the
// last row instead. A mode it does not know leaves both counts at zero.
SaveCheck checkSaves(db::Connection &c, const QString &mode)
{
    SaveCheck check;
    // Runs a one-value query and reads the first field of its first row as an int.
    auto scalar = [&c](const QString &sql) { return int(c.openRecordset(sql).field(0).toInt()); };
    if (mode == QLatin1String("edits")) {
        check.rows = int(auditRows(c, QStringLiteral("Registration edited")).size());
        // Each edit adds one tbAdmUserUpdates row, so this count is the number of committed edits.
        // The rollback test relies on this table staying empty when a save fails.
        check.changes = scalar(QStringLiteral("SELECT count(*) FROM Patient_Data..tbAdmUserUpdates"));
    } else if (mode == QLatin1String("register")) {
        check.rows = int(auditRows(c, QStringLiteral("Registration added")).size());
        // Counts only visits whose patient is named KILLTEST, the last name the register child
        // gives, so the demo's own visits are left out.
        check.changes = scalar(QStringLiteral("SELECT count(*) FROM Patient_Data..tbOutPatient o JOIN Patient_Data..tbMaster m "
                                              "ON o.HospNum = m.HospNum WHERE m.LastName = 'KILLTEST'"));
    } else if (mode == QLatin1String("logon")) {
        check.rows = int(auditRows(c, QStringLiteral("Log-on failed")).size());
        // Each failed log-on adds one tbLogonFailure row.
        check.changes = scalar(QStringLiteral("SELECT count(*) FROM Patient_Data..tbLogonFailure"));
    } else if (mode == QLatin1String("rights") || mode == QLatin1String("photo")) {
        // Each save changes the same row: the last audit row must hold what is stored.
        const QList<Row> rows = auditRows(c, mode == QLatin1String("rights") ? QStringLiteral("Rights changed") : QStringLiteral("Photo saved"));
        // Both counts are set to the row count, because these saves rewrite one stored row and
        // leave nothing else to count. Only the last row is compared with what is stored.
        check.rows = check.changes = int(rows.size());
        if (!rows.isEmpty() && mode == QLatin1String("rights")) {
            const Row &last = rows.last();
            // A rights row names its field "<code> <description>", so the menu id is the text
            // before the first space. value(0) gives an empty name when the row has no field.
            const QString field = last.changes.keys().value(0);
            const QString menu = field.section(QLatin1Char(' '), 0, 0);
            const QString stored = c.openRecordset(QStringLiteral("SELECT Status FROM Patient_Data..tbOPDUserSetting WHERE EmployeeID = 'NURSE' AND menuid = ?"),
                                                   {menu}).field(0).toString();
            check.lastAgrees = after(last, field) == stored;
            check.detail = QStringLiteral("%1: audited %2, stored %3").arg(field, after(last, field), stored);
        } else if (!rows.isEmpty()) {
            const Row &last = rows.last();
            // Reads back the stored photo for the last row's hospital number. It hashes the photo
            // with SHA-256 as lowercase hex, the form that is compared with the audited
            // PhotoSHA256.
            const QByteArray stored = c.callProcedure(QStringLiteral("Patient_Data..sp_OPD_GetPatientPhoto"), {last.hospNum})
                                          .field(QStringLiteral("Photo")).value().toByteArray();
            const QString hash = QString::fromLatin1(QCryptographicHash::hash(stored, QCryptographicHash::Sha256).toHex());
            check.lastAgrees = after(last, QStringLiteral("PhotoSHA256")) == hash;
            check.detail = QStringLiteral("audited %1, stored %2").arg(after(last, QStringLiteral("PhotoSHA256")), hash);
        }
    }
    return check;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data supplies rows for its test,
// which runs once per row.
class TestAudit : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test, so saves that take their user from the session, such as the rights
    // save below, record ADMIN.
    void init() { core::session().EmployeeCode = QStringLiteral("ADMIN"); }

    // ---- The chain ------------------------------------------------------------------------
    void chainOfSeveralRowsVerifies()
    {
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QCOMPARE(db::verifyAuditTrail(c).ok, true);   // an empty trail verifies
        QString previous;
        for (int i = 1; i <= 5; ++i) {
            // core::audit returns the row it wrote. Each row's prevHash must equal the rowHash of
            // the row before it, and the first row's prevHash matches the still-empty previous.
            const db::AuditRow row = core::audit(c, QStringLiteral("Test"), QStringLiteral("T"), QString::number(i), {},
                                                 {{QStringLiteral("N"), i}});
            // In an empty trail the ids start at 1 and rise by one.
            QCOMPARE(row.id, qint64(i));
            QCOMPARE(row.prevHash, previous);
            // The row's date comes from the database clock, which stands at kNow.
            QCOMPARE(row.date, kNow);
            previous = row.rowHash;
        }
        const db::AuditVerification check = db::verifyAuditTrail(c);
        QVERIFY2(check.ok, qPrintable(check.problem));
        QCOMPARE(check.rows, qint64(5));
        // headHash must be the last row's hash, the head of the chain.
        QCOMPARE(check.headHash, previous);
    }

    void tamperingIsFound_data()
    {
        // Each case is a SQL statement run against a five-row trail, or the REHASH command handled
        // in the test, together with the AuditID that verification must name.
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<qint64>("brokenRow");
        QTest::newRow("a value edited") << "UPDATE Patient_Data..tbAuditTrail SET Changes = '{\"N\":[null,\"9\"]}' WHERE AuditID = 3" << qint64(3);
        QTest::newRow("the user edited") << "UPDATE Patient_Data..tbAuditTrail SET UserID = 'NURSE' WHERE AuditID = 2" << qint64(2);
        QTest::newRow("the date edited") << "UPDATE Patient_Data..tbAuditTrail SET AuditDate = '2026-03-09 09:30:00' WHERE AuditID = 4" << qint64(4);
        // A removed row is expected to be named by its own missing id.
        QTest::newRow("a row removed") << "DELETE FROM Patient_Data..tbAuditTrail WHERE AuditID = 3" << qint64(3);
        QTest::newRow("the first row removed") << "DELETE FROM Patient_Data..tbAuditTrail WHERE AuditID = 1" << qint64(1);
        QTest::newRow("the last row removed") << "DELETE FROM Patient_Data..tbAuditTrail WHERE AuditID = 5" << qint64(5);
        // With every row gone, row 1 is expected as the broken one.
        QTest::newRow("every row removed") << "DELETE FROM Patient_Data..tbAuditTrail" << qint64(1);
        // A row rewritten with a hash of its own: the next row no longer follows it.
        QTest::newRow("a row rehashed") << "REHASH 2" << qint64(3);
        // Moving LastSeq in tbAuditChain back to 4 leaves row 5 past the recorded head, and row 5
        // is expected as broken.
        QTest::newRow("the head moved back") << "UPDATE Patient_Data..tbAuditChain SET LastSeq = 4" << qint64(5);
    }

    void tamperingIsFound()
    {
        QFETCH(QString, tamper);
        QFETCH(qint64, brokenRow);
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        for (int i = 1; i <= 5; ++i)
            core::audit(c, QStringLiteral("Test"), QStringLiteral("T"), QString::number(i), {}, {{QStringLiteral("N"), i}});
        // REHASH n rewrites row n under a new user and stores a hash recomputed by
        // db::auditRowHash. Row n then agrees with its own hash, and only row n+1's link to it
        // breaks.
        if (tamper.startsWith(QLatin1String("REHASH"))) {
            // mid(7) skips "REHASH " and reads the row id that follows.
            const qint64 id = tamper.mid(7).toLongLong();
            // Reads the stored row so the rebuilt AuditRow carries its stored values.
            db::Recordset rs = c.openRecordset(
                QStringLiteral("SELECT AuditID, AuditDate, UserID, Workstation, Action, TableName, RecordKey, HospNum, IDNum, "
                               "Changes, PrevHash FROM Patient_Data..tbAuditTrail WHERE AuditID = ?"), {id});
            db::AuditRow row;
            row.id = id;
            row.date = rs.field(1).toDateTime();
            // The user is the only value changed.
            row.userId = QStringLiteral("SOMEONE");
            row.workstation = rs.field(3).toString();
            row.action = rs.field(4).toString();
            row.table = rs.field(5).toString();
            row.key = rs.field(6).toString();
            row.changes = rs.field(9).toString();
            row.prevHash = rs.field(10).toString();
            c.execute(QStringLiteral("UPDATE Patient_Data..tbAuditTrail SET UserID = ?, RowHash = ? WHERE AuditID = ?"),
                      {row.userId, db::auditRowHash(row), id});
        } else {
            c.execute(tamper);
        }
        const db::AuditVerification check = db::verifyAuditTrail(c);
        QVERIFY(!check.ok);
        QCOMPARE(check.brokenId, brokenRow);
        QVERIFY(!check.problem.isEmpty());
    }

    void verifyAuditCommandNamesTheBrokenRow()
    {
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        for (int i = 1; i <= 3; ++i)
            core::audit(database.connection(), QStringLiteral("Test"), QStringLiteral("T"), QString::number(i));
        // The tool is run from the build's binary folder.
        const QString program = QStringLiteral(CLINORA_BIN_DIR "/clinora-sql");
        // Runs the tool's --verify-audit against this database and merges its stdout and stderr.
        // It returns the exit code, or -1 when the tool does not finish within 60000 ms or does
        // not exit normally.
        auto run = [&](QByteArray *output) {
            QProcess p;
            p.start(program, {QStringLiteral("--connect"), database.connectionText(), QStringLiteral("--verify-audit")});
            if (!p.waitForFinished(60000))
                return -1;
            *output = p.readAllStandardOutput() + p.readAllStandardError();
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        QByteArray output;
        // An intact chain of three rows exits 0 and reports the row count.
        QCOMPARE(run(&output), 0);
        QVERIFY2(output.contains("3 rows"), output.constData());
        // The edit goes through the test's own connection. The tool opens its own connection, so
        // it has to find the change in the store itself.
        database.connection().execute(QStringLiteral("UPDATE Patient_Data..tbAuditTrail SET Action = 'Nothing' WHERE AuditID = 2"));
        QCOMPARE(run(&output), 1);
        QVERIFY2(output.contains("row 2"), output.constData());
    }

    // A store made before the trail existed gets its tables when opened, and then audits.
    void olderStoreGetsTheTrail()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        {
            // The block destroys the server before the store is opened again, so the drops are
            // done and the next connection finds the tables gone.
            server::EmbeddedServer old(database.folder());
            for (const char *table : {"tbAuditTrail", "tbAuditChain", "tbLogonFailure"})
                old.exec(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(table)));
        }
        auto c = database.openConnection();
        QVERIFY(components::attemptLogon(*c, QStringLiteral("ADMIN"), QStringLiteral("admin"), TestDatabase::cipher(),
                                         components::LogonPurpose::LogOn).accepted());
        // The accepted log-on writes one row, which needs the trail and chain tables to have been
        // recreated when the store was opened.
        QCOMPARE(auditRows(*c).size(), 1);
        QVERIFY(db::verifyAuditTrail(*c).ok);
    }

    void changesHoldOnlyWhatDiffers_data()
    {
        QTest::addColumn<QVariantMap>("before");
        QTest::addColumn<QVariantMap>("after");
        QTest::addColumn<QString>("changes");
        // An empty result means there is nothing to record.
        QTest::newRow("nothing changed") << QVariantMap{{"A", "1"}} << QVariantMap{{"A", "1"}} << QString();
        QTest::newRow("one of two") << QVariantMap{{"A", "1"}, {"B", "x"}} << QVariantMap{{"A", "2"}, {"B", "x"}}
                                    << QStringLiteral("{\"A\":[\"1\",\"2\"]}");
        // A side that lacks a field is written as a JSON null.
        QTest::newRow("new row") << QVariantMap{} << QVariantMap{{"A", "1"}} << QStringLiteral("{\"A\":[null,\"1\"]}");
        QTest::newRow("removed row") << QVariantMap{{"A", "1"}} << QVariantMap{} << QStringLiteral("{\"A\":[\"1\",null]}");
        // Values are compared as text, so 1 and "1" count as the same value.
        QTest::newRow("number and its text agree") << QVariantMap{{"A", 1}} << QVariantMap{{"A", "1"}} << QString();
        // Date-times are written as "yyyy-MM-dd hh:mm:ss" text.
        QTest::newRow("date-time") << QVariantMap{{"D", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))}} << QVariantMap{}
                                   << QStringLiteral("{\"D\":[\"2026-01-02 03:04:05\",null]}");
    }

    void changesHoldOnlyWhatDiffers()
    {
        QFETCH(QVariantMap, before);
        QFETCH(QVariantMap, after);
        QFETCH(QString, changes);
        QCOMPARE(db::auditChanges(before, after), changes);
    }

    // ---- What is audited ------------------------------------------------------------------
    void logOnsAreAudited_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("user");
        // The purposes are stored as ints so they fit a data column, and they are cast back in the
        // test.
        const int logOn = int(components::LogonPurpose::LogOn);
        const int validate = int(components::LogonPurpose::Validate);
        const int logOff = int(components::LogonPurpose::LogOff);
        QTest::newRow("log-on") << logOn << "admin" << "admin" << "Log-on" << "ADMIN";
        QTest::newRow("log-on failed") << logOn << "ADMIN" << "wrong" << "Log-on failed" << "ADMIN";
        // An id with no account is still audited, under the id in capitals.
        QTest::newRow("unknown user") << logOn << "nobody" << "x" << "Log-on failed" << "NOBODY";
        QTest::newRow("validated") << validate << "NURSE" << "nurse" << "User validated" << "NURSE";
        QTest::newRow("validation failed") << validate << "NURSE" << "admin" << "User validation failed" << "NURSE";
        QTest::newRow("log-off") << logOff << "NURSE" << "nurse" << "Log-off" << "NURSE";
        // The same credentials as the log-off case but with a lowercase id are expected to fail,
        // and the row still names NURSE.
        QTest::newRow("log-off failed") << logOff << "nurse" << "nurse" << "Log-off failed" << "NURSE";
    }

    void logOnsAreAudited()
    {
        QFETCH(int, purpose);
        QFETCH(QString, id);
        QFETCH(QString, password);
        QFETCH(QString, action);
        QFETCH(QString, user);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The last argument is true only in the log-off cases.
        components::attemptLogon(c, id, password, TestDatabase::cipher(), components::LogonPurpose(purpose),
                                 purpose == int(components::LogonPurpose::LogOff));
        const QList<Row> rows = auditRows(c);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].action, action);
        QCOMPARE(rows[0].user, user);
        // For log-ons the record key is the user id itself.
        QCOMPARE(rows[0].key, user);
        QCOMPARE(rows[0].table, QStringLiteral("Password..tbPasswordMain"));
        // In a fresh database the failure counter goes from nothing to 1.
        if (action.endsWith(QLatin1String("failed")))
            QCOMPARE(after(rows[0], QStringLiteral("Failures")), QStringLiteral("1"));
        QVERIFY(db::verifyAuditTrail(c).ok);
    }

    void rightsChangesAreAudited()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        QList<QList<users::MenuRight>> tabs;
        // Loads NURSE's rights tab by tab, the same way the child station does.
        for (const users::RightsTab &tab : users::rightsTabs())
            tabs.append(users::loadUserMenu(c, QStringLiteral("NURSE"), QString::fromLatin1(tab.group), QString::fromLatin1(tab.level)));
        // Saved unchanged: nothing to record.
        users::saveUserRights(c, QStringLiteral("NURSE"), tabs);
        QCOMPARE(auditRows(c).size(), 0);
        // Two switched: one row naming both, before and after.
        QString on, off;
        // Across all tabs, switches the first right found off to on and the first found on to off.
        // The else-if keeps a right just switched on from also being taken as the one to switch
        // off.
        for (QList<users::MenuRight> &tab : tabs)
            for (users::MenuRight &row : tab) {
                if (on.isEmpty() && row.status == QLatin1String("0")) {
                    row.status = QStringLiteral("1");
                    on = row.code + QLatin1Char(' ') + row.description;
                } else if (off.isEmpty() && row.status == QLatin1String("1")) {
                    row.status = QStringLiteral("0");
                    off = row.code + QLatin1Char(' ') + row.description;
                }
            }
        // The demo data must hold at least one right of each state.
        QVERIFY(!on.isEmpty() && !off.isEmpty());
        users::saveUserRights(c, QStringLiteral("NURSE"), tabs);
        const QList<Row> rows = auditRows(c);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].action, QStringLiteral("Rights changed"));
        // The user is ADMIN, taken from the session, and the key is NURSE, whose rights changed.
        QCOMPARE(rows[0].user, QStringLiteral("ADMIN"));
        QCOMPARE(rows[0].key, QStringLiteral("NURSE"));
        QStringList switched{on, off};
        switched.sort();
        QCOMPARE(changedFields(rows[0]), switched);
        // The audit writes a status as False or True text, even though the rights carry it as "0"
        // or "1".
        QCOMPARE(before(rows[0], on), QStringLiteral("False"));
        QCOMPARE(after(rows[0], on), QStringLiteral("True"));
        QCOMPARE(before(rows[0], off), QStringLiteral("True"));
        QCOMPARE(after(rows[0], off), QStringLiteral("False"));
    }

    void registrationsAreAudited()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        components::RegistrationStore store(c);
        components::RegistrationData data;
        data.lastName = QStringLiteral("Audit");
        data.firstName = QStringLiteral("Test");
        data.sex = QStringLiteral("F");
        // Uses the first service offered.
        data.serviceId = store.services().first().first;
        store.registerVisit(data, QStringLiteral("NURSE"));
        QList<Row> rows = auditRows(c);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].action, QStringLiteral("Registration added"));
        QCOMPARE(rows[0].user, QStringLiteral("NURSE"));
        // Both the key and IDNum hold the admission number that registerVisit filled into data.
        QCOMPARE(rows[0].key, data.admissionNumber);
        QCOMPARE(rows[0].hospNum, data.hospNum);
        QCOMPARE(rows[0].idNum, data.admissionNumber);
        // The stored text is in capitals: "Audit" is recorded as AUDIT.
        QCOMPARE(after(rows[0], QStringLiteral("LastName")), QStringLiteral("AUDIT"));
        QCOMPARE(after(rows[0], QStringLiteral("Sex")), QStringLiteral("F"));

        // An edit records only the fields it changed, before and after, here and in the
        // user-update viewer's remarks.
        components::RegistrationData edited;
        QVERIFY(store.loadVisit(data.admissionNumber, edited));
        edited.lastName = QStringLiteral("Audited");
        edited.town = QStringLiteral("Springfield");
        store.updateVisit(edited, QStringLiteral("ADMIN"));
        rows = auditRows(c, QStringLiteral("Registration edited"));
        QCOMPARE(rows.size(), 1);
        // Only LastName and Town appear, although the whole visit was saved again.
        QCOMPARE(changedFields(rows[0]), (QStringList{QStringLiteral("LastName"), QStringLiteral("Town")}));
        QCOMPARE(before(rows[0], QStringLiteral("LastName")), QStringLiteral("AUDIT"));
        QCOMPARE(after(rows[0], QStringLiteral("LastName")), QStringLiteral("AUDITED"));
        QCOMPARE(after(rows[0], QStringLiteral("Town")), QStringLiteral("SPRINGFIELD"));
        const QString remarks = c.openRecordset(QStringLiteral("SELECT Remarks FROM Patient_Data..tbAdmUserUpdates WHERE IDNum = ?"),
                                                {data.admissionNumber}).field(0).toString();
        QVERIFY2(remarks.contains(QStringLiteral("LastName: AUDIT -> AUDITED")), qPrintable(remarks));
        // A blank before value is written as "(blank)" in the remarks.
        QVERIFY2(remarks.contains(QStringLiteral("Town: (blank) -> SPRINGFIELD")), qPrintable(remarks));
        // The viewer still lists it.
        db::Recordset viewed = users::searchUserUpdates(c, {}, data.hospNum, QStringLiteral("1"), {});
        QCOMPARE(viewed.recordCount(), 1);
        QVERIFY(db::verifyAuditTrail(c).ok);
    }

    void photosAreAudited()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        components::PhotoComponent photo;
        photo.setConnection(&c);
        photo.setSaveToDatabase(true);
        // The hospital number of the first demo visit.
        const QString hospNum = someVisit(c).second;
        photo.setIdNumber(hospNum);
        // Red and then blue, so the two stores differ and each gets its own row and hash.
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::red);
        photo.storePhoto(picture);
        picture.fill(Qt::blue);
        photo.storePhoto(picture);
        const QList<Row> rows = auditRows(c, QStringLiteral("Photo saved"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].hospNum, hospNum);
        // The first save had no earlier photo, so its before value is null and reads as empty.
        QCOMPARE(before(rows[0], QStringLiteral("PhotoSHA256")), QString());
        QVERIFY(!after(rows[0], QStringLiteral("PhotoSHA256")).isEmpty());
        // The second row's before value carries on from the first row's after value.
        QCOMPARE(before(rows[1], QStringLiteral("PhotoSHA256")), after(rows[0], QStringLiteral("PhotoSHA256")));
        QVERIFY(after(rows[1], QStringLiteral("PhotoSHA256")) != after(rows[0], QStringLiteral("PhotoSHA256")));
    }

    void aSaveWhoseAuditRowFailsRollsBack()
    {
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        components::RegistrationStore store(c);
        components::RegistrationData data;
        QVERIFY(store.loadVisit(someVisit(c).first, data));
        const QString oldTown = data.town;
        // A server without the chain's head (a production server not yet given the script).
        c.execute(QStringLiteral("DELETE FROM Patient_Data..tbAuditChain"));
        data.town = QStringLiteral("ELSEWHERE");
        // The save throws DbError instead of committing the change without an audit row.
        QVERIFY_THROWS_EXCEPTION(db::DbError, store.updateVisit(data, QStringLiteral("ADMIN")));
        components::RegistrationData reread;
        QVERIFY(store.loadVisit(data.admissionNumber, reread));
        // The town is unchanged and there is no tbAdmUserUpdates row, so the change and its log
        // row rolled back together.
        QCOMPARE(reread.town, oldTown);
        QCOMPARE(c.openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbAdmUserUpdates WHERE IDNum = ?"),
                                 {data.admissionNumber}).field(0).toInt(), 0);
    }

    // ---- The audit window ------------------------------------------------------------------
    void trailIsSearchedByDateUserAndPatient_data()
    {
        QTest::addColumn<int>("fromDay");   // -1: open
        QTest::addColumn<int>("toDay");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("hospNum");
        QTest::addColumn<QStringList>("keys");   // newest first
        // The test writes keys 1 to 4 on days 0, 0, 1 and 2, with users ADMIN, NURSE, ADMIN, NURSE
        // and patients H1, H2, H2 and none.
        QTest::newRow("everything") << -1 << -1 << "" << "" << QStringList{"4", "3", "2", "1"};
        QTest::newRow("from the second day") << 1 << -1 << "" << "" << QStringList{"4", "3"};
        QTest::newRow("up to the first day") << -1 << 0 << "" << "" << QStringList{"2", "1"};
        QTest::newRow("one day") << 1 << 1 << "" << "" << QStringList{"3"};
        // A lowercase "nurse" is expected to find NURSE's rows 4 and 2.
        QTest::newRow("one user") << -1 << -1 << "nurse" << "" << QStringList{"4", "2"};
        QTest::newRow("one patient") << -1 << -1 << "" << "H2" << QStringList{"3", "2"};
        QTest::newRow("user and patient") << -1 << -1 << "ADMIN" << "H2" << QStringList{"3"};
        // The quoted text is matched as a user id and is not read as SQL, so no row matches.
        QTest::newRow("a quote in the user") << -1 << -1 << "X' OR '1'='1" << "" << QStringList{};
    }

    void trailIsSearchedByDateUserAndPatient()
    {
        QFETCH(int, fromDay);
        QFETCH(int, toDay);
        QFETCH(QString, user);
        QFETCH(QString, hospNum);
        QFETCH(QStringList, keys);
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        const struct { int day; const char *user; const char *hospNum; } rows[] = {
            {0, "ADMIN", "H1"}, {0, "NURSE", "H2"}, {1, "ADMIN", "H2"}, {2, "NURSE", ""}};
        int key = 0;
        for (const auto &r : rows) {
            // Each row's date comes from the test clock, moved to kNow plus the row's day.
            database.setClock(kNow.addDays(r.day));
            // Row 4 has an empty hospital number, so no patient filter matches it.
            core::auditAs(c, QString::fromLatin1(r.user), QStringLiteral("Test"), QStringLiteral("T"), QString::number(++key),
                          {}, {}, {QString::fromLatin1(r.hospNum), {}});
        }
        users::AuditFilter filter;
        // A day of -1 leaves that bound of the filter unset.
        if (fromDay >= 0)
            filter.from = kNow.date().addDays(fromDay);
        if (toDay >= 0)
            filter.to = kNow.date().addDays(toDay);
        filter.userId = user;
        filter.hospNum = hospNum;
        db::Recordset rs = users::searchAuditTrail(c, filter);
        QStringList found;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            found << rs.field(QStringLiteral("Key")).toString();
        QCOMPARE(found, keys);
    }

    void windowListsTheTrailAndItsChanges()
    {
        TestDatabase database(TestDatabase::Empty, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // The window gets its connection through the session's connectionSource, which is cleared
        // at the end so later tests do not reach this database.
        core::session().connectionSource = [&c] { return &c; };
        core::audit(c, QStringLiteral("Registration edited"), QStringLiteral("Patient_Data..tbOutPatient"), QStringLiteral("1B"),
                    {{QStringLiteral("Town"), QString()}}, {{QStringLiteral("Town"), QStringLiteral("SPRINGFIELD")}});
        users::frmAuditTrail window;
        // Both bounds are set to the date of the one audit row.
        window.findChild<QDateEdit *>(QStringLiteral("dtpFrom"))->setDate(kNow.date());
        window.findChild<QDateEdit *>(QStringLiteral("dtpTo"))->setDate(kNow.date());
        // Calls the search button's handler directly.
        window.cmdSearch_Click();
        QCOMPARE(window.rowCount(), 1);
        // With one row listed, the changes box shows its Town change, with the blank before value
        // written as "(blank)".
        QCOMPARE(window.findChild<QPlainTextEdit *>(QStringLiteral("txtChanges"))->toPlainText(),
                 QStringLiteral("Town: (blank) -> SPRINGFIELD"));
        core::session().connectionSource = nullptr;
    }

    // ---- Killed and concurrent saves --------------------------------------------------------
    void killedSaveKeepsChangeAndRowTogether_data()
    {
        QTest::addColumn<QString>("mode");
        for (const char *mode : {"edits", "register", "rights", "photo", "logon"})
            QTest::newRow(mode) << QString::fromLatin1(mode);
    }

    void killedSaveKeepsChangeAndRowTogether()
    {
        QFETCH(QString, mode);
        // CLINORA_KILL_ROUNDS sets the number of rounds. When it is unset, not a number, zero or
        // negative, 6 rounds run.
        const int rounds = qEnvironmentVariableIntValue("CLINORA_KILL_ROUNDS") > 0 ? qEnvironmentVariableIntValue("CLINORA_KILL_ROUNDS") : 6;
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        // All rounds share one database, so each round checks everything saved in all the rounds
        // so far.
        for (int round = 0; round < rounds; ++round) {
            // An empty returned text means the station was started and killed as planned.
            const QString killed = testsupport::killStationMidSave(mode, database.folder());
            QVERIFY2(killed.isEmpty(), qPrintable(killed));

            // A fresh connection after the kill reads only what the store kept.
            auto c = database.openConnection();
            const SaveCheck check = checkSaves(*c, mode);
            // Every committed change has its row, and no row lacks its change.
            QCOMPARE(check.rows, check.changes);
            QVERIFY2(check.lastAgrees, qPrintable(check.detail));
            const db::AuditVerification chain = db::verifyAuditTrail(*c);
            QVERIFY2(chain.ok, qPrintable(chain.problem));
        }
    }

    void severalStationsNeverForkTheChain_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("action");
        QTest::newRow("edits") << "edits" << "Registration edited";
        QTest::newRow("register") << "register" << "Registration added";
        QTest::newRow("photo") << "photo" << "Photo saved";
        QTest::newRow("logon") << "logon" << "Log-on failed";
    }

    void severalStationsNeverForkTheChain()
    {
        QFETCH(QString, mode);
        QFETCH(QString, action);
        TestDatabase database(TestDatabase::Demo, kNow);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        constexpr int Stations = 4;
        // 4 stations times 20 saves gives 80 audit rows expected.
        constexpr int Saves = 20;
        // An empty returned text means every station finished its saves.
        const QString ran = testsupport::runStations(mode, database.folder(), Stations, Saves);
        QVERIFY2(ran.isEmpty(), qPrintable(ran));
        auto c = database.openConnection();
        const QList<Row> rows = auditRows(*c, action);
        QCOMPARE(rows.size(), Stations * Saves);
        // Failed log-on rows are filed under the attempted id, not the station, so per-station
        // counts are skipped for logon.
        if (mode != QLatin1String("logon")) {
            for (int i = 0; i < Stations; ++i) {
                int mine = 0;
                for (const Row &r : rows)
                    mine += r.user == QStringLiteral("CHILD%1").arg(i);
                QCOMPARE(mine, Saves);
            }
        }
        const SaveCheck check = checkSaves(*c, mode);
        QCOMPARE(check.rows, check.changes);
        const db::AuditVerification chain = db::verifyAuditTrail(*c);
        QVERIFY2(chain.ok, qPrintable(chain.problem));
        // The chain must verify and hold all 80 rows.
        QCOMPARE(chain.rows, qint64(Stations * Saves));
    }
};

int main(int argc, char *argv[])
{
    // runChildStation returns a value only when the arguments ask for a child station. childSaves
    // then runs and its result becomes the exit code, and no QApplication or tests are started.
    if (const std::optional<int> child = testsupport::runChildStation(argc, argv, childSaves))
        return *child;
    // A QApplication is needed because frmAuditTrail is a widget window.
    QApplication app(argc, argv);
    TestAudit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_audit.moc"
