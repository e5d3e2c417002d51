// LaSorel: starts the process, keeps one instance per data folder and hosts the main window's engine.
#include "core/app/app_version.h"
#include "core/app/translations.h"
#include "app/app/app_module.h"
#include "app/app/session_bus.h"
#include "app/installer/run_installer.h"
#include "app/services/local_server.h"
#include "app/services/web/web_engine_module.h"
#include "core/controllers/account/account_controller.h"
#include "core/io/atomic_file.h"
#include "runner/engine_window.h"
#include "runner/instance_key.h"
#include "runner/shutdown_signals.h"
#include "runner/single_instance.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>

using namespace sorel;

namespace {

// Decides whether this process runs, or hands its arguments to the running instance of its data folder.
// Returns false when this process must end (after a hand-over, or when no instance answers).
bool becomeInstance(runner::SingleInstance& instance, const QStringList& arguments, int& exitCode)
{
    // Three rounds: an owner that ends while we hand over leaves the lock for us to take.
    for (int round = 0; round < 3; ++round) {
        if (instance.tryBecomeOwner())
            return true;
        switch (instance.handOver(arguments)) {
        case runner::SingleInstance::HandOver::Delivered:
            exitCode = 0;
            return false;
        case runner::SingleInstance::HandOver::BecameOwner:
            return true;
        case runner::SingleInstance::HandOver::Failed:
            break;
        }
    }
    std::fprintf(stderr, "La Sorel est déjà ouverte sur ce dossier de données mais ne répond pas.\n");
    exitCode = 1;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));

    // The hand-over runs before the display is opened, so a second start ends at once.
    const bool installer = app::isInstallerMode(arguments);
    runner::SingleInstance instance(runner::instanceKey());
    const bool checkInstance = !installer && qEnvironmentVariableIsEmpty("LASOREL_DATA");
    if (checkInstance) {
        int exitCode = 0;
        if (!becomeInstance(instance, arguments, exitCode))
            return exitCode;
    }

    // From here on a termination signal ends the program through its orderly shutdown, however early it comes
    // (a second start that is still handing over just ends).
    runner::catchTerminationSignals();

    // Video is drawn through OpenGL, so every window renders with it.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    app::prepareWebEngine();
    QGuiApplication application(argc, argv);
    // Made while the window is built; the window waits for it before it is drawn.
    app::startSharedOpenGlContext();
    // Asked for by the window's first items; connected meanwhile.
    app::connectSessionBusEarly();
    QGuiApplication::setApplicationName(QStringLiteral("La Sorel"));
    QGuiApplication::setApplicationVersion(applicationVersion());
    // The French interface is shown with its typography (the catalogue's texts stay its keys).
    setFrenchTypography(true);
    // Qt has taken its own options (-platform...) out of the list by now.
    arguments = QGuiApplication::arguments();
    arguments.removeFirst();

    // The program's own server on this computer, when the profile talks to the default address and nothing answers
    // there; it stops when the program ends. A run on a data folder of its own (LASOREL_DATA, as the tests run)
    // starts none.
    app::LocalServer localServer(QCoreApplication::applicationDirPath() + QStringLiteral("/la-sorel-server"));
    if (qEnvironmentVariableIsEmpty("LASOREL_DATA"))
        setBeforeAccountRestore([&localServer](QString address) { return localServer.ensureRunning(std::move(address)); });

    int code = 0;
    {
        runner::EngineWindow mainWindow(arguments);
        runner::closeOnTerminationSignals([&mainWindow] { mainWindow.requestClose(); });
        if (!mainWindow.create())
            return app::entryPointExitCode().value_or(1);
        if (checkInstance)
            instance.listen([&mainWindow](const QStringList& paths) { mainWindow.deliverOpenedFiles(paths); });
        code = QGuiApplication::exec();
        // The installer's window says how it ended: a failed installation must not look like a success.
        if (installer)
            code = app::installerExitCode();
        // Tearing the engines down (players, output windows) must not hold the process once its loop is over; the
        // server it started goes first, since the deadline would leave it running.
        localServer.stop();
        runner::ExitWatchdog::arm(runner::ExitWatchdog::graceMs, code);
    }
    // The window and its engine are gone: what their stores queued last is on disk before the process ends.
    FileWriteChain::waitForAll();
    setBeforeAccountRestore({});
    localServer.stop();
    return code;
}
