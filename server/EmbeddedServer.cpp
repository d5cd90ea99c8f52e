#include "server/EmbeddedServer.h"

#include "db/FileAccess.h"
#include "server/Procedures.h"
#include "server/tsql/Functions.h"
#include "server/tsql/Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace server {

namespace {

QString sqliteMessage(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

int errorNumberFor(int rc, const QString &message)
{
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return errors::Busy;
    case SQLITE_CONSTRAINT:
        return errors::Constraint;
    default:
        break;
    }
    if (message.startsWith(QLatin1String("no such table")) || message.startsWith(QLatin1String("no such column"))
        || message.startsWith(QLatin1String("no such function")))
        return errors::UnknownObject;
    if (message.contains(QLatin1String("syntax error")))
        return errors::Syntax;
    return errors::Internal;
}

// How a column's declared type asks its values to come back.
enum class ColumnKind { Plain, DateTime, Decimal, Bit, Text };

struct ColumnType {
    ColumnKind kind = ColumnKind::Plain;
    int decimals = 0;
};

ColumnType columnTypeOf(const char *declType)
{
    ColumnType t;
    if (!declType)
        return t;
    const QByteArray d = QByteArray(declType).toUpper();
    if (d.startsWith("DATETIME") || d == "DATE" || d.startsWith("SMALLDATETIME")) {
        t.kind = ColumnKind::DateTime;
    } else if (d.startsWith("MONEY") || d.startsWith("SMALLMONEY")) {
        t.kind = ColumnKind::Decimal;
        t.decimals = 4;
    } else if (d.startsWith("DECIMAL") || d.startsWith("NUMERIC")) {
        t.kind = ColumnKind::Decimal;
        const int comma = d.indexOf(',');
        const int close = d.indexOf(')');
        t.decimals = (comma > 0 && close > comma) ? d.mid(comma + 1, close - comma - 1).trimmed().toInt() : 0;
    } else if (d.startsWith("BIT")) {
        t.kind = ColumnKind::Bit;
    } else if (d.startsWith("VARCHAR") || d.startsWith("CHAR") || d.startsWith("NVARCHAR") || d.startsWith("NCHAR")
               || d.startsWith("TEXT")) {
        t.kind = ColumnKind::Text;   // a text column's value is text, whatever it looks like
    }
    return t;
}

} // namespace

QString fixedDecimalText(qlonglong whole, int decimals)
{
    // QString::number(whole) followed by the decimals' zeros, made in one piece.
    if (decimals < 0 || decimals > 30)
        return QString::number(whole) + (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString());
    char text[64];
    char *end = std::to_chars(text, text + 32, whole).ptr;
    if (decimals > 0) {
        *end++ = '.';
        std::memset(end, '0', size_t(decimals));
        end += decimals;
    }
    return QString::fromLatin1(text, int(end - text));
}

QString fixedDecimalText(double value, int decimals)
{
    // The same text as QString::number(value, 'f', decimals): the exact binary value rounded to
    // `decimals` places, half away from zero. The product by 10^decimals is split into its
    // rounded value and its exact error, so that the rounding is decided on the exact value
    // and not on the rounded product. What this does not cover (zero, results that round to zero,
    // large values, many places, infinities) goes to QString::number.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    static constexpr qlonglong kWholePowers[] = {1,         10,         100,         1000,         10000,
                                                 100000,    1000000,    10000000,    100000000,    1000000000};
    const double magnitude = std::fabs(value);
    if (decimals < 0 || decimals > 9 || !(magnitude >= 1e-3) || !(magnitude < 1e12))
        return QString::number(value, 'f', decimals);
    const double scale = kPowers[decimals];
    const double product = magnitude * scale;
    if (!(product < 4e15))   // below 2^52: its whole part and its fraction are exact apart
        return QString::number(value, 'f', decimals);
    // magnitude * scale = product + error exactly (Dekker's product of the halves of each factor,
    // which a machine without fused multiply-add computes as fast).
    const auto split = [](double a, double &high, double &low) {
        const double c = 134217729.0 * a;   // 2^27 + 1
        high = c - (c - a);
        low = a - high;
    };
    double mHigh, mLow, sHigh, sLow;
    split(magnitude, mHigh, mLow);
    split(scale, sHigh, sLow);
    const double error = ((mHigh * sHigh - product) + mHigh * sLow + mLow * sHigh) + mLow * sLow;
    const double floor = std::floor(product);
    const double fraction = product - floor;
    const qlonglong rounded = qlonglong(floor) + ((fraction - 0.5) >= -error ? 1 : 0);
    if (rounded == 0)
        return QString::number(value, 'f', decimals);
    char text[64];
    char *end = text;
    if (value < 0)
        *end++ = '-';
    end = std::to_chars(end, text + 40, rounded / kWholePowers[decimals]).ptr;
    if (decimals > 0) {
        *end++ = '.';
        qlonglong part = rounded % kWholePowers[decimals];
        for (int k = decimals - 1; k >= 0; --k) {
            end[k] = char('0' + part % 10);
            part /= 10;
        }
        end += decimals;
    }
    return QString::fromLatin1(text, int(end - text));
}

