// The profile's Bibles: one VideoPsalm Bible JSON file per Bible ("<code>.json") with its side-car
// ("<code>.meta.json") and its full-text index (".index/<code>.db") in the profile's "bibles" folder.
//
// Opening a profile builds the repository without reading anything. A Bible is parsed at its first use (on a
// worker from 262,144 bytes) and kept, with its index connection, until it is imported again or deleted; callers
// get the cached lists themselves (implicitly shared, never copied). Bible codes become file names, so every
// operation that takes one refuses an unsafe code (UnsafeNameError) before any file is touched. Every operation
// runs on the user-interface thread; SQLite work runs on the index connection's own worker.
#pragma once

#include "core/error.h"
#include "core/models/bibles/bible.h"
#include "core/models/bibles/bible_json.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {

class SqliteConnection;

// A Bible file that cannot be read from or written to the disk.
class BibleStoreError : public ErrorOf<BibleStoreError> {
public:
    using ErrorOf::ErrorOf;
};

// Removes a file of the Bibles' folder; an absent file is no error, one that stays is a BibleStoreError.
void removeBibleFile(const QString& path);

class BibleRepository {
public:
    explicit BibleRepository(QString folder);
    ~BibleRepository();
    BibleRepository(const BibleRepository&) = delete;
    BibleRepository& operator=(const BibleRepository&) = delete;

    QString folder() const { return folder_; }

    // The Bibles with both a side-car and a text file, by name (code units), then by code. An unreadable side-car
    // is skipped with one journal line; a missing folder gives an empty list.
    QCoro::Task<QList<BibleInfo>> installed();
    // Stores `bytes` as the Bible `code` after checking they are a VideoPsalm Bible; `name` defaults to the file's
    // own name (else the code). Throws UnsafeNameError, BibleFormatError or FileWriteError, and then writes nothing.
    QCoro::Task<BibleInfo> importBytes(QByteArray bytes, QString code, QString category = QStringLiteral("bibles"),
                                       std::optional<QString> name = std::nullopt, int version = 0);
    // Drops the cached copy and removes the text file, the side-car and the index; absent files are ignored.
    QCoro::Task<void> remove(QString code);

    QCoro::Task<QList<BibleBook>> books(QString code);
    // The chapter numbers of a book, ascending.
    QCoro::Task<QList<int>> chapters(QString code, int book);
    // The verses of a chapter in file order; empty for a chapter that does not exist.
    QCoro::Task<QList<BibleVerse>> chapter(QString code, int book, int chapterNumber);
    QCoro::Task<QMap<int, QString>> notes(QString code, int book);

    // Word search with the users' query syntax; `testament` 0 or 1 keeps that testament's books. Full searches
    // give up to `limit` hits in Bible order with 40-token excerpts; suggestions (the last word taken as a
    // prefix) the best `limit` hits with 16-token excerpts. The index is built or rebuilt at the first search.
    QCoro::Task<QList<BibleHit>> search(QString code, QString text, std::optional<int> testament, int limit = 300,
                                        bool suggest = false);

private:
    struct IndexOpening;
    struct LoadedBible;
    struct PendingLoad;

    QString textPath(const QString& code) const;
    QString sideCarPath(const QString& code) const;
    QString indexPath(const QString& code) const;

    QCoro::Task<std::shared_ptr<LoadedBible>> load(QString code);
    QCoro::Task<void> forget(QString code);
    QFuture<std::shared_ptr<SqliteConnection>> index(const QString& code, const std::shared_ptr<LoadedBible>& loaded);

    QString folder_;
    QHash<QString, std::shared_ptr<LoadedBible>> cache_;
    QHash<QString, std::shared_ptr<PendingLoad>> pending_;
};

} // namespace sorel
