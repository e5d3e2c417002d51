// A stand-in for the NDI runtime, built with the tests and loaded by path exactly as the real runtime is: it
// exports the runtime's functions with the same records, keeps what each source was sent (synchronously,
// asynchronously, as sound), and lets a test set a source's connection count, the sources that discovery finds
// and the frames that receivers connected to a source name capture. Built once without the discovery functions,
// to stand for an incomplete runtime. Every entry takes one lock: the runner sends from its own threads.
#include "core/services/ndi/ndi_records.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using namespace sorel::ndi;

namespace {

struct Source {
    std::string name;
    int connections = 0;
    std::vector<VideoFrameRecord> frames;
    std::vector<std::uint8_t> lastPixels;
    int asyncFrames = 0;
    int flushes = 0;
    std::vector<float> left; // sound received, per side
    std::vector<float> right;
    SourceRecord record{};
};

// A frame pushed for the receivers of a source name.
struct Pushed {
    FrameType type = frameNone;
    VideoFrameRecord video{};
    AudioFrameV3Record audio{};
    std::vector<std::uint8_t> bytes;
};

struct Receiver {
    std::string source;
    std::string name;
    std::deque<Pushed> queue;
    std::vector<std::uint8_t> held; // what the last capture handed out, until freed
};

struct Finder {
    std::vector<SourceRecord> records;
};

struct State {
    std::recursive_mutex lock;
    std::condition_variable_any pushed;
    std::map<Receiver*, bool> receivers;
    int refuseReceivers = 0;
    std::map<Source*, bool> sources;
    std::map<std::string, int> connections;
    std::vector<std::string> names;
    std::vector<bool> named;
    int initialised = 0;
    int destroyed = 0;
};

State& state()
{
    static State s;
    return s;
}

Source* byName(const char* name)
{
    for (auto& [source, live] : state().sources)
        if (live && source->name == name)
            return source;
    return nullptr;
}

} // namespace

#define STAND_IN_EXPORT extern "C" __attribute__((visibility("default")))
#define LOCKED std::lock_guard guard(state().lock)

STAND_IN_EXPORT bool NDIlib_initialize()
{
    LOCKED;
    ++state().initialised;
    return true;
}

STAND_IN_EXPORT void* NDIlib_send_create(const SendCreateRecord* settings)
{
    LOCKED;
    // Like the runtime, a name already published on this computer is refused.
    if (!settings || !settings->name || byName(settings->name))
        return nullptr;
    auto* source = new Source;
    source->name = settings->name;
    source->record.name = source->name.c_str();
    const auto known = state().connections.find(source->name);
    source->connections = known == state().connections.end() ? 0 : known->second;
    state().sources[source] = true;
    return source;
}

STAND_IN_EXPORT void NDIlib_send_destroy(void* instance)
{
    LOCKED;
    auto* source = static_cast<Source*>(instance);
    state().sources[source] = false;
    ++state().destroyed;
}

STAND_IN_EXPORT void NDIlib_send_send_video_v2(void* instance, const VideoFrameRecord* frame)
{
    LOCKED;
    auto* source = static_cast<Source*>(instance);
    source->frames.push_back(*frame);
    const std::size_t bytes = std::size_t(frame->lineStride) * std::size_t(frame->height);
    source->lastPixels.assign(frame->data, frame->data + bytes);
}

STAND_IN_EXPORT int NDIlib_send_get_no_connections(void* instance, std::uint32_t)
{
    LOCKED;
    return static_cast<Source*>(instance)->connections;
}

STAND_IN_EXPORT void NDIlib_send_send_video_async_v2(void* instance, const VideoFrameRecord* frame)
{
    LOCKED;
    auto* source = static_cast<Source*>(instance);
    if (!frame) {
        ++source->flushes;
        return;
    }
    ++source->asyncFrames;
    source->frames.push_back(*frame);
    const std::size_t bytes = std::size_t(frame->lineStride) * std::size_t(frame->height);
    source->lastPixels.assign(frame->data, frame->data + bytes);
}

