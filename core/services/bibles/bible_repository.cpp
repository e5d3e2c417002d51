#include "core/services/bibles/bible_repository.h"

#include "core/app/off_main_thread.h"
#include "core/app/uncaught_error.h"
#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"
#include "core/json/json.h"
#include "core/models/search/search_query.h"
#include "core/services/bibles/bible_search_index.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <limits>

namespace sorel {

namespace {

const QString bibleCodeWhat = QStringLiteral("Code de Bible");

// What an import needs of a decoded file, computed on the worker so the tree never reaches the calling thread.
struct BibleImportFacts {
    bool isBible = false;
    std::optional<QString> text;
    QString abbreviation;
    QString language;
    QString sha256;
    // The Bible read from the same tree, kept so that its first opening does not parse the file again; none when
    // its lists do not read (the opening then gives that error).
    std::optional<BibleText> bible;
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
    try {
        facts.bible = bible_json::read(root);
    } catch (const BibleFormatError&) {
    }
    return facts;
}

BibleText parseBibleFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BibleStoreError(QStringLiteral("Bible illisible « %1 » : %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return bible_json::parse(file.readAll());
}


} // namespace

void removeBibleFile(const QString& path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        throw BibleStoreError(QStringLiteral("Impossible de supprimer « %1 ».").arg(QFileInfo(path).fileName()));
}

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
    removeStaleTemporariesBelow(folder_);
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
            if (!isSafeStoreCode(*code))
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
    requireSafeStoreCode(code, bibleCodeWhat);
    const qsizetype size = bytes.size();
    QFuture<BibleImportFacts> reading = offMainThread(size, [bytes] { return bibleImportFacts(bytes); });
    co_await reading;
    BibleImportFacts facts = reading.result();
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
    if (facts.bible) {
        auto loaded = std::make_shared<LoadedBible>();
        loaded->text = std::move(*facts.bible);
        cache_.insert(code, loaded);
    }
    co_return info;
}

QCoro::Task<void> BibleRepository::remove(QString code)
{
    requireSafeStoreCode(code, bibleCodeWhat);
    co_await forget(code);
    removeBibleFile(textPath(code));
    removeBibleFile(sideCarPath(code));
    BibleSearchIndex::removeFiles(indexPath(code));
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
    requireSafeStoreCode(code, bibleCodeWhat);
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
            promise->addResult(co_await BibleSearchIndex::open(path, textFile, text));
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

QCoro::Task<QList<BibleHit>> BibleRepository::search(QString code, QString text, std::optional<int> testament,
                                                     int limit, bool suggest)
{
    if (suggest)
        text = BibleSearchIndex::asPrefix(text);
    const QString expression = SearchQuery::parse(text).expression;
    if (expression.isEmpty())
        co_return {};
    const std::shared_ptr<LoadedBible> loaded = co_await load(code);
    QStringList testamentBooks;
    for (const BibleBook& book : loaded->text.books) {
        if (testament && book.testament == *testament)
            testamentBooks.append(QString::number(book.number));
    }
    if (testament && testamentBooks.isEmpty())
        co_return {};
    QFuture<std::shared_ptr<SqliteConnection>> opening = index(code, loaded);
    co_await opening;
    const std::shared_ptr<SqliteConnection> db = opening.result();
    const std::optional<QStringList> books = testament ? std::optional<QStringList>(testamentBooks) : std::nullopt;
    auto searching = BibleSearchIndex::search(db, loaded->text, expression, books, limit, suggest);
    const QList<BibleHit> hits = co_await searching;
    co_return hits;
}

} // namespace sorel
