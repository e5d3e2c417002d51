#include "app/app/main_application.h"

#include "app/controllers/sync/desktop_sync_extension.h"
#include "app/services/library/speaker_portraits.h"
#include "app/services/rendering/resource_pictures.h"
#include "app/services/ndi/ndi_receive_texture.h"
#include "app/services/templates/font_row_images.h"

#include "app/app/la_sorel_app.h"
#include "app/app/legacy_data.h"
#include "app/services/media/mpv_audio_engine.h"
#include "app/services/media/mpv_frame_grabber.h"
#include "app/services/media/mpv_audio_decoder.h"
#include "app/services/media/mpv_library_player.h"
#include "app/services/window_manager.h"
#include "app/app/window_reveal.h"
#include "app/services/projection/output_windows_binding.h"
#include "app/services/web/web_engine_module.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/app/open_file_queue.h"
#include "core/io/atomic_file.h"
#include "core/services/database/sqlite_connection.h"
#include "core/session/profile_host.h"
#include "core/session/profile_session.h"
#include "core/services/support/journal.h"
#include "core/services/support/app_updater.h"
#include "core/services/support/support_center.h"
#include "core/services/window/window_bounds.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>

#include <cstdio>

#include <malloc.h>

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
    releaseAtRest_.setSingleShot(true);
    releaseAtRest_.setInterval(releaseAtRestMs);
    connect(&releaseAtRest_, &QTimer::timeout, this, [this] {
        host_.engine->collectGarbage();
        host_.engine->trimComponentCache();
        malloc_trim(0);
    });
    // Every profile's media library makes its video thumbnails with the media engine.
    installMpvFrameGrabbers();
    // The message player of every profile plays through the media engine.
    installMpvAudioEngines();
    // Its audio and video players play the media library's files.
    installMpvLibraryPlayers();
    installAudioDecoders([] { return std::make_shared<MpvAudioDecoder>(); });
    // Every profile's cloud sync carries the desktop's configuration sections.
    installDesktopSyncExtension();
}

MainApplication::~MainApplication()
{
    shell_.reset();
    // The profile's controllers queue what they still hold when their scope goes; the flush then awaits it all.
    profileHost_.reset();
    flushPending();
    // The window may outlive this application (a test's, or the runner's until it ends): its watcher must not
    // report to the bounds that go with us.
    delete boundsWatcher_.data();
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
    jobs.documents = now([this] { documentsFolder_ = userDocumentsFolder(); });
    // A retry opens the session again: the first of its steps builds a new one.
    const QStringList labels{startup_labels::settings, startup_labels::projection, startup_labels::agendas,
                             startup_labels::screens,  startup_labels::scores,     startup_labels::lastSession};
    for (int index = 0; index < labels.size(); ++index)
        jobs.session.append({labels[index], [this, index] { return sessionStep(index); }});
    return jobs;
}

QCoro::Task<void> MainApplication::openDataFolder()
{
    dataFolder_ = resolveDataFolder(qEnvironmentVariable("LASOREL_DATA"), locateDataFolder());
    if (!QDir().mkpath(dataFolder_))
        throw SorelError(QStringLiteral("Le dossier des données « %1 » ne peut pas être créé.")
                             .arg(boundedText(QDir::toNativeSeparators(dataFolder_))));
    // Settings, window bounds and the journal would otherwise be lost without a word.
    if (!canCreateFilesIn(dataFolder_))
        throw SorelError(QStringLiteral("Le dossier des données « %1 » n'est pas accessible en écriture : les "
                                        "réglages, la position de la fenêtre et le journal ne pourraient pas être "
                                        "enregistrés. Rendez ce dossier modifiable, puis réessayez.")
                             .arg(boundedText(QDir::toNativeSeparators(dataFolder_))));
    SupportCenter::start(dataFolder_);
    if (const std::optional<QString> id = installId())
        qInfo("Copie installée (installation %s)", qPrintable(*id));
    // The browser keeps its cookies, cache and history beside the data, so two data folders never share them.
    // The engine's library is loaded when the browser first needs it.
    setWebEngine(std::make_shared<DeferredWebEngine>(QDir(dataFolder_).filePath(QStringLiteral("navigateur"))));
    // "Mettre à jour" ends the run through the application's own quit sequence, as the window's close does.
    AppUpdater::start(dataFolder_, installId().has_value()).setQuit([]() -> QCoro::Task<void> {
        if (const QuitRoutine& quit = quitHook()) {
            QuitRoutine routine = quit;
            QCoro::Task<void> quitting = routine();
            co_await std::move(quitting);
        } else {
            QCoreApplication::exit(0);
        }
    });
    bounds_ = std::make_unique<WindowBounds>();
    bounds_->load(dataFolder_);
    co_return;
}

