/*
 * Keeps one process-wide State behind a mutex: the file options, the open log file and the handler
 * that was installed before. install stores the options, opens the file and chains handler in
 * front of the previous handler. handler formats each message, rotates when the next line would
 * pass maxBytes, writes and flushes the line, then passes the message on. uninstall puts the
 * previous handler back and closes the file.
 */
#include "db/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cstdio>
#include <memory>

Q_LOGGING_CATEGORY(lcConnection, "clinora.connection", QtInfoMsg)
Q_LOGGING_CATEGORY(lcServer, "clinora.server", QtInfoMsg)
Q_LOGGING_CATEGORY(lcReports, "clinora.reports", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSecurity, "clinora.security", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUi, "clinora.ui", QtInfoMsg)

namespace db::log {

namespace {

struct State {
    QMutex mutex;
    FileOptions options;
    std::unique_ptr<QFile> file;
    QtMessageHandler previous = nullptr;
    bool installed = false;
};

// A message raised while this thread writes one (a file error Qt reports) is not written again,
// and does not wait for the lock this thread holds.
thread_local bool writing = false;

State &state()
{
    // A function-local static is built on first use, so the state exists before any message
    // arrives.
    static State s;
    return s;
}

const char *typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "debug";
    case QtInfoMsg: return "info";
    case QtWarningMsg: return "warning";
    case QtCriticalMsg: return "critical";
    case QtFatalMsg: return "fatal";
    }
    return "?";
}

QString pathOf(const FileOptions &o, int generation)
{
    const QString base = QDir(o.folder).filePath(o.name + QStringLiteral(".log"));
    return generation == 0 ? base : base + QLatin1Char('.') + QString::number(generation);
}

bool openFile(State &s)
{
    // The old file is closed first, so a failed open leaves no file, and the handler then writes
    // only to Qt's output.
    s.file.reset();
    if (s.options.folder.isEmpty() || s.options.name.isEmpty())
        return false;
    if (!QFileInfo(s.options.folder).isDir()) {
        if (!QDir().mkpath(s.options.folder))
            return false;
        // A folder made for the log is the user's alone, as its files are.
        QFile::setPermissions(s.options.folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    auto file = std::make_unique<QFile>(pathOf(s.options, 0));
    // Only the user reads the log: it names employees and the statements that failed.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    s.file = std::move(file);
    return true;
}

// The current file becomes generation 1, 1 becomes 2, …; the oldest beyond the kept ones goes.
void rotate(State &s)
{
    s.file.reset();
    const int keep = std::max(0, s.options.generations);
    // With keep 4, .log.4 is removed, .log.3 becomes .log.4, and so on down to .log becoming
    // .log.1; then a new .log is opened.
    QFile::remove(pathOf(s.options, keep));
    for (int g = keep - 1; g >= 0; --g) {
        if (QFile::exists(pathOf(s.options, g)))
            QFile::rename(pathOf(s.options, g), pathOf(s.options, g + 1));
    }
    // With no generations kept, the current file is removed rather than moved.
    if (keep == 0)
        QFile::remove(pathOf(s.options, 0));
    openFile(s);
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    State &s = state();
    if (!writing) {
        writing = true;
        QMutexLocker lock(&s.mutex);
        if (s.file) {
            QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8();
            line += ' ';
            line += typeName(type);
            line += ' ';
            line += context.category ? context.category : "default";
            line += ": ";
            line += message.toUtf8();
            line += '\n';
            // An empty file always takes the line, so a line longer than maxBytes is still written
            // instead of rotating again and again.
            if (s.file->size() > 0 && s.file->size() + line.size() > s.options.maxBytes)
                rotate(s);
            // rotate may fail to reopen the file and leave it null.
            if (s.file) {
                s.file->write(line);
                s.file->flush();
            }
        }
        writing = false;
    }
    // The message is passed on even while writing is set, so it still reaches Qt's output.
    if (s.previous)
        s.previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

void install(const FileOptions &options)
{
    State &s = state();
    {
        QMutexLocker lock(&s.mutex);
        s.options = options;
        openFile(s);
    }
    // The handler is installed only once; a later install changes the options and the file and
    // keeps the first previous handler.
    if (!s.installed) {
        s.previous = qInstallMessageHandler(handler);
        s.installed = true;
    }
}

void uninstall()
{
    State &s = state();
    if (s.installed) {
        qInstallMessageHandler(s.previous);
        s.previous = nullptr;
        s.installed = false;
    }
    QMutexLocker lock(&s.mutex);
    s.file.reset();
}

QString currentFile()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return s.file ? s.file->fileName() : QString();
}

} // namespace db::log
