#include "app/controllers/audio/player_bar_model.h"
#include "app/app/la_sorel_app.h"
#include "app/app/projection_arrow_keys.h"
#include "app/app/quit_sequence.h"

#include "app/controllers/sync/cloud_sync_model.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/session/sync_providers.h"

#include "app/controllers/scores/score_dialogs.h"
#include "app/controllers/backup/backup_settings_page_model.h"
#include "core/controllers/backup/backup_controller.h"
#include "app/controllers/library/library_audio_model.h"
#include "app/controllers/library/library_video_model.h"
#include "app/controllers/media/media_page_model.h"
#include "app/controllers/catalogue/catalogue_model.h"
#include "app/controllers/remote/network_settings_model.h"
#include "app/controllers/web/browser_panel_model.h"
#include "app/controllers/projection/return_preview_model.h"
#include "app/controllers/ai/ai_design_dialog_model.h"
#include "core/app/signal_wait.h"
#include "app/app/read_optional.h"
#include "app/controllers/settings/settings_view_model.h"
#include "app/controllers/songbooks/songbook_pages.h"
#include "app/app/tour_request.h"
#include "app/services/keep_awake.h"
#include "app/services/support/file_opener.h"
#include "app/services/projection/projector_windows.h"
#include "app/controllers/support/support_dialogs.h"
#include "app/services/window_manager.h"
#include "core/app/app_menu.h"
#include "core/app/key_map.h"
#include "core/app/open_file_queue.h"
#include "core/app/shell_navigation.h"
#include "core/app/toolkit_locale.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/account/account_controller.h"
#include "core/controllers/web/web_browser_controller.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/account/account_window_title.h"
#include "core/controllers/library/library_audio_controller.h"
#include "core/controllers/library/library_video_controller.h"
#include "core/controllers/remote/remote_controller.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/controllers/screens/screens_controller.h"
#include "core/controllers/ai/ai_settings_controller.h"
#include "core/controllers/templates/template_editor.h"
#include "core/error.h"
#include "core/io/atomic_file.h"
#include "core/models/reader/projection_stepper.h"
#include "core/services/interface_state/interface_state.h"
#include "core/services/interface_state/state_store.h"
#include "app/services/system_fonts.h"
#include "core/controllers/library/category_controller.h"
#include "core/session/bible_providers.h"
#include "core/services/rendering/frame_clock.h"
#include "core/session/profile_session.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/support/app_updater.h"
#include "core/services/support/support_center.h"
#include "ui/instant_press.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QDebug>
#include <QtConcurrent/QtConcurrentRun>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace sorel::app {

namespace {

const LaSorelApp* hookOwner = nullptr;

// Kept for the whole run: the outputs are prepared once, and an unchanged location is not written again.
bool outputsPrepared = false;
std::optional<QString> rememberedLocation;

QVariantMap mapOf(const RailButton& button)
{
    return {{QStringLiteral("label"), button.label},       {QStringLiteral("icon"), button.icon},
            {QStringLiteral("selectedIcon"), button.selectedIcon}, {QStringLiteral("glyph"), button.glyph},
            {QStringLiteral("location"), button.location}, {QStringLiteral("tourKey"), button.tourKey},
            {QStringLiteral("selected"), button.selected}, {QStringLiteral("badge"), button.badge}};
}

} // namespace

QuitRoutine& quitHook()
{
    static QuitRoutine hook;
    return hook;
}

