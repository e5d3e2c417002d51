// The runner's sound devices over the sound server's client library (PulseAudio, also served by PipeWire): one
// threaded main loop and context per stream, never starting a server itself. Callbacks only copy, flag and
// signal; every other call holds the loop's lock. A failed connection is not tried again within a second.
#include "runner/sound_module.h"

#include <pulse/pulseaudio.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>

#include <signal.h>
#include <unistd.h>

namespace sorel::runner {

namespace {

using Clock = std::chrono::steady_clock;

// The values index the arrays in mayConnectNow(), so they must stay 0, 1 and 2, and a further kind
// needs larger arrays.
enum class StreamKind { output, capture, route };

// At most one connection attempt a second for each kind of stream in the process: a missing server is not
// hammered by every received frame, and the capture's retries do not take the playback's turn.
bool mayConnectNow(StreamKind kind)
{
    // One lock for the whole process, since connections of different streams may be attempted from
    // different threads.
    static std::mutex lock;
    static Clock::time_point last[3]{};
    // Tells a kind that was never attempted from one attempted long ago; a zero time alone would
    // refuse the first attempt while the clock still reads under a second.
    static bool tried[3] = {false, false, false};
    const auto k = std::size_t(kind);
    std::lock_guard guard(lock);
    const Clock::time_point now = Clock::now();
    // A refusal leaves the time as it was, so frequent callers do not push their next turn back:
    // calls at 0, 400 and 1000 ms are allowed, refused and allowed.
    if (tried[k] && now - last[k] < std::chrono::seconds(1))
        return false;
    // The turn is spent before the outcome is known, so closing and opening again within the
    // second is refused as well.
    tried[k] = true;
    last[k] = now;
    return true;
}

// One connection to the sound server on a threaded loop of its own.
class Connection {
public:
    // Also releases what a failed connect() left behind, as that method returns without freeing
    // anything.
    ~Connection() { disconnect(); }

