/*
 * Keeps a pair of tokens either in a map in memory or in the system keyring. The keyring store
 * runs one awaited qtkeychain job per entry through its read, write and remove helpers, and a
 * single flag shared by all its methods decides where calls go. The first keyring failure sets
 * that flag, and nothing here resets it, so the object works from its in-memory store from then
 * on.
 */
#include "core/services/api/token_store.h"

#include "core/services/keyring/keyring_job.h"

#include <QDebug>

#include <qt6keychain/keychain.h>

#include <memory>

namespace sorel {

// Both keys are inserted even when a text is empty, so a reader then gets an empty token rather
// than none.
SessionTokenStore::SessionTokenStore(const QString& access, const QString& refresh)
{
    tokens_.insert(QString::fromLatin1(accessTokenKey), access);
    tokens_.insert(QString::fromLatin1(refreshTokenKey), refresh);
}

QCoro::Task<std::optional<QString>> SessionTokenStore::access()
{
    const auto found = tokens_.constFind(QString::fromLatin1(accessTokenKey));
    co_return found == tokens_.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<std::optional<QString>> SessionTokenStore::refresh()
{
    const auto found = tokens_.constFind(QString::fromLatin1(refreshTokenKey));
    co_return found == tokens_.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<void> SessionTokenStore::save(QString access, QString refresh)
{
    tokens_.insert(QString::fromLatin1(accessTokenKey), access);
    tokens_.insert(QString::fromLatin1(refreshTokenKey), refresh);
    co_return;
}

QCoro::Task<void> SessionTokenStore::clear()
{
    tokens_.clear();
    co_return;
}

KeychainTokenStore::KeychainTokenStore(QString service)
    : service_(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::access()
{
    // The flag is tested before the keyring is asked. If the read below is the one that fails,
    // this call gives none and the next one goes to the session store.
    if (sessionOnly_) {
        std::optional<QString> held = co_await session_.access();
        co_return held;
    }
    const QString key = QString::fromLatin1(accessTokenKey);
    std::optional<QString> stored = co_await read(key);
    co_return stored;
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::refresh()
{
    if (sessionOnly_) {
        std::optional<QString> held = co_await session_.refresh();
        co_return held;
    }
    const QString key = QString::fromLatin1(refreshTokenKey);
    std::optional<QString> stored = co_await read(key);
    co_return stored;
}

QCoro::Task<void> KeychainTokenStore::save(QString access, QString refresh)
{
    const QString accessKey = QString::fromLatin1(accessTokenKey);
    const QString refreshKey = QString::fromLatin1(refreshTokenKey);
    // Both writes come before the flag is tested, because either can set it. If the access token
    // is written and the refresh token then fails, the session store still receives the complete
    // pair; if the first write fails, the second returns at once.
    co_await write(accessKey, access);
    co_await write(refreshKey, refresh);
    if (sessionOnly_)
        co_await session_.save(access, refresh);
}

QCoro::Task<void> KeychainTokenStore::clear()
{
    const QString accessKey = QString::fromLatin1(accessTokenKey);
    const QString refreshKey = QString::fromLatin1(refreshTokenKey);
    co_await remove(accessKey);
    co_await remove(refreshKey);
    // Done whatever the flag says, since a removal just above may have set it; on an unused
    // session store it changes nothing.
    co_await session_.clear();
}

// `key` is taken by value because a coroutine outlives its caller's temporaries once it suspends.
QCoro::Task<std::optional<QString>> KeychainTokenStore::read(QString key)
{
    KeyringJob<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    // qtkeychain jobs delete themselves after finishing by default; the error and the text are
    // read after that point, so this must stay off. The same holds for the write and delete jobs.
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runKeyringJob(*job);
    if (job->error() == QKeychain::NoError) {
        const QString token = job->textData();
        co_return token;
    }
    // A keyring that does not answer holds nothing for this session: the session store starts empty.
    if (job->error() != QKeychain::EntryNotFound)
        fallBackToSession(job->errorString());
    co_return std::nullopt;
}

QCoro::Task<void> KeychainTokenStore::write(QString key, QString value)
{
    // A write has no result to signal this with: `save` tests the flag itself and fills the
    // session store.
    if (sessionOnly_)
        co_return;
    KeyringJob<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    co_await runKeyringJob(*job);
    if (job->error() != QKeychain::NoError)
        fallBackToSession(job->errorString());
}

QCoro::Task<void> KeychainTokenStore::remove(QString key)
{
    if (sessionOnly_)
        co_return;
    KeyringJob<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(service_));
    job->setAutoDelete(false);
    job->setKey(key);
    co_await runKeyringJob(*job);
    // A missing entry counts as removed, so clearing twice does not push the store into session
    // mode.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fallBackToSession(job->errorString());
}

void KeychainTokenStore::fallBackToSession(const QString& reason)
{
    // Keeps the warning to one per store, even when several jobs under way fail one after the
    // other.
    if (sessionOnly_)
        return;
    sessionOnly_ = true;
    // The reason comes from the keyring library and never quotes a token.
    qWarning().noquote() << QStringLiteral(
                                "Trousseau du système indisponible (%1) : la connexion au compte ne sera gardée "
                                "que pendant cette session.")
                                .arg(reason);
}

} // namespace sorel
