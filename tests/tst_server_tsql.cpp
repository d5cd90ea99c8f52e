// What the embedded server answers to T-SQL, by SQL Server's rules: each statement against the
// real schema with a few rows, and SQL Server's result or its error number. Grouped by topic:
// date-times, + and concatenation, exact money and decimals, division and overflow, values
// written to columns, what T-SQL refuses, aliases, functions, batches.

#include "server/EmbeddedServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using server::EmbeddedServer;
using server::ExecResult;
using server::ServerError;

namespace {

// Renders one cell the way the expected strings write it.
QString cellText(const QVariant &v)
{
    // A null or invalid value is written "NULL", so a NULL column shows as "NULL" and not as an
    // empty text.
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDateTime)
        return server::toStorageText(v.toDateTime());
    return v.toString();
}

// The first column of every row of the last row set, joined by ','.
QString firstColumn(const ExecResult &r)
{
    // A statement that gives no row set, such as an UPDATE, answers with an empty text. That is
    // why such rows expect answers that begin with " / ".
    if (r.sets.isEmpty())
        return QString();
    QStringList out;
    // Only the last row set is read, so in a batch the final SELECT is the answer. Rows are joined
    // by ',', for example "OP2,OP3,OP4".
    for (const QVariantList &row : r.sets.last().rows)
        out << cellText(row.value(0));
    return out.join(QLatin1Char(','));
}

} // namespace

class TestServerTsql : public QObject {
    Q_OBJECT

private:
    // The folder that holds the seeded store; each case copies this store.
    QTemporaryDir templateDir_;
    // The case's own copy and its server, replaced in init and released in cleanup.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<EmbeddedServer> srv_;

    // Runs `tsql`; then `check` when given. The answer: the first column of the rows, or
    // "error N" when SQL Server's error N stopped it; with a check: "<answer> / <check's answer>".
    QString run(const QString &tsql, const QString &check, const QVariantList &params = {})
    {
        QString answer;
        try {
            // Parameters are bound only for the statement under test, never for the check.
            answer = firstColumn(srv_->execute(tsql, params));
        } catch (const ServerError &e) {
            // Only the error number is kept, so the expected strings do not depend on the wording
            // of a message.
            answer = QStringLiteral("error %1").arg(e.number());
        }
        if (check.isEmpty())
            return answer;
        QString checked;
        try {
            // The check runs even when the statement failed, so it shows what the error left in
            // the tables. For example, "error 242 / NULL" means the update was refused and the
            // column stayed NULL.
            checked = firstColumn(srv_->execute(check));
        } catch (const ServerError &e) {
            checked = QStringLiteral("error %1").arg(e.number());
        }
        return answer + QStringLiteral(" / ") + checked;
    }

    // The three columns that the table-driven cases share.
    void table()
    {
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("expected");
    }

    // The body that most tests use: one statement, its optional check, and the combined answer.
    void verify()
    {
        QFETCH(QString, tsql);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        QCOMPARE(run(tsql, check), expected);
    }

private slots:
    // One store with the rows every case starts from; each case gets its own copy.
    void initTestCase()
    {
        QVERIFY(templateDir_.isValid());
        // The server is destroyed when initTestCase ends, which closes the store before init
        // copies the file.
        EmbeddedServer srv(templateDir_.path());
        // The seed: two patients, four admissions, three entry settings with Status 1, 1 and 0,
        // three charge lines, and two holidays. Many expected counts and sums follow from it, for
        // example sum(Status) = 2.
        for (const char *sql : {
                 "INSERT INTO tbMaster (HospNum, LastName, FirstName) VALUES ('00000001','DELA CRUZ','JUAN'),"
                 " ('00000002','SANTOS','ANA')",
                 "INSERT INTO tbOutPatient (IDNum, HospNum, AdmDate, OPDStatus) VALUES"
                 " ('OP1','00000001','2024-03-14 23:00:00.000',''), ('OP2','00000001','2024-03-15 00:00:00.000',''),"
                 " ('OP3','00000002','2024-03-15 14:05:00.000',''), ('OP4','00000002','2024-03-16 08:00:00.000','')",
                 "INSERT INTO tbOPDReqEntrySettings (EntryID, Entry, Status) VALUES ('01','Chief complaint',1),"
                 " ('02','Vital signs',1), ('03','Diagnosis',0)",
                 "INSERT INTO tbBillOPDailyOut (IDNum, Quantity, Amount, DRCR) VALUES ('OP1', 1, 0.1, 'D'),"
                 " ('OP1', 2, 0.2, 'D'), ('OP2', 1, 500, 'D')",
                 "INSERT INTO tbcoHolidays (HolidayName, HolidayDate, isFixed) VALUES"
                 " ('CHRISTMAS','2024-12-25 00:00:00.000',1), ('VALOR','2024-04-09 00:00:00.000',0)"})
            srv.exec(QString::fromUtf8(sql));
    }

