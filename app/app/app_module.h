// The application module's entry point, as each window's engine runs it.
//
// The runner creates one engine per top-level window and calls `runEntryPoint` on it with the window's
// arguments: the program's command line for the main window, the window's creation argument for the others.
#pragma once

#include "core/app/method_channel.h"

#include <QStringList>

#include <memory>
#include <optional>

class QQmlEngine;
class QQuickWindow;

namespace sorel::app {

class WindowController;

// What the runner offers an engine.
struct EngineHost {
    QQmlEngine* engine = nullptr;
    // The command-line arguments (main window) or the window's creation argument as one text.
    QStringList arguments;
    // The application's end of "sorel/open-file"; the main window's engine only.
    std::shared_ptr<MethodChannelEnd> openFileChannel;
    // The window's place in the multi-window facility: its id and its channel to the other windows.
    WindowController* windowController = nullptr;
    // The application's end of "sorel/ndi-receive" (the received NDI picture); none outside the runner.
    std::shared_ptr<MethodChannelEnd> ndiReceiveChannel;
};

enum class EntryMode { Main, Installer, Output };

// Installer mode is on when one argument is exactly "--install" or "--uninstall" (case-sensitive, any place).
bool isInstallerMode(const QStringList& arguments);
// Installer arguments first; then an engine whose window has a creation argument is an output window.
EntryMode entryModeFor(const QStringList& arguments, const QString& windowArgument);

// Builds the window's root in `host.engine` and returns its top-level window, or null with the reason on the
// standard error when the mode cannot start.
QQuickWindow* runEntryPoint(const EngineHost& host);
// Set when the entry point built no window because the process must end normally (an update's installer was
// started): the code the process ends with.
std::optional<int>& entryPointExitCode();

} // namespace sorel::app
