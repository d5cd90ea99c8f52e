// clinora-sql: runs T-SQL statements on a station's database (embedded folder or ODBC) and prints
// each result as tab-separated lines with a header row. For support staff and scripts: a batch may
// hold several statements, in BEGIN TRAN … COMMIT (or ROLLBACK) to run them all or none, and
// --check verifies the embedded store.

#include "core/Settings.h"
#include "core/Version.h"
#include "db/AuditTrail.h"
#include "db/FileAccess.h"
#include "db/Connection.h"
#include "db/ConnectionText.h"
#include "db/EmbeddedBackend.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/tsql/Translator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <optional>

namespace {

// Renders one cell on a single line. A null or invalid value prints as NULL, and a date-time as
// year-month-day and time with milliseconds. Anything else prints as its text with tabs and line
// breaks turned into spaces, so "a\tb" prints as "a b" and cannot shift the columns.
QString cellText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("NULL");
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QString s = v.toString();
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

// Prints each row as it is read: a result of any size needs no more memory than one row.
class Printer : public db::RowSink {
public:
    // Writes to the caller's stream, which must outlive the printer because only a reference is
    // kept.
    explicit Printer(QTextStream &out) : out_(out) {}
    // Each result set gets its own tab-joined header, so a text with several statements prints
    // several header lines.
    void beginSet(const QStringList &columns) override { out_ << columns.join(QLatin1Char('\t')) << '\n'; }
    // Cells are written tab-separated, with no trailing tab, and the row ends with a newline.
    void row(QVariantList &&values) override
    {
        for (int i = 0; i < values.size(); ++i) {
            if (i > 0)
                out_ << '\t';
            out_ << cellText(values.at(i));
        }
        out_ << '\n';
    }

private:
    QTextStream &out_;
};

// Statements from standard input: blocks separated by lines that read GO; without any GO line,
// each non-empty line is one statement.
QStringList readStatements(QTextStream &in)
{
    // All of standard input is read before splitting, so the statements, unlike the rows, are held
    // in memory at once.
    QStringList lines;
    while (!in.atEnd())
        lines.append(in.readLine());
    // One GO line anywhere switches the whole input to block mode. Lines SELECT 1 and SELECT 2
    // alone give two statements, but followed by a GO line they form one statement of two lines.
    bool hasGo = false;
    for (const QString &l : lines)
        if (l.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            hasGo = true;
    QStringList statements;
    if (!hasGo) {
        for (const QString &l : lines)
            if (!l.trimmed().isEmpty())
                statements.append(l.trimmed());
        return statements;
    }
    QString current;
    for (const QString &l : lines) {
        if (l.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
            // Empty blocks, such as the one between two GO lines in a row, are dropped.
            if (!current.trimmed().isEmpty())
                statements.append(current.trimmed());
            current.clear();
        } else {
            current += l + QLatin1Char('\n');
        }
    }
    // The text after the last GO line is a statement too, when it is not blank.
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

} // namespace

// Options are handled in a fixed order: --check first, then the time checks and the demo folder,
// then the connection and --verify-audit. The clock settings, the demo and the statistics follow,
// and last the statements, translated or run. The exit status is 0 when done, 1 on a failure or on
// problems found, and 2 on a usage error.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clinora-sql"));
    QCoreApplication::setApplicationVersion(core::version());
    core::settings::initialise();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs T-SQL on a Clinora station database and prints the rows tab-separated."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption connect(QStringLiteral("connect"), QStringLiteral("embedded:<folder> or odbc:<connection string>"), QStringLiteral("CONN"));
    QCommandLineOption statement(QStringList{QStringLiteral("e")}, QStringLiteral("A statement to run (repeatable); without it, statements are read from standard input."), QStringLiteral("T-SQL"));
    QCommandLineOption serverTime(QStringLiteral("server-time"), QStringLiteral("Fix the embedded server's clock for this run."), QStringLiteral("YYYY-MM-DD hh:mm:ss"));
    QCommandLineOption saveServerTime(QStringLiteral("save-server-time"), QStringLiteral("Fix the embedded server's clock for every program on this folder (\"now\" goes back to the real clock)."), QStringLiteral("YYYY-MM-DD hh:mm:ss|now"));
    QCommandLineOption createDemo(QStringLiteral("create-demo"), QStringLiteral("Create the demo hospital in an empty embedded folder."));
    QCommandLineOption visits(QStringLiteral("visits"), QStringLiteral("With --create-demo: add N past visits (a long history for benchmarks)."), QStringLiteral("N"));
    QCommandLineOption holiday(QStringLiteral("holiday-today"), QStringLiteral("With --create-demo: make today a holiday."));
    QCommandLineOption translateOnly(QStringLiteral("translate"), QStringLiteral("Print what the embedded server runs for each statement instead of running it."));
    QCommandLineOption statistics(QStringLiteral("update-statistics"), QStringLiteral("Refresh the embedded store's query-planner statistics (after a large import)."));
    QCommandLineOption check(QStringLiteral("check"), QStringLiteral("Check the embedded store's integrity (SQLite's integrity check, with the server's collation): prints \"ok\" or the problems found, and exits with 1 on problems."));
    parser.addOptions({connect, statement, serverTime, saveServerTime, createDemo, visits, holiday, translateOnly, statistics, check});
    QCommandLineOption verifyAudit(QStringLiteral("verify-audit"), QStringLiteral("Walk the audit trail's hash chain; name the first row altered, removed or out of place (exit 1)."));
    parser.addOption(verifyAudit);
    parser.addPositionalArgument(QStringLiteral("batch"), QStringLiteral(
        "Statements come from -e or standard input: blocks separated by GO lines, or one statement a line without "
        "GO. One text may hold several statements (separated by ';' or not): the row sets of each are printed. "
        "BEGIN TRAN … COMMIT runs the statements between all or none; an error, or the end of the run "
        "without COMMIT, rolls them back. Example: -e \"BEGIN TRAN; UPDATE Patient_Data..tbAdmLastNumber SET "
        "LastOPDNum = LastOPDNum + 1; SELECT LastOPDNum FROM Patient_Data..tbAdmLastNumber; COMMIT\""));
    // process answers --help and --version and exits on an unknown option.
    parser.process(app);
    core::settings::installLog(QStringLiteral("clinora-sql"));

    if (!parser.isSet(connect)) {
        err << "clinora-sql: --connect is required\n";
        return 2;
    }
    // --check returns before the time options and the connection: it opens the embedded server
    // directly and ignores every other option.
    if (parser.isSet(check)) {
        // Read the store as it is: a folder without one is an error, never made here.
        const QString target = parser.value(connect);
        if (!target.startsWith(QLatin1String("embedded:"))) {
            err << "clinora-sql: --check needs an embedded connection (embedded:<folder>)\n";
            return 2;
        }
        const QString folder = target.mid(int(qstrlen("embedded:")));
        // storePath names the store file within the folder; the test runs before the server is
        // constructed.
        if (!QFileInfo::exists(server::EmbeddedServer::storePath(folder))) {
            err << "clinora-sql: no store in " << folder << "\n";
            return 2;
        }
        try {
            server::EmbeddedServer srv(folder);
            const server::ResultSet r = srv.query(QStringLiteral("PRAGMA integrity_check"));
            QStringList problems;
            for (const QVariantList &row : r.rows)
                problems << row.value(0).toString();
            out << problems.join(QLatin1Char('\n')) << '\n';
            out.flush();
            // Exit 0 needs exactly one row reading ok; any other result, one problem or many,
            // gives 1.
            return problems == QStringList{QStringLiteral("ok")} ? 0 : 1;
        } catch (const server::ServerError &e) {
            err << "clinora-sql: " << e.message() << "\n";
            return 1;
        }
    }
    // The server time is checked before anything is opened: a wrong one changes nothing.
    auto parseTime = [&](const QString &text) -> std::optional<QDateTime> {
        // Parses the exact format yyyy-MM-dd HH:mm:ss. A day that does not exist, a missing time
        // or extra text fails, and the message is printed before returning.
        const QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!t.isValid()) {
            err << "clinora-sql: \"" << text << "\" is not a server time: give a date that exists and a time, "
                   "as YYYY-MM-DD hh:mm:ss (for example \"2026-03-15 17:30:00\")\n";
            err.flush();
            return std::nullopt;
        }
        return t;
    };
    std::optional<QDateTime> fixedTime, savedTime;
    // The assignment inside the test both stores the time and ends the run with 2 when the time is
    // invalid.
    if (parser.isSet(serverTime) && !(fixedTime = parseTime(parser.value(serverTime))))
        return 2;
    // "now", in any letter case, is not parsed and leaves savedTime empty, which later means going
    // back to the real clock.
    if (parser.isSet(saveServerTime) && parser.value(saveServerTime).compare(QLatin1String("now"), Qt::CaseInsensitive) != 0
        && !(savedTime = parseTime(parser.value(saveServerTime))))
        return 2;
    // The demo is made in a new folder too; any other connection needs its folder to exist.
    if (parser.isSet(createDemo) && parser.value(connect).startsWith(QLatin1String("embedded:"), Qt::CaseInsensitive)) {
        // Only an embedded target gets its folder made; an empty folder name skips the step.
        const QString folder = parser.value(connect).mid(int(qstrlen("embedded:")));
        // A folder made here is its user's alone (or the site's shared group's).
        if (!folder.isEmpty() && !db::files::makeFolder(folder)) {
            err << "clinora-sql: cannot create the folder " << folder << "\n";
            return 1;
        }
    }
    try {
        // An ODBC text may leave its password out of the command line: CLINORA_ODBC_PASSWORD gives it.
        QString connectionText = parser.value(connect);
        // The environment's password is added only to an ODBC text that has none of its own.
        if (!db::hasConnectionPassword(connectionText) && qEnvironmentVariableIsSet("CLINORA_ODBC_PASSWORD")
            && connectionText.trimmed().startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive))
            connectionText = db::withConnectionPassword(connectionText, qEnvironmentVariable("CLINORA_ODBC_PASSWORD"));
        auto connection = db::Connection::open(connectionText);
        // --verify-audit ends the run with its own result; no other option after this point takes
        // effect.
        if (parser.isSet(verifyAudit)) {
            const db::AuditVerification check = db::verifyAuditTrail(*connection);
            if (!check.ok) {
                err << "clinora-sql: the audit trail is broken at row " << check.brokenId << ": " << check.problem << "\n";
                return 1;
            }
            out << "The audit trail verifies: " << check.rows << " rows, last hash " << check.headHash << "\n";
            return 0;
        }
        // The pointer is null for an ODBC connection, and the checks below rely on that.
        auto *embedded = dynamic_cast<db::EmbeddedBackend *>(&connection->backend());
        // A console run reads each page about once: SQLite's default 2 MiB page cache is enough,
        // and a large result then needs no more memory than a small one.
        if (embedded)
            embedded->server().exec(QStringLiteral("PRAGMA cache_size=-2000"));
        // The check needs the opened backend to tell an embedded connection apart, so it follows
        // Connection::open.
        if ((parser.isSet(serverTime) || parser.isSet(saveServerTime) || parser.isSet(createDemo)) && !embedded) {
            err << "clinora-sql: --server-time, --save-server-time and --create-demo need an embedded connection\n";
            return 2;
        }
        // The saved clock is written to the folder for every program that uses it. --server-time
        // is applied after it, so the run can use one time while saving another.
        if (parser.isSet(saveServerTime)) {
            if (!savedTime)
                embedded->server().clock().reset();
            else
                embedded->server().clock().setFixed(*savedTime);
            embedded->server().clock().saveTo(embedded->server().folder());
        }
        if (fixedTime)
            embedded->server().clock().setFixed(*fixedTime);
        if (parser.isSet(createDemo)) {
            server::DemoOptions options;
            if (parser.isSet(visits)) {
                bool ok = false;
                // A value that is not a whole number, such as ten or -1, ends the run with 2; 5000
                // adds 5000 past visits.
                options.historyVisits = parser.value(visits).toLongLong(&ok);
                if (!ok || options.historyVisits < 0) {
                    err << "clinora-sql: --visits takes a whole number\n";
                    return 2;
                }
            }
            options.holidayToday = parser.isSet(holiday);
            server::createDemo(embedded->server(), options);
            // Progress goes to standard error, keeping standard output for result rows.
            err << "Demo hospital created in " << embedded->server().folder() << "\n";
        }

