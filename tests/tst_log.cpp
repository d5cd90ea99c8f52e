// The station's log: what reaches the file, what never does (passwords, bound values), the
// categories' switches and the file's rotation at its cap.

#include "components/Logon.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Log.h"
#include "core/MessageService.h"
#include "support/ScriptedMessages.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::TestDatabase;

namespace {

// Returns an empty string when the file cannot be opened. A missing log then fails every
// contains() expectation but passes the "never contains" checks.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

// dir_ lives as long as the test object. Each test writes into its own folder inside it, chosen by
// init() before startLog() installs the file log.
class TestLog : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString folder_;

    // startLog() sets the name option to "test", and every test expects the file to be called
    // "test.log" in folder_.
    QString logText() const { return readFile(QDir(folder_).filePath(QStringLiteral("test.log"))); }

    // The defaults give a 1048576-byte cap with 4 generations kept, too much for any test but
    // rotatesAtTheCap to reach. A failed QVERIFY here returns only from this helper, but the test
    // is still marked failed.
    void startLog(qint64 maxBytes = 1024 * 1024, int generations = 4)
    {
        db::log::FileOptions options;
        options.folder = folder_;
        options.name = QStringLiteral("test");
        options.maxBytes = maxBytes;
        options.generations = generations;
        db::log::install(options);
        QVERIFY2(!db::log::currentFile().isEmpty(), "the log file was not opened");
    }

private slots:
    void init()
    {
        // A fresh folder per test, so each reads only its own lines.
        static int n = 0;
        // The counter yields log1/nested, log2/nested and so on, so each test starts on a folder
        // that does not exist yet. Two folder levels must therefore be created when the log is
        // installed.
        folder_ = dir_.filePath(QStringLiteral("log%1/nested").arg(++n));
        // Clears filter rules a previous test may have left, e.g. clinora.connection.debug=true
        // from statementsTracedWhenAsked.
        QLoggingCategory::setFilterRules(QString());
    }

    void cleanup()
    {
        // Removes the file log so the next test's startLog() opens a fresh file in its own folder.
        db::log::uninstall();
        QLoggingCategory::setFilterRules(QString());
    }

    void fileIsCreatedForTheUserOnly()
    {
        startLog();
        qCInfo(lcUi) << "started";
        const QFileInfo info(QDir(folder_).filePath(QStringLiteral("test.log")));
        QVERIFY(info.exists());
        // Both read bits, for group and for others, must be cleared. The folder is checked the
        // same way below.
        QCOMPARE(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        const QFileInfo folder(folder_);
        QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        const QString text = logText();
        // Lines are expected to read "<level> <category>: <message>".
        QVERIFY2(text.contains(QLatin1String("info clinora.ui: started")), qPrintable(text));
    }

    // Each row pairs a connection text with the password that must stay out of the log. The rows
    // vary the key name, its position, a braced value holding a semicolon, lower case with blanks
    // around "=", and a prefix other than "odbc:".
    void failedConnectionLeavesNoPassword_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("password");
        QTest::newRow("PWD") << QStringLiteral("odbc:Driver=NoSuchDriver;Server=nowhere;UID=opd;PWD=Plain$ecret1")
                             << QStringLiteral("Plain$ecret1");
        QTest::newRow("Password, last") << QStringLiteral(
            "odbc:Driver=NoSuchDriver;Server=nowhere;UID=opd;Password=Second$ecret")
                                        << QStringLiteral("Second$ecret");
        QTest::newRow("PWD first") << QStringLiteral("odbc:PWD=F1rst$ecret;Driver=NoSuchDriver")
                                   << QStringLiteral("F1rst$ecret");
        QTest::newRow("braced with a semicolon")
            << QStringLiteral("odbc:Driver=NoSuchDriver;UID=opd;PWD={ab;cd}") << QStringLiteral("ab;cd");
        QTest::newRow("lower case, blanks") << QStringLiteral("odbc:Driver=NoSuchDriver; pwd = Sp4ced$ecret ;UID=opd")
                                            << QStringLiteral("Sp4ced$ecret");
        QTest::newRow("unknown kind") << QStringLiteral("mssql:Server=x;PWD=Kind$ecret")
                                      << QStringLiteral("Kind$ecret");
    }

