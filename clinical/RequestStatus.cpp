#include "clinical/RequestStatus.h"

#include "core/Audit.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/Transaction.h"

#include <QVariantMap>

namespace clinical {

void cancelRequest(db::Connection &connection, const QString &hospNum, const QString &idNum, const QString &requestNum)
{
    const QString number = requestNum.trimmed();
    db::Transaction transaction(connection);
    db::Recordset revoked = connection.callProcedure(QStringLiteral("STATION..sp_Nurse_Revoke_Request"),
                                                     {number, core::session().EmployeeCode.trimmed()});
    if (revoked.eof() || revoked.field(0).toInt() == 0)
        throw db::DbError({50000, QStringLiteral("Request %1 is no longer pending.").arg(number), QStringLiteral("Connection"),
                           QStringLiteral("STATION..sp_Nurse_Revoke_Request")});
    core::audit(connection, QStringLiteral("Request cancelled"), QStringLiteral("Station..tbNurseLogBook"), number,
                {{QStringLiteral("RecordStatus"), QStringLiteral(" ")}}, {{QStringLiteral("RecordStatus"), QStringLiteral("R")}},
                {hospNum.trimmed(), idNum.trimmed()});
    transaction.commit();
}

} // namespace clinical
