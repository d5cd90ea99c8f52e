/*
 * Opens report files and prepares them as the one current report that the viewer and the export
 * later use. `open` clears the current report before loading, and `setParametersOrRelease` clears
 * it again when the parameters are refused, so a failed prepare leaves nothing behind. Sub-reports
 * are always taken from that current report. `fill` and `render` run a report through a
 * ConnectionProvider on the runner's connection and log the timing. The free functions at the end
 * forward to the single runner, so every caller shares the same current report.
 */
#include "reports/ReportRunner.h"

#include "reports/ConnectionProvider.h"
#include "reports/ReportOutput.h"
#include "core/MessageService.h"
#include "core/HospitalSettings.h"
#include "core/Session.h"
#include "db/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

namespace reports {

ReportRunner &ReportRunner::instance()
{
    // A function-local static, built on the first call and shared by every later caller for the
    // life of the program.
    static ReportRunner runner;
    return runner;
}

QString ReportRunner::reportsFolder() const
{
    // A folder set through setReportsFolder wins. An empty string counts as not set and falls back
    // to the program's folder.
    if (!folder_.isEmpty())
        return folder_;
    return reportsFolderFor(QCoreApplication::applicationDirPath());
}

QString reportsFolderFor(const QString &programFolder)
{
    const QDir program(programFolder);
    const QString beside = program.filePath(QStringLiteral("Reports"));
    if (QFileInfo(beside).isDir())
        return beside;
    // The macro is a path fixed at build time, relative to the program folder; cleanPath folds its
    // "." and ".." parts into one absolute folder.
    const QString installed = QDir::cleanPath(program.filePath(QStringLiteral(CLINORA_REPORTS_FROM_BINDIR)));
    if (QFileInfo(installed).isDir())
        return installed;
    // Returned even though it does not exist, so that a later failure names the expected
    // build-tree location.
    return beside;
}

QString ReportRunner::resolvePath(const QString &path) const
{
    QString p = path.trimmed();
    // Backslashes become slashes so that "\Reports\X.rpt" and "C:\App\Reports\X.rpt" match the
    // "/Reports/" test below.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = QFileInfo(p).fileName();
    QString candidate;
    // A case-insensitive search, so "/reports/" also counts. Only whether it is found is used,
    // never its position.
    const int at = int(p.lastIndexOf(QLatin1String("/Reports/"), -1, Qt::CaseInsensitive));
    // Choices, traced: an absolute path that exists is kept. "X.rpt" has no slash, and
    // "/Reports/X.rpt" contains "/Reports/"; both become reportsFolder()/X.rpt. "sub/X.rpt" is
    // resolved against the current folder.
    if (QFileInfo(p).isAbsolute() && QFileInfo::exists(p))
        candidate = p;
    else if (!p.contains(QLatin1Char('/')) || at >= 0 || p.startsWith(QLatin1String("Reports/"), Qt::CaseInsensitive))
        candidate = QDir(reportsFolder()).filePath(fileName);   // "<program folder>\Reports\X.rpt" and the like
    else
        candidate = QFileInfo(p).absoluteFilePath();
    if (QFileInfo::exists(candidate))
        return candidate;
    // The station names its files in mixed case ("ChargeSlipNew.RPT"); find one that differs only in case.
    const QFileInfo info(candidate);
    // Lists the folder only when the exact name is missing, so the common case costs a single
    // existence check.
    const QStringList entries = info.absoluteDir().entryList(QDir::Files);
    for (const QString &e : entries)
        if (e.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.absoluteDir().filePath(e);
    // When no file matches even ignoring case, the unmatched path is returned and the load reports
    // the missing file.
    return candidate;
}

db::Connection &ReportRunner::connection() const
{
    // The pointer given to setConnection is not owned; it must outlive its use here.
    if (connection_)
        return *connection_;
    return core::session().connection();
}

std::shared_ptr<Report> ReportRunner::open(const QString &path)
{
    // Preparing a report replaces the current one, whatever happens next.
    current_.reset();
    auto report = Report::load(resolvePath(path));
    // Assigned only after the load returns. A load that throws leaves no current report, because
    // it was reset first.
    current_ = report;
    return report;
}

void ReportRunner::setParametersOrRelease(Report &report, const QVariantList &params)
{
    // A value the report refuses leaves no report prepared: it is never shown with its defaults.
    try {
        // The list is ordered, so the report matches values to its parameters by position.
        report.setParameters(params);
    } catch (...) {
        current_.reset();
        // Rethrows the same exception unchanged after releasing the report, so the caller still
        // sees why it was refused.
        throw;
    }
}

void ReportRunner::PrepareReport(const QString &path, const QVariantList &params, bool offerExport)
{
    lastExportFile_.clear();
    const core::HospitalSettings &hospital = core::hospitalSettings();
    auto report = open(path);
    // Company and first address line come from the hospital settings; PrepareReportOnDatabase
    // skips this step.
    report->setHospital(hospital.Company, hospital.Address1);
    report->setDatabase(QStringLiteral("Patient_Data"));
    setParametersOrRelease(*report, params);
    // Runs only after the parameters were accepted, because the export fills the current report as
    // it now stands.
    if (offerExport && hospital.IsAllowOPDExportReport)
        this->offerExport();
}

void ReportRunner::PrepareReportOnDatabase(const QString &path, const QString &database, const QVariantList &params)
{
    current_.reset();
    auto report = open(path);
    report->setDatabase(database);
    setParametersOrRelease(*report, params);
}

void ReportRunner::PrepareSubreport(const QString &name, const QVariantList &params)
{
    // Sub-reports belong to the current report, so a prepare must come first; it is also gone
    // after any failed prepare.
    if (!current_)
        throw ReportError(QStringLiteral("Sub-report \"%1\": no report is prepared.").arg(name));
    Report &sub = current_->subreport(name);
    sub.setDatabase(QStringLiteral("Patient_Data"));
    sub.setParameters(params);
}

void ReportRunner::PrepareSubreportOnDatabase(const QString &name, const QString &database, const QVariantList &params)
{
    if (!current_)
        throw ReportError(QStringLiteral("Sub-report \"%1\": no report is prepared.").arg(name));
    Report &sub = current_->subreport(name);
    // Replaces only the hospital name; the sub-report keeps the address it already carries.
    sub.setHospital(core::hospitalSettings().Company, sub.hospitalAddress());
    sub.setDatabase(database);
    sub.setParameters(params);
}

void ReportRunner::PrepareChargeSlip(const QString &refNum, const QString &idNum, const QString &title,
                                     const QString &discountFlag, bool reprint, bool discounted)
{
    QString file;
    // Traced: a reprint uses the discount slip when `discounted` is set, else the reprint slip. A
    // first print uses the discount slip only when `discountFlag` is exactly "Y"; "y" or "N" give
    // ChargeSlipNew.RPT.
    if (reprint)
        file = discounted ? QStringLiteral("ChargeSlipNewDiscount.RPT") : QStringLiteral("ChargeSlipNew_Reprint.RPT");
    else
        file = discountFlag == QLatin1String("Y") ? QStringLiteral("ChargeSlipNewDiscount.RPT")
                                                  : QStringLiteral("ChargeSlipNew.RPT");
    auto report = open(file);
    const core::HospitalSettings &ctx = core::hospitalSettings();
    report->setHospital(ctx.Company, ctx.Address1);
    report->setDatabase(QStringLiteral("Patient_Data"));
    // Parameters by name; any the slip has beyond these gets an empty text.
    for (const auto &p : report->definition().parameters) {
        const QString n = p.name;
        QVariant v = QString();
        // Names are matched ignoring case, so "@refnum" also receives refNum.
        if (n.compare(QLatin1String("@RefNum"), Qt::CaseInsensitive) == 0) v = refNum;
        else if (n.compare(QLatin1String("@IdNum"), Qt::CaseInsensitive) == 0) v = idNum;
        else if (n.compare(QLatin1String("Title"), Qt::CaseInsensitive) == 0) v = title;
        else if (n.compare(QLatin1String("HospName"), Qt::CaseInsensitive) == 0) v = ctx.Company;
        else if (n.compare(QLatin1String("HospAddress"), Qt::CaseInsensitive) == 0) v = ctx.Address1;
        // A non-text parameter does not get an empty string. An unmatched date parameter, or
        // @IdNum left blank on a numeric one, is set to a null value instead.
        if (p.type != ParamType::Text && v.toString().isEmpty())
            v = QVariant();
        report->setParameter(n, v);
    }
}

FilledReport ReportRunner::fill(Report &report)
{
    ConnectionProvider provider(connection());
    QElapsedTimer timer;
    timer.start();
    // Only ReportError is logged here. Any other exception passes out without a log line.
    try {
        FilledReport filled = report.fill(provider);
        qCInfo(lcReports).noquote() << QStringLiteral("Report %1 on %2 filled in %3 ms")
                                           .arg(report.name(), report.database())
                                           .arg(timer.elapsed());
        return filled;
    } catch (const ReportError &e) {
        qCWarning(lcReports).noquote() << QStringLiteral("Report %1 failed after %2 ms:").arg(report.name()).arg(timer.elapsed())
                                       << e.message();
        throw;
    }
}

void ReportRunner::render(Report &report, PagedReport &out, ReportProgress *progress,
                          const std::function<void(int pages)> &pageAdded)
{
    ConnectionProvider provider(connection());
    QElapsedTimer timer;
    timer.start();
    try {
        renderReport(report, provider, out, progress, pageAdded);
        qCInfo(lcReports).noquote() << QStringLiteral("Report %1 on %2: %3 page(s) in %4 ms")
                                           .arg(report.name(), report.database())
                                           .arg(out.pageCount())
                                           .arg(timer.elapsed());
    } catch (const ReportCancelled &) {
        // Caught ahead of ReportError so that a cancellation is logged at info level as a stop,
        // not as a failure.
        qCInfo(lcReports).noquote() << QStringLiteral("Report %1 cancelled after %2 ms").arg(report.name()).arg(timer.elapsed());
        throw;
    } catch (const ReportError &e) {
        qCWarning(lcReports).noquote() << QStringLiteral("Report %1 failed after %2 ms:").arg(report.name()).arg(timer.elapsed())
                                       << e.message();
        throw;
    }
}

QString ReportRunner::exportFileName(const Report &report, const QDate &today)
{
    // A blank title falls back to the file name without its extensions.
    QString base = report.definition().title.trimmed();
    if (base.isEmpty())
        base = QFileInfo(report.definition().fileName).completeBaseName();
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    // Each character Windows forbids in file names becomes "-". For example, the title "Census:
    // OPD/ER" gives "Census- OPD-ER", then a blank, the date as eight digits and ".xlsx".
    base.replace(unsafe, QStringLiteral("-"));
    return base + QLatin1Char(' ') + today.toString(QStringLiteral("MMddyyyy")) + QStringLiteral(".xlsx");
}

void ReportRunner::offerExport()
{
    if (core::MsgBox(QStringLiteral("Do you wish to export the report?"), core::MsgIcon::Question,
               QStringLiteral("Export Report to Disk"), core::MsgButtons::YesNo) != core::MsgAnswer::Yes)
        return;
    // Relative to the process's current folder, not the reports folder. A file of the same name
    // from an earlier export that day is the target again.
    const QString file = QDir::current().filePath(exportFileName(*current_, core::hospitalSettings().today()));
    // Fills the whole current report in memory for the spreadsheet. A ReportError thrown here
    // passes out of PrepareReport, and lastExportFile_ then keeps the empty value that
    // PrepareReport set at its start.
    writeXlsx(fill(*current_), file);
    lastExportFile_ = file;
    core::MsgBox(QStringLiteral("Report was successfully exported to ") + QDir::toNativeSeparators(file),
           core::MsgIcon::Information, QStringLiteral("Information"));
}

// Each free function forwards to the single runner, so all callers share its current report and
// connection.
void PrepareReport(const QString &path, const QVariantList &params, bool offerExport)
{
    ReportRunner::instance().PrepareReport(path, params, offerExport);
}

void PrepareReportOnDatabase(const QString &path, const QString &database, const QVariantList &params)
{
    ReportRunner::instance().PrepareReportOnDatabase(path, database, params);
}

void PrepareSubreport(const QString &name, const QVariantList &params)
{
    ReportRunner::instance().PrepareSubreport(name, params);
}

void PrepareSubreportOnDatabase(const QString &name, const QString &database, const QVariantList &params)
{
    ReportRunner::instance().PrepareSubreportOnDatabase(name, database, params);
}

void PrepareChargeSlip(const QString &refNum, const QString &idNum, const QString &title,
                       const QString &discountFlag, bool reprint, bool discounted)
{
    ReportRunner::instance().PrepareChargeSlip(refNum, idNum, title, discountFlag, reprint, discounted);
}

} // namespace reports
