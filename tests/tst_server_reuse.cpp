// What the embedded server keeps from one statement to the next: the translation and the
// prepared statement of a text run again with other values, the statements of texts written
// into the program, and the date-times it has read before. Whatever it reuses, a statement
// returns what it returned when it was run for the first time.

#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "server/Clock.h"
#include "server/EmbeddedServer.h"

#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <ctime>

namespace {
server::EmbeddedServer &serverOf(db::Connection &c)
{
    return static_cast<db::EmbeddedBackend &>(c.backend()).server();
}

// The cell of a one-row, one-column result.
QVariant onlyCell(const server::ExecResult &r)
{
    if (r.sets.size() != 1 || r.sets.first().rows.size() != 1 || r.sets.first().rows.first().size() != 1)
        return QStringLiteral("<not one cell>");
    return r.sets.first().rows.first().first();
}

// Two date-times the same in every way a caller can see.
void compareDateTimes(const QDateTime &actual, const QDateTime &expected)
{
    QCOMPARE(actual.isValid(), expected.isValid());
    QCOMPARE(actual, expected);
    QCOMPARE(actual.timeSpec(), expected.timeSpec());
    QCOMPARE(actual.date(), expected.date());
    QCOMPARE(actual.time(), expected.time());
    QCOMPARE(actual.offsetFromUtc(), expected.offsetFromUtc());
    QCOMPARE(actual.isDaylightTime(), expected.isDaylightTime());
    QCOMPARE(actual.toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
}
} // namespace

class TestServerReuse : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    std::unique_ptr<db::Connection> connection_;
    server::EmbeddedServer &srv() { return serverOf(*connection_); }

private slots:
    void initTestCase()
    {
        // A zone with daylight saving time, so that the moments around its changes are read too.
        qputenv("TZ", "America/New_York");
        tzset();
        QVERIFY(dir_.isValid());
        connection_ = db::Connection::open(QStringLiteral("embedded:") + dir_.path());
    }

