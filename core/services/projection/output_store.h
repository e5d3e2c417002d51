// The small JSON file store of a profile's "projection" folder: the output setup, the slide templates and the
// files of other subsystems live there. Files are read once when the profile opens; afterwards reads come from
// the cache and writes update the cache at once and reach the disk in order, one file after the other.
#pragma once

#include "core/json/json_fwd.h"

#include <QFuture>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace sorel {

class StoreWrites;

class OutputStore {
public:
    // `write` queues one file's bytes; FileWriteChain when none is given.
    using WriteFunction = std::function<QFuture<void>(const QString& path, const QByteArray& bytes)>;
    explicit OutputStore(QString directory, WriteFunction write = {});

    QString directory() const { return directory_; }

    // Reads every "*.json" of the folder (not recursively) but "projection.json" into the cache. A file that is
    // not valid JSON is kept aside as "<name>.illisible" and left out, so the value written later cannot silently
    // replace it.
    void preload();
    // The decoded value of a cached file ("ecrans" for "ecrans.json"); none when not cached or not valid JSON.
    std::optional<Json> read(const QString& name) const;
    // Caches the value and queues its atomic write after the earlier writes of the same file. The future finishes
    // when this write is done; a failed write is logged and swallowed, and told through `writes()`.
    QFuture<void> write(const QString& name, const Json& value);
    // Tells how each write ends, for the views that show a file that could not be saved.
    StoreWrites& writes() const { return *writes_; }
    // Keeps a file whose content is valid JSON but not of its format aside, once, before it is first rewritten.
    // `reason` replaces the logged "values by default" wording when the file is only partly used.
    void keepAside(const QString& name, const QString& reason = {});
    // Copies an image into "modeles" under a new name made of the time in milliseconds. Throws FileWriteError.
    QString importImage(const QString& sourcePath);

    QString pathOf(const QString& name) const;

private:
    QString directory_;
    WriteFunction write_;
    QHash<QString, QByteArray> texts_;
    QSet<QString> keptAside_;
    // Shared with the writes still running, which may end after the store has gone.
    std::shared_ptr<StoreWrites> writes_;
};

} // namespace sorel