    void init()
    {
        // The previous server is released first, and a fresh folder is made for this case.
        srv_.reset();
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Only the store file is copied, so each case starts from the seeded rows, and changes
        // made by one case cannot reach another.
        QVERIFY(QFile::copy(EmbeddedServer::storePath(templateDir_.path()), EmbeddedServer::storePath(dir_->path())));
        srv_ = std::make_unique<EmbeddedServer>(dir_->path());
        // The clock is fixed at 14:05:00.001. GETDATE() reads it rounded to a 1/300 s tick, which
        // is .000.
        srv_->clock().setFixed(QDateTime(QDate(2024, 3, 15), QTime(14, 5, 0, 1)));
    }

    void cleanup()
    {
        // The server goes first, so the store is closed before its folder is deleted.
        srv_.reset();
        dir_.reset();
    }

    // --- Date-times ---------------------------------------------------------------------------
    void dates_data()
    {
        table();
        // A date text is converted before comparing with the datetime column, so the admission at
        // 23:00 the evening before is left out.
        QTest::newRow("date text compared with a datetime column")
            << "select IDNum from Patient_Data..tbOutPatient where AdmDate >= '03/15/2024' order by IDNum" << ""
            << "OP2,OP3,OP4";
        // The upper bound at 23:59:59 keeps the next morning's OP4 out.
        QTest::newRow("between two date texts")
            << "select IDNum from Patient_Data..tbOutPatient where AdmDate between '03/15/2024' and '03/15/2024 23:59:59'"
               " order by IDNum" << "" << "OP2,OP3";
        // The station's form, with two blanks and a 12-hour clock, is stored as a 24-hour
        // date-time. The update itself answers with nothing.
        QTest::newRow("written as the station sends it, stored as a date-time")
            << "update Patient_Data..tbOutPatient set DcrDate = '03/15/2024  02:05:00 PM' where IDNum = 'OP1'"
            << "select DcrDate from Patient_Data..tbOutPatient where IDNum = 'OP1'"
            << " / 2024-03-15 14:05:00.000";
        // OP5 has the same time as OP3. Sorting by AdmDate, then by IDNum, puts OP3 first, and OP4
        // the next morning last.
        QTest::newRow("inserted as the station sends it, sorted as a date-time")
            << "insert into Patient_Data..tbOutPatient (IDNum, HospNum, AdmDate) values ('OP5', '00000002', "
               "'03/15/2024  02:05:00 PM')"
            << "select IDNum from Patient_Data..tbOutPatient where AdmDate > '03/15/2024 2:00 PM' order by AdmDate, IDNum"
            << " / OP3,OP5,OP4";
        // The impossible day fails with 242, and the column stays NULL.
        QTest::newRow("an impossible date is refused, nothing written")
            << "update Patient_Data..tbOutPatient set DcrDate = '02/30/2024' where IDNum = 'OP1'"
            << "select DcrDate from Patient_Data..tbOutPatient where IDNum = 'OP1'" << "error 242 / NULL";
        QTest::newRow("not a date")
            << "select IDNum from Patient_Data..tbOutPatient where AdmDate > 'yesterday'" << "" << "error 241";
        QTest::newRow("before 1753") << "select cast('01/01/1700' as datetime)" << "" << "error 242";
        // Only the first column is reported: .001 rounds down to the .000 tick.
        QTest::newRow("rounded to 1/300 s")
            << "select cast('2024-03-15 10:00:00.001' as datetime), cast('2024-03-15 10:00:00.005' as datetime)" << ""
            << "2024-03-15 10:00:00.000";
        // Ticks are 1/300 s, about 3.33 ms apart. .005 is nearest to the .00667 tick, which is
        // shown as .007.
        QTest::newRow(".005 rounds to .007") << "select cast('2024-03-15 10:00:00.005' as datetime)" << ""
                                             << "2024-03-15 10:00:00.007";
        QTest::newRow("CURRENT_TIMESTAMP reads the server clock") << "select CURRENT_TIMESTAMP" << ""
                                                                   << "2024-03-15 14:05:00.000";
        QTest::newRow("GETDATE() reads the server clock") << "select getdate()" << "" << "2024-03-15 14:05:00.000";
        QTest::newRow("date-time + days") << "select AdmDate + 1 from Patient_Data..tbOutPatient where IDNum = 'OP3'"
                                          << "" << "2024-03-16 14:05:00.000";
        // 1.5 days is 36 hours: 14:05 minus 36 h is 02:05, one calendar day earlier.
        QTest::newRow("date-time - days") << "select getdate() - 1.5" << "" << "2024-03-14 02:05:00.000";
        QTest::newRow("date text parameter compared with a datetime column")
            << "select count(*) from Patient_Data..tbOutPatient where AdmDate < ?" << "" << "3";
    }
    void dates()
    {
        QFETCH(QString, tsql);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        // The only row with a placeholder gets a date text as its parameter. Only OP4, at 08:00 on
        // that day, is not before it, so the count is 3.
        const QVariantList params = tsql.contains(QLatin1Char('?')) ? QVariantList{QStringLiteral("03/16/2024")} : QVariantList{};
        QCOMPARE(run(tsql, check, params), expected);
    }

