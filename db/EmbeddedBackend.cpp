/*
 * Runs statements and transactions against an EmbeddedServer owned through server_, converting at
 * the boundary both ways. Parameters pass through toServer, which turns Money values into doubles.
 * Rows come back through a small adapter that forwards each one to the caller's sink. Every
 * ServerError the server throws is rethrown as a DbError whose source reads "Embedded server".
 */
#include "db/EmbeddedBackend.h"

#include "server/EmbeddedServer.h"

#include <algorithm>

namespace db {

namespace {
// The server's number and message carry over; the statement is left empty.
ErrorInfo infoOf(const server::ServerError &e)
{
    return {e.number(), e.message(), QStringLiteral("Embedded server"), QString()};
}

QVariantList toServer(const Params &params)
{
    // Most calls carry no money: their values go as they are, without a copy.
    const bool money = std::any_of(params.begin(), params.end(), [](const QVariant &v) {
        return v.metaType() == QMetaType::fromType<Money>();
    });
    if (!money)
        return params;
    QVariantList out;
    out.reserve(params.size());
    for (const QVariant &v : params) {
        if (v.metaType() == QMetaType::fromType<Money>())
            out.append(v.value<Money>().toDouble());
        else
            out.append(v);
    }
    return out;
}
}

EmbeddedBackend::EmbeddedBackend(const QString &folder)
{
    try {
        // A folder the server cannot open is reported as ConnectionFailed, whatever number the
        // server gave.
        server_ = std::make_unique<server::EmbeddedServer>(folder);
    } catch (const server::ServerError &e) {
        throw DbError({errors::ConnectionFailed, e.message(), QStringLiteral("Embedded server"), QString()});
    }
}

EmbeddedBackend::~EmbeddedBackend() = default;

qint64 EmbeddedBackend::run(const QString &sql, const Params &params, RowSink &sink)
{
    try {
        // The server hands each row over as it reads it.
        struct Forward : server::RowSink {
            db::RowSink &to;
            explicit Forward(db::RowSink &t) : to(t) {}
            void beginSet(const QStringList &columns) override { to.beginSet(columns); }
            // Values are moved, not copied, from one sink to the other.
            void row(QVariantList &&values) override { to.row(std::move(values)); }
        } forward(sink);
        // Rows reach the caller's sink during execute; only the rows-affected count is returned.
        return server_->execute(sql, toServer(params), forward).rowsAffected;
    } catch (const server::ServerError &e) {
        throw DbError(infoOf(e));
    }
}

void EmbeddedBackend::begin()
{
    try {
        server_->beginTransaction();
    } catch (const server::ServerError &e) {
        throw DbError(infoOf(e));
    }
}

void EmbeddedBackend::commit()
{
    try {
        server_->commitTransaction();
    } catch (const server::ServerError &e) {
        throw DbError(infoOf(e));
    }
}

void EmbeddedBackend::rollback()
{
    try {
        server_->rollbackTransaction();
    } catch (const server::ServerError &e) {
        throw DbError(infoOf(e));
    }
}

void EmbeddedBackend::setTimeout(int seconds)
{
    // Seconds become milliseconds; zero or a negative count sets a busy timeout of 0.
    server_->setBusyTimeout(seconds > 0 ? seconds * 1000 : 0);
}

QString EmbeddedBackend::serverName() const { return server_->folder(); }

bool EmbeddedBackend::setReadOnly(bool on)
{
    server_->exec(on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
    return true;
}

} // namespace db
