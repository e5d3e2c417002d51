// Reads a provider of the opened profile for a view's model that works, with less, without it: a provider that
// cannot be built (no profile open, a store that failed) gives null and a warning instead of an error.
#pragma once

#include "core/app/providers.h"
#include "core/error.h"

#include <memory>

namespace sorel::app {

template <typename T>
std::shared_ptr<T> readIfThere(ProviderScope* scope, const Provider<T>& provider)
{
    try {
        return scope ? scope->read(provider) : nullptr;
    } catch (const SorelError& error) {
        qWarning("%s : %s", qPrintable(provider.name()), qPrintable(error.message()));
        return nullptr;
    }
}

} // namespace sorel::app
