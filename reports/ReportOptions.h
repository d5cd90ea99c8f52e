#pragma once

// What the report-option windows of the "Reports" menu run: for each window and report type the
// report file, its ordered parameters and the viewer caption. No widgets here.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace db { class Connection; }

namespace reports {

// A period is accepted when it starts on or before its end and ends on or before today.
bool IsValidReportPeriod(const QDate &from, const QDate &to, const QDate &today);
// The first and the last day of the month of `day`.
QDate FirstOfMonth(const QDate &day);
QDate LastOfMonth(const QDate &day);
// Dates travel to reports as "mm/dd/yyyy" text.
QString ReportDateText(const QDate &day);

struct SubreportCall {
    QString name;
    QVariantList params;
};

struct ReportCall {
    QString file;                  // in the Reports folder
    QVariantList params;
    QString caption;
    QList<SubreportCall> subreports;
    bool offerExport = false;      // offer to export it when the hospital allows it
};

// The hospital and user texts that reports receive.
struct ReportTexts {
    QString company;               // Co
    QString address;               // Addr
    QString employeeName;          // Emp
    QString employeeCode;          // EmpCode
    static ReportTexts fromStation();
};

// nullopt for a type the window does not know.
std::optional<ReportCall> PeriodReport(const QString &type, const QDate &from, const QDate &to, const ReportTexts &t);
std::optional<ReportCall> MonthReport(const QString &type, const QDate &first, const QDate &last, const ReportTexts &t);
std::optional<ReportCall> DayReport(const QString &type, const QDate &day, const ReportTexts &t);
ReportCall IncomeReport(const QString &type, const QDate &from, const QDate &to, const QString &revenueId, const ReportTexts &t);
// The service code of a choice of the service census window ("01 - GENERAL MEDICINE" gives "01").
QString ServiceCodeOfChoice(const QString &service);
// `service` is the window's choice, as the service list gives it.
ReportCall ServiceCensusReport(const QDate &from, const QDate &to, const QString &service, const ReportTexts &t);
ReportCall PhysicianIndexReport(const QDate &from, const QDate &to, const QString &code, const QString &name);
ReportCall ServiceIndexReport(const QDate &from, const QDate &to, const QString &code, const QString &description);
ReportCall DiseaseIndexReport(const QDate &from, const QDate &to, const QString &code, const QString &description);

// Prepares the report and its sub-reports on the runner. Throws ReportError.
void PrepareReportCall(const ReportCall &call);

// ---- What the option windows list and look up (each throws db::DbError) ----

struct RevenueChoice {
    QString id;
    QString name;
};
// The revenues active for out-patients (Build_File..tbcoRevenueCode, OPDActive 'Y').
QList<RevenueChoice> LoadOpdRevenues(db::Connection &connection);
// The services' names (PATIENT_DATA..sp_AOPD_Search_Services).
QStringList LoadServiceNames(db::Connection &connection);
// The name of a doctor, service or ICD code for an index report; empty when unknown.
enum class IndexName { Doctor, Service, Disease };
QString LookUpIndexName(db::Connection &connection, IndexName kind, const QString &code);

} // namespace reports
