#include "runner/sound_module.h"

#include <cstdio>

#include <dlfcn.h>

namespace sorel::runner {

namespace {

// Kept loaded for the whole run: its streams and their loop threads live until the process ends. Looked up through
// the program's own library path (beside libapp.so in the build and the bundle); null, after one journal line,
// when it cannot be loaded.
const SoundModule* soundModule()
{
    static const SoundModule* const module = [] () -> const SoundModule* {
        void* library = ::dlopen("libsorel_sound.so", RTLD_NOW | RTLD_LOCAL);
        using Entry = const SoundModule* (*)();
        const auto entry = library ? reinterpret_cast<Entry>(::dlsym(library, "sorelSoundModule")) : nullptr;
        if (!entry) {
            std::fprintf(stderr, "Son du système indisponible : %s\n", ::dlerror());
            return nullptr;
        }
        return entry();
    }();
    return module;
}

} // namespace

SoundOutputFactory systemSoundOutputs()
{
    return []() -> std::unique_ptr<SoundOutput> {
        const SoundModule* module = soundModule();
        return module ? module->output() : nullptr;
    };
}

SoundCaptureFactory systemSoundCaptures()
{
    return []() -> std::unique_ptr<SoundCapture> {
        const SoundModule* module = soundModule();
        return module ? module->capture() : nullptr;
    };
}

OwnSoundRouteFactory systemOwnSoundRoutes()
{
    return []() -> std::unique_ptr<OwnSoundRoute> {
        const SoundModule* module = soundModule();
        return module ? module->route() : nullptr;
    };
}

} // namespace sorel::runner