    // --- + : addition between numbers, concatenation between texts --------------------------
    void plusAndConcatenation_data()
    {
        table();
        // + adds when either side is a number: the text converts, and '2' plus 1 gives 3.
        QTest::newRow("number + text is addition") << "select 1 + '2'" << "" << "3";
        QTest::newRow("text + number is addition") << "select '2' + 1" << "" << "3";
        QTest::newRow("text + text joins") << "select '1' + '2'" << "" << "12";
        // Money plus text gives money, so 500 + 5 is shown with four decimals.
        QTest::newRow("money column + text adds")
            << "select Amount + '5' from Billing..tbBillOPDailyOut where IDNum = 'OP2'" << "" << "505.0000";
        QTest::newRow("number + a text that is not a number") << "select 1 + 'x'" << "" << "error 245";
        // Status 1 plus '02' converted gives 3.
        QTest::newRow("int column + varchar column converts the text")
            << "select Status + EntryID from Patient_Data..tbOPDReqEntrySettings where EntryID = '02'" << "" << "3";
        QTest::newRow("texts joined and written to a text column stay text")
            << "update Patient_Data..tbOutPatient set HMOApprovalNum = '2024' + '0315' where IDNum = 'OP1'"
            << "select HMOApprovalNum from Patient_Data..tbOutPatient where IDNum = 'OP1'" << " / 20240315";
        // The column's text '02' converts to the number 2, so the comparison finds it.
        QTest::newRow("a text column compared with a number converts to the number")
            << "select Entry from Patient_Data..tbOPDReqEntrySettings where EntryID = 2" << "" << "Vital signs";
        QTest::newRow("columns joined") << "select LastName + ', ' + FirstName from Patient_Data..tbMaster where HospNum = '00000001'"
                                        << "" << "DELA CRUZ, JUAN";
    }
    void plusAndConcatenation() { verify(); }

    // The text is read back from a varchar column. It must come back as a QString, not a
    // QDateTime, even though it has the form of a stored date-time.
    void textColumnsReturnText()
    {
        // A text that looks like a stored date-time is still a text when read from a text column.
        srv_->execute(QStringLiteral("update Patient_Data..tbOutPatient set HMOApprovalNum = '2024-03-15 00:00:00.000' "
                                     "where IDNum = 'OP1'"));
        const QVariant v = srv_->execute(QStringLiteral("select HMOApprovalNum from Patient_Data..tbOutPatient where "
                                                        "IDNum = 'OP1'")).sets.first().rows.first().first();
        QCOMPARE(v.typeId(), QMetaType::QString);
        QCOMPARE(v.toString(), QStringLiteral("2024-03-15 00:00:00.000"));
    }

