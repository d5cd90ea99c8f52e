/*
 * Registers benchmarks, times them, prints their results and builds the demo databases they run
 * on; `main` parses the options and runs the chosen benchmarks. Each `Registration` object adds a
 * named function to a shared list before `main` starts. `main` calls each chosen entry once per
 * history size, after setting `scaleSuffix`, which `report` appends to every name. A benchmark
 * typically calls `demoFolder` for its files, times its work with `medianMs` or `medianMsPair`,
 * and prints one line per measurement through `report`.
 */
#include "bench/Bench.h"

#include "db/Connection.h"
#include "db/EmbeddedBackend.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"

#include <QCommandLineParser>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace bench {

// The list is a function-local static, so it exists by the first `Registration` constructor call,
// even when that runs during static initialisation of another file.
QList<Entry> &entries()
{
    static QList<Entry> list;
    return list;
}

Registration::Registration(const QString &name, const QString &description, Function function)
{
    entries().append({name, description, std::move(function)});
}

// Runs `work` once untimed, then max(1, repeats) timed runs, and returns the middle of the sorted
// times. With 15 repeats that is index 7, the eighth of fifteen; with 4 it is index 2, the upper
// of the two middle values. A repeat count of zero or less still times one run.
double medianMs(int repeats, const std::function<void()> &work)
{
    work();   // warm-up: caches, prepared statements
    QList<double> times;
    for (int i = 0; i < std::max(1, repeats); ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.append(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// Each round times `a` and then `b` back to back, so both sides see the same drift in load and
// caches. Each gets one untimed warm-up call and the same median rule as `medianMs`.
QPair<double, double> medianMsPair(int repeats, const std::function<void()> &a, const std::function<void()> &b)
{
    a();
    b();
    QList<double> ta, tb;
    for (int i = 0; i < std::max(1, repeats); ++i) {
        for (int k = 0; k < 2; ++k) {
            QElapsedTimer t;
            t.start();
            (k == 0 ? a : b)();
            (k == 0 ? ta : tb).append(double(t.nsecsElapsed()) / 1e6);
        }
    }
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    return {ta.at(ta.size() / 2), tb.at(tb.size() / 2)};
}

namespace {
// Set by `main` before each call to a benchmark and read by `report`; empty when one size is
// measured.
QString scaleSuffix;   // "@10000" when several history sizes are measured in one run
}

void report(const QString &name, const QList<QPair<QString, double>> &times, double ratio)
{
    QTextStream out(stdout);
    out << name << scaleSuffix;
    for (const auto &t : times)
        out << '\t' << t.first << '=' << QString::number(t.second, 'f', 3) << "ms";
    out << '\t' << QString::number(ratio, 'f', 3) << '\n';
    out.flush();
}

// The folder name holds the visit count and surname option; e.g. 10000 visits with few surnames
// gives "demo-v7-10000-few-surnames". The marker is written only after `createDemo` returns, so a
// folder from an interrupted build has none and is deleted and rebuilt on the next run.
QString demoFolder(const Options &options)
{
    // The name says how the demo was made, so that a demo of an earlier generator is not reused.
    const QString folder = QDir(options.dataFolder).filePath(
        QStringLiteral("demo-v7-%1%2").arg(options.visits).arg(options.fewSurnames ? QStringLiteral("-few-surnames") : QString()));
    const QString marker = QDir(folder).filePath(QStringLiteral("bench-ready"));
    if (QFile::exists(marker))
        return folder;
    QDir(folder).removeRecursively();
    QTextStream err(stderr);
    err << "Building a demo database with " << options.visits << " past visits in " << folder << " …\n";
    err.flush();
    QElapsedTimer t;
    t.start();
    QDir().mkpath(folder);
    {
        // The server is destroyed at the end of this block, before the marker is written and the
        // folder returned.
        server::EmbeddedServer srv(folder);
        server::DemoOptions demo;
        demo.historyVisits = options.visits;
        demo.fewSurnames = options.fewSurnames;
        server::createDemo(srv, demo);
    }
    err << "… built in " << t.elapsed() / 1000.0 << " s\n";
    QFile f(marker);
    // Only the marker's existence is checked, so an empty file is enough.
    f.open(QIODevice::WriteOnly);
    return folder;
}

} // namespace bench

int main(int argc, char *argv[])
{
    // Rendering benchmarks paint (reports, list colouring): a GUI application on the offscreen
    // platform unless a display is asked for.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Set before the application is built, so the offscreen platform applies to it.
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Clinora benchmarks: one line each, the ratio last."));
    parser.addHelpOption();
    QCommandLineOption visits(QStringLiteral("visits"), QStringLiteral("Visits in the history (default 1000000); several sizes separated by commas "
                                                                 "(10000,100000,1000000) run each benchmark on each, the size after @ in the name."), QStringLiteral("N"), QStringLiteral("1000000"));
    QCommandLineOption repeats(QStringLiteral("repeats"), QStringLiteral("Timed runs per measurement (default 15)."), QStringLiteral("N"), QStringLiteral("15"));
    QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Folder for the generated databases (default: the temporary folder)."), QStringLiteral("DIR"));
    QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the benchmarks."));
    QCommandLineOption few(QStringLiteral("few-surnames"),
                           QStringLiteral("Give the history's patients only 25 surnames (a worst case for name searches)."));
    parser.addOptions({visits, repeats, data, list, few});
    parser.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("Benchmarks to run (default: all)."), QStringLiteral("[NAME …]"));
    parser.process(app);

    if (parser.isSet(list)) {
        QTextStream out(stdout);
        for (const bench::Entry &e : bench::entries())
            out << e.name << '\t' << e.description << '\n';
        return 0;
    }
    bench::Options options;
    QList<qint64> sizes;
    // "10000, 100000" gives two sizes once trimmed; empty parts are skipped; "abc" or "-5" ends
    // the program with code 2.
    for (const QString &v : parser.value(visits).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = v.trimmed().toLongLong(&ok);
        if (!ok || n < 0) {
            std::fprintf(stderr, "clinora-bench: --visits takes numbers separated by commas, not \"%s\"\n", qPrintable(v));
            return 2;
        }
        sizes.append(n);
    }
    // E.g. "--visits ," leaves no sizes, so the `Options` default is used.
    if (sizes.isEmpty())
        sizes.append(options.visits);
    // A non-number gives 0, which the timing helpers raise to one timed run.
    options.repeats = parser.value(repeats).toInt();
    options.fewSurnames = parser.isSet(few);
    options.dataFolder = parser.isSet(data) ? parser.value(data)
                                            : QDir(QDir::tempPath()).filePath(QStringLiteral("clinora-bench"));
    const QStringList wanted = parser.positionalArguments();
    int ran = 0;
    try {
        // Each entry runs on every size before the next entry starts; `ran` counts entries, not
        // sizes.
        for (const bench::Entry &e : bench::entries()) {
            if (!wanted.isEmpty() && !wanted.contains(e.name))
                continue;
            for (qint64 size : sizes) {
                options.visits = size;
                bench::scaleSuffix = sizes.size() > 1 ? QStringLiteral("@%1").arg(size) : QString();
                e.function(options);
            }
            ++ran;
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "clinora-bench: %s\n", e.what());
        return 1;
    } catch (const server::ServerError &e) {
        std::fprintf(stderr, "clinora-bench: %s\n", e.what());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "clinora-bench: %s\n", e.what());
        return 1;
    }
    // Code 2 only when names were given and none matched; unknown names beside a matched one are
    // ignored.
    if (ran == 0 && !wanted.isEmpty()) {
        std::fprintf(stderr, "clinora-bench: no benchmark named %s (see --list)\n", qPrintable(wanted.join(QLatin1Char(' '))));
        return 2;
    }
    return 0;
}
