// The T-SQL translator of the embedded server: the SQLite text it writes for what the station sends,
// the constructs it refuses, procedure calls, and what the translated statements return when they
// run (with their runtime functions) on a small fixture.

#include "server/Catalog.h"
#include "server/EmbeddedServer.h"
#include "server/tsql/Translator.h"

#include <QTemporaryDir>
#include <QtTest>


using server::Catalog;
using server::tsql::ProcArg;
using server::tsql::Translation;
using server::tsql::TranslateError;
using server::tsql::translate;

namespace {

// Builds the catalog that translatesStatements, returnsRows, refuses, procedureCalls and
// refusesBadProcedureCalls pass to translate. Only the names added here count as known, so the
// "db.dbo.fn(" rows accept fn_GetEmployeeName and fn_GetDrName while fn_Nothing is refused. A new
// server function, bit column or view that a data row needs must be registered here first. The
// statements run on the fixture use srv_.catalog() instead, so this catalog does not affect them.
Catalog testCatalog()
{
    Catalog c;
    c.addFunction(QStringLiteral("fn_GetEmployeeName"));
    // fn_WithCompleteVitalSigns is not used by any translatesStatements row. It only keeps this
    // catalog in line with the names station statement 015 uses.
    c.addFunction(QStringLiteral("fn_WithCompleteVitalSigns"));
    c.addFunction(QStringLiteral("fn_GetDrName"));
    // The bit column is registered by column name alone, with no table. The "bit column" rows show
    // that both a bare isFixed and a qualified h.ISFIXED turn 'true' into 1 and 'False' into 0, in
    // any letter case. Description, which is not registered, keeps its 'true' as text.
    c.addBitColumn(QStringLiteral("isFixed"));
    // Registers LaboratoryExams in the station database as a view. The "view across databases" row
    // shows STATION..LaboratoryExams written as temp.station__laboratoryexams, with the name as
    // written added as its alias. That alias keeps qualifiers such as LaboratoryExams.Code
    // resolving.
    c.addView(QStringLiteral("station"), QStringLiteral("laboratoryexams"));
    return c;
}

// An embedded server in a temporary folder with a few tables of its own in the attached databases:
// translated statements run on it as the station's do.
class Fixture {
public:
    // dir_ is declared before srv_, and members are built in declaration order, so the temporary
    // folder already exists when srv_ receives its path. The member order must stay that way. The
    // initializer list does not decide the order.
    Fixture() : srv_(dir_.path())
    {
        // These statements go through exec as plain SQLite. They are never translated, so CREATE
        // TABLE, COLLATE TSQL and multi-row VALUES are written in SQLite form. Later T-SQL such as
        // Patient_Data..tstmaster reaches these tables because the translator drops the database
        // prefix, as the translatesStatements rows show. Each time and date value is picked for a
        // case: OP2 at 17:00:01 is one second past five, OP4 at 00:30 is just after midnight, OP3
        // has a one-digit day, and OP5 at noon falls on the day the Sunday row expects. H2 has a
        // NULL middle name, and u3 has a particular that is a single blank.
        for (const char *sql : {
                 "CREATE TABLE tstmaster (HospNum TEXT COLLATE TSQL PRIMARY KEY, LastName TEXT COLLATE TSQL,"
                 " FirstName TEXT COLLATE TSQL, MiddleName TEXT COLLATE TSQL)",
                 "CREATE INDEX ix_tstmaster_lastname ON tstmaster (LastName)",
                 "CREATE TABLE tstoutpatient (IDNum TEXT COLLATE TSQL PRIMARY KEY, HospNum TEXT COLLATE TSQL,"
                 " AdmDate DATETIME, DcrDate DATETIME, Counter INTEGER)",
                 "CREATE TABLE tstholidays (HolidayDate DATETIME, Description TEXT COLLATE TSQL, isFixed BIT)",
                 "CREATE TABLE tstvitalsigns (TransNum INTEGER PRIMARY KEY, IdNum TEXT COLLATE TSQL,"
                 " Temperature TEXT COLLATE TSQL, BP TEXT COLLATE TSQL, TransDate DATETIME)",
                 "CREATE TABLE tstchargeslip (UserID TEXT COLLATE TSQL, Particular TEXT COLLATE TSQL)",
                 "INSERT INTO tstmaster VALUES ('H1','DELA CRUZ','JUAN','SANTOS'),"
                 " ('H2','O''BRIEN','MARY',NULL), ('H3','DE LEON','ANA','REYES'), ('H4','Dee','Lia','M'),"
                 " ('H5','D_ART','Ed','K')",
                 "INSERT INTO tstoutpatient VALUES"
                 " ('OP1','H1','2024-03-15 14:05:00.000',NULL,5),"
                 " ('OP2','H2','2024-03-15 17:00:01.000','2024-03-15 18:00:00.000',0),"
                 " ('OP3','H3','2024-03-05 09:07:08.000',NULL,0),"
                 " ('OP4','H4','2024-03-16 00:30:00.000',NULL,0),"
                 " ('OP5','H5','2024-03-17 12:00:00.000',NULL,0)",
                 "INSERT INTO tstholidays VALUES ('2024-12-25 00:00:00.000','CHRISTMAS',1),"
                 " ('2024-04-09 00:00:00.000','VALOR',0), ('2024-01-01 00:00:00.000','NEW YEAR',1)",
                 "INSERT INTO tstvitalsigns VALUES (1,'OP1','36.5','120/80','2024-03-15 14:10:00.000'),"
                 " (2,'OP1','37.0','110/70','2024-03-15 15:10:00.000'), (3,'OP2','36.8','130/90',NULL)",
                 "INSERT INTO tstchargeslip VALUES ('u1','A'), ('u1','B'), ('u2','C'), ('u3',' ')"})
            srv_.exec(QString::fromUtf8(sql));
    }

    // Gives tests direct access to the server, for the rowsAffected of execute and for the catalog
    // that translate needs in stationStatementsRun.
    server::EmbeddedServer &server() { return srv_; }

    // Runs one T-SQL statement through the server; the rows it returns (column names in `columns`).
    QList<QVariantList> run(const QString &tsql, const QVariantList &params = {}, QStringList *columns = nullptr)
    {
        // execute takes T-SQL with positional parameters and translates it before running it. Only
        // the first result set is returned. Any later sets are dropped.
        const server::ExecResult r = srv_.execute(tsql, params);
        // A statement that yields no set, such as an UPDATE, gives an empty list. In that case
        // columns is left untouched.
        if (r.sets.isEmpty())
            return {};
        if (columns)
            *columns = r.sets.first().columns;
        return r.sets.first().rows;
    }

    // Runs SQLite text as it stands, bypassing the translator. likeBounds and likeMatches use this
    // to call the runtime functions and the LIKE operator with ?1-style parameters, which
    // translate refuses (see the "?N" row in refuses_data).
    QList<QVariantList> runSqlite(const QString &sql, const QVariantList &params = {})
    {
        return srv_.query(sql, params).rows;
    }

    // The query plan of a statement, to see that an index is used.
    QString plan(const QString &tsql)
    {
        // Translates with the server's own catalog, so the plan reflects the same SQL that execute
        // would run.
        const Translation t = translate(tsql, srv_.catalog());
        QString out;
        // Binds "X%" to every placeholder, with parameterCount giving the number of values. The
        // last column of each EXPLAIN QUERY PLAN row is the detail text, and the rows are joined
        // one per line for the substring checks in likeUsesTheIndex.
        for (const QVariantList &row : runSqlite(QStringLiteral("EXPLAIN QUERY PLAN ") + t.sql,
                                                 QVariantList(t.parameterCount, QStringLiteral("X%"))))
            out += row.last().toString() + QLatin1Char('\n');
        return out;
    }

private:
    QTemporaryDir dir_;
    server::EmbeddedServer srv_;
};

// One fixture for the statements that only read.
Fixture &shared()
{
    // Built once, on first use, and kept until the program exits. Read-only rows share it. A test
    // that writes would leak its changes into later rows, so writesThroughTranslatedStatements
    // builds its own Fixture instead.
    static Fixture f;
    return f;
}

// Turns a cell into the text that expectations are written in. Date-time cells come back as
// QDateTime and are formatted with toStorageText, which gives a form such as "2024-03-16
// 01:00:01.000". Every other value uses toString, so a NULL cell becomes an empty string.
QString text(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return server::toStorageText(v.toDateTime());
    return v.toString();
}

// Encodes one procedure argument as the short tag the args column of procedureCalls_data lists.
// "p:N" is the zero-based index of the placeholder, so the first ? is p:0. "null" stands for a
// NULL literal. Otherwise the literal's type picks the prefix: LongLong gives "i:", Double gives
// "d:", and anything else gives "s:" followed by the text.
QString describe(const ProcArg &a)
{
    if (a.kind == ProcArg::Kind::Parameter)
        return QStringLiteral("p:%1").arg(a.parameter);
    // This check comes before the switch, so a NULL literal gives "null" whatever type it carries.
    if (a.literal.isNull())
        return QStringLiteral("null");
    switch (a.literal.typeId()) {
    case QMetaType::LongLong: return QStringLiteral("i:%1").arg(a.literal.toLongLong());
    // QString::arg prints a whole double without a fraction, so the literal 1.5E+2 becomes
    // "d:150".
    case QMetaType::Double: return QStringLiteral("d:%1").arg(a.literal.toDouble());
    default: return QStringLiteral("s:") + a.literal.toString();
    }
}

// Joins the first cell of each row with commas, using text() for each cell. A query with no rows
// and a query whose single row holds a NULL both give an empty string. For that reason the "+
// chain with NULL gives NULL" row expects "".
QString firstColumn(const QList<QVariantList> &rows)
{
    QStringList out;
    for (const QVariantList &r : rows)
        out << text(r.value(0));
    return out.join(QLatin1Char(','));
}

} // namespace

