#include "clinical/RequestStatus.h"

#include "core/Audit.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Transaction.h"

#include <QVariantMap>

namespace clinical {

void cancelRequest(db::Connection &connection, const QString &hospNum, const QString &idNum, const QString &requestNum)
{
    const QString number = requestNum.trimmed();
    db::Transaction transaction(connection);
    connection.callProcedure(QStringLiteral("STATION..sp_Nurse_Revoke_Request"),
                             {number, core::session().EmployeeCode.trimmed()});
    core::audit(connection, QStringLiteral("Request cancelled"), QStringLiteral("Station..tbNurseLogBook"), number,
                {{QStringLiteral("RecordStatus"), QStringLiteral(" ")}}, {{QStringLiteral("RecordStatus"), QStringLiteral("R")}},
                {hospNum.trimmed(), idNum.trimmed()});
    transaction.commit();
}

} // namespace clinical
