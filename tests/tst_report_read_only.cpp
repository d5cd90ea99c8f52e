// Reports read and never write: a report file whose sources could change the database is refused
// when it is loaded, naming the report and the statement; the shipped files all load; and the
// queries of a fill run where the embedded server refuses any write, so that one slipping past
// the check still changes nothing.

#include "reports/ConnectionProvider.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportEngine.h"
#include "support/ReportFiles.h"
#include "support/TestDatabase.h"

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace reports;
using testsupport::TestDatabase;

namespace {

// A small report whose one source is `source` (a JSON object's members), with a declared
// prepare procedure.
QByteArray reportWith(const QString &source, const QString &subreportSource = {})
{
    // The source's members are spliced into the single source object. For example, "sql": "SELECT
    // 1" yields {"name": "rows", "sql": "SELECT 1"}. The prepare step declares the one procedure
    // that reports may call, passing the Code parameter three times. The outer object is left open
    // until after the optional subreports.
    QString json = QStringLiteral(R"({
  "format": "clinora-report 1",
  "title": "Doctors",
  "parameters": [{"name": "Code", "type": "text"}],
  "prepare": [{"procedure": "Patient_Data..sp_AOPD_PhysicianIndex", "args": ["Code", "Code", "Code"]}],
  "sources": [{"name": "rows", %1}],
  "layout": {"source": "rows", "columns": [{"title": "Name", "field": "LastName"}]})").arg(source);
    // A subreport is added only when given, with its own source "more", so that row checks that
    // subreport sources are examined too.
    if (!subreportSource.isEmpty())
        json += QStringLiteral(R"(,
  "subreports": [{"name": "Sub", "sources": [{"name": "more", %1}], "layout": {"source": "more", "columns": [{"title": "Name", "field": "LastName"}]}}])").arg(subreportSource);
    json += QStringLiteral("\n}");
    return json.toUtf8();
}

} // namespace