    // --- Money and decimals are exact ---------------------------------------------------------
    void exactDecimals_data()
    {
        table();
        // Exact money: 0.1 + 0.2 is 0.3000, not a binary near-miss.
        QTest::newRow("money + money") << "select cast(0.1 as money) + cast(0.2 as money)" << "" << "0.3000";
        QTest::newRow("cast to decimal rounds half away from zero") << "select cast(1.005 as decimal(10,2))" << ""
                                                                   << "1.01";
        QTest::newRow("negative half") << "select cast(-1.005 as decimal(10,2))" << "" << "-1.01";
        QTest::newRow("sum of money") << "select sum(Amount) from Billing..tbBillOPDailyOut where IDNum = 'OP1'" << ""
                                      << "0.3000";
        QTest::newRow("decimal times money is money")
            << "select sum(Quantity * Amount) from Billing..tbBillOPDailyOut where IDNum = 'OP1'" << "" << "0.5000";
        // The input's scale of 3 is kept. A binary double of 2.675 sits just below it and would
        // tend to round to 2.67.
        QTest::newRow("round is exact") << "select round(2.675, 2)" << "" << "2.680";
        QTest::newRow("round to hundreds") << "select round(1234.5678, -2)" << "" << "1200.0000";
        // A non-zero third argument cuts: 2.679 gives 2.670.
        QTest::newRow("round with a third argument cuts") << "select round(2.679, 2, 1)" << "" << "2.670";
        // The integers 1, 1 and 0 average to 2/3, which an integer average cuts to 0.
        QTest::newRow("average of whole numbers is whole")
            << "select avg(Status) from Patient_Data..tbOPDReqEntrySettings" << "" << "0";
        // The division of these operands is shown with six decimals.
        QTest::newRow("decimal division") << "select 7 / 2.0" << "" << "3.500000";
        // The column keeps two decimals: 1.005 is rounded half away from zero to 1.01.
        QTest::newRow("written to a decimal column, rounded to its scale")
            << "update Billing..tbBillOPDailyOut set Quantity = '1.005' where IDNum = 'OP2'"
            << "select Quantity from Billing..tbBillOPDailyOut where IDNum = 'OP2'" << " / 1.01";
        // Eleven digits before the point do not fit the column, and the value stays at the seeded
        // 1.00.
        QTest::newRow("too many digits for the column")
            << "update Billing..tbBillOPDailyOut set Quantity = 12345678901.5 where IDNum = 'OP2'"
            << "select Quantity from Billing..tbBillOPDailyOut where IDNum = 'OP2'" << "error 8115 / 1.00";
    }
    void exactDecimals() { verify(); }

    // --- Division by zero and overflow are errors ----------------------------------------------
    void divisionAndOverflow_data()
    {
        table();
        QTest::newRow("1/0") << "select 1/0" << "" << "error 8134";
        QTest::newRow("modulo 0") << "select 5 % 0" << "" << "error 8134";
        QTest::newRow("money / 0") << "select cast(1 as money) / 0" << "" << "error 8134";
        QTest::newRow("division of a column by zero")
            << "select Status / 0 from Patient_Data..tbOPDReqEntrySettings" << "" << "error 8134";
        // Integer division cuts: 7 / 2 gives 3.
        QTest::newRow("whole numbers divide whole") << "select 7 / 2" << "" << "3";
        // One past the largest 32-bit int.
        QTest::newRow("int overflow") << "select 2147483647 + 1" << "" << "error 8115";
        // 65536 × 65536 = 4294967296, beyond a 32-bit int.
        QTest::newRow("int multiplication overflow") << "select 65536 * 65536" << "" << "error 8115";
        QTest::newRow("cast of a text that is not a number") << "select cast('abc' as int)" << "" << "error 245";
        QTest::newRow("cast too large for int") << "select cast(3000000000 as int)" << "" << "error 8115";
    }
    void divisionAndOverflow() { verify(); }

