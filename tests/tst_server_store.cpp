// The embedded server's store as several programs share it: one file for every database, so
// that a transaction over several databases is all or nothing when the program is killed; the
// demo made whole or not at all; writers that wait for each other instead of failing; folders
// of the earlier layout left alone.
//
// The kill and load tests run this program again as a child ("--child <mode> <folder> …") and
// kill it or let it run. CLINORA_KILL_ROUNDS and CLINORA_LOAD_SECONDS lengthen them
// (bench/store_kill_and_load.sh runs them at full length).

#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "server/DemoData.h"
#include "server/Clock.h"
#include "server/EmbeddedServer.h"
#include "support/db/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QtTest>

#include <memory>

#include <sqlite3.h>

using server::EmbeddedServer;

namespace {

// The fixed instant used as the server's time. It is passed to each demo run as --server-time, and
// the load test fixes its clock to it. The load children take their census day from it, so the day
// they ask for is the day the demo's clock reads.
const QDateTime kNow(QDate(2026, 3, 18), QTime(10, 0, 0));

// Reads a positive whole number from the environment, or gives the fallback. For example, unset,
// "0", "-3" or "abc" all give the fallback, and "100" gives 100.
int envOr(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// ---- Children --------------------------------------------------------------------------------

// Transactions over Patient_Data, Billing and Station until killed: draws the next transaction
// number and writes a charge line and a nurse's note carrying it, then commits; prints each
// committed number.
int childTransactions(const QString &folder)
{
    // A failure to open throws db::DbError up to main, which prints the description to stderr and
    // exits with 1.
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    QTextStream out(stdout);
    // Qt::endl flushes, so the parent sees "ready" only after the store is open; the parent starts
    // its random kill delay from that moment.
    out << "ready" << Qt::endl;
    // Never returns: the child ends only when the parent kills it, or when an error is thrown out
    // to main.
    for (;;) {
        // The number is drawn inside the transaction, so the counter moves only when both inserts
        // commit with it. After each kill, the parent reads TransNum as the count of committed
        // transactions.
        c->beginTrans();
        const qlonglong n = c->drawNextNumber(QStringLiteral("Patient_Data..tbAdmLastNumber"), QStringLiteral("TransNum"));
        // The same id goes into both databases, for example n = 7 gives "K7", so that the parent
        // can match charges against notes.
        const QString id = QStringLiteral("K%1").arg(n);
        c->execute(QStringLiteral("INSERT INTO Billing..tbBillOPDailyOut (IDNum, RefNum, Description) VALUES (?, ?, ?)"),
                   {id, id, QStringLiteral("KILL TEST")});
        c->execute(QStringLiteral("INSERT INTO Station..tbNurseNotes (IDNum, Notes) VALUES (?, ?)"),
                   {id, QStringLiteral("KILL TEST")});
        // The number is printed only after the commit, so every printed number is committed. A
        // kill between the commit and the print leaves one transaction more than was reported,
        // which the parent allows.
        c->commitTrans();
        out << n << Qt::endl;
    }
}

// A station under load for `seconds`: writing procedures (census, photo, user rights) and
// counter draws, as fast as it can. Prints "slip n" / "assessment n" for every number drawn and
// "error <number> <text>" for every failure.
int childLoad(const QString &folder, int station, int seconds)
{
    auto c = db::Connection::open(QStringLiteral("embedded:") + folder);
    // Each station gets its own host name, for example station 3 becomes "WS3". The cast relies on
    // the connection having been opened with an embedded: string.
    static_cast<db::EmbeddedBackend &>(c->backend()).server().setHostName(QStringLiteral("WS%1").arg(station));
    QTextStream out(stdout);
    // The census procedure gets the day as text in yyyy/MM/dd form.
    const QString day = kNow.date().toString(QStringLiteral("yyyy/MM/dd"));
    // 2000 bytes, one letter per station: station 1 writes 'B' throughout, station 4 writes 'E'.
    const QByteArray photo(2000, char('A' + station));
    QElapsedTimer clock;
    clock.start();
    // Runs until the elapsed milliseconds reach seconds × 1000. i only picks which of the five
    // operations comes next.
    for (int i = 0; clock.elapsed() < seconds * 1000; ++i) {
        // Each operation has its own try, so a failure is printed and the loop goes on. The parent
        // fails the test on any "error" line.
        try {
            switch (i % 5) {
            case 0:
                c->callProcedure(QStringLiteral("Patient_Data..sp_Adm_CensusByStation"), {day, QString()});
                break;
            case 1:
                c->callProcedure(QStringLiteral("Patient_Data..sp_OPD_SavePatientPhoto"),
                                 {QStringLiteral("00000001"), photo, QStringLiteral("U%1").arg(station)});
                break;
            case 2:
                c->callProcedure(QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights"),
                                 {QStringLiteral("ADMIN"), QStringLiteral("%1").arg(900 + station), i % 2});
                break;
            case 3:
                // The parent splits each line at the blank and expects exactly two parts, the
                // counter's word and its number.
                out << "slip "
                    << c->drawNextNumber(QStringLiteral("Patient_Data..tbOPDChargeSlip"), QStringLiteral("ChargeSlip"))
                    << '\n';
                break;
            case 4:
                out << "assessment "
                    << c->drawNextNumber(QStringLiteral("Billing..tbAssessmentNum"), QStringLiteral("AssessmentNum"))
                    << '\n';
                break;
            }
        } catch (const db::DbError &e) {
            // Only the number and the description are printed. The parent counts the line and
            // shows the first few failures.
            out << "error " << e.info().number << ' ' << e.info().description << '\n';
        }
    }
    // Everything buffered is written before exit code 0, which the parent checks.
    out.flush();
    return 0;
}

// ---- Helpers of the parent -------------------------------------------------------------------

// Rows of every table of a folder's store; empty when the folder has no store.
QHash<QString, qint64> tableCounts(const QString &folder)
{
    QHash<QString, qint64> counts;
    // An empty hash means "no store". A store whose tables are all empty instead gives every table
    // name with a count of 0, which is how the tests tell the two apart.
    if (!QFile::exists(EmbeddedServer::storePath(folder)))
        return counts;
    // Opened with a server rather than raw SQLite, so the counts are those of the store the server
    // sees.
    EmbeddedServer s(folder);
    // Lists the store's own tables. Names starting with "sqlite" are SQLite's internal tables and
    // are left out.
    const server::ResultSet tables = s.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"));
    for (const QVariantList &row : tables.rows) {
        const QString name = row.value(0).toString();
        // The table name is double-quoted for SQLite. Because QHash equality compares every name
        // and every count, tests can compare two whole stores table by table.
        counts.insert(name, s.scalar(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(name)).toLongLong());
    }
    return counts;
}

// The command-line tool beside the test binary; initTestCase stops at once when it is missing.
QString clinoraSql() { return testpaths::binDir() + QStringLiteral("/clinora-sql"); }

// For example, folder F with 20000 visits gives "--connect embedded:F --server-time <kNow>
// --create-demo --visits 20000". With 0 visits, --visits is left out and the demo has no history.
QStringList demoArguments(const QString &folder, int visits)
{
    QStringList a{QStringLiteral("--connect"), QStringLiteral("embedded:") + folder, QStringLiteral("--server-time"),
                  kNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("--create-demo")};
    if (visits > 0)
        a << QStringLiteral("--visits") << QString::number(visits);
    return a;
}

bool runDemo(const QString &folder, int visits, QString *errorText = nullptr)
{
    QProcess p;
    p.start(clinoraSql(), demoArguments(folder, visits));
    // True only when the tool ended within 120 s, was not killed and did not crash, and exited
    // with 0. A run that times out counts as a failure.
    const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (errorText)
        *errorText = QString::fromUtf8(p.readAllStandardError());
    return ok;
}

} // namespace

// QtTest runs the private slots in order, initTestCase first. The reference counts it fills are
// compared by later tests.
class TestServerStore : public QObject {
    Q_OBJECT