class TestReportReadOnly : public QObject {
    Q_OBJECT

private slots:
    // Each row carries write keywords only where they do not act: inside strings, comments, nested
    // comments, brackets or double quotes, after a dot, as a function name or as a table hint. The
    // last two rows spell the declared procedure with other casing and with the dbo schema in
    // place of "..".
    void queriesThatOnlyRead_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("select") << "SELECT LastName FROM Build_File..tbCoDoctor WHERE DoctorID = ?";
        QTest::newRow("with") << "WITH d AS (SELECT * FROM Build_File..tbCoDoctor) SELECT LastName FROM d";
        QTest::newRow("lower case, closing ;") << "select 1;";
        QTest::newRow("write words in a string") << "SELECT 'DELETE FROM x; DROP TABLE y' AS Note";
        QTest::newRow("write words in comments") << "SELECT 1 -- then DELETE\n/* DROP /* nested */ TABLE */ AS One";
        QTest::newRow("bracketed names") << "SELECT [Update], \"Insert\" FROM [Delete Log]";
        QTest::newRow("a column after a dot") << "SELECT u.Update FROM t u";
        QTest::newRow("replace as a function") << "SELECT REPLACE(LastName, 'A', 'B') FROM t";
        QTest::newRow("table hint") << "SELECT * FROM t WITH (NOLOCK)";
        QTest::newRow("declared procedure") << "EXEC Patient_Data..sp_AOPD_PhysicianIndex ?, ?, ?";
        QTest::newRow("declared procedure, dbo") << "execute Patient_Data.dbo.SP_AOPD_PHYSICIANINDEX '1', 2";
    }

    void queriesThatOnlyRead()
    {
        QFETCH(QString, sql);
        // An empty string means no problem was found. The allowed list holds only the declared
        // procedure.
        QCOMPARE(readOnlyProblem(sql, {QStringLiteral("Patient_Data..sp_AOPD_PhysicianIndex")}), QString());
    }

    // problem is a fragment expected somewhere in the message, not the whole message.
    void queriesThatCouldWrite_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("problem");
        QTest::newRow("delete") << "DELETE FROM Patient_Data..tbHospitalInfo" << "\"DELETE\" is not a query";
        QTest::newRow("update") << "UPDATE Password..tbPasswordMain SET Password = ''" << "\"UPDATE\" is not a query";
        QTest::newRow("insert") << "INSERT INTO t VALUES (1)" << "\"INSERT\" is not a query";
        QTest::newRow("drop") << "DROP TABLE Patient_Data..tbMaster" << "\"DROP\" is not a query";
        QTest::newRow("truncate") << "TRUNCATE TABLE t" << "\"TRUNCATE\" is not a query";
        QTest::newRow("select into") << "SELECT * INTO Copy FROM t" << "\"INTO\"";
        QTest::newRow("second statement") << "SELECT 1; DELETE FROM t" << "more than one statement";
        QTest::newRow("second statement after a comment") << "SELECT 1 /* x */; DROP TABLE t" << "more than one statement";
        QTest::newRow("write in a with") << "WITH d AS (SELECT 1 AS x) DELETE FROM t" << "\"DELETE\"";
        QTest::newRow("exec undeclared") << "EXEC Patient_Data..sp_AOPD_SaveUserRights 'NURSE', '61', 1" << "sp_AOPD_SaveUserRights";
        QTest::newRow("execute undeclared") << "EXECUTE master..xp_cmdshell 'x'" << "xp_cmdshell";
        // EXEC is refused when it follows a query, even for the declared procedure.
        QTest::newRow("exec inside a query") << "SELECT 1 EXEC Patient_Data..sp_AOPD_PhysicianIndex" << "\"EXEC\"";
        QTest::newRow("declared, then more") << "EXEC Patient_Data..sp_AOPD_PhysicianIndex ?; DELETE FROM t" << "more than one statement";
        // The declared procedure may take only plain values, not a subquery.
        QTest::newRow("declared, with a query") << "EXEC Patient_Data..sp_AOPD_PhysicianIndex (SELECT 1)" << "only pass values";
        QTest::newRow("string never closed") << "SELECT 'x; DELETE FROM t" << "not closed";
        QTest::newRow("bracket never closed") << "SELECT [x FROM t; DELETE FROM t" << "not closed";
        QTest::newRow("openrowset") << "SELECT * FROM OPENROWSET('SQLNCLI', 'x', 'y')" << "\"OPENROWSET\"";
        QTest::newRow("waitfor") << "SELECT 1 WAITFOR DELAY '01:00'" << "\"WAITFOR\"";
        // Input holding only a comment has no statement at all.
        QTest::newRow("empty") << "  -- nothing" << "no statement";
    }

    void queriesThatCouldWrite()
    {
        QFETCH(QString, sql);
        QFETCH(QString, problem);
        const QString found = readOnlyProblem(sql, {QStringLiteral("Patient_Data..sp_AOPD_PhysicianIndex")});
        QVERIFY2(found.contains(problem), qPrintable(found));
    }

    // named is the text the refusal must quote, either part of the statement or the procedure's
    // name. The last row keeps the main source clean and puts the write in a subreport.
    void hostileFileIsRefusedWhenLoaded_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("subreport");
        QTest::addColumn<QString>("named");
        QTest::newRow("DELETE") << R"j("sql": "DELETE FROM Patient_Data..tbHospitalInfo")j" << "" << "DELETE FROM Patient_Data..tbHospitalInfo";
        QTest::newRow("UPDATE") << R"j("sql": "UPDATE Password..tbPasswordMain SET Password = ?", "args": ["Code"])j" << "" << "UPDATE Password..tbPasswordMain";
        QTest::newRow("INSERT") << R"j("sql": "INSERT INTO Patient_Data..tbOPDUserSetting VALUES ('X', '61', 'True')")j" << "" << "INSERT INTO";
        QTest::newRow("DROP") << R"j("sql": "SELECT 1 AS x; DROP TABLE Patient_Data..tbMaster")j" << "" << "DROP TABLE";
        QTest::newRow("EXEC undeclared") << R"j("sql": "EXEC Patient_Data..sp_AOPD_SaveUserRights 'NURSE', '61', 1")j" << "" << "sp_AOPD_SaveUserRights";
        QTest::newRow("undeclared procedure source") << R"j("procedure": "Patient_Data..sp_AOPD_SaveUserRights", "args": ["Code"])j" << "" << "sp_AOPD_SaveUserRights";
        QTest::newRow("in a sub-report") << R"("sql": "SELECT LastName FROM Build_File..tbCoDoctor")"
                                         << R"j("sql": "DELETE FROM Build_File..tbCoDoctor")j" << "DELETE FROM Build_File..tbCoDoctor";
    }

    void hostileFileIsRefusedWhenLoaded()
    {
        QFETCH(QString, source);
        QFETCH(QString, subreport);
        QFETCH(QString, named);
        // Loading must throw. Reaching QFAIL means the hostile file was accepted.
        try {
            parseReport(reportWith(source, subreport), QStringLiteral("Hostile.rpt"));
            QFAIL("a report whose source could write was loaded");
        } catch (const ReportError &e) {
            // The message must name both the file passed to parseReport and the offending
            // statement.
            QVERIFY2(e.message().contains(QStringLiteral("Hostile.rpt")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(named), qPrintable(e.message()));
        }
    }

    void declaredProcedureMayBeASource()
    {
        // The source names the procedure with .dbo., while the prepare step declares it with "..".
        // Both spellings must count as the same declared procedure.
        const auto def = parseReport(reportWith(QStringLiteral(R"j("procedure": "Patient_Data.dbo.sp_AOPD_PhysicianIndex", "args": ["Code", "Code", "Code"])j")),
                                     QStringLiteral("Index.rpt"));
        QCOMPARE(def->sources.size(), 1);
    }

    void shippedReportsAllLoad()
    {
        // The folder named by testsupport::reportFiles(). An empty folder fails instead of passing
        // a loop that never ran.
        const QDir folder(testsupport::reportFiles());
        const QStringList files = folder.entryList({QStringLiteral("*.rpt")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &file : files) {
            try {
                loadReportFile(folder.filePath(file));
            } catch (const ReportError &e) {
                // The report's own error message becomes the failure text, naming the file that
                // did not load.
                QFAIL(qPrintable(e.message()));
            }
        }
    }

    // A write that reached a fill (a definition made in code, past the file check) is refused by
    // the embedded server and changes nothing; prepare steps still run before the queries.
    void fillRefusesWrites()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        // parseReport returns a pointer to const. The cast lets the test edit the definition after
        // the load check, planting a statement the check would refuse.
        auto def = std::const_pointer_cast<ReportDef>(
            parseReport(reportWith(QStringLiteral(R"j("sql": "SELECT LastName FROM Build_File..tbCoDoctor")j")), QStringLiteral("Doctors.rpt")));
        // Removing the prepare step means the fill runs no declared procedure call before the
        // planted source.
        def->prepare.clear();
        def->sources[0].sql = QStringLiteral("DELETE FROM Build_File..tbCoDoctor");
        Report report(def);
        ConnectionProvider provider(c);
        // The table must hold rows, so an unchanged count shows that the delete did nothing rather
        // than that the table was already empty.
        const int before = int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Build_File..tbCoDoctor")).field(0).toInt());
        QVERIFY(before > 0);
        QVERIFY_THROWS_EXCEPTION(ReportError, report.fill(provider));
        QCOMPARE(int(c.openRecordset(QStringLiteral("SELECT count(*) FROM Build_File..tbCoDoctor")).field(0).toInt()), before);
        // The connection writes again once the fill is over.
        QCOMPARE(c.execute(QStringLiteral("UPDATE Build_File..tbCoDoctor SET LastName = LastName WHERE 1 = 0")), qint64(0));
        // A real update that leaves every value as it was, run on the same connection after the
        // fill.
        c.execute(QStringLiteral("UPDATE Patient_Data..tbHospitalInfo SET ClientName = ClientName"));
    }

    void readOnlySectionEndsWithItsScope()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        db::Connection &c = database.connection();
        {
            // enforced() reports whether the server-side refusal took effect for this section.
            db::ReadOnlySection section(c);
            QVERIFY(section.enforced());
            QVERIFY_THROWS_EXCEPTION(db::DbError, c.execute(QStringLiteral("UPDATE Patient_Data..tbHospitalInfo SET ClientName = 'X'")));
            // Reads still work inside the section. The table holds exactly one row, which matters
            // for the count checked below.
            QVERIFY(c.openRecordset(QStringLiteral("SELECT count(*) FROM Patient_Data..tbHospitalInfo")).field(0).toInt() == 1);
        }
        // Once the section is gone, the same update goes through and affects that one row.
        QCOMPARE(c.execute(QStringLiteral("UPDATE Patient_Data..tbHospitalInfo SET ClientName = 'X'")), qint64(1));
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestReportReadOnly test;
    // Records this source's folder for Qt's test-data lookups before the slots run under the
    // explicitly created QApplication.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_report_read_only.moc"