namespace {

QString decimalText(sqlite3_stmt *stmt, int i, int decimals)
{
    // Money and decimal columns come back as exact text with the column's scale, as SQL Server's
    // driver gives them; the stored REAL is rounded to that scale first.
    const int type = sqlite3_column_type(stmt, i);
    if (type == SQLITE_INTEGER)
        return fixedDecimalText(qlonglong(sqlite3_column_int64(stmt, i)), decimals);
    if (type == SQLITE_TEXT) {
        // Text stored in a numeric column that was not a number: give it back as it is.
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
    }
    return fixedDecimalText(sqlite3_column_double(stmt, i), decimals);
}

QVariant plainValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                   sqlite3_column_bytes(stmt, i)));
    default:
        return QVariant();
    }
}

// toStorageText() of a date-time of the years 1000 to 9999 ("yyyy-MM-dd HH:mm:ss.zzz", 23
// characters) written into `text` without parsing a format; false for any other (an invalid one).
bool storageText(const QDateTime &value, char *text)
{
    if (!value.isValid())
        return false;
    const QDate d = value.date();
    const QTime t = value.time();
    if (d.year() < 1000 || d.year() > 9999)
        return false;
    const auto put = [](char *at, int number, int width) {
        for (int k = width - 1; k >= 0; --k) {
            at[k] = char('0' + number % 10);
            number /= 10;
        }
    };
    put(text, d.year(), 4);
    text[4] = '-';
    put(text + 5, d.month(), 2);
    text[7] = '-';
    put(text + 8, d.day(), 2);
    text[10] = ' ';
    put(text + 11, t.hour(), 2);
    text[13] = ':';
    put(text + 14, t.minute(), 2);
    text[16] = ':';
    put(text + 17, t.second(), 2);
    text[19] = '.';
    put(text + 20, t.msec(), 3);
    text[23] = '\0';
    return true;
}

// The date-times read lately, by their stored text. Making a local-time QDateTime asks the C
// library for the zone's offset (over a microsecond); the same moment read again (dates at
// midnight, the moments a visit's rows share) is copied from here instead. A QDateTime of the
// machine's local time keeps only the local moment, so the copy is the same value.
class RecentDateTimes {
public:
    // The date-time of a stored text of 10, 19 or 23 bytes; invalid when it is not one.
    QDateTime find(const char *text, int size)
    {
        if (size <= 0 || size > kLongest)
            return {};
        quint32 h = 2166136261u;
        for (int k = 0; k < size; ++k)
            h = (h ^ quint8(text[k])) * 16777619u;
        Entry &e = entries_[h % kEntries];
        if (e.size == size && std::memcmp(e.text, text, size_t(size)) == 0)
            return e.value;
        const QDateTime value = fromStorageText(QString::fromUtf8(text, size));
        if (value.isValid()) {
            std::memcpy(e.text, text, size_t(size));
            e.size = size;
            e.value = value;
        }
        return value;
    }

private:
    static constexpr int kLongest = 23;
    static constexpr int kEntries = 1024;
    struct Entry {
        char text[kLongest];
        int size = 0;
        QDateTime value;
    };
    Entry entries_[kEntries];
};

QDateTime storedDateTime(const char *text, int size)
{
    thread_local RecentDateTimes recent;
    return recent.find(text, size);
}

// One value of the current row, typed as its column's declaration asks: date-times as
// QDateTime, money and decimals as exact text, bits as 0/1.
QVariant cellValue(sqlite3_stmt *stmt, int i, const ColumnType &column)
{
    const int type = sqlite3_column_type(stmt, i);
    if (type == SQLITE_NULL)
        return QVariant();
    switch (column.kind) {
    case ColumnKind::DateTime:
        if (type == SQLITE_TEXT) {
            const char *raw = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            const int size = sqlite3_column_bytes(stmt, i);
            const QDateTime t = storedDateTime(raw, size);
            return t.isValid() ? QVariant(t) : QVariant(QString::fromUtf8(raw, size));
        }
        return plainValue(stmt, i);
    case ColumnKind::Decimal:
        return decimalText(stmt, i, column.decimals);
    case ColumnKind::Bit:
        return type == SQLITE_TEXT ? plainValue(stmt, i) : QVariant(qlonglong(sqlite3_column_int64(stmt, i) != 0));
    case ColumnKind::Text:
        return plainValue(stmt, i);
    case ColumnKind::Plain:
        if (type == SQLITE_TEXT && sqlite3_column_bytes(stmt, i) == 23) {
            // An expression's date-time (GetDate(), isnull of a date column, …).
            const char *raw = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
            const QDateTime t = storedDateTime(raw, 23);
            return t.isValid() ? QVariant(t) : QVariant(QString::fromUtf8(raw, 23));
        }
        return plainValue(stmt, i);
    }
    return plainValue(stmt, i);
}