QCoro::Task<void> MainApplication::openProfiles()
{
    registry_ = ProfileRegistry::loadOrCreate(dataFolder_);
    co_return;
}

QCoro::Task<void> MainApplication::openDatabases()
{
    const QString content = QDir(dataFolder_).filePath(QStringLiteral("data"));
    try {
        databases_ = co_await AppDatabases::open(content, registry_->paths(registry_->active()).data());
    } catch (const DatabaseOpenError& error) {
        // The splash names the file as the user finds it in the data folder: "data/user.db".
        throw error.namedAs(QDir(dataFolder_).relativeFilePath(error.path()));
    }
}

QCoro::Task<void> MainApplication::sessionStep(int index)
{
    if (index == 0) {
        session_ = std::make_unique<ProfileSession>(*registry_, registry_->active(), *databases_, documentsFolder_,
                                                    installId().value_or(QString()));
        sessionSteps_.clear();
        for (ProfileSession::Step& step : session_->loadSteps())
            sessionSteps_.push_back(std::move(step.job));
    }
    co_await sessionSteps_.at(index)();
}

void MainApplication::enterSession()
{
    profileHost_ = std::make_unique<ProfileHost>(*registry_, documentsFolder_, std::move(session_), queue_,
                                                 installId().value_or(QString()));
    QQmlEngine::setObjectOwnership(profileHost_.get(), QQmlEngine::CppOwnership);
    qInfo("Profil ouvert à %s", qPrintable(profileHost_->session()->initialLocation()));
    connect(profileHost_.get(), &ProfileHost::scopeChanged, this, &MainApplication::mountShell);
    mountShell();
}

