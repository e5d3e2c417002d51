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
    removeStaleTemporariesBelow(folder_);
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

ScoreStore::Loaded ScoreStore::load(const QStringList& names, const QStringList& paths)
{
    const std::vector<ReadFile> read = readAll(paths);
    Loaded loaded;
    // The kept entry of each id, at its place in `loaded.entries`, and whether its file is named after the id.
    QHash<QString, std::pair<std::size_t, bool>> held;
    for (std::size_t i = 0; i < read.size(); ++i) {
        const QString& name = names.at(qsizetype(i));
        if (!read[i].entry) {
            loaded.unreadable.append(name);
            continue;
        }
        const ScoreEntry& entry = *read[i].entry;
        if (!isSafeFileName(entry.id)) {
            loaded.unsafe.append(name);
            continue;
        }
        const bool namedAfterId = name == entry.id + jsonSuffix;
        if (!namedAfterId)
            loaded.otherFiles[entry.id].append(name);
        const auto found = held.constFind(entry.id);
        if (found == held.constEnd()) {
            held.insert(entry.id, {loaded.entries.size(), namedAfterId});
            loaded.entries.push_back(std::make_shared<ScoreEntry>(entry));
        } else if (preferred(entry, namedAfterId, *loaded.entries[found->first], found->second)) {
            loaded.entries[found->first] = std::make_shared<ScoreEntry>(entry);
            held.insert(entry.id, {found->first, namedAfterId});
        }
    }
    return loaded;
}

ScoreStore::Loaded ScoreStore::loadFolder(const QString& folder)
{
    QStringList names;
    QStringList paths;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& info : files) {
        // Case-sensitive, so a leftover "<id>.json.tmp" of an interrupted write is never read.
        if (!info.fileName().endsWith(jsonSuffix, Qt::CaseSensitive))
            continue;
        names.append(info.fileName());
        paths.append(info.filePath());
    }
    return load(names, paths);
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
    // Listed, read, decoded and sorted out by id on a worker, whatever the folder's size: listing a choir's
    // thousands of files alone takes tens of milliseconds. The interface thread then only takes the kept entries.
    QFuture<Loaded> loading = onOneShotThread([folder = folder_] { return ScoreStore::loadFolder(folder); });
    const Loaded loaded = co_await loading;
    entries_.reserve(qsizetype(loaded.entries.size()));
    for (const std::shared_ptr<ScoreEntry>& entry : loaded.entries)
        entries_.insert(entry->id, entry);
    otherFiles_ = loaded.otherFiles;
    const QStringList& unreadable = loaded.unreadable;
    const QStringList& unsafe = loaded.unsafe;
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
        writes->messages.insert(id, error.message());
        qWarning().noquote() << QStringLiteral("Partition non enregistrée : %1 (%2)").arg(id, error.message());
    }
    const bool changed = failed ? !writes->failed.contains(id) : writes->failed.contains(id);
    if (failed) {
        writes->failed.insert(id);
    } else {
        writes->failed.remove(id);
        writes->messages.remove(id);
    }
    if (changed && writes->changed)
        writes->changed();
}

QCoro::Task<void> ScoreStore::remove(QString id)
{
    const std::shared_ptr<ScoreEntry> entry = entries_.take(id);
    if (!isSafeFileName(id))
        co_return;
    const QStringList others = otherFiles_.take(id);
    QStringList paths{fileOf(id)};
    for (const QString& name : others)
        paths.append(QDir(folder_).filePath(name));
    const std::shared_ptr<Writes> writes = writes_;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        try {
            co_await FileWriteChain::pending(path);
        } catch (const SorelError&) {
            // A failed write leaves nothing newer behind; the delete goes on.
        }
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            // What is left on disk is still this entry: kept, with the files not deleted yet.
            if (entry && !entries_.contains(id)) {
                entries_.insert(id, entry);
                const QStringList left = i == 0 ? others : others.mid(i - 1);
                if (!left.isEmpty())
                    otherFiles_.insert(id, left);
            }
            throw FileWriteError(QStringLiteral("La partition « %1 » ne peut pas être supprimée.")
                                     .arg(QDir::toNativeSeparators(path)));
        }
    }
    writes->messages.remove(id);
    if (writes->failed.remove(id) && writes->changed)
        writes->changed();
}

} // namespace sorel
