#pragma once

#include "db/Connection.h"

#include <memory>

namespace server {
class EmbeddedServer;
}

namespace db {

// A connection to the embedded stand-in server in a folder of SQLite files.
class EmbeddedBackend : public Backend {
public:
    explicit EmbeddedBackend(const QString &folder);
    ~EmbeddedBackend() override;

    qint64 run(const QString &sql, const Params &params, RowSink &sink) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void setTimeout(int seconds) override;
    QString serverName() const override;
    bool isOpen() const override { return bool(server_); }
    bool setReadOnly(bool on) override;

    server::EmbeddedServer &server() { return *server_; }

private:
    std::unique_ptr<server::EmbeddedServer> server_;
};

} // namespace db
