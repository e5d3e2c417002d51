/*
 * Maps a snapshot of flags to a banner state, then that state to a translated line of text. Each
 * text function switches on the result of its own rule function, so visibility and wording cannot
 * disagree, and a hidden banner falls through to an empty string. Nothing is stored between calls.
 */
#include "core/app/banners.h"

#include "core/app/translations.h"

namespace sorel {

UpdateBanner updateBannerOf(const UpdateBannerInput& state)
{
    if (state.updating)
        return UpdateBanner::running;
    return !state.pending.isEmpty() && !state.dismissed ? UpdateBanner::available : UpdateBanner::none;
}

QString updateBannerText(const UpdateBannerInput& state)
{
    switch (updateBannerOf(state)) {
    case UpdateBanner::running:
        return tr(QStringLiteral("Mise à jour en cours…"));
    case UpdateBanner::available:
        // Pending labels "A" and "B" fill {liste} with "A · B".
        return tr(QStringLiteral("Mise à jour disponible : {liste}"), {{QStringLiteral("liste"), state.pending.join(u" · ")}});
    case UpdateBanner::none:
        break;
    }
    return {};
}

CloudSyncBanner cloudSyncBannerOf(const CloudSyncBannerInput& state)
{
    if (!state.restoring)
        return CloudSyncBanner::none;
    if (state.busy)
        return CloudSyncBanner::busy;
    // Reached only in a restore with no sync running, so an error still present during a new
    // attempt stays hidden until that attempt stops.
    return state.error ? CloudSyncBanner::interrupted : CloudSyncBanner::none;
}

QString cloudSyncBannerText(const CloudSyncBannerInput& state)
{
    switch (cloudSyncBannerOf(state)) {
    case CloudSyncBanner::busy: {
        const QString text = tr(QStringLiteral("Restauration de votre compte…"));
        return state.step.isEmpty() ? text : text + u' ' + state.step;
    }
    case CloudSyncBanner::interrupted:
        return tr(QStringLiteral("Récupération du compte interrompue : {erreur}"),
                  {{QStringLiteral("erreur"), state.error.value_or(QString())}});
    case CloudSyncBanner::none:
        break;
    }
    return {};
}

} // namespace sorel
