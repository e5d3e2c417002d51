// The providers of cloud sync in the opened profile: the annotation journal's service over the profile's user
// database and the API client, and the cloud sync controller bound to the account, the stores and the host's
// extension (which the sign-out asks to send everything first).
#pragma once

#include "core/app/providers.h"

namespace sorel {

class CloudSyncController;
class ConfigurationController;
class SyncService;

const Provider<SyncService>& syncServiceProvider();
// The profile's configuration as sections, over its controllers and stores.
const Provider<ConfigurationController>& configurationControllerProvider();
const Provider<CloudSyncController>& cloudSyncControllerProvider();

} // namespace sorel
