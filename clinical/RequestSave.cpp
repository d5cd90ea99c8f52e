/*
 * Checks and saves a batch of clinical requests. checkBatch and checkRequestingDoctor only inspect
 * the orders and the doctor's name, and samePendingRequests runs one read per order. saveRequests
 * does all of its writes inside one db::Transaction: it reads the server time, clears this user's
 * stat and department-charging rows, draws the transaction number, appends one log-book row per
 * order, runs each switched-on direct-charging procedure once, stores the approval number and
 * writes the audit row. Commit is the last step, so an exception anywhere before it leaves the
 * transaction uncommitted.
 */
#include "clinical/RequestSave.h"

#include "core/Audit.h"
#include "core/Session.h"
#include "db/Connection.h"
#include "db/Money.h"
#include "db/Transaction.h"

#include <QDateTime>
#include <QVariantMap>

namespace clinical {

std::optional<Message> checkBatch(const QList<RequestOrder> &orders)
{
    // Blankness is judged on the first order only: if its department and code are both blank, the
    // whole batch is refused, even when later orders are filled in.
    if (orders.isEmpty() || (orders.first().exam.department.trimmed().isEmpty() && orders.first().exam.code.trimmed().isEmpty()))
        return Message{QStringLiteral("Can't Save a Blank Request!! Enter a Request first....."), QStringLiteral("Message"),
                       core::MsgIcon::Warning};
    // Stops at the first order whose trimmed amount is empty or reads as zero money, so only that
    // order is named in the message.
    for (const RequestOrder &o : orders) {
        const QString a = o.amount.trimmed();
        if (a.isEmpty() || db::Money::fromText(a).isZero())
            return Message{QStringLiteral("Can not proceed with ") + o.exam.description
                               + QStringLiteral(" having zero amount."),
                           QStringLiteral("Message"), core::MsgIcon::Warning};
    }
    return std::nullopt;
}

QList<Message> samePendingRequests(db::Connection &connection, const QString &idNum, const QList<RequestOrder> &orders)
{
    QList<Message> out;
    // Each order gets its own query and its own message, so two pending exams give two messages.
    // Pending means RecordStatus is null or empty for the same visit, item and revenue department.
    for (const RequestOrder &o : orders) {
        db::Recordset rs = connection.openRecordset(
            QStringLiteral("SELECT top 1 IDnum, ItemID, RecordStatus FROM Station..tbNurseCommunicationFile "
                           "WHERE idnum = ? AND isnull(RecordStatus, '') = '' AND ItemID = ? AND RevenueID = ?"),
            {idNum.trimmed(), o.exam.code.trimmed(), o.exam.department.trimmed()});
        // Only whether a row exists matters, which is why the query asks for top 1.
        if (!rs.eof())
            out.append({QStringLiteral("Same procedure  ") + o.exam.description
                            + QStringLiteral("  is pending, Can not proceed request."),
                        QStringLiteral("Message"), core::MsgIcon::Warning});
    }
    return out;
}

std::optional<Message> checkRequestingDoctor(const QString &doctorName)
{
    // A name made only of spaces counts as missing.
    if (doctorName.trimmed().isEmpty())
        return Message{QStringLiteral("You must fill in the Requesting Doctor First!"), QStringLiteral("DoctorId"),
                       core::MsgIcon::Critical};
    return std::nullopt;
}

QString currentApprovalNumber(db::Connection &connection, const QString &idNum)
{
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("SELECT isnull(HMOApprovalNum, '') AS HMOApprovalNum FROM Patient_Data..tbOutPatient WHERE IDNum = ?"),
        {idNum.trimmed()});
    // No outpatient row gives an empty string, the same as a null number turned into '' by isnull.
    return rs.eof() ? QString() : rs.field(0).toString();
}