    // --- Values written to columns are converted to the column's type --------------------------
    void conversionsIntoColumns_data()
    {
        table();
        // '2O' has a letter O where a zero would make it a number. The column keeps 1.00.
        QTest::newRow("not a number for a decimal column")
            << "update Billing..tbBillOPDailyOut set Quantity = '2O' where IDNum = 'OP2'"
            << "select Quantity from Billing..tbBillOPDailyOut where IDNum = 'OP2'" << "error 8114 / 1.00";
        // 'yes' cannot convert to int, so the row is not inserted and the count stays 3.
        QTest::newRow("not a number for an int column")
            << "insert into Patient_Data..tbOPDReqEntrySettings (EntryID, Entry, Status) values ('04', 'X', 'yes')"
            << "select count(*) from Patient_Data..tbOPDReqEntrySettings" << "error 245 / 3";
        QTest::newRow("INSERT … SELECT converts too")
            << "insert into Patient_Data..tbOPDReqEntrySettings (EntryID, Entry, Status) select '04', 'X', 'yes'"
            << "select count(*) from Patient_Data..tbOPDReqEntrySettings" << "error 245 / 3";
        // Without a column list, values go to the columns in table order. '7' converts to int, so
        // Status + 1 gives 8.
        QTest::newRow("values in the columns' order without a column list")
            << "insert into Patient_Data..tbOPDReqEntrySettings values ('04', 'X', '7')"
            << "select Status + 1 from Patient_Data..tbOPDReqEntrySettings where EntryID = '04'" << " / 8";
        // Two characters do not fit varchar(1). The seeded empty text stays, so the check shows
        // nothing after " / ".
        QTest::newRow("too long for varchar(1)")
            << "update Patient_Data..tbOutPatient set OPDStatus = 'RX' where IDNum = 'OP1'"
            << "select OPDStatus from Patient_Data..tbOutPatient where IDNum = 'OP1'" << "error 2628 / ";
        // Only blanks are cut, so 'R' is stored.
        QTest::newRow("trailing blanks are cut, not an error")
            << "update Patient_Data..tbOutPatient set OPDStatus = 'R  ' where IDNum = 'OP1'"
            << "select OPDStatus from Patient_Data..tbOutPatient where IDNum = 'OP1'" << " / R";
        QTest::newRow("a number written as text to an int column")
            << "update Patient_Data..tbOPDReqEntrySettings set Status = '7' where EntryID = '03'"
            << "select Status + 1 from Patient_Data..tbOPDReqEntrySettings where EntryID = '03'" << " / 8";
        // 'true' converts to 1, so both holidays now count as fixed.
        QTest::newRow("'true' to a bit column")
            << "update Build_File..tbcoHolidays set isFixed = 'true' where HolidayName = 'VALOR'"
            << "select count(*) from Build_File..tbcoHolidays where isFixed = 1" << " / 2";
    }
    void conversionsIntoColumns() { verify(); }

    void conversionsOfBoundValues_data()
    {
        QTest::addColumn<QString>("tsql");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("too long a text") << "update Patient_Data..tbOutPatient set OPDStatus = ? where IDNum = 'OP1'"
                                         << QVariant(QStringLiteral("RX")) << "error 2628";
        QTest::newRow("not a date") << "update Patient_Data..tbOutPatient set DcrDate = ? where IDNum = 'OP1'"
                                    << QVariant(QStringLiteral("02/30/2024")) << "error 242";
        // The rows with an empty expectation must run without an error: an update answers with an
        // empty text.
        QTest::newRow("a typed date-time")
            << "update Patient_Data..tbOutPatient set DcrDate = ? where IDNum = 'OP1'"
            << QVariant(QDateTime(QDate(2024, 3, 15), QTime(9, 30))) << "";
        QTest::newRow("not a number") << "update Billing..tbBillOPDailyOut set Amount = ? where IDNum = 'OP2'"
                                      << QVariant(QStringLiteral("12,5x")) << "error 235";
        QTest::newRow("a number as text") << "update Billing..tbBillOPDailyOut set Amount = ? where IDNum = 'OP2'"
                                          << QVariant(QStringLiteral("150.25")) << "";
    }
    void conversionsOfBoundValues()
    {
        QFETCH(QString, tsql);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        // No check, just the statement with its one bound value.
        QCOMPARE(run(tsql, QString(), {value}), expected);
    }