// Each data-driven slot has a matching _data slot that feeds it rows. The translation slots check
// only text and never touch a database. runs, gluedAliasesNameTheColumns, likeUsesTheIndex,
// likeBounds, likeMatches, runtimeErrors and stationStatementsRun use the shared fixture.
// writesThroughTranslatedStatements and serverClockAndHost build their own server because they
// change data or the clock.
class TestTranslator : public QObject {
    Q_OBJECT

private slots:
    // --- T-SQL in, SQLite out -----------------------------------------------------------------
    void translatesStatements_data()
    {
        // Each row pairs station T-SQL with the exact SQLite text expected. The comparison is
        // character for character. Any change to spacing, letter case or parameter numbering in
        // the translator shows up here.
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QString>("expected");

        // The database prefix is dropped and the table name is lowercased. Column names and
        // keywords keep their case as written.
        QTest::newRow("db..object, any case")
            << "Select SeaFarer from Patient_Data..tbhospitalInfo" << "Select SeaFarer from tbhospitalinfo";
        // db.dbo.object is handled like db..object. The output is re-spaced token by token: the
        // leading and trailing blanks go, a blank is added before "(" after the table name and
        // after each comma, and each ? becomes ?1, ?2 and so on in the order written.
        QTest::newRow("db.dbo.object with a column list")
            << " Insert Into Station.dbo.tbNurseVitalSigns(Idnum,Temperature) values(?,?) "
            << "Insert Into tbnursevitalsigns (Idnum, Temperature) values (?1, ?2)";
        QTest::newRow("view across databases")
            << "Select LaboratoryExams.Code from STATION..LaboratoryExams where Status = 'A'"
            << "Select LaboratoryExams.Code from temp.station__laboratoryexams LaboratoryExams where Status = 'A'";
        // When a view already has its own alias (L, or "as M"), no second alias is added, and both
        // references map to the same temp name.
        QTest::newRow("view with its own alias")
            << "Select L.Code from STATION..LaboratoryExams L join Station..LaboratoryExams as M on L.Code = M.Code"
            << "Select L.Code from temp.station__laboratoryexams L join temp.station__laboratoryexams as M on L.Code = M.Code";
        // A known server function loses its db.dbo prefix and is lowercased. Upper becomes
        // tsql_upper. The blank in "Max (" is removed, so a built-in aggregate keeps its name but
        // loses the space before the parenthesis.
        QTest::newRow("server function, db.dbo.fn(")
            << "Select P.EmployeeID, Upper(Patient_Data.dbo.fn_GetEmployeeName(P.EmployeeID)) as [Employee Name], "
               "Max (DepartmentID) From Password..tbPasswordMaster P GROUP BY p.EmployeeID"
            << "Select P.EmployeeID, tsql_upper(fn_getemployeename(P.EmployeeID)) as [Employee Name], "
               "Max(DepartmentID) From tbpasswordmaster P GROUP BY p.EmployeeID";
        // An owner-only "dbo.fn(" call is accepted as well. The "unknown dbo function" row in
        // refuses_data shows that the function still has to be in the catalog.
        QTest::newRow("server function with its owner only")
            << "select dbo.fn_GetDrName(DoctorID1) from Patient_Data..tbOutPatient"
            << "select fn_getdrname(DoctorID1) from tboutpatient";
        // ")as" with no blank is split into ") as", so the alias is read as an alias rather than
        // as part of the call.
        QTest::newRow("server function glued to as")
            << "Select doctorID1,patient_data.dbo.fn_GetDrName(DoctorID1)as DrName From Patient_Data..tbOutpatient a"
            << "Select doctorID1, fn_getdrname(DoctorID1) as DrName From tboutpatient a";
        // isnull becomes ifnull, and an alias glued straight after the closing parenthesis gets a
        // blank before it.
        QTest::newRow("isnull with glued aliases")
            << "Select isnull(isAllowCreateNewIDnum,0)isAllowCreateNewIDnum, IsNull(Rate,0)RAte from patient_data..tbopd_settings"
            << "Select ifnull(isAllowCreateNewIDnum, 0) isAllowCreateNewIDnum, ifnull(Rate, 0) RAte from tbopd_settings";
        QTest::newRow("GetDate in any case")
            << "select getdate()as  Time, *, GEtDATE() from patient_data..tbOPD_settings"
            << "select tsql_getdate() as Time, *, tsql_getdate() from tbopd_settings";
        // TOP n moves to the end as LIMIT n, after any WHERE and ORDER BY, as the next row shows.
        QTest::newRow("top 1")
            << "Select top 1 * from patient_data..tbopd_settings" << "Select * from tbopd_settings LIMIT 1";
        // WITH (NOLOCK) is dropped. isnull(...)='' gains COLLATE TSQL because neither side of the
        // = is a plain column. Columns carry their own collation, but expressions do not.
        QTest::newRow("top with nolock, where and order by")
            << "SELECT top 500 a.HospNum AS [Hospital #] FROM PATIENT_DATA..tbOutPatient AS a With(NoLock) "
               "WHERE a.opdstatus <> 'R' and isnull(a.ERNum,'')=''   order by admdate desc "
            << "SELECT a.HospNum AS [Hospital #] FROM tboutpatient AS a WHERE a.opdstatus <> 'R' and "
               "ifnull(a.ERNum, '') COLLATE TSQL = '' order by admdate desc LIMIT 500";
        // TOP (?) becomes LIMIT ?1 at the end of the statement, yet keeps number 1, because it was
        // the first ? written. The WHERE parameter becomes ?2. The station's values therefore
        // still bind in the order it sends them.
        QTest::newRow("top (?) keeps its parameter number")
            << "select distinct top (?) HospNum from Patient_Data..tbMaster where LastName = ? order by HospNum"
            << "select distinct HospNum from tbmaster where LastName = ?2 order by HospNum LIMIT ?1";
        // TOP inside a sub-select gets its LIMIT inside that sub-select's parentheses, not at the
        // end of the outer statement.
        QTest::newRow("top in a sub-select")
            << "select a from Billing..t where b = (select top 1 c from Billing..u order by c)"
            << "select a from t where b = (select c from u order by c LIMIT 1)";
        // Blanks inside "With ( NoLock )" do not stop the hint from being removed.
        QTest::newRow("With (NoLock) with blanks")
            << "Select ISNULL(Shift,'') Shift From Station..tbNurseShifts With ( NoLock ) Where Status = '1' "
            << "Select ifnull(Shift, '') Shift From tbnurseshifts Where Status = '1'";
        // + becomes || when one operand is known to be text, here a string literal. The whole
        // chain is joined the same way.
        QTest::newRow("+ between strings")
            << "select isnull(d.LastName,'') + ', ' + isnull(d.FirstName,'') as Doctor from BUILD_FILE..tbCoDoctor d"
            << "select ifnull(d.LastName, '') || ', ' || ifnull(d.FirstName, '') as Doctor from tbcodoctor d";
        QTest::newRow("+ chain of columns and literals")
            << "select Password.LastName+', '+Password.FirstName+' '+Password.MiddleName as [Registered By] from Password..tbPasswordMaster as Password"
            << "select Password.LastName || ', ' || Password.FirstName || ' ' || Password.MiddleName as [Registered By] "
               "from tbpasswordmaster as Password";
        QTest::newRow("+ of rtrim chain")
            << "SELECT RTRIM(isnull(M.LastName,'')) + ', ' + RTRIM(isnull(M.FirstName,'')) AS [Patient Name] from Patient_Data..tbMaster M"
            << "SELECT RTRIM(ifnull(M.LastName, '')) || ', ' || RTRIM(ifnull(M.FirstName, '')) AS [Patient Name] from tbmaster M";
        // + stays numeric when one operand is a number literal.
        QTest::newRow("numeric +")
            << "UPDATE PATIENT_DATA..tbOPDChargeSlip set Counter = Counter + 1 where EmpId = ?"
            << "UPDATE tbopdchargeslip set Counter = Counter + 1 where EmpId = ?1";
        // When neither operand's type is known at translation time, each + becomes a call to
        // tsql_add, nested from the left. So a.x + b.y + a.z becomes tsql_add(tsql_add(a.x, b.y),
        // a.z), and the server picks joining or adding per row.
        QTest::newRow("+ of unknown operands decided at run time")
            << "select a.x + b.y + a.z from Billing..t a, Billing..u b"
            << "select tsql_add(tsql_add(a.x, b.y), a.z) from t a, u b";
        // A CASE in parentheses counts as an operand of unknown type and gets tsql_add. The same
        // CASE without parentheses is refused with a message that names "parentheses" (see
        // refuses_data).
        QTest::newRow("+ of a CASE in parentheses")
            << "select (case when a = 1 then b else c end) + d from Billing..t"
            << "select tsql_add((case when a = 1 then b else c end), d) from t";
        // Each parenthesis level decides + on its own. 'A' + x inside the first parentheses
        // becomes ||, while n + 2 stays numeric.
        QTest::newRow("+ inside parentheses decides per level")
            << "select ('A' + x) , (n + 2) * 3 from Billing..t"
            << "select ('A' || x), (n + 2) * 3 from t";
        // convert(type(n), value, style) becomes tsql_convert('type', n, style, value). The value
        // moves to the last argument. substring becomes tsql_substring.
        QTest::newRow("convert 101 and 100 with substring")
            << "select convert(varchar(10),a.AdmDate,101) + substring(convert(varchar(19),a.AdmDate,100),12,8) AS [Admission Date] from PATIENT_DATA..tbOutPatient a"
            << "select tsql_convert('varchar', 10, 101, a.AdmDate) || tsql_substring(tsql_convert('varchar', 19, 100, a.AdmDate), 12, 8) "
               "AS [Admission Date] from tboutpatient a";
        // RIGHT becomes tsql_right, and the glued ")as" is split as in the earlier row.
        QTest::newRow("RIGHT(CONVERT(CHAR(20),d,22),11) glued to as")
            << " Select '',RIGHT(CONVERT(CHAR(20), TransDate, 22), 11) as TimeStart,RIGHT(CONVERT(CHAR(20), TransDateEnd, 22), 11)as TimeEnd "
               "From Station..tbNurseVitalSigns a Where a.Idnum = ? order by a.TransNum desc "
            << "Select '', tsql_right(tsql_convert('char', 20, 22, TransDate), 11) as TimeStart, "
               "tsql_right(tsql_convert('char', 20, 22, TransDateEnd), 11) as TimeEnd From tbnursevitalsigns a "
               "Where a.Idnum = ?1 order by a.TransNum desc";
        // A cast with no length and no style passes NULL for both, giving tsql_convert('int',
        // NULL, NULL, x).
        QTest::newRow("cast")
            << "Select * from Patient_Data..tbOPDUserSetting where EmployeeID = ? order by cast(menuid as int) asc"
            << "Select * from tbopdusersetting where EmployeeID = ?1 order by tsql_convert('int', NULL, NULL, menuid) asc";
        // decimal(10,2) passes its scale 2 and is wrapped in tsql_decout(…, 2). Because the select
        // item had no alias, it is given the original text as its alias. varchar(max) passes a
        // length of 0, and varchar without a length passes NULL.
        QTest::newRow("cast to decimal and varchar")
            << "select cast(a as decimal(10,2)), convert(varchar, b), cast(c as varchar(max)) from Billing..t"
            << "select tsql_decout(tsql_convert('decimal', 2, NULL, a), 2) AS [cast(a as decimal(10,2))], "
               "tsql_convert('varchar', NULL, NULL, b), "
               "tsql_convert('varchar', 0, NULL, c) from t";
        // The date part of dateadd is passed as quoted text ('hh', 'mi'), and the call becomes
        // tsql_dateadd with the same argument order.
        QTest::newRow("dateadd in a case")
            << "select case when procitemid = '1' then DATEADD(hh,8,V.Transdate) when procitemid = '5' then DATEADD(mi,15,V.Transdate) "
               "end  as ScheduleTime from STATION..tbNurseVitalSigns V"
            << "select case when procitemid = '1' then tsql_dateadd('hh', 8, V.Transdate) when procitemid = '5' then "
               "tsql_dateadd('mi', 15, V.Transdate) end as ScheduleTime from tbnursevitalsigns V";
        // A converted date text joined with ' 17:00:00' and then compared with tsql_getdate() is
        // wrapped in tsql_todatetime. The comparison is then between date-times rather than texts.
        // datepart(dw, …) becomes tsql_datepart('dw', …).
        QTest::newRow("datepart(dw) and a text compared with GetDate")
            << "Select isnull(stat,'') AS Stat, datepart(dw,GETDATE()) as DayofWeek, case "
               "When convert(varchar(10),getdate(),101) +' 17:00:00' >= GEtDATE() then 'F' "
               "When convert(varchar(10),getdate(),101) +' 17:00:00' < GEtDATE() then 'T' "
               "END AS 'AFter5' from BUILD_FILE..tbcoLabExam Where LabexamID =?"
            << "Select ifnull(stat, '') AS Stat, tsql_datepart('dw', tsql_getdate()) as DayofWeek, case "
               "When tsql_todatetime(tsql_convert('varchar', 10, 101, tsql_getdate()) || ' 17:00:00') >= tsql_getdate() then 'F' "
               "When tsql_todatetime(tsql_convert('varchar', 10, 101, tsql_getdate()) || ' 17:00:00') < tsql_getdate() then 'T' "
               "END AS 'AFter5' from tbcolabexam Where LabexamID = ?1";
        // When a BETWEEN's subject is a date column and its bounds are converted texts, each bound
        // is wrapped in tsql_datetext, including the upper bound with ' 23:59:59' added.
        QTest::newRow("a date column between converted texts")
            << "select IDNum from Patient_Data..tbOutPatient where (AdmDate Between Convert(varchar(10),?,101) and "
               "Convert(varchar(10),?,101) + ' 23:59:59'  ) and DcrDate is not null "
            << "select IDNum from tboutpatient where (AdmDate Between tsql_datetext(tsql_convert('varchar', 10, 101, ?1)) "
               "and tsql_datetext(tsql_convert('varchar', 10, 101, ?2) || ' 23:59:59')) and DcrDate is not null";
        // A converted date text compared with a parameter wraps both sides in tsql_datetext and
        // adds COLLATE TSQL. A parameter may arrive as a date in either form (see the two
        // "converted date =" rows in runs_data).
        QTest::newRow("converted text compared with a parameter")
            << "select IDNum from Patient_Data..tbOutPatient where convert(varchar(10),AdmDate,101) = ?"
            << "select IDNum from tboutpatient where tsql_datetext(tsql_convert('varchar', 10, 101, AdmDate)) COLLATE TSQL = tsql_datetext(?1)";
        // Against a text literal, the converted date stays plain text, and only the collation is
        // added.
        QTest::newRow("converted text compared with a text stays text")
            << "select IDNum from Patient_Data..tbOutPatient where convert(varchar(10),AdmDate,101) = '03/15/2024'"
            << "select IDNum from tboutpatient where tsql_convert('varchar', 10, 101, AdmDate) COLLATE TSQL = '03/15/2024'";
        // LEN, LEFT and CHARINDEX map to tsql_ functions that keep their arguments. The optional
        // third argument of charindex is passed through.
        QTest::newRow("len, left, charindex")
            << "select LEN(a), left(a,2), charindex('x', a), charindex('x', a, 3) from Billing..t"
            << "select tsql_len(a), tsql_left(a, 2), tsql_charindex('x', a), tsql_charindex('x', a, 3) from t";
        // T-SQL allows DELETE with no FROM, and SQLite requires it, so FROM is inserted.
        QTest::newRow("DELETE without FROM")
            << "DELETE STATION..tbNurse_StatRequest Where UserID = ?"
            << "DELETE FROM tbnurse_statrequest Where UserID = ?1";
        // When FROM is already present, only the database prefix is dropped.
        QTest::newRow("DELETE with FROM unchanged")
            << "delete from Reports..tbChargeSlip where UserID = ?" << "delete from tbchargeslip where UserID = ?1";
        // UPDATE alias … FROM table alias becomes an UPDATE of the table itself. The alias
        // prefixes are stripped from both the SET targets and the WHERE columns.
        QTest::newRow("UPDATE alias SET … FROM table alias")
            << " Update a Set Temperature =?, a.BP =?, a.TransDate=?, a.NInitial=? From Station..tbNurseVitalSigns a "
               "Where a.IdNum =? and a.TransNum =?"
            << "Update tbnursevitalsigns Set Temperature = ?1, BP = ?2, TransDate = ?3, NInitial = ?4 "
               "Where IdNum = ?5 and TransNum = ?6";
        // Only the SET target loses its table qualifier. The WHERE keeps tbOutPatient.IDNum, which
        // still resolves because it names the updated table.
        QTest::newRow("UPDATE with the table's name before a column")
            << "update Patient_Data..tbOutPatient set tbOutPatient.HMOApprovalNum = ? where tbOutPatient.IDNum = ?"
            << "update tboutpatient set HMOApprovalNum = ?1 where tbOutPatient.IDNum = ?2";
        // The trailing ; is dropped, Host_Name() becomes host_name(), and a text literal + ? is
        // joined with ||.
        QTest::newRow("Host_Name, GetDate, + and trailing ;")
            << "INSERT INTO STATION..TBSTATIONLOGS (Idnum,Transdate,Remarks,UserID,Hostname,StationID) "
               "VALUES (?,GetDate(), 'DELETE VITAL SIGNS: ' + ?,?,Host_Name(),'OPD');"
            << "INSERT INTO tbstationlogs (Idnum, Transdate, Remarks, UserID, Hostname, StationID) "
               "VALUES (?1, tsql_getdate(), 'DELETE VITAL SIGNS: ' || ?2, ?3, host_name(), 'OPD')";
        QTest::newRow("bit column = 'true'")
            << "Select * from Build_File..tbcoHolidays where isFixed = 'true'"
            << "Select * from tbcoholidays where isFixed = 1";
        QTest::newRow("bit column <> 'False', qualified")
            << "Select * from Build_File..tbcoHolidays h where h.ISFIXED <> 'False' and Description = 'true'"
            << "Select * from tbcoholidays h where h.ISFIXED <> 0 and Description = 'true'";
        // A LIKE on a plain column is bracketed together with two range bounds built from the same
        // pattern. The bounds let SQLite search an index on the column (see likeUsesTheIndex). ?1
        // is reused three times, so parameterCount still matches the single ? in the input.
        QTest::newRow("LIKE on a column gets an index range")
            << "select * from Patient_Data..tbMaster where LastName like rtrim(?) + '%' "
            << "select * from tbmaster where (LastName like rtrim(?1) || '%' AND LastName >= "
               "tsql_like_lo(rtrim(?1) || '%') AND LastName < tsql_like_hi(rtrim(?1) || '%'))";
        // A qualified column inside parentheses gets the same range, and the next ? becomes ?2,
        // not ?4.
        QTest::newRow("LIKE on a qualified column, inside parentheses")
            << "select * from Patient_Data..tbMaster where LastName <> '' and (tbMaster.LastName like ? ) and x = ?"
            << "select * from tbmaster where LastName <> '' and (tbMaster.LastName like ?1 AND tbMaster.LastName >= tsql_like_lo(?1) AND tbMaster.LastName < tsql_like_hi(?1)) and x = ?2";
        // NOT LIKE, NOT col LIKE, LIKE … ESCAPE and LIKE on an expression are all left without a
        // range. Only a plain column with a plain LIKE gets the bounds.
        QTest::newRow("NOT LIKE kept")
            << "select * from Patient_Data..tbMaster where LastName not like ?"
            << "select * from tbmaster where LastName not like ?1";
        QTest::newRow("NOT col LIKE kept")
            << "select * from Patient_Data..tbMaster where not LastName like ?"
            << "select * from tbmaster where not LastName like ?1";
        QTest::newRow("LIKE … ESCAPE kept")
            << "select * from Patient_Data..tbMaster where LastName like ? escape '!'"
            << "select * from tbmaster where LastName like ?1 escape '!'";
        // Upper(M.LastName) is an expression, so only the function and the + are rewritten.
        QTest::newRow("LIKE on an expression kept")
            << "select * from Password..tbPasswordMain M Where Upper(M.LastName) like '' + '%' and (DepartmentID = '00')"
            << "select * from tbpasswordmain M Where tsql_upper(M.LastName) like '' || '%' and (DepartmentID = '00')";
        // A string glued to a following keyword ('D'and) is split, so "and" is read as the
        // operator.
        QTest::newRow("string glued to keywords")
            << "SELECT RevenueID, ltrim(ItemName) ItemDesc from Build_File..tbCoRevenueCode where DRCR = 'C' and LGRP = 'D'and RecordStatus = 'A' order by ItemName"
            << "SELECT RevenueID, ltrim(ItemName) ItemDesc from tbcorevenuecode where DRCR = 'C' and LGRP = 'D' and RecordStatus = 'A' order by ItemName";
        // Line and block comments are removed, and nested block comments are counted to their
        // matching close. A doubled apostrophe, a bracketed name with a slash, and a double-quoted
        // name all pass through unchanged.
        QTest::newRow("apostrophes, brackets and comments")
            << "select 'O''Brien' as [Name / Alias], \"x\" -- note\n from /* a /* nested */ comment */ Billing..t"
            << "select 'O''Brien' as [Name / Alias], \"x\" from t";
        // Each branch of UNION ALL drops its own database prefix, and the parameters are numbered
        // across the whole statement.
        QTest::newRow("union all across databases")
            << "Select ISNULL(a.RevenueID,'') RevenueID from BILLING..tbBillExamListing a where a.ItemID = ? UNION ALL "
               "Select '' RevenueID from INVENTORY..tbInvMaster a where a.ItemID = ?"
            << "Select ifnull(a.RevenueID, '') RevenueID from tbbillexamlisting a where a.ItemID = ?1 UNION ALL "
               "Select '' RevenueID from tbinvmaster a where a.ItemID = ?2";
        QTest::newRow("case when with isnull and string alias")
            << "select Case When isnull(dcrdate,'')<>'' Then 'D' Else '' End As DischargeStatus from Patient_data..tboutpatient a"
            << "select Case When ifnull(dcrdate, '') COLLATE TSQL <> '' Then 'D' Else '' End As DischargeStatus from tboutpatient a";
        // COLLATE TSQL is added only where neither side of the comparison is a plain column:
        // (upper(a) || 'x'), and upper(a) against ?1. ?2 = b and c = ?3 already meet a column.
        // isnull(d, 0) + 1 = 2 is numeric and is left alone.
        QTest::newRow("texts compared without a column use the collation")
            << "select a from Billing..t where upper(a) + 'x' = 'AX' and upper(a) = ? and ? = b and c = ? and isnull(d, 0) + 1 = 2"
            << "select a from t where (tsql_upper(a) || 'x') COLLATE TSQL = 'AX' and tsql_upper(a) COLLATE TSQL = ?1 and "
               "?2 = b and c = ?3 and ifnull(d, 0) + 1 = 2";
        // Signed numbers and numbers with an exponent pass through as written.
        QTest::newRow("numbers with exponent and negatives")
            << "select 1.5E+2, -3, a - 1 from Billing..t" << "select 1.5E+2, -3, a - 1 from t";
        // The T-SQL operators !< and !> become >= and <=.
        QTest::newRow("!< and !>") << "select a from Billing..t where a !< 1 and b!>2" << "select a from t where a >= 1 and b <= 2";
        // A SELECT with no FROM stays valid in SQLite and needs only the function renamed.
        QTest::newRow("select without from") << "select GETDATE() AS Tdate" << "select tsql_getdate() AS Tdate";
        // The N prefix of a Unicode literal is dropped, and the quoted text is kept.
        QTest::newRow("N'…' is a text") << "select N'abc'" << "select 'abc'";
        QTest::newRow("datediff") << "select datediff(dd, a, b) from Billing..t" << "select tsql_datediff('dd', a, b) from t";
        // A date-time plus a number becomes tsql_adddays with the value and the number of days as
        // its first two arguments.
        QTest::newRow("date-time + days") << "select getdate() + 1" << "select tsql_adddays(tsql_getdate(), 1, 1)";
        // TOP n PERCENT becomes a LIMIT sub-query that runs the same select again without ORDER
        // BY, counts its rows, and rounds n percent up with tsql_ceiling. For example, 25 rows
        // give ceiling(25 * 10 / 100.0) = ceiling(2.5) = 3.
        QTest::newRow("top percent")
            << "select top 10 percent a from Billing..t order by a"
            << "select a from t order by a LIMIT (SELECT tsql_ceiling(count(*) * 10 / 100.0) FROM (select a from t))";
        // UPDATE … FROM … JOIN becomes SQLite's UPDATE t AS a … FROM u b. The ON condition moves
        // into the WHERE, joined by AND to the original condition, and each part is kept in
        // parentheses.
        QTest::newRow("update … from … join")
            << "update a set a.x = b.y from Billing..t a join Billing..u b on a.k = b.k where b.z = 1"
            << "update t AS a set x = b.y from u b WHERE (a.k = b.k) AND (b.z = 1)";
        // DELETE alias FROM … JOIN becomes a DELETE of the table whose rowid is in a sub-select
        // that keeps the original join and WHERE.
        QTest::newRow("delete … from … join")
            << "delete a from Billing..t a join Billing..u b on a.k = b.k where b.z = 1"
            << "delete FROM t WHERE rowid IN (SELECT a.rowid from t a join u b on a.k = b.k where b.z = 1)";
        // EXISTS and IN sub-queries are translated inside their parentheses. A list of
        // placeholders in IN keeps its order.
        QTest::newRow("exists and in sub-queries")
            << "select a from Billing..t where exists (select 1 from Billing..u where u.k = t.k) and b in (?, ?)"
            << "select a from t where exists (select 1 from u where u.k = t.k) and b in (?1, ?2)";
    }

