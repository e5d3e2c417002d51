// The providers of the server API client and of the token store it is built from.
#pragma once

#include "core/app/providers.h"

#include <functional>
#include <memory>

namespace sorel {

class ApiClient;
class TokenStore;

// The token store of the opened profiles: the system keyring's, unless another maker was installed.
const Provider<TokenStore>& tokenStoreProvider();
// The maker of the token store for every profile opened afterwards (an empty one: the system keyring's). The
// test programs install one, so that the profiles they open have a sign-in of their own stored.
void installTokenStores(std::function<std::shared_ptr<TokenStore>()> make);
// The one API client of the open profile, on the profile's server address (read when the profile opens).
const Provider<ApiClient>& apiClientProvider();

} // namespace sorel