    // Connects and waits until the context is ready or failed; false when it failed.
    bool connect(StreamKind kind)
    {
        // Tested before anything is created, so a refusal leaves both pointers as they were.
        if (!mayConnectNow(kind))
            return false;
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return false;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "La Sorel");
        if (!context_)
            return false;
        // Set before connecting, so that no change of state goes by without waking the wait below.
        pa_context_set_state_callback(context_, &Connection::contextState, loop_);
        // A result of 0 only says that the attempt has begun; the loop must run before the context
        // can become ready.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        // Held from before the thread starts until the wait, so the state cannot change unseen
        // between reading it and sleeping.
        pa_threaded_mainloop_lock(loop_);
        if (pa_threaded_mainloop_start(loop_) < 0) {
            pa_threaded_mainloop_unlock(loop_);
            return false;
        }
        // Tells disconnect() that there is a thread to stop.
        started_ = true;
        // A wake-up says only that something happened, so the state is read again each time; the
        // intermediate connecting states are good but not ready and lead back to the wait.
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY)
                break;
            if (!PA_CONTEXT_IS_GOOD(state)) {
                pa_threaded_mainloop_unlock(loop_);
                return false;
            }
            // Gives up the lock while sleeping, which lets the loop's thread run the callbacks,
            // and holds it again on return.
            pa_threaded_mainloop_wait(loop_);
        }
        pa_threaded_mainloop_unlock(loop_);
        return true;
    }

    // The thread stops first, so no callback can run while the context is released, and the loop
    // goes last because the context uses its API. Call it without the loop's lock, as stopping
    // waits for a thread that may need that lock, and after releasing any stream. A second call
    // finds nothing left to do.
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
        // Empty when the server names no monitor; the capture then takes the default one.
        std::string monitor;
        // The invalid index marks a sink that was never found, which the route tests before moving
        // streams back.
        std::uint32_t index = PA_INVALID_INDEX;
    };
    // Asks for the list of sinks, then sleeps until the callback has seen its end. The first match
    // in the server's order wins: "usb" finds "alsa_output.usb-headset". An empty name and a name
    // without a match both give nothing, and the caller chooses what that means.
    std::optional<Sink> findSink(const std::u16string& device)
    {
        const std::string wanted = QString::fromStdU16String(device).toLower().toStdString();
        // Lives on this method's stack; the callback reaches it through its data pointer while the
        // method waits.
        struct Search {
            pa_threaded_mainloop* loop;
            std::string wanted;
            std::optional<Sink> found;
            bool done = false;
        } search{loop_, wanted, std::nullopt};
        // Captures nothing, so that it converts to the plain function pointer the library takes;
        // hence the state passed through data. It runs once for each sink and once more with eol
        // set.
        const auto each = [](pa_context*, const pa_sink_info* info, int eol, void* data) {
            auto* s = static_cast<Search*>(data);
            // Nonzero both at the end of the list and on an error, and either way no further sink
            // follows.
            if (eol != 0) {
                s->done = true;
                pa_threaded_mainloop_signal(s->loop, 0);
                return;
            }
            if (!info || s->found)
                return;
            const std::string name = QString::fromUtf8(info->name).toLower().toStdString();
            // The strings of info last only as long as this call, so they are copied. A null
            // monitor becomes an empty string, as a std::string cannot be built from null.
            if (name.find(s->wanted) != std::string::npos)
                s->found = Sink{info->name, info->monitor_source_name ? info->monitor_source_name : "", info->index};
        };
        if (wanted.empty())
            return std::nullopt;
        pa_operation* operation = pa_context_get_sink_info_list(context_, each, &search);
        if (!operation)
            return std::nullopt;
        // Testing the context too ends the wait when the server goes away before the list is
        // complete.
        while (!search.done && pa_operation_get_state(operation) == PA_OPERATION_RUNNING
            && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
            pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(operation);
        return search.found;
    }

    // Waits for `operation` to end (the loop locked).
    void finish(pa_operation* operation)
    {
        // Null means that the request could not be made, so callers can pass a library call's
        // result straight in.
        if (!operation)
            return;
        // The operation's own callback must signal this loop, or nothing would wake the wait when
        // the operation ends. Not to be called from a callback: the loop's thread cannot wait for
        // itself.
        while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING
            && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)))
            pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(operation);
    }

    pa_threaded_mainloop* loop() const { return loop_; }
    pa_context* context() const { return context_; }

    // Passes no state on: the waiting thread reads it again under the lock.
    static void contextState(pa_context*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void signalLoop(pa_stream*, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    // The success flag is dropped, so whoever waits with finish() learns that the operation ended,
    // not that it worked.
    static void operationDone(pa_stream*, int, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }
    static void contextOperationDone(pa_context*, int, void* loop)
    {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
    }

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool started_ = false;
};

// The playback of received NDI sound: never part of the program's own sound sent out again.
constexpr char receivedSoundName[] = "Son NDI reçu";

// Waits until `stream` is ready or failed (the loop locked).
bool waitReady(pa_threaded_mainloop* loop, pa_stream* stream)
{
    // Relies on the stream's state callback signalling this loop, so that callback has to be set
    // before the stream connects.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            return true;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(loop);
    }
}

// Plays interleaved stereo floats, eight bytes a frame. The stream opens paused: the caller writes
// its first sound, then calls start(). The caller paces itself with queued() and bufferFrames(),
// both counted in frames.
class PulseOutput : public SoundOutput {
public:
    ~PulseOutput() override { close(); }