    // Each row must translate to a plain statement, not a procedure call, with exactly the
    // expected text. The parameter count must equal the number of ? characters in the input; none
    // of these rows has a ? inside a string literal.
    void translatesStatements()
    {
        QFETCH(QString, tsql);
        QFETCH(QString, expected);
        try {
            const Translation t = translate(tsql, testCatalog());
            QCOMPARE(int(t.kind), int(Translation::Kind::Statement));
            QCOMPARE(t.sql, expected);
            QCOMPARE(t.parameterCount, int(tsql.count(QLatin1Char('?'))));
        } catch (const TranslateError &e) {
            QFAIL(qPrintable(QStringLiteral("refused: ") + e.message()));
        }
    }

    // returnsRows records whether a statement yields a result set, which is separate from its
    // kind.
    void returnsRows_data()
    {
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<bool>("rows");
        QTest::newRow("select") << "Select * from Billing..t" << true;
        // A select wrapped in parentheses still counts as one that returns rows.
        QTest::newRow("parenthesised select") << "(select 1)" << true;
        QTest::newRow("update") << "update Billing..t set a = 1" << false;
        // INSERT … SELECT contains a select but returns no rows itself.
        QTest::newRow("insert … select") << "insert into Billing..t (a) select b from Billing..u" << false;
        QTest::newRow("delete") << "delete Billing..t" << false;
    }

    void returnsRows()
    {
        QFETCH(QString, tsql);
        QFETCH(bool, rows);
        QCOMPARE(translate(tsql, testCatalog()).returnsRows, rows);
    }

    // --- What is refused, and the error names it ------------------------------------------------
    void refuses_data()
    {
        // named is a piece of text the error message must contain, compared without regard to
        // case. The message has to point at the offending construct, not just fail.
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QString>("named");

        // SQLite-only syntax
        QTest::newRow("||") << "select a || b from Billing..t" << "'||'";
        QTest::newRow("LIMIT") << "select a from Billing..t LIMIT 5" << "LIMIT";
        QTest::newRow("OFFSET") << "select a from Billing..t order by a offset 5 rows" << "offset";
        QTest::newRow("ifnull") << "select ifnull(a,0) from Billing..t" << "ifnull";
        QTest::newRow("strftime") << "select strftime('%Y', d) from Billing..t" << "strftime";
        QTest::newRow("datetime(") << "select datetime('now')" << "datetime(";
        QTest::newRow("julianday") << "select julianday(d) from Billing..t" << "julianday";
        QTest::newRow("date(") << "select date('now')" << "date(";
        QTest::newRow("time(") << "select time(d) from Billing..t" << "time(";
        QTest::newRow("substr") << "select substr(a,1,2) from Billing..t" << "substr";
        QTest::newRow("instr") << "select instr(a,'x') from Billing..t" << "instr";
        QTest::newRow("printf") << "select printf('%d', 1)" << "printf";
        QTest::newRow("group_concat") << "select group_concat(a) from Billing..t" << "group_concat";
        QTest::newRow("typeof") << "select typeof(a) from Billing..t" << "typeof";
        QTest::newRow("glob") << "select a from Billing..t where a glob 'x*'" << "glob";
        QTest::newRow("PRAGMA") << "PRAGMA table_info(x)" << "PRAGMA";
        QTest::newRow("ATTACH") << "ATTACH 'x.db' AS y" << "ATTACH";
        QTest::newRow("INSERT OR") << "INSERT OR REPLACE INTO Billing..t (a) values (1)" << "INSERT OR";
        QTest::newRow("REPLACE INTO") << "REPLACE INTO Billing..t (a) values (1)" << "REPLACE INTO";
        QTest::newRow("AUTOINCREMENT") << "create table x (a integer primary key autoincrement)" << "autoincrement";
        QTest::newRow("RETURNING") << "delete from Billing..t returning a" << "returning";
        QTest::newRow("backtick") << "select `a` from Billing..t" << "Backtick";
        QTest::newRow("$name") << "select a from Billing..t where a = $x" << "$x";
        QTest::newRow(":name") << "select a from Billing..t where a = :x" << ":x";
        QTest::newRow("@name") << "select a from Billing..t where a = @x" << "@x";
        // SQLite's numbered placeholder is refused. Only a bare ? is accepted, and the translator
        // numbers it itself.
        QTest::newRow("?N") << "select a from Billing..t where a = ?1" << "?1";
        QTest::newRow("==") << "select a from Billing..t where a == 1" << "==";
        QTest::newRow("^") << "select a ^ 1 from Billing..t" << "'^'";
        // A postfix ISNULL with no parentheses is SQLite syntax. The function form isnull(a, b) is
        // accepted and becomes ifnull.
        QTest::newRow("postfix isnull") << "select a from Billing..t where a isnull" << "ISNULL";
        // T-SQL that is not translated
        QTest::newRow("declare") << "declare @x int" << "DECLARE";
        QTest::newRow("select into") << "select * into Billing..t2 from Billing..t" << "SELECT … INTO";
        QTest::newRow("#temp") << "select * from #temp" << "#temp";
        QTest::newRow("unknown function") << "select foo(a) from Billing..t" << "foo";
        // TOP cannot be moved to a LIMIT when a UNION follows, so the combination is refused. The
        // message names UNION.
        QTest::newRow("top with union") << "select top 1 a from Billing..t union select b from Billing..u" << "UNION";
        // Subtracting two date-times is refused, and the message names the datetime type. Adding
        // days is accepted (see "date-time + days").
        QTest::newRow("date minus date") << "select getdate() - getdate()" << "datetime";
        // The same CASE that is accepted when wrapped in parentheses is refused here. The message
        // asks for "parentheses".
        QTest::newRow("CASE + of unknown type") << "select case when a = 1 then b else c end + d from Billing..t" << "parentheses";
        QTest::newRow("unknown dbo function") << "select dbo.fn_Nothing(1)" << "fn_Nothing";
        QTest::newRow("binary literal") << "select 0x1F" << "0x1F";
        QTest::newRow("truncate") << "TRUNCATE TABLE Billing..t" << "TRUNCATE";
        QTest::newRow("set statement") << "SET DATEFORMAT dmy" << "SET";
        // Only inner-join forms of UPDATE … FROM are rewritten. A LEFT JOIN is refused.
        QTest::newRow("update … from with a left join")
            << "update a set x = 1 from Billing..t a left join Billing..u b on a.k = b.k" << "UPDATE … FROM";
        QTest::newRow("unknown date part") << "select dateadd(fortnight, 1, d) from Billing..t" << "fortnight";
        QTest::newRow("convert to an unknown type") << "select convert(xml, a) from Billing..t" << "xml";
        // Names and text
        QTest::newRow("unknown database") << "select * from Nowhere..tbX" << "Nowhere";
        QTest::newRow("unknown database, .dbo.") << "select * from Nowhere.dbo.tbX" << "Nowhere";
        QTest::newRow("unknown server function") << "select Patient_Data.dbo.fn_Nothing(1)" << "fn_Nothing";
        // A bare procedure name with no EXEC is accepted only as a whole statement, so after a
        // first statement it is a syntax error.
        QTest::newRow("a procedure without EXEC after the first statement")
            << "select 1; Build_file..Build_GetHolidayToday" << "Incorrect syntax";
        // The last three rows check that lexing and parenthesis errors give messages in T-SQL
        // wording.
        QTest::newRow("unclosed string") << "select a from Billing..t where a = 'x" << "Unclosed quotation";
        QTest::newRow("missing )") << "select (a from Billing..t" << "Incorrect syntax near 'from'";
        QTest::newRow("extra )") << "select a) from Billing..t" << "Incorrect syntax near ')'";
        // Only blanks and a semicolon leave nothing to run, and that is refused with "Empty
        // statement".
        QTest::newRow("empty") << "  ; " << "Empty statement";
    }