LaSorelApp::LaSorelApp(ProviderScope* scope, const QString& initialLocation, QQuickWindow* window,
                       WindowManager* manager, QuitLimits limits, QObject* parent)
    : QObject(parent)
    , scope_(scope)
    , window_(window)
    , manager_(manager)
    , limits_(limits)
    , router_(initialLocation, false)
    , settings_(readOptional(scope, settingsControllerProvider()))
    , projectionMode_(readOptional(scope, projectionModeProvider()))
    , content_(readOptional(scope, contentControllerProvider()))
    , readingState_(readOptional(scope, readingStateStoreProvider()))
    , importFolders_(readingState_.get())
    , openFiles_(readOptional(scope, openFileQueueProvider()))
    , tourRequest_(readOptional(scope, tourRequestProvider()))
    , account_(readOptional(scope, accountControllerProvider()))
    , actions_({scope, &router_, window, manager, [this] { requestClose(); },
                [this] { return categories_ ? &*categories_ : nullptr; }})
{
    if (manager_) {
        manager_->setPreventClose(true);
        connect(manager_, &WindowManager::closeRequested, this, &LaSorelApp::onWindowClose);
    }
    if (window_)
        connect(window_, &QWindow::windowStateChanged, this, &LaSorelApp::maximizedChanged);
    QPointer<QQuickWindow> steppedWindow = window_;
    arrowKeys_ = std::make_unique<ProjectionArrowKeys>(
        window_, [this] { return projection_ && projection_->state().live; },
        [steppedWindow](int delta) { stepReadingToolbar(steppedWindow, delta); });
    QPointer<LaSorelApp> self(this);
    quitHook() = [self]() -> QCoro::Task<void> {
        if (self)
            co_await self->quit();
    };
    hookOwner = this;
    backup_ = readOptional(scope, backupControllerProvider());
    // Cloud sync runs for as long as the profile is open (its timers and the runs after a sign-in).
    cloudSync_ = readOptional(scope, cloudSyncControllerProvider());
    videoPlaying_ = readOptional(scope, libraryVideoPlayingProvider());
    if (videoPlaying_)
        connect(videoPlaying_.get(), &StateNotifierBase::stateChanged, this, [this] {
            // The bar holds the video player while a name is published; without one it lets it go.
            if (videoPlaying_->state() && !videoBar_) {
                videoBar_ = std::make_unique<LibraryVideoModel>(scope_.data());
                QQmlEngine::setObjectOwnership(videoBar_.get(), QQmlEngine::CppOwnership);
            } else if (!videoPlaying_->state() && videoBar_) {
                videoBar_.release()->deleteLater();
            }
            emit libraryVideoBarChanged();
        });
    if (settings_)
        connect(settings_.get(), &SettingsController::changed, this, &LaSorelApp::settingsMoved);
    if (tourRequest_)
        connect(tourRequest_.get(), &StateNotifierBase::stateChanged, this, &LaSorelApp::tourRequestChanged);
    if (projectionMode_)
        connect(projectionMode_.get(), &StateNotifierBase::stateChanged, this, &LaSorelApp::modeMoved);
    if (content_)
        connect(content_.get(), &ContentController::stateChanged, this, &LaSorelApp::contentMoved);
    if (auto texts = readOptional(scope, interfaceTranslationsProvider()))
        connect(texts.get(), &InterfaceTranslationsController::generationChanged, this, [this] {
            ++textRevision_;
            Q_EMIT textsChanged();
            rebuildMenus();
        });
    setInterfaceLanguage(language());
    applyToolkitLocale(language());
    KeepAwake::instance().apply(settings_ && settings_->state().keepAwake);
    if (openFiles_)
        connect(openFiles_.get(), &OpenFileQueue::queued, this, &LaSorelApp::importOpenedFiles);
    connect(&router_, &Router::navigated, this, &LaSorelApp::importOpenedFiles);
    connect(&router_, &Router::changed, this, &LaSorelApp::locationMoved);
    connect(&actions_, &AppActions::snack, this, &LaSorelApp::snack);
    connect(&actions_, &AppActions::fileSaved, this, &LaSorelApp::showSavedFile);
    support_ = std::make_unique<SupportDialogs>(SupportDialogs::Context{
        scope, initialLocation == u"/bienvenue", [this] { return window_ && !quitting_; }, std::nullopt});
    if (AppUpdater* updater = AppUpdater::instance()) {
        // Releases are asked of the profile's server, as everything else.
        if (const std::shared_ptr<ApiClient> api = readOptional(scope, apiClientProvider()))
            updater->setServerAddress(api->baseUrl());
    }
    appUpdate_ = std::make_unique<AppUpdateModel>(AppUpdater::instance(),
                                                  [this] { router_.go(Routes::settingsPage(QStringLiteral("apropos"))); });
    QQmlEngine::setObjectOwnership(appUpdate_.get(), QQmlEngine::CppOwnership);
    // Built with the frame, so the automatic checks run from its first build.
    contentUpdates_ = std::make_unique<ContentUpdatesModel>(scope);
    QQmlEngine::setObjectOwnership(contentUpdates_.get(), QQmlEngine::CppOwnership);
    connect(contentUpdates_.get(), &ContentUpdatesModel::snack, this, &LaSorelApp::snack);
    connect(&actions_, &AppActions::supportRequested, this, [this](const QString& command) {
        if (command == u"whatsNew")
            runDetached(support_->whatsNewFromMenu());
        else
            support_->requestFeedback(command == u"reportProblem"
                                          ? std::optional(FeedbackRequestType::technicalIssue)
                                          : std::nullopt);
    });
    if (account_) {
        const auto gate = [this] { router_.setAccountGate(isAccountGateUp(account_->state())); };
        connect(account_.get(), &StateNotifierBase::stateChanged, this, gate);
        connect(account_.get(), &StateNotifierBase::stateChanged, this, &LaSorelApp::accountTitleChanged);
        gate();
    }
    addPages();
    keepRemoteControl();
    rebuildRail();
    locationMoved();
    watchCategories();
    // A new category controller (new databases, a new profile scope) is followed in place of the old one.
    if (scope_)
        connect(scope_.data(), &ProviderScope::invalidated, this, [this](const QString& name) {
            if (name == categoriesProvider().name())
                watchCategories();
            // A remote control switched on follows the usage mode: the provider built it anew.
            if (name == remoteControllerProvider().name() && remote_) {
                remote_.reset();
                QMetaObject::invokeMethod(this, &LaSorelApp::keepRemoteControl, Qt::QueuedConnection);
            }
        });
    afterNextFrame([this] {
        contentMoved();
        importOpenedFiles();
    });
}

