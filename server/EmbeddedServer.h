#pragma once

#include "server/Catalog.h"
#include "server/Clock.h"
#include "server/LruCache.h"
#include "server/ResultSet.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

namespace tsql {
struct Translation;
}

// The embedded stand-in of the hospital's database server, answering the T-SQL the station sends.
// Every database's tables live in one SQLite file of the folder (the store, clinora.db), in
// write-ahead-log mode, so that a transaction over several databases is committed at once.
class EmbeddedServer {
public:
    // Opens (and on first use creates) the databases in `folder`. Throws ServerError, also for a
    // folder of the earlier one-file-per-database layout, which it leaves untouched.
    explicit EmbeddedServer(const QString &folder);

    // The store file of a folder.
    static QString storePath(const QString &folder);

    // How many prepared statements and translations the server keeps, by text.
    static constexpr int kStatementCacheSize = 500;
    static constexpr int kTranslationCacheSize = 2000;
    ~EmbeddedServer();
    EmbeddedServer(const EmbeddedServer &) = delete;
    EmbeddedServer &operator=(const EmbeddedServer &) = delete;

    // Runs one T-SQL statement or procedure call with its bound parameters (`?` in the text).
    ExecResult execute(const QString &tsql, const QVariantList &params = {});
    // The same, handing the row sets to `sink` as they are read instead of returning them (the
    // result's sets stay empty): a caller reading forward holds one row at a time. Rows handed
    // over before a failure stay handed over.
    ExecResult execute(const QString &tsql, const QVariantList &params, RowSink &sink);

    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

    // Milliseconds a statement waits for another station's lock before it fails.
    void setBusyTimeout(int milliseconds);

    // Rows the last statement returned or wrote (@@ROWCOUNT).
    qint64 rowCount() const { return rowCount_; }

    Clock &clock() { return clock_; }
    const Catalog &catalog() const { return catalog_; }
    QString folder() const { return folder_; }
    QString hostName() const { return hostName_; }
    void setHostName(const QString &name) { hostName_ = name; }
    sqlite3 *handle() const { return db_; }

    // SQLite-level access for procedures, server functions and the demo generator.
    ResultSet query(const QString &sqliteSql, const QVariantList &params = {});
    qint64 exec(const QString &sqliteSql, const QVariantList &params = {});
    // The first column of the first row, or null when there is no row.
    QVariant scalar(const QString &sqliteSql, const QVariantList &params = {});

private:
    struct Statement;
    // The prepared statement of a text, from the cache or prepared now; a private one when the
    // cached one is running (a server function re-entering it). Hold it while it runs.
    std::shared_ptr<Statement> prepare(const QString &sqliteSql);
    // The same for a statement a caller keeps a link to (a translation's statement): the linked
    // one when it is still prepared and free, else prepare()'s, which the link then names.
    std::shared_ptr<Statement> prepareLinked(const QString &sqliteSql, std::weak_ptr<Statement> &link);
    void bind(sqlite3_stmt *stmt, const QVariantList &params, int expected);
    ResultSet readRows(Statement &statement);
    // Hands the rows of a started statement to `sink`; returns how many.
    qint64 readRows(Statement &statement, RowSink &sink);
    void createStoreIfMissing();
    void openStore();
    void createViews();
    void registerFunctions();
    [[noreturn]] void fail(const QString &what, int rc);
    ExecResult executeText(const QString &tsql, const QVariantList &params, RowSink *sink);
    ExecResult translateAndRun(const QString &tsql, const QVariantList &params, RowSink *sink);
    ExecResult executeTranslation(const tsql::Translation &t, const QVariantList &params, RowSink *sink,
                                  std::weak_ptr<Statement> &link);
    void rollbackAfterFailure() noexcept;

    QString folder_;
    QString hostName_;
    qint64 rowCount_ = 0;
    bool batchTransaction_ = false;   // a transaction begun by BEGIN TRAN in T-SQL
    sqlite3 *db_ = nullptr;
    Clock clock_;
    Catalog catalog_;
    LruCache<Statement> statements_{kStatementCacheSize};   // prepared SQLite statements by text
    // The statements of texts written into the program (QStringLiteral: the procedures' queries,
    // BEGIN and COMMIT), by where their text lives, so that a call finds them without hashing
    // the text. Each is checked against its statement's text before it is used.
    QHash<const void *, std::weak_ptr<Statement>> literalStatements_;
    struct Cached;
    LruCache<Cached> translations_{kTranslationCacheSize};  // translated T-SQL by text
    QHash<const void *, std::weak_ptr<Cached>> literalTranslations_;   // the same, of texts in the program
};

// A money or decimal value as the server returns it: the text of QString::number(value, 'f',
// decimals), and of a whole number its digits followed by `decimals` zeros.
QString fixedDecimalText(double value, int decimals);
QString fixedDecimalText(qlonglong whole, int decimals);

// The collation of every text column: case-insensitive and blind to trailing blanks, as SQL
// Server's default collation compares. Registered as "TSQL" on each connection.
int compareTsql(const QString &a, const QString &b);
void registerTsqlCollation(sqlite3 *db);

} // namespace server