    void failedConnectionLeavesNoPassword()
    {
        QFETCH(QString, connection);
        QFETCH(QString, password);
        startLog();
        // No such driver exists, so open() must throw DbError. The log must then show the refusal
        // with the password replaced by "****".
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Connection::open(connection));
        const QString text = logText();
        QVERIFY2(text.contains(QLatin1String("warning clinora.connection: Cannot connect to")), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("****")), qPrintable(text));
        QVERIFY2(!text.contains(password), qPrintable(text));
    }

    void connectionIsLogged()
    {
        TestDatabase database;
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        startLog();
        auto connection = db::Connection::open(database.connectionText());
        const QString text = logText();
        // A successful connection is expected to be logged with the test database's full
        // connection text.
        QVERIFY2(text.contains(QLatin1String("info clinora.connection: Connected: ") + database.connectionText()),
                 qPrintable(text));
    }

    // A failed statement: its error number and text, without the values bound to it.
    void failedStatementWithItsNumberNotItsValues()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        startLog();
        const QString sql = QStringLiteral("SELECT Remarks FROM Patient_Data..tbNoSuchTable WHERE IDNum = ?");
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 database.connection().openRecordset(sql, {QStringLiteral("SEVERE CHEST PAIN")}));
        const QString text = logText();
        // The failing statement's error number, 208 here, and its SQL text must appear, but the
        // bound value must not.
        QVERIFY2(text.contains(QLatin1String("warning clinora.connection: Error 208")), qPrintable(text));
        QVERIFY2(text.contains(sql), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SEVERE CHEST PAIN")), qPrintable(text));
    }

    // The detail switched on: every statement with its time and how many values it had, never
    // the values themselves.
    void statementsTracedWhenAsked()
    {
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        const QString sql = QStringLiteral("SELECT count(*) AS N FROM Patient_Data..tbOutPatient WHERE IDNum = ?");
        startLog();
        // This query runs before debug is switched on, so it must leave no trace. That is why the
        // SQL text is expected exactly once in the log.
        database.connection().openRecordset(sql, {QStringLiteral("BEFORE SWITCH")});
        QLoggingCategory::setFilterRules(QStringLiteral("clinora.connection.debug=true"));
        database.connection().openRecordset(sql, {QStringLiteral("SEVERE CHEST PAIN")});
        const QString text = logText();
        QCOMPARE(text.count(sql), 1);
        // The trace line holds the elapsed milliseconds and the count of bound values, here 1, but
        // not the value itself.
        QVERIFY2(text.contains(QRegularExpression(
                     QStringLiteral("debug clinora.connection: [0-9.]+ ms, 1 value\\(s\\): SELECT count"))),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SEVERE CHEST PAIN")), qPrintable(text));
    }

    void refusedLogOnWithoutPassword_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // Each row gives the typed id, the typed password and the refusal reason expected in the
        // security log.
        QTest::newRow("wrong password") << QStringLiteral("ADMIN") << QStringLiteral("Wr0ngPass")
                                        << QStringLiteral("wrong password for employee ADMIN");
        // A password typed into the id field stays out of the log too.
        QTest::newRow("unknown id") << QStringLiteral("Typed-Pa55word") << QStringLiteral("Xyz-12345")
                                    << QStringLiteral("unknown employee id");
    }

    void refusedLogOnWithoutPassword()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        TestDatabase database(TestDatabase::Demo);
        QVERIFY2(database.isValid(), qPrintable(database.error()));
        startLog();
        components::StationLogon logon(database.logonOptions());
        // Both a wrong password and an unknown id return the same Invalid message to the caller.
        QCOMPARE(logon.tryLogIn(user, password), components::logonmessages::Invalid);
        const QString text = logText();
        QVERIFY2(text.contains(QLatin1String("warning clinora.security: Log-on refused: ") + expected),
                 qPrintable(text));
        QVERIFY2(!text.contains(password), qPrintable(text));
        // For the unknown id row, the typed id may itself be a password, so it must not appear.
        // ADMIN is exempt because the expected reason quotes it.
        if (user != QLatin1String("ADMIN"))
            QVERIFY2(!text.contains(user), qPrintable(text));
    }

    // What the clerk was told, beside the failed statement: the sentence and the error's number,
    // not the details (which may quote the values a check refused).
    void errorShownToTheClerk()
    {
        testsupport::ScriptedMessages messages;
        startLog();
        // An error carrying number 2627 and a detail text that quotes a refused value, used to
        // check that only the number reaches the log.
        const db::DbError error({2627, QStringLiteral("Duplicate key: SEVERE CHEST PAIN"), QStringLiteral("ODBC"),
                                 QStringLiteral("INSERT INTO tbNotes VALUES (?)")});
        core::showError(QStringLiteral("Unable to save the visit."), error);
        // The overload taking a detail string is expected to log only "Error shown:" with the
        // sentence, never the detail.
        core::showError(QStringLiteral("Invalid doctor code!"), QStringLiteral("code ZX-SECRET-9 is not in the list"));
        const QString text = logText();
        QVERIFY2(text.contains(QLatin1String("warning clinora.ui: Error 2627 behind: Unable to save the visit.")),
                 qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("warning clinora.ui: Error shown: Invalid doctor code!")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("SEVERE CHEST PAIN")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1String("ZX-SECRET-9")), qPrintable(text));
    }

    // QT_LOGGING_RULES (here set the same way, as filter rules) switches the detail.
    void rulesSwitchTheDetail_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("debugWritten");
        QTest::addColumn<bool>("infoWritten");
        QTest::addColumn<bool>("warningWritten");
        // Columns say whether a debug, info and warning line from clinora.reports reach the file
        // under the given rules. By default, debug is off and info and warning are on.
        QTest::newRow("default") << QString() << false << true << true;
        QTest::newRow("all detail") << QStringLiteral("clinora.*.debug=true") << true << true << true;
        QTest::newRow("reports quiet") << QStringLiteral("clinora.reports.info=false\nclinora.reports.warning=false")
                                       << false << false << false;
        // A rule for clinora.ui must leave the reports category at its defaults.
        QTest::newRow("other category quiet") << QStringLiteral("clinora.ui.info=false") << false << true << true;
    }

    void rulesSwitchTheDetail()
    {
        QFETCH(QString, rules);
        QFETCH(bool, debugWritten);
        QFETCH(bool, infoWritten);
        QFETCH(bool, warningWritten);
        // Rules are set before the log starts, which is how QT_LOGGING_RULES would be in effect at
        // startup.
        QLoggingCategory::setFilterRules(rules);
        startLog();
        qCDebug(lcReports) << "detail-line";
        qCInfo(lcReports) << "info-line";
        qCWarning(lcReports) << "warning-line";
        const QString text = logText();
        QCOMPARE(text.contains(QLatin1String("detail-line")), debugWritten);
        QCOMPARE(text.contains(QLatin1String("info-line")), infoWritten);
        QCOMPARE(text.contains(QLatin1String("warning-line")), warningWritten);
    }

    // At the cap the file becomes generation 1 and a new one starts; the oldest beyond those kept
    // goes. No file grows past the cap, and no line is lost between the kept files.
    void rotatesAtTheCap()
    {
        const qint64 cap = 2000;
        const int generations = 2;
        // Each of the 200 lines carries at least 70 characters of message, over 14000 bytes in
        // all. That is far more than test.log, test.log.1 and test.log.2 can hold at 2000 bytes
        // each, so older lines must have been dropped.
        startLog(cap, generations);
        for (int i = 0; i < 200; ++i)
            qCInfo(lcUi).noquote() << QStringLiteral("line %1 ").arg(i, 4, 10, QLatin1Char('0'))
                                          + QString(60, QLatin1Char('x'));
        const QDir dir(folder_);
        QStringList lines;
        // Files are read from the oldest generation, test.log.2, down to test.log, so lines come
        // back in the order they were written.
        for (int g = generations; g >= 0; --g) {
            const QString name = g == 0 ? QStringLiteral("test.log") : QStringLiteral("test.log.%1").arg(g);
            const QFileInfo info(dir.filePath(name));
            QVERIFY2(info.exists(), qPrintable(name));
            QVERIFY2(info.size() <= cap, qPrintable(QStringLiteral("%1 holds %2 bytes").arg(name).arg(info.size())));
            // Each kept file must hold more than cap / 2 = 1000 bytes, so none of them is a nearly
            // empty leftover from rotation.
            QVERIFY2(info.size() > cap / 2, qPrintable(QStringLiteral("%1 holds %2 bytes").arg(name).arg(info.size())));
            lines += readFile(info.filePath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        // With 2 generations kept, test.log.3 must never exist.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("test.log.%1").arg(generations + 1))));
        QVERIFY2(lines.last().contains(QLatin1String("line 0199")), qPrintable(lines.last()));
        // The kept lines are consecutive: oldest file first, newest last.
        const int first = lines.first().section(QLatin1String("line "), 1).left(4).toInt();
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].contains(QStringLiteral("line %1").arg(first + i, 4, 10, QLatin1Char('0'))),
                     qPrintable(lines[i]));
    }

    void unwritableFolderStillLogsToQt()
    {
        db::log::FileOptions options;
        // No folder can be created under /proc, so install() opens no file and currentFile() stays
        // empty.
        options.folder = QStringLiteral("/proc/clinora-no-such-folder");
        options.name = QStringLiteral("test");
        db::log::install(options);
        QVERIFY(db::log::currentFile().isEmpty());
        // QtTest fails the test unless this warning still arrives through Qt's message handling
        // after the failed install.
        QTest::ignoreMessage(QtWarningMsg, "still heard");
        qWarning("still heard");
    }
};

// QTEST_MAIN runs init() before and cleanup() after every test function and every data row, which
// gives each its own folder and clears the filter rules.
QTEST_MAIN(TestLog)
#include "tst_log.moc"
