// The way from the main window to the network host, which never runs on the main window's thread: the separate
// program sorel_reseau beside the executable (mode "processus", one JSON object a line on its standard input and
// output), or, without it, a background thread of ours running the same host (mode "isolat", JSON values posted
// between the threads). Both look the same to the remote controller: a mode, `send`, `stop` and the host's
// messages in order.
//
// The access code never goes on a command line (any local user can read those): the program reads it as the
// first line of its standard input.
#pragma once

#include "core/json/json.h"
#include "core/network/held_messages.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace sorel {

struct RemoteHostOptions;

class NetworkBridge : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString code;
        QString name;
        int port = 7070;
        // The program to start; the worker runs when the file does not exist.
        QString helper = helperExecutable();
        // What a worker's host is made with beyond code, name and port (tests listen on loopback only).
        std::function<void(RemoteHostOptions&)> adjustWorker;
        // How long `stop` waits for the host to end before it kills the program or leaves the thread behind.
        std::chrono::milliseconds stopWait{2000};
    };

    // Starts the host in the mode the helper's presence chooses. Throws SorelError when the program cannot be
    // started or the worker cannot be created.
    static QCoro::Task<std::unique_ptr<NetworkBridge>> start(Options options);
    // "sorel_reseau" in the folder of the running executable.
    static QString helperExecutable();

    ~NetworkBridge() override;

    virtual QString mode() const = 0;
    // Delivers one message to the host; a host that has ended drops it.
    virtual void send(const Json& message) = 0;
    void sendState(const Json& snapshot);
    // Sends "stop" and waits for the host to end, at most `stopWait`.
    virtual QCoro::Task<void> stop() = 0;

    // The host's messages, in order, from the first listener on (nothing that came before is lost), and the end
    // of them (the host ended, asked or not).
    void listen(std::function<void(const Json&)> onMessage, std::function<void()> onEnd)
    {
        messages_.listen(std::move(onMessage), std::move(onEnd));
    }

protected:
    using QObject::QObject;
    void deliver(const Json& message) { messages_.deliver(message); }
    void end() { messages_.end(); }

private:
    HeldMessages messages_;
};

} // namespace sorel