    // --- What T-SQL refuses -----------------------------------------------------------------------
    void strictness_data()
    {
        table();
        // The chained = is a syntax error. Nothing is written, so no admission gets a value.
        QTest::newRow("a lost WHERE: col = col = value")
            << "update Patient_Data..tbOutPatient set HMOApprovalNum = idnum = '00000007B'"
            << "select count(*) from Patient_Data..tbOutPatient where HMOApprovalNum is not null" << "error 102 / 0";
        // A number is not a condition. No row changes, so sum(Status) stays 2.
        QTest::newRow("a number where a condition is expected")
            << "update Patient_Data..tbOPDReqEntrySettings set Status = 0 Where EntryID * '01'"
            << "select sum(Status) from Patient_Data..tbOPDReqEntrySettings" << "error 4145 / 2";
        QTest::newRow("a comparison as a value") << "select 1 = 1" << "" << "error 102";
        QTest::newRow("a bit column as a condition") << "select HolidayName from Build_File..tbcoHolidays where isFixed"
                                                     << "" << "error 4145";
        QTest::newRow("IS NOT with a value")
            << "select IDNum from Patient_Data..tbOutPatient where OPDStatus is not 'b'" << "" << "error 102";
        QTest::newRow("a double-quoted text is a name") << "select \"abc\"" << "" << "error 207";
        // rowid and sqlite_master belong to SQLite and are unknown to T-SQL, so they fail as an
        // unknown column and an unknown table.
        QTest::newRow("rowid") << "select rowid from Patient_Data..tbOutPatient" << "" << "error 207";
        QTest::newRow("sqlite_master") << "select name from sqlite_master" << "" << "error 208";
        // SQLite syntax that T-SQL does not have is a syntax error.
        QTest::newRow("NATURAL JOIN")
            << "select IDNum from Patient_Data..tbOutPatient natural join Patient_Data..tbMaster" << "" << "error 102";
        QTest::newRow("NULLS LAST") << "select IDNum from Patient_Data..tbOutPatient order by DcrDate nulls last" << ""
                                    << "error 102";
        QTest::newRow("ON CONFLICT")
            << "insert into Patient_Data..tbOPDReqEntrySettings (EntryID, Entry) values ('01', 'X') on conflict do nothing"
            << "" << "error 102";
        QTest::newRow("LIMIT") << "select IDNum from Patient_Data..tbOutPatient limit 1" << "" << "error 102";
        QTest::newRow("unknown column") << "select Nothing from Patient_Data..tbOutPatient" << "" << "error 207";
        QTest::newRow("unknown table") << "select * from Patient_Data..tbNothing" << "" << "error 208";
        QTest::newRow("unknown qualifier") << "select x.IDNum from Patient_Data..tbOutPatient a" << "" << "error 4104";
        QTest::newRow("unknown function") << "select foo(1)" << "" << "error 195";
        QTest::newRow("wrong number of arguments") << "select len('a', 'b')" << "" << "error 174";
        QTest::newRow("fewer values than columns")
            << "insert into Patient_Data..tbOPDReqEntrySettings (EntryID, Entry) values ('05')" << "" << "error 109";
        // Forty nested parentheses, or 500 chained minus signs, go deeper than the server accepts,
        // and both give error 191.
        QTest::newRow("nested too deeply") << "select " + QString(40, QLatin1Char('(')) + "1" + QString(40, QLatin1Char(')'))
                                           << "" << "error 191";
        QTest::newRow("a long chain of signs") << "select " + QStringLiteral("- ").repeated(500) + "1" << "" << "error 191";
    }
    void strictness() { verify(); }

    // --- Aliases -----------------------------------------------------------------------------------
    void aliases_data()
    {
        table();
        // T-SQL's name = expression form of a column alias.
        QTest::newRow("alias = expression") << "select Total = 1 + 2" << "" << "3";
        QTest::newRow("bracketed alias = column")
            << "select [Admission #] = IDNum from Patient_Data..tbOutPatient where IDNum = 'OP3'" << "" << "OP3";
        QTest::newRow("quoted alias = value") << "select 'Name' = 'x'" << "" << "x";
        // The alias can be used in ORDER BY.
        QTest::newRow("alias in ORDER BY")
            << "select n = IDNum from Patient_Data..tbOutPatient order by n desc" << "" << "OP4,OP3,OP2,OP1";
    }
    void aliases() { verify(); }

