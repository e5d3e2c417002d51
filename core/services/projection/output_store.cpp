/*
 * Holds the JSON files of one folder as text, keyed by file name without ".json". preload() fills
 * the cache and sets invalid files aside; read() then decodes from the cache without touching the
 * disk, and write() replaces the cached text before it queues the file. The result of a queued
 * write is told through the shared StoreWrites object, so its continuations do not need the store
 * itself.
 */
#include "core/services/projection/output_store.h"

#include "core/io/atomic_file.h"
#include "core/json/json.h"
#include "core/services/projection/image_import.h"
#include "core/services/projection/projection_store.h"
#include "core/services/projection/store_writes.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sorel {

OutputStore::OutputStore(QString directory, WriteFunction write)
    : directory_(std::move(directory))
    , write_(write ? std::move(write) : WriteFunction(&FileWriteChain::write))
    // The last owner may be a write ending on the writer's thread: the object goes on its own thread.
    , writes_(new StoreWrites, [](StoreWrites* writes) { writes->deleteLater(); })
{
}

QString OutputStore::pathOf(const QString& name) const
{
    return QDir(directory_).filePath(name + QStringLiteral(".json"));
}

void OutputStore::preload()
{
    texts_.clear();
    const QDir folder(directory_);
    if (!folder.exists())
        return;
    for (const QFileInfo& info : folder.entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        // The projection settings share the folder but are read, and kept aside when unreadable, by their own store.
        if (info.suffix() != QStringLiteral("json") || info.fileName() == ProjectionStore::fileName())
            continue;
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray text = file.readAll();
        try {
            // Parsed here as a check: the text is what gets cached, and read() decodes it anew at
            // each call.
            json::parse(text);
        } catch (const JsonReadError&) {
            keepAside(info.completeBaseName());
            continue;
        }
        texts_.insert(info.completeBaseName(), std::move(text));
    }
}

std::optional<Json> OutputStore::read(const QString& name) const
{
    const auto it = texts_.constFind(name);
    if (it == texts_.cend())
        return std::nullopt;
    try {
        return json::parse(it.value());
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

QFuture<void> OutputStore::write(const QString& name, const Json& value)
{
    QByteArray text;
    try {
        text = json::dumpIndented(value);
    } catch (const std::exception&) {
        // A value that cannot be encoded changes neither the cache nor the file, and the caller
        // gets a future that is already finished.
        return QtFuture::makeReadyFuture();
    }
    // The cache changes before the disk does, so read() gives the new value at once and keeps
    // giving it even if the write fails.
    texts_.insert(name, text);
    const QString path = pathOf(name);
    return write_(path, text)
        .then([writes = writes_, name] { emit writes->written(name); })
        .onFailed([writes = writes_, name, path](const SorelError& error) {
            qWarning().noquote() << QStringLiteral("Écriture impossible de %1 : %2").arg(path, error.message());
            emit writes->failed(name, error.message());
        });
}

void OutputStore::keepAside(const QString& name, const QString& reason)
{
    if (keptAside_.contains(name))
        return;
    // Marked before the copy is tried: later calls for this name do nothing, whether or not a copy
    // was made, so a file rewritten since cannot be taken for the unreadable one.
    keptAside_.insert(name);
    const QString copy = keepUnreadableAside(pathOf(name));
    qWarning().noquote() << QStringLiteral("%1.json %2, copie gardée dans %3")
                                .arg(name, reason.isEmpty() ? QStringLiteral("illisible : valeurs par défaut") : reason,
                                     copy.isEmpty() ? QStringLiteral("(aucune)") : copy);
}

QString OutputStore::importImage(const QString& sourcePath)
{
    return copyImageUnderTimeName(QDir(directory_).filePath(QStringLiteral("modeles")), sourcePath);
}

} // namespace sorel
