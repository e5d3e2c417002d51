// The C records that cross into the NDI runtime, laid out byte for byte as the runtime reads them (x86-64,
// little-endian), and the signatures of the runtime's functions that La Sorel calls. Only what the program uses is
// declared here; the runtime itself is found on the machine and loaded at run time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sorel::ndi {

// Settings of a new NDI source.
struct SendCreateRecord {
    const char* name = nullptr;   // NUL-terminated UTF-8
    const char* groups = nullptr; // null: the default groups
    bool clockVideo = false;
    bool clockAudio = false;
};

// One progressive video frame handed to a source.
struct VideoFrameRecord {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t fourCC = 0;
    std::int32_t rateN = 0;
    std::int32_t rateD = 0;
    float aspectRatio = 0;
    std::int32_t frameFormat = 0;
    std::int64_t timecode = 0;
    const std::uint8_t* data = nullptr;
    std::int32_t lineStride = 0;
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};

// One source found on the network.
struct SourceRecord {
    const char* name = nullptr; // UTF-8, may be null
    const char* address = nullptr;
};

static_assert(sizeof(SendCreateRecord) == 24 && offsetof(SendCreateRecord, clockVideo) == 16
    && offsetof(SendCreateRecord, clockAudio) == 17);
static_assert(sizeof(VideoFrameRecord) == 72 && offsetof(VideoFrameRecord, aspectRatio) == 20
    && offsetof(VideoFrameRecord, frameFormat) == 24 && offsetof(VideoFrameRecord, timecode) == 32
    && offsetof(VideoFrameRecord, data) == 40 && offsetof(VideoFrameRecord, lineStride) == 48
    && offsetof(VideoFrameRecord, metadata) == 56 && offsetof(VideoFrameRecord, timestamp) == 64);
static_assert(sizeof(SourceRecord) == 16);

constexpr std::uint32_t fourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16
        | std::uint32_t(std::uint8_t(d)) << 24;
}
inline constexpr std::uint32_t fourCCRgba = fourCC('R', 'G', 'B', 'A');
inline constexpr std::uint32_t fourCCRgbx = fourCC('R', 'G', 'B', 'X');
static_assert(fourCCRgba == 0x41424752 && fourCCRgbx == 0x58424752);
inline constexpr std::int32_t progressiveFrame = 1;
// The timecode and timestamp value that asks the runtime to synthesise one.
inline constexpr std::int64_t synthesiseTime = INT64_MAX;

using SenderInstance = void*;
using FinderInstance = void*;

extern "C" {
using InitializeFunction = bool (*)();
using SendCreateFunction = SenderInstance (*)(const SendCreateRecord*);
using SendDestroyFunction = void (*)(SenderInstance);
using SendVideoFunction = void (*)(SenderInstance, const VideoFrameRecord*);
using ConnectionCountFunction = int (*)(SenderInstance, std::uint32_t timeoutMs);
using FindCreateFunction = FinderInstance (*)(const void* settings);
using FindDestroyFunction = void (*)(FinderInstance);
using CurrentSourcesFunction = const SourceRecord* (*)(FinderInstance, std::uint32_t* count);
}

} // namespace sorel::ndi