    void aliasNames()
    {
        const ExecResult r = srv_->execute(QStringLiteral("select [Admission #] = IDNum, Total = 1 + 2, 'Name' = 'x' "
                                                          "from Patient_Data..tbOutPatient where IDNum = 'OP1'"));
        // The brackets and quotes are not part of the names.
        QCOMPARE(r.sets.first().columns,
                 (QStringList{QStringLiteral("Admission #"), QStringLiteral("Total"), QStringLiteral("Name")}));
    }

    void expressionsKeepTheirTextAsName()
    {
        // Not the names of the runtime functions the type rules write in.
        const ExecResult r = srv_->execute(QStringLiteral("select 1 + '2', cast(0.1 as money) + cast(0.2 as money)"));
        // Each column is named by its expression as written.
        QCOMPARE(r.sets.first().columns,
                 (QStringList{QStringLiteral("1 + '2'"), QStringLiteral("cast(0.1 as money) + cast(0.2 as money)")}));
    }

    // --- Functions ------------------------------------------------------------------------------
    void functions_data()
    {
        table();
        QTest::newRow("datediff days") << "select datediff(dd, '2024-03-01', '2024-03-15')" << "" << "14";
        // datediff counts month boundaries crossed: the last day of one month against the first of
        // the next gives 1, although only one day lies between.
        QTest::newRow("datediff months counts boundaries") << "select datediff(mm, '2024-01-31', '2024-02-01')" << ""
                                                           << "1";
        QTest::newRow("datediff years") << "select datediff(year, AdmDate, '2030-01-01') from Patient_Data..tbOutPatient "
                                           "where IDNum = 'OP1'" << "" << "6";
        QTest::newRow("datename month") << "select datename(mm, '2024-03-15')" << "" << "March";
        QTest::newRow("datename weekday") << "select datename(dw, '2024-03-15')" << "" << "Friday";
        // month() gives 3, not "03", so the joined text has no leading zero.
        QTest::newRow("year, month, day") << "select str = cast(year('2024-03-15') as varchar) + '-' + "
                                             "cast(month('2024-03-15') as varchar) + '-' + cast(day('2024-03-15') as varchar)"
                                          << "" << "2024-3-15";
        QTest::newRow("ceiling") << "select ceiling(1.2)" << "" << "2";
        QTest::newRow("floor") << "select floor(-1.2)" << "" << "-2";
        QTest::newRow("stuff") << "select stuff('abcdef', 2, 3, 'XY')" << "" << "aXYef";
        QTest::newRow("replicate") << "select replicate('ab', 3)" << "" << "ababab";
        QTest::newRow("space") << "select 'x' + space(3) + 'y'" << "" << "x   y";
        QTest::newRow("char") << "select char(65)" << "" << "A";
        QTest::newRow("ascii") << "select ascii('A')" << "" << "65";
        // Trailing blanks count: 'abc  ' is 5 bytes.
        QTest::newRow("datalength counts trailing blanks") << "select datalength('abc  ')" << "" << "5";
        QTest::newRow("iif") << "select iif(1 < 2, 'yes', 'no')" << "" << "yes";
        QTest::newRow("N'…'") << "select N'ñandú'" << "" << "ñandú";
        // 50 percent of the four admissions is 2 rows.
        QTest::newRow("top percent") << "select top 50 percent IDNum from Patient_Data..tbOutPatient order by IDNum" << ""
                                     << "OP1,OP2";
        // 10 percent of 4 is 0.4, which rounds up to one row.
        QTest::newRow("top percent rounds up") << "select top 10 percent IDNum from Patient_Data..tbOutPatient order by IDNum"
                                               << "" << "OP1";
        // The alias a names the updated table. Only OP3 gets the name of its patient; the other
        // rows stay NULL.
        QTest::newRow("update … from … join")
            << "update a set HMOApprovalNum = m.LastName from Patient_Data..tbOutPatient a join Patient_Data..tbMaster m "
               "on a.HospNum = m.HospNum where a.IDNum = 'OP3'"
            << "select HMOApprovalNum from Patient_Data..tbOutPatient order by IDNum" << " / NULL,NULL,SANTOS,NULL";
        // SANTOS's admissions, OP3 and OP4, are deleted, and OP1 and OP2 stay.
        QTest::newRow("delete … from … join")
            << "delete a from Patient_Data..tbOutPatient a inner join Patient_Data..tbMaster m on a.HospNum = m.HospNum "
               "where m.LastName = 'SANTOS'"
            << "select IDNum from Patient_Data..tbOutPatient order by IDNum" << " / OP1,OP2";
    }
    void functions() { verify(); }