QObject* LaSorelApp::supportObject()
{
    return support_.get();
}

void LaSorelApp::showSavedFile(const QString& text, const QString& path)
{
    if (!fileOpener_)
        fileOpener_ = makeDesktopFileOpener();
    FileOpener* opener = fileOpener_.get();
    QPointer<LaSorelApp> self = this;
    support_->snacks().show(
        text, sorel::tr(QStringLiteral("Ouvrir")), [self, opener, path] { if (self) opener->open(path); },
        sorel::tr(QStringLiteral("Afficher dans le dossier")), [self, opener, path] { if (self) opener->showInFolder(path); });
}

void LaSorelApp::setFileOpener(std::unique_ptr<FileOpener> opener)
{
    fileOpener_ = std::move(opener);
}

QObject* LaSorelApp::myLanguagesObject()
{
    if (!myLanguages_) {
        myLanguages_ = std::make_unique<MyLanguagesModel>(scope_.data());
        QQmlEngine::setObjectOwnership(myLanguages_.get(), QQmlEngine::CppOwnership);
        connect(myLanguages_.get(), &MyLanguagesModel::snack, this, &LaSorelApp::snack);
    }
    return myLanguages_.get();
}

QObject* LaSorelApp::playerObject()
{
    if (!player_) {
        player_ = std::make_unique<PlayerBarModel>(scope_.data());
        QQmlEngine::setObjectOwnership(player_.get(), QQmlEngine::CppOwnership);
    }
    return player_.get();
}

QObject* LaSorelApp::songbooksObject()
{
    if (!songbooks_) {
        songbooks_ = std::make_unique<SongbookPages>(scope_.data());
        QQmlEngine::setObjectOwnership(songbooks_.get(), QQmlEngine::CppOwnership);
    }
    return songbooks_.get();
}

LaSorelApp::~LaSorelApp()
{
    if (hookOwner == this) {
        quitHook() = {};
        hookOwner = nullptr;
    }
    if (manager_)
        disconnect(manager_, nullptr, this, nullptr);
    setPageFps(std::nullopt);
}

QString LaSorelApp::contentStatus() const
{
    if (!content_)
        return QStringLiteral("loaded");
    switch (content_->state().status) {
    case ContentState::Status::loading:
        return QStringLiteral("loading");
    case ContentState::Status::loaded:
        return QStringLiteral("loaded");
    case ContentState::Status::failed:
        break;
    }
    return QStringLiteral("failed");
}

QString LaSorelApp::contentError() const
{
    return content_ ? content_->state().error : QString();
}

bool LaSorelApp::dark() const
{
    return !settings_ || settings_->state().themeMode != ThemeMode::light;
}

bool LaSorelApp::projectionMode() const
{
    return !projectionMode_ || projectionMode_->state();
}

bool LaSorelApp::maximized() const
{
    return window_ && (window_->windowStates() & Qt::WindowMaximized);
}

QString LaSorelApp::language() const
{
    return AppLanguages::interfaceOf(settings_ ? settings_->state().language : QStringLiteral("fr"));
}

QString LaSorelApp::tr(const QString& french, int, const QVariantMap& values) const
{
    TrArgs args;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        args.append({it.key(), it.value()});
    return translate(french, language(), args);
}

