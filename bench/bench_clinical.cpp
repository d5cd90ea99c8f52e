// The clinical window's reads through the station (T-SQL translated by the embedded server,
// values bound, rows materialised) against the same statements hand-written for SQLite and
// prepared once, on the same store: opening a visit (header, attending doctor, the exam
// catalogues and the three request-status grids) and one keystroke of the department search.

#include "bench/Bench.h"
#include "bench/DirectSqlite.h"

#include "clinical/ClinicalVisit.h"
#include "clinical/DepartmentSearch.h"
#include "components/WardOrdersComponent.h"
#include "db/Connection.h"
#include "db/Recordset.h"

#include <memory>
#include <stdexcept>

namespace {

// The catalogue statement hand-written over the tables the views read.
QByteArray catalogueSql()
{
    // Each view in its own order, as the views are written.
    auto exams = [](int seq, const char *dept, bool common) {
        // Builds one department's sub-select tagged with its Seq. The department code is spliced
        // in as a literal. Departments without a Common column get a constant 'Y'. Wrapping each
        // part in SELECT * FROM (...) lets it keep its own ORDER BY, because SQLite allows ORDER
        // BY only at the end of a compound select.
        return "SELECT * FROM (SELECT " + QByteArray::number(seq) + " AS Seq, e.ItemID AS Code, "
               "e.Description AS Description, e.Status AS Status, " + (common ? "e.Common" : "'Y'") + " AS Common, '' AS sectioncode "
               "FROM tbBillExamListing e WHERE e.RevenueID = '" + dept + "' ORDER BY e.Description)";
    };
    // Seq 0 is the laboratory part. The LEFT JOIN keeps exams that have no tbcoLabExam row, and
    // those get an empty section code.
    QByteArray sql =
        "SELECT * FROM (SELECT 0 AS Seq, e.ItemID AS Code, e.Description AS Description, e.Status AS Status, "
        "e.Common AS Common, ifnull(l.LabSectionID, '') AS sectioncode FROM tbBillExamListing e "
        "LEFT JOIN tbcoLabExam l ON l.LabExamID = e.ItemID WHERE e.RevenueID = 'LB' ORDER BY e.Description)";
    // X-ray is Seq 1 and ultrasound is Seq 2, both keeping their Common flag.
    sql += " UNION ALL " + exams(1, "XR", true) + " UNION ALL " + exams(2, "US", true);
    // Seq 3 is the other department list. It takes revenue codes that are active for out-patients,
    // debit, and not deleted, and leaves out the codes that have lists of their own and PH, CS and
    // MD.
    sql += " UNION ALL SELECT * FROM (SELECT 3, r.RevenueID, r.ItemName, 'A', 'Y', '' FROM tbCoRevenueCode r "
           "WHERE r.OPDActive = 'Y' AND r.DRCR = 'D' AND ifnull(r.RecordStatus, 'A') = 'A' "
           "AND r.RevenueID NOT IN ('LB', 'XR', 'US', 'PH', 'CS', 'MD') ORDER BY r.RevenueID)";
    // The remaining nine departments take Seq 4 to 12 in this order, each with Common fixed to
    // 'Y'.
    int seq = 4;
    for (const char *dept : {"PT", "WC", "CT", "PA", "AU", "HS", "NE", "NU", "LR"})
        sql += " UNION ALL " + exams(seq++, dept, false);
    // One statement with no parameters, whose whole row count is compared with the station's.
    return sql;
}

// Times opening one visit in the clinical window and one department-search keystroke against the
// baseline. For each it checks that both sides account for the same rows before reporting.
void clinicalWindow(const bench::Options &options)
{
    // Both the station and the direct handle open this same demo folder.
    const QString folder = bench::demoFolder(options);
    auto connection = db::Connection::open(QStringLiteral("embedded:") + folder);
    bench::DirectSqlite direct(folder);

    // The open visit of today with pending requests.
    db::Recordset v = connection->openRecordset(QStringLiteral(
        "SELECT top 1 l.idnum, o.HospNum FROM Station..tbNurseLogBook l INNER JOIN Patient_Data..tbOutPatient o "
        "ON o.IDNum = l.idnum ORDER BY l.LogID"));
    if (v.eof())
        throw std::runtime_error("clinical_open_visit: the demo has no visit with requests");
    const QString idNum = v.field(0).toString();
    const QString hospNum = v.field(1).toString();
    // The same keys as UTF-8 for binding to the direct statements.
    const QByteArray id = idNum.toUtf8(), hosp = hospNum.toUtf8();

    // The LEFT JOINs keep the visit when its master, company or history row is missing, and the
    // ifnull calls turn such gaps into empty strings. Age comes from the master row first and from
    // the visit otherwise.
    const QByteArray header(
        "SELECT o.IDNum, o.HospNum, o.AdmDate, o.DcrDate, ifnull(o.AccountNum, ''), ifnull(m.LastName, ''), "
        "ifnull(m.FirstName, ''), ifnull(m.MiddleName, ''), ifnull(m.Sex, ''), ifnull(m.CivilStatus, ''), m.BirthDate, "
        "ifnull(m.Age, ifnull(o.Age, '')), ifnull(c.Company, ''), ifnull(hi.ChiefComplaints, '') "
        "FROM tbOutPatient o LEFT JOIN tbMaster m ON m.HospNum = o.HospNum "
        "LEFT JOIN tbCoCompany c ON c.AccountNum = o.AccountNum "
        "LEFT JOIN tbOutPatientHistory hi ON hi.IdNum = o.IDNum WHERE o.IDNum = ?1 AND o.HospNum = ?2");
    // Gives the doctor's name as "Last, First Middle" with empty parts for missing values. The row
    // exists whenever the visit does, even with no doctor.
    const QByteArray doctor(
        "SELECT p.IDNum, ifnull(d.DoctorID, ''), ifnull(d.LastName, '') || ', ' || ifnull(d.FirstName, '') || ' ' || "
        "ifnull(d.MiddleName, '') FROM tbOutPatient p LEFT JOIN tbCoDoctor d ON p.DoctorID1 = d.DoctorID WHERE IDNum = ?1");
    const QByteArray catalogues = catalogueSql();
    // What the station leaves off its lists: inactive rows, uncommon laboratory, x-ray and
    // ultrasound rows, and neurology.
    const QByteArray unlisted(
        "SELECT count(*) FROM tbBillExamListing e WHERE e.RevenueID IN ('LB','XR','US','PT','WC','CT','PA','AU','HS','NE','NU','LR') "
        "AND (e.RevenueID = 'NE' OR ifnull(e.Status, '') <> 'A' OR (e.RevenueID IN ('LB','XR','US') AND ifnull(e.Common, '') <> 'Y'))");
    // A shared prefix that ends in "AND ", so each grid appends only its own filter and order. The
    // communication row is matched on visit, item and request number. The process date falls back
    // to that row's date when the log's is null.
    const QByteArray status =
        "SELECT ifnull(l.Description, ''), l.Quantity, ifnull(l.RevenueID, ''), l.Requestdate, l.ItemID, ifnull(l.UserID, ''), "
        "ifnull(l.ProcessDate, c.ProcessDate), ifnull(l.ProcessBy, ''), c.ResultDate, '', ifnull(l.Remarks, ''), "
        "ifnull(l.RequestNum, '') FROM tbNurseLogBook l LEFT JOIN tbNurseCommunicationFile c ON c.idnum = l.idnum "
        "AND c.ItemID = l.ItemID AND c.RequestNum = l.RequestNum WHERE l.idnum = ?1 AND ";
    // Processed requests have a non-empty status other than 'R'.
    const QByteArray processed(status + "ifnull(l.RecordStatus, '') <> '' AND l.RecordStatus <> 'R' ORDER BY l.Requestdate, l.LogID");
    // Pending requests have a null or empty status.
    const QByteArray pending(status + "ifnull(l.RecordStatus, '') = '' ORDER BY l.Requestdate, l.LogID");
    // The processed filter, restricted further to requests whose communication row has a result
    // date.
    const QByteArray results(status + "ifnull(l.RecordStatus, '') <> '' AND l.RecordStatus <> 'R' AND c.ResultDate IS NOT NULL "
                                            "ORDER BY l.Requestdate, l.LogID");

    // The request-status grids are read through this ward-orders component over the station
    // connection.
    components::BuiltinWardOrders orders(connection.get());
    int stationRows = 0, directRows = 0;
    const auto [t, d] = bench::medianMsPair(
        options.repeats,
        [&] {
            const clinical::VisitHeader h = clinical::loadVisitHeader(*connection, idNum, hospNum);
            const clinical::AttendingDoctor doc = clinical::loadAttendingDoctor(*connection, idNum);
            const clinical::Catalogues cat = clinical::loadCatalogues(*connection);
            const clinical::RequestStatus st = clinical::loadRequestStatus(orders, QString(), idNum);
            // The header counts as one row if found, the doctor as one if its text is non-empty,
            // and then the other-departments list and the three grids add their rows.
            stationRows = (h.found ? 1 : 0) + (doc.text.isEmpty() ? 0 : 1) + int(cat.others.size())
                          + int(st.processed.rows.size() + st.pending.rows.size() + st.withResults.rows.size());
            for (const auto &list : cat.byDepartment)
                stationRows += int(list.size());
        },
        [&] {
            // Each direct statement adds its row count, mirroring the station's tally.
            int rows = direct.run(header, {id, hosp}) + direct.run(doctor, {id});
            rows += direct.run(catalogues, {});
            rows += direct.run(processed, {id}) + direct.run(pending, {id}) + direct.run(results, {id});
            directRows = rows;
        });

    // Counted once, outside the timing. If there is no row, value() gives an empty string and
    // toInt() gives 0.
    const int unlistedRows = direct.rows(unlisted, {}).value(0).value(0).toInt();
    // For example, 120 rows through the station with 15 unlisted rows means the direct side must
    // have 135.
    if (stationRows <= 0 || directRows != stationRows + unlistedRows)
        throw std::runtime_error(qPrintable(QStringLiteral("clinical_open_visit: %1 rows through the station, %2 directly")
                                                .arg(stationRows).arg(directRows)));
    bench::report(QStringLiteral("clinical_open_visit"), {{QStringLiteral("station"), t}, {QStringLiteral("sqlite"), d}}, t / d);

    // One keystroke of the department search: "LA".
    const QByteArray search(
        "SELECT ItemName, RevenueID FROM tbCoRevenueCode WHERE ifnull(OPDActive, '') = 'Y' AND ifnull(DRCR, 'D') = 'D' "
        "AND ifnull(RecordStatus, 'A') = 'A' AND (RevenueID LIKE ?1 ESCAPE '\\' OR ItemName LIKE ?1 ESCAPE '\\') "
        "ORDER BY ItemName, RevenueID");
    int searchStation = 0, searchDirect = 0;
    // One keystroke is short, so it is repeated 20 times as often as the visit opening.
    const auto [st, sd] = bench::medianMsPair(
        options.repeats * 20,
        [&] { searchStation = int(clinical::searchDepartments(*connection, QStringLiteral("LA")).size()); },
        [&] { searchDirect = direct.run(search, {QByteArrayLiteral("LA%")}); });
    // Zero rows on both sides would pass the count comparison, so an empty result is rejected as
    // well.
    if (searchStation != searchDirect || searchStation == 0)
        throw std::runtime_error(qPrintable(QStringLiteral("clinical_department_search: %1 rows through the station, %2 directly")
                                                .arg(searchStation).arg(searchDirect)));
    bench::report(QStringLiteral("clinical_department_search"), {{QStringLiteral("station"), st}, {QStringLiteral("sqlite"), sd}},
                  st / sd);
}

bench::Registration registration(QStringLiteral("clinical_window"),
                                 QStringLiteral("opening a visit in the clinical window and one department-search keystroke "
                                                "through the station vs the same statements prepared once on SQLite"),
                                 clinicalWindow);

} // namespace
