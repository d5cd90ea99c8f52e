/*
 * Reads a visit's requests from the nurse log book, joined to the departments' communication file,
 * and sorts them into processed, pending and with-result sets. wardRequests adds one status filter
 * per kind and runs one query per call. wardRequestsByKind reads all rows except the 'R' ones once
 * and splits them in memory, so the two functions must keep the same column list and the same
 * status rules. BuiltinWardOrders picks a connection, either the one it was given or the logged-on
 * station's, and passes each call on, ignoring the connection text.
 */
#include "components/WardOrdersComponent.h"

#include "components/ComponentFactory.h"
#include "components/ComponentSet.h"
#include "db/Connection.h"

namespace components {

db::Recordset wardRequests(db::Connection &connection, const QString &admissionNumber, const QString &kind)
{
    QString condition;
    const QString k = kind.trimmed();
    // The kind is trimmed before the match, so " 1" counts as Processed. Each kind appends its own
    // filter after the fixed "l.idnum = ? AND". An unknown kind throws before any statement runs.
    if (k == requestkinds::Processed)
        condition = QStringLiteral("isnull(l.RecordStatus, '') <> '' AND l.RecordStatus <> 'R'");
    else if (k == requestkinds::Pending)
        condition = QStringLiteral("isnull(l.RecordStatus, '') = ''");
    else if (k == requestkinds::WithResults)
        condition = QStringLiteral("isnull(l.RecordStatus, '') <> '' AND l.RecordStatus <> 'R' AND c.ResultDate IS NOT NULL");
    else
        throw ComponentError(5, QStringLiteral("WardActivity.clsOrders.GetRequests: unknown request kind \"%1\".").arg(kind));
    // The LEFT JOIN keeps log-book rows that have no matching row in the communication file. Their
    // result date is then null, so they count as processed but never as with results. The process
    // date falls back to the file's date when the log book has none.
    return connection.openRecordset(
        QStringLiteral("SELECT isnull(l.Description, '') AS [ITEM DESCRIPTION], l.Quantity AS QTY, "
                       "isnull(l.RevenueID, '') AS DEPT, l.Requestdate AS [Request Date/Time], l.ItemID AS Code, "
                       "isnull(l.UserID, '') AS [REQUESTED BY], isnull(l.ProcessDate, c.ProcessDate) AS [PROCESS DATE/TIME], "
                       "isnull(l.ProcessBy, '') AS [PROCESSED BY], c.ResultDate AS [RESULT DATE/TIME], "
                       "'' AS [RESULT BY], isnull(l.Remarks, '') AS Remarks, isnull(l.RequestNum, '') AS RequestNum "
                       "FROM Station..tbNurseLogBook l "
                       "LEFT JOIN Station..tbNurseCommunicationFile c ON c.idnum = l.idnum AND c.ItemID = l.ItemID "
                       "AND c.RequestNum = l.RequestNum "
                       "WHERE l.idnum = ? AND ")
            + condition + QStringLiteral(" ORDER BY l.Requestdate, l.LogID"),
        {admissionNumber.trimmed()});
}

WardRequestsByKind wardRequestsByKind(db::Connection &connection, const QString &admissionNumber)
{
    // This is the same select as in wardRequests, with RecordStatus added as a last column. That
    // column is used only to split the rows and is removed before returning. Taken-back 'R' rows
    // are excluded here once, for all three sets.
    const db::Recordset all = connection.openRecordset(
        QStringLiteral("SELECT isnull(l.Description, '') AS [ITEM DESCRIPTION], l.Quantity AS QTY, "
                       "isnull(l.RevenueID, '') AS DEPT, l.Requestdate AS [Request Date/Time], l.ItemID AS Code, "
                       "isnull(l.UserID, '') AS [REQUESTED BY], isnull(l.ProcessDate, c.ProcessDate) AS [PROCESS DATE/TIME], "
                       "isnull(l.ProcessBy, '') AS [PROCESSED BY], c.ResultDate AS [RESULT DATE/TIME], "
                       "'' AS [RESULT BY], isnull(l.Remarks, '') AS Remarks, isnull(l.RequestNum, '') AS RequestNum, "
                       "isnull(l.RecordStatus, '') AS RecordStatus "
                       "FROM Station..tbNurseLogBook l "
                       "LEFT JOIN Station..tbNurseCommunicationFile c ON c.idnum = l.idnum AND c.ItemID = l.ItemID "
                       "AND c.RequestNum = l.RequestNum "
                       "WHERE l.idnum = ? AND isnull(l.RecordStatus, '') <> 'R' ORDER BY l.Requestdate, l.LogID"),
        {admissionNumber.trimmed()});
    QStringList columns = all.columns();
    // status is the added last column. result is column 8, "RESULT DATE/TIME", counting "ITEM
    // DESCRIPTION" as 0. Reordering the select list means changing both indices.
    const int status = int(columns.size()) - 1;
    const int result = 8;
    columns.removeLast();
    QList<QVariantList> processed, pending, withResults;
    // Each row is a copy, so removing RecordStatus leaves `all` unchanged. A processed row that
    // has a result goes into two sets: it is copied into withResults before it is moved into
    // processed.
    for (QVariantList row : all.rows()) {
        const bool isPending = row.at(status).toString().trimmed().isEmpty();
        const bool hasResult = !row.at(result).isNull();
        row.removeLast();
        if (isPending) {
            pending.append(row);
        } else {
            if (hasResult)
                withResults.append(row);
            processed.append(std::move(row));
        }
    }
    return {db::Recordset(columns, processed), db::Recordset(columns, pending), db::Recordset(columns, withResults)};
}

// The connection given at construction comes first. Otherwise the installed log-on component, and
// after it the factory's, must hold a station connection; with neither, ComponentError is thrown.
db::Connection &BuiltinWardOrders::connection()
{
    if (connection_)
        return *connection_;
    auto logon = installed().LogonComponent;
    if (!logon)
        logon = ComponentFactory::instance().logon();
    db::Connection *c = logon ? logon->sqlconnection() : nullptr;
    if (!c)
        throw ComponentError(91, QStringLiteral("WardActivity.clsOrders.GetRequests needs the station's connection; nobody is logged in."));
    return *c;
}

WardRequestsByKind BuiltinWardOrders::GetRequestsByKind(const QString &connectionText, const QString &admissionNumber)
{
    (void)connectionText;
    return wardRequestsByKind(connection(), admissionNumber);
}

db::Recordset BuiltinWardOrders::GetRequests(const QString &connectionText, const QString &admissionNumber, const QString &kind)
{
    (void)connectionText;
    return wardRequests(connection(), admissionNumber, kind);
}

} // namespace components