void LaSorelApp::watchCategories()
{
    std::shared_ptr<CategoryController> library = readOptional(scope_.data(), categoriesProvider());
    if (library == categoryController_)
        return;
    QObject::disconnect(categoryWatch_);
    categoryController_ = std::move(library);
    if (!categoryController_)
        return;
    // The stored tree first, then the server's when it differs.
    categoryWatch_ = connect(categoryController_.get(), &CategoryController::stateChanged, this, &LaSorelApp::takeCategories);
    takeCategories();
}

void LaSorelApp::takeCategories()
{
    const CategoriesState& state = categoryController_->state();
    if (state.status == CategoriesState::Status::failed)
        qWarning("categories : %s", qPrintable(state.error));
    if (!state.tree)
        return;
    categories_ = *state.tree;
    Q_EMIT categoriesChanged();
    // The rail, the menus and the hidden-module redirect all depend on the tree.
    locationMoved();
}

QString LaSorelApp::categoryKind(const QString& code) const
{
    const ContentCategory* category = categories_ ? categories_->find(code) : nullptr;
    if (!category)
        return {};
    return categoryKindName(category->kind);
}

QStringList LaSorelApp::fontFamilies() const { return SystemFonts::instance().families(); }

QObject* LaSorelApp::openPage(const QString& name, const QVariantList& arguments)
{
    return pages_.open(name, arguments);
}

void LaSorelApp::closePage(QObject* page) { pages_.close(page); }

QObject* LaSorelApp::scoreDialogs()
{
    if (!scoreDialogs_) {
        scoreDialogs_ = std::make_unique<ScoreDialogs>(scope_.data(), &router_, [this] { return language(); });
        QQmlEngine::setObjectOwnership(scoreDialogs_.get(), QQmlEngine::CppOwnership);
        connect(scoreDialogs_.get(), &ScoreDialogs::snack, this, &LaSorelApp::snack);
    }
    return scoreDialogs_.get();
}

bool LaSorelApp::tourRequested() const { return tourRequest_ && tourRequest_->state(); }

void LaSorelApp::tourStarted()
{
    if (tourRequest_)
        tourRequest_->setState(false);
}

QObject* LaSorelApp::settingsView()
{
    if (!settingsView_) {
        settingsView_ = std::make_unique<SettingsViewModel>(scope_.data());
        QQmlEngine::setObjectOwnership(settingsView_.get(), QQmlEngine::CppOwnership);
        connect(settingsView_.get(), &SettingsViewModel::snack, this, &LaSorelApp::snack);
    }
    return settingsView_.get();
}

QObject* LaSorelApp::returnPreview()
{
    if (!returnPreview_ && projectionMode()) {
        if (!projection_)
            rebuildMenus();
        returnWindow_ = readOptional(scope_.data(), returnWindowProvider());
        returnPreview_ = std::make_unique<ReturnPreviewModel>(projection_.get(), screens_.get(), returnWindow_.get());
        QQmlEngine::setObjectOwnership(returnPreview_.get(), QQmlEngine::CppOwnership);
        const std::weak_ptr<LibraryAudioController> audio = readOptional(scope_.data(), libraryAudioProvider());
        returnPreview_->setAudioStop([audio] {
            if (const std::shared_ptr<LibraryAudioController> player = audio.lock())
                player->stop();
        });
        connect(this, &LaSorelApp::textsChanged, returnPreview_.get(), &ReturnPreviewModel::retranslate);
        returnPreview_->setReception(readOptional(scope_.data(), ndiReceiveProvider()));
        returnPreview_->setBrowser(readOptional(scope_.data(), webBrowserProvider()));
        connect(this, &LaSorelApp::textsChanged, returnPreview_.get(), &ReturnPreviewModel::remoteChanged);
    }
    return returnPreview_.get();
}

QObject* LaSorelApp::networkSettings()
{
    if (!networkSettings_) {
        networkSettings_ = std::make_unique<NetworkSettingsModel>(remote_.get());
        QQmlEngine::setObjectOwnership(networkSettings_.get(), QQmlEngine::CppOwnership);
        connect(networkSettings_.get(), &NetworkSettingsModel::snack, this, &LaSorelApp::snack);
    }
    return networkSettings_.get();
}

