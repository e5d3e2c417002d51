// A stand-in for the NDI runtime, built with the tests and loaded by path exactly as the real runtime is: it
// exports the runtime's functions with the same records, keeps what each source was sent, and lets a test set a
// source's connection count and the sources that discovery finds. Built once without the discovery functions, to
// stand for an incomplete runtime.
#include "core/services/ndi/ndi_records.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace sorel::ndi;

namespace {

struct Source {
    std::string name;
    int connections = 0;
    std::vector<VideoFrameRecord> frames;
    std::vector<std::uint8_t> lastPixels;
};

struct Finder {
    std::vector<SourceRecord> records;
};

struct State {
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

STAND_IN_EXPORT bool NDIlib_initialize()
{
    ++state().initialised;
    return true;
}

STAND_IN_EXPORT void* NDIlib_send_create(const SendCreateRecord* settings)
{
    // Like the runtime, a name already published on this computer is refused.
    if (!settings || !settings->name || byName(settings->name))
        return nullptr;
    auto* source = new Source{settings->name, 0, {}, {}};
    const auto known = state().connections.find(source->name);
    source->connections = known == state().connections.end() ? 0 : known->second;
    state().sources[source] = true;
    return source;
}

STAND_IN_EXPORT void NDIlib_send_destroy(void* instance)
{
    auto* source = static_cast<Source*>(instance);
    state().sources[source] = false;
    ++state().destroyed;
}

STAND_IN_EXPORT void NDIlib_send_send_video_v2(void* instance, const VideoFrameRecord* frame)
{
    auto* source = static_cast<Source*>(instance);
    source->frames.push_back(*frame);
    const std::size_t bytes = std::size_t(frame->lineStride) * std::size_t(frame->height);
    source->lastPixels.assign(frame->data, frame->data + bytes);
}

STAND_IN_EXPORT int NDIlib_send_get_no_connections(void* instance, std::uint32_t)
{
    return static_cast<Source*>(instance)->connections;
}

#ifndef NDI_STAND_IN_WITHOUT_DISCOVERY
STAND_IN_EXPORT void* NDIlib_find_create_v2(const void*)
{
    return new Finder;
}

STAND_IN_EXPORT void NDIlib_find_destroy(void* instance)
{
    delete static_cast<Finder*>(instance);
}

STAND_IN_EXPORT const SourceRecord* NDIlib_find_get_current_sources(void* instance, std::uint32_t* count)
{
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
    return state().initialised;
}

// Receivers of the source `name`, now and for a source of that name created later.
STAND_IN_EXPORT void ndi_stand_in_set_connections(const char* name, int connections)
{
    state().connections[name] = connections;
    if (Source* source = byName(name))
        source->connections = connections;
}

// Whether a source of that name is published now.
STAND_IN_EXPORT bool ndi_stand_in_published(const char* name)
{
    return byName(name) != nullptr;
}

STAND_IN_EXPORT int ndi_stand_in_destroyed()
{
    return state().destroyed;
}

// Frames received by the live source `name`.
STAND_IN_EXPORT int ndi_stand_in_frame_count(const char* name)
{
    const Source* source = byName(name);
    return source ? int(source->frames.size()) : 0;
}

// The record of frame `index` of source `name`, its data pointer replaced by the stand-in's copy of the last
// frame's pixels; false when there is no such frame.
STAND_IN_EXPORT bool ndi_stand_in_frame(const char* name, int index, VideoFrameRecord* record, std::size_t* pixelBytes)
{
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
    state().names.clear();
    state().named.clear();
    for (int i = 0; i < count; ++i) {
        state().names.emplace_back(names[i] ? names[i] : "");
        state().named.push_back(names[i] != nullptr);
    }
}
