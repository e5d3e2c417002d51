// Installer mode: the program's own window that installs or uninstalls it, run instead of the application when
// the command line has "--install" or "--uninstall".
#pragma once

#include "app/installer/installer_args.h"

class QQmlEngine;
class QQuickWindow;

namespace sorel::app {

class InstallerWindowModel;
struct EngineHost;

// Sets up the 560 x 380 frameless installer window over the window manager, with the installation record, the
// installer service and the window's state; its exits end the event loop. Null when the window cannot be built.
QQuickWindow* runInstaller(const EngineHost& host, const InstallerArgs& args);
// The window of `model` in `engine`, shown, centred, neither resizable nor maximisable; null when it cannot be
// built (the reason on the standard error). The window belongs to the caller.
QQuickWindow* showInstallerWindow(QQmlEngine* engine, InstallerWindowModel* model);
// What the process ends with after installer mode: 1 when the last start action failed, else 0.
int installerExitCode();

} // namespace sorel::app