    // Every row must throw TranslateError. An accepted statement fails the row and shows both sql
    // and procedure, because either one could have been filled in.
    void refuses()
    {
        QFETCH(QString, tsql);
        QFETCH(QString, named);
        try {
            const Translation t = translate(tsql, testCatalog());
            QFAIL(qPrintable(QStringLiteral("accepted as: ") + t.sql + t.procedure));
        } catch (const TranslateError &e) {
            QVERIFY2(e.message().contains(named, Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    // --- Procedure calls ------------------------------------------------------------------------
    void procedureCalls_data()
    {
        // procedure is the lowercased name in "db..name" form. args lists each argument through
        // describe().
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QString>("procedure");
        QTest::addColumn<QStringList>("args");

        // A bare db..name with no EXEC is read as a procedure call.
        QTest::newRow("no arguments") << "Build_file..Build_GetHolidayToday" << "build_file..build_getholidaytoday" << QStringList();
        QTest::newRow("trailing blank") << "PATIENT_DATA..sp_AOPD_Search_Services " << "patient_data..sp_aopd_search_services"
                                        << QStringList();
        // An empty string is a text argument, and a number with no quotes is an integer.
        QTest::newRow("empty text and bare number")
            << "Build_File..global_SearchAddress '',7" << "build_file..global_searchaddress" << QStringList{"s:", "i:7"};
        QTest::newRow("bare number only") << "STATION..sp_Get_AdmPackages 10" << "station..sp_get_admpackages" << QStringList{"i:10"};
        // A quote directly after the name still starts the first argument. The doubled apostrophe
        // is decoded to a single one, and the first ? is p:0.
        QTest::newRow("name glued to its first quote")
            << "patient_data..sp_AOPD_Search_RevokedOutPatients'DELA','O''Brien',?" << "patient_data..sp_aopd_search_revokedoutpatients"
            << QStringList{"s:DELA", "s:O'Brien", "p:0"};
        QTest::newRow("Execute") << "Execute PATIENT_DATA..sp_AOPD_GetClinicPersonalInfo ?"
                                 << "patient_data..sp_aopd_getclinicpersonalinfo" << QStringList{"p:0"};
        // With no database, the name keeps the leading ".." so that the form is always "db..name".
        QTest::newRow("EXEC without database") << "EXEC sp_Something 'x'" << "..sp_something" << QStringList{"s:x"};
        QTest::newRow("bare name") << "sp_Something" << "..sp_something" << QStringList();
        // -1 keeps its sign, 1.5E+2 is read as the double 150, Null in any case is a NULL literal,
        // and +2 drops its plus sign.
        QTest::newRow("signs, exponent and Null")
            << "Patient_Data..sp_Adm_MasterPatientSearch 'a', -1,1.5E+2, Null,+2" << "patient_data..sp_adm_masterpatientsearch"
            << QStringList{"s:a", "i:-1", "d:150", "null", "i:2"};
        // Placeholders are numbered from 0 across all arguments, skipping literals: ?, ?, 'O', ?
        // give p:0, p:1, s:O, p:2.
        QTest::newRow("parameters") << "STATION..Nurse_AppendNurseLogBook ?,?, 'O',?" << "station..nurse_appendnurselogbook"
                                    << QStringList{"p:0", "p:1", "s:O", "p:2"};
        // db.dbo.name collapses to db..name. This works for a database that is only known for its
        // procedures.
        QTest::newRow("db.dbo.name of a procedure-only database")
            << "Laboratory.dbo.Lab_NurseCharging2 'OP1'" << "laboratory..lab_nursecharging2" << QStringList{"s:OP1"};
        // Extra blanks between the name and the first argument are skipped.
        QTest::newRow("two blanks before the first quote")
            << "Patient_Data..OPD_SaveOPDSettings  '1', '0'" << "patient_data..opd_saveopdsettings" << QStringList{"s:1", "s:0"};
    }

    // Unlike translatesStatements, a TranslateError is not caught here, so a refusal escapes the
    // slot and makes the row fail with the error.
    void procedureCalls()
    {
        QFETCH(QString, tsql);
        QFETCH(QString, procedure);
        QFETCH(QStringList, args);
        const Translation t = translate(tsql, testCatalog());
        QCOMPARE(int(t.kind), int(Translation::Kind::Procedure));
        QCOMPARE(t.procedure, procedure);
        QStringList got;
        for (const ProcArg &a : t.args)
            got << describe(a);
        QCOMPARE(got, args);
        // As for statements, parameterCount must equal the number of ? characters in the call.
        QCOMPARE(t.parameterCount, int(tsql.count(QLatin1Char('?'))));
    }

    void refusesBadProcedureCalls_data()
    {
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QString>("named");
        // The database is checked for procedure calls too.
        QTest::newRow("unknown database") << "Nowhere..sp_x 'a'" << "Nowhere";
        // Arguments must be separated by commas. Two quoted strings side by side are refused.
        QTest::newRow("missing comma") << "Patient_Data..sp_x 'a' 'b'" << "commas";
        // A word with no quotes is not accepted as an argument. Only literals, NULL and ? are.
        QTest::newRow("bare word argument") << "Patient_Data..sp_x 'a', abc" << "abc";
        // Named arguments (@a = 1) and DEFAULT are refused, so arguments are always positional
        // values.
        QTest::newRow("named argument") << "Patient_Data..sp_x @a = 1" << "@a";
        QTest::newRow("trailing comma") << "Patient_Data..sp_x 'a'," << "comma";
        QTest::newRow("default") << "Patient_Data..sp_x default" << "DEFAULT";
        // EXEC with no name is refused, and the message asks for the procedure name.
        QTest::newRow("exec of nothing") << "EXEC" << "procedure name";
    }

    // Mirrors refuses for procedure calls, and prints the procedure first because that is the
    // field a wrongly accepted call would fill.
    void refusesBadProcedureCalls()
    {
        QFETCH(QString, tsql);
        QFETCH(QString, named);
        try {
            const Translation t = translate(tsql, testCatalog());
            QFAIL(qPrintable(QStringLiteral("accepted: ") + t.procedure + t.sql));
        } catch (const TranslateError &e) {
            QVERIFY2(e.message().contains(named, Qt::CaseInsensitive), qPrintable(e.message()));
        }
    }

    // --- Translated statements run on the fixture ----------------------------------------------
    void runs_data()
    {
        // Each row runs through Fixture::run, so the translated SQL really runs with the server's
        // runtime functions, and its first column is compared through firstColumn.
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected");   // first column of each row, joined by commas

        // Glued aliases and + chains
        QTest::newRow("glued isnull alias")
            << "Select isnull(MiddleName,'NONE')MiddleName from patient_data..tstmaster where HospNum = ?" << QVariantList{"H2"} << "NONE";
        QTest::newRow("+ chain with literals")
            << "select LastName+', '+FirstName+' '+isnull(MiddleName,'') as N from Patient_Data..tstmaster where HospNum=?"
            << QVariantList{"H1"} << "DELA CRUZ, JUAN SANTOS";
        // H2's NULL middle name makes the whole chain NULL. firstColumn shows that NULL as "", so
        // this row cannot tell a NULL cell apart from no row at all.
        QTest::newRow("+ chain with NULL gives NULL")
            << "select LastName+', '+MiddleName from Patient_Data..tstmaster where HospNum=?" << QVariantList{"H2"} << "";
        // Both operands are text columns, so tsql_add joins them at run time: H4 gives "Lia" +
        // "Dee" = "LiaDee".
        QTest::newRow("+ of two text columns joins")
            << "select FirstName + LastName from Patient_Data..tstmaster where HospNum=?" << QVariantList{"H4"} << "LiaDee";
        // Both operands are numbers: OP1's counter 5 + 5 = 10.
        QTest::newRow("+ of two number columns adds")
            << "select Counter + Counter from Patient_Data..tstoutpatient where IDNum=?" << QVariantList{"OP1"} << "10";
        // A parameter bound as the text "7" is joined after the literal, not added as a number.
        QTest::newRow("+ of a text parameter and a literal")
            << "select 'DELETE VITAL SIGNS: ' + ?" << QVariantList{"7"} << "DELETE VITAL SIGNS: 7";
        // convert styles
        QTest::newRow("style 101") << "select convert(varchar(10),AdmDate,101) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                   << QVariantList{"OP1"} << "03/15/2024";
        // Style 100 uses a 12-hour clock with the hour padded by a blank: 14:05 becomes " 2:05PM"
        // after two blanks.
        QTest::newRow("style 100, PM") << "select convert(varchar(19),AdmDate,100) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                       << QVariantList{"OP1"} << "Mar 15 2024  2:05PM";
        // The day is padded with a blank too: OP3's 5 March at 09:07 gives "Mar  5 2024  9:07AM".
        QTest::newRow("style 100, AM, day padded") << "select convert(varchar(19),AdmDate,100) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                                   << QVariantList{"OP3"} << "Mar  5 2024  9:07AM";
        // 00:30 is shown as 12:30AM, not 0:30AM.
        QTest::newRow("style 100, half past midnight") << "select convert(varchar(30),AdmDate,100) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                                       << QVariantList{"OP4"} << "Mar 16 2024 12:30AM";
        // Worked through: style 100 of OP1 is "Mar 15 2024  2:05PM". Characters 12 to 19 are "
        // 2:05PM", and joined after "03/15/2024" they give the result shown.
        QTest::newRow("101 + substring of 100")
            << "select convert(varchar(10),AdmDate,101) + substring(convert(varchar(19),AdmDate,100),12,8) AS [Admission Date] "
               "from PATIENT_DATA..tstoutpatient where IDNum = ?" << QVariantList{"OP1"} << "03/15/2024  2:05PM";
        // Style 22 gives "03/15/24  2:05:00 PM", exactly 20 characters, so char(20) adds no
        // padding.
        QTest::newRow("style 22 in char(20)") << "select convert(char(20),AdmDate,22) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                              << QVariantList{"OP1"} << "03/15/24  2:05:00 PM";
        // The last 11 characters of style 22 are the time with its AM/PM marker. TransNum 2 at
        // 15:10 gives " 3:10:00 PM", with a leading blank.
        QTest::newRow("RIGHT(convert(char(20),d,22),11)")
            << "Select RIGHT(CONVERT(CHAR(20), TransDate, 22), 11) as TimeStart From Station..tstvitalsigns a where a.TransNum = ?"
            << QVariantList{2} << " 3:10:00 PM";
        // Noon is 12:00:00 PM, filling all 11 characters.
        QTest::newRow("RIGHT of noon") << "select RIGHT(CONVERT(CHAR(20), AdmDate, 22), 11) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                       << QVariantList{"OP5"} << "12:00:00 PM";
        // A text argument comes back as the same text. The style is not applied to a value that is
        // not a date-time.
        QTest::newRow("convert of a text returns the text")
            << "select convert(varchar(10), ?, 101)" << QVariantList{"03/15/2024"} << "03/15/2024";
        // varchar(5) cuts "abcdefg" to its first five characters, while char(5) pads "ab" with
        // three blanks; the '|' shows the padding.
        QTest::newRow("varchar(n) truncates") << "select convert(varchar(5), 'abcdefg')" << QVariantList{} << "abcde";
        QTest::newRow("char(n) pads") << "select convert(char(5), 'ab') + '|'" << QVariantList{} << "ab   |";
        QTest::newRow("convert of NULL") << "select convert(varchar(10), NULL, 101)" << QVariantList{} << "";
        // Blanks around the number are ignored when casting to int, so ' 64 ' gives 64, and + 1
        // gives 65.
        QTest::newRow("cast text to int") << "select cast(' 64 ' as int) + 1" << QVariantList{} << "65";
        // Date functions
        QTest::newRow("datepart dw on a Sunday") << "select datepart(dw, AdmDate) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                                 << QVariantList{"OP5"} << "1";
        QTest::newRow("datepart dw on a Saturday") << "select datepart(dw, AdmDate) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                                   << QVariantList{"OP4"} << "7";
        // A month/day/year text with a 12-hour time is read as a date.
        QTest::newRow("datepart dw of mdy text") << "select datepart(dw, ?)" << QVariantList{"03/16/2024 11:00:00 PM"} << "7";
        // Two blanks between the date and the time are also accepted, and 11 PM gives hour 23.
        QTest::newRow("datepart hour of mdy text") << "select datepart(hh, ?)" << QVariantList{"03/16/2024  11:00:00 PM"} << "23";
        // Adding 8 hours to OP2's 17:00:01 crosses midnight, so the day moves on to the 16th.
        QTest::newRow("dateadd hours over midnight") << "select DATEADD(hh,8,AdmDate) from PATIENT_DATA..tstoutpatient where IDNum = ?"
                                                     << QVariantList{"OP2"} << "2024-03-16 01:00:01.000";
        // 11:50 PM plus 15 minutes gives 00:05 on the next day, in the stored date-time form.
        QTest::newRow("dateadd minutes of mdy text") << "select DATEADD(mi,15,?)" << QVariantList{"03/15/2024 11:50 PM"}
                                                     << "2024-03-16 00:05:00.000";
        // OP1 was admitted at 14:05. The date text plus ' 17:00:00' is read as 2024-03-15 17:00,
        // which is at or after the admission time, so the result is 'F'.
        QTest::newRow("after five: not yet")
            << "select case When convert(varchar(10),AdmDate,101) +' 17:00:00' >= AdmDate then 'F' "
               "When convert(varchar(10),AdmDate,101) +' 17:00:00' < AdmDate then 'T' END AS 'AFter5' "
               "from PATIENT_DATA..tstoutpatient where IDNum = ?" << QVariantList{"OP1"} << "F";
        // OP2 was admitted at 17:00:01, one second later than 17:00:00, so the second branch gives
        // 'T'.
        QTest::newRow("after five: one second past")
            << "select case When convert(varchar(10),AdmDate,101) +' 17:00:00' >= AdmDate then 'F' "
               "When convert(varchar(10),AdmDate,101) +' 17:00:00' < AdmDate then 'T' END AS 'AFter5' "
               "from PATIENT_DATA..tstoutpatient where IDNum = ?" << QVariantList{"OP2"} << "T";
        // The bounds run from 03/15/2024 to 03/15/2024 23:59:59. OP1 and OP2 fall on the 15th,
        // while OP3 on the 5th and OP4 on the 16th fall outside.
        QTest::newRow("day between converted mdy texts")
            << "select IDNum from Patient_Data..tstoutpatient where AdmDate Between Convert(varchar(10),?,101) and "
               "Convert(varchar(10),?,101) + ' 23:59:59' order by IDNum" << QVariantList{"03/15/2024", "03/15/2024"} << "OP1,OP2";
        // Parameters already in the stored date-time form work too. Only OP4 falls on the 16th.
        QTest::newRow("day between converted stored dates")
            << "select IDNum from Patient_Data..tstoutpatient where AdmDate Between Convert(varchar(10),?,101) and "
               "Convert(varchar(10),?,101) + ' 23:59:59' order by IDNum"
            << QVariantList{"2024-03-16 00:00:00.000", "2024-03-16 00:00:00.000"} << "OP4";
        // Both the mdy text and the stored form of the same day match OP1 and OP2 through the
        // tsql_datetext wrapping on both sides.
        QTest::newRow("converted date = mdy parameter")
            << "select IDNum from Patient_Data..tstoutpatient where convert(varchar(10),AdmDate,101) = ? order by IDNum"
            << QVariantList{"03/15/2024"} << "OP1,OP2";
        QTest::newRow("converted date = stored-date parameter")
            << "select IDNum from Patient_Data..tstoutpatient where convert(varchar(10),AdmDate,101) = ? order by IDNum"
            << QVariantList{"2024-03-15 00:00:00.000"} << "OP1,OP2";
        // A date text and a 12-hour time text joined by + are read by dateadd as one date-time.
        // Adding 0 minutes gives exactly OP1's stored admission time.
        QTest::newRow("dateadd reads a date and a time joined by +")
            << "select case when DATEADD(mi, 0, ? + ' ' + ?) = '2024-03-15 14:05:00.000' then 'same' end"
            << QVariantList{"03/15/2024", "2:05:00 PM"} << "same";
        // Text functions
        QTest::newRow("len ignores trailing blanks") << "select len('ab  ')" << QVariantList{} << "2";
        // The search ignores case and counts from 1: CRUZ starts at the sixth character of H1's
        // last name.
        QTest::newRow("charindex ignores case") << "select charindex('cruz', LastName) from Patient_Data..tstmaster where HospNum = ?"
                                                << QVariantList{"H1"} << "6";
        // Case mapping covers letters outside ASCII, such as N with a tilde.
        QTest::newRow("upper and lower of N with tilde")
            << QString::fromUtf8("select upper('peña') + lower('PEÑA')") << QVariantList{} << QString::fromUtf8("PEÑApeña");
        // replace finds its search text in any case, so 'CRUZ' replaces 'Cruz'.
        QTest::newRow("replace ignores case") << "select replace('Dela Cruz', 'CRUZ', 'X')" << QVariantList{} << "Dela X";
        // substring from position 0 with length 3 counts the position before the first character,
        // so it returns only 'ab'. left gives 'ab' as well, so the result is "abab".
        QTest::newRow("left and substring from 0")
            << "select left('abcdef', 2) + substring('abcdef', 0, 3)" << QVariantList{} << "abab";
        // top, order by, LIKE
        QTest::newRow("top with order by") << "select top 2 HospNum from Patient_Data..tstmaster order by HospNum desc"
                                           << QVariantList{} << "H5,H4";
        // 'DE' + '%' matches without regard to case, taking in H1, H3 and H4's "Dee". H5's "D_ART"
        // has '_' as its second character, so it does not match.
        QTest::newRow("like prefix %") << "select HospNum from Patient_Data..tstmaster where LastName like ? + '%' order by HospNum"
                                       << QVariantList{"DE"} << "H1,H3,H4";
        // A lower-case pattern finds the same rows, because both the LIKE and its range bounds
        // ignore case.
        QTest::newRow("like lower-case prefix") << "select HospNum from Patient_Data..tstmaster where LastName like ? order by HospNum"
                                                << QVariantList{"de%"} << "H1,H3,H4";
        // _ matches exactly one character: only H1 has D, any character, then L at the start. H3
        // has a blank in third place and H4 has an 'e'.
        QTest::newRow("like with _") << "select HospNum from Patient_Data..tstmaster where LastName like ? order by HospNum"
                                     << QVariantList{"D_L%"} << "H1";
        // An apostrophe in the prefix must not break the range bounds; the "apostrophe" row in
        // likeBounds gives O' and O(.
        QTest::newRow("like with an apostrophe") << "select HospNum from Patient_Data..tstmaster where LastName like ? order by HospNum"
                                                 << QVariantList{"O'%"} << "H2";
        QTest::newRow("like literal with an apostrophe")
            << "select HospNum from Patient_Data..tstmaster where LastName like 'o''b%' order by HospNum" << QVariantList{} << "H2";
        // A pattern that starts with % has an empty prefix, so the range is open. Only H3 ends in
        // "ON".
        QTest::newRow("like with an empty prefix") << "select HospNum from Patient_Data..tstmaster where LastName like ? order by HospNum"
                                                   << QVariantList{"%on"} << "H3";
        QTest::newRow("like of everything") << "select HospNum from Patient_Data..tstmaster where LastName like '%' order by HospNum"
                                            << QVariantList{} << "H1,H2,H3,H4,H5";
        // A bracketed set matches one character from it, here O or _. Only H2 starts with one of
        // them.
        QTest::newRow("like with a [set]") << "select HospNum from Patient_Data..tstmaster where LastName like ? order by HospNum"
                                           << QVariantList{"[O_]%"} << "H2";
        // [_] is a literal underscore, so only "D_ART" matches.
        QTest::newRow("like of a literal underscore") << "select HospNum from Patient_Data..tstmaster where LastName like ? order by HospNum"
                                                      << QVariantList{"D[_]%"} << "H5";
        // NOT LIKE 'D%' leaves only H2, whose last name starts with O.
        QTest::newRow("not like") << "select HospNum from Patient_Data..tstmaster where LastName not like ? order by HospNum"
                                  << QVariantList{"D%"} << "H2";
        // With ESCAPE '!', "!_" is a literal underscore, giving the same result as the [_] row.
        QTest::newRow("like with escape") << "select HospNum from Patient_Data..tstmaster where LastName like ? escape '!' order by HospNum"
                                          << QVariantList{"D!_%"} << "H5";
        // bit compared with 'true'
        QTest::newRow("bit = 'true'") << "Select Description from Build_File..tstholidays where isFixed = 'true' order by Description"
                                      << QVariantList{} << "CHRISTMAS,NEW YEAR";
        QTest::newRow("bit = 'false'") << "Select Description from Build_File..tstholidays where isFixed = 'FALSE'"
                                       << QVariantList{} << "VALOR";
        // Text comparison follows the collation, also when neither side is a column
        QTest::newRow("isnull(x,'') = '' finds a blank")
            << "select UserID from Reports..tstchargeslip where isnull(Particular,'') = ''" << QVariantList{} << "u3";
        // The comparison ignores case and the literal's trailing blank, through the COLLATE TSQL
        // the translator adds to the isnull expression.
        QTest::newRow("isnull(x,'') = text ignores case")
            << "select Description from Build_File..tstholidays where isnull(Description,'') = 'christmas '" << QVariantList{}
            << "CHRISTMAS";
        // Even with no column on either side, 'ABC  ' equals 'abc', because the collation is added
        // to the comparison.
        QTest::newRow("parameter = literal ignores case") << "select 'same' where ? = 'abc'" << QVariantList{"ABC  "} << "same";
        // A plain column compared with a parameter uses the column's TSQL collation: 'dee  ' finds
        // H4's "Dee".
        QTest::newRow("= ignores case and trailing blanks")
            << "select HospNum from Patient_Data..tstmaster where LastName = ?" << QVariantList{"dee  "} << "H4";
    }

    // Catches any std::exception so that a server or translation error names the failing row
    // instead of aborting the run.
    void runs()
    {
        QFETCH(QString, tsql);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        Fixture &f = shared();
        try {
            QCOMPARE(firstColumn(f.run(tsql, params)), expected);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
    }

    // Result column names come from the aliases as the station wrote them. A glued alias, an alias
    // after "as", a bracketed alias and a quoted alias all lose their brackets or quotes.
    void gluedAliasesNameTheColumns()
    {
        Fixture &f = shared();
        QStringList columns;
        const auto rows = f.run(QStringLiteral("Select isnull(MiddleName,'')MiddleName, isnull(LastName,'') as LastName, "
                                               "convert(varchar(10),'x',101)as [Admission Date], 'F' AS 'AFter5' "
                                               "from patient_data..tstmaster where HospNum = ?"),
                                {QStringLiteral("H1")}, &columns);
        QCOMPARE(columns, (QStringList{"MiddleName", "LastName", "Admission Date", "AFter5"}));
        QCOMPARE(rows.size(), 1);
        // H1's middle name comes through isnull unchanged, which shows the glued alias did not
        // swallow the expression.
        QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("SANTOS"));
    }

    // Uses a Fixture of its own so that its writes do not reach the shared fixture the read-only
    // rows depend on.
    void writesThroughTranslatedStatements()
    {
        Fixture f;
        // OP1's counter starts at 5, so one increment leaves 6.
        f.run(QStringLiteral("UPDATE PATIENT_DATA..tstoutpatient set Counter = Counter + 1 where IDNum = ?"), {QStringLiteral("OP1")});
        QCOMPARE(firstColumn(f.run(QStringLiteral("select Counter from Patient_Data..tstoutpatient where IDNum = 'OP1'"))),
                 QStringLiteral("6"));

        // The UPDATE alias … FROM rewrite runs for real here. A QDateTime parameter is accepted
        // for the date-time column.
        const server::ExecResult updated = f.server().execute(
            QStringLiteral(" Update a Set Temperature =?, a.BP =?, a.TransDate=? From Station..tstvitalsigns a "
                           "Where a.IdNum =? and a.TransNum =?"),
            {QStringLiteral("38.1"), QStringLiteral("140/90"), QDateTime(QDate(2024, 3, 15), QTime(16, 0)),
             QStringLiteral("OP1"), 2});
        // Only TransNum 2 meets both conditions. Under ORDER BY TransNum it is row index 1, and
        // rows 0 and 2 must keep their temperatures.
        QCOMPARE(updated.rowsAffected, 1);
        const auto rows = f.run(QStringLiteral("select Temperature, BP, TransDate from Station..tstvitalsigns order by TransNum"));
        QCOMPARE(rows.at(1).at(0).toString(), QStringLiteral("38.1"));
        QCOMPARE(rows.at(1).at(1).toString(), QStringLiteral("140/90"));
        // The stored date-time reads back in storage text form with milliseconds.
        QCOMPARE(text(rows.at(1).at(2)), QStringLiteral("2024-03-15 16:00:00.000"));
        QCOMPARE(rows.at(0).at(0).toString(), QStringLiteral("36.5"));   // other rows untouched
        QCOMPARE(rows.at(2).at(0).toString(), QStringLiteral("36.8"));

        // The table qualifier in SET is written with a different letter case from the table name,
        // and it still updates exactly one row.
        QCOMPARE(f.server().execute(QStringLiteral("update Patient_Data..tstOutPatient set tstOutPatient.Counter = 9 "
                                                    "where tstoutpatient.IDNum = ?"), {QStringLiteral("OP5")})
                     .rowsAffected,
                 1);

        // A date and a time joined by + and assigned to a date column are stored as a date-time.
        f.run(QStringLiteral(" Update Patient_Data..tstoutpatient Set DcrDate = ? + ' ' + ? Where IDnum = ?"),
              {QStringLiteral("03/15/2024"), QStringLiteral("14:05:00"), QStringLiteral("OP3")});
        // The date and the time joined by + are stored as one date-time rather than as the joined
        // text.
        QCOMPARE(firstColumn(f.run(QStringLiteral("select DcrDate from Patient_Data..tstoutpatient where IDNum = 'OP3'"))),
                 QStringLiteral("2024-03-15 14:05:00.000"));

        // 'U1' deletes both u1 rows because the collation ignores case, which leaves u2 and u3.
        QCOMPARE(f.server().execute(QStringLiteral("DELETE REPORTS..tstchargeslip WHERE UserID = ?"), {QStringLiteral("U1")})
                     .rowsAffected,
                 2);
        QCOMPARE(firstColumn(f.run(QStringLiteral("select UserID from Reports..tstchargeslip order by UserID"))),
                 QStringLiteral("u2,u3"));
    }

    // The plan must name the last-name index and show a range on LastName. That range comes from
    // the tsql_like_lo/hi bounds the translator adds.
    void likeUsesTheIndex()
    {
        Fixture &f = shared();
        const QString plan = f.plan(QStringLiteral("select HospNum from Patient_Data..tstmaster where LastName like ?"));
        QVERIFY2(plan.contains(QStringLiteral("ix_tstmaster_lastname")) && plan.contains(QStringLiteral("LastName>")),
                 qPrintable(plan));
    }

    // --- Runtime functions at their edges -------------------------------------------------------
    void likeBounds_data()
    {
        // lo is the literal prefix of the pattern up to its first wildcard, in upper case. hi is
        // the text just past every text that starts with that prefix in the TSQL collation. When
        // no such text exists, hi is a blob, and SQLite sorts blobs after all texts.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("lo");
        QTest::addColumn<QString>("hi");   // "<blob>" when above every text
        // The last character of the prefix is raised by one: DELA gives DELB.
        QTest::newRow("prefix") << "dela%" << "DELA" << "DELB";
        // _ and [ end the prefix just as % does, so D_L% is bounded by D and E.
        QTest::newRow("stops at _") << "D_L%" << "D" << "E";
        QTest::newRow("stops at [") << "AB[C]%" << "AB" << "AC";
        // The apostrophe is raised to the next character, (.
        QTest::newRow("apostrophe") << "O'%" << "O'" << "O(";
        // A trailing blank stays in lo, but hi is built from AB and becomes AC. The collation
        // ignores trailing blanks, so AB followed by a blank sorts as AB.
        QTest::newRow("trailing blank") << "AB %" << "AB " << "AC";
        QTest::newRow("empty prefix") << "%x" << "" << "<blob>";
        // Raising Z gives the next code unit, [, which is above every letter.
        QTest::newRow("Z goes past the letters") << "Z%" << "Z" << "[";
        // For the prefix A` the expected hi is B, not A followed by the code unit after the
        // backquote, which is a lower-case a.
        QTest::newRow("backquote skips lower case") << "A`%" << "A`" << "B";
        // The highest code unit cannot be raised, so hi is a blob, as it is for an empty prefix.
        QTest::newRow("last code unit") << QString(QChar(0xFFFF)) + "%" << QString(QChar(0xFFFF)) << "<blob>";
    }

    void likeBounds()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, lo);
        QFETCH(QString, hi);
        Fixture &f = shared();
        // Calls the two runtime functions directly with the pattern as ?1. A blob hi is shown as
        // "<blob>" so it can be compared as text.
        const auto rows = f.runSqlite(QStringLiteral("select tsql_like_lo(?1), case when typeof(tsql_like_hi(?1)) = 'blob' "
                                                     "then '<blob>' else tsql_like_hi(?1) end"),
                                      {pattern});
        QCOMPARE(rows.at(0).at(0).toString(), lo);
        QCOMPARE(rows.at(0).at(1).toString(), hi);
        // Every text with the prefix sorts inside [lo, hi) in the collation.
        if (hi != QLatin1String("<blob>")) {
            // Checks the range in the server's own compare function. A longer text with the prefix
            // sorts below hi, the lower-case prefix followed by ~ also sorts below hi, and the
            // lower-case prefix is not below lo, because case is ignored.
            QVERIFY(server::compareTsql(lo + QStringLiteral("zzz"), hi) < 0);
            QVERIFY(server::compareTsql(lo.toLower() + QStringLiteral("~"), hi) < 0);
            QVERIFY(server::compareTsql(lo.toLower(), lo) >= 0);
        }
    }

    void likeMatches_data()
    {
        // value is matched against pattern with the LIKE the server runs. An empty escape means no
        // ESCAPE clause.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("escape");
        QTest::addColumn<bool>("matches");
        // Matching ignores case.
        QTest::newRow("prefix, other case") << "DELA CRUZ" << "de%" << "" << true;
        QTest::newRow("suffix") << "DELA CRUZ" << "%cruz" << "" << true;
        QTest::newRow("_ in a suffix") << "DELA CRUZ" << "%CR_Z" << "" << true;
        QTest::newRow("missing letter") << "DELA CRUZ" << "%CRZ" << "" << false;
        QTest::newRow("% then more, matching") << "ABBC" << "A%B%C" << "" << true;
        QTest::newRow("% then more, out of order") << "ACB" << "A%B%C" << "" << false;
        // Trailing blanks of the value are ignored, but a trailing blank in the pattern must
        // match.
        QTest::newRow("trailing blanks of the value") << "ABC  " << "ABC" << "" << true;
        QTest::newRow("trailing blank of the pattern") << "ABC" << "ABC " << "" << false;
        // A range in brackets matches without regard to case, so b is within [A-C]. [^…] negates
        // the set.
        QTest::newRow("range") << "b" << "[A-C]" << "" << true;
        QTest::newRow("outside the range") << "D" << "[A-C]" << "" << false;
        QTest::newRow("negated range") << "D" << "[^A-C]" << "" << true;
        QTest::newRow("set of two") << "O'BRIEN" << "[DO]'%" << "" << true;
        QTest::newRow("N with tilde, other case") << QString::fromUtf8("peña") << QString::fromUtf8("PEÑ%") << "" << true;
        // With ! as the escape character, !% is a literal percent sign: 50% matches it and 500
        // does not.
        QTest::newRow("escaped %") << "50%" << "50!%" << "!" << true;
        QTest::newRow("escaped % is no wildcard") << "500" << "50!%" << "!" << false;
        QTest::newRow("bracketed _") << "a_b" << "a[_]b" << "" << true;
        QTest::newRow("bracketed _ is no wildcard") << "axb" << "a[_]b" << "" << false;
        // The value has 4000 a characters and no c, so the pattern cannot match. The many % signs
        // test matching over a long text.
        QTest::newRow("many % on a long text") << QString(4000, QLatin1Char('a')) << "%a%a%a%a%a%a%a%a%a%a%c" << "" << false;
    }

    // Goes through runSqlite, so the SQLite LIKE operator runs with no translation. Brackets,
    // ignored trailing blanks and case folding beyond ASCII go past SQLite's own LIKE, so these
    // rows exercise the server's replacement for it.
    void likeMatches()
    {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(QString, escape);
        QFETCH(bool, matches);
        const auto rows = escape.isEmpty()
            ? shared().runSqlite(QStringLiteral("select ?1 like ?2"), {value, pattern})
            : shared().runSqlite(QStringLiteral("select ?1 like ?2 escape ?3"), {value, pattern, escape});
        // LIKE returns an integer, 1 or 0, compared here with the expected bool.
        QCOMPARE(rows.at(0).at(0).toLongLong(), qlonglong(matches));
    }

    void runtimeErrors_data()
    {
        // message is a piece of text the server's error must contain, in T-SQL wording such as
        // "Conversion failed" or "overflow".
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QString>("message");
        QTest::newRow("int of a non-number") << "select cast('abc' as int)" << "Conversion failed";
        QTest::newRow("datetime of a non-date") << "select convert(datetime, 'not a date')" << "Conversion failed";
        QTest::newRow("dateadd of a non-date") << "select dateadd(dd, 1, '13/45/2024')" << "Conversion failed";
        QTest::newRow("negative right") << "select right('abc', -1)" << "Invalid length";
        // Adding 9000 years to 2024 goes past year 9999, the last year a datetime can hold.
        QTest::newRow("dateadd past year 9999") << "select dateadd(yy, 9000, '2024-01-01')" << "overflow";
        QTest::newRow("int out of range") << "select convert(int, 1e300)" << "overflow";
        // Every counter is at least 0, and 0 + 2147483647 is already the int maximum; OP1's 5
        // pushes the sum past it.
        QTest::newRow("int sum out of range") << "select a.Counter + 2147483647 from Patient_Data..tstoutpatient a"
                                                 << "overflow";
        // A style number the converter does not know is an error that names "style", not a silent
        // default.
        QTest::newRow("unknown style") << "select convert(varchar(20), AdmDate, 999) from Patient_Data..tstoutpatient" << "style";
        // Text + a number is not joined. The text is read as a number, and the last names fail to
        // convert.
        QTest::newRow("text + number") << "select LastName + Counter from Patient_Data..tstmaster, Patient_Data..tstoutpatient"
                                       << "Conversion failed";
    }

    // Every row must throw. Rows with no result set still reach QFAIL, because run returns
    // normally for them.
    void runtimeErrors()
    {
        QFETCH(QString, tsql);
        QFETCH(QString, message);
        Fixture &f = shared();
        try {
            f.run(tsql);
            QFAIL("no error");
        } catch (const std::runtime_error &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(message), e.what());
        }
    }

    // --- The statements the station sends run on the embedded server's own schema --------------
    void stationStatementsRun_data()
    {
        // These are statements the station sends, kept as written. They run on the embedded
        // server's own schema through the shared fixture, so each table and column they name has
        // to exist there. The data tags are also the keys of the parameter overrides in
        // stationStatementsRun.
        QTest::addColumn<QString>("tsql");
        QTest::newRow("001") << QStringLiteral("Select top 1 isnull(ClientName,'') as ClientName, isnull(IsHMORate,0) isHMORate, isnull(isAllowCreateNewIDnum,0)isAllowCreateNewIDnum, isnull(isAllowAssessmentDiscount, 0)isAllowAssessmentDiscount,isnull(AllowZeroOnHand,0)AllowZeroOnHand from Patient_Data..tbHospitalInfo");
        QTest::newRow("002") << QStringLiteral("Select isAllowRequestChargeOnCashPatient,isAllowPromptApprovalNumEntry,ISNULL(IsAllowSendClearance,0) isAllowSendClearance,ISNULL(isAllowValidationOnChargingEntries,0) isAllowValidationOnChargingEntries  from patient_data..tbopd_settings");
        QTest::newRow("003") << QStringLiteral("Select isnull(isAllowAfterFivePMRate, 0)isAllowAfterFivePMRate, dtWeekendStartMarkup,  dtWeekendEndMarkup, isAssesmentMarkUp, isPostChargeMarkUp, isnull(isAllowSocializeHMORate,0)isAllowSocializeHMORate from Patient_data..tbOPD_settings");
        QTest::newRow("004") << QStringLiteral("Select top 1 OPDWeekendStatTimeStart, OPDWeekendStatTimeEnd, OPDHolidayStatTimeStart, OPDHolidayStatTimeEnd from Patient_Data..tbHospitalInfo");
        QTest::newRow("005") << QStringLiteral("Select * from PATIENT_DATA..tbHospitalInfo");
        QTest::newRow("006") << QStringLiteral("Select GetDate() As CurDate from patient_Data..tbHospitalInfo");
        QTest::newRow("007") << QStringLiteral("Select *, GetDate() as CurDate From Patient_Data..tbHospitalInfo");
        QTest::newRow("008") << QStringLiteral("Select SeaFarer from Patient_Data..tbhospitalInfo");
        QTest::newRow("009") << QStringLiteral("UPDATE PATIENT_DATA..tbOPDChargeSlip set Counter = 0 where EmpId = ?");
        QTest::newRow("010") << QStringLiteral("select GETDATE() AS Tdate");
        QTest::newRow("011") << QStringLiteral("Select DoctorID from Build_File..tbCoDoctor Where DoctorID = ?");
        QTest::newRow("012") << QStringLiteral("Select * from Patient_Data..tbOPDUserSetting where EmployeeID = ? order by cast(menuid as int) asc");
        QTest::newRow("013") << QStringLiteral("Select P.EmployeeID,  Upper(Patient_Data.dbo.fn_GetEmployeeName(P.EmployeeID)) as [Employee Name],  Max (DepartmentID) From Password..tbPasswordMaster P  Left Outer Join Password..tbPasswordMain M on P.EmployeeID = M.EmployeeID Where Upper(M.LastName) like '' + '%' and (DepartmentID = '00' or DepartmentID = '18') GROUP BY p.EmployeeID");
        QTest::newRow("014") << QStringLiteral("SELECT distinct EmployeeID, Password from PASSWORD..tbPasswordMain where EmployeeID = ?");
        // Puts many rewrites into one statement: TOP with NOLOCK, + chains of rtrim and isnull,
        // convert styles 101 and 100 with substring, a server function, dates BETWEEN converted
        // texts, a LIKE with rtrim(?) + '%', and many placeholders.
        QTest::newRow("015") << QStringLiteral("SELECT top 500 tbOutPatient.HospNum AS [Hospital #],tbOutPatient.IDNum AS [Admission #],RTRIM(isnull(tbMaster.LastName,''))  + ', ' + RTRIM(isnull(tbMaster.FirstName,''))  + '  ' + RTRIM(isnull(tbMaster.MiddleName,'')) AS  [Patient Name],convert(varchar(10),tbOutPatient.AdmDate,101) + substring(convert(varchar(19),tbOutPatient.AdmDate,100),12,8) AS [Admission Date], tbmaster.accountnum as account,  tboutpatient.billingdate as billingdate, tbOutPatient.ExpirationDate as [ExpirationDate], tbOutPatient.OPDStatus, tbMaster.FileNum,Service.Service,Password.LastName+', '+Password.FirstName+' '+Password.MiddleName as [Registered By],  Patient_Data.dbo.fn_WithCompleteVitalSigns(tbOutPatient.IDnum) as CompleteVitalSigns  FROM PATIENT_DATA..tbOutPatient AS tbOutPatient With(NoLock)   LEFT OUTER JOIN PATIENT_DATA..tbMaster AS tbMaster ON  tbOutPatient.Hospnum = tbMaster.HospNum   LEFT OUTER JOIN BUILD_FILE..tbCoService AS Service ON  tbOutPatient.ServiceID1 = Service.ServiceID   LEFT OUTER JOIN PASSWORD..tbPasswordMaster as Password ON tbOutPatient.UserID =  Password.EmployeeID  WHERE tbOutPatient.opdstatus <> 'R' and isnull(tbOutPatient.ERNum,'')=''   and (tbOutPatient.AdmDate Between Convert(varchar(10),?,101) and Convert(varchar(10),?,101) + ' 23:59:59'  ) and DcrDate is not null  and (tbMaster.LastName like rtrim(?) + '%' )   and tboutpatient.HospNum = ?  and tbOutPatient.IDNum = ?     and (ZipCode = '' OR Isnull(tbMaster.ZipCode,'') = ? )  and (ServiceID1 = ? or ServiceID2 = ? or ServiceID3 = ? or ServiceID4 = ? or ServiceID5 = ?)  order by admdate desc ");
        QTest::newRow("016") << QStringLiteral("SELECT top 500 tbOutPatient.HospNum AS [Hospital #] FROM PATIENT_DATA..tbOutPatient AS tbOutPatient With(NoLock) LEFT OUTER JOIN PATIENT_DATA..tbMaster AS tbMaster ON  tbOutPatient.Hospnum = tbMaster.HospNum WHERE tbOutPatient.opdstatus <> 'R' and isnull(tbOutPatient.ERNum,'')=''   And (tbOutPatient.DcrDate is null)   and (tbMaster.cardnumber = ?)  order by admdate desc ");
        QTest::newRow("017") << QStringLiteral("Select AccountNum,isnull(PatientTypeCombo,'0') as PatientTypeCombo, Hospnum from Patient_data..tboutpatient where  idnum  = ?");
        QTest::newRow("018") << QStringLiteral(" Select LateCharges from Patient_Data..tbOutPatient  Where IDNum =?");
        QTest::newRow("019") << QStringLiteral(" Select a.HospNum,b.LastName,b.FirstName,b.MiddleName,a.Age,b.BirthDate,b.Sex  From Patient_Data..tbOutPatient a Left Join Patient_Data..tbMaster b on a.HospNum =  b.HospNum Left Join Patient_Data..tbMaster2 C on a.HospNum = c.HospNum Where a.Idnum = ? ");
        QTest::newRow("020") << QStringLiteral(" Select a.HospNum,a.IDNum,a.AdmDate as [Consultation Date],a.DcrDate as [Discharge Date],a.BillingDate,b.AdmDiagnosis as [Initial Diagnosis],b.Findings as [Final Diagnosis]   From PATIENT_DATA..tbOutPatient a Left Join PATIENT_DATA..tbOutPatientHistory b on a.IDNum =  b.IdNum Where a.HospNum = ?  order by a.admdate desc ");
        QTest::newRow("021") << QStringLiteral(" Select a.HospNum,a.IDNum,a.AdmDate as [Consultation Date],a.DcrDate as [Discharge Date],a.BillingDate,b.AdmDiagnosis as [Initial Diagnosis],b.FinalDiagnosis as [Final Diagnosis] From PATIENT_DATA..tbpatient a Left Join PATIENT_DATA..tbpatientHistory b on a.idnum = b.IDNum Left Join Station..tbNurseDischargeInstructions c on a.idnum = c.IDNum Left Join Station..tbNurseDischargeMedications d on a.IdNum = d.idnum Where (isnull(c.idnum,'')<>'' or isnull(d.idnum,'')<>'')  and a.HospNum = ? Order By a.AdmDate desc");
        QTest::newRow("022") << QStringLiteral("select * from PATIENT_DATA..tbMaster where CardNumber = ?");
        QTest::newRow("023") << QStringLiteral("Select IsNull(Points,0) Points, IsNull(OddPoints,0) OddPoints From Billing..tbCardHeader Where CardNumber = ?");
        QTest::newRow("024") << QStringLiteral("Select doctorID1,patient_data.dbo.fn_GetDrName(DoctorID1)as DrName,DrClinic  From Patient_Data..tbOutpatient a Left Outer Join BUild_File..tbcoDoctor b on a.DoctorID1 = b.DoctorID Where IDnum =?");
        QTest::newRow("025") << QStringLiteral("Select FixRate from Billing..tbBillExamListing where RevenueID = ? and ItemID = ?");
        QTest::newRow("026") << QStringLiteral(" select p.IDNum, isnull(d.DoctorID,''), isnull(d.LastName,'') + ', ' + isnull(d.FirstName,'') + ' ' + isnull(d.MiddleName,'') as Doctor from PATIENT_DATA..tboutpatient p left join BUILD_FILE..tbCoDoctor d on p.DoctorID1 = d.DoctorID Where IDNum = ?");
        QTest::newRow("027") << QStringLiteral("SELECT REVENUEID, ITEMNAME FROM BUILD_FILE..tbcoRevenueCode where isnull(OPDACTIVE,'') = 'Y'");
        QTest::newRow("028") << QStringLiteral("Select * from Build_File..tbcoRevenuecode where OPDActive = 'Y' and RevenueID   = ?");
        QTest::newRow("029") << QStringLiteral("Select isnull(locationid,'') AS LocationID from BUILD_FILE..tbCoRevenueCode where revenueid = ?");
        QTest::newRow("030") << QStringLiteral("select isnull(OnHand,0)Onhand from INVENTORY..tbinvent where ItemID = ? and LocationID = ?");
        QTest::newRow("031") << QStringLiteral("Select * from Build_File..tbCoREvenueCode Where Revenueid =? and Ispackage=1");
        QTest::newRow("032") << QStringLiteral("Select RevenueID,SummaryCode,ItemID,Quantity,Isnull(Amount,0) As Amount,LocationID,PackageID From Build_File..tbCoPackageItems Where PackageID =? and  NOT Isnull(LocationID,'') =''");
        QTest::newRow("033") << QStringLiteral("Select IsNull(IsPatientCard,0) IsPatientCard From Billing..tbBillExamListing Where RevenueID = ? And ItemID = ?");
        QTest::newRow("034") << QStringLiteral("Select * from BUILD_FILE..tbCoDoctorBill Where DoctorID =? and Status = 1");
        QTest::newRow("035") << QStringLiteral("Select Description,Amount from BUILD_FILE..tbCoDoctorBill Where DoctorID =? and Status = 1 Order By Description");
        QTest::newRow("036") << QStringLiteral("Select * from patient_data..tbopd_settings");
        QTest::newRow("037") << QStringLiteral("select getdate()as  Time, * from patient_data..tbOPD_settings");
        QTest::newRow("038") << QStringLiteral("Select isnull(Veldana,0) Veldana from Patient_Data..tbOutpatient where IDNum = ?");
        QTest::newRow("039") << QStringLiteral("Select getdate() as Time from patient_data..tbhospitalinfo");
        QTest::newRow("040") << QStringLiteral("Select isnull(LabSectionID,'') LabSectionID from Build_File..tbcoLabExam where LabExamID = ?");
        QTest::newRow("041") << QStringLiteral("Select RevenueID, ItemName from Build_File..tbcoRevenueCode where RevenueID = ? and (recordstatus = 'A')");
        QTest::newRow("042") << QStringLiteral("SELECT RevenueID, ltrim(ItemName) ItemDesc from Build_File..tbCoRevenueCode where DRCR = 'C' and LGRP = 'D'and RecordStatus = 'A' order by ItemName");
        QTest::newRow("043") << QStringLiteral("Select PointsValue From Billing..tbCardSettings");
        QTest::newRow("044") << QStringLiteral(" select isnull(HMOApprovalNum,''),* from Patient_Data..tbOutPatient Where IDNum = ?");
        QTest::newRow("045") << QStringLiteral("Select ISNULL(a.RevenueID,'') RevenueID,ISNULL(a.ExamID,'') ExamID from BUILD_FILE..tbCoAdmPackage_Items a where a.Revenueid = ? and a.ExamID = ? and a.Amount = ? and a.PackageID = ?");
        QTest::newRow("046") << QStringLiteral("Select ISNULL(a.RevenueID,'') RevenueID,ISNULL(a.ItemID,'') ItemID from BILLING..tbBillExamListing a where a.Revenueid = ? and a.ItemID = ? and RateH = ? UNION ALL  Select '' RevenueID,ISNULL(a.ItemID,'') ItemID from INVENTORY..tbInvMaster a where a.ItemID = ? and (a.listCost =? or a.AverageCost = ?)");
        QTest::newRow("047") << QStringLiteral("Select ChargeSlip from PATIENT_DATA..tbOPDChargeSlip");
        QTest::newRow("048") << QStringLiteral("Select LocationID, StockCardRevenueID from Build_File..tbCoRevenueCode where RevenueID = ?");
        QTest::newRow("049") << QStringLiteral("Select SequenceNumber From INVENTORY..tbInvStockcard  Where IDNum = ? and ItemId =? and RefNum =? and Isnull(PackageID,'') = '' ");
        QTest::newRow("050") << QStringLiteral("Update INVENTORY..tbInvStockcard Set PackageID =? Where SequenceNumber =?");
        QTest::newRow("051") << QStringLiteral("Update Inventory..tbInvStockCard set DiscountRate = ? where IDNum = ? and ItemID = ? and RefNum = ?");
        QTest::newRow("052") << QStringLiteral("update patient_data..tboutpatient set HMOApprovalNum = ?  where idnum = ?");
        QTest::newRow("053") << QStringLiteral("SELECT requestnum FROM CLINICAL_AREA..tbEndoSlip");
        QTest::newRow("054") << QStringLiteral("Select * from Billing..tbBillOPDailyOut where DRCR = 'C' and RefNum = ? and IDNum = ?");
        QTest::newRow("055") << QStringLiteral("Select IDNum from Billing..tbBillOPDailyOut where IDNum = ? and ItemID = ? and RevenueID = ? and RefNum = ? and Amount < 0 union all Select IDNum from Inventory..tbInvStockCard where IDNum = ? and ItemID = ? and RevenueID = ? and RefNum = ? and Amount < 0");
        QTest::newRow("056") << QStringLiteral("Select * From BILLING..tbAssessmentNum");
        QTest::newRow("057") << QStringLiteral("select otherRevenueid as Code, otherRevenue as Description from build_file..tbcootherrevenue where othersectionid = ? and Status = 'A'");
        QTest::newRow("058") << QStringLiteral("Select * from Build_file..tbcoLabExam where LabExamID = ?");
        QTest::newRow("059") << QStringLiteral("Select isSpecial from Build_file..tbcoLabExam where labExamID = ?");
        QTest::newRow("060") << QStringLiteral("Select getdate() as Date");
        QTest::newRow("061") << QStringLiteral("Select * from Build_File..tbcoHolidays where isFixed = 'true'");
        QTest::newRow("062") << QStringLiteral("Select top 1 * from patient_data..tbopd_settings");
        QTest::newRow("063") << QStringLiteral("select isnull(Rate,0)RAte from Build_File..tbcodiscountrates where DiscountType = ? and RevenueID = ?");
        QTest::newRow("064") << QStringLiteral("SELECT AssessmentNum FROM BILLING..tbAssessmentNum");
        QTest::newRow("065") << QStringLiteral("DELETE REPORTS..tbChargeSlip WHERE UserID = ?");
        QTest::newRow("066") << QStringLiteral("select Isnull(Onhand,0)Onhand from INVENTORY..tbinvent where LocationID = ? and ItemID = ?");
        QTest::newRow("067") << QStringLiteral("Select ISNULL(Shift,'') Shift From Station..tbNurseShifts With(NoLock) Where Status = '1' ");
        QTest::newRow("068") << QStringLiteral("SELECT tbCoDiet.Diet,tbpatient2.DietID FROM PATIENT_DATA..tbpatient2 AS tbpatient2 LEFT OUTER JOIN BUILD_FILE..tbCoDiet AS tbCoDiet ON tbpatient2.DietID = tbCoDiet.DietID where tbpatient2.Idnum = ?");
        QTest::newRow("069") << QStringLiteral("Select Isnull(PatientsMed,0) as PatientsMed from Patient_data..tbPatient2 where IDNum =?");
        QTest::newRow("070") << QStringLiteral("Select * from STATION..tbNurseDischargeNotice Where IDnum = ?");
        QTest::newRow("071") << QStringLiteral("Select Code, Description, Status, Common, sectioncode from STATION..LaboratoryExams");
        QTest::newRow("072") << QStringLiteral("Select RevenueID, ItemName from STATION..OtherExams");
        QTest::newRow("073") << QStringLiteral("SELECT OkeyOB from PATIENT_DATA..tbpatient2 where IdNum = ? ");
        QTest::newRow("074") << QStringLiteral("Select * from Station..tbNurseLogBook where idnum = ? and ItemID = ? and RecordStatus =?");
        QTest::newRow("075") << QStringLiteral("Select IDnum,ItemID,RecordStatus From Station..tbNurseCommunicationFile where idnum =? and isnull(RecordStatus,'') ='' and ItemID = ? and  RevenueID = ?");
        QTest::newRow("076") << QStringLiteral("DELETE STATION..tbNurse_StatRequest Where UserID = ?");
        QTest::newRow("077") << QStringLiteral("DELETE STATION..tbNurse_DepartmentCharging Where UserID = ?");
        QTest::newRow("078") << QStringLiteral("Select TransNum From PATIENT_DATA..tbAdmLastNumber");
        QTest::newRow("079") << QStringLiteral("update patient_data..tbOpdHMOLOA set ApprovalNo = ?  where idnum = ?");
        QTest::newRow("080") << QStringLiteral("Select * from STATION..tbNurseNotes where IDNum = ?");
        QTest::newRow("081") << QStringLiteral("Select * from STATION..tbNurseProfile where Hospnum = ? and IDNum = ?");
        QTest::newRow("082") << QStringLiteral(" Select '',RIGHT(CONVERT(CHAR(20), TransDate, 22), 11) as TimeStart,RIGHT(CONVERT(CHAR(20), TransDateEnd, 22), 11)as TimeEnd,BP,Temperature,PulseRate,RespRate,TransNum,IDnum   From Station..tbNurseVitalSigns a Where a.Idnum = ?  order by a.TransNum desc ");
        // Eight placeholders. The "083" override supplies date-times for TransDate and
        // TransDateEnd.
        QTest::newRow("083") << QStringLiteral(" Insert Into Station.dbo.tbNurseVitalSigns(Idnum,Temperature,BP,PulseRate,RespRate,TransDate,NInitial,TransDateEnd)  values(?,?,?,?,?,?,?,?) ");
        // Nine placeholders for UPDATE alias … FROM, overridden under "084" with date-times in
        // fifth and seventh place.
        QTest::newRow("084") << QStringLiteral(" Update a Set Temperature =?, a.BP =?, a.PulseRate=?, a.RespRate=?, a.TransDate=?, a.NInitial=?, a.TransDateEnd =? From Station..tbNurseVitalSigns a Where a.IdNum =? and a.TransNum =?");
        QTest::newRow("085") << QStringLiteral("     Select         ISNULL(TransDate,P.Admdate) [Date / Time],        ISNULL(VitalSigns.bp,'') [Blood Pressure],        ISNULL(VitalSigns.o2sat,'') [Oxygen Saturation],        ISNULL(PM.LastName+','+PM.FirstName,'') [Encoder],        VitalSigns.ProcItemID as ItemID,        ISNULL(VitalSigns.Protocol,'') [Protocol],        case            when procitemid = '1' then DATEADD(hh,8,VitalSigns.Transdate)            when procitemid = '5' then DATEADD(mi,15,VitalSigns.Transdate)            when procitemid = '6' then DATEADD(mi,30,VitalSigns.Transdate)        end  as ScheduleTime,        Transdate,ISNULL(ISNULL(TransDateEnd,TransDate),P.AdmDate) [TransDateEnd]    From STATION..tbNurseVitalSigns VitalSigns        Left Outer Join Password..tbPasswordMain PM On VitalSigns.NInitial = PM.EmployeeID        Left Outer Join Patient_Data..tbOutPatient P On VitalSigns.IDnum = P.IDnum    Where VitalSigns.idnum= ?and TransNum = ?    order by Transdate");
        QTest::newRow("086") << QStringLiteral("DELETE STATION..TBNURSEVITALSIGNS WHERE TransNum = ? and IDnum =?");
        QTest::newRow("087") << QStringLiteral("INSERT INTO STATION..TBSTATIONLOGS (Idnum,Transdate,Remarks,UserID,Hostname,StationID) VALUES (?,GetDate(), 'DELETE VITAL SIGNS: ' + ?,?,Host_Name(),'OPD');");
        QTest::newRow("088") << QStringLiteral(" Update Patient_Data..tbOutPatientHistory  Set AdmDiagnosis = ?,  DiagnosisID4 = ? Where Idnum = ?");
        // A date text and a 12-hour time joined by + go into a date column. The "089" override
        // supplies a matching pair.
        QTest::newRow("089") << QStringLiteral(" Update Patient_Data..tbOutPatient Set ServDateStart1 = ? + ' ' + ?, ServDateEnd1 = Null Where IDnum = ?");
        QTest::newRow("090") << QStringLiteral(" Select isnull(b.findings,'')Findings, isnull(b.Medications,'')Medications, isnull(b.ChiefComplaints,'')ChiefComplaints,b.AdmDiagnosis ,a.OPDStatus,isnull(a.OPClassification,'')as OPClassification,a.ReasonOfReferral,a.ReferredFrom  ,Case When isnull(dcrdate,'')<>'' Then 'D' Else '' End As DischargeStatus from Patient_data..tboutpatient a  Left Join Patient_data..tboutpatienthistory b on a.idnum = b.idnum  Where a.idnum = ?");
        QTest::newRow("091") << QStringLiteral(" select RecordStatus from station..tbNurseCommunicationFile where idnum = ? and isnull(recordstatus,'')='' ");
        QTest::newRow("092") << QStringLiteral(" select RecordStatus from BILLING..tbcashassessment where DepartmentID = 'OP' and Idnum = ? and isnull(recordstatus,'')='' ");
        QTest::newRow("093") << QStringLiteral("Update Patient_Data..tbOutPatientHistory set AdmDiagnosis = ? Where Idnum = ?");
        QTest::newRow("094") << QStringLiteral("Select isnull(stat,'') AS Stat, datepart(dw,GETDATE()) as DayofWeek, case When convert(varchar(10),getdate(),101) +' 17:00:00' >= GEtDATE() then 'F' When convert(varchar(10),getdate(),101) +' 17:00:00' < GEtDATE() then 'T' END AS 'AFter5' from BUILD_FILE..tbcoLabExam Where LabexamID =?");
        QTest::newRow("095") << QStringLiteral("select * from PATIENT_DATA..tbPatient2 where idnum = ?");
        QTest::newRow("096") << QStringLiteral("Select A.SpecimenID, B.Specimen from Build_File..tbcoLabSpecimenExam A Left Outer Join Build_File..tbcoLabSpecimen B on A.SpecimenID = B.SpecimenID where A.LabExamID = ? order by Specimen");
        QTest::newRow("097") << QStringLiteral("Select '',EntryID,Entry,Case when Status =  1 then '1' else '0' end Status From Patient_Data..tbOPDReqEntrySettings");
        QTest::newRow("098") << QStringLiteral(" Update Patient_Data..tbOPDReqEntrySettings  Set status = ? Where EntryID = ?");
        QTest::newRow("099") << QStringLiteral("Select * From Build_File..tbcoRevenueCode Where OPDActive ='Y'");
        // Rows 100 to 105 are procedure calls, which stationStatementsRun only translates.
        QTest::newRow("100") << QStringLiteral("Patient_Data..SP_AOPD_CheckCompanyAccount ?");
        // The first placeholder is glued to the procedure name and must still be read as an
        // argument.
        QTest::newRow("101") << QStringLiteral("patient_data..sp_AOPD_Search_RevokedOutPatients?,?,?");
        QTest::newRow("102") << QStringLiteral("Patient_Data..sp_AOPD_SaveUserRights ?,?,1");
        // Literal numbers mixed with placeholders, including a decimal, 150.5.
        QTest::newRow("103") << QStringLiteral("Billing..spCash_Insert_CardTransactionNew ?, ?,?,150.5,?,?,12,?,?,0");
        QTest::newRow("104") << QStringLiteral("HEMODIALYSIS..sp_Hemo_PatientInfoForSOA ?,?");
        QTest::newRow("105") << QStringLiteral("BILLING..sp_OPD_ComputeHospitalBill?");
        // A view named by its own name as the qualifier, which needs the alias the translator
        // adds.
        QTest::newRow("view with its name as qualifier")
            << QStringLiteral("Select LaboratoryExams.Code, LaboratoryExams.Description from STATION..LaboratoryExams");
    }

    // Translates first so that a procedure call can be skipped, and so that the SQL can be shown
    // if running fails.
    void stationStatementsRun()
    {
        QFETCH(QString, tsql);
        server::EmbeddedServer &srv = shared().server();
        const Translation t = translate(tsql, srv.catalog());
        if (t.kind == Translation::Kind::Procedure) {
            QVERIFY(!t.procedure.isEmpty());
            // QSKIP returns from the slot, so a procedure call never reaches execute.
            QSKIP("a procedure call: translated only here; tst_procedures runs the procedure");
        }
        // Values the server accepts for each column ("1" everywhere, date-times where a date-time goes).
        static const QHash<QString, QVariantList> values = {
            {QStringLiteral("083"), {QStringLiteral("1"), QStringLiteral("36.5"), QStringLiteral("120/80"),
                                     QStringLiteral("80"), QStringLiteral("20"), QDateTime(QDate(2024, 3, 15), QTime(14, 5)),
                                     QStringLiteral("1"), QDateTime(QDate(2024, 3, 15), QTime(14, 20))}},
            {QStringLiteral("084"), {QStringLiteral("36.5"), QStringLiteral("120/80"), QStringLiteral("80"),
                                     QStringLiteral("20"), QDateTime(QDate(2024, 3, 15), QTime(14, 5)), QStringLiteral("1"),
                                     QDateTime(QDate(2024, 3, 15), QTime(14, 20)), QStringLiteral("1"), QStringLiteral("1")}},
            {QStringLiteral("089"), {QStringLiteral("03/15/2024"), QStringLiteral("02:05:00 PM"), QStringLiteral("1")}}};
        // The parameter list is chosen by the current data tag. Without an override, each of the
        // parameterCount placeholders gets "1", which is enough for text and number columns but
        // not for date-time columns.
        const QVariantList params = values.value(QString::fromLatin1(QTest::currentDataTag()),
                                                 QVariantList(t.parameterCount, QStringLiteral("1")));
        try {
            // Only ServerError is caught. It carries the T-SQL error message, shown together with
            // the translated SQL.
            srv.execute(tsql, params);
        } catch (const server::ServerError &e) {
            QFAIL(qPrintable(e.message() + QStringLiteral("\n  ") + t.sql));
        }
    }

    // --- Through the embedded server: its clock and workstation name -----------------------------
    void serverClockAndHost()
    {
        // A fresh server, because changing the clock and host name would affect any other test
        // that uses the shared one.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        server::EmbeddedServer srv(dir.path());
        // Host_Name() returns the name set here.
        srv.setHostName(QStringLiteral("WS-OPD-01"));
        // Sunday 17 March 2024, one second after five.
        srv.clock().setFixed(QDateTime(QDate(2024, 3, 17), QTime(17, 0, 1)));
        // The clock is fixed at Sunday 17:00:01. The date text plus ' 17:00:00' is one second
        // earlier than GETDATE(), so the CASE gives 'T', and weekday 1 is Sunday.
        const server::ExecResult r = srv.execute(QStringLiteral(
            "Select datepart(dw,GETDATE()) as DayofWeek, case "
            "When convert(varchar(10),getdate(),101) +' 17:00:00' >= GEtDATE() then 'F' "
            "When convert(varchar(10),getdate(),101) +' 17:00:00' < GEtDATE() then 'T' "
            "END AS 'AFter5', Host_Name() as Host, convert(varchar(10),getdate(),101) as Today"));
        QCOMPARE(r.sets.size(), 1);
        const QVariantList row = r.sets.at(0).rows.at(0);
        QCOMPARE(row.at(0).toLongLong(), 1LL);
        QCOMPARE(row.at(1).toString(), QStringLiteral("T"));
        QCOMPARE(row.at(2).toString(), QStringLiteral("WS-OPD-01"));
        // Style 101 of the fixed clock gives the date as month/day/year.
        QCOMPARE(row.at(3).toString(), QStringLiteral("03/17/2024"));

        // Fixing the clock again takes effect for the next statement: Saturday 16:59:59 gives
        // weekday 7, and 'F' because 17:00:00 is later.
        srv.clock().setFixed(QDateTime(QDate(2024, 3, 16), QTime(16, 59, 59)));
        const QVariantList sat = srv.execute(QStringLiteral(
            "Select datepart(dw,GETDATE()), case When convert(varchar(10),getdate(),101) +' 17:00:00' >= GEtDATE() then 'F' "
            "else 'T' end")).sets.at(0).rows.at(0);
        QCOMPARE(sat.at(0).toLongLong(), 7LL);
        QCOMPARE(sat.at(1).toString(), QStringLiteral("F"));

        // GETDATE() returns the fixed time as a QDateTime equal to the value set, which shows the
        // clock was not read from the system.
        const QVariant now = srv.execute(QStringLiteral("select GETDATE() AS Tdate")).sets.at(0).rows.at(0).at(0);
        QCOMPARE(now.toDateTime(), QDateTime(QDate(2024, 3, 16), QTime(16, 59, 59)));
    }
};

// Runs the test class with no GUI application object.
QTEST_GUILESS_MAIN(TestTranslator)
#include "tst_translator.moc"
