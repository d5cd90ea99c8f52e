#pragma once

#include "db/Connection.h"

#include <QString>

namespace db {

// A connection to an ODBC data source (the hospital's SQL Server through FreeTDS or the site's
// SQL Server driver) through Qt's QODBC driver.
class OdbcBackend : public Backend {
public:
    explicit OdbcBackend(const QString &odbcConnectionString);
    ~OdbcBackend() override;

    qint64 run(const QString &sql, const Params &params, RowSink &sink) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void setTimeout(int seconds) override { timeout_ = seconds; }
    QString serverName() const override { return server_; }
    bool isOpen() const override;

    // "Server=…" (or "Servername=", "DSN=", "Database=" for a file) of a connection string.
    static QString serverOf(const QString &odbcConnectionString);

private:
    QString name_;     // the QSqlDatabase connection name
    QString server_;
    int timeout_ = 30;
};

} // namespace db
