// The runner's NDI reception, shared by every engine of the process: a receiver thread connected to one source of
// the network through the runtime the application located, the received picture converted for whoever needs it
// (the latest frame for textures, the relay to this program's own NDI sources while the remote feed is on), and
// the statistics the application polls. Driven through the `LaSorelNdiReceive*` exports (ndi_exports.cpp).
//
// Threads: the exports run on any thread; the receiver thread is started and joined under the configuration lock.
// Locks: configuration, then (only inside it) the latest-frame lock; the sender lock guards the relay list and the
// remote flag and is held while the runtime's send functions are called, so a source never gets a synchronous
// and an asynchronous send at once.
#pragma once

#include "core/services/ndi/ndi_records.h"
#include "runner/sound_io.h"

#include <QLibrary>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sorel::runner {

// One received picture converted to R, G, B, 255 rows, shared by the pool, the latest-frame slot and the relay.
struct Frame {
    std::vector<std::uint8_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t fourCC = 0;
    std::int32_t rateN = 30;
    std::int32_t rateD = 1;
};

enum class PixelOrder { rgb, bgr };

// Largest picture accepted from another machine, and the sound rates accepted.
inline constexpr int maxVideoWidth = 7680;
inline constexpr int maxVideoHeight = 4320;
inline constexpr int minAudioRate = 8000;
inline constexpr int maxAudioRate = 192000;

// A received video frame the module converts: data, a known four-byte format, a size within 7680 × 4320 and a
// line stride of at least 4 × width. Others only update the statistics.
bool acceptedVideoFrame(const ndi::VideoFrameRecord& frame);

// Converts width × height pixels of `sourceFourCC` (RGBA, BGRA, RGBX or BGRX) to `order` with a fourth byte:
// alpha formats are composited over black (c × a / 255, rounded) and made opaque; others are reordered (fourth
// byte 255) or copied as they are when already in that order. The destination is packed (4 × width a row).
void convertPixels(std::uint8_t* destination, const std::uint8_t* source, int sourceStride, int width, int height,
    std::uint32_t sourceFourCC, PixelOrder order);

class NdiReceiveModule {
public:
    // Milliseconds of a monotonic clock; tests give their own.
    using Clock = std::function<std::int64_t()>;
    static constexpr int poolSize = 8;
    static constexpr std::int64_t freshMs = 2000;

    // `makeOutput` gives the received sound's output stream (none: the sound is not played).
    explicit NdiReceiveModule(Clock clock = {}, SoundOutputFactory makeOutput = {});
    // Stops the receiver thread (the process's own module is never destroyed).
    ~NdiReceiveModule();
    NdiReceiveModule(const NdiReceiveModule&) = delete;
    NdiReceiveModule& operator=(const NdiReceiveModule&) = delete;

    static NdiReceiveModule& instance();

    // What the exports do.
    std::int32_t configure(std::int32_t enabled, const char* source, const char16_t* libraryPath);
    void setAudio(double gain, std::int32_t latencyMs, const char16_t* device);
    void addSender(void* sender, void* sendVideo, void* sendVideoAsync, void* connectionCount);
    void removeSender(void* sender);
    std::int32_t isOwnSource(const char* name);
    void setRemote(std::int32_t on);
    std::int32_t remote() const { return remote_.load() ? 1 : 0; }
    std::int32_t sendLocal(void* sender, const ndi::VideoFrameRecord* frame);
    void status(std::int32_t* values);

    // The last converted picture (null when none).
    std::shared_ptr<const Frame> latestFrame();
    // Users of the latest frame (the engines' textures): while one is registered every frame is converted, and
    // `frameAvailable` is called on the receiver thread after each; it must only queue work. Returns a key.
    int addFrameListener(std::function<void()> frameAvailable);
    void removeFrameListener(int key);

    // Sound settings as the receiver thread reads them.
    float gain() const { return gain_.load(); }
    std::int32_t latencyMs() const { return latencyMs_.load(); }
    std::u16string device();
    std::int32_t soundGeneration() const { return soundGeneration_.load(); }

    // One received video frame, as the receiver thread handles it (also the benchmark's entry).
    void onVideoFrame(const ndi::VideoFrameRecord& frame);
    void onAudioFrame(const ndi::AudioFrameV3Record& frame);

private:
    struct RelaySender {
        void* sender = nullptr;
        ndi::SendVideoFunction sendVideo = nullptr;
        ndi::SendVideoAsyncFunction sendVideoAsync = nullptr;
        ndi::ConnectionCountFunction connectionCount = nullptr;
        int connections = -1;
        std::shared_ptr<const Frame> held;
        std::string name;
    };
    struct Runtime {
        ndi::InitializeFunction initialize = nullptr;
        ndi::RecvCreateFunction create = nullptr;
        ndi::RecvDestroyFunction destroy = nullptr;
        ndi::RecvCaptureFunction capture = nullptr;
        ndi::RecvFreeVideoFunction freeVideo = nullptr;
        ndi::RecvFreeAudioFunction freeAudio = nullptr;
    };

    bool loadRuntime(const char16_t* libraryPath);
    void reconcile();
    void threadMain(std::string source);
    std::shared_ptr<Frame> acquirePoolFrame();
    void relay(const std::shared_ptr<const Frame>& frame);
    void flushHeld(RelaySender& sender);

    Clock clock_;

    std::mutex configLock_;
    bool enabled_ = false;
    std::string source_;
    std::unique_ptr<QLibrary> library_;
    Runtime runtime_;
    bool runtimeLoaded_ = false;
    std::string runningSource_;
    std::unique_ptr<std::thread> thread_;

    std::atomic<bool> stop_{false};
    std::atomic<bool> remote_{false};

    std::atomic<float> gain_{1.0F};
    std::atomic<std::int32_t> latencyMs_{0};
    std::mutex soundLock_;
    std::u16string device_;
    std::atomic<std::int32_t> soundGeneration_{0};

    std::mutex latestLock_;
    std::shared_ptr<const Frame> latest_;

    std::mutex listenerLock_;
    std::vector<std::pair<int, std::function<void()>>> listeners_;
    int nextListener_ = 0;

    std::mutex senderLock_;
    std::vector<RelaySender> senders_;
    std::int64_t lastQuery_ = 0;

    // Owned by the receiver thread (and the benchmark that stands in for it).
    std::vector<std::shared_ptr<Frame>> pool_;
    ReceiveSoundPlayer sound_;
    std::int64_t lastProcessed_ = 0;
    bool processedOnce_ = false;

    std::atomic<std::int32_t> width_{0};
    std::atomic<std::int32_t> height_{0};
    std::atomic<std::int32_t> aspect_{0};
    std::atomic<std::int32_t> rateN_{0};
    std::atomic<std::int32_t> rateD_{1};
    std::atomic<std::int32_t> fallbackCount_{0};
    std::atomic<std::int64_t> lastVideoTick_{0};
    std::atomic<std::int64_t> lastAudioTick_{0};
};

} // namespace sorel::runner