    bool open(const std::u16string& device, int rate, int bufferMs) override
    {
        // An output may be opened again with another rate or device, so the former stream and its
        // connection go first.
        close();
        if (!connection_.connect(StreamKind::output))
            return false;
        rate_ = rate;
        pa_threaded_mainloop* loop = connection_.loop();
        pa_threaded_mainloop_lock(loop);
        const std::optional<Connection::Sink> sink = connection_.findSink(device);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, std::uint32_t(rate), 2};
        stream_ = pa_stream_new(connection_.context(), receivedSoundName, &spec, nullptr);
        bool ready = false;
        if (stream_) {
            pa_stream_set_state_callback(stream_, &Connection::signalLoop, loop);
            // Two floats make eight bytes a frame: 600 ms at 48000 is 28800 frames, or 230400
            // bytes. The product is taken in 64 bits before the division.
            const std::uint32_t bytes = std::uint32_t(std::int64_t(bufferMs) * rate / 1000 * 8);
            // The same size serves as the most the buffer may hold and as the fill the server aims
            // at; -1 leaves the other values to the server.
            pa_buffer_attr attr{bytes, bytes, std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1)};
            // Corked, so nothing plays before start(). The timing flags keep the latency that
            // queued() reads up to date between the server's reports, and let the stream's time
            // step back.
            const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_INTERPOLATE_TIMING
                | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_NOT_MONOTONIC);
            // Without a match the null name leaves the choice of sink to the server. A result of 0
            // only means the request was sent, hence the wait.
            ready = pa_stream_connect_playback(stream_, sink ? sink->name.c_str() : nullptr, &attr, flags, nullptr,
                        nullptr)
                    == 0
                && waitReady(loop, stream_);
            // The server may grant another size than the one asked for, and callers must reckon
            // with the granted one.
            if (ready)
                if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream_))
                    bufferFrames_ = int(granted->tlength / 8);
        }
        // Released before close(), which stops the loop's thread and so must not run under the
        // lock.
        pa_threaded_mainloop_unlock(loop);
        if (!ready)
            close();
        return ready;
    }

    void close() override
    {
        // The stream goes before the connection because it uses both the context and the loop.
        // Without a stream only the connection is left to release, as after a failed
        // pa_stream_new.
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

    // No value means that the stream is closed or has failed and must be opened again; 0 means
    // that it works but holds nothing.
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
            // Microseconds become frames: 50000 at a rate of 48000 is 2400.
            if (pa_stream_get_latency(stream_, &latency, &negative) == 0 && !negative)
                frames = int(std::int64_t(latency) * rate_ / 1000000);
            else
                frames = 0;
        }
        pa_threaded_mainloop_unlock(connection_.loop());
        return frames;
    }

    // True when the stream is still good after the request, whatever the request itself reported.
    bool start() override { return cork(false); }

    void stopAndReset() override
    {
        // Paused first, so that nothing more plays while the queue is thrown away; the stream then
        // stays paused until start().
        cork(true);
        pa_threaded_mainloop_lock(connection_.loop());
        connection_.finish(pa_stream_flush(stream_, &Connection::operationDone, connection_.loop()));
        pa_threaded_mainloop_unlock(connection_.loop());
    }

    // Null samples stand for that many frames of silence.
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
                // With no free callback the library copies the samples, so the caller may reuse
                // its buffer at once.
                pa_stream_write(stream_, samples, writable, nullptr, 0, PA_SEEK_RELATIVE);
            } else {
                // Kept as a member so that its memory is reused from one call to the next.
                silence_.assign(writable / sizeof(float), 0.0F);
                pa_stream_write(stream_, silence_.data(), writable, nullptr, 0, PA_SEEK_RELATIVE);
            }
        }
        pa_threaded_mainloop_unlock(connection_.loop());
    }

private:
    // Takes the loop's lock itself and waits until the server has answered, so the new state holds
    // on return.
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

// Hands sound from the loop's thread to the capture thread: readable() copies pieces into a queue,
// wait() sleeps until there is one and next() takes it out. The callbacks run with the loop's lock
// held and then take lock_, so code holding lock_ must never ask for the loop's lock.
class PulseCapture : public SoundCapture {
public:
    ~PulseCapture() override
    {
        if (stream_) {
            pa_threaded_mainloop_lock(connection_.loop());
            // Cleared under the loop's lock, so readable() cannot run again on an object that is
            // going away. The queue and its mutex still exist here, as members are destroyed after
            // this body.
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
        // Fixed whatever the device uses, since the server converts; the Format returned below can
        // therefore be constant and must agree with it.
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

    // A timeout also returns true; false means that the stream has failed. The condition is tested
    // before sleeping, so sound already queued returns at once.
    bool wait(int ms) override
    {
        std::unique_lock lock(lock_);
        signal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !captured_.empty() || failed_; });
        return !failed_;
    }

    // No value means failure, an empty packet means that nothing is waiting. A failure comes
    // first, even when pieces are still queued.
    std::optional<Packet> next() override
    {
        std::lock_guard lock(lock_);
        if (failed_)
            return std::nullopt;
        if (captured_.empty())
            return Packet{};
        // Keeps the samples alive for the caller: the packet points into current_, so it holds
        // until a later call takes the next piece.
        current_ = std::move(captured_.front());
        captured_.pop_front();
        // Counted in frames: 960 floats make 480.
        return Packet{current_.samples.data(), int(current_.samples.size() / 2), current_.silent};
    }

private:
    struct Captured {
        // Left and right in turn, always an even number of floats.
        std::vector<float> samples;
        bool silent = false;
    };

