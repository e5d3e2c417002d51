/*
 * Captures sound on one background thread and sends it to the registered NDI senders. Configuring
 * and adding or removing senders change the wanted state, then reconcile starts, stops or restarts
 * the thread to match. The thread feeds captured packets to a pipeline that resamples, delays and
 * scales them, and the pipeline's callback passes the planar result to the senders. Gain and delay
 * are atomics read for each packet, so they change without a restart; another device or
 * process-only choice needs one.
 */
#include "runner/ndi_audio_module.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sorel::runner {

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Sixteen-bit samples are scaled so that 16,384 becomes 0.5 and -32,768 becomes -1; other kinds
// are read as float unchanged.
float sampleAt(const SoundCapture::Format& format, const void* data, std::int64_t frame, int channel)
{
    const std::int64_t index = frame * format.channels + channel;
    if (format.kind == SoundCapture::SampleKind::int16)
        return float(static_cast<const std::int16_t*>(data)[index]) / 32768.0F;
    return static_cast<const float*>(data)[index];
}

} // namespace

OwnSoundPipeline::OwnSoundPipeline(SoundCapture::Format format, Emit output)
    : format_(format)
    , emit_(std::move(output))
{
}

// Each output frame advances the position by the source rate. At 44,100 Hz, 441 source frames make
// an end of 21,168,000, reached after exactly 480 output frames.
void OwnSoundPipeline::packet(const SoundCapture::Packet& packet, int delayMs, float gain)
{
    converted_.clear();
    // The position counts 48,000ths of a source frame: exact, whatever the number of packets.
    const std::int64_t end = std::int64_t(packet.frames) * rate;
    // Mono gives index 0, so both sides take the one channel; channels after the second are
    // ignored.
    const int right = std::min(1, format_.channels - 1);
    while (position_ < end) {
        const std::int64_t i = position_ / rate;
        if (packet.silent || !packet.data) {
            converted_.push_back(0);
            converted_.push_back(0);
        } else {
            converted_.push_back(sampleAt(format_, packet.data, i, 0));
            converted_.push_back(sampleAt(format_, packet.data, i, right));
        }
        position_ += format_.rate;
    }
    // The overshoot carries into the next packet. At 96,000 Hz, a packet of 3 frames yields frames
    // 0 and 2 and leaves 48,000, so the next packet starts at its frame 1.
    position_ -= end;
    adjustDelay(delayMs);
    line_.insert(line_.end(), converted_.begin(), converted_.end());
    emitExcess(gain);
}

void OwnSoundPipeline::silence(int frames, int delayMs, float gain)
{
    adjustDelay(delayMs);
    line_.insert(line_.end(), std::size_t(frames) * 2, 0.0F);
    emitExcess(gain);
}

// Runs before new samples are appended, while the line holds exactly the current delay. A longer
// delay puts silence in front; a shorter one drops the oldest sound: from 100 to 60 ms, the target
// falls from 4,800 to 2,880 frames and 1,920 go.
void OwnSoundPipeline::adjustDelay(int delayMs)
{
    const std::int64_t target = std::int64_t(delayMs) * (rate / 1000);
    if (target > currentDelay_) {
        line_.insert(line_.begin(), std::size_t(target - currentDelay_) * 2, 0.0F);
    } else if (target < currentDelay_) {
        const std::size_t drop = std::min(line_.size(), std::size_t(currentDelay_ - target) * 2);
        line_.erase(line_.begin(), line_.begin() + std::ptrdiff_t(drop));
    }
    currentDelay_ = target;
}

// Leaves exactly the delay in the line. The buffer holds all left samples, then all right ones,
// and is reused by the next call, so the callback must not keep a reference to it.
void OwnSoundPipeline::emitExcess(float gain)
{
    const std::int64_t excess = std::int64_t(queuedFrames()) - currentDelay_;
    if (excess <= 0)
        return;
    const auto n = std::size_t(excess);
    planar_.resize(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        planar_[i] = line_[2 * i] * gain;
        planar_[n + i] = line_[2 * i + 1] * gain;
    }
    line_.erase(line_.begin(), line_.begin() + std::ptrdiff_t(n * 2));
    emit_(planar_, int(n));
}

NdiAudioModule::NdiAudioModule(SoundCaptureFactory makeCapture, OwnSoundRouteFactory makeRoute)
    : makeCapture_(std::move(makeCapture))
    , makeRoute_(std::move(makeRoute))
{
}

NdiAudioModule::~NdiAudioModule()
{
    std::lock_guard lock(configLock_);
    enabled_ = false;
    reconcile();
}

NdiAudioModule& NdiAudioModule::instance()
{
    // Never destroyed: engines may call in until the process ends.
    static auto* module = new NdiAudioModule(systemSoundCaptures(), systemOwnSoundRoutes());
    return *module;
}

void NdiAudioModule::configure(std::int32_t enabled, double gain, std::int32_t delayMs, std::int32_t processOnly,
    const char16_t* device)
{
    gain_ = float(gain);
    delayMs_ = std::clamp(delayMs, 0, 5000);
    std::lock_guard lock(configLock_);
    enabled_ = enabled != 0;
    processOnly_ = processOnly != 0;
    device_ = device ? device : u"";
    reconcile();
}

