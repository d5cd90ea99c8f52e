#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The benchmarks of clinora-bench. Each makes its own data, measures the station's way and a
// baseline in the same run, and prints one line: its name, the median times, and the ratio as
// the last field.
namespace bench {

struct Options {
    qint64 visits = 1000000;     // size of the visit history the data-driven benchmarks build
    int repeats = 15;            // timed runs per measurement (the median is reported)
    QString dataFolder;          // where generated databases are kept between runs
    bool fewSurnames = false;    // the history's patients with the small demo's 25 surnames
};

using Function = std::function<void(const Options &)>;

struct Registration {
    Registration(const QString &name, const QString &description, Function function);
};

struct Entry {
    QString name;
    QString description;
    Function function;
};
QList<Entry> &entries();

// Runs `work` `repeats` times (after one warm-up run) and returns the median in milliseconds.
double medianMs(int repeats, const std::function<void()> &work);

// Runs `a` and `b` alternately `repeats` times each (after a warm-up of both), so that both see
// the same machine, and returns their medians in milliseconds.
QPair<double, double> medianMsPair(int repeats, const std::function<void()> &a, const std::function<void()> &b);

// Prints "name<TAB>label=value ms …<TAB>ratio" and flushes.
void report(const QString &name, const QList<QPair<QString, double>> &times, double ratio);

// A demo database with `visits` past visits under options.dataFolder, made once and reused.
QString demoFolder(const Options &options);

} // namespace bench
