/*
 * Maps the AI settings record to separate keyring entries and back. Loading and saving walk the
 * same provider list and build entry names with the same helpers, so what one writes the other
 * finds. Each entry goes through one keyring job, awaited before the next starts, and a job's
 * failure is thrown as an error naming the entry.
 */
#include "core/services/ai/ai_settings_store.h"

#include "core/services/keyring/keyring_job.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace sorel {
namespace {

QString providerEntry()
{
    return QStringLiteral("ai_provider");
}

// The provider's name is part of the stored entry's name: changing it makes values already saved
// unreachable.
QString modelEntry(AiProvider provider)
{
    return QStringLiteral("ai_model_") + aiProviderInfo(provider).name;
}

QString keyEntry(AiProvider provider)
{
    return QStringLiteral("ai_key_") + aiProviderInfo(provider).name;
}

QString accessEntry(AiProvider provider)
{
    return QStringLiteral("ai_access_") + aiProviderInfo(provider).name;
}

// The keyring's own text, which never quotes a stored value, with the entry's name.
AiSettingsError keyringError(const QKeychain::Job& job, const QString& key)
{
    return AiSettingsError(boundedText(QStringLiteral("%1 (entrée « %2 »)").arg(job.errorString(), key)));
}

} // namespace

AiSettingsStore::AiSettingsStore(QString service)
    : service_(std::move(service))
{
}

QCoro::Task<AiSettings> AiSettingsStore::load()
{
    AiSettings settings;
    const QString providerName = co_await read(providerEntry());
    settings.provider = aiProviderByName(providerName);
    for (AiProvider provider : aiProviders()) {
        const QString model = co_await read(modelEntry(provider));
        settings.models.insert(provider, model);
        const QString key = co_await read(keyEntry(provider));
        settings.keys.insert(provider, key);
        const QString access = co_await read(accessEntry(provider));
        // No map entry is made for an unchosen access, so a later save skips it instead of writing
        // a default.
        if (!access.isEmpty())
            settings.access.insert(provider, aiAccessByName(access));
    }
    co_return settings;
}

// The provider goes first: if the next write fails, the new provider is stored beside the old
// models and keys.
QCoro::Task<void> AiSettingsStore::save(AiSettings settings)
{
    co_await write(providerEntry(), aiProviderInfo(settings.provider).name);
    for (AiProvider provider : aiProviders()) {
        // A provider absent from the map gives "", which overwrites the stored value and loads
        // back like a missing entry.
        co_await write(modelEntry(provider), settings.models.value(provider));
        co_await write(keyEntry(provider), settings.keys.value(provider));
        const auto access = settings.access.constFind(provider);
        if (access != settings.access.cend())
            co_await write(accessEntry(provider), aiAccessName(*access));
    }
}

// The key is taken by value so that the coroutine still owns it after suspending, when an error
// may quote it.
QCoro::Task<QString> AiSettingsStore::read(QString key)
{
    KeyringJob<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(service_));
    // A qtkeychain job deletes itself once finished by default, but its error and text are read
    // after that.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    co_await runKeyringJob(*job);
    // Tested before the general error check, since a missing entry is normal before the first
    // save.
    if (job->error() == QKeychain::EntryNotFound)
        co_return QString();
    if (job->error() != QKeychain::NoError)
        throw keyringError(*job, key);
    const QString value = job->textData();
    co_return value;
}

QCoro::Task<void> AiSettingsStore::write(QString key, QString value)
{
    KeyringJob<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(service_));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->setTextData(value);
    co_await runKeyringJob(*job);
    if (job->error() != QKeychain::NoError)
        throw keyringError(*job, key);
}

} // namespace sorel
