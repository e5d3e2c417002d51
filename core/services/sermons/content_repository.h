// Reads messages (sermons and books) and their languages from the content database.
//
// Every query runs on the database's worker with bound parameters; results arrive as futures.
#pragma once

#include "core/services/database/sqlite_connection.h"
#include "core/services/sermons/message.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace sorel {

// A language in which the content database holds a message; name is the code when the database has none.
struct MessageLanguage {
    QString code;
    QString name;
    bool operator==(const MessageLanguage&) const = default;
};

class ContentRepository {
public:
    explicit ContentRepository(std::shared_ptr<SqliteConnection> content);

    // The message with that id ("fr:ABC"), or null when the database has none. A sermon wins over a book
    // of the same id.
    QFuture<std::shared_ptr<const Message>> getMessage(const QString& messageId) const;
    // The languages in which the database holds that identifier (a message id without its language).
    QFuture<QList<MessageLanguage>> languagesOf(const QString& identifier) const;
    // The summaries of those messages that the database holds, by message id, read together; repeated ids count
    // once.
    QFuture<QHash<QString, MessageSummary>> summaries(const QStringList& messageIds) const;
    // The plain text of those sentences of the message in reading order, joined by single spaces; empty when
    // none is asked for or the message is not in the database.
    QFuture<QString> sentencesText(const QString& messageId, std::vector<std::int64_t> sentenceIds) const;

    // Removes the content package of that category and language in one transaction: its messages with their
    // sentences, index rows, package audio and videos, the server audio of its sermons in that language, its
    // audio revision and its package row. Languages, categories, speakers, places and series stay.
    QFuture<void> deletePackage(const QString& categoryCode, const QString& languageCode) const;

private:
    std::shared_ptr<SqliteConnection> content_;
};

} // namespace sorel
