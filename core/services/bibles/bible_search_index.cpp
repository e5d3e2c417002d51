#include "core/services/bibles/bible_search_index.h"

#include "core/app/off_main_thread.h"
#include "core/models/markup/markup.h"
#include "core/services/bibles/bible_links.h"
#include "core/services/bibles/bible_repository.h"
#include "core/services/database/sqlite_connection.h"

#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <vector>

namespace sorel {

namespace {

// The index format; a new number rebuilds every index.
constexpr int bibleIndexFormat = 1;

const QString createVersetsSql = QStringLiteral(
    "          CREATE VIRTUAL TABLE versets USING fts5(\n"
    "            text, book UNINDEXED, chapter UNINDEXED, verse UNINDEXED,\n"
    "            tokenize = \"unicode61 remove_diacritics 2\"\n"
    "          )");
const QString createMetaSql = QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)");

// The signature of the text file an index was built from: size, modification time (ms), index format.
QString bibleIndexSignature(const QFileInfo& text)
{
    return QStringLiteral("%1-%2-%3")
        .arg(text.size())
        .arg(text.lastModified().toMSecsSinceEpoch())
        .arg(bibleIndexFormat);
}

// One row per verse, in the store's chapter order, the text without markup and note markers. The row ids follow
// (book, chapter, verse), ties in file order, so that reading the index in row-id order is reading in Bible
// order: a full search then stops at its limit instead of sorting every match.
std::vector<std::vector<SqlValue>> bibleIndexRows(const QList<BibleChapterKey>& order,
                                                  const QHash<BibleChapterKey, QList<BibleVerse>>& verses)
{
    std::vector<const BibleVerse*> walked;
    for (const BibleChapterKey& key : order)
        for (const BibleVerse& verse : verses[key])
            walked.push_back(&verse);
    std::vector<qint64> bibleOrder(walked.size());
    {
        std::vector<size_t> positions(walked.size());
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = i;
        std::stable_sort(positions.begin(), positions.end(), [&](size_t a, size_t b) {
            const BibleVerse& x = *walked[a];
            const BibleVerse& y = *walked[b];
            return std::tie(x.book, x.chapter, x.verse) < std::tie(y.book, y.chapter, y.verse);
        });
        for (size_t rank = 0; rank < positions.size(); ++rank)
            bibleOrder[positions[rank]] = qint64(rank) + 1;
    }
    std::vector<std::vector<SqlValue>> rows;
    rows.reserve(walked.size());
    for (size_t i = 0; i < walked.size(); ++i) {
        const BibleVerse& verse = *walked[i];
        QString text = stripMarkup(verse.text);
        text.remove(noteMarkerRe());
        rows.push_back({bibleOrder[i], text, qint64(verse.book), qint64(verse.chapter), qint64(verse.verse)});
    }
    return rows;
}

QCoro::Task<std::shared_ptr<SqliteConnection>> openBibleIndexDb(QString path)
{
    auto opening = SqliteConnection::open(path, 0, {}, {});
    co_await opening;
    co_return opening.result();
}

QCoro::Task<std::optional<QString>> storedBibleSignature(std::shared_ptr<SqliteConnection> db)
{
    auto reading = db->query(QStringLiteral("SELECT value FROM meta WHERE key = 'signature'"));
    co_await reading;
    const SqlResult result = reading.result();
    if (result.rows.empty())
        co_return std::nullopt;
    co_return sqlValueText(result.rows.front().front());
}

} // namespace

// Removes an index database with its journals, so a stale journal is never replayed into a new file.
void BibleSearchIndex::removeFiles(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        removeBibleFile(path + QLatin1String(suffix));
}

