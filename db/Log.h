#pragma once

// The station's log: one category per concern, and a message handler that keeps Qt's own output
// (standard error, or the systemd journal where Qt is built for it) and also writes a
// size-capped, rotating file.
//
//   clinora.connection  connections opened and refused, failed statements with their error number
//   clinora.server      the embedded server: its store, the demo
//   clinora.reports     report runs with their time, files written
//   clinora.security    log-ons refused, cipher settings missing
//   clinora.ui          start-up, windows' errors shown to the user
//
// Information and above are on by default; QT_LOGGING_RULES switches the detail
// ("clinora.*.debug=true", "clinora.reports.info=false"). Never log a password, a cipher key or a
// patient's clinical text: connection texts go through db::maskPassword, statements are logged
// without their values (which are bound, never in the text).

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcConnection)
Q_DECLARE_LOGGING_CATEGORY(lcServer)
Q_DECLARE_LOGGING_CATEGORY(lcReports)
Q_DECLARE_LOGGING_CATEGORY(lcSecurity)
Q_DECLARE_LOGGING_CATEGORY(lcUi)

namespace db::log {

struct FileOptions {
    QString folder;                // created when missing
    QString name;                  // the file's base name: "<name>.log", "<name>.log.1", …
    qint64 maxBytes = 1024 * 1024; // a file reaching this size becomes "<name>.log.1"
    int generations = 4;           // older files kept beside the current one
};

// Installs the handler for the whole process: every message Qt lets through goes to the handler
// that was installed before (Qt's default output) and to the file. When the
// file cannot be opened the messages still go to Qt's output. Calling it again changes the file.
void install(const FileOptions &options);

// Restores the handler that was installed before and closes the file.
void uninstall();

// The file messages are written to; empty when none is open.
QString currentFile();

} // namespace db::log
