// clinora-sql: runs T-SQL statements on a station's database (embedded folder or ODBC) and prints
// each result as tab-separated lines with a header row. For support staff and scripts.

#include "db/AuditTrail.h"
#include "db/Connection.h"
#include "db/ConnectionText.h"
#include "db/EmbeddedBackend.h"
#include "server/DemoData.h"
#include "server/EmbeddedServer.h"
#include "server/tsql/Translator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>

namespace {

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

void print(QTextStream &out, const db::Recordset &rs)
{
    out << rs.columns().join(QLatin1Char('\t')) << '\n';
    for (const QVariantList &row : rs.rows()) {
        QStringList cells;
        cells.reserve(row.size());
        for (const QVariant &v : row)
            cells.append(cellText(v));
        out << cells.join(QLatin1Char('\t')) << '\n';
    }
}

// Statements from standard input: blocks separated by lines that read GO; without any GO line,
// each non-empty line is one statement.
QStringList readStatements(QTextStream &in)
{
    QStringList lines;
    while (!in.atEnd())
        lines.append(in.readLine());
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
            if (!current.trimmed().isEmpty())
                statements.append(current.trimmed());
            current.clear();
        } else {
            current += l + QLatin1Char('\n');
        }
    }
    if (!current.trimmed().isEmpty())
        statements.append(current.trimmed());
    return statements;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("clinora-sql"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs T-SQL on a Clinora station database and prints the rows tab-separated."));
    parser.addHelpOption();
    QCommandLineOption connect(QStringLiteral("connect"), QStringLiteral("embedded:<folder> or odbc:<connection string>"), QStringLiteral("CONN"));
    QCommandLineOption statement(QStringList{QStringLiteral("e")}, QStringLiteral("A statement to run (repeatable); without it, statements are read from standard input."), QStringLiteral("T-SQL"));
    QCommandLineOption serverTime(QStringLiteral("server-time"), QStringLiteral("Fix the embedded server's clock for this run."), QStringLiteral("YYYY-MM-DD hh:mm:ss"));
    QCommandLineOption saveServerTime(QStringLiteral("save-server-time"), QStringLiteral("Fix the embedded server's clock for every program on this folder (\"now\" goes back to the real clock)."), QStringLiteral("YYYY-MM-DD hh:mm:ss|now"));
    QCommandLineOption createDemo(QStringLiteral("create-demo"), QStringLiteral("Create the demo hospital in an empty embedded folder."));
    QCommandLineOption visits(QStringLiteral("visits"), QStringLiteral("With --create-demo: add N past visits (a long history for benchmarks)."), QStringLiteral("N"));
    QCommandLineOption holiday(QStringLiteral("holiday-today"), QStringLiteral("With --create-demo: make today a holiday."));
    QCommandLineOption translateOnly(QStringLiteral("translate"), QStringLiteral("Print what the embedded server runs for each statement instead of running it."));
    parser.addOptions({connect, statement, serverTime, saveServerTime, createDemo, visits, holiday, translateOnly});
    QCommandLineOption verifyAudit(QStringLiteral("verify-audit"), QStringLiteral("Walk the audit trail's hash chain; name the first row altered, removed or out of place (exit 1)."));
    parser.addOption(verifyAudit);
    parser.process(app);

    if (!parser.isSet(connect)) {
        err << "clinora-sql: --connect is required\n";
        return 2;
    }
    try {
        // An ODBC text may leave its password out of the command line: CLINORA_ODBC_PASSWORD gives it.
        QString connectionText = parser.value(connect);
        if (!db::hasConnectionPassword(connectionText) && qEnvironmentVariableIsSet("CLINORA_ODBC_PASSWORD")
            && connectionText.trimmed().startsWith(QLatin1String("odbc:"), Qt::CaseInsensitive))
            connectionText = db::withConnectionPassword(connectionText, qEnvironmentVariable("CLINORA_ODBC_PASSWORD"));
        auto connection = db::Connection::open(connectionText);
        if (parser.isSet(verifyAudit)) {
            const db::AuditVerification check = db::verifyAuditTrail(*connection);
            if (!check.ok) {
                err << "clinora-sql: the audit trail is broken at row " << check.brokenId << ": " << check.problem << "\n";
                return 1;
            }
            out << "The audit trail verifies: " << check.rows << " rows, last hash " << check.headHash << "\n";
            return 0;
        }
        auto *embedded = dynamic_cast<db::EmbeddedBackend *>(&connection->backend());
        auto parseTime = [&](const QString &text) {
            const QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!t.isValid()) {
                err << "clinora-sql: the server time must read YYYY-MM-DD hh:mm:ss, not \"" << text << "\"\n";
                std::exit(2);
            }
            return t;
        };
        if ((parser.isSet(serverTime) || parser.isSet(saveServerTime) || parser.isSet(createDemo)) && !embedded) {
            err << "clinora-sql: --server-time, --save-server-time and --create-demo need an embedded connection\n";
            return 2;
        }
        if (parser.isSet(saveServerTime)) {
            const QString v = parser.value(saveServerTime);
            if (v.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0)
                embedded->server().clock().reset();
            else
                embedded->server().clock().setFixed(parseTime(v));
            embedded->server().clock().saveTo(embedded->server().folder());
        }
        if (parser.isSet(serverTime))
            embedded->server().clock().setFixed(parseTime(parser.value(serverTime)));
        if (parser.isSet(createDemo)) {
            server::DemoOptions options;
            if (parser.isSet(visits)) {
                bool ok = false;
                options.historyVisits = parser.value(visits).toLongLong(&ok);
                if (!ok || options.historyVisits < 0) {
                    err << "clinora-sql: --visits takes a whole number\n";
                    return 2;
                }
            }
            options.holidayToday = parser.isSet(holiday);
            server::createDemo(embedded->server(), options);
            err << "Demo hospital created in " << embedded->server().folder() << "\n";
        }

        QStringList statements = parser.values(statement);
        if (statements.isEmpty() && !parser.isSet(createDemo) && !parser.isSet(saveServerTime)) {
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
                    const server::tsql::Translation t = server::tsql::translate(sql, embedded->server().catalog());
                    if (t.kind == server::tsql::Translation::Kind::Procedure)
                        out << "procedure " << t.procedure << " (" << t.args.size() << " arguments)\n";
                    else
                        out << t.sql << '\n';
                } catch (const server::tsql::TranslateError &e) {
                    err << "clinora-sql: " << e.message() << "\n";
                    return 1;
                }
            }
            return 0;
        }
        for (const QString &sql : statements) {
            const QList<db::Recordset> sets = connection->openRecordsets(sql);
            for (const db::Recordset &rs : sets)
                print(out, rs);
            out.flush();
        }
        return 0;
    } catch (const db::DbError &e) {
        out.flush();
        err << "clinora-sql: " << e.text() << "\n";
        return 1;
    } catch (const server::ServerError &e) {
        out.flush();
        err << "clinora-sql: " << e.message() << "\n";
        return 1;
    }
}
