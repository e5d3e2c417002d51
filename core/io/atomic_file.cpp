#include "core/io/atomic_file.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>

#include <map>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sorel {

namespace {

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

[[noreturn]] void failWrite(const QString& path, const QString& reason)
{
    throw FileWriteError(QStringLiteral("Impossible d'écrire « %1 » : %2").arg(QDir::toNativeSeparators(path), reason));
}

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

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        failWrite(path, QStringLiteral("le dossier ne peut pas être créé"));

    const QString temporary = target.absoluteFilePath() + QStringLiteral(".tmp");
    const QByteArray temporaryName = QFile::encodeName(temporary);
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        failWrite(path, systemReason());
    try {
        writeAll(fd, bytes, path);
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
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = base + QStringLiteral("-%1").arg(n);
    return QFile::copy(path, copy) ? copy : QString();
}

namespace {

// One thread for all stored files: writes are small, and a single thread keeps each path's order trivially.
struct WriteChains {
    QMutex mutex;
    std::map<QString, QFuture<void>> lastByPath;
    QThreadPool pool;

    WriteChains() { pool.setMaxThreadCount(1); }
    ~WriteChains() { pool.waitForDone(); }
};

WriteChains& chains()
{
    static WriteChains instance;
    return instance;
}

QString chainKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QFuture<void> FileWriteChain::write(const QString& path, const QByteArray& bytes)
{
    auto& c = chains();
    QMutexLocker lock(&c.mutex);
    // The pool has one thread and runs jobs in the order they were started, so queuing is chaining.
    QFuture<void> future = QtConcurrent::run(&c.pool, [path, bytes] { writeFileAtomically(path, bytes); });
    c.lastByPath[chainKey(path)] = future;
    return future;
}

QFuture<void> FileWriteChain::pending(const QString& path)
{
    auto& c = chains();
    QMutexLocker lock(&c.mutex);
    auto it = c.lastByPath.find(chainKey(path));
    if (it == c.lastByPath.end())
        return QtFuture::makeReadyFuture();
    return it->second;
}

void FileWriteChain::waitForAll()
{
    chains().pool.waitForDone();
}

} // namespace sorel
