/*
 * Opens the station's database connection by the prefix of its text, embedded or ODBC, and wraps
 * the backend in Connection. Every statement passes through runChecked, which clears errors(),
 * runs the statement into a RowSink and, on failure, records the statement with the error, logs it
 * and throws DbError. openRecordset and openRecordsets collect row sets, execute discards them and
 * readForward streams them to the caller's sink. An inTransaction_ flag tracks begin, commit and
 * rollback, and an open transaction is rolled back when the connection is destroyed.
 */
#include "db/Connection.h"

#include "db/ConnectionText.h"
#include "db/EmbeddedBackend.h"
#include "db/Log.h"
#include "db/OdbcBackend.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <ctime>
#include <mutex>

namespace db {

namespace {

// Date-times are read and shown in the machine's local time. With TZ unset, the C library checks
// /etc/localtime (a stat call) on every conversion to or from local time, that is once per
// date-time cell of every row; naming that same zone file once spares the check. A change of the
// machine's time zone is seen when the program starts again.
void pinLocalTimeZone()
{
    static std::once_flag once;
    // call_once makes the setting happen at most once, even when connections are opened from
    // several threads; a TZ the user set is left alone.
    std::call_once(once, [] {
        if (qEnvironmentVariableIsSet("TZ"))
            return;
        qputenv("TZ", ":/etc/localtime");
        // Makes the C library reread TZ now, before the first date-time is converted.
        tzset();
    });
}

// Registers Money with Qt's meta-type system during static initialisation; the constructor names
// this flag so the registration is not dropped.
const bool moneyRegistered = [] {
    qRegisterMetaType<Money>();
    return true;
}();
}

QString maskPassword(const QString &connectionText)
{
    return maskConnectionPassword(connectionText);
}

namespace {
std::unique_ptr<Connection> openConnection(const QString &connectionText)
{
    pinLocalTimeZone();
    const QString text = connectionText.trimmed();
    // Splits at the first colon and lower-cases the kind, so "EMBEDDED:/data" works. A text with
    // no colon or a leading colon has an empty kind and ends at the unknown-connection error.
    const int colon = int(text.indexOf(QLatin1Char(':')));
    const QString kind = colon > 0 ? text.left(colon).toLower() : QString();
    const QString rest = colon > 0 ? text.mid(colon + 1) : QString();
    if (kind == QLatin1String("embedded")) {
        if (rest.trimmed().isEmpty())
            throw DbError({errors::ConnectionFailed, QStringLiteral("The embedded connection names no folder"),
                           QStringLiteral("Connection"), QString()});
        // The folder is trimmed, while an ODBC string is passed on exactly as written; the
        // connection keeps the whole trimmed text.
        return std::make_unique<Connection>(std::make_unique<EmbeddedBackend>(rest.trimmed()), text);
    }
    if (kind == QLatin1String("odbc"))
        return std::make_unique<Connection>(std::make_unique<OdbcBackend>(rest), text);
    throw DbError({errors::ConnectionFailed,
                   QStringLiteral("Unknown connection \"%1\": use embedded:<folder> or odbc:<connection string>")
                       .arg(maskPassword(text)),
                   QStringLiteral("Connection"), QString()});
}
} // namespace

// Logs success with the masked text, and on any failure logs the masked text and masked message,
// then rethrows the same exception.
std::unique_ptr<Connection> Connection::open(const QString &connectionText)
{
    // The connection text only ever reaches the log masked; so does the driver's answer, which
    // may quote the text it was given.
    try {
        auto connection = openConnection(connectionText);
        qCInfo(lcConnection).noquote() << "Connected:" << connection->displayText();
        return connection;
    } catch (const DbError &e) {
        qCWarning(lcConnection).noquote() << "Cannot connect to" << maskPassword(connectionText.trimmed())
                                          << QStringLiteral("(error %1):").arg(e.number()) << maskPassword(e.description());
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcConnection).noquote() << "Cannot connect to" << maskPassword(connectionText.trimmed()) << "-"
                                          << maskPassword(QString::fromUtf8(e.what()));
        throw;
    }
}

Connection::Connection(std::unique_ptr<Backend> backend, QString connectionText)
    : backend_(std::move(backend)), connectionText_(std::move(connectionText))
{
    (void)moneyRegistered;
    // Hands the default timeout of 30 to the backend, so commandTimeout() and the backend agree
    // from the start.
    backend_->setTimeout(commandTimeout_);
}

Connection::~Connection()
{
    // A destructor must not throw, so rollback errors are swallowed here.
    if (inTransaction_) {
        try {
            backend_->rollback();
        } catch (...) {
        }
    }
}

// A failed statement: its error number, the server's text and the statement (without its values,
// which are bound parameters and never part of the text).
void Connection::logFailure(const ErrorInfo &info) const
{
    qCWarning(lcConnection).noquote() << QStringLiteral("Error %1 (%2): %3").arg(info.number).arg(info.source, info.description)
                                      << "in:" << info.statement.simplified();
}

qint64 Connection::runChecked(const QString &sql, const Params &params, RowSink &sink)
{
    // Cleared first, so errors() only ever holds the failure of the latest call.
    errors_.clear();
    try {
        // With clinora.connection.debug on, every statement and its time (never its values).
        if (lcConnection().isDebugEnabled()) {
            QElapsedTimer timer;
            timer.start();
            const qint64 result = backend_->run(sql, params, sink);
            // Nanoseconds over 1e6 give milliseconds to two places: 1,234,567 ns shows as "1.23
            // ms".
            qCDebug(lcConnection).noquote() << QStringLiteral("%1 ms, %2 value(s):").arg(timer.nsecsElapsed() / 1e6, 0, 'f', 2).arg(params.size())
                                            << sql.simplified();
            return result;
        }
        return backend_->run(sql, params, sink);
    } catch (const DbError &e) {
        // The backend's error is copied with the statement attached before it is kept, logged and
        // thrown again.
        ErrorInfo info = e.info();
        info.statement = sql;
        errors_.append(info);
        logFailure(info);
        throw DbError(info);
    } catch (const std::exception &e) {
        // Any other exception from the backend is reported as a lost connection.
        ErrorInfo info{errors::ConnectionLost, QString::fromUtf8(e.what()), QStringLiteral("Connection"), sql};
        errors_.append(info);
        logFailure(info);
        throw DbError(info);
    }
}

