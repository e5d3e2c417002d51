// The sound devices the runner's NDI modules play to and capture from, as two small interfaces, and the playback
// of received NDI sound over the first (downmix to stereo, fill level held near the latency).
#pragma once

#include "core/services/ndi/ndi_records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorel::runner {

// One shared render stream of interleaved stereo 32-bit float.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Opens a stream on the device whose lower-cased name contains `device` (else the default device) at `rate`,
    // holding `bufferMs` of sound; false when it cannot.
    virtual bool open(const std::u16string& device, int rate, int bufferMs) = 0;
    virtual void close() = 0;
    // Frames the stream holds, as it reported at its opening.
    virtual int bufferFrames() const = 0;
    // Frames written and not played yet; none on a stream error.
    virtual std::optional<int> queued() = 0;
    virtual bool start() = 0;
    // Stops and drops what is queued; the stream stays open.
    virtual void stopAndReset() = 0;
    // Writes `frames` frames of `samples` (interleaved), or of silence when `samples` is null.
    virtual void write(const float* samples, int frames) = 0;
};
using SoundOutputFactory = std::function<std::unique_ptr<SoundOutput>()>;

// One loopback capture of an output device's sound.
class SoundCapture {
public:
    enum class SampleKind { float32, int16 };
    struct Format {
        SampleKind kind = SampleKind::float32;
        int channels = 2;
        int rate = 48000;
    };
    struct Packet {
        const void* data = nullptr; // interleaved samples of the format
        int frames = 0;
        bool silent = false;
    };
    virtual ~SoundCapture() = default;
    // Starts capturing what the device whose lower-cased name contains `device` (else the default one) plays;
    // none when the capture cannot be set up.
    virtual std::optional<Format> start(const std::u16string& device) = 0;
    // Waits at most `ms` for sound; false on a stream error.
    virtual bool wait(int ms) = 0;
    // The next packet captured (frames 0: none now); none on a stream error. Valid until the next call.
    virtual std::optional<Packet> next() = 0;
};
using SoundCaptureFactory = std::function<std::unique_ptr<SoundCapture>()>;

// A sink of the program's own: while it is open the process's playback streams (and its children's, the
// browser's) play into it, the room still hears it on the chosen device, and a capture of it is the program's
// sound alone. Closing gives the streams back to the device and removes what it set up.
class OwnSoundRoute {
public:
    virtual ~OwnSoundRoute() = default;
    // Sets the route up towards the device whose lower-cased name contains `device` (else the default one);
    // the device id of the route's own sink for a capture, none when the sound server cannot route.
    virtual std::optional<std::u16string> open(const std::u16string& device) = 0;
};
using OwnSoundRouteFactory = std::function<std::unique_ptr<OwnSoundRoute>()>;

// The sound server's streams (PulseAudio, or PipeWire's server for its clients) for the process's own modules:
// device ids are sink names matched by a lower-cased part of them, a capture records the sink's monitor, and
// the route is a null sink played back on the device by a loopback, both named after this process. They come from
// the sound library, loaded when the first device is made (sound_module.h); without it a factory makes nothing.
SoundOutputFactory systemSoundOutputs();
SoundCaptureFactory systemSoundCaptures();
OwnSoundRouteFactory systemOwnSoundRoutes();

// Mixes `frames` frames of a planar float frame down to interleaved stereo, with `gain`: mono on both sides;
// above two channels the first 64 count, centre and surrounds at 0.7071, normalised by the larger side's weights.
void downmixToStereo(const ndi::AudioFrameV3Record& frame, float gain, float* destination, int frames);

// A received audio frame that can be played: positive rate (8,000 to 192,000 Hz), channels and samples, data,
// and planar float (FourCC 0 or "FLTp").
bool acceptedAudioFrame(const ndi::AudioFrameV3Record& frame);

// The receiver thread's playback of the received sound.
class ReceiveSoundPlayer {
public:
    struct Settings {
        float gain = 1;
        int latencyMs = 0;
        int generation = 0;
        std::u16string device;
    };
    explicit ReceiveSoundPlayer(SoundOutputFactory makeOutput);

    // Plays one received frame; `settings` as the module holds them now.
    void play(const ndi::AudioFrameV3Record& frame, const Settings& settings);
    // After each capture: with the remote feed off a started stream is stopped and reset.
    void afterCapture(bool remote);
    void close();
    bool isOpen() const { return output_ != nullptr; }
    bool started() const { return started_; }

private:
    bool open(int rate, const Settings& settings);

    SoundOutputFactory makeOutput_;
    std::unique_ptr<SoundOutput> output_;
    int rate_ = 0;
    int generation_ = -1;
    int latencyMs_ = 0;
    bool started_ = false;
    std::vector<float> mix_;
};

} // namespace sorel::runner