    // --- Batches, @@ROWCOUNT, SCOPE_IDENTITY(), transactions -------------------------------------
    void batches_data()
    {
        table();
        QTest::newRow("two statements, the last row set")
            << "update Patient_Data..tbOPDReqEntrySettings set Status = 5 where EntryID = '03'; "
               "select Status from Patient_Data..tbOPDReqEntrySettings where EntryID = '03'" << "" << "5";
        // Two statements without a separator still run as two.
        QTest::newRow("without a separator")
            << "update Patient_Data..tbOPDReqEntrySettings set Status = 5 where EntryID = '03' "
               "select Status from Patient_Data..tbOPDReqEntrySettings where EntryID = '03'" << "" << "5";
        // Entries 01 and 02 had Status 1, so two rows were updated.
        QTest::newRow("@@ROWCOUNT after an update")
            << "update Patient_Data..tbOPDReqEntrySettings set Status = 2 where Status = 1; select @@ROWCOUNT" << ""
            << "2";
        // The two seeded holidays took the first identities, so the new row gets 3.
        QTest::newRow("SCOPE_IDENTITY() after an insert")
            << "insert into Build_File..tbcoHolidays (HolidayName, HolidayDate) values ('X', '12/30/2024'); "
               "select scope_identity()" << "" << "3";
        // Each copy starts with the counter at 0, so the draw gives 1, and 1 stays after COMMIT.
        QTest::newRow("a number drawn in a transaction")
            << "BEGIN TRAN; UPDATE Patient_Data..tbAdmLastNumber SET LastOPDNum = LastOPDNum + 1; "
               "SELECT LastOPDNum FROM Patient_Data..tbAdmLastNumber; COMMIT"
            << "select LastOPDNum from Patient_Data..tbAdmLastNumber" << "1 / 1";
        QTest::newRow("ROLLBACK undoes the batch")
            << "BEGIN TRAN; UPDATE Patient_Data..tbAdmLastNumber SET LastOPDNum = LastOPDNum + 1; ROLLBACK"
            << "select LastOPDNum from Patient_Data..tbAdmLastNumber" << " / 0";
        // The division error rolls back the open transaction, so the counter is still 0.
        QTest::newRow("an error rolls the transaction back")
            << "BEGIN TRAN; UPDATE Patient_Data..tbAdmLastNumber SET LastOPDNum = LastOPDNum + 1; SELECT 1/0; COMMIT"
            << "select LastOPDNum from Patient_Data..tbAdmLastNumber" << "error 8134 / 0";
        QTest::newRow("COMMIT without BEGIN") << "COMMIT" << "" << "error 3902";
    }
    void batches() { verify(); }

    // The transaction stays open in the server between separate execute calls.
    void transactionAcrossCalls()
    {
        // BEGIN TRAN and COMMIT sent one by one, as clinora-sql sends lines.
        srv_->execute(QStringLiteral("BEGIN TRANSACTION"));
        QVERIFY(srv_->inTransaction());
        srv_->execute(QStringLiteral("UPDATE Patient_Data..tbAdmLastNumber SET LastOPDNum = LastOPDNum + 1"));
        // The failing statement rolls back the whole open transaction, including the update sent
        // before it.
        QVERIFY_THROWS_EXCEPTION(ServerError, srv_->execute(QStringLiteral("select Nothing from Patient_Data..tbOutPatient")));
        QVERIFY2(!srv_->inTransaction(), "an error inside BEGIN TRAN rolls it back");
        // The counter is back at 0: the update was undone.
        QCOMPARE(run(QStringLiteral("select LastOPDNum from Patient_Data..tbAdmLastNumber"), QString()), QStringLiteral("0"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestServerTsql)
#include "tst_server_tsql.moc"
