// Who may read the station's files and where its database password lives: a freshly made demo
// folder is its user's alone (or the named shared group's); files others may read are named; the
// ODBC password never reaches the settings file and is taken from the environment or asked for
// when the connection text leaves it out.

#include "components/Logon.h"
#include "core/Settings.h"
#include "db/ConnectionText.h"
#include "db/FileAccess.h"
#include "server/Clock.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the permission bits, including the setuid, setgid and sticky bits kept by the 07777
// mask, or -1 when stat fails, so a missing file fails the mode comparisons instead of matching a
// mode.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// A demo made as support staff make one, in a new folder: clinora-sql creates the folder, fixes
// the server clock for the folder and writes the demo.
QString makeDemo(const QTemporaryDir &dir)
{
    // The path is a subfolder that does not exist yet inside the temporary folder, so the demo
    // tool must create it with its own mode.
    const QString folder = dir.filePath(QStringLiteral("demo"));
    QProcess p;
    p.start(QStringLiteral(CLINORA_BIN_DIR "/clinora-sql"),
            {QStringLiteral("--connect"), QStringLiteral("embedded:") + folder, QStringLiteral("--create-demo"),
             QStringLiteral("--save-server-time"), QStringLiteral("2026-03-10 09:00:00")});
    // A failed or timed-out run only logs the tool's error output; the caller still gets the path,
    // and its mode checks then fail on -1.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qWarning().noquote() << "clinora-sql --create-demo failed:" << p.readAllStandardError();
    return folder;
}

// Sets a variable for the lifetime of the object and unsets it on destruction; any value the
// variable had before is not restored.
struct EnvironmentValue {
    QByteArray name;
    EnvironmentValue(const char *n, const QByteArray &value) : name(n) { qputenv(n, value); }
    ~EnvironmentValue() { qunsetenv(name.constData()); }
};

} // namespace

class TestStationFiles : public QObject {
    Q_OBJECT

private slots:
    void freshDemoIsPrivate()
    {
        QTemporaryDir dir;
        const QString folder = makeDemo(dir);
        // 0700 leaves read, write and search to the owner alone; each of the three files must
        // likewise be 0600.
        QCOMPARE(modeOf(folder), 0700);
        for (const char *name : {"clinora.db", "station.ini", "server-clock.ini"})
            QCOMPARE(modeOf(QDir(folder).filePath(QString::fromLatin1(name))), 0600);
        // The store's log files take the store's mode.
        server::EmbeddedServer open(folder);
        // A write that leaves the data as it was still opens the store for writing, so any -wal or
        // -shm file may now exist; those that were not made are skipped rather than failed.
        open.exec(QStringLiteral("UPDATE tbHospitalInfo SET ClientName = ClientName"));
        for (const char *name : {"clinora.db-wal", "clinora.db-shm"})
            if (QFile::exists(QDir(folder).filePath(QString::fromLatin1(name))))
                QCOMPARE(modeOf(QDir(folder).filePath(QString::fromLatin1(name))), 0600);
        // An empty list means none of the embedded store's files is open to other users.
        QCOMPARE(db::files::exposed(db::files::embeddedFiles(folder)), QStringList());
    }

    void exposedFilesAreNamed()
    {
        QTemporaryDir dir;
        const QString folder = makeDemo(dir);
        const QString ini = QDir(folder).filePath(QStringLiteral("station.ini"));
        ::chmod(QFile::encodeName(ini).constData(), 0644);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        // Each exposed entry reads "path (mode 0NNN)"; here the folder (0755) and station.ini
        // (0644) are listed, while clinora.db, still 0600, is not, giving two entries.
        const QStringList open = db::files::exposed(db::files::embeddedFiles(folder));
        QCOMPARE(open.size(), 2);
        QVERIFY(open.contains(QStringLiteral("%1 (mode 0755)").arg(folder)));
        QVERIFY(open.contains(QStringLiteral("%1 (mode 0644)").arg(ini)));
    }

    // The station names, at start, a file of its folder that others may read.
    void stationWarnsAtStart()
    {
        QTemporaryDir dir;
        const QString folder = makeDemo(dir);
        const QString ini = QDir(folder).filePath(QStringLiteral("station.ini"));
        ::chmod(QFile::encodeName(ini).constData(), 0644);
        QProcess station;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The password comes from the environment so the log-on completes without asking.
        env.insert(QStringLiteral("CLINORA_PASSWORD"), QStringLiteral("admin"));
        station.setProcessEnvironment(env);
        station.start(QStringLiteral(CLINORA_BIN_DIR "/clinora"),
                      {QStringLiteral("--connect"), QStringLiteral("embedded:") + folder, QStringLiteral("--user"),
                       QStringLiteral("ADMIN"), QStringLiteral("--grab"), dir.filePath(QStringLiteral("main.png"))});
        QVERIFY(station.waitForFinished(120000));
        const QString errors = QString::fromLocal8Bit(station.readAllStandardError());
        // The warning does not stop the station: the exit code is still 0 while the exposed file
        // is named on standard error.
        QCOMPARE(station.exitCode(), 0);
        QVERIFY2(errors.contains(QStringLiteral("%1 (mode 0644)").arg(ini)), qPrintable(errors));
        // The store file kept its 0600 mode, so it must not appear among the warnings.
        QVERIFY2(!errors.contains(QStringLiteral("clinora.db (mode")), qPrintable(errors));
    }

