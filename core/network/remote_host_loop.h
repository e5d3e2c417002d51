// The host's main loop, the same in the background worker and in the sorel_reseau program: start the host
// (or report "error" and end), then take the main window's messages in order ("state" keeps and broadcasts a
// snapshot, "stop" ends) until "stop" or the end of the messages, and stop the host.
#pragma once

#include "core/json/json.h"
#include "core/network/held_messages.h"
#include "core/network/remote_host.h"

#include <QObject>

#include <functional>

namespace sorel {

// Messages from the main window, delivered on the host's thread. What arrives before the loop listens is kept.
class RemoteHostInbox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void deliver(const Json& message) { messages_.deliver(message); }
    // No more messages will come (the input ended): counts as "stop".
    void end() { messages_.end(); }
    void listen(std::function<void(const Json&)> onMessage, std::function<void()> onEnd)
    {
        messages_.listen(std::move(onMessage), std::move(onEnd));
    }

private:
    HeldMessages messages_;
};

// Runs a host until told to stop; returns once it has stopped or failed to start.
void runRemoteHost(RemoteHostOptions options, RemoteHostInbox& inbox);

} // namespace sorel
