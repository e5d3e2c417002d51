#include "core/services/projection/coalesced_writer.h"

#include "core/io/atomic_file.h"

#include <QFutureWatcher>
#include <QMetaObject>

namespace sorel {

CoalescedWriter::CoalescedWriter(QString path, std::function<QByteArray()> produce, WriteFunction write,
                                 QObject* parent)
    : QObject(parent)
    , path_(std::move(path))
    , produce_(std::move(produce))
    , write_(write ? std::move(write) : WriteFunction(&FileWriteChain::write))
{
}

void CoalescedWriter::request()
{
    if (queued_)
        return;
    queued_ = true;
    if (!writing_)
        QMetaObject::invokeMethod(this, &CoalescedWriter::start, Qt::QueuedConnection);
}

void CoalescedWriter::flush()
{
    if (!queued_)
        return;
    queued_ = false;
    // The writer keeps one path's writes in order, so this one lands after the running one.
    write_(path_, produce_());
}

void CoalescedWriter::start()
{
    if (!queued_ || writing_)
        return;
    queued_ = false;
    writing_ = true;
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcher<void>::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A failed write leaves the value in memory; the next change writes again.
        writing_ = false;
        if (queued_)
            start();
    });
    watcher->setFuture(write_(path_, produce_()));
}

} // namespace sorel
