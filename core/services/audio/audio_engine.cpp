#include "core/services/audio/audio_engine.h"

#include "core/app/providers.h"

namespace sorel {

std::shared_ptr<AudioEngine> AudioEngineFactory::make(bool simulated) const
{
    if (simulated)
        return std::make_shared<SimulatedAudioEngine>();
    if (!sounding_)
        throw ProviderError(QStringLiteral("Lecteur audio fourni par l'application"));
    return sounding_();
}

} // namespace sorel
