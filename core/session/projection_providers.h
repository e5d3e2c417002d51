// The providers of projection control in the profile scope: the output windows, the screens controller, the
// output synchronisation and the projection controller. They follow the profile's stores, so a profile switch
// builds them anew; the output windows themselves come from the application (see setOutputPlatform).
#pragma once

#include "core/app/providers.h"
#include "core/models/templates/standard_templates.h"
#include "core/models/projection/projection_settings.h"
#include "core/services/projection/output_windows.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace sorel {

class NdiReceiveController;
class OutputSynchronizer;
class ProjectionController;
class ScreensController;

// What only the application can give projection control: its output windows and the monitors.
struct OutputPlatform {
    std::function<std::shared_ptr<OutputWindows>()> windows;
    std::function<std::vector<OutputDisplay>()> displays;
};
// Installed once by the application before a profile opens; without it there are no output windows (every
// show fails, every send reports the window gone) and no displays.
void setOutputPlatform(OutputPlatform platform);

const Provider<OutputWindows>& projectorWindowsProvider();
const Provider<ScreensController>& screensControllerProvider();
const Provider<OutputSynchronizer>& outputSyncProvider();
const Provider<ProjectionController>& projectionControllerProvider();

// A discovery of the network's NDI sources, as the reception settings poll it.
class NdiSourceList {
public:
    virtual ~NdiSourceList() = default;
    // The names known now, in the runtime's order; empty once closed.
    virtual QStringList sources() = 0;
    virtual void close() = 0;
};
// Loads the NDI runtime and starts a new discovery at each call; none when the computer has no runtime.
using NdiSourceFinderFactory = std::function<std::unique_ptr<NdiSourceList>()>;
using NdiOwnSource = std::function<bool(const QString& name)>;

// The reception of one profile scope; projection control builds it when it starts, so the stored choice reaches
// the runner at once.
const Provider<NdiReceiveController>& ndiReceiveProvider();
// `NdiReceive::isOwnSource` of the process's binding.
const Provider<NdiOwnSource>& ndiOwnSourceProvider();
const Provider<NdiSourceFinderFactory>& ndiSourceFinderProvider();

} // namespace sorel