    // One text run with values of every type one after the other: the cached statement is bound
    // afresh each time and never keeps the type (or the value) of the call before.
    void sameTextOtherValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("whole number") << QVariant(42) << QVariant(qlonglong(42));
        QTest::newRow("large whole number") << QVariant(qlonglong(9007199254740993LL)) << QVariant(qlonglong(9007199254740993LL));
        QTest::newRow("decimal") << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("text") << QVariant(QStringLiteral("Dela Cruz")) << QVariant(QStringLiteral("Dela Cruz"));
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
        QTest::newRow("null") << QVariant() << QVariant();
        QTest::newRow("switch") << QVariant(true) << QVariant(qlonglong(1));
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9, 123)))
                                   << QVariant(QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9, 123)));
        QTest::newRow("date") << QVariant(QDate(2024, 3, 15)) << QVariant(QDateTime(QDate(2024, 3, 15), QTime(0, 0)));
        QTest::newRow("bytes") << QVariant(QByteArray("\x01\x02", 2)) << QVariant(QByteArray("\x01\x02", 2));
    }

    void sameTextOtherValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const QString text = QStringLiteral("SELECT ? AS v");
        // The statement is warm with a value of another type (and the same text just before).
        for (const QVariant &before : {QVariant(QStringLiteral("x")), QVariant(7), QVariant(), value}) {
            QCOMPARE(onlyCell(srv().execute(text, {before})).isNull(), before.isNull());
        }
        const QVariant got = onlyCell(srv().execute(text, {value}));
        QCOMPARE(got.metaType(), expected.metaType());
        QCOMPARE(got, expected);
    }

    // A text whose characters live outside the program's own strings (fromRawData) and are then
    // overwritten with another statement at the same place: the new statement runs, never the
    // one prepared for the old characters.
    void rewrittenTextRunsItsOwnStatement()
    {
        char16_t buffer[] = u"SELECT 1 AS v";
        const QString first = QString::fromRawData(reinterpret_cast<const QChar *>(buffer), 13);
        QCOMPARE(srv().query(first).rows.value(0).value(0), QVariant(qlonglong(1)));
        QCOMPARE(srv().query(first).rows.value(0).value(0), QVariant(qlonglong(1)));
        buffer[7] = u'2';
        const QString second = QString::fromRawData(reinterpret_cast<const QChar *>(buffer), 13);
        QCOMPARE(srv().query(second).rows.value(0).value(0), QVariant(qlonglong(2)));
        QCOMPARE(srv().scalar(second), QVariant(qlonglong(2)));

        // The same for a T-SQL text and its translation.
        char16_t tsql[] = u"SELECT 'first' AS v";
        const QString before = QString::fromRawData(reinterpret_cast<const QChar *>(tsql), 19);
        QCOMPARE(onlyCell(srv().execute(before)), QVariant(QStringLiteral("first")));
        QCOMPARE(onlyCell(srv().execute(before)), QVariant(QStringLiteral("first")));
        std::copy_n(u"'other'", 7, tsql + 7);
        const QString after = QString::fromRawData(reinterpret_cast<const QChar *>(tsql), 19);
        QCOMPARE(onlyCell(srv().execute(after)), QVariant(QStringLiteral("other")));
    }

    // A statement dropped from the cache by many others since is prepared again when its text
    // comes back, through the translation that still names it.
    void droppedStatementIsPreparedAgain()
    {
        const QString text = QStringLiteral("SELECT ? + 1 AS v");
        QCOMPARE(onlyCell(srv().execute(text, {1})), QVariant(qlonglong(2)));
        for (int i = 0; i < server::EmbeddedServer::kStatementCacheSize + 50; ++i)
            QCOMPARE(onlyCell(srv().execute(QStringLiteral("SELECT ? + %1 AS v").arg(i + 2), {1})), QVariant(qlonglong(i + 3)));
        QCOMPARE(onlyCell(srv().execute(text, {10})), QVariant(qlonglong(11)));
        // A batch's statements, run again the same way.
        const QString batch = QStringLiteral("SELECT ? AS a; SELECT ? AS b");
        for (int round = 0; round < 3; ++round) {
            const server::ExecResult r = srv().execute(batch, {round, round + 100});
            QCOMPARE(r.sets.size(), 2);
            QCOMPARE(r.sets.at(0).rows.value(0).value(0), QVariant(qlonglong(round)));
            QCOMPARE(r.sets.at(1).rows.value(0).value(0), QVariant(qlonglong(round + 100)));
        }
    }

    // A stored date-time read once, again and again (from a date-time column and as an
    // expression's value) is the same value the stored text stands for, also in the hour that
    // daylight saving time skips or repeats; text that is no date-time comes back as text.
    void dateTimesReadAgain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("midnight") << QStringLiteral("2024-03-15 00:00:00.000");
        QTest::newRow("milliseconds") << QStringLiteral("2024-03-15 14:05:09.123");
        QTest::newRow("no milliseconds") << QStringLiteral("2024-03-15 14:05:09");
        QTest::newRow("date only") << QStringLiteral("2024-03-15");
        QTest::newRow("skipped hour") << QStringLiteral("2024-03-10 02:30:00.000");
        QTest::newRow("repeated hour") << QStringLiteral("2024-11-03 01:30:00.000");
        QTest::newRow("summer") << QStringLiteral("2024-07-04 23:59:59.999");
        QTest::newRow("leap day") << QStringLiteral("2024-02-29 12:00:00.000");
        QTest::newRow("no such day") << QStringLiteral("2023-02-29 12:00:00.000");
        QTest::newRow("no such month") << QStringLiteral("2024-13-01 00:00:00.000");
        QTest::newRow("not a date") << QStringLiteral("to be announced");
    }

    void dateTimesReadAgain()
    {
        QFETCH(QString, stored);
        const QDateTime expected = server::fromStorageText(stored);
        srv().exec(QStringLiteral("DELETE FROM tbcoHolidays"));
        srv().exec(QStringLiteral("INSERT INTO tbcoHolidays (HolidayName, HolidayDate) VALUES ('Test', ?1)"), {stored});
        for (int read = 0; read < 3; ++read) {
            const QVariant fromColumn = onlyCell(srv().execute(QStringLiteral("SELECT HolidayDate FROM Build_File..tbcoHolidays")));
            const QVariant fromExpression = onlyCell(srv().execute(QStringLiteral("SELECT ? AS v"), {stored}));
            if (!expected.isValid()) {
                QCOMPARE(fromColumn, QVariant(stored));
                QCOMPARE(fromExpression, QVariant(stored));
                continue;
            }
            QCOMPARE(fromColumn.metaType(), QMetaType::fromType<QDateTime>());
            compareDateTimes(fromColumn.toDateTime(), expected);
            if (stored.size() == 23) {   // an expression's date-time has all of its parts
                QCOMPARE(fromExpression.metaType(), QMetaType::fromType<QDateTime>());
                compareDateTimes(fromExpression.toDateTime(), expected);
            } else {
                QCOMPARE(fromExpression, QVariant(stored));
            }
            // Through the connection, as the windows read it.
            db::Recordset rs = connection_->openRecordset(QStringLiteral("SELECT HolidayDate FROM Build_File..tbcoHolidays"));
            compareDateTimes(rs.field(0).toDateTime(), expected);
        }
    }

    // Many moments in one result, more than the server keeps (so that they share its places):
    // each row has its own value, on the first reading and on the next.
    void manyDateTimesReadTwice()
    {
        srv().exec(QStringLiteral("DELETE FROM tbcoHolidays"));
        QStringList stored;
        const QDateTime start(QDate(2024, 3, 9), QTime(22, 0));   // across the skipped hour
        for (int i = 0; i < 3000; ++i)
            stored << server::toStorageText(start.addSecs(qint64(i) * 67));
        srv().beginTransaction();
        for (int i = 0; i < stored.size(); ++i)
            srv().exec(QStringLiteral("INSERT INTO tbcoHolidays (HolidayID, HolidayName, HolidayDate) VALUES (?1, 'Test', ?2)"),
                       {i + 1, stored.at(i)});
        srv().commitTransaction();
        for (int read = 0; read < 2; ++read) {
            const server::ExecResult r =
                srv().execute(QStringLiteral("SELECT HolidayDate FROM Build_File..tbcoHolidays ORDER BY HolidayID"));
            QCOMPARE(r.sets.size(), 1);
            QCOMPARE(r.sets.first().rows.size(), stored.size());
            for (int i = 0; i < stored.size(); ++i) {
                const QDateTime got = r.sets.first().rows.at(i).value(0).toDateTime();
                if (got != server::fromStorageText(stored.at(i)) || got.time() != server::fromStorageText(stored.at(i)).time())
                    QFAIL(qPrintable(QStringLiteral("row %1: %2 read as %3").arg(i).arg(stored.at(i), got.toString(Qt::ISODateWithMs))));
            }
        }
    }

    // A date-time value bound to a statement is stored as toStorageText() gives it.
    void dateTimeValueStored_data()
    {
        QTest::addColumn<QDateTime>("value");
        QTest::newRow("midnight") << QDateTime(QDate(2024, 3, 15), QTime(0, 0));
        QTest::newRow("last millisecond") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999));
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9, 7));
        QTest::newRow("after the skipped hour") << QDateTime(QDate(2024, 3, 10), QTime(3, 30));
        QTest::newRow("repeated hour") << QDateTime(QDate(2024, 11, 3), QTime(1, 30));
        QTest::newRow("universal time") << QDateTime(QDate(2024, 3, 15), QTime(14, 5), Qt::UTC);
        QTest::newRow("year 1000") << QDateTime(QDate(1000, 1, 1), QTime(0, 0));
        QTest::newRow("year 9999") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
        QTest::newRow("year 999") << QDateTime(QDate(999, 6, 1), QTime(12, 0), Qt::UTC);
        QTest::newRow("invalid") << QDateTime();
    }

    void dateTimeValueStored()
    {
        QFETCH(QDateTime, value);
        const QString expected = server::toStorageText(value);
        for (int run = 0; run < 2; ++run) {
            const QVariant stored = srv().scalar(QStringLiteral("SELECT '[' || ?1 || ']'"), {value});
            QCOMPARE(stored.toString(), QStringLiteral("[%1]").arg(expected));
        }
    }

    // Money and decimal cells: the text is QString::number(value, 'f', decimals) (a whole number:
    // its digits and the zeros), whichever way the server makes it.
    void decimalText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        const struct {
            const char *name;
            double value;
            int decimals;
        } cases[] = {
            {"rate", 125.5, 4},          {"smallest place", 0.0001, 4},      {"tie up", 1.03125, 4},
            {"negative tie", -1.03125, 4}, {"tie at two places", 0.125, 2},  {"just below a half", 2.675, 2},
            {"sum of tenths", 0.1 + 0.2, 4}, {"large", 123456789.98765, 4},  {"largest fast", 4503599627.3704, 4},
            {"beyond fast", 1e13 + 0.5, 4}, {"rounds to zero", 0.00004, 4},  {"negative to zero", -0.00004, 4},
            {"zero", 0.0, 4},             {"negative zero", -0.0, 4},        {"no places half", 0.5, 0},
            {"no places odd half", 1.5, 0}, {"no places even half", 2.5, 0}, {"negative no places", -2.5, 0},
            {"carries", 999.99995, 4},    {"nine places", 1.0000000005, 9}, {"ten places", 1.00000000005, 10},
            {"huge", 1e20, 4},            {"not a number", nan, 4},          {"infinite", inf, 4},
            {"minus infinite", -inf, 2},  {"tiny", 1e-300, 4},
        };
        for (const auto &c : cases)
            QTest::newRow(c.name) << c.value << c.decimals;
    }

    void decimalText()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QCOMPARE(server::fixedDecimalText(value, decimals), QString::number(value, 'f', decimals));
    }

    // The same over many values of every size, exact ties (halves of powers of two) among them.
    void decimalTextOverManyValues()
    {
        quint64 state = 0x9E3779B97F4A7C15ULL;
        auto next = [&state] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        for (int n = 0; n < 200000; ++n) {
            const int decimals = int(next() % 10);
            const int exponent = int(next() % 50) - 12;
            double value = std::ldexp(double(next() >> 11) / double(1ULL << 53), exponent);
            if (n % 4 == 0)   // a tie: a whole number of 2^-k with k small
                value = std::ldexp(std::round(value * 1024.0), -10);
            if (n % 3 == 0)
                value = -value;
            const QString expected = QString::number(value, 'f', decimals);
            if (server::fixedDecimalText(value, decimals) != expected)
                QFAIL(qPrintable(QStringLiteral("%1 with %2 places: %3, expected %4")
                                     .arg(value, 0, 'g', 17)
                                     .arg(decimals)
                                     .arg(server::fixedDecimalText(value, decimals), expected)));
        }
    }

    void wholeDecimalText_data()
    {
        QTest::addColumn<qlonglong>("value");
        QTest::addColumn<int>("decimals");
        QTest::newRow("rate") << qlonglong(250) << 4;
        QTest::newRow("zero") << qlonglong(0) << 4;
        QTest::newRow("negative") << qlonglong(-5) << 2;
        QTest::newRow("no places") << qlonglong(17) << 0;
        QTest::newRow("largest") << std::numeric_limits<qlonglong>::max() << 4;
        QTest::newRow("smallest") << std::numeric_limits<qlonglong>::min() << 4;
    }

    void wholeDecimalText()
    {
        QFETCH(qlonglong, value);
        QFETCH(int, decimals);
        const QString expected = QString::number(value) + (decimals > 0 ? QStringLiteral(".") + QString(decimals, QLatin1Char('0')) : QString());
        QCOMPARE(server::fixedDecimalText(value, decimals), expected);
    }

    // Through a money column, as the station reads it.
    void moneyColumnReadAgain_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << QVariant(250) << QStringLiteral("250.0000");
        QTest::newRow("cents") << QVariant(125.5) << QStringLiteral("125.5000");
        QTest::newRow("tie") << QVariant(1.03125) << QStringLiteral("1.0313");
        QTest::newRow("negative") << QVariant(-0.75) << QStringLiteral("-0.7500");
        QTest::newRow("text") << QVariant(QStringLiteral("n/a")) << QStringLiteral("n/a");
    }

    void moneyColumnReadAgain()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, expected);
        srv().exec(QStringLiteral("DELETE FROM tbBillExamListing WHERE RevenueID = 'ZZ'"));
        srv().exec(QStringLiteral("INSERT INTO tbBillExamListing (RevenueID, ItemID, Description, RateA) VALUES ('ZZ', 'T1', 'Test', ?1)"),
                   {stored});
        for (int read = 0; read < 2; ++read) {
            const QVariant cell = onlyCell(srv().execute(
                QStringLiteral("SELECT RateA FROM Billing..tbBillExamListing WHERE RevenueID = ? AND ItemID = ?"),
                {QStringLiteral("ZZ"), QStringLiteral("T1")}));
            QCOMPARE(cell, QVariant(expected));
        }
    }
};

QTEST_GUILESS_MAIN(TestServerReuse)
#include "tst_server_reuse.moc"