void NdiAudioModule::addSender(void* sender, void* sendAudio, void* connectionCount)
{
    if (!sender || !sendAudio || !connectionCount)
        return;
    std::lock_guard lock(configLock_);
    {
        // Released before reconcile, which takes this lock itself and may join a thread that needs
        // it to finish sending.
        std::lock_guard senders(senderLock_);
        if (std::none_of(senders_.begin(), senders_.end(), [&](const AudioSender& s) { return s.sender == sender; }))
            senders_.push_back({sender, reinterpret_cast<ndi::SendAudioFunction>(sendAudio),
                reinterpret_cast<ndi::ConnectionCountFunction>(connectionCount), -1});
    }
    reconcile();
}

void NdiAudioModule::removeSender(void* sender)
{
    std::lock_guard lock(configLock_);
    {
        // Sending holds this lock throughout, so the erase waits for a frame under way and the
        // capture thread does not use the handle afterwards.
        std::lock_guard senders(senderLock_);
        std::erase_if(senders_, [&](const AudioSender& s) { return s.sender == sender; });
    }
    reconcile();
}

// The caller must hold the configuration lock. The thread gets copies of its settings, since it
// never takes that lock; the thread-prefixed fields remember them for comparison.
void NdiAudioModule::reconcile()
{
    bool haveSenders = false;
    {
        std::lock_guard senders(senderLock_);
        haveSenders = !senders_.empty();
    }
    const bool wanted = enabled_ && haveSenders;
    if (thread_ && (!wanted || threadProcessOnly_ != processOnly_ || threadDevice_ != device_)) {
        stop_ = true;
        thread_->join();
        thread_.reset();
        status_ = 0;
    }
    if (wanted && !thread_) {
        stop_ = false;
        threadProcessOnly_ = processOnly_;
        threadDevice_ = device_;
        thread_ = std::make_unique<std::thread>(
            [this, device = device_, processOnly = processOnly_] { threadMain(device, processOnly); });
    }
}

void NdiAudioModule::threadMain(std::u16string device, bool processOnly)
{
    while (!stop_) {
        // The program's sound alone through a route of its own, else the device's whole sound.
        std::unique_ptr<OwnSoundRoute> route = processOnly && makeRoute_ ? makeRoute_() : nullptr;
        const std::optional<std::u16string> own = route ? route->open(device) : std::nullopt;
        std::unique_ptr<SoundCapture> capture = makeCapture_ ? makeCapture_() : nullptr;
        if (!capture || !runCapture(*capture, own.value_or(device), own ? 1 : 2))
            status_ = -1;
        // The capture goes before the route, whose device it may be reading. The pause before the
        // next attempt is one second, cut into 50 ms steps so that a stop is noticed early.
        capture.reset();
        route.reset();
        for (int i = 0; i < 20 && !stop_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    status_ = 0;
}

bool NdiAudioModule::runCapture(SoundCapture& capture, const std::u16string& device, std::int32_t status)
{
    const std::optional<SoundCapture::Format> format = capture.start(device);
    // A rate of zero would keep the pipeline's position from advancing and its loop from ending;
    // zero channels would give a negative channel index.
    if (!format || format->channels <= 0 || format->rate < 8000 || format->rate > 192000)
        return false;
    status_ = status;
    std::int64_t lastQuery = -1;
    OwnSoundPipeline pipeline(*format,
        [this, &lastQuery](const std::vector<float>& planar, int frames) { send(planar, frames, lastQuery); });
    auto lastData = Clock::now();
    while (!stop_) {
        if (!capture.wait(10)) {
            status_ = -1;
            return true;
        }
        bool any = false;
        for (;;) {
            const std::optional<SoundCapture::Packet> packet = capture.next();
            if (!packet) {
                status_ = -1;
                return true;
            }
            // An empty packet means the queue is drained; no packet at all means the capture
            // failed, which ends this run and lets the thread try again.
            if (packet->frames <= 0)
                break;
            any = true;
            pipeline.packet(*packet, delayMs_.load(), gain_.load());
            lastData = Clock::now();
        }
        const auto elapsed = Clock::now() - lastData;
        if (!any && elapsed >= std::chrono::milliseconds(30)) {
            // A loopback delivers nothing while nothing plays: silence keeps the receivers' sound continuous.
            const double seconds = std::min(std::chrono::duration<double>(elapsed).count(), 1.0);
            // A gap of 500 ms adds 24,000 frames; the cap limits a longer one to 48,000.
            pipeline.silence(int(seconds * OwnSoundPipeline::rate), delayMs_.load(), gain_.load());
            lastData = Clock::now();
        }
    }
    return true;
}

void NdiAudioModule::send(const std::vector<float>& planar, int frames, std::int64_t& lastQuery)
{
    ndi::AudioFrameRecord frame;
    frame.sampleRate = OwnSoundPipeline::rate;
    frame.channels = 2;
    frame.samples = frames;
    frame.timecode = ndi::synthesiseTime;
    frame.data = const_cast<float*>(planar.data());
    // In bytes, from the left plane to the right: 480 frames give 1,920.
    frame.channelStride = frames * 4;
    frame.timestamp = 0;
    const std::int64_t now = steadyMs();
    // Receivers are counted about once a second, not for each frame; a newly added sender, still
    // at -1, is asked at once.
    const bool queryAgain = lastQuery < 0 || now - lastQuery >= 1000;
    if (queryAgain)
        lastQuery = now;
    std::lock_guard lock(senderLock_);
    for (AudioSender& sender : senders_) {
        if (queryAgain || sender.connections < 0)
            sender.connections = sender.connectionCount(sender.sender, 0);
        if (sender.connections > 0)
            sender.sendAudio(sender.sender, &frame);
    }
}

} // namespace sorel::runner
