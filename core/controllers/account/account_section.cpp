/*
 * Builds the texts of the account tiles and performs a sign-out that depends on a prior upload.
 * The tile functions only read the records given to them and leave out empty parts together with
 * their separator. signOutAfterUpload awaits the sender first and calls the controller's logout
 * last, so a refused sign-out has not reached the controller.
 */
#include "core/controllers/account/account_section.h"

#include "core/app/translations.h"
#include "core/controllers/account/account_controller.h"
#include "core/models/api/country.h"

namespace sorel {

namespace {

QString joinedNonEmpty(const QStringList& parts, const QString& separator)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.isEmpty())
            kept << part;
    return kept.join(separator);
}

const QString tileSeparator = QStringLiteral(" · ");

} // namespace

AccountTile accountTile(const UserAccount& account)
{
    AccountTile tile;
    tile.title = account.displayName.isEmpty() ? account.email : account.displayName;
    // A missing user name becomes an empty part, so no bare "@" appears.
    tile.subtitle = joinedNonEmpty({account.email, account.username.isEmpty() ? QString() : QLatin1Char('@') + account.username,
                            account.google ? QStringLiteral("Google") : QString()},
                           tileSeparator);
    return tile;
}

std::optional<AccountTile> profileTile(const AccountProfile& profile, const QString& language)
{
    if (!profile.usage)
        return std::nullopt;
    const std::optional<Country> country = countryByCode(profile.country);
    // A language other than "fr" gets the English country name; an unknown country code leaves
    // just the town.
    const QString place = joinedNonEmpty({profile.locality.isEmpty() ? profile.city : profile.locality,
                                  country ? country->name(language == u"fr" ? language : QStringLiteral("en")) : QString()},
                                 QStringLiteral(", "));
    AccountTile tile;
    tile.title = joinedNonEmpty({sorel::tr(labelOf(*profile.usage)), profile.churchName}, tileSeparator);
    tile.subtitle = joinedNonEmpty({place, profile.phone}, tileSeparator);
    return tile;
}

QCoro::Task<std::optional<QString>> signOutAfterUpload(std::shared_ptr<AccountController> controller, bool keepData,
                                                       SendBeforeLogout send)
{
    std::optional<QString> failure;
    if (send)
        failure = co_await send();
    else
        failure = sorel::tr(QStringLiteral("synchronisation indisponible"));
    // With keepData true a failed upload does not stop the sign-out and its text is dropped; with
    // false the return comes before logout.
    if (failure && !keepData)
        co_return sorel::tr(QStringLiteral("Envoi sur le compte impossible ({erreur}) : vos données sont gardées sur ce "
                                           "poste. Réessayez une fois connecté au serveur."),
                            {{QStringLiteral("erreur"), *failure}});
    co_await controller->logout(keepData);
    co_return std::nullopt;
}

} // namespace sorel
