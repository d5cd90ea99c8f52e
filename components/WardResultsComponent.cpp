/*
 * Answers a visit's results by department, a patient's in-patient admissions and out-patient
 * visits, and one stay's medicines or imaging findings. Each free function takes an open
 * connection and turns the kind text into a query. The three Builtin classes only pick their
 * connection through stationConnection and ignore their connection text. Imaging results for both
 * services come from the one tbImagingResult table, told apart by a Kind code of XR, US or CT.
 */
#include "components/WardResultsComponent.h"

#include "components/ComponentFactory.h"
#include "components/ComponentSet.h"
#include "db/Connection.h"

namespace components {

namespace {

// This lookup is shared by the three services. The connection passed at construction comes first.
// Otherwise the installed log-on component, and after it the factory's, must supply one; with
// neither, ComponentError names the calling service through `what`.
db::Connection &stationConnection(db::Connection *given, const char *what)
{
    if (given)
        return *given;
    auto logon = installed().LogonComponent;
    if (!logon)
        logon = ComponentFactory::instance().logon();
    db::Connection *c = logon ? logon->sqlconnection() : nullptr;
    if (!c)
        throw ComponentError(91, QStringLiteral("%1 needs the station's connection; nobody is logged in.").arg(QLatin1String(what)));
    return *c;
}

} // namespace

db::Recordset wardResults(db::Connection &connection, const QString &admissionNumber, const QString &kind)
{
    const QString k = kind.trimmed();
    // Laboratory is tested first and returns its own set of columns. Only the other kinds go on to
    // the imaging mapping below, where an unknown kind throws.
    if (k == resultkinds::Laboratory)
        return connection.openRecordset(
            QStringLiteral("SELECT isnull(RequestNum, '') AS [Request No.], ResultDate AS [Result Date/Time], "
                           "isnull(LabExamID, '') AS [Exam. Code], isnull(ExamName, '') AS [Exam. Name], "
                           "isnull(SectionName, '') AS [Section Name], isnull(Result, '') AS Result, "
                           "isnull(NormalValue, '') AS [Normal Value], isnull(Reference, '') AS Reference "
                           "FROM Station..tbLabResult WHERE IDNum = ? ORDER BY ResultDate, ResultID"),
            {admissionNumber.trimmed()});
    QString imaging;
    // Result kinds number x-ray, ultrasound and CT as 1 to 3, while the stay kinds below use 2 to
    // 4 for the same three. Both sets map to the same Kind codes.
    if (k == resultkinds::Xray)
        imaging = QStringLiteral("XR");
    else if (k == resultkinds::Ultrasound)
        imaging = QStringLiteral("US");
    else if (k == resultkinds::CtScan)
        imaging = QStringLiteral("CT");
    else
        throw ComponentError(5, QStringLiteral("WardActivity.clsResults.GetResults: unknown result kind \"%1\".").arg(kind));
    return connection.openRecordset(
        QStringLiteral("SELECT isnull(TransNum, '') AS [Trans. No], isnull(Examination, '') AS Examination, "
                       "TransDate AS [Trans. Date], ResultDate AS [Result Date], isnull(Radiologist, '') AS Radiologist, "
                       "isnull(FileNum, '') AS [File No.], isnull(RoomID, '') AS Room, isnull(Remarks, '') AS Remarks, "
                       "isnull(Interpretation, '') AS Interpretation "
                       "FROM Station..tbImagingResult WHERE IDNum = ? AND Kind = ? ORDER BY ResultDate, ResultID"),
        {admissionNumber.trimmed(), imaging});
}

db::Recordset confinementPeriod(db::Connection &connection, const QString &hospitalNumber, const QString &admittedBy)
{
    const QDateTime by = QDateTime::fromString(admittedBy.trimmed(), QStringLiteral("MM/dd/yyyy"));
    // Adding one day to the parsed text makes "AdmDate < until" take in the whole of that day:
    // text for day D gives midnight at the start of D+1. Text that does not parse in MM/dd/yyyy
    // form gives a null parameter, and the "? IS NULL" test then lets every row through.
    const QVariant until = by.isValid() ? QVariant(by.addDays(1)) : QVariant();
    const QString hosp = hospitalNumber.trimmed();
    // Each placeholder is bound by position, so the hospital number and the limit are passed once
    // for every use: six values for six marks. Out-patient rows show 'ER/OPD' as the room and
    // leave out OPDStatus 'R'. ORDER BY 2 DESC, 1 DESC puts the newest admission date first and
    // breaks ties by admission number.
    return connection.openRecordset(
        QStringLiteral("SELECT IDNum AS [Admision No.], AdmDate AS [Admision Date/Time], DcrDate AS [Discharged Date/Time], "
                       "isnull(RoomID, '') AS [Room No.] FROM Patient_Data..tbPatient "
                       "WHERE HospNum = ? AND (? IS NULL OR AdmDate < ?) "
                       "UNION ALL "
                       "SELECT IDNum, AdmDate, DcrDate, 'ER/OPD' FROM Patient_Data..tbOutPatient "
                       "WHERE HospNum = ? AND OPDStatus <> 'R' AND (? IS NULL OR AdmDate < ?) "
                       "ORDER BY 2 DESC, 1 DESC"),
        {hosp, until, until, hosp, until, until});
}

db::Recordset confinementResults(db::Connection &connection, const QString &admissionNumber, const QString &kind)
{
    const QString k = kind.trimmed();
    const QString id = admissionNumber.trimmed();
    // Stock-card lines are grouped per item and per calendar day, using the style-112 date text.
    // Their quantities are summed, so reversals cancel, and a group that nets to zero is dropped.
    // The earliest time of the day is shown, and an item missing from the master shows its id as
    // its name.
    if (k == staykinds::Medicines)
        return connection.openRecordset(
            QStringLiteral("SELECT min(c.TransDate) AS [Date], isnull(i.ItemName, c.ItemID) AS Medicine, "
                           "sum(c.Quantity) AS Quantity, isnull(i.Unit, '') AS Unit "
                           "FROM Inventory..tbInvStockcard c LEFT JOIN Inventory..tbInvMaster i ON i.ItemID = c.ItemID "
                           "WHERE c.IDNum = ? "
                           "GROUP BY c.ItemID, i.ItemName, i.Unit, convert(varchar(10), c.TransDate, 112) "
                           "HAVING sum(c.Quantity) <> 0 ORDER BY 1, 2"),
            {id});
    QString imaging;
    if (k == staykinds::Xray)
        imaging = QStringLiteral("XR");
    else if (k == staykinds::Ultrasound)
        imaging = QStringLiteral("US");
    else if (k == staykinds::CtScan)
        imaging = QStringLiteral("CT");
    else
        throw ComponentError(5, QStringLiteral("GetConfinementResults: unknown kind \"%1\".").arg(kind));
    return connection.openRecordset(
        QStringLiteral("SELECT ResultDate AS [Result Date], isnull(Examination, '') AS Examination, "
                       "isnull(Interpretation, '') AS Interpretation, isnull(Radiologist, '') AS Radiologist "
                       "FROM Station..tbImagingResult WHERE IDNum = ? AND Kind = ? ORDER BY ResultDate, ResultID"),
        {id, imaging});
}

db::Recordset BuiltinWardOrderResults::GetResults(const QString &connectionText, const QString &admissionNumber,
                                                  const QString &kind)
{
    (void)connectionText;
    // The literal names this service in the no-connection error.
    return wardResults(stationConnection(connection_, "WardActivity.clsResults.GetResults"), admissionNumber, kind);
}

db::Recordset BuiltinWardStay::GetConfinementPeriod(const QString &connectionText, const QString &hospitalNumber,
                                                    const QString &admissionDate)
{
    (void)connectionText;
    return confinementPeriod(stationConnection(connection_, "GetConfinementPeriod"), hospitalNumber, admissionDate);
}

db::Recordset BuiltinWardStayResults::GetConfinementResults(const QString &connectionText, const QString &admissionNumber,
                                                            const QString &kind)
{
    (void)connectionText;
    return confinementResults(stationConnection(connection_, "GetConfinementResults"), admissionNumber, kind);
}

} // namespace components
