// The installed station: where programs find their report files, and an installation made with
// `cmake --install` into a folder of its own, whose programs run and find their reports there.

#include "reports/ReportRunner.h"
#include "support/db/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates each relative path under root, with any missing parent folders. It stops at the first
// path that cannot be made and returns false. An empty list creates nothing and returns true.
bool makeFolders(const QString &root, const QStringList &folders)
{
    for (const QString &f : folders)
        if (!QDir(root).mkpath(f))
            return false;
    return true;
}

// Outcome of one child process. exitCode stays -1 when the process timed out, could not start or
// did not exit normally, so a check for exitCode == 0 fails in all of those cases.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with the given environment and waits up to 300000 ms (five minutes). If the
// program cannot start, waitForFinished returns false at once, so err gets the error string and
// out stays empty. Output is read only after the process finishes and is decoded as UTF-8.
Run run(const QString &program, const QStringList &args,
        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        r.err = QStringLiteral("did not finish: ") + p.errorString();
        return r;
    }
    // A crash yields NormalExit false, so its exit code is replaced by -1 instead of whatever
    // exitCode() reports.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// prefix_ is one temporary installation folder shared by every slot and removed when the test
// object is destroyed. The slots that need an installation call install(), which runs cmake only
// once.
class TestInstall : public QObject {
    Q_OBJECT

    QTemporaryDir prefix_;
    // Together with installError_, this caches the first outcome. After a failure, installError_
    // is non-empty, so install() returns false at once, is never retried, and every dependent test
    // reports the same cmake output.
    bool installed_ = false;
    QString installError_;

    // Maps a path relative to the installation prefix into the temporary folder, e.g.
    // "bin/clinora" becomes "<prefix>/bin/clinora".
    QString installed(const QString &path) const { return QDir(prefix_.path()).filePath(path); }