int collateTsql(void *, int n1, const void *p1, int n2, const void *p2)
{
    // Case-insensitive, trailing blanks ignored. ASCII is compared byte by byte without
    // allocating (the index walks of every text key come through here); text with other
    // characters is compared as upper-cased code points by compareTsql.
    const auto *a = static_cast<const unsigned char *>(p1);
    const auto *b = static_cast<const unsigned char *>(p2);
    while (n1 > 0 && a[n1 - 1] == ' ')
        --n1;
    while (n2 > 0 && b[n2 - 1] == ' ')
        --n2;
    const int n = std::min(n1, n2);
    for (int i = 0; i < n; ++i) {
        unsigned char ca = a[i], cb = b[i];
        if (ca == cb)
            continue;
        if ((ca | cb) & 0x80)
            return compareTsql(QString::fromUtf8(reinterpret_cast<const char *>(a), n1),
                               QString::fromUtf8(reinterpret_cast<const char *>(b), n2));
        if (ca >= 'a' && ca <= 'z')
            ca -= 32;
        if (cb >= 'a' && cb <= 'z')
            cb -= 32;
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (n1 == n2)
        return 0;
    // One is a prefix of the other: a non-ASCII rest needs the full comparison.
    const unsigned char *rest = n1 > n2 ? a + n : b + n;
    const int restLength = (n1 > n2 ? n1 : n2) - n;
    for (int i = 0; i < restLength; ++i)
        if (rest[i] & 0x80)
            return compareTsql(QString::fromUtf8(reinterpret_cast<const char *>(a), n1),
                               QString::fromUtf8(reinterpret_cast<const char *>(b), n2));
    return n1 < n2 ? -1 : 1;
}

QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void execScript(sqlite3 *db, const QString &script, const QString &what)
{
    char *err = nullptr;
    const int rc = sqlite3_exec(db, script.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : QStringLiteral("error %1").arg(rc);
        sqlite3_free(err);
        throw ServerError(errors::Internal, QStringLiteral("%1: %2").arg(what, message));
    }
}

void scalarFunctionThunk(sqlite3_context *ctx, int argc, sqlite3_value **argv);

struct FunctionData {
    EmbeddedServer *server;
    const ServerFunction *function;
    sqlite3_stmt *stmt = nullptr;   // the prepared query of a SQL-defined function
};

void sqlFunctionThunk(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *data = static_cast<FunctionData *>(sqlite3_user_data(ctx));
    sqlite3 *db = sqlite3_context_db_handle(ctx);
    if (!data->stmt) {
        const QByteArray sql = data->function->sql.toUtf8();
        if (sqlite3_prepare_v3(db, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &data->stmt, nullptr)
            != SQLITE_OK) {
            data->stmt = nullptr;
            sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
            return;
        }
    }
    sqlite3_stmt *stmt = data->stmt;
    if (sqlite3_stmt_busy(stmt)) {   // called again from inside its own query
        sqlite3_result_error(ctx, "a server function cannot call itself", -1);
        return;
    }
    for (int i = 0; i < argc && i < sqlite3_bind_parameter_count(stmt); ++i)
        sqlite3_bind_value(stmt, i + 1, argv[i]);
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        sqlite3_result_value(ctx, sqlite3_column_value(stmt, 0));
    else if (rc == SQLITE_DONE)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
}

QVariant valueOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                          sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return QVariant();
    }
}

