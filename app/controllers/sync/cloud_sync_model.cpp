/*
 * Turns the state of the cloud sync controller into values that views bind. Nothing is cached: the
 * getters read the controller's current state, and its stateChanged is passed on as changed so
 * that the bindings read again. The controller may be null, in which case the getters give neutral
 * values and retry does nothing.
 */
#include "app/controllers/sync/cloud_sync_model.h"

#include "core/app/app_version.h"
#include "core/app/banners.h"
#include "core/controllers/sync/cloud_sync_controller.h"
#include "core/services/support/support_center.h"

namespace sorel {

namespace {

CloudSyncBannerInput bannerInput(const CloudSyncState& state)
{
    // The values go in by position, so their order must match the fields of CloudSyncBannerInput.
    return {state.restoring, state.busy, state.erreur, state.etape};
}

} // namespace

CloudSyncModel::CloudSyncModel(std::shared_ptr<CloudSyncController> sync, Opener openUrl, QObject* parent)
    : QObject(parent)
    , sync_(std::move(sync))
    , openUrl_(openUrl ? std::move(openUrl) : Opener([](const QString& url) { SupportCenter::openUrl(url); }))
{
    if (sync_)
        connect(sync_.get(), &StateNotifierBase::stateChanged, this, &CloudSyncModel::changed);
}

int CloudSyncModel::banner() const
{
    return sync_ ? int(cloudSyncBannerOf(bannerInput(sync_->state()))) : 0;
}

QString CloudSyncModel::bannerText() const
{
    return sync_ ? cloudSyncBannerText(bannerInput(sync_->state())) : QString();
}

bool CloudSyncModel::busy() const
{
    return sync_ && sync_->state().busy;
}

bool CloudSyncModel::failed() const
{
    return sync_ && sync_->state().erreur.has_value();
}

double CloudSyncModel::progress() const
{
    // The test is for a value being present, so a measured 0 gives 0.0 and not -1.
    return sync_ && sync_->state().progress ? *sync_->state().progress : -1.0;
}

QString CloudSyncModel::subtitle() const
{
    return sync_ ? cloudSyncSubtitle(sync_->state()) : QString();
}

void CloudSyncModel::retry()
{
    if (sync_)
        sync_->synchronize();
}

void CloudSyncModel::editProfile()
{
    openUrl_(profilePage());
}

QString CloudSyncModel::profilePage()
{
    return siteAddress() + QStringLiteral("/compte");
}

} // namespace sorel

#include "moc_cloud_sync_model.cpp"