    void sharedGroupMayReadAndWrite()
    {
        // Uses the group entry of the running process's group id, so the test needs no extra group
        // membership; with no entry there is no name to share under.
        const struct group *g = getgrgid(getgid());
        if (!g)
            QSKIP("the user's group has no name");
        EnvironmentValue shared("CLINORA_SHARED_GROUP", QByteArray(g->gr_name));
        QTemporaryDir dir;
        const QString folder = makeDemo(dir);
        // 02770 is the setgid bit plus full access for owner and group, so files made in the
        // folder take the folder's group; the files then get 0660 instead of 0600.
        QCOMPARE(modeOf(folder), 02770);
        QCOMPARE(modeOf(QDir(folder).filePath(QStringLiteral("station.ini"))), 0660);
        QCOMPARE(modeOf(QDir(folder).filePath(QStringLiteral("clinora.db"))), 0660);
        QCOMPARE(db::files::exposed(db::files::embeddedFiles(folder)), QStringList());
    }

    void settingsFileIsPrivate()
    {
        // Setting a value makes the settings file be written; the last of userStoreFiles is the
        // file checked.
        core::settings::setOpdLocation(QStringLiteral("er"));
        const QStringList files = core::settings::userStoreFiles();
        QCOMPARE(modeOf(files.last()), 0600);
        QCOMPARE(db::files::exposed(files), QStringList());
    }

    // The settings file never holds the password: without a secret store the text with a
    // password is refused, and one without is kept.
    void passwordNeverReachesTheSettingsFile()
    {
        QString error;
        // The braced password holds a semicolon, and no secret store is available here, so the
        // text is refused; the error points to the environment variable and must not echo the
        // password.
        QVERIFY(!core::settings::setConfiguredConnectionText(QStringLiteral("odbc:DSN=hosp;UID=station;PWD={s3;cret}"), &error));
        QVERIFY2(error.contains(QStringLiteral("CLINORA_ODBC_PASSWORD")), qPrintable(error));
        QVERIFY(!error.contains(QStringLiteral("s3;cret")));
        QVERIFY(core::settings::setConfiguredConnectionText(QStringLiteral("odbc:DSN=hosp;UID=station")));
        QCOMPARE(core::settings::configuredConnectionText(), QStringLiteral("odbc:DSN=hosp;UID=station"));
        QFile file(core::settings::userStoreFiles().last());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("s3"));
        // Clears the stored text so later tests start with no configured connection.
        core::settings::setConfiguredConnectionText(QString());
    }

    // The log-on component hands the password on as ODBC reads it.
    void logonComponentReadsABracedPassword()
    {
        components::LogonOptions options;
        // Inside braces a semicolon does not end the value and "}}" stands for one "}", so
        // {a;b}}c} gives a;b}c, and Database after it is still read.
        options.connectionText = QStringLiteral("odbc:DSN=hosp;UID=station;PWD={a;b}}c};Database=Patient_Data");
        components::StationLogon logon(options);
        QCOMPARE(logon.serverpassword(), QStringLiteral("a;b}c"));
        QCOMPARE(logon.UserId(), QStringLiteral("station"));
        QCOMPARE(logon.Database(), QStringLiteral("Patient_Data"));
    }

    void connectionTextIsCompleted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("typed");   // "CANCEL": the prompt is cancelled
        QTest::addColumn<QString>("expected"); // "NONE": nothing to open
        QTest::addColumn<bool>("asked");
        // Rows: embedded text and text that already has PWD pass unchanged; with no user given
        // nothing is asked; an environment value is braced with "}" doubled, so e;n}v becomes
        // {e;n}}v}; "User ID" counts as a user, so the typed password is added.
        QTest::newRow("embedded") << "embedded:/srv/opd" << "" << "x" << "embedded:/srv/opd" << false;
        QTest::newRow("password given") << "odbc:DSN=h;UID=u;PWD=p" << "" << "x" << "odbc:DSN=h;UID=u;PWD=p" << false;
        QTest::newRow("no user") << "odbc:DSN=h;Trusted_Connection=yes" << "" << "x" << "odbc:DSN=h;Trusted_Connection=yes" << false;
        QTest::newRow("from the environment") << "odbc:DSN=h;UID=u" << "e;n}v" << "x" << "odbc:DSN=h;UID=u;PWD={e;n}}v}" << false;
        QTest::newRow("asked") << "odbc:DSN=h;User ID=u" << "" << "typed" << "odbc:DSN=h;User ID=u;PWD={typed}" << true;
        QTest::newRow("asked, cancelled") << "odbc:DSN=h;UID=u" << "" << "CANCEL" << "NONE" << true;
    }

    void connectionTextIsCompleted()
    {
        QFETCH(QString, text);
        QFETCH(QString, environment);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, asked);
        // The variable is set only for rows that give a value and is unset when the test function
        // returns.
        std::optional<EnvironmentValue> env;
        if (!environment.isEmpty())
            env.emplace("CLINORA_ODBC_PASSWORD", environment.toUtf8());
        bool wasAsked = false;
        // The lambda stands for the password prompt; it records that it was called and returns no
        // value when the row cancels it.
        const std::optional<QString> completed = core::settings::completeConnectionText(text, [&]() -> std::optional<QString> {
            wasAsked = true;
            if (typed == QLatin1String("CANCEL"))
                return std::nullopt;
            return typed;
        });
        QCOMPARE(wasAsked, asked);
        // An empty result, meaning nothing is to be opened, is compared as "NONE".
        QCOMPARE(completed.value_or(QStringLiteral("NONE")), expected);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Settings are initialised once, before any test runs, because several tests read and write
    // core::settings.
    core::settings::initialise();
    TestStationFiles test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_station_files.moc"
