#pragma once

// The station's laboratory result viewer (LabViewer.clsResultViewer): Show_Results shows the
// result in the report viewer, or prints it at once when AutoPrint is set.

#include "components/Components.h"

namespace components { class ComponentFactory; }

namespace clinical {

class StationResultViewer : public components::ResultViewer {
public:
    void Show_Results() override;
};

// Puts the viewer in place of the built-in one.
void registerResultViewer(components::ComponentFactory &factory);

} // namespace clinical
