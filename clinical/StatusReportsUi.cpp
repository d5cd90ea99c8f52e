/*
 * Runs a status-tab report from start to finish: it refreshes the server date, builds the call,
 * runs any preparing procedure, prepares the report file and shows it. Any std::exception from
 * these steps is shown under the report's label, and nothing is displayed.
 */
#include "clinical/StatusReportsUi.h"

#include "core/HospitalSettings.h"
#include "core/MessageService.h"
#include "core/Session.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"

namespace clinical {

QString statusReportLabel(StatusReport report)
{
    switch (report) {
    case StatusReport::DietList: return QStringLiteral("Diet List");
    case StatusReport::Census: return QStringLiteral("Census Report");
    case StatusReport::DischargesForTheDay: return QStringLiteral("Discharges for the Day");
    case StatusReport::PostedMedicines: return QStringLiteral("List of Medicines Posted");
    case StatusReport::PostedSupplies: return QStringLiteral("List of Supplies Posted");
    }
    // Reached only for a value outside the enum, which gets an empty label.
    return {};
}

void runStatusReport(db::Connection &connection, StatusReport report, const QString &idNum, QWidget *parent)
{
    const bool perVisit = report == StatusReport::PostedMedicines || report == StatusReport::PostedSupplies;
    // The per-visit lists are skipped silently when there is no visit; the station-wide reports
    // run either way.
    if (perVisit && idNum.trimmed().isEmpty())
        return;
    try {
        core::HospitalSettings &h = core::hospitalSettings();
        // The server date is refreshed before CurDate is read, so the census and discharge list
        // use the server's current day.
        core::RefreshServerDate(&connection, h);
        const StatusReportCall call =
            statusReportCall(report, idNum, h.CurDate, core::session().StationName, h.Company, h.Address1);
        prepareStatusReport(connection, call);
        reports::PrepareReport(QStringLiteral("\\Reports\\") + call.file, call.values);
        reports::ShowReport(false, call.caption, false, parent);
    } catch (const std::exception &e) {
        core::showError(QStringLiteral("The report \"%1\" could not be shown.").arg(statusReportLabel(report)), e, parent,
                        QStringLiteral("Application Error"));
    }
}

} // namespace clinical
