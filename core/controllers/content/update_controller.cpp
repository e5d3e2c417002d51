/*
 * Compares what the server publishes with what is installed, and applies the differences. A check,
 * started by the timer or by hand, gathers both sides in findUpdates, has packageUpdates and
 * libraryUpdates turn them into one list, and publishes that list in the state. updateAll works
 * through a copy of the list, hands each item to the controller that installs it, fetches audio if
 * the setting asks for it, then checks again to learn what remains. The `checking` and `busy`
 * flags keep checks and runs from overlapping themselves, and the shared signature string decides
 * when a dismissed banner returns.
 */
#include "core/controllers/content/update_controller.h"

#include "core/app/later_reads.h"
#include "core/app/signal_wait.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/audio/audio_download_controller.h"
#include "core/controllers/bibles/bible_controller.h"
#include "core/controllers/library/category_controller.h"
#include "core/controllers/content/chosen_languages.h"
#include "core/controllers/content/content_controller.h"
#include "core/controllers/songbooks/songbook_controller.h"
#include "core/controllers/library/speaker_controller.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/api_providers.h"
#include "core/services/audio/audio_cache.h"
#include "core/services/bibles/bible_repository.h"
#include "core/session/audio_providers.h"
#include "core/session/bible_providers.h"
#include "core/session/library_providers.h"
#include "core/session/profile_providers.h"
#include "core/session/profile_session.h"
#include "core/session/shell_providers.h"
#include "core/services/settings/settings_controller.h"
#include "core/services/songbooks/songbook_store.h"

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <exception>

