// The sound server's client library and the runner's devices over it are a library of their own,
// libsorel_sound.so beside the application's library, loaded the first time a sound device is made: a run that
// sends and receives no NDI sound never maps the sound server's client nor its codecs.
#pragma once

#include "runner/sound_io.h"

#include <memory>

namespace sorel::runner {

// What the sound library gives, found by name (`sorelSoundModule`) once loaded.
struct SoundModule {
    std::unique_ptr<SoundOutput> (*output)();
    std::unique_ptr<SoundCapture> (*capture)();
    std::unique_ptr<OwnSoundRoute> (*route)();
};

} // namespace sorel::runner
