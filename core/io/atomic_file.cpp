/*
 * Replaces files through a temporary sibling, clears siblings left by ended processes and runs
 * queued writes on one background thread. writeFileAtomically fills and syncs the temporary,
 * renames it over the target, then syncs the folder; its failures are thrown by failWrite.
 * FileWriteChain passes jobs to the shared WriterThread, where one mutex guards the queue, the
 * busy flag and the map of last futures. Callers learn the result of a queued write from its
 * future.
 */
#include "core/io/atomic_file.h"

#include <QCoreApplication>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QPromise>
#include <QRegularExpression>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include <cstdlib>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <signal.h>
#include <unistd.h>

namespace sorel {

namespace {

// Reads errno, so it must be called before anything else can overwrite it.
QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void failWrite(const QString& path, const QString& reason)
{
    throw FileWriteError(QStringLiteral("Impossible d'écrire « %1 » : %2").arg(QDir::toNativeSeparators(path), reason));
}

// write may take only part of the bytes, so the loop goes on from where it stopped; a call
// interrupted by a signal is simply repeated.
void writeAll(int fd, const QByteArray& bytes, const QString& path)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            failWrite(path, systemReason());
        }
        data += written;
        left -= written;
    }
}

// Syncing the folder makes the rename itself last through a power cut. A folder that cannot be
// opened is skipped without an error, since the target has already been replaced by then.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString temporarySiblingOf(const QString& path)
{
    return path + QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
}

int removeStaleTemporaries(const QString& folder)
{
    // "a.json.123.tmp" yields 123, while "notes.tmp" does not match. The first digit cannot be 0,
    // which also keeps out process id 0: kill would take that as the caller's whole process group.
    static const QRegularExpression temporary(QStringLiteral("^.+\\.([1-9][0-9]{0,9})\\.tmp$"));
    // No folder named: never the working folder.
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch match = temporary.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qint64 pid = match.captured(1).toLongLong(&ok);
        // Ten digits can exceed pid_t: 9999999999 does not fit 32 bits, and the cast below would
        // then ask about a different process.
        if (!ok || pid > std::numeric_limits<pid_t>::max() || pid == QCoreApplication::applicationPid())
            continue;
        // Signal 0 only asks whether the process exists; EPERM means it runs under another user.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

int removeStaleTemporariesBelow(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    int removed = removeStaleTemporaries(folder);
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden))
        removed += removeStaleTemporariesBelow(dir.filePath(name));
    return removed;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        failWrite(path, QStringLiteral("le dossier ne peut pas être créé"));

    // Being in the target's own folder keeps the rename within one file system, which it needs to
    // be atomic.
    const QString temporary = temporarySiblingOf(target.absoluteFilePath());
    const QByteArray temporaryName = QFile::encodeName(temporary);
    // The name depends only on the path and the process id, so two writes to one path must not
    // overlap within a process; the single writer thread ensures this for queued ones. O_TRUNC
    // empties a leftover of the same name.
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        failWrite(path, systemReason());
    try {
        writeAll(fd, bytes, path);
        // The content has to be on disk before the rename, or a power cut could leave the new name
        // on incomplete data.
        if (::fsync(fd) != 0)
            failWrite(path, systemReason());
    } catch (...) {
        ::close(fd);
        ::unlink(temporaryName.constData());
        throw;
    }
    if (::close(fd) != 0) {
        ::unlink(temporaryName.constData());
        failWrite(path, systemReason());
    }
    if (::rename(temporaryName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        // Taken before unlink, which may change errno.
        const QString reason = systemReason();
        ::unlink(temporaryName.constData());
        failWrite(path, reason);
    }
    syncFolder(folder);
}

QString keepUnreadableAside(const QString& path)
{
    const QString base = path + QStringLiteral(".illisible");
    QString copy = base;
    // Finds the first free name: if ".illisible" exists, ".illisible-2" is tried, then "-3". The
    // original stays in place, as it is copied and not moved.
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = base + QStringLiteral("-%1").arg(n);
    return QFile::copy(path, copy) ? copy : QString();
}

bool canCreateFilesIn(const QString& folder)
{
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".sorel-ecriture-XXXXXX")));
    // The byte may sit in a buffer until flush, so only a successful flush shows that the folder
    // accepts data. The probe is removed when it goes out of scope.
    return probe.open() && probe.write("1", 1) == 1 && probe.flush();
}

namespace {

// One writer thread for all stored files, taking jobs strictly in the order they were queued: writes are small,
// and one queue keeps each path's order without any per-path bookkeeping.
class WriterThread {
public:
    QFuture<void> enqueue(const QString& path, const QByteArray& bytes)
    {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        std::lock_guard lock(mutex_);
        // The thread starts with the first write, so a process that queues none never has it.
        if (!thread_.joinable())
            thread_ = std::thread([this] { run(); });
        jobs_.push_back({path, bytes, promise});
        // The absolute path is the key, so relative and absolute spellings of one file find the
        // same future. A later write replaces the entry.
        lastByPath_[QFileInfo(path).absoluteFilePath()] = future;
        wake_.notify_all();
        return future;
    }

    QFuture<void> pending(const QString& path)
    {
        std::lock_guard lock(mutex_);
        auto it = lastByPath_.find(QFileInfo(path).absoluteFilePath());
        return it == lastByPath_.end() ? QtFuture::makeReadyFuture() : it->second;
    }

    void waitForAll()
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough, because the job being written has already been taken out
        // of it. Jobs queued during the wait prolong it.
        idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
    }

private:
    struct Job {
        QString path;
        QByteArray bytes;
        std::shared_ptr<QPromise<void>> promise;
    };

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !jobs_.empty(); });
            Job job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            // Released while writing, so that callers can queue or ask for pending writes without
            // waiting for the disk.
            lock.unlock();
            job.promise->start();
            try {
                writeFileAtomically(job.path, job.bytes);
            } catch (const FileWriteError& error) {
                job.promise->setException(error);
            }
            // Finished before busy_ is cleared, so once waitForAll returns the futures of the
            // written jobs are finished too.
            job.promise->finish();
            lock.lock();
            busy_ = false;
            if (jobs_.empty())
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::map<QString, QFuture<void>> lastByPath_;
    std::thread thread_;
    bool busy_ = false;
};

// Never destroyed: the runner's exit watchdog waits on the chain from its own thread and may still do so while
// main() has returned and static objects are being destroyed. The queue is drained at exit instead, at the point
// where a static instance would have been destroyed.
WriterThread& writer()
{
    static WriterThread* instance = [] {
        auto* created = new WriterThread();
        // atexit takes a plain function, so the lambda captures nothing and reaches the instance
        // through writer().
        std::atexit([] { writer().waitForAll(); });
        return created;
    }();
    return *instance;
}

} // namespace

QFuture<void> FileWriteChain::write(const QString& path, const QByteArray& bytes)
{
    return writer().enqueue(path, bytes);
}

QFuture<void> FileWriteChain::pending(const QString& path)
{
    return writer().pending(path);
}

void FileWriteChain::waitForAll()
{
    writer().waitForAll();
}

} // namespace sorel
