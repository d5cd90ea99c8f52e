/*
 * ProcedureContext passes a procedure's SQLite queries, writes and scalar lookups straight to the
 * EmbeddedServer it wraps, and reads the clock and host name from it. ProcedureRegistry is one
 * shared instance, built on first use, whose constructor has each procedures module add its
 * procedures under lower-cased full names. The scalar server functions are likewise gathered on
 * the first call to serverFunctions().
 */
#include "server/Procedures.h"

#include "server/EmbeddedServer.h"
#include "server/procedures/Registration.h"

namespace server {

ResultSet ProcedureContext::query(const QString &sql, const QVariantList &params)
{
    return server_.query(sql, params);
}

qint64 ProcedureContext::exec(const QString &sql, const QVariantList &params)
{
    return server_.exec(sql, params);
}

QVariant ProcedureContext::scalar(const QString &sql, const QVariantList &params)
{
    return server_.scalar(sql, params);
}

QDateTime ProcedureContext::now() const { return server_.clock().now(); }

QString ProcedureContext::hostName() const { return server_.hostName(); }

void ProcedureContext::raise(const QString &message)
{
    throw ServerError(errors::Raised, message);
}

ProcedureRegistry &ProcedureRegistry::instance()
{
    static ProcedureRegistry registry;
    return registry;
}

ProcedureRegistry::ProcedureRegistry()
{
    procedures::registerShell(*this);
    procedures::registerUsers(*this);
    procedures::registerOutPatients(*this);
    procedures::registerReports(*this);
    procedures::registerOutPatientList(*this);
    procedures::registerClinical(*this);
    procedures::registerCharges(*this);
    procedures::registerRecord(*this);
    procedures::registerChargePosting(*this);
    procedures::registerRequests(*this);
    procedures::registerAssessments(*this);
    procedures::registerVisitClosing(*this);
    procedures::registerPatientRecords(*this);
    procedures::registerPackages(*this);
}

void ProcedureRegistry::add(const QString &fullName, Procedure procedure)
{
    procedures_.insert(fullName.toLower(), std::move(procedure));
}

const Procedure *ProcedureRegistry::find(const QString &fullName) const
{
    const QString key = fullName.toLower();
    auto it = procedures_.constFind(key);
    if (it != procedures_.constEnd())
        return &it.value();
    // A name without its database is matched by suffix: with "a..x" and "b..x" both registered,
    // "..X" lowers to "..x", misses the exact lookup, matches both and yields null, while with
    // only "a..x" it yields that one.
    if (key.startsWith(QLatin1String(".."))) {
        const Procedure *found = nullptr;
        for (auto i = procedures_.constBegin(); i != procedures_.constEnd(); ++i) {
            if (i.key().endsWith(key)) {
                if (found)
                    return nullptr;   // ambiguous without its database
                found = &i.value();
            }
        }
        return found;
    }
    return nullptr;
}

QList<ServerFunction> &serverFunctions()
{
    static QList<ServerFunction> functions;
    static bool registered = false;
    if (!registered) {
        // The flag is set before registering, so a call back into serverFunctions() from the
        // registration gets the list as it stands instead of registering a second time.
        registered = true;
        procedures::registerFunctions();
    }
    return functions;
}

} // namespace server
