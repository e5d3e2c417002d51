#include "core/services/scores/score_store.h"

#include "core/app/off_main_thread.h"
#include "core/io/atomic_file.h"
#include "core/io/safe_name.h"
#include "core/json/json.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QtConcurrent/QtConcurrentMap>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace sorel {

namespace {

const QString jsonSuffix = QStringLiteral(".json");

// Which of two files carrying one id is kept: the one named after the id, then the higher version, then the
// later change.
bool preferred(const ScoreEntry& candidate, bool candidateNamedAfterId, const ScoreEntry& held, bool heldNamedAfterId)
{
    if (candidateNamedAfterId != heldNamedAfterId)
        return candidateNamedAfterId;
    if (candidate.version != held.version)
        return candidate.version > held.version;
    return candidate.updated > held.updated;
}

// The entry of a file's text; none when it is not a score.
std::optional<ScoreEntry> tryDecode(const QByteArray& text)
{
    try {
        const Json value = json::parse(text);
        if (value.is_object())
            return ScoreEntry::fromJson(value);
    } catch (const SorelError&) {
    }
    return std::nullopt;
}

} // namespace

ScoreStore::ScoreStore(QString folder)
    : folder_(std::move(folder))
{
}

QString ScoreStore::fileOf(const QString& id) const
{
    return QDir(folder_).filePath(id + jsonSuffix);
}

std::vector<std::shared_ptr<ScoreEntry>> ScoreStore::loadAll() const
{
    std::vector<std::shared_ptr<ScoreEntry>> all(entries_.begin(), entries_.end());
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->updated > b->updated; });
    return all;
}

QByteArray ScoreStore::encode(const ScoreEntry& entry)
{
    return QByteArray::fromStdString(entry.toJson().dump(1, ' ', false, Json::error_handler_t::replace));
}

std::vector<ScoreStore::ReadFile> ScoreStore::readAll(const QStringList& paths)
{
    // Read and decoded on every core at once: a choir's library of thousands of scores opens in a fraction of
    // the time one thread takes.
    const QList<ReadFile> read = QtConcurrent::blockingMapped<QList<ReadFile>>(paths, [](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return ReadFile{false, std::nullopt};
        return ReadFile{true, tryDecode(file.readAll())};
    });
    return {read.begin(), read.end()};
}

QCoro::Task<void> ScoreStore::preload()
{
    entries_.clear();
    otherFiles_.clear();
    const QFileInfo folder(folder_);
    if (!folder.exists())
        co_return;
    if (!folder.isDir() || !folder.isReadable())
        throw ScoreFolderError(QStringLiteral("Le dossier des partitions « %1 » ne peut pas être lu.")
                                   .arg(QDir::toNativeSeparators(folder_)));
    // Listed here; read and decoded together on a worker when the files are large, so the interface thread never
    // waits for the disk.
    QStringList names;
    QStringList paths;
    qint64 length = 0;
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        if (!info.fileName().endsWith(jsonSuffix, Qt::CaseSensitive))
            continue;
        names.append(info.fileName());
        paths.append(info.filePath());
        length += info.size();
    }
    QFuture<std::vector<ReadFile>> reading = offMainThread(length, [paths] { return ScoreStore::readAll(paths); });
    const std::vector<ReadFile> read = co_await reading;
    QStringList unreadable;
    QStringList unsafe;
    QHash<QString, bool> heldNamedAfterId;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const QString& name = names.at(qsizetype(i));
        if (!read[i].entry) {
            unreadable.append(name);
            continue;
        }
        const ScoreEntry& entry = *read[i].entry;
        if (!isSafeFileName(entry.id)) {
            unsafe.append(name);
            continue;
        }
        const bool namedAfterId = name == entry.id + jsonSuffix;
        if (!namedAfterId)
            otherFiles_[entry.id].append(name);
        const auto held = entries_.constFind(entry.id);
        if (held == entries_.constEnd() || preferred(entry, namedAfterId, **held, heldNamedAfterId.value(entry.id)))  {
            entries_.insert(entry.id, std::make_shared<ScoreEntry>(entry));
            heldNamedAfterId.insert(entry.id, namedAfterId);
        }
    }
    if (!unreadable.isEmpty())
        qWarning().noquote() << QStringLiteral("Partitions illisibles, laissées en place : %1")
                                    .arg(unreadable.join(QStringLiteral(", ")));
    if (!unsafe.isEmpty())
        qWarning().noquote() << QStringLiteral("Partitions dont l'identifiant ne peut pas nommer un fichier, "
                                               "laissées en place : %1")
                                    .arg(unsafe.join(QStringLiteral(", ")));
}

QCoro::Task<void> ScoreStore::save(const std::shared_ptr<ScoreEntry>& entry)
{
    requireSafeFileName(entry->id, QStringLiteral("Identifiant de partition"));
    entries_.insert(entry->id, entry);
    return write(writes_, entry->id, fileOf(entry->id), encode(*entry));
}

QCoro::Task<void> ScoreStore::write(std::shared_ptr<Writes> writes, QString id, QString path, QByteArray bytes)
{
    bool failed = false;
    try {
        co_await FileWriteChain::write(path, bytes);
    } catch (const SorelError& error) {
        failed = true;
        qWarning().noquote() << QStringLiteral("Partition non enregistrée : %1 (%2)").arg(id, error.message());
    }
    const bool changed = failed ? !writes->failed.contains(id) : writes->failed.contains(id);
    if (failed)
        writes->failed.insert(id);
    else
        writes->failed.remove(id);
    if (changed && writes->changed)
        writes->changed();
}

QCoro::Task<void> ScoreStore::remove(QString id)
{
    entries_.remove(id);
    if (!isSafeFileName(id))
        co_return;
    QStringList paths{fileOf(id)};
    for (const QString& name : otherFiles_.take(id))
        paths.append(QDir(folder_).filePath(name));
    const std::shared_ptr<Writes> writes = writes_;
    for (const QString& path : paths) {
        try {
            co_await FileWriteChain::pending(path);
        } catch (const SorelError&) {
            // A failed write leaves nothing newer behind; the delete goes on.
        }
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw FileWriteError(QStringLiteral("La partition « %1 » ne peut pas être supprimée.")
                                     .arg(QDir::toNativeSeparators(path)));
    }
    if (writes->failed.remove(id) && writes->changed)
        writes->changed();
}

} // namespace sorel
