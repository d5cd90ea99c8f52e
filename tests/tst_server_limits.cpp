// The embedded server's limits: more distinct statements than its caches hold (while a server
// function prepares queries of its own inside a running statement), and statements nested
// deeper than it accepts. Each must end in rows or a clean error, never a crash.

#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "server/EmbeddedServer.h"
#include "server/Procedures.h"
#include "server/tsql/Translator.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using server::EmbeddedServer;

namespace {

// A server function that prepares a statement of a text never seen before on every call, from
// inside the statement that calls it: fn_tst_fresh(n) = n + 1.
int freshTexts = 0;
QVariant freshQuery(server::ProcedureContext &ctx, const QVariantList &a)
{
    ++freshTexts;
    return ctx.scalar(QStringLiteral("SELECT ?1 + 1 AS fresh%1").arg(freshTexts), {a.value(0)});
}

int preparedStatements(sqlite3 *db)
{
    int n = 0;
    for (sqlite3_stmt *s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        ++n;
    return n;
}

} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    std::unique_ptr<db::Connection> open() { return db::Connection::open(QStringLiteral("embedded:") + dir_.path()); }
    static EmbeddedServer &serverOf(db::Connection &c) { return static_cast<db::EmbeddedBackend &>(c.backend()).server(); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // Before any server exists: each server registers the list's functions when it opens.
        server::serverFunctions().append({QStringLiteral("fn_tst_fresh"), 1, freshQuery});
        auto c = open();
        // Rows to run the function over.
        c->beginTrans();
        for (int i = 1; i <= 3000; ++i)
            c->execute(QStringLiteral("INSERT INTO Station..tbNurseNotes (IDNum, Notes) VALUES (?, ?)"),
                       {QStringLiteral("LIMITS"), QString::number(i)});
        c->commitTrans();
    }

    // A running statement whose server function prepares thousands of new texts: the caches
    // evict other statements, never the running one.
    void functionPreparingItsOwnQueriesInsideARunningStatement()
    {
        auto c = open();
        const int cacheSize = EmbeddedServer::kStatementCacheSize;
        // Fill the caches first, so that the function's first query already evicts.
        for (int i = 0; i < cacheSize + 10; ++i)
            QCOMPARE(c->openRecordset(QStringLiteral("select %1 as n").arg(i)).field(0).toInt(), qlonglong(i));
        const db::Recordset rs = c->openRecordset(QStringLiteral(
            "select sum(Patient_Data.dbo.fn_tst_fresh(convert(int, Notes))) as total, count(*) as n "
            "from Station..tbNurseNotes where IDNum = ?"),
            {QStringLiteral("LIMITS")});
        QCOMPARE(rs.field(QStringLiteral("n")).toInt(), 3000LL);
        QCOMPARE(rs.field(QStringLiteral("total")).toInt(), 3000LL * 3001 / 2 + 3000);
        // The same again through SQLite directly (procedures and the demo take this way).
        const QVariant total = serverOf(*c).scalar(QStringLiteral(
            "SELECT sum(fn_tst_fresh(CAST(Notes AS INTEGER))) FROM tbNurseNotes WHERE IDNum = 'LIMITS'"));
        QCOMPARE(total.toLongLong(), 3000LL * 3001 / 2 + 3000);
        // The prepared statements stay about as many as the cache holds.
        QVERIFY2(preparedStatements(serverOf(*c).handle()) <= cacheSize + 20,
                 qPrintable(QString::number(preparedStatements(serverOf(*c).handle()))));
    }

    // More distinct texts than the translation cache holds, each giving its own answer, with the
    // statements that are used all the time answering between them.
    void moreDistinctStatementsThanTheCachesHold()
    {
        auto c = open();
        const int n = EmbeddedServer::kTranslationCacheSize + EmbeddedServer::kStatementCacheSize + 100;
        for (int i = 0; i < n; ++i) {
            QCOMPARE(c->openRecordset(QStringLiteral("select %1 + ? as n").arg(i), {1}).field(0).toInt(), qlonglong(i + 1));
            if (i % 97 == 0) {
                QCOMPARE(c->openRecordset(QStringLiteral("select count(*) from Station..tbNurseNotes where IDNum = ?"),
                                          {QStringLiteral("LIMITS")})
                             .field(0)
                             .toInt(),
                         3000LL);
                QCOMPARE(c->callProcedure(QStringLiteral("Patient_Data..sp_AOPD_GetUserMenu"), {QStringLiteral("NOBODY")})
                             .recordCount(),
                         0);
            }
        }
        QVERIFY(preparedStatements(serverOf(*c).handle()) <= EmbeddedServer::kStatementCacheSize + 20);
    }

    // Nesting beyond the server's depth is SQL Server's error 191, never a crash; nesting
    // within it runs.
    void nestingTooDeepIsError191_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("parentheses, 33 000") << "(" << ")" << 33000 << false;
        QTest::newRow("function calls, 9 000") << "isnull(" << ", 0)" << 9000 << false;
        QTest::newRow("abs calls, 9 000") << "abs(" << ")" << 9000 << false;
        QTest::newRow("sub-queries, 5 000") << "(select " << ")" << 5000 << false;
        QTest::newRow("parentheses, just over") << "(" << ")" << server::tsql::kMaxNesting + 1 << false;
        QTest::newRow("parentheses, at the limit") << "(" << ")" << server::tsql::kMaxNesting << true;
        QTest::newRow("function calls, 16") << "isnull(" << ", 0)" << 16 << true;
        QTest::newRow("parentheses, 20") << "(" << ")" << 20 << true;
    }

    void nestingTooDeepIsError191()
    {
        QFETCH(QString, open);
        QFETCH(QString, close);
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        auto c = this->open();
        const QString sql = QStringLiteral("select ") + open.repeated(depth) + QStringLiteral("1") + close.repeated(depth)
            + QStringLiteral(" as n");
        try {
            const db::Recordset rs = c->openRecordset(sql);
            QVERIFY2(accepted, "nested too deeply, but run");
            QCOMPARE(rs.field(0).toInt(), 1LL);
        } catch (const db::DbError &e) {
            QVERIFY2(!accepted, qPrintable(e.info().description));
            QCOMPARE(e.info().number, 191);
            QCOMPARE(e.info().description,
                     QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or break it "
                                    "up into smaller queries."));
        }
        // The connection goes on.
        QCOMPARE(c->openRecordset(QStringLiteral("select 2 as n")).field(0).toInt(), 2LL);
    }

    // Deep nesting elsewhere than in a select list: the arguments of a procedure call, a WHERE.
    void nestingTooDeepIsRefusedWherever_data()
    {
        QTest::addColumn<QString>("sql");
        const QString deep = QStringLiteral("(").repeated(20000) + QStringLiteral("1") + QStringLiteral(")").repeated(20000);
        QTest::newRow("where") << QStringLiteral("select 1 from Station..tbNurseNotes where IDNum = ") + deep;
        QTest::newRow("update") << QStringLiteral("update Station..tbNurseNotes set Notes = ") + deep;
        QTest::newRow("unclosed") << QStringLiteral("select ") + QStringLiteral("(").repeated(20000);
    }

    void nestingTooDeepIsRefusedWherever()
    {
        QFETCH(QString, sql);
        auto c = open();
        try {
            c->openRecordsets(sql);
            QFAIL("nested too deeply, but run");
        } catch (const db::DbError &e) {
            QCOMPARE(e.info().number, 191);
        }
    }
};

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_server_limits.moc"
