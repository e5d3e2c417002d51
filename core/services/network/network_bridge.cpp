/*
 * Connects the main window to the network host over one of two transports, chosen by whether the
 * helper file exists: a child process exchanging JSON lines, or a thread of this process with an
 * inbox object living on it. Either way a host message ends in deliver and the host's end in end,
 * both on the bridge's own thread. The process transport needs begin to succeed before anything is
 * sent, since the access code has to be the first line the program reads. Worker bridge and host
 * thread hold only QPointers to each other, so either may go first.
 */
#include "core/services/network/network_bridge.h"

#include "core/error.h"
#include "core/network/remote_host_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QThread>

#include <QCoro/QCoroProcess>
#include <QCoro/QCoroThread>
#include <QCoro/QCoroTimer>

#include <QTimer>

namespace sorel {

namespace {

    // The network-host program, talked to in JSON lines.
    class ProcessBridge : public NetworkBridge {
    public:
        explicit ProcessBridge(const NetworkBridge::Options& options)
            : stopWait_(options.stopWait)
        {
            process_.setProgram(options.helper);
            process_.setArguments({QStringLiteral("--port"), QString::number(options.port), QStringLiteral("--name"),
                                   options.name});
            // Error output is discarded; unread, it would pile up in the QProcess buffer.
            process_.setStandardErrorFile(QProcess::nullDevice());
            connect(&process_, &QProcess::readyReadStandardOutput, this, &ProcessBridge::readLines);
            connect(&process_, &QProcess::finished, this, [this] {
                // Lines still buffered at exit are delivered before the end is announced, so
                // listeners get the host's last messages first.
                readLines();
                end();
            });
        }
        ~ProcessBridge() override
        {
            // Waiting below can emit finished from inside this destructor; disconnecting first
            // keeps readLines and end from reaching listeners through a bridge that is going away.
            process_.disconnect(this);
            if (process_.state() != QProcess::NotRunning) {
                process_.kill();
                process_.waitForFinished(500);
            }
        }

        // Waits without blocking the event loop, ten seconds at most. A program that is still
        // starting by then counts as failed, just like one that could not run.
        QCoro::Task<void> begin(const QString& code)
        {
            process_.start(QIODevice::ReadWrite);
            // Starting ends in Running, or in NotRunning when the program cannot run: each change wakes the gate.
            QTimer gate;
            gate.setSingleShot(true);
            gate.start(10'000);
            // Restarting the gate with zero makes it fire on the next pass of the event loop. The
            // gate is also the context object, so the connection ends with this coroutine's
            // locals.
            connect(&process_, &QProcess::stateChanged, &gate, [&gate] { gate.start(0); });
            // The state is tested before the first wait because it may already have changed inside
            // start, before the connection existed.
            while (process_.state() == QProcess::Starting && gate.isActive())
                co_await gate;
            if (process_.state() != QProcess::Running)
                throw SorelError(process_.errorString());
            // The code is the first line of the program's input, out of sight of the process list.
            process_.write(code.toUtf8() + '\n');
        }

        QString mode() const override { return QStringLiteral("processus"); }

        void send(const Json& message) override
        {
            if (process_.state() == QProcess::Running)
                process_.write(json::dump(message) + '\n');
        }

        QCoro::Task<void> stop() override
        {
            send(Json{{"type", "stop"}});
            // The channel closes only after pending data has been written, so the stop line still
            // gets through and is followed by end of input.
            process_.closeWriteChannel();
            auto waiter = qCoro(process_);
            if (process_.state() != QProcess::NotRunning)
                co_await waiter.waitForFinished(stopWait_);
            // The kill gets a wait of its own, so stop can last up to one second longer than
            // stopWait.
            if (process_.state() != QProcess::NotRunning) {
                process_.kill();
                co_await waiter.waitForFinished(std::chrono::milliseconds(1000));
            }
        }

    private:
        void readLines()
        {
            // One signal may cover several lines or part of one: the loop takes the complete lines
            // and leaves the rest buffered. Anything that is not a JSON object is dropped.
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                const Json message = json::parseOrDiscarded(line);
                if (message.is_object())
                    deliver(message);
            }
        }

        QProcess process_;
        std::chrono::milliseconds stopWait_;
    };

    class WorkerBridge;

    // The background thread of one host. It owns itself: it goes once its loop has ended, even when the bridge
    // stopped waiting for it (a thread cannot be killed).
    class HostThread : public QThread {
    public:
        explicit HostThread(RemoteHostOptions options)
            : options_(std::move(options))
            , inbox_(new RemoteHostInbox)
        {
            // Calls queued to the inbox run on the new thread; those posted before it starts wait
            // in its event queue.
            inbox_->moveToThread(this);
            // Called by the host on its own thread. The QThread object itself lives on the thread
            // that created it, so queuing to it brings the message back there.
            options_.send = [this](const Json& message) {
                QMetaObject::invokeMethod(this, [this, message] { relay(message); }, Qt::QueuedConnection);
            };
            connect(this, &QThread::finished, this, &QObject::deleteLater);
        }