        // --update-statistics is not in the check above, so it tests for the embedded server
        // itself.
        if (parser.isSet(statistics)) {
            if (!embedded) {
                err << "clinora-sql: --update-statistics needs an embedded connection (SQL Server keeps its own)\n";
                return 2;
            }
            embedded->server().exec(QStringLiteral("ANALYZE"));
            err << "Statistics updated in " << embedded->server().folder() << "\n";
        }

        QStringList statements = parser.values(statement);
        // Standard input is read only when no -e was given and the run is not a demo, clock-saving
        // or statistics run, so those maintenance runs do not wait for input.
        if (statements.isEmpty() && !parser.isSet(createDemo) && !parser.isSet(saveServerTime) && !parser.isSet(statistics)) {
            QTextStream in(stdin);
            statements = readStatements(in);
        }
        if (parser.isSet(translateOnly)) {
            if (!embedded) {
                err << "clinora-sql: --translate needs an embedded connection\n";
                return 2;
            }
            for (const QString &sql : statements) {
                try {
                    // A text may translate to a batch of parts; any other kind is treated as a
                    // single part. A procedure prints as its name and argument count, and a
                    // transaction step as its command in capitals.
                    const server::tsql::Translation batch = server::tsql::translate(sql, embedded->server().catalog());
                    std::vector<server::tsql::Translation> parts = batch.statements;
                    if (batch.kind != server::tsql::Translation::Kind::Batch)
                        parts = {batch};
                    for (const server::tsql::Translation &t : parts) {
                        if (t.kind == server::tsql::Translation::Kind::Procedure)
                            out << "procedure " << t.procedure << " (" << t.args.size() << " arguments)\n";
                        else if (t.kind == server::tsql::Translation::Kind::Transaction)
                            out << t.command.toUpper() << '\n';
                        else
                            out << t.sql << '\n';
                    }
                } catch (const server::tsql::TranslateError &e) {
                    // The first text that cannot be translated ends the run with 1; the output for
                    // earlier texts stays printed.
                    err << "clinora-sql: " << e.message() << "\n";
                    return 1;
                }
            }
            return 0;
        }
        Printer printer(out);
        // Rows are streamed to the printer as each statement runs, and the output is flushed after
        // it, so a later failure leaves the earlier output in place.
        for (const QString &sql : statements) {
            connection->readForward(sql, printer);
            out.flush();
        }
        return 0;
    } catch (const db::DbError &e) {
        // Standard output is flushed first, so the rows printed so far come before the error
        // message.
        out.flush();
        err << "clinora-sql: " << e.text() << "\n";
        return 1;
    } catch (const server::ServerError &e) {
        out.flush();
        err << "clinora-sql: " << e.message() << "\n";
        return 1;
    }
}
