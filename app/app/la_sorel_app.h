// The root of the main window for one opened profile: the router and its account gate, the settings the frame
// follows (theme, usage mode, modules), the content library's first load that holds every page back, the
// close confirmation and the quit sequence, and the opened `.bas` documents handled one at a time.
//
// Built by the main application inside the profile's scope and replaced on every profile switch.
#pragma once

#include "app/app/app_actions.h"
#include "app/app/page_table.h"
#include "app/app/quit_sequence.h"
#include "app/controllers/announcements/announcements_page_model.h"
#include "app/controllers/support/app_update_model.h"
#include "app/controllers/content/content_updates_model.h"
#include "app/controllers/content/my_languages_model.h"
#include "core/controllers/media/media_page.h"
#include "core/app/app_menu.h"
#include "core/app/router.h"
#include "core/services/interface_state/import_folders.h"
#include "core/models/library/category_tree.h"
#include "core/models/projection/projection_layer.h"
#include "core/models/templates/slide_template.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QQuickWindow;

namespace sorel {
class LibraryVideoPlaying;
class AccountController;
class BackupController;
class CloudSyncController;
class CloudSyncModel;
class CategoryController;
class ContentController;
class OpenFileQueue;
class ProjectionController;
class ProviderScope;
class RemoteController;
class ReturnWindowController;
class ScreensController;
class SettingsController;
class StateStore;
template <typename S>
class StateNotifier;
} // namespace sorel

namespace sorel::app {

class ImportAllConfirmation;
class ScoreDialogs;
class LibraryAudioModel;
class LibraryVideoModel;
class NetworkSettingsModel;
class ReturnPreviewModel;
class SettingsViewModel;
class SongbookPages;
class PlayerBarModel;
class SupportDialogs;
class FileOpener;
class ProjectionArrowKeys;
class WindowManager;

// The process-wide quit routine of the mounted root; empty while none is mounted. The updater awaits it after
// starting an installer, and the runner runs it on a termination signal.
using QuitRoutine = std::function<QCoro::Task<void>()>;
QuitRoutine& quitHook();


class LaSorelApp : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* router READ routerObject CONSTANT)
    // The library audio player of the profile, for its bars on every page.
    Q_PROPERTY(QObject* libraryAudio READ libraryAudio CONSTANT)
    // The profile's cloud sync as the restore banner and the account page show it.
    Q_PROPERTY(QObject* cloudSync READ cloudSyncModel CONSTANT)
    // The library video player for the shell's mini bar, while a library video's name is published (it then
    // holds the player); null otherwise.
    Q_PROPERTY(QObject* libraryVideoBar READ libraryVideoBar NOTIFY libraryVideoBarChanged)
    Q_PROPERTY(QString libraryVideoName READ libraryVideoName NOTIFY libraryVideoBarChanged)
    // The signed-in account's name in the window strip (empty: nothing shown) and whether it is a church's.
    Q_PROPERTY(QString accountTitle READ accountTitle NOTIFY accountTitleChanged)
    Q_PROPERTY(bool accountTitleChurch READ accountTitleChurch NOTIFY accountTitleChanged)
    Q_PROPERTY(QString contentStatus READ contentStatus NOTIFY contentChanged)
    Q_PROPERTY(QString contentError READ contentError NOTIFY contentChanged)
    Q_PROPERTY(bool confirmingClose READ confirmingClose NOTIFY closingChanged)
    Q_PROPERTY(bool quitting READ quitting NOTIFY closingChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY settingsChanged)
    Q_PROPERTY(bool projectionMode READ projectionMode NOTIFY settingsChanged)
    Q_PROPERTY(QVariantList railSections READ railSections NOTIFY railChanged)
    Q_PROPERTY(QVariantList railMenu READ railMenu NOTIFY railChanged)
    Q_PROPERTY(QVariantMap railSettings READ railSettings NOTIFY railChanged)
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
    // The menus of the menu bar (label, keyHint, icon, checked, enabled, command, argument, tourKey, children)
    // and the commands they run.
    Q_PROPERTY(QVariantList menus READ menus NOTIFY menusChanged)
    Q_PROPERTY(QObject* actions READ actionsObject CONSTANT)
    // The interface language ("fr" unless the settings name an interface language) and the revision of the
    // interface texts; views pass the revision to `tr` so that they redraw when new texts arrive.
    Q_PROPERTY(QString language READ language NOTIFY textsChanged)
    Q_PROPERTY(int textRevision READ textRevision NOTIFY textsChanged)
    // Raised once the library's category tree has been read.
    Q_PROPERTY(bool categoriesKnown READ categoriesKnown NOTIFY categoriesChanged)
    // A guided tour was asked for (the menu, the end of the set-up) and has not started yet.
    Q_PROPERTY(bool tourRequested READ tourRequested NOTIFY tourRequestChanged)
    // The models of the songbook pages.
    Q_PROPERTY(QObject* songbooks READ songbooksObject CONSTANT)
    Q_PROPERTY(QObject* player READ playerObject CONSTANT)
    // The "Tout importer ?" question of the backups, shown by the application root.
    Q_PROPERTY(QObject* importConfirmation READ importConfirmationObject CONSTANT)
    // The feedback, crash and what's-new dialogs and the snack bar of their sends.
    Q_PROPERTY(QObject* support READ supportObject CONSTANT)
    // The application updater as the about section's card and the window strip's button show it.
    Q_PROPERTY(QObject* appUpdate READ appUpdateObject CONSTANT)
    // The content-update check as the frame's banner and the contents settings' card show it.
    Q_PROPERTY(QObject* contentUpdates READ contentUpdatesObject CONSTANT)
    // The "Mes langues" area of the contents settings.
    Q_PROPERTY(QObject* myLanguages READ myLanguagesObject CONSTANT)
    // The folder each kind of import opens its file dialog in (an ImportFolders).
    Q_PROPERTY(QObject* importFolders READ importFoldersObject CONSTANT)
