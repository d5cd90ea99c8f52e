/*
 * Runs statements through Qt's QODBC driver, on a QSqlDatabase connection that each OdbcBackend
 * registers under its own name. The constructor opens that connection or throws ConnectionFailed.
 * run prepares, binds and executes a statement, then walks each result, streaming selected rows to
 * the sink. Driver failures become DbErrors built from numberOf and textOf, with source "ODBC".
 */
#include "db/OdbcBackend.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

namespace db {

namespace {
// Shared by all instances; each constructor takes the next value, so connection names do not
// repeat within the process.
QAtomicInt connectionCounter;

int numberOf(const QSqlError &e)
{
    // QODBC reports the native error numbers of its diagnostic records separated by ';'.
    const QString code = e.nativeErrorCode();
    for (const QString &part : code.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        // The first non-zero number wins: a code of "0;207" gives 207.
        if (ok && n != 0)
            return n;
    }
    // With no number, a connection error counts as a lost connection and any other error as 0.
    return e.type() == QSqlError::ConnectionError ? errors::ConnectionLost : 0;
}

QString textOf(const QSqlError &e)
{
    QString s = e.driverText();
    const QString db = e.databaseText();
    if (!db.isEmpty() && db != s)
        s = s.isEmpty() ? db : s + QStringLiteral(": ") + db;
    return s.isEmpty() ? QStringLiteral("ODBC error") : s;
}

QVariant toOdbc(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(4);   // the server converts decimal text to money exactly
    // An invalid QVariant becomes a null of string type, so the driver has a type to bind.
    if (!v.isValid())
        return QVariant(QMetaType::fromType<QString>());   // a typed null
    return v;
}
}

QString OdbcBackend::serverOf(const QString &cs)
{
    // The keys are tried in this order over the whole text: "DSN=x;Server=y" names "y", because
    // server comes first.
    for (const char *key : {"server", "servername", "dsn", "database"}) {
        for (const QString &part : cs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const int eq = int(part.indexOf(QLatin1Char('=')));
            if (eq > 0 && part.left(eq).trimmed().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return part.mid(eq + 1).trimmed();
        }
    }
    return QStringLiteral("(unnamed ODBC data source)");
}

OdbcBackend::OdbcBackend(const QString &cs)
    : name_(QStringLiteral("clinora-odbc-%1").arg(connectionCounter.fetchAndAddRelaxed(1))), server_(serverOf(cs))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
    if (!db.isValid()) {
        QSqlDatabase::removeDatabase(name_);
        throw DbError({errors::ConnectionFailed, QStringLiteral("The ODBC database driver of Qt (QODBC) is not installed"),
                       QStringLiteral("Connection"), QString()});
    }
    db.setDatabaseName(cs);
    // Both the log-in and the connection time out after 15 seconds.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15"));
    // High precision keeps numeric columns as text, so Money can read them exactly.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open()) {
        const QSqlError e = db.lastError();
        // The local handle is dropped before removeDatabase, which expects no copy of the
        // connection still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw DbError({errors::ConnectionFailed,
                       // A driver may quote the connection string: its password is masked.
                       QStringLiteral("Cannot connect to the database server %1: %2").arg(server_, maskPassword(textOf(e))),
                       QStringLiteral("ODBC"), QString()});
    }
}

OdbcBackend::~OdbcBackend()
{
    {
        // This copy lives only inside the block, so it is gone by the time removeDatabase runs.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

bool OdbcBackend::isOpen() const
{
    return QSqlDatabase::database(name_, false).isOpen();
}

qint64 OdbcBackend::run(const QString &sql, const Params &params, RowSink &sink)
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.isOpen())
        throw DbError({errors::NotOpen, QStringLiteral("The connection to %1 is closed").arg(server_),
                       QStringLiteral("ODBC"), QString()});
    QSqlQuery query(db);
    // Forward-only: rows are read once, in order, as they are passed to the sink.
    query.setForwardOnly(true);
    query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!query.prepare(sql))
        throw DbError({numberOf(query.lastError()), textOf(query.lastError()), QStringLiteral("ODBC"), QString()});
    if (timeout_ > 0) {
        const QVariant handle = query.result()->handle();
        // The timeout is set directly on the ODBC statement handle that QODBC exposes after
        // prepare; without such a handle the statement runs with no timeout.
        if (handle.isValid() && qstrcmp(handle.typeName(), "SQLHANDLE") == 0) {
            SQLHANDLE stmt = *static_cast<const SQLHANDLE *>(handle.data());
            if (stmt)
                SQLSetStmtAttr(stmt, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeout_)), 0);
        }
    }
    // Values bind by position, in the order of the placeholders.
    for (const QVariant &v : params)
        query.addBindValue(toOdbc(v));
    if (!query.exec())
        throw DbError({numberOf(query.lastError()), textOf(query.lastError()), QStringLiteral("ODBC"), QString()});
    qint64 affected = -1;
    do {
        // Each result of a batch is handled in turn, and each result with rows opens a new set in
        // the sink.
        if (query.isSelect()) {
            const QSqlRecord record = query.record();
            QStringList columns;
            for (int i = 0; i < record.count(); ++i)
                columns.append(record.fieldName(i));
            sink.beginSet(columns);
            while (query.next()) {
                QVariantList row;
                row.reserve(record.count());
                for (int i = 0; i < record.count(); ++i) {
                    const QVariant v = query.value(i);
                    // A null of any type reaches the sink as an invalid QVariant.
                    row.append(v.isNull() ? QVariant() : v);
                }
                sink.row(std::move(row));
            }
            // next() also stops on a fetch error, which is only detected here.
            if (query.lastError().isValid())
                throw DbError({numberOf(query.lastError()), textOf(query.lastError()), QStringLiteral("ODBC"), QString()});
        } else {
            // The count of the last result without rows is returned, or -1 when every result had
            // rows.
            affected = query.numRowsAffected();
        }
    } while (query.nextResult());
    return affected;
}

void OdbcBackend::begin()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    // The statement field names the operation, since these calls have no statement text.
    if (!db.transaction())
        throw DbError({numberOf(db.lastError()), textOf(db.lastError()), QStringLiteral("ODBC"), QStringLiteral("BEGIN TRANSACTION")});
}

void OdbcBackend::commit()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.commit())
        throw DbError({numberOf(db.lastError()), textOf(db.lastError()), QStringLiteral("ODBC"), QStringLiteral("COMMIT TRANSACTION")});
}

void OdbcBackend::rollback()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.rollback())
        throw DbError({numberOf(db.lastError()), textOf(db.lastError()), QStringLiteral("ODBC"), QStringLiteral("ROLLBACK TRANSACTION")});
}

} // namespace db