void LaSorelApp::keepRemoteControl()
{
    // Like the projection objects, the remote control is kept in projection mode only.
    if (remote_ || !projectionMode())
        return;
    remote_ = readOptional(scope_.data(), remoteControllerProvider());
    if (networkSettings_)
        networkSettings_->setRemote(remote_.get());
    if (!remote_)
        return;
    // Clearing the audio layer from the phone stops the library's audio player, whose clock the layer shows.
    const std::weak_ptr<LibraryAudioController> audio = readOptional(scope_.data(), libraryAudioProvider());
    remote_->setLibraryAudioStop([audio] {
        if (const std::shared_ptr<LibraryAudioController> player = audio.lock())
            player->stop();
    });
    // The remote's steps go through this window's reading toolbars, as the arrow keys do.
    QPointer<QQuickWindow> window = window_;
    remote_->setStepper([window](int delta) { return stepReadingToolbar(window, delta); });
}

QObject* LaSorelApp::cloudSyncModel()
{
    if (!cloudSyncModel_) {
        cloudSyncModel_ = std::make_unique<CloudSyncModel>(cloudSync_);
        QQmlEngine::setObjectOwnership(cloudSyncModel_.get(), QQmlEngine::CppOwnership);
    }
    return cloudSyncModel_.get();
}

QObject* LaSorelApp::libraryAudio()
{
    if (!libraryAudio_) {
        libraryAudio_ = std::make_unique<LibraryAudioModel>(scope_.data());
        QQmlEngine::setObjectOwnership(libraryAudio_.get(), QQmlEngine::CppOwnership);
    }
    return libraryAudio_.get();
}

QString LaSorelApp::accountTitle() const
{
    return account_ ? accountWindowTitle(account_->state()).name : QString();
}

bool LaSorelApp::accountTitleChurch() const
{
    return account_ && accountWindowTitle(account_->state()).church;
}

QObject* LaSorelApp::libraryVideoBar() const { return videoBar_.get(); }

QString LaSorelApp::libraryVideoName() const
{
    return videoPlaying_ && videoPlaying_->state() ? *videoPlaying_->state() : QString();
}

QObject* LaSorelApp::newCatalogue(const QString& kind, QObject* owner)
{
    auto* catalogue = new CatalogueModel(scope_.data(), kind, owner);
    QQmlEngine::setObjectOwnership(catalogue, QQmlEngine::CppOwnership);
    connect(catalogue, &CatalogueModel::snack, this, &LaSorelApp::snack);
    return catalogue;
}

void LaSorelApp::openBackgrounds() { openMediaPage(mediaChoice_, router_, std::nullopt); }
void LaSorelApp::openLibraryVideos() { openMediaPage(mediaChoice_, router_, MediaKind::video); }
void LaSorelApp::openLibraryAudios() { openMediaPage(mediaChoice_, router_, MediaKind::audio); }

QCoro::Task<std::optional<SlideTemplate>> LaSorelApp::showAiDesignDialog(bool announcement,
                                                                          std::optional<SlideTemplate> base,
                                                                          std::optional<ProjectionLayer> category)
{
    const std::shared_ptr<AiSettingsController> settings = readOptional(scope_.data(), aiSettingsProvider());
    auto model = std::make_unique<AiDesignDialogModel>(settings, announcement, std::move(base), category,
                                                       AiEndpoints::read(AiEndpoints::defaultFile()));
    QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
    connect(this, &LaSorelApp::textsChanged, model.get(), &AiDesignDialogModel::changed);
    connect(model.get(), &AiDesignDialogModel::settingsRequested, this, [this](const QString& location) {
        router_.go(location);
    });
    const QPointer<AiDesignDialogModel> watched(model.get());
    Q_EMIT aiDesignDialogRequested(model.get());
    co_await nextEmission(watched.data(), &AiDesignDialogModel::done);
    std::optional<SlideTemplate> result = model->result();
    model.release()->deleteLater(); // the view may still read it while the dialog closes
    co_return result;
}

QObject* LaSorelApp::newBrowserPanel(QObject* owner)
{
    const std::shared_ptr<WebBrowserController> browser = readOptional(scope_.data(), webBrowserProvider());
    if (!browser)
        return nullptr;
    auto* panel = new BrowserPanelModel(browser, owner);
    QQmlEngine::setObjectOwnership(panel, QQmlEngine::CppOwnership);
    connect(this, &LaSorelApp::textsChanged, panel, &BrowserPanelModel::changed);
    return panel;
}

QObject* LaSorelApp::importConfirmationObject()
{
    if (!importConfirmation_) {
        importConfirmation_ = std::make_unique<ImportAllConfirmation>();
        QQmlEngine::setObjectOwnership(importConfirmation_.get(), QQmlEngine::CppOwnership);
    }
    return importConfirmation_.get();
}

