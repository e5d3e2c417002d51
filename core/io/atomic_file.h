// Writing stored files so that a crash or a power cut never leaves a truncated or mixed file.
//
// A write goes to a sibling "<name>.<process id>.tmp", is flushed to the disk and then renamed over the target, so a reader sees
// either the old content or the new one. Writes to one path are chained: `FileWriteChain` runs them one after the
// other, in the order they were asked for, on a worker thread.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include "core/error.h"

namespace sorel {

// A file could not be written; the message is French and ready for the user.
class FileWriteError : public ErrorOf<FileWriteError> {
public:
    using ErrorOf::ErrorOf;
};

// The sibling a write of this process goes through. It carries the process id: two programs sharing a data folder
// (allowed with LASOREL_DATA) never write into, or rename, each other's temporary.
QString temporarySiblingOf(const QString& path);

// Removes the temporaries that writes of ended processes left in `folder` (a kill during a save): the siblings
// "<name>.<process id>.tmp" whose process no longer runs. The files themselves, other names and the temporaries of
// running processes (this one, or another program on the same data folder) are left alone. Returns how many went.
int removeStaleTemporaries(const QString& folder);

// `removeStaleTemporaries` in `folder` and in every folder below it, links to folders not followed: what a store
// calls as it opens its folder, so that each cleans what it writes and no list of folders has to be kept.
int removeStaleTemporariesBelow(const QString& folder);

// Writes `bytes` to `path` atomically on the calling thread; creates the parent folder when needed.
// Throws FileWriteError; the target is then unchanged and the ".tmp" sibling removed.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Keeps a file that could not be read beside itself as "<name>.illisible" (or "<name>.illisible-2", ...),
// so that the defaults written later never replace it silently. Returns the copy's path, empty on failure.
QString keepUnreadableAside(const QString& path);

// Whether a new file can be created and written in `folder`, found by creating a probe file there and removing it
// again: permissions alone do not tell (root ignores them, a read-only mount or an immutable folder refuses all).
bool canCreateFilesIn(const QString& folder);

// The chain of writes of every stored file of the process.
class FileWriteChain {
public:
    // Queues an atomic write of `bytes` to `path` after the writes already queued for that path.
    // The future finishes when this write is on disk, or fails with FileWriteError.
    static QFuture<void> write(const QString& path, const QByteArray& bytes);
    // The future of the last write queued for `path` (finished when none is pending).
    static QFuture<void> pending(const QString& path);
    // Blocks until every queued write has finished; used once at shutdown.
    static void waitForAll();
};

} // namespace sorel
