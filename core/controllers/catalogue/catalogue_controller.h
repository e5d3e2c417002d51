// The online catalogue as the pages see it: the items of each kind, loaded when a page first shows the kind (the
// profile's cached first page at once, then the server's), paged 40 at a time, downloaded into the profile and
// installed where that kind of content lives, and their previews, fetched four at a time and kept on disk.
//
// Every step that waits checks afterwards that the controller still exists: a profile switch that replaced it
// drops the late result (a download then returns an empty text).
#pragma once

#include "core/app/providers.h"
#include "core/app/state_notifier.h"
#include "core/error.h"
#include "core/models/catalogue/remote_content_item.h"

#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>
#include <memory>

namespace sorel {

class ApiClient;
class CatalogueStore;

// A downloaded file that cannot become content of its kind; the message is French and shown to the user.
class CatalogueFormatError : public ErrorOf<CatalogueFormatError> {
public:
    using ErrorOf::ErrorOf;
};

// What a downloaded file becomes in the profile.
class CatalogueInstaller {
public:
    virtual ~CatalogueInstaller() = default;
    // Installs the checked file at `path` (moved or deleted on success) and gives what it created: the media file's
    // path, the score's id, the templates' ids in order; nothing for a colour.
    virtual QCoro::Task<QStringList> install(QString path, RemoteContentItem item) = 0;
};

struct CatalogueSources {
    std::shared_ptr<CatalogueStore> store; // null: no cache, no downloads
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<CatalogueInstaller> installer;
    std::function<bool()> signedIn; // whether the server is told of a download
};

class CatalogueController : public StateNotifier<CatalogueState> {
public:
    static constexpr int thumbnailSlots = 4;

    // Starts the store's load; its records become `downloaded` once read.
    explicit CatalogueController(CatalogueSources sources, QObject* parent = nullptr);
    ~CatalogueController() override;

    // The first call for a kind shows its cached list, then refreshes it; later calls do nothing until a refresh
    // of the kind has failed.
    QCoro::Task<void> ensure(ContentKind kind);
    // The server's first page replaces what is held of the kind.
    QCoro::Task<void> refresh(ContentKind kind);
    // Appends the next page of a kind started by `ensure`, unless it is loading or all is held.
    QCoro::Task<void> more(ContentKind kind);
    // Downloads, checks and installs the item; the text to show (empty: nothing to say).
    QCoro::Task<QString> download(RemoteContentItem item);
    // The item's preview file, empty when there is none; one request per item id.
    QFuture<QString> thumbnail(const RemoteContentItem& item);

private:
    // Publishes the kind as loading, its error cleared; or as failed with the failure's text.
    void startLoading(ContentKind kind);
    void failLoading(ContentKind kind, std::exception_ptr failure);
    QCoro::Task<void> fetchThumbnail(RemoteContentItem item, std::shared_ptr<QPromise<QString>> promise);
    QFuture<void> takeSlot();
    void releaseSlot();
    void onProgress(const QString& id, qint64 received, qint64 total);

    CatalogueSources sources_;
    QSet<ContentKind> started_;
    QHash<QString, QFuture<QString>> thumbnails_;
    int freeSlots_ = thumbnailSlots;
    std::deque<std::shared_ptr<QPromise<void>>> waiting_;
};

// "Téléchargement impossible : {erreur}", with the message of a format error or the text of any other failure.
QString catalogueFailureText(std::exception_ptr failure);

// The kinds every page shows from the catalogue instead of the profile's own content; none at each start.
class ContentSource : public StateNotifier<QSet<ContentKind>> {
public:
    using StateNotifier::StateNotifier;
    // The kind added (`catalogue` true) or removed; the new set.
    QSet<ContentKind> show(ContentKind kind, bool catalogue);
};

// The profile's catalogue; rebuilt with its store.
const Provider<CatalogueController>& catalogueProvider();
// Shared by the pages of the profile's scope.
const Provider<ContentSource>& contentSourceProvider();

} // namespace sorel