bool LaSorelApp::handleKey(int key, int modifiers)
{
    const AppSettings settings = settings_ ? settings_->state() : AppSettings{};
    std::vector<KeyBinding> keys = frameBindings(projectionMode(), settings.shows(AppModule::sermons));
    const std::vector<KeyBinding> commands = commandBindings(projectionMode());
    keys.insert(keys.end(), commands.begin(), commands.end());
    const std::optional<AppCommand> command
        = commandForKey(keys, key, Qt::KeyboardModifiers::fromInt(modifiers));
    if (!command)
        return false;
    actions_.run(*command);
    return true;
}

namespace {

QVariantList variantsOf(const std::vector<MenuEntry>& entries)
{
    QVariantList list;
    for (const MenuEntry& entry : entries) {
        static const char* kinds[] = {"item", "submenu", "separator"};
        QVariantMap map{{QStringLiteral("kind"), QString::fromLatin1(kinds[int(entry.kind)])},
                        {QStringLiteral("label"), entry.label},
                        {QStringLiteral("keyHint"), entry.keyHint},
                        {QStringLiteral("icon"), entry.icon},
                        {QStringLiteral("checkable"), entry.checked.has_value()},
                        {QStringLiteral("checked"), entry.checked.value_or(false)},
                        {QStringLiteral("enabled"), entry.enabled()},
                        {QStringLiteral("command"), entry.command ? entry.command->name : QString()},
                        {QStringLiteral("argument"), entry.command ? entry.command->argument : QString()},
                        {QStringLiteral("tourKey"), entry.tourKey},
                        {QStringLiteral("tooltip"), entry.tooltip}};
        if (entry.kind == MenuEntry::Kind::submenu)
            map.insert(QStringLiteral("children"), variantsOf(entry.children));
        list.append(map);
    }
    return list;
}

} // namespace

void LaSorelApp::rebuildMenus()
{
    // The projection objects are built with the menu that shows their state, in projection mode only.
    if (projectionMode() && !projection_) {
        projection_ = readOptional(scope_.data(), projectionControllerProvider());
        screens_ = readOptional(scope_.data(), screensControllerProvider());
        // A slide change leaves the menus' projection entries as they were: only a change of what they show
        // rebuilds them.
        if (projection_)
            connect(projection_.get(), &StateNotifierBase::stateChanged, this, [this] {
                if (MenuProjection::of(projection_->state()) != menuProjection_)
                    rebuildMenus();
            });
        if (screens_)
            connect(screens_.get(), &ScreensController::stateChanged, this, &LaSorelApp::rebuildMenus);
    }
    AppMenuInputs inputs;
    inputs.location = router_.location();
    inputs.settings = settings_ ? settings_->state() : AppSettings{};
    if (projection_) {
        inputs.projection = MenuProjection::of(projection_->state());
        menuProjection_ = inputs.projection;
    }
    if (screens_) {
        inputs.looks = screens_->state().setup.looks;
        inputs.activeLook = screens_->state().setup.activeLook;
    }
    inputs.dark = dark();
    inputs.categories = categories_ ? &*categories_ : nullptr;
    inputs.interfaceLanguages = AppLanguages::interfaceCodes();
    if (content_)
        for (const InstalledPackage& package : content_->state().installed)
            inputs.packageLanguages.emplace_back(package.languageCode, package.languageName);
    inputs.available = &AppActions::canRun;
    const QVariantList menus = variantsOf(buildAppMenus(inputs));
    if (menus == menus_)
        return;
    menus_ = menus;
    Q_EMIT menusChanged();
}

void LaSorelApp::afterNextFrame(std::function<void()> action)
{
    QPointer<LaSorelApp> self(this);
    if (!window_ || !window_->isExposed()) {
        QTimer::singleShot(0, this, [self, action] {
            if (self)
                action();
        });
        return;
    }
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(window_, &QQuickWindow::frameSwapped, this, [self, action, connection] {
        QObject::disconnect(*connection);
        if (self)
            action();
    }, Qt::QueuedConnection);
    window_->update();
}

void LaSorelApp::contentMoved()
{
    Q_EMIT contentChanged();
    rebuildMenus();
    if (!readyReported_ && contentStatus() != QLatin1String("loading")) {
        readyReported_ = true;
        afterNextFrame([this] { Q_EMIT ready(); });
        support_->startStartup();
    }
    importOpenedFiles();
}