STAND_IN_EXPORT void NDIlib_send_send_audio_v2(void* instance, const AudioFrameRecord* frame)
{
    LOCKED;
    auto* source = static_cast<Source*>(instance);
    if (!frame || !frame->data || frame->channels < 1)
        return;
    const float* left = frame->data;
    const float* right = frame->channels > 1 ? frame->data + frame->channelStride / 4 : left;
    source->left.insert(source->left.end(), left, left + frame->samples);
    source->right.insert(source->right.end(), right, right + frame->samples);
}

STAND_IN_EXPORT const SourceRecord* NDIlib_send_get_source_name(void* instance)
{
    LOCKED;
    return &static_cast<Source*>(instance)->record;
}

STAND_IN_EXPORT void* NDIlib_recv_create_v3(const RecvCreateRecord* settings)
{
    LOCKED;
    if (!settings || !settings->source.name || state().refuseReceivers > 0) {
        if (state().refuseReceivers > 0)
            --state().refuseReceivers;
        return nullptr;
    }
    auto* receiver = new Receiver;
    receiver->source = settings->source.name;
    receiver->name = settings->receiverName ? settings->receiverName : "";
    state().receivers[receiver] = true;
    return receiver;
}

STAND_IN_EXPORT void NDIlib_recv_destroy(void* instance)
{
    LOCKED;
    state().receivers[static_cast<Receiver*>(instance)] = false;
}

STAND_IN_EXPORT FrameType NDIlib_recv_capture_v3(void* instance, VideoFrameRecord* video, AudioFrameV3Record* audio,
    void*, std::uint32_t timeoutMs)
{
    std::unique_lock guard(state().lock);
    auto* receiver = static_cast<Receiver*>(instance);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (!receiver->queue.empty()) {
            Pushed next = std::move(receiver->queue.front());
            receiver->queue.pop_front();
            // Sound nobody asked for is dropped, as a receiver does.
            if (next.type == frameAudio && !audio)
                continue;
            receiver->held = std::move(next.bytes);
            if (next.type == frameVideo) {
                *video = next.video;
                video->data = next.video.data ? receiver->held.data() : nullptr;
            } else {
                *audio = next.audio;
                audio->data = receiver->held.data();
            }
            return next.type;
        }
        if (state().pushed.wait_until(guard, until) == std::cv_status::timeout && receiver->queue.empty())
            return frameNone;
    }
}

STAND_IN_EXPORT void NDIlib_recv_free_video_v2(void*, const VideoFrameRecord*) {}

STAND_IN_EXPORT void NDIlib_recv_free_audio_v3(void*, const AudioFrameV3Record*) {}

#ifndef NDI_STAND_IN_WITHOUT_DISCOVERY
STAND_IN_EXPORT void* NDIlib_find_create_v2(const void*)
{
    LOCKED;
    return new Finder;
}

STAND_IN_EXPORT void NDIlib_find_destroy(void* instance)
{
    LOCKED;
    delete static_cast<Finder*>(instance);
}

STAND_IN_EXPORT const SourceRecord* NDIlib_find_get_current_sources(void* instance, std::uint32_t* count)
{
    LOCKED;
    auto* finder = static_cast<Finder*>(instance);
    finder->records.clear();
    for (std::size_t i = 0; i < state().names.size(); ++i)
        finder->records.push_back(SourceRecord{state().named[i] ? state().names[i].c_str() : nullptr, "127.0.0.1:5961"});
    *count = std::uint32_t(finder->records.size());
    return finder->records.data();
}
#endif

// What the tests read and set.

STAND_IN_EXPORT int ndi_stand_in_initialised()
{
    LOCKED;
    return state().initialised;
}

// Receivers of the source `name`, now and for a source of that name created later.
STAND_IN_EXPORT void ndi_stand_in_set_connections(const char* name, int connections)
{
    LOCKED;
    state().connections[name] = connections;
    if (Source* source = byName(name))
        source->connections = connections;
}

// Whether a source of that name is published now.
STAND_IN_EXPORT bool ndi_stand_in_published(const char* name)
{
    LOCKED;
    return byName(name) != nullptr;
}

STAND_IN_EXPORT int ndi_stand_in_destroyed()
{
    LOCKED;
    return state().destroyed;
}

