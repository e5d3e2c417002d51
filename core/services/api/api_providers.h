// The providers of the server API client and of the token store it is built from.
#pragma once

#include "core/app/providers.h"

namespace sorel {

class ApiClient;
class TokenStore;

// The system keyring's token store, one for the process.
const Provider<TokenStore>& tokenStoreProvider();
// The one API client of the open profile, on the profile's server address (read when the profile opens).
const Provider<ApiClient>& apiClientProvider();

} // namespace sorel
