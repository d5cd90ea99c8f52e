/*
 * Connects the station's result viewer to the report runner. The factory builds a
 * StationResultViewer for the LabViewer progid, and Show_Results turns its properties into a
 * report call, prepares the report and then shows or prints it.
 */
#include "clinical/LabResultViewerUi.h"

#include "clinical/LabResultViewer.h"
#include "components/ComponentFactory.h"
#include "reports/ReportRunner.h"
#include "reports/frmReportViewer.h"

#include <QApplication>

namespace clinical {

void StationResultViewer::Show_Results()
{
    const LabViewerCall call = labViewerCall(properties_);
    reports::PrepareReport(call.file, call.values);
    reports::ShowReport(false, call.caption, call.directPrint, QApplication::activeWindow());
}

void registerResultViewer(components::ComponentFactory &factory)
{
    factory.registerCreator(components::progids::LabViewer, [](components::ComponentFactory &) -> std::unique_ptr<components::Component> {
        return std::make_unique<StationResultViewer>();
    });
}

} // namespace clinical