void resultOf(sqlite3_context *ctx, const QVariant &v)
{
    if (v.isNull() || !v.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_result_double(ctx, v.toDouble());
        return;
    case QMetaType::QDateTime: {
        const QByteArray t = toStorageText(v.toDateTime()).toUtf8();
        sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_result_text(ctx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

void scalarFunctionThunk(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    auto *data = static_cast<FunctionData *>(sqlite3_user_data(ctx));
    QVariantList args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i)
        args.append(valueOf(argv[i]));
    QList<ResultSet> results;
    qint64 affected = -1;
    ProcedureContext context(*data->server, results, affected);
    try {
        resultOf(ctx, data->function->function(context, args));
    } catch (const ServerError &e) {
        const QByteArray m = e.message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
    } catch (const std::exception &e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

int compareTsql(const QString &a, const QString &b)
{
    int na = int(a.size());
    int nb = int(b.size());
    while (na > 0 && a.at(na - 1) == QLatin1Char(' '))
        --na;
    while (nb > 0 && b.at(nb - 1) == QLatin1Char(' '))
        --nb;
    const int n = std::min(na, nb);
    for (int i = 0; i < n; ++i) {
        const QChar ca = a.at(i), cb = b.at(i);
        if (ca == cb)
            continue;
        const char16_t ua = ca.toUpper().unicode(), ub = cb.toUpper().unicode();
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

void registerTsqlCollation(sqlite3 *db)
{
    sqlite3_create_collation(db, "TSQL", SQLITE_UTF8, nullptr, collateTsql);
}

struct EmbeddedServer::Statement {
    sqlite3_stmt *stmt = nullptr;
    QString text;   // its own copy of the text it was prepared from
    bool busy = false;
    // Column names and declared types, read once: they are fixed once the statement is prepared.
    bool described = false;
    QStringList columns;
    QVector<ColumnType> types;
    ~Statement() { sqlite3_finalize(stmt); }
};

struct EmbeddedServer::Cached {
    QString text;   // its own copy of the T-SQL text
    tsql::Translation translation;
    // The prepared statement of the translation (of each statement of a batch), so that running
    // it again does not look its text up a second time.
    std::vector<std::weak_ptr<Statement>> links;
};

namespace {
// Where the characters of a text written into the program (QStringLiteral) live, for the texts
// that live there for good; null for a text made at run time.
const void *literalKey(const QString &text)
{
    return !text.isEmpty() && !text.data_ptr().isMutable() ? text.constData() : nullptr;
}

bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0;
}
} // namespace

EmbeddedServer::EmbeddedServer(const QString &folder)
    : folder_(QDir(folder).absolutePath()), hostName_(QSysInfo::machineHostName())
{
    // A folder that is not there is a mistyped connection far more often than a new database:
    // it is refused, never made and filled with empty databases. (The demo's makers create it.)
    const QFileInfo info(folder_);
    if (!info.exists())
        throw ServerError(errors::Internal,
                          QStringLiteral("The database folder %1 does not exist. Check the connection "
                                         "(embedded:<folder>); to make the demo hospital there, run "
                                         "clinora-sql --connect embedded:<folder> --create-demo.")
                              .arg(folder_));
    if (!info.isDir())
        throw ServerError(errors::Internal, QStringLiteral("%1 is not a folder.").arg(folder_));
    clock_.loadFrom(folder_);
    createStoreIfMissing();
    // The store keeps its write-ahead log and shared memory beside it (clinora.db-wal, -shm).
    if (!info.isWritable())
        throw ServerError(errors::Internal,
                          QStringLiteral("The databases in %1 cannot be opened: the folder cannot be written, and the "
                                         "embedded server writes its log beside the store (check the folder's "
                                         "permissions). Nothing was written.")
                              .arg(folder_));

    const QByteArray path = storePath(folder_).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const QString message = sqliteMessage(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        throw ServerError(errors::Internal, QStringLiteral("Cannot open the embedded server: %1").arg(message));
    }
    sqlite3_extended_result_codes(db_, 1);
    setBusyTimeout(30000);
    try {
        registerFunctions();
        openStore();
        createViews();
    } catch (...) {
        while (sqlite3_stmt *stmt = sqlite3_next_stmt(db_, nullptr))
            sqlite3_finalize(stmt);
        statements_.clear();
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

EmbeddedServer::~EmbeddedServer()
{
    statements_.clear();
    if (db_) {
        // What is left (the queries of SQL-defined server functions) goes with the connection.
        while (sqlite3_stmt *stmt = sqlite3_next_stmt(db_, nullptr))
            sqlite3_finalize(stmt);
        sqlite3_close(db_);
    }
}

QString EmbeddedServer::storePath(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("clinora.db"));
}

void EmbeddedServer::fail(const QString &what, int rc)
{
    const QString message = sqliteMessage(db_);
    // SQLite's own limits on nesting (its parser's stack, its expression depth), which a
    // translated statement may reach before the translator's: SQL Server's error 191.
    if (message.contains(QLatin1String("parser stack overflow"))
        || message.contains(QLatin1String("Expression tree is too large")))
        throw ServerError(errors::NestedTooDeeply, tsql::nestedTooDeeplyMessage());
    // A runtime function's error carries SQL Server's number: "[8134] Divide by zero error encountered."
    static const QRegularExpression numbered(QStringLiteral("^\\[(\\d+)\\] (.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    if (const auto m = numbered.match(message); m.hasMatch())
        throw ServerError(m.captured(1).toInt(), m.captured(2));
    if (message == QLatin1String("integer overflow"))
        throw ServerError(8115, QStringLiteral("Arithmetic overflow error converting expression to data type int."));
    throw ServerError(errorNumberFor(rc, message), what.isEmpty() ? message : what + QStringLiteral(": ") + message);
}

void EmbeddedServer::createStoreIfMissing()
{
    const QDir dir(folder_);
    const QString path = storePath(folder_);
    if (QFileInfo::exists(path))
        return;
    // A folder of the earlier layout (one file per database, each committed on its own) is left
    // as it is: this server does not read it, and must not make an empty store beside it.
    QStringList oldFiles;
    for (const QString &name : Catalog::tableDatabases())
        if (QFileInfo::exists(dir.filePath(name + QStringLiteral(".db"))))
            oldFiles << name + QStringLiteral(".db");
    if (!oldFiles.isEmpty())
        throw ServerError(errors::Internal,
                          QStringLiteral("The folder %1 holds databases of an earlier layout (%2), one file per "
                                         "database, which this version does not open. They are left untouched. "
                                         "Use a new folder (clinora-sql --connect embedded:<new folder> "
                                         "--create-demo makes the demo there), or move those files away.")
                              .arg(folder_, oldFiles.join(QStringLiteral(", "))));

    const auto cannotWrite = [this] {
        return ServerError(errors::Internal,
                           QStringLiteral("The databases cannot be created in %1: the folder cannot be written "
                                          "(check its permissions, or use another folder). Nothing was written.")
                               .arg(folder_));
    };
    if (!QFileInfo(folder_).isWritable())
        throw cannotWrite();
    // Two stations may start on an empty folder at once: one creates, the other waits. The store
    // is built aside and renamed into place, so that it exists only whole.
    QLockFile lock(dir.filePath(QStringLiteral(".create.lock")));
    lock.setStaleLockTime(60000);
    if (!lock.tryLock(60000)) {
        if (lock.error() == QLockFile::PermissionError)
            throw cannotWrite();
        throw ServerError(errors::Busy, QStringLiteral("Another program is creating the databases in %1").arg(folder_));
    }
    if (QFileInfo::exists(path))
        return;
    const QString partial = path + QStringLiteral(".new");
    auto removePartial = [&] {
        for (const char *suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(partial + QLatin1String(suffix));
    };
    removePartial();   // what a creation cut short left
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(partial.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        const QString message = sqliteMessage(db);
        sqlite3_close(db);
        throw ServerError(errors::Internal, QStringLiteral("Cannot create %1: %2").arg(path, message));
    }
    registerTsqlCollation(db);
    // The store is its user's alone before anything is written to it; its journal and logs
    // take the store's mode.
    db::files::restrictFile(partial);
    try {
        // A rollback journal while it is built: the finished file is one file to rename. It goes
        // to write-ahead logging when opened.
        execScript(db, QStringLiteral("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN;"), path);
        for (const QString &name : Catalog::tableDatabases()) {
            const QString script = readResource(QStringLiteral(":/server/sql/%1.sql").arg(name));
            if (script.isEmpty())
                throw ServerError(errors::Internal, QStringLiteral("No schema for database %1").arg(name));
            execScript(db, script + QStringLiteral("\n;"), QStringLiteral("Creating database %1").arg(name));
        }
        execScript(db, readResource(QStringLiteral(":/server/sql/audit.sql")) + QStringLiteral("\n;"),
                   QStringLiteral("Creating the audit trail"));
        execScript(db, QStringLiteral("COMMIT;"), path);
    } catch (...) {
        sqlite3_close(db);
        removePartial();
        throw;
    }
    sqlite3_close(db);
    if (!QFile::rename(partial, path)) {
        removePartial();
        throw ServerError(errors::Internal, QStringLiteral("Cannot create %1").arg(path));
    }
}

void EmbeddedServer::openStore()
{
    // A page cache of 32 MiB (SQLite's default is 2 MiB): the list's and the reports' pages stay
    // in the program instead of being read again from the system with a call per page.
    execScript(db_, QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-32768;"),
               QStringLiteral("Opening %1").arg(storePath(folder_)));
    if (scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw ServerError(errors::Internal, QStringLiteral("Cannot open %1 with write-ahead logging").arg(storePath(folder_)));
    // Which database owns which table, from the schema scripts: Billing..tbMaster is refused.
    static const QRegularExpression createTable(QStringLiteral("CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(\\w+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const QString &name : Catalog::tableDatabases()) {
        const QString script = readResource(QStringLiteral(":/server/sql/%1.sql").arg(name));
        for (auto it = createTable.globalMatch(script); it.hasNext();)
            catalog_.addTable(name, it.next().captured(1));
    }
    // The audit trail's tables (Patient_Data), added to a store made before they existed.
    const QString audit = readResource(QStringLiteral(":/server/sql/audit.sql"));
    for (auto it = createTable.globalMatch(audit); it.hasNext();)
        catalog_.addTable(QStringLiteral("patient_data"), it.next().captured(1));
    const QVariant present = scalar(QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('tbAuditTrail', 'tbAuditChain', 'tbLogonFailure')"));
    if (present.toInt() < 3) {
        try {
            execScript(db_, QStringLiteral("BEGIN IMMEDIATE;\n") + audit + QStringLiteral("\n;COMMIT;"),
                       QStringLiteral("Adding the audit trail to %1").arg(storePath(folder_)));
        } catch (...) {
            rollbackAfterFailure();
            throw;
        }
    }
    // Bit columns, for `bit = 'true'` in statements.
    // Every column's declared type, for the front end's type rules.
    const ResultSet cols = query(QStringLiteral(
        "SELECT c.name, c.type, t.name FROM sqlite_master t, pragma_table_info(t.name) c WHERE t.type = 'table'"));
    for (const QVariantList &c : cols.rows) {
        if (c.value(1).toString().startsWith(QLatin1String("BIT"), Qt::CaseInsensitive))
            catalog_.addBitColumn(c.value(0).toString());
        catalog_.addColumn(c.value(2).toString(), c.value(0).toString(), c.value(1).toString());
    }
    // A table made later (a report procedure's work table) is read from the store when named.
    catalog_.setColumnLookup([this](const QString &name) -> std::optional<QList<Column>> {
        const bool temp = name.startsWith(QLatin1String("temp."));
        const ResultSet r = query(QStringLiteral("SELECT name, type FROM pragma_table_info(?1, ?2)"),
                                  {temp ? name.mid(5) : name, temp ? QStringLiteral("temp") : QStringLiteral("main")});
        if (r.rows.isEmpty())
            return std::nullopt;
        QList<Column> out;
        for (const QVariantList &c : r.rows)
            out.append(Column{c.value(0).toString(), SqlType::fromDeclared(c.value(1).toString())});
        return out;
    });
}

void EmbeddedServer::createViews()
{
    const QString script = readResource(QStringLiteral(":/server/sql/views.sql"));
    if (!script.isEmpty())
        execScript(db_, script, QStringLiteral("Creating views"));
    const ResultSet views = query(QStringLiteral("SELECT name FROM sqlite_temp_master WHERE type = 'view'"));
    for (const QVariantList &row : views.rows) {
        const QString name = row.value(0).toString();
        for (const QVariantList &c : query(QStringLiteral("SELECT name, type FROM pragma_table_info(?1, 'temp')"), {name}).rows)
            catalog_.addColumn(QStringLiteral("temp.") + name, c.value(0).toString(), c.value(1).toString());
        const int sep = int(name.indexOf(QStringLiteral("__")));
        if (sep > 0)
            catalog_.addView(name.left(sep), name.mid(sep + 2));
    }
}

void EmbeddedServer::registerFunctions()
{
    registerTsqlCollation(db_);
    tsql::registerRuntimeFunctions(db_, this);
    for (const ServerFunction &f : serverFunctions()) {
        auto *data = new FunctionData{this, &f};
        sqlite3_create_function_v2(db_, f.name.toUtf8().constData(), f.argumentCount, SQLITE_UTF8, data,
                                   f.sql.isEmpty() ? scalarFunctionThunk : sqlFunctionThunk, nullptr, nullptr,
                                   // Its statement is finalized with the server's others.
                                   [](void *p) { delete static_cast<FunctionData *>(p); });
        if (f.sql.isEmpty())
            catalog_.addFunction(f.name);
        else
            catalog_.addInlineFunction(f.name, QLatin1Char('(') + f.sql + QLatin1Char(')'));
    }
}

void EmbeddedServer::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(db_, milliseconds);
}

std::shared_ptr<EmbeddedServer::Statement> EmbeddedServer::prepare(const QString &sqliteSql)
{
    const void *literal = literalKey(sqliteSql);
    std::shared_ptr<Statement> cached;
    if (literal) {
        cached = literalStatements_.value(literal).lock();
        if (cached && !sameText(cached->text, sqliteSql))
            cached.reset();
    }
    if (!cached) {
        cached = statements_.find(sqliteSql);
        if (cached && literal)
            literalStatements_.insert(literal, cached);
    }
    if (cached && !cached->busy)
        return cached;
    auto statement = std::make_shared<Statement>();
    statement->text = QString(sqliteSql.constData(), sqliteSql.size());
    const QByteArray text = sqliteSql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &statement->stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(QString(), rc);
    if (!statement->stmt)
        throw ServerError(errors::Syntax, QStringLiteral("Empty statement"));
    // The cached one is running (a server function re-entering the same statement): this call
    // gets a private copy, finalized when the call is over.
    if (!cached) {
        statements_.insert(sqliteSql, statement);
        if (literal)
            literalStatements_.insert(literal, statement);
    }
    return statement;
}

std::shared_ptr<EmbeddedServer::Statement> EmbeddedServer::prepareLinked(const QString &sqliteSql,
                                                                         std::weak_ptr<Statement> &link)
{
    if (std::shared_ptr<Statement> linked = link.lock(); linked && !linked->busy)
        return linked;
    std::shared_ptr<Statement> statement = prepare(sqliteSql);
    link = statement;
    return statement;
}

void EmbeddedServer::bind(sqlite3_stmt *stmt, const QVariantList &params, int expected)
{
    if (params.size() < expected)
        throw ServerError(errors::Syntax,
                          QStringLiteral("The statement has %1 parameters but %2 values were given")
                              .arg(expected)
                              .arg(params.size()));
    const int count = std::min<int>(int(params.size()), sqlite3_bind_parameter_count(stmt));
    for (int i = 0; i < count; ++i) {
        const QVariant &v = params.at(i);
        const int index = i + 1;
        int rc = SQLITE_OK;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(stmt, index);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, index, v.toDouble());
                break;
            case QMetaType::QDateTime: {
                const QDateTime value = v.toDateTime();
                char text[24];
                if (storageText(value, text)) {
                    rc = sqlite3_bind_text(stmt, index, text, 23, SQLITE_TRANSIENT);
                    break;
                }
                const QByteArray t = toStorageText(value).toUtf8();
                rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                const QByteArray t = toStorageText(QDateTime(v.toDate(), QTime(0, 0))).toUtf8();
                rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QTime: {
                const QByteArray t = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
                rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(QStringLiteral("Binding parameter %1").arg(index), rc);
    }
}

namespace {
// Gathers a statement's rows into one result set.
struct Collect : RowSink {
    ResultSet set;
    void beginSet(const QStringList &columns) override { set.columns = columns; }
    void row(QVariantList &&values) override { set.rows.append(std::move(values)); }
};
} // namespace

ResultSet EmbeddedServer::readRows(Statement &statement)
{
    Collect collect;
    readRows(statement, collect);
    return std::move(collect.set);
}

qint64 EmbeddedServer::readRows(Statement &statement, RowSink &sink)
{
    sqlite3_stmt *stmt = statement.stmt;
    const int n = sqlite3_column_count(stmt);
    if (!statement.described || statement.columns.size() != n) {
        statement.columns.clear();
        statement.types.resize(n);
        for (int i = 0; i < n; ++i) {
            statement.columns.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            statement.types[i] = columnTypeOf(sqlite3_column_decltype(stmt, i));
        }
        statement.described = true;
    }
    sink.beginSet(statement.columns);
    const QVector<ColumnType> &types = statement.types;
    qint64 count = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(cellValue(stmt, i, types[i]));
        sink.row(std::move(row));
        ++count;
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(stmt);
        fail(QString(), rc);
    }
    return count;
}

namespace {
// Resets and clears a statement when a call is over, however it ends.
struct StatementUse {
    sqlite3_stmt *stmt;
    bool &busy;
    StatementUse(sqlite3_stmt *s, bool &b) : stmt(s), busy(b) { busy = true; }
    ~StatementUse()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        busy = false;
    }
};
}

ResultSet EmbeddedServer::query(const QString &sqliteSql, const QVariantList &params)
{
    const std::shared_ptr<Statement> held = prepare(sqliteSql);
    Statement &s = *held;
    StatementUse use(s.stmt, s.busy);
    bind(s.stmt, params, 0);
    return readRows(s);
}

QVariant EmbeddedServer::scalar(const QString &sqliteSql, const QVariantList &params)
{
    const std::shared_ptr<Statement> held = prepare(sqliteSql);
    Statement &s = *held;
    StatementUse use(s.stmt, s.busy);
    bind(s.stmt, params, 0);
    const int rc = sqlite3_step(s.stmt);
    if (rc == SQLITE_DONE || sqlite3_column_count(s.stmt) == 0)
        return QVariant();
    if (rc != SQLITE_ROW)
        fail(QString(), rc);
    return cellValue(s.stmt, 0, columnTypeOf(sqlite3_column_decltype(s.stmt, 0)));
}

qint64 EmbeddedServer::exec(const QString &sqliteSql, const QVariantList &params)
{
    const std::shared_ptr<Statement> held = prepare(sqliteSql);
    Statement &s = *held;
    StatementUse use(s.stmt, s.busy);
    bind(s.stmt, params, 0);
    int rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(QString(), rc);
    return sqlite3_changes64(db_);
}

ExecResult EmbeddedServer::execute(const QString &tsqlText, const QVariantList &params)
{
    return executeText(tsqlText, params, nullptr);
}

ExecResult EmbeddedServer::execute(const QString &tsqlText, const QVariantList &params, RowSink &sink)
{
    return executeText(tsqlText, params, &sink);
}

ExecResult EmbeddedServer::executeText(const QString &tsqlText, const QVariantList &params, RowSink *sink)
{
    // Held for the whole call: a server function's statements may evict it from the cache.
    try {
        return translateAndRun(tsqlText, params, sink);
    } catch (...) {
        // An error inside a transaction begun with BEGIN TRAN undoes all of it.
        if (batchTransaction_) {
            batchTransaction_ = false;
            rollbackAfterFailure();
        }
        throw;
    }
}

ExecResult EmbeddedServer::translateAndRun(const QString &tsqlText, const QVariantList &params, RowSink *sink)
{
    // A text written into the program is found by where it lives (checked against the copy),
    // any other by its text.
    const void *literal = literalKey(tsqlText);
    std::shared_ptr<Cached> cached;
    if (literal) {
        cached = literalTranslations_.value(literal).lock();
        if (cached && !sameText(cached->text, tsqlText))
            cached.reset();
    }
    if (!cached) {
        cached = translations_.find(tsqlText);
        if (cached && literal)
            literalTranslations_.insert(literal, cached);
    }
    if (!cached) {
        cached = std::make_shared<Cached>();
        cached->text = QString(tsqlText.constData(), tsqlText.size());
        try {
            cached->translation = tsql::translate(tsqlText, catalog_);
        } catch (const tsql::TranslateError &e) {
            throw ServerError(e.number(), e.message());
        }
        cached->links.resize(cached->translation.kind == tsql::Translation::Kind::Batch
                                 ? std::max<size_t>(cached->translation.statements.size(), 1)
                                 : 1);
        translations_.insert(tsqlText, cached);
        if (literal)
            literalTranslations_.insert(literal, cached);
    }
    const tsql::Translation &t = cached->translation;
    if (t.kind != tsql::Translation::Kind::Batch)
        return executeTranslation(t, params, sink, cached->links[0]);
    // A batch: its statements in order, their row sets one after the other.
    ExecResult result;
    for (size_t i = 0; i < t.statements.size(); ++i) {
        const tsql::Translation &one = t.statements[i];
        const ExecResult r = executeTranslation(one, params.mid(one.parameterOffset, one.parameterCount), sink,
                                                cached->links[i]);
        result.sets += r.sets;
        if (r.rowsAffected >= 0)
            result.rowsAffected = r.rowsAffected;
    }
    return result;
}

namespace {
// A procedure's row sets, handed to the caller's sink when it reads forward.
ExecResult handOver(ExecResult result, RowSink *sink)
{
    if (!sink)
        return result;
    for (ResultSet &set : result.sets) {
        sink->beginSet(set.columns);
        for (QVariantList &row : set.rows)
            sink->row(std::move(row));
    }
    result.sets.clear();
    return result;
}

// @@ROWCOUNT after a call: the rows of its last row set, or the rows its last write touched.
qint64 procedureRowCount(const ExecResult &r)
{
    if (!r.sets.isEmpty())
        return r.sets.last().rows.size();
    return std::max<qint64>(r.rowsAffected, 0);
}
} // namespace

ExecResult EmbeddedServer::executeTranslation(const tsql::Translation &t, const QVariantList &params, RowSink *sink,
                                              std::weak_ptr<Statement> &link)
{
    ExecResult result;

    if (t.kind == tsql::Translation::Kind::Transaction) {
        if (t.command == QLatin1String("begin")) {
            if (inTransaction())
                throw ServerError(errors::Internal, QStringLiteral("A transaction is already open"));
            exec(QStringLiteral("BEGIN IMMEDIATE"));
            batchTransaction_ = true;
        } else if (!inTransaction()) {
            batchTransaction_ = false;
            if (t.command == QLatin1String("commit"))
                throw ServerError(3902, QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN "
                                                       "TRANSACTION."));
            throw ServerError(3903, QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN "
                                                   "TRANSACTION."));
        } else {
            exec(t.command == QLatin1String("commit") ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK"));
            batchTransaction_ = false;
        }
        rowCount_ = 0;
        return result;
    }

    if (t.kind == tsql::Translation::Kind::Procedure) {
        const Procedure *procedure = ProcedureRegistry::instance().find(t.procedure);
        if (!procedure) {
            QString name = t.procedure;
            if (name.startsWith(QLatin1String("..")))
                name = name.mid(2);
            throw ServerError(errors::UnknownProcedure, QStringLiteral("Could not find stored procedure '%1'.").arg(name));
        }
        QVariantList args;
        args.reserve(t.args.size());
        for (const tsql::ProcArg &a : t.args) {
            if (a.kind == tsql::ProcArg::Kind::Literal) {
                args.append(a.literal);
            } else {
                if (a.parameter < 0 || a.parameter >= params.size())
                    throw ServerError(errors::Syntax, QStringLiteral("The call of %1 has more parameters than values").arg(t.procedure));
                args.append(params.at(a.parameter));
            }
        }
        // A procedure's writes stand or fall together. Inside the caller's transaction (begun as
        // a writer) a savepoint is enough.
        if (inTransaction()) {
            exec(QStringLiteral("SAVEPOINT procedure_call"));
            try {
                ProcedureContext context(*this, result.sets, result.rowsAffected);
                (*procedure)(context, args);
            } catch (...) {
                try {
                    exec(QStringLiteral("ROLLBACK TO procedure_call"));
                    exec(QStringLiteral("RELEASE procedure_call"));
                } catch (...) {
                }
                throw;
            }
            exec(QStringLiteral("RELEASE procedure_call"));
            rowCount_ = procedureRowCount(result);
            return handOver(std::move(result), sink);
        }
        // On its own, a call runs in a transaction of its own. It starts as a reader, so that the
        // many calls that only read never wait for a writer. A call that reads and then writes
        // while another station writes cannot become a writer (SQLite answers "locked" at once,
        // without waiting): it is rolled back and run again from the start as a writer, which
        // waits for the other station for up to the command timeout.
        for (int attempt = 0;; ++attempt) {
            exec(attempt == 0 ? QStringLiteral("BEGIN DEFERRED") : QStringLiteral("BEGIN IMMEDIATE"));
            try {
                result = ExecResult();
                ProcedureContext context(*this, result.sets, result.rowsAffected);
                (*procedure)(context, args);
                exec(QStringLiteral("COMMIT"));
                rowCount_ = procedureRowCount(result);
                return handOver(std::move(result), sink);
            } catch (const ServerError &e) {
                rollbackAfterFailure();
                if (attempt == 0 && e.number() == errors::Busy)
                    continue;
                throw;
            } catch (...) {
                rollbackAfterFailure();
                throw;
            }
        }
    }

    const std::shared_ptr<Statement> held = prepareLinked(t.sql, link);
    Statement &s = *held;
    StatementUse use(s.stmt, s.busy);
    bind(s.stmt, params, t.parameterCount);
    if (sqlite3_column_count(s.stmt) > 0) {
        if (sink) {
            rowCount_ = readRows(s, *sink);
        } else {
            result.sets.append(readRows(s));
            rowCount_ = result.sets.last().rows.size();
        }
    } else {
        int rc;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            fail(QString(), rc);
        result.rowsAffected = sqlite3_changes64(db_);
        rowCount_ = result.rowsAffected;
    }
    return result;
}

void EmbeddedServer::beginTransaction()
{
    if (inTransaction())
        throw ServerError(errors::Internal, QStringLiteral("A transaction is already open"));
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void EmbeddedServer::commitTransaction()
{
    exec(QStringLiteral("COMMIT"));
}

void EmbeddedServer::rollbackTransaction()
{
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}

void EmbeddedServer::rollbackAfterFailure() noexcept
{
    if (!inTransaction())
        return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool EmbeddedServer::inTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

} // namespace server