    static void stateChanged(pa_stream* stream, void* self)
    {
        auto* capture = static_cast<PulseCapture*>(self);
        // Wakes two possible waiters: the capture thread through signal_ and, during start(),
        // waitReady() through the loop. A normal disconnection counts as a failure here too.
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
        // One call may find several fragments waiting, so it reads on until none is left.
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0)
                return;
            // Nothing was there to read, and an empty peek must not be followed by a drop.
            if (bytes == 0)
                break;
            Captured piece;
            if (data) {
                const auto* samples = static_cast<const float*>(data);
                // Rounded down to whole frames: 28 bytes are 7 floats, of which 6 are kept.
                piece.samples.assign(samples, samples + bytes / sizeof(float) / 2 * 2);
            } else {
                // A hole: as many frames of silence.
                piece.samples.assign(bytes / sizeof(float) / 2 * 2, 0.0F);
                piece.silent = true;
            }
            // Only after the copy, as the peeked memory belongs to the library and is given back
            // here.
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

// The route's modules bear this name followed by the process id, so a later run finds those of a run that ended
// without removing them.
constexpr char routePrefix[] = "sorel_propre_";

// The process id named after the prefix in a module's argument; 0 when there is none.
pid_t routeOwner(const char* argument)
{
    // Reads the number right after the prefix: "sink_name=sorel_propre_1234_son" gives 1234. A
    // prefix with no digit behind it gives 0 as well.
    if (!argument)
        return 0;
    const char* at = std::strstr(argument, routePrefix);
    if (!at)
        return 0;
    // The size of the array counts the closing zero byte, which is not part of the text.
    at += sizeof(routePrefix) - 1;
    long pid = 0;
    // The bound ends the reading of an overlong row of digits.
    while (*at >= '0' && *at <= '9' && pid < 1L << 30)
        pid = pid * 10 + (*at++ - '0');
    return pid_t(pid);
}

bool processAlive(pid_t pid)
{
    // Signal 0 sends nothing and only tests whether the process exists. EPERM means that it exists
    // but belongs to another user, so it counts as alive.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The parent of `pid` as /proc tells; 0 when it cannot.
pid_t parentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // The file is gone once the process has ended.
    if (!std::getline(stat, line))
        return 0;
    // "pid (name) state ppid …": the name may hold spaces and parentheses, so read after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    char state = 0;
    long parent = 0;
    // After "42 (a) b) S 7" the last parenthesis leaves " S 7", so the parent is 7.
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2)
        return 0;
    return pid_t(parent);
}

// This process or one it started, directly or not (the browser's processes).
bool ownProcess(pid_t pid)
{
    const pid_t self = ::getpid();
    // Looks at the process itself and up to seven ancestors. The walk also ends at process 1, or
    // at the 0 that parentOf() gives when it cannot tell.
    for (int depth = 0; depth < 8 && pid > 1; ++depth) {
        if (pid == self)
            return true;
        pid = parentOf(pid);
    }
    return false;
}

// Gives the program's own sound a sink of its own, so that its monitor carries that sound and
// nothing else from the device. open() loads a null sink and a loopback that plays it on the
// device, then moves this program's streams onto it; changed() and seen() do the same for later
// streams on the loop's thread. close() undoes this in the reverse order.
class PulseOwnSoundRoute : public OwnSoundRoute {
public:
    ~PulseOwnSoundRoute() override { close(); }

