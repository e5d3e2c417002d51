/*
 * Prepares the server address and sign-in that the program under test will find. ClosedPort
 * supplies an origin where connections are refused, giveServerAddress writes an origin into the
 * active profile's settings database, and storeSignInForEveryProfile replaces the token stores.
 * The settings go through the program's own services, so they should be written before the code
 * under test loads them.
 */
#include "tests/support/server_address.h"

#include "core/services/api/api_providers.h"
#include "core/services/api/token_store.h"
#include "core/services/database/app_databases.h"
#include "core/services/database/sqlite_connection.h"
#include "core/services/profiles/profile_registry.h"
#include "core/services/settings/settings_service.h"
#include "tests/support/test_support.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QHostAddress>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sorel::test {

ClosedPort::ClosedPort()
    : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    // Without SO_REUSEADDR: no other socket may bind the port while this one holds it.
    sockaddr_in address{};
    // sin_port stays 0, which asks the kernel for any free port; getsockname then reads back the
    // one chosen. The socket never listens, so connecting to it is refused while the port stays
    // reserved.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) == 0
        && ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port_ = ntohs(address.sin_port);
}

ClosedPort::~ClosedPort()
{
    if (socket_ >= 0)
        ::close(socket_);
}

QString ClosedPort::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void giveServerAddress(const QString& dataFolder, const QString& origin)
{
    const ProfileRegistry registry = ProfileRegistry::load(dataFolder);
    const QString folder = registry.paths(registry.active()).data();
    // The profile's folder may not exist yet, and the database is opened inside it.
    QDir().mkpath(folder);
    // The strings are taken by value so that the coroutine keeps its own copies across its
    // suspensions.
    await([](QString folder, QString origin) -> QCoro::Task<void> {
        QFuture<std::shared_ptr<SqliteConnection>> opening = AppDatabases::openUser(folder);
        co_await opening;
        const std::shared_ptr<SettingsService> settings = co_await SettingsService::open(opening.result());
        AppSettings next = settings->current();
        next.serverAddress = origin;
        next.allowPlainHttp = true;
        QFuture<void> saving = settings->save(next);
        co_await saving;
        saving.waitForFinished(); // raises the write's failure here
    }(folder, origin));
}

void storeSignInForEveryProfile()
{
    installTokenStores([] {
        // Each call of the factory makes a separate store, all starting with the same two tokens.
        return std::make_shared<SessionTokenStore>(QString::fromLatin1(storedAccessToken),
                                                   QString::fromLatin1(storedRefreshToken));
    });
}

bool isDefaultServerAddress(const QString& address)
{
    const QUrl url(address.trimmed());
    const QString host = url.host().toLower();
    const bool loopback = host == u"localhost" || QHostAddress(host).isLoopback();
    return loopback && url.port(url.scheme() == u"https" ? 443 : 80) == 8000;
}

} // namespace sorel::test
