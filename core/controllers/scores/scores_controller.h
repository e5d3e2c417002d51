// The profile's stored scores as every page sees and changes them: the list, newest change first, and the only
// way to add, change, trash, delete and link scores (score pages, the songbook's link actions, the agenda, the
// catalogue and the account all come here). Every change publishes a new list at once and queues the write of
// the changed file through the store; without a store (no profile) only the list changes.
#pragma once

#include "core/app/providers.h"
#include "core/models/scores/score_entry.h"
#include "core/models/scores/score_link_index.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sorel {

class ScoreStore;
class SolfaDoc;

// A list of shared entries. Every change publishes a new one, even in the same order (a trashed entry keeps its
// place), so it has no equality; its revision, unique in the process, tells one published list from another.
struct ScoreList {
    std::vector<std::shared_ptr<ScoreEntry>> entries;
    std::uint64_t revision = nextRevision();

    static std::uint64_t nextRevision();
};

// What `create` fills in on the new empty score.
struct NewScore {
    QString title;
    QString author;
    QString number;
    QString key = QStringLiteral("C");
    QString language;
    QStringList themes;
    QString hymnType;
    QString songbook;
    QString songGuid;
    QString time = QStringLiteral("4/4");
    int voices = 4;
};

class ScoresController : public StateNotifier<ScoreList> {
    Q_OBJECT
public:
    using Clock = std::function<ScoreTime()>;
    using IdGenerator = std::function<QString()>;

    // Starts with the store's entries (none without a store).
    explicit ScoresController(std::shared_ptr<ScoreStore> store, Clock now = &ScoreTime::now,
                              IdGenerator newId = {}, QObject* parent = nullptr);
    ~ScoresController() override;

    // A new entry of the normalised document under a new id that no entry holds, first in the list.
    std::shared_ptr<ScoreEntry> add(std::shared_ptr<SolfaDoc> doc);
    // An empty score with the given fields, added.
    std::shared_ptr<ScoreEntry> create(const NewScore& fields);
    // Records an edit made on the entry itself: a new change time and version, first in the list.
    void saved(const std::shared_ptr<ScoreEntry>& entry);
    // Into or out of the trash; the entry keeps its place, change time and version.
    void trash(const std::shared_ptr<ScoreEntry>& entry, bool trashed = true);
    // A deep copy titled "<title> (copie)", added.
    std::shared_ptr<ScoreEntry> duplicate(const ScoreEntry& entry);
    // Out of the list at once, then its files deleted. When a file cannot be deleted the entry comes back in its
    // place (still trashed) and the FileWriteError reaches the caller.
    QCoro::Task<void> deleteForever(QString id);
    // Deletes the trashed entries one after another; stops at the first failure.
    QCoro::Task<void> emptyTrash();
    // The built-in themes, then those of the scores, trimmed, once each whatever the letter case.
    QStringList knownThemes() const;
    std::shared_ptr<ScoreEntry> byId(const QString& id) const;
    // Links the scores to the song (code and guid both not blank after trimming), or unlinks them; the changed
    // entries come first in the order given.
    void setSongLink(const QStringList& ids, const QString& songGuid, const QString& songbook);
    // Stores an entry from the account, placed by its own change time. Throws UnsafeNameError for an id that
    // cannot name a file, and then changes nothing.
    QCoro::Task<void> putFromAccount(std::shared_ptr<ScoreEntry> entry);
    QCoro::Task<void> removeFromAccount(QString id);

    // The ids whose last write failed: the user's edit is only in memory until a later save succeeds.
    QSet<QString> failedIds() const;
    // Why the last write of `id` failed; empty when it did not.
    QString failureOf(const QString& id) const;

    // Called when the profile closes: later edits and links are ignored.
    void dispose();

    static const QStringList& builtInThemes();

signals:
    void failedIdsChanged();

private:
    void publish(std::vector<std::shared_ptr<ScoreEntry>> entries);
    void store(const std::shared_ptr<ScoreEntry>& entry);
    QString unusedId() const;

    std::shared_ptr<ScoreStore> store_;
    Clock now_;
    IdGenerator newId_;
    bool disposed_ = false;
};

// Follows the score list and publishes its link index only when the index changes.
class ScoreLinkIndexNotifier : public StateNotifier<ScoreLinkIndex> {
public:
    explicit ScoreLinkIndexNotifier(std::shared_ptr<ScoresController> scores, QObject* parent = nullptr);

private:
    std::shared_ptr<ScoresController> scores_;
};

const Provider<ScoresController>& scoresControllerProvider();
const Provider<ScoreLinkIndexNotifier>& scoreLinkIndexProvider();

} // namespace sorel