Recordset Connection::openRecordset(const QString &sql, const Params &params)
{
    RecordsetCollector sets;
    runChecked(sql, params, sets);
    QList<Recordset> all = sets.take();
    // A statement that yields no row set gives an empty Recordset.
    return all.isEmpty() ? Recordset() : std::move(all.first());
}

QList<Recordset> Connection::openRecordsets(const QString &sql, const Params &params)
{
    RecordsetCollector sets;
    runChecked(sql, params, sets);
    return sets.take();
}

qint64 Connection::readForward(const QString &sql, RowSink &sink, const Params &params)
{
    return runChecked(sql, params, sink);
}

qint64 Connection::execute(const QString &sql, const Params &params)
{
    // Rows a statement run for its effect returns are read and dropped.
    struct Discard : RowSink {
        void beginSet(const QStringList &) override {}
        void row(QVariantList &&) override {}
    } discard;
    return runChecked(sql, params, discard);
}

Recordset Connection::callProcedure(const QString &name, const Params &args)
{
    QString sql;
    // Five characters for "EXEC " and three per ", ?"; two arguments give "EXEC name ?, ?".
    sql.reserve(5 + name.size() + 3 * args.size());
    sql += QLatin1String("EXEC ");
    sql += name;
    for (int i = 0; i < args.size(); ++i)
        sql += i == 0 ? QLatin1String(" ?") : QLatin1String(", ?");
    return openRecordset(sql, args);
}

void Connection::beginTrans()
{
    errors_.clear();
    // Transactions do not nest: a second begin fails without touching the backend.
    if (inTransaction_) {
        ErrorInfo info{errors::Transaction, QStringLiteral("A transaction is already open on this connection"),
                       QStringLiteral("Connection"), QStringLiteral("BEGIN TRANSACTION")};
        errors_.append(info);
        throw DbError(info);
    }
    try {
        backend_->begin();
    } catch (const DbError &e) {
        errors_.append(e.info());
        throw;
    }
    // The flag is set only once the backend has begun.
    inTransaction_ = true;
}

void Connection::commitTrans()
{
    errors_.clear();
    if (!inTransaction_) {
        ErrorInfo info{errors::Transaction, QStringLiteral("No transaction is open on this connection"),
                       QStringLiteral("Connection"), QStringLiteral("COMMIT TRANSACTION")};
        errors_.append(info);
        throw DbError(info);
    }
    try {
        backend_->commit();
    } catch (const DbError &e) {
        errors_.append(e.info());
        throw;
    }
    // Cleared only after a successful commit, so a failed commit leaves the transaction open for
    // rollbackTrans or the destructor to roll back.
    inTransaction_ = false;
}

void Connection::rollbackTrans()
{
    // Unlike begin and commit, this keeps errors() as it was.
    if (!inTransaction_)
        return;
    // Cleared before the backend call, so even a failed rollback leaves the connection out of the
    // transaction.
    inTransaction_ = false;
    try {
        backend_->rollback();
    } catch (const DbError &e) {
        errors_.append(e.info());
        throw;
    }
}

qlonglong Connection::drawNextNumber(const QString &table, const QString &column, const QString &where,
                                     const Params &whereParams)
{
    const QString condition = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    // A transaction is opened here only when the caller has none; otherwise the caller's
    // transaction holds the lock until the caller ends it.
    const bool own = !inTransaction_;
    if (own)
        beginTrans();
    try {
        // The update takes the write lock first, so no other station reads the same value.
        const qint64 changed = execute(QStringLiteral("UPDATE %1 SET %2 = %2 + 1%3").arg(table, column, condition),
                                       whereParams);
        // Only 0 counts as no counter row; -1 (unknown) goes on to the read.
        if (changed == 0) {
            ErrorInfo info{errors::RowNotFound,
                           QStringLiteral("Row cannot be located for updating: the counter %1.%2 has no row").arg(table, column),
                           QStringLiteral("Connection"), QString()};
            errors_.append(info);
            throw DbError(info);
        }
        // Reads back the value this transaction just wrote, under the same condition: a counter at
        // 100 returns 101. When several rows match, the first row's value is returned; with no
        // rows it is 0.
        Recordset rs = openRecordset(QStringLiteral("SELECT %2 FROM %1%3").arg(table, column, condition), whereParams);
        const qlonglong value = rs.isEmpty() ? 0 : rs.field(0).toInt();
        if (own)
            commitTrans();
        return value;
    } catch (...) {
        // Only a transaction opened here is rolled back. A rollback error is swallowed so the
        // original error is the one that propagates.
        if (own) {
            try {
                rollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
}

void Connection::setCommandTimeout(int seconds)
{
    commandTimeout_ = seconds;
    // Kept both here and in the backend, so commandTimeout() reports what the backend uses.
    backend_->setTimeout(seconds);
}

QString Connection::displayText() const { return maskPassword(connectionText_); }

QString Connection::serverName() const { return backend_->serverName(); }

// A connection without a backend reports itself as not open.
bool Connection::isOpen() const { return backend_ && backend_->isOpen(); }

} // namespace db
