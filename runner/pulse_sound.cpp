// The runner's sound devices over the sound server's client library (PulseAudio, also served by PipeWire): one
// threaded main loop and context per stream, never starting a server itself. Callbacks only copy, flag and
// signal; every other call holds the loop's lock. A failed connection is not tried again within a second.
#include "runner/sound_io.h"

#include <pulse/pulseaudio.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

namespace sorel::runner {

namespace {

using Clock = std::chrono::steady_clock;

enum class StreamKind { output, capture };

// At most one connection attempt a second for each kind of stream in the process: a missing server is not
// hammered by every received frame, and the capture's retries do not take the playback's turn.
bool mayConnectNow(StreamKind kind)
{
    static std::mutex lock;
    static Clock::time_point last[2]{};
    static bool tried[2] = {false, false};
    const auto k = std::size_t(kind);
    std::lock_guard guard(lock);
    const Clock::time_point now = Clock::now();
    if (tried[k] && now - last[k] < std::chrono::seconds(1))
        return false;
    tried[k] = true;
    last[k] = now;
    return true;
}

// One connection to the sound server on a threaded loop of its own.
class Connection {
public:
    ~Connection() { disconnect(); }

    // Connects and waits until the context is ready or failed; false when it failed.
    bool connect(StreamKind kind)
    {
        if (!mayConnectNow(kind))
            return false;
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return false;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "La Sorel");
        if (!context_)
            return false;
        pa_context_set_state_callback(context_, &Connection::contextState, loop_);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        pa_threaded_mainloop_lock(loop_);
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_unlock(loop_);
            return false;
        }
        started_ = true;
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                pa_threaded_mainloop_unlock(loop_);
                return false;
            }
            pa_threaded_mainloop_wait(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
        return true;
    }

    void disconnect()
    {
        if (started_)
            pa_threaded_mainloop_stop(loop_);
        started_ = false;
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }

    // The sink whose lower-cased name contains `device` (none: the server's default), with its monitor source.
    // Call with the loop locked.
    struct Sink {
        std::string name;
        std::string monitor;
    };
    std::optional<Sink> findSink(const std::u16string& device)
    {
        const std::string wanted = QString::fromStdU16String(device).toLower().toStdString();
        struct Search {
            pa_threaded_mainloop* loop;
            std::string wanted;
            std::optional<Sink> found;
            bool done = false;
        } search{loop_, wanted, std::nullopt};
        const auto each = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* s = static_cast<Search*>(data);
            if (eol != 0) {
                s->done = true;
                pa_threaded_mainloop_signal(s->loop, 0);
                return;
            }
            if (!info || s->found)
                return;
            const std::string name = QString::fromUtf8(info->name).toLower().toStdString();
            if (name.find(s->wanted) != std::string::npos)
                s->found = Sink{info->name, info->monitor_source_name ? info->monitor_source_name : ""};
        };
        if (wanted.empty())
            return std::nullopt;
        pa_operation* operation = pa_context_get_sink_info_list(context_, each, &search);
        if (!operation)
            return std::nullopt;
        while (!search.done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING
            && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
            pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(operation);
        return search.found;
    }

    // Waits for `operation` to end (the loop locked).
    void finish(pa_operation* operation)
    {
        if (!operation)
            return;
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING
            && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
            pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(operation);
    }

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    static void contextState(pa_context*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void signalLoop(pa_stream*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void operationDone(pa_stream*, int, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
};

// Waits until `stream` is ready or failed (the loop locked).
bool waitReady(pa_threaded_mainloop* loop, pa_stream* stream)
{
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

class PulseOutput : public SoundOutput {
public:
    ~PulseOutput() override { close(); }

    bool open(const std::u16string& device, int rate, int bufferMs) override
    {
        close();
        if (!connection_.connect(StreamKind::output))
            return false;
        rate_ = rate;
        pa_threaded_mainloop* loop = connection_.loop();
        pa_threaded_mainloop_lock(loop);
        const std::optional<Connection::Sink> sink = connection_.findSink(device);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, std::uint32_t(rate), 2};
        stream_ = pa_stream_new(connection_.context(), "Son NDI reçu", &spec, nullptr);
        bool ready = false;
        if (stream_) {
            pa_stream_set_state_callback(stream_, &Connection::signalLoop, loop);
            const std::uint32_t bytes = std::uint32_t(std::int64_t(bufferMs) * rate / 1000 * 8);
            pa_buffer_attr attr{bytes, bytes, std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1)};
            const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING
                | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC);
            ready = pa_stream_connect_playback(stream_, sink ? sink->name.c_str() : nullptr, &attr, flags, nullptr,
                        nullptr)
                    == 0
                && waitReady(loop, stream_);
            if (ready)
                if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_))
                    bufferFrames_ = int(granted->tlength / 8);
        }
        pa_threaded_mainloop_unlock(loop);
        if (!ready)
            close();
        return ready;
    }

    void close() override
    {
        if (stream_) {
            pa_threaded_mainloop_lock(connection_.loop());
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            pa_threaded_mainloop_unlock(connection_.loop());
            stream_ = nullptr;
        }
        connection_.disconnect();
    }

    int bufferFrames() const override { return bufferFrames_; }

    std::optional<int> queued() override
    {
        if (!stream_)
            return std::nullopt;
        pa_threaded_mainloop_lock(connection_.loop());
        std::optional<int> frames;
        if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
            // What is written and not heard yet, as the server's interpolated latency of this stream says; none
            // known yet (no timing received) counts as empty.
            pa_usec_t latency = 0;
            int negative = 0;
            if (pa_stream_get_latency(stream_, &latency, &negative) == 0 && !negative)
                frames = int(std::int64_t(latency) * rate_ / 1000000);
            else
                frames = 0;
        }
        pa_threaded_mainloop_unlock(connection_.loop());
        return frames;
    }

    bool start() override { return cork(false); }

    void stopAndReset() override
    {
        cork(true);
        pa_threaded_mainloop_lock(connection_.loop());
        connection_.finish(pa_stream_flush(stream_, &Connection::operationDone, connection_.loop()));
        pa_threaded_mainloop_unlock(connection_.loop());
    }

    void write(const float* samples, int frames) override
    {
        if (!stream_ || frames <= 0)
            return;
        const std::size_t bytes = std::size_t(frames) * 8;
        pa_threaded_mainloop_lock(connection_.loop());
        // Only what the server grants now; the rest is dropped, as a full buffer would.
        const std::size_t writable = std::min(bytes, pa_stream_writable_size(stream_));
        if (writable > 0) {
            if (samples) {
                pa_stream_write(stream_, samples, writable, nullptr, 0, PA_SEEK_RELATIVE);
            } else {
                silence_.assign(writable / sizeof(float), 0.0F);
                pa_stream_write(stream_, silence_.data(), writable, nullptr, 0, PA_SEEK_RELATIVE);
            }
        }
        pa_threaded_mainloop_unlock(connection_.loop());
    }