void LaSorelApp::settingsMoved()
{
    Q_EMIT settingsChanged();
    if (language() != interfaceLanguage()) {
        setInterfaceLanguage(language());
        applyToolkitLocale(language());
        ++textRevision_;
        Q_EMIT textsChanged();
    }
    KeepAwake::instance().apply(settings_ && settings_->state().keepAwake);
    rebuildRail();
    locationMoved();
}

void LaSorelApp::modeMoved()
{
    // Leaving projection mode ends live projection.
    if (!projectionMode())
        if (auto controller = readOptional(scope_.data(), projectionControllerProvider()))
            controller->stop();
    keepRemoteControl();
}

void LaSorelApp::rebuildRail()
{
    const AppSettings settings = settings_ ? settings_->state() : AppSettings{};
    // Until the library's category tree is read, no root category has a button.
    const NavRail rail = navRailFor(router_.path(), settings, categories_ ? &*categories_ : nullptr, false);
    QVariantList sections;
    for (const RailButton& button : rail.sections)
        sections.append(mapOf(button));
    QVariantList menu;
    for (const RailMenuEntry& entry : rail.menu)
        menu.append(QVariantMap{{QStringLiteral("label"), entry.label},
                                {QStringLiteral("icon"), entry.icon},
                                {QStringLiteral("location"), entry.location}});
    const QVariantMap settingsButton = mapOf(rail.settings);
    if (sections == railSections_ && menu == railMenu_ && settingsButton == railSettings_)
        return;
    railSections_ = sections;
    railMenu_ = menu;
    railSettings_ = settingsButton;
    Q_EMIT railChanged();
}

void LaSorelApp::locationMoved()
{
    rebuildRail();
    rebuildMenus();
    if (!router_.framed())
        return;
    const QString path = router_.path();
    if (!outputsPrepared) {
        outputsPrepared = true;
        QPointer<ProviderScope> scope = scope_;
        QTimer::singleShot(1500, QCoreApplication::instance(), [scope] {
            if (auto controller = readOptional(scope.data(), projectionControllerProvider()))
                controller->prepare();
        });
    }
    const bool editing = path.startsWith(u"/modeles") || path.startsWith(u"/annonces")
        || path.startsWith(u"/partitions") || path.startsWith(u"/mediatheque");
    setPageFps(editing ? std::optional<int>(8) : std::nullopt);
    // A presentation is no place to come back to: the program reopens on the reader it was left for.
    if (rememberedLocation != router_.location() && !path.startsWith(u"/presentation/")) {
        rememberedLocation = router_.location();
        if (readingState_)
            readingState_->merge(kInterfaceStateKey, Json{{"location", router_.location().toStdString()}});
    }
    const AppSettings settings = settings_ ? settings_->state() : AppSettings{};
    if (const std::optional<QString> target = hiddenLocationRedirect(path, settings, categories_ ? &*categories_ : nullptr)) {
        QPointer<LaSorelApp> self(this);
        afterNextFrame([self, target] {
            if (self)
                self->router_.go(*target);
        });
    }
}

// --- Closing -----------------------------------------------------------------------------------------------

void LaSorelApp::onWindowClose()
{
    if (confirmingClose_ || quitting_)
        return;
    // Before any page is there nothing can ask: quit at once.
    if (contentStatus() == QLatin1String("loading")) {
        runDetached(quit());
        return;
    }
    confirmingClose_ = true;
    Q_EMIT closingChanged();
}

void LaSorelApp::answerClose(bool quitNow)
{
    if (!confirmingClose_)
        return;
    confirmingClose_ = false;
    Q_EMIT closingChanged();
    if (quitNow)
        runDetached(quit());
}

namespace {

// Free coroutines, not capturing lambdas: a wait that runs out leaves them running after the sequence is gone.
QCoro::Task<void> awaited(QFuture<void> future)
{
    co_await future;
}

QCoro::Task<void> flushStores(std::shared_ptr<StateStore> store)
{
    if (store) {
        QFuture<void> written = store->flush();
        co_await written;
    }
    // The files' writer thread takes what the stores queued; waiting for it off this thread.
    QFuture<void> files = QtConcurrent::run([] { FileWriteChain::waitForAll(); });
    co_await files;
}

} // namespace

