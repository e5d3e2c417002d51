/*
 * Publishes lists, errors and download progress through one state value, which each step copies,
 * changes and sets again. `ensure` leads into `refresh`, and `more` acts only on kinds that
 * `started_` holds. A download passes from the server to a file in the store's incoming folder,
 * then to the installer, and last into the store's records. Previews take their own path, where
 * one shared future per item and a small pool of slots limit the requests. The coroutines hold a
 * QPointer to the controller and local copies of the sources they use after a wait, since the
 * controller may be destroyed meanwhile.
 */
#include "core/controllers/catalogue/catalogue_controller.h"

#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/catalogue/catalogue_installer.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_providers.h"
#include "core/services/catalogue/catalogue_store.h"
#include "core/session/profile_providers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointer>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

QString catalogueDownloadedText(const QString& title)
{
    return sorel::tr(QStringLiteral("« {nom} » téléchargé : c'est votre copie, modifiable à votre guise."),
                     {{QStringLiteral("nom"), title}});
}

QFuture<void> catalogueReadyFuture()
{
    // An already finished future lets `takeSlot` answer with the same type whether or not the
    // caller has to wait.
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

} // namespace

QString catalogueFailureText(std::exception_ptr failure)
{
    return sorel::tr(QStringLiteral("Téléchargement impossible : {erreur}"),
                     {{QStringLiteral("erreur"), describeError(failure)}});
}

CatalogueController::CatalogueController(CatalogueSources sources, QObject* parent)
    : StateNotifier<CatalogueState>(CatalogueState{}, parent)
    , sources_(std::move(sources))
{
    if (!sources_.store)
        return;
    QFuture<void> loading = sources_.store->load();
    QPointer<CatalogueController> self(this);
    std::shared_ptr<CatalogueStore> store = sources_.store;
    // The state is copied only when the records are there, so whatever was published while the
    // store loaded is kept. The captured `store` stays alive even if the controller does not.
    loading.then(this, [self, store] {
        if (!self)
            return;
        CatalogueState next = self->state();
        next.downloaded = store->recordMap();
        self->setState(std::move(next));
    });
}

CatalogueController::~CatalogueController() = default;

void CatalogueController::startLoading(ContentKind kind)
{
    // Flag and error change in the same published state, so listeners do not see a new load beside
    // the old error.
    CatalogueState next = state();
    next.loading.insert(kind);
    next.errors.erase(kind);
    setState(std::move(next));
}

void CatalogueController::failLoading(ContentKind kind, std::exception_ptr failure)
{
    // Items and counts are left alone: a list already shown stays there beside the error.
    CatalogueState next = state();
    next.loading.remove(kind);
    next.errors[kind] = describeError(failure);
    setState(std::move(next));
}

QCoro::Task<void> CatalogueController::ensure(ContentKind kind)
{
    if (started_.contains(kind))
        co_return;
    // Marked before the first wait, so a second call made while the cache is being read returns at
    // once.
    started_.insert(kind);
    QPointer<CatalogueController> self(this);
    if (sources_.store && !state().hasItems(kind)) {
        auto reading = sources_.store->readCatalog(kind);
        const std::optional<QList<RemoteContentItem>> cached = co_await reading;
        if (!self)
            co_return;
        // Asked again after the wait: a direct `refresh` may have published the server's list
        // meanwhile, and the cached one must not replace it.
        if (cached && !state().hasItems(kind)) {
            CatalogueState next = state();
            next.items[kind] = *cached;
            // The count is just what the cache holds, until the server's page brings its own.
            next.counts[kind] = cached->size();
            setState(std::move(next));
        }
    }
    auto refreshing = refresh(kind);
    co_await refreshing;
}