void MainApplication::unmountShell()
{
    if (!shell_)
        return;
    // The views go first: until they are deleted their bindings read the root.
    const std::unique_ptr<LaSorelApp> going = std::move(shell_);
    Q_EMIT shellChanged();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MainApplication::mountShell()
{
    // The root of the previous profile goes first: a switch builds a new one in the new scope. An error
    // dismissed or shown keeps the scope, and its root.
    ProviderScope* scope = profileHost_ ? profileHost_->scope() : nullptr;
    if (shell_ && scope && shell_->property("scopeKey").toString() == profileHost_->scopeKey())
        return;
    unmountShell();
    if (!scope)
        return;
    shell_ = std::make_unique<LaSorelApp>(scope, profileHost_->session()->initialLocation(), window_,
                                          windowManager_.get());
    // Marks which scope the root belongs to; the root is owned here, not by the scope.
    shell_->setProperty("scopeKey", profileHost_->scopeKey());
    QQmlEngine::setObjectOwnership(shell_.get(), QQmlEngine::CppOwnership);
    connect(shell_.get(), &LaSorelApp::ready, startup_.get(), &StartupHost::ready);
    connect(shell_->router(), &Router::changed, &releaseAtRest_, qOverload<>(&QTimer::start));
    Q_EMIT shellChanged();
}

QQuickWindow* MainApplication::start()
{
    installOutputWindows(host_.engine);
    // The run ends first (closing line, marker removed); then output windows are hidden before the process
    // ends, a hanging one holding the shutdown 800 ms at most.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (SupportCenter* support = SupportCenter::instance())
            support->endSession();
        if (profileHost_)
            hideOutputWindows(profileHost_->scope(), std::chrono::milliseconds(800));
    });
    startup_ = StartupHost::onRealTime(startupStages(jobs()), this);
    connect(startup_.get(), &StartupHost::loaded, this, [this] {
        enterSession();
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

    // The shared controls (the theme, icons) are a module of the application's resources, with its fonts.
    ui::registerThemeFonts();
    host_.engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (host_.ndiReceiveChannel)
        NdiReceiveTexture::install(host_.engine, host_.ndiReceiveChannel);
    // The library's speaker badges read their portraits from the content database's bytes.
    host_.engine->addImageProvider(QStringLiteral("portraits"), new SpeakerPortraitProvider);
    // The splash's backdrop, read without loading every image plugin.
    host_.engine->addImageProvider(QStringLiteral("resources"), new ResourcePictureProvider);
    // The font picker's rows, each written in its own family.
    auto* fontRows = new FontRowImages;
    host_.engine->addImageProvider(QStringLiteral("fontrows"), fontRows);
    host_.engine->rootContext()->setContextProperty(QStringLiteral("startup"), startup_.get());
    host_.engine->rootContext()->setContextProperty(QStringLiteral("application"), this);
    QQmlComponent component(host_.engine, QUrl(QStringLiteral("qrc:/qt/qml/LaSorel/views/shell/MainWindow.qml")));
    QObject* root = component.create();
    // The window's context, made when it is first shown, shares the web engine's.
    waitForSharedOpenGlContext();
    window_ = qobject_cast<QQuickWindow*>(root);
    if (!window_) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        delete root;
        return nullptr;
    }
    fontRows->keepClearOf(window_);
    QQmlEngine::setObjectOwnership(window_, QQmlEngine::CppOwnership);
    windowManager_ = std::make_unique<WindowManager>(window_);
    showSplash();
    return window_;
}

void MainApplication::showSplash()
{
    // The steps keep this thread busy, and a window whose first frame waits for it stands as an empty box: they
    // begin once the splash has been drawn. A window that cannot draw holds them back no longer than a moment.
    auto firstFrame = std::make_shared<QMetaObject::Connection>();
    // On the render thread: the splash appeared at this swap, and its minimum time counts from it, not from the
    // moment this thread next turns round.
    *firstFrame = connect(window_, &QQuickWindow::frameSwapped, startup_.get(), [startup = startup_.get(), firstFrame] {
        QObject::disconnect(*firstFrame);
        const qint64 shownAtMs = startup->elapsedMs();
        QMetaObject::invokeMethod(startup, [startup, shownAtMs] {
            startup->splashShownAt(shownAtMs);
        }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
    QTimer::singleShot(splashFrameTimeoutMs, startup_.get(), &StartupHost::splashShown);
    // Shown once the runner has placed it, from the event loop.
    QTimer::singleShot(0, window_, [window = window_] {
        if (window) {
            window->show();
            window->requestActivate();
        }
    });
}

void MainApplication::reveal()
{
    if (!window_ || revealed_)
        return;
    boundsWatcher_ = revealMainWindow(window_, bounds_.get(), [this] {
        revealed_ = true;
        Q_EMIT revealedChanged();
    });
    qInfo("Démarrage terminé : %d étapes", startup_->progress()->done());
}

QVariant MainApplication::appSizeValue() const
{
    const std::optional<QSizeF> size = appSize(bounds_.get());
    return size ? QVariant(*size) : QVariant();
}

QObject* MainApplication::shellObject() const
{
    return shell_.get();
}

QObject* MainApplication::profileHostObject() const
{
    return profileHost_.get();
}

void MainApplication::flushPending()
{
    if (bounds_)
        bounds_->flushPending();
    FileWriteChain::waitForAll();
    AppLog::instance().flush();
}

} // namespace sorel::app

#include "moc_main_application.cpp"
