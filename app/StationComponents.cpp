/*
 * Queues one registration on the factory that, once run with a factory, registers the laboratory
 * result viewer and then the label printer on it.
 */
#include "StationComponents.h"

#include "clinical/LabResultViewerUi.h"
#include "components/ComponentFactory.h"
#include "outpatients/LabelPrintingUi.h"

namespace app {

void registerStationComponents(components::ComponentFactory &factory)
{
    factory.addRegistration([](components::ComponentFactory &f) {
        clinical::registerResultViewer(f);
        outpatients::registerLabelPrinter(f);
    });
}

} // namespace app
