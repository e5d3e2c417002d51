/*
 * Keeps the signed-in account's scores, song lists, Bibles, songbooks and annotations matched with
 * the server, one run at a time. Account changes, the extension and a repeating timer go through a
 * debounce to synchronize, which queues a run behind the previous one's future. A run loads the
 * record of earlier exchanges, fetches one manifest and compares items here, there and in the
 * record; the record is stored again even when the exchange fails. Coroutines that use the
 * controller hold a copy of its alive flag and test it after waiting.
 */
#include "core/controllers/sync/cloud_sync_controller.h"

#include "core/app/off_main_thread.h"
#include "core/app/translations.h"
#include "core/app/uncaught_error.h"
#include "core/controllers/scores/scores_controller.h"
#include "core/json/json.h"
#include "core/models/api/api_records.h"
#include "core/models/scores/score_entry.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/annotations/annotation_repository.h"
#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/importers/import_format_error.h"
#include "core/services/solfa/score_musicxml.h"
#include "core/session/cloud_sync_extension.h"
#include "core/services/songbooks/song_lists_controller.h"
#include "core/services/songbooks/songbook_store.h"
#include "core/services/sync/sync_service.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>

namespace sorel {

namespace {

// Rethrows the stored exception so that the handlers can sort it by type: an API error gives its
// detail, the program's own errors their message, other standard exceptions their what() text.
// Whatever fits none of these gets a fixed sentence.
QString failureText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& error) {
        return boundedText(error.detail());
    } catch (const SorelError& error) {
        return boundedText(error.message());
    } catch (const std::exception& error) {
        return boundedText(QString::fromUtf8(error.what()));
    } catch (...) {
        return sorel::tr(QStringLiteral("Erreur inattendue."));
    }
}

// An error that carries no status compares unequal to every number, so it never passes for a 400
// or a 404.
bool hasStatus(const ApiException& error, int status)
{
    return error.status() == std::optional<int>(status);
}

// The division drops what is smaller than a millisecond: 1,500,999 µs becomes 1,500 ms. The
// conversion to local time changes how the moment is expressed, not the moment itself.
QDateTime toDateTime(const ScoreTime& time)
{
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(time.microsSinceEpoch / 1000, Qt::UTC);
    return time.utc ? moment : moment.toLocalTime();
}