// Frames received by the live source `name`.
STAND_IN_EXPORT int ndi_stand_in_frame_count(const char* name)
{
    LOCKED;
    const Source* source = byName(name);
    return source ? int(source->frames.size()) : 0;
}

// The record of frame `index` of source `name`, its data pointer replaced by the stand-in's copy of the last
// frame's pixels; false when there is no such frame.
STAND_IN_EXPORT bool ndi_stand_in_frame(const char* name, int index, VideoFrameRecord* record, std::size_t* pixelBytes)
{
    LOCKED;
    const Source* source = byName(name);
    if (!source || index < 0 || std::size_t(index) >= source->frames.size())
        return false;
    *record = source->frames[std::size_t(index)];
    record->data = source->lastPixels.data();
    *pixelBytes = source->lastPixels.size();
    return true;
}

// The names discovery finds; a null entry is a source without a name.
STAND_IN_EXPORT void ndi_stand_in_set_sources(const char* const* names, int count)
{
    LOCKED;
    state().names.clear();
    state().named.clear();
    for (int i = 0; i < count; ++i) {
        state().names.emplace_back(names[i] ? names[i] : "");
        state().named.push_back(names[i] != nullptr);
    }
}

// Receivers connected now to the source `name`.
STAND_IN_EXPORT int ndi_stand_in_receivers(const char* name)
{
    LOCKED;
    int count = 0;
    for (const auto& [receiver, live] : state().receivers)
        count += live && receiver->source == name;
    return count;
}

// The next `count` receiver creations fail.
STAND_IN_EXPORT void ndi_stand_in_refuse_receivers(int count)
{
    LOCKED;
    state().refuseReceivers = count;
}

// Queues `pushed` for every live receiver of `name`; false without one.
static bool pushToReceivers(const char* name, const Pushed& pushed)
{
    bool any = false;
    for (const auto& [receiver, live] : state().receivers) {
        if (live && receiver->source == name) {
            receiver->queue.push_back(pushed);
            any = true;
        }
    }
    state().pushed.notify_all();
    return any;
}

// A video frame for every receiver of `name` (its pixels copied: lineStride × height bytes).
STAND_IN_EXPORT bool ndi_stand_in_push_video(const char* name, const VideoFrameRecord* frame)
{
    LOCKED;
    Pushed pushed;
    pushed.type = frameVideo;
    pushed.video = *frame;
    if (frame->data && frame->lineStride > 0 && frame->height > 0)
        pushed.bytes.assign(frame->data, frame->data + std::size_t(frame->lineStride) * std::size_t(frame->height));
    return pushToReceivers(name, pushed);
}

// A planar audio frame for every receiver of `name` (channels × channelStride bytes copied).
STAND_IN_EXPORT bool ndi_stand_in_push_audio(const char* name, const AudioFrameV3Record* frame)
{
    LOCKED;
    Pushed pushed;
    pushed.type = frameAudio;
    pushed.audio = *frame;
    pushed.bytes.assign(frame->data, frame->data + std::size_t(frame->channels) * std::size_t(frame->channelStride));
    return pushToReceivers(name, pushed);
}

// Frames the live source `name` got asynchronously, and the flushes (null frames) it got.
STAND_IN_EXPORT int ndi_stand_in_async_count(const char* name)
{
    LOCKED;
    const Source* source = byName(name);
    return source ? source->asyncFrames : 0;
}

STAND_IN_EXPORT int ndi_stand_in_flush_count(const char* name)
{
    LOCKED;
    const Source* source = byName(name);
    return source ? source->flushes : 0;
}

// Sound the live source `name` received: copies up to `capacity` samples of each side from sample `from` on,
// returns how many it has in all.
STAND_IN_EXPORT int ndi_stand_in_audio(const char* name, int from, float* left, float* right, int capacity)
{
    LOCKED;
    const Source* source = byName(name);
    if (!source)
        return 0;
    const int n = int(source->left.size());
    for (int i = 0; i < capacity && from + i < n; ++i) {
        left[i] = source->left[std::size_t(from + i)];
        right[i] = source->right[std::size_t(from + i)];
    }
    return n;
}
