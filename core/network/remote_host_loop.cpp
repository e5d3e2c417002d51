/*
 * Ties one RemoteHost to one RemoteHostInbox for the length of a single blocking call, around a
 * local event loop that `finish` ends.
 */
#include "core/network/remote_host_loop.h"

#include "core/error.h"

#include <QEventLoop>

namespace sorel {

void runRemoteHost(RemoteHostOptions options, RemoteHostInbox& inbox)
{
    // Copied first: the error report below needs both after options is moved into the host.
    const quint16 port = options.port;
    const auto send = options.send;
    RemoteHost host(std::move(options));
    try {
        host.start();
    } catch (const SorelError& error) {
        if (send)
            send(Json{{"type", "error"},
                      {"message", json::utf8(QStringLiteral("Port %1 indisponible : %2").arg(port).arg(error.message()))}});
        return;
    }
    QEventLoop loop;
    bool stopped = false;
    const auto finish = [&loop, &stopped] {
        stopped = true;
        loop.quit();
    };
    inbox.listen(
        [&host, &finish](const Json& message) {
            const auto type = message.find("type");
            if (type == message.end() || !type->is_string())
                return;
            if (type->get<std::string>() == "state") {
                const auto state = message.find("state");
                host.setState(state != message.end() && !state->is_null() ? *state : Json::object());
            } else if (type->get<std::string>() == "stop") {
                finish();
            }
        },
        finish);
    // A kept "stop" may be handled inside listen(); quit() before exec() has no effect, hence the
    // flag.
    if (!stopped)
        loop.exec();
    // The handlers refer to locals of this function, so they are dropped before it returns.
    inbox.listen({}, {});
    host.stop();
}

} // namespace sorel
