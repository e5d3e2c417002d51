#include "core/services/catalogue/catalogue_store.h"

#include "core/app/off_main_thread.h"
#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <QCoro/QCoroFuture>

namespace sorel {

namespace {

// What the worker of `load` found.
struct LoadedRecords {
    QList<ContentDownloadRecord> records;
};

QByteArray readWhole(const QString& path, bool* exists)
{
    QFile file(path);
    *exists = file.exists();
    if (!*exists)
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw JsonReadError(QStringLiteral("%1 ne peut pas être lu").arg(path));
    return file.readAll();
}

} // namespace

CatalogueStore::CatalogueStore(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
{
    removeStaleTemporariesBelow(folder_);
}

QString CatalogueStore::listsFolder() const { return folder_ + QStringLiteral("/catalogue"); }
QString CatalogueStore::incoming() const { return folder_ + QStringLiteral("/en_cours"); }
QString CatalogueStore::thumbnails() const { return folder_ + QStringLiteral("/apercus"); }
QString CatalogueStore::recordsPath() const { return folder_ + QStringLiteral("/telechargements.json"); }

QString CatalogueStore::fileStem(const QString& id)
{
    if (isSafeFileName(id))
        return id;
    return QString::fromLatin1(QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString CatalogueStore::incomingPath(const QString& id) const
{
    return incoming() + u'/' + fileStem(id) + QStringLiteral(".part");
}

QString CatalogueStore::thumbnailPath(const RemoteContentItem& item) const
{
    return thumbnails() + u'/' + fileStem(item.id) + QStringLiteral("-v") + QString::number(item.version) +
           QStringLiteral(".img");
}

QString CatalogueStore::listPath(ContentKind kind) const
{
    return listsFolder() + u'/' + contentKindName(kind) + QStringLiteral(".json");
}

QByteArray CatalogueStore::encodeRecords(const QList<ContentDownloadRecord>& records)
{
    Json list = Json::array();
    for (const ContentDownloadRecord& record : records)
        list.push_back(record.toJson());
    return json::dumpIndented(list);
}

QList<ContentDownloadRecord> CatalogueStore::decodeRecords(const QByteArray& text, const QDateTime& now)
{
    const Json list = json::parse(text);
    if (!list.is_array())
        throw JsonReadError(QStringLiteral("telechargements.json : une liste est attendue"));
    QList<ContentDownloadRecord> records;
    for (const Json& entry : list) {
        std::optional<ContentDownloadRecord> record = ContentDownloadRecord::fromJson(entry, now);
        if (!record)
            continue;
        auto same = std::find_if(records.begin(), records.end(),
                                 [&](const ContentDownloadRecord& held) { return held.id == record->id; });
        if (same != records.end())
            *same = std::move(*record);
        else
            records.append(std::move(*record));
    }
    return records;
}

QFuture<void> CatalogueStore::load()
{
    if (load_)
        return *load_;
    const QString path = recordsPath();
    const QString partial = incoming();
    QFuture<LoadedRecords> reading = onOneShotThread([path, partial] {
        LoadedRecords out;
        bool exists = false;
        try {
            const QByteArray text = readWhole(path, &exists);
            if (exists)
                out.records = decodeRecords(text);
        } catch (const SorelError& error) {
            out.records.clear();
            // Kept aside before anything is written: the next `remember` would otherwise replace every record.
            const QString copy = keepUnreadableAside(path);
            qWarning().noquote() << QStringLiteral("telechargements.json illisible (%1) : copie gardée dans %2")
                                        .arg(error.message(), copy.isEmpty() ? QStringLiteral("(aucune)") : copy);
        }
        if (QDir(partial).exists())
            QDir(partial).removeRecursively();
        return out;
    });
    load_ = reading.then(this, [this](LoadedRecords loaded) {
        records_ = std::move(loaded.records);
        loaded_ = true;
    });
    return *load_;
}

QHash<QString, ContentDownloadRecord> CatalogueStore::recordMap() const
{
    QHash<QString, ContentDownloadRecord> map;
    for (const ContentDownloadRecord& record : records_)
        map.insert(record.id, record);
    return map;
}

QStringList CatalogueStore::downloads() const
{
    QStringList ids;
    for (const ContentDownloadRecord& record : records_)
        ids << record.id;
    return ids;
}

QCoro::Task<std::optional<QList<RemoteContentItem>>> CatalogueStore::readCatalog(ContentKind kind)
{
    const QString path = listPath(kind);
    QFuture<std::optional<QList<RemoteContentItem>>> reading =
        onOneShotThread([path]() -> std::optional<QList<RemoteContentItem>> {
            try {
                bool exists = false;
                const QByteArray text = readWhole(path, &exists);
                if (!exists)
                    return std::nullopt;
                const Json list = json::parseOrDiscarded(text);
                if (!list.is_array())
                    return std::nullopt;
                QList<RemoteContentItem> items;
                for (const Json& entry : list) {
                    if (!entry.is_object())
                        return std::nullopt;
                    items << RemoteContentItem::fromJson(entry);
                }
                return items;
            } catch (const SorelError&) {
                return std::nullopt;
            }
        });
    co_await reading;
    co_return reading.result();
}

QCoro::Task<void> CatalogueStore::writeCatalog(ContentKind kind, QList<RemoteContentItem> items)
{
    Json list = Json::array();
    for (const RemoteContentItem& item : items)
        list.push_back(item.toJson());
    QFuture<void> writing = FileWriteChain::write(listPath(kind), json::dump(list));
    co_await writing;
    writing.waitForFinished(); // rethrows a write failure
}

QCoro::Task<void> CatalogueStore::remember(ContentDownloadRecord record)
{
    QFuture<void> loading = load();
    co_await loading;
    auto same = std::find_if(records_.begin(), records_.end(),
                             [&](const ContentDownloadRecord& held) { return held.id == record.id; });
    if (same != records_.end())
        *same = std::move(record);
    else
        records_.append(std::move(record));
    QFuture<void> writing = FileWriteChain::write(recordsPath(), encodeRecords(records_));
    co_await writing;
    writing.waitForFinished();
}

} // namespace sorel