SavedBatch saveRequests(db::Connection &connection, const RequestBatch &batch, const SaveSwitches &switches)
{
    // The trimmed employee code scopes the deletes below and is written as the user of every
    // log-book, stat and charging call.
    const QString user = core::session().EmployeeCode.trimmed();
    const QString idNum = batch.idNum.trimmed();
    const QString hospNum = batch.hospNum.trimmed();
    // A blank doctor id (a doctor typed as free text) is stored as "0".
    const QString doctorId = batch.doctorId.trimmed().isEmpty() ? QStringLiteral("0") : batch.doctorId.trimmed();
    SavedBatch saved;

    db::Transaction transaction(connection);
    // One server timestamp is shared by every log-book and stat row of the batch.
    const QDateTime now = connection.openRecordset(QStringLiteral("SELECT getdate()")).field(0).toDateTime();
    // These deletes clear only this user's rows, so the stat rows written below for this user come
    // from this batch alone.
    connection.execute(QStringLiteral("DELETE FROM STATION..tbNurse_StatRequest WHERE UserID = ?"), {user});
    connection.execute(QStringLiteral("DELETE FROM STATION..tbNurse_DepartmentCharging WHERE UserID = ?"), {user});
    // One number for the whole batch, drawn inside its transaction: two stations never share
    // one, and a missing counter row fails the save instead of numbering it 0.
    saved.transNum = connection.drawNextNumber(QStringLiteral("PATIENT_DATA..tbAdmLastNumber"), QStringLiteral("TransNum"));

    QStringList departments, codes;
    for (const RequestOrder &o : batch.orders) {
        const RequestDetails &d = o.details;
        // The reason is trimmed and its apostrophes turned into backquotes before it is sent; the
        // remarks are only trimmed.
        QString reason = d.procedureReason.trimmed();
        reason.replace(QLatin1Char('\''), QLatin1Char('`'));
        // Thirty positional values whose order must follow the procedure's parameters; adding or
        // moving one means matching the procedure.
        const QVariantList values{hospNum, idNum, QStringLiteral("O"), o.exam.code.trimmed(), o.amount.trimmed(),
                                  QStringLiteral("1"), QStringLiteral(" "), o.exam.section.trimmed(), now,
                                  o.exam.department.trimmed(), doctorId, QStringLiteral(" "), user, d.remarks.trimmed(),
                                  o.exam.description.trimmed(), QStringLiteral("OPD"), d.stat.trimmed(), QStringLiteral("0"),
                                  d.specimen.trimmed(), d.transplant.trimmed(), d.dialysis.trimmed(),
                                  d.amPickUp ? QStringLiteral("1") : QStringLiteral("0"), batch.doctorName.trimmed(),
                                  QString(), reason, QString(), QString(), QString(), QStringLiteral(" "), saved.transNum};
        db::Recordset r = connection.callProcedure(QStringLiteral("STATION..Nurse_AppendNurseLogBook"), values);
        // The first field of the first returned row is the request number; with no row an empty
        // string is appended, so requestNums stays one entry per order.
        saved.requestNums.append(r.eof() ? QString() : r.field(0).toString());
        // Stat rows are written only for laboratory orders, whose department is exactly "LB".
        if (o.exam.department == QLatin1String("LB"))
            connection.callProcedure(QStringLiteral("STATION..sp_Nurse_SaveStatRequest"),
                                     {o.exam.code.trimmed(), d.specimen.trimmed(), o.exam.section.trimmed(), user,
                                      d.stat.trimmed(), QStringLiteral("OPD"), now});
        // Each department is kept once, so a batch with three "LB" orders still runs the
        // laboratory charging only once; codes keeps every "department code" pair for the audit
        // row.
        if (!departments.contains(o.exam.department))
            departments.append(o.exam.department);
        codes.append(o.exam.department + QLatin1Char(' ') + o.exam.code);
    }

    // Direct charging of the departments the hospital charges at once.
    const struct {
        bool on;
        const char *department;
        const char *procedure;
    } charging[] = {
        {switches.lbDirectCharging, "LB", "LABORATORY..Lab_NurseCharging2"},
        {switches.xrDirectCharging, "XR", "STATION..sp_Nurse_Save_XRCharging"},
        {switches.usDirectCharging, "US", "STATION..sp_Nurse_Save_USCharging"},
        {switches.ctDirectCharging, "CT", "STATION..sp_Nurse_Save_CTCharging"},
        {switches.hsDirectCharging, "HS", "STATION..sp_Nurse_Save_HSCharging"},
    };
    // A procedure runs only when its switch is on and its department occurs in the batch: with the
    // XR switch on but only LB orders, no XR call is made.
    for (const auto &c : charging) {
        if (c.on && departments.contains(QLatin1String(c.department)))
            connection.callProcedure(QLatin1String(c.procedure), {idNum, user});
    }

    // With the prompt on, the approval number is written to both tables even when it is empty.
    if (switches.promptApprovalNumber) {
        connection.execute(QStringLiteral("UPDATE Patient_Data..tbOutPatient SET HMOApprovalNum = ? WHERE IDNum = ?"),
                           {batch.approvalNumber, idNum});
        connection.execute(QStringLiteral("UPDATE Patient_Data..tbOpdHMOLOA SET ApprovalNo = ? WHERE idnum = ?"),
                           {batch.approvalNumber, idNum});
    }

    QVariantMap after{{QStringLiteral("TransNum"), saved.transNum},
                      {QStringLiteral("Requests"), codes.join(QStringLiteral(", "))},
                      {QStringLiteral("RequestNum"), saved.requestNums.join(QStringLiteral(", "))},
                      {QStringLiteral("DoctorID"), doctorId},
                      {QStringLiteral("DoctorName"), batch.doctorName.trimmed()}};
    if (switches.promptApprovalNumber)
        after.insert(QStringLiteral("ApprovalNo"), batch.approvalNumber);
    // The audit row is written inside the transaction, so a failed audit write leaves the batch
    // uncommitted.
    core::audit(connection, QStringLiteral("Clinical requests sent"), QStringLiteral("Station..tbNurseLogBook"),
                QString::number(saved.transNum), {}, after, {hospNum, idNum});
    transaction.commit();
    return saved;
}

} // namespace clinical
