/*
 * Reads what the previous-charges and receivable-charges windows show. One query fetches the
 * visit's heading, and one of two stored procedures fetches its charge lines, which are mapped row
 * by row into ListedCharge values. The receivable procedure's fields start at column 0 and carry a
 * location at column 8. The previous-charges procedure has one extra leading column, so every
 * field is read one column further on.
 */
#include "charges/VisitCharges.h"

#include "db/Connection.h"
#include "db/Recordset.h"

namespace charges {

VisitChargesHeader visitChargesHeader(db::Connection &connection, const QString &idNum)
{
    // The patient name is built in SQL as "Last, First Middle". The doctor join is a LEFT JOIN, so
    // a visit whose first doctor has no match still returns its row, with an empty doctor name.
    const db::Recordset r = connection.openRecordset(
        QStringLiteral("SELECT m.LastName + ', ' + isnull(m.FirstName, '') + ' ' + isnull(m.MiddleName, ''), o.AdmDate, "
                       "isnull(d.LastName + ', ' + isnull(d.FirstName, ''), '') FROM Patient_Data..tbOutPatient o "
                       "JOIN Patient_Data..tbMaster m ON m.HospNum = o.HospNum "
                       "LEFT JOIN Build_File..tbCoDoctor d ON d.DoctorID = o.DoctorID1 WHERE o.IDNum = ?"),
        {idNum});
    VisitChargesHeader h;
    // With no row, the header is returned with found false and every text empty.
    if (r.isEmpty())
        return h;
    h.found = true;
    h.patientName = r.field(0).toString().trimmed();
    h.consultation = r.field(1).toDateTime();
    h.doctorName = r.field(2).toString().trimmed();
    return h;
}

QList<ListedCharge> listVisitCharges(db::Connection &connection, const QString &hospNum, const QString &idNum,
                                     bool receivable)
{
    const db::Recordset rs = receivable
        ? connection.callProcedure(QStringLiteral("STATION..Opd_List_AllCharges"), {hospNum, idNum, QStringLiteral("OPD")})
        : connection.callProcedure(QStringLiteral("PATIENT_DATA..sp_AOPD_ListPreviousCharges"), {hospNum, QStringLiteral("OPD")});
    const int offset = receivable ? 0 : 1;   // the previous charges start with a blank column
    QList<ListedCharge> out;
    out.reserve(rs.recordCount());
    for (const QVariantList &row : rs.rows()) {
        auto text = [&](int col) { return row.value(col).toString().trimmed(); };
        ListedCharge c;
        c.department = text(offset + 0);
        c.item = text(offset + 1);
        c.description = text(offset + 2);
        c.quantity = db::Money::fromVariant(row.value(offset + 3));
        c.amount = db::Money::fromVariant(row.value(offset + 4));
        c.slip = text(offset + 5);
        // The location is read from the fixed column 8, outside the offset scheme; previous
        // charges leave it empty.
        if (receivable)
            c.location = text(8);
        out << c;
    }
    return out;
}

} // namespace charges
