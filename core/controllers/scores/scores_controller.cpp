/*
 * Keeps the published score list and the stored files in step. A change edits a shared entry
 * object, builds a new vector and publishes it, while the write runs on its own without holding up
 * the caller. Because lists share their entries, an edit also shows through lists published
 * earlier. Deletions and entries from the account are awaited instead, so a failure reaches the
 * caller. The link index is derived from the same state signal, and the two providers tie both
 * notifiers to the profile's store.
 */
#include "core/controllers/scores/scores_controller.h"

#include "core/app/uncaught_error.h"
#include "core/io/atomic_file.h"
#include "core/models/solfa/solfa_doc.h"
#include "core/services/scores/score_store.h"
#include "core/session/profile_providers.h"

#include <algorithm>
#include <atomic>

namespace sorel {

// The base class reads the list from the parameter before store_ takes it over, so the move has to
// stay in the later initialiser. An empty id generator is replaced by newSolfaId, which keeps
// newId_ callable.
ScoresController::ScoresController(std::shared_ptr<ScoreStore> store, Clock now, IdGenerator newId, QObject* parent)
    : StateNotifier(ScoreList{store ? store->loadAll() : std::vector<std::shared_ptr<ScoreEntry>>{}}, parent)
    , store_(std::move(store))
    , now_(std::move(now))
    , newId_(newId ? std::move(newId) : IdGenerator(&newSolfaId))
{
    // The callback captures this, so it must be withdrawn before the controller goes away; dispose
    // does that.
    if (store_)
        store_->onFailedIdsChanged([this] { emit failedIdsChanged(); });
}

ScoresController::~ScoresController()
{
    dispose();
}

void ScoresController::dispose()
{
    // Both the provider's disposal and the destructor come here, and the second call does nothing.
    if (disposed_)
        return;
    disposed_ = true;
    if (store_)
        store_->onFailedIdsChanged({});
}

const QStringList& ScoresController::builtInThemes()
{
    static const QStringList themes{
        QStringLiteral("Louange, joie divine"),
        QStringLiteral("Adoration"),
        QStringLiteral("Promesses (salut et vie chrétienne)"),
        QStringLiteral("Foi, confiance, espérer"),
        QStringLiteral("Espérer en Dieu, confiance"),
        QStringLiteral("Consécration"),
        QStringLiteral("Repentance"),
        QStringLiteral("Saint-Esprit"),
        QStringLiteral("Noël"),
        QStringLiteral("Pâques"),
        QStringLiteral("Sainte Cène"),
        QStringLiteral("Baptême"),
        QStringLiteral("Mariage"),
        QStringLiteral("Mort"),
        QStringLiteral("Retour du Christ"),
    };
    return themes;
}

std::uint64_t ScoreList::nextRevision()
{
    // Shared by the whole process and atomic, so two lists never draw the same number. The first
    // revision is 1.
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void ScoresController::publish(std::vector<std::shared_ptr<ScoreEntry>> entries)
{
    // Building the ScoreList draws a fresh revision, so even an identical vector counts as a new
    // list.
    setState(ScoreList{std::move(entries)});
}

void ScoresController::store(const std::shared_ptr<ScoreEntry>& entry)
{
    if (store_)
        runDetached(store_->save(entry));
}

QString ScoresController::unusedId() const
{
    // The store is asked as well as the list, since deleteForever takes an entry off the list
    // before its removal from the store has finished. The generator must sooner or later give an
    // unused id, because the loop has no limit.
    QString id = newId_();
    while (byId(id) || (store_ && store_->find(id)))
        id = newId_();
    return id;
}

std::shared_ptr<ScoreEntry> ScoresController::add(std::shared_ptr<SolfaDoc> doc)
{
    // One reading of the clock serves both times, so a new entry starts with created equal to
    // updated.
    const ScoreTime now = now_();
    auto entry = std::make_shared<ScoreEntry>();
    entry->id = unusedId();
    doc->normalized();
    // The entry takes over the caller's document object, not a copy; duplicate therefore copies
    // before it calls add.
    entry->doc = std::move(doc);
    entry->created = now;
    entry->updated = now;
    std::vector<std::shared_ptr<ScoreEntry>> entries{entry};
    entries.insert(entries.end(), state().entries.begin(), state().entries.end());
    publish(std::move(entries));
    store(entry);
    return entry;
}

std::shared_ptr<ScoreEntry> ScoresController::create(const NewScore& fields)
{
    std::shared_ptr<SolfaDoc> doc = SolfaDoc::empty(fields.title, fields.time, fields.voices);
    doc->key = fields.key;
    // Number, author, songbook and guid are trimmed; key, language, type and themes are taken as
    // given.
    doc->number = fields.number.trimmed();
    doc->author = fields.author.trimmed();
    doc->songbook = fields.songbook.trimmed();
    doc->songGuid = fields.songGuid.trimmed();
    doc->language = fields.language;
    doc->hymnType = fields.hymnType;
    doc->themes = fields.themes;
    return add(std::move(doc));
}

void ScoresController::saved(const std::shared_ptr<ScoreEntry>& entry)
{
    if (disposed_)
        return;
    entry->updated = now_();
    // Time and version change before the write starts, so that they belong to what is saved.
    entry->version += 1;
    store(entry);
    std::vector<std::shared_ptr<ScoreEntry>> entries{entry};
    for (const auto& other : state().entries) {
        // Matching is by id, so another object listed under the same id is replaced rather than
        // shown twice.
        if (other->id != entry->id)
            entries.push_back(other);
    }
    publish(std::move(entries));
}

void ScoresController::trash(const std::shared_ptr<ScoreEntry>& entry, bool trashed)
{
    entry->trashed = trashed;
    store(entry);
    publish(state().entries);
}

std::shared_ptr<ScoreEntry> ScoresController::duplicate(const ScoreEntry& entry)
{
    std::shared_ptr<SolfaDoc> copy = entry.doc->copy();
    copy->title += QStringLiteral(" (copie)");
    return add(std::move(copy));
}

QCoro::Task<void> ScoresController::deleteForever(QString id)
{
    // This snapshot remembers the old order, which is needed to put the entry back if the removal
    // fails.
    const std::vector<std::shared_ptr<ScoreEntry>> before = state().entries;
    std::vector<std::shared_ptr<ScoreEntry>> kept;
    std::vector<std::shared_ptr<ScoreEntry>> removed;
    for (const auto& entry : before)
        (entry->id != id ? kept : removed).push_back(entry);
    publish(std::move(kept));
    // The local pointer keeps the store alive while the coroutine is suspended.
    const std::shared_ptr<ScoreStore> store = store_;
    if (!store)
        co_return;
    try {
        co_await store->remove(id);
    } catch (const FileWriteError&) {
        // The file is still there and would come back at the next start: the entry stays listed meanwhile.
        if (!disposed_ && !removed.empty()) {
            // The list is read again because it may have changed during the wait; restoring the
            // snapshot would undo those changes.
            std::vector<std::shared_ptr<ScoreEntry>> entries = state().entries;
            for (const auto& entry : removed) {
                const auto after = std::find(before.begin(), before.end(), entry);
                std::size_t place = 0;
                // Counts the former predecessors that are still listed. With A B C D, deleting C
                // while A also goes leaves B D; only B counts, so C returns at index 1, giving B C
                // D.
                for (auto it = before.begin(); it != after; ++it)
                    place += std::find(entries.begin(), entries.end(), *it) != entries.end() ? 1 : 0;
                entries.insert(entries.begin() + std::ptrdiff_t(std::min(place, entries.size())), entry);
            }
            publish(std::move(entries));
        }
        throw;
    }
}

QCoro::Task<void> ScoresController::emptyTrash()
{
    // The ids are gathered first because each deletion publishes another list, which would upset a
    // loop running over the current one.
    QStringList trashed;
    for (const auto& entry : state().entries) {
        if (entry->trashed)
            trashed.append(entry->id);
    }
    for (const QString& id : trashed)
        co_await deleteForever(id);
}

QStringList ScoresController::knownThemes() const
{
    QStringList themes;
    QSet<QString> taken;
    const auto take = [&](const QString& theme) {
        const QString trimmed = theme.trimmed();
        // The first spelling wins, and the built-in themes go first: " adoration" from a score is
        // dropped in favour of "Adoration".
        if (trimmed.isEmpty() || taken.contains(trimmed.toLower()))
            return;
        taken.insert(trimmed.toLower());
        themes.append(trimmed);
    };
    for (const QString& theme : builtInThemes())
        take(theme);
    for (const auto& entry : state().entries) {
        for (const QString& theme : entry->doc->themes)
            take(theme);
    }
    return themes;
}

std::shared_ptr<ScoreEntry> ScoresController::byId(const QString& id) const
{
    for (const auto& entry : state().entries) {
        if (entry->id == id)
            return entry;
    }
    return nullptr;
}

void ScoresController::setSongLink(const QStringList& ids, const QString& songGuid, const QString& songbook)
{
    if (disposed_)
        return;
    // A link needs both halves. If either is blank, both are cleared, so no half link is stored.
    const bool linking = !songbook.trimmed().isEmpty() && !songGuid.trimmed().isEmpty();
    const QString code = linking ? songbook.trimmed() : QString();
    const QString guid = linking ? songGuid.trimmed() : QString();
    const ScoreTime now = now_();
    std::vector<std::shared_ptr<ScoreEntry>> changed;
    QSet<QString> handled;
    for (const QString& id : ids) {
        const std::shared_ptr<ScoreEntry> entry = byId(id);
        if (!entry || handled.contains(id))
            continue;
        // An entry already linked this way keeps its time, version and place, and is not written
        // again.
        if (entry->doc->songbook == code && entry->doc->songGuid == guid)
            continue;
        handled.insert(id);
        entry->doc->songbook = code;
        entry->doc->songGuid = guid;
        entry->updated = now;
        entry->version += 1;
        store(entry);
        changed.push_back(entry);
    }
    if (changed.empty())
        return;
    // With A B C D listed and ids C, A both changed, the result is C A B D.
    std::vector<std::shared_ptr<ScoreEntry>> entries = changed;
    for (const auto& entry : state().entries) {
        if (!handled.contains(entry->id))
            entries.push_back(entry);
    }
    publish(std::move(entries));
}

QCoro::Task<void> ScoresController::putFromAccount(std::shared_ptr<ScoreEntry> entry)
{
    // The save is awaited before the list is touched, so an exception leaves the list as it was.
    if (const std::shared_ptr<ScoreStore> store = store_)
        co_await store->save(entry);
    std::vector<std::shared_ptr<ScoreEntry>> entries{entry};
    for (const auto& other : state().entries) {
        if (other->id != entry->id)
            entries.push_back(other);
    }
    // The entry's own time and version are kept. It stands first before the stable sort, so among
    // equal times it stays ahead.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a->updated > b->updated; });
    publish(std::move(entries));
}

QCoro::Task<void> ScoresController::removeFromAccount(QString id)
{
    // An id that is not listed is ignored, without asking the store to remove anything.
    if (byId(id))
        co_await deleteForever(id);
}

QString ScoresController::failureOf(const QString& id) const
{
    return store_ ? store_->failureOf(id) : QString();
}

QSet<QString> ScoresController::failedIds() const
{
    return store_ ? store_->failedIds() : QSet<QString>();
}

ScoreLinkIndexNotifier::ScoreLinkIndexNotifier(std::shared_ptr<ScoresController> scores, QObject* parent)
    : StateNotifier(ScoreLinkIndex::of(scores->state().entries), parent)
    , scores_(std::move(scores))
{
    // Using this as the connection's context ends it when the notifier is destroyed.
    connect(scores_.get(), &StateNotifierBase::stateChanged, this,
            [this] { setState(ScoreLinkIndex::of(scores_->state().entries)); });
}

const Provider<ScoresController>& scoresControllerProvider()
{
    static const Provider<ScoresController> provider(
        QStringLiteral("scoresController"),
        [](Ref& ref) {
            auto controller = std::make_shared<ScoresController>(ref.read(scoreStoreProvider()));
            // The weak pointer lets the disposal callback reach the controller without keeping it
            // alive; anyone still holding it then has a disposed controller.
            ref.onDispose([weak = std::weak_ptr<ScoresController>(controller)] {
                if (const auto held = weak.lock())
                    held->dispose();
            });
            return controller;
        },
        {scoreStoreProvider()});
    return provider;
}

const Provider<ScoreLinkIndexNotifier>& scoreLinkIndexProvider()
{
    static const Provider<ScoreLinkIndexNotifier> provider(
        QStringLiteral("scoreLinkIndex"),
        [](Ref& ref) { return std::make_shared<ScoreLinkIndexNotifier>(ref.read(scoresControllerProvider())); },
        {scoresControllerProvider()});
    return provider;
}

} // namespace sorel
