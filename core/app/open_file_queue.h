// The `.bas` documents waiting for import: named on the first start's command line, handed over by a second
// start, or opened while the program runs. The shell drains the queue one file at a time into the backup import.
#pragma once

#include "core/app/method_channel.h"

#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace sorel {

// The absolute, normalised `.bas` paths among raw program arguments: quotes stripped, options, other extensions,
// duplicates and missing files dropped (a missing one is logged).
QStringList basFilesFromArgs(const QStringList& arguments);

class OpenFileQueue : public QObject {
    Q_OBJECT
public:
    using ImportOne = std::function<QCoro::Task<>(QString path)>;
    using GoOn = std::function<bool()>;

    explicit OpenFileQueue(QObject* parent = nullptr);

    // The identity of a path: separators and "." / ".." resolved. Paths are case-sensitive here, so letter case
    // is kept.
    static QString keyOf(const QString& path);

    // Queues `path` unless a path with the same key is pending or being imported.
    bool add(const QString& path);
    int addAll(const QStringList& paths);
    bool isEmpty() const { return pending_.isEmpty(); }
    QStringList pending() const { return pending_; }
    bool isDraining() const { return draining_; }

    // Imports the pending paths one by one while `goOn` answers true; a second drain while one runs returns at
    // once. A failure of the import ends the drain with that failure; the paths after it stay queued.
    QCoro::Task<> drain(ImportOne importOne, GoOn goOn);

Q_SIGNALS:
    void queued(const QString& path);

private:
    QStringList pending_;
    QSet<QString> importing_;
    bool draining_ = false;
};

namespace OpenFileChannel {
// Listens on the application's end of "sorel/open-file" and asks the runner for the paths it collected so far.
// A runner without that channel (or a platform failure of the call) leaves only the command-line files.
QCoro::Task<> connect(std::shared_ptr<MethodChannelEnd> channel, OpenFileQueue* queue);
} // namespace OpenFileChannel

} // namespace sorel
