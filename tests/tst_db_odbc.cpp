// The ODBC path of the shared connection, driven for real through the SQLite ODBC driver (and
// FreeTDS for a server that is not there). The driver list comes from the test's ODBCSYSINI.

#include "db/Connection.h"
#include "db/ConnectionText.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

class TestDbOdbc : public QObject {
    Q_OBJECT

private:
    // The temporary directory holds odbc.db for the life of the test object, so every open()
    // reaches the table made in initTestCase.
    QTemporaryDir dir_;
    // Each call gives a new connection to the same SQLite file, which lets a test check what a
    // second connection sees.
    std::unique_ptr<db::Connection> open()
    {
        return db::Connection::open(QStringLiteral("odbc:Driver=SQLite3;Database=%1").arg(dir_.filePath(QStringLiteral("odbc.db"))));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        auto c = open();
        // The columns cover text, a 64-bit integer, a decimal with four places, a timestamp and a
        // text column left NULL.
        c->execute(QStringLiteral("CREATE TABLE tbVisit (IDNum VARCHAR(10), Name VARCHAR(50), Visits BIGINT, "
                                  "Amount NUMERIC(19,4), AdmDate TIMESTAMP, Remarks VARCHAR(50))"));
    }

    void bindsAndReadsBack_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qlonglong>("visits");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QDateTime>("admDate");
        // Each row has its own IDNum so the select by IDNum finds only it; values test quotes, a
        // semicolon and comment marker, SQL-looking text, non-ASCII letters, a negative and a
        // beyond-32-bit count, four decimals and a leap day.
        QTest::newRow("plain") << "1" << "DELA CRUZ, JUAN" << 3LL << "150.00" << QDateTime(QDate(2026, 3, 15), QTime(14, 5, 0));
        QTest::newRow("apostrophe and quote") << "2" << "O'BRIEN, \"JACK\"; --" << 0LL << "0.25" << QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59));
        QTest::newRow("sql-looking text") << "3" << "x' OR '1'='1" << -7LL << "1234567.8912" << QDateTime(QDate(2024, 2, 29), QTime(0, 0, 0));
        QTest::newRow("enye") << "4" << QString::fromUtf8("PEÑA, MARÍA") << 123456789012LL << "-99.99" << QDateTime(QDate(2000, 1, 1), QTime(12, 0, 0));
    }

    void bindsAndReadsBack()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(qlonglong, visits);
        QFETCH(QString, amount);
        QFETCH(QDateTime, admDate);
        auto c = open();
        // The amount goes in as Money built from text and is compared as Money, so its decimal
        // digits must survive the round trip.
        const db::Money money = db::Money::fromText(amount);
        // execute returns the affected row count, one here; the empty QVariant binds NULL to
        // Remarks.
        QCOMPARE(c->execute(QStringLiteral("INSERT INTO tbVisit (IDNum, Name, Visits, Amount, AdmDate, Remarks) VALUES (?, ?, ?, ?, ?, ?)"),
                            {id, name, visits, QVariant::fromValue(money), admDate, QVariant()}),
                 1);
        db::Recordset rs = c->openRecordset(QStringLiteral("SELECT Name, Visits, Amount, AdmDate, Remarks FROM tbVisit WHERE IDNum = ?"), {id});
        QCOMPARE(rs.recordCount(), 1);
        QVERIFY(!rs.eof());
        // The field is asked for as "name" while the column is Name, so field lookup is expected
        // to ignore case.
        QCOMPARE(rs.field(QStringLiteral("name")).toString(), name);
        QCOMPARE(rs.field(QStringLiteral("Visits")).toInt(), visits);
        QCOMPARE(rs.field(QStringLiteral("Amount")).toMoney(), money);
        QCOMPARE(rs.field(QStringLiteral("AdmDate")).toDateTime(), admDate);
        // A NULL field reports isNull and converts to an empty QString.
        QVERIFY(rs.field(QStringLiteral("Remarks")).isNull());
        QCOMPARE(rs.field(QStringLiteral("Remarks")).toString(), QString());
        // With the single row read, one moveNext reaches eof.
        rs.moveNext();
        QVERIFY(rs.eof());
    }

    void transactionRollsBack()
    {
        auto c = open();
        c->beginTrans();
        c->execute(QStringLiteral("INSERT INTO tbVisit (IDNum, Name) VALUES (?, ?)"), {QStringLiteral("T1"), QStringLiteral("ROLLED BACK")});
        // Inside the transaction the same connection already sees its uncommitted insert.
        QCOMPARE(c->openRecordset(QStringLiteral("SELECT * FROM tbVisit WHERE IDNum = ?"), {QStringLiteral("T1")}).recordCount(), 1);
        c->rollbackTrans();
        QVERIFY(!c->inTransaction());
        QCOMPARE(c->openRecordset(QStringLiteral("SELECT * FROM tbVisit WHERE IDNum = ?"), {QStringLiteral("T1")}).recordCount(), 0);

        c->beginTrans();
        c->execute(QStringLiteral("INSERT INTO tbVisit (IDNum, Name) VALUES (?, ?)"), {QStringLiteral("T2"), QStringLiteral("KEPT")});
        c->commitTrans();
        // The committed row is checked through a fresh connection, so it must be visible outside
        // the one that wrote it.
        QCOMPARE(open()->openRecordset(QStringLiteral("SELECT * FROM tbVisit WHERE IDNum = ?"), {QStringLiteral("T2")}).recordCount(), 1);
    }

    void driverErrorNamesTheStatement()
    {
        auto c = open();
        const QString sql = QStringLiteral("SELECT Missing FROM tbNowhere WHERE IDNum = ?");
        try {
            c->openRecordset(sql, {QStringLiteral("1")});
            QFAIL("a statement on a missing table succeeded");
        } catch (const db::DbError &e) {
            // The error names the failing statement, carries the driver's text naming the missing
            // table, and is the only entry in the connection's error list.
            QCOMPARE(e.statement(), sql);
            QVERIFY2(e.description().contains(QLatin1String("tbNowhere")), qPrintable(e.description()));
            QCOMPARE(c->errors().size(), 1);
            QCOMPARE(c->errors().first().statement, sql);
        }
        // The connection goes on working after an error.
        QVERIFY(c->openRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM tbVisit")).recordCount() == 1);
        QVERIFY(c->errors().isEmpty());
    }

    void missingServerFailsAtOnceNamingIt()
    {
        // Nothing listens on port 1 of the loopback address.
        QElapsedTimer timer;
        timer.start();
        try {
            // Opening is expected to throw rather than return, naming the address in its
            // description.
            db::Connection::open(QStringLiteral("odbc:Driver=FreeTDS;Server=127.0.0.1;Port=1;Database=Patient_Data;UID=station;PWD=s3cret;TDS_Version=7.4"));
            QFAIL("a connection to a closed port succeeded");
        } catch (const db::DbError &e) {
            QVERIFY2(e.description().contains(QLatin1String("127.0.0.1")), qPrintable(e.description()));
            // The full error text must not contain the password given in the connection string.
            QVERIFY2(!e.text().contains(QLatin1String("s3cret")), "the password leaked into the message");
            QCOMPARE(e.number(), db::errors::ConnectionFailed);
        }
        // The failure must come within 20 seconds, rather than after a long connection wait.
        QVERIFY2(timer.elapsed() < 20000, "the failed connection was not reported at once");
    }

    void passwordsAreMasked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("masked");
        // Values of PWD or Password, in any case and with blanks around the key, become ****;
        // braced values end at a lone closing brace with doubled braces inside, quoted values at
        // the closing quote with doubled quotes inside, and unclosed braces at the end of the
        // text; every occurrence and empty values are masked, while PWD= inside another braced
        // value and keys that merely end in pwd are left alone.
        QTest::newRow("PWD") << "odbc:Driver=FreeTDS;Server=db1;UID=sa;PWD=abc;Database=x" << "odbc:Driver=FreeTDS;Server=db1;UID=sa;PWD=****;Database=x";
        QTest::newRow("Password, last") << "odbc:DSN=hosp;Password=p;w" << "odbc:DSN=hosp;Password=****;w";
        QTest::newRow("none") << "embedded:/tmp/demo" << "embedded:/tmp/demo";
        QTest::newRow("braced with ;") << "odbc:DSN=h;UID=u;PWD={ab;cd};Database=x" << "odbc:DSN=h;UID=u;PWD=****;Database=x";
        QTest::newRow("braced with }}") << "odbc:DSN=h;PWD={a}}b;c}}};UID=u" << "odbc:DSN=h;PWD=****;UID=u";
        QTest::newRow("braced, never closed") << "odbc:DSN=h;PWD={ab;cd" << "odbc:DSN=h;PWD=****";
        QTest::newRow("Password braced, first") << "odbc:Password={x;y};DSN=h" << "odbc:Password=****;DSN=h";
        QTest::newRow("lower case, blanks") << "odbc:DSN=h; pwd = secret ;UID=u" << "odbc:DSN=h; pwd = ****;UID=u";
        QTest::newRow("single quotes") << "odbc:DSN=h;Password='a;''b';UID=u" << "odbc:DSN=h;Password=****;UID=u";
        QTest::newRow("double quotes") << "odbc:DSN=h;PWD=\"a;b\"" << "odbc:DSN=h;PWD=****";
        QTest::newRow("twice") << "odbc:PWD=a;DSN=h;Password={b}" << "odbc:PWD=****;DSN=h;Password=****";
        QTest::newRow("empty") << "odbc:DSN=h;PWD=;UID=u" << "odbc:DSN=h;PWD=****;UID=u";
        QTest::newRow("PWD= inside another braced value") << "odbc:Server={x;PWD=y};UID=u" << "odbc:Server={x;PWD=y};UID=u";
        QTest::newRow("another key ending in pwd") << "odbc:OldPwd=a;DSN=h" << "odbc:OldPwd=a;DSN=h";
        QTest::newRow("inside a message") << "Cannot connect to odbc:DSN=h;PWD={p;q}: refused" << "Cannot connect to odbc:DSN=h;PWD=****: refused";
    }

    void passwordIsReadAndRewritten_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("without");
        // Reading undoes the escaping ({a;b}}c} gives a;b}c, 'it''s' gives it's); removal drops
        // the pair with its following semicolon, but when the pair is last the semicolon before it
        // stays, and a string without a password gives an empty password.
        QTest::newRow("plain") << "odbc:DSN=h;PWD=abc;UID=u" << "abc" << "odbc:DSN=h;UID=u";
        QTest::newRow("braced") << "odbc:DSN=h;UID=u;PWD={a;b}}c}" << "a;b}c" << "odbc:DSN=h;UID=u;";
        QTest::newRow("quoted") << "odbc:Password='it''s';DSN=h" << "it's" << "odbc:DSN=h";
        QTest::newRow("none") << "odbc:DSN=h;UID=u" << "" << "odbc:DSN=h;UID=u";
    }

    void passwordIsReadAndRewritten()
    {
        QFETCH(QString, text);
        QFETCH(QString, password);
        QFETCH(QString, without);
        QCOMPARE(db::connectionPassword(text), password);
        QCOMPARE(db::withoutConnectionPassword(text), without);
        QVERIFY(!db::hasConnectionPassword(without));
        // Put back braced, any character survives the round trip.
        for (const QString &secret : {QStringLiteral("p;w}d{x"), QStringLiteral("'\"= ")}) {
            const QString with = db::withConnectionPassword(without, secret);
            QCOMPARE(db::connectionPassword(with), secret);
            QVERIFY(!db::maskPassword(with).contains(secret));
            QCOMPARE(db::withoutConnectionPassword(with).remove(QLatin1Char(';')), QString(without).remove(QLatin1Char(';')));
        }
    }

    void passwordsAreMasked()
    {
        QFETCH(QString, text);
        QFETCH(QString, masked);
        QCOMPARE(db::maskPassword(text), masked);
    }

    void unknownConnectionKindIsRefused()
    {
        // Both an unknown kind prefix and an embedded kind with an empty path are refused with
        // DbError.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Connection::open(QStringLiteral("mysql:host=x")));
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Connection::open(QStringLiteral("embedded:")));
    }
};

QTEST_GUILESS_MAIN(TestDbOdbc)
#include "tst_db_odbc.moc"
