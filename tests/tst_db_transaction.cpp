// The save guard: what a save of several rows leaves behind when it commits, when it fails part
// way, and when it runs inside a transaction its caller opened.

#include "db/Connection.h"
#include "db/Error.h"
#include "db/Transaction.h"

#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

class TestDbTransaction : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<db::Connection> connection_;

    db::Connection &c() { return *connection_; }
    int doctors()
    {
        return c().openRecordset(QStringLiteral("SELECT count(*) FROM Build_File..tbCoDoctor")).field(0).toInt();
    }
    void addDoctor(const QString &id)
    {
        c().execute(QStringLiteral("INSERT INTO Build_File..tbCoDoctor (DoctorID, LastName) VALUES (?, ?)"), {id, id});
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        connection_ = db::Connection::open(QStringLiteral("embedded:") + dir_.path());
    }

    void init() { c().execute(QStringLiteral("DELETE FROM Build_File..tbCoDoctor")); }

    void committedRowsStay()
    {
        {
            db::Transaction transaction(c());
            QVERIFY(transaction.owns());
            addDoctor(QStringLiteral("D1"));
            addDoctor(QStringLiteral("D2"));
            transaction.commit();
        }
        QVERIFY(!c().inTransaction());
        QCOMPARE(doctors(), 2);
    }

    // A save that fails after its first row leaves nothing: the guard rolls back as the
    // exception leaves its scope, and the connection is free for the next save.
    void aFailurePartWayLeavesNothing()
    {
        try {
            db::Transaction transaction(c());
            addDoctor(QStringLiteral("D1"));
            addDoctor(QStringLiteral("D1"));   // the same key: the server refuses it
            transaction.commit();
            QFAIL("the second row was accepted");
        } catch (const db::DbError &) {
        }
        QVERIFY(!c().inTransaction());
        QCOMPARE(doctors(), 0);

        {
            db::Transaction transaction(c());
            addDoctor(QStringLiteral("D3"));
            // no commit: an early return
        }
        QCOMPARE(doctors(), 0);
        QVERIFY(!c().inTransaction());
    }

    // Inside the caller's transaction the guard neither commits nor rolls back: the caller's
    // rollback takes the guarded rows with it, and the caller's commit keeps them.
    void joinsTheCallersTransaction_data()
    {
        QTest::addColumn<bool>("callerCommits");
        QTest::newRow("caller rolls back") << false;
        QTest::newRow("caller commits") << true;
    }

    void joinsTheCallersTransaction()
    {
        QFETCH(bool, callerCommits);
        c().beginTrans();
        {
            db::Transaction inner(c());
            QVERIFY(!inner.owns());
            addDoctor(QStringLiteral("D1"));
            inner.commit();
            QVERIFY(c().inTransaction());
        }
        {
            db::Transaction inner(c());
            addDoctor(QStringLiteral("D2"));
            // destroyed without commit: the caller still decides
        }
        QVERIFY(c().inTransaction());
        if (callerCommits)
            c().commitTrans();
        else
            c().rollbackTrans();
        QCOMPARE(doctors(), callerCommits ? 2 : 0);
    }
};

QTEST_GUILESS_MAIN(TestDbTransaction)
#include "tst_db_transaction.moc"