namespace sorel {

namespace {

// French keeps the singular for 0 and 1, so the suffix starts at 2: a count of 1 gives "1
// message", a count of 2 "2 messages".
QString plural(int count, const char* suffix)
{
    return count >= 2 ? QString::fromLatin1(suffix) : QString();
}

// A new package shows only its message count. For an installed one the parts that apply are joined
// with commas: version 4 with one added message and newer audio gives "(version 4, 1 nouveau
// message, audios)", while newer audio alone gives "(audios)".
QString packageLabel(const PackageUpdate& update)
{
    const RemotePackage& package = update.package;
    const QString head = package.categoryName + QStringLiteral(" — ") + package.languageName + QStringLiteral(" (");
    if (update.isNew)
        return head + QStringLiteral("nouveau : %1 message").arg(package.messageCount) + plural(package.messageCount, "s")
            + u')';
    QStringList parts;
    if (update.newVersion)
        parts << QStringLiteral("version %1").arg(package.version);
    if (update.newMessages > 0)
        parts << QStringLiteral("%1 nouveau%2 message%3")
                     .arg(update.newMessages)
                     .arg(plural(update.newMessages, "x"), plural(update.newMessages, "s"));
    if (update.newAudio)
        parts << QStringLiteral("audios");
    return head + parts.join(QStringLiteral(", ")) + u')';
}

// Follows the same pattern as packageLabel, without counts: a file is either "nouveau" or named by
// the version it would move to, as in "(version 3)".
QString fileLabel(const LibraryFileUpdate& update)
{
    return (update.kind == LibraryFileKind::bible ? QStringLiteral("Bible") : QStringLiteral("Cantiques"))
        + QStringLiteral(" « ") + update.file.name + QStringLiteral(" » (")
        + (update.isNew ? QStringLiteral("nouveau") : QStringLiteral("version %1").arg(update.file.version)) + u')';
}

// The language code of a server file: its own, else the one its language's name gives.
QString fileLanguage(const RemoteLibraryFile& file)
{
    // The result is compared with the chosen language codes in libraryUpdates, so it has to be a
    // code and not a language's display name.
    return file.languageCode.isEmpty() ? AppLanguages::codeOf(file.language) : file.languageCode;
}

} // namespace

QString updateLabel(const AppUpdate& update)
{
    if (const auto* package = std::get_if<PackageUpdate>(&update))
        return packageLabel(*package);
    return fileLabel(std::get<LibraryFileUpdate>(update));
}

// Built only from the identity, the version and, for a package, the audio stamp. A changed message
// count under the same version therefore gives the same signature and does not count as a new
// update, whereas a new audio stamp does.
QString updateSignature(const AppUpdate& update)
{
    if (const auto* package = std::get_if<PackageUpdate>(&update))
        return package->package.key() + QStringLiteral(":%1:").arg(package->package.version)
            + package->package.audioUpdatedAt.value_or(QStringLiteral("null"));
    const auto& file = std::get<LibraryFileUpdate>(update);
    return (file.kind == LibraryFileKind::bible ? QStringLiteral("bible") : QStringLiteral("songbook")) + u':'
        + file.file.code + QStringLiteral(":%1").arg(file.file.version);
}

// The order counts: the same updates listed in another order give another string, which check
// treats as a changed list.
QString updateSignatures(const QList<AppUpdate>& items)
{
    QStringList signatures;
    for (const AppUpdate& item : items)
        signatures << updateSignature(item);
    return signatures.join(u'|');
}

QStringList UpdateState::labels() const
{
    QStringList labels;
    for (const AppUpdate& item : items)
        labels << updateLabel(item);
    return labels;
}

// Labels are compared besides the signatures because they carry what signatures leave out, such as
// names and the number of added messages. If "5 nouveaux messages" becomes "6 nouveaux messages"
// under the same version, only the labels tell the two states apart.
bool UpdateState::operator==(const UpdateState& other) const
{
    // Two lists with the same signatures and labels offer the same updates.
    return busy == other.busy && checking == other.checking && checked == other.checked && dismissed == other.dismissed
        && message == other.message && items.size() == other.items.size()
        && updateSignatures(items) == updateSignatures(other.items) && labels() == other.labels();
}

// A package not installed here is offered as new; an installed one is offered when its version is
// lower than the server's or its audio stamp differs. The language filter comes first, so an
// installed package whose language is no longer chosen gets no updates either.
QList<AppUpdate> packageUpdates(const QList<RemotePackage>& catalog, const QHash<QString, InstalledPackageFacts>& installed,
                                const QSet<QString>& chosen)
{
    QList<AppUpdate> updates;
    for (const RemotePackage& package : catalog) {
        if (!chosen.contains(package.language))
            continue;
        const auto found = installed.constFind(package.key());
        if (found == installed.cend()) {
            // A package published without messages is not offered, since there would be nothing to
            // install. It appears in a later check once its count is above 0.
            if (package.messageCount > 0)
                updates.append(PackageUpdate{package, true, true, false, 0});
            continue;
        }
        PackageUpdate update{package, false, false, false, 0};
        update.newVersion = found->version < package.version;
        // Stamps are compared for difference, not for which is later. An installed package with no
        // recorded revision also differs, so it is offered as soon as the server states one; a
        // package without a server stamp has no audio update.
        update.newAudio = package.audioUpdatedAt && package.audioUpdatedAt != found->audioRevision;
        if (!update.newVersion && !update.newAudio)
            continue;
        // The gain is counted only along with a new version. 40 installed messages against 45 in a
        // newer version give 5; if the newer version has 38, the difference is -2 and 0 is kept,
        // so the label leaves the count out.
        const int added = package.messageCount - found->messageCount;
        update.newMessages = update.newVersion && added >= 1 ? added : 0;
        updates.append(update);
    }
    return updates;
}

// The chosen languages limit only what is offered as new. A Bible or songbook already installed is
// updated whatever its language, unlike the packages, which packageUpdates filters in both cases.
QList<AppUpdate> libraryUpdates(const QList<RemoteLibraryFile>& bibles, const QList<RemoteLibraryFile>& songbooks,
                                const QList<BibleInfo>& installedBibles, const std::vector<SongbookMeta>& installedSongbooks,
                                const QSet<QString>& chosen)
{
    QList<AppUpdate> updates;
    // Files that are installed but did not qualify as updates also come through here, with
    // `installed` true, and are dropped.
    const auto offerNew = [&](LibraryFileKind kind, const RemoteLibraryFile& file, bool installed) {
        if (!installed && chosen.contains(fileLanguage(file)))
            updates.append(LibraryFileUpdate{kind, file, true});
    };
    for (const RemoteLibraryFile& file : bibles) {
        const auto found = std::find_if(installedBibles.cbegin(), installedBibles.cend(),
                                        [&](const BibleInfo& bible) { return bible.code == file.code; });
        // A version of 0 was never recorded: such a Bible is left as it is.
        if (found != installedBibles.cend() && found->version > 0 && found->version < file.version) {
            updates.append(LibraryFileUpdate{LibraryFileKind::bible, file, false});
            continue;
        }
        offerNew(LibraryFileKind::bible, file, found != installedBibles.cend());
    }
    for (const RemoteLibraryFile& file : songbooks) {
        const auto found = std::find_if(installedSongbooks.cbegin(), installedSongbooks.cend(),
                                        [&](const SongbookMeta& meta) { return meta.code == file.code; });
        // Two kinds of installed songbook are passed over: one without a server version, which
        // leaves nothing to compare, and one modified here, whose changes an update would concern.
        // Neither is offered as new, because it was found.
        if (found != installedSongbooks.cend() && found->serverVersion && !found->localModified
            && *found->serverVersion < file.version) {
            updates.append(LibraryFileUpdate{LibraryFileKind::songbook, file, false});
            continue;
        }
        offerNew(LibraryFileKind::songbook, file, found != installedSongbooks.cend());
    }
    return updates;
}

QString libraryFileCategory(LibraryFileKind kind, const RemoteLibraryFile& file)
{
    if (!file.category.isEmpty())
        return file.category;
    return kind == LibraryFileKind::bible ? QStringLiteral("bibles") : QStringLiteral("cantiques");
}

// Only arms the timer and starts no check itself: check calls shared_from_this, which works only
// once a shared_ptr owns the controller. A null `lastSignatures` gets a string of its own, so
// check can dereference the pointer without testing it.
UpdateController::UpdateController(UpdateSources sources, bool automatic, std::shared_ptr<QString> lastSignatures,
                                   std::unique_ptr<DelayTimer> timer)
    : sources_(std::move(sources))
    , lastSignatures_(lastSignatures ? std::move(lastSignatures) : std::make_shared<QString>())
    , timer_(timer ? std::move(timer) : std::make_unique<QtDelayTimer>())
{
    if (automatic)
        scheduleNext(firstCheckMs);
}

UpdateController::~UpdateController()
{
    // The timer's action holds a bare `this`, so it must not fire once the controller is gone.
    timer_->stop();
}

void UpdateController::scheduleNext(int ms)
{
    timer_->start(ms, [this] {
        // Restarting the timer replaces this action: nothing of it is used afterwards.
        UpdateController* self = this;
        // The next round is set before the check starts, so the 30 minutes run from the start of a
        // check and a slow or failed one does not end the series. If a check is still running when
        // the timer fires, the new call returns at once.
        self->scheduleNext(periodMs);
        runDetached(self->check(false));
    });
}

QCoro::Task<void> UpdateController::checkAfterChange()
{
    const auto self = shared_from_this();
    // Any state change wakes this wait, not just the end of a check, so the flag is tested again
    // each time. Another waiter may also have started a check in between. Nothing suspends between
    // the last test and the call below, so that call is not turned away.
    while (state().checking) {
        auto ended = nextEmission(static_cast<StateNotifierBase*>(this), &StateNotifierBase::stateChanged);
        co_await ended;
    }
    auto checking = check(false);
    co_await checking;
}

QCoro::Task<void> UpdateController::check(bool manual)
{
    // Keeps the controller alive while the coroutine is suspended, even if the provider lets go of
    // it meanwhile.
    const auto self = shared_from_this();
    if (state().checking)
        co_return;
    UpdateState starting = state();
    // The flag is set before the first suspension, which is what keeps a second call from getting
    // past the test above.
    starting.checking = true;
    starting.message.reset();
    setState(starting);

    std::optional<QList<AppUpdate>> found;
    std::exception_ptr failure;
    // Everything is caught so that `checking` is cleared whatever happens; left set, it would
    // block later checks and keep checkAfterChange waiting. The error is kept because its text is
    // needed after the handler.
    try {
        auto finding = findUpdates();
        found = co_await finding;
    } catch (...) {
        failure = std::current_exception();
    }

    // Busy may have changed meanwhile: the rest is taken from the state as it is now.
    UpdateState next = state();
    next.checking = false;
    next.message.reset();
    // An automatic check that fails says nothing and leaves the items, `checked` and the
    // remembered signatures as they were. Only a manual one reports the failure.
    if (found) {
        const QString signatures = updateSignatures(*found);
        const bool changed = signatures != *lastSignatures_;
        *lastSignatures_ = signatures;
        next.items = *found;
        next.checked = true;
        // A dismissed banner comes back only when the list differs. After "sermons/fr:4:null" is
        // dismissed, further checks finding the same leave it hidden; when version 5 is published,
        // the signature becomes "sermons/fr:5:null" and the banner shows again.
        if (changed)
            next.dismissed = false;
        if (manual && found->isEmpty())
            next.message = sorel::tr(QStringLiteral("Tout est à jour."));
    } else if (manual) {
        next.message = sorel::tr(QStringLiteral("Serveur injoignable : {erreur}"), {{QStringLiteral("erreur"), describeError(failure)}});
    }
    setState(next);
}

// Makes its calls one after another, and a failure in any of them ends the whole search. check
// then keeps the previous list, so a half-read server is not taken for one with fewer updates.
QCoro::Task<QList<AppUpdate>> UpdateController::findUpdates()
{
    if (!sources_.api)
        throw ApiException(sorel::tr(QStringLiteral("aucun serveur configuré.")));
    if (sources_.refreshLibrary) {
        auto refreshing = sources_.refreshLibrary();
        co_await refreshing;
    }
    auto languagesCall = sources_.api->languages();
    QList<RemoteLanguage> published = co_await languagesCall;
    if (sources_.refreshTexts) {
        auto texts = sources_.refreshTexts(std::move(published));
        co_await texts;
    }
    auto catalogCall = sources_.api->catalog();
    const QList<RemotePackage> catalog = co_await catalogCall;
    QFuture<QList<InstalledPackage>> installedCall = sources_.repository->installedPackages();
    const QList<InstalledPackage> installed = co_await installedCall;
    auto chosenCall = sources_.languages->read();
    const QSet<QString> chosen = co_await chosenCall;

    QHash<QString, InstalledPackageFacts> facts;
    for (const InstalledPackage& package : installed) {
        // Has to match what RemotePackage::key() gives, since packageUpdates looks the facts up by
        // that key. With another form, an installed package would pass for a new one.
        const QString key = package.categoryCode + u'/' + package.languageCode;
        QFuture<std::optional<QString>> revisionCall = sources_.repository->audioRevision(key);
        const std::optional<QString> revision = co_await revisionCall;
        QFuture<int> countCall = sources_.repository->messageCount(package.categoryCode, package.languageCode);
        const int count = co_await countCall;
        facts.insert(key, InstalledPackageFacts{package.version, revision, count});
    }
    QList<AppUpdate> items = packageUpdates(catalog, facts, chosen);

    auto biblesCall = sources_.api->bibles();
    const QList<RemoteLibraryFile> bibles = co_await biblesCall;
    auto songbooksCall = sources_.api->songbooks();
    const QList<RemoteLibraryFile> songbooks = co_await songbooksCall;
    // The Bible and songbook sources are optional; without one, its installed list is simply
    // empty.
    QList<BibleInfo> installedBibles;
    if (sources_.bibles) {
        auto reading = sources_.bibles->installed();
        installedBibles = co_await reading;
    }
    std::vector<SongbookMeta> installedSongbooks;
    if (sources_.songbooks) {
        auto reading = sources_.songbooks->list();
        installedSongbooks = co_await reading;
    }
    items += libraryUpdates(bibles, songbooks, installedBibles, installedSongbooks, chosen);
    co_return items;
}

QCoro::Task<void> UpdateController::updateAll()
{
    const auto self = shared_from_this();
    if (state().busy || state().items.isEmpty())
        co_return;
    // A copy, because a check ending during the run replaces the list in the state.
    const QList<AppUpdate> items = state().items;
    UpdateState starting = state();
    // A check already running keeps its flag: it still has to end before another one may start.
    starting.busy = true;
    starting.checked = false;
    starting.dismissed = false;
    starting.message.reset();
    setState(starting);

    // Each step reports its own failures in the state of the controller that runs it; the final check lists
    // what was not applied.
    if (std::shared_ptr<ContentController> content = sources_.content ? sources_.content() : nullptr) {
        for (const AppUpdate& item : items) {
            const auto* package = std::get_if<PackageUpdate>(&item);
            if (!package)
                continue;
            // Caught for each package, so that one failure does not keep the following ones from
            // being applied.
            try {
                auto applying = content->applyUpdate(package->package);
                co_await applying;
            } catch (const SorelError&) {
                // The content controller's state says why.
            }
        }
    }
    // Library files go one by one after the packages, and the pages are told to read their books
    // again once, when all are in place.
    for (const AppUpdate& item : items)
        if (const auto* file = std::get_if<LibraryFileUpdate>(&item)) {
            auto applying = applyLibraryFile(*file);
            co_await applying;
        }
    if (sources_.reloadLibraries)
        sources_.reloadLibraries();

    // Audio comes after the packages because downloadAudio looks up the messages of the installed
    // packages, including those this run has just added.
    int downloaded = 0;
    if (sources_.downloadAudio && sources_.downloadAudio()) {
        auto downloading = downloadAudio(items);
        downloaded = co_await downloading;
    }

    // A check started meanwhile (by the timer) looked at the library half-way.
    auto finalCheck = checkAfterChange();
    co_await finalCheck;

    // Taken after the final check, which clears the message and may bring a new list. The outcome
    // is read from what is still listed: any remaining item means an incomplete run. A final check
    // that failed keeps the earlier list and so also ends as incomplete.
    UpdateState done = state();
    done.busy = false;
    done.checking = false;
    done.checked = true;
    done.dismissed = false;
    if (!done.items.isEmpty())
        done.message = sorel::tr(QStringLiteral("Mise à jour incomplète, réessayez."));
    else if (downloaded == 0)
        done.message = sorel::tr(QStringLiteral("Mise à jour terminée."));
    else
        done.message = sorel::tr(QStringLiteral("Mise à jour terminée ({n} audio(s) téléchargé(s))."),
                                 {{QStringLiteral("n"), downloaded}});
    setState(done);
}

// Without a controller for the category nothing is installed and no error is raised; the file then
// shows up again in the final check. New songbooks and known ones take different calls, while a
// Bible goes through the same install in both cases.
QCoro::Task<void> UpdateController::applyLibraryFile(LibraryFileUpdate update)
{
    const QString category = libraryFileCategory(update.kind, update.file);
    if (update.kind == LibraryFileKind::bible) {
        std::shared_ptr<BibleController> bibles = sources_.bibleController ? sources_.bibleController(category) : nullptr;
        if (!bibles)
            co_return;
        auto installing = bibles->install(update.file);
        co_await installing;
        co_return;
    }
    std::shared_ptr<SongbookController> songbooks =
        sources_.songbookController ? sources_.songbookController(category) : nullptr;
    if (!songbooks)
        co_return;
    if (update.isNew) {
        auto installing = songbooks->installFromServer(update.file);
        co_await installing;
        co_return;
    }
    try {
        auto updating = songbooks->updateIfUnmodified(update.file);
        co_await updating;
    } catch (const SorelError&) {
        // An unreadable side-car: the book is left as it is and stays listed.
    }
}

// Gives the number of audio files this run added to the cache. It covers every message with server
// audio in the updated packages, not just the added messages, so files missing from earlier are
// fetched too, even when only the version changed.
QCoro::Task<int> UpdateController::downloadAudio(QList<AppUpdate> items)
{
    std::shared_ptr<AudioDownloadController> downloads = sources_.audioDownloads ? sources_.audioDownloads() : nullptr;
    if (!downloads || !sources_.audioCache)
        co_return 0;
    QFuture<QList<InstalledPackage>> installedCall = sources_.repository->installedPackages();
    const QList<InstalledPackage> installed = co_await installedCall;
    int count = 0;
    for (const AppUpdate& item : items) {
        const auto* update = std::get_if<PackageUpdate>(&item);
        if (!update)
            continue;
        const auto package = std::find_if(installed.cbegin(), installed.cend(), [&](const InstalledPackage& each) {
            return each.categoryCode == update->package.category && each.languageCode == update->package.language;
        });
        // A package whose installation failed may still be absent here; it has no messages to
        // fetch audio for.
        if (package == installed.cend())
            continue;
        QFuture<QList<MessageSummary>> messagesCall =
            sources_.repository->messagesWithRemoteAudio(package->categoryCode, package->languageCode);
        const QList<MessageSummary> messages = co_await messagesCall;
        for (const MessageSummary& message : messages) {
            if (!message.remoteAudio || sources_.audioCache->isCached(*message.remoteAudio))
                continue;
            try {
                auto downloading = downloads->download(message);
                co_await downloading;
            } catch (const SorelError&) {
                continue; // a failed download is not counted
            }
            // The cache is asked again because a download can return without an exception and
            // still leave no file. Files cached beforehand were skipped above and are not counted.
            if (sources_.audioCache->isCached(*message.remoteAudio))
                ++count;
        }
    }
    co_return count;
}

// Hides the list without emptying it, so updateAll can still apply it. The remembered signatures
// stay as they are, which lets the next check see whether anything changed.
void UpdateController::dismiss()
{
    UpdateState next = state();
    next.dismissed = true;
    next.message.reset();
    setState(next);
}

// ---- Providers

namespace {

// The last signature list of the profile: it outlives the controllers the setting rebuilds.
const Provider<QString>& updateSignaturesProvider()
{
    static const Provider<QString> provider(
        QStringLiteral("updateSignatures"), [](Ref&) { return std::make_shared<QString>(); }, {databasesProvider()});
    return provider;
}

// Turns a provider that fails with a SorelError into a null source, so the controller can still be
// built without it. Other exceptions pass through.
template <typename T>
std::shared_ptr<T> readOrNone(Ref& ref, const Provider<T>& provider)
{
    try {
        return ref.read(provider);
    } catch (const SorelError&) {
        return nullptr;
    }
}

} // namespace

const Provider<UpdateController>& updateControllerProvider()
{
    static const Provider<UpdateController> provider(
        QStringLiteral("updateController"),
        [](Ref& ref) {
            // Watched, not read, so that changing the setting builds a new controller with or
            // without its timer.
            const bool automatic = ref.watch(updateChecksProvider())->state();
            UpdateSources sources;
            // May be null, for instance when the provider fails; each check then ends in the
            // exception findUpdates throws for a missing server.
            sources.api = readOrNone(ref, apiClientProvider());
            sources.repository = ref.read(contentRepositoryProvider());
            sources.languages = ref.read(chosenLanguagesProvider());
            sources.bibles = readOrNone(ref, bibleRepositoryProvider());
            sources.songbooks = readOrNone(ref, songbookStoreProvider());
            sources.audioCache = readOrNone(ref, audioCacheProvider());

            // The controllers are read when they are used, from the scope this controller lives in.
            std::shared_ptr<LaterReads> later = LaterReads::of(ref);
            sources.content = [later] { return later->read(contentControllerProvider()); };
            sources.bibleController = [later](const QString& category) {
                return later->read(bibleControllerProvider()(category));
            };
            sources.songbookController = [later](const QString& category) {
                return later->read(songbookControllerProvider(category));
            };
            sources.audioDownloads = [later] { return later->read(audioDownloadControllerProvider()); };
            // A coroutine lambda keeps its captures in the lambda object, not in its own frame.
            // This one and refreshTexts are stored in the controller's sources, which `self` in
            // check keeps alive until they finish.
            sources.refreshLibrary = [later]() -> QCoro::Task<void> {
                if (std::shared_ptr<CategoryController> categories = later->read(categoriesProvider())) {
                    auto refreshing = categories->refresh();
                    co_await refreshing;
                }
                if (std::shared_ptr<SpeakerController> speakers = later->read(speakersProvider())) {
                    auto refreshing = speakers->refresh();
                    co_await refreshing;
                }
            };
            std::shared_ptr<ApiClient> api = sources.api;
            std::shared_ptr<ChosenLanguages> languages = sources.languages;
            sources.refreshTexts = [later, api, languages](QList<RemoteLanguage> published) -> QCoro::Task<void> {
                std::shared_ptr<InterfaceTranslationsController> texts = later->read(interfaceTranslationsProvider());
                if (!texts || !api)
                    co_return;
                auto reading = languages->read();
                const QSet<QString> chosen = co_await reading;
                auto refreshing = texts->refresh(std::move(published), chosen, *api);
                co_await refreshing;
            };
            std::shared_ptr<StateNotifier<int>> files = ref.read(libraryFilesRevisionProvider());
            // The number itself means nothing here; raising it gives the notifier a different
            // state at each call.
            sources.reloadLibraries = [files] { files->setState(files->state() + 1); };
            std::shared_ptr<SettingsController> settings = readOrNone(ref, settingsControllerProvider());
            // Read at the moment of the call, so a setting changed during a run counts if the
            // audio step has not been reached. Without settings, no audio is downloaded.
            sources.downloadAudio = [settings] { return settings && settings->state().autoDownloadAudio; };
            return std::make_shared<UpdateController>(std::move(sources), automatic, ref.read(updateSignaturesProvider()));
        },
        {updateChecksProvider(), contentRepositoryProvider(), chosenLanguagesProvider()});
    return provider;
}

} // namespace sorel
