#include "app/app/main_application.h"

#include "app/app/legacy_data.h"
#include "app/app/window_reveal.h"
#include "core/app/open_file_queue.h"
#include "core/io/atomic_file.h"
#include "core/services/projection/output_store.h"
#include "core/services/projection/projection_store.h"
#include "core/services/settings/settings_service.h"
#include "core/services/support/journal.h"
#include "core/services/support/support_center.h"
#include "core/services/window/window_bounds.h"

#include <QDir>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>

#include <cstdio>

namespace sorel::app {

namespace {
QCoro::Task<void> nothingToDo()
{
    co_return;
}

// Runs a synchronous job as a step; its failure reaches the step as a thrown error.
std::function<QCoro::Task<void>()> now(std::function<void()> job)
{
    return [job = std::move(job)]() -> QCoro::Task<void> {
        job();
        co_return;
    };
}
} // namespace

MainApplication::MainApplication(EngineHost host, OpenFileQueue* queue)
    : QObject(host.engine)
    , host_(std::move(host))
    , queue_(queue)
{
}

MainApplication::~MainApplication()
{
    flushPending();
}

StartupJobs MainApplication::jobs()
{
    StartupJobs jobs;
    // The PDF engine is opened by the readers that use it, on first use.
    jobs.pdf = nothingToDo;
    jobs.dates = now([] { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); });
    jobs.dataFolder = [this] { return openDataFolder(); };
    jobs.profiles = [this] { return openProfiles(); };
    jobs.databases = [this] { return openDatabases(); };
    jobs.documents = now([this] {
        const QString chosen = qEnvironmentVariable("LASOREL_DATA");
        documentsFolder_ =
            chosen.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : chosen;
    });
    jobs.session = {
        {startup_labels::settings, [this] { return openSettings(); }},
        {startup_labels::projection, now([this] {
             projectionStore_ = std::make_unique<ProjectionStore>(registry_->paths(registry_->active()).projection());
             projectionStore_->preload();
         })},
        {startup_labels::agendas, nothingToDo},
        {startup_labels::screens, now([this] {
             outputStore_ = std::make_unique<OutputStore>(registry_->paths(registry_->active()).projection());
             outputStore_->preload();
         })},
        {startup_labels::scores, nothingToDo},
        {startup_labels::lastSession, nothingToDo},
    };
    return jobs;
}

QCoro::Task<void> MainApplication::openDataFolder()
{
    dataFolder_ = resolveDataFolder(qEnvironmentVariable("LASOREL_DATA"), locateDataFolder());
    if (!QDir().mkpath(dataFolder_))
        throw SorelError(QStringLiteral("Le dossier des données « %1 » ne peut pas être créé.")
                             .arg(QDir::toNativeSeparators(dataFolder_)));
    SupportCenter::start(dataFolder_);
    AppUpdater::start(dataFolder_, installId().has_value());
    bounds_ = std::make_unique<WindowBounds>();
    bounds_->load(dataFolder_);
    co_return;
}

QCoro::Task<void> MainApplication::openProfiles()
{
    registry_ = ProfileRegistry::load(dataFolder_);
    co_return;
}

QCoro::Task<void> MainApplication::openDatabases()
{
    const QString content = QDir(dataFolder_).filePath(QStringLiteral("data"));
    databases_ = co_await AppDatabases::open(content, registry_->paths(registry_->active()).data());
}

QCoro::Task<void> MainApplication::openSettings()
{
    settings_ = co_await SettingsService::open(databases_->user());
}

QQuickWindow* MainApplication::start()
{
    startup_ = StartupHost::onRealTime(startupStages(jobs()), this);
    connect(startup_.get(), &StartupHost::loaded, this, [this] {
        loaded_ = true;
        Q_EMIT loadedChanged();
    });
    connect(startup_.get(), &StartupHost::reveal, this, &MainApplication::reveal);
    connect(startup_.get(), &StartupHost::quitRequested, this, [this] {
        if (SupportCenter* support = SupportCenter::instance())
            support->endSession();
        if (window_)
            window_->close();
    });

    host_.engine->rootContext()->setContextProperty(QStringLiteral("startup"), startup_.get());
    host_.engine->rootContext()->setContextProperty(QStringLiteral("application"), this);
    QQmlComponent component(host_.engine, QUrl(QStringLiteral("qrc:/qt/qml/LaSorel/views/shell/MainWindow.qml")));
    QObject* root = component.create();
    window_ = qobject_cast<QQuickWindow*>(root);
    if (!window_) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete root;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window_, QQmlEngine::CppOwnership);
    startup_->retry();
    return window_;
}

void MainApplication::reveal()
{
    if (!window_ || revealed_)
        return;
    revealMainWindow(window_, bounds_.get(), [this] {
        revealed_ = true;
        Q_EMIT revealedChanged();
    });
    qInfo("Démarrage terminé : %d étapes", startup_->progress()->done());
}

void MainApplication::flushPending()
{
    if (bounds_)
        bounds_->flushPending();
    FileWriteChain::waitForAll();
    AppLog::instance().flush();
}

} // namespace sorel::app