private:
    bool cork(bool on)
    {
        if (!stream_)
            return false;
        pa_threaded_mainloop_lock(connection_.loop());
        connection_.finish(pa_stream_cork(stream_, on ? 1 : 0, &Connection::operationDone, connection_.loop()));
        const bool good = PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
        pa_threaded_mainloop_unlock(connection_.loop());
        return good;
    }

    Connection connection_;
    pa_stream* stream_ = nullptr;
    int rate_ = 0;
    int bufferFrames_ = 0;
    std::vector<float> silence_;
};

class PulseCapture : public SoundCapture {
public:
    ~PulseCapture() override
    {
        if (stream_) {
            pa_threaded_mainloop_lock(connection_.loop());
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            pa_threaded_mainloop_unlock(connection_.loop());
        }
        connection_.disconnect();
    }

    std::optional<Format> start(const std::u16string& device) override
    {
        if (!connection_.connect(StreamKind::capture))
            return std::nullopt;
        pa_threaded_mainloop* loop = connection_.loop();
        pa_threaded_mainloop_lock(loop);
        const std::optional<Connection::Sink> sink = connection_.findSink(device);
        // The device's own sound: the monitor of the sink, the default sink's when none matches.
        const std::string monitor = sink && !sink->monitor.empty() ? sink->monitor : std::string("@DEFAULT_MONITOR@");
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 48000, 2};
        stream_ = pa_stream_new(connection_.context(), "Son de La Sorel pour NDI", &spec, nullptr);
        bool ready = false;
        if (stream_) {
            pa_stream_set_state_callback(stream_, &PulseCapture::stateChanged, this);
            pa_stream_set_read_callback(stream_, &PulseCapture::readable, this);
            // 10 ms fragments, as the capture loop waits 10 ms at a time.
            pa_buffer_attr attr{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), 480 * 8};
            ready = pa_stream_connect_record(stream_, monitor.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) == 0
                && waitReady(loop, stream_);
        }
        pa_threaded_mainloop_unlock(loop);
        if (!ready)
            return std::nullopt;
        return Format{SampleKind::float32, 2, 48000};
    }

    bool wait(int ms) override
    {
        std::unique_lock lock(lock_);
        signal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !captured_.empty() || failed_; });
        return !failed_;
    }

    std::optional<Packet> next() override
    {
        std::lock_guard lock(lock_);
        if (failed_)
            return std::nullopt;
        if (captured_.empty())
            return Packet{};
        current_ = std::move(captured_.front());
        captured_.pop_front();
        return Packet{current_.samples.data(), int(current_.samples.size() / 2), current_.silent};
    }

private:
    struct Captured {
        std::vector<float> samples;
        bool silent = false;
    };

    static void stateChanged(pa_stream* stream, void* self)
    {
        auto* capture = static_cast<PulseCapture*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
            std::lock_guard lock(capture->lock_);
            capture->failed_ = true;
            capture->signal_.notify_all();
        }
        pa_threaded_mainloop_signal(capture->connection_.loop(), 0);
    }

    // On the loop's thread: copy what arrived and let the capture thread know.
    static void readable(pa_stream* stream, std::size_t, void* self)
    {
        auto* capture = static_cast<PulseCapture*>(self);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0)
                return;
            if (bytes == 0)
                break;
            Captured piece;
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                piece.samples.assign(samples, samples + bytes / sizeof(float) / 2 * 2);
            } else {
                // A hole: as many frames of silence.
                piece.samples.assign(bytes / sizeof(float) / 2 * 2, 0.0F);
                piece.silent = true;
            }
            pa_stream_drop(stream);
            std::lock_guard lock(capture->lock_);
            // At most a second waits for the capture thread; older sound is dropped.
            if (capture->captured_.size() < 100)
                capture->captured_.push_back(std::move(piece));
            capture->signal_.notify_all();
        }
    }

    Connection connection_;
    pa_stream* stream_ = nullptr;
    std::mutex lock_;
    std::condition_variable signal_;
    std::deque<Captured> captured_;
    Captured current_;
    bool failed_ = false;
};

} // namespace

SoundOutputFactory systemSoundOutputs()
{
    return [] { return std::make_unique<PulseOutput>(); };
}

SoundCaptureFactory systemSoundCaptures()
{
    return [] { return std::make_unique<PulseCapture>(); };
}

} // namespace sorel::runner