QCoro::Task<void> LaSorelApp::quit()
{
    if (quitting_)
        co_return;
    quitting_ = true;
    Q_EMIT closingChanged();
    QPointer<LaSorelApp> self(this);
    QuitSteps steps;
    steps.alive = [self] { return !self.isNull(); };
    steps.endSupport = [] {
        if (SupportCenter* support = SupportCenter::instance())
            support->endSession();
    };
    // The button that confirmed acted on its press and may still be down: the window goes once it is released.
    steps.pointerReleased = [] { return awaited(ui::InstantPress::instance().whenReleased()); };
    if (scope_ && scope_->liveProviders().contains(projectorWindowsProvider().name()))
        if (std::shared_ptr<OutputWindows> windows = readOptional(scope_.data(), projectorWindowsProvider()))
            steps.outputsHidden = [windows] { return windows->hideAll(); };
    // An open template editor ends its gesture or its typing and hands its edits to the stores the flush writes.
    steps.settleEditors = [] { TemplateEditor::settleAll(); };
    steps.storesFlushed = [store = readingState_] { return flushStores(store); };
    steps.closeWindow = [self] {
        if (self->manager_)
            self->manager_->setPreventClose(false);
        if (self->window_)
            QMetaObject::invokeMethod(self->window_, &QWindow::close, Qt::QueuedConnection);
        // Hidden output windows, or one the window manager still shows, must not keep the event loop running.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    QCoro::Task<void> sequence = runQuitSequence(std::move(steps), limits_);
    co_await std::move(sequence);
}

void LaSorelApp::toggleTheme()
{
    if (settings_)
        settings_->setThemeMode(dark() ? ThemeMode::light : ThemeMode::dark);
}

void LaSorelApp::minimize()
{
    if (window_)
        window_->showMinimized();
}

void LaSorelApp::setFullScreen(bool fullScreen)
{
    if (manager_)
        manager_->setFullScreen(fullScreen);
}

void LaSorelApp::toggleMaximized()
{
    if (!manager_)
        return;
    if (manager_->isMaximized())
        manager_->unmaximize();
    else
        manager_->maximize();
}

void LaSorelApp::startMove()
{
    if (manager_)
        manager_->startDrag();
}

void LaSorelApp::requestClose()
{
    if (window_)
        QMetaObject::invokeMethod(window_, &QWindow::close, Qt::QueuedConnection);
}

// --- Opened documents ----------------------------------------------------------------------------------------

bool LaSorelApp::readyForImport() const
{
    const QString path = router_.path();
    return contentStatus() != QLatin1String("loading") && !quitting_ && path != u"/bienvenue" && path != u"/compte";
}

void LaSorelApp::importOpenedFiles()
{
    if (!openFiles_ || openFiles_->isEmpty() || openFiles_->isDraining() || !readyForImport())
        return;
    QPointer<LaSorelApp> self(this);
    afterNextFrame([self] {
        if (self)
            runDetached(self->drainOpenedFiles());
    });
}

QCoro::Task<void> LaSorelApp::drainOpenedFiles()
{
    QPointer<LaSorelApp> self(this);
    std::shared_ptr<OpenFileQueue> queue = openFiles_;
    // Named before the await: GCC 12 destroys temporaries of an awaited call twice.
    OpenFileQueue::ImportOne report = [self](QString path) -> QCoro::Task<> {
            if (!self)
                co_return;
            const std::shared_ptr<BackupController> backup = self->backup_;
            const auto snack = [self](const QString& text) {
                qInfo("%s", qPrintable(text));
                if (self)
                    Q_EMIT self->snack(text);
            };
            if (!backup) {
                snack(QFileInfo(path).fileName() + QStringLiteral(" : ")
                      + sorel::tr(QStringLiteral("aucun profil n'est ouvert.")));
            } else {
                const auto confirm = [self]() -> QCoro::Task<bool> {
                    if (!self)
                        co_return false;
                    auto* confirmation = static_cast<ImportAllConfirmation*>(self->importConfirmationObject());
                    QCoro::Task<bool> asking = confirmation->confirmImportAll();
                    co_return co_await std::move(asking);
                };
                const QPointer<QObject> window(self.data());
                QCoro::Task<void> opening = openBackupFile(window, backup, confirm, snack, path);
                co_await std::move(opening);
            }
            if (self)
                Q_EMIT self->openedFileHandled(path);
    };
    OpenFileQueue::GoOn goOn = [self] { return self && self->readyForImport(); };
    QCoro::Task<> draining = queue->drain(std::move(report), std::move(goOn));
    co_await std::move(draining);
}

} // namespace sorel::app

#include "moc_la_sorel_app.cpp"
