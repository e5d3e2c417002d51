#include "core/io/folder_watch.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace sorel {

FolderWatch::FolderWatch(QString folder, QObject* parent)
    : QObject(parent)
    , folder_(std::move(folder))
{
    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0)
        return;
    if (inotify_add_watch(descriptor, QFile::encodeName(folder_).constData(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        ::close(descriptor);
        return;
    }
    descriptor_ = descriptor;
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &FolderWatch::readEvents);
}

FolderWatch::~FolderWatch()
{
    notifier_.reset();
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->len > 0)
                emit fileChanged(QDir(folder_).filePath(QFile::decodeName(event->name)));
        }
    }
}

} // namespace sorel