public:
    LaSorelApp(ProviderScope* scope, const QString& initialLocation, QQuickWindow* window, WindowManager* manager,
               QuitLimits limits = {}, QObject* parent = nullptr);
    ~LaSorelApp() override;

    Router* router() { return &router_; }
    QObject* routerObject() { return &router_; }
    QString contentStatus() const;
    QString contentError() const;
    bool confirmingClose() const { return confirmingClose_; }
    bool quitting() const { return quitting_; }
    bool dark() const;
    bool projectionMode() const;
    QVariantList railSections() const { return railSections_; }
    QVariantList railMenu() const { return railMenu_; }
    QVariantMap railSettings() const { return railSettings_; }
    bool maximized() const;
    QVariantList menus() const { return menus_; }
    AppActions* actions() { return &actions_; }
    QObject* actionsObject() { return &actions_; }
    QObject* importFoldersObject() { return &importFolders_; }
    QString language() const;
    int textRevision() const { return textRevision_; }
    bool categoriesKnown() const { return categories_.has_value(); }
    // The kind of a library category ("bibles", "cantiques", "sermons", "ouvrages", "other"); empty while the
    // tree is not read or for an unknown code.
    Q_INVOKABLE QString categoryKind(const QString& code) const;
    bool tourRequested() const;
    // The frame started the requested tour: the request is cleared.
    Q_INVOKABLE void tourStarted();
    QObject* songbooksObject();
    QObject* playerObject();
    QObject* supportObject();
    QObject* appUpdateObject() { return appUpdate_.get(); }
    QObject* contentUpdatesObject() { return contentUpdates_.get(); }
    QObject* myLanguagesObject();
    SupportDialogs* support() { return support_.get(); }
    // "PDF enregistré : …" with "Ouvrir" and "Afficher dans le dossier", which go to `opener` (the desktop's by
    // default; a test's stand-in).
    void showSavedFile(const QString& text, const QString& path);
    void setFileOpener(std::unique_ptr<FileOpener> opener);

    // The French source text in the interface language; shown by the views as plain text only.
    Q_INVOKABLE QString tr(const QString& french, int revision = 0, const QVariantMap& values = {}) const;

    // A close request of the main window (intercepted): asks for confirmation once.
    void onWindowClose();
    Q_INVOKABLE void answerClose(bool quit);
    QCoro::Task<void> quit();

    Q_INVOKABLE void go(const QString& location) { router_.go(location); }
    Q_INVOKABLE void toggleTheme();
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximized();
    // The main window in full screen or back (the video panel's full-screen page).
    Q_INVOKABLE void setFullScreen(bool fullScreen);
    Q_INVOKABLE void startMove();
    // The close button of the window strip: the same close request as any other.
    Q_INVOKABLE void requestClose();

    // A key press that reached the frame unhandled: runs the command bound to it; false when none is.
    Q_INVOKABLE bool handleKey(int key, int modifiers);
    // A newly shown page of the page table ("bible", "reader", "library", "media", …; app/app/la_sorel_app_pages.cpp
    // lists them), made from the view's arguments; the previous page of that name goes. Null for an unknown name
    // or a page that cannot be made here.
    Q_INVOKABLE QObject* openPage(const QString& name, const QVariantList& arguments = {});
    // The view of a page that must go with it (the reader records its reading position) lets it go.
    Q_INVOKABLE void closePage(QObject* page);
    // The installed font families for the style bars' "Police" menu, with the reading typeface among them.
    Q_INVOKABLE QStringList fontFamilies() const;
    // The choices and field models of the score dialogs, one for the root.
    Q_INVOKABLE QObject* scoreDialogs();
    // The state of the settings view, made when first asked for.
    Q_INVOKABLE QObject* settingsView();
    // The return preview over the page panel: built at the first ask in projection mode, null in reading mode.
    Q_INVOKABLE QObject* returnPreview();
    // The state of a browser panel, which owns it (`owner` its parent): attached to the browser while it lives;
    // null without a browser.
    Q_INVOKABLE QObject* newBrowserPanel(QObject* owner);
    QObject* importConfirmationObject();
    // The state of the network settings section, made when first asked for.
    Q_INVOKABLE QObject* networkSettings();
    // The online catalogue of one content kind for a view, which owns it (`owner` its parent).
    Q_INVOKABLE QObject* newCatalogue(const QString& kind, QObject* owner);
    QObject* libraryAudio();
    QObject* cloudSyncModel();
    QObject* libraryVideoBar() const;
    QString libraryVideoName() const;
    QString accountTitle() const;
    bool accountTitleChurch() const;
    // The media page on its backgrounds, its videos or its audios, the web browser hidden.
    Q_INVOKABLE void openBackgrounds();
    Q_INVOKABLE void openLibraryVideos();
    Q_INVOKABLE void openLibraryAudios();

    // Opens the AI design dialog over the page (modifying `base`, or creating a template or an announcement, with
    // `category` proposed for a new template) and gives the designed template, or none when the dialog was closed
    // without one. The editor's toolbar and template list call it.
    QCoro::Task<std::optional<SlideTemplate>> showAiDesignDialog(bool announcement, std::optional<SlideTemplate> base,
                                                                std::optional<ProjectionLayer> category);