    // Row counts of a whole demo, without and with a history, and of a store without data.
    QHash<QString, qint64> wholeDemo_, wholeDemoWithHistory_, empty_;
    // initTestCase checks that the demo with history has exactly this many more tbOutPatient rows
    // than the plain demo.
    static constexpr int kHistoryVisits = 20000;

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(clinoraSql()), qPrintable(clinoraSql()));
        // The three folders are removed when initTestCase returns; only their row counts are kept.
        QTemporaryDir a, b, c;
        QString error;
        QVERIFY2(runDemo(a.path(), 0, &error), qPrintable(error));
        QVERIFY2(runDemo(b.path(), kHistoryVisits, &error), qPrintable(error));
        wholeDemo_ = tableCounts(a.path());
        wholeDemoWithHistory_ = tableCounts(b.path());
        { EmbeddedServer made(c.path()); }
        empty_ = tableCounts(c.path());
        QVERIFY(wholeDemo_.value(QStringLiteral("tbOutPatient")) > 0);
        // Worked number: if the plain demo has N visits, the demo with history must have N +
        // 20000.
        QCOMPARE(wholeDemoWithHistory_.value(QStringLiteral("tbOutPatient")),
                 wholeDemo_.value(QStringLiteral("tbOutPatient")) + kHistoryVisits);
        QCOMPARE(empty_.value(QStringLiteral("tbOutPatient")), 0);
    }

    // ---- The store file ----------------------------------------------------------------------

    void earlierLayoutIsRefusedAndLeftUntouched()
    {
        QTemporaryDir dir;
        // A database file of the earlier layout, with a write-ahead log beside it.
        QFile old(dir.filePath(QStringLiteral("patient_data.db")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A file that begins with SQLite's header text followed by filler bytes, enough to look
        // like a database of the earlier layout.
        old.write(QByteArray("SQLite format 3") + QByteArray(4000, '\x01'));
        old.close();
        QFile wal(dir.filePath(QStringLiteral("patient_data.db-wal")));
        QVERIFY(wal.open(QIODevice::WriteOnly));
        wal.write(QByteArray(100, '\x02'));
        wal.close();
        // Listed with hidden files as well, so any journal, lock or store the open might leave
        // would show up in the comparison.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

        try {
            auto c = db::Connection::open(QStringLiteral("embedded:") + dir.path());
            // Reached only if the open returns instead of throwing.
            QFAIL("a folder of the earlier layout was opened");
        } catch (const db::DbError &e) {
            // The message must name both the layout and the file found, so the user knows which
            // folder holds old files.
            QVERIFY2(e.info().description.contains(QLatin1String("earlier layout")), qPrintable(e.info().description));
            QVERIFY2(e.info().description.contains(QLatin1String("patient_data.db")), qPrintable(e.info().description));
        }
        // No file was added or removed, the write-ahead log included, and the old database is byte
        // for byte what was written.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("SQLite format 3") + QByteArray(4000, '\x01'));
    }

    // ---- Folders and clock files that cannot be used: a clear message, nothing written ----

    void missingFolderIsRefusedAndNotMade()
    {
        QTemporaryDir dir;
        const QString typo = dir.filePath(QStringLiteral("no-such-folder"));
        try {
            auto c = db::Connection::open(QStringLiteral("embedded:") + typo);
            QFAIL("a folder that does not exist was opened");
        } catch (const db::DbError &e) {
            QVERIFY2(e.info().description.contains(QLatin1String("does not exist")), qPrintable(e.info().description));
            QVERIFY2(e.info().description.contains(typo), qPrintable(e.info().description));
        }
        // The refused open must not create the mistyped folder.
        QVERIFY(!QFileInfo::exists(typo));
        // The demo's maker makes its folder.
        const QString fresh = dir.filePath(QStringLiteral("new/demo"));
        QString error;
        QVERIFY2(runDemo(fresh, 0, &error), qPrintable(error));
        QCOMPARE(tableCounts(fresh), wholeDemo_);
    }

    void readOnlyFolderSaysSo_data()
    {
        QTest::addColumn<bool>("withDemo");
        QTest::newRow("empty folder") << false;
        QTest::newRow("folder with its databases") << true;
    }

    void readOnlyFolderSaysSo()
    {
        QFETCH(bool, withDemo);
        QTemporaryDir dir;
        QString error;
        if (withDemo)
            QVERIFY2(runDemo(dir.path(), 0, &error), qPrintable(error));
        const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // Only write permission is taken away. Read and execute stay, so the folder can still be
        // listed and entered.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
        // As the system administrator every folder can be written: the program then runs as an
        // ordinary user, as a clerk would start it.
        QString program = clinoraSql();
        QStringList arguments{QStringLiteral("--connect"), QStringLiteral("embedded:") + dir.path(), QStringLiteral("-e"),
                              QStringLiteral("select 1 as One")};
        // A folder that is still writable after the change means the test runs as the system
        // administrator. setpriv then starts the tool under another user and group with no
        // supplementary groups; without setpriv the test is skipped.
        if (QFileInfo(dir.path()).isWritable()) {
            const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
            if (setpriv.isEmpty())
                QSKIP("running as the system administrator without setpriv to run as another user");
            // The tool's path becomes the first argument to setpriv, ahead of the tool's own
            // arguments.
            arguments.prepend(program);
            arguments = QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")}
                        + arguments;
            program = setpriv;
        }
        QProcess p;
        p.start(program, arguments);
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Write permission is restored before any check, because a failing QCOMPARE returns at
        // once and QTemporaryDir could not then remove the folder.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains(QLatin1String("cannot be written")), qPrintable(err));
        // A read-only folder must not be reported as a lock held by another program.
        QVERIFY2(!err.contains(QLatin1String("Another program")), qPrintable(err));
        // Nothing was created in the folder, not even a lock or journal file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    void badServerTimeIsRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        // Each row is a value that is not a valid date-time in the form YYYY-MM-DD hh:mm:ss; the
        // last row passes it to --save-server-time instead.
        QTest::newRow("no such day") << "--server-time" << "2026-02-30";
        QTest::newRow("no such day, with a time") << "--server-time" << "2026-02-30 10:00:00";
        QTest::newRow("a word") << "--server-time" << "tomorrow";
        QTest::newRow("no such hour") << "--server-time" << "2026-03-01 25:00:00";
        QTest::newRow("saved, no such day") << "--save-server-time" << "2026-02-30 10:00:00";
    }

    void badServerTimeIsRefusedWithAMessage()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QTemporaryDir dir;
        QProcess p;
        p.start(clinoraSql(), {QStringLiteral("--connect"), QStringLiteral("embedded:") + dir.path(), option, value,
                               QStringLiteral("-e"), QStringLiteral("select GetDate() as Now")});
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // Exit code 2, not the 1 of a refused store: the option is refused before any store is
        // opened.
        QCOMPARE(p.exitCode(), 2);
        // The message must repeat the bad value and show the accepted form.
        QVERIFY2(err.contains(value) && err.contains(QLatin1String("YYYY-MM-DD hh:mm:ss")), qPrintable(err));
        QVERIFY(p.readAllStandardOutput().isEmpty());
        // The folder stays empty: nothing of a store is made when the time is refused.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void clockFileThatCannotBeFollowed_data()
    {
        QTest::addColumn<QString>("line");
        // Each row is one line the clock file cannot be followed with: out-of-range or unreadable
        // offsets, impossible or too early fixed times, and an unknown setting.
        QTest::newRow("offset past the year 9999") << "offset=999999999999";
        QTest::newRow("offset before 1753") << "offset=-9999999999";
        QTest::newRow("offset beyond any number") << "offset=99999999999999999999999";
        QTest::newRow("offset not a number") << "offset=an hour";
        QTest::newRow("fixed on no such day") << "fixed=2026-02-30 10:00:00";
        QTest::newRow("fixed before 1753") << "fixed=1700-01-01 00:00:00";
        QTest::newRow("another setting") << "speed=2";
    }

    void clockFileThatCannotBeFollowed()
    {
        QFETCH(QString, line);
        QTemporaryDir dir;
        QString error;
        QVERIFY2(runDemo(dir.path(), 0, &error), qPrintable(error));
        const QString clockFile = dir.filePath(server::Clock::fileName());
        // Any clock file the demo left is removed, so that the one line written below is the
        // file's only content.
        QFile::remove(clockFile);
        {
            QFile f(clockFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
            // The block closes the file before the store is opened.
            f.write(line.toUtf8() + '\n');
        }
        try {
            auto c = db::Connection::open(QStringLiteral("embedded:") + dir.path());
            // The refusal may come at the open or at this GetDate() insert; either way a DbError
            // must be thrown before QFAIL.
            c->execute(QStringLiteral("INSERT INTO Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus) VALUES ('CLK1', 'H1', GetDate(), 'O')"));
            QFAIL("a clock file that cannot be followed was used");
        } catch (const db::DbError &e) {
            QVERIFY2(e.info().description.contains(server::Clock::fileName()), qPrintable(e.info().description));
            // The first seven characters of the line must appear in the message, for example
            // "offset=" for the offset rows, "fixed=2" and "fixed=1" for the fixed rows, and
            // "speed=2".
            QVERIFY2(e.info().description.contains(line.left(7)), qPrintable(e.info().description));
        }
        // Nothing was written: the visits are the demo's.
        QFile::remove(clockFile);
        // Every count equals the reference demo's, so the insert was not kept.
        QCOMPARE(tableCounts(dir.path()), wholeDemo_);

        // A clock file that can be followed still is.
        {
            QFile f(clockFile);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Text));
            // A good offset of one hour.
            f.write("offset=3600\n");
        }
        EmbeddedServer shifted(dir.path());
        // Worked number: the shifted clock must be within 60 s of the real time plus 3600 s. The
        // margin covers the time spent starting the server.
        QVERIFY(qAbs(shifted.clock().now().secsTo(QDateTime::currentDateTime().addSecs(3600))) < 60);
    }

    void storeLeftHalfMadeIsMadeAgain()
    {
        QTemporaryDir dir;
        // What a creation killed part-way leaves: the file being built and its journal.
        for (const char *name : {"clinora.db.new", "clinora.db.new-journal"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(3000, '\x7f'));
        }
        // The leftovers alone give no store file, so the count is empty.
        QVERIFY(tableCounts(dir.path()).isEmpty());
        {
            EmbeddedServer s(dir.path());
        }
        // The new store has the same empty tables as a freshly made one, and both leftovers are
        // gone.
        QCOMPARE(tableCounts(dir.path()), empty_);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("clinora.db.new"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("clinora.db.new-journal"))));
    }

    void tablesAreNamedByTheirOwnDatabase_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("valid");
        // Rows marked valid name a table of its own database, with ".." or ".dbo." and in any
        // letter case, or a view of the station. Rows marked invalid name a table through another
        // database, for reading or for writing.
        QTest::newRow("own database") << "select count(*) from Patient_Data..tbMaster" << true;
        QTest::newRow("own database, dbo") << "select count(*) from BILLING.dbo.tbBillOPDailyOut" << true;
        QTest::newRow("view of the station") << "select count(*) from Station..LaboratoryExams" << true;
        QTest::newRow("another database's table") << "select count(*) from Billing..tbMaster" << false;
        QTest::newRow("written into another database") << "delete from Station..tbOutPatient where IDNum = ?" << false;
    }

    void tablesAreNamedByTheirOwnDatabase()
    {
        QFETCH(QString, sql);
        QFETCH(bool, valid);
        QTemporaryDir dir;
        auto c = db::Connection::open(QStringLiteral("embedded:") + dir.path());
        // "X" is bound only for statements that have a placeholder.
        const db::Params params = sql.contains(QLatin1Char('?')) ? db::Params{QStringLiteral("X")} : db::Params{};
        try {
            c->openRecordsets(sql, params);
            // Reached only when the statement ran; it fails for the rows expected to be refused.
            QVERIFY2(valid, "refused by SQL Server, run here");
        } catch (const db::DbError &e) {
            QVERIFY2(!valid, qPrintable(e.info().description));
            // The invalid names must fail with error 208 and "Invalid object name", as an unknown
            // table does.
            QCOMPARE(e.info().number, 208);
            QVERIFY2(e.info().description.contains(QLatin1String("Invalid object name")), qPrintable(e.info().description));
        }
    }

    // ---- Kill -9 -----------------------------------------------------------------------------

    void transactionOverThreeDatabasesIsAllOrNothingWhenKilled()
    {
        // 20 rounds unless CLINORA_KILL_ROUNDS asks for more.
        const int rounds = envOr("CLINORA_KILL_ROUNDS", 20);
        QTemporaryDir dir;
        { EmbeddedServer made(dir.path()); }
        auto *rng = QRandomGenerator::global();
        qlonglong committedBefore = 0;
        int roundsThatCommitted = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            // This same test program, started in its child mode.
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--child"), QStringLiteral("transactions"), dir.path()});
            QVERIFY(child.waitForStarted());
            QByteArray output;
            // Output is gathered until "ready" has arrived, because one read can return part of a
            // line; each wait allows 30 s.
            while (!output.contains("ready\n")) {
                QVERIFY2(child.waitForReadyRead(30000), "the child did not open the store");
                output += child.readAllStandardOutput();
            }
            // Kills somewhere between 2 ms and just under 60 ms after the store opened, so kills
            // fall at different points of a transaction.
            QThread::usleep(rng->bounded(2000, 60000));
            // QProcess::kill sends SIGKILL on Unix: the child gets no chance to finish a commit or
            // close the store.
            child.kill();
            QVERIFY(child.waitForFinished(30000));
            // Collects the lines written between the last read and the child's death.
            output += child.readAllStandardOutput();

            // The last number the child saw committed.
            qlonglong lastReported = committedBefore;
            const QList<QByteArray> lines = output.split('\n');
            for (const QByteArray &line : lines) {
                bool ok = false;
                // Only lines that are whole numbers count; "ready" and empty pieces fail to parse.
                // The last number in the output wins.
                const qlonglong n = line.trimmed().toLongLong(&ok);
                if (ok)
                    lastReported = n;
            }

            // The store is opened again after the kill, and it must recover what was committed.
            EmbeddedServer s(dir.path());
            const qlonglong drawn = s.scalar(QStringLiteral("SELECT TransNum FROM tbAdmLastNumber")).toLongLong();
            const server::ResultSet charges = s.query(QStringLiteral(
                "SELECT IDNum FROM tbBillOPDailyOut WHERE Description = 'KILL TEST' ORDER BY LineID"));
            const server::ResultSet notes = s.query(QStringLiteral(
                "SELECT IDNum FROM tbNurseNotes WHERE Notes = 'KILL TEST' ORDER BY NoteID"));
            // Worked example: drawn = 3 expects K1, K2, K3 in both tables, one row each, with no
            // gaps and no extras.
            QStringList expected;
            for (qlonglong n = 1; n <= drawn; ++n)
                expected << QStringLiteral("K%1").arg(n);
            auto ids = [](const server::ResultSet &rs) {
                QStringList l;
                for (const QVariantList &row : rs.rows)
                    l << row.value(0).toString();
                return l;
            };
            // Every transaction is in all three databases or in none.
            QCOMPARE(ids(charges), expected);
            QCOMPARE(ids(notes), expected);
            // What was reported committed stays, and nothing more than one transaction beyond it.
            QVERIFY2(drawn >= lastReported && drawn <= lastReported + 1,
                     qPrintable(QStringLiteral("round %1: %2 drawn, %3 reported").arg(round).arg(drawn).arg(lastReported)));
            // A round counts as committing when the counter passed the total left by the round
            // before.
            if (drawn > committedBefore)
                ++roundsThatCommitted;
            committedBefore = drawn;
        }
        qInfo("%d kills; %lld transactions over three databases committed, in %d rounds that committed any",
              rounds, committedBefore, roundsThatCommitted);
        // At least one round must have committed something; otherwise every kill came before the
        // first commit and nothing was tested.
        QVERIFY(roundsThatCommitted > 0);
    }

    void demoIsWholeOrAbsentWhenKilledAndIsMadeOnTheNextStart()
    {
        const int rounds = envOr("CLINORA_KILL_ROUNDS", 20);
        auto *rng = QRandomGenerator::global();
        int whole = 0, absent = 0;
        for (int round = 0; round < rounds; ++round) {
            QTemporaryDir dir;
            // Odd rounds make the demo with history, even rounds the plain demo, and each is
            // compared with its own reference.
            const int visits = round % 2 ? kHistoryVisits : 0;
            const QHash<QString, qint64> &wholeCounts = visits ? wholeDemoWithHistory_ : wholeDemo_;
            QProcess p;
            p.start(clinoraSql(), demoArguments(dir.path(), visits));
            QVERIFY(p.waitForStarted());
            // The kill comes at a random point, up to 0.4 s into a demo with history and up to
            // 0.06 s into a plain one.
            QThread::usleep(rng->bounded(0, visits ? 400000 : 60000));
            p.kill();
            QVERIFY(p.waitForFinished(30000));

            const QHash<QString, qint64> counts = tableCounts(dir.path());
            // A whole demo must also have written station.ini with the demo's default cipher key.
            if (counts == wholeCounts) {
                ++whole;
                QSettings ini(dir.filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
                QCOMPARE(ini.value(QStringLiteral("Security/CipherKey")).toString(), server::DemoOptions().cipherKey);
            } else {
                ++absent;
                // Anything short of whole must be no store at all, or a store whose tables are all
                // empty. The message shows how many visits were found.
                QVERIFY2(counts.isEmpty() || counts == empty_,
                         qPrintable(QStringLiteral("round %1: a demo neither whole nor absent (%2 visits)")
                                        .arg(round)
                                        .arg(counts.value(QStringLiteral("tbOutPatient")))));
                // The next start makes it.
                QString error;
                // The next creation in the same folder must succeed and give the whole demo.
                QVERIFY2(runDemo(dir.path(), visits, &error), qPrintable(error));
                QCOMPARE(tableCounts(dir.path()), wholeCounts);
            }
        }
        qInfo("%d kills during the demo's creation: %d left it whole, %d left none", rounds, whole, absent);
    }

    // ---- Writers wait ------------------------------------------------------------------------

    // ---- clinora-sql for support staff ------------------------------------------------------

    void checkSaysOkOrNamesTheProblems()
    {
        QTemporaryDir dir;
        {
            EmbeddedServer srv(dir.path());
            // One row, so tbMaster's name index has an entry for the later rows to be compared
            // against.
            srv.execute(QStringLiteral("insert into Patient_Data..tbMaster (HospNum, LastName) values ('00000001', 'ABAD')"));
        }
        // Gives the tool's exit code and its trimmed stdout.
        auto check = [&](QString *out) {
            QProcess p;
            p.start(clinoraSql(), {QStringLiteral("--connect"), QStringLiteral("embedded:") + dir.path(),
                                   QStringLiteral("--check")});
            p.waitForFinished(60000);
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            return p.exitCode();
        };
        QString out;
        QCOMPARE(check(&out), 0);
        // An intact store gives exit code 0 and "ok".
        QCOMPARE(out, QStringLiteral("ok"));

        // Rows written under a collation that orders the other way: the names' index is out of
        // the server's order, which only a check with the server's collation sees.
        sqlite3 *db = nullptr;
        // The store is opened with SQLite directly, bypassing the server.
        QCOMPARE(sqlite3_open(EmbeddedServer::storePath(dir.path()).toUtf8().constData(), &db), SQLITE_OK);
        // The collation is registered under the name TSQL, so SQLite uses it wherever the store
        // names that collation. It reverses the byte order: "ABAD" against "BAUTISTA" compares
        // greater instead of less.
        sqlite3_create_collation(db, "TSQL", SQLITE_UTF8, nullptr, [](void *, int n1, const void *p1, int n2, const void *p2) {
            return -QByteArray(static_cast<const char *>(p1), n1).compare(QByteArray(static_cast<const char *>(p2), n2));
        });
        // The three names go into the index in the reversed order. The insert must succeed for the
        // check below to have something to find.
        QCOMPARE(sqlite3_exec(db, "INSERT INTO tbMaster (HospNum, LastName) VALUES ('00000002','BAUTISTA'),"
                                  " ('00000003','CRUZ'), ('00000004','DIAZ')", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        // The check must now fail with exit code 1 and name a problem instead of printing "ok".
        QCOMPARE(check(&out), 1);
        QVERIFY2(out != QLatin1String("ok") && !out.isEmpty(), qPrintable(out));
    }

    void batchInATransactionIsAllOrNothing()
    {
        QTemporaryDir dir;
        { EmbeddedServer srv(dir.path()); }
        // Runs one batch with -e; gives the exit code and the raw stdout.
        auto run = [&](const QString &batch, QString *out) {
            QProcess p;
            p.start(clinoraSql(), {QStringLiteral("--connect"), QStringLiteral("embedded:") + dir.path(),
                                   QStringLiteral("-e"), batch});
            p.waitForFinished(60000);
            *out = QString::fromUtf8(p.readAllStandardOutput());
            return p.exitCode();
        };
        QString out;
        QCOMPARE(run(QStringLiteral("BEGIN TRAN; UPDATE Patient_Data..tbAdmLastNumber SET LastOPDNum = LastOPDNum + 1; "
                                    "SELECT LastOPDNum FROM Patient_Data..tbAdmLastNumber; COMMIT"), &out), 0);
        // The counter starts at 0 in a fresh store; the committed draw makes it 1. The output is
        // the column name, then one line per row.
        QCOMPARE(out, QStringLiteral("LastOPDNum\n1\n"));
        // An error part way: the number drawn before it is given back.
        QCOMPARE(run(QStringLiteral("BEGIN TRAN; UPDATE Patient_Data..tbAdmLastNumber SET LastOPDNum = LastOPDNum + 1; "
                                    "SELECT LastOPDNum / 0 FROM Patient_Data..tbAdmLastNumber; COMMIT"), &out), 1);
        // No COMMIT before the end of the run: nothing stays.
        QCOMPARE(run(QStringLiteral("BEGIN TRAN; UPDATE Patient_Data..tbAdmLastNumber SET LastOPDNum = LastOPDNum + 1"),
                     &out), 0);
        QCOMPARE(run(QStringLiteral("SELECT LastOPDNum FROM Patient_Data..tbAdmLastNumber"), &out), 0);
        // Still 1 after both runs, so neither of them changed the counter.
        QCOMPARE(out, QStringLiteral("LastOPDNum\n1\n"));
    }

    void fourStationsWritingNeverSeeLockedAndNeverShareANumber()
    {
        // 4 seconds unless CLINORA_LOAD_SECONDS asks for more.
        const int seconds = envOr("CLINORA_LOAD_SECONDS", 4);
        QTemporaryDir dir;
        {
            EmbeddedServer s(dir.path());
            // The clock is fixed at kNow and saved in the folder before the demo is made. The
            // census day the children ask for is the day the clock reads.
            s.clock().setFixed(kNow);
            s.clock().saveTo(dir.path());
            server::createDemo(s);
        }
        std::vector<std::unique_ptr<QProcess>> stations;
        // Four processes run at once. Each has its own connection and host name, and all write to
        // the same store.
        for (int i = 1; i <= 4; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--child"), QStringLiteral("load"), dir.path(), QString::number(i),
                      QString::number(seconds)});
            QVERIFY(p->waitForStarted());
            stations.push_back(std::move(p));
        }
        QHash<QString, QSet<qlonglong>> drawn;
        int draws = 0;
        QStringList failures;
        for (auto &p : stations) {
            // Each station gets its running time plus 120 s to finish.
            QVERIFY(p->waitForFinished(seconds * 1000 + 120000));
            QCOMPARE(p->exitCode(), 0);
            for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
                const QList<QByteArray> parts = line.trimmed().split(' ');
                if (parts.size() == 2 && (parts[0] == "slip" || parts[0] == "assessment")) {
                    ++draws;
                    const QString counter = QString::fromLatin1(parts[0]);
                    const qlonglong n = parts[1].toLongLong();
                    // A number seen earlier, from any station, fails the test at once: no two
                    // draws may share a number.
                    QVERIFY2(!drawn[counter].contains(n), qPrintable(QStringLiteral("%1 %2 drawn twice").arg(counter).arg(n)));
                    drawn[counter].insert(n);
                } else if (line.startsWith("error")) {
                    failures << QString::fromUtf8(line);
                }
            }
        }
        qInfo("4 stations for %d s: %d numbers drawn, %lld failures", seconds, draws, qlonglong(failures.size()));
        // Any failure fails the test, and the message shows the first five.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(QLatin1Char('\n'))));
        QVERIFY(draws > 0);
        // The counters moved by exactly the numbers drawn.
        EmbeddedServer s(dir.path());
        // Each counter is checked against its own table; a counter that drew nothing is skipped.
        for (const auto &[counter, sql] : {std::pair{QStringLiteral("slip"), QStringLiteral("SELECT ChargeSlip FROM tbOPDChargeSlip")},
                                           std::pair{QStringLiteral("assessment"), QStringLiteral("SELECT AssessmentNum FROM tbAssessmentNum")}}) {
            const QSet<qlonglong> &numbers = drawn.value(counter);
            if (numbers.isEmpty())
                continue;
            // The stored counter must equal the highest number handed out.
            QCOMPARE(s.scalar(sql).toLongLong(), *std::max_element(numbers.begin(), numbers.end()));
            // No gaps: for example, draws {5, 6, 7, 8} give 4 numbers and 8 − 5 + 1 = 4. With no
            // number drawn twice, each number from the lowest to the highest was handed out
            // exactly once.
            QCOMPARE(qlonglong(numbers.size()),
                     *std::max_element(numbers.begin(), numbers.end()) - *std::min_element(numbers.begin(), numbers.end()) + 1);
        }
    }
};

int main(int argc, char *argv[])
{
    // Child mode needs at least "--child", a mode and a folder.
    if (argc >= 4 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        const QString mode = QString::fromLocal8Bit(argv[2]);
        const QString folder = QString::fromLocal8Bit(argv[3]);
        try {
            if (mode == QLatin1String("transactions"))
                return childTransactions(folder);
            // The load mode also needs the station number and the seconds, so argc must be at
            // least 6.
            if (mode == QLatin1String("load") && argc >= 6)
                return childLoad(folder, QString::fromLocal8Bit(argv[4]).toInt(), QString::fromLocal8Bit(argv[5]).toInt());
        } catch (const db::DbError &e) {
            // A database error that escapes a child goes to stderr with exit code 1.
            QTextStream(stderr) << e.info().description << Qt::endl;
            return 1;
        }
        // An unknown mode, or a load mode without its two numbers, exits with 2.
        return 2;
    }
    QCoreApplication app(argc, argv);
    TestServerStore test;
    // QTEST_SET_MAIN_SOURCE_PATH records this source's folder for QtTest's test-data lookups.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_server_store.moc"
