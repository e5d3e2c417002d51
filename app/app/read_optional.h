// A provider's value in a scope, or null (with a warning) when the scope is gone or the provider cannot be built
// (no profile open, a store that failed): for the parts of the main window that work on, with less, without it.
#pragma once

#include "core/app/providers.h"
#include "core/error.h"

#include <memory>

namespace sorel::app {

template <typename T>
std::shared_ptr<T> readOptional(ProviderScope* scope, const Provider<T>& provider)
{
    try {
        return scope ? scope->read(provider) : nullptr;
    } catch (const SorelError& error) {
        qWarning("%s : %s", qPrintable(provider.name()), qPrintable(error.message()));
        return nullptr;
    }
}

} // namespace sorel::app
