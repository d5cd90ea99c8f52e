#pragma once

#include "reports/ReportEngine.h"

#include "db/Transaction.h"

#include <memory>

namespace db { class Connection; }

namespace reports {

// Reports read the station's database through its one connection, every value bound.
class ConnectionProvider : public DataProvider {
public:
    explicit ConnectionProvider(db::Connection &connection) : connection_(connection) {}
    DataTable query(const QString &sql, const QVariantList &params) override;
    DataTable callProcedure(const QString &name, const QVariantList &args) override;
    // Connection::readForward: the rows reach the report as the server reads them.
    void queryForward(const QString &sql, const QVariantList &params, db::RowSink &sink) override;
    // The queries run in a db::ReadOnlySection.
    void readOnly(bool on) override;

private:
    db::Connection &connection_;
    std::unique_ptr<db::ReadOnlySection> readOnly_;
};

} // namespace reports
