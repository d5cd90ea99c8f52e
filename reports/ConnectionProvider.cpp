#include "reports/ConnectionProvider.h"

#include "db/Connection.h"

namespace reports {

namespace {

DataTable toTable(const db::Recordset &set)
{
    DataTable t;
    t.columns = set.columns();
    t.rows = set.rows();
    return t;
}

} // namespace

DataTable ConnectionProvider::query(const QString &sql, const QVariantList &params)
{
    try {
        return toTable(connection_.openRecordset(sql, params));
    } catch (const db::DbError &e) {
        throw ReportError(e.description());
    }
}

DataTable ConnectionProvider::callProcedure(const QString &name, const QVariantList &args)
{
    try {
        return toTable(connection_.callProcedure(name, args));
    } catch (const db::DbError &e) {
        throw ReportError(e.description());
    }
}

void ConnectionProvider::readOnly(bool on)
{
    if (!on) {
        readOnly_.reset();
        return;
    }
    if (readOnly_)
        return;
    try {
        readOnly_ = std::make_unique<db::ReadOnlySection>(connection_);
    } catch (const db::DbError &e) {
        throw ReportError(e.description());
    }
}

} // namespace reports