    // Returns the name of the null sink, for the caller to capture from.
    std::optional<std::u16string> open(const std::u16string& device) override
    {
        if (!connection_.connect(StreamKind::route))
            return std::nullopt;
        pa_threaded_mainloop* loop = connection_.loop();
        pa_threaded_mainloop_lock(loop);
        // Before the target is looked up, so that the sink of an ended run is not taken for the
        // device.
        removeLeftovers();
        // An empty name has to be resolved here, as findSink() gives nothing for it.
        const std::optional<Connection::Sink> target = device.empty() ? defaultSink() : connection_.findSink(device);
        bool ready = false;
        if (target) {
            target_ = *target;
            // Ended by a word, so that no other process's name ("…_1234_son" for "…_123_son") contains it.
            const std::string name = routePrefix + std::to_string(::getpid()) + "_son";
            // The inner quotes keep the description, which has spaces, in one piece when the
            // server splits the argument.
            sinkModule_ = loadModule("module-null-sink",
                "sink_name=" + name
                    + " rate=48000 channels=2 sink_properties='device.description=\"La Sorel : son propre\"'");
            // The room hears the program's sound on its device, as before.
            if (sinkModule_ != PA_INVALID_INDEX)
                loopbackModule_ = loadModule("module-loopback",
                    "source=" + name + ".monitor sink=" + target_.name
                        + " latency_msec=20 source_dont_move=true sink_dont_move=true");
            // Loading a module gives the module's index, not the sink's, and moving streams needs
            // the latter.
            const std::optional<Connection::Sink> own = connection_.findSink(QString::fromStdString(name).toStdU16String());
            if (loopbackModule_ != PA_INVALID_INDEX && own) {
                // Stored before the subscription, because the callbacks read it as soon as a
                // stream is announced.
                own_ = *own;
                // The streams that start later are moved as they appear.
                pa_context_set_subscribe_callback(connection_.context(), &PulseOwnSoundRoute::changed, this);
                // Subscribed before listing, so that a stream starting between the two is not
                // missed. One met twice is no trouble: once moved, it is no longer on the target
                // and shouldMove() passes over it.
                connection_.finish(pa_context_subscribe(connection_.context(), PA_SUBSCRIPTION_MASK_SINK_INPUT,
                    &Connection::contextOperationDone, loop));
                connection_.finish(
                    pa_context_get_sink_input_info_list(connection_.context(), &PulseOwnSoundRoute::seen, this));
                ready = true;
            }
        }
        pa_threaded_mainloop_unlock(loop);
        // Only one of the two modules may have loaded; close() unloads whichever did.
        if (!ready) {
            close();
            return std::nullopt;
        }
        return QString::fromStdString(own_.name).toStdU16String();
    }

private:
    void close()
    {
        pa_threaded_mainloop* loop = connection_.loop();
        // Never connected or already closed, so the destructor may follow a failed open().
        if (!loop)
            return;
        pa_threaded_mainloop_lock(loop);
        pa_context* context = connection_.context();
        // With a failed context the server can no longer be asked for anything, and only the local
        // side is released.
        if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
            // From here on new streams are no longer announced, so none is sent to the sink about
            // to go.
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            // The streams go back to the device before their sink goes.
            closing_ = true;
            // An invalid index means that open() stopped before moving any stream.
            if (own_.index != PA_INVALID_INDEX)
                connection_.finish(pa_context_get_sink_input_info_list(context, &PulseOwnSoundRoute::seen, this));
            // The loopback reads the sink's monitor, so it goes before the sink; an invalid index
            // marks a module that was not loaded.
            for (std::uint32_t* module : {&loopbackModule_, &sinkModule_})
                if (*module != PA_INVALID_INDEX) {
                    connection_.finish(
                        pa_context_unload_module(context, *module, &Connection::contextOperationDone, loop));
                    *module = PA_INVALID_INDEX;
                }
        }
        pa_threaded_mainloop_unlock(loop);
        connection_.disconnect();
    }

    // The modules of routes whose process has ended (the loop locked).
    void removeLeftovers()
    {
        struct Search {
            pa_threaded_mainloop* loop;
            std::vector<std::uint32_t> stale;
        } search{connection_.loop(), {}};
        const auto each = [](pa_context*, const pa_module_info* info, int eol, void* data) {
            auto* s = static_cast<Search*>(data);
            // Wakes finish() at the end of the list or on an error.
            if (eol != 0 || !info) {
                pa_threaded_mainloop_signal(s->loop, 0);
                return;
            }
            // Both modules carry the name in their argument, the loopback as its source, so one
            // test finds either.
            const pid_t owner = routeOwner(info->argument);
            const bool ours = info->name
                && (std::strcmp(info->name, "module-null-sink") == 0 || std::strcmp(info->name, "module-loopback") == 0);
            // Requires a kind of module that open() loads and an owner that has ended, so the
            // routes of other running instances stay.
            if (ours && owner > 0 && owner != ::getpid() && !processAlive(owner))
                s->stale.push_back(info->index);
        };
        // The callback only collects indexes; the unloading waits for answers and so has to happen
        // outside it.
        connection_.finish(pa_context_get_module_info_list(connection_.context(), each, &search));
        // The loopback first: it plays the sink's monitor.
        std::sort(search.stale.rbegin(), search.stale.rend());
        for (const std::uint32_t module : search.stale)
            connection_.finish(pa_context_unload_module(connection_.context(), module,
                &Connection::contextOperationDone, connection_.loop()));
    }

    // Two questions in turn: the server's information gives only the default sink's name, and
    // findSink() adds its index and monitor.
    std::optional<Connection::Sink> defaultSink()
    {
        struct Query {
            pa_threaded_mainloop* loop;
            std::string name;
        } query{connection_.loop(), {}};
        connection_.finish(pa_context_get_server_info(
            connection_.context(),
            [](pa_context*, const pa_server_info* info, void* data) {
                // Called once with a single answer rather than a list, so there is no end mark to
                // wait for.
                auto* q = static_cast<Query*>(data);
                if (info && info->default_sink_name)
                    q->name = info->default_sink_name;
                pa_threaded_mainloop_signal(q->loop, 0);
            },
            &query));
        if (query.name.empty())
            return std::nullopt;
        return connection_.findSink(QString::fromStdString(query.name).toStdU16String());
    }

    // Gives PA_INVALID_INDEX when the server refuses the module, and also when no answer came, as
    // the index starts out with that value.
    std::uint32_t loadModule(const std::string& name, const std::string& argument)
    {
        struct Load {
            pa_threaded_mainloop* loop;
            std::uint32_t index = PA_INVALID_INDEX;
        } load{connection_.loop()};
        connection_.finish(pa_context_load_module(
            connection_.context(), name.c_str(), argument.c_str(),
            [](pa_context*, std::uint32_t index, void* data) {
                auto* l = static_cast<Load*>(data);
                l->index = index;
                pa_threaded_mainloop_signal(l->loop, 0);
            },
            &load));
        return load.index;
    }

    // A playback stream of this process on the device, or, when closing, any stream on the route's sink.
    bool shouldMove(const pa_sink_input_info& info) const
    {
        // On closing, whose stream it is no longer matters: whatever still plays on the sink must
        // leave before it is unloaded.
        if (closing_)
            return info.sink == own_.index;
        // A stream playing on another device keeps its place, and one already on the route is not
        // moved twice.
        if (info.sink != target_.index)
            return false;
        const char* media = pa_proplist_gets(info.proplist, PA_PROP_MEDIA_NAME);
        // The received sound stays on the device directly, or it would be heard in the monitor and
        // sent back out.
        if (media && std::strcmp(media, receivedSoundName) == 0)
            return false;
        const char* process = pa_proplist_gets(info.proplist, PA_PROP_APPLICATION_PROCESS_ID);
        // A stream that names no process is left where it is.
        return process && ownProcess(pid_t(std::atol(process)));
    }

    // On the loop's thread, for each stream listed or announced.
    static void seen(pa_context* context, const pa_sink_input_info* info, int eol, void* self)
    {
        auto* route = static_cast<PulseOwnSoundRoute*>(self);
        // The end of a list, which finish() waits for. After a lookup begun by changed() the
        // signal may find no waiter, or one that simply tests its condition again.
        if (eol != 0 || !info) {
            pa_threaded_mainloop_signal(route->connection_.loop(), 0);
            return;
        }
        // Asked for without waiting, as this is the loop's own thread; dropping the reference does
        // not cancel the move.
        if (route->shouldMove(*info))
            pa_operation_unref(pa_context_move_sink_input_by_index(context, info->index,
                route->closing_ ? route->target_.index : route->own_.index, nullptr, nullptr));
    }

    static void changed(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self)
    {
        // Changes and removals are ignored, so a stream that someone moves by hand later is not
        // pulled back.
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT
            || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_NEW)
            return;
        // The event carries only an index; the details arrive in seen(), which decides.
        if (pa_operation* operation = pa_context_get_sink_input_info(context, index, &PulseOwnSoundRoute::seen, self))
            pa_operation_unref(operation);
    }

    Connection connection_;
    // Kept after open() because its index is where the streams return on closing.
    Connection::Sink target_;
    Connection::Sink own_;
    std::uint32_t sinkModule_ = PA_INVALID_INDEX;
    std::uint32_t loopbackModule_ = PA_INVALID_INDEX;
    // Read by the callbacks on the loop's thread, so it is written under the loop's lock.
    bool closing_ = false;
};

} // namespace

} // namespace sorel::runner

// The library's one entry, found by name by the runner once it needs a sound device.
extern "C" __attribute__((visibility("default"))) const sorel::runner::SoundModule* sorelSoundModule()
{
    using namespace sorel::runner;
    // Static, so the pointer returned below stays valid after the call and the caller has nothing
    // to free. Each factory makes an unopened device; connecting waits until its open() or
    // start().
    static const SoundModule module{
        []() -> std::unique_ptr<SoundOutput> { return std::make_unique<PulseOutput>(); },
        []() -> std::unique_ptr<SoundCapture> { return std::make_unique<PulseCapture>(); },
        []() -> std::unique_ptr<OwnSoundRoute> { return std::make_unique<PulseOwnSoundRoute>(); },
    };
    return &module;
}
