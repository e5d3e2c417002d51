/*
 * Collects document paths from program arguments or from the runner's channel, and feeds them one
 * at a time to an import function. Paths are compared by their normalised key, both when filtering
 * arguments and when queueing. A path moves from the pending list to the importing set before its
 * import starts, so it stays known as a duplicate throughout. Because an import suspends, the
 * queue may be gone when it resumes, and the code after it checks for that.
 */
#include "core/app/open_file_queue.h"

#include "core/error.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace sorel {

QStringList basFilesFromArgs(const QStringList& arguments)
{
    QStringList files;
    QSet<QString> seen;
    for (const QString& raw : arguments) {
        QString text = raw.trimmed();
        // The length test stops a lone quote from counting as both the opening and the closing
        // one.
        if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"'))
            text = text.mid(1, text.size() - 2).trimmed();
        if (text.isEmpty() || text.startsWith(u'-'))
            continue;
        if (!text.toLower().endsWith(QStringLiteral(".bas")))
            continue;
        const QString path = OpenFileQueue::keyOf(text);
        if (seen.contains(path))
            continue;
        // Recorded before the existence check, so a missing file named twice is logged once.
        seen.insert(path);
        if (QFileInfo(path).isFile())
            files.append(path);
        else
            qWarning().noquote() << QStringLiteral("Document introuvable, non importé : %1").arg(boundedText(path));
    }
    return files;
}

OpenFileQueue::OpenFileQueue(QObject* parent)
    : QObject(parent)
{
}

QString OpenFileQueue::keyOf(const QString& path)
{
    // Relative paths resolve against the current directory at the time of the call. The clean-up
    // works on the text alone: two routes to one file through a symbolic link keep different keys.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

bool OpenFileQueue::add(const QString& path)
{
    const QString key = keyOf(path);
    // The path being imported has already left `pending_`, so both collections must be searched.
    if (importing_.contains(key))
        return false;
    for (const QString& queuedPath : pending_)
        if (keyOf(queuedPath) == key)
            return false;
    pending_.append(path);
    Q_EMIT queued(path);
    return true;
}

int OpenFileQueue::addAll(const QStringList& paths)
{
    int count = 0;
    for (const QString& path : paths)
        count += add(path) ? 1 : 0;
    return count;
}

QCoro::Task<> OpenFileQueue::drain(ImportOne importOne, GoOn goOn)
{
    if (draining_)
        co_return;
    // Set before the first suspension, so a drain requested during an import sees it.
    draining_ = true;
    QPointer<OpenFileQueue> self(this);
    QString current;
    try {
        // `goOn` is asked before each path is taken; a refusal leaves that path queued.
        while (!pending_.isEmpty() && goOn()) {
            const QString path = pending_.takeFirst();
            current = keyOf(path);
            importing_.insert(current);
            co_await importOne(path);
            if (!self)
                co_return;
            importing_.remove(current);
            current.clear();
        }
    } catch (...) {
        if (self) {
            // The failed path is not put back, but with its key removed it can be added again.
            importing_.remove(current);
            draining_ = false;
        }
        throw;
    }
    draining_ = false;
}

namespace OpenFileChannel {

QCoro::Task<> connect(std::shared_ptr<MethodChannelEnd> channel, OpenFileQueue* queue)
{
    QPointer<OpenFileQueue> target(queue);
    auto queueTexts = [target](const QVariant& list) {
        if (!target || (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList))
            return;
        QStringList texts;
        for (const QVariant& item : list.toList())
            if (item.typeId() == QMetaType::QString)
                texts.append(item.toString());
        target->addAll(basFilesFromArgs(texts));
    };
    // Installed before "ready" is sent, so paths opened while that answer is awaited are queued
    // too. Should a path come by both routes, `add` keeps one.
    channel->setHandler([queueTexts](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        if (method == QStringLiteral("open"))
            queueTexts(arguments);
        co_return QVariant();
    });
    try {
        const QVariant collected = co_await channel->invoke(QStringLiteral("ready"));
        queueTexts(collected);
    } catch (const ChannelError&) {
        // No runner channel, or the runner failed the call: only the command-line files are there.
    }
}

} // namespace OpenFileChannel
} // namespace sorel
