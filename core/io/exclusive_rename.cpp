#include "core/io/exclusive_rename.h"

#include "core/io/atomic_file.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace sorel {

namespace {
[[noreturn]] void failMove(const QString& path)
{
    throw FileWriteError(QStringLiteral("Impossible d'écrire « %1 » : %2")
                             .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno))));
}
} // namespace

bool renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        failMove(to);
    // A file system without that flag: a hard link refuses an existing name just as well.
    if (::link(source.constData(), target.constData()) != 0) {
        if (errno == EEXIST)
            return false;
        failMove(to);
    }
    ::unlink(source.constData());
    return true;
}

} // namespace sorel
