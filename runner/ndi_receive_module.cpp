/*
 * Receives one network source on a background thread, converts its pictures and hands them to
 * textures and to this process's own senders. Configuration calls store the wanted state and let
 * `reconcile` start, stop or restart the thread to match it. The thread captures in a loop: video
 * updates the statistics, then may be converted into a pooled frame, published as the latest,
 * announced to listeners and relayed; audio goes to the sound player. Reference counts on the
 * shared frames decide when a pixel buffer may be written again.
 */
#include "runner/ndi_receive_module.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <dlfcn.h>

namespace sorel::runner {

namespace {

// A steady clock never jumps with the system time, so the ages computed from it in `status` and
// the throttles stay right.
std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool knownFourCC(std::uint32_t fourCC)
{
    return fourCC == ndi::fourCCRgba || fourCC == ndi::fourCCBgra || fourCC == ndi::fourCCRgbx
        || fourCC == ndi::fourCCBgrx;
}

// Folds only A to Z, so bytes of accented UTF-8 letters must match exactly.
bool equalIgnoringAsciiCase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// The runtime's own name of an NDI source, read from the library that holds its send function.
std::string senderName(void* sender, void* sendVideo)
{
    // Finds the path of the library that contains the send function, so the name is asked of the
    // same runtime that created the sender.
    Dl_info info{};
    if (!dladdr(sendVideo, &info) || !info.dli_fname)
        return {};
    // No reference is taken: the application keeps the runtime loaded.
    void* library = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return {};
    // If the symbol is absent the name stays empty; the sender can still be relayed to, but
    // `isOwnSource` will not match it.
    auto sourceName = reinterpret_cast<ndi::SourceNameFunction>(dlsym(library, "NDIlib_send_get_source_name"));
    std::string name;
    if (sourceName) {
        const ndi::SourceRecord* source = sourceName(sender);
        if (source && source->name)
            name = source->name;
    }
    dlclose(library); // only the count dlopen just added
    return name;
}

} // namespace

// Guards the conversion, which reads `lineStride` bytes per row: a 1920-pixel row needs a stride
// of at least 7680. A negative stride fails the same test.
bool acceptedVideoFrame(const ndi::VideoFrameRecord& frame)
{
    return frame.data && frame.width > 0 && frame.height > 0 && frame.width <= maxVideoWidth
        && frame.height <= maxVideoHeight && std::int64_t(frame.lineStride) >= std::int64_t(frame.width) * 4
        && knownFourCC(frame.fourCC);
}

NdiReceiveModule::NdiReceiveModule(Clock clock, SoundOutputFactory makeOutput)
    : clock_(clock ? std::move(clock) : Clock(steadyMs))
    , sound_(std::move(makeOutput))
{
}

// Clearing `enabled_` makes `reconcile` join the thread before any member it uses is destroyed.
NdiReceiveModule::~NdiReceiveModule()
{
    std::lock_guard lock(configLock_);
    enabled_ = false;
    reconcile();
}

NdiReceiveModule& NdiReceiveModule::instance()
{
    // Never destroyed: engines and the runtime's threads may call in until the process ends.
    static auto* module = new NdiReceiveModule({}, systemSoundOutputs());
    return *module;
}

// Nothing is stored in the module until every function is resolved and the runtime has
// initialised, so a failed attempt leaves it as it was and can be repeated. `initialize` stands
// last in the test because it may be called only once all the pointers are known to be set.
bool NdiReceiveModule::loadRuntime(const char16_t* libraryPath)
{
    if (!libraryPath || !*libraryPath)
        return false;
    auto library = std::make_unique<QLibrary>(QString::fromUtf16(libraryPath));
    if (!library->load())
        return false;
    Runtime r;
    r.initialize = reinterpret_cast<ndi::InitializeFunction>(library->resolve("NDIlib_initialize"));
    r.create = reinterpret_cast<ndi::RecvCreateFunction>(library->resolve("NDIlib_recv_create_v3"));
    r.destroy = reinterpret_cast<ndi::RecvDestroyFunction>(library->resolve("NDIlib_recv_destroy"));
    r.capture = reinterpret_cast<ndi::RecvCaptureFunction>(library->resolve("NDIlib_recv_capture_v3"));
    r.freeVideo = reinterpret_cast<ndi::RecvFreeVideoFunction>(library->resolve("NDIlib_recv_free_video_v2"));
    r.freeAudio = reinterpret_cast<ndi::RecvFreeAudioFunction>(library->resolve("NDIlib_recv_free_audio_v3"));
    if (!r.initialize || !r.create || !r.destroy || !r.capture || !r.freeVideo || !r.freeAudio || !r.initialize()) {
        library->unload();
        return false;
    }
    library_ = std::move(library);
    runtime_ = r;
    runtimeLoaded_ = true;
    return true;
}

// The runtime is loaded at most once: after a success, later library paths are ignored. After a
// failure `enabled_` stays set but no thread starts, and the next enabling call tries again.
std::int32_t NdiReceiveModule::configure(std::int32_t enabled, const char* source, const char16_t* libraryPath)
{
    std::lock_guard lock(configLock_);
    enabled_ = enabled != 0;
    source_ = source ? source : "";
    bool failed = false;
    if (enabled_ && !runtimeLoaded_)
        failed = !loadRuntime(libraryPath);
    reconcile();
    return failed ? 0 : 1;
}

// Call with `configLock_` held, and never from the receiver thread, which would then join itself.
// A changed source passes through both halves: the old thread is joined, then a new one starts. An
// unchanged source leaves the running thread alone.
void NdiReceiveModule::reconcile()
{
    const bool wanted = enabled_ && !source_.empty() && runtimeLoaded_;
    if (thread_ && (!wanted || runningSource_ != source_)) {
        // The thread notices the flag after its current capture, which waits at most 100 ms, or
        // after a 50 ms step of its retry pause, so the join can block the caller that long plus
        // any frame being handled.
        stop_ = true;
        thread_->join();
        thread_.reset();
        {
            // Cleared only after the join; earlier, the thread could still publish a picture of
            // the old source.
            std::lock_guard latest(latestLock_);
            latest_.reset();
        }
        // Zero means "nothing received yet" to `status`.
        lastVideoTick_ = 0;
        lastAudioTick_ = 0;
    }
    if (wanted && !thread_) {
        // Must precede the start, or the new thread would see the old stop request and end at
        // once.
        stop_ = false;
        runningSource_ = source_;
        // The thread gets its own copy of the name, since `source_` may change under a lock it
        // does not take.
        thread_ = std::make_unique<std::thread>([this, source = source_] { threadMain(source); });
    }
}

// A gain change is simply picked up with the next audio frame. A changed latency or device also
// raises the generation, while repeating the same values does not. Latency is clamped before it is
// compared, so asking for 9000 twice stores 5000 once and raises the generation once.
void NdiReceiveModule::setAudio(double gain, std::int32_t latencyMs, const char16_t* device)
{
    gain_ = float(gain);
    const std::int32_t latency = std::clamp(latencyMs, 0, 5000);
    const std::u16string id = device ? device : u"";
    std::lock_guard lock(soundLock_);
    if (latency == latencyMs_.load() && id == device_)
        return;
    latencyMs_ = latency;
    device_ = id;
    ++soundGeneration_;
}

std::u16string NdiReceiveModule::device()
{
    std::lock_guard lock(soundLock_);
    return device_;
}

void NdiReceiveModule::addSender(void* sender, void* sendVideo, void* sendVideoAsync, void* connectionCount)
{
    if (!sender || !sendVideo || !sendVideoAsync || !connectionCount)
        return;
    // Looked up before the lock is taken, so the library calls do not hold up sends on other
    // sources.
    std::string name = senderName(sender, sendVideo);
    std::lock_guard lock(senderLock_);
    // Adding a known sender again changes nothing: its first function pointers and held frame
    // stay.
    if (std::any_of(senders_.begin(), senders_.end(), [&](const RelaySender& s) { return s.sender == sender; }))
        return;
    RelaySender added;
    added.sender = sender;
    added.sendVideo = reinterpret_cast<ndi::SendVideoFunction>(sendVideo);
    added.sendVideoAsync = reinterpret_cast<ndi::SendVideoAsyncFunction>(sendVideoAsync);
    added.connectionCount = reinterpret_cast<ndi::ConnectionCountFunction>(connectionCount);
    added.name = std::move(name);
    senders_.push_back(std::move(added));
}

// Call with `senderLock_` held, so that no other send on this source can slip in between the flush
// and the release.
void NdiReceiveModule::flushHeld(RelaySender& sender)
{
    if (!sender.held)
        return;
    // A null frame waits for the send in flight, after which the held pixels may go.
    sender.sendVideoAsync(sender.sender, nullptr);
    sender.held.reset();
}

// The flush comes before the erase, because erasing drops the reference that keeps the pixels
// alive during a send in flight.
void NdiReceiveModule::removeSender(void* sender)
{
    std::lock_guard lock(senderLock_);
    const auto found =
        std::find_if(senders_.begin(), senders_.end(), [&](const RelaySender& s) { return s.sender == sender; });
    if (found == senders_.end())
        return;
    flushHeld(*found);
    senders_.erase(found);
}

std::int32_t NdiReceiveModule::isOwnSource(const char* name)
{
    if (!name || !*name)
        return 0;
    std::lock_guard lock(senderLock_);
    return std::any_of(senders_.begin(), senders_.end(),
               [&](const RelaySender& s) { return !s.name.empty() && equalIgnoringAsciiCase(s.name, name); })
        ? 1
        : 0;
}

// `relay` checks the flag again under this same lock, so once switching off returns, no relayed
// send can start and no sender still holds a frame.
void NdiReceiveModule::setRemote(std::int32_t on)
{
    std::lock_guard lock(senderLock_);
    remote_ = on != 0;
    if (!remote_)
        for (RelaySender& sender : senders_)
            flushHeld(sender);
}

// The lock is held through the synchronous send, so neither `relay` nor `removeSender` can touch
// the source meanwhile. An unknown sender gives -1 even while the remote feed is on.
std::int32_t NdiReceiveModule::sendLocal(void* sender, const ndi::VideoFrameRecord* frame)
{
    std::lock_guard lock(senderLock_);
    const auto found =
        std::find_if(senders_.begin(), senders_.end(), [&](const RelaySender& s) { return s.sender == sender; });
    if (found == senders_.end())
        return -1;
    if (remote_)
        return 0;
    found->sendVideo(found->sender, frame);
    // The synchronous send waited for any asynchronous one: what was held for it may go.
    found->held.reset();
    return 1;
}

void NdiReceiveModule::status(std::int32_t* values)
{
    if (!values)
        return;
    bool running = false;
    {
        // This can wait for a `reconcile` that is joining the thread.
        std::lock_guard lock(configLock_);
        running = thread_ != nullptr;
    }
    const std::int64_t now = clock_();
    const std::int64_t video = lastVideoTick_.load();
    const std::int64_t audio = lastAudioTick_.load();
    // With `freshMs` at 2000, a frame that came at 10000 counts as receiving up to 11999; from
    // 12000 the state falls back from 2 to 1 and size and rate read 0.
    const bool receiving = running && video != 0 && now - video < freshMs;
    values[0] = !running ? 0 : receiving ? 2 : 1;
    values[1] = receiving ? width_.load() : 0;
    values[2] = receiving ? height_.load() : 0;
    values[3] = receiving ? rateN_.load() : 0;
    values[4] = receiving ? std::max(1, rateD_.load()) : 1;
    values[5] = running && audio != 0 && now - audio < freshMs ? 1 : 0;
    values[6] = fallbackCount_.load();
    values[7] = receiving ? aspect_.load() : 0;
}

std::shared_ptr<const Frame> NdiReceiveModule::latestFrame()
{
    std::lock_guard lock(latestLock_);
    return latest_;
}

int NdiReceiveModule::addFrameListener(std::function<void()> frameAvailable)
{
    std::lock_guard lock(listenerLock_);
    // Keys start at 1, which leaves 0 free for callers to mean "not registered".
    const int key = ++nextListener_;
    listeners_.emplace_back(key, std::move(frameAvailable));
    return key;
}

// Listeners are called under this lock, so removal waits for a call under way. For the same reason
// a listener must not add or remove listeners itself: it would deadlock.
void NdiReceiveModule::removeFrameListener(int key)
{
    std::lock_guard lock(listenerLock_);
    std::erase_if(listeners_, [key](const auto& entry) { return entry.first == key; });
}

// A count of 1 means only the pool still refers to the frame, so nobody is reading its pixels.
// When all eight frames are in use the result is null and the caller drops the picture.
std::shared_ptr<Frame> NdiReceiveModule::acquirePoolFrame()
{
    for (const std::shared_ptr<Frame>& frame : pool_)
        if (frame.use_count() == 1)
            return frame;
    if (pool_.size() < poolSize) {
        pool_.push_back(std::make_shared<Frame>());
        return pool_.back();
    }
    return nullptr;
}

// Statistics are updated before the acceptance test, so a refused frame still shows in `status` as
// being received.
void NdiReceiveModule::onVideoFrame(const ndi::VideoFrameRecord& frame)
{
    const std::int64_t now = clock_();
    width_ = frame.width;
    height_ = frame.height;
    rateN_ = frame.rateN;
    rateD_ = std::max(1, frame.rateD);
    lastVideoTick_ = now;
    // An aspect ratio from another machine: only a sensible one is kept.
    const double aspect = std::isfinite(frame.aspectRatio) && frame.aspectRatio > 0 && frame.aspectRatio < 1000
        ? std::round(double(frame.aspectRatio) * 1000)
        : 0;
    // Kept in thousandths: 1.7778 becomes 1778, and 0 stands for unknown.
    aspect_ = std::int32_t(aspect);
    if (!acceptedVideoFrame(frame))
        return;

    bool listeners = false;
    {
        std::lock_guard lock(listenerLock_);
        listeners = !listeners_.empty();
    }
    bool relaySenders = false;
    {
        std::lock_guard lock(senderLock_);
        relaySenders = !senders_.empty();
    }
    const bool remote = remote_.load();
    // Measured from the last conversion: after one at 1000 ms, frames up to 1499 are skipped if
    // nobody needs them.
    const bool recent = processedOnce_ && now - lastProcessed_ < 500;
    // Without any consumer about two frames a second are still converted, so a new one finds a fresh picture.
    if (!listeners && !(remote && relaySenders) && recent)
        return;
    lastProcessed_ = now;
    processedOnce_ = true;

    std::shared_ptr<Frame> converted = acquirePoolFrame();
    if (!converted)
        return;
    // A reused frame of the same size keeps its buffer, so steady video allocates nothing here.
    converted->pixels.resize(std::size_t(frame.width) * std::size_t(frame.height) * 4);
    convertPixels(converted->pixels.data(), frame.data, frame.lineStride, frame.width, frame.height, frame.fourCC,
        PixelOrder::rgb);
    converted->width = frame.width;
    converted->height = frame.height;
    // The conversion leaves every fourth byte at 255, so the frame is labelled as having no alpha
    // whatever format came in.
    converted->fourCC = ndi::fourCCRgbx;
    converted->rateN = frame.rateN > 0 ? frame.rateN : 30;
    converted->rateD = frame.rateD > 0 ? frame.rateD : 1;
    {
        std::lock_guard lock(latestLock_);
        latest_ = converted;
    }
    if (listeners) {
        std::lock_guard lock(listenerLock_);
        for (const auto& [key, frameAvailable] : listeners_)
            frameAvailable();
    }
    if (remote)
        relay(converted);
}

// Settings are read anew for each audio frame, so changes apply without restarting the receiver.
void NdiReceiveModule::onAudioFrame(const ndi::AudioFrameV3Record& frame)
{
    ReceiveSoundPlayer::Settings settings;
    settings.gain = gain_.load();
    settings.latencyMs = latencyMs_.load();
    settings.generation = soundGeneration_.load();
    settings.device = device();
    sound_.play(frame, settings);
}

void NdiReceiveModule::relay(const std::shared_ptr<const Frame>& frame)
{
    const std::int64_t now = clock_();
    // Connection counts are asked about once a second rather than per frame; a newly added sender,
    // at -1, is asked at once.
    const bool queryAgain = now - lastQuery_ >= 1000;
    if (queryAgain)
        lastQuery_ = now;
    ndi::VideoFrameRecord record;
    record.width = frame->width;
    record.height = frame->height;
    record.fourCC = frame->fourCC;
    record.rateN = frame->rateN;
    record.rateD = frame->rateD;
    // Recomputed from the pixel size, so 1920 × 1080 goes out as about 1.778 whatever ratio the
    // source announced.
    record.aspectRatio = frame->height ? float(frame->width) / float(frame->height) : 0;
    record.frameFormat = ndi::progressiveFrame;
    record.timecode = ndi::synthesiseTime;
    record.timestamp = ndi::synthesiseTime;
    record.data = frame->pixels.data();
    record.lineStride = frame->width * 4;
    std::lock_guard lock(senderLock_);
    // The remote feed may have been switched off since `onVideoFrame` read the flag.
    if (!remote_)
        return;
    for (RelaySender& sender : senders_) {
        if (queryAgain || sender.connections < 0)
            sender.connections = sender.connectionCount(sender.sender, 0);
        if (sender.connections <= 0)
            continue;
        sender.sendVideoAsync(sender.sender, &record);
        // The runtime reads the pixels until the next send on this source: they stay held until then.
        sender.held = frame;
    }
}

void NdiReceiveModule::threadMain(std::string source)
{
    const std::string receiverName = "La Sorel";
    while (!stop_) {
        ndi::RecvCreateRecord settings;
        // The record only points at this text, which lives in the thread's own parameter and so
        // outlasts every receiver created here.
        settings.source.name = source.c_str();
        settings.colorFormat = 0;
        settings.bandwidth = 100;
        settings.allowVideoFields = false;
        settings.receiverName = receiverName.c_str();
        ndi::ReceiverInstance receiver = runtime_.create(&settings);
        if (!receiver) {
            // Waits about a second (20 × 50 ms) before trying again, in short steps so that a stop
            // is noticed quickly.
            for (int i = 0; i < 20 && !stop_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        while (!stop_) {
            const bool remote = remote_.load();
            ndi::VideoFrameRecord video;
            ndi::AudioFrameV3Record audio;
            // Audio is requested only while the remote feed is on. The 100 ms timeout bounds how
            // long a stop request goes unseen.
            const ndi::FrameType type = runtime_.capture(receiver, &video, remote ? &audio : nullptr, nullptr, 100);
            if (type == ndi::frameVideo) {
                onVideoFrame(video);
                // The buffer belongs to the runtime; it can go back now because `onVideoFrame`
                // keeps only converted copies.
                runtime_.freeVideo(receiver, &video);
            } else if (type == ndi::frameAudio) {
                lastAudioTick_ = clock_();
                onAudioFrame(audio);
                runtime_.freeAudio(receiver, &audio);
            }
            // Runs after every capture, timeouts included, so the player hears of a remote switch
            // even when no audio arrives.
            sound_.afterCapture(remote_.load());
        }
        sound_.close();
        runtime_.destroy(receiver);
    }
    sound_.close();
    // Frames still held by textures or senders survive through their own references.
    pool_.clear();
    // Lets the next receiver thread convert its first picture at once instead of waiting out the
    // 500 ms.
    processedOnce_ = false;
}

} // namespace sorel::runner
