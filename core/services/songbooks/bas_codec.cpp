/*
 * Sends `.bas` encoding and decoding to the API client and translates its failures on the way
 * back. Both operations await their request through one shared guard, so a new operation must go
 * through it too to report the same errors.
 */
#include "core/services/songbooks/bas_codec.h"

#include "core/services/api/api_client.h"
#include "core/services/api/api_exception.h"
#include "core/services/api/api_providers.h"

namespace sorel {

namespace {

// Runs one API call and gives its result, with the failures the user must understand reworded.
template <typename T>
QCoro::Task<T> basGuarded(QCoro::Task<T> call)
{
    try {
        co_return co_await std::move(call);
    } catch (const ApiException& error) {
        // The test for a missing status comes first because the next two read the optional's
        // value. Statuses other than 400 and 401 leave through the bare rethrow with the original
        // exception intact.
        if (!error.status())
            throw ApiException(QStringLiteral("Connexion Internet nécessaire pour lire ou créer des fichiers .bas."));
        if (*error.status() == 400)
            throw BasFormatError(error.detail());
        if (*error.status() == 401)
            throw ApiException(QStringLiteral("Connectez-vous à votre compte pour lire ou créer des fichiers .bas."),
                               401);
        throw;
    }
}

} // namespace

ServerBasCodec::ServerBasCodec(std::shared_ptr<ApiClient> api)
    : api_(std::move(api))
{
}

QCoro::Task<QList<QByteArray>> ServerBasCodec::encode(QList<BasFile> files)
{
    if (files.isEmpty())
        co_return {};
    co_return co_await basGuarded(api_->encodeBas(std::move(files)));
}

QCoro::Task<BasFile> ServerBasCodec::decode(QByteArray bytes)
{
    co_return co_await basGuarded(api_->decodeBas(std::move(bytes)));
}

const Provider<BasCodec>& basCodecProvider()
{
    // Built on the first call and then shared, so callers get a reference to the same provider.
    static const Provider<BasCodec> provider(
        QStringLiteral("basCodec"),
        [](Ref& ref) -> std::shared_ptr<BasCodec> {
            return std::make_shared<ServerBasCodec>(ref.watch(apiClientProvider()));
        },
        {apiClientProvider()});
    return provider;
}

} // namespace sorel