QCoro::Task<void> CatalogueController::refresh(ContentKind kind)
{
    QPointer<CatalogueController> self(this);
    startLoading(kind);
    std::shared_ptr<ApiClient> api = sources_.api;
    std::shared_ptr<CatalogueStore> store = sources_.store;
    std::exception_ptr failure;
    try {
        // Offset 0 starts the list over, so pages that `more` had appended are dropped when the
        // answer replaces the items.
        auto asking = api->contentItems(kind, 0);
        ContentItemsPage page = co_await asking;
        if (!self)
            co_return;
        CatalogueState next = state();
        next.items[kind] = page.items;
        next.counts[kind] = page.count;
        next.loading.remove(kind);
        // Published before the cache is written, so the pages do not wait for the disk.
        setState(std::move(next));
        if (store) {
            auto writing = store->writeCatalog(kind, page.items);
            co_await writing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    // Without the mark, the next `ensure` of this kind loads it again.
    started_.remove(kind);
    failLoading(kind, failure);
}

QCoro::Task<void> CatalogueController::more(ContentKind kind)
{
    // The number of items held is the offset of the next page: with 40 held, the server is asked
    // for what follows the first 40.
    const qsizetype held = state().itemsOf(kind).size();
    // The loading check keeps two calls from asking for the same offset, since `startLoading` sets
    // the flag before the first wait.
    if (state().isLoading(kind) || !state().hasMore(kind) || !started_.contains(kind))
        co_return;
    QPointer<CatalogueController> self(this);
    startLoading(kind);
    std::shared_ptr<ApiClient> api = sources_.api;
    std::exception_ptr failure;
    try {
        auto asking = api->contentItems(kind, int(held));
        ContentItemsPage page = co_await asking;
        if (!self)
            co_return;
        // Read again after the wait, because a `refresh` may have replaced the list. Ids already
        // held are skipped: if the server's list shifted between two requests, a page can repeat
        // items. With 40 held and a page of 40 that repeats 3, the list grows to 77.
        QList<RemoteContentItem> items = state().itemsOf(kind);
        QSet<QString> ids;
        for (const RemoteContentItem& item : items)
            ids.insert(item.id);
        const qsizetype before = items.size();
        for (const RemoteContentItem& item : page.items)
            if (!ids.contains(item.id)) {
                ids.insert(item.id);
                items << item;
            }
        CatalogueState next = state();
        // A page that brings nothing new while the count says more would be asked for again and again (the
        // grid checks after every frame): what is held is then all there is.
        next.counts[kind] = items.size() == before ? qint64(items.size()) : page.count;
        // Moved only after the count above has read the list's size.
        next.items[kind] = std::move(items);
        next.loading.remove(kind);
        setState(std::move(next));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    // Unlike in `refresh`, the kind stays in `started_`: the items held are still good, and `more`
    // needs the mark to try the same page again.
    failLoading(kind, failure);
}

void CatalogueController::onProgress(const QString& id, qint64 received, qint64 total)
{
    // A report for an id without a progress entry is dropped, so a late one cannot bring a
    // finished download back into the state.
    const auto held = state().progress.constFind(id);
    if (held == state().progress.cend())
        return;
    // A total below 1 means the size is unknown; the entry then holds no fraction.
    const std::optional<double> fraction =
        total >= 1 ? std::optional<double>(double(received) / double(total)) : std::nullopt;
    // Steps under one percent are not published, which spares the listeners a state change for
    // each block received. From 0.50 of 1000 bytes, 505 bytes (0.505) is skipped and 515 (0.515)
    // is published. The final 1.0 passes however small its step, and so does a first fraction
    // after an unknown one.
    if (fraction && *held && *fraction - **held < 0.01 && *fraction != 1.0)
        return;
    CatalogueState next = state();
    next.progress[id] = fraction;
    setState(std::move(next));
}

QCoro::Task<QString> CatalogueController::download(RemoteContentItem item)
{
    std::shared_ptr<CatalogueStore> store = sources_.store;
    // The progress entry doubles as a lock: it is set before the first wait and removed at the
    // end, so a second call for the same id returns an empty text meanwhile.
    if (!store || state().progress.contains(item.id))
        co_return QString();
    QPointer<CatalogueController> self(this);
    {
        CatalogueState next = state();
        next.progress[item.id] = 0.0;
        setState(std::move(next));
    }
    std::shared_ptr<ApiClient> api = sources_.api;
    std::shared_ptr<CatalogueInstaller> installer = sources_.installer;
    const std::function<bool()> signedIn = sources_.signedIn;
    // The store empties "en_cours" when it loads: a download waits for that before writing there.
    QFuture<void> loading = store->load();
    co_await loading;
    // A controller that went meanwhile (a profile switch) installs nothing into the profile it belonged to.
    if (!self)
        co_return QString();
    const QString destination = store->incomingPath(item.id);
    std::exception_ptr failure;
    std::optional<ContentDownloadRecord> stored;
    try {
        QString digest = item.sha256;
        // An item without an address skips the transfer and the digest check, keeps its listed
        // digest, and goes to the installer with a path where nothing was fetched. A colour can be
        // handled this way, as its installation does not read the file.
        if (item.downloadUrl) {
            QDir().mkpath(store->incoming());
            const QString id = item.id;
            // The callback captures the guarded pointer and a copy of the id, not `this`, because
            // reports can arrive after the controller is gone.
            auto fetching = api->downloadVerified(*item.downloadUrl, destination, [self, id](qint64 r, qint64 t) {
                if (self)
                    self->onProgress(id, r, t);
            });
            digest = co_await fetching;
            if (!self) {
                // The installer will not take this file over any more, so it is deleted here.
                QFile::remove(destination);
                co_return QString();
            }
            // Checked before the installer sees the file. The exception ends in the handler below,
            // and the file is then removed like after any other failure.
            if (digest != item.sha256)
                throw CatalogueFormatError(
                    sorel::tr(QStringLiteral("Fichier abîmé pendant le téléchargement (empreinte différente).")));
        }
        if (!installer)
            throw CatalogueFormatError(QStringLiteral("Aucune installation possible pour ce contenu."));
        auto installing = installer->install(destination, item);
        const QStringList local = co_await installing;
        ContentDownloadRecord record{item.id, item.kind, digest, item.version, item.title, local,
                                     QDateTime::currentDateTime()};
        auto remembering = store->remember(record);
        co_await remembering;
        // Set only once the store has remembered the record, so the published `downloaded` gains
        // the item after the store does.
        stored = std::move(record);
        if (signedIn && signedIn() && api) {
            // Not awaited, and its failure changes nothing for the user.
            auto telling = [](std::shared_ptr<ApiClient> client, QString id, QString sha) -> QCoro::Task<void> {
                try {
                    auto marking = client->markContentDownloaded(id, sha);
                    co_await marking;
                } catch (...) {
                }
            };
            runDetached(telling(api, item.id, digest));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        QFile::remove(destination);
    if (!self)
        co_return QString();
    // Taken afresh, since other downloads and lists may have changed the state during the waits.
    CatalogueState next = state();
    next.progress.remove(item.id);
    if (stored)
        next.downloaded.insert(item.id, *stored);
    setState(std::move(next));
    co_return failure ? catalogueFailureText(failure) : catalogueDownloadedText(item.title);
}

QFuture<QString> CatalogueController::thumbnail(const RemoteContentItem& item)
{
    if (const auto known = thumbnails_.constFind(item.id); known != thumbnails_.cend())
        return *known;
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    // Stored before the fetch starts: a fetch that failed at once would remove its entry first,
    // and inserting afterwards would keep the failed answer for good.
    thumbnails_.insert(item.id, future);
    runDetached(fetchThumbnail(item, promise));
    return future;
}

// Requests queue only while `freeSlots_` is 0. With 4 slots and 6 requests, four start and two
// wait; the first release then wakes the fifth and the number stays 0.
QFuture<void> CatalogueController::takeSlot()
{
    if (freeSlots_ > 0) {
        --freeSlots_;
        return catalogueReadyFuture();
    }
    auto waiter = std::make_shared<QPromise<void>>();
    waiter->start();
    waiting_.push_back(waiter);
    return waiter->future();
}

void CatalogueController::releaseSlot()
{
    if (waiting_.empty()) {
        ++freeSlots_;
        return;
    }
    // The slot passes straight to the oldest waiting request.
    std::shared_ptr<QPromise<void>> next = waiting_.front();
    // Taken off the queue before its future finishes, so whatever runs next finds the queue up to
    // date.
    waiting_.pop_front();
    next->finish();
}

QCoro::Task<void> CatalogueController::fetchThumbnail(RemoteContentItem item,
                                                      std::shared_ptr<QPromise<QString>> promise)
{
    std::shared_ptr<CatalogueStore> store = sources_.store;
    // The empty answer stays in `thumbnails_`, so an item without a preview is not looked up
    // again.
    if (!store || !item.thumbnailUrl) {
        promise->addResult(QString());
        promise->finish();
        co_return;
    }
    const QString target = store->thumbnailPath(item);
    // A preview already on disk needs no slot.
    if (QFile::exists(target)) {
        promise->addResult(target);
        promise->finish();
        co_return;
    }
    QPointer<CatalogueController> self(this);
    std::shared_ptr<ApiClient> api = sources_.api;
    QFuture<void> slot = takeSlot();
    co_await slot;
    // Destroying the controller drops the waiting promises, which cancels their futures and wakes
    // the requests. There is no slot to give back here, as the pool went with the controller.
    if (!self || slot.isCanceled()) {
        promise->addResult(QString());
        promise->finish();
        co_return;
    }
    bool done = false;
    try {
        QDir().mkpath(store->thumbnails());
        // Fetched under another name and renamed when complete, because the check above takes any
        // file named `target` as a finished preview.
        const QString partial = target + QStringLiteral(".part");
        auto fetching = api->downloadVerified(*item.thumbnailUrl, partial);
        co_await fetching;
        // QFile::rename does not overwrite, so an existing target has to go first.
        QFile::remove(target);
        done = QFile::rename(partial, target);
        if (!done)
            QFile::remove(partial);
    } catch (...) {
        QFile::remove(target + QStringLiteral(".part"));
    }
    if (self) {
        if (!done)
            thumbnails_.remove(item.id); // the next request tries again
        // Reached after success and failure alike, since the handler above lets no exception out;
        // a slot not returned would be lost to later requests.
        releaseSlot();
    }
    promise->addResult(done ? target : QString());
    promise->finish();
}

QSet<ContentKind> ContentSource::show(ContentKind kind, bool catalogue)
{
    // Adding a kind already there, or removing an absent one, gives an equal set.
    QSet<ContentKind> next = state();
    if (catalogue)
        next.insert(kind);
    else
        next.remove(kind);
    setState(next);
    return next;
}

const Provider<ContentSource>& contentSourceProvider()
{
    static const Provider<ContentSource> provider(QStringLiteral("contentSource"),
                                                  [](Ref&) { return std::make_shared<ContentSource>(); });
    return provider;
}

const Provider<CatalogueController>& catalogueProvider()
{
    static const Provider<CatalogueController> provider(
        QStringLiteral("catalogue"),
        [](Ref& ref) {
            CatalogueSources sources;
            // Store and client are watched and also named in the dependency list below, while the
            // installer's controllers are only read once, when the catalogue is built.
            sources.store = ref.watch(catalogueStoreProvider());
            sources.api = ref.watch(apiClientProvider());
            sources.installer = profileCatalogueInstaller(ref);
            sources.signedIn = profileSignedIn(ref);
            return std::make_shared<CatalogueController>(std::move(sources));
        },
        {catalogueStoreProvider(), apiClientProvider()});
    return provider;
}

} // namespace sorel
