#include "core/services/bibles/bible_repository.h"

#include "core/app/off_main_thread.h"
#include "core/app/uncaught_error.h"
#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"
#include "core/json/json.h"
#include "core/models/search/search_query.h"
#include "core/services/bibles/bible_links.h"
#include "core/services/database/sqlite_connection.h"
#include "core/models/markup/markup.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <limits>
#include <vector>

namespace sorel {

namespace {

const QString bibleCodeWhat = QStringLiteral("Code de Bible");

// Suggestions rank at most this many matches, the first in Bible order.
constexpr int bibleRankedMatches = 1000;

// The index format; a new number rebuilds every index.
constexpr int bibleIndexFormat = 1;

const QString createVersetsSql = QStringLiteral(
    "          CREATE VIRTUAL TABLE versets USING fts5(\n"
    "            text, book UNINDEXED, chapter UNINDEXED, verse UNINDEXED,\n"
    "            tokenize = \"unicode61 remove_diacritics 2\"\n"
    "          )");
const QString createMetaSql = QStringLiteral("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT)");

// What an import needs of a decoded file, computed on the worker so the tree never reaches the calling thread.
struct BibleImportFacts {
    bool isBible = false;
    std::optional<QString> text;
    QString abbreviation;
    QString language;
    QString sha256;
};

std::optional<QString> bibleRootText(const Json& root, const char* key)
{
    const auto found = root.find(key);
    if (found == root.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw BibleFormatError(QStringLiteral("Bible illisible : « %1 » devrait être un texte.").arg(QLatin1String(key)));
    return QString::fromStdString(found->get_ref<const std::string&>());
}

BibleImportFacts bibleImportFacts(const QByteArray& bytes)
{
    const Json root = bible_json::decode(bytes);
    BibleImportFacts facts;
    facts.isBible = root.is_object() && root.contains("Testaments") && root["Testaments"].is_array();
    if (!facts.isBible)
        return facts;
    facts.text = bibleRootText(root, "Text");
    facts.abbreviation = bibleRootText(root, "Abbreviation").value_or(QString());
    facts.language = bibleRootText(root, "Language").value_or(QString());
    facts.sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return facts;
}

BibleText parseBibleFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BibleStoreError(QStringLiteral("Bible illisible « %1 » : %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return bible_json::parse(file.readAll());
}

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

void removeBibleFile(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        throw BibleStoreError(QStringLiteral("Impossible de supprimer « %1 ».").arg(QFileInfo(path).fileName()));
}

// Removes an index database with its journals, so a stale journal is never replayed into a new file.
void removeBibleIndexFiles(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        removeBibleFile(path + QLatin1String(suffix));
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

std::optional<int> boundedNumber(const QString& digits)
{
    bool ok = false;
    const int value = digits.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

struct BibleRepository::IndexOpening {
    QFuture<std::shared_ptr<SqliteConnection>> future;
};

struct BibleRepository::LoadedBible {
    BibleText text;
    std::shared_ptr<IndexOpening> index; // none until the first search
};

struct BibleRepository::PendingLoad {
    QFuture<BibleText> parsing;
};

BibleRepository::BibleRepository(QString folder)
    : folder_(std::move(folder))
{
}

BibleRepository::~BibleRepository() = default;

QString BibleRepository::textPath(const QString& code) const
{
    return QDir(folder_).filePath(code + QStringLiteral(".json"));
}

QString BibleRepository::sideCarPath(const QString& code) const
{
    return QDir(folder_).filePath(code + QStringLiteral(".meta.json"));
}

QString BibleRepository::indexPath(const QString& code) const
{
    return QDir(folder_).filePath(QStringLiteral(".index/") + code + QStringLiteral(".db"));
}

QCoro::Task<QList<BibleInfo>> BibleRepository::installed()
{
    QList<BibleInfo> bibles;
    const QDir dir(folder_);
    if (!dir.exists())
        co_return bibles;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!entry.fileName().endsWith(QLatin1String(".meta.json")))
            continue;
        try {
            QFile file(entry.filePath());
            if (!file.open(QIODevice::ReadOnly))
                throw BibleStoreError(file.errorString());
            const Json record = json::parse(file.readAll());
            const json::ObjectReader reader = json::readObject(record, entry.fileName());
            const std::optional<QString> code = reader.optionalText("code");
            const std::optional<QString> name = reader.optionalText("name");
            if (!code || !name)
                throw JsonReadError(QStringLiteral("« code » et « name » sont requis"));
            if (!isSafeFileName(*code))
                throw UnsafeNameError(QStringLiteral("code « %1 » refusé").arg(code->left(80)));
            if (!QFileInfo::exists(textPath(*code)))
                continue;
            BibleInfo info;
            info.code = *code;
            info.name = *name;
            info.category = reader.text("category", QStringLiteral("bibles"));
            info.abbreviation = reader.text("abbreviation");
            info.language = reader.text("language");
            info.version = int(reader.integer("version", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            info.sha256 = reader.optionalText("sha256");
            bibles.append(info);
        } catch (const SorelError& error) {
            qWarning().noquote() << QStringLiteral("Bible ignorée, fiche illisible « %1 » : %2")
                                        .arg(entry.fileName(), error.message().left(200));
        }
    }
    std::stable_sort(bibles.begin(), bibles.end(), [](const BibleInfo& a, const BibleInfo& b) {
        return a.name != b.name ? a.name < b.name : a.code < b.code;
    });
    co_return bibles;
}

QCoro::Task<BibleInfo> BibleRepository::importBytes(QByteArray bytes, QString code, QString category,
                                                    std::optional<QString> name, int version)
{
    requireSafeFileName(code, bibleCodeWhat);
    const qsizetype size = bytes.size();
    QFuture<BibleImportFacts> reading = offMainThread(size, [bytes] { return bibleImportFacts(bytes); });
    co_await reading;
    const BibleImportFacts facts = reading.result();
    if (!facts.isBible)
        throw BibleFormatError(QStringLiteral("Ce n'est pas une Bible VideoPsalm (champ « Testaments » absent)."));
    BibleInfo info;
    info.code = code;
    info.category = category;
    info.name = name ? *name : facts.text.value_or(code).trimmed();
    info.abbreviation = facts.abbreviation;
    info.language = facts.language;
    info.version = version;
    info.sha256 = facts.sha256;

    if (!QDir().mkpath(folder_))
        throw BibleStoreError(QStringLiteral("Le dossier des Bibles ne peut pas être créé."));
    Json sideCar = Json::object();
    sideCar["code"] = json::value(info.code);
    sideCar["category"] = json::value(info.category);
    sideCar["name"] = json::value(info.name);
    sideCar["abbreviation"] = json::value(info.abbreviation);
    sideCar["language"] = json::value(info.language);
    sideCar["version"] = info.version;
    sideCar["sha256"] = json::value(*info.sha256);
    QFuture<void> text = FileWriteChain::write(textPath(code), bytes);
    co_await text;
    text.waitForFinished(); // rethrows a failed write
    QFuture<void> record = FileWriteChain::write(sideCarPath(code), json::dump(sideCar));
    co_await record;
    record.waitForFinished();
    co_await forget(code);
    co_return info;
}

QCoro::Task<void> BibleRepository::remove(QString code)
{
    requireSafeFileName(code, bibleCodeWhat);
    co_await forget(code);
    removeBibleFile(textPath(code));
    removeBibleFile(sideCarPath(code));
    removeBibleIndexFiles(indexPath(code));
}

QCoro::Task<void> BibleRepository::forget(QString code)
{
    pending_.remove(code);
    const std::shared_ptr<LoadedBible> dropped = cache_.take(code);
    if (!dropped || !dropped->index)
        co_return;
    QFuture<std::shared_ptr<SqliteConnection>> opening = dropped->index->future;
    try {
        co_await opening;
        opening.waitForFinished();
    } catch (...) {
        // A failed opening has nothing to close.
    }
}

QCoro::Task<std::shared_ptr<BibleRepository::LoadedBible>> BibleRepository::load(QString code)
{
    requireSafeFileName(code, bibleCodeWhat);
    if (auto cached = cache_.value(code))
        co_return cached;
    std::shared_ptr<PendingLoad> pending = pending_.value(code);
    if (!pending) {
        const QString path = textPath(code);
        pending = std::make_shared<PendingLoad>();
        pending->parsing = offMainThread(QFileInfo(path).size(), [path] { return parseBibleFile(path); });
        pending_.insert(code, pending);
    }
    QFuture<BibleText> parsing = pending->parsing;
    std::exception_ptr failure;
    try {
        co_await parsing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (auto cached = cache_.value(code))
        co_return cached; // another waiter of the same parse stored it first
    const bool current = pending_.value(code) == pending;
    if (current)
        pending_.remove(code);
    if (failure)
        std::rethrow_exception(failure); // nothing is cached, so the next call reads the file again
    auto loaded = std::make_shared<LoadedBible>();
    loaded->text = parsing.result();
    if (current)
        cache_.insert(code, loaded);
    co_return loaded;
}

QCoro::Task<QList<BibleBook>> BibleRepository::books(QString code)
{
    const auto loaded = co_await load(code);
    // A copy: a task's promise moves from any non-const lvalue it is handed, which would empty the cached list.
    const QList<BibleBook> books = loaded->text.books;
    co_return books;
}

QCoro::Task<QList<int>> BibleRepository::chapters(QString code, int book)
{
    const auto loaded = co_await load(code);
    QList<int> numbers;
    for (const BibleChapterKey& key : loaded->text.chapterOrder)
        if (key.first == book)
            numbers.append(key.second);
    std::sort(numbers.begin(), numbers.end());
    co_return numbers;
}

QCoro::Task<QList<BibleVerse>> BibleRepository::chapter(QString code, int book, int chapterNumber)
{
    const auto loaded = co_await load(code);
    co_return loaded->text.verses.value({book, chapterNumber});
}

QCoro::Task<QMap<int, QString>> BibleRepository::notes(QString code, int book)
{
    const auto loaded = co_await load(code);
    co_return loaded->text.notes.value(book);
}

QFuture<std::shared_ptr<SqliteConnection>> BibleRepository::index(const QString& code,
                                                                  const std::shared_ptr<LoadedBible>& loaded)
{
    if (loaded->index)
        return loaded->index->future;
    auto opening = std::make_shared<IndexOpening>();
    auto promise = std::make_shared<QPromise<std::shared_ptr<SqliteConnection>>>();
    promise->start();
    opening->future = promise->future();
    // Stored before it finishes, so that concurrent searches share one opening.
    loaded->index = opening;
    runDetached([](QString path, QString textFile, BibleText text, std::shared_ptr<LoadedBible> loaded,
                   std::shared_ptr<IndexOpening> opening,
                   std::shared_ptr<QPromise<std::shared_ptr<SqliteConnection>>> promise) -> QCoro::Task<> {
        try {
            promise->addResult(co_await openIndex(path, textFile, text));
        } catch (...) {
            // Forgotten, so that the next search tries again instead of failing for the rest of the session.
            if (loaded->index == opening)
                loaded->index.reset();
            promise->setException(std::current_exception());
        }
        promise->finish();
    }(indexPath(code), textPath(code), loaded->text, loaded, opening, promise));
    return opening->future;
}

QCoro::Task<std::shared_ptr<SqliteConnection>> BibleRepository::openIndex(QString path, QString textFile,
                                                                          BibleText text)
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
        removeBibleIndexFiles(path);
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

QCoro::Task<QList<BibleHit>> BibleRepository::search(QString code, QString text, std::optional<int> testament,
                                                     int limit, bool suggest)
{
    if (suggest)
        text = asPrefix(text);
    const QString expression = SearchQuery::parse(text).expression;
    if (expression.isEmpty())
        co_return {};
    const std::shared_ptr<LoadedBible> loaded = co_await load(code);
    QHash<int, QString> bookNames;
    QStringList testamentBooks;
    for (const BibleBook& book : loaded->text.books) {
        bookNames.insert(book.number, book.name);
        if (testament && book.testament == *testament)
            testamentBooks.append(QString::number(book.number));
    }
    if (testament && testamentBooks.isEmpty())
        co_return {};
    QFuture<std::shared_ptr<SqliteConnection>> opening = index(code, loaded);
    co_await opening;
    const std::shared_ptr<SqliteConnection> db = opening.result();
    const QString bookFilter =
        testament ? QStringLiteral(" AND book IN (") + testamentBooks.join(u',') + u')' : QString();
    const QString sql =
        QStringLiteral("      SELECT book, chapter, verse, snippet(versets, 0, '[', ']', '…', %1) AS snippet\n")
            .arg(suggest ? 16 : 40)
        + QStringLiteral("      FROM versets WHERE versets MATCH ?") + bookFilter
        + (suggest ? QStringLiteral(" AND rowid <= ?") : QString()) + u'\n'
        + QStringLiteral("      ORDER BY ") + (suggest ? QStringLiteral("rank") : QStringLiteral("rowid")) + u'\n'
        + QStringLiteral("      LIMIT ?");
    QFuture<SqlResult> querying = db->run([sql, bookFilter, expression, limit, suggest](SqliteDb& index) {
        if (!suggest)
            return index.query(sql, {expression, qint64(limit)});
        // Ranking is limited to the first matches in Bible order, so a word found in most verses ranks a
        // bounded number of rows while the user types; a rarer word is ranked over all its matches.
        const SqlResult last = index.query(QStringLiteral("SELECT rowid FROM versets WHERE versets MATCH ?") + bookFilter
                                               + QStringLiteral(" ORDER BY rowid LIMIT 1 OFFSET ?"),
                                           {expression, qint64(bibleRankedMatches - 1)});
        const qint64 bound = last.rows.empty() ? std::numeric_limits<qint64>::max()
                                               : std::get<qint64>(last.rows.front().front());
        return index.query(sql, {expression, bound, qint64(limit)});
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
        const QList<BibleVerse> verses = loaded->text.verses.value({book, chapterNumber});
        const auto verse = std::find_if(verses.begin(), verses.end(),
                                        [&](const BibleVerse& v) { return v.verse == verseNumber; });
        if (verse == verses.end())
            continue;
        hits.append(BibleHit{*verse, bookNames.value(book), sqlValueText(row[3])});
    }
    co_return hits;
}

QString BibleRepository::asPrefix(const QString& text)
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

std::optional<BibleReference> BibleRepository::parseReference(const QString& text, const QList<BibleBook>& books)
{
    static const QRegularExpression referenceRe(QStringLiteral(
        "^\\s*((?:[1-3]\\s*)?[^\\d\\s][^\\d]*?)\\s*(\\d+)(?:\\s*[:.,]\\s*(\\d+(?:\\s*[-–]\\s*\\d+)?(?:\\s*,\\s*\\d+(?:\\s*[-–]\\s*\\d+)?)*))?\\s*$"));
    static const QRegularExpression rangeSeparator(QStringLiteral("[-–]"));
    const QRegularExpressionMatch match = referenceRe.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString key = bibleBookKey(match.captured(1));
    if (key.isEmpty())
        return std::nullopt;
    const BibleBook* found = nullptr;
    const BibleBook* prefixed = nullptr;
    for (const BibleBook& book : books) {
        const QString nameKey = bibleBookKey(book.name);
        if (bibleBookKey(book.abbreviation) == key || nameKey == key) {
            found = &book;
            break;
        }
        if (!prefixed && nameKey.startsWith(key))
            prefixed = &book;
    }
    if (!found)
        found = prefixed;
    if (!found)
        return std::nullopt;
    // Numbers too large for an int are no reference.
    const std::optional<int> chapter = boundedNumber(match.captured(2));
    if (!chapter)
        return std::nullopt;
    BibleReference reference{found->number, *chapter, std::nullopt, std::nullopt};
    if (match.capturedStart(3) < 0)
        return reference;
    constexpr qsizetype maxVerses = 200;
    QSet<int> taken;
    for (const QString& item : match.captured(3).split(u',')) {
        const QStringList ends = item.split(rangeSeparator);
        const std::optional<int> first = boundedNumber(ends.front());
        const std::optional<int> last = boundedNumber(ends.back());
        if (!first || !last)
            return std::nullopt;
        for (qint64 n = std::min(*first, *last); n <= std::max(*first, *last) && taken.size() < maxVerses; ++n)
            taken.insert(int(n));
        if (taken.size() >= maxVerses)
            break;
    }
    QList<int> verses(taken.begin(), taken.end());
    std::sort(verses.begin(), verses.end());
    reference.verse = verses.front();
    if (verses.size() >= 2)
        reference.verses = verses;
    return reference;
}

QStringList BibleRepository::referenceSuggestions(const QString& text, const QList<BibleBook>& books,
                                                  std::optional<int> testament)
{
    if (const auto reference = parseReference(text, books)) {
        QString name;
        for (const BibleBook& book : books)
            if (book.number == reference->book) {
                name = book.name;
                break;
            }
        QString suggestion = name + u' ' + QString::number(reference->chapter);
        if (reference->verses)
            suggestion += u':' + formatVerses(*reference->verses);
        else if (reference->verse)
            suggestion += u':' + QString::number(*reference->verse);
        return {suggestion};
    }
    static const QRegularExpression bookRe(QStringLiteral("^\\s*((?:[1-3]\\s*)?[^\\d\\s][^\\d]*?)\\s*(\\d+)?\\s*$"));
    const QRegularExpressionMatch match = bookRe.match(text);
    if (!match.hasMatch())
        return {};
    const QString key = bibleBookKey(match.captured(1));
    if (key.isEmpty())
        return {};
    std::optional<int> chapter;
    if (match.capturedStart(2) >= 0) {
        chapter = boundedNumber(match.captured(2));
        if (!chapter)
            return {};
    }
    QStringList suggestions;
    for (const BibleBook& book : books) {
        if (suggestions.size() == 4)
            break;
        if (testament && book.testament != *testament)
            continue;
        if (!bibleBookKey(book.name).startsWith(key) && !bibleBookKey(book.abbreviation).startsWith(key))
            continue;
        if (chapter && book.chapterCount < *chapter)
            continue;
        suggestions.append(chapter ? book.name + u' ' + QString::number(*chapter) : book.name);
    }
    return suggestions;
}

} // namespace sorel
