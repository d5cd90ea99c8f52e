#pragma once

#include "db/Error.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QTextStream>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Stations in processes of their own for the save tests: the test program started again as
// "--child MODE FOLDER INDEX SAVES" (its main hands such a run to its child code).
namespace testsupport {

// Starts a station whose saves go on until it is killed, waits for its "ready" line, lets it save
// for a random 5 to 80 ms and kills it (SIGKILL). Returns what went wrong, empty when nothing did.
inline QString killStationMidSave(const QString &mode, const QString &folder)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), mode, folder, QStringLiteral("0"), QStringLiteral("0")});
    if (!child.waitForStarted())
        return QStringLiteral("the child did not start");
    QByteArray output;
    while (!output.contains("ready\n")) {
        if (!child.waitForReadyRead(30000))
            return QStringLiteral("the child did not start its saves");
        output += child.readAllStandardOutput();
    }
    QThread::usleep(QRandomGenerator::global()->bounded(5000, 80000));
    child.kill();
    if (!child.waitForFinished(30000))
        return QStringLiteral("the killed child did not end");
    return {};
}

// Starts `count` stations (indexes 0..count-1), each making `saves` saves, and waits for all of
// them. Returns what went wrong, empty when every one ended cleanly.
inline QString runStations(const QString &mode, const QString &folder, int count, int saves)
{
    std::vector<std::unique_ptr<QProcess>> stations;
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--child"), mode, folder, QString::number(i), QString::number(saves)});
        if (!p->waitForStarted())
            return QStringLiteral("station %1 did not start").arg(i);
        stations.push_back(std::move(p));
    }
    for (std::size_t i = 0; i < stations.size(); ++i) {
        QProcess &p = *stations[i];
        if (!p.waitForFinished(180000))
            return QStringLiteral("station %1 did not end").arg(i);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("station %1 failed: %2").arg(i).arg(QString::fromUtf8(p.readAllStandardError()));
    }
    return {};
}

// The child's half of a test program's main: when started as "--child MODE FOLDER INDEX SAVES",
// runs `child(mode, folder, index, saves)` without a window and answers its exit code (a failure's
// text goes to stderr and the code is 1); otherwise answers nothing and the tests run.
inline std::optional<int> runChildStation(int argc, char *argv[],
                                          const std::function<int(const QString &, const QString &, int, int)> &child)
{
    if (argc < 6 || qstrcmp(argv[1], "--child") != 0)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    try {
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]).toInt(),
                     QString::fromLocal8Bit(argv[5]).toInt());
    } catch (const db::DbError &e) {
        QTextStream(stderr) << e.info().description << Qt::endl;
    } catch (const std::exception &e) {
        QTextStream(stderr) << e.what() << Qt::endl;
    }
    return 1;
}

} // namespace testsupport
