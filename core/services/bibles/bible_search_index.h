// The full-text index of one Bible (".index/<code>.db", SQLite FTS5): built from the Bible's text, rebuilt when
// the text file changed since, and searched with the users' query syntax. The repository decides when an index
// is opened and keeps its connection; this unit only builds, checks and queries one.
#pragma once

#include "core/models/bibles/bible.h"
#include "core/models/bibles/bible_json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace sorel {

class SqliteConnection;

class BibleSearchIndex {
public:
    // Opens the index file, rebuilding it when its signature is not the text file's current one.
    static QCoro::Task<std::shared_ptr<SqliteConnection>> open(QString path, QString textFile, BibleText text);
    // Removes an index database with its journals, so a stale journal is never replayed into a new file.
    static void removeFiles(const QString& path);

    // The hits of a parsed search `expression` among the verses of `text`, only in `testamentBooks` (book numbers)
    // when given. Full searches give up to `limit` hits in Bible order with 40-token excerpts; suggestions the
    // best `limit` hits with 16-token excerpts.
    static QCoro::Task<QList<BibleHit>> search(std::shared_ptr<SqliteConnection> db, BibleText text,
                                               QString expression, std::optional<QStringList> testamentBooks,
                                               int limit, bool suggest);
    // The text with "*" after its last word when that word may be searched as a prefix.
    static QString asPrefix(const QString& text);
};

} // namespace sorel
