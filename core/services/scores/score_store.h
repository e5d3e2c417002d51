// The profile's sol-fa scores: one JSON file per score, "<id>.json" in the profile's "partitions" folder.
// `preload` reads every readable file into memory when the profile opens; afterwards the entries change only
// through `save` and `remove`, whose files go through the process's file writer (atomic, in call order per file).
//
// Ids come from files, the account and the catalogue: one that is not a safe file name is never turned into a
// path (such a file is skipped and named in the journal). Several files may carry one id (a copied file): the
// file named after the id wins, then the higher version, then the later change; removing an id removes every
// file that carried it. A write that fails keeps the entry in memory, names it in the journal and in
// `failedIds` until a later save of it succeeds.
#pragma once

#include "core/error.h"
#include "core/models/scores/score_entry.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorel {

// The scores folder exists but cannot be listed.
class ScoreFolderError : public ErrorOf<ScoreFolderError> {
public:
    using ErrorOf::ErrorOf;
};

class ScoreStore {
public:
    explicit ScoreStore(QString folder);

    QString folder() const { return folder_; }
    // The entries, newest change first.
    std::vector<std::shared_ptr<ScoreEntry>> loadAll() const;
    // The entry of that id, or null.
    std::shared_ptr<ScoreEntry> find(const QString& id) const { return entries_.value(id); }

    // Reads every "*.json" file of the folder; an absent folder leaves the store empty. A file that cannot be
    // read or decoded, or whose id is not a safe file name, is left where it is, untouched, and named in the
    // journal. Throws ScoreFolderError when the folder exists but cannot be listed.
    QCoro::Task<void> preload();

    // Records the entry at once and writes its file as it is now, after the writes queued before for that id.
    // Completes normally even when the write fails (see `failedIds`). Throws UnsafeNameError, before recording
    // anything, for an id that is not a safe file name.
    QCoro::Task<void> save(const std::shared_ptr<ScoreEntry>& entry);
    // Forgets the entry at once, then, after the queued writes of the id, deletes every file that carried it.
    // Throws FileWriteError when a file cannot be deleted; the entry is then known again with the files left.
    QCoro::Task<void> remove(QString id);

    // The ids whose last write failed.
    QSet<QString> failedIds() const { return writes_->failed; }
    // Why the last write of `id` failed (the file layer's French message); empty when it did not.
    QString failureOf(const QString& id) const { return writes_->messages.value(id); }
    // Called on the UI thread whenever `failedIds` changes.
    void onFailedIdsChanged(std::function<void()> listener) { writes_->changed = std::move(listener); }

    // The file text of an entry: its object, indented by one space.
    static QByteArray encode(const ScoreEntry& entry);
    // One file as read at load: whether it could be read, and its entry when it is a score.
    struct ReadFile {
        bool readable = false;
        std::optional<ScoreEntry> entry;
    };
    // The files read and decoded, in order.
    static std::vector<ReadFile> readAll(const QStringList& paths);
    // The files of a folder listing (names and paths in order) read and decoded, with one entry kept per id.
    struct Loaded {
        std::vector<std::shared_ptr<ScoreEntry>> entries;
        // The files that carried each id, besides "<id>.json".
        QHash<QString, QStringList> otherFiles;
        QStringList unreadable;
        QStringList unsafe;
    };
    static Loaded load(const QStringList& names, const QStringList& paths);
    // The "*.json" files of `folder`, listed by name, then loaded.
    static Loaded loadFolder(const QString& folder);

private:
    // Shared with the writes under way, which may end after the store is gone (a profile switch).
    struct Writes {
        QSet<QString> failed;
        QHash<QString, QString> messages;
        std::function<void()> changed;
    };

    QString fileOf(const QString& id) const;
    static QCoro::Task<void> write(std::shared_ptr<Writes> writes, QString id, QString path, QByteArray bytes);

    QString folder_;
    QHash<QString, std::shared_ptr<ScoreEntry>> entries_;
    // The files that carried each id at load, besides "<id>.json".
    QHash<QString, QStringList> otherFiles_;
    std::shared_ptr<Writes> writes_ = std::make_shared<Writes>();
};

} // namespace sorel
