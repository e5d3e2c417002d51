// Reads providers after a factory has ended, from the scope its value lives in: for values that need another
// provider only when a command runs (a controller of a category known then, a controller that would otherwise be
// built with them). Once the value is disposed nothing more is read, so a task still running after a profile
// switch reads no discarded scope.
#pragma once

#include "core/app/providers.h"
#include "core/error.h"

#include <memory>

namespace sorel {

class LaterReads {
public:
    // Stops reading when the value being built is disposed.
    static std::shared_ptr<LaterReads> of(Ref& ref)
    {
        auto reads = std::shared_ptr<LaterReads>(new LaterReads(ref));
        ref.onDispose([reads] { reads->alive_ = false; });
        return reads;
    }

    // The provider's value, or null when it cannot serve here or the value that asked is gone.
    template <typename T>
    std::shared_ptr<T> read(const Provider<T>& provider)
    {
        if (!alive_)
            return nullptr;
        try {
            return reader_.read(provider);
        } catch (const SorelError&) {
            return nullptr;
        }
    }

private:
    explicit LaterReads(const Ref& ref)
        : reader_(ref)
    {
    }
    Ref reader_;
    bool alive_ = true;
};

} // namespace sorel
