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

// Settings of a new receiver (the runtime's version-3 receive creation).
struct RecvCreateRecord {
    SourceRecord source;               // the source to connect to, by name (no address)
    std::int32_t colorFormat = 0;      // 0: BGRX, or BGRA when the source has alpha
    std::int32_t bandwidth = 100;      // 100: the highest
    bool allowVideoFields = false;
    const char* receiverName = nullptr; // NUL-terminated UTF-8
};

// One audio frame handed to a source (version 2: planar 32-bit float).
struct AudioFrameRecord {
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t samples = 0;
    std::int64_t timecode = 0;
    float* data = nullptr;
    std::int32_t channelStride = 0; // bytes between the starts of two channels
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};

// One audio frame captured by a receiver (version 3: the sample format named by its FourCC).
struct AudioFrameV3Record {
    std::int32_t sampleRate = 0;
    std::int32_t channels = 0;
    std::int32_t samples = 0;
    std::int64_t timecode = 0;
    std::uint32_t fourCC = 0; // 0 or "FLTp": planar 32-bit float
    std::uint8_t* data = nullptr;
    std::int32_t channelStride = 0;
    const char* metadata = nullptr;
    std::int64_t timestamp = 0;
};

static_assert(sizeof(SendCreateRecord) == 24 && offsetof(SendCreateRecord, clockVideo) == 16
    && offsetof(SendCreateRecord, clockAudio) == 17);
static_assert(sizeof(VideoFrameRecord) == 72 && offsetof(VideoFrameRecord, aspectRatio) == 20
    && offsetof(VideoFrameRecord, frameFormat) == 24 && offsetof(VideoFrameRecord, timecode) == 32
    && offsetof(VideoFrameRecord, data) == 40 && offsetof(VideoFrameRecord, lineStride) == 48
    && offsetof(VideoFrameRecord, metadata) == 56 && offsetof(VideoFrameRecord, timestamp) == 64);
static_assert(sizeof(SourceRecord) == 16);
static_assert(sizeof(RecvCreateRecord) == 40 && offsetof(RecvCreateRecord, colorFormat) == 16
    && offsetof(RecvCreateRecord, bandwidth) == 20 && offsetof(RecvCreateRecord, allowVideoFields) == 24
    && offsetof(RecvCreateRecord, receiverName) == 32);
static_assert(sizeof(AudioFrameRecord) == 56 && offsetof(AudioFrameRecord, timecode) == 16
    && offsetof(AudioFrameRecord, data) == 24 && offsetof(AudioFrameRecord, channelStride) == 32
    && offsetof(AudioFrameRecord, metadata) == 40 && offsetof(AudioFrameRecord, timestamp) == 48);
static_assert(sizeof(AudioFrameV3Record) == 64 && offsetof(AudioFrameV3Record, timecode) == 16
    && offsetof(AudioFrameV3Record, fourCC) == 24 && offsetof(AudioFrameV3Record, data) == 32
    && offsetof(AudioFrameV3Record, channelStride) == 40 && offsetof(AudioFrameV3Record, metadata) == 48
    && offsetof(AudioFrameV3Record, timestamp) == 56);

constexpr std::uint32_t fourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | std::uint32_t(std::uint8_t(b)) << 8 | std::uint32_t(std::uint8_t(c)) << 16
        | std::uint32_t(std::uint8_t(d)) << 24;
}
inline constexpr std::uint32_t fourCCRgba = fourCC('R', 'G', 'B', 'A');
inline constexpr std::uint32_t fourCCRgbx = fourCC('R', 'G', 'B', 'X');
inline constexpr std::uint32_t fourCCBgra = fourCC('B', 'G', 'R', 'A');
inline constexpr std::uint32_t fourCCBgrx = fourCC('B', 'G', 'R', 'X');
inline constexpr std::uint32_t fourCCFloatPlanar = fourCC('F', 'L', 'T', 'p');
static_assert(fourCCRgba == 0x41424752 && fourCCRgbx == 0x58424752);
inline constexpr std::int32_t progressiveFrame = 1;
// The timecode and timestamp value that asks the runtime to synthesise one.
inline constexpr std::int64_t synthesiseTime = INT64_MAX;

using SenderInstance = void*;
using FinderInstance = void*;
using ReceiverInstance = void*;

// What a capture returned.
enum FrameType : std::int32_t { frameNone = 0, frameVideo = 1, frameAudio = 2, frameMetadata = 3, frameError = 4 };

extern "C" {
using InitializeFunction = bool (*)();
using SendCreateFunction = SenderInstance (*)(const SendCreateRecord*);
using SendDestroyFunction = void (*)(SenderInstance);
using SendVideoFunction = void (*)(SenderInstance, const VideoFrameRecord*);
using ConnectionCountFunction = int (*)(SenderInstance, std::uint32_t timeoutMs);
using FindCreateFunction = FinderInstance (*)(const void* settings);
using FindDestroyFunction = void (*)(FinderInstance);
using CurrentSourcesFunction = const SourceRecord* (*)(FinderInstance, std::uint32_t* count);
using SendVideoAsyncFunction = void (*)(SenderInstance, const VideoFrameRecord*); // null frame: flush
using SendAudioFunction = void (*)(SenderInstance, const AudioFrameRecord*);
using SourceNameFunction = const SourceRecord* (*)(SenderInstance);
using RecvCreateFunction = ReceiverInstance (*)(const RecvCreateRecord*);
using RecvDestroyFunction = void (*)(ReceiverInstance);
using RecvCaptureFunction = FrameType (*)(ReceiverInstance, VideoFrameRecord*, AudioFrameV3Record*, void* metadata,
    std::uint32_t timeoutMs);
using RecvFreeVideoFunction = void (*)(ReceiverInstance, const VideoFrameRecord*);
using RecvFreeAudioFunction = void (*)(ReceiverInstance, const AudioFrameV3Record*);
}

} // namespace sorel::ndi
