/*
 * Reads loyalty card details through two stored procedures: by visit id for the patient's own
 * card, and by card number for its holder. Both return found false when the procedure yields no
 * row.
 */
#include "charges/PatientCard.h"

#include "db/Connection.h"

namespace charges {

CardHolder visitCard(db::Connection &connection, const QString &idNum)
{
    CardHolder h;
    const db::Recordset r = connection.callProcedure(QStringLiteral("Patient_Data..SP_AOPD_CheckCompanyPatientCard"), {idNum.trimmed()});
    if (r.isEmpty())
        return h;
    h.found = true;
    // visitCard leaves the holder's hospital number and name empty.
    h.cardNumber = r.field(QStringLiteral("CardNumber")).toString().trimmed();
    h.points = r.field(QStringLiteral("Points")).toMoney();
    h.oddPoints = r.field(QStringLiteral("OddPoints")).toMoney();
    return h;
}

CardHolder lookUpCard(db::Connection &connection, const QString &cardNumber)
{
    CardHolder h;
    h.cardNumber = cardNumber.trimmed();
    // A blank card number returns not found without touching the database, keeping the trimmed
    // number in the result.
    if (h.cardNumber.isEmpty())
        return h;
    const db::Recordset r = connection.callProcedure(QStringLiteral("Patient_Data..sp_AOPD_GetCardHolder"), {h.cardNumber});
    if (r.isEmpty())
        return h;
    h.found = true;
    h.hospNum = r.field(QStringLiteral("HospNum")).toString().trimmed();
    h.name = r.field(QStringLiteral("PatientName")).toString().trimmed();
    h.points = r.field(QStringLiteral("Points")).toMoney();
    h.oddPoints = r.field(QStringLiteral("OddPoints")).toMoney();
    return h;
}

} // namespace charges
