// Audio engines that play a score's timeline: the simulated one, which keeps time without any sound output
// (tests, machines without a sound device), and the one over the media engine that the application provides.
#pragma once

#include <functional>
#include <memory>

namespace sorel {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    virtual bool isSimulated() const = 0;
};

class SimulatedAudioEngine : public AudioEngine {
public:
    bool isSimulated() const override { return true; }
};

// Makes a new engine for each player that asks; `simulated` asks for one without sound output.
class AudioEngineFactory {
public:
    using MakeSounding = std::function<std::shared_ptr<AudioEngine>()>;

    // Without `sounding`, asking for an engine with sound fails with a ProviderError.
    explicit AudioEngineFactory(MakeSounding sounding = {})
        : sounding_(std::move(sounding))
    {
    }
    std::shared_ptr<AudioEngine> make(bool simulated) const;

private:
    MakeSounding sounding_;
};

} // namespace sorel