QCoro::Task<std::shared_ptr<SqliteConnection>> BibleSearchIndex::open(QString path, QString textFile, BibleText text)
{
    const QFileInfo source(textFile);
    const QString signature = bibleIndexSignature(source);
    std::shared_ptr<SqliteConnection> db;
    bool current = false;
    // A foreign or damaged file fails in SQLite itself: it is then rebuilt like an outdated one. A Bible's first
    // search has no index yet, and builds it without a word in the journal.
    if (QFileInfo::exists(path)) {
        try {
            db = co_await openBibleIndexDb(path);
            current = co_await storedBibleSignature(db) == signature;
        } catch (const SqliteError& error) {
            qInfo().noquote() << QStringLiteral("Index de Bible reconstruit « %1 » : %2")
                                     .arg(QFileInfo(path).fileName(), error.message().left(200));
        }
    }
    if (current)
        co_return db;
    if (!db) {
        // SQLite could not open the file at all, so no connection holds it.
        removeFiles(path);
        db = co_await openBibleIndexDb(path);
    }
    QFuture<std::vector<std::vector<SqlValue>>> preparing = offMainThread(
        source.size(), [text] { return bibleIndexRows(text.chapterOrder, text.verses); });
    co_await preparing;
    QFuture<void> building = db->run([rows = preparing.takeResult(), signature](SqliteDb& sql) {
        // Emptied on the connection itself: the file may still be held by this connection elsewhere.
        sql.resetToEmpty();
        sql.execScript(QStringLiteral("BEGIN"));
        try {
            sql.execScript(createVersetsSql);
            sql.execScript(createMetaSql);
            sql.execBatch(QStringLiteral("INSERT INTO versets (rowid, text, book, chapter, verse) VALUES (?, ?, ?, ?, ?)"),
                          rows);
            sql.exec(QStringLiteral("INSERT INTO meta (key, value) VALUES ('signature', ?)"), {signature});
            sql.execScript(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                sql.execScript(QStringLiteral("ROLLBACK"));
            } catch (const SqliteError&) {
                // The first failure is the one to report.
            }
            throw;
        }
    });
    co_await building;
    building.waitForFinished();
    co_return db;
}

QCoro::Task<QList<BibleHit>> BibleSearchIndex::search(std::shared_ptr<SqliteConnection> db, BibleText text,
                                                      QString expression, std::optional<QStringList> testamentBooks,
                                                      int limit, bool suggest)
{
    QHash<int, QString> bookNames;
    for (const BibleBook& book : text.books)
        bookNames.insert(book.number, book.name);
    const QString bookFilter =
        testamentBooks ? QStringLiteral(" AND book IN (") + testamentBooks->join(u',') + u')' : QString();
    const QString sql =
        QStringLiteral("      SELECT book, chapter, verse, snippet(versets, 0, '[', ']', '…', %1) AS snippet\n")
            .arg(suggest ? 16 : 40)
        + QStringLiteral("      FROM versets WHERE versets MATCH ?") + bookFilter + u'\n'
        + QStringLiteral("      ORDER BY ") + (suggest ? QStringLiteral("rank") : QStringLiteral("rowid")) + u'\n'
        + QStringLiteral("      LIMIT ?");
    // Suggestions rank every match, so the best verse of a word found in most verses comes first.
    QFuture<SqlResult> querying = db->run([sql, expression, limit](SqliteDb& index) {
        return index.query(sql, {expression, qint64(limit)});
    });
    co_await querying;
    const SqlResult result = querying.result();
    QList<BibleHit> hits;
    hits.reserve(qsizetype(result.rows.size()));
    for (const auto& row : result.rows) {
        const auto number = [&](size_t column) {
            const auto* value = std::get_if<qint64>(&row[column]);
            return value ? int(*value) : 0;
        };
        const int book = number(0);
        const int chapterNumber = number(1);
        const int verseNumber = number(2);
        const QList<BibleVerse> verses = text.verses.value({book, chapterNumber});
        const auto verse = std::find_if(verses.begin(), verses.end(),
                                        [&](const BibleVerse& v) { return v.verse == verseNumber; });
        if (verse == verses.end())
            continue;
        hits.append(BibleHit{*verse, bookNames.value(book), sqlValueText(row[3])});
    }
    co_return hits;
}


QString BibleSearchIndex::asPrefix(const QString& text)
{
    static const QRegularExpression lastWord(QStringLiteral("(^|\\s)([^\\s\"*~\\-][^\\s\"*]*)$"));
    const QRegularExpressionMatch match = lastWord.match(text);
    if (!match.hasMatch())
        return text;
    const QString upper = match.captured(2).toUpper();
    if (upper == QLatin1String("OU") || upper == QLatin1String("OR"))
        return text;
    return text + u'*';
}

} // namespace sorel