// Keys in order of first appearance: local ones, then the manifest's, then the record's.
template <typename A, typename B>
QStringList keysInOrder(const QStringList& local, const QMap<QString, A>& manifest, const QMap<QString, B>& record)
{
    // With a and b here, b and c in the manifest, a and d in the record, the result is a, b, c, d.
    // Keys known only to the record are included so that an item gone from both sides still gets
    // its turn and its mark can be dropped.
    QStringList keys = local;
    QSet<QString> seen(local.begin(), local.end());
    for (const QString& key : manifest.keys())
        if (!seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    for (const QString& key : record.keys())
        if (!seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    return keys;
}

// A manifest entry's state.
ServerCopy remoteOf(const CloudFileInfo* info)
{
    // A deletion the server remembers is kept apart from an item it has no entry for, because the
    // two can call for different actions.
    if (!info)
        return ServerCopy::absent;
    return info->deleted ? ServerCopy::deleted : ServerCopy::present;
}

// Fills only the fields the score leaves blank, so values carried by the score itself win over the
// server's. The songbook and the song's Guid go in as a pair or not at all, since one without the
// other makes no link.
void applyServerScoreMeta(SolfaDoc& doc, const ScoreServerMeta& meta)
{
    if (meta.isEmpty())
        return;
    if (doc.number.trimmed().isEmpty())
        doc.number = meta.number;
    if (doc.language.trimmed().isEmpty())
        doc.language = meta.language;
    if (doc.hymnType.trimmed().isEmpty())
        doc.hymnType = meta.hymnType;
    if (doc.themes.isEmpty())
        doc.themes = meta.themes;
    if (!doc.hasSongLink() && !meta.songbook.trimmed().isEmpty() && !meta.songGuid.trimmed().isEmpty()) {
        doc.songbook = meta.songbook;
        doc.songGuid = meta.songGuid;
    }
}

ScoreServerMeta metaOf(const SolfaDoc& doc)
{
    ScoreServerMeta meta;
    meta.number = doc.number;
    meta.language = doc.language;
    meta.themes = doc.themes;
    meta.hymnType = doc.hymnType;
    meta.songbook = doc.songbook;
    meta.songGuid = doc.songGuid;
    return meta;
}

// One local Bible or songbook imported from a file.
struct LocalFile {
    QString kind; // "bible" or "songbook"
    QString code;
    QString name;
    QString path; // Bibles: the file to read
    QDateTime updated;
    // Set for a songbook found in the folder but missing from the store's list. Its path and time
    // stay empty, and syncFiles neither reads nor hashes it.
    bool unreadable = false;
};

// The path is taken by value because the coroutine's frame must own it across the wait. A file
// that cannot be opened throws, so it does not pass for an empty one.
QCoro::Task<QByteArray> readBytes(QString path)
{
    auto reading = offMainThread(QFileInfo(path).size(), [path]() {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw SorelError(sorel::tr(QStringLiteral("Fichier illisible : {chemin}"), {{QStringLiteral("chemin"), path}}));
        return file.readAll();
    });
    co_return co_await reading;
}

// Items compared one after the other without waiting for anything are given back to the event loop every so
// often, so that a profile of thousands of scores keeps the window answering.
constexpr qsizetype itemsPerTurn = 200;

QCoro::Task<void> yieldEvery(qsizetype index)
{
    // With 200 items per turn the pause falls at indexes 199, 399 and so on; the zero-length sleep
    // is enough to let waiting events be handled. Other indexes return at once.
    if (index % itemsPerTurn != itemsPerTurn - 1)
        co_return;
    auto pausing = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await pausing;
}

QCoro::Task<QString> hashOf(QByteArray bytes)
{
    auto hashing = offMainThread(bytes, [](QByteArray input) { return bytesSha(input); });
    co_return co_await hashing;
}

} // namespace

// Label and progress are replaced on every call, so an empty progress clears the old one. Busy and
// restoring change only when given, the error goes only when asked, and the remaining fields carry
// over.
CloudSyncState CloudSyncState::copyWith(QString newEtape, std::optional<double> newProgress, std::optional<bool> newBusy,
                                        std::optional<bool> newRestoring, bool clearError) const
{
    CloudSyncState next = *this;
    next.etape = std::move(newEtape);
    next.progress = newProgress;
    if (newBusy)
        next.busy = *newBusy;
    if (newRestoring)
        next.restoring = *newRestoring;
    if (clearError)
        next.erreur.reset();
    return next;
}

// One run's state. The run's coroutines reach the profile only through `sources` and report through `step`,
// never through the controller, which may end while a run waits on the server.
QString cloudSyncSubtitle(const CloudSyncState& state)
{
    // The order of the tests decides what is shown: a run under way hides an error, an error hides
    // the last date, and a state without a date gives an empty line.
    if (state.busy)
        return state.etape.isEmpty()
                   ? sorel::tr(QStringLiteral("Synchronisation…"))
                   : sorel::tr(QStringLiteral("Synchronisation : {etape}…"), {{QStringLiteral("etape"), state.etape}});
    if (state.erreur)
        return sorel::tr(QStringLiteral("Échec : {erreur}"), {{QStringLiteral("erreur"), *state.erreur}});
    if (!state.lastSync)
        return {};
    QString line = sorel::tr(QStringLiteral("Dernière synchronisation : {date}"),
                             {{QStringLiteral("date"), state.lastSync->toString(QStringLiteral("dd/MM/yyyy HH:mm"))}});
    if (state.summary)
        line += QStringLiteral(" · ") + *state.summary;
    return line;
}

// Held through a shared pointer by the run's coroutines, which keeps record, manifest and counts
// in place while they wait, even after the controller has ended. The extension gets raw pointers
// into it. The score hashes are shared with the controller, so they last from one run to the next.
struct CloudSyncController::Run {
    std::shared_ptr<const CloudSyncSources> sources;
    std::shared_ptr<ScoreHashes> scoreHashes;
    std::function<void(const QString&, std::optional<double>)> step;
    SyncRecord record;
    SyncCounts counts;
    CloudManifest manifest;
    bool restore = false;
    bool biblesChanged = false;
    bool songbooksChanged = false;
};

CloudSyncController::CloudSyncController(CloudSyncSources sources, std::unique_ptr<DelayTimer> debounce,
                                         std::unique_ptr<DelayTimer> period, QObject* parent)
    : StateNotifier(CloudSyncState{}, parent)
    , sources_(std::make_shared<CloudSyncSources>(std::move(sources)))
    , debounce_(debounce ? std::move(debounce) : std::make_unique<QtDelayTimer>())
    , period_(period ? std::move(period) : std::make_unique<QtDelayTimer>())
{
    if (sources_->deviceName.isEmpty())
        sources_->deviceName = QSysInfo::machineHostName();
    if (!sources_->now)
        sources_->now = [] { return QDateTime::currentDateTime(); };
    // An already finished future takes the place of a previous run, so the first run has something
    // to wait on and starts without delay.
    QPromise<void> done;
    done.start();
    done.finish();
    pending_ = done.future();
    if (sources_->account)
        accountChanged(sources_->account());
    // The extension can call back after the controller has ended; the weak pointer and the flag
    // behind it turn such a call into nothing.
    if (sources_->extension)
        sources_->extension->listen([this, alive = std::weak_ptr<bool>(alive_)](int delayMs) {
            if (auto living = alive.lock(); living && *living)
                schedule(delayMs);
        });
    // Every 180 s, whatever the runs do; the timer restarts itself.
    struct Ticker {
        // Each firing goes through schedule, so the account test and the rule of one run at a time
        // hold for it too; only then is the timer armed for the next round.
        static void arm(CloudSyncController* self)
        {
            self->period_->start(periodMs, [self] {
                self->schedule(0);
                arm(self);
            });
        }
    };
    Ticker::arm(this);
}

// Suspended coroutines share the flag cleared here and see it when they resume. The timers are
// stopped because their callbacks capture this.
CloudSyncController::~CloudSyncController()
{
    *alive_ = false;
    debounce_->stop();
    period_->stop();
}

void CloudSyncController::accountChanged(const std::optional<QString>& email)
{
    // Being told the same address again schedules nothing; only an address that differs from the
    // last one seen starts the sign-in delay.
    if (email && email != lastEmail_)
        schedule(signInDelayMs);
    if (email)
        lastEmail_ = email;
}

void CloudSyncController::schedule(int delayMs)
{
    // The account is looked up when the delay ends, not when it begins, so a sign-out in between
    // leaves the run unstarted.
    debounce_->start(delayMs, [this] {
        if (sources_->account && sources_->account())
            synchronize();
    });
}

QFuture<void> CloudSyncController::synchronize(bool restore)
{
    // A call during a run starts nothing itself: it gets the current run's future and leaves a
    // flag, from which chained schedules one more run however many calls came in.
    if (state().busy) {
        followUp_ = true;
        return pending_;
    }
    // Busy turns true only once runOnce has read the record, so a call before that gets a run of
    // its own, which waits for the earlier future. pending_ is replaced before the coroutine
    // starts, because it is the link the next call chains onto.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    const QFuture<void> previous = pending_;
    pending_ = promise->future();
    runDetached(chained(previous, promise, restore));
    return pending_;
}

QCoro::Task<> CloudSyncController::chained(QFuture<void> previous, std::shared_ptr<QPromise<void>> done, bool restore)
{
    // This copy keeps the flag readable when the controller is destroyed during a wait; reading
    // the member then would touch freed memory.
    const std::shared_ptr<bool> alive = alive_;
    co_await previous;
    if (*alive) {
        QCoro::Task<void> running = runOnce(restore);
        co_await running;
    }
    if (*alive && followUp_) {
        // Cleared before scheduling, so that calls made during the next run raise it afresh.
        followUp_ = false;
        schedule();
    }
    // Reached also when the controller has ended, so that whoever waits on this future, a later
    // run or a sign-out, is released.
    done->finish();
}

// Answers with the reason why something may not have reached the server, or with nothing when the
// state holds no error and the last run had no refused item.
QCoro::Task<std::optional<QString>> CloudSyncController::sendBeforeLogout()
{
    const std::shared_ptr<bool> alive = alive_;
    // A run under way may have passed the step of something saved since: it ends first, then one more run sends
    // everything as it is now, before the sign-out wipes this computer.
    while (*alive && state().busy) {
        // Copied into the frame because pending_ can be replaced during the wait. The loop then
        // tests busy again, as another run may have begun.
        QFuture<void> current = pending_;
        co_await current;
    }
    if (*alive) {
        QFuture<void> running = synchronize();
        co_await running;
    }
    // A controller that ended meanwhile (the profile closed) cannot say the data reached the server.
    if (!*alive)
        co_return sorel::tr(QStringLiteral("La synchronisation a été interrompue avant la fin."));
    if (state().erreur)
        co_return state().erreur;
    // A refused item does not fail a run, so refusals have to be asked for separately from the
    // error.
    if (!lastRefused_.isEmpty())
        co_return sorel::tr(QStringLiteral("Refusé par le serveur (gardé sur ce poste) : {liste}."),
                     {{QStringLiteral("liste"), lastRefused_.join(QStringLiteral(" ; "))}});
    co_return std::nullopt;
}

void CloudSyncController::step(const QString& label, std::optional<double> progress)
{
    if (*alive_)
        setState(state().copyWith(label, progress));
}

QCoro::Task<void> CloudSyncController::runOnce(bool restore)
{
    const std::shared_ptr<bool> alive = alive_;
    // With its own hold on the flag and the sources, the run can still write its record when the
    // controller goes away halfway.
    const std::shared_ptr<const CloudSyncSources> sources = sources_;
    const std::optional<QString> email = sources->account ? sources->account() : std::nullopt;
    if (!email)
        co_return;
    auto run = std::make_shared<Run>();
    run->sources = sources;
    run->scoreHashes = scoreHashes_;
    run->step = [this, alive](const QString& label, std::optional<double> progress) {
        if (*alive)
            step(label, progress);
    };
    auto reading = sources->annotations->getValue(SyncRecord::storageKey);
    const std::optional<QString> stored = co_await reading;
    // The record names every item exchanged: read on a worker when it is large.
    auto decoding = offMainThread(stored.value_or(QString()), [known = stored.has_value()](QString text) {
        return SyncRecord::read(known ? std::optional<QString>(std::move(text)) : std::nullopt);
    });
    run->record = co_await decoding;
    // An empty record gives no base for telling a change or a deletion from an item never seen, so
    // such a run is treated as a restore even when none was asked for.
    run->restore = restore || run->record.isEmpty();
    if (!*alive)
        co_return;
    // Sets busy and clears the previous error in one change of state. From here on, synchronize
    // answers with this run's future instead of queuing another.
    setState(state().copyWith(QString(), std::nullopt, true, run->restore, true));

    // The exception is put aside rather than dealt with in the handler: the record must still be
    // written, and the language forbids co_await inside a catch block.
    std::exception_ptr failure;
    try {
        auto exchanging = exchange(run);
        co_await exchanging;
    } catch (...) {
        failure = std::current_exception();
    }
    // What was exchanged before an error stays recorded.
    try {
        auto encoding = onOneShotThread([record = run->record] { return record.toText(); });
        const QString text = co_await encoding;
        auto writing = sources->annotations->setValue(SyncRecord::storageKey, text);
        co_await writing;
    } catch (...) {
        // A failure to write the record is reported only when the exchange itself went through, so
        // the first cause is the one shown.
        if (!failure)
            failure = std::current_exception();
    }
    // Told even after a failure or after the controller's end, since files may already have been
    // replaced or removed by then. The flags gather the changes to many files into one notice per
    // kind.
    if (sources->changed) {
        if (run->biblesChanged)
            sources->changed(QStringLiteral("bibles"));
        if (run->songbooksChanged)
            sources->changed(QStringLiteral("songbooks"));
    }
    if (!*alive)
        co_return;
    lastRefused_ = run->counts.refused;
    // Starting from a default state drops the last step's label and progress. After a failure the
    // time of the last successful run is carried over, but its summary is not.
    CloudSyncState final;
    if (failure) {
        qWarning().noquote() << "Synchronisation du compte interrompue :" << failureText(failure);
        final.restoring = state().restoring;
        final.lastSync = state().lastSync;
        final.erreur = failureText(failure);
    } else {
        final.lastSync = sources->now();
        final.summary = syncSummary(run->counts);
    }
    setState(final);
}

QCoro::Task<void> CloudSyncController::exchange(std::shared_ptr<Run> run)
{
    // The reference stays valid across the waits because this frame holds the run, and the run
    // holds the sources.
    const CloudSyncSources& src = *run->sources;
    auto fetching = src.api->manifest();
    // Fetched once per run: the following steps compare with this picture, so what another
    // computer changes meanwhile shows up only through a save that is not accepted or in the next
    // run.
    run->manifest = co_await fetching;
    if (src.extension) {
        CloudSyncRun part;
        part.api = src.api.get();
        part.manifest = &run->manifest;
        part.record = &run->record;
        part.counts = &run->counts;
        // A record that holds scores or files but no section makes this a first exchange for the
        // sections alone; the other items keep their normal comparison.
        part.restore = run->restore || run->record.sections.isEmpty();
        part.deviceName = src.deviceName;
        part.step = run->step;
        auto sections = src.extension->synchronize(std::move(part));
        co_await sections;
    }
    if (src.scores) {
        auto scores = syncScores(run);
        co_await scores;
    }
    if (src.songLists) {
        auto lists = syncSongLists(run);
        co_await lists;
    }
    if (src.bibles || src.songbooks) {
        auto files = syncFiles(run);
        co_await files;
    }
    if (src.songbooks) {
        auto copies = syncOwnCopies(run);
        co_await copies;
    }
    run->step(sorel::tr(QStringLiteral("Annotations")), std::nullopt);
    if (src.journal) {
        // account is called without a test because a run gets this far only after runOnce has
        // obtained an address from it.
        auto journal = src.journal->synchronize(src.account().value_or(QString()));
        const SyncReport report = co_await journal;
        run->counts.sent += report.sent;
        run->counts.received += report.applied;
        if (report.applied > 0 && src.changed)
            src.changed(QStringLiteral("annotations"));
    }
}

QCoro::Task<void> CloudSyncController::syncScores(std::shared_ptr<Run> run)
{
    const CloudSyncSources& src = *run->sources;
    QMap<QString, std::shared_ptr<ScoreEntry>> local;
    QStringList localKeys;
    QMap<QString, QString> localHash;
    // Only the entries that changed since the last run are written out and hashed again (every edit gives a new
    // version or change time, the trash its flag, an entry from the account a new object).
    std::vector<Json> forms;
    QStringList formKeys;
    ScoreHashes& known = *run->scoreHashes;
    for (const std::shared_ptr<ScoreEntry>& entry : src.scores->state().entries) {
        const QString key = scoreKey(entry->id);
        // Two entries with the same id share one key: the first is taken and later ones are passed
        // over for this run.
        if (local.contains(key))
            continue;
        local.insert(key, entry);
        localKeys << key;
        const auto cached = known.constFind(key);
        // A cached hash is reused only when object, version, change time and trash flag all match;
        // the same address alone would not prove the same content.
        if (cached != known.constEnd() && cached->entry == entry.get() && cached->version == entry->version
            && cached->updated == entry->updated && cached->trashed == entry->trashed) {
            localHash.insert(key, cached->hash);
            continue;
        }
        forms.push_back(entry->toJson());
        formKeys << key;
    }
    if (!forms.empty()) {
        // The JSON forms are built from the live entries on the calling thread; only writing them
        // as text and hashing goes to the worker. The hashes come back in the order of formKeys,
        // so index i of one belongs to index i of the other.
        auto hashing = onOneShotThread([forms = std::move(forms)]() {
            QStringList out;
            for (const Json& form : forms)
                out << bytesSha(json::dump(form));
            return out;
        });
        const QStringList hashes = co_await hashing;
        for (qsizetype i = 0; i < formKeys.size(); ++i) {
            const std::shared_ptr<ScoreEntry>& entry = local.value(formKeys[i]);
            localHash.insert(formKeys[i], hashes.value(i));
            known.insert(formKeys[i], ScoreHash{entry.get(), entry->version, entry->updated, entry->trashed, hashes.value(i)});
        }
    }

    const QStringList keys = keysInOrder(localKeys, run->manifest.scores, run->record.scores);
    for (qsizetype index = 0; index < keys.size(); ++index) {
        auto pausing = yieldEvery(index);
        co_await pausing;
        const QString& key = keys[index];
        // With four keys the fraction runs 0, 0.25, 0.5, 0.75; it tells how many items are done
        // before this one, so it stays below 1.
        run->step(sorel::tr(QStringLiteral("Partitions")), double(index) / double(keys.size()));
        // A key in a form that is not recognised is passed over before any comparison, so nothing
        // is sent, deleted or recorded for it.
        if (!isScoreKey(key)) {
            qWarning().noquote() << "Clé de partition inconnue, passée :" << boundedText(key, 200);
            continue;
        }
        const std::shared_ptr<ScoreEntry> entry = local.value(key);
        // The contains test has to come first: operator[] on a QMap inserts a default entry for a
        // missing key, and that would pass for an entry of the server.
        const CloudFileInfo* server = run->manifest.scores.contains(key) ? &run->manifest.scores[key] : nullptr;
        ItemSituation item;
        item.local = entry ? LocalState::present : LocalState::absent;
        item.remote = remoteOf(server);
        if (run->record.scores.contains(key))
            item.record = run->record.scores.value(key);
        item.localHash = localHash.value(key);
        item.remoteHash = server ? server->sha256 : QString();
        item.remoteClientTime = server ? server->clientUpdatedAt : std::nullopt;
        item.localUpdated = entry ? toDateTime(entry->updated) : QDateTime();
        item.restore = run->restore;
        switch (scoreAction(item)) {
        // recordSame changes nothing for scores, unlike for files: a score's local hash covers its
        // JSON and the server's covers MusicXML, so there is no common hash to write on both
        // sides.
        case SyncAction::nothing:
        case SyncAction::recordSame:
            break;
        case SyncAction::forget:
            run->record.scores.remove(key);
            break;
        case SyncAction::fetch: {
            auto fetching = fetchScore(run, key);
            co_await fetching;
            break;
        }
        case SyncAction::deleteRemote: {
            // The mark goes only after the server has answered. If the call throws, the mark is
            // still there and the next run can decide on the deletion again.
            auto deleting = src.api->deleteScore(key);
            co_await deleting;
            run->record.scores.remove(key);
            ++run->counts.sent;
            break;
        }
        case SyncAction::removeLocal: {
            // entry is used without a null test here and when sending, which relies on scoreAction
            // choosing these two actions only for a score present on this computer.
            auto removing = src.scores->removeFromAccount(entry->id);
            co_await removing;
            run->record.scores.remove(key);
            ++run->counts.received;
            break;
        }
        case SyncAction::send: {
            const QString xml = ScoreMusicXml::exportScore(*entry);
            const QString title = entry->doc ? entry->doc->title : QString();
            bool accepted = false;
            bool refused = false;
            QString refusal;
            // A 400 concerns this one score: it joins the refusals, gets no new mark, and the loop
            // goes on to the next key. Any other API error leaves the loop and ends the run.
            try {
                auto saving = src.api->saveScore(key, xml, entry->doc ? metaOf(*entry->doc) : ScoreServerMeta{},
                                                      title, toDateTime(entry->updated));
                accepted = co_await saving;
            } catch (const ApiException& error) {
                if (!hasStatus(error, 400))
                    throw;
                refused = true;
                refusal = sorel::tr(QStringLiteral("partition « {nom} » ({erreur})"),
                             {{QStringLiteral("nom"), title}, {QStringLiteral("erreur"), error.detail()}});
            }
            if (refused) {
                run->counts.refused << refusal;
            } else if (accepted) {
                // Each half of the mark keeps its own form, the JSON hash for this side and the
                // hash of the MusicXML just sent for the server's side.
                run->record.scores[key] = HashMark{item.localHash, bytesSha(xml.toUtf8())};
                ++run->counts.sent;
            } else {
                // A save that is turned down without an error means the server keeps its own copy,
                // so that copy is fetched in its place.
                auto fetching = fetchScore(run, key);
                co_await fetching;
            }
            break;
        }
        }
    }
}

QCoro::Task<bool> CloudSyncController::fetchScore(std::shared_ptr<Run> run, QString key)
{
    const CloudSyncSources& src = *run->sources;
    auto downloading = src.api->downloadScore(key);
    const QByteArray bytes = co_await downloading;
    // Only the exact form is taken here; a score that does not carry it (read as a new score named by the key, or
    // refused by the importer), or carries another score than its key names, is left on the server.
    std::optional<ScoreEntry> read;
    try {
        read = ScoreMusicXml::read(bytes, key);
    } catch (const ImportFormatError& error) {
        qWarning().noquote() << "Partition du serveur illisible :" << key << error.message();
    }
    if (!read || scoreKey(read->id) != key) {
        // No mark is written and nothing stored here is touched, so the next run meets the same
        // key again.
        qWarning().noquote() << "Partition du serveur sans partition exacte, passée :" << key;
        co_return false;
    }
    // Filled in before the hash is taken, so the added fields count as part of the stored score
    // and do not look like a local edit in the next run.
    if (read->doc && run->manifest.scores.contains(key))
        applyServerScoreMeta(*read->doc, run->manifest.scores.value(key).meta);
    auto entry = std::make_shared<ScoreEntry>(std::move(*read));
    const QString stored = bytesSha(json::dump(entry->toJson()));
    auto putting = src.scores->putFromAccount(entry);
    co_await putting;
    // Written only after the score has been stored: if storing throws, no mark claims a score that
    // did not arrive.
    run->record.scores[key] = HashMark{stored, bytesSha(bytes)};
    ++run->counts.received;
    co_return true;
}

QCoro::Task<void> CloudSyncController::syncSongLists(std::shared_ptr<Run> run)
{
    const CloudSyncSources& src = *run->sources;
    // The lists live in the same section maps as the configuration's sections, in the manifest and
    // in the record, under this name.
    const QString name = QStringLiteral("listes");
    SongListsController& lists = *src.songLists;
    if (!lists.state()) {
        auto loading = lists.build();
        co_await loading;
    }
    const std::optional<CloudSectionInfo> remote = run->manifest.sections.contains(name)
                                                       ? std::optional(run->manifest.sections.value(name))
                                                       : std::nullopt;
    const std::optional<SectionMark> mark = run->record.sections.contains(name)
                                                ? std::optional(run->record.sections.value(name))
                                                : std::nullopt;
    run->step(sorel::tr(QStringLiteral("Mes listes")), std::nullopt);
    const Json localJson = lists.exportLists();
    const QString localHash = canonicalSha(localJson);

    // This lambda and the next are coroutines whose captures live in the closure, not in the
    // coroutine frame. Naming both closures and awaiting their tasks inside this function keeps
    // the captures valid.
    const auto apply = [&](CloudSection section, bool merging) -> QCoro::Task<void> {
        SongLists received = SongListsController::decode(section.data);
        // Without merging, the received lists replace the ones here as a whole, so a list that is
        // missing from the server's section goes away here too.
        if (merging)
            received = SongList::merge(received, lists.state().value_or(SongLists{}));
        auto saving = lists.save(std::move(received));
        co_await saving;
        // Hashed from a new export after saving, not from the received data, so a difference in
        // how this side writes the lists does not read as an edit.
        run->record.sections[name] = SectionMark{section.version, canonicalSha(lists.exportLists())};
        ++run->counts.received;
    };
    // A refusal carries the server's newer section: the two are merged as on a first run (per list, the later
    // update wins) and the merge is sent on that version, so a later edit here is not thrown away. Another
    // computer saving between the tries leaves the merge recorded on the server's version for the next run.
    const auto send = [&](Json data, std::optional<qint64> base) -> QCoro::Task<void> {
        constexpr int tries = 3;
        for (int attempt = 1;; ++attempt) {
            // If a save on version 4 is refused with version 6, the lists are merged with 6 and
            // tried again with 6 as the base. The third refusal ends the loop.
            auto saving = src.api->saveSection(name, data, base, src.deviceName, src.now());
            const QPair<CloudSection, bool> answer = co_await saving;
            if (answer.second) {
                // The hash is that of the data sent, not of the lists as they stand now, so an
                // edit made during the upload differs from the mark and is sent by a later run.
                run->record.sections[name] = SectionMark{answer.first.version, canonicalSha(data)};
                ++run->counts.sent;
                co_return;
            }
            auto applying = apply(answer.first, true);
            co_await applying;
            data = lists.exportLists();
            // Equal hashes mean the merge holds nothing the server lacks, so another save would be
            // pointless. Otherwise the mark written by apply is replaced with the server's own
            // hash, which lets what was merged here still count as a local change next time.
            if (canonicalSha(data) == canonicalSha(answer.first.data) || attempt == tries) {
                run->record.sections[name] = SectionMark{answer.first.version, canonicalSha(answer.first.data)};
                co_return;
            }
            base = answer.first.version;
        }
    };
    try {
        if (!remote) {
            // Lists already recorded with this hash and a version are not sent again even though
            // the manifest has no such section; in the other cases they are saved without a base
            // version.
            if (!(mark && mark->sha == localHash && mark->version)) {
                auto sending = send(localJson, std::nullopt);
                co_await sending;
            }
        } else if (!mark || run->restore) {
            auto fetching = src.api->section(name);
            const CloudSection section = co_await fetching;
            auto applying = apply(section, true);
            co_await applying;
            const Json merged = lists.exportLists();
            // When the merge gives exactly what the server holds, the mark left by apply is enough
            // and no save is made.
            if (canonicalSha(merged) != canonicalSha(section.data)) {
                auto sending = send(merged, section.version);
                co_await sending;
            }
        } else if (mark->sha == localHash) {
            if (mark->version != remote->version) {
                auto fetching = src.api->section(name);
                const CloudSection section = co_await fetching;
                // The lists still match the recorded hash, so there is no edit here to lose and
                // the server's section can replace them without a merge.
                auto applying = apply(section, false);
                co_await applying;
            }
        } else {
            auto sending = send(localJson, mark->version);
            co_await sending;
        }
    } catch (const ApiException& error) {
        // A 404 ends this step alone and the run goes on to the files; other statuses end the run.
        if (!hasStatus(error, 404))
            throw;
    }
}

QCoro::Task<void> CloudSyncController::syncFiles(std::shared_ptr<Run> run)
{
    const CloudSyncSources& src = *run->sources;
    QMap<QString, LocalFile> local;
    QStringList localKeys;
    if (src.bibles) {
        auto listing = src.bibles->installed();
        const QList<BibleInfo> bibles = co_await listing;
        for (const BibleInfo& bible : bibles) {
            // Only Bibles without a version above 0 are exchanged by this step; those with one,
            // and codes that isSyncCode rejects, give no local item.
            if (bible.version > 0 || !isSyncCode(bible.code))
                continue;
            LocalFile file{QStringLiteral("bible"), bible.code, bible.name,
                           QDir(src.bibles->folder()).filePath(bible.code + QStringLiteral(".json")), {}, false};
            file.updated = QFileInfo(file.path).lastModified();
            const QString key = QStringLiteral("bible/") + bible.code;
            local.insert(key, file);
            localKeys << key;
        }
    }
    if (src.songbooks) {
        auto listing = src.songbooks->list();
        const std::vector<SongbookMeta> books = co_await listing;
        QSet<QString> listed;
        for (const SongbookMeta& book : books) {
            // Noted before the filter, so that a book left out for its server version or its code
            // is not taken for an unreadable one by the folder scan.
            listed.insert(book.code);
            if (book.serverVersion || !isSyncCode(book.code))
                continue;
            LocalFile file{QStringLiteral("songbook"), book.code, book.name, src.songbooks->pathOf(book.code), {}, false};
            file.updated = book.modifiedAt ? *book.modifiedAt : QFileInfo(file.path).lastModified();
            const QString key = QStringLiteral("songbook/") + book.code;
            local.insert(key, file);
            localKeys << key;
        }
        // A book whose side-car the list skipped as unreadable is still here: it must not count as deleted.
        const QDir folder(src.songbooks->folder());
        for (const QString& fileName : folder.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            // abc.json and abc.meta.json both lead to abc: five characters go for ".json" and five
            // more for ".meta". The key is tested before it is inserted, so the pair gives a
            // single item.
            QString code = fileName.chopped(5);
            if (code.endsWith(QLatin1String(".meta")))
                code.chop(5);
            if (listed.contains(code) || !isSyncCode(code))
                continue;
            const QString key = QStringLiteral("songbook/") + code;
            if (!local.contains(key)) {
                local.insert(key, LocalFile{QStringLiteral("songbook"), code, code, {}, {}, true});
                localKeys << key;
            }
        }
    }

    const QStringList keys = keysInOrder(localKeys, run->manifest.files, run->record.files);
    for (qsizetype index = 0; index < keys.size(); ++index) {
        auto pausing = yieldEvery(index);
        co_await pausing;
        const QString& key = keys[index];
        run->step(sorel::tr(QStringLiteral("Bibles et recueils")), double(index) / double(keys.size()));
        const std::optional<std::pair<QString, QString>> split = splitFileKey(key);
        if (!split) {
            qWarning().noquote() << "Clé de fichier inconnue, passée :" << boundedText(key, 200);
            continue;
        }
        const auto& [kind, code] = *split;
        const bool bible = kind == QLatin1String("bible");
        // Without its store an item would look absent here and could be taken for a local
        // deletion, so it is passed over.
        if ((bible && !src.bibles) || (!bible && !src.songbooks))
            continue;
        const std::optional<LocalFile> file = local.contains(key) ? std::optional(local.value(key)) : std::nullopt;
        const CloudFileInfo* server = run->manifest.files.contains(key) ? &run->manifest.files[key] : nullptr;
        ItemSituation item;
        item.local = !file ? LocalState::absent : file->unreadable ? LocalState::unreadable : LocalState::present;
        item.remote = remoteOf(server);
        if (run->record.files.contains(key))
            item.record = run->record.files.value(key);
        QByteArray bytes;
        // Files are read and hashed anew in each run, without a cache like the one for scores. An
        // absent or unreadable file keeps an empty hash, and its state tells fileAction which of
        // the two it is.
        if (item.local == LocalState::present) {
            if (bible) {
                auto reading = readBytes(file->path);
                bytes = co_await reading;
            } else {
                auto reading = src.songbooks->bytes(code);
                bytes = co_await reading;
            }
            auto hashing = hashOf(bytes);
            item.localHash = co_await hashing;
            item.localUpdated = file->updated;
        }
        item.remoteHash = server ? server->sha256 : QString();
        item.remoteClientTime = server ? server->clientUpdatedAt : std::nullopt;
        item.restore = run->restore;
        const LibraryFileKind fileKind = bible ? LibraryFileKind::bible : LibraryFileKind::songbook;

        SyncAction action = fileAction(item);
        // Sending is done ahead of the switch because its outcome can turn the action into a
        // fetch, which the switch then carries out. After a success or a refusal nothing is left
        // for the switch to do.
        if (action == SyncAction::send) {
            bool accepted = false;
            bool refused = false;
            QString refusal;
            try {
                auto saving = src.api->saveUserFile(fileKind, code, bytes, file->name, file->updated);
                accepted = co_await saving;
            } catch (const ApiException& error) {
                if (!hasStatus(error, 400))
                    throw;
                refused = true;
                refusal = sorel::tr(bible ? QStringLiteral("Bible « {nom} » ({erreur})") : QStringLiteral("recueil « {nom} » ({erreur})"),
                             {{QStringLiteral("nom"), file->name}, {QStringLiteral("erreur"), error.detail()}});
            }
            if (refused) {
                run->counts.refused << refusal;
                action = SyncAction::nothing;
            } else if (accepted) {
                // The server receives the file's exact bytes, so one hash serves for both sides.
                run->record.files[key] = HashMark{item.localHash, item.localHash};
                ++run->counts.sent;
                action = SyncAction::nothing;
            } else {
                action = SyncAction::fetch; // the server keeps a newer copy
            }
        }
        switch (action) {
        case SyncAction::nothing:
        case SyncAction::send:
            break;
        case SyncAction::recordSame:
            // The content is the same on both sides: nothing travels, and the mark lets a later
            // run tell which side has changed since.
            run->record.files[key] = HashMark{item.localHash, item.localHash};
            break;
        case SyncAction::forget:
            run->record.files.remove(key);
            break;
        case SyncAction::fetch: {
            auto downloading = src.api->downloadUserFile(fileKind, code);
            const QByteArray received = co_await downloading;
            // A save turned down by the server can lead here for a key the manifest does not list;
            // the code then serves as the name.
            const QString name = server ? server->name : code;
            auto hashing = hashOf(received);
            const QString hash = co_await hashing;
            QString storedHash = hash;
            if (bible) {
                auto importing = src.bibles->importBytes(received, code, QStringLiteral("bibles"), name);
                co_await importing;
                run->biblesChanged = true;
                // The Bible's file is what the next run hashes: recorded as stored, so an import that writes
                // other bytes than it got does not read as a local change.
                auto reading = readBytes(QDir(src.bibles->folder()).filePath(code + QStringLiteral(".json")));
                const QByteArray stored = co_await reading;
                auto storedHashing = hashOf(stored);
                storedHash = co_await storedHashing;
            } else {
                SongbookStore::InstallOptions options;
                options.name = name;
                auto installing = src.songbooks->install(code, received, options);
                co_await installing;
                run->songbooksChanged = true;
            }
            // The first hash belongs to the file here and the second to the bytes received. For a
            // songbook they are one value; for a Bible the first comes from the file read back
            // after the import.
            run->record.files[key] = HashMark{storedHash, hash};
            ++run->counts.received;
            break;
        }
        case SyncAction::deleteRemote: {
            auto deleting = src.api->deleteUserFile(fileKind, code);
            co_await deleting;
            run->record.files.remove(key);
            ++run->counts.sent;
            break;
        }
        case SyncAction::removeLocal: {
            if (bible) {
                auto removing = src.bibles->remove(code);
                co_await removing;
                // Raised only after the removal has finished. runOnce reads it even when a later
                // item fails, so the change is still announced.
                run->biblesChanged = true;
            } else {
                auto removing = src.songbooks->remove(code);
                co_await removing;
                run->songbooksChanged = true;
            }
            run->record.files.remove(key);
            ++run->counts.received;
            break;
        }
        }
    }
}

QCoro::Task<void> CloudSyncController::syncOwnCopies(std::shared_ptr<Run> run)
{
    const CloudSyncSources& src = *run->sources;
    auto listing = src.songbooks->list();
    const std::vector<SongbookMeta> books = co_await listing;
    for (const SongbookMeta& book : books) {
        // Takes the books syncFiles leaves out, those with a server version. The account's own
        // copies of them have separate maps, songbooks in the manifest and mine in the record.
        if (!book.serverVersion)
            continue;
        const CloudFileInfo* server = run->manifest.songbooks.contains(book.code) ? &run->manifest.songbooks[book.code] : nullptr;
        const std::optional<HashMark> mark = run->record.mine.contains(book.code) ? std::optional(run->record.mine.value(book.code))
                                                                                : std::nullopt;
        const std::optional<QString> markedRemote = mark ? mark->remote : std::nullopt;
        if (!book.localModified) {
            // The book is unedited here. Without a mark, markedRemote is empty and differs from
            // any hash, so a copy on the server is installed on first sight; one already recorded
            // with the same hash is not fetched again.
            if (server && markedRemote != server->sha256) {
                auto installing = installOwnCopy(run, book.code);
                co_await installing;
                ++run->counts.received;
            }
            continue;
        }
        run->step(sorel::tr(QStringLiteral("Recueils")), std::nullopt);
        auto reading = src.songbooks->bytes(book.code);
        const QByteArray bytes = co_await reading;
        auto hashing = hashOf(bytes);
        const QString hash = co_await hashing;
        // A missing mark counts as a change, so an edit that was never exchanged is sent rather
        // than overwritten.
        const bool changed = !mark || mark->local != hash;
        // Equal content is recorded without any transfer, even when the mark is missing or out of
        // date.
        if (server && server->sha256 == hash) {
            run->record.mine[book.code] = HashMark{hash, hash};
        } else if (server && !changed && markedRemote != server->sha256) {
            // Only the server's copy has moved on: with A recorded for both sides, A here and C
            // there, C is installed.
            auto installing = installOwnCopy(run, book.code);
            co_await installing;
            ++run->counts.received;
        } else if (changed) {
            // Reached also when both sides have moved on: with A recorded, B here and C there, B
            // is sent and the edit on this computer wins.
            auto saving = src.api->saveMySongbook(book.code, bytes);
            co_await saving;
            run->record.mine[book.code] = HashMark{hash, hash};
            ++run->counts.sent;
        }
    }
}

QCoro::Task<void> CloudSyncController::installOwnCopy(std::shared_ptr<Run> run, QString code)
{
    const CloudSyncSources& src = *run->sources;
    // Read before the installation so that category, name and server data can be carried over to
    // the new copy. Keeping the server version is what keeps the book in syncOwnCopies; without
    // one, syncFiles would take it up.
    auto reading = src.songbooks->meta(code);
    const std::optional<SongbookMeta> meta = co_await reading;
    auto downloading = src.api->downloadMySongbook(code);
    const QByteArray bytes = co_await downloading;
    SongbookStore::InstallOptions options;
    options.category = meta && !meta->category.isEmpty() ? meta->category : QStringLiteral("cantiques");
    // The bytes are the account's own copy, so the book is marked as edited; the next run then
    // compares it by hash instead of treating it as untouched.
    options.localModified = true;
    options.name = meta ? meta->name : code;
    options.serverSha256 = meta ? meta->serverSha256 : std::nullopt;
    options.serverVersion = meta ? meta->serverVersion : std::nullopt;
    auto installing = src.songbooks->install(code, bytes, options);
    co_await installing;
    auto hashing = hashOf(bytes);
    const QString hash = co_await hashing;
    // The downloaded bytes are what was installed, so both sides get the same hash. Counting the
    // copy as received is left to the caller.
    run->record.mine[code] = HashMark{hash, hash};
    run->songbooksChanged = true;
}

} // namespace sorel
