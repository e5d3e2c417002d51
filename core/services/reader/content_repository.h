// The one way into the message library of the content database: reads of messages, summaries, languages and
// packages, the server's audio lists, the full-text search, and the import and removal of content packages.
//
// Every call runs on the database's worker with bound parameters and reads the database again (nothing is
// cached); results arrive as futures or tasks. An import or a removal is one job on that worker in one
// transaction, so no other read sees half a package.
#pragma once

#include "core/app/translations.h"
#include "core/error.h"
#include "core/services/database/sqlite_connection.h"
#include "core/services/reader/message.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace sorel {

// A language in which the content database holds a message; name is the code when the database has none.
struct MessageLanguage {
    QString code;
    QString name;
    bool operator==(const MessageLanguage&) const = default;
};

// One installed content package. `languageName` is the stored name of its language, else its code.
struct InstalledPackage {
    QString categoryCode;
    QString languageCode;
    int version = 0;
    QString languageName;
    bool operator==(const InstalledPackage&) const = default;
};

// One paragraph found by the full-text search, with its excerpt: matched terms between "[" and "]", "…" where
// the text is cut.
struct SearchHit {
    QString messageId;
    QString category;
    QString title;
    QString dateCode;
    int paragraph = 0;
    std::int64_t firstSentence = 0;
    QString snippet;
    bool operator==(const SearchHit&) const = default;
};

// One page of hits of a search, and the number of every paragraph the search matched.
struct SearchPage {
    QList<SearchHit> hits; // best first
    qint64 total = 0;
    bool operator==(const SearchPage&) const = default;
};

// A content package that is not one: its text is "Paquet de contenu invalide : " and the detail.
class ContentFormatException : public ErrorOf<ContentFormatException> {
public:
    explicit ContentFormatException(const QString& detail);
    QString detail() const { return detail_; }

private:
    QString detail_;
};

// A package whose bytes cannot be read: a damaged or cut gzip stream, invalid UTF-8 or JSON.
class ContentDecodeError : public ErrorOf<ContentDecodeError> {
public:
    using ErrorOf::ErrorOf;
};

// A value of the wrong type, in a package or in a row of the content database.
class ContentTypeError : public ErrorOf<ContentTypeError> {
public:
    using ErrorOf::ErrorOf;
};

class ContentRepository {
public:
    explicit ContentRepository(std::shared_ptr<SqliteConnection> content);

    // The message with that id ("fr:47-0412"), or null when the database has none or the id has no ":".
    QFuture<std::shared_ptr<const Message>> getMessage(const QString& messageId) const;
    // The messages of those categories in that language, by date code then title; with a speaker, only the
    // messages linked to that speaker's row ("Autres" adds those linked to none). No category matches nothing.
    QFuture<QList<MessageSummary>> listMessages(const QStringList& categories, const QString& language,
                                                const std::optional<QString>& speaker = std::nullopt) const;
    // The languages in which the database holds that identifier (a message id without its language), by code.
    QFuture<QList<MessageLanguage>> languagesOf(const QString& identifier) const;
    QFuture<QList<InstalledPackage>> installedPackages() const;
    // The summaries of those messages that the database holds, by message id; repeated ids count once.
    QFuture<QHash<QString, MessageSummary>> summaries(const QStringList& messageIds) const;
    // The plain text of those sentences of the message in reading order, joined by single spaces; empty when
    // none is asked for or the message is not in the database.
    QFuture<QString> sentencesText(const QString& messageId, std::vector<std::int64_t> sentenceIds) const;
    QFuture<int> messageCount(const QString& category, const QString& language) const;
    QFuture<QList<MessageSummary>> messagesWithRemoteAudio(const QString& category, const QString& language) const;

    // The stored revision of a server audio list, keyed "<category>/<language>".
    QFuture<std::optional<QString>> audioRevision(const QString& key) const;
    // Stores the revision, or forgets it with none.
    QFuture<void> setAudioRevision(const QString& key, const std::optional<QString>& revision) const;
    // Replaces the server audio of a language in one transaction (each item's `messageId` is the identifier,
    // without language). When the list names an identifier more than once, its last item counts; digests are
    // stored lower-cased.
    QFuture<void> replaceRemoteAudio(const QString& language, QList<RemoteAudioItem> items) const;
    QFuture<QHash<QString, StoredInterfaceTexts>> interfaceTranslations() const;

    // Whether this database was ever given its first contents (the built-in package, or packages it already
    // held). The mark lives in the revisions table under a key no "<category>/<language>" key can take, so it
    // stays with the database and goes only with it.
    QFuture<bool> firstContentsGiven() const;
    QFuture<void> markFirstContentsGiven() const;

    // Paragraphs of that language matching the user's search text (compiled by `SearchQuery`), best first by the
    // index's bm25 (ties by index row): the 200 from `offset` on, with the count of every match; with categories,
    // only theirs. Nothing searchable typed gives no hit and runs no statement.
    QFuture<SearchPage> search(const QString& language, const QString& text,
                               const std::optional<QStringList>& categories = std::nullopt, qint64 offset = 0) const;
    static constexpr qint64 searchPageSize = 200;
    // Up to 8 indexed terms beginning with the typed word (case and accents aside), the most frequent first.
    QFuture<QStringList> suggestions(const QString& word) const;

    // Imports a content package (JSON, plain or gzip) in place of the installed one of its category and
    // language. With a digest, the bytes must have that SHA-256 (any case) or nothing is written.
    QCoro::Task<InstalledPackage> importBytes(QByteArray bytes, std::optional<QString> expectedSha256 = std::nullopt) const;
    // The same from a file, read as a stream: memory follows the largest message, not the package.
    QCoro::Task<InstalledPackage> importFile(QString path, std::optional<QString> expectedSha256 = std::nullopt) const;
    // Removes the content package of that category and language in one transaction: its messages with their
    // sentences, index rows, package audio and videos, the server audio of its sermons in that language, its
    // audio revision and its package row. Languages, categories, speakers, places and series stay.
    QFuture<void> deletePackage(const QString& categoryCode, const QString& languageCode) const;

private:
    std::shared_ptr<SqliteConnection> content_;
};

} // namespace sorel