        void post(const Json& message)
        {
            // The lock spans both the test and the posting, so run cannot delete the inbox in
            // between. Once it is deleted, messages are dropped here.
            QMutexLocker lock(&inboxLock_);
            if (inbox_)
                QMetaObject::invokeMethod(inbox_, [inbox = inbox_, message] { inbox->deliver(message); },
                                          Qt::QueuedConnection);
        }

        // Set and read on the creating thread only; null once the bridge is gone, and relay then
        // drops what arrives.
        QPointer<NetworkBridge> bridge;

    protected:
        void run() override
        {
            runRemoteHost(options_, *inbox_);
            QMutexLocker lock(&inboxLock_);
            // The inbox is deleted on the thread it lives on, under the lock that post takes.
            delete inbox_;
            inbox_ = nullptr;
        }

    private:
        void relay(const Json& message);

        RemoteHostOptions options_;
        QMutex inboxLock_;
        RemoteHostInbox* inbox_;
    };

    class WorkerBridge : public NetworkBridge {
    public:
        WorkerBridge(HostThread* thread, std::chrono::milliseconds stopWait)
            : thread_(thread)
            , stopWait_(stopWait)
        {
            thread_->bridge = this;
            // This arrives queued behind the messages already relayed to the same thread, so the
            // end comes after them.
            connect(thread_, &QThread::finished, this, [this] { end(); });
        }
        // Does not wait for the host: messages still under way lose their receiver, the host is
        // asked to stop, and the thread deletes itself later.
        ~WorkerBridge() override
        {
            if (thread_) {
                thread_->bridge = nullptr;
                thread_->post(Json{{"type", "stop"}});
            }
        }

        void relayed(const Json& message) { deliver(message); }

        QString mode() const override { return QStringLiteral("isolat"); }
        void send(const Json& message) override
        {
            if (thread_)
                thread_->post(message);
        }
        QCoro::Task<void> stop() override
        {
            send(Json{{"type", "stop"}});
            // The thread deletes itself as soon as it has finished, which can come before the queued "finished"
            // reaches a waiter connected to it: the wait follows the thread through a pointer and wakes on its
            // own timer, on "finished" or on the thread's destruction, whichever comes first.
            QPointer<HostThread> thread = thread_;
            QTimer gate;
            gate.setSingleShot(true);
            gate.start(stopWait_);
            if (thread) {
                connect(thread, &QThread::finished, &gate, [&gate] { gate.start(0); });
                connect(thread, &QObject::destroyed, &gate, [&gate] { gate.start(0); });
            }
            // On time-out the thread is simply left running; if it finishes while the bridge still
            // exists, end is called then.
            while (thread && !thread->isFinished() && gate.isActive())
                co_await gate;
        }

    private:
        QPointer<HostThread> thread_;
        std::chrono::milliseconds stopWait_;
    };

    // The cast holds because only the WorkerBridge constructor puts an object in bridge. The body
    // stands here because it needs that class complete.
    void HostThread::relay(const Json& message)
    {
        if (auto* worker = static_cast<WorkerBridge*>(bridge.data()))
            worker->relayed(message);
    }

} // namespace

NetworkBridge::~NetworkBridge() = default;

QString NetworkBridge::helperExecutable()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sorel_reseau"));
}

QCoro::Task<std::unique_ptr<NetworkBridge>> NetworkBridge::start(Options options)
{
    if (QFileInfo::exists(options.helper)) {
        auto bridge = std::make_unique<ProcessBridge>(options);
        // If this throws, the bridge is destroyed with the coroutine's locals, which kills a
        // program that is still starting.
        co_await bridge->begin(options.code);
        co_return bridge;
    }
    RemoteHostOptions host;
    host.port = quint16(options.port);
    host.code = options.code;
    host.name = options.name;
    // Runs after the three fields are set, so it can replace them too.
    if (options.adjustWorker)
        options.adjustWorker(host);
    auto* thread = new HostThread(std::move(host));
    // The bridge is connected before the thread starts, so neither an early message nor an early
    // end can be missed.
    auto bridge = std::make_unique<WorkerBridge>(thread, options.stopWait);
    thread->start();
    // A host that has already finished is not waited for, as its started signal will not come
    // again.
    if (!thread->isRunning() && !thread->isFinished()) {
        auto waiter = qCoro(thread);
        co_await waiter.waitForStarted();
    }
    co_return bridge;
}

void NetworkBridge::sendState(const Json& snapshot)
{
    send(Json{{"type", "state"}, {"state", snapshot}});
}

} // namespace sorel
