// sorel_reseau: the network host as a program of its own, started by the main window's network bridge. Options
// "--port N" and "--name TEXT"; the access code is the first line of standard input, then one JSON message a
// line ("state", "stop"); the end of the input counts as "stop". Its messages go to standard output, one JSON
// object a line.
#include "core/json/json.h"
#include "core/network/remote_host_loop.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

QString option(const QStringList& arguments, const QString& name, const QString& fallback)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1] : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    bool portOk = false;
    const int port = option(arguments, QStringLiteral("--port"), QStringLiteral("7070")).toInt(&portOk);

    std::string code;
    std::getline(std::cin, code);

    sorel::RemoteHostInbox inbox;
    // Standard input is read on a thread of its own; each line reaches the host's loop as one message.
    QThread* reader = QThread::create([&inbox] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const sorel::Json message = sorel::Json::parse(line, nullptr, false);
            if (message.is_object())
                QMetaObject::invokeMethod(&inbox, [&inbox, message] { inbox.deliver(message); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(&inbox, [&inbox] { inbox.end(); }, Qt::QueuedConnection);
    });
    reader->start();

    sorel::RemoteHostOptions options;
    options.port = portOk && port >= 0 && port <= 65535 ? quint16(port) : 7070;
    options.code = QString::fromStdString(code).trimmed();
    options.name = option(arguments, QStringLiteral("--name"), QStringLiteral("Sorel"));
    options.send = [](const sorel::Json& message) {
        const QByteArray line = sorel::json::dump(message) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fflush(stdout);
    };
    sorel::runRemoteHost(options, inbox);
    // The reader may still wait on its input; the process ends without it.
    std::fflush(stdout);
    std::_Exit(0);
}
