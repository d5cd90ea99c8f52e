#pragma once

namespace components { class ComponentFactory; }

namespace app {

// The components whose built-in form needs the station's windows or reports (the laboratory
// result viewer, the label printer), added on top of the built-in ones before start-up creates them.
void registerStationComponents(components::ComponentFactory &factory);

} // namespace app
