/*
 * Builds the songbook page, search bar and management models on first request and caches each kind
 * in a map keyed by category. Each builder looks in its map, reads the services it needs from the
 * provider scope, and gives up with null if a required one is absent. A null result is not cached,
 * so a later request tries again. Services are read once, when a model is built, and later calls
 * return that same model. The maps own the models, so QML receives plain pointers that it must not
 * delete.
 */
#include "app/controllers/songbooks/songbook_pages.h"

#include "app/app/read_optional.h"
#include "core/controllers/agendas/agenda_controller.h"
#include "core/controllers/projection/projection_controller.h"
#include "core/controllers/songbooks/song_search_bar_model.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/songbooks/songbook_management.h"
#include "core/controllers/songbooks/songbook_page_model.h"
#include "core/models/settings/app_settings.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/controllers/library/category_controller.h"
#include "core/session/bible_providers.h"
#include "core/services/interface_state/interface_state.h"
#include "core/session/profile_providers.h"
#include "core/session/projection_providers.h"
#include "core/session/shell_providers.h"
#include "core/services/songbooks/songbook_store.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>

namespace sorel::app {

namespace {

// The request holds the client until it ends.
QCoro::Task<QList<RemoteLibraryFile>> serverSongbooksOf(std::shared_ptr<ApiClient> api)
{
    // The client is a by-value parameter and so is copied into the coroutine's frame, which keeps
    // it alive across the await even if the caller's function object goes away.
    QCoro::Task<QList<RemoteLibraryFile>> listing = api->songbooks();
    co_return co_await std::move(listing);
}

} // namespace

SongbookPages::SongbookPages(ProviderScope* scope, QObject* parent)
    : QObject(parent)
    , scope_(scope)
{
}

SongbookPages::~SongbookPages() = default;

// The typed entry point for C++; page() hands the same object to QML.
SongbookPageModel* SongbookPages::pageModel(const QString& category)
{
    if (const auto found = pages_.find(category); found != pages_.end())
        return found->second.get();
    std::shared_ptr<SongbookController> songbook = readOptional(scope_.data(), songbookControllerProvider(category));
    if (!songbook)
        return nullptr;
    // Server listing and book path are optional: without their service the function is left unset.
    SongbookPageSources sources;
    sources.projectionMode = readOptional(scope_.data(), projectionModeProvider());
    sources.agendaShown = readOptional(scope_.data(), moduleShownProvider(AppModule::agenda));
    sources.agenda = readOptional(scope_.data(), agendaControllerProvider());
    sources.copyText = [](const QString& text) { QGuiApplication::clipboard()->setText(text); };
    if (std::shared_ptr<ApiClient> api = readOptional(scope_.data(), apiClientProvider()))
        sources.serverSongbooks = [api] { return serverSongbooksOf(api); };
    if (std::shared_ptr<SongbookStore> store = readOptional(scope_.data(), songbookStoreProvider()))
        sources.bookPath = [store](const QString& code) { return store->pathOf(code); };
    auto model = std::make_unique<SongbookPageModel>(
        songbook, readOptional(scope_.data(), projectionControllerProvider()), std::move(sources));
    // QML takes ownership of a parentless QObject returned by an invokable method unless told
    // otherwise. Without this line its garbage collector could delete a model that the map's
    // unique_ptr also deletes.
    QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
    // The key is known to be absent here, so emplace inserts. The model sits behind a unique_ptr,
    // and its address stays the same as other categories are added.
    return pages_.emplace(category, std::move(model)).first->second.get();
}

// This is read as a property, for which QML does not claim ownership, hence no ownership call as
// in the invokable methods.
QObject* SongbookPages::split()
{
    std::shared_ptr<SongbookSplitController> controller = readOptional(scope_.data(), songbookSplitProvider());
    return controller.get();
}

QObject* SongbookPages::page(const QString& category) { return pageModel(category); }

// Needs nothing but the category's songbook controller, so it can exist before or without the page
// model.
QObject* SongbookPages::searchBar(const QString& category)
{
    if (const auto found = searchBars_.find(category); found != searchBars_.end())
        return found->second.get();
    std::shared_ptr<SongbookController> songbook = readOptional(scope_.data(), songbookControllerProvider(category));
    if (!songbook)
        return nullptr;
    auto bar = std::make_unique<SongSearchBarModel>(songbook);
    QQmlEngine::setObjectOwnership(bar.get(), QQmlEngine::CppOwnership);
    return searchBars_.emplace(category, std::move(bar)).first->second.get();
}

// Stricter than the page model: the store is required here as well as the controller, whereas the
// API client and the category library may be missing.
QObject* SongbookPages::management(const QString& category)
{
    if (const auto found = managements_.find(category); found != managements_.end())
        return found->second.get();
    std::shared_ptr<SongbookController> songbook = readOptional(scope_.data(), songbookControllerProvider(category));
    std::shared_ptr<SongbookStore> store = readOptional(scope_.data(), songbookStoreProvider());
    if (!songbook || !store)
        return nullptr;
    SongbookManagement::ServerList serverList;
    if (std::shared_ptr<ApiClient> api = readOptional(scope_.data(), apiClientProvider()))
        serverList = [api] { return api->songbooks(); };
    // The lambda asks for the tree at each call, so management sees the categories as they are
    // then, not as they were when it was built.
    SongbookController::CategorySource categories;
    if (std::shared_ptr<CategoryController> library = readOptional(scope_.data(), categoriesProvider()))
        categories = [library] { return library->tree(); };
    auto model = std::make_unique<SongbookManagement>(songbook, store, serverList, categories);
    QQmlEngine::setObjectOwnership(model.get(), QQmlEngine::CppOwnership);
    return managements_.emplace(category, std::move(model)).first->second.get();
}

} // namespace sorel::app

#include "moc_songbook_pages.cpp"
