/*
 * Turns a report window's chosen type and dates into a ReportCall: the .rpt file, its parameters
 * in the order the report expects, the viewer caption and any sub-report calls. Dates are first
 * turned into month/day/year text by ReportDateText. Hospital and user texts come in one
 * ReportTexts, built once by fromStation and passed to the builders that need them. An unknown
 * type gives nullopt from the Period, Month and Day builders. PrepareReportCall then hands a call
 * to the report runner, and the Load/LookUp functions read the lists and names the windows show
 * from the database.
 */
#include "reports/ReportOptions.h"

#include "components/Components.h"
#include "reports/ReportRunner.h"
#include "components/ComponentSet.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/Connection.h"

#include <QHash>

namespace reports {

// An invalid date on either side rejects the period; a one-day period ending today (from == to ==
// today) is accepted.
bool IsValidReportPeriod(const QDate &from, const QDate &to, const QDate &today)
{
    // Compared as "yyyy/mm/dd" texts, that is, as days.
    if (!from.isValid() || !to.isValid())
        return false;
    return from <= to && to <= today;
}

QDate FirstOfMonth(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

QDate LastOfMonth(const QDate &day)
{
    // Steps to the first of the next month and back one day, so month lengths and leap years come
    // from QDate: a day in April gives April 1, then May 1, then April 30.
    return FirstOfMonth(day).addMonths(1).addDays(-1);
}

QString ReportDateText(const QDate &day)
{
    // Zero-padded month and day, so March 5 comes out as "03/05/" followed by the four-digit year.
    return day.toString(QStringLiteral("MM/dd/yyyy"));
}

// Reads the hospital settings, the current session and the installed components at the time of the
// call.
ReportTexts ReportTexts::fromStation()
{
    const core::HospitalSettings &hospital = core::hospitalSettings();
    ReportTexts t;
    t.company = hospital.Company;
    t.address = hospital.Address1;
    t.employeeCode = core::session().EmployeeCode;
    // Without a logon component the employee name stays empty, and reports receive an empty string
    // for it.
    if (const auto &logon = components::installed().LogonComponent)
        t.employeeName = logon->EmployeeName();
    return t;
}

std::optional<ReportCall> PeriodReport(const QString &type, const QDate &fromDay, const QDate &toDay, const ReportTexts &t)
{
    const QString from = ReportDateText(fromDay);
    const QString to = ReportDateText(toDay);
    // Types are matched exactly after trimming, so case matters: "a" is unknown and gives nullopt.
    const QString ty = type.trimmed();
    if (ty == QLatin1String("A"))
        return ReportCall{QStringLiteral("ReportOfActivities.rpt"), {from, to, from, to}, QStringLiteral("Report Of Activities"), {}};
    if (ty == QLatin1String("B"))
        return ReportCall{QStringLiteral("regional.rpt"), {from, to, t.company, t.address, t.employeeName},
                          QStringLiteral("Summary Of Demography"), {}};
    if (ty == QLatin1String("C"))
        return ReportCall{QStringLiteral("rptTop10CausesofConsultation.rpt"), {from, to, t.address},
                          QStringLiteral("Causes of Consultation Report"), {}};
    // The three census types share one report file and differ only in the mode passed third: D
    // gives "1", E gives "2", F gives "3".
    if (ty == QLatin1String("D") || ty == QLatin1String("E") || ty == QLatin1String("F")) {
        const QString mode = ty == QLatin1String("D") ? QStringLiteral("1") : ty == QLatin1String("E") ? QStringLiteral("2") : QStringLiteral("3");
        return ReportCall{QStringLiteral("OPDCensus.rpt"), {from, to, mode}, QStringLiteral("OPD CENSUS"), {}};
    }
    // The main report and its two sub-reports share the period and differ only in the mode each
    // receives ("1", "2", "3").
    if (ty == QLatin1String("J"))
        return ReportCall{QStringLiteral("OPDMonthlyDOHRepor.rpt"), {from, to, QStringLiteral("1")}, QStringLiteral("QUARTERLY DOH REPORT"),
                          {SubreportCall{QStringLiteral("ServiceRendered"), {from, to, QStringLiteral("2")}},
                           SubreportCall{QStringLiteral("CausesConsultation"), {from, to, QStringLiteral("3")}}}};
    // Types that need no hospital texts. A null mode means the report takes only the period;
    // otherwise the mode is passed before it.
    struct Simple { const char *file; const char *caption; const char *mode; };
    static const QHash<QString, Simple> simple = {
        {QStringLiteral("K"), {"MonthlyOPDLogbook.rpt", "Monthly OPD Logbook", nullptr}},
        {QStringLiteral("L"), {"HMOLOAMonitoringSummary.rpt", "HMOLOA Monitoring Summary", nullptr}},
        {QStringLiteral("PEN"), {"PrePostByNumber.rpt", "Report By P.E. Number", "1"}},
        {QStringLiteral("PXN"), {"PrePostExaminee.rpt", "Report By Name of Patient", "2"}},
        {QStringLiteral("PXC"), {"PrePostExaminee.rpt", "Report By Company", "3"}},
        {QStringLiteral("PXR"), {"PrePostExaminee.rpt", "Report By Release Examinee", "4"}},
        {QStringLiteral("PXU"), {"PrePostExaminee.rpt", "Report By Unfit Examinee", "5"}},
        {QStringLiteral("OMP"), {"OMPPatients.rpt", "OMP Patient List", nullptr}},
        {QStringLiteral("M"), {"ListofRevokedReg.rpt", "List of Revoked Registration", nullptr}},
        {QStringLiteral("O"), {"PackageReport_Detailed.rpt", "Package Report Detailed", nullptr}},
        {QStringLiteral("P"), {"PackageReport_Summary.rpt", "Package Report Summary", nullptr}},
        {QStringLiteral("Q"), {"DuplicateRecordsReport.rpt", "Duplicate Report", nullptr}},
    };
    const auto it = simple.constFind(ty);
    if (it == simple.constEnd())
        return std::nullopt;
    QVariantList params;
    // For "PXC" the parameters are {"3", from, to}; for "K" they are just {from, to}.
    if (it->mode)
        params.append(QString::fromLatin1(it->mode));
    params << from << to;
    return ReportCall{QString::fromLatin1(it->file), params, QString::fromLatin1(it->caption), {}};
}

// Types are the option texts of the month window, matched whole and case-sensitive after trimming.
std::optional<ReportCall> MonthReport(const QString &type, const QDate &firstDay, const QDate &lastDay, const ReportTexts &t)
{
    const QString first = ReportDateText(firstDay);
    const QString last = ReportDateText(lastDay);
    struct Entry { const char *file; const char *caption; bool texts; };
    static const QHash<QString, Entry> table = {
        {QStringLiteral("Monthly Physician Index"), {"MonthlyPhysicianIndex.rpt", "Monthly Physician Index", false}},
        {QStringLiteral("Monthly Diagnosis"), {"ReportDiagnosis.rpt", "Monthly Report by Diagnosis", true}},
        {QStringLiteral("Monthly Chief Complaints"), {"ReportCC.rpt", "Monthly Report by Chief Complaints", true}},
        {QStringLiteral("Monthly Services"), {"ReportServices.rpt", "Monthly Report by Services", true}},
        {QStringLiteral("Monthly Payment Category"), {"ReportPaycode.rpt", "Monthly Report by Payment Category", true}},
        {QStringLiteral("Monthly Gender"), {"ReportGender.rpt", "Monthly Report by Gender", true}},
        {QStringLiteral("Monthly Doctors"), {"ReportDoctor.rpt", "Monthly Report by Doctors", true}},
        {QStringLiteral("DAILY CENCUS BY PATIENT TYPE"), {"DailyCensus_by_PatientType.rpt", "Census Report By Patient Type", false}},
        {QStringLiteral("DAILY CENCUS BY SERVICE"), {"DailyCensus_by_Service.rpt", "DAILY CENCUS BY SERVICE", false}},
        {QStringLiteral("MONTHLY HMO & COMPANY"), {"CensusHMOCompany.rpt", "MONTHLY HMO & COMPANY", false}},
    };
    const auto it = table.constFind(type.trimmed());
    if (it == table.constEnd())
        return std::nullopt;
    // The dates always come first; reports marked with texts then get company, address and
    // employee name, so "Monthly Gender" receives five parameters and "Monthly Physician Index"
    // two.
    QVariantList params{first, last};
    if (it->texts)
        params << t.company << t.address << t.employeeName;
    return ReportCall{QString::fromLatin1(it->file), params, QString::fromLatin1(it->caption), {}};
}

std::optional<ReportCall> DayReport(const QString &type, const QDate &dayDate, const ReportTexts &t)
{
    const QString d = ReportDateText(dayDate);
    const QString ty = type.trimmed();
    if (ty == QLatin1String("A"))
        return ReportCall{QStringLiteral("DailyOPDLogbook.rpt"), {d}, QStringLiteral("Daily OPD LogBook"), {}};
    // These three share the census report and its mode is the second parameter: PER gives "1",
    // Comp "2", OA "3".
    if (ty == QLatin1String("PER") || ty == QLatin1String("Comp") || ty == QLatin1String("OA")) {
        const QString mode = ty == QLatin1String("PER") ? QStringLiteral("1") : ty == QLatin1String("Comp") ? QStringLiteral("2") : QStringLiteral("3");
        return ReportCall{QStringLiteral("DailyCensusReport.rpt"), {d, mode, t.company, t.address, t.employeeName},
                          QStringLiteral("Daily Census Report"), {}};
    }
    if (ty == QLatin1String("NewPatient"))
        return ReportCall{QStringLiteral("DailyCensusNewPatient.rpt"), {d, t.company, t.address, t.employeeName},
                          QStringLiteral("Daily Census Report"), {}};
    // The only report here that receives the employee code rather than the name.
    if (ty == QLatin1String("B"))
        return ReportCall{QStringLiteral("DailyMonitorOPDLOATransaction.rpt"), {d, t.employeeCode},
                          QStringLiteral("Daily OPD/LOA Monitoring of Transactions"), {}};
    return std::nullopt;
}

ReportCall IncomeReport(const QString &type, const QDate &from, const QDate &to, const QString &revenueId, const ReportTexts &t)
{
    // Any type other than exactly "Summarized" after trimming, an empty one included, gives the
    // detailed report.
    const bool detailed = type.trimmed() != QLatin1String("Summarized");
    // Both income reports take the address before the company, the reverse of the order the other
    // reports here use.
    return ReportCall{detailed ? QStringLiteral("IncomeReport_Detailed.rpt") : QStringLiteral("IncomeReport_Summary.rpt"),
                      {ReportDateText(from), ReportDateText(to), revenueId, t.address, t.company},
                      detailed ? QStringLiteral("Detailed Income Report") : QStringLiteral("Summarized Income Report"), {}};
}

QString ServiceCodeOfChoice(const QString &service)
{
    // The service list reads "code - name"; a choice without the separator gives its first two
    // characters, the length of the hospital's service codes.
    const qsizetype dash = service.indexOf(QLatin1String(" - "));
    // "01 - GENERAL MEDICINE" gives "01"; a choice that begins with the separator (dash at 0) or
    // lacks it falls back to its first two characters, trimmed.
    return (dash > 0 ? service.left(dash) : service.left(2)).trimmed();
}

ReportCall ServiceCensusReport(const QDate &from, const QDate &to, const QString &service, const ReportTexts &t)
{
    return ReportCall{QStringLiteral("Report_Service_Census.rpt"),
                      {ReportDateText(from), ReportDateText(to), ServiceCodeOfChoice(service), t.company, t.address},
                      QStringLiteral("Service Census Report"), {}};
}

ReportCall PhysicianIndexReport(const QDate &from, const QDate &to, const QString &code, const QString &name)
{
    const QString f = ReportDateText(from), e = ReportDateText(to);
    // The period is passed twice, as the first two and the last two parameters, with the doctor's
    // code before the name.
    return ReportCall{QStringLiteral("PhysicianIndex.rpt"), {f, e, code, name, f, e}, QStringLiteral("Physician Index"), {}};
}

ReportCall ServiceIndexReport(const QDate &from, const QDate &to, const QString &code, const QString &description)
{
    const QString f = ReportDateText(from), e = ReportDateText(to);
    // The description comes third and the code last, between which the period is repeated.
    return ReportCall{QStringLiteral("ServiceIndex.rpt"), {f, e, description, f, e, code}, QStringLiteral("Service Index"), {}};
}

ReportCall DiseaseIndexReport(const QDate &from, const QDate &to, const QString &code, const QString &description)
{
    const QString f = ReportDateText(from), e = ReportDateText(to);
    return ReportCall{QStringLiteral("DiseaseIndex.rpt"), {f, e, description, f, e, code}, QStringLiteral("Disease Index"), {}};
}

void PrepareReportCall(const ReportCall &call)
{
    // The file is looked up under the Reports folder with a backslash path. No builder in this
    // file sets offerExport, so each call it makes passes false.
    PrepareReport(QStringLiteral("\\Reports\\") + call.file, call.params, call.offerExport);
    // Sub-reports are prepared after the main report, in list order; a ReportError from any of
    // them stops the rest.
    for (const auto &sub : call.subreports)
        PrepareSubreport(sub.name, sub.params);
}

QList<RevenueChoice> LoadOpdRevenues(db::Connection &connection)
{
    QList<RevenueChoice> revenues;
    // Revenues come in the order the query returns them, as no sort order is given.
    db::Recordset rs = connection.openRecordset(
        QStringLiteral("Select * From Build_File..tbcoRevenueCode Where OPDActive ='Y'"));
    for (; !rs.eof(); rs.moveNext())
        revenues.append({rs.field(QStringLiteral("RevenueID")).toString(), rs.field(QStringLiteral("ItemName")).toString()});
    return revenues;
}

QStringList LoadServiceNames(db::Connection &connection)
{
    QStringList services;
    db::Recordset rs = connection.openRecordset(QStringLiteral("PATIENT_DATA..sp_AOPD_Search_Services "));
    for (; !rs.eof(); rs.moveNext())
        services.append(rs.field(QStringLiteral("Service")).toString());
    return services;
}

// The code is sent as a bound parameter rather than pasted into the SQL text.
QString LookUpIndexName(db::Connection &connection, IndexName kind, const QString &code)
{
    QString sql;
    switch (kind) {
    case IndexName::Doctor:
        // isnull keeps a missing first name from blanking the whole "LastName, FirstName" result.
        sql = QStringLiteral("SELECT LastName + ', ' + isnull(FirstName, '') FROM Build_File..tbCoDoctor WHERE DoctorID = ?");
        break;
    case IndexName::Service:
        sql = QStringLiteral("SELECT Service FROM Build_File..tbCoService WHERE ServiceID = ?");
        break;
    case IndexName::Disease:
        sql = QStringLiteral("SELECT Description FROM Build_File..tbCoICD WHERE ICDCode = ?");
        break;
    }
    db::Recordset rs = connection.openRecordset(sql, {code});
    // No row gives an empty string; otherwise only the first column is read, with surrounding
    // spaces trimmed.
    return rs.eof() ? QString() : rs.field(0).toString().trimmed();
}

} // namespace reports
