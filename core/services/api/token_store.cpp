#include "core/services/api/token_store.h"

#include <QCoro/QCoroSignal>
#include <QDebug>

#include <qt6keychain/keychain.h>

#include <memory>

namespace sorel {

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
    std::optional<QString> token = sessionOnly_ ? co_await session_.access() : co_await read(QString::fromLatin1(accessTokenKey));
    co_return token;
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::refresh()
{
    std::optional<QString> token =
        sessionOnly_ ? co_await session_.refresh() : co_await read(QString::fromLatin1(refreshTokenKey));
    co_return token;
}

QCoro::Task<void> KeychainTokenStore::save(QString access, QString refresh)
{
    co_await write(QString::fromLatin1(accessTokenKey), access);
    co_await write(QString::fromLatin1(refreshTokenKey), refresh);
    if (sessionOnly_)
        co_await session_.save(access, refresh);
}

QCoro::Task<void> KeychainTokenStore::clear()
{
    co_await remove(QString::fromLatin1(accessTokenKey));
    co_await remove(QString::fromLatin1(refreshTokenKey));
    co_await session_.clear();
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::read(QString key)
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    // A keyring that does not answer holds nothing for this session: the session store starts empty.
    if (job->error() != QKeychain::EntryNotFound)
        fallBackToSession(job->errorString());
    co_return std::nullopt;
}

QCoro::Task<void> KeychainTokenStore::write(QString key, QString value)
{
    if (sessionOnly_)
        co_return;
    auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        fallBackToSession(job->errorString());
}

QCoro::Task<void> KeychainTokenStore::remove(QString key)
{
    if (sessionOnly_)
        co_return;
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
    job->setAutoDelete(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fallBackToSession(job->errorString());
}

void KeychainTokenStore::fallBackToSession(const QString& reason)
{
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
