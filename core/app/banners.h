// What the banners above the page show: the content-update banner and the account-restore banner. Each shows
// nothing (a zero-size box) unless its rule holds.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace sorel {

// What the content-update banner reads of the content-update state.
struct UpdateBannerInput {
    QStringList pending; // labels of the pending updates
    bool dismissed = false; // "Plus tard" was chosen for this list
    bool updating = false;
};

enum class UpdateBanner { none, running, available };

// Shown while an update runs (even when dismissed), or while updates are pending and not dismissed.
UpdateBanner updateBannerOf(const UpdateBannerInput& state);
// "Mise à jour en cours…", or "Mise à jour disponible : " and the labels joined by " · "; empty when hidden.
QString updateBannerText(const UpdateBannerInput& state);

// What the account-restore banner reads of the cloud-sync state.
struct CloudSyncBannerInput {
    bool restoring = false; // an account restore is under way
    bool busy = false;      // a sync runs
    std::optional<QString> error;
    QString step; // label of the current step, may be empty
};

enum class CloudSyncBanner { none, busy, interrupted };

// Nothing outside an account restore (an ordinary sync, even a failed one, shows nothing); during one, busy
// while the sync runs, else the interruption while an error is present.
CloudSyncBanner cloudSyncBannerOf(const CloudSyncBannerInput& state);
// "Restauration de votre compte…" (with the step after a space) or "Récupération du compte interrompue :
// {erreur}"; empty when hidden.
QString cloudSyncBannerText(const CloudSyncBannerInput& state);

} // namespace sorel
