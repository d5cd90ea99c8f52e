// The out-patient list statement on a large history: through the station's connection (T-SQL,
// translated by the embedded server, values bound) against the best hand-written SQLite query on
// the same files, run directly.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "db/Connection.h"
#include "server/Catalog.h"
#include "server/EmbeddedServer.h"

#include <QDir>

#include <sqlite3.h>

#include <stdexcept>

namespace {

// The list's statement as the station sends it (mode "A": visits not discharged, any date).
const char *const stationList =
    "SELECT top 500 tbOutPatient.HospNum AS [Hospital #],tbOutPatient.IDNum AS [Admission #],RTRIM(isnull(tbMaster.LastName,'')) "
    " + ', ' + RTRIM(isnull(tbMaster.FirstName,'')) "
    " + '  ' + RTRIM(isnull(tbMaster.MiddleName,'')) AS  [Patient Name],convert(varchar(10),tbOutPatient.AdmDate,101) + substring(convert(varchar(19),tbOutPatient.AdmDate,100),12,8) AS [Admission Date], tbmaster.accountnum as account, "
    " tboutpatient.billingdate as billingdate, tbOutPatient.ExpirationDate as [ExpirationDate], tbOutPatient.OPDStatus, tbMaster.FileNum,Service.Service,Password.LastName+', '+Password.FirstName+' '+Password.MiddleName as [Registered By], "
    " Patient_Data.dbo.fn_WithCompleteVitalSigns(tbOutPatient.IDnum) as CompleteVitalSigns "
    " FROM PATIENT_DATA..tbOutPatient AS tbOutPatient With(NoLock) "
    "  LEFT OUTER JOIN PATIENT_DATA..tbMaster AS tbMaster ON  tbOutPatient.Hospnum = tbMaster.HospNum "
    "  LEFT OUTER JOIN BUILD_FILE..tbCoService AS Service ON  tbOutPatient.ServiceID1 = Service.ServiceID "
    "  LEFT OUTER JOIN PASSWORD..tbPasswordMaster as Password ON tbOutPatient.UserID =  Password.EmployeeID "
    " WHERE tbOutPatient.opdstatus <> 'R' and isnull(tbOutPatient.ERNum,'')=''  "
    " And (tbOutPatient.DcrDate is null)  ";
const char *const stationLastName = " and (tbMaster.LastName like rtrim(?) + '%' ) ";
const char *const stationOrder = " order by admdate desc ";

// The same rows written by hand for SQLite: the open visits.
const char *const directOpen = " AND o.DcrDate IS NULL ";
const char *const directLastName = " AND m.LastName >= ?1 AND m.LastName < ?2 AND m.LastName LIKE ?1 || '%' ";

void opdList(const bench::Options &options)
{
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);

    const QString all = QString::fromLatin1(stationList) + QString::fromLatin1(stationOrder);
    const QString byName = QString::fromLatin1(stationList) + QString::fromLatin1(stationLastName) + QString::fromLatin1(stationOrder);
    // A common surname prefix of the demo's patients.
    const QString prefix = connection->openRecordset(QStringLiteral("select top 1 LastName from Patient_Data..tbMaster order by HospNum"))
                               .field(0).toString().left(3);

    int stationRows = 0, directRows = 0;
    const auto [tAll, dAll] = bench::medianMsPair(
        options.repeats, [&] { stationRows = connection->openRecordset(all).recordCount(); },
        [&] { directRows = direct.run(QByteArray(bench::directListSelect) + directOpen + bench::directListOrder, {}); });
    if (stationRows != directRows)
        throw std::runtime_error(qPrintable(QStringLiteral("opd_list: %1 rows through the station, %2 directly").arg(stationRows).arg(directRows)));
    bench::report(QStringLiteral("opd_list_all"), {{QStringLiteral("station"), tAll}, {QStringLiteral("sqlite"), dAll}}, tAll / dAll);

    const QByteArray lo = prefix.toUpper().toUtf8();
    QByteArray hi = lo;
    hi[hi.size() - 1] = char(hi.at(hi.size() - 1) + 1);
    const auto [tName, dName] = bench::medianMsPair(
        options.repeats, [&] { stationRows = connection->openRecordset(byName, {prefix}).recordCount(); },
        [&] { directRows = direct.run(QByteArray(bench::directListSelect) + directOpen + directLastName + bench::directListOrder, {lo, hi}); });
    if (stationRows != directRows)
        throw std::runtime_error(qPrintable(QStringLiteral("opd_list by name: %1 rows through the station, %2 directly").arg(stationRows).arg(directRows)));
    bench::report(QStringLiteral("opd_list_lastname"), {{QStringLiteral("station"), tName}, {QStringLiteral("sqlite"), dName}}, tName / dName);
}

bench::Registration registration(QStringLiteral("opd_list"),
                                 QStringLiteral("out-patient list statement (mode A, no filter and a last-name prefix) vs hand-written SQLite"),
                                 opdList);

} // namespace