Q_SIGNALS:
    void contentChanged();
    void closingChanged();
    void settingsChanged();
    void railChanged();
    void maximizedChanged();
    void menusChanged();
    void textsChanged();
    void categoriesChanged();
    void tourRequestChanged();
    // Once, after the first frame in which the content library's first load has ended.
    void ready();
    // A message for the page's snack bar.
    void snack(const QString& text);
    void libraryVideoBarChanged();
    void accountTitleChanged();
    // An opened document was handled (reported to the user); in queue order.
    void openedFileHandled(const QString& path);
    // The frame opens the AI design dialog on this AiDesignDialogModel.
    void aiDesignDialogRequested(QObject* model);

private:
    void contentMoved();
    void settingsMoved();
    void modeMoved();
    void locationMoved();
    void rebuildRail();
    void watchCategories();
    void takeCategories();
    void keepRemoteControl();
    void rebuildMenus();
    bool readyForImport() const;
    void importOpenedFiles();
    QCoro::Task<void> drainOpenedFiles();
    void afterNextFrame(std::function<void()> action);
    void addPages();
    std::unique_ptr<QObject> backupSettingsPage();

    QPointer<ProviderScope> scope_;
    QPointer<QQuickWindow> window_;
    std::unique_ptr<ProjectionArrowKeys> arrowKeys_;
    QPointer<WindowManager> manager_;
    QuitLimits limits_;
    Router router_;
    std::shared_ptr<SettingsController> settings_;
    std::shared_ptr<StateNotifier<bool>> projectionMode_;
    std::shared_ptr<ContentController> content_;
    std::shared_ptr<StateStore> readingState_;
    ImportFolders importFolders_;
    std::shared_ptr<OpenFileQueue> openFiles_;
    std::shared_ptr<ProjectionController> projection_;
    std::shared_ptr<ScreensController> screens_;
    std::shared_ptr<StateNotifier<bool>> tourRequest_;
    std::shared_ptr<AccountController> account_; // raises and lowers the router's account gate
    AppActions actions_;
    QVariantList menus_;
    // The projection state the menus were last built from.
    std::optional<MenuProjection> menuProjection_;
    QVariantList railSections_;
    QVariantList railMenu_;
    QVariantMap railSettings_;
    int textRevision_ = 0;
    bool confirmingClose_ = false;
    bool quitting_ = false;
    bool readyReported_ = false;
    QuitRoutine* ownHook_ = nullptr;
    AnnouncementsPageMemory announcementsMemory_;
    std::optional<CategoryTree> categories_;
    std::shared_ptr<CategoryController> categoryController_;
    QMetaObject::Connection categoryWatch_;
    std::unique_ptr<SettingsViewModel> settingsView_;
    std::unique_ptr<SongbookPages> songbooks_;
    std::unique_ptr<PlayerBarModel> player_;
    std::shared_ptr<ReturnWindowController> returnWindow_;
    std::unique_ptr<ReturnPreviewModel> returnPreview_;
    // The automatic backups run for as long as the frame of the profile exists.
    std::shared_ptr<BackupController> backup_;
    std::shared_ptr<CloudSyncController> cloudSync_;
    std::unique_ptr<CloudSyncModel> cloudSyncModel_;
    std::unique_ptr<ImportAllConfirmation> importConfirmation_;
    std::shared_ptr<RemoteController> remote_; // the phone remote control lives as long as the frame
    std::unique_ptr<NetworkSettingsModel> networkSettings_;
    MediaPageChoice mediaChoice_;
    std::unique_ptr<LibraryAudioModel> libraryAudio_;
    std::unique_ptr<LibraryVideoModel> videoBar_;
    std::shared_ptr<LibraryVideoPlaying> videoPlaying_;
    std::unique_ptr<SupportDialogs> support_;
    std::unique_ptr<FileOpener> fileOpener_;
    std::unique_ptr<AppUpdateModel> appUpdate_;
    std::unique_ptr<ContentUpdatesModel> contentUpdates_;
    std::unique_ptr<MyLanguagesModel> myLanguages_;
    std::unique_ptr<ScoreDialogs> scoreDialogs_;
    // Last: its pages point into everything above and go first.
    PageTable pages_{this};
};

} // namespace sorel::app
