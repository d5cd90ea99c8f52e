#pragma once

// The report runner: every printed output of the station goes through it. A caller prepares the
// current report (file, database, ordered parameter list), may prepare its sub-reports, and shows
// it in the viewer (ShowReport, reports/frmReportViewer.h).

#include "reports/ReportEngine.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>


namespace db { class Connection; }

namespace reports {

// The folder of report files for a program in `programFolder`: "Reports" beside the program when
// it is there (the build tree), else the installed data folder (share/clinora/reports of the
// program's prefix, docs/install.md); when neither exists, the one beside the program.
QString reportsFolderFor(const QString &programFolder);

class ReportRunner {
public:
    static ReportRunner &instance();

    // The folder of report files: reportsFolderFor(the program's folder) unless set.
    QString reportsFolder() const;
    void setReportsFolder(const QString &folder) { folder_ = folder; }
    // A report path as callers write it ("<program folder>\Reports\X.rpt", "\Reports\X.rpt",
    // "X.rpt" or an absolute path) made into a file path; the name's case does not matter.
    QString resolvePath(const QString &path) const;

    // The connection reports read; the station's connection unless set (tests, the command line).
    void setConnection(db::Connection *connection) { connection_ = connection; }
    db::Connection &connection() const;

    // Opens the report as the current report on database "Patient_Data", sets the hospital
    // texts, fills the parameters, and when the caller asks (`offerExport`, the menus of
    // exportable reports) and the hospital allows it, offers to export it to disk.
    // Throws ReportError.
    void PrepareReport(const QString &path, const QVariantList &params, bool offerExport = false);
    // As PrepareReport on the given database, without hospital texts and without the export offer.
    void PrepareReportOnDatabase(const QString &path, const QString &database, const QVariantList &params);
    // The named sub-report of the current report, on "Patient_Data", with its parameters.
    void PrepareSubreport(const QString &name, const QVariantList &params);
    // The named sub-report on the given database, with its hospital name text.
    void PrepareSubreportOnDatabase(const QString &name, const QString &database, const QVariantList &params);
    // A charge slip: ChargeSlipNew.RPT, ChargeSlipNewDiscount.RPT or ChargeSlipNew_Reprint.RPT by
    // the reprint and discounted flags and the discount flag ("Y"), parameters filled by name.
    void PrepareChargeSlip(const QString &refNum, const QString &idNum, const QString &title,
                           const QString &discountFlag, bool reprint = false, bool discounted = false);

    std::shared_ptr<Report> current() const { return current_; }
    void release() { current_.reset(); }

    // The file the last export offer wrote (empty when none).
    QString lastExportFile() const { return lastExportFile_; }
    // The name the export offer gives: the report's title (or file name), a blank, today's date
    // as MMddyyyy and ".xlsx", in the current folder.
    static QString exportFileName(const Report &report, const QDate &today);

    // Fills and lays out a report with this runner's connection (the command line and the viewer).
    FilledReport fill(Report &report);
    // Fills and lays out a report a page at a time into `out` with this runner's connection
    // (renderReport): the viewer, the command line's PDF. Throws ReportError, ReportCancelled.
    void render(Report &report, PagedReport &out, ReportProgress *progress = nullptr,
                const std::function<void(int pages)> &pageAdded = {});

private:
    ReportRunner() = default;
    std::shared_ptr<Report> open(const QString &path);
    void setParametersOrRelease(Report &report, const QVariantList &params);
    void offerExport();

    QString folder_;
    db::Connection *connection_ = nullptr;
    std::shared_ptr<Report> current_;
    QString lastExportFile_;
};

// The runner's operations under the names every window calls.
void PrepareReport(const QString &path, const QVariantList &params, bool offerExport = false);
void PrepareReportOnDatabase(const QString &path, const QString &database, const QVariantList &params);
void PrepareSubreport(const QString &name, const QVariantList &params);
void PrepareSubreportOnDatabase(const QString &name, const QString &database, const QVariantList &params);
void PrepareChargeSlip(const QString &refNum, const QString &idNum, const QString &title,
                       const QString &discountFlag, bool reprint = false, bool discounted = false);
// The viewer's part (ShowReport, RunReportCall) is in reports/frmReportViewer.h.

} // namespace reports
