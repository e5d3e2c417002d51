#include "app/app/app_module.h"

#include "app/app/main_application.h"
#include "app/app/multi_window.h"
#include "app/app/output_window_app.h"
#include "app/installer/run_installer.h"
#include "app/services/web/web_engine_module.h"
#include "app/services/media/media_engine.h"
#include "core/app/open_file_queue.h"
#include "core/services/support/journal.h"
#include "app/app/legacy_data.h"
#include "app/app/startup_host.h"
#include "core/services/profiles/profile_registry.h"
#include "core/app/app_version.h"
#include "core/services/support/app_updater.h"
#include "core/services/support/support_center.h"

#include <QCoreApplication>
#include <QDir>

#include <QQmlEngine>
#include <QQuickWindow>


namespace sorel::app {

bool isInstallerMode(const QStringList& arguments)
{
    for (const QString& argument : arguments)
        if (argument == QLatin1String("--install") || argument == QLatin1String("--uninstall"))
            return true;
    return false;
}

EntryMode entryModeFor(const QStringList& arguments, const QString& windowArgument)
{
    if (isInstallerMode(arguments))
        return EntryMode::Installer;
    return windowArgument.isEmpty() ? EntryMode::Main : EntryMode::Output;
}

namespace {

QQuickWindow* runMainApplication(const EngineHost& host)
{
    AppLog::instance().install([](const QString& error, const QString& stackTrace) {
        if (SupportCenter* support = SupportCenter::instance())
            support->reportUncaught(error, stackTrace);
    });
    // The queue outlives profile switches: it belongs to the engine for the whole run.
    auto* queue = new OpenFileQueue(host.engine);
    QObject::connect(queue, &OpenFileQueue::queued, queue, [](const QString& path) {
        qInfo("Document en attente d'import : %s", qPrintable(path));
    });
    queue->addAll(basFilesFromArgs(host.arguments));
    if (host.openFileChannel)
        OpenFileChannel::connect(host.openFileChannel, queue);
    // The media engine itself is opened by the first player; the numeric locale it needs is the process's from
    // the start, so no formatting of numbers changes when media first plays.
    keepNumericLocale();
    auto* application = new MainApplication(host, queue);
    return application->start();
}

} // namespace

QQuickWindow* runEntryPoint(const EngineHost& host)
{
    const QString windowArgument = host.windowController ? host.windowController->argument() : QString();
    switch (entryModeFor(host.arguments, windowArgument)) {
    case EntryMode::Installer:
        waitForSharedOpenGlContext();
        return runInstaller(host, *InstallerArgs::parse(host.arguments));
    case EntryMode::Output:
        waitForSharedOpenGlContext();
        return runProjectorWindow(host);
    case EntryMode::Main:
        break;
    }
    // An installed copy first hands over to a checked update waiting since the last run: nothing else is set up.
    if (installId()) {
        const QString dataFolder = resolveDataFolder(qEnvironmentVariable("LASOREL_DATA"), locateDataFolder());
        QCoro::Task<bool> pending = AppUpdateLauncher::installPending(
            dataFolder, QCoreApplication::applicationFilePath(), applicationVersion());
        if (QCoro::waitFor(std::move(pending))) {
            entryPointExitCode() = 0;
            return nullptr;
        }
    }
    return runMainApplication(host);
}

std::optional<int>& entryPointExitCode()
{
    static std::optional<int> code;
    return code;
}

} // namespace sorel::app
