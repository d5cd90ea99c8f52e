// Report procedures: the ones that prepare a report's rows in the Reports database (per
// workstation, keyed by HostName, emptied and refilled on every call) and the ones whose rows
// the station passes on to a report.

#include "server/procedures/Common.h"
#include "server/procedures/Registration.h"

#include <cmath>

namespace server::procedures {

namespace {

// ---- Scratch tables of the Reports database -------------------------------------------------

const QString kActivitiesTable = QStringLiteral("tbOPDActivities");
// Column list that ensureReportTable uses for the activities table. HostName keeps each
// workstation's rows apart. SortOrder keeps the rows in the order reportOfActivities adds them.
// Amount is filled only on the charges rows; the counting rows leave it NULL.
const QString kActivitiesColumns = QStringLiteral(
    "LineID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "HostName VARCHAR(100) COLLATE TSQL NOT NULL, "
    "DateFrom DATETIME, DateTo DATETIME, "
    "SortOrder INTEGER NOT NULL, "
    "Section VARCHAR(60) COLLATE TSQL, "
    "Activity VARCHAR(150) COLLATE TSQL, "
    "Count INTEGER NOT NULL DEFAULT 0, "
    "Amount MONEY");

// One table serves all three indexes. IndexType ('P', 'S' or 'D') keeps them apart, so refilling
// one index for a workstation leaves that workstation's other two indexes in place.
const QString kIndexTable = QStringLiteral("tbOPDIndex");
const QString kIndexColumns = QStringLiteral(
    "LineID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "HostName VARCHAR(100) COLLATE TSQL NOT NULL, "
    "IndexType VARCHAR(1) COLLATE TSQL NOT NULL, "
    "IndexCode VARCHAR(10) COLLATE TSQL, "
    "IndexName VARCHAR(200) COLLATE TSQL, "
    "DateFrom DATETIME, DateTo DATETIME, "
    "AdmDate DATETIME, DcrDate DATETIME, "
    "HospNum VARCHAR(15) COLLATE TSQL, IDNum VARCHAR(15) COLLATE TSQL, "
    "PatientName VARCHAR(160) COLLATE TSQL, Sex VARCHAR(1) COLLATE TSQL, Age VARCHAR(10) COLLATE TSQL, "
    "Address VARCHAR(300) COLLATE TSQL, AccountNum VARCHAR(20) COLLATE TSQL, "
    "ServiceID VARCHAR(10) COLLATE TSQL, Service VARCHAR(60) COLLATE TSQL, "
    "DoctorID VARCHAR(10) COLLATE TSQL, DoctorName VARCHAR(160) COLLATE TSQL, "
    "DiagnosisID VARCHAR(10) COLLATE TSQL, Diagnosis VARCHAR(1000) COLLATE TSQL, "
    "OPDStatus VARCHAR(1) COLLATE TSQL");

// Both this table and the discharge table are created from kVisitDayColumns.
const QString kCensusTable = QStringLiteral("tbCensusByStation");
const QString kDischargeTable = QStringLiteral("tbNurseDischargeList");
// The census and the discharge list share one layout: one row per visit of the day.
const QString kVisitDayColumns = QStringLiteral(
    "LineID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "HostName VARCHAR(100) COLLATE TSQL NOT NULL, "
    "StationID VARCHAR(10) COLLATE TSQL, ReportDate DATETIME, "
    "HospNum VARCHAR(15) COLLATE TSQL, IDNum VARCHAR(15) COLLATE TSQL, "
    "PatientName VARCHAR(160) COLLATE TSQL, Sex VARCHAR(1) COLLATE TSQL, Age VARCHAR(10) COLLATE TSQL, "
    "AdmDate DATETIME, DcrDate DATETIME, "
    "Service VARCHAR(60) COLLATE TSQL, DoctorName VARCHAR(160) COLLATE TSQL, "
    "AccountNum VARCHAR(20) COLLATE TSQL, Company VARCHAR(100) COLLATE TSQL, "
    "Diagnosis VARCHAR(1000) COLLATE TSQL, Category VARCHAR(1) COLLATE TSQL, "
    "Status VARCHAR(20) COLLATE TSQL");

// ---- Shared pieces ---------------------------------------------------------------------------

struct Period {
    QString from;   // storage text of the first moment
    QString to;     // storage text of the last moment
    // Midnight of the start day; `from` is its storage text.
    QDateTime fromDate;
    // Midnight of the end day. Only `to` reaches the end of that day; this value is what the
    // reports store as DateTo.
    QDateTime toDate;
};

// Reads two required dates and drops their time of day. It raises when the start day is after the
// end day, and a single day (start equal to end) is allowed. A start of 15:30 on some day becomes
// 00:00 of that day, and `to` becomes the end of the end day.
Period readPeriod(const QVariantList &a, int fromIndex, int toIndex)
{
    Period p;
    p.fromDate = QDateTime(requiredDate(a, fromIndex, QStringLiteral("The start date")).date(), QTime(0, 0));
    p.toDate = QDateTime(requiredDate(a, toIndex, QStringLiteral("The end date")).date(), QTime(0, 0));
    // The comparison is made after the times were dropped, so two times on the same day never
    // raise here.
    if (p.fromDate > p.toDate)
        ProcedureContext::raise(QStringLiteral("The start date is after the end date."));
    p.from = toStorageText(p.fromDate);
    // Using the end of the last day lets `BETWEEN from AND to` take in visits at any hour of that
    // day. Midnight would leave out everything after 00:00.
    p.to = toStorageText(dayEnd(p.toDate));
    return p;
}

// The expression reads tbMaster through the alias m, so every query that uses it must join
// tbMaster as m.
QString patientNameSql()
{
    return personNameSql(QStringLiteral("m.LastName"), QStringLiteral("m.FirstName"), QStringLiteral("m.MiddleName"));
}

// Worked example: parts "12 Main", "", "Town", "" give "12 Main, , Town, ". The replace turns this
// into "12 Main, Town, ", and the outer trim of ', ' leaves "12 Main, Town". Two empty parts side
// by side give ", , , ", which needs the second replace. All four empty ends as ''. The query must
// join tbMaster as m.
QString addressSql()
{
    // House/street, barangay, town and province, skipping the empty parts.
    return QStringLiteral(
        "trim(replace(replace(trim(ifnull(m.HouseStreet,'')) || ', ' || trim(ifnull(m.Barangay,'')) || ', ' "
        "|| trim(ifnull(m.Town,'')) || ', ' || trim(ifnull(m.Province,'')), ', , ', ', '), ', , ', ', '), ', ')");
}

// Out-patient visits (ERNum empty) for "OPD", emergency-room visits for "ER"; any other
// station reads as "OPD".
QString stationFilter(const QString &station)
{
    // The station is trimmed and compared without case, so " er" selects the ER visits. The
    // returned condition needs tbOutPatient joined as o.
    if (station.trimmed().compare(QLatin1String("ER"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("ifnull(o.ERNum, '') <> ''");
    return QStringLiteral("ifnull(o.ERNum, '') = ''");
}

// ---- Report of activities --------------------------------------------------------------------

// Patient_Data..sp_AOPD_ReportOfActivities from, to: the department's activities of the period
// in reports..tbOPDActivities: registrations, consultations per service, requests per
// department and charges per department.
void reportOfActivities(ProcedureContext &ctx, const QVariantList &a)
{
    // The dates are checked before anything is deleted, so a bad period raises and leaves the
    // workstation's previous rows untouched.
    const Period p = readPeriod(a, 0, 1);
    const QString host = ctx.hostName();
    ensureReportTable(ctx, kActivitiesTable, kActivitiesColumns);
    // Only this workstation's rows are removed; other workstations' reports stay as they are.
    ctx.exec(QStringLiteral("DELETE FROM tbOPDActivities WHERE HostName = ?1"), {host});

    // `add` increments before inserting, so the first row gets SortOrder 1 and the rows keep the
    // order of the calls below.
    int order = 0;
    // The count is stored as an integer, and an empty QVariant becomes 0. An empty amount is
    // stored as NULL. DateTo is stored as midnight of the end day, not as the end-of-day value
    // used for filtering.
    auto add = [&](const QString &section, const QString &activity, const QVariant &count, const QVariant &amount) {
        ctx.exec(QStringLiteral("INSERT INTO tbOPDActivities "
                                "(HostName, DateFrom, DateTo, SortOrder, Section, Activity, Count, Amount) "
                                "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
                 {host, p.from, toStorageText(p.toDate), ++order, section, activity, count.toLongLong(), amount});
    };

    // ?1 and ?2 are bound from `period`, in that order, in every query that uses this condition.
    const QString inPeriod = QStringLiteral("o.AdmDate BETWEEN ?1 AND ?2");
    const QVariantList period = {p.from, p.to};
    const QString registrations = QStringLiteral("Registrations");

    // Revoked registrations ('R') are left out. An empty or null ERNum marks an out-patient visit,
    // which separates this row from the emergency-room row.
    add(registrations, QStringLiteral("Out-patient consultations"),
        ctx.scalar(QStringLiteral("SELECT count(*) FROM tbOutPatient o WHERE %1 "
                                  "AND o.OPDStatus <> 'R' AND ifnull(o.ERNum, '') = ''").arg(inPeriod), period),
        QVariant());
    add(registrations, QStringLiteral("Emergency room consultations"),
        ctx.scalar(QStringLiteral("SELECT count(*) FROM tbOutPatient o WHERE %1 "
                                  "AND o.OPDStatus <> 'R' AND ifnull(o.ERNum, '') <> ''").arg(inPeriod), period),
        QVariant());
    // A new patient is one whose first visit falls in the period.
    add(registrations, QStringLiteral("New patients"),
        ctx.scalar(QStringLiteral("SELECT count(DISTINCT o.HospNum) FROM tbOutPatient o WHERE %1 "
                                  "AND o.OPDStatus <> 'R' AND NOT EXISTS (SELECT 1 FROM tbOutPatient e "
                                  "WHERE e.HospNum = o.HospNum AND e.AdmDate < ?1 AND e.OPDStatus <> 'R')")
                       .arg(inPeriod),
                   period),
        QVariant());
    // A returning patient has a non-revoked visit before the start of the period. Each patient
    // counts once however many visits they had, so new and returning patients together are the
    // distinct patients of the period.
    add(registrations, QStringLiteral("Returning patients"),
        ctx.scalar(QStringLiteral("SELECT count(DISTINCT o.HospNum) FROM tbOutPatient o WHERE %1 "
                                  "AND o.OPDStatus <> 'R' AND EXISTS (SELECT 1 FROM tbOutPatient e "
                                  "WHERE e.HospNum = o.HospNum AND e.AdmDate < ?1 AND e.OPDStatus <> 'R')")
                       .arg(inPeriod),
                   period),
        QVariant());
    // This row filters on DcrDate instead of AdmDate, so a visit registered before the period but
    // discharged within it is counted.
    add(registrations, QStringLiteral("Discharged"),
        ctx.scalar(QStringLiteral("SELECT count(*) FROM tbOutPatient o WHERE o.DcrDate BETWEEN ?1 AND ?2 "
                                  "AND o.OPDStatus <> 'R'"),
                   period),
        QVariant());
    // Only the revoked visits admitted in the period are counted here.
    add(registrations, QStringLiteral("Revoked registrations"),
        ctx.scalar(QStringLiteral("SELECT count(*) FROM tbOutPatient o WHERE %1 AND o.OPDStatus = 'R'")
                       .arg(inPeriod),
                   period),
        QVariant());

    // Visits are grouped by their first service only (ServiceID1). The name comes from
    // tbCoService; the code is the fallback, and '' the last resort.
    const ResultSet services = ctx.query(
        QStringLiteral("SELECT ifnull(s.Service, ifnull(o.ServiceID1, '')) AS Service, count(*) "
                       "FROM tbOutPatient o LEFT JOIN tbCoService s ON s.ServiceID = o.ServiceID1 "
                       "WHERE %1 AND o.OPDStatus <> 'R' GROUP BY 1 ORDER BY 1")
            .arg(inPeriod),
        period);
    // A visit with neither a service name nor a code is listed as "(No service)".
    for (const QVariantList &r : services.rows)
        add(QStringLiteral("Consultations by service"),
            r.value(0).toString().isEmpty() ? QStringLiteral("(No service)") : r.value(0).toString(), r.value(1),
            QVariant());

    // Log-book requests are counted by Requestdate whatever their RecordStatus. They are grouped
    // by department name, with RevenueID as the fallback.
    const ResultSet requests = ctx.query(
        QStringLiteral("SELECT ifnull(r.ItemName, ifnull(l.RevenueID, '')), count(*) FROM tbNurseLogBook l "
                       "LEFT JOIN tbCoRevenueCode r ON r.RevenueID = l.RevenueID "
                       "WHERE l.Requestdate BETWEEN ?1 AND ?2 GROUP BY 1 ORDER BY 1"),
        period);
    for (const QVariantList &r : requests.rows)
        add(QStringLiteral("Requests by department"), r.value(0).toString(), r.value(1), QVariant());

    // Net charges: debits less credits (a cancellation is a negative line).
    const ResultSet charges = ctx.query(
        QStringLiteral("SELECT ifnull(r.ItemName, ifnull(b.RevenueID, '')), count(DISTINCT b.IDNum), "
                       "round(sum(CASE WHEN upper(ifnull(b.DRCR, 'D')) = 'C' THEN -abs(ifnull(b.Amount, 0)) "
                       "ELSE ifnull(b.Amount, 0) END), 2) "
                       "FROM tbBillOPDailyOut b LEFT JOIN tbCoRevenueCode r ON r.RevenueID = b.RevenueID "
                       "WHERE b.TransDate BETWEEN ?1 AND ?2 GROUP BY 1 ORDER BY 1"),
        period);
    // Count is the number of distinct visits (IDNum) charged by the department, and Amount is its
    // net. A 500 debit plus a 200 credit gives 300, and abs makes the credit negative whichever
    // sign it was stored with.
    for (const QVariantList &r : charges.rows)
        add(QStringLiteral("Charges by department"), r.value(0).toString(), r.value(1), r.value(2));
}

// ---- Physician, service and disease indexes ----------------------------------------------------

enum class IndexKind { Physician, Service, Disease };

// Fills reports..tbOPDIndex with the visits of the period that the doctor attended (any of the
// five doctors), that had the service (any of the five), or whose diagnosis codes include the
// ICD code; revoked visits are left out.
void prepareIndex(ProcedureContext &ctx, const QVariantList &a, IndexKind kind)
{
    // The period is read first, so a bad date raises before the index code is checked or any row
    // is deleted.
    const Period p = readPeriod(a, 0, 1);
    const QString what = kind == IndexKind::Physician ? QStringLiteral("The doctor code")
                         : kind == IndexKind::Service ? QStringLiteral("The service code")
                                                      : QStringLiteral("The ICD code");
    // The label chosen above names the missing argument in the error.
    const QString code = requiredText(a, 2, what);
    const QString type = kind == IndexKind::Physician ? QStringLiteral("P")
                         : kind == IndexKind::Service ? QStringLiteral("S")
                                                      : QStringLiteral("D");
    const QString host = ctx.hostName();
    ensureReportTable(ctx, kIndexTable, kIndexColumns);
    // Only this workstation's rows of this one index type are cleared.
    ctx.exec(QStringLiteral("DELETE FROM tbOPDIndex WHERE HostName = ?1 AND IndexType = ?2"), {host, type});

    // The visit's own service, doctor and diagnosis code go with each row, except the one the
    // index is about, which is the code asked for.
    QString indexName;
    // These defaults put each visit's first doctor, service and diagnosis on its row. The switch
    // replaces one of them with ?3.
    QString match;
    QString doctorColumn = QStringLiteral("o.DoctorID1");
    QString serviceColumn = QStringLiteral("o.ServiceID1");
    QString diagnosisColumn = QStringLiteral("h.DiagnosisID1");
    switch (kind) {
    case IndexKind::Physician:
        // The doctor's name comes from the database function fn_getdrname, the same function the
        // insert below uses for each row's doctor.
        indexName = ctx.scalar(QStringLiteral("SELECT fn_getdrname(?1)"), {code}).toString();
        match = QStringLiteral("o.DoctorID1 = ?3 OR o.DoctorID2 = ?3 OR o.DoctorID3 = ?3 OR o.DoctorID4 = ?3 "
                               "OR o.DoctorID5 = ?3");
        // Putting ?3 here makes DoctorID and DoctorName the asked doctor even when the visit
        // matched through DoctorID2 to DoctorID5.
        doctorColumn = QStringLiteral("?3");
        break;
    case IndexKind::Service:
        indexName = ctx.scalar(QStringLiteral("SELECT Service FROM tbCoService WHERE ServiceID = ?1"), {code})
                        .toString();
        match = QStringLiteral("o.ServiceID1 = ?3 OR o.ServiceID2 = ?3 OR o.ServiceID3 = ?3 OR o.ServiceID4 = ?3 "
                               "OR o.ServiceID5 = ?3");
        serviceColumn = QStringLiteral("?3");
        break;
    case IndexKind::Disease:
        indexName = ctx.scalar(QStringLiteral("SELECT Description FROM tbCoICD WHERE ICDCode = ?1"), {code})
                        .toString();
        // The diagnosis codes are read from tbOutPatientHistory through a LEFT JOIN, so a visit
        // without a history row never enters the disease index.
        match = QStringLiteral("h.DiagnosisID1 = ?3 OR h.DiagnosisID2 = ?3 OR h.DiagnosisID3 = ?3 "
                               "OR h.DiagnosisID4 = ?3");
        diagnosisColumn = QStringLiteral("?3");
        break;
    }
    // Each comparison has the column on the left so that it compares through its collation.
    match = QStringLiteral("(%1)").arg(match);

    // The wrapping parentheses put around `match` are needed because the OR list sits after ANDs
    // in the WHERE clause; without them one OR would escape the date and status filters.
    // Parameters: ?1 from, ?2 to, ?3 code, ?4 host, ?5 type, ?6 index name, ?7 DateTo at midnight.
    // %3 and %4 each appear twice, so Service and DoctorName follow the chosen columns. The ORDER
    // BY gives LineIDs in admission order.
    const QString sql = QStringLiteral(
        "INSERT INTO tbOPDIndex (HostName, IndexType, IndexCode, IndexName, DateFrom, DateTo, AdmDate, "
        "DcrDate, HospNum, IDNum, PatientName, Sex, Age, Address, AccountNum, ServiceID, Service, DoctorID, "
        "DoctorName, DiagnosisID, Diagnosis, OPDStatus) "
        "SELECT ?4, ?5, ?3, ?6, ?1, ?7, o.AdmDate, o.DcrDate, o.HospNum, o.IDNum, %1, m.Sex, "
        "ifnull(o.Age, m.Age), %2, ifnull(o.AccountNum, m.AccountNum), %3, "
        "(SELECT Service FROM tbCoService WHERE ServiceID = %3), %4, fn_getdrname(%4), %5, "
        "h.AdmDiagnosis, o.OPDStatus "
        "FROM tbOutPatient o "
        "LEFT JOIN tbMaster m ON m.HospNum = o.HospNum "
        "LEFT JOIN tbOutPatientHistory h ON h.IdNum = o.IDNum "
        "WHERE o.AdmDate BETWEEN ?1 AND ?2 AND o.OPDStatus <> 'R' AND %6 "
        "ORDER BY o.AdmDate, o.IDNum")
        .arg(patientNameSql(), addressSql(), serviceColumn, doctorColumn, diagnosisColumn, match);
    // The insert's row count becomes the procedure's rows-affected value.
    const qint64 n =
        ctx.exec(sql, {p.from, p.to, code, host, type, indexName, toStorageText(p.toDate)});
    ctx.setRowsAffected(n);
}

// The three index procedures differ only in the kind they pass in.
void physicianIndex(ProcedureContext &ctx, const QVariantList &a) { prepareIndex(ctx, a, IndexKind::Physician); }
void serviceIndex(ProcedureContext &ctx, const QVariantList &a) { prepareIndex(ctx, a, IndexKind::Service); }
void diseaseIndex(ProcedureContext &ctx, const QVariantList &a) { prepareIndex(ctx, a, IndexKind::Disease); }

// ---- Census and discharges of a day -----------------------------------------------------------

// Fills `table` with the visits of the station whose `dateColumn` falls on the day.
void prepareVisitDay(ProcedureContext &ctx, const QString &table, const QString &station, const QDateTime &day,
                     const QString &dateColumn)
{
    // The table is created when it is missing, and then only this workstation's rows are deleted
    // before refilling.
    const QString host = ctx.hostName();
    ensureReportTable(ctx, table, kVisitDayColumns);
    ctx.exec(QStringLiteral("DELETE FROM %1 WHERE HostName = ?1").arg(table), {host});
    // %3 is AdmDate for the census and DcrDate for the discharge list. While DcrDate is null,
    // Category is NULL and Status is 'ACTIVE'. Company is joined on the visit's account number,
    // falling back to the patient's. Revoked visits are left out.
    const QString sql = QStringLiteral(
        "INSERT INTO %1 (HostName, StationID, ReportDate, HospNum, IDNum, PatientName, Sex, Age, AdmDate, "
        "DcrDate, Service, DoctorName, AccountNum, Company, Diagnosis, Category, Status) "
        "SELECT ?1, ?2, ?3, o.HospNum, o.IDNum, %2, m.Sex, ifnull(o.Age, m.Age), o.AdmDate, o.DcrDate, s.Service, "
        "fn_getdrname(o.DoctorID1), ifnull(o.AccountNum, m.AccountNum), c.Company, h.AdmDiagnosis, "
        "CASE WHEN o.DcrDate IS NULL THEN NULL ELSE o.OPDStatus END, "
        "CASE WHEN o.DcrDate IS NULL THEN 'ACTIVE' ELSE 'DISCHARGED' END "
        "FROM tbOutPatient o "
        "LEFT JOIN tbMaster m ON m.HospNum = o.HospNum "
        "LEFT JOIN tbCoService s ON s.ServiceID = o.ServiceID1 "
        "LEFT JOIN tbCoCompany c ON c.AccountNum = ifnull(o.AccountNum, m.AccountNum) "
        "LEFT JOIN tbOutPatientHistory h ON h.IdNum = o.IDNum "
        "WHERE o.%3 BETWEEN ?4 AND ?5 AND o.OPDStatus <> 'R' AND %4 "
        "ORDER BY m.LastName, m.FirstName, o.IDNum")
        .arg(table, patientNameSql(), dateColumn, stationFilter(station));
    // ?3 and ?4 are both midnight of the day, and ?5 is its end, so the filter covers the whole
    // calendar day whatever time `day` carried.
    const QDateTime start(day.date(), QTime(0, 0));
    // StationID is stored trimmed and upper-cased, so " opd" is written as "OPD".
    const qint64 n = ctx.exec(sql, {host, station.trimmed().toUpper(), toStorageText(start), toStorageText(start),
                                    toStorageText(dayEnd(start))});
    ctx.setRowsAffected(n);
}

// PATIENT_DATA..sp_Adm_CensusByStation 'yyyy/mm/dd', station: the visits registered that day.
void censusByStation(ProcedureContext &ctx, const QVariantList &a)
{
    // A blank second argument means "OPD". A non-blank one is passed on untrimmed, and
    // prepareVisitDay trims it.
    const QDateTime day = requiredDate(a, 0, QStringLiteral("The census date"));
    const QString station = args::text(a, 1).trimmed().isEmpty() ? QStringLiteral("OPD") : args::text(a, 1);
    prepareVisitDay(ctx, kCensusTable, station, day, QStringLiteral("AdmDate"));
}

// STATION..Nurse_dischargeList station, 'MM/DD/YYYY': the visits discharged that day.
void dischargeList(ProcedureContext &ctx, const QVariantList &a)
{
    // The argument order here is the reverse of the census: the station first, then the date.
    const QString station = args::text(a, 0).trimmed().isEmpty() ? QStringLiteral("OPD") : args::text(a, 0);
    const QDateTime day = requiredDate(a, 1, QStringLiteral("The discharge date"));
    prepareVisitDay(ctx, kDischargeTable, station, day, QStringLiteral("DcrDate"));
}

// ---- Look-ups and the statement of account ---------------------------------------------------

// PATIENT_DATA..sp_AOPD_Search_Services: the active services, each as "code - name" in Service
// (the service census passes its first two characters on as the service code), by code.
void searchServices(ProcedureContext &ctx, const QVariantList &)
{
    // A null Status counts as active ('A'). Code X with name Y gives "X - Y" in Service.
    ctx.select(QStringLiteral("SELECT ServiceID || ' - ' || Service AS Service, ServiceID, Service AS Description "
                              "FROM tbCoService WHERE ifnull(Status, 'A') = 'A' ORDER BY ServiceID"));
}

// HEMODIALYSIS..sp_Hemo_PatientInfoForSOA hospital number, admission number: the heading of the
// patient's statement of account.
void patientInfoForSoa(ProcedureContext &ctx, const QVariantList &a)
{
    // The hospital number is optional: an empty one passes the `?2 = ''` test, so the admission
    // number alone selects the visit.
    const QString hospNum = args::text(a, 0).trimmed();
    const QString idNum = requiredText(a, 1, QStringLiteral("The admission number"));
    // Address2 is the town alone, the province alone, or "town, province". RoomRate is always the
    // text '0.00'. AdmTime and DcrTime repeat the two dates so the loop below can turn them into
    // time text.
    ResultSet rs = ctx.query(
        QStringLiteral(
            "SELECT ifnull(o.AccountNum, m.AccountNum) AS AccountNum, %1 AS PatientName, "
            "trim(trim(ifnull(m.HouseStreet, '')) || ' ' || trim(ifnull(m.Barangay, ''))) AS Address1, "
            "CASE WHEN trim(ifnull(m.Town, '')) = '' THEN trim(ifnull(m.Province, '')) "
            "WHEN trim(ifnull(m.Province, '')) = '' THEN trim(m.Town) "
            "ELSE trim(m.Town) || ', ' || trim(m.Province) END AS Address2, "
            "ifnull(c.Company, '') AS Company, o.HospNum AS HospNum, o.AdmDate AS AdmDate, o.DcrDate AS DcrDate, "
            "ifnull(o.RoomID, '') AS RoomID, '0.00' AS RoomRate, o.AdmDate AS AdmTime, o.DcrDate AS DcrTime "
            "FROM tbOutPatient o "
            "LEFT JOIN tbMaster m ON m.HospNum = o.HospNum "
            "LEFT JOIN tbCoCompany c ON c.AccountNum = ifnull(o.AccountNum, m.AccountNum) "
            "WHERE o.IDNum = ?1 AND (?2 = '' OR o.HospNum = ?2)")
            .arg(patientNameSql()),
        {idNum, hospNum});
    // Indexes 10 and 11 are AdmTime and DcrTime in the select list above. Reordering that list
    // would rewrite the wrong columns.
    for (QVariantList &row : rs.rows) {
        row[10] = timeText(row[10].toDateTime());
        // A visit not yet discharged gets an empty DcrTime instead of a time.
        row[11] = row[11].isNull() ? QString() : timeText(row[11].toDateTime());
    }
    ctx.addResult(std::move(rs));
}

// BILLING..sp_OPD_ComputeHospitalBill admission number: HospitalBill, the visit's net charges:
// billing lines (debits less credits) and the stock-card lines (medicines and supplies) that
// have no billing line of the same item and slip.
void computeHospitalBill(ProcedureContext &ctx, const QVariantList &a)
{
    // The bill is always one row, even when the visit has no billing or stock lines (total 0.00).
    const QString idNum = requiredText(a, 0, QStringLiteral("The admission number"));
    const double billed = ctx.scalar(QStringLiteral("SELECT ifnull(sum(CASE WHEN upper(ifnull(DRCR, 'D')) = 'C' "
                                                    "THEN -abs(ifnull(Amount, 0)) ELSE ifnull(Amount, 0) END), 0) "
                                                    "FROM tbBillOPDailyOut WHERE IDNum = ?1"),
                                     {idNum})
                              .toDouble();
    // A medicine or supply posted to the bill as well as to the stock card counts once.
    const double stock = ctx.scalar(QStringLiteral("SELECT ifnull(sum(ifnull(s.Amount, 0)), 0) "
                                                   "FROM tbInvStockcard s WHERE s.IDNum = ?1 "
                                                   "AND NOT EXISTS (SELECT 1 FROM tbBillOPDailyOut b "
                                                   "WHERE b.IDNum = s.IDNum AND b.ItemID = s.ItemID "
                                                   "AND ifnull(b.RefNum, '') = ifnull(s.RefNum, ''))"),
                                    {idNum})
                             .toDouble();
    // Rounds to cents: 1234.567 becomes 123456.7, then 123457, then 1234.57.
    const double total = std::round((billed + stock) * 100.0) / 100.0;
    ResultSet rs;
    rs.columns = {QStringLiteral("HospitalBill")};
    // A total that rounds to negative zero (for example −0.004) is turned into 0.0, so the text
    // reads "0.00" and not "-0.00".
    rs.rows.append({QString::number(total == 0.0 ? 0.0 : total, 'f', 2)});
    ctx.addResult(std::move(rs));
}

} // namespace

// Each key is the lower-case database..procedure name of one handler above.
void registerReports(ProcedureRegistry &registry)
{
    registry.add(QStringLiteral("patient_data..sp_aopd_reportofactivities"), reportOfActivities);
    registry.add(QStringLiteral("patient_data..sp_aopd_physicianindex"), physicianIndex);
    registry.add(QStringLiteral("patient_data..sp_aopd_serviceindex"), serviceIndex);
    registry.add(QStringLiteral("patient_data..sp_aopd_diseaseindex"), diseaseIndex);
    registry.add(QStringLiteral("patient_data..sp_adm_censusbystation"), censusByStation);
    registry.add(QStringLiteral("station..nurse_dischargelist"), dischargeList);
    registry.add(QStringLiteral("patient_data..sp_aopd_search_services"), searchServices);
    registry.add(QStringLiteral("hemodialysis..sp_hemo_patientinfoforsoa"), patientInfoForSoa);
    registry.add(QStringLiteral("billing..sp_opd_computehospitalbill"), computeHospitalBill);
}

} // namespace server::procedures
