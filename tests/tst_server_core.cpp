// The embedded server as the station sees it through the shared connection: storage, typed
// results, SQL Server's comparison rules, the server clock, procedures and shared counters.

#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "server/EmbeddedServer.h"
#include "server/Procedures.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {
// Casts the connection's backend to EmbeddedBackend without any check, so it only holds for
// connections opened with the "embedded:" prefix, as open() does.
server::EmbeddedServer &serverOf(db::Connection &c)
{
    return static_cast<db::EmbeddedBackend &>(c.backend()).server();
}
}

// Each test opens its own connection on the same directory, so they all share one store and see
// each other's committed writes.
class TestServerCore : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    // Every connection made here points at dir_; a second call reaches the same data as the first.
    std::unique_ptr<db::Connection> open() { return db::Connection::open(QStringLiteral("embedded:") + dir_.path()); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Registered once, before any test runs. failingProcedureLeavesNothingBehind calls this
        // procedure in mixed case, so that test expects the lookup to ignore case.
        server::ProcedureRegistry::instance().add(QStringLiteral("patient_data..test_writethenfail"),
            [](server::ProcedureContext &ctx, const QVariantList &args) {
                // ?1 binds the first argument as EmpId, so the row this insert would leave behind
                // can be found by that value.
                ctx.exec(QStringLiteral("INSERT INTO tbOPDChargeSlip (ChargeSlip, Counter, EmpId) VALUES (0, 0, ?1)"),
                         {args.value(0)});
                // The error comes after the insert, so the caller can check that the write was
                // undone along with the failed call.
                server::ProcedureContext::raise(QStringLiteral("Refused: %1").arg(args.value(0).toString()));
            });
    }

    void createsOneStoreForEveryDatabase()
    {
        auto c = open();
        // The one store file must exist right after the first open.
        QVERIFY(QFile::exists(server::EmbeddedServer::storePath(dir_.path())));
        // No database from the catalog may get a file of its own; each lives in the single store.
        for (const QString &db : server::Catalog::tableDatabases())
            QVERIFY2(!QFile::exists(dir_.filePath(db + QStringLiteral(".db"))), qPrintable(db));
        // A second connection opens the same files without recreating them.
        c->execute(QStringLiteral("UPDATE Patient_Data..tbOPDChargeSlip SET Counter = ?"), {41});
        // The database name is written in a different case here than in the update, so the lookup
        // must ignore case as well as share the data.
        auto d = open();
        QCOMPARE(d->openRecordset(QStringLiteral("select Counter from PATIENT_DATA..tbOPDChargeSlip")).field(0).toInt(), 41LL);
        // Puts Counter back to 0, because the store is shared and later tests read the same table.
        c->execute(QStringLiteral("UPDATE Patient_Data..tbOPDChargeSlip SET Counter = 0"));
    }

    void resultsAreTyped()
    {
        auto c = open();
        const QDateTime moment(QDate(2026, 3, 15), QTime(14, 5, 7, 250));
        // With the clock fixed, GetDate() returns exactly this moment, 250 ms included, so the
        // comparison can be exact.
        serverOf(*c).clock().setFixed(moment);
        db::Recordset rs = c->openRecordset(QStringLiteral("select GetDate() as Now, getdate() [Date / Time]"));
        // The value must arrive as a QDateTime, not as text.
        QCOMPARE(rs.field(QStringLiteral("Now")).value().metaType().id(), int(QMetaType::QDateTime));
        // "now" finds the column aliased "Now", so field lookup ignores case. The bracketed alias
        // keeps its blanks and slash.
        QCOMPARE(rs.field(QStringLiteral("now")).toDateTime(), moment);
        QCOMPARE(rs.field(QStringLiteral("Date / Time")).toDateTime(), moment);
        // Back on the real clock, GetDate() must stay within 5 seconds of the machine's time.
        serverOf(*c).clock().reset();
        const QDateTime machine = QDateTime::currentDateTime();
        const QDateTime server = c->openRecordset(QStringLiteral("select GetDate() as Now")).field(0).toDateTime();
        QVERIFY(qAbs(server.secsTo(machine)) < 5);
    }

    void comparesAsSqlServer_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("rows");
        // Every row queries against the single row inserted in comparesAsSqlServer: ChargeSlip
        // 150, Counter 0, EmpId "NURSE1".
        QTest::newRow("case-insensitive") << "select EmpId from Patient_Data..tbOPDChargeSlip where EmpId = ?" << QVariantList{QStringLiteral("nurse1")} << 1;
        QTest::newRow("trailing blanks ignored") << "select EmpId from Patient_Data..tbOPDChargeSlip where EmpId = ?" << QVariantList{QStringLiteral("NURSE1   ")} << 1;
        QTest::newRow("leading blanks count") << "select EmpId from Patient_Data..tbOPDChargeSlip where EmpId = ?" << QVariantList{QStringLiteral(" NURSE1")} << 0;
        QTest::newRow("quoted number equals a number column") << "select EmpId from Patient_Data..tbOPDChargeSlip where ChargeSlip = ?" << QVariantList{QStringLiteral("150")} << 1;
        // "150.00" as text must still equal the whole number 150.
        QTest::newRow("decimal text equals a whole number") << "select EmpId from Patient_Data..tbOPDChargeSlip where ChargeSlip = ?" << QVariantList{QStringLiteral("150.00")} << 1;
        // Bound as a parameter, the quote is compared as plain text and matches nothing.
        QTest::newRow("apostrophe is only a value") << "select EmpId from Patient_Data..tbOPDChargeSlip where EmpId = ?" << QVariantList{QStringLiteral("x' or '1'='1")} << 0;
    }

    void comparesAsSqlServer()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, rows);
        auto c = open();
        // The insert is rolled back after each row, so no row sees another row's data.
        c->beginTrans();
        c->execute(QStringLiteral("INSERT INTO Patient_Data..tbOPDChargeSlip (ChargeSlip, Counter, EmpId) VALUES (?, ?, ?)"),
                   {150, 0, QStringLiteral("NURSE1")});
        QCOMPARE(c->openRecordset(sql, params).recordCount(), rows);
        c->rollbackTrans();
    }

    void unknownProcedureIsAnErrorNamingIt()
    {
        auto c = open();
        try {
            c->callProcedure(QStringLiteral("Patient_Data..sp_NoSuchThing"), {QStringLiteral("1")});
            QFAIL("an unknown procedure ran");
        } catch (const db::DbError &e) {
            // 2812 is the number SQL Server gives for a stored procedure it cannot find.
            QCOMPARE(e.number(), 2812);
            QVERIFY2(e.description().contains(QLatin1String("sp_NoSuchThing"), Qt::CaseInsensitive), qPrintable(e.description()));
        }
    }

    void failingProcedureLeavesNothingBehind()
    {
        auto c = open();
        QVERIFY_THROWS_EXCEPTION(db::DbError, c->callProcedure(QStringLiteral("Patient_Data..test_WriteThenFail"), {QStringLiteral("GHOST")}));
        // The connection records exactly one error, and its number is 50000, the number for an
        // error raised by a procedure.
        QCOMPARE(c->errors().size(), 1);
        QCOMPARE(c->errors().first().number, 50000);
        // The insert made before the raise must be gone.
        QCOMPARE(c->openRecordset(QStringLiteral("select * from Patient_Data..tbOPDChargeSlip where EmpId = ?"), {QStringLiteral("GHOST")}).recordCount(), 0);
    }

    void transactionsRollBackAndRefuseNesting()
    {
        auto c = open();
        c->beginTrans();
        c->execute(QStringLiteral("INSERT INTO Patient_Data..tbOPDChargeSlip (ChargeSlip, Counter, EmpId) VALUES (?, ?, ?)"), {1, 0, QStringLiteral("TX")});
        // A second beginTrans is refused, while the first transaction stays open for the rollback
        // below.
        QVERIFY_THROWS_EXCEPTION(db::DbError, c->beginTrans());
        c->rollbackTrans();
        QCOMPARE(c->openRecordset(QStringLiteral("select * from Patient_Data..tbOPDChargeSlip where EmpId = ?"), {QStringLiteral("TX")}).recordCount(), 0);
        // After the rollback no transaction is open, so a commit has nothing to end and must
        // throw.
        QVERIFY_THROWS_EXCEPTION(db::DbError, c->commitTrans());
    }

    void refusesSqliteSyntax()
    {
        auto c = open();
        try {
            c->openRecordset(QStringLiteral("select EmpId from Patient_Data..tbOPDChargeSlip LIMIT 1"));
            QFAIL("SQLite-only syntax was accepted");
        } catch (const db::DbError &e) {
            // The error must name the keyword it refused.
            QVERIFY2(e.description().contains(QLatin1String("LIMIT"), Qt::CaseInsensitive), qPrintable(e.description()));
        }
    }

    void countersNeverRepeatAcrossStations()
    {
        // Two stations draw charge-slip numbers at the same time, each on its own connection.
        const int perStation = 150;
        // Each thread appends only to its own list, so no lock is needed.
        QList<qlonglong> drawn[2];
        // Atomic, because both threads may increment it.
        std::atomic<int> failures{0};
        auto station = [&](int k) {
            try {
                auto c = open();
                for (int i = 0; i < perStation; ++i)
                    drawn[k].append(c->drawNextNumber(QStringLiteral("Patient_Data..tbOPDChargeSlip"), QStringLiteral("ChargeSlip"),
                                                      QStringLiteral("EmpId = ?"), {QString()}));
            } catch (const std::exception &e) {
                qWarning() << e.what();
                ++failures;
            }
        };
        // Read before the threads start. The drawn numbers must then run from start + 1 up to
        // start + 300.
        const qlonglong start = open()->openRecordset(QStringLiteral("select ChargeSlip from Patient_Data..tbOPDChargeSlip where EmpId = ''")).field(0).toInt();
        QThread *a = QThread::create(station, 0);
        QThread *b = QThread::create(station, 1);
        a->start();
        b->start();
        // Each wait allows 120 s; a thread that has not finished by then fails the test.
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        delete a;
        delete b;
        QCOMPARE(failures.load(), 0);
        QSet<qlonglong> all;
        for (const auto &list : drawn)
            for (qlonglong n : list)
                all.insert(n);
        // 300 distinct values out of 300 draws means no number was drawn twice.
        QCOMPARE(all.size(), 2 * perStation);                       // no number twice
        // For example, with start = 40, every number from 41 through 340 must be present.
        for (qlonglong n = start + 1; n <= start + 2 * perStation; ++n)
            QVERIFY2(all.contains(n), qPrintable(QString::number(n))); // none lost
    }

    void counterInsideCallersTransactionRollsBack()
    {
        auto c = open();
        const auto read = [&] { return c->openRecordset(QStringLiteral("select TransNum from Patient_Data..tbAdmLastNumber")).field(0).toInt(); };
        const qlonglong before = read();
        c->beginTrans();
        // Without a condition, the draw returns the stored value plus one.
        QCOMPARE(c->drawNextNumber(QStringLiteral("Patient_Data..tbAdmLastNumber"), QStringLiteral("TransNum")), before + 1);
        c->rollbackTrans();
        QCOMPARE(read(), before);
        // A condition that matches no row, "NOBODY", makes the draw fail instead of creating a
        // counter.
        QVERIFY_THROWS_EXCEPTION(db::DbError, c->drawNextNumber(QStringLiteral("Patient_Data..tbOPDChargeSlip"), QStringLiteral("ChargeSlip"),
                                                                QStringLiteral("EmpId = ?"), {QStringLiteral("NOBODY")}));
    }
};

QTEST_GUILESS_MAIN(TestServerCore)
#include "tst_server_core.moc"