    // One installation for the tests that need it.
    bool install()
    {
        // Already installed, or already failed: return the cached answer without running cmake
        // again.
        if (installed_ || !installError_.isEmpty())
            return installed_;
        // CLINORA_CMAKE_COMMAND and CLINORA_BUILD_DIR must be defined at compile time as string
        // literals. The build tree is installed into prefix_ with --prefix, so nothing goes
        // outside the temporary folder.
        const Run r = run(QStringLiteral(CLINORA_CMAKE_COMMAND),
                          {QStringLiteral("--install"), QStringLiteral(CLINORA_BUILD_DIR), QStringLiteral("--prefix"),
                           prefix_.path()});
        // Standard output and error are joined so that the failure message shows cmake's own
        // diagnostics.
        if (r.exitCode != 0)
            installError_ = r.out + r.err;
        installed_ = r.exitCode == 0;
        return installed_;
    }

private slots:
    // Each row names what to create under a fresh root folder and the reports folder expected for
    // a program in root/bin, relative to root. An entry starting with "file:" makes a plain file
    // instead of a folder.
    void reportsFolderOfAProgram_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("expected");
        QTest::newRow("build tree: beside the program") << QStringList{"bin/Reports"} << QStringLiteral("bin/Reports");
        QTest::newRow("installed: the data folder")
            << QStringList{"bin", "share/clinora/reports"} << QStringLiteral("share/clinora/reports");
        QTest::newRow("both: beside the program wins")
            << QStringList{"bin/Reports", "share/clinora/reports"} << QStringLiteral("bin/Reports");
        QTest::newRow("neither: beside the program") << QStringList{"bin"} << QStringLiteral("bin/Reports");
        // A regular file at bin/Reports must not count as the folder beside the program, so the
        // data folder is expected instead.
        QTest::newRow("a file named Reports is no folder")
            << QStringList{"bin", "share/clinora/reports", "file:bin/Reports"}
            << QStringLiteral("share/clinora/reports");
    }

    void reportsFolderOfAProgram()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        QTemporaryDir root;
        for (const QString &f : folders) {
            // mid(5) strips the five characters of "file:", so "file:bin/Reports" becomes
            // "bin/Reports". QFile does not create parent folders, so "bin" must come earlier in
            // the row's list.
            if (f.startsWith(QLatin1String("file:"))) {
                QFile file(root.filePath(f.mid(5)));
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(makeFolders(root.path(), {f}));
            }
        }
        // The expectation goes through cleanPath, so reportsFolderFor must return a cleaned path
        // for QCOMPARE's exact string match.
        QCOMPARE(reports::reportsFolderFor(root.filePath(QStringLiteral("bin"))),
                 QDir::cleanPath(root.filePath(expected)));
    }

    // The manual page and bitmap icon rows are added only when help2man or rsvg-convert is found
    // on the search path.
    void installLayout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("station") << QStringLiteral("bin/clinora");
        QTest::newRow("console") << QStringLiteral("bin/clinora-sql");
        QTest::newRow("reports program") << QStringLiteral("bin/clinora-report");
        QTest::newRow("a report file") << QStringLiteral("share/clinora/reports/DailyOPDLogbook.rpt");
        QTest::newRow("menu entry") << QStringLiteral("share/applications/org.clinora.Clinora.desktop");
        QTest::newRow("metainfo") << QStringLiteral("share/metainfo/org.clinora.Clinora.metainfo.xml");
        QTest::newRow("icon") << QStringLiteral("share/icons/hicolor/scalable/apps/org.clinora.Clinora.svg");
        if (!QStandardPaths::findExecutable(QStringLiteral("help2man")).isEmpty())
            QTest::newRow("manual page") << QStringLiteral("share/man/man1/clinora-report.1.gz");
        if (!QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty())
            QTest::newRow("bitmap icon") << QStringLiteral("share/icons/hicolor/48x48/apps/org.clinora.Clinora.png");
    }

    void installLayout()
    {
        QFETCH(QString, path);
        QVERIFY2(install(), qPrintable(installError_));
        // The failure message names the missing relative path.
        QVERIFY2(QFileInfo::exists(installed(path)), qPrintable(path));
    }

    void noBenchmarkOrTestIsInstalled()
    {
        QVERIFY2(install(), qPrintable(installError_));
        // QDir's default sorting is by name, so the exact list compares in alphabetical order. Any
        // extra file in bin, such as a benchmark or test program, makes it differ.
        const QStringList programs = QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files);
        QCOMPARE(programs, (QStringList{"clinora", "clinora-report", "clinora-sql"}));
    }

    // The installed programs run from their own libraries and find the installed report files,
    // not the build tree's.
    void installedProgramsRun_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // The expectation is a substring checked with contains, so any version starting with "1."
        // matches.
        QTest::newRow("station version") << QStringLiteral("clinora") << QStringList{"--version"}
                                         << QStringLiteral("Clinora 1.");
        QTest::newRow("console version") << QStringLiteral("clinora-sql") << QStringList{"--version"}
                                         << QStringLiteral("clinora-sql 1.");
        QTest::newRow("report version") << QStringLiteral("clinora-report") << QStringList{"--version"}
                                        << QStringLiteral("clinora-report 1.");
        QTest::newRow("report found") << QStringLiteral("clinora-report")
                                      << QStringList{"--report", "DailyOPDLogbook.rpt", "--describe"}
                                      << QStringLiteral("DailyOPDLogbook.rpt:");
    }

    void installedProgramsRun()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QVERIFY2(install(), qPrintable(installError_));
        // The offscreen platform lets the GUI station print its version without a display.
        // Removing LD_LIBRARY_PATH means the installed program cannot pick up libraries through
        // it, so it must resolve them from its installation or the system.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("LD_LIBRARY_PATH"));
        const Run r = run(installed(QStringLiteral("bin/") + program), args, env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(expected), qPrintable(r.out));
        // Its libraries are the installed ones.
        const Run ldd = run(QStringLiteral("ldd"), {installed(QStringLiteral("bin/") + program)});
        // The trailing "/" joins the macro's string literal with the slash, so any library
        // resolved from inside the build folder shows up in ldd's output.
        QVERIFY2(!ldd.out.contains(QStringLiteral(CLINORA_BUILD_DIR "/")), qPrintable(ldd.out));
    }

    void menuEntryAndMetainfoValidate_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate") << QStringList()
                                       << QStringLiteral("share/applications/org.clinora.Clinora.desktop");
        QTest::newRow("metainfo") << QStringLiteral("appstreamcli") << QStringList{"validate", "--no-net"}
                                  << QStringLiteral("share/metainfo/org.clinora.Clinora.metainfo.xml");
    }

    void menuEntryAndMetainfoValidate()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, args);
        QFETCH(QString, file);
        const QString tool = QStandardPaths::findExecutable(validator);
        // Rows whose validator is not on the search path are skipped before install() runs, so
        // skipping alone never triggers an installation.
        if (tool.isEmpty())
            QSKIP("the validator is not installed");
        QVERIFY2(install(), qPrintable(installError_));
        // args is this row's local copy, so appending the installed file's path puts it last on
        // the validator's command line.
        const Run r = run(tool, args << installed(file));
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    }
};

// QTEST_MAIN runs every private slot in turn, calling each _data function first and then the test
// once per row.
QTEST_MAIN(TestInstall)
#include "tst_install.moc"
