// Reading a statement's rows forward into a sink, on both kinds of connection: the same rows in
// the same order as a record set, every row set announced by its columns, and a failure that
// names the statement.

#include "db/Connection.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Recorder : db::RowSink {
    QList<QStringList> sets;
    QList<QVariantList> rows;
    void beginSet(const QStringList &columns) override { sets.append(columns); }
    void row(QVariantList &&values) override { rows.append(std::move(values)); }
};

} // namespace

// Each test slot opens its own connections through open() onto the files that initTestCase fills,
// so all slots read the same rows.
class TestDbForward : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Picks the connection by kind: "embedded" opens the store directory under the temporary
    // directory, and any other kind opens an ODBC connection to odbc.db in that same directory
    // through the SQLite3 driver.
    std::unique_ptr<db::Connection> open(const QString &kind)
    {
        if (kind == QLatin1String("embedded"))
            return db::Connection::open(QStringLiteral("embedded:") + dir_.filePath(QStringLiteral("store")));
        return db::Connection::open(QStringLiteral("odbc:Driver=SQLite3;Database=%1").arg(dir_.filePath(QStringLiteral("odbc.db"))));
    }
    // A table of the kind's database with rows 1..n.
    QString table(const QString &kind) const
    {
        return kind == QLatin1String("embedded") ? QStringLiteral("Build_File..tbcoHolidays") : QStringLiteral("tbNumbers");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The store directory is made before the first embedded connection is opened on it.
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("store")));
        auto odbc = open(QStringLiteral("odbc"));
        odbc->execute(QStringLiteral("CREATE TABLE tbNumbers (N INTEGER, Label VARCHAR(20))"));
        // Labels run from "row 1" to "row 50", so leaving out "row 7" keeps 49 rows, and a
        // descending order puts "row 50" first.
        for (int i = 1; i <= 50; ++i)
            odbc->execute(QStringLiteral("INSERT INTO tbNumbers (N, Label) VALUES (?, ?)"), {i, QStringLiteral("row %1").arg(i)});
        auto embedded = open(QStringLiteral("embedded"));
        // With i = 1 the first date is 2026-01-02, and each later row is one day on, so ordering
        // by HolidayDate follows i just as N does on the ODBC side.
        for (int i = 1; i <= 50; ++i)
            embedded->execute(QStringLiteral("INSERT INTO Build_File..tbcoHolidays (HolidayDate, HolidayName) VALUES (?, ?)"),
                              {QDateTime(QDate(2026, 1, 1).addDays(i), QTime(0, 0)), QStringLiteral("row %1").arg(i)});
    }

    void sameRowsAsARecordset_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("embedded") << "embedded";
        QTest::newRow("odbc") << "odbc";
    }
    void sameRowsAsARecordset()
    {
        QFETCH(QString, kind);
        auto c = open(kind);
        // Both kinds alias their text column to Label, so both must announce the same single
        // column; for ODBC the statement becomes SELECT Label AS Label FROM tbNumbers WHERE Label
        // <> ? ORDER BY N DESC.
        const QString column = kind == QLatin1String("embedded") ? QStringLiteral("HolidayName") : QStringLiteral("Label");
        const QString order = kind == QLatin1String("embedded") ? QStringLiteral("HolidayDate") : QStringLiteral("N");
        const QString sql = QStringLiteral("SELECT %1 AS Label FROM %2 WHERE %1 <> ? ORDER BY %3 DESC").arg(column, table(kind), order);
        // The record set, read with the same statement and parameter, is the reference that the
        // forward read must match row for row.
        const db::Recordset rs = c->openRecordset(sql, {QStringLiteral("row 7")});
        Recorder sink;
        c->readForward(sql, sink, {QStringLiteral("row 7")});
        // Exactly one row set is announced, under the alias rather than the table's column name.
        QCOMPARE(sink.sets, QList<QStringList>{QStringList{QStringLiteral("Label")}});
        QCOMPARE(sink.rows.size(), 49);
        QCOMPARE(sink.rows, rs.rows());
        QCOMPARE(sink.rows.first().value(0).toString(), QStringLiteral("row 50"));
    }

    // A batch's statements and a procedure's row sets reach the sink one after the other, each
    // announced by its columns.
    void everySetOfABatchAndAProcedure()
    {
        auto c = open(QStringLiteral("embedded"));
        // Adds a company row so the procedure call below has an HMO9 row to return, whose second
        // column is checked at the end.
        c->execute(QStringLiteral("INSERT INTO Build_File..tbCoCompany (AccountNum, Company, RateClass, Status) VALUES (?, ?, ?, ?)"),
                   {QStringLiteral("HMO9"), QStringLiteral("NINTH HMO"), QStringLiteral("H"), QStringLiteral("A")});
        Recorder sink;
        // One Recorder collects both calls, so its sets and rows are the batch's two sets followed
        // by the procedure's.
        c->readForward(QStringLiteral("SELECT 1 AS A; SELECT HolidayName FROM Build_File..tbcoHolidays WHERE HolidayName = ?"), sink,
                       {QStringLiteral("row 3")});
        c->readForward(QStringLiteral("EXEC Patient_Data..sp_AOPD_CheckCompanyAccount ?"), sink, {QStringLiteral("HMO9")});
        // The batch gives A and then HolidayName, and the procedure gives three columns, in that
        // order.
        QCOMPARE(sink.sets, (QList<QStringList>{{QStringLiteral("A")}, {QStringLiteral("HolidayName")},
                                                {QStringLiteral("AccountNum"), QStringLiteral("Company"), QStringLiteral("RateClass")}}));
        // One row per set: the literal 1, the "row 3" holiday and the HMO9 company row.
        QCOMPARE(sink.rows.size(), 3);
        QCOMPARE(sink.rows.at(0).value(0).toInt(), 1);
        QCOMPARE(sink.rows.at(1).value(0).toString(), QStringLiteral("row 3"));
        QCOMPARE(sink.rows.at(2).value(1).toString(), QStringLiteral("NINTH HMO"));
    }

    // Reuses the embedded and odbc rows, so the failure is checked on both kinds.
    void failureNamesTheStatement_data() { sameRowsAsARecordset_data(); }
    void failureNamesTheStatement()
    {
        QFETCH(QString, kind);
        auto c = open(kind);
        Recorder sink;
        const QString sql = QStringLiteral("SELECT NoSuchColumn FROM %1").arg(table(kind));
        try {
            c->readForward(sql, sink);
            QFAIL("a statement naming an unknown column ran");
        } catch (const db::DbError &e) {
            // The error carries the exact statement text that failed.
            QCOMPARE(e.info().statement, sql);
        }
        // No row reaches the sink before the failure, and the connection keeps exactly one error.
        QVERIFY(sink.rows.isEmpty());
        QCOMPARE(c->errors().size(), 1);
    }
};

QTEST_MAIN(TestDbForward)
#include "tst_db_forward.moc"
