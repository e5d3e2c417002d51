// The host's main loop, the same in the background worker and in the sorel_reseau program: start the host
// (or report "error" and end), then take the main window's messages in order ("state" keeps and broadcasts a
// snapshot, "stop" ends) until "stop" or the end of the messages, and stop the host.
#pragma once

#include "core/json/json.h"
#include "core/network/remote_host.h"

#include <QObject>

#include <deque>
#include <functional>

namespace sorel {

// Messages from the main window, delivered on the host's thread. What arrives before the loop listens is kept.
class RemoteHostInbox : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void deliver(const Json& message);
    // No more messages will come (the input ended): counts as "stop".
    void end();
    void listen(std::function<void(const Json&)> onMessage, std::function<void()> onEnd);

private:
    std::deque<Json> waiting_;
    bool ended_ = false;
    std::function<void(const Json&)> onMessage_;
    std::function<void()> onEnd_;
};

// Runs a host until told to stop; returns once it has stopped or failed to start.
void runRemoteHost(RemoteHostOptions options, RemoteHostInbox& inbox);

} // namespace sorel
