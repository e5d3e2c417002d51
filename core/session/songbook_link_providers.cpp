/*
 * Supplies the list of installed songbooks and, for one songbook code, the set of its song Guids,
 * as watched values that fetch through a coroutine. Each provider gives its value a function bound
 * to the current songbook store, and a new store rebuilds the value. Errors are logged and end in
 * the coroutines, so watchers see a result and not an exception.
 */
#include "core/session/songbook_link_providers.h"

#include "core/models/songbooks/songbook_meta.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/session/profile_providers.h"

#include <QDebug>

namespace sorel {

namespace {

// The store is taken by value so that the coroutine's frame owns it across suspensions.
QCoro::Task<std::optional<std::vector<SongbookMeta>>> listOf(std::shared_ptr<SongbookStore> store)
{
    try {
        co_return co_await store->list();
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Liste des recueils illisible : %1").arg(describeError(std::current_exception()));
        co_return std::vector<SongbookMeta>{};
    }
}

QCoro::Task<std::optional<QSet<QString>>> guidsOf(std::shared_ptr<SongbookStore> store, QString code)
{
    try {
        // An unknown code is a valid answer, the empty set, and is told apart from a failure,
        // which gives no value.
        if (!co_await store->meta(code))
            co_return QSet<QString>{};
        const std::shared_ptr<Songbook> songbook = co_await store->load(code);
        QSet<QString> guids;
        // Songs without a Guid are skipped and repeated ones collapse: the Guids "a", "", "a" give
        // a set of one.
        for (qsizetype i = 0; i < songbook->songCount(); ++i)
            if (const QString guid = songbook->song(i).guid(); !guid.isEmpty())
                guids.insert(guid);
        co_return guids;
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Recueil « %1 » illisible : %2").arg(code, describeError(std::current_exception()));
        co_return std::nullopt;
    }
}

} // namespace

const Provider<InstalledSongbooks>& installedSongbooksProvider()
{
    static const Provider<InstalledSongbooks> provider(
        QStringLiteral("installedSongbooks"),
        [](Ref& ref) {
            std::shared_ptr<SongbookStore> store = ref.watch(songbookStoreProvider());
            return std::make_shared<InstalledSongbooks>([store] { return listOf(store); });
        },
        {songbookStoreProvider()});
    return provider;
}

const Provider<SongbookGuids>& songbookGuidsProvider(const QString& code)
{
    static const ProviderFamily<SongbookGuids> family(
        QStringLiteral("songbookGuids"),
        [](Ref& ref, const QString& code) {
            std::shared_ptr<SongbookStore> store = ref.watch(songbookStoreProvider());
            return std::make_shared<SongbookGuids>([store, code] { return guidsOf(store, code); });
        },
        {songbookStoreProvider()});
    return family(code);
}

} // namespace sorel
