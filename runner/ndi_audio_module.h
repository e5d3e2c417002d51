// The runner's capture of what this computer plays, sent as sound on every NDI source of the program that has a
// receiver: converted to 48,000 Hz stereo float, delayed to meet the picture, scaled and sent in planar frames.
// Shared by every engine of the process; driven through the `LaSorelNdiAudio*` exports (ndi_exports.cpp).
//
// A process-only request routes the program's playback through a sink of its own and captures that (status 1);
// where the sound server cannot route, it captures the main device's loopback, which the status tells (2). Threads: the exports on any thread; one capture thread, started and joined under the
// configuration lock. Lock order: configuration, then senders; the capture thread takes only the sender lock.
#pragma once

#include "core/services/ndi/ndi_records.h"
#include "runner/sound_io.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorel::runner {

// Captured packets to 48,000 Hz stereo (nearest earlier sample, the position's fraction carried across
// packets), through the delay line, out in frames of what exceeds the delay.
class OwnSoundPipeline {
public:
    static constexpr int rate = 48000;
    using Emit = std::function<void(const std::vector<float>& planar, int frames)>;

    OwnSoundPipeline(SoundCapture::Format format, Emit output);

    // One captured packet; `delayMs` and `gain` as configured now.
    void packet(const SoundCapture::Packet& packet, int delayMs, float gain);
    // `frames` frames of silence (nothing was captured for a while).
    void silence(int frames, int delayMs, float gain);

    std::size_t queuedFrames() const { return line_.size() / 2; }

private:
    void adjustDelay(int delayMs);
    void emitExcess(float gain);

    SoundCapture::Format format_;
    Emit emit_;
    std::int64_t position_ = 0; // in 48,000ths of a source frame
    std::deque<float> line_; // interleaved stereo, the oldest at the front
    std::int64_t currentDelay_ = 0;
    std::vector<float> converted_;
    std::vector<float> planar_;
};

class NdiAudioModule {
public:
    explicit NdiAudioModule(SoundCaptureFactory makeCapture, OwnSoundRouteFactory makeRoute = {});
    ~NdiAudioModule();
    NdiAudioModule(const NdiAudioModule&) = delete;
    NdiAudioModule& operator=(const NdiAudioModule&) = delete;

    static NdiAudioModule& instance();

    void configure(std::int32_t enabled, double gain, std::int32_t delayMs, std::int32_t processOnly,
        const char16_t* device);
    void addSender(void* sender, void* sendAudio, void* connectionCount);
    void removeSender(void* sender);
    // 0 idle, 1 own process, 2 device loopback, -1 the last attempt failed.
    std::int32_t status() const { return status_.load(); }
    std::int32_t delayMs() const { return delayMs_.load(); }

private:
    struct AudioSender {
        void* sender = nullptr;
        ndi::SendAudioFunction sendAudio = nullptr;
        ndi::ConnectionCountFunction connectionCount = nullptr;
        int connections = -1;
    };

    void reconcile();
    void threadMain(std::u16string device, bool processOnly);
    // false when the capture could not be set up; `status` while it runs.
    bool runCapture(SoundCapture& capture, const std::u16string& device, std::int32_t status);
    void send(const std::vector<float>& planar, int frames, std::int64_t& lastQuery);

    SoundCaptureFactory makeCapture_;
    OwnSoundRouteFactory makeRoute_;
    std::mutex configLock_;
    bool enabled_ = false;
    bool processOnly_ = false;
    std::u16string device_;
    std::unique_ptr<std::thread> thread_;
    bool threadProcessOnly_ = true;
    std::u16string threadDevice_;

    std::atomic<float> gain_{1.0F};
    std::atomic<std::int32_t> delayMs_{0};
    std::atomic<bool> stop_{false};
    std::atomic<std::int32_t> status_{0};

    std::mutex senderLock_;
    std::vector<AudioSender> senders_;
};

} // namespace sorel::runner
